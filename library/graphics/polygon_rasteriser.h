// The software polygon renderers: flat, shaded, textured and shaded textured, each also in a
// semi-transparent form. A renderer turns a RasterPolygon into a chain of span nodes, one per
// scan line, and hands it to the span buffer of the current drawing surface's frame; polygons
// crossing the surface's clip rectangle are clipped first and drawn as a fan of triangles.
//
// Positions are whole pixels; span ends are 16.16 with the fraction 0, colours and texture
// coordinates 8.8, each stepped from line to line by a truncating integer division, so that
// every renderer draws the same pixels for the same polygon on every machine.
#pragma once

#include <cstdint>

#include "core/point_rect.h"
#include "graphics/polygon.h"
#include "graphics/span_standalone.h"
#include "graphics/texture_hold.h"

class CRawSurface;
class CSpanBuffer;
struct SpanNode;

// A corner as the rasteriser works on it: already moved by the surface's drawing origin.
struct WorkVertex {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::int16_t u = 0;
    std::int16_t v = 0;
};

// Clipping a polygon of four corners against a rectangle leaves at most three points an edge
// (where it enters, where it leaves, and a corner of the rectangle it passes round).
constexpr std::int32_t kMaxClipPoints = 3 * kPolygonMaxVertices;

class CSoftFlatPoly : public CPolygon {
public:
    CSoftFlatPoly() : CSoftFlatPoly(0, 0) {}

    void Render() final;
    // The record drawn by this class's own Render, called directly: every polygon is drawn
    // through here, and no member draws a record otherwise.
    void Draw(RasterPolygon* record) final;
    // Rasterise three or four corners of the work copy that lie inside the clip rectangle.
    virtual void DrawTriangle(const WorkVertex* corners);
    virtual void DrawQuad(const WorkVertex* corners);
    // Clips the work copy against the clip rectangle and draws the rest as a fan of
    // triangles through DrawTriangle.
    virtual void DrawClipped();
    // Fills lines line to line + count of the current draw surface straight into its rows,
    // outside the span buffer (8-bit surfaces only): line i from leftXs[i] to rightXs[i], both
    // kept inside the row. edges and texCoords hold two records a line, left then right, for
    // the members that interpolate colours or texels (their x are taken from leftXs and
    // rightXs). The colour is vertex 0's of the own record, and so is the texture. This
    // member fills every pixel from left to right x in one colour.
    virtual void FillLines(std::int32_t line, std::int32_t count, const std::int16_t* leftXs,
                           const std::int16_t* rightXs, const EdgeRecord* edges,
                           const TexCoordRecord* texCoords);

protected:
    // What a member interpolates besides x.
    enum Attribute : std::uint32_t { kAttrShaded = 1, kAttrTextured = 2 };
    CSoftFlatPoly(std::uint32_t attributes, std::uint16_t kind);

    // The span kind of the record (its own, or the renderer's), kept to what the nodes of this
    // member carry.
    std::uint32_t KindFor(const RasterPolygon& record) const;
    // The texture of a textured member, found and held for one polygon (or kept from the last
    // one, see CTextureHold::Keep): for the rows the corners reach, or for all 256 when whole.
    bool TakeTexture(const RasterPolygon& record, bool whole = false);
    void DropTexture();
    // Ends a polygon's hold of its texture: kept for the next on the fast path, let go after
    // every polygon on the former path, as it first was.
    void KeepTexture();

    std::uint32_t m_attributes;
    // Per render: the clip rectangle, the corners, what every node gets, and the kind.
    CRect m_clip;
    WorkVertex m_work[kPolygonMaxVertices];
    std::int32_t m_count = 0;
    std::uint16_t m_flatColour = 0;
    const void* m_texture = nullptr;
    std::uint32_t m_kind = 0;
    CSpanBuffer* m_buffer = nullptr;

private:
    // What TakeTexture holds until DropTexture, or after KeepTexture until the next one.
    CTextureHold m_hold;
};

class CSoftGouraudPoly : public CSoftFlatPoly {
public:
    CSoftGouraudPoly() : CSoftFlatPoly(kAttrShaded, 1) {}
    void DrawTriangle(const WorkVertex* corners) override;
    void DrawQuad(const WorkVertex* corners) override;

protected:
    explicit CSoftGouraudPoly(std::uint16_t kind) : CSoftFlatPoly(kAttrShaded, kind) {}
};

class CSoftTexturedPoly : public CSoftFlatPoly {
public:
    CSoftTexturedPoly() : CSoftFlatPoly(kAttrTextured, 8) {}
    void DrawTriangle(const WorkVertex* corners) override;
    void DrawQuad(const WorkVertex* corners) override;

protected:
    explicit CSoftTexturedPoly(std::uint16_t kind) : CSoftFlatPoly(kAttrTextured, kind) {}
};

// Makes the shared ShadeTable16 when none exists; the last of these renderers to go frees it.
class CSoftGouraudTexturedPoly : public CSoftFlatPoly {
public:
    CSoftGouraudTexturedPoly() : CSoftGouraudTexturedPoly(9) {}
    ~CSoftGouraudTexturedPoly() override;
    void DrawTriangle(const WorkVertex* corners) override;
    void DrawQuad(const WorkVertex* corners) override;

protected:
    explicit CSoftGouraudTexturedPoly(std::uint16_t kind);
};

// The objects bound to the textured interfaces.
class CSoftTexturedPolyIf final : public CSoftTexturedPoly {};
class CSoftGouraudTexturedPolyIf final : public CSoftGouraudTexturedPoly {};

// The semi-transparent forms: the same code with another kind.
// Their line fillers blend through the average table and leave each line's right-most pixel.
class CSoftFlatPolyTrans final : public CSoftFlatPoly {
public:
    CSoftFlatPolyTrans() : CSoftFlatPoly(0, 2) {}
    void FillLines(std::int32_t line, std::int32_t count, const std::int16_t* leftXs,
                   const std::int16_t* rightXs, const EdgeRecord* edges,
                   const TexCoordRecord* texCoords) override;
};
class CSoftGouraudPolyTrans final : public CSoftGouraudPoly {
public:
    CSoftGouraudPolyTrans() : CSoftGouraudPoly(3) {}
    void FillLines(std::int32_t line, std::int32_t count, const std::int16_t* leftXs,
                   const std::int16_t* rightXs, const EdgeRecord* edges,
                   const TexCoordRecord* texCoords) override;
};
class CSoftTexturedPolyTrans final : public CSoftTexturedPoly {
public:
    CSoftTexturedPolyTrans() : CSoftTexturedPoly(10) {}
    void FillLines(std::int32_t line, std::int32_t count, const std::int16_t* leftXs,
                   const std::int16_t* rightXs, const EdgeRecord* edges,
                   const TexCoordRecord* texCoords) override;
};
class CSoftGouraudTexturedPolyTrans final : public CSoftGouraudTexturedPoly {
public:
    CSoftGouraudTexturedPolyTrans() : CSoftGouraudTexturedPoly(11) {}
    void FillLines(std::int32_t line, std::int32_t count, const std::int16_t* leftXs,
                   const std::int16_t* rightXs, const EdgeRecord* edges,
                   const TexCoordRecord* texCoords) override;
};
