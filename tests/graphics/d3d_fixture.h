// The Direct3D driver's world for the graphics tests: a 16-bit desktop with the driver "d3d"
// over the fake devices, resources made on the fly, and a point primitive to fill buffers with.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fullscreen_fixture.h"
#include "graphics/d3d_driver.h"
#include "graphics/d3d_execute_buffer.h"

namespace graphics_test {

inline CD3DDriver& Direct3DOf(DisplayWorld& world) {
    return static_cast<CD3DDriver&>(world.Driver());
}

inline CDriverResource* LoadResource(ResourceId id, std::uint32_t type) {
    CMEM* h = g_pVezRes->Get(id, type, 1);
    return h ? static_cast<CDriverResource*>(ResourceOf(h)) : nullptr;
}

// Adds a TXTR whose texels are all (value, value, value); answers its id.
inline ResourceId AddUniformTexture(kalv::testkit::CtrWriter& w, std::uint16_t width,
                                    std::uint16_t height, std::uint8_t value = 0x80) {
    static int n = 0;
    const auto entry = w.Add("U" + std::to_string(n++), ResourceType::kTexture,
                             kalv::testkit::Bytes(std::size_t{width} * height * 3, value),
                             kalv::testkit::TextureHeader(width, height, 0, 0));
    return MakeResourceId(0, entry);
}

inline std::uint32_t SlotState(CD3DDriver& d3d, ResourceId id) {
    std::uint32_t state = 0;
    d3d.TexturePage(id)->WithTexture(static_cast<std::int32_t>(ResourceEntry(id)) - 1,
                                     [&](CD3DTextureSlot& s) { state = s.state; });
    return state;
}

// One opaque white point at (x, y).
class PointPrimitive : public CD3DPrimitive {
public:
    explicit PointPrimitive(float px = 10, float py = 10) : x(px), y(py) {
        kind = 0;
        vertexCount = 1;
        recordCount = 1;
        instructionBytes = sizeof(plat::D3DPOINT);
    }
    void Build(void* vertices, void* instructions, std::uint32_t first) override {
        const plat::D3DTLVERTEX v{x, y, 0.5f, 0, 0xFFFFFFFF, 0, 0, 0};
        std::memcpy(vertices, &v, sizeof v);
        const plat::D3DPOINT p{1, static_cast<std::uint16_t>(first)};
        std::memcpy(instructions, &p, sizeof p);
    }
    float x, y;
};

// Whether an Execute carried the blend state on: the semi-transparent buffer's frame.
inline bool Blends(const plat::testing::ExecuteRecord& e) {
    for (const plat::D3DSTATE& s : e.states)
        if (s.dwState == plat::D3DRENDERSTATE_BLENDENABLE && s.dwValue == 1) return true;
    return false;
}

} // namespace graphics_test
