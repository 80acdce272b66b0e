// The X server's keyboard, mouse and screen for the journeys on a display: a program's windows
// are the top-level windows whose _NET_WM_PID names its process.
#include "support/journey_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <thread>

// Xlib's macros (None, Bool ...) come last, after every header that could use the names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace kalv::test {

namespace {

// Starts inside out, left and top at the largest int and right and bottom at the smallest, so the
// first window taken in with min and max sets all four edges. An area that took in no window stays
// Empty.
struct Area {
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    bool Empty() const { return left >= right || top >= bottom; }
};

// Owns the connection to the X server and closes it at its end. Each input call finishes with
// XSync, so the server has processed the event on return; whether the program has read it yet is
// for the caller to find out. Shot and Move both measure from WindowsOf, so a point of a picture
// stays right only while the program's windows stay where they were.
class XScreen : public JourneyScreen {
public:
    explicit XScreen(Display* display)
        : m_display(display), m_pidAtom(XInternAtom(display, "_NET_WM_PID", False)) {}
    ~XScreen() override { XCloseDisplay(m_display); }

    plat::testing::Picture Shot(int pid) override {
        plat::testing::Picture picture;
        const Area area = WindowsOf(pid);
        // With nothing shown the picture goes back without pixels, as XGetImage can't take an
        // empty rectangle.
        if (area.Empty()) return picture;
        // Reads from the root window, so the picture holds what is really on the screen there,
        // including the gaps between the program's windows. The X server refuses a rectangle that
        // leaves the screen, which is why WindowsOf clips it.
        XImage* image =
            XGetImage(m_display, DefaultRootWindow(m_display), area.left, area.top,
                      static_cast<unsigned>(area.right - area.left),
                      static_cast<unsigned>(area.bottom - area.top), AllPlanes, ZPixmap);
        if (image == nullptr) return picture;
        picture.width = area.right - area.left;
        picture.height = area.bottom - area.top;
        picture.pixels.reserve(static_cast<std::size_t>(picture.width) *
                               static_cast<std::size_t>(picture.height));
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                picture.pixels.push_back(plat::testing::Rgb(Channel(pixel, image->red_mask),
                                                            Channel(pixel, image->green_mask),
                                                            Channel(pixel, image->blue_mask)));
            }
        }
        XDestroyImage(image);
        return picture;
    }

    void Key(unsigned long keysym, bool down) override {
        const KeyCode code = XKeysymToKeycode(m_display, keysym);
        EXPECT_NE(code, 0) << "the X server has no key for keysym " << keysym;
        XTestFakeKeyEvent(m_display, code, down ? True : False, CurrentTime);
        XSync(m_display, False);
    }

    void Move(int pid, int x, int y) override {
        const Area area = WindowsOf(pid);
        EXPECT_FALSE(area.Empty()) << "the program " << pid << " shows no window";
        if (area.Empty()) return;
        // Screen -1 means the one the pointer is on. With the area's corner at 100,50, the point
        // 10,20 goes to 110,70.
        XTestFakeMotionEvent(m_display, -1, area.left + x, area.top + y, CurrentTime);
        XSync(m_display, False);
    }

    void Button(int button, bool down) override {
        // The platform's 0, 1, 2 (left, right, middle) are the X server's 1, 3, 2.
        static constexpr unsigned kButtons[] = {1, 3, 2};
        // A button number out of range goes to the nearest end, so 5 presses the same button as 2.
        XTestFakeButtonEvent(m_display, kButtons[std::clamp(button, 0, 2)], down ? True : False,
                             CurrentTime);
        XSync(m_display, False);
    }

private:
    // Scales one colour channel of any width to 0..255. For the mask 0xF800 the shift is 11 and
    // top is 31, so a value of 31 gives 255 and 16 gives 131, rounded down.
    static int Channel(unsigned long pixel, unsigned long mask) {
        // Without a set bit the loop below would never find its end.
        if (mask == 0) return 0;
        int shift = 0;
        while (((mask >> shift) & 1) == 0)
            ++shift;
        const unsigned long value = (pixel & mask) >> shift;
        const unsigned long top = mask >> shift;
        return static_cast<int>(value * 255 / top);
    }

    // The rectangle around the program's shown top-level windows on the screen.
    Area WindowsOf(int pid) {
        Area area;
        Window root = DefaultRootWindow(m_display);
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_display, root, &root, &parent, &children, &count)) return area;
        for (unsigned i = 0; i < count; ++i) {
            // A window that doesn't name its process gives -1 and is passed over.
            if (PidOf(children[i]) != pid) continue;
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(m_display, children[i], &attributes) ||
                attributes.map_state != IsViewable)
                continue;
            area.left = std::min(area.left, attributes.x);
            area.top = std::min(area.top, attributes.y);
            area.right = std::max(area.right, attributes.x + attributes.width);
            area.bottom = std::max(area.bottom, attributes.y + attributes.height);
        }
        if (children) XFree(children);
        // Only what the screen shows.
        area.left = std::max(area.left, 0);
        area.top = std::max(area.top, 0);
        area.right = std::min(area.right, DisplayWidth(m_display, DefaultScreen(m_display)));
        area.bottom = std::min(area.bottom, DisplayHeight(m_display, DefaultScreen(m_display)));
        // A window at x -20 and 100 wide gives 0 to 80, so the picture begins at the clipped
        // corner. With no window, or with all of them off the screen, the area is still Empty
        // after clipping.
        return area;
    }

    long PidOf(Window window) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        long pid = -1;
        // Xlib hands over items of format 32 as C longs, even where a long has 64 bits, hence the
        // cast to unsigned long.
        if (XGetWindowProperty(m_display, window, m_pidAtom, 0, 1, False, XA_CARDINAL, &type,
                               &format, &items, &after, &data) == Success &&
            data != nullptr && format == 32 && items == 1)
            pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
        // Freed whether or not the checks passed, since Xlib can allocate data for a property of
        // another type too.
        if (data) XFree(data);
        return pid;
    }

    Display* m_display;
    Atom m_pidAtom;
};

} // namespace

// Gives null after recording a test failure, so a caller must check the result before using it.
std::shared_ptr<JourneyScreen> OpenJourneyScreen() {
    // A virtual X server resets when its last client leaves (the journey before this one) and
    // refuses connections for a moment meanwhile; on a busy machine that moment can last
    // seconds, so it is given thirty before the display counts as missing.
    Display* display = XOpenDisplay(nullptr);
    for (int attempt = 0; display == nullptr && attempt < 300; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        display = XOpenDisplay(nullptr);
    }
    if (display == nullptr) {
        ADD_FAILURE() << "this journey needs a display (run it under xvfb-run)";
        return nullptr;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        // No XScreen owns the connection yet, so it is closed by hand here.
        XCloseDisplay(display);
        ADD_FAILURE() << "the X server has no test extension";
        return nullptr;
    }
    return std::make_shared<XScreen>(display);
}

} // namespace kalv::test
