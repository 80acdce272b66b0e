// Global memory blocks and the clipboard. Both outlive every window and thread of the
// program, as they belong to the system.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "clipboard_state.h"
#include "host_memory.h"
#include "plat/clipboard.h"
#include "plat/kernel.h"
#include "resource_faults.h"

namespace plat::detail {

namespace {

// Keeps memory blocks in a table under numeric handles and lets the clipboard refer to them by
// format. One state object under one mutex holds both, and the helpers ending in Locked expect the
// caller to hold that mutex. A program typically fills a block through GlobalLock, then opens the
// clipboard, empties it, sets the data and closes it. Emptying, setting and closing fail unless
// the calling thread has the clipboard open.
constexpr DWORD kInvalidHandle = 6;
constexpr DWORD kClipboardNotOpen = 1418; // ERROR_CLIPBOARD_NOT_OPEN
// The largest block the system gives.
constexpr std::size_t kLargestBlock = std::size_t{256} << 20;
// Block handles are never given out twice.
constexpr std::uintptr_t kBlockBase = 0x06000000;
constexpr std::uintptr_t kHandleStep = 0x10;

struct Block {
    HostVector<unsigned char> bytes;
    int locks = 0;
};

struct SystemState : HostObject {
    std::mutex mutex;
    HostMap<std::uintptr_t, Block> blocks;
    std::uintptr_t nextBlock = kBlockBase;
    // The clipboard.
    bool open = false;
    // Means something only while open is true; closing sets it back to 0.
    DWORD openThread = 0;
    HWND openWindow = nullptr;
    // Taken from openWindow when the clipboard is emptied, and kept after it closes.
    HWND owner = nullptr;
    bool heldElsewhere = false;
    HostMap<UINT, std::uintptr_t> data; // format -> block
};

// Lives for the whole process; its lock is taken alone.
SystemState& State() {
    static SystemState* state = new SystemState;
    return *state;
}

std::uintptr_t Key(HANDLE handle) {
    return reinterpret_cast<std::uintptr_t>(handle);
}

bool OpenHereLocked(const SystemState& s) {
    return s.open && s.openThread == GetCurrentThreadId();
}

void FreeClipboardDataLocked(SystemState& s) {
    // Two formats may name the same block; the second erase then finds nothing and does no harm.
    for (auto& [format, block] : s.data)
        s.blocks.erase(block);
    s.data.clear();
}

} // namespace

std::optional<std::string> ClipboardText() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    auto format = s.data.find(CF_TEXT);
    if (format == s.data.end()) return std::nullopt;
    auto block = s.blocks.find(format->second);
    // GlobalFree leaves the format entry in place, so the block may be gone. Handles are not
    // reused, so the lookup fails rather than finding a different block.
    if (block == s.blocks.end()) return std::nullopt;
    const auto& bytes = block->second.bytes;
    // Blocks start zeroed, so "hi" written into a 16-byte block reads back as two characters.
    auto end = std::find(bytes.begin(), bytes.end(), '\0');
    return std::string(bytes.begin(), end);
}

// Blocks that were never given to the clipboard survive, and the handle counter keeps running.
void ResetClipboard() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    FreeClipboardDataLocked(s);
    s.open = false;
    s.openThread = 0;
    s.openWindow = s.owner = nullptr;
    s.heldElsewhere = false;
}

void SetClipboardHeldElsewhere(bool held) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.heldElsewhere = held;
}

int LiveGlobalBlocks() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return static_cast<int>(s.blocks.size());
}

} // namespace plat::detail

