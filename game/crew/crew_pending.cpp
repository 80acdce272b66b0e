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

// Stand-in until the crew's records keep the player's conversation state: never busy.
std::int32_t IsPlayerBusy() {
    return 0;
}
