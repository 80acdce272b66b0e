// The colour state, the system palette, brightness, pixel tables and the colour tables.
#include "graphics/palette.h"

#include <algorithm>

// Holds the shared colour state and computes what is derived from it. Brightness works from base
// to working copies: BrightnessFactor turns a level into a fixed-point factor, and ScalePalette
// and ScalePixelTable apply it to the untouched base data, so repeated changes do not pile up
// rounding loss. BuildPixelTables must fill the base pixels before ScalePixelTable reads them.
// ComputeInverseTable must likewise run before ComputeBlendTables, which finds its entries through
// the inverse table.
ColourState g_Colours;

namespace {

// The static colours of the default system palette: ten at the bottom, ten at the top.
constexpr PaletteEntry kLowStatics[10] = {
    {0, 0, 0, 0},     {128, 0, 0, 0},   {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0}, {0, 128, 128, 0}, {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
};
constexpr PaletteEntry kHighStatics[10] = {
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},
    {0, 255, 0, 0},     {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},
    {0, 255, 255, 0},   {255, 255, 255, 0},
};

// The factor has 12 fraction bits, so 4096 leaves a component as it is. Factor 6144 turns 100 into
// 150; factor 8192 takes 200 past 0x100000, which is 256 x 4096, and gives 255. The 64-bit product
// keeps large factors from overflowing.
std::uint8_t Scale(std::int32_t factor, std::uint32_t component) {
    const std::int64_t scaled = std::int64_t{factor} * component;
    return scaled >= 0x100000 ? 255 : static_cast<std::uint8_t>(scaled >> 12);
}

// Here 128 is the neutral value, not 255: 200 x 128 >> 7 is 200 again, while 255 x 255 >> 7 is 508
// and is limited to 255.
std::uint32_t Product(std::uint32_t a, std::uint32_t b) {
    return std::min<std::uint32_t>(255, a * b >> 7);
}

// Moves a pixel's field back to the place of its mask in an 8-bit component. A negative shift goes
// left: a field of 31 with shift -3 and mask 0xF8 gives 248.
std::uint32_t TakeOut(std::uint32_t pixel, std::uint8_t mask, std::int8_t shift) {
    const std::uint32_t back = shift >= 0 ? pixel >> shift : pixel << -shift;
    return back & mask;
}

} // namespace

void BuildSystemPalette(PaletteEntry* out, const PaletteRows* clut, const PaletteEntry* rgbx) {
    for (std::uint32_t i = 0; i < 10; ++i) {
        out[i] = kLowStatics[i];
        out[246 + i] = kHighStatics[i];
    }
    out[10] = {255, 255, 255, 0};
    out[11] = {0, 0, 0, 0};
    if (clut) {
        std::int32_t n = static_cast<std::int32_t>(clut->count) - 10;
        if (n > 246) n = 236;
        for (std::int32_t i = 12; i < n; ++i) {
            const std::uint8_t* row = clut->rows + 4 * i;
            out[i] = {row[0], row[1], row[2], 0};
        }
    } else if (rgbx) {
        for (std::uint32_t i = 12; i <= 245; ++i)
            out[i] = rgbx[i];
    } else {
        for (std::uint32_t i = 12; i <= 245; ++i) {
            // The ramp falls from 242 at entry 12 to 10 at entry 245. The change of formula after
            // 126 makes entries 126 and 127 both 128.
            const auto v = static_cast<std::uint8_t>(i <= 126 ? 254 - i : 255 - i);
            out[i] = {v, v, v, 0};
        }
    }
}

std::int32_t BrightnessFactor(std::int32_t level) {
    // The weights add up to 4096, but each term is truncated by itself: level 64 gives 612 + 1202
    // + 233 = 2047, not 2048. Folding them into one product would change the results.
    return 1225 * level / 128 + 2404 * level / 128 + 467 * level / 128;
}

void ScalePalette(std::int32_t factor) {
    for (std::uint32_t i = 0; i < kPaletteEntries; ++i) {
        const PaletteEntry& b = g_Colours.basePalette[i];
        g_Colours.workingPalette[i] = {Scale(factor, b.red), Scale(factor, b.green),
                                       Scale(factor, b.blue), b.flags};
    }
}

