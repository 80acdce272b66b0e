// The full-screen drivers' world for the graphics tests: the fake display devices offered
// before the graphics subsystem starts (and taken away after it stops), display windows, and
// helpers that paint palette indices and compare the fake full screen with them.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "display_fixture.h"
#include "plat/testing/fake_display.h"
#include "plat/testing/windows.h"

namespace graphics_test {

// The devices come first so that they outlive the world, whose driver releases what it holds
// of them when the graphics subsystem stops.
class FullScreenWorld {
public:
    // A desktop of the bits, the option "driver" (none when null), and what the test does
    // to the devices before the graphics subsystem starts.
    explicit FullScreenWorld(
        int desktopBits, const char* driver = nullptr, bool directDraw = true,
        bool displayDib = true,
        const std::function<void(plat::testing::FakeDisplayDevices&)>& beforeStart = nullptr)
        : devices(directDraw, displayDib) {
        // The library-wide flags of the display start as a program starts them.
        g_DisplayDibActive = 0;
        g_GdiOutput = 0;
        if (beforeStart) beforeStart(devices);
        world.emplace(WorldOptions(desktopBits, driver));
    }

    DisplayWorld& operator*() { return *world; }
    DisplayWorld* operator->() { return &*world; }

    plat::testing::FakeDisplayDevices devices;
    std::optional<DisplayWorld> world;
};

// A palette index for every pixel: a pattern that differs along both axes and inside every
// group of four pixels, so that planes and rows cannot be mixed up unnoticed.
inline std::uint8_t IndexPattern(int x, int y) {
    return static_cast<std::uint8_t>(12 + (x * 7 + y * 13) % 200);
}

inline void PaintIndices(CRawSurface& s, const CRect& r,
                         std::uint8_t (*pattern)(int, int) = IndexPattern) {
    Paint(s, r, [pattern](int x, int y, std::uint8_t* p) { *p = pattern(x, y); });
}

// Gives the surface, and so the device, a palette whose entries differ in every component.
inline void UseTestPalette(CRawSurface& s) {
    PaletteEntry palette[256];
    for (int i = 0; i < 256; ++i) {
        palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                      static_cast<std::uint8_t>(i * 3), 0};
    }
    s.SetPalette(palette);
    s.RefreshPalette();
}

// The colour the VGA shows for a palette entry: its components cut to the DAC's 6 bits.
inline std::uint32_t DacColour(const PaletteEntry& e) {
    auto widen = [](int v) { return (v >> 2 << 2) | (v >> 6); };
    return Rgb(widen(e.red), widen(e.green), widen(e.blue));
}

inline std::uint32_t PaletteColour(const PaletteEntry& e) {
    return Rgb(e.red, e.green, e.blue);
}

// Compares the rectangle {w, h, x, y} of the picture with the pattern's colours at the same
// place moved by the offset; the first difference fails.
inline void ExpectIndices(const Picture& picture, const CRect& r,
                          const std::function<std::uint32_t(std::uint8_t)>& colour,
                          const char* what, CPoint from = CPoint(0, 0)) {
    ASSERT_GE(picture.width, r.x + r.width) << what;
    ASSERT_GE(picture.height, r.y + r.height) << what;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            ASSERT_EQ(picture.At(x, y), colour(IndexPattern(x - r.x + from.x, y - r.y + from.y)))
                << what << " at " << x << "," << y;
}

// Shows the whole surface at the next Flush.
inline void MarkAll(CRawSurface& s) {
    s.UpdateRect(CRect(s.effective.width, s.effective.height, 0, 0));
}

} // namespace graphics_test
