// The five-plane clipper: what reaches the raster interfaces for polygons inside, outside and
// across the view volume, with the attributes the flags interpolate, and the limits of its
// vertex lists and of the primitive buffer.
#include "port/polygon_clip.h"

#include <gtest/gtest.h>

#include <vector>

#include "port/coord_frame.h"
#include "port/graphics_glue.h"
#include "port_fixture.h"
#include "support/file_test_support.h"
#include "support/library_heap.h"
#include "support/recording_renderer.h"

namespace {

ClipVertex At(std::int32_t x, std::int32_t y, std::int32_t z, std::uint8_t red = 0,
              std::uint8_t u = 0, std::uint8_t v = 0) {
    ClipVertex c;
    c.x = x;
    c.y = y;
    c.z = z;
    c.red = red;
    c.u = u;
    c.v = v;
    return c;
}

// What a test compares of one drawn corner.
struct Corner {
    std::int16_t x, y;
    std::uint8_t red;
    std::int16_t u, v;
    bool operator==(const Corner&) const = default;
};

std::vector<Corner> CornersOf(const RasterPolygon& p) {
    std::vector<Corner> corners;
    for (int i = 0; i < p.count; ++i)
        corners.push_back({p.vertices[i].x, p.vertices[i].y, p.vertices[i].red, p.vertices[i].u,
                           p.vertices[i].v});
    return corners;
}

class PolygonClip : public ::testing::Test {
protected:
    PolygonClip() {
        FrameScreenSettings() = FrameScreen{};
        AllocPrimitiveBuffers(8);
        BeginFrame();
    }
    ~PolygonClip() override {
        EndFrame();
        FreePrimitiveBuffers();
        FreeOTag(g_OrderingTable, kOrderingTableSize);
    }

    void Clip(std::vector<ClipVertex>& vertices, std::uint32_t flags) {
        std::vector<const ClipVertex*> list;
        for (const ClipVertex& v : vertices)
            list.push_back(&v);
        ClipPolygon(list.data(), static_cast<std::int32_t>(list.size()), flags);
    }

