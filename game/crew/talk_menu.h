// The talk menus' records that other subsystems fill or call: the in-game options menu's
// run-time lines, and the calls and flags of the in-game menu.
#pragma once

#include <cstdint>

// The in-game options menu: lines written at run time (text and action code) and how many
// are shown. The menu has room for eleven lines.
struct GameOptionLine {
    const char* text = nullptr;
    std::int32_t action = 0;
};

struct GameOptionsMenu {
    static constexpr std::int32_t kCapacity = 11;
    GameOptionLine lines[kCapacity];
    std::int32_t count = 0;
};

extern GameOptionsMenu g_GameOptionsMenu;

// Whether the in-game menu is up, and whether its options submenu is open.
extern std::int32_t g_GameMenuUp;
extern std::int32_t g_GameOptionsOpen;

// Opens the in-game menu (the world is held while it is up).
void OpenGameMenu();
// One level back in the talk menus, or closing them at the top.
void TalkMenuBack();
// Tells the player on the message line that the display mode of the driver type is not
// available.
void ShowModeUnavailable(std::int32_t wanted, std::int32_t effective);

// Set while the pointer picks an item or a person for the talk menus.
extern std::int32_t g_PointerPickMode;

// ---- the sentence menus ----

// Loads the player's face sheets and lays out the menus for a new game; the expression is 2.
void InitTalkMenus();
// Clears the sentence under construction, the stacks and the message line.
void ResetTalkMenus();
// Opens the menus for the player's talk with the partner: 0 when the partner will not talk
// (the player walks on).
std::int32_t StartPlayerTalk(std::int32_t player, std::int32_t partner);
// The inventory (held items) and the pointer's pick of an item in the room.
void OpenInventoryMenu();
void OpenCursorMode();
// One frame of the menus.
void UpdateTalkMenus();
// Goes back until the menus are closed.
void CloseAllTalkMenus();
// The boxes of the menus and the message line closed, with their hot areas.
void CloseMenuBoxes();
// The menus closed and the player walks on: out of the talk, or ending the conversation.
void CloseTalkMenus();
void EndPlayerTalk();
// The boxes hidden while the player waits; closed for a group talk or a busy player.
void HoldTalkMenus();
void GroupTalkMenus();
void BusyTalkMenus();
void CloseGameMenu();
// Says the sentence under construction.
void PlayerSays();
// Shows "Not Available" on the message line once.
void ShowNotAvailable();
// The pointer's frame while it picks in the room: 1 when the menus stop for this frame.
std::int32_t PickInRoom();
// Hands the use of a held instance, on a target, to the hand-held devices: 1 when one started.
std::int32_t UseItemInWorld(std::int32_t instance, std::int32_t target);
// The player's expression 0..4.
std::int32_t PlayerExpression();
