// Edge setup of the polygon renderers: a triangle or a quad becomes a chain of span nodes, one
// per line from its top corner to its bottom corner, whose left and right ends are stepped
// along the polygon's edges; the chain goes to the span buffer through RasterWalkEdges.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "graphics/polygon_rasteriser.h"
#include "graphics/shade_table.h"
#include "graphics/span_buffer.h"
#include "graphics/span_pixels.h"

namespace {

// What every node of one polygon gets, besides its ends.
struct NodeLook {
    std::uint16_t colour;
    const void* texture;
};

// The members differ in what their node ends carry and in how x is stepped: the flat member
// takes x to the nearest pixel and mends a right end that ends up one pixel left of its left
// end; the others cut the fraction.
template <bool kShadedMember, bool kTexturedMember> struct Member {
    static constexpr bool kShaded = kShadedMember;
    static constexpr bool kTextured = kTexturedMember;
    static constexpr bool kFlat = !kShaded && !kTextured;
};
using FlatMember = Member<false, false>;
using ShadedMember = Member<true, false>;
using TexturedMember = Member<false, true>;
using ShadedTexturedMember = Member<true, true>;

constexpr std::int32_t kOnePixel = 0x10000;

// An 8.8 value whose integer part is the byte or the low byte of the coordinate.
constexpr std::uint16_t Fixed88(std::int32_t value) {
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) << 8);
}

template <class M> void SetEnd(SpanEnd& end, const WorkVertex& v) {
    end.x = static_cast<std::int32_t>(static_cast<std::uint32_t>(v.x) << 16);
    if constexpr (M::kShaded) {
        end.red = Fixed88(v.red);
        end.green = Fixed88(v.green);
        end.blue = Fixed88(v.blue);
    }
    if constexpr (M::kTextured) {
        end.u = Fixed88(v.u);
        end.v = Fixed88(v.v);
    }
}

// A node whose both ends are the corner.
template <class M> void SetNode(SpanNode* node, const WorkVertex& v, const NodeLook& look) {
    SetEnd<M>(node->left, v);
    node->right = node->left;
    node->colour = look.colour;
    node->texture = look.texture;
}

// A node with one end at a corner of the polygon.
template <class M, bool kLeft>
void SetMarked(SpanNode* node, const WorkVertex& v, const NodeLook& look) {
    SetEnd<M>(kLeft ? node->left : node->right, v);
    node->colour = look.colour;
    node->texture = look.texture;
}

// The stepped value of one 8.8 component: start plus i truncated steps.
struct Stepper {
    std::int32_t value;
    std::int32_t step;
    Stepper(std::uint16_t from, std::uint16_t to, std::int32_t steps)
        : value(from), step((static_cast<std::int32_t>(to) - from) / steps) {}
    std::uint16_t Next() {
        value += step;
        return static_cast<std::uint16_t>(value);
    }
};

// The running values of one side from one node's end toward another's, steps lines away: x by
// the 16.16 difference divided by the steps, truncating toward zero, and the colours and
// texture coordinates likewise.
template <class M> struct EdgeSteps {
    std::uint32_t x = 0;
    std::int32_t xStep = 0;
    Stepper red{0, 0, 1}, green{0, 0, 1}, blue{0, 0, 1}, u{0, 0, 1}, v{0, 0, 1};

    EdgeSteps(const SpanEnd& from, const SpanEnd& to, std::int32_t steps)
        : x(static_cast<std::uint32_t>(from.x)), xStep(XStep(from.x, to.x, steps)) {
        if constexpr (M::kShaded) {
            red = Stepper(from.red, to.red, steps);
            green = Stepper(from.green, to.green, steps);
            blue = Stepper(from.blue, to.blue, steps);
        }
        if constexpr (M::kTextured) {
            u = Stepper(from.u, to.u, steps);
            v = Stepper(from.v, to.v, steps);
        }
    }

    // The next line's end: the running x taken to a whole pixel (the nearest for the flat
    // member, the one left of it for the others).
    void Next(SpanEnd& end) {
        x += static_cast<std::uint32_t>(xStep);
        if constexpr (M::kFlat) {
            end.x = static_cast<std::int32_t>((x + 0x8000u) & 0xFFFF0000u);
        } else {
            end.x = static_cast<std::int32_t>(x & 0xFFFF0000u);
        }
        if constexpr (M::kShaded) {
            end.red = red.Next();
            end.green = green.Next();
            end.blue = blue.Next();
        }
        if constexpr (M::kTextured) {
            end.u = u.Next();
            end.v = v.Next();
        }
    }

    // The 64-bit quotient, taken in 32 bits where the difference fits (a far quicker division,
    // the same quotient).
    static std::int32_t XStep(std::int32_t from, std::int32_t to, std::int32_t steps) {
        const std::int64_t difference = static_cast<std::int64_t>(to) - from;
        const auto narrow = static_cast<std::int32_t>(difference);
        return narrow == difference ? narrow / steps
                                    : static_cast<std::int32_t>(difference / steps);
    }
};

