// The thread message queues: posting, sending (also to other threads), taking messages in
// their order, dispatching them, and the quit message.
#include <algorithm>
#include <memory>

#include "desktop.h"
#include "dialog_state.h"
#include "host_backend.h"
#include "host_memory.h"
#include "plat/kernel.h"
#include "waits.h"
#include "window_input.h"
#include "window_system.h"

namespace plat {

namespace {

using detail::Lock;

const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));

// Runs a message sent from another thread on this thread and hands the result back. The
// sender is released even when the procedure throws.
void RunSent(const std::shared_ptr<detail::SentCall>& call) {
    auto& s = detail::Sys();
    struct Finish {
        const std::shared_ptr<detail::SentCall>& call;
        LRESULT result = 0;
        ~Finish() {
            auto& s = detail::Sys();
            Lock lock(s.mutex);
            call->result = result;
            call->done = true;
            detail::WakeLocked(call->sender);
        }
    } finish{call};
    Lock lock(s.mutex);
    detail::Window* w = detail::FindWindowLocked(call->window);
    WNDPROC proc = w ? w->proc : nullptr;
    lock.unlock();
    detail::ProgramHeapScope program;
    if (proc) finish.result = proc(call->window, call->message, call->wParam, call->lParam);
}

// A shown window of the thread with something to paint makes WM_PAINT.
bool NeedsPaintLocked(const detail::Window& w, DWORD thread) {
    return w.thread == thread && w.hasUpdate && detail::IsShownLocked(w.handle);
}

bool MatchesLocked(const MSG& msg, HWND window, UINT filterMin, UINT filterMax) {
    if (window == kThreadMessagesOnly) {
        if (msg.hwnd) return false;
    } else if (window && msg.hwnd != window && !detail::IsDescendantLocked(window, msg.hwnd)) {
        return false;
    }
    if (filterMin == 0 && filterMax == 0) return true;
    return msg.message >= filterMin && msg.message <= filterMax;
}

// Routes the oldest input event, when no other thread is routing one. Answers whether it did.
bool RouteNextInputLocked(Lock& lock) {
    auto& s = detail::Sys();
    if (s.input.empty() || s.draining) return false;
    detail::InputEvent event = s.input.front();
    s.input.pop_front();
    s.draining = true;
    struct Done {
        Lock& lock;
        ~Done() {
            if (!lock.owns_lock()) lock.lock();
            auto& s = detail::Sys();
            s.draining = false;
            // Threads that waited while this one routed may find their input now.
            if (!s.input.empty()) detail::WakeAllLocked();
        }
    } done{lock};
    lock.unlock();
    detail::RouteInput(event);
    return true;
}

// Takes the next message of the calling thread: messages sent from other threads are
// handled first, then posted messages and input in order, then WM_QUIT, then WM_PAINT. When
// there is none, the host that this thread pumps brings in the user's input and shows the
// windows' pictures, and the thread looks once more.
bool Retrieve(MSG* out, HWND window, UINT filterMin, UINT filterMax, bool remove, bool wait) {
    auto& s = detail::Sys();
    bool pumped = false;
    bool served = false;
    // Asked before the window system's lock is taken: the host takes that lock under its own.
    const bool hostPumps = detail::HostPumpsHere();
    Lock lock(s.mutex);
    for (;;) {
        // Read before looking: whatever comes after the look ends the wait below.
        const std::uint64_t seen = detail::ChangeCount();
        detail::ThreadQueue& queue = detail::OwnQueueLocked();
        if (!queue.sent.empty()) {
            auto call = queue.sent.front();
            queue.sent.pop_front();
            lock.unlock();
            RunSent(call);
            lock.lock();
            continue;
        }
        auto posted = std::find_if(queue.posted.begin(), queue.posted.end(), [&](const MSG& m) {
            return MatchesLocked(m, window, filterMin, filterMax);
        });
        if (posted != queue.posted.end()) {
            *out = *posted;
            if (remove) queue.posted.erase(posted);
            queue.lastTime = out->time;
            queue.lastPos = out->pt;
            return true;
        }
        if (RouteNextInputLocked(lock)) continue;
        MSG made;
        made.time = GetTickCount();
        made.pt = s.cursor;
        made.message = WM_QUIT;
        if (queue.quit && (!window || window == kThreadMessagesOnly) &&
            MatchesLocked(made, nullptr, filterMin, filterMax)) {
            made.wParam = static_cast<WPARAM>(queue.quitCode);
            if (remove) queue.quit = false;
            *out = made;
            queue.lastTime = made.time;
            queue.lastPos = made.pt;
            return true;
        }
        made.message = WM_PAINT;
        DWORD thread = GetCurrentThreadId();
        for (auto& [key, w] : s.windows) {
            made.hwnd = w->handle;
            if (NeedsPaintLocked(*w, thread) && window != kThreadMessagesOnly &&
                MatchesLocked(made, window, filterMin, filterMax)) {
                *out = made;
                queue.lastTime = made.time;
                queue.lastPos = made.pt;
                return true;
            }
        }
        if (!served && detail::DesktopJoined()) {
            // What other programs sent arrives before the thread waits.
            served = true;
            lock.unlock();
            detail::ServeDesktop();
            lock.lock();
            continue;
        }
        if (!pumped && hostPumps) {
            pumped = true;
            lock.unlock();
            detail::PumpHost();
            lock.lock();
            continue;
        }
        if (!wait) return false;
        if (hostPumps || detail::DesktopJoined()) {
            // The user's input arrives through the host and other programs' letters through
            // the mailbox: the wait ends on the host's events and looks at the mailbox again
            // now and then, and the pump and the mailbox are served once more after it.
            lock.unlock();
            detail::WaitForChange(seen, INFINITE, hostPumps);
            lock.lock();
            pumped = false;
            served = false;
        } else {
            queue.wake.wait(lock);
        }
    }
}

} // namespace

