// Internal side of fonts and text (gdi_text.cpp): what the drawing objects' selection and
// deletion hand over to it, and the face's glyphs (gdi_glyphs.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "plat/text.h"

namespace plat::detail {

// The face's own cell; every glyph row is 5 bits, the leftmost pixel in bit 4.
constexpr int kGlyphCellWidth = 6;
constexpr int kGlyphCellHeight = 8;
constexpr unsigned char kFirstGlyph = 0x20;
constexpr unsigned char kLastGlyph = 0x7E;
// The rows of a character's glyph, top first; an empty cell for one the face has not.
const std::uint8_t* GlyphRows(unsigned char character);

// Copies a picture of 32-bit pixels (0x00RRGGBB, row after row from the top) to the context at
// x, y, in the context's own form.
BOOL Paste(HDC dc, int x, int y, int width, int height, const std::vector<std::uint32_t>& pixels);

// Whether the object is a font (the stock font included).
bool IsFontObject(HGDIOBJ object);
// Selects a font into a context; answers the font before, null for an unknown context.
HGDIOBJ SelectFontInto(HDC dc, HGDIOBJ font);
// Deletes a font (the stock font stays); false when the object is no font.
bool DeleteFontObject(HGDIOBJ object);
// Deletes every font.
void ResetFonts();
int LiveFontCount();

} // namespace plat::detail
