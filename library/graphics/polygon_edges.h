// What the polygon renderers' two roads share: the members' traits, the corner values as span
// ends and their steps along an edge, the corners each side passes through, and the inline walk
// that draws an opaque polygon's spans as its edges are stepped (polygon_walk.cpp).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "graphics/polygon_rasteriser.h"
#include "graphics/raster_state.h"

class CSpanBuffer;

namespace polygon_edges {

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
    void Mark(bool onTheRight, std::uint32_t line, const WorkVertex& corner) {
        (onTheRight ? right : left).Set(line, corner);
    }
};

// The corners of least and greatest y; among equals the lowest index.
inline void TopAndBottom(const WorkVertex* v, std::int32_t count, std::int32_t& top,
                         std::int32_t& bottom) {
    top = bottom = 0;
    for (std::int32_t i = 1; i < count; ++i) {
        if (v[i].y < v[top].y) top = i;
        if (v[i].y > v[bottom].y) bottom = i;
    }
}

// A triangle's corners from top to bottom, and whether the middle one lies right of the long
// edge from the top corner to the bottom one (or on it).
struct TriangleCorners {
    const WorkVertex* top;
    const WorkVertex* mid;
    const WorkVertex* bottom;
    bool midOnTheRight;
};

// The corners of a triangle in that order; false when all three lie on one line (nothing to
// draw). The middle corner lies right when its x is not less than the long edge's on its line,
// top.x + (top.x - bottom.x) * (mid.y - top.y) / (top.y - bottom.y): compared multiplied out
// by the negative divisor, so exactly (a quotient that is not whole lies at least 1 / 65536
// from a whole number, which is why a division of doubles finds the same side).
inline bool OrderTriangle(const WorkVertex* v, TriangleCorners& corners) {
    std::int32_t t, b;
    TopAndBottom(v, 3, t, b);
    if (t == b) return false;
    const WorkVertex& top = v[t];
    const WorkVertex& bottom = v[b];
    const WorkVertex& mid = v[3 - t - b];
    const bool right = (mid.x >= top.x && mid.x >= bottom.x) ||
                       std::int64_t{mid.x - top.x} * (top.y - bottom.y) <=
                           std::int64_t{top.x - bottom.x} * (mid.y - top.y);
    corners = {&top, &mid, &bottom, right};
    return true;
}

// Draws an opaque polygon of n lines from topLine (relative to the drawing origin) by the walk
// of the bank in use and the kind, as the chain road would draw it (the pool's rule included).
template <class M>
void DrawOpaque(CSpanBuffer& buffer, std::int32_t topLine, std::uint32_t n,
                const PolygonSides& sides, const NodeLook& look, std::uint32_t kind);

// The same for a triangle, its three corners as the renderer gives them.
template <class M>
void DrawOpaqueTriangle(CSpanBuffer& buffer, const WorkVertex* corners, const NodeLook& look,
                        std::uint32_t kind);

} // namespace polygon_edges