// Steps one side's ends over the m nodes from a to b (both kept): x by the 16.16 difference
// divided by m - 1, truncating toward zero, each inner node taking the running sum to a whole
// pixel; the colours and texture coordinates likewise. The right side also gives the inner
// nodes b's colour and texture, and the flat member sets a right end lying one pixel left of
// its left end to the left end (its left ends are all placed by then).
template <class M, bool kLeft> void Interpolate(std::uint32_t m, SpanNode* a, SpanNode* b) {
    if (m <= 1) return;
    const auto steps = static_cast<std::int32_t>(m - 1);
    EdgeSteps<M> side(kLeft ? a->left : a->right, kLeft ? b->left : b->right, steps);
    SpanNode* node = a->next;
    for (std::uint32_t i = 1; i + 1 < m; ++i, node = node->next) {
        side.Next(kLeft ? node->left : node->right);
        if constexpr (!kLeft) {
            node->colour = b->colour;
            node->texture = b->texture;
            if constexpr (M::kFlat) {
                if (node->right.x == node->left.x - kOnePixel) node->right.x = node->left.x;
            }
        }
    }
    if constexpr (!kLeft && M::kFlat) {
        if (b->right.x == b->left.x - kOnePixel) b->right.x = b->left.x;
    }
}

template <class M> void InterpolateLeft(std::uint32_t m, SpanNode* a, SpanNode* b) {
    Interpolate<M, true>(m, a, b);
}
template <class M> void InterpolateRight(std::uint32_t m, SpanNode* a, SpanNode* b) {
    Interpolate<M, false>(m, a, b);
}

// ---- the opaque kinds' road: spans drawn as the edges are walked ----------------------------

// The corners one side of a polygon passes through, by line of the polygon (0 its top line): a
// corner set on a line that has one already takes its place, as a node set twice keeps the
// last ends it was given.
struct SideCorners {
    struct Knot {
        std::uint32_t line;
        const WorkVertex* corner;
    };
    Knot knots[4];
    std::uint32_t count = 0;

    void Set(std::uint32_t line, const WorkVertex& corner) {
        std::uint32_t i = 0;
        while (i < count && knots[i].line < line)
            ++i;
        if (i < count && knots[i].line == line) {
            knots[i].corner = &corner;
            return;
        }
        for (std::uint32_t j = count; j > i; --j)
            knots[j] = knots[j - 1];
        knots[i] = {line, &corner};
        ++count;
    }
};

// Both sides of a polygon of n lines: each from the top corner to the bottom one, and the other
// corners marked on the side they lie on, in the order the chain's nodes are given them.
struct PolygonSides {
    SideCorners left, right;
    PolygonSides(const WorkVertex& top, const WorkVertex& bottom, std::uint32_t n) {
        for (SideCorners* side : {&left, &right}) {
            side->Set(0, top);
            side->Set(n - 1, bottom);
        }
    }
    // A triangle's (n > 1): the middle corner on its side at line k, where on the top or the
    // bottom line it takes that corner's place, as Mark would place it.
    PolygonSides(const WorkVertex& top, const WorkVertex& bottom, std::uint32_t n,
                 bool midOnTheRight, std::uint32_t k, const WorkVertex& mid) {
        SideCorners& other = midOnTheRight ? left : right;
        SideCorners& marked = midOnTheRight ? right : left;
        other.knots[0] = {0, &top};
        other.knots[1] = {n - 1, &bottom};
        other.count = 2;
        if (k == 0 || k == n - 1) {
            marked.knots[0] = {0, k == 0 ? &mid : &top};
            marked.knots[1] = {n - 1, k == 0 ? &bottom : &mid};
            marked.count = 2;
        } else {
            marked.knots[0] = {0, &top};
            marked.knots[1] = {k, &mid};
            marked.knots[2] = {n - 1, &bottom};
            marked.count = 3;
        }
    }
    void Mark(bool onTheRight, std::uint32_t line, const WorkVertex& corner) {
        (onTheRight ? right : left).Set(line, corner);
    }
};

