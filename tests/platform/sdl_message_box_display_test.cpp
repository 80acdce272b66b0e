// Message boxes through the SDL host on a real display (a virtual X server in CI): the box is
// a real dialog with the buttons the box asks for, a key pressed in it answers the button it
// stands for, and the box is also written to standard error.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <pthread.h>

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

// Forks this process has made, counted in the parent after each one: SDL shows its box in a
// process it forks. Counted by a fork handler rather than read from /proc, which not every
// kernel offers.
std::atomic<int> g_forks{0};

void CountFork() {
    g_forks.fetch_add(1);
}

// Waits until a fork after `before` was counted, or `patience` passed: an SDL built to show
// its boxes in process never forks, and then no fork can catch Xlib's locks held.
void AwaitBoxProcess(int before, const std::atomic<bool>& stop) {
    const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!stop && g_forks.load() == before && std::chrono::steady_clock::now() < patience)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Once the window named so shows, gives it the keyboard and presses and releases the key
// there, as the user's keyboard does; gives up when `stop` is set. Xlib is touched only after
// SDL has forked the box's process: a fork while this thread held one of Xlib's locks would
// leave the box's process waiting for that lock for ever. The connection was opened by the
// test's own thread beforehand for the same reason.
void PressKeyInWindow(Display* display, const char* name, KeySym key, int forksBefore,
                      const std::atomic<bool>& stop) {
    AwaitBoxProcess(forksBefore, stop);
    Window target = 0;
    for (; !stop; std::this_thread::sleep_for(std::chrono::milliseconds(2))) {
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
    static const bool counting = pthread_atfork(nullptr, CountFork, nullptr) == 0;
    ASSERT_TRUE(counting);
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XSetErrorHandler(IgnoreErrors);
    for (const Case& c : cases) {
        std::atomic<bool> stop{false};
        std::thread user(PressKeyInWindow, display, kCaption, c.key, g_forks.load(),
                         std::cref(stop));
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
