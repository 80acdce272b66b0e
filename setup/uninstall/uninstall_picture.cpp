// The picture of the uninstaller's progress dialog (bitmap 112): the game's name in gold over a
// field of stars and the curve of a planet, drawn when the program starts.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "plat/dialog.h"
#include "plat/gdi.h"
#include "plat/text.h"
#include "uninstall/uninstaller.h"

namespace {

// The picture control's size: 174 x 30 dialog units.
constexpr int kWidth = 174 * plat::kDialogBaseUnitX / 4;
// Multiplying before dividing keeps the truncation to one step at the end. A dialog unit is a
// quarter of the horizontal base unit and an eighth of the vertical one.
constexpr int kHeight = 30 * plat::kDialogBaseUnitY / 8;

// Packs 0x00RRGGBB. Clamping each channel lets callers overshoot without spilling into the
// neighbouring channel: a star of level 250 asks for blue 270 and gets 255.
std::uint32_t Rgb(int red, int green, int blue) {
    return static_cast<std::uint32_t>(std::clamp(red, 0, 255) << 16 |
                                      std::clamp(green, 0, 255) << 8 | std::clamp(blue, 0, 255));
}

// Where the platform's face draws the text (white on black, cells `cellHeight` high, centred
// at row y): one byte a pixel, non-zero on the glyphs.
std::vector<std::uint8_t> TextMask(const char* text, int cellHeight, int y) {
    // Starts all zero, so when a GDI object can't be made the caller gets an empty mask and the
    // picture simply lacks its name.
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(kWidth * kHeight), 0);
    plat::BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(plat::BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kWidth;
    // A negative height makes the bitmap top-down, so its first row is the top one and pixel i
    // matches mask[i]. At 32 bits a pixel the rows need no padding.
    info.bmiHeader.biHeight = -kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = plat::BI_RGB;
    plat::HDC dc = plat::CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    plat::HBITMAP bitmap =
        plat::CreateDIBSection(dc, &info, plat::DIB_RGB_COLORS, &bits, nullptr, 0);
    plat::HFONT font =
        plat::CreateFontA(cellHeight, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif");
    if (dc && bitmap && font) {
        std::memset(bits, 0, mask.size() * 4);
        const plat::HGDIOBJ oldBitmap = plat::SelectObject(dc, bitmap);
        const plat::HGDIOBJ oldFont = plat::SelectObject(dc, font);
        plat::TEXTMETRICA metrics;
        plat::GetTextMetricsA(dc, &metrics);
        const auto length = static_cast<int>(std::strlen(text));
        plat::SetTextColor(dc, plat::RGB(255, 255, 255));
        plat::SetBkColor(dc, plat::RGB(0, 0, 0));
        plat::ExtTextOutA(dc, (kWidth - length * metrics.tmAveCharWidth) / 2,
                          y - metrics.tmHeight / 2, 0, nullptr, text,
                          static_cast<plat::UINT>(length), nullptr);
        // GDI may batch drawing calls; without the flush the bits could be read before the text
        // reaches them.
        plat::GdiFlush();
        const auto* pixels = static_cast<const std::uint32_t*>(bits);
        // White on black makes all channels alike, so the low byte is enough; the threshold turns
        // smoothed glyph edges into a hard yes or no.
        for (std::size_t i = 0; i < mask.size(); ++i)
            mask[i] = (pixels[i] & 0xFF) > 127 ? 1 : 0;
        // The old objects go back first, because a bitmap still selected into a DC can't be
        // deleted.
        plat::SelectObject(dc, oldFont);
        plat::SelectObject(dc, oldBitmap);
    }
    if (font) plat::DeleteObject(font);
    if (bitmap) plat::DeleteObject(bitmap);
    if (dc) plat::DeleteDC(dc);
    return mask;
}

// Paints in layers, each over the one before: sky, stars, planet, name. Reordering them would let
// stars show on the planet or the lettering.
plat::DialogBitmap Picture() {
    plat::DialogBitmap picture{kWidth, kHeight, {}};
    picture.pixels.resize(static_cast<std::size_t>(kWidth * kHeight));
    // A fixed seed gives the same stars at every start.
    std::uint32_t seed = 112;
    const auto next = [&seed] {
        seed = seed * 214013u + 2531011u;
        return static_cast<int>((seed >> 16) & 0x7FFF);
    };
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            picture.pixels[static_cast<std::size_t>(y * kWidth + x)] =
                Rgb(4 + y / 6, 8 + y / 3, 30 + y * 2);
    for (int i = 0; i < 90; ++i) {
        const int x = next() % kWidth, y = next() % kHeight;
        const int level = 120 + next() % 136;
        picture.pixels[static_cast<std::size_t>(y * kWidth + x)] = Rgb(level, level, level + 20);
    }
    // The planet's edge lit from the left, at the right of the picture.
    const double cx = kWidth + 60.0, cy = kHeight + 140.0, radius = 175.0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // The centre lies outside the bottom right corner, so only the disc's upper left part
            // shows. Between 175 and 177 from it is the bright rim; inside, light grows with
            // depth: at d = 160 it is 40 + 110 * 0.5 = 95, giving Rgb(23, 83, 95).
            const double d = std::hypot(x - cx, y - cy);
            if (d > radius + 2) continue;
            const double edge = std::clamp((radius + 2 - d) / 4.0, 0.0, 1.0);
            const int light =
                static_cast<int>(40 + 110 * std::clamp((radius - d) / 30.0, 0.0, 1.0));
            picture.pixels[static_cast<std::size_t>(y * kWidth + x)] =
                d > radius ? Rgb(90, 200, 220) : Rgb(light / 4, light * 2 / 3 + 20 * edge, light);
        }
    // The name with a dark shade below and right of it.
    const std::vector<std::uint8_t> name = TextMask("KALVENOR", 24, kHeight / 2);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const std::size_t at = static_cast<std::size_t>(y * kWidth + x);
            if (name[at]) {
                // Green and blue fall with y, so the gold deepens downwards.
                picture.pixels[at] = Rgb(255, 200 - y, 90 - y);
            } else if (x > 1 && y > 1 && name[at - kWidth * 2 - 2]) {
                picture.pixels[at] = Rgb(10, 10, 20);
            }
        }
    return picture;
}

} // namespace

void RegisterUninstallPicture() {
    plat::RegisterBitmapResource(kUninstallBitmapId, Picture());
}