// Whether an opaque polygon of n lines from topLine draws nothing: every span lies inside the
// box of the corners, so a polygon whose box the frame has covered already needs no walk.
bool Hidden(const CSpanBuffer& buffer, std::int32_t topLine, std::uint32_t n,
            const PolygonSides& sides) {
    if (SpanBufferActive == 0) return false;
    std::int32_t left = sides.left.knots[0].corner->x, right = left;
    for (const SideCorners* side : {&sides.left, &sides.right}) {
        for (std::uint32_t k = 0; k < side->count; ++k) {
            left = std::min(left, side->knots[k].corner->x);
            right = std::max(right, side->knots[k].corner->x);
        }
    }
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

// One side of a polygon while its opaque spans are drawn inline: its running x (16.16) and the
// values the kind interpolates, packed as the span routines pack a span's (red and green in one
// word, blue in the high half of another, u and v in a third), each with its step a line. The
// steps are those of EdgeSteps; a packed low half stays between the two corners' values, so it
// never carries into the high half and every half is the component EdgeSteps gives.
template <class K> struct PackedSide {
    std::uint32_t x = 0, xStep = 0;
    std::uint32_t redGreen = 0, redGreenStep = 0;
    std::uint32_t blue = 0, blueStep = 0;
    std::uint32_t uv = 0, uvStep = 0;

    [[gnu::always_inline]] void Set(const WorkVertex& v) {
        x = static_cast<std::uint32_t>(v.x) << 16;
        if constexpr (K::shaded) {
            redGreen = PackSpanPair(Fixed88(v.red), Fixed88(v.green));
            blue = PackSpanPair(Fixed88(v.blue), 0);
        }
        if constexpr (K::textured) uv = PackSpanPair(Fixed88(v.u), Fixed88(v.v));
    }

    // The steps from the end as it stands (at a whole pixel) toward the corner, steps lines
    // away: by the reciprocal table where it holds the quotients, else by division.
    [[gnu::always_inline]] void Toward(const WorkVertex& v, std::int32_t steps) {
        // The corner's x as a node's end holds it (16.16 in 32 bits).
        const auto toX = static_cast<std::int32_t>(static_cast<std::uint32_t>(v.x) << 16);
        const std::int32_t dx = (toX >> 16) - (static_cast<std::int32_t>(x) >> 16);
        if (steps > span_pixels::kReciprocals || dx <= -32768 || dx >= 32768) {
            TowardByDivision(v, steps);
            return;
        }
        xStep = static_cast<std::uint32_t>(span_pixels::WholeStepByReciprocal(dx, steps));
        const auto step = [steps](std::uint32_t from, std::int32_t to) {
            return span_pixels::StepByReciprocal(Fixed88(to), static_cast<std::uint16_t>(from),
                                                 steps);
        };
        if constexpr (K::shaded) {
            redGreenStep = PackSpanStep(step(redGreen >> 16, v.red), step(redGreen, v.green));
            blueStep = PackSpanStep(step(blue >> 16, v.blue), 0);
        }
        if constexpr (K::textured) uvStep = PackSpanStep(step(uv >> 16, v.u), step(uv, v.v));
    }

    // Toward for long stretches and far corners, the steps as EdgeSteps divides them.
    [[gnu::noinline]] void TowardByDivision(const WorkVertex& v, std::int32_t steps) {
        SpanEnd from{}, to{};
        from.x = static_cast<std::int32_t>(x);
        Unpack(from);
        SetEnd<ShadedTexturedMember>(to, v);
        const EdgeSteps<ShadedTexturedMember> divided(from, to, steps);
        xStep = static_cast<std::uint32_t>(divided.xStep);
        const auto packed = [](const Stepper& high, const Stepper& low) {
            return PackSpanStep(static_cast<std::uint32_t>(high.step),
                                static_cast<std::uint32_t>(low.step));
        };
        if constexpr (K::shaded) {
            redGreenStep = packed(divided.red, divided.green);
            blueStep = static_cast<std::uint32_t>(divided.blue.step) << 16;
        }
        if constexpr (K::textured) uvStep = packed(divided.u, divided.v);
    }

    [[gnu::always_inline]] void Next() {
        x += xStep;
        redGreen += redGreenStep;
        blue += blueStep;
        uv += uvStep;
    }

    // The values into a node's end, for the fillers.
    [[gnu::always_inline]] void Unpack(SpanEnd& end) const {
        end.red = static_cast<std::uint16_t>(redGreen >> 16);
        end.green = static_cast<std::uint16_t>(redGreen);
        end.blue = static_cast<std::uint16_t>(blue >> 16);
        end.u = static_cast<std::uint16_t>(uv >> 16);
        end.v = static_cast<std::uint16_t>(uv);
    }
};

// The end's whole pixel from the running x: the nearest for the flat member, the one left of it
// for the others.
template <class M> std::int32_t EndX(std::uint32_t x) {
    return static_cast<std::int32_t>((M::kFlat ? x + 0x8000u : x) & 0xFFFF0000u);
}

// A side's packed red:green (low word) and u:v (high word) in one 64-bit value: a short span's
// ends travel to FillShort in registers (a structure of three words passed by value goes
// through the stack, where the callee's wide reads of the narrow stores stall).
template <class K> std::uint64_t ColourAndUv(const PackedSide<K>& side) {
    return side.redGreen | static_cast<std::uint64_t>(side.uv) << 32;
}

// Draws count (below kFillBlockLeast) pixels from dest between the two sides' values as
// SpanFiller<Bank, kKind>::Fill draws them, the steps from the reciprocal table and the
// interpolants in registers. The ends come as ColourAndUv gives them, and the blues as one
// word: the left one's high half over the right one's.
template <class Bank, std::uint32_t kKind>
[[gnu::noinline]] void FillShort(const Bank& bank, typename Bank::Pixel* __restrict dest,
                                 std::uint32_t count, std::uint64_t leftColourAndUv,
                                 std::uint64_t rightColourAndUv, std::uint32_t blues) {
    using K = span_pixels::KindTraits<kKind>;
    // The tables in registers: no pixel written can change them, which a byte store does not
    // tell the compiler.
    const Bank tables = bank;
    // A one-pixel span (n = 0) finds a reciprocal of 0: no steps.
    const auto n = static_cast<std::int32_t>(count) - 1;
    const auto step = [n](std::uint32_t to, std::uint32_t from) {
        return span_pixels::StepByReciprocal(static_cast<std::uint16_t>(to),
                                             static_cast<std::uint16_t>(from), n);
    };
    auto redGreen = static_cast<std::uint32_t>(leftColourAndUv);
    auto uv = static_cast<std::uint32_t>(leftColourAndUv >> 32);
    std::uint32_t blue = blues & 0xFFFF0000u;
    const auto rightRedGreen = static_cast<std::uint32_t>(rightColourAndUv);
    const auto rightUv = static_cast<std::uint32_t>(rightColourAndUv >> 32);
    const std::uint32_t rightBlue = blues << 16;
    std::uint32_t redGreenStep = 0, blueStep = 0, uvStep = 0;
    if constexpr (K::shaded) {
        redGreenStep =
            PackSpanStep(step(rightRedGreen >> 16, redGreen >> 16), step(rightRedGreen, redGreen));
        blueStep = PackSpanStep(step(rightBlue >> 16, blue >> 16), 0);
    }
    if constexpr (K::textured)
        uvStep = PackSpanStep(step(rightUv >> 16, uv >> 16), step(rightUv, uv));
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t texel = K::textured ? tables.texture[SpanTexelIndex(uv)] : 0;
        const std::uint32_t shade =
            K::shaded ? span_pixels::ShadeKey<Bank, K>(SpanShadeColour(redGreen, blue)) : 0;
        dest[i] = span_pixels::PaintOne<Bank, K>(tables, texel, shade, dest[i]);
        uv += uvStep;
        redGreen += redGreenStep;
        blue += blueStep;
    }
}

