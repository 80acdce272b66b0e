// The desktop's depth and its changes, the pictures of windows' client areas and how a
// window looks with its children, and the user's mouse, screen-saver and cursor-clip settings.
#include <algorithm>

#include "gdi_state.h"
#include "host_memory.h"
#include "plat/kernel.h"
#include "window_input.h"
#include "window_system.h"

namespace plat::detail {

namespace {

// A fixed number that stands for a window outside this program. ForeignWindow hands it out as a
// handle, and ForeignPaletteRealised sends it as the window that changed the palette.
constexpr std::uintptr_t kForeignWindow = 0x7FFF0000;

// The same 32-bit pixel value has two meanings: a system palette index when the framebuffer is
// indexed, a colour otherwise. The lookup reads shared palette state, so the caller holds the GDI
// lock.
Rgb ToColourLocked(const Framebuffer& framebuffer, std::uint32_t value) {
    return framebuffer.indexed ? SystemColourLocked(static_cast<int>(value)) : value;
}

// Answers a copy made under the window lock, so callers can walk the list and post messages
// without holding that lock.
std::vector<HWND> TopLevelWindows() {
    auto& s = Sys();
    Lock lock(s.mutex);
    return s.topLevel;
}

struct ChildPlace {
    HWND window = nullptr;
    POINT offset; // of its client area from the parent's client area
};

// The shown children of a window, back-most first, with where their client areas lie.
std::vector<ChildPlace> ShownChildren(HWND window) {
    auto& s = Sys();
    Lock lock(s.mutex);
    std::vector<ChildPlace> children;
    Window* parent = FindWindowLocked(window);
    if (!parent) return children;
    POINT origin = ClientOriginOnScreenLocked(*parent);
    // The list of children runs from front to back, so walking it in reverse gives the back-most
    // first and lets later pastes cover earlier ones.
    for (auto it = parent->children.rbegin(); it != parent->children.rend(); ++it) {
        Window* child = FindWindowLocked(*it);
        // A child without a framebuffer is left out, and its own children with it, because the
        // pictures and stamps descend only through the children answered here.
        if (!child || !(child->style & WS_VISIBLE) || !child->framebuffer) continue;
        POINT at = ClientOriginOnScreenLocked(*child);
        // Both origins are in screen coordinates, so their difference is the offset: a parent at
        // (100, 80) and a child at (110, 100) give (10, 20).
        children.push_back({*it, {at.x - origin.x, at.y - origin.y}});
    }
    return children;
}

// Copies opaquely and drops whatever falls outside the target. With at.x = -3, source columns 0 to
// 2 are skipped and column 3 lands in target column 0.
void Paste(Picture& onto, const Picture& picture, POINT at) {
    for (int y = 0; y < picture.height; ++y) {
        int ty = at.y + y;
        if (ty < 0 || ty >= onto.height) continue;
        for (int x = 0; x < picture.width; ++x) {
            int tx = at.x + x;
            if (tx < 0 || tx >= onto.width) continue;
            onto.pixels[static_cast<std::size_t>(ty) * static_cast<std::size_t>(onto.width) +
                        static_cast<std::size_t>(tx)] =
                picture
                    .pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                            static_cast<std::size_t>(x)];
        }
    }
}

// Folds one value into a stamp. The multiplication after the xor makes the order of the values
// count, and unsigned overflow just wraps.
std::uint64_t Mix(std::uint64_t stamp, std::uint64_t value) {
    return (stamp ^ value) * 0x100000001B3ull;
}

} // namespace

// Finds or makes the window's framebuffer and fits it to the present client area and desktop
// depth; null when there is no such window. The window lock is released before the GDI lock is
// taken, and the shared pointer keeps the framebuffer alive in between.
std::shared_ptr<Framebuffer> WindowFramebuffer(HWND window) {
    std::shared_ptr<Framebuffer> framebuffer;
    int width = 0;
    int height = 0;
    {
        auto& s = Sys();
        Lock lock(s.mutex);
        Window* w = FindWindowLocked(window);
        if (!w) return nullptr;
        if (!w->framebuffer) w->framebuffer = std::make_shared<Framebuffer>();
        framebuffer = w->framebuffer;
        RECT client = ClientAreaLocked(*w);
        width = client.right - client.left;
        height = client.bottom - client.top;
    }
    auto& g = Gdi();
    GdiLock lock(g.mutex);
    FitFramebufferLocked(*framebuffer, width, height);
    return framebuffer;
}

