// The polygon renderers' clipper: the outline is clipped against the clip rectangle edge by
// edge with parametric line clipping, which also puts in the rectangle's corners where the
// outline passes round them; every new point takes its colour and texture coordinates from
// the polygon, and the result is drawn as a fan of triangles.
#include <algorithm>
#include <cstdint>

#include "graphics/polygon_rasteriser.h"

namespace {

// An edge parallel to an axis never reaches the boundaries across it.
constexpr double kNever = 1e200;

// One point of the clipped outline and where it came from.
struct ClipPoint {
    enum From { kCorner, kEdge, kVertex } from;
    std::int32_t x;
    std::int32_t y;
    std::int32_t edge; // the polygon edge (kEdge) or vertex (kVertex)
};

struct Rectangle {
    std::int32_t left, top, right, bottom; // all inside
};

// a + (b - a) * (p - pa) / (pb - pa), with p held between pa and pb and the division
// truncating toward zero; a when the two positions are the same.
std::int32_t Between(std::int32_t a, std::int32_t b, std::int32_t p, std::int32_t pa,
                     std::int32_t pb) {
    if (pa == pb) return a;
    p = std::clamp(p, std::min(pa, pb), std::max(pa, pb));
    return a + static_cast<std::int32_t>(std::int64_t{b - a} * (p - pa) / (pb - pa));
}

// The attributes of a point on the segment from a to b, by its x, or by its y when the
// segment is vertical.
WorkVertex OnSegment(const WorkVertex& a, const WorkVertex& b, std::int32_t x, std::int32_t y) {
    const bool byX = a.x != b.x;
    const std::int32_t p = byX ? x : y, pa = byX ? a.x : a.y, pb = byX ? b.x : b.y;
    WorkVertex out;
    out.x = x;
    out.y = y;
    out.red = static_cast<std::uint8_t>(Between(a.red, b.red, p, pa, pb));
    out.green = static_cast<std::uint8_t>(Between(a.green, b.green, p, pa, pb));
    out.blue = static_cast<std::uint8_t>(Between(a.blue, b.blue, p, pa, pb));
    out.u = static_cast<std::int16_t>(Between(a.u, b.u, p, pa, pb));
    out.v = static_cast<std::int16_t>(Between(a.v, b.v, p, pa, pb));
    return out;
}

// A corner of the rectangle inside the polygon: the attributes where the polygon's outline
// crosses the corner's line, leftmost and rightmost, then across between the two by x.
WorkVertex AtCorner(const WorkVertex* v, std::int32_t count, std::int32_t x, std::int32_t y) {
    std::int32_t minY = v[0].y, maxY = v[0].y;
    for (std::int32_t i = 1; i < count; ++i) {
        minY = std::min(minY, v[i].y);
        maxY = std::max(maxY, v[i].y);
    }
    const std::int32_t line = std::clamp(y, minY, maxY);
    bool found = false;
    WorkVertex leftmost = v[0], rightmost = v[0];
    auto consider = [&](const WorkVertex& p) {
        if (!found || p.x < leftmost.x) leftmost = p;
        if (!found || p.x > rightmost.x) rightmost = p;
        found = true;
    };
    for (std::int32_t i = 0; i < count; ++i) {
        const WorkVertex& a = v[i];
        const WorkVertex& b = v[(i + 1) % count];
        if (line < std::min(a.y, b.y) || line > std::max(a.y, b.y)) continue;
        if (a.y == b.y) {
            consider(a);
            consider(b);
            continue;
        }
        // Along the edge by y, which every edge that is not level resolves.
        WorkVertex p;
        p.x = Between(a.x, b.x, line, a.y, b.y);
        p.y = line;
        p.red = static_cast<std::uint8_t>(Between(a.red, b.red, line, a.y, b.y));
        p.green = static_cast<std::uint8_t>(Between(a.green, b.green, line, a.y, b.y));
        p.blue = static_cast<std::uint8_t>(Between(a.blue, b.blue, line, a.y, b.y));
        p.u = static_cast<std::int16_t>(Between(a.u, b.u, line, a.y, b.y));
        p.v = static_cast<std::int16_t>(Between(a.v, b.v, line, a.y, b.y));
        consider(p);
    }
    WorkVertex out = OnSegment(leftmost, rightmost, x, line);
    if (leftmost.x == rightmost.x) out = leftmost;
    out.x = x;
    out.y = y;
    return out;
}

// Parametric (Liang-Barsky) clipping of the closed outline; at most three points an edge.
std::int32_t ClipOutline(const WorkVertex* v, std::int32_t count, const Rectangle& r,
                         ClipPoint* out) {
    std::int32_t n = 0;
    auto corner = [&](double x, double y) {
        out[n++] = {ClipPoint::kCorner, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                    -1};
    };
    const double xMin = r.left, xMax = r.right, yMin = r.top, yMax = r.bottom;
    for (std::int32_t i = 0; i < count; ++i) {
        const WorkVertex& a = v[i];
        const std::int32_t next = (i + 1) % count;
        const WorkVertex& b = v[next];
        auto edge = [&](double x, double y) {
            // Truncated; a rounding error on a corner must not put the point outside.
            out[n++] = {ClipPoint::kEdge, std::clamp(static_cast<std::int32_t>(x), r.left, r.right),
                        std::clamp(static_cast<std::int32_t>(y), r.top, r.bottom), i};
        };
        const double x1 = a.x, y1 = a.y;
        const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
        double xIn, xOut, yIn, yOut;
        if (dx > 0 || (dx == 0 && x1 > xMax)) {
            xIn = xMin;
            xOut = xMax;
        } else {
            xIn = xMax;
            xOut = xMin;
        }
        if (dy > 0 || (dy == 0 && y1 > yMax)) {
            yIn = yMin;
            yOut = yMax;
        } else {
            yIn = yMax;
            yOut = yMin;
        }
        const double tOutX =
            dx != 0 ? (xOut - x1) / dx : (xMin <= x1 && x1 <= xMax ? kNever : -kNever);
        const double tOutY =
            dy != 0 ? (yOut - y1) / dy : (yMin <= y1 && y1 <= yMax ? kNever : -kNever);
        const double tOut1 = std::min(tOutX, tOutY);
        const double tOut2 = std::max(tOutX, tOutY);
        if (tOut2 <= 0) continue;
        const double tInX = dx != 0 ? (xIn - x1) / dx : -kNever;
        const double tInY = dy != 0 ? (yIn - y1) / dy : -kNever;
        const double tIn2 = std::max(tInX, tInY);
        if (tOut1 < tIn2) {
            // No part inside: the edge passes a corner region, whose corner joins the outline.
            if (0 < tOut1 && tOut1 <= 1) {
                if (tInX < tInY) {
                    corner(xOut, yIn);
                } else {
                    corner(xIn, yOut);
                }
            }
        } else if (0 < tOut1 && tIn2 <= 1) {
            if (0 < tIn2) {
                if (tInX > tInY) {
                    edge(xIn, y1 + tInX * dy);
                } else {
                    edge(x1 + tInY * dx, yIn);
                }
            }
            if (tOut1 < 1) {
                if (tOutX < tOutY) {
                    edge(xOut, y1 + tOutX * dy);
                } else {
                    edge(x1 + tOutY * dx, yOut);
                }
            } else {
                out[n++] = {ClipPoint::kVertex, b.x, b.y, next};
            }
        }
        if (0 < tOut2 && tOut2 <= 1) corner(xOut, yOut);
    }
    return n;
}

} // namespace

