// The opaque kinds' road: a polygon's spans drawn as its edges are walked, without a node
// chain, for each member, bank and kind.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "graphics/polygon_edges.h"
#include "graphics/small_fill.h"
#include "graphics/span_buffer.h"
#include "graphics/span_pixels.h"

namespace polygon_edges {
namespace {

// Whether an opaque polygon of n lines from topLine draws nothing: every span lies inside the
// box of the corners (x from left to right), so a polygon whose box the frame has covered
// already needs no walk.
bool Hidden(const CSpanBuffer& buffer, std::int32_t topLine, std::uint32_t n, std::int32_t left,
            std::int32_t right) {
    if (SpanBufferActive == 0) return false;
    // Moved by the drawing origin as the span ends are.
    auto moved = [](std::int32_t x) {
        return static_cast<std::int32_t>((static_cast<std::uint32_t>(x) << 16) +
                                         static_cast<std::uint32_t>(RasterOrigin.x)) >>
               16;
    };
    const std::int32_t line = topLine + RasterOrigin.line;
    return buffer.CoversBox(line, line + static_cast<std::int32_t>(n) - 1, moved(left),
                            moved(right));
}

// The least and the greatest x of the corners both sides pass through.
void CornersBox(const PolygonSides& sides, std::int32_t& left, std::int32_t& right) {
    left = right = sides.left.knots[0].corner->x;
    for (const SideCorners* side : {&sides.left, &sides.right}) {
        for (std::uint32_t k = 0; k < side->count; ++k) {
            left = std::min(left, side->knots[k].corner->x);
            right = std::max(right, side->knots[k].corner->x);
        }
    }
}

using span_pixels::FourWords;

// One side of a polygon on one line: its x (16.16) and, for the kinds that interpolate them,
// the values packed as the span routines pack a span's (red and green in one word, blue in the
// high half of another, u and v in a third). A flat kind's sides carry x alone.
template <class K> struct SideValues {
    using Words = std::conditional_t<K::flat, std::uint32_t, FourWords>;
    Words word;

    std::uint32_t X() const {
        if constexpr (K::flat)
            return word;
        else
            return word[0];
    }
    std::uint32_t RedGreen() const { return word[1]; }
    std::uint32_t Blue() const { return word[2]; }
    std::uint32_t Uv() const { return word[3]; }
    void SetX(std::uint32_t x) {
        if constexpr (K::flat)
            word = x;
        else
            word[0] = x;
    }

    // The values into a node's end, for the fillers.
    void Unpack(SpanEnd& end) const {
        end.red = static_cast<std::uint16_t>(RedGreen() >> 16);
        end.green = static_cast<std::uint16_t>(RedGreen());
        end.blue = static_cast<std::uint16_t>(Blue() >> 16);
        end.u = static_cast<std::uint16_t>(Uv() >> 16);
        end.v = static_cast<std::uint16_t>(Uv());
    }
};

// One side of a polygon while it is walked: its values on the current line and their steps a
// line. The steps are those of EdgeSteps; a packed low half stays between the two corners'
// values, so it never carries into the high half and every half is the component EdgeSteps
// gives. The kind's unused values stay 0.
template <class K> struct PackedSide {
    SideValues<K> at{};
    SideValues<K> step{};

    // A corner's values as a side takes them.
    static SideValues<K> Corner(const WorkVertex& v) {
        const std::uint32_t x = static_cast<std::uint32_t>(v.x) << 16;
        if constexpr (K::flat) {
            return {x};
        } else {
            const std::uint32_t redGreen =
                K::shaded ? PackSpanPair(Fixed88(v.red), Fixed88(v.green)) : 0;
            const std::uint32_t blue = K::shaded ? PackSpanPair(Fixed88(v.blue), 0) : 0;
            const std::uint32_t uv = K::textured ? PackSpanPair(Fixed88(v.u), Fixed88(v.v)) : 0;
            return {FourWords{x, redGreen, blue, uv}};
        }
    }

    void Set(const WorkVertex& v) { at = Corner(v); }

    // The steps from the end as it stands (at a whole pixel) toward the corner, steps lines
    // away: by the reciprocal table where it holds the quotients, else by division.
    [[gnu::always_inline]] void Toward(const WorkVertex& v, std::int32_t steps) {
        // The corner's x as a node's end holds it (16.16 in 32 bits).
        const auto toX = static_cast<std::int32_t>(static_cast<std::uint32_t>(v.x) << 16);
        const std::int32_t dx = (toX >> 16) - (static_cast<std::int32_t>(at.X()) >> 16);
        if (steps > span_pixels::kReciprocals || dx <= -32768 || dx >= 32768) {
            TowardByDivision(v, steps);
            return;
        }
        TowardNear(v, steps);
    }

    // Toward where the table holds the quotients: steps at most kReciprocals, the corner less
    // than 32768 pixels away across.
    [[gnu::always_inline]] void TowardNear(const WorkVertex& v, std::int32_t steps) {
        TowardNear(Corner(v), steps);
    }
    // The same toward a corner's values.
    [[gnu::always_inline]] void TowardNear(const SideValues<K>& corner, std::int32_t steps) {
        const std::int32_t dx = (static_cast<std::int32_t>(corner.X()) >> 16) -
                                (static_cast<std::int32_t>(at.X()) >> 16);
        const auto xStep =
            static_cast<std::uint32_t>(span_pixels::WholeStepByReciprocal(dx, steps));
        if constexpr (K::flat) {
            step.word = xStep;
        } else {
            step.word = span_pixels::PackedStepsByReciprocal(at.word, corner.word, steps);
            step.word[0] = xStep;
        }
    }

    // Toward for long stretches and far corners, the steps as EdgeSteps divides them.
    [[gnu::noinline]] void TowardByDivision(const WorkVertex& v, std::int32_t steps) {
        SpanEnd from{}, to{};
        from.x = static_cast<std::int32_t>(at.X());
        if constexpr (!K::flat) at.Unpack(from);
        SetEnd<ShadedTexturedMember>(to, v);
        const EdgeSteps<ShadedTexturedMember> divided(from, to, steps);
        const auto xStep = static_cast<std::uint32_t>(divided.xStep);
        if constexpr (K::flat) {
            step.word = xStep;
        } else {
            const auto packed = [](const Stepper& high, const Stepper& low) {
                return PackSpanStep(static_cast<std::uint32_t>(high.step),
                                    static_cast<std::uint32_t>(low.step));
            };
            std::uint32_t redGreen = 0, blue = 0, uv = 0;
            if constexpr (K::shaded) {
                redGreen = packed(divided.red, divided.green);
                blue = static_cast<std::uint32_t>(divided.blue.step) << 16;
            }
            if constexpr (K::textured) uv = packed(divided.u, divided.v);
            step.word = FourWords{xStep, redGreen, blue, uv};
        }
    }

    void Next() { at.word += step.word; }
};

// The end's whole pixel from the running x: the nearest for the flat member, the one left of it
// for the others.
template <class M> std::int32_t EndX(std::uint32_t x) {
    return static_cast<std::int32_t>((M::kFlat ? x + 0x8000u : x) & 0xFFFF0000u);
}

// The flat member's mend of a right side set on a corner below the top line: an end one pixel
// left of the left end's pixel is set onto it, and the next stretch starts from there.
template <class M, class K> void MendCorner(const PackedSide<K>& left, PackedSide<K>& right) {
    if constexpr (M::kFlat) {
        const std::int32_t leftX = EndX<M>(left.at.X());
        if (static_cast<std::int32_t>(right.at.X()) == leftX - kOnePixel)
            right.at.SetX(static_cast<std::uint32_t>(leftX));
    }
}

// The whole pixels of a line's ends from its sides' x, with the flat member's mend (the top
// line, i = 0, takes its corners as they are).
template <class M>
[[gnu::always_inline]] inline void LineEnds(std::uint32_t i, std::uint32_t left, std::uint32_t right,
                                            std::int32_t& leftX, std::int32_t& rightX) {
    leftX = EndX<M>(left);
    rightX = EndX<M>(right);
    if (M::kFlat && i != 0 && rightX == leftX - kOnePixel) rightX = leftX;
}

// A line as the walk leaves it: the values of both sides.
template <class K> struct WalkedLine { SideValues<K> left, right; };

// Lines a batch holds.
constexpr std::uint32_t kLineBatch = 64;

// The steps of a short span's values a pixel: none for one pixel, the differences for two.
template <class K>
[[gnu::always_inline]] inline FourWords
ShortSteps(const SideValues<K>& left, const SideValues<K>& right, std::uint32_t pixels) {
    const auto n = static_cast<std::int32_t>(pixels) - 1;
    if (n <= 1) return n == 0 ? FourWords{} : right.word - left.word;
    return span_pixels::PackedStepsByReciprocal(left.word, right.word, n);
}

// The pixels of a span of an opaque kind from its left end's values and their steps a pixel, each
// made as the fillers make it. tables: a copy in registers, as no pixel written can change them,
// which a byte store does not tell the compiler.
template <class Bank, class K>
[[gnu::always_inline]] inline void PaintShort(const Bank tables,
                                              typename Bank::Pixel* __restrict dest,
                                              std::uint32_t pixels, FourWords at, FourWords steps) {
    std::uint32_t redGreen = at[1], blue = at[2], uv = at[3];
    const std::uint32_t redGreenStep = steps[1], blueStep = steps[2], uvStep = steps[3];
    for (std::uint32_t p = 0; p < pixels; ++p) {
        const std::uint32_t texel = K::textured ? tables.texture[SpanTexelIndex(uv)] : 0;
        const std::uint32_t shade =
            K::shaded ? span_pixels::ShadeKey<Bank, K>(SpanShadeColour(redGreen, blue)) : 0;
        dest[p] = span_pixels::PaintOne<Bank, K>(tables, texel, shade, typename Bank::Pixel{});
        uv += uvStep;
        redGreen += redGreenStep;
        blue += blueStep;
    }
}

// The flat colour of a polygon as a pattern of its pixels, for FillSmallRun.
template <class Bank> std::uint64_t FlatPattern(const Bank& tables, const NodeLook& look) {
    const auto pixel =
        static_cast<typename Bank::Pixel>(tables.Finish(Bank::FlatPixel(look.colour)));
    return sizeof pixel == 1 ? BytePattern(static_cast<std::uint8_t>(pixel))
                             : PixelPattern(static_cast<std::uint16_t>(pixel));
}

// Masks that keep the pixels of an 8-byte block a coverage bit hides, by the block's coverage
// bits (the block's first pixel at the top bit).
template <class Pixel> struct CoveredBlocks {
    static constexpr std::uint32_t kPixels = 8 / sizeof(Pixel);
    static constexpr std::array<std::uint64_t, 1u << kPixels> kKeep = [] {
        std::array<std::uint64_t, 1u << kPixels> keep{};
        constexpr std::uint64_t kPixelBits = (std::uint64_t{1} << (8 * sizeof(Pixel))) - 1;
        for (std::uint32_t bits = 0; bits < keep.size(); ++bits) {
            for (std::uint32_t p = 0; p < kPixels; ++p) {
                if ((bits >> (kPixels - 1 - p)) & 1)
                    keep[bits] |= kPixelBits << (8 * sizeof(Pixel) * p);
            }
        }
        return keep;
    }();
};

// Stores the pixels drawn made for a span of up to 33 pixels from x into dest where the coverage
// (mask at the word of pixel x) leaves them clear, eight bytes at a time.
template <class Pixel>
[[gnu::always_inline]] inline void StoreClear(Pixel* dest, const Pixel* drawn, std::uint32_t pixels,
                                              std::int32_t x, const std::uint32_t* mask) {
    // The coverage bits from pixel x on, x's at the top.
    const auto offset = static_cast<std::uint32_t>(x) % 32;
    std::uint64_t covered = std::uint64_t{mask[0]} << 32;
    if (offset + pixels > 32) covered |= mask[1];
    covered <<= offset;
    using Blocks = CoveredBlocks<Pixel>;
    std::uint32_t p = 0;
    for (; p + Blocks::kPixels <= pixels; p += Blocks::kPixels) {
        const std::uint64_t keep = Blocks::kKeep[covered >> (64 - Blocks::kPixels)];
        covered <<= Blocks::kPixels;
        std::uint64_t was, made;
        std::memcpy(&was, dest + p, sizeof was);
        std::memcpy(&made, drawn + p, sizeof made);
        was = (was & keep) | (made & ~keep);
        std::memcpy(dest + p, &was, sizeof was);
    }
    for (; p < pixels; ++p, covered <<= 1)
        dest[p] = (covered >> 63) != 0 ? dest[p] : drawn[p];
}

// Draws the lines of one polygon as the chain road would draw them: each span cut to the frame
// and tested against the coverage (or, for a polygon inside the frame with the span buffer off,
// straight into its row), a short one (below kFillBlockLeast pixels) drawn here as
// SpanFiller<Bank, kKind>::Fill draws it, with its steps by the reciprocal table (none for one
// pixel, the differences for two), a longer one by the filler's block passes.
template <class M, class Bank, std::uint32_t kKind> class LineDrawer {
public:
    using K = span_pixels::KindTraits<kKind>;
    using Pixel = typename Bank::Pixel;
    // Opaque kinds: a pixel made never depends on the one it replaces.
    static_assert(!K::semi && !K::keyed);

    LineDrawer(const COpaqueSpans& spans, const Bank& bank, const NodeLook& look)
        : m_frame(spans), m_tables(bank) {
        if constexpr (K::flat) m_pattern = FlatPattern(m_tables, look);
        m_node.colour = look.colour;
        m_node.texture = look.texture;
    }

    // Line i of the polygon, from its two sides' values.
    template <bool kDirect>
    [[gnu::always_inline]] void Line(const SideValues<K>& left, const SideValues<K>& right,
                                     std::uint32_t i) {
        const auto makeNode = [&]() __attribute__((always_inline))->const SpanNode& {
            if constexpr (!K::flat) {
                left.Unpack(m_node.left);
                right.Unpack(m_node.right);
            }
            return m_node;
        };
        const auto fill = [&](void* row, std::int32_t xl, std::int32_t xr)
            __attribute__((always_inline)) {
            const auto pixels = static_cast<std::uint32_t>(xr - xl) + 1;
            auto* __restrict dest = static_cast<Pixel*>(row) + xl;
            if (pixels >= span_pixels::kFillBlockLeast) {
                span_pixels::SpanFiller<Bank, kKind>::Fill(row, makeNode(), xl, xr);
            } else if constexpr (K::flat) {
                FillSmallRun(reinterpret_cast<std::uint8_t*>(dest), m_pattern,
                             pixels * sizeof(Pixel));
            } else {
                PaintShort<Bank, K>(m_tables, dest, pixels, left.word,
                                    ShortSteps(left, right, pixels));
            }
        };
        // A short span the coverage partly hides: its pixels made aside, the clear ones stored.
        const auto fillMasked = [&](void* row, std::int32_t xl, std::int32_t xr,
                                    const std::uint32_t* mask) __attribute__((always_inline)) {
            const auto pixels = static_cast<std::uint32_t>(xr - xl) + 1;
            if constexpr (!K::flat) {
                if (pixels < span_pixels::kFillBlockLeast) {
                    Pixel drawn[span_pixels::kFillBlockLeast];
                    PaintShort<Bank, K>(m_tables, drawn, pixels, left.word,
                                        ShortSteps(left, right, pixels));
                    StoreClear(static_cast<Pixel*>(row) + xl, drawn, pixels, xl, mask);
                    return;
                }
            }
            span_pixels::SpanFiller<Bank, kKind>::FillMasked(row, makeNode(), xl, xr, mask);
        };
        std::int32_t leftX, rightX;
        LineEnds<M>(i, left.X(), right.X(), leftX, rightX);
        if constexpr (kDirect)
            m_frame.DrawDirect(i, leftX, rightX, fill);
        else
            m_frame.DrawWith(i, leftX, rightX, fill, fillMasked, makeNode);
    }

private:
    const COpaqueSpans m_frame;
    const Bank m_tables;
    std::uint64_t m_pattern = 0;
    SpanNode m_node{};
};

// Draws count walked lines of a polygon through the coverage, the first being its line first.
template <class M, class Bank, std::uint32_t kKind>
[[gnu::noinline]] void DrawLines(LineDrawer<M, Bank, kKind>& drawer,
                                 const WalkedLine<span_pixels::KindTraits<kKind>>* lines,
                                 std::uint32_t first, std::uint32_t count) {
    for (std::uint32_t j = 0; j < count; ++j)
        drawer.template Line<false>(lines[j].left, lines[j].right, first + j);
}

// The walked lines of one polygon: drawn as they come when the polygon lies inside the frame
// with the span buffer off, else kept until a batch is full or the walk ends, then drawn (the
// walk and the drawing each keep their own values in registers that way).
template <class M, class Bank, std::uint32_t kKind> class LineBatch {
public:
    using K = span_pixels::KindTraits<kKind>;

    // A polygon of n lines whose spans lie between x left and right.
    LineBatch(CSpanBuffer& buffer, std::uint32_t kind, std::int32_t topLine, std::uint32_t n,
              std::int32_t left, std::int32_t right, const NodeLook& look)
        : m_drawer(COpaqueSpans(buffer, kind, topLine), Bank(look.texture), look),
          m_direct(COpaqueSpans(buffer, kind, topLine).Direct(n, left, right)) {}
    LineBatch(const LineBatch&) = delete;
    LineBatch& operator=(const LineBatch&) = delete;

    // Whether the lines go straight into their rows.
    bool Direct() const { return m_direct; }

    // The next line's ends.
    [[gnu::always_inline]] void Keep(const SideValues<K>& left, const SideValues<K>& right) {
        if (m_direct)
            KeepDirect(left, right);
        else
            KeepBatched(left, right);
    }
    // Keep when the walk knows which it is.
    [[gnu::always_inline]] void KeepDirect(const SideValues<K>& left, const SideValues<K>& right) {
        m_drawer.template Line<true>(left, right, m_walked++);
    }
    [[gnu::always_inline]] void KeepBatched(const SideValues<K>& left, const SideValues<K>& right) {
        m_lines[m_batched++] = {left, right};
        if (m_batched == kLineBatch) Draw();
    }
    // Draws the lines kept.
    void Draw() {
        if (m_batched == 0) return;
        DrawLines(m_drawer, m_lines, m_walked, m_batched);
        m_walked += m_batched;
        m_batched = 0;
    }

private:
    LineDrawer<M, Bank, kKind> m_drawer;
    const bool m_direct;
    std::uint32_t m_walked = 0, m_batched = 0;
    WalkedLine<K> m_lines[kLineBatch];
};

// Draws the n lines of an opaque polygon from topLine down, its sides through the given
// corners, as the chain road would draw them (the pool's rule included), for one bank and one
// kind, the spans drawn inline rather than through the fillers of the bank in use (the same
// routines), the sides stepped stretch by stretch: between two lines that hold a corner of
// either side both step evenly. Only the values the kind draws with are stepped. The lines go
// to DrawLines a batch at a time.
template <class M, class Bank, std::uint32_t kKind>
void WalkOpaqueIn(CSpanBuffer& buffer, std::int32_t topLine, std::uint32_t n,
                  const PolygonSides& sides, const NodeLook& look, std::uint32_t kind) {
    using K = span_pixels::KindTraits<kKind>;
    std::int32_t boxLeft, boxRight;
    CornersBox(sides, boxLeft, boxRight);
    if (!buffer.ReserveOpaque(n) || Hidden(buffer, topLine, n, boxLeft, boxRight)) return;
    LineBatch<M, Bank, kKind> batch(buffer, kind, topLine, n, boxLeft, boxRight, look);
    PackedSide<K> left, right;
    const SideCorners& leftCorners = sides.left;
    const SideCorners& rightCorners = sides.right;
    std::uint32_t leftNext = 0, rightNext = 0;
    std::uint32_t leftCorner = 0, rightCorner = 0;
    std::uint32_t i = 0;
    for (;;) {
        // A corner's line takes the corner's values and starts the stretch to the next one;
        // the other side steps on.
        if (i == leftCorner) {
            left.Set(*leftCorners.knots[leftNext].corner);
            if (++leftNext < leftCorners.count) {
                const SideCorners::Knot& knot = leftCorners.knots[leftNext];
                leftCorner = knot.line;
                left.Toward(*knot.corner, static_cast<std::int32_t>(knot.line - i));
            }
        } else {
            left.Next();
        }
        if (i == rightCorner) {
            right.Set(*rightCorners.knots[rightNext].corner);
            if (i != 0) MendCorner<M>(left, right);
            if (++rightNext < rightCorners.count) {
                const SideCorners::Knot& knot = rightCorners.knots[rightNext];
                rightCorner = knot.line;
                right.Toward(*knot.corner, static_cast<std::int32_t>(knot.line - i));
            }
        } else {
            right.Next();
        }
        batch.Keep(left.at, right.at);
        if (i + 1 >= n) break;
        // The lines up to the next corner's.
        const std::uint32_t stop = std::min(leftCorner, rightCorner);
        for (++i; i < stop; ++i) {
            left.Next();
            right.Next();
            batch.Keep(left.at, right.at);
        }
    }
    batch.Draw();
}

// The lines of a triangle of n lines (n > 1) from top to bottom, its middle corner on line k, into
// the batch: the long side from the top corner to the bottom one, the short one through the
// middle corner, as the chain road marks it (on the top line or the bottom one it takes that
// corner's place); the short side is the right one when the middle corner lies on the right.
template <class M, bool kMidOnTheRight, bool kDirect, class Batch, class Side>
void WalkTriangleSides(Batch& batch, const WorkVertex& top, const WorkVertex& mid,
                       const WorkVertex& bottom, std::uint32_t n, std::uint32_t k) {
    // Each line straight into its row or into the batch, decided once for the triangle, so
    // that the walk of the direct lines keeps both sides in registers.
    const auto keep = [&batch](const auto& left, const auto& right) __attribute__((always_inline)) {
        if constexpr (kDirect)
            batch.KeepDirect(left, right);
        else
            batch.KeepBatched(left, right);
    };
    Side longSide, shortSide;
    longSide.Set(top);
    longSide.Toward(bottom, static_cast<std::int32_t>(n - 1));
    if (k == 0) {
        shortSide.Set(mid);
        shortSide.Toward(bottom, static_cast<std::int32_t>(n - 1));
    } else {
        shortSide.Set(top);
        shortSide.Toward(mid, static_cast<std::int32_t>(k));
    }
    for (std::uint32_t i = 0;;) {
        if constexpr (kMidOnTheRight)
            keep(longSide.at, shortSide.at);
        else
            keep(shortSide.at, longSide.at);
        if (++i == n) return;
        if (i == n - 1) {
            longSide.Set(bottom);
            shortSide.Set(k == n - 1 ? mid : bottom);
            continue;
        }
        longSide.Next();
        if (i != k) {
            shortSide.Next();
            continue;
        }
        // The middle corner's line starts the short side's second stretch.
        shortSide.Set(mid);
        if constexpr (kMidOnTheRight) MendCorner<M>(longSide, shortSide);
        shortSide.Toward(bottom, static_cast<std::int32_t>(n - 1 - k));
    }
}

// The pixels of a span of at most 32 bytes from its ends' values: a flat kind's filled with the
// pattern of its colour, the others' made by PaintShort.
template <class Bank, class K>
[[gnu::always_inline]] inline void
PaintSmall(const Bank& tables, std::uint64_t pattern, typename Bank::Pixel* dest,
           std::uint32_t pixels, const SideValues<K>& left, const SideValues<K>& right) {
    if constexpr (K::flat)
        FillSmallRun(reinterpret_cast<std::uint8_t*>(dest), pattern,
                     pixels * sizeof(typename Bank::Pixel));
    else
        PaintShort<Bank, K>(tables, dest, pixels, left.word, ShortSteps(left, right, pixels));
}

// The lines of a small triangle (at most kReciprocals + 1 of them) from top to bottom, its middle
// corner on line k, walked as WalkTriangleSides walks them with every step by the table, each
// handed to line(i, left, right).
template <class M, class K, bool kMidOnTheRight, class Line>
[[gnu::always_inline]] inline void
StepSmallTriangle(const Line& line, const WorkVertex& top, const WorkVertex& mid,
                  const WorkVertex& bottom, std::uint32_t n, std::uint32_t k) {
    using Side = PackedSide<K>;
    const SideValues<K> topValues = Side::Corner(top), midValues = Side::Corner(mid),
                        bottomValues = Side::Corner(bottom);
    Side longSide, shortSide;
    longSide.at = topValues;
    longSide.TowardNear(bottomValues, static_cast<std::int32_t>(n - 1));
    if (k == 0) {
        shortSide.at = midValues;
        shortSide.TowardNear(bottomValues, static_cast<std::int32_t>(n - 1));
    } else {
        shortSide.at = topValues;
        shortSide.TowardNear(midValues, static_cast<std::int32_t>(k));
    }
    for (std::uint32_t i = 0;;) {
        if constexpr (kMidOnTheRight)
            line(i, longSide.at, shortSide.at);
        else
            line(i, shortSide.at, longSide.at);
        if (++i == n) return;
        if (i == n - 1) {
            longSide.at = bottomValues;
            shortSide.at = k == n - 1 ? midValues : bottomValues;
            continue;
        }
        longSide.Next();
        if (i != k) {
            shortSide.Next();
            continue;
        }
        shortSide.at = midValues;
        if constexpr (kMidOnTheRight) MendCorner<M>(longSide, shortSide);
        shortSide.TowardNear(bottomValues, static_cast<std::int32_t>(n - 1 - k));
    }
}

// The widest box of a small triangle's corners, in pixels: its spans are drawn by PaintShort and
// FillSmallRun (at most 32 bytes) whatever their length.
constexpr std::int32_t kSmallTriangleWidth = 16;

// WalkTriangleSides for a small triangle (its box at most kSmallTriangleWidth pixels across, at
// most kReciprocals + 1 lines) whose lines go straight into their rows: every span drawn here,
// every step by the table, with no call in the walk, so that the sides, the rows and the tables
// stay in registers.
template <class M, class Bank, std::uint32_t kKind, bool kMidOnTheRight>
[[gnu::always_inline]] inline void
WalkSmallTriangle(const COpaqueSpans frame, const Bank tables, const NodeLook& look,
                  const WorkVertex& top, const WorkVertex& mid, const WorkVertex& bottom,
                  std::uint32_t n, std::uint32_t k) {
    using K = span_pixels::KindTraits<kKind>;
    using Pixel = typename Bank::Pixel;
    std::uint64_t pattern = 0;
    if constexpr (K::flat) pattern = FlatPattern(tables, look);
    const auto line = [&](std::uint32_t i, const SideValues<K>& left, const SideValues<K>& right)
        __attribute__((always_inline)) {
        std::int32_t leftX, rightX;
        LineEnds<M>(i, left.X(), right.X(), leftX, rightX);
        frame.DrawDirect(i, leftX, rightX, [&](void* row, std::int32_t xl, std::int32_t xr) {
            PaintSmall<Bank, K>(tables, pattern, static_cast<Pixel*>(row) + xl,
                                static_cast<std::uint32_t>(xr - xl) + 1, left, right);
        });
    };
    StepSmallTriangle<M, K, kMidOnTheRight>(line, top, mid, bottom, n, k);
}

// The widest box of a small triangle drawn through the coverage, in pixels: a flat one's spans
// are filled by FillSmallRun (at most 32 bytes), the others' made by PaintShort, and every span
// then lies on one or two coverage words.
template <class K>
constexpr std::int32_t kCoveredTriangleWidth = K::flat ? kSmallTriangleWidth : 32;

// A small triangle (its box narrower than kCoveredTriangleWidth, at most kReciprocals + 1 lines)
// with the span buffer on: its lines are walked as WalkSmallTriangle walks them, each span cut
// to the frame, tested against the coverage of its line and covered by COpaqueSpans, and drawn
// here whole or, where the coverage partly hides it, made aside and its clear pixels stored,
// with no call in the walk.
template <class M, class Bank, std::uint32_t kKind, bool kMidOnTheRight>
[[gnu::noinline]] void WalkSmallTriangleCovered(const COpaqueSpans frame, const NodeLook& look,
                                                const WorkVertex& top, const WorkVertex& mid,
                                                const WorkVertex& bottom, std::uint32_t n,
                                                std::uint32_t k) {
    using K = span_pixels::KindTraits<kKind>;
    using Pixel = typename Bank::Pixel;
    const Bank tables(look.texture);
    std::uint64_t pattern = 0;
    if constexpr (K::flat) pattern = FlatPattern(tables, look);
    // No span is wider than two coverage words, so the fillers of the kind are never asked for.
    static const SpanNode unused{};
    const auto node = []() -> const SpanNode& { return unused; };
    const auto line = [&](std::uint32_t i, const SideValues<K>& left, const SideValues<K>& right)
        __attribute__((always_inline)) {
        const auto paint = [&](Pixel * dest, std::uint32_t pixels) __attribute__((always_inline)) {
            PaintSmall<Bank, K>(tables, pattern, dest, pixels, left, right);
        };
        const auto fill = [&](void* row, std::int32_t xl, std::int32_t xr)
            __attribute__((always_inline)) {
            paint(static_cast<Pixel*>(row) + xl, static_cast<std::uint32_t>(xr - xl) + 1);
        };
        const auto fillMasked = [&](void* row, std::int32_t xl, std::int32_t xr,
                                    const std::uint32_t* mask) __attribute__((always_inline)) {
            const auto pixels = static_cast<std::uint32_t>(xr - xl) + 1;
            // Room for 32 pixels, the widest span and FillSmallRun's widest store.
            Pixel drawn[32];
            paint(drawn, pixels);
            StoreClear(static_cast<Pixel*>(row) + xl, drawn, pixels, xl, mask);
        };
        std::int32_t leftX, rightX;
        LineEnds<M>(i, left.X(), right.X(), leftX, rightX);
        frame.DrawWith(i, leftX, rightX, fill, fillMasked, node);
    };
    StepSmallTriangle<M, K, kMidOnTheRight>(line, top, mid, bottom, n, k);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define KALV_SHORT_SPAN_VECTORS "avx512f,avx512bw,avx512vl,avx512dq"

// Whether the processor has the vector operations the walk below draws with, asked once.
bool HasShortSpanVectors() {
    static const bool has =
        __builtin_cpu_supports("avx512bw") != 0 && __builtin_cpu_supports("avx512vl") != 0 &&
        __builtin_cpu_supports("avx512dq") != 0;
    return has;
}

// The entries (bytes or 16-bit words) of a table at 16 indices, in the lanes set: each read
// within the aligned four bytes that hold it, so that no read passes the table's end or, in a
// texture, the end of the texel row.
template <class T>
[[gnu::target(KALV_SHORT_SPAN_VECTORS), gnu::always_inline]] inline __m512i
GatherEntries(const T* table, __m512i indices, __mmask16 lanes) {
    using span_pixels::Lanes;
    const Lanes offsets = Lanes(indices) * std::uint32_t{sizeof(T)};
    const __m512i words =
        _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), lanes, __m512i(offsets & ~3u), table, 1);
    return __m512i(Lanes(words) >> ((offsets & 3) * 8) & (sizeof(T) == 1 ? 0xFF : 0xFFFF));
}

// The pixels of 16 lanes of a short span of an opaque kind, lane j pixel from + j, each made as
// PaintShort makes it from the left end's values and their steps a pixel (lane j's values are
// those from + j additions of the steps reach); only the lanes set read tables.
template <class Bank, class K>
[[gnu::target(KALV_SHORT_SPAN_VECTORS), gnu::always_inline]] inline __m512i
PixelLanes(const Bank& tables, FourWords at, FourWords steps, std::uint32_t from,
           __mmask16 lanes) {
    using span_pixels::Lanes;
    const Lanes j = Lanes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15} + from;
    const auto stepped = [&](std::uint32_t w)
        __attribute__((always_inline, target(KALV_SHORT_SPAN_VECTORS))) {
        return at[w] + j * steps[w];
    };
    Lanes texel{}, shade{};
    if constexpr (K::textured) {
        // v's integer byte above u's (SpanTexelIndex).
        const Lanes uv = stepped(3);
        texel = Lanes(GatherEntries(tables.texture, __m512i((uv & 0xFF00) | uv >> 24), lanes));
    }
    if constexpr (K::shaded) {
        // SpanShadeColour.
        const Lanes redGreen = stepped(1), blue = stepped(2);
        shade = (redGreen >> 27) << 10 | ((redGreen >> 11) & 0x1F) << 5 | blue >> 27;
    }
    constexpr bool kBytes = sizeof(typename Bank::Pixel) == 1;
    Lanes colour;
    if constexpr (K::textured && K::shaded) {
        if constexpr (kBytes) {
            const Lanes key = Lanes(GatherEntries(tables.inverse, __m512i(shade), lanes));
            colour = Lanes(GatherEntries(tables.modulate, __m512i(key << 8 | texel), lanes));
        } else {
            colour = Lanes(GatherEntries(
                tables.shadeTable, __m512i((texel & kShadeSumMask) + (shade & kShadeSumMask)),
                lanes));
        }
    } else if constexpr (K::textured) {
        colour = texel;
    } else if constexpr (kBytes) {
        colour = Lanes(GatherEntries(tables.inverse, __m512i(shade), lanes));
    } else {
        colour = shade;
    }
    if constexpr (std::is_same_v<Bank, span_pixels::BankPixelTable>)
        colour = Lanes(GatherEntries(tables.pixels, __m512i(colour & kColour15Mask), lanes));
    return __m512i(colour);
}

