// DisplayDib for 32-bit programs (DSPDIB32.DLL, loaded at run time): the full-screen VGA modes
// of 320 x 200 and 320 x 240 at 8 bits a pixel, whose frame buffer the program writes itself.
#pragma once

#include "plat/gdi.h"
#include "plat/types.h"

namespace plat {

// DisplayDib32 flags.
constexpr UINT DISPLAYDIB_MODE_320x200x8 = 0x0001;
constexpr UINT DISPLAYDIB_MODE_320x240x8 = 0x0005;
constexpr UINT DISPLAYDIB_MODE = 0x000F; // the mode bits
constexpr UINT DISPLAYDIB_NOPALETTE = 0x0010;
constexpr UINT DISPLAYDIB_DONTLOCKTASK = 0x0200;
constexpr UINT DISPLAYDIB_END = 0x4000;
constexpr UINT DISPLAYDIB_BEGIN = 0x8000;

constexpr UINT DISPLAYDIB_NOERROR = 0;
constexpr UINT DISPLAYDIB_INVALIDFORMAT = 2;

// Prepares the library for a full-screen session; TRUE on success.
using DisplayDibStart32Proc = BOOL (*)();
// Ends the session.
using DisplayDibEnd32Proc = BOOL (*)();
// The address of the 64 KB VGA memory window: 320 x 200 mode shows it as rows of 320 bytes;
// the 320 x 240 mode (mode X) shows four planes behind it, of which the sequencer's map mask
// chooses those that writes reach (vga.h).
using DisplayDibGetAddress32Proc = void* (*)();
// With DISPLAYDIB_BEGIN and a mode: enters that mode (the memory is cleared); with
// DISPLAYDIB_END: back to the desktop. Without a bitmap (null, null) nothing is drawn.
using DisplayDib32Proc = UINT (*)(const BITMAPINFO* info, void* bits, UINT flags);

} // namespace plat