void BuildPixelTables(const PixelFormat& f) {
    for (std::uint32_t k = 0; k < kColourKeys; ++k) {
        // Each five-bit field of the key is moved to the top of an 8-bit component before the
        // format's mask cuts it: red key 0x7C00 >> 7 is 0xF8.
        const std::uint32_t pixel =
            PixelFormat::Place((k >> 7) & 0xF8 & f.redMask, f.redShift) |
            PixelFormat::Place((k >> 2) & 0xF8 & f.greenMask, f.greenShift) |
            PixelFormat::Place((k << 3) & f.blueMask, f.blueShift);
        g_Colours.basePixels[k] = static_cast<std::uint16_t>(pixel);
        // The working table starts equal to the base one, so a brightness in force has to be
        // applied again with ScalePixelTable after this.
        g_Colours.workingPixels[k] = static_cast<std::uint16_t>(pixel);
    }
}

void ScalePixelTable(const PixelFormat& f, std::int32_t factor) {
    for (std::uint32_t k = 0; k < kColourKeys; ++k) {
        const std::uint32_t p = g_Colours.basePixels[k];
        // Masked again after scaling, because the result can have bits below the field: 200 at
        // factor 2048 becomes 100, and mask 0xF8 leaves 96.
        const std::uint32_t red = Scale(factor, TakeOut(p, f.redMask, f.redShift)) & f.redMask;
        const std::uint32_t green =
            Scale(factor, TakeOut(p, f.greenMask, f.greenShift)) & f.greenMask;
        const std::uint32_t blue = Scale(factor, TakeOut(p, f.blueMask, f.blueShift)) & f.blueMask;
        g_Colours.workingPixels[k] = static_cast<std::uint16_t>(
            PixelFormat::Place(red, f.redShift) | PixelFormat::Place(green, f.greenShift) |
            PixelFormat::Place(blue, f.blueShift));
    }
}

void ComputeInverseTable(const PaletteEntry* palette, std::uint8_t* inverse) {
    for (std::uint32_t k = 0; k < kColourKeys; ++k) {
        const std::int32_t r = static_cast<std::int32_t>((k >> 10) & 0x1F) * 8;
        const std::int32_t g = static_cast<std::int32_t>((k >> 5) & 0x1F) * 8;
        const std::int32_t b = static_cast<std::int32_t>(k & 0x1F) * 8;
        // Larger than any possible distance, 3 x 255 x 255 = 195075, so entry 0 is accepted first
        // and index is set from a real comparison.
        std::int32_t best = 0x30000;
        std::uint8_t index = 0;
        for (std::uint32_t i = 0; i < kPaletteEntries; ++i) {
            const std::int32_t dr = palette[i].red - r;
            const std::int32_t dg = palette[i].green - g;
            const std::int32_t db = palette[i].blue - b;
            const std::int32_t d = dr * dr + dg * dg + db * db;
            if (d < best) {
                best = d;
                index = static_cast<std::uint8_t>(i);
            }
        }
        inverse[k] = index;
    }
}

void ComputeBlendTables(const PaletteEntry* palette, const std::uint8_t* inverse,
                        std::uint8_t* modulate, std::uint8_t* average) {
    for (std::uint32_t i = 0; i < kPaletteEntries; ++i) {
        const PaletteEntry& a = palette[i];
        for (std::uint32_t j = 0; j < kPaletteEntries; ++j) {
            const PaletteEntry& b = palette[j];
            average[i * 256 + j] = inverse[ColourKey((a.red + b.red) / 2u, (a.green + b.green) / 2u,
                                                     (a.blue + b.blue) / 2u)];
            // Product's limit of 255 matters here: a larger component would spill into the
            // neighbouring field of the key.
            modulate[i * 256 + j] = inverse[ColourKey(
                Product(a.red, b.red), Product(a.green, b.green), Product(a.blue, b.blue))];
        }
    }
}