// The lanes of pixels from + j whose bits are set in open (pixel p at bit 31 - p).
[[gnu::target(KALV_SHORT_SPAN_VECTORS), gnu::always_inline]] inline __mmask16
OpenLanes(std::uint32_t open, std::uint32_t from) {
    // Shifts of 0 to 31 (from is 0 or 16).
    using span_pixels::Lanes;
    const Lanes shifts = Lanes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15} + from;
    return _mm512_movepi32_mask(__m512i((Lanes{} + open) << shifts));
}

template <class Pixel>
[[gnu::target(KALV_SHORT_SPAN_VECTORS), gnu::always_inline]] inline void
StoreLanes(Pixel* dest, __m512i pixels, __mmask16 lanes) {
    if constexpr (sizeof(Pixel) == 1)
        _mm512_mask_cvtepi32_storeu_epi8(dest, lanes, pixels);
    else
        _mm512_mask_cvtepi32_storeu_epi16(dest, lanes, pixels);
}

// The pixels of a span of at most 32 from dest whose bits are set in open (pixel p at bit
// 31 - p), each as PaintSmall makes it, 16 at a time, the others left as they are.
template <class Bank, class K>
[[gnu::target(KALV_SHORT_SPAN_VECTORS), gnu::always_inline]] inline void
PaintOpen(const Bank& tables, std::uint32_t flat, typename Bank::Pixel* dest, std::uint32_t pixels,
          std::uint32_t open, const SideValues<K>& left, const SideValues<K>& right) {
    FourWords at{}, steps{};
    if constexpr (!K::flat) {
        // ShortSteps without its branches: the table's entry for no steps is 0, and a quotient
        // by one is the difference.
        at = left.word;
        steps = span_pixels::PackedStepsByReciprocal(left.word, right.word,
                                                     static_cast<std::int32_t>(pixels) - 1);
    }
    const auto paint = [&](std::uint32_t from)
        __attribute__((always_inline, target(KALV_SHORT_SPAN_VECTORS))) {
        const __mmask16 lanes = OpenLanes(open, from);
        StoreLanes(dest + from,
                   K::flat ? __m512i(span_pixels::Lanes{} + flat)
                           : PixelLanes<Bank, K>(tables, at, steps, from, lanes),
                   lanes);
    };
    paint(0);
    if ((open & 0xFFFF) != 0) paint(16);
}

