// The raster commands that draw straight into the current drawing surface's rows outside the
// span buffer: the surface-update command, the outline and filled circles, and font text drawn
// glyph by glyph through the image interface. Each reports what it changes through the
// surface's UpdateRect.
#pragma once

#include <cstdint>

#include "core/point_rect.h"
#include "graphics/raster_commands.h"

class CMEM;
class CZrleResource;

// Reports the surface's clip rectangle, cut to the limits as a film frame is, as changed; an
// armed command disarms itself, one not armed does nothing.
class CSurfaceUpdateCommand : public CRasterCommand {
public:
    virtual std::int32_t Draw();

    std::int16_t width = 0;
    std::int16_t height = 0;
    std::int32_t armed = 0;
};

// A circle of palette index bytes (8-bit surfaces only; on others nothing is drawn). A point is
// inside the clip rectangle when clip x <= x < clip x + width - 1 and likewise for y. Draw
// places the circle at the centre plus the draw offset: with both corners of its square inside,
// DrawUnclipped; with one, DrawClipped; with neither, nothing. The square cut to the clip
// rectangle is reported changed.
class CCircleCommand : public CRasterCommand {
public:
    virtual std::int32_t Draw();
    // The outline; the filled form fills the runs between the outline's mirrored points.
    virtual void DrawUnclipped();
    virtual void DrawClipped();

    std::uint8_t index = 0;
    std::uint16_t colour15 = 0;
    std::uint32_t use15 = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t radius = 0;
    // The surface's clip rectangle, copied by Draw for the drawing operations.
    CRect clip;

protected:
    // The centre in surface coordinates and the colour byte, set by Draw.
    std::int32_t m_cx = 0;
    std::int32_t m_cy = 0;
    std::uint8_t m_colour = 0;
};

class CFilledCircleCommand : public CCircleCommand {
public:
    void DrawUnclipped() override;
    void DrawClipped() override;
};

// The commands the Primitives subsystem makes; nothing in the library draws them.
extern CSurfaceUpdateCommand* g_pSurfaceUpdateCommands[2];
extern CCircleCommand* g_pCircleCommand;
extern CFilledCircleCommand* g_pFilledCircleCommand;

// Text flags, in the image command's flags beside the image flags.
namespace TextFlag {
constexpr std::uint32_t kRight = 0x20;
constexpr std::uint32_t kLeft = 0x40;
constexpr std::uint32_t kUp = 0x80;
constexpr std::uint32_t kUp2 = 0x100;
constexpr std::uint32_t kAddExtra = 0x200;
} // namespace TextFlag

// What CTextPrim draws: the image command each glyph is drawn with (its x and y move from
// glyph to glyph), the font, and the text (a zero-terminated string, or the block of a handle
// when the address is null).
struct TextRecord {
    ImageCommand image;
    ResourceId font = 0;
    const char* text = nullptr;
    CMEM* textHandle = nullptr;
    std::int16_t extraX = 0;
    std::int16_t extraY = 0;
};

class CTextPrim : public CRasterCommand {
public:
    // Draws each character's glyph through g_pImage and moves on by the flags; a character
    // without a glyph moves on as 'I' (or glyph 0) and is reported on cdebug unless it is a
    // space. The record's x and y are as before afterwards. Nothing for a font not loaded.
    virtual void Draw(TextRecord& record);

    TextRecord* current = nullptr;
    CZrleResource* glyph = nullptr;
    // With it, every glyph moves on by the record's extra advance instead of its size; cleared
    // by a draw whose extra advance has a zero x or y.
    std::int32_t fixedAdvance = 0;
};