// Draws the n lines of an opaque polygon from topLine down, its sides through the given
// corners, as the chain road would draw them (the pool's rule included), for one bank and one
// kind, the spans drawn inline rather than through the fillers of the bank in use (the same
// routines), the sides stepped stretch by stretch: between two lines that hold a corner of
// either side both step evenly. Only the values the kind draws with are stepped.
template <class M, class Bank, std::uint32_t kKind>
void WalkOpaqueIn(CSpanBuffer& buffer, std::int32_t topLine, std::uint32_t n,
                  const PolygonSides& sides, const NodeLook& look, std::uint32_t kind) {
    using K = span_pixels::KindTraits<kKind>;
    if (!buffer.ReserveOpaque(n) || Hidden(buffer, topLine, n, sides)) return;
    const COpaqueSpans spans(buffer, kind, topLine);
    const Bank tables(look.texture);
    const std::uint32_t flat = Bank::FlatPixel(look.colour);
    PackedSide<K> left, right;
    SpanNode node{};
    node.colour = look.colour;
    node.texture = look.texture;
    const auto makeNode = [&]() __attribute__((always_inline))->const SpanNode& {
        left.Unpack(node.left);
        right.Unpack(node.right);
        return node;
    };
    // A short span is drawn here (one colour) or by FillShort, a longer one by the filler's
    // block passes.
    const auto fill = [&](void* row, std::int32_t xl, std::int32_t xr)
        __attribute__((always_inline)) {
        const auto count = static_cast<std::uint32_t>(xr - xl) + 1;
        auto* dest = static_cast<typename Bank::Pixel*>(row) + xl;
        if (count >= span_pixels::kFillBlockLeast) {
            span_pixels::SpanFiller<Bank, kKind>::Fill(row, makeNode(), xl, xr);
        } else if constexpr (K::flat) {
            const auto pixel = static_cast<typename Bank::Pixel>(tables.Finish(flat));
            for (std::uint32_t i = 0; i < count; ++i)
                dest[i] = pixel;
        } else if (count == 1) {
            // The left end's values alone, as a one-pixel span takes no steps.
            const std::uint32_t texel = K::textured ? tables.texture[SpanTexelIndex(left.uv)] : 0;
            const std::uint32_t shade =
                K::shaded
                    ? span_pixels::ShadeKey<Bank, K>(SpanShadeColour(left.redGreen, left.blue))
                    : 0;
            *dest = span_pixels::PaintOne<Bank, K>(tables, texel, shade, *dest);
        } else {
            FillShort<Bank, kKind>(tables, dest, count, ColourAndUv(left), ColourAndUv(right),
                                   (left.blue & 0xFFFF0000u) | right.blue >> 16);
        }
    };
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
        const std::int32_t leftX = EndX<M>(left.x);
        std::int32_t rightX;
        if (i == rightCorner) {
            right.Set(*rightCorners.knots[rightNext].corner);
            // The flat member's mend, which the next stretch starts from.
            if (M::kFlat && i != 0 && static_cast<std::int32_t>(right.x) == leftX - kOnePixel)
                right.x = static_cast<std::uint32_t>(leftX);
            if (++rightNext < rightCorners.count) {
                const SideCorners::Knot& knot = rightCorners.knots[rightNext];
                rightCorner = knot.line;
                right.Toward(*knot.corner, static_cast<std::int32_t>(knot.line - i));
            }
            rightX = static_cast<std::int32_t>(right.x);
        } else {
            right.Next();
            rightX = EndX<M>(right.x);
            if (M::kFlat && rightX == leftX - kOnePixel) rightX = leftX;
        }
        spans.DrawWith(i, leftX, rightX, fill, makeNode);
        if (i + 1 >= n) return;
        // The lines up to the next corner's.
        const std::uint32_t stop = std::min(leftCorner, rightCorner);
        for (++i; i < stop; ++i) {
            left.Next();
            right.Next();
            const std::int32_t x = EndX<M>(left.x);
            std::int32_t rightX = EndX<M>(right.x);
            if (M::kFlat && rightX == x - kOnePixel) rightX = x;
            spans.DrawWith(i, x, rightX, fill, makeNode);
        }
    }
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