// WalkSmallTriangleCovered on processors with the vector operations: each span's clear pixels
// made and stored 16 at a time through the coverage (DrawOpen), with no copy aside. flatten
// brings the line and span routines, built for these operations, into the walk.
template <class M, class Bank, std::uint32_t kKind, bool kMidOnTheRight>
[[gnu::noinline, gnu::flatten, gnu::target(KALV_SHORT_SPAN_VECTORS)]] void
WalkSmallTriangleByVectors(const COpaqueSpans frame, const NodeLook& look, const WorkVertex& top,
                           const WorkVertex& mid, const WorkVertex& bottom, std::uint32_t n,
                           std::uint32_t k) {
    using K = span_pixels::KindTraits<kKind>;
    using Pixel = typename Bank::Pixel;
    const Bank tables(look.texture);
    std::uint32_t flat = 0;
    if constexpr (K::flat) flat = tables.Finish(Bank::FlatPixel(look.colour));
    const auto line = [&](std::uint32_t i, const SideValues<K>& left, const SideValues<K>& right)
        __attribute__((target(KALV_SHORT_SPAN_VECTORS))) {
        std::int32_t leftX, rightX;
        LineEnds<M>(i, left.X(), right.X(), leftX, rightX);
        frame.DrawOpen(i, leftX, rightX,
                       [&](void* row, std::int32_t xl, std::uint32_t pixels, std::uint32_t open)
                           __attribute__((target(KALV_SHORT_SPAN_VECTORS))) {
                               PaintOpen<Bank, K>(tables, flat, static_cast<Pixel*>(row) + xl,
                                                  pixels, open, left, right);
                           });
    };
    StepSmallTriangle<M, K, kMidOnTheRight>(line, top, mid, bottom, n, k);
}
#endif

