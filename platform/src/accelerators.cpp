// Keyboard accelerator tables and their translation of key presses into commands.
#include <mutex>

#include "host_memory.h"
#include "plat/accelerators.h"
#include "plat/kernel.h"
#include "window_system.h"

namespace plat {

namespace {

// Turns key-down messages into WM_COMMAND messages by looking them up in tables kept under numeric
// handles. Creation copies the entries into one shared store, translation searches them there, and
// destruction erases them, after which the handle no longer matches. The store and the system's
// key state each have their own mutex, and no function here holds both at once.
constexpr DWORD kInvalidParameter = 87;
constexpr DWORD kInvalidHandle = 1403; // ERROR_INVALID_ACCEL_HANDLE
// Table handles are never given out twice.
constexpr std::uintptr_t kTableBase = 0x05000000;
constexpr std::uintptr_t kHandleStep = 0x10;

constexpr UINT kShift = 0x10, kControl = 0x11, kAlt = 0x12;
constexpr UINT kLeftShift = 0xA0, kLeftControl = 0xA2, kLeftAlt = 0xA4;

struct TableStore : detail::HostObject {
    std::mutex mutex;
    detail::HostMap<std::uintptr_t, detail::HostVector<ACCEL>> tables;
    std::uintptr_t next = kTableBase;
};

// Lives for the whole process; its lock is taken alone.
TableStore& Store() {
    static TableStore* store = new TableStore;
    return *store;
}

// Either key of a pair, or the generic one, held now.
bool Held(UINT generic, UINT left) {
    // The right-hand key's code follows the left's, as with Shift at 0xA0 and 0xA1, so left + 1
    // covers it.
    auto& s = detail::Sys();
    detail::Lock lock(s.mutex);
    return s.keys[generic] || s.keys[left] || s.keys[left + 1];
}

} // namespace

HACCEL CreateAcceleratorTableA(const ACCEL* entries, int count) {
    detail::HostHeapScope hostHeap;
    if (!entries || count <= 0) {
        SetLastError(kInvalidParameter);
        return nullptr;
    }
    detail::HostVector<ACCEL> table(entries, entries + count);
    // Every entry is checked before anything is stored, so a rejected table uses up no handle.
    for (const ACCEL& entry : table) {
        if (!(entry.fVirt & FVIRTKEY)) {
            SetLastError(kInvalidParameter);
            return nullptr;
        }
    }
    auto& store = Store();
    std::lock_guard lock(store.mutex);
    // Stepping before use makes the first handle 0x05000010.
    store.next += kHandleStep;
    store.tables[store.next] = std::move(table);
    return reinterpret_cast<HACCEL>(store.next);
}

BOOL DestroyAcceleratorTable(HACCEL table) {
    detail::HostHeapScope hostHeap;
    auto& store = Store();
    std::lock_guard lock(store.mutex);
    if (store.tables.erase(reinterpret_cast<std::uintptr_t>(table)) == 0) {
        SetLastError(kInvalidHandle);
        return 0;
    }
    return 1;
}

int TranslateAcceleratorA(HWND window, HACCEL table, MSG* msg) {
    detail::HostHeapScope hostHeap;
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return 0;
    BYTE held = 0;
    if (Held(kShift, kLeftShift)) held |= FSHIFT;
    if (Held(kControl, kLeftControl)) held |= FCONTROL;
    if (Held(kAlt, kLeftAlt)) held |= FALT;
    WORD command = 0;
    bool found = false;
    {
        auto& store = Store();
        std::lock_guard lock(store.mutex);
        auto it = store.tables.find(reinterpret_cast<std::uintptr_t>(table));
        if (it == store.tables.end()) {
            SetLastError(kInvalidHandle);
            return 0;
        }
        for (const ACCEL& entry : it->second) {
            // Modifiers must match exactly: an FCONTROL entry for S does not fire while Ctrl and
            // Shift are both down. The first match wins.
            const BYTE wanted = entry.fVirt & (FSHIFT | FCONTROL | FALT);
            if (entry.key == msg->wParam && wanted == held) {
                command = entry.cmd;
                found = true;
                break;
            }
        }
    }
    if (!found) return 0;
    // Sent after the store's lock is released, since the window procedure may create or destroy
    // tables and the mutex is not recursive.
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(command, 1), 0);
    return 1;
}

} // namespace plat
