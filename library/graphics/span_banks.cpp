// The three banks of span routines and the live dispatch table.
//
// Every routine works on one span state, written by BeginSpan and carried from run to run:
// the destination, the finished flat pixel, red and green packed in one word (red 8.8 in
// the high half, green 8.8 in the low half), blue 8.8 in the high half of its own word, u and
// v packed like red and green, each with its per-pixel step, and the texture.
#include "graphics/span_banks.h"

#include <algorithm>
#include <utility>

#include "graphics/shade_table.h"
#include "graphics/span_fixed.h"
#include "graphics/span_mask_walk.h"
#include "graphics/span_pixels.h"
#include "graphics/span_row_fillers.h"

using namespace span_pixels;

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

template <class Bank, std::uint32_t kKind> void DrawRun(std::uint32_t run) {
    using K = KindTraits<kKind>;
    const Bank bank(g_span.texture);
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

template <class Bank, std::uint32_t... kKinds>
constexpr SpanFillerBank MakeFillerBank(std::integer_sequence<std::uint32_t, kKinds...>) {
    return SpanFillerBank{
        {&FillerOf<Bank, RoutineKind(kKinds)>::Fill...},
        {&FillerOf<Bank, RoutineKind(kKinds)>::FillMasked...},
    };
}

template <class Bank> constexpr SpanFillerBank MakeFillerBank() {
    return MakeFillerBank<Bank>(std::make_integer_sequence<std::uint32_t, kSpanKindCount>{});
}

} // namespace

constinit const SpanRoutineBank RasterBanks[kRasterBankCount] = {
    MakeBank<Bank8>(),
    MakeBank<Bank555>(),
    MakeBank<BankPixelTable>(),
};

// Loaded with the 8-bit bank while the program is loaded, before any code runs.
constinit SpanRoutineBank RasterDispatch = MakeBank<Bank8>();

constinit const SpanFillerBank RasterFillerBanks[kRasterBankCount] = {
    MakeFillerBank<Bank8>(),
    MakeFillerBank<Bank555>(),
    MakeFillerBank<BankPixelTable>(),
};

constinit SpanFillerBank RasterFillers = MakeFillerBank<Bank8>();