// WalkOpaqueIn for a triangle from top to bottom whose middle corner lies on the right or not.
template <class M, class Bank, std::uint32_t kKind>
void WalkTriangleIn(CSpanBuffer& buffer, const WorkVertex& top, const WorkVertex& mid,
                    const WorkVertex& bottom, bool midOnTheRight, const NodeLook& look,
                    std::uint32_t kind) {
    using Side = PackedSide<span_pixels::KindTraits<kKind>>;
    const auto n = static_cast<std::uint32_t>(bottom.y - top.y + 1);
    const auto k = static_cast<std::uint32_t>(mid.y - top.y);
    const std::int32_t boxLeft = std::min({top.x, mid.x, bottom.x});
    const std::int32_t boxRight = std::max({top.x, mid.x, bottom.x});
    if (!buffer.ReserveOpaque(n) || Hidden(buffer, top.y, n, boxLeft, boxRight)) return;
    if (boxRight - boxLeft < kSmallTriangleWidth && n <= span_pixels::kReciprocals + 1) {
        const COpaqueSpans frame(buffer, kind, top.y);
        if (frame.Direct(n, boxLeft, boxRight)) {
            const Bank tables(look.texture);
            if (midOnTheRight)
                WalkSmallTriangle<M, Bank, kKind, true>(frame, tables, look, top, mid, bottom, n,
                                                        k);
            else
                WalkSmallTriangle<M, Bank, kKind, false>(frame, tables, look, top, mid, bottom, n,
                                                         k);
            return;
        }
    }
    if (SpanBufferActive != 0 &&
        boxRight - boxLeft < kCoveredTriangleWidth<span_pixels::KindTraits<kKind>> &&
        n <= span_pixels::kReciprocals + 1) {
        const COpaqueSpans frame(buffer, kind, top.y);
#if defined(__x86_64__) && defined(__GNUC__)
        if (RasterUseSpanVectors && HasShortSpanVectors()) {
            if (midOnTheRight)
                WalkSmallTriangleByVectors<M, Bank, kKind, true>(frame, look, top, mid, bottom, n,
                                                                 k);
            else
                WalkSmallTriangleByVectors<M, Bank, kKind, false>(frame, look, top, mid, bottom, n,
                                                                  k);
            return;
        }
#endif
        if (midOnTheRight)
            WalkSmallTriangleCovered<M, Bank, kKind, true>(frame, look, top, mid, bottom, n, k);
        else
            WalkSmallTriangleCovered<M, Bank, kKind, false>(frame, look, top, mid, bottom, n, k);
        return;
    }
    LineBatch<M, Bank, kKind> batch(buffer, kind, top.y, n, boxLeft, boxRight, look);
    using Batch = decltype(batch);
    if (batch.Direct()) {
        if (midOnTheRight)
            WalkTriangleSides<M, true, true, Batch, Side>(batch, top, mid, bottom, n, k);
        else
            WalkTriangleSides<M, false, true, Batch, Side>(batch, top, mid, bottom, n, k);
    } else if (midOnTheRight) {
        WalkTriangleSides<M, true, false, Batch, Side>(batch, top, mid, bottom, n, k);
    } else {
        WalkTriangleSides<M, false, false, Batch, Side>(batch, top, mid, bottom, n, k);
    }
    batch.Draw();
}

