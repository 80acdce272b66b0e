// The drawing layer for tests: a fresh desktop per test, changes of the display and of the
// system palette as the user or another program makes them, the pictures of windows read
// back (pixels, checksum, PNG or PPM files for review), the recorded mouse, screen-saver and
// cursor-clip settings, and the drawing objects still alive.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plat/gdi.h"

namespace plat::testing {

// Deletes every drawing object and context and brings back the desktop of 32 bits, its
// default system palette and the default settings (mouse 6, 10, 1; screen saver on; no clip).
void ResetGdi();

// Resets the window system and the drawing layer when made and again when it goes.
class GdiScope {
public:
    GdiScope();
    ~GdiScope();
    GdiScope(const GdiScope&) = delete;
    GdiScope& operator=(const GdiScope&) = delete;
};

// The desktop's size and depth, changed without telling any window (set-up before a test).
// Any depth is taken: 4 shows the 16 VGA colours, 8 has a palette, 15 and 16 show 5:5:5 and
// 5:6:5 colours, any other depth shows colours as they are.
void SetDesktop(int width, int height, int bitsPerPixel);
// The same as the user changing the display: every top-level window gets WM_DISPLAYCHANGE
// posted.
void ChangeDisplay(int width, int height, int bitsPerPixel);
// Another program realises a palette in the foreground: the system entries that are not
// static take these colours in order, and every top-level window gets WM_PALETTECHANGED
// posted with OtherProgramWindow() in wParam.
void OtherProgramRealizesPalette(const std::vector<PALETTEENTRY>& colours);
HWND OtherProgramWindow();
std::array<PALETTEENTRY, 256> SystemPalette();

// A picture as colours 0x00RRGGBB, row after row from the top.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t At(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};
constexpr std::uint32_t Rgb(int red, int green, int blue) {
    return (static_cast<std::uint32_t>(red) << 16) | (static_cast<std::uint32_t>(green) << 8) |
           static_cast<std::uint32_t>(blue);
}

// What a window's client area shows (its picture alone), and what the user sees of it with
// its shown children on top. Empty for a window that does not exist.
Picture ReadClientPicture(HWND window);
Picture ReadShownPicture(HWND window);
// Changes with any pixel or the size.
std::uint64_t Checksum(const Picture& picture);
// Writes the picture for a person to look at; false when the file cannot be written.
bool WritePng(const Picture& picture, const std::string& path);
bool WritePpm(const Picture& picture, const std::string& path);

struct MouseSettings {
    int threshold1 = 0;
    int threshold2 = 0;
    int acceleration = 0;
};
MouseSettings ReadMouseSettings();
void SetMouseSettings(const MouseSettings& settings);
bool ScreenSaverActive();
void SetScreenSaverActive(bool active);
// The rectangle the cursor is kept in; none when it is free.
std::optional<RECT> CursorClip();

// Drawing objects and contexts alive now, not counting the stock objects.
struct GdiObjectCounts {
    int contexts = 0;
    int bitmaps = 0;
    int palettes = 0;
};
GdiObjectCounts LiveGdiObjects();

} // namespace plat::testing
