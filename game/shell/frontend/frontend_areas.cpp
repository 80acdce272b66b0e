// The front end's side of the menu engine: the pointer on an item's hot area, the hot areas
// added and cleared through the game window, and the waits for data that keep the window
// answering.
#include <cstdint>

#include "core/poll_wait.h"
#include "core/subsystem.h"
#include "menu/menu_items.h"
#include "shell/frontend/frontend.h"
#include "shell/frontend/frontend_processor.h"
#include "shell/frontend/screens.h"
#include "shell/game_window.h"
#include "shell/hot_areas.h"
#include "shell/save_panel.h"
#include "shell/shell_settings.h"

namespace {

void ClearFrontendHotAreas() {
    ClearFrontendMenuHotAreas();
}

// The area carries the item index as its value and as the item id its callback gets.
void AddFrontendHotArea(const CRect& rect, std::int32_t item) {
    AddFrontendMenuHotArea(rect, item, static_cast<std::uint8_t>(item));
}

// A wait turn polls the program and gives up the processor until a file request finishes (or
// input comes); it ends once the window was closed or the program quits.
bool FrontendWaitTurn() {
    POLL();
    if (SubSystemManager().LastPollResult() != 0) return false;
    WaitForPollWork(kPollWaitLookAgainMs);
    CGameWindow* window = GameWindow();
    return window == nullptr || window->ShouldStop() == 0;
}

} // namespace

void FrontendAreaCallback(std::int32_t event, std::uint8_t item, CPoint point) {
    // While a key-binding line waits for its key the pointer waits too, as the pad does: a
    // screen left meanwhile would keep the menus waiting and the line unbound.
    if (g_MenuWaitingForKey) return;
    MenuPointerInput(event, item, point.x, MenuItemScreenRect(item));
}

void InstallFrontendHooks() {
    g_MenuHooks.clearHotAreas = ClearFrontendHotAreas;
    g_MenuHooks.addHotArea = AddFrontendHotArea;
    g_MenuHooks.waitTurn = FrontendWaitTurn;
    g_MenuHooks.nextLayout = NextPadLayout;
    g_MenuHooks.previousLayout = PrevPadLayout;
    g_MenuHooks.afterPadInput = RefreshDisplayItems;
    g_MenuHooks.drawPanel = [] {
        if (g_Frontend.panelShown) DrawSavePanel();
    };
    g_FrontendPanelShown = [] { return g_Frontend.panelShown != 0; };
    g_MenuEffectsSlider = &g_VolumeSFX;
}
