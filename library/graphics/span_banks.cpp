// The three banks of span routines and the live dispatch table.
//
// Every routine works on one span state, written by BeginSpan and carried from run to run:
// the destination, the finished flat pixel, red and green packed in one word (red 8.8 in
// the high half, green 8.8 in the low half), blue 8.8 in the high half of its own word, u and
// v packed like red and green, each with its per-pixel step, and the texture.
#include "graphics/span_banks.h"

#include <utility>

#include "graphics/shade_table.h"
#include "graphics/span_fixed.h"

namespace {

struct SpanState {
    void* dest;
    std::uint32_t flat;
    std::uint32_t redGreen;
    std::uint32_t redGreenStep;
    std::uint32_t blue;
    std::uint32_t blueStep;
    std::uint32_t uv;
    std::uint32_t uvStep;
    const void* texture;
};

SpanState g_span = {};

// What a kind does, for the kinds that have routines of their own. The untextured kinds with
// bit 2 use the routines of the kind without it (kinds 6 and 7 therefore draw opaque).
template <std::uint32_t kKind> struct KindTraits {
    static constexpr bool shaded = (kKind & kSpanShaded) != 0;
    static constexpr bool semi = (kKind & kSpanSemiTransparent) != 0;
    static constexpr bool textured = (kKind & kSpanTextured) != 0;
    static constexpr bool keyed = textured && (kKind & kSpanKeyed) != 0;
    static constexpr bool flat = !shaded && !textured;
    static_assert(textured || (kKind & kSpanKeyed) == 0);
};

constexpr std::uint32_t RoutineKind(std::uint32_t kind) {
    return (kind & kSpanTextured) != 0 || (kind & kSpanKeyed) == 0 ? kind : kind & kSpanShaded;
}

// Bank 0: palette indices. The tables are read once per run into the bank object.
struct Bank8 {
    using Pixel = std::uint8_t;

    const std::uint8_t* inverse = InverseColourTable;
    const std::uint8_t* average = AverageTable;
    const std::uint8_t* modulate = ModulateTable;
    const std::uint8_t* texture = static_cast<const std::uint8_t*>(g_span.texture);

    static std::uint32_t FlatPixel(std::uint16_t colour) {
        return InverseColourTable[colour & kColour15Mask];
    }
    std::uint32_t Texel(std::uint32_t uv) const { return texture[SpanTexelIndex(uv)]; }
    std::uint32_t Shade(std::uint32_t shade) const { return inverse[shade]; }
    // The shade's palette index in the high byte, the texel in the low byte.
    std::uint32_t Lit(std::uint32_t texel, std::uint32_t shade) const {
        return modulate[(static_cast<std::uint32_t>(inverse[shade]) << 8) | texel];
    }
    std::uint32_t Finish(std::uint32_t colour) const { return colour; }
    // The old index in the high byte, the new one in the low byte.
    Pixel Blend(std::uint32_t pixel, Pixel old) const {
        return average[(static_cast<std::uint32_t>(old) << 8) | pixel];
    }
    // The flat semi-transparent kind takes them the other way round (the table is
    // symmetric, so either order answers the same).
    Pixel FlatBlend(std::uint32_t pixel, Pixel old) const { return average[(pixel << 8) | old]; }
};

// Half the sum of two 16-bit pixels, field by field: the mask clears the bit above each
// field, where that field's carry lands, so after the shift every field holds its average.
std::uint16_t HalfSum(std::uint32_t pixel, std::uint32_t old, std::uint32_t mask) {
    return static_cast<std::uint16_t>(((pixel & mask) + (old & mask)) >> 1);
}

// Bank 1: 15-bit colours are the pixels.
struct Bank555 {
    using Pixel = std::uint16_t;
    static constexpr std::uint32_t kHalfSumMask = 0x7BDE;

    const std::uint16_t* shadeTable = ShadeTable16;
    const std::uint16_t* texture = static_cast<const std::uint16_t*>(g_span.texture);

    static std::uint32_t FlatPixel(std::uint16_t colour) { return colour; }
    std::uint32_t Texel(std::uint32_t uv) const { return texture[SpanTexelIndex(uv)]; }
    std::uint32_t Shade(std::uint32_t shade) const { return shade; }
    std::uint32_t Lit(std::uint32_t texel, std::uint32_t shade) const {
        return shadeTable[ShadeTableIndex(texel, shade)];
    }
    std::uint32_t Finish(std::uint32_t colour) const { return colour; }
    Pixel Blend(std::uint32_t pixel, Pixel old) const { return HalfSum(pixel, old, kHalfSumMask); }
    Pixel FlatBlend(std::uint32_t pixel, Pixel old) const { return Blend(pixel, old); }
};

// Bank 2: as bank 1, but every finished colour goes through PixelTable and the half-sum
// uses BlendMask.
struct BankPixelTable : Bank555 {
    const std::uint16_t* pixels = PixelTable;
    std::uint32_t mask = BlendMask;

