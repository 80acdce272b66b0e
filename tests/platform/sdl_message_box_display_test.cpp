// Message boxes through the SDL host on a real display (a virtual X server in CI): the box is
// a real dialog with the buttons the box asks for, a key pressed in it answers the button it
// stands for, and the box is also written to standard error.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>

#include "plat/testing/host.h"
#include "plat/user.h"

// Xlib's macros (None, Bool ...) come last, after every header that could use the names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

constexpr const char* kCaption = "Kalvenor message box test";

// The top-level X window whose name is the caption, searched depth first; 0 when none.
Window FindNamed(Display* display, Window under, const char* name) {
    // The name's bytes, whatever its encoding says (SDL names its windows in UTF-8).
    XTextProperty property{};
    if (XGetWMName(display, under, &property) && property.value) {
        const bool match =
            std::string(reinterpret_cast<const char*>(property.value), property.nitems) == name;
        XFree(property.value);
        if (match) return under;
    }
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, under, &root, &parent, &children, &count)) return 0;
    Window result = 0;
    for (unsigned i = 0; i < count && result == 0; ++i)
        result = FindNamed(display, children[i], name);
    if (children) XFree(children);
    return result;
}

// A window that went away between two requests is no failure of the test's.
int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;
}

// Whether the main thread has a child process: SDL shows its box in a process it forks.
bool BoxProcessStarted() {
    const std::string path =
        "/proc/" + std::to_string(getpid()) + "/task/" + std::to_string(getpid()) + "/children";
    std::ifstream children(path);
    std::string pid;
    return static_cast<bool>(children >> pid);
}

// Once the window named so shows, gives it the keyboard and presses and releases the key
// there, as the user's keyboard does; gives up when `stop` is set. Xlib is touched only after
// SDL has forked the box's process: a fork while this thread held one of Xlib's locks would
// leave the box's process waiting for that lock for ever. The connection was opened by the
// test's own thread beforehand for the same reason.
void PressKeyInWindow(Display* display, const char* name, KeySym key,
                      const std::atomic<bool>& stop) {
    while (!stop && !BoxProcessStarted())
        std::this_thread::yield();
    Window target = 0;
    for (; !stop; std::this_thread::yield()) {
        target = FindNamed(display, DefaultRootWindow(display), name);
        XWindowAttributes attributes{};
        if (target != 0 && XGetWindowAttributes(display, target, &attributes) &&
            attributes.map_state == IsViewable) {
            break;
        }
    }
    if (!stop) {
        XSetInputFocus(display, target, RevertToParent, CurrentTime);
        const KeyCode code = XKeysymToKeycode(display, key);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        XSync(display, False);
    }
}

TEST(SdlMessageBox, AKeyAnswersTheButtonItStandsFor) {
    plat::testing::SdlHostScope sdl;
    ASSERT_TRUE(sdl.started) << "this test needs a display (run it under xvfb-run): " << sdl.error;
    struct Case {
        plat::UINT type;
        KeySym key;
        int answer;
    } cases[] = {
        {plat::MB_YESNOCANCEL | plat::MB_DEFBUTTON2, XK_Return, plat::IDNO},
        {plat::MB_OKCANCEL, XK_Return, plat::IDOK},
        {plat::MB_OKCANCEL, XK_Escape, plat::IDCANCEL},
    };
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XSetErrorHandler(IgnoreErrors);
    for (const Case& c : cases) {
        std::atomic<bool> stop{false};
        std::thread user(PressKeyInWindow, display, kCaption, c.key, std::cref(stop));
        ::testing::internal::CaptureStderr();
        const int answer = plat::MessageBoxA(nullptr, "Save the game first?", kCaption, c.type);
        const std::string echoed = ::testing::internal::GetCapturedStderr();
        stop = true;
        user.join();
        EXPECT_EQ(answer, c.answer) << c.type;
        EXPECT_EQ(echoed, std::string("[") + kCaption + "] Save the game first?\n");
    }
    XCloseDisplay(display);
}

} // namespace
