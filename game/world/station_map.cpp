// The station map while its model is not drawn yet: the map's keys close it, so that a page
// that names a map never leaves the player at the panel.
#include "world/station_map.h"

#include "world/hud.h"
#include "world/player_actions.h"
#include "world/terminal.h"
#include "world/world_driver.h"

std::int32_t g_MapNumber = 0;
std::int32_t g_MapLoaded = 0;
std::int32_t g_MapChosenLocation = -1;

void DrawMap(OTagCell*) {
    if (ControlPressed(kInventoryWord)) {
        TerminalBack();
    } else if (ControlPressed(kCancelWord)) {
        g_MapLoaded = 0;
        g_TerminalMapFlag = 0;
        SetHudMode(HUD_FRAME);
    }
}

std::int32_t g_MapFrees = 0;

void FreeMap() {
    ++g_MapFrees;
}
