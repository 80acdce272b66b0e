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
// The same for the whole window: the menu bar's row (with an open popup) above the client
// area.
std::optional<Picture> ReadHostWindowWithMenuBar(HWND window);
// Where the running host shows the title of the menu bar's item `popup` (item -1), or item
// `item` of that popup while it is open, in the real display's coordinates; none with the
// headless host or when it is not shown.
std::optional<RECT> HostMenuPlace(HWND window, int popup, int item = -1);
// How many keys and buttons of the real display the running host has taken so far (a press and
// a release count one each; moves of the pointer do not count): a test that sent input waits
// until they are taken before it looks at what they did, or that they did nothing.
unsigned long HostInputTaken();

} // namespace plat::testing
