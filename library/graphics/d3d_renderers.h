// The Direct3D renderers: polygons, lines, pixels, tiles, sprites, images and the off-screen
// page become transformed-and-lit vertices and instruction records in the driver's execute
// buffers. They take the software renderers' records, obey the current surface's draw offset
// and clip rectangle, and draw nothing while no execute buffer is published (outside a
// surface's pixel lock).
#pragma once

#include <cstdint>

#include "core/point_rect.h"
#include "graphics/d3d_execute_buffer.h"
#include "graphics/polygon.h"
#include "graphics/raster_commands.h"

class CD3DDriver;

// The primary driver when it is the Direct3D driver, else null.
CD3DDriver* PrimaryDirect3D();

// The vertex colour of a 15-bit colour with the alpha.
std::uint32_t D3DColour15(std::uint16_t colour, std::uint32_t alpha);

// ---- polygons -------------------------------------------------------------------------------

// One object serves the opaque and the semi-transparent interface of its kind: the record's
// span kind decides texture (bit 3) and transparency (bit 1). Quads arrive in outline order;
// a quad in the console order (its second and fourth edges crossing) is turned into outline
// order first, as the software renderers do.
class CD3DPolygon : public CPolygon, public CD3DPrimitive {
public:
    void Render() override;
    std::int32_t SetVertices(std::int32_t count, const PolygonPoint* points,
                             std::uint32_t colour) override;
    void Build(void* vertices, void* instructions, std::uint32_t firstVertex) override;
    ResourceId GetTexture() override { return m_textureId; }
    // Cuts the record (moved by the draw offset) to the clip rectangle and appends what is
    // left as single triangles.
    void Clip(const RasterVertex* vertices, std::int32_t count);

    // The clip rectangle of the draw.
    RectRecord clip;

protected:
    explicit CD3DPolygon(bool shaded) : m_shaded(shaded) {}

private:
    // Appends the own record to the buffer the span kind names.
    void Append();
    // The texture's size in texels recorded for the texture id: 256 when there is none.
    void TextureSize(float& width, float& height) const;

    bool m_shaded;
    ResourceId m_textureId = 0;
    LineColour m_flat; // vertex 0's colour of the caller's record
    CD3DDriver* m_driver = nullptr;
};

class CD3DFlatPoly : public CD3DPolygon {
public:
    CD3DFlatPoly() : CD3DPolygon(false) {}
};
// A record that names no span kind is drawn as the renderer's own opaque kind.
class CD3DTexturedPoly final : public CD3DFlatPoly {
public:
    CD3DTexturedPoly() { defaultKind = 0x8; }
};
class CD3DGouraudPoly : public CD3DPolygon {
public:
    CD3DGouraudPoly() : CD3DPolygon(true) { defaultKind = 0x1; }
};
class CD3DGouraudTexturedPoly final : public CD3DGouraudPoly {
public:
    CD3DGouraudTexturedPoly() { defaultKind = 0x9; }
};

// A clipped polygon's corner: position, colour and texel position.
struct ClipVertex {
    std::int32_t x = 0, y = 0;
    std::int32_t red = 0, green = 0, blue = 0;
    std::int32_t u = 0, v = 0;
};
// Liang-Barsky clipping of the outline against the closed rectangle [left, right] x [top,
// bottom]; corners of the rectangle inside the outline take the outline's values on their
// scan line. Answers the number of corners written (at most 12).
std::int32_t ClipOutline(const ClipVertex* in, std::int32_t count, std::int32_t left,
                         std::int32_t top, std::int32_t right, std::int32_t bottom,
                         ClipVertex* out);

// ---- lines and pixels -----------------------------------------------------------------------

// Flat and shaded lines: both line interfaces.
class CD3DLine final : public CLineRenderer, public CD3DPrimitive {
public:
    void Draw(const LineRecord& line) override;
    void Build(void* vertices, void* instructions, std::uint32_t firstVertex) override;

    LineRecord own;
};

class CD3DPixel final : public CPixelRenderer, public CD3DPrimitive {
public:
    void DrawPixel(const PixelCommand& command) override;
    void DrawOwnPixel() override;
    void Build(void* vertices, void* instructions, std::uint32_t firstVertex) override;

    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint16_t colour = 0; // 15 bits
};

// ---- rectangles -----------------------------------------------------------------------------

// A quad of two triangles at (x, y) of width and height, with texel corners u0..u1, v0..v1.
class CD3DQuad : public CD3DPrimitive {
public:
    CD3DQuad();
    void Build(void* vertices, void* instructions, std::uint32_t firstVertex) override;
    ResourceId GetTexture() override { return texture; }

    float x = 0, y = 0, width = 0, height = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    ResourceId texture = 0;
    std::uint32_t colour = 0; // with its alpha
};

class CD3DTile final : public CTileRenderer {
public:
    void DrawTile(const TileCommand& command) override;
    CD3DQuad quad;
};

class CD3DSprite final : public CSpriteRenderer {
public:
    void DrawSpriteCommand(const SpriteCommand& command) override;
    void DrawScaledSprite(const SpriteCommand& command) override { DrawSpriteCommand(command); }
    CD3DQuad quad;
};

// Run-length images (glyphs, pointer frames, list frames) drawn from their textures.
class CD3DImage final : public CImageRenderer {
public:
    void DrawSelf() override { Draw(command); }
    std::int32_t Draw(const ImageCommand& command) override;
    // Answers 1 when a quad was appended.
    std::int32_t DrawResource(const ImageCommand& command, CZrleResource* image) override;

    ImageCommand command;
    CD3DQuad quad;
};

// The off-screen page drawn through the page's own Direct3D bitmap.
class CD3DRenderPage final : public CRenderPageSwitch {
public:
    void BeginPage(COffscreenPage* page) override;
    void EndPage(COffscreenPage* page) override;
};
