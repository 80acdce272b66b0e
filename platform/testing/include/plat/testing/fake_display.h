// The fake full-screen display devices for tests: DDRAW.DLL and DSPDIB32.DLL offered or not
// (whole, or without some entry points), calls told to fail, surfaces lost, and what the VGA,
// DirectDraw and the full screen hold, read back.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "plat/d3d.h"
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
// "Restore", "SetPalette", "SetEntries", "DirectDrawEnumerateA", "GetCaps" (of a DirectDraw
// object or a device), "GetDisplayMode", "QueryInterface", "AddAttachedSurface", "SetColorKey",
// "EnumDevices", "CreateViewport", "AddViewport", "SetViewport", "CreateMaterial",
// "SetMaterial", "SetBackground", "GetHandle" (of a material or a texture), "Load", "Clear",
// "CreateExecuteBuffer", "ExecuteBufferLock", "ExecuteBufferUnlock", "SetExecuteData",
// "BeginScene", "Execute", "EndScene").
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
    int all = 0;     // every fake object alive: also devices, viewports, materials, buffers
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

// ---- the 3D devices -------------------------------------------------------------------------

// Offers another display adapter after the primary display, with the DirectDraw capabilities
// given (DDCAPS_3D, DDCAPS_BLTSTRETCH); answers its GUID. Its objects show on the one full
// screen like the primary's.
GUID OfferDisplayAdapter(const std::string& name, DWORD caps);

// A Direct3D driver as EnumDevices reports it.
struct Direct3DDriver {
    GUID guid;
    std::string name;
    std::string description;
    D3DDEVICEDESC hardware; // colour model 0: no hardware
    D3DDEVICEDESC emulation;
};
// The default list: one hardware driver rendering at 16 bits with a 16-bit Z-buffer, then
// "RGB Emulation" and "Ramp Emulation".
std::vector<Direct3DDriver> DefaultDirect3DDrivers();
void SetDirect3DDrivers(const std::vector<Direct3DDriver>& drivers);

// The bytes of video memory every surface placed there shares, and those in use.
void SetVideoMemoryBudget(std::size_t bytes);
std::size_t VideoMemoryUsed();
// Textures asked for in video memory land in system memory instead.
void PlaceTexturesInSystemMemory(bool system);

// A surface's pixel values (16-bit colours, 8-bit indices or 16-bit depths), row by row.
struct SurfaceValues {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> values;
    std::uint32_t At(int x, int y) const {
        return values[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};
// The surface the newest Direct3D device draws into, and its attached Z-buffer; empty when
// there is none. Devices drawing into texture surfaces are passed over: ReadTextureTarget
// reads the newest of those.
SurfaceValues ReadRenderSurface();
SurfaceValues ReadZBuffer();
SurfaceValues ReadTextureTarget();

// One Execute as the device read it: its result, the instructions, the render states as they
// were set, and the primitives drawn (vertex indices; a line uses two, a point one).
struct ExecuteRecord {
    LONG result = DD_OK;
    std::vector<D3DINSTRUCTION> instructions;
    std::vector<D3DSTATE> states;
    struct Primitive {
        BYTE opcode = 0;
        std::array<WORD, 3> vertex{};
    };
    std::vector<Primitive> primitives;
};
std::vector<ExecuteRecord> ReadExecuteJournal();
void ClearExecuteJournal();
// Texture states that named no live texture of the executing device (drawn untextured).
int UnknownTextureHandleCount();

// The texture surfaces alive.
struct TextureState {
    int width = 0;
    int height = 0;
    bool videoMemory = false;
    bool keyed = false;
    DDCOLORKEY key;
};
std::vector<TextureState> ReadTextures();

} // namespace plat::testing
