// Menus: the program's menu tables, menus made from them, menu bars of windows and the
// enabled and checked states of their items.
#include <utility>

#include "host_memory.h"
#include "plat/kernel.h"
#include "plat/menu.h"
#include "window_system.h"

namespace plat {

namespace {

using detail::Lock;

// Menus live in one table in the shared system state, keyed by handle, and an item names its popup
// by handle, not by pointer. A template is registered under a number first; loading it builds
// fresh menus, which a window can then take as its bar. The public calls take the system mutex and
// then use the Locked helpers, which expect it to be held.
constexpr std::uintptr_t kMenuHandleBase = 0x00800000;
constexpr std::uintptr_t kHandleStep = 0x10;
constexpr UINT kNotFound = 0xFFFFFFFF;
constexpr UINT kEnableBits = MF_GRAYED | MF_DISABLED;

// Takes its number before descending, so a menu's handle is lower than those of its popups. When
// the counter becomes 1, the handle is 0x00800000 + 1 * 0x10 = 0x00800010.
HMENU BuildMenuLocked(const std::vector<MenuTemplateItem>& items) {
    auto& s = detail::Sys();
    ++s.nextMenu;
    auto handle = reinterpret_cast<HMENU>(kMenuHandleBase + s.nextMenu * kHandleStep);
    auto menu = std::make_unique<detail::Menu>();
    for (const MenuTemplateItem& t : items) {
        detail::MenuItem item;
        item.text = t.text;
        item.id = t.id;
        item.state = t.flags & (kEnableBits | MF_CHECKED);
        item.separator = (t.flags & MF_SEPARATOR) != 0;
        // Nested items make a popup even without MF_POPUP, and MF_POPUP without items gives an
        // empty menu.
        if ((t.flags & MF_POPUP) || !t.items.empty()) item.popup = BuildMenuLocked(t.items);
        menu->items.push_back(std::move(item));
    }
    s.menus[reinterpret_cast<std::uintptr_t>(handle)] = std::move(menu);
    return handle;
}

// Searches depth first and returns the first match in item order. An item that opens a popup does
// not answer to its own id; its contents are searched instead.
detail::MenuItem* FindByCommandLocked(detail::Menu& menu, UINT id) {
    for (detail::MenuItem& item : menu.items) {
        if (item.popup) {
            if (detail::Menu* popup = detail::FindMenuLocked(item.popup)) {
                if (detail::MenuItem* found = FindByCommandLocked(*popup, id)) return found;
            }
        } else if (!item.separator && item.id == id) {
            return &item;
        }
    }
    return nullptr;
}

// The window, or null with the error set.
detail::Window* FindOrFailLocked(HWND window) {
    detail::Window* w = detail::FindWindowLocked(window);
    if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

} // namespace

namespace detail {

Menu* FindMenuLocked(HMENU menu) {
    auto& menus = Sys().menus;
    auto it = menus.find(reinterpret_cast<std::uintptr_t>(menu));
    return it == menus.end() ? nullptr : it->second.get();
}

MenuItem* FindMenuItemLocked(HMENU handle, UINT item, UINT flags) {
    Menu* menu = FindMenuLocked(handle);
    if (!menu) return nullptr;
    // By position, the number is a zero-based index into this menu alone: separators count and
    // popups are not entered. Items that open a popup can be reached this way.
    if (flags & MF_BYPOSITION) {
        return item < menu->items.size() ? &menu->items[item] : nullptr;
    }
    return FindByCommandLocked(*menu, item);
}

// Popups go first, while the item list that names them still exists; erasing the menu's own entry
// frees that list.
void EraseMenuLocked(HMENU handle) {
    Menu* menu = FindMenuLocked(handle);
    if (!menu) return;
    for (MenuItem& item : menu->items) {
        if (item.popup) EraseMenuLocked(item.popup);
    }
    Sys().menus.erase(reinterpret_cast<std::uintptr_t>(handle));
}

} // namespace detail

void RegisterMenuResource(WORD id, std::vector<MenuTemplateItem> bar) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    s.menuResources[id] = std::move(bar);
}

HMENU LoadMenuA(HINSTANCE, LPCSTR name) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    if (IS_INTRESOURCE(name)) {
        auto id = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name));
        auto it = s.menuResources.find(id);
        // Each load builds its own copy, so checking an item in one does not show in another.
        if (it != s.menuResources.end()) return BuildMenuLocked(it->second);
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

BOOL DestroyMenu(HMENU menu) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    if (!detail::FindMenuLocked(menu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return 0;
    }
    detail::EraseMenuLocked(menu);
    return 1;
}

BOOL IsMenu(HMENU menu) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    return detail::FindMenuLocked(menu) ? 1 : 0;
}

BOOL SetMenu(HWND window, HMENU menu) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    detail::Window* w = FindOrFailLocked(window);
    if (!w) return 0;
    if (w->style & WS_CHILD) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (menu && !detail::FindMenuLocked(menu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return 0;
    }
    // Measured while the old bar is still set, so that the report below can compare the client
    // area before and after. A null menu takes the bar away.
    RECT before = detail::ClientAreaLocked(*w);
    w->menu = menu;
    lock.unlock();
    // The window keeps its outer rectangle; the client area gives or takes the bar's row.
    detail::ReportClientChange(window, before, true);
    return 1;
}

HMENU GetMenu(HWND window) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    detail::Window* w = FindOrFailLocked(window);
    if (!w || (w->style & WS_CHILD)) return nullptr;
    return w->menu;
}

UINT EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    detail::MenuItem* found = detail::FindMenuItemLocked(menu, item, flags);
    if (!found) return kNotFound;
    UINT before = found->state & kEnableBits;
    // Bits outside the mask survive: a grayed and checked item enabled with flags 0 returns
    // MF_GRAYED and stays checked.
    found->state = (found->state & ~kEnableBits) | (flags & kEnableBits);
    return before;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    detail::MenuItem* found = detail::FindMenuItemLocked(menu, item, flags);
    if (!found) return kNotFound;
    DWORD before = found->state & MF_CHECKED;
    found->state = (found->state & ~MF_CHECKED) | (flags & MF_CHECKED);
    return before;
}

BOOL DrawMenuBar(HWND window) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    return FindOrFailLocked(window) ? 1 : 0;
}

} // namespace plat