// Draws an opaque polygon by the walk of the bank in use and the kind.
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

// The corners of least and greatest y; among equals the lowest index.
void TopAndBottom(const WorkVertex* v, std::int32_t count, std::int32_t& top,
                  std::int32_t& bottom) {
    top = bottom = 0;
    for (std::int32_t i = 1; i < count; ++i) {
        if (v[i].y < v[top].y) top = i;
        if (v[i].y > v[bottom].y) bottom = i;
    }
}

template <class M>
void Triangle(CSpanBuffer& buffer, const WorkVertex* v, const NodeLook& look, std::uint32_t kind) {
    std::int32_t t, b;
    TopAndBottom(v, 3, t, b);
    if (t == b) return; // all three on one line
    const WorkVertex& top = v[t];
    const WorkVertex& bottom = v[b];
    const WorkVertex& mid = v[3 - t - b];
    bool right = mid.x >= top.x && mid.x >= bottom.x;
    if (!right) {
        // The long edge's x on the middle corner's line.
        const double longX = top.x + static_cast<double>(top.x - bottom.x) * (mid.y - top.y) /
                                         static_cast<double>(top.y - bottom.y);
        right = mid.x >= longX;
    }
    const auto n = static_cast<std::uint32_t>(bottom.y - top.y + 1);
    const auto k = static_cast<std::uint32_t>(mid.y - top.y);
    if (CSpanBuffer::DrawsWithoutChain(kind)) {
        const PolygonSides sides(top, bottom, n, right, k, mid);
        DrawOpaque<M>(buffer, top.y, n, sides, look, kind);
        return;
    }
    SpanNode *first, *marked, *last;
    if (!buffer.TakeChain(first, marked, last, n, k)) return;
    SetNode<M>(first, top, look);
    SetNode<M>(last, bottom, look);
    if (right) {
        SetMarked<M, false>(marked, mid, look);
        InterpolateLeft<M>(n, first, last);
        if (k > 0) InterpolateRight<M>(k + 1, first, marked);
        InterpolateRight<M>(n - k, marked, last);
    } else {
        SetMarked<M, true>(marked, mid, look);
        if (k > 0) InterpolateLeft<M>(k + 1, first, marked);
        InterpolateLeft<M>(n - k, marked, last);
        InterpolateRight<M>(n, first, last);
    }
    buffer.InsertChain(top.y, first, kind);
}

