// The test control surface over the drawing layer: reset, desktop and palette changes, window
// pictures and the recorded user settings.
#include "gdi_state.h"
#include "plat/testing/gdi.h"
#include "plat/testing/windows.h"
#include "window_system.h"

namespace plat::testing {

namespace {

// Gives tests control of the drawing layer and turns its pictures into the public type by moving
// the pixels. Values kept in the drawing state are read and written under its own lock, while the
// cursor clip belongs to the window system and uses that lock. The scope object resets the window
// system first and the drawing state second, both at its start and at its end.
Picture FromInternal(detail::Picture&& picture) {
    return {picture.width, picture.height, std::move(picture.pixels)};
}

} // namespace

void ResetGdi() {
    detail::ResetGdi();
}

GdiScope::GdiScope() {
    ResetWindowSystem();
    detail::ResetGdi();
}
GdiScope::~GdiScope() {
    ResetWindowSystem();
    detail::ResetGdi();
}

void SetDesktop(int width, int height, int bitsPerPixel) {
    detail::SetDesktop(width, height, bitsPerPixel);
}

void ChangeDisplay(int width, int height, int bitsPerPixel) {
    // The new size must be in place before the change is announced, so that a window reacting to
    // it finds the new desktop.
    detail::SetDesktop(width, height, bitsPerPixel);
    detail::PostDisplayChange();
}

void OtherProgramRealizesPalette(const std::vector<PALETTEENTRY>& colours) {
    detail::ForeignPaletteRealised(colours);
}

HWND OtherProgramWindow() {
    return detail::ForeignWindow();
}

std::array<PALETTEENTRY, 256> SystemPalette() {
    auto& g = detail::Gdi();
    detail::GdiLock lock(g.mutex);
    return g.systemPalette;
}

Picture ReadClientPicture(HWND window) {
    return FromInternal(detail::ClientPicture(window));
}

Picture ReadShownPicture(HWND window) {
    return FromInternal(detail::ShownPicture(window));
}

// This is the 64-bit FNV-1a hash over the size and then the pixels, for comparing pictures by one
// number.
std::uint64_t Checksum(const Picture& picture) {
    std::uint64_t sum = 0xCBF29CE484222325ull;
    auto mix = [&sum](std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            // Bytes are taken by shifting, lowest first, so 0x01020304 goes in as 04, 03, 02, 01
            // whatever the byte order of the machine.
            sum = (sum ^ ((value >> (8 * i)) & 0xFF)) * 0x100000001B3ull;
        }
    };
    // The size goes in first so that a 2 by 3 picture and a 3 by 2 picture with the same pixels
    // start from different data.
    mix(static_cast<std::uint32_t>(picture.width));
    mix(static_cast<std::uint32_t>(picture.height));
    for (std::uint32_t pixel : picture.pixels)
        mix(pixel);
    return sum;
}

MouseSettings ReadMouseSettings() {
    auto& g = detail::Gdi();
    detail::GdiLock lock(g.mutex);
    return {g.mouse.threshold1, g.mouse.threshold2, g.mouse.acceleration};
}

void SetMouseSettings(const MouseSettings& settings) {
    auto& g = detail::Gdi();
    detail::GdiLock lock(g.mutex);
    g.mouse = {settings.threshold1, settings.threshold2, settings.acceleration};
}

bool ScreenSaverActive() {
    auto& g = detail::Gdi();
    detail::GdiLock lock(g.mutex);
    return g.screenSaverActive;
}

void SetScreenSaverActive(bool active) {
    auto& g = detail::Gdi();
    detail::GdiLock lock(g.mutex);
    g.screenSaverActive = active;
}

std::optional<RECT> CursorClip() {
    auto& s = detail::Sys();
    detail::Lock lock(s.mutex);
    // The stored rectangle counts only while the clip flag is set.
    if (!s.cursorClipped) return std::nullopt;
    return s.cursorClip;
}

GdiObjectCounts LiveGdiObjects() {
    auto& g = detail::Gdi();
    detail::GdiLock lock(g.mutex);
    // Less the stock bitmap and the stock palette.
    return {static_cast<int>(g.contexts.size()), static_cast<int>(g.bitmaps.size()) - 1,
            static_cast<int>(g.palettes.size()) - 1};
}

} // namespace plat::testing