// Brings the pixel format up to date first and the size second, raising the generation for each
// change so that stamps notice it. The caller holds the GDI lock. A framebuffer that already fits
// is left alone.
void FitFramebufferLocked(Framebuffer& framebuffer, int width, int height) {
    bool indexed = PaletteDesktopLocked();
    if (framebuffer.indexed != indexed) {
        // Converts in place. Going to indices keeps only the nearest system colour, so a later
        // return to direct colour yields that palette colour and not the first one.
        for (std::uint32_t& value : framebuffer.pixels) {
            value = indexed ? static_cast<std::uint32_t>(NearestSystemIndexLocked(value))
                            : QuantiseForDesktop(SystemColourLocked(static_cast<int>(value)),
                                                 Gdi().desktopBits);
        }
        framebuffer.indexed = indexed;
        ++framebuffer.generation;
    }
    if (framebuffer.width == width && framebuffer.height == height) return;
    // The new pixels start as zero, and the shared top-left part is copied over. Going from 4x3 to
    // 6x2 keeps 4x2 pixels and leaves columns 4 and 5 zero.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) *
                                      static_cast<std::size_t>(height));
    int keepWidth = std::min(width, framebuffer.width);
    int keepHeight = std::min(height, framebuffer.height);
    // Rows are copied one at a time because the old and new rows differ in length.
    for (int y = 0; y < keepHeight; ++y) {
        std::copy_n(framebuffer.pixels.begin() + static_cast<std::ptrdiff_t>(y) * framebuffer.width,
                    keepWidth, pixels.begin() + static_cast<std::ptrdiff_t>(y) * width);
    }
    framebuffer.pixels = std::move(pixels);
    framebuffer.width = width;
    framebuffer.height = height;
    ++framebuffer.generation;
}

Rgb FramebufferColourLocked(const Framebuffer& framebuffer, std::size_t pixel) {
    return ToColourLocked(framebuffer, framebuffer.pixels[pixel]);
}

void ConvertFramebuffersToDesktop() {
    // The framebuffers are gathered under the window lock and converted under the GDI lock, so the
    // two are not held together here.
    std::vector<std::shared_ptr<Framebuffer>> all;
    {
        auto& s = Sys();
        Lock lock(s.mutex);
        for (auto& [key, window] : s.windows) {
            if (window->framebuffer) all.push_back(window->framebuffer);
        }
    }
    auto& g = Gdi();
    GdiLock lock(g.mutex);
    for (auto& framebuffer : all) {
        // Passing the framebuffer its own size means that only the pixel format can change.
        FitFramebufferLocked(*framebuffer, framebuffer->width, framebuffer->height);
        // Indexed pixels follow the palette and need no rounding. The others are rounded even if
        // the format stayed the same, as when one direct-colour depth replaces another.
        if (framebuffer->indexed) continue;
        for (std::uint32_t& value : framebuffer->pixels)
            value = QuantiseForDesktop(value, g.desktopBits);
        ++framebuffer->generation;
    }
}

Picture ClientPicture(HWND window) {
    Picture picture;
    ClientPictureInto(window, picture);
    return picture;
}

// Writes into the caller's picture, so its pixel storage can be reused from call to call. A
// missing window gives an empty 0x0 picture.
void ClientPictureInto(HWND window, Picture& picture) {
    std::shared_ptr<Framebuffer> framebuffer = WindowFramebuffer(window);
    if (!framebuffer) {
        picture.width = picture.height = 0;
        picture.pixels.clear();
        return;
    }
    auto& g = Gdi();
    GdiLock lock(g.mutex);
    // Size and pixels are read under one hold of the lock, so they agree with each other.
    picture.width = framebuffer->width;
    picture.height = framebuffer->height;
    picture.pixels.resize(framebuffer->pixels.size());
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] = FramebufferColourLocked(*framebuffer, i);
}

Picture ShownPicture(HWND window) {
    Picture picture;
    ShownPictureInto(window, picture);
    return picture;
}

// Draws the window's own client area, then each shown child over it, back to front. Every child
// picture is built the same way first, so a grandchild is cut to its parent before it reaches this
// window.
void ShownPictureInto(HWND window, Picture& picture) {
    ClientPictureInto(window, picture);
    for (const ChildPlace& child : ShownChildren(window))
        Paste(picture, ShownPicture(child.window), child.offset);
}

// Sums up what ShownPicture would draw without building the picture: a caller can compare stamps
// to see whether anything changed. It must take in everything the picture depends on, and 0 means
// there is no window.
std::uint64_t ShownPictureStamp(HWND window) {
    std::shared_ptr<Framebuffer> framebuffer = WindowFramebuffer(window);
    if (!framebuffer) return 0;
    std::uint64_t stamp = 0xCBF29CE484222325ull;
    {
        auto& g = Gdi();
        GdiLock lock(g.mutex);
        stamp = Mix(stamp, framebuffer->generation);
        // Width goes in the upper 32 bits and height in the lower, so 640x480 and 480x640 give
        // different values.
        stamp = Mix(stamp, static_cast<std::uint64_t>(framebuffer->width) << 32 |
                               static_cast<std::uint32_t>(framebuffer->height));
        // Indexed pixels change their look when the palette does, though the framebuffer's
        // generation stays the same.
        if (framebuffer->indexed) stamp = Mix(stamp, g.paletteGeneration);
    }
    for (const ChildPlace& child : ShownChildren(window)) {
        stamp = Mix(stamp, reinterpret_cast<std::uintptr_t>(child.window));
        // The casts to 32 bits keep a negative y from spreading its sign bits over the x half.
        stamp = Mix(stamp, static_cast<std::uint64_t>(static_cast<std::uint32_t>(child.offset.x))
                                   << 32 |
                               static_cast<std::uint32_t>(child.offset.y));
        stamp = Mix(stamp, ShownPictureStamp(child.window));
    }
    return stamp;
}

