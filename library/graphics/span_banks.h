// The span-routine banks: per span kind, the three run routines that draw one span into 8-bit,
// 16-bit 5:5:5 or table-driven 16-bit pixels, and the live dispatch table the walker reads;
// and per kind the two whole-span fillers of each bank, which the span buffer draws with.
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

// Draws the span of the node from pixel xl to pixel xr (xl <= xr) of the row, as the run
// routines of its kind draw it whole.
using FillSpanRoutine = void (*)(void* row, const SpanNode& node, std::int32_t xl, std::int32_t xr);
// The same through a coverage mask: only the pixels whose bit is clear, the runs split where
// the run routines' mask walk splits them (see RasterDrawMaskedSpan).
using FillMaskedSpanRoutine = void (*)(void* row, const SpanNode& node, std::int32_t xl,
                                       std::int32_t xr, const std::uint32_t* mask);

// The fillers keep the whole span's state in registers, draw each run in one loop the compiler
// can widen, and are chosen once for all the spans of a polygon. They write exactly the pixels
// the run routines of the same bank write.
struct SpanFillerBank {
    FillSpanRoutine fill[kSpanKindCount];
    FillMaskedSpanRoutine fillMasked[kSpanKindCount];
};

extern const SpanFillerBank RasterFillerBanks[kRasterBankCount];

// The fillers of the bank in use, selected with it.
extern SpanFillerBank RasterFillers;
