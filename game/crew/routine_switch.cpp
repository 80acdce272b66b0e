// Choosing and switching a character's routine script, the hourly needs, the needs that stop a
// character, and taking a character out of the simulation.
#include "core/output_stream.h"
#include "crew/activities.h"
#include "crew/character.h"
#include "crew/conversation.h"
#include "crew/deck_lists.h"
#include "crew/routines.h"
#include "crew/script_commands.h"
#include "crew/shift.h"
#include "shell/game_config.h"
#include "world/world_driver.h"

namespace {

constexpr std::int32_t kTiredLimit = 220;
constexpr std::int32_t kLeisureEnds = 28800;
constexpr std::int32_t kNightRoutine = 8;
constexpr std::int32_t kSleepRoutine = 9;
constexpr std::int32_t kLyingAnimation = 5;
// The block byte whose top bit adds to the spread of kind-2 illness.
constexpr std::int32_t kIllnessByte = 103;

// Set while the new game gives out the first routines: none starts until all are given.
bool g_Starting = false;

// The list position that runs routine n: positions 19..26 are skipped on the way, so routines
// 19 to 27 share position 19.
std::int32_t RoutinePosition(std::int32_t n) {
    return n <= 19 ? n : n <= 27 ? 19 : n - 8;
}

// The script at a list position, or null when the list is shorter.
const ScriptTrigger* RoutineAt(const ScriptTrigger* list, std::int32_t position) {
    for (std::int32_t k = 0; list != nullptr && k < position; ++k)
        list = list->next;
    return list;
}

bool AtTalkWait(const Character& ch) {
    const std::uint8_t code = CodeAt(ch.ownScript.cursor);
    return ch.ownScript.header != kNoScriptHeader &&
           (code == kCmdSayLine || code == kCmdWaitTalk || code == kCmdMeet);
}

// The illness of kinds 1 and 2: vitality falls by u, tiredness climbs by 2u below the limit,
// resistance wears by u / 2.
void Illness(Character& ch, std::int32_t u, bool condition) {
    if (ch.vitality < u) {
        ch.vitality = 0;
        return;
    }
    ch.vitality = static_cast<std::uint8_t>(ch.vitality - u);
    if (ch.tiredness < kTiredLimit) ch.tiredness = static_cast<std::uint8_t>(ch.tiredness + 2 * u);
    if (condition && ch.vitality < 64) ch.condition = ch.vitality < 32 ? 2 : 1;
    if (ch.resistance > u / 2) ch.resistance = static_cast<std::uint8_t>(ch.resistance - u / 2);
}

// A right shift that gives 0 when the count reaches the word's width.
std::int32_t ShiftDown(std::int32_t value, std::int32_t count) {
    return count >= 32 ? 0 : value >> count;
}

} // namespace

void SetRoutine(std::int32_t character, std::int32_t routine, std::int32_t onDuty) {
    Character& ch = CrewMember(character);
    std::uint16_t first = ch.activityHead;
    // A routine talk whose script waits on it is finished first.
    Activity* head = ActivityAt(first);
    if (head != nullptr && head->Type() == ActivityKind::kTalk && head->Routine() &&
        AtTalkWait(ch)) {
        FinishConversation(ch.conversation);
        EndConversation(ch.conversation);
        const Activity* after = ActivityAfter(first);
        const std::uint16_t next = after != nullptr ? head->Next() : kNoIndex;
        FinishActivity(*head, first);
        if (next == kNoIndex) {
            if (!g_Starting) StartRoutineIfIdle(ch);
            return;
        }
        first = next;
    }
    if (onDuty) ch.shift.workTeam = static_cast<std::uint8_t>(routine);
    const ScriptTrigger* list = onDuty ? g_DutyRoutines : g_LeisureRoutines;
    const ScriptTrigger* node = RoutineAt(list, RoutinePosition(routine));
    ScriptInfo& own = ch.ownScript;
    if (node == nullptr) {
        // Said for a character in play when the data has routines but not this one.
        if (cerr && ch.active && list != nullptr)
            *cerr << "SetRoutine : character " << character << " has no routine " << routine
                  << "\n";
        own.header = kNoScriptHeader;
        if (ch.flags & CharacterFlag::kRoutineRunning) {
            UnlinkScriptNode(RunningScripts(), own);
            ch.flags &= static_cast<std::uint8_t>(~CharacterFlag::kRoutineRunning);
        }
    } else {
        own.header = GetScript(ScriptNumberOf(node));
        own.cursor = own.header == kNoScriptHeader ? 0 : own.header + kRoutineBodyOffset;
    }
    own.owner = static_cast<std::uint16_t>(character);
    own.waitFlag = 0;
    for (std::uint32_t& p : own.params)
        p = 0;
    if (first != kNoIndex) RemoveActivitiesFrom(first, ch, 1, 0, 1);
    if (!g_Starting) StartRoutineIfIdle(ch);
}

