// What a host does for the platform: pumps the real display's events into the window system
// and shows the windows' pictures, shows message boxes to the user, and reads back what it
// showed. The platform calls it through the functions at the end.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "gdi_state.h"
#include "host_memory.h"
#include "plat/host.h"

namespace plat::detail {

// Hosts live in the host's memory: the first message box may start one when the program's own
// heap has run out.
class HostBackend : public HostObject {
public:
    virtual ~HostBackend() = default;
    virtual HostKind Kind() const = 0;
    // On the main thread: the user's input into the window system, changed pictures out.
    virtual void Pump() = 0;
    // Asks the user; no answer when this host shows no boxes.
    virtual std::optional<int> AskMessageBox(const char* caption, const char* text,
                                             unsigned type) = 0;
    // What the real display shows of a window's client area; false when it shows nothing.
    virtual bool ReadShownWindow(HWND window, Picture& picture) = 0;
    // What the real display shows of a top-level window: its menu bar's row (with an open
    // popup) above its client area; false when it shows nothing.
    virtual bool ReadShownWithMenuBar(HWND /*window*/, Picture& /*picture*/) { return false; }
    // Where the real display shows the title of the window's menu bar item `popup` (item -1)
    // or an item of that popup while it is open, in the real display's coordinates.
    virtual std::optional<RECT> MenuPlace(HWND /*window*/, int /*popup*/, int /*item*/) {
        return std::nullopt;
    }
    // Puts the real mouse at the screen point when a window it shows lies there.
    virtual void MoveCursor(int /*x*/, int /*y*/) {}
    // On the main thread: waits until the real display has an event for the program, the
    // milliseconds have passed or WakeHostWait is called. False at once when this host has no
    // events to wait for.
    virtual bool WaitForEvent(DWORD /*milliseconds*/) { return false; }
    // How many keys and mouse buttons, pressed or released, the real display has given the
    // program so far (0 for a host without one).
    virtual unsigned long InputTaken() const { return 0; }
};

std::unique_ptr<HostBackend> MakeHeadlessHost();
// Null, with the reason in `error`, when SDL is not built in or cannot start.
std::unique_ptr<HostBackend> MakeSdlHost(std::string& error);
bool SdlHostBuilt();

// Whether the calling thread is the process's main thread, the only one a host runs on.
bool OnMainThread();

// Called by the window system's message retrieval: whether this thread pumps a host that
// needs it (the thread is then never left waiting without pumping), and the pump itself.
bool HostPumpsHere();
void PumpHost();
// The host's WaitForEvent, on the main thread (false elsewhere and when the host has none).
bool HostWaitForEvent(DWORD milliseconds);
// The host's InputTaken.
unsigned long HostInputTaken();
// On the main thread: pumps the host until it has taken `count` keys and buttons of the real
// display, for at most the milliseconds of real time; false when they did not come.
bool PumpHostForInput(unsigned long count, DWORD milliseconds);
// Ends a WaitForEvent of the host that runs now; from any thread, only while one runs.
void WakeHostWait();
// Moves the real mouse to the screen point (on the main thread only; a host without a real
// mouse does nothing).
void HostMoveCursor(int x, int y);
// The host's answer to a message box, when it asks the user (on the main thread only).
std::optional<int> HostMessageBox(const char* caption, const char* text, unsigned type);

// Whether the host shows the fake devices' full screen (the SDL host). On the main thread the
// host is chosen now when it was not yet; elsewhere the choice it would make is answered.
bool HostShowsFullScreen();

// For tests: runs the given host from now on (the SDL host starts at once, on the main
// thread). False, with the reason, when it cannot run; the headless host runs then.
bool UseHost(HostKind kind, std::string* error);
// What the running host shows of a window on the real display: its client area, or the
// whole window with its menu bar.
bool ReadHostWindow(HWND window, Picture& picture);
bool ReadHostWindowWithMenuBar(HWND window, Picture& picture);
// Where the running host shows a menu bar's title or an open popup's item (see MenuPlace).
std::optional<RECT> HostMenuPlace(HWND window, int popup, int item);

} // namespace plat::detail
