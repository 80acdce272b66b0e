// Drawing on the display: device contexts of windows and of memory, DIB sections, logical
// palettes and the system palette, block copies, the desktop's capabilities, and the user's
// mouse and screen-saver settings.
//
// Every window's client area is a picture in memory of the client size. On a desktop of 8
// bits a pixel it holds system palette indices, so that a change of the system palette shows
// at once on everything drawn, as on a palette display; on deeper desktops it holds colours
// as the desktop can show them (5:5:5 at 15 bits, 5:6:5 at 16, exact at 24 and 32).
#pragma once

#include <cstdint>

#include "plat/types.h"
#include "plat/window.h"

namespace plat {

struct HDC__;
using HDC = HDC__*;
struct HBITMAP__;
using HBITMAP = HBITMAP__*;
struct HPALETTE__;
using HPALETTE = HPALETTE__*;
// Any drawing object (a bitmap or a palette), as SelectObject and DeleteObject take it.
using HGDIOBJ = void*;

// ---- Colours and bitmap descriptions --------------------------------------------------------

// One colour of a DIB's colour table, blue first as it is stored.
struct RGBQUAD {
    BYTE rgbBlue = 0;
    BYTE rgbGreen = 0;
    BYTE rgbRed = 0;
    BYTE rgbReserved = 0;
};
static_assert(sizeof(RGBQUAD) == 4);

// The 40-byte description in front of a DIB's colour table (or of its three colour masks).
struct BITMAPINFOHEADER {
    DWORD biSize = 0;
    LONG biWidth = 0;
    LONG biHeight = 0; // positive: the last row is stored first; negative: the first row first
    WORD biPlanes = 0;
    WORD biBitCount = 0;
    DWORD biCompression = 0;
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// A description followed by its colour table (or masks). The table is read biSize bytes after
// the start, as long as the description says, so a caller allocates the room it needs.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

constexpr DWORD BI_RGB = 0;       // no masks: 8 bits index the colour table, 16 bits are 5:5:5
constexpr DWORD BI_BITFIELDS = 3; // three 32-bit masks (red, green, blue) follow the description

constexpr UINT DIB_RGB_COLORS = 0; // the colour table holds colours

// ---- Palettes -------------------------------------------------------------------------------

struct PALETTEENTRY {
    BYTE peRed = 0;
    BYTE peGreen = 0;
    BYTE peBlue = 0;
    BYTE peFlags = 0;
};
static_assert(sizeof(PALETTEENTRY) == 4);

// A palette of palNumEntries entries, read from palPalEntry on.
struct LOGPALETTE {
    WORD palVersion = 0; // 0x300
    WORD palNumEntries = 0;
    PALETTEENTRY palPalEntry[1];
};

constexpr WORD kLogPaletteVersion = 0x300;

// Entry flags. A reserved entry (meant to be animated) and an entry that must not collapse
// always take a system entry of their own when there is one free; an explicit entry names a
// system palette index in its low word instead of a colour; any other entry shares a system
// entry of the same colour when there is one.
constexpr BYTE PC_RESERVED = 0x01;
constexpr BYTE PC_EXPLICIT = 0x02;
constexpr BYTE PC_NOCOLLAPSE = 0x04;

// The static colours of the system palette: the 20 colours at 0 to 9 and 246 to 255, or only
// black at 0 and white at 255.
constexpr UINT SYSPAL_ERROR = 0;
constexpr UINT SYSPAL_STATIC = 1;
constexpr UINT SYSPAL_NOSTATIC = 2;

// ---- Device contexts ------------------------------------------------------------------------

// A context that draws on the window's client area; a null window gives the screen's context,
// which answers questions about the desktop and on which drawing is accepted and lost (the
// desktop keeps no picture of its own). Give it back with ReleaseDC.
HDC GetDC(HWND window);
// 1 when the context was the window's from GetDC, else 0.
int ReleaseDC(HWND window, HDC dc);

struct PAINTSTRUCT {
    HDC hdc = nullptr;
    BOOL fErase = 0;
    RECT rcPaint; // what was still to paint, in client coordinates; empty when nothing was
    BOOL fRestore = 0;
    BOOL fIncUpdate = 0;
    BYTE rgbReserved[32] = {};
};
// Takes what is still to paint (the window has nothing left to paint afterwards) and answers
// a context whose drawing is kept inside it. EndPaint gives the context back.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);

// A context in memory, compatible with the desktop (a null reference context) or with the
// given one; it starts with a 1 x 1 black bitmap selected. DeleteDC ends it; the bitmap
// selected then stays (it becomes free to select elsewhere). A window's context from GetDC or
// BeginPaint cannot be deleted.
HDC CreateCompatibleDC(HDC reference);
BOOL DeleteDC(HDC dc);

// Selects a bitmap into a memory context and answers the bitmap that was selected before
// (null on failure: a window's context, a palette, or a bitmap already selected into another
// context). Palettes are selected with SelectPalette.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Deletes a bitmap (its bits go with it) or a palette. A bitmap still selected into a context
// is not deleted (answer 0); a palette still selected falls back to the default palette in
// those contexts. The stock objects stay and the answer is 1.
BOOL DeleteObject(HGDIOBJ object);

// Drawing is carried out at once; nothing waits in a batch.
BOOL GdiFlush();

// ---- DIB sections ---------------------------------------------------------------------------

// A bitmap whose bits the program reads and writes directly. Rows are padded to 4 bytes.
// Offered: 8 bits with a colour table (biClrUsed colours, 256 when 0; the rest black), 16 bits
// as 5:5:5 (BI_RGB) or with three masks (BI_BITFIELDS, each mask one run of bits), 24 and 32
// bits (BI_RGB, blue in the lowest byte). The bits start zero. Only DIB_RGB_COLORS and no
// file section are taken. Null (bits null) when the description is not one of these, the
// width is not positive, the height is 0 or the bits would be too large.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset);
// Sets colours of the 8-bit DIB section selected into a memory context; answers how many
// were set (those past the table's end are not).
UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colours);

// ---- Palettes -------------------------------------------------------------------------------

// Null unless the version is 0x300 and there are 1 to 1024 entries.
HPALETTE CreatePalette(const LOGPALETTE* palette);
// Answers the palette that was selected before (a context starts with the default palette of
// the 20 static colours). With forceBackground the context always realises in the background.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
// Maps the selected palette's entries onto the system palette and answers how many system
// entries changed colour. Only on a desktop of 8 bits, through a window's context, does the
// system palette change: in the foreground (the window's top-level window is active and the
// program too, and the context was not forced into the background) every entry that is not
// static is free for the palette; in the background only those that no other palette has
// taken. When entries changed, every top-level window gets WM_PALETTECHANGED (wParam: the
// window that realised) before the call returns. Other contexts answer 0.
UINT RealizePalette(HDC dc);
// Copies system palette entries and answers how many. A desktop without a palette answers
// with the palette a palette display would start with (the static colours, black between).
UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, PALETTEENTRY* entries);
// SYSPAL_ERROR on a desktop without a palette. Setting answers the use before; going back to
// SYSPAL_STATIC puts the 20 static colours back into the system palette.
UINT GetSystemPaletteUse(HDC dc);
UINT SetSystemPaletteUse(HDC dc, UINT use);