void StartRoutines() {
    g_Starting = true;
    for (std::int32_t i = kFirstWalker; i < kCharacterCount; ++i) {
        const Character& ch = CrewMember(i);
        const std::int32_t t = OwnTime(ch.shift);
        std::int32_t routine = kNightRoutine;
        std::int32_t onDuty = 0;
        if (t <= kLeisureEnds && ch.shift.workTeam == kNoWorkTeam) {
            routine = kLeisureChoice[RandomBelow(kLeisureChoices)];
        } else if (t <= kHalfDayUnits) {
            routine = ch.shift.workTeam;
            onDuty = 1;
        } else if (t <= kLeisureEnds) {
            routine = kLeisureChoice[RandomBelow(kLeisureChoices)];
        }
        SetRoutine(i, routine, onDuty);
    }
    g_Starting = false;
}

void HourlyNeeds() {
    for (std::int32_t i = kFirstWalker; i < kCharacterCount; ++i) {
        Character& ch = CrewMember(i);
        if (!ch.active) continue;
        UpdateNeed(ch, NeedKind::kHour);
        UpdateNeed(ch, NeedKind::kMood);
    }
}

void UpdateNeed(Character& ch, std::int32_t kind, std::int32_t argument, std::int32_t delta) {
    switch (kind) {
    case NeedKind::kIllness:
        Illness(ch, ShiftDown(255 - ch.resistance, g_DiseaseSpread + 5), true);
        break;
    case NeedKind::kWeakness:
        Illness(ch, (PersonalBlock(ch)[kIllnessByte] >> 7) + (ch.resistance >> 5), false);
        break;
    case NeedKind::kSkill:
        if (argument >= 0 && argument + 1 < kSkillBytes)
            ch.skills[argument + 1] = static_cast<std::uint8_t>(ch.skills[argument + 1] + delta);
        break;
    case NeedKind::kHurt:
        ch.vitality =
            static_cast<std::uint8_t>(ch.vitality < argument ? 0 : ch.vitality - argument);
        break;
    case NeedKind::kHour:
        if (OwnTime(ch.shift) <= kHalfDayUnits) {
            if (ch.tiredness < kTiredLimit)
                ch.tiredness = static_cast<std::uint8_t>(ch.tiredness + 20);
        } else if (ch.figure.wantedAnimation == kLyingAnimation) {
            ch.tiredness = static_cast<std::uint8_t>(ch.tiredness < 40 ? 0 : ch.tiredness - 40);
        } else if (ch.tiredness < kTiredLimit) {
            ch.tiredness = static_cast<std::uint8_t>(ch.tiredness + 5);
        }
        break;
    case NeedKind::kMood:
        if (ch.mood > -110) ch.mood = static_cast<std::int8_t>(ch.mood - 10);
        break;
    case NeedKind::kRespect:
        if (ch.relations[kPlayerCharacter] > 2)
            ch.relations[kPlayerCharacter] =
                static_cast<std::int8_t>(ch.relations[kPlayerCharacter] - 2);
        break;
    default:
        break;
    }
}

std::int32_t CheckNeeds(Character& ch) {
    if (ch.vitality == 0) {
        RemoveCharacter(ch);
        return 1;
    }
    if (ch.tiredness <= kTiredLimit) return 0;
    if (ch.index >= kFirstWalker) SetRoutine(ch.index, kSleepRoutine, 0);
    return 1;
}

void RemoveCharacter(Character& ch) {
    if (ch.position.deck != g_CurrentDeck) RemoveFromDeckList(ch, ch.position.deck);
    ch.active = 0;
    RemoveAllActivities(ch);
    StopRoutine(ch);
}
