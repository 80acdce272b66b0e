// The host for tests. Tests run with the headless host; a test labelled for a real display
// asks for the SDL host and reads back what the real window shows.
#pragma once

#include <optional>
#include <string>

#include "plat/host.h"
#include "plat/testing/gdi.h"

namespace plat::testing {

// Runs that host from now on (on the main thread; the SDL host starts at once). False, with
// the reason in `error`, when it cannot: the headless host runs then.
bool UseHost(HostKind kind, std::string* error = nullptr);
// For a display test's scope: runs the SDL host, and the headless host again when it goes.
// `started` is false, with the reason in `error`, when the SDL host cannot run.
class SdlHostScope {
public:
    SdlHostScope() { started = UseHost(HostKind::Sdl, &error); }
    ~SdlHostScope() { UseHost(HostKind::Headless); }
    SdlHostScope(const SdlHostScope&) = delete;
    SdlHostScope& operator=(const SdlHostScope&) = delete;

    bool started = false;
    std::string error;
};

// What the running host shows of the window's client area on the real display; none with the
// headless host or for a window it does not show.
std::optional<Picture> ReadHostWindow(HWND window);

} // namespace plat::testing
