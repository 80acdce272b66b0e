// Edge setup of the polygon renderers: a triangle or a quad becomes a chain of span nodes, one
// per line from its top corner to its bottom corner, whose left and right ends are stepped
// along the polygon's edges; the chain goes to the span buffer through RasterWalkEdges. The
// opaque kinds on the fast path skip the chain: their spans are drawn as the edges are walked
// (polygon_walk.cpp).
#include <algorithm>
#include <cstdint>
#include <utility>

#include "graphics/polygon_edges.h"
#include "graphics/polygon_rasteriser.h"
#include "graphics/shade_table.h"
#include "graphics/span_buffer.h"

namespace {

using namespace polygon_edges;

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

template <class M>
void Triangle(CSpanBuffer& buffer, const WorkVertex* v, const NodeLook& look, std::uint32_t kind) {
    if (CSpanBuffer::DrawsWithoutChain(kind)) {
        DrawOpaqueTriangle<M>(buffer, v, look, kind);
        return;
    }
    TriangleCorners corners;
    if (!OrderTriangle(v, corners)) return;
    const WorkVertex& top = *corners.top;
    const WorkVertex& mid = *corners.mid;
    const WorkVertex& bottom = *corners.bottom;
    const bool right = corners.midOnTheRight;
    const auto n = static_cast<std::uint32_t>(bottom.y - top.y + 1);
    const auto k = static_cast<std::uint32_t>(mid.y - top.y);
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
        BuiltShadeTable16 = g_shadeTable;
    }
    ++g_shadeTableUsers;
}

CSoftGouraudTexturedPoly::~CSoftGouraudTexturedPoly() {
    // Shared by every shaded textured renderer: the last one gives it back.
    if (--g_shadeTableUsers == 0) {
        if (ShadeTable16 == g_shadeTable) ShadeTable16 = nullptr;
        BuiltShadeTable16 = nullptr;
        delete[] g_shadeTable;
        g_shadeTable = nullptr;
    }
}
