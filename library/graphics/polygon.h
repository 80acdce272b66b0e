// RasterPolygon, the record in which every polygon reaches a renderer, and CPolygon, the
// polygon interface: it carries a record of its own and draws either a caller's record or that
// one.
#pragma once

#include <cstdint>

#include "graphics/raster_commands.h"

class CMEM;

// One corner: screen position, colour (0 to 255 a channel) and texel position in a 256 x 256
// texture.
struct RasterVertex {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t spare = 0;
    std::int16_t u = 0;
    std::int16_t v = 0;
};

// A corner's colour in 15 bits: the upper five bits of each component, red in bits 10 to 14.
constexpr std::uint16_t VertexColour15(const RasterVertex& v) {
    return static_cast<std::uint16_t>(((v.red >> 3) << 10) | ((v.green >> 3) << 5) | (v.blue >> 3));
}

constexpr std::int32_t kPolygonMaxVertices = 4;

// Quads come in the console order: for an upright quad 0 top left, 1 top right, 2 bottom left,
// 3 bottom right, so that 0-1-3-2 is the outline.
struct RasterPolygon {
    RasterVertex vertices[kPolygonMaxVertices];
    // The bounding box, as CalcBounds leaves it.
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::int16_t minX = 0;
    std::int16_t minY = 0;
    // A texture resource, or, with id 0, a drawing surface used as the texture.
    ResourceId textureId = 0;
    CMEM* textureHandle = nullptr;
    std::int16_t count = 3;
    std::uint8_t spare = 0;
    // SpanKind in the low four bits; 0 draws the renderer's own kind.
    std::uint8_t kind = 0;
};

// A point of a polygon outline as SetVertices takes it.
struct PolygonPoint {
    std::int16_t x = 0;
    std::int16_t y = 0;
};

// A screen point of two signed 16-bit coordinates, x then y (packed in a word as x | y << 16).
// Renderers copy vertex positions and texel pairs with CopyFrom.
struct ScreenPoint {
    std::int16_t x = 0;
    std::int16_t y = 0;

    // Copies x and y of the source into the destination; answers the destination.
    static ScreenPoint& CopyFrom(ScreenPoint& destination, const ScreenPoint& source) {
        destination.x = source.x;
        destination.y = source.y;
        return destination;
    }
};

class CPolygon : public virtual CRasterCommand {
public:
    CPolygon() = default;

    // Draws the record the current record pointer names.
    virtual void Render() = 0;
    // The operation callers draw through: the caller's record becomes current and is drawn.
    virtual void Draw(RasterPolygon* record);
    // Draws the polygon's own record.
    virtual void DrawSelf();
    // Fills the own record: count points and, into vertex 0, the colour 0x00RRGGBB; the box
    // is computed again. Answers the smallest y. At most four points are taken.
    virtual std::int32_t SetVertices(std::int32_t count, const PolygonPoint* points,
                                     std::uint32_t colour);

    // Whether the point lies inside the own record's outline by its winding number: each edge
    // crossing the point's line at or right of the point counts +1 going down and -1 going up.
    // A vertex on the point's line counts as below it. A count below 1 holds no point.
    bool ContainsPoint(PolygonPoint point) const;

    // The box of vertices 0 to count - 1 (vertices 0 and 1 always, never more than four) into
    // the record; answers the smallest y. Only x and y are read.
    static std::int32_t CalcBounds(RasterPolygon& record);

    // Texel setters of the clippers' fan triangles: the packed word's low 16 bits become u and
    // its high 16 bits v of the vertex; they answer the low half. A vertex index outside the
    // record changes nothing.
    static std::uint16_t SetTexCoord(RasterPolygon& record, std::int32_t vertex,
                                     std::uint32_t packed);
    static std::uint16_t SetTexCoord0(RasterPolygon& record, std::uint32_t packed) {
        return SetTexCoord(record, 0, packed);
    }
    static std::uint16_t SetTexCoord1(RasterPolygon& record, std::uint32_t packed) {
        return SetTexCoord(record, 1, packed);
    }
    static std::uint16_t SetTexCoord2(RasterPolygon& record, std::uint32_t packed) {
        return SetTexCoord(record, 2, packed);
    }

    RasterPolygon own;
    RasterPolygon* current = nullptr;
    std::uint16_t maxVertices = kPolygonMaxVertices;
};
