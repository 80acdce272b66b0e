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

// Stand-in until the crew's records keep the player's conversation state: never busy.
std::int32_t IsPlayerBusy() {
    return 0;
}
