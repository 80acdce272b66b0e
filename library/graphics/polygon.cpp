// The polygon interface's own record, its draw operations and the bounding box.
#include "graphics/polygon.h"

#include <algorithm>

// Keeps one polygon record inside the object and lets a caller draw either that one or a record of
// its own. Both draw calls only set the current pointer and leave the drawing to the derived
// class's Render. SetVertices fills the own record and finishes with CalcBounds, so the box
// matches the new points.
void CPolygon::Draw(RasterPolygon* record) {
    current = record;
    Render();
}

void CPolygon::DrawSelf() {
    current = &own;
    Render();
}

std::int32_t CPolygon::SetVertices(std::int32_t count, const PolygonPoint* points,
                                   std::uint32_t colour) {
    // A negative count takes no points and 7 takes four; vertices beyond those taken keep their
    // earlier positions.
    const std::int32_t taken = std::clamp(count, 0, kPolygonMaxVertices);
    for (std::int32_t i = 0; i < taken; ++i) {
        own.vertices[i].x = points[i].x;
        own.vertices[i].y = points[i].y;
    }
    own.vertices[0].red = static_cast<std::uint8_t>(colour >> 16);
    own.vertices[0].green = static_cast<std::uint8_t>(colour >> 8);
    own.vertices[0].blue = static_cast<std::uint8_t>(colour);
    // Stored as given, not as taken, so code reading the count has to bound it itself, as
    // ContainsPoint and CalcBounds do.
    own.count = static_cast<std::int16_t>(count);
    return CalcBounds(own);
}

bool CPolygon::ContainsPoint(PolygonPoint point) const {
    const std::int32_t count = std::min<std::int32_t>(own.count, kPolygonMaxVertices);
    if (count <= 0) return false;
    const std::int32_t px = point.x, py = point.y;
    std::int32_t winding = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const RasterVertex& from = own.vertices[i];
        const RasterVertex& to = own.vertices[(i + 1) % count];
        // The strict comparison gives a vertex on the line to one side only, so two edges meeting
        // there are not both counted by mistake. Level edges drop out below, which keeps the
        // division from meeting zero.
        const bool fromAbove = from.y < py;
        if (fromAbove == (to.y < py)) continue;
        bool crosses;
        if (from.x >= px && to.x >= px) {
            crosses = true;
        } else if (from.x < px && to.x < px) {
            crosses = false;
        } else {
            // From (0, 0) to (10, 10) with py 4: 10 + 10 * 6 / -10 = 4.
            const std::int32_t x = to.x + (to.x - from.x) * (to.y - py) / (from.y - to.y);
            crosses = x >= px;
        }
        if (crosses) winding += fromAbove ? 1 : -1;
    }
    return winding != 0;
}

std::int32_t CPolygon::CalcBounds(RasterPolygon& record) {
    // Vertices 0 and 1 are taken whatever the count says; a count past four reads no further.
    const std::int32_t count = std::clamp<std::int32_t>(record.count, 2, kPolygonMaxVertices);
    std::int32_t minX = record.vertices[0].x, maxX = minX;
    std::int32_t minY = record.vertices[0].y, maxY = minY;
    for (std::int32_t i = 1; i < count; ++i) {
        minX = std::min<std::int32_t>(minX, record.vertices[i].x);
        maxX = std::max<std::int32_t>(maxX, record.vertices[i].x);
        minY = std::min<std::int32_t>(minY, record.vertices[i].y);
        maxY = std::max<std::int32_t>(maxY, record.vertices[i].y);
    }
    // Both border pixels count: x from 10 to 19 is 10 wide.
    record.width = static_cast<std::int16_t>(maxX - minX + 1);
    record.height = static_cast<std::int16_t>(maxY - minY + 1);
    record.minX = static_cast<std::int16_t>(minX);
    record.minY = static_cast<std::int16_t>(minY);
    return minY;
}

std::uint16_t CPolygon::SetTexCoord(RasterPolygon& record, std::int32_t vertex,
                                    std::uint32_t packed) {
    const auto low = static_cast<std::uint16_t>(packed & 0xFFFF);
    if (vertex < 0 || vertex >= kPolygonMaxVertices) return low;
    record.vertices[vertex].u = static_cast<std::int16_t>(low);
    // 0x00200010 gives u 16 and v 32.
    record.vertices[vertex].v = static_cast<std::int16_t>(packed >> 16);
    return low;
}
