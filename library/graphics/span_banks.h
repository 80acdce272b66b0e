// The span-routine banks: per span kind, the three routines that draw one span into 8-bit,
// 16-bit 5:5:5 or table-driven 16-bit pixels, and the live dispatch table the walker reads.
#pragma once

#include <cstdint>

#include "graphics/raster_state.h"
#include "graphics/span_kind.h"

// Sets up a span: the destination moves to pixel x of the row, the span's colour, texture
// and per-pixel steps are prepared from the node. n is the pixel count minus one (never
// negative). Answers false when the span is already finished: the shaded and textured
// setups draw a one-pixel span (n = 0) themselves, and no runs may follow.
using BeginSpanRoutine = bool (*)(void* row, const SpanNode& node, std::int32_t x, std::int32_t n);
// Draws the next run pixels of the span (a semi-transparent run leaves its last pixel).
using DrawRunRoutine = void (*)(std::uint32_t run);
// Passes over the next run pixels of the span without drawing.
using SkipRunRoutine = void (*)(std::uint32_t run);

// Three columns indexed by span kind.
struct SpanRoutineBank {
    BeginSpanRoutine beginSpan[kSpanKindCount];
    DrawRunRoutine drawRun[kSpanKindCount];
    SkipRunRoutine skipRun[kSpanKindCount];
};

enum RasterBank : std::uint32_t {
    kRasterBank8 = 0,          // 8-bit palette indices through the palette tables
    kRasterBank555 = 1,        // 16-bit 5:5:5 pixels written as they are
    kRasterBankPixelTable = 2, // 16-bit pixels of any layout, through PixelTable and BlendMask
    kRasterBankCount = 3,
};

extern const SpanRoutineBank RasterBanks[kRasterBankCount];

// The bank in use. It holds the 8-bit bank from start-up until a driver selects one, so
// a span drawn before any driver binding still reaches real routines.
extern SpanRoutineBank RasterDispatch;