void CSoftFlatPoly::DrawClipped() {
    const std::int32_t count = std::clamp(m_count, 0, kPolygonMaxVertices);
    if (count < 3 || m_clip.width <= 0 || m_clip.height <= 0) return;
    const Rectangle r{m_clip.x, m_clip.y, m_clip.x + m_clip.width - 1,
                      m_clip.y + m_clip.height - 1};
    const WorkVertex* v = m_work;
    ClipPoint points[kMaxClipPoints];
    const std::int32_t made = ClipOutline(v, count, r, points);

    // A corner point lying on a straight run of the rectangle's side adds nothing; nor does a
    // point repeating the one before it.
    auto isCorner = [&](const ClipPoint& p) {
        return (p.x == r.left || p.x == r.right) && (p.y == r.top || p.y == r.bottom);
    };
    WorkVertex kept[kMaxClipPoints];
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < made; ++i) {
        const ClipPoint& p = points[i];
        const ClipPoint& before = points[(i + made - 1) % made];
        const ClipPoint& after = points[(i + 1) % made];
        if (isCorner(p) &&
            ((before.x == p.x && after.x == p.x) || (before.y == p.y && after.y == p.y))) {
            continue;
        }
        if (n > 0 && kept[n - 1].x == p.x && kept[n - 1].y == p.y) continue;
        switch (p.from) {
        case ClipPoint::kVertex:
            kept[n] = v[p.edge];
            break;
        case ClipPoint::kEdge:
            kept[n] = OnSegment(v[p.edge], v[(p.edge + 1) % count], p.x, p.y);
            break;
        case ClipPoint::kCorner:
            kept[n] = AtCorner(v, count, p.x, p.y);
            break;
        }
        ++n;
    }
    while (n > 1 && kept[n - 1].x == kept[0].x && kept[n - 1].y == kept[0].y)
        --n;
    if (n < 3) return;
    for (std::int32_t i = 1; i + 1 < n; ++i) {
        const WorkVertex triangle[3] = {kept[0], kept[i], kept[i + 1]};
        DrawTriangle(triangle);
    }
}
