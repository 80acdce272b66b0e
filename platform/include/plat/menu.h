// Menus: menu bars loaded from the tables a program registers under a resource id.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "plat/window.h"

namespace plat {

constexpr UINT MF_BYCOMMAND = 0x0000;  // the item is named by its command id (any depth)
constexpr UINT MF_BYPOSITION = 0x0400; // the item is named by its place in this menu
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_SEPARATOR = 0x0800;

// One item of a menu table: a command (text and id), a separator, or a popup with items of
// its own. `flags` may hold MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_SEPARATOR and MF_POPUP
// (an item with sub-items is a popup in any case).
struct MenuTemplateItem {
    std::string text;
    UINT id = 0;
    UINT flags = 0;
    std::vector<MenuTemplateItem> items;

    MenuTemplateItem() = default;
    // A command, or a separator: {"", 0, MF_SEPARATOR}.
    MenuTemplateItem(std::string itemText, UINT itemId, UINT itemFlags = 0)
        : text(std::move(itemText)), id(itemId), flags(itemFlags) {}
    // A popup and its items.
    MenuTemplateItem(std::string itemText, std::vector<MenuTemplateItem> popupItems,
                     UINT itemFlags = 0)
        : text(std::move(itemText)), flags(itemFlags | MF_POPUP), items(std::move(popupItems)) {}
};

// Declares the program's menu resource `id`: the items of the menu bar. A second table under
// the same id replaces the first.
void RegisterMenuResource(WORD id, std::vector<MenuTemplateItem> bar);

// Makes a new menu from the program's resource (named by number; the instance is the
// program's). Null with ERROR_RESOURCE_NAME_NOT_FOUND when there is no such resource.
HMENU LoadMenuA(HINSTANCE instance, LPCSTR name);
// Frees the menu and its popups; its handle and theirs are then no longer valid. A window
// whose menu bar is destroyed keeps the dead handle: every call on it fails safely.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// Sets the menu bar of a top-level window (null takes it away); the menu that was set stays
// alive. The client area loses or gains the menu bar's row. A window destroys its menu bar
// with itself.
BOOL SetMenu(HWND window, HMENU menu);
HMENU GetMenu(HWND window);
// MF_ENABLED, MF_GRAYED or MF_DISABLED; answers the item's state before (MF_GRAYED and
// MF_DISABLED bits), or -1 when there is no such item.
UINT EnableMenuItem(HMENU menu, UINT item, UINT flags);
// MF_CHECKED or MF_UNCHECKED; answers MF_CHECKED or MF_UNCHECKED as before, or -1.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
BOOL DrawMenuBar(HWND window);

} // namespace plat
