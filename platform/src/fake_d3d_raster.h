// The fake Direct3D device's reference rasteriser: it walks an execute buffer's instructions
// and draws its triangles, lines and points into a surface's pixels and Z-buffer.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "fake_ddraw_objects.h"

namespace plat::detail::fakedd {

// Where the primitives land: the surface's pixels in its format, and its Z-buffer (16-bit
// depths; null when the surface has none).
struct RasterTarget {
    BYTE* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
    Format format;
    const std::vector<PALETTEENTRY>* palette = nullptr; // of an 8-bit surface
    BYTE* depths = nullptr;
    int depthPitch = 0;
};

// A texture the device can draw with: 16-bit texels in their surface's format.
struct RasterTexture {
    const BYTE* texels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
    Format format;
    bool keyed = false;
    DDCOLORKEY key;
};

// The shading's rounding of whole channels in integers. A channel times 255 (a texel times a
// colour, or a colour times 255) divided by 255 and rounded halves up: the value is a whole
// number over the odd 255, never exactly halfway, and rounding it in doubles gives the same.
constexpr int RoundShade(int scaled) {
    return (2 * scaled + 255) / 510;
}
// That channel over the one under it by alpha (source alpha over inverse source alpha),
// rounded halves up: a whole number over the odd 255 x 255, never exactly halfway either.
constexpr int RoundBlend(int scaled, int under, int alpha) {
    const int n = scaled * alpha + under * (255 - alpha) * 255;
    return (2 * n + 65025) / 130050;
}

// What the device keeps from one Execute to the next.
struct DeviceStates {
    std::array<DWORD, D3DRENDERSTATE_COUNT> value{};
    std::vector<D3DTLVERTEX> processed;
};
DeviceStates InitialDeviceStates();

// The texture a handle names on the device; null for handle 0 or a handle it does not know.
using TextureFinder = std::function<const RasterTexture*(DWORD handle)>;

// Runs the buffer's execute data. A buffer whose instructions, records or vertex indices leave
// the execute data, or whose instructions are unknown, is refused whole (DDERR_INVALIDPARAMS)
// before anything is drawn. The journal entry receives what was read and drawn.
HRESULT RunExecuteBuffer(const std::vector<BYTE>& buffer, const D3DEXECUTEDATA& data,
                         DeviceStates& states, const RasterTarget& target,
                         const TextureFinder& textures, ExecuteEntry& entry);

// With on, triangles on this thread are drawn by the plain test of each pixel centre and each
// pixel is shaded on its own, as the faster span paths must draw them; for tests.
void UseReferenceTriangles(bool on);

// Fills the rectangle (cut to the target) with the colour, or the Z-buffer with the far depth.
void ClearTarget(const RasterTarget& target, const D3DRECT& rect, const D3DCOLORVALUE* colour,
                 bool depths);

} // namespace plat::detail::fakedd
