// Choosing the host, keeping it, and the calls through which the window system and message
// boxes reach it. Environment variables are read here and nowhere else.
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "host_backend.h"
#include "test_control.h"

namespace plat::detail {

namespace {

struct HostState : HostObject {
    std::recursive_mutex mutex;
    std::unique_ptr<HostBackend> host;
};

HostState& State() {
    static HostState* state = new HostState;
    return *state;
}

bool DisplayExists() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

std::unique_ptr<HostBackend> Start(HostKind kind, std::string& error) {
    if (kind == HostKind::Sdl) {
        if (auto host = MakeSdlHost(error)) return host;
    }
    return MakeHeadlessHost();
}

// Chooses the host on first use (lock held).
HostBackend& HostLocked() {
    auto& state = State();
    if (!state.host) {
        HostKind kind = ChooseHost(std::getenv("KALV_HOST"), SdlHostBuilt(), DisplayExists());
        std::string error;
        state.host = Start(kind, error);
        if (kind == HostKind::Sdl && state.host->Kind() != HostKind::Sdl) {
            std::fprintf(stderr, "The SDL host cannot start (%s); running without a display.\n",
                         error.c_str());
        }
    }
    return *state.host;
}

} // namespace

bool OnMainThread() {
    // Asked at every message retrieval and wait: each thread asks the system once. (A process
    // made by fork keeps the answer of the thread that forked, its only thread, which then
    // starts another program at once.)
    thread_local const bool main = static_cast<pid_t>(syscall(SYS_gettid)) == getpid();
    return main;
}

bool HostPumpsHere() {
    if (!OnMainThread()) return false;
    // A journey test's control is served where the host is pumped.
    if (TestControlled()) return true;
    std::lock_guard lock(State().mutex);
    return HostLocked().Kind() != HostKind::Headless;
}

void PumpHost() {
    if (!OnMainThread()) return;
    {
        std::lock_guard lock(State().mutex);
        HostLocked().Pump();
    }
    // After the host showed the pictures: a journey test that holds the program here sees them.
    ServeTestControl();
}

bool HostWaitForEvent(DWORD milliseconds) {
    if (!OnMainThread()) return false;
    HostBackend* host = nullptr;
    {
        std::lock_guard lock(State().mutex);
        host = &HostLocked();
    }
    // Not under the lock: other threads ask about the host meanwhile. A host is replaced only by
    // a test, never while its program waits.
    return host->WaitForEvent(milliseconds);
}

unsigned long HostInputTaken() {
    std::lock_guard lock(State().mutex);
    return HostLocked().InputTaken();
}

bool PumpHostForInput(unsigned long count, DWORD milliseconds) {
    if (!OnMainThread()) return false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        {
            std::lock_guard lock(State().mutex);
            HostBackend& host = HostLocked();
            host.Pump();
            if (host.InputTaken() >= count) return true;
        }
        if (std::chrono::steady_clock::now() >= until) return false;
        // The X server's events come over a socket: a moment for them to arrive.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void HostMoveCursor(int x, int y) {
    if (!OnMainThread()) return;
    std::lock_guard lock(State().mutex);
    HostLocked().MoveCursor(x, y);
}

std::optional<int> HostMessageBox(const char* caption, const char* text, unsigned type) {
    // The host lives on the main thread: a box of another thread is not shown to the user
    // (it takes its default button), and no thread waits for the user while the main thread
    // needs the host to take its messages.
    if (!OnMainThread()) return std::nullopt;
    // A journey test answers ahead, else nobody is asked.
    if (TestControlled()) return TakeTestControlAnswer();
    std::lock_guard lock(State().mutex);
    return HostLocked().AskMessageBox(caption, text, type);
}

bool HostShowsFullScreen() {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    if (!state.host && OnMainThread()) HostLocked();
    if (state.host) return state.host->Kind() == HostKind::Sdl;
    return ChooseHost(std::getenv("KALV_HOST"), SdlHostBuilt(), DisplayExists()) == HostKind::Sdl;
}

bool UseHost(HostKind kind, std::string* error) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.host.reset();
    std::string reason;
    if (kind == HostKind::Sdl && !OnMainThread()) {
        reason = "the SDL host runs on the main thread only";
        state.host = MakeHeadlessHost();
    } else {
        state.host = Start(kind, reason);
    }
    if (error) *error = reason;
    return state.host->Kind() == kind;
}

bool ReadHostWindow(HWND window, Picture& picture) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    return state.host && state.host->ReadShownWindow(window, picture);
}

bool ReadHostWindowWithMenuBar(HWND window, Picture& picture) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    return state.host && state.host->ReadShownWithMenuBar(window, picture);
}

std::optional<RECT> HostMenuPlace(HWND window, int popup, int item) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    if (!state.host) return std::nullopt;
    return state.host->MenuPlace(window, popup, item);
}

} // namespace plat::detail

namespace plat {

HostKind ChooseHost(const char* request, bool sdlBuilt, bool displayExists) {
    if (request && std::strcmp(request, "headless") == 0) return HostKind::Headless;
    if (request && std::strcmp(request, "sdl") == 0) return HostKind::Sdl;
    return sdlBuilt && displayExists ? HostKind::Sdl : HostKind::Headless;
}

HostKind ActiveHost() {
    auto& state = detail::State();
    std::lock_guard lock(state.mutex);
    return detail::HostLocked().Kind();
}

} // namespace plat