namespace plat {

// Every block starts zeroed, whatever the flags ask.
HGLOBAL GlobalAlloc(UINT, std::size_t bytes) {
    detail::HostHeapScope hostHeap;
    // Exactly 256 MiB is still granted; one byte more is refused.
    if (detail::g_failGlobalAlloc || bytes > detail::kLargestBlock) {
        SetLastError(detail::kNotEnoughMemory);
        return nullptr;
    }
    detail::Block block;
    // Room for at least one byte, so that even an empty block has an address.
    block.bytes.assign(std::max<std::size_t>(bytes, 1), 0);
    auto& s = detail::State();
    std::lock_guard lock(s.mutex);
    s.nextBlock += detail::kHandleStep;
    s.blocks[s.nextBlock] = std::move(block);
    return reinterpret_cast<HGLOBAL>(s.nextBlock);
}

// The bytes are never resized after allocation, so repeated locks give the same address until the
// block is erased.
void* GlobalLock(HGLOBAL block) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::State();
    std::lock_guard lock(s.mutex);
    auto it = s.blocks.find(detail::Key(block));
    if (it == s.blocks.end()) {
        SetLastError(detail::kInvalidHandle);
        return nullptr;
    }
    ++it->second.locks;
    return it->second.bytes.data();
}

// Answers 1 while locks remain: after two locks, the first unlock gives 1 and the second 0. An
// unknown or unlocked block also gives 0, without setting an error.
BOOL GlobalUnlock(HGLOBAL block) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::State();
    std::lock_guard lock(s.mutex);
    auto it = s.blocks.find(detail::Key(block));
    if (it == s.blocks.end() || it->second.locks == 0) return 0;
    return --it->second.locks > 0 ? 1 : 0;
}

// Success answers null; failure hands the same handle back.
HGLOBAL GlobalFree(HGLOBAL block) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::State();
    std::lock_guard lock(s.mutex);
    if (s.blocks.erase(detail::Key(block)) == 0) {
        SetLastError(detail::kInvalidHandle);
        return block;
    }
    return nullptr;
}

BOOL OpenClipboard(HWND owner) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::State();
    std::lock_guard lock(s.mutex);
    // The thread that already has the clipboard open may open it again, which only replaces the
    // window. Opens are not counted, so a single close ends them all.
    if (s.heldElsewhere || (s.open && s.openThread != GetCurrentThreadId())) return 0;
    s.open = true;
    s.openThread = GetCurrentThreadId();
    s.openWindow = owner;
    return 1;
}

BOOL EmptyClipboard() {
    detail::HostHeapScope hostHeap;
    auto& s = detail::State();
    std::lock_guard lock(s.mutex);
    if (!detail::OpenHereLocked(s)) {
        SetLastError(detail::kClipboardNotOpen);
        return 0;
    }
    detail::FreeClipboardDataLocked(s);
    // Ownership passes here rather than on opening, so a program that opens the clipboard just to
    // read leaves the owner unchanged.
    s.owner = s.openWindow;
    return 1;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::State();
    std::lock_guard lock(s.mutex);
    if (!detail::OpenHereLocked(s)) {
        SetLastError(detail::kClipboardNotOpen);
        return nullptr;
    }
    if (!s.blocks.count(detail::Key(data))) {
        SetLastError(detail::kInvalidHandle);
        return nullptr;
    }
    auto previous = s.data.find(format);
    // Setting the same handle again for a format must not erase the block that is about to be
    // stored.
    if (previous != s.data.end() && previous->second != detail::Key(data)) {
        s.blocks.erase(previous->second);
    }
    // The block stays in the table under its handle, and is now erased when the clipboard is
    // emptied or this format gets another block.
    s.data[format] = detail::Key(data);
    return data;
}

BOOL CloseClipboard() {
    detail::HostHeapScope hostHeap;
    auto& s = detail::State();
    std::lock_guard lock(s.mutex);
    if (!detail::OpenHereLocked(s)) {
        SetLastError(detail::kClipboardNotOpen);
        return 0;
    }
    // Only the open state is cleared; the data and the owner remain for the next program that
    // opens the clipboard.
    s.open = false;
    s.openThread = 0;
    s.openWindow = nullptr;
    return 1;
}

} // namespace plat