void SetDesktop(int width, int height, int bits) {
    SetScreenSize(width, height);
    {
        auto& g = Gdi();
        GdiLock lock(g.mutex);
        // Depths below 1 are raised to 1. The new depth must be stored before the framebuffers are
        // converted, since the conversion reads it.
        g.desktopBits = std::max(bits, 1);
        ++g.paletteGeneration;
    }
    ConvertFramebuffersToDesktop();
}

int DesktopBits() {
    auto& g = Gdi();
    GdiLock lock(g.mutex);
    return g.desktopBits;
}

void PostDisplayChange() {
    WPARAM bits = static_cast<WPARAM>(DesktopBits());
    // The low word carries the screen width and the high word the height.
    LPARAM size = MAKELPARAM(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    for (HWND top : TopLevelWindows())
        PostMessageA(top, WM_DISPLAYCHANGE, bits, size);
}

void ForeignPaletteRealised(const std::vector<PALETTEENTRY>& entries) {
    {
        auto& g = Gdi();
        GdiLock lock(g.mutex);
        // Foreign entries fill the non-static slots in order until either runs out. If slots 0 to
        // 9 are static, entries[0] lands in slot 10.
        std::size_t next = 0;
        for (int i = 0; i < kPaletteSize && next < entries.size(); ++i) {
            if (IsStaticEntryLocked(i)) continue;
            auto at = static_cast<std::size_t>(i);
            const PALETTEENTRY& e = entries[next++];
            g.systemPalette[at] = {e.peRed, e.peGreen, e.peBlue, 0};
            // No palette of this program owns the slot any more.
            g.owner[at] = nullptr;
        }
        ++g.paletteGeneration;
    }
    for (HWND top : TopLevelWindows())
        PostMessageA(top, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(ForeignWindow()), 0);
}

HWND ForeignWindow() {
    return reinterpret_cast<HWND>(kForeignWindow);
}

} // namespace plat::detail

namespace plat {

namespace {

constexpr DWORD kInvalidParameter = 87;

} // namespace

BOOL SystemParametersInfoA(UINT action, UINT uiParam, void* pvParam, UINT) {
    detail::HostHeapScope hostHeap;
    auto& g = detail::Gdi();
    detail::GdiLock lock(g.mutex);
    switch (action) {
    case SPI_GETMOUSE:
        // Leaving the switch leads to the shared failure path at the end, which sets the error and
        // answers 0.
        if (!pvParam) break;
        static_cast<int*>(pvParam)[0] = g.mouse.threshold1;
        static_cast<int*>(pvParam)[1] = g.mouse.threshold2;
        static_cast<int*>(pvParam)[2] = g.mouse.acceleration;
        return 1;
    case SPI_SETMOUSE:
        if (!pvParam) break;
        g.mouse.threshold1 = static_cast<int*>(pvParam)[0];
        g.mouse.threshold2 = static_cast<int*>(pvParam)[1];
        g.mouse.acceleration = static_cast<int*>(pvParam)[2];
        return 1;
    case SPI_GETSCREENSAVEACTIVE:
        if (!pvParam) break;
        *static_cast<BOOL*>(pvParam) = g.screenSaverActive ? 1 : 0;
        return 1;
    case SPI_SETSCREENSAVEACTIVE:
        // The new state comes from uiParam; pvParam is not read.
        g.screenSaverActive = uiParam != 0;
        return 1;
    default:
        break;
    }
    SetLastError(kInvalidParameter);
    return 0;
}

BOOL ClipCursor(const RECT* rect) {
    detail::HostHeapScope hostHeap;
    POINT cursor;
    {
        auto& s = detail::Sys();
        detail::Lock lock(s.mutex);
        // A null rectangle only turns clipping off; the last rectangle stays stored but unused.
        // The cursor position is copied here so that the move below runs after the lock is
        // released.
        s.cursorClipped = rect != nullptr;
        if (rect) s.cursorClip = *rect;
        cursor = s.cursor;
    }
    // Moving the cursor to where it is keeps it inside the new rectangle.
    detail::InputMouseMove(cursor.x, cursor.y);
    return 1;
}

} // namespace plat
