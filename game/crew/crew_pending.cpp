// Stand-ins for crew calls the shell, the world and the crew step already use: each records that
// it was used, or answers that nothing is there, until the crew module that owns it replaces it.
#include "crew/activities.h"
#include "crew/character.h"
#include "crew/conversation.h"
#include "crew/crew_pending_record.h"
#include "crew/crew_save.h"
#include "crew/reply_text.h"
#include "crew/routines.h"
#include "crew/talk_menu.h"
#include "port/screen_text.h"
#include "world/save_stream.h"
#include "world/world_state.h"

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
std::int32_t g_StartPlayerTalkCalls = 0;
std::int32_t g_CloseMenuBoxesCalls = 0;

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

// Stand-ins until the sentence menus run the player's side of a talk: opening them is refused
// (the player walks on), and closing, holding or hiding them only sets the world state.
std::int32_t StartPlayerTalk(std::int32_t, std::int32_t) {
    ++crew_pending::g_StartPlayerTalkCalls;
    g_WorldState = WS_WALK;
    return 0;
}
void CloseMenuBoxes() {
    ++crew_pending::g_CloseMenuBoxesCalls;
}
void HoldTalkMenus() {
    g_WorldState = WS_BUSY;
}
void BusyTalkMenus() {
    CloseMenuBoxes();
    g_WorldState = WS_BUSY;
}
void GroupTalkMenus() {
    CloseMenuBoxes();
    g_WorldState = WS_GROUPTALK;
}
void CloseTalkMenus() {
    CloseMenuBoxes();
    g_WorldState = WS_WALK;
    g_CrewState.characters[kPlayerCharacter].conversation.inTalk = 0;
}
void EndPlayerTalk() {
    CloseMenuBoxes();
    g_WorldState = WS_WALK;
    FinishConversation(g_CrewState.characters[kPlayerCharacter].conversation);
}
