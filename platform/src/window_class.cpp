// Window classes, icons, cursor shapes, the cursor's display count and its position.
#include <algorithm>
#include <cstring>
#include <utility>

#include "desktop.h"
#include "host_backend.h"
#include "host_memory.h"
#include "plat/kernel.h"
#include "window_input.h"
#include "window_system.h"

namespace plat {

namespace {

// Keeps window classes in a table keyed by lower-cased name, each with a numeric atom that can
// stand in for the name, and FindClassLocked resolves either form for the calls that look a class
// up. Icon and cursor handles are plain numbers made from a base and an id, so nothing is
// allocated or freed for them. The class table, icon ids and cursor state sit in the shared Sys()
// record and are touched only under its mutex. A class that still counts windows cannot be
// unregistered.
constexpr DWORD kInvalidParameter = 87;
constexpr WORD kSystemApplicationIcon = 32512;
constexpr WORD kSystemArrow = 32512;
// The low 16 bits of each base are zero, so adding a WORD id never carries into the next range:
// icon 7 becomes 0x00A00007, and the largest id gives 0x00A0FFFF, still below 0x00B00000.
constexpr std::uintptr_t kProgramIconBase = 0x00A00000;
constexpr std::uintptr_t kSystemIconBase = 0x00B00000;
constexpr std::uintptr_t kSystemCursorBase = 0x00C00000;

} // namespace

namespace detail {

// The caller holds the mutex and keeps it while using the table. Null is turned away first because
// it would also pass as an integer resource and be taken for atom 0. An atom needs a walk over the
// whole table, since the key is the name. The returned shared pointer keeps the class alive even
// if it is erased meanwhile.
std::shared_ptr<WindowClass> FindClassLocked(LPCSTR name) {
    auto& s = Sys();
    if (name == nullptr) return nullptr;
    if (IS_INTRESOURCE(name)) {
        auto atom = static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(name));
        for (auto& [key, c] : s.classes) {
            if (c->atom == atom) return c;
        }
        return nullptr;
    }
    auto it = s.classes.find(LowerCase(name));
    return it == s.classes.end() ? nullptr : it->second;
}

// Returns the characters copied without the terminator, cutting text that does not fit: "Button"
// into a buffer of 4 stores "But" and returns 3. A result of 0 can mean no buffer, a buffer of 1
// or an empty text.
int CopyText(const std::string& text, char* buffer, int bufferSize) {
    if (!buffer || bufferSize <= 0) return 0;
    auto length = std::min<std::size_t>(text.size(), static_cast<std::size_t>(bufferSize - 1));
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}

} // namespace detail

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
    detail::HostHeapScope hostHeap;
    // The order matters: the name is read as a string only once it is known to be neither null nor
    // a small integer in a pointer's place.
    if (!windowClass || !windowClass->lpfnWndProc || !windowClass->lpszClassName ||
        IS_INTRESOURCE(windowClass->lpszClassName) || windowClass->lpszClassName[0] == '\0' ||
        windowClass->cbWndExtra < 0 || windowClass->cbClsExtra < 0) {
        SetLastError(kInvalidParameter);
        return 0;
    }
    auto& s = detail::Sys();
    detail::Lock lock(s.mutex);
    // Names that differ only in case share a key, so "Main" is refused once "MAIN" exists.
    std::string key = detail::LowerCase(windowClass->lpszClassName);
    if (s.classes.count(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto c = std::make_shared<detail::WindowClass>();
    c->name = windowClass->lpszClassName;
    c->record = *windowClass;
    // The copied record still holds the caller's name pointer, which may not outlive this call. It
    // is pointed at the class's own string instead, so c->name must not change afterwards.
    c->record.lpszClassName = c->name.c_str();
    c->record.lpszMenuName = nullptr;
    // Taken after all the checks, so a refused registration uses up no atom.
    c->atom = s.nextAtom++;
    s.classes[key] = c;
    return c->atom;
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    detail::Lock lock(s.mutex);
    auto c = detail::FindClassLocked(className);
    if (!c) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return 0;
    }
    if (c->windows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return 0;
    }
    // The caller may have passed an atom, so the key is rebuilt from the stored name. The local
    // pointer c keeps that name alive through the erase.
    s.classes.erase(detail::LowerCase(c->name.c_str()));
    return 1;
}

BOOL GetClassInfoA(HINSTANCE, LPCSTR className, WNDCLASSA* windowClass) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    detail::Lock lock(s.mutex);
    auto c = detail::FindClassLocked(className);
    if (!c) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return 0;
    }
    // A null record only asks whether the class exists. The copied lpszClassName points into the
    // class itself and is good only while the class lives.
    if (windowClass) *windowClass = c->record;
    return 1;
}

int GetClassNameA(HWND window, char* buffer, int bufferSize) {
    detail::HostHeapScope hostHeap;
    // Windows that are not this program's are answered before the mutex is taken, as they have no
    // entry to find here.
    if (detail::IsForeignWindow(window)) {
        std::string className;
        std::string title;
        if (!detail::ForeignWindowText(window, className, title)) return 0;
        return detail::CopyText(className, buffer, bufferSize);
    }
    auto& s = detail::Sys();
    detail::Lock lock(s.mutex);
    detail::Window* w = detail::FindWindowLocked(window);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return detail::CopyText(w->windowClass->name, buffer, bufferSize);
}

void RegisterIconResource(WORD iconId) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    detail::Lock lock(s.mutex);
    s.icons.insert(iconId);
}

// A null instance asks for the system's icon, any other for an id given earlier to
// RegisterIconResource. String names and unknown ids end in the common failure below.
HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
    detail::HostHeapScope hostHeap;
    if (IS_INTRESOURCE(name)) {
        auto id = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name));
        if (instance == nullptr && id == kSystemApplicationIcon) {
            return reinterpret_cast<HICON>(kSystemIconBase + id);
        }
        if (instance != nullptr) {
            auto& s = detail::Sys();
            detail::Lock lock(s.mutex);
            if (s.icons.count(id)) return reinterpret_cast<HICON>(kProgramIconBase + id);
        }
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

// Only the system arrow exists, with the handle 0x00C00000 + 32512 = 0x00C07F00.
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    detail::HostHeapScope hostHeap;
    if (instance == nullptr && IS_INTRESOURCE(name) &&
        reinterpret_cast<std::uintptr_t>(name) == kSystemArrow) {
        return reinterpret_cast<HCURSOR>(kSystemCursorBase + kSystemArrow);
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    detail::Lock lock(s.mutex);
    return std::exchange(s.cursorShape, cursor);
}

int ShowCursor(BOOL show) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    detail::Lock lock(s.mutex);
    // Returns the new count, so calls must balance: from 0, two hides give -2 and one show then
    // gives -1.
    return show ? ++s.cursorCount : --s.cursorCount;
}

BOOL GetCursorPos(POINT* point) {
    detail::HostHeapScope hostHeap;
    if (!point) return 0;
    auto& s = detail::Sys();
    detail::Lock lock(s.mutex);
    *point = s.cursor;
    return 1;
}

BOOL SetCursorPos(int x, int y) {
    detail::HostHeapScope hostHeap;
    detail::InputMouseMove(x, y);
    // The real mouse goes there too, or its next motion would put the cursor back.
    POINT kept{};
    // InputMouseMove may have held the point to the screen or the clip rectangle, so the real
    // mouse is sent to the position kept, not to the one asked for. On an unclipped screen 800
    // wide, x = 900 becomes 799.
    GetCursorPos(&kept);
    detail::HostMoveCursor(kept.x, kept.y);
    return 1;
}

} // namespace plat
