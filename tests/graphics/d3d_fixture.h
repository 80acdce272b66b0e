// The Direct3D driver's world for the graphics tests: a 16-bit desktop with the driver "d3d"
// over the fake devices, resources made on the fly, and a point primitive to fill buffers with.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fullscreen_fixture.h"
#include "graphics/d3d_driver.h"
#include "graphics/d3d_execute_buffer.h"
#include "graphics/primitives.h"
#include "graphics/screen_surface.h"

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

namespace graphics_test {

// The "Primitives" subsystem's renderers made on the world's manager and bound by its driver;
// gone again with the object.
class WorldPrimitives {
public:
    explicit WorldPrimitives(DisplayWorld& world) : m_world(world) {
        primitives.Initialise(*cerr, world.manager->Options());
        world.Driver().BindPrimitives();
    }
    ~WorldPrimitives() {
        primitives.Quit(*cerr);
        m_world.manager->Remove(&primitives);
        BindSoftwarePrimitives();
    }
    WorldPrimitives(const WorldPrimitives&) = delete;
    WorldPrimitives& operator=(const WorldPrimitives&) = delete;

    CPrimitivesInit primitives;

private:
    DisplayWorld& m_world;
};

// The screen surface made current with the clip rectangle and draw offset given, and the
// driver's buffers published, for one test.
class D3DDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        surface = g_pScreenSurface;
        ASSERT_NE(surface, nullptr);
        saved = g_pDrawSurface;
        savedClip = surface->clip;
        g_pDrawSurface = surface;
        Clip(CRect(320, 240, 0, 0));
        D3D().BeginPrimitives();
        D3DDepthCounter = 257;
        D3DDepthStep = 1;
    }
    void TearDown() override {
        D3D().EndPrimitives();
        surface->clip = savedClip;
        surface->SetDrawOffset(CPoint(0, 0));
        g_pDrawSurface = saved;
    }
    void Clip(const CRect& rect, CPoint offset = CPoint(0, 0)) {
        surface->clip = rect;
        surface->SetDrawOffset(offset);
    }
    CD3DDriver& D3D() { return Direct3DOf(*world); }
    CD3DExecuteBuffer& Opaque() { return *D3D().OpaqueBuffer(); }
    CD3DExecuteBuffer& Transparent() { return *D3D().TransparentBuffer(); }

    FullScreenWorld world{16, "d3d"};
    CRawSurface* surface = nullptr;
    CRawSurface* saved = nullptr;
    CRect savedClip;
};

// Draws a tile, a flat quad and a line through the bound interfaces into the screen surface
// and shows the frame.
inline void DrawTestScene(CD3DDriver& d3d) {
    CRawSurface& screen = *g_pScreenSurface;
    CRawSurface* saved = g_pDrawSurface;
    screen.LockPixels(1);
    g_pDrawSurface = &screen;
    screen.clip = CRect(320, 240, 0, 0);
    screen.SetDrawOffset(CPoint(0, 0));
    d3d.BeginFrame();
    TileCommand tile;
    tile.colour15 = 0x7C00; // red
    tile.use15 = 1;
    tile.width = 20;
    tile.height = 10;
    tile.x = 10;
    tile.y = 10;
    g_pTile->DrawTile(tile);
    RasterPolygon quad;
    quad.count = 4;
    const std::int16_t corners[4][2] = {{50, 50}, {69, 50}, {69, 69}, {50, 69}};
    for (int i = 0; i < 4; ++i) {
        quad.vertices[i].x = corners[i][0];
        quad.vertices[i].y = corners[i][1];
    }
    quad.vertices[0].blue = 0xF8;
    CPolygon::CalcBounds(quad);
    g_pPolyF->Draw(&quad);
    LineRecord line{100, 5, 140, 5, {0, 0xF8, 0, 0}, {0, 0xF8, 0, 0}, 0};
    g_pFlatLine->Draw(line);
    screen.UnlockPixels(1);
    g_pDrawSurface = saved;
    d3d.FlushFrame();
}

} // namespace graphics_test
