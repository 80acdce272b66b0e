// Stand-ins for talk-menu calls and flags the shell already uses: each records that it was used
// and does nothing else, until the talk menus replace it.
#include "crew/conversation.h"
#include "crew/crew_pending_record.h"
#include "crew/end_score.h"
#include "crew/speech_boxes.h"
#include "crew/talk_menu.h"
#include "port/screen_text.h"

namespace crew_pending {
std::int32_t g_OpenGameMenuCalls = 0;
std::int32_t g_TalkMenuBackCalls = 0;
std::int32_t g_ModeUnavailableCalls = 0;
std::int32_t g_ModeUnavailableWanted = 0;
std::int32_t g_ModeUnavailableEffective = 0;
FiredEvent g_EventTrace[kEventTraceSize];
std::int32_t g_EventTraceCount = 0;
std::uint8_t g_LastLaterCommand = 0;
std::uint32_t g_LastLaterValues[2] = {};
std::int32_t g_LaterCommands = 0;
std::int32_t g_LastRoutine[3] = {};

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

// Stand-in until the crew's records give the score: nothing earned.
std::int32_t EndScore() {
    return 0;
}

// Stand-in until the talk menus keep the pointer's pick mode.
std::int32_t g_PointerPickMode = 0;

// Keeps the event in the trace that tests read (a fixed table of the last events).
void RecordScriptEvent(std::int32_t event, const TaggedValue* values, std::int32_t count) {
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
}

// Stand-in until the conversations, Activities, knowledge and menus carry out their script
// commands: the command's code and first values are kept, and the script goes on.
void ScriptCommandNotYetCarried(std::uint8_t code, const std::uint32_t* values) {
    crew_pending::g_LastLaterCommand = code;
    crew_pending::g_LastLaterValues[0] = values[0];
    crew_pending::g_LastLaterValues[1] = values[1];
    ++crew_pending::g_LaterCommands;
}

// Stand-in until the routines switch a character's routine script.
void SetRoutine(std::int32_t character, std::int32_t routine, std::int32_t onDuty) {
    crew_pending::g_LastRoutine[0] = character;
    crew_pending::g_LastRoutine[1] = routine;
    crew_pending::g_LastRoutine[2] = onDuty;
}

// Stand-in until the Activities exist: there is no Activity to mark.
void MarkOrderedActivityHeld(std::uint32_t) {}

// Stand-in until the crew's records keep the player's conversation state: never busy.
std::int32_t IsPlayerBusy() {
    return 0;
}
