// The software renderers of rectangles and pixels: tiles (filled rectangles), sprites and
// particles (textured rectangles), the scaled sprite drawn straight into an 8-bit surface, and
// single pixels. Tile and sprite rows become span nodes in the current frame's span buffer, so
// that during the 3D scene they hide and are hidden exactly like polygons; pixels and the
// scaled sprite are written into the rows directly.
#pragma once

#include <cstdint>

#include "graphics/raster_commands.h"
#include "graphics/span_kind.h"
#include "graphics/texture_hold.h"

// Single pixels. The clip rectangle's last column and last row are never written.
class CSoftPixel final : public CPixelRenderer {
public:
    void DrawPixel(const PixelCommand& command) override;
    // Draws the renderer's own command.
    void DrawOwnPixel() override;

    PixelCommand own;
};

// Filled rectangles of one palette colour, in the span kind the command names.
class CSoftTile final : public CTileRenderer {
public:
    void DrawTile(const TileCommand& command) override;
};

// A rectangle of a 256 x 256 texture resource stretched onto the destination rectangle; texel
// 0 is left out. The sprite renderer draws opaque texels, the particle renderer blends them.
class CSoftSprite : public CSpriteRenderer {
public:
    CSoftSprite() : CSoftSprite(kSpanTextured | kSpanKeyed) {}
    void DrawSpriteCommand(const SpriteCommand& command) override;
    // Straight into an 8-bit surface from a texture of 32-bit texels; other surfaces get
    // nothing.
    void DrawScaledSprite(const SpriteCommand& command) override;

protected:
    explicit CSoftSprite(std::uint16_t kind) { defaultKind = kind; }

private:
    CTextureHold m_hold;
};

// The pixel part of a sprite, without a texture resource: the command's source window of texels
// (256 x 256 of the surface's pixel size) spread over its rectangle in the span kind given, as
// DrawSpriteCommand draws it once it holds the texture.
void DrawSpriteTexels(const SpriteCommand& command, std::uint16_t kind, const void* texels);

class CSoftSprite2 final : public CSoftSprite {
public:
    CSoftSprite2() : CSoftSprite(kSpanTextured | kSpanKeyed | kSpanSemiTransparent) {}
};

// The scaled sprite as a renderer of its own: both draws are the scaled one.
class CSoftScaledSprite final : public CSoftSprite {
public:
    void DrawSpriteCommand(const SpriteCommand& command) override { DrawScaledSprite(command); }
};
