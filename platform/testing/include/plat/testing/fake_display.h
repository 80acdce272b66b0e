// The fake full-screen display devices for tests: DDRAW.DLL and DSPDIB32.DLL offered or not
// (whole, or without some entry points), calls told to fail, surfaces lost, and what the VGA,
// DirectDraw and the full screen hold, read back.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "plat/ddraw.h"
#include "plat/testing/gdi.h"

namespace plat::testing {

// Offers the modules asked for on a fresh fake display for the object's life; when it goes
// the modules are taken away and every fake object, mode, count and failure with them.
class FakeDisplayDevices {
public:
    explicit FakeDisplayDevices(bool directDraw = true, bool displayDib = true);
    ~FakeDisplayDevices();
    FakeDisplayDevices(const FakeDisplayDevices&) = delete;
    FakeDisplayDevices& operator=(const FakeDisplayDevices&) = delete;

    void OfferDirectDraw(bool present, const std::vector<std::string>& withoutEntries = {});
    void OfferDisplayDib(bool present, const std::vector<std::string>& withoutEntries = {});
};

// The n-th call of the operation from now on (1: the next) answers the code instead of
// working. Operations are named as the entry points ("DirectDrawCreate", "DisplayDibStart32",
// "DisplayDibEnd32", "DisplayDib32") and the interface calls ("SetCooperativeLevel",
// "SetDisplayMode", "RestoreDisplayMode", "CreateSurface", "CreatePalette",
// "GetAttachedSurface", "GetSurfaceDesc", "Lock", "Unlock", "Blt", "BltFast", "Flip",
// "Restore", "SetPalette", "SetEntries").
void FailDisplayCall(const std::string& operation, int nth, LONG code = DDERR_GENERIC);
// Calls of the operation since the devices were made.
int DisplayCallCount(const std::string& operation);

// Every DirectDraw surface in video memory loses its pixels, as when another program takes
// the display.
void LoseDirectDrawSurfaces();

// What the full screen shows: the DisplayDib mode through the DAC, else DirectDraw's primary
// surface (an 8-bit one through its palette); empty when neither holds the screen.
Picture ReadFullScreen();

enum class VgaMode { Desktop, Linear320x200, Planar320x240 };
struct VgaState {
    VgaMode mode = VgaMode::Desktop;
    bool started = false; // between DisplayDibStart32 and DisplayDibEnd32
    BYTE mapMask = 0;
    WORD startAddress = 0;
    std::array<std::array<BYTE, 3>, 256> dac{}; // 6-bit red, green, blue
    std::vector<UINT> displayDibCalls;          // the flags of every DisplayDib32 call
};
VgaState ReadVga();
// The 64 KB of a plane (0 to 3), or of the 320 x 200 mode's linear frame buffer (4).
std::vector<BYTE> ReadVgaMemory(int segment);

struct DirectDrawState {
    int objects = 0; // DirectDraw objects, surfaces and palettes alive
    int surfaces = 0;
    int palettes = 0;
    bool exclusive = false;
    HWND window = nullptr; // of the last cooperative level
    DWORD level = 0;
    bool modeSet = false; // the program's own display mode is in force
    int width = 0;        // the display now
    int height = 0;
    int bits = 0; // 8, 15, 16, 24 or 32
    bool primary = false;
    bool switchedAway = false; // the exclusive program is not in front
};
DirectDrawState ReadDirectDraw();

} // namespace plat::testing
