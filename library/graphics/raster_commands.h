// The raster command every renderer derives from, the command records callers fill, and the
// interfaces of the non-polygon primitives (pixels, lines, tiles, sprites, images, bitmaps and
// the off-screen page switch) with their draw operations.
//
// Each interface derives virtually from CRasterCommand, so that one object can be reached as
// several of them: the shared renderer that draws nothing is every interface at once.
#pragma once

#include <cstdint>

#include "core/resource_id.h"

class CMEM;
class COffscreenPage;
class CZrleResource;

// The root of every raster object.
class CRasterCommand {
public:
    CRasterCommand() = default;
    virtual ~CRasterCommand() = default;
    CRasterCommand(const CRasterCommand&) = delete;
    CRasterCommand& operator=(const CRasterCommand&) = delete;

    virtual void Enable() { enabled = 1; }
    virtual void Disable() { enabled = 0; }

    std::int32_t enabled = 1;
    // The span kind a polygon renderer draws when a record asks for none.
    std::uint16_t defaultKind = 0;
};

// ---- command records ------------------------------------------------------------------------

// A rectangle as the port layer hands it over: size first, then position, then a word.
struct RectRecord {
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint32_t word = 0;
};

// An 8-bit colour per channel and a spare byte.
struct LineColour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t spare = 0;
};

// A flat or shaded line from (x0, y0) to (x1, y1).
struct LineRecord {
    std::int16_t x0 = 0;
    std::int16_t y0 = 0;
    std::int16_t x1 = 0;
    std::int16_t y1 = 0;
    LineColour colour0;
    LineColour colour1;
    std::uint16_t shaded = 0;
};

// A single pixel: the palette index, or the 15-bit colour when use15 is not 0.
struct PixelCommand {
    std::uint8_t index = 0;
    std::uint16_t colour15 = 0;
    std::uint32_t use15 = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
};

// A filled rectangle of one colour, drawn with the given span kind.
struct TileCommand {
    std::uint8_t index = 0;
    std::uint16_t colour15 = 0;
    std::uint32_t use15 = 0;
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint16_t kind = 0;
};

// A rectangle of a texture stretched onto a destination rectangle.
struct SpriteCommand {
    std::uint32_t words[2] = {};
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t sourceWidth = 0;
    std::int16_t sourceHeight = 0;
    std::int16_t u = 0;
    std::int16_t v = 0;
    ResourceId texture = 0;
    std::uint16_t colour15 = 0;
    std::uint16_t kind = 0;
};

// A run-length image at x, y; remap is a remap table's handle or none.
struct ImageCommand {
    std::int16_t x = 0;
    std::int16_t y = 0;
    ResourceId image = 0;
    std::uint32_t flags = 0;
    CMEM* remap = nullptr;
    std::uint16_t depth = 0;
};

// A rectangle of a bitmap resource; a width or height of 0 takes the bitmap's.
struct BitmapCommand {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::int16_t sourceX = 0;
    std::int16_t sourceY = 0;
    ResourceId bitmap = 0;
    std::uint32_t flags = 0;
};

// ---- the interfaces -------------------------------------------------------------------------
// Every draw goes into the current drawing surface.

class CPixelRenderer : public virtual CRasterCommand {
public:
    virtual void DrawPixel(const PixelCommand& command) = 0;
    virtual void DrawOwnPixel() = 0;
};

class CLineRenderer : public virtual CRasterCommand {
public:
    virtual void Draw(const LineRecord& line) = 0;
};

class CTileRenderer : public virtual CRasterCommand {
public:
    virtual void DrawTile(const TileCommand& command) = 0;
};

class CSpriteRenderer : public virtual CRasterCommand {
public:
    virtual void DrawSpriteCommand(const SpriteCommand& command) = 0;
    virtual void DrawScaledSprite(const SpriteCommand& command) = 0;
};

// Run-length images: the renderer's own command, a command naming the image by id, or a
// command with the image itself (a list frame or a font glyph).
class CImageRenderer : public virtual CRasterCommand {
public:
    virtual void DrawSelf() = 0;
    virtual std::int32_t Draw(const ImageCommand& command) = 0;
    virtual std::int32_t DrawResource(const ImageCommand& command, CZrleResource* image) = 0;
};

class CBitmapImageRenderer : public virtual CRasterCommand {
public:
    virtual void DrawBitmapResource(const BitmapCommand& command) = 0;
};

// Switches drawing into the off-screen page and back to the screen.
class CRenderPageSwitch : public virtual CRasterCommand {
public:
    virtual void BeginPage(COffscreenPage* page) = 0;
    virtual void EndPage(COffscreenPage* page) = 0;
};
