// The crew's start at a new game, its step once a frame, and each character's activity step.
#include "crew/crew_step.h"

#include "crew/activities.h"
#include "crew/character.h"
#include "crew/crew_records.h"
#include "crew/encounters.h"
#include "crew/knowledge.h"
#include "crew/reply_lists.h"
#include "crew/reply_text.h"
#include "crew/routines.h"
#include "crew/script_events.h"
#include "world/items.h"
#include "world/locations.h"
#include "world/world_objects.h"

// Sets the crew up for a new game and then moves it on a little each frame. StepCrew runs the
// scripts and text reads first, then gives one active character a full perception and eight table
// slots an activity step, with two separate cursors that wrap at the character count. ActivityStep
// takes one character through its routine or its activity chain and then on to needs and
// encounters. StartCrew sets both cursors back to the first character.
std::int32_t g_FullUpdateCursor = 0;

namespace {

void StartGroups(CrewState& crew) {
    for (std::int32_t g = 0; g < kGroupCount; ++g) {
        Group& group = crew.groups[g];
        group.firstMember = -1;
        group.ownIndex = static_cast<std::uint8_t>(g);
        group.scripts = nullptr;
        group.replyTable = nullptr;
    }
}

// The known-category word of every Location the player knows at the start.
void MarkKnownCategories() {
    for (const Location& l : g_Locations) {
        const std::uint8_t category = l.more[1];
        // The category comes from the Location's data, so it is checked before it indexes the
        // marks.
        if ((l.flags & LocationFlag::kKnown) && category < kLocationCategories)
            g_LocationCategoryMarks[category] = 1;
    }
}

// A count outside 1..64 (bad data) is taken as the whole table.
std::int32_t CountOf(const CrewState& crew) {
    const std::int32_t n = crew.characterCount;
    return n > 0 && n <= kCharacterCount ? n : kCharacterCount;
}

} // namespace

std::int32_t StartCrew(CrewState& crew, std::int32_t count, std::int32_t typeCount) {
    crew.globalScripts = nullptr;
    crew.runningScripts = ScriptRef();
    StartGroups(crew);
    InitReplyReads();
    InitActivityPool();
    InitFacts();
    crew.characterCount = static_cast<std::int16_t>(count);
    crew.typeCount = static_cast<std::int16_t>(typeCount);
    MarkKnownCategories();
    for (const ReplyTable*& slot : crew.typeSlots)
        slot = nullptr;
    // CountOf reads characterCount, so the counts must be stored before this loop; a count of 0
    // starts the whole table.
    for (std::int32_t i = 0; i < CountOf(crew); ++i)
        InitCharacter(crew.characters[i], i);
    for (WorldObject& object : g_WorldObjects)
        ClearWorldObject(object);
    BuildItemChains();
    crew.activityCursor = 0;
    g_FullUpdateCursor = 0;
    FillReplyTables(crew);
    LoadScriptFile();
    StartRoutines();
    return 1;
}

std::int32_t StepCrew(CrewState& crew) {
    StepScripts();
    StepTextReads();
    const std::int32_t n = CountOf(crew);
    // One round at most: a table without an active character perceives nothing.
    std::int32_t cursor = g_FullUpdateCursor % n;
    // With no active character the cursor comes back to where it began after n tries, which is why
    // the slot is tested again before it perceives.
    for (std::int32_t tried = 0; tried < n && !crew.characters[cursor].active; ++tried)
        cursor = (cursor + 1) % n;
    if (crew.characters[cursor].active) {
        FullUpdate(crew.characters[cursor]);
        cursor = (cursor + 1) % n;
    }
    g_FullUpdateCursor = cursor;
    for (std::int32_t step = 0; step < kActivityStepsPerFrame; ++step) {
        // The modulo brings a cursor beyond the present count back into the table. Inactive slots
        // use up a step too: with 64 characters each slot has its turn every 8 frames.
        const std::int32_t at = crew.activityCursor % n;
        ActivityStep(crew.characters[at]);
        crew.activityCursor = static_cast<std::uint16_t>((at + 1) % n);
    }
    return 1;
}

void ActivityStep(Character& ch) {
    if (!ch.active) return;
    bool talking = false;
    if (ch.activityHead == kNoActivity) {
        StartRoutineIfIdle(ch);
    } else {
        StepActivities(ch.activityHead);
        // The head is read again after the step, so the test sees the activity that stands there
        // now.
        talking = ActivityType(ch.activityHead) == ActivityKind::kTalk;
    }
    if (ch.index < kFirstWalker) return;
    // A talking character skips its needs altogether; for the others, a need that was acted on
    // ends the step before any encounter.
    if (!talking && CheckNeeds(ch)) return;
    CheckEncounters(ch);
}

void HaltCharacter(Character& ch) {
    ch.walker.flags |= WalkerFlag::kHalted;
    ch.figure.wantedAnimation = FigureAnimation::kStand;
}

void ResumeCharacter(Character& ch) {
    // The complement is an int, so it is cast back to the width of the flags; the other walker
    // flags stay as they were.
    ch.walker.flags &= static_cast<std::uint16_t>(~WalkerFlag::kHalted);
    ch.figure.wantedAnimation = FigureAnimation::kWalk;
}

void AttachCharacterScript(std::int32_t index, ScriptTrigger* script) {
    if (index < 0 || index >= kCharacterCount || script == nullptr) return;
    PushScriptTrigger(g_CrewState.characters[index].ownScripts, script);
}
