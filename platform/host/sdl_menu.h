// The menu bar that the SDL host shows in the row above a window's client area, and its
// popups: what is shown, which popup is open, and what the user's clicks and keys do there.
// It draws into a plain picture and knows nothing of SDL, so the host only feeds it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plat/window.h"

namespace plat::detail {

// One item of the bar or of a popup, as the window's menu holds it now.
struct MenuEntry {
    std::string text; // with the '&' before the key letter
    UINT id = 0;
    UINT state = 0; // MF_GRAYED, MF_DISABLED, MF_CHECKED
    bool separator = false;
    bool popup = false;
    std::vector<MenuEntry> items; // of a popup (one level: deeper popups are not shown)

    bool operator==(const MenuEntry&) const = default;
    bool Choosable() const;
};

// The bar of the window's menu (empty without one). Takes the window system's lock.
std::vector<MenuEntry> ReadMenuBar(HWND window);

class MenuBarView {
public:
    // What an input did: whether it was the menu's (the window does not see it), a command
    // chosen, and whether the picture changed.
    struct Outcome {
        bool consumed = false;
        std::optional<UINT> chosen;
        bool redraw = false;
    };

    explicit MenuBarView(int rowHeight = 0) : m_rowHeight(rowHeight) {}

    // The bar as the window's menu holds it now; a popup that no longer exists closes.
    bool SetBar(std::vector<MenuEntry> bar);
    const std::vector<MenuEntry>& Bar() const { return m_bar; }
    bool IsOpen() const { return m_open >= 0; }
    // Closes an open popup; true when one was open.
    bool Close();

    // The mouse, in the coordinates of the shown window (the bar's row starts at 0).
    Outcome MouseDown(int x, int y);
    Outcome MouseUp(int x, int y);
    Outcome MouseMove(int x, int y);
    // Another button than the left one: the menu's while a popup is open or in the bar's row,
    // where it does nothing.
    Outcome OtherButton(int y) const;
    // A key pressed or released (virtual key code).
    Outcome Key(UINT virtualKey, bool down);

    // Draws the bar into rows 0 to the row's height and an open popup over the rows below;
    // pixels are 0x00RRGGBB, `width` by `height`.
    void Draw(std::vector<std::uint32_t>& pixels, int width, int height) const;

    // Where a title (item -1) or an item of a popup shows, in the shown window's coordinates;
    // an item's place is known only while its popup is open.
    std::optional<RECT> Place(int popup, int item) const;

private:
    RECT TitleRect(int index) const;
    RECT PopupRect(int index) const;
    RECT ItemRect(int popup, int item) const;
    int TitleAt(int x, int y) const;
    int ItemAt(int x, int y) const; // of the open popup; -1 for none
    Outcome Open(int index, bool highlightFirst);
    Outcome Choose(int item);
    int NextItem(int from, int step) const;

    int m_rowHeight;
    std::vector<MenuEntry> m_bar;
    Outcome Press(int x, int y);

    int m_open = -1;              // the open popup's title, -1 when none is open
    int m_highlight = -1;         // the highlighted item of the open popup
    bool m_pressed = false;       // the button went down in the open popup
    bool m_pressConsumed = false; // the button's press was the menu's, so its release is too
    // A click on the open popup's title closes it only once a click on that title was
    // released while the popup stood open (as on the desktop): a popup that the pointer or the
    // keyboard opened stays open under the click that follows.
    bool m_titleArmed = false;
    bool m_armOnRelease = false; // the press was on the open popup's title
    bool m_altAlone = false;     // Alt is down and no other key was pressed since
    bool m_altHeld = false;      // Alt is down
};

} // namespace plat::detail
