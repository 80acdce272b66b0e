// The run-length row decoder behind the image renderers and the line decoders: one template over
// the pixel size, the colour lookup, the horizontal mirror, the depth mode and clipping, so that
// each combination is its own routine whose inner loops test nothing but transparency (a skip
// code) and, in the depth-test form, the depth value.
//
// Coded rows: 0x00..0x7F skip that many pixels, 0x80 ends the row, 0x81..0xFF are followed by
// (code - 0x80) pixels to write. Every read stays before the data's end and every write inside
// the visible columns, whatever the data says: a row longer than the image is consumed but not
// written beyond it, and a row that runs into the end of the data ends the image.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "graphics/line_table.h"

namespace rle {

constexpr std::uint8_t kEndOfRow = 0x80;

enum class Depth { kNone, kStamp, kTest };

// Where a row ended: the code after its 0x80 (null when the data ended first) and the number
// of image columns the row covered.
struct RowEnd {
    const std::uint8_t* next;
    std::int64_t columns;
};

// The image columns of a row that are written: [first, first + count).
struct Window {
    std::int32_t first = 0;
    std::int32_t count = 0;
};

// The per-draw constants of a row: the destination of the window's first column (for the
// mirrored form its last: pixels go leftwards from there), the matching depth entry, the
// colour lookup and the depth value.
template <typename Pixel> struct RowTarget {
    std::uint8_t* pixels = nullptr;
    std::uint8_t* deep = nullptr;
    const Pixel* table = nullptr;
    std::uint16_t depth = 0;
};

template <typename T> inline T Load(const std::uint8_t* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}
template <typename T> inline void Store(std::uint8_t* p, T value) {
    std::memcpy(p, &value, sizeof value);
}

// Writes n pixels of a literal run; i is the run's first pixel's place in the window.
template <typename Pixel, bool kLookup, bool kMirror, Depth kDepth>
inline void WriteRun(const RowTarget<Pixel>& t, const std::uint8_t* source, std::int64_t i,
                     std::int64_t n) {
    constexpr std::ptrdiff_t kStep = kMirror ? -std::ptrdiff_t{sizeof(Pixel)} : sizeof(Pixel);
    std::uint8_t* out = t.pixels + static_cast<std::ptrdiff_t>(i) * kStep;
    if constexpr (sizeof(Pixel) == 1 && !kLookup && !kMirror && kDepth == Depth::kNone) {
        // Short runs (most of a glyph's) are cheaper copied in place than through a call.
        if (n < 16) {
            for (std::int64_t k = 0; k < n; ++k)
                out[k] = source[k];
        } else {
            std::memcpy(out, source, static_cast<std::size_t>(n));
        }
    } else {
        std::uint8_t* deep = nullptr;
        if constexpr (kDepth != Depth::kNone) deep = t.deep + static_cast<std::ptrdiff_t>(i) * 2;
        for (std::int64_t k = 0; k < n; ++k, out += kStep) {
            Pixel pixel;
            if constexpr (kLookup) {
                pixel = t.table[source[k]];
            } else {
                pixel = static_cast<Pixel>(source[k]);
            }
            if constexpr (kDepth == Depth::kTest) {
                const bool hidden = Load<std::uint16_t>(deep) > t.depth;
                deep += 2;
                if (hidden) continue;
            }
            Store<Pixel>(out, pixel);
            if constexpr (kDepth == Depth::kStamp) {
                Store<std::uint16_t>(deep, t.depth);
                deep += 2;
            }
        }
    }
}

// Decodes one coded row from code (reading nothing at or after end). With kWrite false the
// row is only consumed.
template <typename Pixel, bool kLookup, bool kMirror, Depth kDepth, bool kClipped, bool kWrite>
inline RowEnd DecodeRow(const std::uint8_t* code, const std::uint8_t* end, const Window& window,
                        const RowTarget<Pixel>& target) {
    std::int64_t column = 0;
    const std::int64_t first = kClipped ? window.first : 0;
    const std::int64_t last = first + window.count; // one past
    while (code < end) {
        const std::uint8_t c = *code++;
        if (c == kEndOfRow) return {code, column};
        if (c < kEndOfRow) {
            column += c;
            continue;
        }
        std::int64_t n = c - kEndOfRow;
        const bool cut = end - code < n;
        if (cut) n = end - code;
        if constexpr (kWrite) {
            std::int64_t from = column, to = column + n;
            if constexpr (kClipped) {
                if (from < first) from = first;
            }
            if (to > last) to = last;
            if (from < to)
                WriteRun<Pixel, kLookup, kMirror, kDepth>(target, code + (from - column),
                                                          from - first, to - from);
        }
        code += n;
        column += n;
        if (cut) break;
    }
    return {nullptr, column};
}

// Consumes one row; null when the data ended first.
inline const std::uint8_t* SkipRow(const std::uint8_t* code, const std::uint8_t* end) {
    return DecodeRow<std::uint8_t, false, false, Depth::kNone, false, false>(code, end, {}, {})
        .next;
}

// One image's draw: its coded rows, the rows skipped before the first visible one, the visible
// rows and columns, and where they go.
template <typename Pixel> struct ImageJob {
    const std::uint8_t* code = nullptr;
    const std::uint8_t* end = nullptr;
    std::int32_t skipRows = 0; // coded rows before the first visible one
    std::int32_t rows = 0;     // visible rows
    Window window;             // visible columns
    const CLineTable* lines = nullptr;
    const CLineTable* deep = nullptr; // with a depth mode
    std::int32_t x = 0;               // the visible rectangle in the surface
    std::int32_t y = 0;
    bool mirrorY = false;
    const Pixel* table = nullptr;
    std::uint16_t depth = 0;
};

template <typename Pixel, bool kLookup, bool kMirror, Depth kDepth, bool kClipped>
void DrawRows(const ImageJob<Pixel>& job) {
    const std::uint8_t* code = job.code;
    for (std::int32_t r = 0; r < job.skipRows && code; ++r)
        code = SkipRow(code, job.end);
    const std::int32_t columnOffset = kMirror ? job.x + job.window.count - 1 : job.x;
    for (std::int32_t r = 0; r < job.rows && code; ++r) {
        const std::int32_t y = job.mirrorY ? job.y + job.rows - 1 - r : job.y + r;
        std::uint8_t* row = job.lines->Row(y);
        std::uint8_t* deep = kDepth == Depth::kNone ? nullptr : job.deep->Row(y);
        if (row == nullptr || (kDepth != Depth::kNone && deep == nullptr)) {
            code = SkipRow(code, job.end);
            continue;
        }
        RowTarget<Pixel> target;
        target.pixels = row + std::ptrdiff_t{columnOffset} * std::ptrdiff_t{sizeof(Pixel)};
        if (deep) target.deep = deep + std::ptrdiff_t{job.x} * 2;
        target.table = job.table;
        target.depth = job.depth;
        code = DecodeRow<Pixel, kLookup, kMirror, kDepth, kClipped, true>(code, job.end, job.window,
                                                                          target)
                   .next;
    }
}

// Copies n bytes (1 to 16) as at most two overlapping stores of the widest size that fits: the
// short literal runs most of a glyph's rows are made of.
inline void CopySmall(std::uint8_t* out, const std::uint8_t* source, std::size_t n) {
    if (n >= 8) {
        Store(out, Load<std::uint64_t>(source));
        Store(out + n - 8, Load<std::uint64_t>(source + n - 8));
    } else if (n >= 4) {
        Store(out, Load<std::uint32_t>(source));
        Store(out + n - 4, Load<std::uint32_t>(source + n - 4));
    } else if (n >= 2) {
        Store(out, Load<std::uint16_t>(source));
        Store(out + n - 2, Load<std::uint16_t>(source + n - 2));
    } else {
        *out = *source;
    }
}

// The walk of the rows of an image drawn whole (no rows or columns cut, no mirror, no depth
// mode), the parse DrawRows makes with less work a code: rowAt(r) gives where row r's pixels go
// (null: the row is consumed, nothing written), and write(out, column, source, written) writes
// the pixels of a literal run that lie inside the width (none when written is not positive).
template <class RowAt, class Write>
[[gnu::always_inline]] inline void
WalkRowsWhole(const std::uint8_t* code, const std::uint8_t* const end, std::int32_t rows,
              std::int64_t width, const RowAt& rowAt, const Write& write) {
    for (std::int32_t r = 0; r < rows && code; ++r) {
        const auto out = rowAt(r);
        if (out == nullptr) {
            code = SkipRow(code, end);
            continue;
        }
        std::int64_t column = 0;
        for (;;) {
            if (code == end) return;
            const std::uint8_t c = *code++;
            if (c < kEndOfRow) {
                column += c;
                continue;
            }
            if (c == kEndOfRow) break;
            const std::int64_t n = c - kEndOfRow;
            // A run that reaches past the data ends the image; its pixels up to there count.
            // Apart, so that the common run's length goes straight into the address of the next
            // code, which every code waits for.
            if (end - code < n) [[unlikely]] {
                write(out, column, code, std::min(end - code, width - column));
                return;
            }
            write(out, column, code, std::min(n, width - column));
            code += n;
            column += n;
        }
    }
}

// DrawRows for an image drawn whole: the same pixels, each code decoded with less work and the
// short literal runs copied by CopySmall.
template <typename Pixel, bool kLookup> void DrawRowsWhole(const ImageJob<Pixel>& job) {
    // In registers: the pixel stores go through bytes, which could alias the job.
    const Pixel* const table = job.table;
    const CLineTable& lines = *job.lines;
    const std::int32_t y = job.y;
    const std::ptrdiff_t offset = std::ptrdiff_t{job.x} * std::ptrdiff_t{sizeof(Pixel)};
    WalkRowsWhole(
        job.code, job.end, job.rows, job.window.count,
        [&lines, y, offset](std::int32_t r) -> std::uint8_t* {
            std::uint8_t* row = lines.Row(y + r);
            return row == nullptr ? nullptr : row + offset;
        },
        [table](std::uint8_t* out, std::int64_t column, const std::uint8_t* source,
                std::int64_t written) {
            if constexpr (kLookup) {
                std::uint8_t* at = out + column * std::int64_t{sizeof(Pixel)};
                for (std::int64_t k = 0; k < written; ++k, at += sizeof(Pixel))
                    Store<Pixel>(at, table[source[k]]);
            } else if (written > 16) {
                std::memcpy(out + column, source, static_cast<std::size_t>(written));
            } else if (written > 0) {
                CopySmall(out + column, source, static_cast<std::size_t>(written));
            }
        });
}

template <typename Pixel> using RowsRoutine = void (*)(const ImageJob<Pixel>&);

// The routine of one combination. The depth modes never mirror.
template <typename Pixel, bool kLookup>
RowsRoutine<Pixel> PickRows(bool mirrorX, Depth depth, bool clipped) {
    switch (depth) {
    case Depth::kStamp:
        return clipped ? &DrawRows<Pixel, kLookup, false, Depth::kStamp, true>
                       : &DrawRows<Pixel, kLookup, false, Depth::kStamp, false>;
    case Depth::kTest:
        return clipped ? &DrawRows<Pixel, kLookup, false, Depth::kTest, true>
                       : &DrawRows<Pixel, kLookup, false, Depth::kTest, false>;
    case Depth::kNone:
        break;
    }
    if (mirrorX)
        return clipped ? &DrawRows<Pixel, kLookup, true, Depth::kNone, true>
                       : &DrawRows<Pixel, kLookup, true, Depth::kNone, false>;
    return clipped ? &DrawRows<Pixel, kLookup, false, Depth::kNone, true>
                   : &DrawRows<Pixel, kLookup, false, Depth::kNone, false>;
}

} // namespace rle