// ---- Block copies ---------------------------------------------------------------------------

constexpr DWORD SRCCOPY = 0x00CC0020;

// Copies a width x height block from the source context at sx, sy to the target at x, y. Both
// are clipped to their bitmaps (and the target to its paint area); colours are converted
// between the two. On a desktop of 8 bits a window's context takes each colour through its
// selected palette: the nearest palette entry, then that entry's system entry. Only SRCCOPY
// is offered. A zero size copies nothing; a negative size fails.
BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop);
// As BitBlt, with the source block scaled to the target block: every target pixel takes the
// source pixel that its position falls on (so a whole factor repeats each pixel).
BOOL StretchBlt(HDC target, int x, int y, int width, int height, HDC source, int sx, int sy,
                int sourceWidth, int sourceHeight, DWORD rop);

// ---- What the desktop can do ----------------------------------------------------------------

constexpr int HORZRES = 8;       // desktop width in pixels
constexpr int VERTRES = 10;      // desktop height in pixels
constexpr int BITSPIXEL = 12;    // bits a pixel in one plane
constexpr int PLANES = 14;       // colour planes (the depth is BITSPIXEL x PLANES)
constexpr int RASTERCAPS = 38;   // RC_ flags
constexpr int SIZEPALETTE = 104; // system palette entries (0 without a palette)
constexpr int NUMRESERVED = 106; // static entries of the system palette (0 without a palette)

constexpr int RC_BITBLT = 0x0001;
constexpr int RC_PALETTE = 0x0100;
constexpr int RC_STRETCHBLT = 0x0800;

// Every context answers for the desktop. A desktop of 4 bits reports 1 bit in 4 planes, as
// the 16-colour VGA did.
int GetDeviceCaps(HDC dc, int index);

// ---- The user's mouse and screen-saver settings ---------------------------------------------

constexpr UINT SPI_GETMOUSE = 3; // pvParam: three ints, two thresholds and the acceleration
constexpr UINT SPI_SETMOUSE = 4; // pvParam: the same three ints
constexpr UINT SPI_GETSCREENSAVEACTIVE = 16; // pvParam: a BOOL
constexpr UINT SPI_SETSCREENSAVEACTIVE = 17; // uiParam: TRUE or FALSE
// Reads or writes one of the settings above; any other action fails.
BOOL SystemParametersInfoA(UINT action, UINT uiParam, void* pvParam, UINT winIni);

// Keeps the cursor inside the rectangle (screen coordinates, cut to the screen); a null
// rectangle frees it. The cursor moves into the rectangle at once.
BOOL ClipCursor(const RECT* rect);

} // namespace plat
