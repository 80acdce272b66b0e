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

// The player's sentence menus in a conversation. Opens them for a talk with the partner (asking
// the encounter test first when the player is not yet talking): 0 when refused.
std::int32_t StartPlayerTalk(std::int32_t player, std::int32_t partner);
// Closes the three menu boxes and their hot areas.
void CloseMenuBoxes();
// Hides the menus (their items kept) while the player is held.
void HoldTalkMenus();
// Closes the menu boxes: the player is held, or in a group talk.
void BusyTalkMenus();
void GroupTalkMenus();
// Closes the menus and takes the player out of talk, or ends the player's conversation.
void CloseTalkMenus();
void EndPlayerTalk();