template <class M>
void Quad(CSpanBuffer& buffer, const WorkVertex* corners, const NodeLook& look, std::uint32_t kind,
          bool widenSemiTransparent) {
    WorkVertex v[4] = {corners[0], corners[1], corners[2], corners[3]};
    std::int32_t t, b;
    TopAndBottom(v, 4, t, b);
    if (t == b) return;
    std::int32_t others[2], o = 0;
    for (std::int32_t i = 0; i < 4; ++i) {
        if (i != t && i != b) others[o++] = i;
    }
    WorkVertex& top = v[t];
    WorkVertex& bottom = v[b];
    // Right of the long edge: the edge's x (16.16, stepped by the integer slope) lies left.
    const std::int64_t slope = static_cast<std::int32_t>(
        (static_cast<std::int64_t>(top.x - bottom.x) * kOnePixel) / (top.y - bottom.y));
    auto rightOfLongEdge = [&](const WorkVertex& p) {
        return std::int64_t{top.x} * kOnePixel + (p.y - top.y) * slope <
               std::int64_t{p.x} * kOnePixel;
    };
    std::int32_t di = others[0], ei = others[1];
    if (v[di].y >= v[ei].y) std::swap(di, ei);
    WorkVertex& d = v[di];
    WorkVertex& e = v[ei];
    const bool dRight = rightOfLongEdge(d);
    const bool eRight = rightOfLongEdge(e);
    if (widenSemiTransparent && top.y == d.y && e.y - d.y == bottom.y - top.y) {
        // A semi-transparent rectangle's runs leave their last pixel: its right-hand corners
        // move one pixel right so that it still covers its whole width.
        ++(dRight ? d : top).x;
        ++(eRight ? e : bottom).x;
    }
    const auto n = static_cast<std::uint32_t>(bottom.y - top.y + 1);
    const auto kd = static_cast<std::uint32_t>(d.y - top.y);
    const auto ke = static_cast<std::uint32_t>(e.y - top.y);
    if (CSpanBuffer::DrawsWithoutChain(kind)) {
        PolygonSides sides(top, bottom, n);
        sides.Mark(dRight, kd, d);
        sides.Mark(eRight, ke, e);
        DrawOpaque<M>(buffer, top.y, n, sides, look, kind);
        return;
    }
    SpanNode *first, *nd, *ne, *last;
    if (!buffer.TakeChainMarked(first, nd, ne, last, n, kd, ke)) return;
    SetNode<M>(first, top, look);
    SetNode<M>(last, bottom, look);
    if (dRight) {
        SetMarked<M, false>(nd, d, look);
    } else {
        SetMarked<M, true>(nd, d, look);
    }
    if (eRight) {
        SetMarked<M, false>(ne, e, look);
    } else {
        SetMarked<M, true>(ne, e, look);
    }
    if (dRight && eRight) {
        InterpolateLeft<M>(n, first, last);
        InterpolateRight<M>(kd + 1, first, nd);
        InterpolateRight<M>(ke - kd + 1, nd, ne);
        InterpolateRight<M>(n - ke, ne, last);
    } else if (!dRight && !eRight) {
        InterpolateLeft<M>(kd + 1, first, nd);
        InterpolateLeft<M>(ke - kd + 1, nd, ne);
        InterpolateLeft<M>(n - ke, ne, last);
        InterpolateRight<M>(n, first, last);
    } else {
        SpanNode* leftNode = dRight ? ne : nd;
        SpanNode* rightNode = dRight ? nd : ne;
        const std::uint32_t kl = dRight ? ke : kd;
        const std::uint32_t kr = dRight ? kd : ke;
        InterpolateLeft<M>(kl + 1, first, leftNode);
        InterpolateLeft<M>(n - kl, leftNode, last);
        InterpolateRight<M>(kr + 1, first, rightNode);
        InterpolateRight<M>(n - kr, rightNode, last);
    }
    buffer.InsertChain(top.y, first, kind);
}

} // namespace