using OpaqueWalk = void (*)(CSpanBuffer&, std::int32_t, std::uint32_t, const PolygonSides&,
                            const NodeLook&, std::uint32_t);

// The opaque kinds 0, 1, 8 and 9 by the column (kind & 1) | (kind & 8) / 4.
constexpr std::uint32_t OpaqueColumn(std::uint32_t kind) {
    return (kind & kSpanShaded) | (kind & kSpanTextured) >> 2;
}

// A member's walk of an opaque kind. A member only ever draws the kinds KindFor leaves it (a
// flat member's spans are kind 0, a shaded one's 0 or 1, a textured one's 0 or 8); the table's
// other entries take the kind without the bits the member does not carry, as KindFor does.
template <class M, class Bank, std::uint32_t kKind> constexpr OpaqueWalk WalkOf() {
    constexpr std::uint32_t kCarried =
        (M::kShaded ? kSpanShaded : 0u) | (M::kTextured ? kSpanTextured : 0u);
    return &WalkOpaqueIn<M, Bank, kKind & kCarried>;
}

template <class M, class Bank> struct OpaqueWalks {
    static constexpr OpaqueWalk kColumns[4] = {WalkOf<M, Bank, 0>(), WalkOf<M, Bank, 1>(),
                                               WalkOf<M, Bank, 8>(), WalkOf<M, Bank, 9>()};
};

