// The fake VGA behind DisplayDib: 256 KB of video memory in four planes, the 64 KB window the
// program writes through, the sequencer's map mask, the CRT controller's start address and
// the DAC; and the entry points of the fake DSPDIB32.DLL.
//
// The window holds a copy of one segment of the memory, exchanged whenever the map mask or the
// mode changes, so that the program's plain writes land where the VGA would put them: in the
// 320 x 200 mode in a linear frame buffer, in mode X in the plane the map mask chooses. What
// the program wrote reaches the memory when the mask changes again or the screen is read. When
// the mask chooses several planes the window holds the lowest, and what the program changed
// there reaches the others at the same moments.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "gdi_state.h"
#include "plat/dispdib.h"

namespace plat::detail {

enum class VgaMode { Desktop, Linear320x200, Planar320x240 };

constexpr std::size_t kVgaPlaneBytes = 0x10000;

// The DSPDIB32.DLL entry points.
BOOL FakeDisplayDibStart32();
BOOL FakeDisplayDibEnd32();
void* FakeDisplayDibGetAddress32();
UINT FakeDisplayDib32(const BITMAPINFO* info, void* bits, UINT flags);

struct VgaView {
    VgaMode mode = VgaMode::Desktop;
    bool started = false; // between DisplayDibStart32 and DisplayDibEnd32
    BYTE mapMask = 0x0F;
    WORD startAddress = 0;
    std::array<std::array<BYTE, 3>, 256> dac{}; // 6-bit red, green, blue
    std::vector<UINT> displayDibCalls;          // the flags of each DisplayDib32 call
    HWND owner = nullptr;                       // the active window when the mode began
};
VgaView ReadVga();
// A plane's bytes (0 to 3), or the linear frame buffer (4).
std::vector<BYTE> ReadVgaMemory(int segment);
// What the VGA shows in a DisplayDib mode, through the DAC; false on the desktop.
bool VgaPicture(Picture& picture);
// A fingerprint of what VgaPicture would show (the mode, the start address, the DAC and the
// memory it reads); nothing on the desktop.
std::optional<std::uint64_t> VgaStamp();
void ResetVga();

} // namespace plat::detail
