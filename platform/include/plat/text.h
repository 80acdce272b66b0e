// Fonts and text on device contexts, and the stock drawing objects that a window class names.
//
// The platform has one face: a fixed-width bitmap font of its own whose glyphs fill a cell 6
// pixels wide and 8 high (printable ASCII; every other character shows an empty cell). Every
// font is that face, its cell scaled to the size asked for.
#pragma once

#include "plat/gdi.h"

namespace plat {

struct HFONT__;
using HFONT = HFONT__*;

// A colour as the drawing calls take it: red in the low byte, then green, then blue.
using COLORREF = DWORD;
constexpr COLORREF RGB(int red, int green, int blue) {
    return static_cast<COLORREF>(static_cast<BYTE>(red)) |
           (static_cast<COLORREF>(static_cast<BYTE>(green)) << 8) |
           (static_cast<COLORREF>(static_cast<BYTE>(blue)) << 16);
}

// ---- Fonts ----------------------------------------------------------------------------------

constexpr int FW_DONTCARE = 0;
constexpr int FW_THIN = 100;
constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
constexpr DWORD ANSI_CHARSET = 0;
constexpr DWORD OUT_DEFAULT_PRECIS = 0;
constexpr DWORD CLIP_DEFAULT_PRECIS = 0;
constexpr DWORD DEFAULT_QUALITY = 0;
constexpr DWORD DEFAULT_PITCH = 0;
constexpr DWORD FIXED_PITCH = 1;
constexpr DWORD VARIABLE_PITCH = 2;
constexpr DWORD FF_SWISS = 0x20;
constexpr DWORD FF_MODERN = 0x30;

// A font of the platform's face whose cell is `height` pixels high (a negative height counts
// the same; 0 asks for 8) and `width` wide (0: in the face's own proportion to the height).
// The face name, weight, character set and the other wishes are kept and change nothing
// drawn. Null when the platform has no room for another font.
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR faceName);
// SelectObject takes a font into any context and answers the font selected before (a
// context starts with the face at its own size); DeleteObject deletes a font.

struct TEXTMETRICA {
    LONG tmHeight = 0; // the cell: ascent plus descent
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0; // room the face wants between two lines
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
    LONG tmOverhang = 0;
    LONG tmDigitizedAspectX = 0;
    LONG tmDigitizedAspectY = 0;
    BYTE tmFirstChar = 0;
    BYTE tmLastChar = 0;
    BYTE tmDefaultChar = 0;
    BYTE tmBreakChar = 0;
    BYTE tmItalic = 0;
    BYTE tmUnderlined = 0;
    BYTE tmStruckOut = 0;
    BYTE tmPitchAndFamily = 0;
    BYTE tmCharSet = 0;
};
// The metrics of the context's selected font.
BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics);

// ---- Text -----------------------------------------------------------------------------------

// The colours text is drawn in (black on white when a context starts); each answers the
// colour before, or 0xFFFFFFFF for an unknown context.
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF SetBkColor(HDC dc, COLORREF colour);

constexpr UINT ETO_OPAQUE = 0x0002; // fill the rectangle with the background colour first

// Draws count characters with their cells' top-left corner at x, y: each glyph in the text
// colour on the background colour. With ETO_OPAQUE the rectangle is filled with the
// background colour first. Colours reach the picture as a block copy takes them (on a palette
// desktop the nearest colour of the context's palette). Per-character advances (dx) are not
// offered and must be null.
BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count,
                 const INT* dx);

// ---- Stock objects --------------------------------------------------------------------------

constexpr int WHITE_BRUSH = 0;
// The stock object; null for one the platform does not have.
HGDIOBJ GetStockObject(int object);

} // namespace plat