using TriangleWalk = void (*)(CSpanBuffer&, const WorkVertex&, const WorkVertex&, const WorkVertex&,
                              bool, const NodeLook&, std::uint32_t);

template <class M, class Bank, std::uint32_t kKind> constexpr TriangleWalk TriangleWalkOf() {
    constexpr std::uint32_t kCarried =
        (M::kShaded ? kSpanShaded : 0u) | (M::kTextured ? kSpanTextured : 0u);
    return &WalkTriangleIn<M, Bank, kKind & kCarried>;
}

template <class M, class Bank> struct TriangleWalks {
    static constexpr TriangleWalk kColumns[4] = {
        TriangleWalkOf<M, Bank, 0>(), TriangleWalkOf<M, Bank, 1>(), TriangleWalkOf<M, Bank, 8>(),
        TriangleWalkOf<M, Bank, 9>()};
};

} // namespace

template <class M>
void DrawOpaque(CSpanBuffer& buffer, std::int32_t topLine, std::uint32_t n,
                const PolygonSides& sides, const NodeLook& look, std::uint32_t kind) {
    static constexpr const OpaqueWalk* kBanks[kRasterBankCount] = {
        OpaqueWalks<M, span_pixels::Bank8>::kColumns,
        OpaqueWalks<M, span_pixels::Bank555>::kColumns,
        OpaqueWalks<M, span_pixels::BankPixelTable>::kColumns,
    };
    kBanks[RasterBankInUse][OpaqueColumn(kind)](buffer, topLine, n, sides, look, kind);
}

