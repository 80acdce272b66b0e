// The Activity types' handler tables, the talk Activity's own handlers, the verb that orders
// each type, and the object kinds of a verb's objects.
#include "crew/activities.h"
#include "crew/activity_moves.h"
#include "crew/character.h"
#include "crew/conversation.h"
#include "crew/crew_records.h"
#include "crew/crew_step.h"
#include "crew/encounters.h"
#include "crew/script_queries.h"
#include "shell/game_config.h"
#include "world/world_state.h"

namespace {

// Finishes a type on its first step without touching the actor. Type 28 pairs it with a start that
// has already set the actor to doing nothing.
std::int32_t Done(Activity&) {
    return 1;
}

// Type 17 uses this both to start and to step, so it must stay harmless when run twice. Either
// call sets the same doing and answers 1.
std::int32_t NothingInParticular(Activity& record) {
    SetDoing(ActorOf(record), kDoingNothing, 0, 0);
    return 1;
}

void FaceOther(const Character& ch, const Character& other) {
    FaceCharacterTo(ch.index, other.position.x, other.position.y, false);
}

// The world leaves its walking state before the hold is looked at, so a talk whose partner is the
// player makes the world busy even when the start itself is put off.
std::int32_t StartTalkActivity(Activity& record) {
    Character& ch = ActorOf(record);
    const Character& other = g_CrewState.characters[record.Other()];
    if (ch.conversation.partner == kPlayerCharacter && g_WorldState == WS_WALK)
        g_WorldState = WS_BUSY;
    // A held talk clears its started flag and answers 0, so the start is still to be made. Once
    // the conversation is closing there is nothing left to wait for, and the record is given up.
    if (record.OnHold()) {
        if (ch.conversation.closing) return GiveUp(record);
        record.SetStarted(false);
        return 0;
    }
    if (!HoldsTalkPose(ch)) HaltCharacter(ch);
    // A record may name the actor as its own other; then there is nobody to turn to and no
    // relation to read.
    if (&other != &ch) {
        FaceOther(ch, other);
        // The player's respect is added whoever the other is: a relation of 10 and a respect of 5
        // pick the face for 15.
        SetFace(ch, ReactionClass(ch.relations[other.index] + g_PlayerRespect));
    }
    return 1;
}

std::int32_t StepTalkActivity(Activity& record) {
    Character& ch = ActorOf(record);
    const Character& other = g_CrewState.characters[record.Other()];
    // Turning again at each step keeps the actor facing an other that moves during the talk.
    if (&other != &ch) FaceOther(ch, other);
    if (!StepConversation(ch.conversation)) return 0;
    // After a talk with the player a crew member starts nothing for its next eleven steps.
    if (other.index == kPlayerCharacter && ch.index != kPlayerCharacter &&
        !ch.conversation.scriptLine)
        ch.conversation.activityWord = 11;
    return 1;
}

// The verb that orders each type.
constexpr std::uint8_t kTypeVerbs[kActivityTypeCount] = {4,  9,  31, 63, 71, 51, 50, 14, 14, 19,
                                                         62, 22, 23, 24, 74, 31, 31, 35, 73, 31,
                                                         40, 40, 41, 43, 69, 44, 45, 46, 31};

bool OneOf(std::int32_t verb, std::initializer_list<std::int32_t> verbs) {
    for (const std::int32_t v : verbs)
        if (v == verb) return true;
    return false;
}

} // namespace

// Indexed by type, in step with the table below and with kTypeVerbs. The array's size is fixed, so
// an entry left out in the middle still compiles and shifts each later type onto its neighbour's
// handler.
const ActivityHandler g_ActivityStartHandlers[kActivityTypeCount] = {
    StartAsk,            // 0
    StartCollect,        // 1
    StartTalkActivity,   // 2
    StartGesture,        // 3
    StartPutDown,        // 4
    StartFetchKind,      // 5
    StartSeekPerson,     // 6
    StartRepair,         // 7
    StartRepair,         // 8
    StartGoTo,           // 9
    StartGoToPlace,      // 10
    StartGuide,          // 11
    StartGuide,          // 12
    StartGuide,          // 13
    StartWalkToBelieved, // 14
    StartReceive,        // 15
    StartGoAndSay,       // 16
    NothingInParticular, // 17
    StartWalkToBelieved, // 18
    StartPose,           // 19
    StartTakeTo,         // 20
    StartTakeTo,         // 21
    StartFindAndTell,    // 22
    StartErrand,         // 23
    StartWorkMachine,    // 24
    StartErrand,         // 25
    StartErrand,         // 26
    StartErrand,         // 27
    NothingInParticular, // 28
};
// Types that share a start may part here: 14 and 18 both walk to where the person is believed to
// be, then one tells a statement and the other gives a command.
const ActivityHandler g_ActivityStepHandlers[kActivityTypeCount] = {
    StepAsk,             // 0
    StepCollect,         // 1
    StepTalkActivity,    // 2
    StepPlaySequence,    // 3
    StepPutDown,         // 4
    StepFetchKind,       // 5
    StepSeekPerson,      // 6
    StepRepair,          // 7
    StepRepair,          // 8
    StepGoTo,            // 9
    StepGoToPlace,       // 10
    Guide,               // 11
    Guide,               // 12
    Guide,               // 13
    StepTellStatement,   // 14
    StepReceive,         // 15
    StepGoAndSay,        // 16
    NothingInParticular, // 17
    StepGiveCommand,     // 18
    StepPose,            // 19
    StepTakeTo,          // 20
    StepTakeTo,          // 21
    StepFindAndTell,     // 22
    Errand,              // 23
    StepWorkMachine,     // 24
    Errand,              // 25
    Errand,              // 26
    Errand,              // 27
    Done,                // 28
};

// Type 29 is tested first because the tables list only types 0 to 28. Other types out of range get
// 31, which types 2, 15, 16, 19 and 28 also use; type 11 gives 22.
std::int32_t ActivityVerb(std::int32_t type) {
    if (type == 29) return 68;
    if (type < 0 || type >= kActivityTypeCount) return 31;
    return kTypeVerbs[type];
}

// The answer is a tag for the object in that slot, or 0 where the verb takes neither an item nor a
// place there. In class 2, verb 40 gives 0x4000 for slot 0 and 0x8000 for slot 1, while verb 44
// gives 0x4000 for both.
std::uint16_t ObjectKindForVerb(std::int32_t sentenceClass, std::int32_t verb, std::int32_t slot) {
    constexpr std::uint16_t kItem = 0x4000;
    constexpr std::uint16_t kPlace = 0x8000;
    // Within a branch no verb stands in two lists, so the order of the tests does not matter. A
    // verb added to both would silently take the first.
    if (sentenceClass == 1 && slot == 0) {
        if (OneOf(verb, {11, 17, 27, 39, 78})) return kPlace;
        if (OneOf(verb, {14, 15, 25, 37, 72, 76})) return kItem;
    } else if (sentenceClass == 1 && slot == 1) {
        if (OneOf(verb, {0, 43})) return kItem;
        if (OneOf(verb, {1, 25, 26})) return kPlace;
    } else if (sentenceClass == 2 && slot == 0) {
        if (OneOf(verb, {6, 9, 14, 22, 40, 43, 44, 45, 46, 51, 69, 71})) return kItem;
        if (OneOf(verb, {19, 24})) return kPlace;
    } else if (sentenceClass == 2 && slot == 1) {
        if (OneOf(verb, {40, 46})) return kPlace;
        if (verb == 44) return kItem;
    }
    return 0;
}
