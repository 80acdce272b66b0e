// The fake DirectDraw: one display whose mode a program in exclusive full-screen mode may
// change, surfaces in memory (the primary surface is what the full screen shows), palettes
// that colour 8-bit surfaces, and the loss of the surfaces held in video memory when the
// exclusive program is switched away (the fake hooks the program's window, as DirectDraw does,
// to hear of it).
#pragma once

#include <cstdint>
#include <optional>

#include "gdi_state.h"
#include "plat/ddraw.h"

namespace plat::detail {

// The DDRAW.DLL entry point.
HRESULT FakeDirectDrawCreate(GUID* device, IDirectDraw** object, void* outer);
HRESULT FakeDirectDrawEnumerateA(LPDDENUMCALLBACKA callback, void* context);

struct DirectDrawView {
    int objects = 0; // DirectDraw objects alive
    int all = 0;     // every fake object alive, Direct3D ones too
    int surfaces = 0;
    int palettes = 0;
    bool exclusive = false;
    HWND window = nullptr; // of the last cooperative level
    DWORD level = 0;
    bool modeSet = false; // a mode of the program's own is in force
    int width = 0;        // the display as it is now
    int height = 0;
    int bits = 0;
    bool primary = false;
    bool switchedAway = false; // the exclusive program's display is given back meanwhile
};
DirectDrawView ReadDirectDraw();
// Every surface in video memory loses its pixels, as when another program takes the display.
void LoseDirectDrawSurfaces();
// Whether the primary surface holds the screen: it is the exclusive program's and that program
// is not switched away. A primary at the normal cooperative level is the desktop's surface.
bool DirectDrawShown();
// What the primary surface shows; false when it does not show.
bool DirectDrawPicture(Picture& picture);
// A fingerprint of what DirectDrawPicture would show (the primary's size, format, pixels and
// colours); nothing when it does not show.
std::optional<std::uint64_t> DirectDrawStamp();
HWND DirectDrawWindow();
void ResetDirectDraw();

} // namespace plat::detail