template <class M>
void DrawOpaqueTriangle(CSpanBuffer& buffer, const WorkVertex* v, const NodeLook& look,
                        std::uint32_t kind) {
    TriangleCorners c;
    if (!OrderTriangle(v, c)) return;
    static constexpr const TriangleWalk* kBanks[kRasterBankCount] = {
        TriangleWalks<M, span_pixels::Bank8>::kColumns,
        TriangleWalks<M, span_pixels::Bank555>::kColumns,
        TriangleWalks<M, span_pixels::BankPixelTable>::kColumns,
    };
    kBanks[RasterBankInUse][OpaqueColumn(kind)](buffer, *c.top, *c.mid, *c.bottom, c.midOnTheRight,
                                                look, kind);
}

template void DrawOpaque<FlatMember>(CSpanBuffer&, std::int32_t, std::uint32_t, const PolygonSides&,
                                     const NodeLook&, std::uint32_t);
template void DrawOpaque<ShadedMember>(CSpanBuffer&, std::int32_t, std::uint32_t,
                                       const PolygonSides&, const NodeLook&, std::uint32_t);
template void DrawOpaque<TexturedMember>(CSpanBuffer&, std::int32_t, std::uint32_t,
                                         const PolygonSides&, const NodeLook&, std::uint32_t);
template void DrawOpaque<ShadedTexturedMember>(CSpanBuffer&, std::int32_t, std::uint32_t,
                                               const PolygonSides&, const NodeLook&, std::uint32_t);

template void DrawOpaqueTriangle<FlatMember>(CSpanBuffer&, const WorkVertex*, const NodeLook&,
                                             std::uint32_t);
template void DrawOpaqueTriangle<ShadedMember>(CSpanBuffer&, const WorkVertex*, const NodeLook&,
                                               std::uint32_t);
template void DrawOpaqueTriangle<TexturedMember>(CSpanBuffer&, const WorkVertex*, const NodeLook&,
                                                 std::uint32_t);
template void DrawOpaqueTriangle<ShadedTexturedMember>(CSpanBuffer&, const WorkVertex*,
                                                       const NodeLook&, std::uint32_t);

} // namespace polygon_edges
