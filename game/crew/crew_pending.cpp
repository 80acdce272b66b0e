// Stand-ins for crew calls the shell, the world and the crew step already use: each records that
// it was used, or answers that nothing is there, until the crew module that owns it replaces it.
#include "crew/activities.h"
#include "crew/character.h"
#include "crew/conversation.h"
#include "crew/crew_pending_record.h"
#include "crew/crew_save.h"
#include "crew/knowledge.h"
#include "crew/reply_text.h"
#include "crew/routines.h"
#include "crew/speech_boxes.h"
#include "crew/talk_menu.h"
#include "port/screen_text.h"
#include "world/save_stream.h"

namespace crew_pending {
std::int32_t g_OpenGameMenuCalls = 0;
std::int32_t g_TalkMenuBackCalls = 0;
std::int32_t g_ModeUnavailableCalls = 0;
std::int32_t g_ModeUnavailableWanted = 0;
std::int32_t g_ModeUnavailableEffective = 0;
FiredEvent g_EventTrace[kEventTraceSize];
std::int32_t g_EventTraceCount = 0;
std::uint32_t g_PlayerTopics = 0;

void ClearEventTrace() {
    g_EventTraceCount = 0;
}
} // namespace crew_pending

// Stand-ins until the talk menus keep the in-game menu's state.
std::int32_t g_GameMenuUp = 0;
std::int32_t g_GameOptionsOpen = 0;

// Stand-in until the talk menus open the in-game menu.
void OpenGameMenu() {
    ++crew_pending::g_OpenGameMenuCalls;
}

// Stand-in until the talk menus go back a level.
void TalkMenuBack() {
    ++crew_pending::g_TalkMenuBackCalls;
}

// Stand-in until the talk menus write the message line.
void ShowModeUnavailable(std::int32_t wanted, std::int32_t effective) {
    ++crew_pending::g_ModeUnavailableCalls;
    crew_pending::g_ModeUnavailableWanted = wanted;
    crew_pending::g_ModeUnavailableEffective = effective;
}

// Until the speech display owns its boxes: the boxes it shows speech in are 5 to 7.
void HideSpeechBoxes() {
    for (std::int32_t box = 5; box <= 7; ++box)
        HideTextBox(box);
}

void ShowSpeechBoxes() {
    for (std::int32_t box = 5; box <= 7; ++box)
        ShowTextBox(box);
}

// Stand-in until the talk menus keep the pointer's pick mode.
std::int32_t g_PointerPickMode = 0;

// Stand-in until the scripts take events: the event is kept in the trace and no script takes it.
std::int32_t FireScriptEvent(CrewState&, std::int32_t event, const TaggedValue* values,
                             std::int32_t count) {
    using namespace crew_pending;
    if (g_EventTraceCount == kEventTraceSize) {
        for (std::int32_t i = 1; i < kEventTraceSize; ++i)
            g_EventTrace[i - 1] = g_EventTrace[i];
        --g_EventTraceCount;
    }
    FiredEvent& fired = g_EventTrace[g_EventTraceCount++];
    fired.event = event;
    fired.count = 0;
    for (std::int32_t i = 0; i < count && i < kEventTraceValues; ++i)
        fired.values[fired.count++] = values[i];
    return 0;
}

// Stand-ins until the script machine loads and runs the story's scripts: none are loaded and
// none run.
void LoadScriptFile() {}
void StepScripts() {}

// Stand-ins until the script machine keeps its own pool of contexts and numbers its scripts: a
// pool of 100 contexts that nothing runs in, saved without a script (number 0xFFFF).
namespace {
ScriptInfo g_scriptPool[kScriptPoolSize];
constexpr std::uint16_t kNoScript = 0xFFFF;

std::uint32_t ValueWord(const TaggedValue& value) {
    return static_cast<std::uint32_t>(value.kind) << 24 |
           (static_cast<std::uint32_t>(value.value) & 0xFFFFFF);
}
} // namespace

ScriptInfo* ScriptPoolRecord(std::int32_t n) {
    return n >= 0 && n < kScriptPoolSize ? &g_scriptPool[n] : nullptr;
}

std::int32_t ScriptPoolIndex(const ScriptInfo* context) {
    for (std::int32_t n = 0; n < kScriptPoolSize; ++n)
        if (context == &g_scriptPool[n]) return n;
    return -1;
}

void SaveScriptInfo(const ScriptInfo& context) {
    SaveStream& s = g_SaveStream;
    SaveScriptReference(context.next);
    s.WriteU16(kNoScript);
    s.WriteU8(context.waitFlag);
    s.WriteU8(context.started);
    s.WriteU16(0);
    for (const std::uint32_t value : context.waitValues)
        s.WriteU32(value);
    for (const TaggedValue& parameter : context.parameters)
        s.WriteU32(ValueWord(parameter));
}

void LoadScriptInfo(ScriptInfo& context) {
    SaveStream& s = g_SaveStream;
    LoadScriptReference(context.next);
    s.ReadU16();
    context.header = nullptr;
    context.data = nullptr;
    context.cursor = nullptr;
    context.waitFlag = s.ReadU8();
    context.started = s.ReadU8();
    s.ReadU16();
    for (std::uint32_t& value : context.waitValues)
        value = s.ReadU32();
    for (TaggedValue& parameter : context.parameters) {
        const std::uint32_t word = s.ReadU32();
        parameter = {static_cast<std::int32_t>(word >> 24),
                     static_cast<std::int32_t>(word & 0xFFFFFF)};
    }
}

// Stand-ins until the reply text is read from the phrase file: no read is ever queued.
void InitReplyReads() {}
void StepTextReads() {}

// Stand-ins until the Activity pool exists: the pool is exhausted, so no Activity is created
// (no talk starts), and every index reads as not in use.
void InitActivityPool() {}
std::uint16_t CreateActivity(const ActivitySpec&, std::int32_t, std::int32_t) {
    return kNoActivity;
}
void RemoveActivity(std::uint16_t, Character&) {}
void RemoveAllActivities(Character&) {}
void StepActivities(std::uint16_t) {}
std::int32_t ActivityType(std::uint16_t) {
    return -1;
}
std::int32_t ActivityOther(std::uint16_t) {
    return -1;
}
std::int32_t ActivityTargetA(std::uint16_t) {
    return -1;
}

// Stand-ins until the routines and needs run: no routine starts and no need stops a step.
void StartRoutines() {}
void StartRoutineIfIdle(Character&) {}
std::int32_t CheckNeeds(Character&) {
    return 0;
}

// Stand-ins until the conversations take turns: nothing opens, is said or ends, and a crew
// member has no line of its own.
void StartConversation(ConversationBlock&, std::int32_t, std::int32_t, std::int32_t) {}
std::int32_t SaySentence(ConversationBlock&) {
    return 1;
}
void FinishConversation(ConversationBlock&) {}
std::int32_t ChooseLine(ConversationBlock&, std::int32_t) {
    return 0;
}

// Stand-ins until the characters keep facts and topics: nothing is stored, and only the
// player knows the topics a test gave it.
void InitFacts() {}
std::uint16_t AddFact(Character&, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                      std::int32_t) {
    return kNoFact;
}
std::int32_t TestTopicBit(std::int32_t character, std::int32_t topic) {
    if (character != 0 || topic < 0 || topic > 31) return 0;
    return static_cast<std::int32_t>(crew_pending::g_PlayerTopics >> topic & 1);
}