    kalv::test::LibraryHeap heap{0x800000, 1024};
    kalv::test::LibraryStreams streams;
    port_test::SectionsMemory sections{0x400000};
    kalv::test::RecordingRenderers raster;
};

TEST_F(PolygonClip, AnInsideTriangleIsDrawnUnchanged) {
    std::vector<ClipVertex> triangle = {At(0, 0, 100, 10), At(50, 0, 100, 20), At(0, 50, 100, 30)};
    const std::int16_t screen[3][2] = {{160, 120}, {240, 120}, {160, 180}};
    for (int i = 0; i < 3; ++i) {
        triangle[i].screenX = screen[i][0];
        triangle[i].screenY = screen[i][1];
    }
    struct Case {
        std::uint32_t flags;
        const char* renderer;
        std::uint8_t reds[3];
    };
    // Flat records take the first vertex's colour, gouraud ones each vertex's own.
    for (const Case& c : {Case{0, "PolyF", {10, 10, 10}}, Case{1, "PolyG", {10, 20, 30}},
                          Case{2, "PolyFTrans", {10, 10, 10}}}) {
        SCOPED_TRACE(c.renderer);
        raster.calls.clear();
        Clip(triangle, c.flags);
        ASSERT_EQ(raster.Names(), std::vector<std::string>{c.renderer});
        const RasterPolygon& p = raster.calls[0].polygon;
        EXPECT_EQ(CornersOf(p), (std::vector<Corner>{{160, 120, c.reds[0], 0, 0},
                                                     {240, 120, c.reds[1], 0, 0},
                                                     {160, 180, c.reds[2], 0, 0}}));
        EXPECT_EQ(std::vector<std::int16_t>({p.minX, p.minY, p.width, p.height}),
                  (std::vector<std::int16_t>{160, 120, 81, 61}));
    }
}

TEST_F(PolygonClip, OutsideOrTooSmallPolygonsDrawNothing) {
    struct Case {
        const char* name;
        std::vector<ClipVertex> vertices;
    };
    const Case cases[] = {
        {"right of x = z", {At(200, 0, 100), At(300, 0, 100), At(200, 50, 100)}},
        {"behind the near plane", {At(0, 0, 10), At(5, 0, 15), At(0, 5, -100)}},
        {"above -y = z", {At(0, -200, 100), At(50, -200, 100), At(0, -300, 100)}},
        {"two vertices", {At(0, 0, 100), At(5, 0, 100)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ClipVertex> vertices = c.vertices;
        Clip(vertices, 0);
        EXPECT_TRUE(raster.calls.empty());
    }
}

// A quad across the near plane and the right plane x = z, gouraud and textured: the near pass
// cuts at z = 16, the right pass puts its new vertices on x = z less z >> 7, and the clipped
// outline v0, r1, r2, n2 is drawn as the fan (v0, r1, r2), (v0, r2, n2).
TEST_F(PolygonClip, AQuadAcrossTheNearAndRightPlanesIsCutByBoth) {
    std::vector<ClipVertex> quad = {At(0, 0, 1000, 0, 0, 0), At(1500, 0, 1000, 200, 150, 0),
                                    At(1500, 0, 0, 200, 150, 100), At(0, 0, 0, 0, 0, 100)};
    quad[0].screenX = 160;
    quad[0].screenY = 120;
    quad[0].textureLow = 0x0005;
    quad[0].textureHigh = 0x0031;
    Clip(quad, ClipFlag::kGouraud | ClipFlag::kTextured);
    ASSERT_EQ(raster.Names(), (std::vector<std::string>{"PolyGT", "PolyGT"}));
    // n1 = (1500, 0, 16) and n2 = (0, 0, 16) on the near plane, v at 98; r1 = (999 - 7, 0,
    // 1000) at t = 2 / 3 of v0-v1, r2 = (15, 0, 16) at t = 16 / 1500 of n2-n1; projected to
    // 160 + x x 160 / z.
    EXPECT_EQ(
        CornersOf(raster.calls[0].polygon),
        (std::vector<Corner>{{160, 120, 0, 0, 0}, {318, 120, 133, 99, 0}, {310, 120, 2, 1, 98}}));
    EXPECT_EQ(
        CornersOf(raster.calls[1].polygon),
        (std::vector<Corner>{{160, 120, 0, 0, 0}, {310, 120, 2, 1, 98}, {160, 120, 0, 0, 98}}));
    EXPECT_EQ(raster.calls[0].polygon.textureId, 0x310005u);
    EXPECT_EQ(raster.calls[0].polygon.kind, 9);
}

// A zigzag outline of `count` vertices alternating inside and right of x = z.
std::vector<ClipVertex> Zigzag(int count) {
    std::vector<ClipVertex> vertices;
    for (int i = 0; i < count; ++i)
        vertices.push_back(At(i % 2 == 0 ? 0 : 1400, 10 * i, 1000));
    return vertices;
}

TEST_F(PolygonClip, TheVertexListsAreNeverOverrun) {
    struct Case {
        const char* name;
        std::vector<ClipVertex> vertices;
        std::size_t triangles;
    };
    std::vector<ClipVertex> many;
    for (int i = 0; i < 28; ++i)
        many.push_back(At(i, i, 1000));
    std::vector<ClipVertex> most(many.begin(), many.begin() + kClipMaxInput);
    const Case cases[] = {
        {"the most vertices taken", most, kClipMaxInput - 2},
        {"one vertex more", many, 0},
        // 14 inside and 26 new: more than a list holds
        {"a zigzag that outgrows a list", Zigzag(27), 0},
        // 3 inside and 4 new
        {"a short zigzag", Zigzag(5), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        raster.calls.clear();
        std::vector<ClipVertex> vertices = c.vertices;
        Clip(vertices, 0);
        EXPECT_EQ(raster.calls.size(), c.triangles);
    }
}

TEST_F(PolygonClip, TrianglesWithoutRoomInThePrimitiveBufferAreSkipped) {
    for (std::uint32_t bytes : {256u, 8u})
        while (AllocPrim(bytes) != nullptr) {
        }
    std::vector<ClipVertex> triangle = {At(0, 0, 100), At(50, 0, 100), At(0, 50, 100)};
    Clip(triangle, 0);
    EXPECT_TRUE(raster.calls.empty());
}

} // namespace