namespace detail {

bool InputWaiting() {
    auto& s = Sys();
    {
        Lock lock(s.mutex);
        ThreadQueue& queue = OwnQueueLocked();
        if (!queue.sent.empty() || !queue.posted.empty() || queue.quit || !s.input.empty())
            return true;
        const DWORD thread = GetCurrentThreadId();
        for (auto& [key, w] : s.windows) {
            if (NeedsPaintLocked(*w, thread)) return true;
        }
    }
    // A test's scripted press is the user's input too: it runs when messages are taken.
    return DesktopLetterWaiting() || DialogScriptStepReady();
}

} // namespace detail

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    detail::HostHeapScope hostHeap;
    if (detail::IsForeignWindow(window))
        return detail::PostToForeignWindow(window, message, wParam, lParam) ? 1 : 0;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    DWORD thread = GetCurrentThreadId();
    if (window) {
        detail::Window* w = detail::FindWindowLocked(window);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        thread = w->thread;
    } else {
        detail::OwnQueueLocked();
    }
    MSG msg;
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = GetTickCount();
    msg.pt = s.cursor;
    detail::PostLocked(thread, msg);
    return 1;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    detail::Window* w = detail::FindWindowLocked(window);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    DWORD me = GetCurrentThreadId();
    if (w->thread == me) {
        WNDPROC proc = w->proc;
        lock.unlock();
        detail::ProgramHeapScope program;
        return proc(window, message, wParam, lParam);
    }
    auto call = std::make_shared<detail::SentCall>();
    call->window = window;
    call->message = message;
    call->wParam = wParam;
    call->lParam = lParam;
    call->sender = me;
    detail::QueueLocked(w->thread).sent.push_back(call);
    detail::WakeLocked(w->thread);
    // While it waits, the sender answers what other threads send to it, so that two
    // threads sending to each other do not wait for ever.
    detail::ThreadQueue& own = detail::OwnQueueLocked();
    while (!call->done) {
        if (!own.sent.empty()) {
            auto incoming = own.sent.front();
            own.sent.pop_front();
            lock.unlock();
            RunSent(incoming);
            lock.lock();
            continue;
        }
        own.wake.wait(lock);
    }
    return call->result;
}

BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlag) {
    detail::HostHeapScope hostHeap;
    if (!msg) return 0;
    detail::RunDialogScriptStep();
    return Retrieve(msg, window, filterMin, filterMax, (removeFlag & PM_REMOVE) != 0, false) ? 1
                                                                                             : 0;
}

BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax) {
    detail::HostHeapScope hostHeap;
    if (!msg) return 0;
    detail::RunDialogScriptStep();
    Retrieve(msg, window, filterMin, filterMax, true, true);
    return msg->message == WM_QUIT ? 0 : 1;
}

BOOL TranslateMessage(const MSG* msg) {
    detail::HostHeapScope hostHeap;
    if (!msg) return 0;
    switch (msg->message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        return 1;
    default:
        return 0;
    }
}

LRESULT DispatchMessageA(const MSG* msg) {
    detail::HostHeapScope hostHeap;
    if (!msg || !msg->hwnd) return 0;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    detail::Window* w = detail::FindWindowLocked(msg->hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    WNDPROC proc = w->proc;
    lock.unlock();
    detail::ProgramHeapScope program;
    return proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exitCode) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    detail::ThreadQueue& queue = detail::OwnQueueLocked();
    queue.quit = true;
    queue.quitCode = exitCode;
}

LONG GetMessageTime() {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    return static_cast<LONG>(detail::OwnQueueLocked().lastTime);
}

DWORD GetMessagePos() {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    POINT pos = detail::OwnQueueLocked().lastPos;
    return static_cast<DWORD>(MAKELPARAM(pos.x, pos.y));
}

} // namespace plat
