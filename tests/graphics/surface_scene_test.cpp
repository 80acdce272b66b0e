// The end of a 3D scene before its 2D layer, on the software rasteriser and on Direct3D, and
// the display's per-frame screen clear.
#include <gtest/gtest.h>

#include "d3d_fixture.h"
#include "graphics/span_buffer.h"
#include "support/raster_world.h"

namespace graphics_test {
namespace {

namespace t = plat::testing;

// A flat polygon over the box {w, h, x, y} in red, or green, semi-transparent or not.
void DrawBox(const CRect& box, bool green, bool semiTransparent) {
    const std::uint8_t r = green ? 0 : 0xF8, g = green ? 0xF8 : 0;
    RasterPolygon p = Polygon({{box.x, box.y, r, g},
                               {box.x + box.width, box.y, r, g},
                               {box.x + box.width, box.y + box.height, r, g},
                               {box.x, box.y + box.height, r, g}});
    (semiTransparent ? g_pPolyFTrans : g_pPolyF)->Draw(&p);
}

TEST(SceneEnd, TheScenesSemiTransparentSpansLieUnderTheTwoDimensionalLayer) {
    RasterWorld world;
    CRawSurface& surface = world.MakeSurface({320, 240});
    {
        Frame frame(surface, true);
        DrawBox(CRect(100, 100, 0, 0), false, true);
        SpanBufferActive = 0;
        RasterFlushLines(320, 240);
        surface.EndSceneSpans();
        // The 2D layer: a green box across the glass.
        DrawBox(CRect(40, 40, 20, 20), true, false);
    }
    EXPECT_EQ(PixelAt(surface, 30, 30), Pixel555(0, 31, 0)) << "the 2D layer lies on top";
    // Half red over the scene's black.
    EXPECT_EQ(PixelAt(surface, 10, 10), Pixel555(15, 0, 0)) << "the glass is drawn";
    EXPECT_EQ(PixelAt(surface, 10, 70), Pixel555(15, 0, 0));
}

class SceneEndOnDirect3D : public D3DDrawing {};

TEST_F(SceneEndOnDirect3D, TheSceneExecutesInItsOwnOrderBeforeTheTwoDimensionalLayer) {
    WorldPrimitives primitives(*world);
    PointPrimitive point;
    t::ClearExecuteJournal();
    // The scene: the opaque buffer first.
    D3DSubmitOrder = 1;
    Opaque().AddPrimitive(point);
    Transparent().AddPrimitive(point);
    surface->EndSceneBuffers();
    // The 2D layer: the semi-transparent buffer first.
    D3DSubmitOrder = 0;
    Opaque().AddPrimitive(point);
    Transparent().AddPrimitive(point);
    D3D().FlushFrame();
    const auto journal = t::ReadExecuteJournal();
    ASSERT_EQ(journal.size(), 4u);
    EXPECT_FALSE(Blends(journal[0]));
    EXPECT_TRUE(Blends(journal[1]));
    EXPECT_TRUE(Blends(journal[2]));
    EXPECT_FALSE(Blends(journal[3]));
}

TEST_F(SceneEndOnDirect3D, TheDisplaysClearIsLeftToTheDriversClearOfItsTarget) {
    WorldPrimitives primitives(*world);
    ClearScreenForFrame(CSize(320, 240));
    EXPECT_EQ(Opaque().VertexCount(), 0u);
    EXPECT_EQ(Transparent().VertexCount(), 0u);
}

TEST(ScreenClear, TheViewIsClearedBeforeEachFrameOnlyWhileTheFlagIsSet) {
    RasterWorld world;
    CRawSurface& surface = world.MakeSurface({320, 240});
    struct Case {
        std::int32_t flag;
        std::uint32_t inside, outside;
    } cases[] = {{1, 0, 0x1234}, {0, 0x1234, 0x1234}};
    for (const Case& c : cases) {
        FillSurface(surface, 0x1234);
        ScreenClearFlag = c.flag;
        {
            Frame frame(surface);
            ClearScreenForFrame(CSize(200, 100));
        }
        EXPECT_EQ(PixelAt(surface, 199, 99), c.inside) << c.flag;
        EXPECT_EQ(PixelAt(surface, 200, 99), c.outside) << c.flag;
        EXPECT_EQ(PixelAt(surface, 0, 100), c.outside) << c.flag;
    }
    ScreenClearFlag = 1;
}

} // namespace
} // namespace graphics_test
