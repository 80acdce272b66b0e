// The in-game options menu's lines, which the shell writes and the talk menus show.
#include "crew/talk_menu.h"

GameOptionsMenu g_GameOptionsMenu;