// ---- the members' overrides -----------------------------------------------------------------

void CSoftFlatPoly::DrawTriangle(const WorkVertex* corners) {
    if (m_buffer) Triangle<FlatMember>(*m_buffer, corners, {m_flatColour, m_texture}, m_kind);
}

void CSoftFlatPoly::DrawQuad(const WorkVertex* corners) {
    // Only the flat member widens level-edged semi-transparent quads.
    const bool widen = (defaultKind & kSpanSemiTransparent) != 0;
    if (m_buffer) Quad<FlatMember>(*m_buffer, corners, {m_flatColour, m_texture}, m_kind, widen);
}

void CSoftGouraudPoly::DrawTriangle(const WorkVertex* corners) {
    if (m_buffer) Triangle<ShadedMember>(*m_buffer, corners, {m_flatColour, m_texture}, m_kind);
}

void CSoftGouraudPoly::DrawQuad(const WorkVertex* corners) {
    if (m_buffer) Quad<ShadedMember>(*m_buffer, corners, {m_flatColour, m_texture}, m_kind, false);
}

void CSoftTexturedPoly::DrawTriangle(const WorkVertex* corners) {
    if (m_buffer) Triangle<TexturedMember>(*m_buffer, corners, {m_flatColour, m_texture}, m_kind);
}

void CSoftTexturedPoly::DrawQuad(const WorkVertex* corners) {
    if (m_buffer)
        Quad<TexturedMember>(*m_buffer, corners, {m_flatColour, m_texture}, m_kind, false);
}

void CSoftGouraudTexturedPoly::DrawTriangle(const WorkVertex* corners) {
    if (m_buffer)
        Triangle<ShadedTexturedMember>(*m_buffer, corners, {m_flatColour, m_texture}, m_kind);
}

void CSoftGouraudTexturedPoly::DrawQuad(const WorkVertex* corners) {
    if (m_buffer)
        Quad<ShadedTexturedMember>(*m_buffer, corners, {m_flatColour, m_texture}, m_kind, false);
}

// ---- the shared shade table -----------------------------------------------------------------

namespace {

std::uint16_t* g_shadeTable = nullptr;
std::int32_t g_shadeTableUsers = 0;

} // namespace

CSoftGouraudTexturedPoly::CSoftGouraudTexturedPoly(std::uint16_t kind)
    : CSoftFlatPoly(kAttrShaded | kAttrTextured, kind) {
    if (g_shadeTable == nullptr) {
        g_shadeTable = new std::uint16_t[kShadeTableEntries];
        BuildShadeTable16(g_shadeTable);
        ShadeTable16 = g_shadeTable;
    }
    ++g_shadeTableUsers;
}

CSoftGouraudTexturedPoly::~CSoftGouraudTexturedPoly() {
    // Shared by every shaded textured renderer: the last one gives it back.
    if (--g_shadeTableUsers == 0) {
        if (ShadeTable16 == g_shadeTable) ShadeTable16 = nullptr;
        delete[] g_shadeTable;
        g_shadeTable = nullptr;
    }
}