    std::uint32_t Finish(std::uint32_t colour) const { return pixels[colour & kColour15Mask]; }
    Pixel Blend(std::uint32_t pixel, Pixel old) const { return HalfSum(pixel, old, mask); }
    Pixel FlatBlend(std::uint32_t pixel, Pixel old) const { return Blend(pixel, old); }
};

template <class Bank, std::uint32_t kKind> void DrawRun(std::uint32_t run) {
    using K = KindTraits<kKind>;
    const Bank bank;
    auto* dest = static_cast<typename Bank::Pixel*>(g_span.dest);
    const std::uint32_t flat = g_span.flat;
    std::uint32_t redGreen = g_span.redGreen;
    std::uint32_t blue = g_span.blue;
    std::uint32_t uv = g_span.uv;
    const std::uint32_t redGreenStep = g_span.redGreenStep;
    const std::uint32_t blueStep = g_span.blueStep;
    const std::uint32_t uvStep = g_span.uvStep;

    // A semi-transparent run leaves its last pixel as it is; a run of one changes nothing.
    const std::uint32_t drawn = K::semi && run > 0 ? run - 1 : run;
    for (std::uint32_t i = 0; i < drawn; ++i) {
        std::uint32_t colour = flat;
        bool draw = true;
        if constexpr (K::textured) {
            const std::uint32_t texel = bank.Texel(uv);
            if constexpr (K::keyed) draw = texel != 0;
            if constexpr (K::shaded) {
                if (draw) colour = bank.Lit(texel, SpanShadeColour(redGreen, blue));
            } else {
                colour = texel;
            }
        } else if constexpr (K::shaded) {
            colour = bank.Shade(SpanShadeColour(redGreen, blue));
        }
        if (draw) {
            const std::uint32_t pixel = bank.Finish(colour);
            if constexpr (!K::semi)
                dest[i] = static_cast<typename Bank::Pixel>(pixel);
            else if constexpr (K::flat)
                dest[i] = bank.FlatBlend(pixel, dest[i]);
            else
                dest[i] = bank.Blend(pixel, dest[i]);
        }
        if constexpr (K::shaded) {
            redGreen += redGreenStep;
            blue += blueStep;
        }
        if constexpr (K::textured) uv += uvStep;
    }
    // The pixels passed over still advance the interpolants, so the next run starts right.
    const std::uint32_t rest = run - drawn;
    g_span.dest = dest + run;
    if constexpr (K::shaded) {
        g_span.redGreen = redGreen + rest * redGreenStep;
        g_span.blue = blue + rest * blueStep;
    }
    if constexpr (K::textured) g_span.uv = uv + rest * uvStep;
}

// One skip routine per pixel size and per set of interpolants; n steps are added by one
// multiplication, which wraps to the same value as n additions.
template <class Pixel, bool kShaded, bool kTextured> void SkipRun(std::uint32_t run) {
    g_span.dest = static_cast<Pixel*>(g_span.dest) + run;
    if constexpr (kShaded) {
        g_span.redGreen += run * g_span.redGreenStep;
        g_span.blue += run * g_span.blueStep;
    }
    if constexpr (kTextured) g_span.uv += run * g_span.uvStep;
}

template <class Bank, std::uint32_t kKind>
bool BeginSpan(void* row, const SpanNode& node, std::int32_t x, std::int32_t n) {
    using K = KindTraits<kKind>;
    g_span.dest = static_cast<typename Bank::Pixel*>(row) + x;
    if constexpr (K::flat) {
        // No one-pixel case: the run routines draw it like any other span.
        g_span.flat = Bank::FlatPixel(node.colour);
        return true;
    } else {
        const SpanEnd& left = node.left;
        const SpanEnd& right = node.right;
        g_span.redGreenStep = 0;
        g_span.blueStep = 0;
        g_span.uvStep = 0;
        if constexpr (K::shaded) {
            g_span.redGreen = PackSpanPair(left.red, left.green);
            g_span.blue = PackSpanPair(left.blue, 0);
        }
        if constexpr (K::textured) {
            g_span.uv = PackSpanPair(left.u, left.v);
            g_span.texture = node.texture;
        }
        if (n == 0) {
            // One pixel from the left end's values, drawn as its kind draws a run of one.
            DrawRun<Bank, kKind>(1);
            return false;
        }
        if constexpr (K::shaded) {
            g_span.redGreenStep = PackSpanStep(SpanStep(right.red, left.red, n),
                                               SpanStep(right.green, left.green, n));
            g_span.blueStep = PackSpanStep(SpanStep(right.blue, left.blue, n), 0);
        }
        if constexpr (K::textured) {
            g_span.uvStep =
                PackSpanStep(SpanStep(right.u, left.u, n), SpanStep(right.v, left.v, n));
        }
        return true;
    }
}

template <class Bank, std::uint32_t... kKinds>
constexpr SpanRoutineBank MakeBank(std::integer_sequence<std::uint32_t, kKinds...>) {
    using Pixel = typename Bank::Pixel;
    return SpanRoutineBank{
        {&BeginSpan<Bank, RoutineKind(kKinds)>...},
        {&DrawRun<Bank, RoutineKind(kKinds)>...},
        {&SkipRun<Pixel, (kKinds & kSpanShaded) != 0, (kKinds & kSpanTextured) != 0>...},
    };
}

template <class Bank> constexpr SpanRoutineBank MakeBank() {
    return MakeBank<Bank>(std::make_integer_sequence<std::uint32_t, kSpanKindCount>{});
}

} // namespace

constinit const SpanRoutineBank RasterBanks[kRasterBankCount] = {
    MakeBank<Bank8>(),
    MakeBank<Bank555>(),
    MakeBank<BankPixelTable>(),
};

// Loaded with the 8-bit bank while the program is loaded, before any code runs.
constinit SpanRoutineBank RasterDispatch = MakeBank<Bank8>();
