// The Direct3D polygon, line and pixel renderers over the fake device: the vertices they write
// into the execute buffers (widened quads, clip rejection, alpha, depth, texel coordinates),
// the line clamps, the Liang-Barsky clipper's corners and cuts, and pixels drawn by the device
// that never leave the clip rectangle.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "d3d_fixture.h"
#include "graphics/d3d_renderers.h"

namespace graphics_test {
namespace {

namespace t = plat::testing;

// Feeds polygons, lines and pixels to the Direct3D renderers and checks what they stage in the
// execute buffers, or what the fake device paints from them. The D3DDrawing fixture publishes the
// buffers and sets the clip rectangle and depth counter; a renderer's Draw then adds vertices to
// the opaque or the semi-transparent buffer. Staged vertices have to be read before EndFrame,
// which executes and empties the buffers, while pixels can be read only after it. The clipper is
// also tested alone, on plain outlines with no world behind them.
RasterPolygon Polygon(std::initializer_list<std::pair<int, int>> points, std::uint8_t kind = 0) {
    RasterPolygon p;
    int i = 0;
    for (auto [x, y] : points) {
        p.vertices[i].x = static_cast<std::int16_t>(x);
        p.vertices[i].y = static_cast<std::int16_t>(y);
        // Reds of 10, 50, 90 and 130 set the vertices apart, so a staged colour tells which vertex
        // it was taken from.
        p.vertices[i].red = static_cast<std::uint8_t>(40 * i + 10);
        p.vertices[i].green = 0x80;
        p.vertices[i].blue = 0x20;
        ++i;
    }
    p.count = static_cast<std::int16_t>(i);
    p.kind = kind;
    // Comes last, once the vertices and their count are in place, since the renderers are handed
    // the polygon with its bounds.
    CPolygon::CalcBounds(p);
    return p;
}

// Screen positions of the vertices now staged, in buffer order; empty once the buffer has been
// executed.
std::vector<std::pair<float, float>> Positions(const CD3DExecuteBuffer& buffer) {
    std::vector<std::pair<float, float>> out;
    for (std::uint32_t i = 0; i < buffer.VertexCount(); ++i)
        out.emplace_back(buffer.StagedVertex(i).sx, buffer.StagedVertex(i).sy);
    return out;
}

using Points = std::vector<std::pair<float, float>>;

TEST_F(D3DDrawing, FlatRectanglesCoverTheirLastColumnAndRowShadedOnesDoNot) {
    CD3DFlatPoly flat;
    CD3DGouraudPoly shaded;
    RasterPolygon quad = Polygon({{0, 0}, {9, 0}, {9, 9}, {0, 9}});
    flat.Draw(&quad);
    // Corners 0 to 9 mean ten columns, but Direct3D's fill rule leaves out the right and bottom
    // edges, so the flat renderer moves those edges from 9 to 10.
    EXPECT_EQ(Positions(Opaque()), (Points{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    D3D().EndFrame();
    shaded.Draw(&quad);
    EXPECT_EQ(Positions(Opaque()), (Points{{0, 0}, {9, 0}, {9, 9}, {0, 9}}));
    D3D().EndFrame();
    // A quad in the console order is drawn in outline order.
    RasterPolygon console = Polygon({{20, 20}, {29, 20}, {20, 29}, {29, 29}});
    // The last two points arrive as (20, 29), (29, 29). They must be swapped, or the outline would
    // cross itself, and widened as well: the third staged vertex is (30, 30) and the fourth (20,
    // 30).
    flat.Draw(&console);
    EXPECT_EQ(Positions(Opaque()), (Points{{20, 20}, {30, 20}, {30, 30}, {20, 30}}));
}

TEST_F(D3DDrawing, ClipRejectionAndTheClippersTriangles) {
    Clip(CRect(50, 50, 100, 100)); // columns and rows 100 to 149
    // The first two cases use the same triangle, which reaches only column 100 of the rectangle:
    // the shaded renderer rejects it and the flat one stages 3 vertices. In the last case the quad
    // lies inside, but widening its right edge would give 150, past the last column 149, so it is
    // clipped to four corners and staged as two triangles of 3 vertices.
    struct Case {
        const char* what;
        bool shaded;
        RasterPolygon polygon;
        std::uint32_t vertices; // staged in the opaque buffer
    } cases[] = {
        {"shaded, overlapping by one column", true, Polygon({{90, 110}, {100, 110}, {100, 120}}),
         0},
        {"flat, overlapping by one column", false, Polygon({{90, 110}, {100, 110}, {100, 120}}), 3},
        {"wholly left", false, Polygon({{80, 110}, {99, 110}, {95, 120}}), 0},
        {"inside", true, Polygon({{110, 110}, {120, 110}, {115, 120}}), 3},
        {"on the last column: through the clipper as two triangles", false,
         Polygon({{140, 110}, {149, 110}, {149, 120}, {140, 120}}), 6},
    };
    for (Case& c : cases) {
        CD3DFlatPoly flat;
        CD3DGouraudPoly shaded;
        (c.shaded ? static_cast<CPolygon&>(shaded) : flat).Draw(&c.polygon);
        EXPECT_EQ(Opaque().VertexCount(), c.vertices) << c.what;
        for (auto [x, y] : Positions(Opaque())) {
            // The bounds are inclusive: clipped vertices may lie on columns and rows 100 and 149
            // themselves, but not on 150.
            EXPECT_TRUE(x >= 100 && x <= 149 && y >= 100 && y <= 149) << c.what;
        }
        D3D().EndFrame();
    }
}

TEST_F(D3DDrawing, AlphaDepthAndTexelCoordinatesOfTheVertices) {
    kalv::testkit::CtrWriter w;
    const ResourceId small = AddUniformTexture(w, 64, 64);
    ASSERT_TRUE(world->OpenResources(w));
    ASSERT_NE(LoadResource(small, ResourceType::kTexture), nullptr);

    // Stippling changes the alpha of a semi-transparent polygon to 64; without it these tests
    // expect 128. Bit 0x2 of the kind is what sends the polygon to the semi-transparent buffer.
    D3D().stipple = 1;
    CD3DFlatPoly flat;
    RasterPolygon semi = Polygon({{10, 10}, {20, 10}, {15, 20}}, 0x2);
    flat.Draw(&semi);
    ASSERT_EQ(Transparent().VertexCount(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(Transparent().StagedVertex(i).color >> 24, 64u) << "stippled alpha";
    EXPECT_EQ(Opaque().VertexCount(), 0u);
    D3D().stipple = 0;
    D3D().EndFrame();

    // Depth is the counter divided by 10000, and the counter moves by D3DDepthStep, here 1, for
    // each polygon: 1000 gives 0.1000 for vertices 0 to 2 and 1001 gives 0.1001 for vertices 3 to
    // 5.
    D3DDepthCounter = 1000;
    RasterPolygon opaque = Polygon({{10, 10}, {20, 10}, {15, 20}});
    flat.Draw(&opaque);
    flat.Draw(&opaque);
    EXPECT_FLOAT_EQ(Opaque().StagedVertex(0).sz, 0.1000f);
    EXPECT_FLOAT_EQ(Opaque().StagedVertex(5).sz, 0.1001f);
    // Red 10 is 0x0A, from vertex 0. Vertex 2 had red 90, which is 0x5A, so the equal colour below
    // shows that a flat polygon spreads its first vertex's colour.
    EXPECT_EQ(Opaque().StagedVertex(0).color, 0xFF0A8020u) << "vertex 0's colour";
    EXPECT_EQ(Opaque().StagedVertex(2).color, 0xFF0A8020u);
    D3D().EndFrame();

    // The last texel has to land on coordinate 1.0 whatever the size: u = 255 where there is no
    // texture and 256 texels are assumed, and u = 63 for a texture 64 wide.
    struct Case {
        const char* what;
        ResourceId texture;
        std::int16_t u;
    } cases[] = {{"no texture: 256 texels", 0, 255}, {"a 64-texel texture", small, 63}};
    for (const Case& c : cases) {
        CD3DTexturedPoly textured;
        RasterPolygon p = Polygon({{10, 10}, {20, 10}, {15, 20}}, 0x8);
        p.textureId = c.texture;
        // One coordinate is set per vertex, u on vertex 1 and v on vertex 2, so that a mix-up of
        // the two axes would show.
        p.vertices[1].u = c.u;
        p.vertices[2].v = c.u;
        textured.Draw(&p);
        ASSERT_EQ(Opaque().VertexCount(), 3u) << c.what;
        EXPECT_FLOAT_EQ(Opaque().StagedVertex(1).tu, 1.0f) << c.what;
        EXPECT_FLOAT_EQ(Opaque().StagedVertex(2).tv, 1.0f) << c.what;
        D3D().EndFrame();
    }
    EXPECT_EQ(t::UnknownTextureHandleCount(), 0);
}

// A textured polygon's colour lights its texels with 128 leaving them as they are, as the
// console's colours and the software spans do: the device multiplies by colour / 255, so it gets
// the colour doubled (up to 255). Untextured polygons keep their colours.
TEST_F(D3DDrawing, TexturedPolygonsLightTheirTexelsWith128AsTheTexelItself) {
    kalv::testkit::CtrWriter w;
    const ResourceId grey = AddUniformTexture(w, 16, 16, 0x80);
    ASSERT_TRUE(world->OpenResources(w));
    ASSERT_NE(LoadResource(grey, ResourceType::kTexture), nullptr);
    // Doubling by example: 100 becomes 200 (0xC8), 64 becomes 128 (0x80), and 128, 200 and 248
    // stop at 255. Bit 0x8 of the kind marks a textured polygon; bit 0x1 makes no difference, as
    // kinds 0x8 and 0x9 at 100 both give 0xC8. Untextured kinds keep 128 as 0x80.
    struct Case {
        const char* what;
        bool shaded;
        std::uint8_t kind;
        std::uint8_t channel;
        std::uint32_t colour; // of every staged vertex
    } cases[] = {
        {"flat textured shaded at 128", false, 0x9, 128, 0xFFFFFFFF},
        {"shaded textured at 100", true, 0x9, 100, 0xFFC8C8C8},
        {"textured shaded, texel 0 clear, at 64", true, 0xD, 64, 0xFF808080},
        {"semi-transparent textured shaded at 200", false, 0xB, 200, 0x80FFFFFF},
        {"textured at 100", false, 0x8, 100, 0xFFC8C8C8},
        {"textured, the page's grey 248", false, 0x8, 248, 0xFFFFFFFF},
        {"flat untextured", false, 0x0, 128, 0xFF808080},
        {"shaded untextured", true, 0x1, 128, 0xFF808080},
    };
    for (const Case& c : cases) {
        CD3DFlatPoly flat;
        CD3DGouraudPoly shaded;
        CD3DTexturedPoly flatTextured;
        CD3DGouraudTexturedPoly shadedTextured;
        const bool textured = c.kind & 0x8;
        // The renderer's class comes from the case's flag and from bit 0x8, not from bit 0x1, so a
        // kind with 0x1 set can be put through the flat renderer too.
        CPolygon& renderer = c.shaded ? textured ? static_cast<CPolygon&>(shadedTextured) : shaded
                            : textured ? static_cast<CPolygon&>(flatTextured)
                                       : flat;
        RasterPolygon p = Polygon({{10, 10}, {20, 10}, {15, 20}}, c.kind);
        p.textureId = textured ? grey : 0;
        // The same colour goes on all the vertices, so flat and shaded renderers must stage one
        // value throughout.
        for (RasterVertex& v : p.vertices) v.red = v.green = v.blue = c.channel;
        renderer.Draw(&p);
        CD3DExecuteBuffer& buffer = c.kind & 0x2 ? Transparent() : Opaque();
        ASSERT_EQ(buffer.VertexCount(), 3u) << c.what;
        for (std::uint32_t i = 0; i < 3; ++i)
            EXPECT_EQ(buffer.StagedVertex(i).color, c.colour) << c.what << ", vertex " << i;
        D3D().EndFrame();
    }

    // Drawn by the device: a grey texel lit by 128 shows as the texel unlit.
    const auto drawn = [&](std::uint8_t kind, std::uint8_t channel) {
        CD3DTexturedPoly flat;
        RasterPolygon p = Polygon({{40, 40}, {60, 40}, {60, 60}, {40, 60}}, kind);
        p.textureId = grey;
        for (RasterVertex& v : p.vertices) v.red = v.green = v.blue = channel;
        D3DDepthCounter = 257; // each on the one before, through the depth test
        flat.Draw(&p);
        D3D().EndFrame();
        return t::ReadRenderSurface().At(50, 50);
    };
    // The unlit reference: 255 stays 255 after the cap, and the device's multiplication by 255 /
    // 255 leaves the texel unchanged.
    const std::uint32_t texel = drawn(0x8, 255);
    EXPECT_NE(texel, 0u);
    EXPECT_EQ(drawn(0x8, 128), texel);
    EXPECT_EQ(drawn(0x9, 128), texel);
    // 64 is doubled to 128, about half of 255, so the texel comes out at roughly half its
    // brightness.
    EXPECT_NE(drawn(0x9, 64), texel) << "64 darkens";
    EXPECT_EQ(t::UnknownTextureHandleCount(), 0);
}

// The painter's order of a 2D layer: an opaque quad, a semi-transparent one over it, then so
// many semi-transparent triangles elsewhere that their buffer fills and is executed before the
// frame ends. With the opaque buffer executed first the opaque quad still shows through the
// see-through one, as in a frame whose buffers never fill; executed after it, it would lie
// behind the see-through quad's depth and never be drawn.
TEST_F(D3DDrawing, AFullSemiTransparentBufferLeavesTheOpaquePrimitivesDrawnBeforeItUnderIt) {
    // Saved by hand because the fixture resets the depth counter and step for each test but not
    // the submission order.
    const int savedOrder = D3DSubmitOrder;
    D3DSubmitOrder = 1;
    // Later primitives come nearer: the opaque quad takes the counter at 9999 and the see-through
    // one over it at 9998. Even 1000 fillers after them leave the counter far above zero.
    D3DDepthStep = -1;
    CD3DFlatPoly flat;
    const auto quad = [](int x, std::uint8_t kind, std::uint8_t red, std::uint8_t blue) {
        RasterPolygon p = Polygon({{x, 40}, {x + 20, 40}, {x + 20, 60}, {x, 60}}, kind);
        // Only vertex 0 needs its colour set, as the flat renderer uses no other.
        p.vertices[0].red = red;
        p.vertices[0].green = 0;
        p.vertices[0].blue = blue;
        return p;
    };
    // Draws the two quads at x, then (when asked) fills the semi-transparent buffer until it
    // is executed; answers the pixel in the middle of the quads once the frame has ended.
    const auto drawn = [&](int x, bool fill) {
        // Both runs start from the same depth and differ only in x, 20 and 60, so their quads do
        // not overlap and the two pixels can be compared.
        D3DDepthCounter = 9999;
        RasterPolygon under = quad(x, 0x0, 0xF8, 0);
        RasterPolygon over = quad(x, 0x2, 0, 0xF8);
        flat.Draw(&under);
        flat.Draw(&over);
        // The limit of 1000 keeps the loop finite should the buffer never be executed.
        for (int n = 0; fill && n < 1000; ++n) {
            const std::uint32_t staged = Transparent().VertexCount();
            RasterPolygon elsewhere = Polygon({{200, 200}, {210, 200}, {205, 210}}, 0x2);
            flat.Draw(&elsewhere);
            // A count lower than before the draw can only mean that the buffer was executed and
            // emptied to make room.
            if (Transparent().VertexCount() < staged) break; // it was executed
        }
        // Had no execute taken place, 1000 fillers would have staged 3000 vertices, so a count
        // below 600 confirms that the buffer was emptied in the run that fills it.
        EXPECT_LT(Transparent().VertexCount(), 600u);
        D3D().EndFrame();
        return t::ReadRenderSurface().At(x + 10, 50);
    };
    // The surface has 16 bits a pixel, with red in the top five (0xF800) and blue in the low five
    // (0x001F). Both must be present for the pixel to be a blend.
    const std::uint32_t blended = drawn(20, false);
    EXPECT_NE(blended & 0xF800u, 0u) << "the opaque red shows through";
    EXPECT_NE(blended & 0x001Fu, 0u) << "under the see-through blue";
    // The early execute must not change the picture: the quads have to blend to the same pixel as
    // in the run that never filled the buffer.
    EXPECT_EQ(drawn(60, true), blended);
    D3DSubmitOrder = savedOrder;
}

TEST_F(D3DDrawing, LinesAreClampedOneSidedAndDroppedWhenWhollyOutside) {
    Clip(CRect(100, 100, 50, 50)); // 50 to 149
    // The low three bits of a channel are dropped on the way to the vertex: 0xFF becomes 0xF8 and
    // 0x07 becomes 0, hence 0xFFF80000 for this red.
    LineColour red{0xFF, 0x07, 0x00, 0}, blue{0x00, 0x00, 0xFF, 0};
    // Clamping moves an end's x without following the slope: the line from (20, 70) to (90, 80)
    // starts at (50, 70), though the true line is near y = 74 there. A line of one point is
    // stretched to (61, 61) so that it has some length. With a last field of 0 both ends take the
    // first colour; with 1 the second end keeps its own, not blended for the cut.
    struct Case {
        const char* what;
        LineRecord line;
        Points positions;
        std::uint32_t colour1;
    } cases[] = {
        {"one point", {60, 60, 60, 60, red, blue, 0}, {{60, 60}, {61, 61}}, 0xFFF80000},
        {"starting left of the rectangle",
         {20, 70, 90, 80, red, blue, 0},
         {{50, 70}, {90, 80}},
         0xFFF80000},
        {"shaded and clamped keeps its colours",
         {20, 70, 190, 80, red, blue, 1},
         {{50, 70}, {149, 80}},
         0xFF0000F8},
        {"wholly left", {10, 70, 40, 80, red, blue, 0}, {}, 0},
        {"wholly below", {60, 160, 70, 170, red, blue, 0}, {}, 0},
    };
    CD3DLine line;
    for (const Case& c : cases) {
        line.Draw(c.line);
        EXPECT_EQ(Positions(Opaque()), c.positions) << c.what;
        if (!c.positions.empty()) {
            EXPECT_EQ(Opaque().StagedVertex(1).color, c.colour1) << c.what;
            // Lines do not take their depth from the counter, which stands at 257 after the set-up
            // and would give 0.0257; a constant close to zero puts them in front.
            EXPECT_FLOAT_EQ(Opaque().StagedVertex(0).sz, 0.00001f) << c.what;
        }
        D3D().EndFrame();
    }
    // A last field of 2 sends the line to the semi-transparent buffer, with alpha 128 because
    // stippling is off.
    LineRecord semi{60, 60, 70, 70, red, red, 2};
    line.Draw(semi);
    EXPECT_EQ(Transparent().VertexCount(), 2u);
    EXPECT_EQ(Transparent().StagedVertex(0).color >> 24, 128u);
}

TEST_F(D3DDrawing, PixelsStayOffTheLastColumnAndRow) {
    Clip(CRect(100, 100, 50, 50), CPoint(5, 5));
    CD3DPixel pixel;
    // The offset of 5 is added before the test against columns and rows 50 to 149: 44 gives 49 and
    // is outside, 45 gives 50 and is drawn, 143 gives 148 and is drawn, and 144 gives 149, the
    // last column or row, which is refused.
    struct Case {
        std::int16_t x, y;
        bool drawn;
    } cases[] = {
        {44, 60, false}, {45, 60, true}, {143, 60, true}, {144, 60, false}, {60, 144, false}};
    for (const Case& c : cases) {
        PixelCommand command;
        command.x = c.x;
        command.y = c.y;
        command.colour15 = 0x7C1F;
        command.use15 = 1;
        pixel.DrawPixel(command);
        EXPECT_EQ(Opaque().VertexCount(), c.drawn ? 1u : 0u) << c.x << "," << c.y;
        if (c.drawn) {
            EXPECT_EQ(Opaque().StagedVertex(0).sx, c.x + 5.0f);
            // 0x7C1F has red and blue at 31 and green at 0; shifting each five-bit channel left by
            // three turns 31 into 0xF8.
            EXPECT_EQ(Opaque().StagedVertex(0).color, 0xFFF800F8u);
        }
        D3D().EndFrame();
    }
    // use15 is not set here, so colour15 must be ignored: white would show if it were used.
    PixelCommand palette;
    palette.x = palette.y = 60;
    palette.colour15 = 0x7FFF;
    pixel.DrawPixel(palette);
    EXPECT_EQ(Opaque().StagedVertex(0).color, 0xFF000000u) << "no 15-bit colour: black";
}

TEST_F(D3DDrawing, NothingIsTakenWhileNoBufferIsPublished) {
    // Takes the published buffers away while the driver still owns them, so Opaque() can be read
    // to show that nothing arrived.
    D3D().EndPrimitives();
    CD3DFlatPoly flat;
    CD3DLine line;
    RasterPolygon p = Polygon({{10, 10}, {20, 10}, {15, 20}});
    flat.Draw(&p);
    line.Draw(LineRecord{1, 1, 5, 5, {}, {}, 0});
    EXPECT_EQ(Opaque().VertexCount(), 0u);
    // Published again so that the EndPrimitives in TearDown has its counterpart.
    D3D().BeginPrimitives();
}

// A clipper vertex with the channels and texels left out set to 0, which keeps the table below
// short.
ClipVertex V(int x, int y, int red = 0, int u = 0, int v = 0) {
    ClipVertex c;
    c.x = x;
    c.y = y;
    c.red = red;
    c.u = u;
    c.v = v;
    return c;
}

TEST(D3DClipper, CutsCarryPositionsColoursAndTexels) {
    // The rectangle is [10, 20] x [10, 20].
    struct Case {
        const char* what;
        std::vector<ClipVertex> in;
        std::vector<std::vector<int>> out; // x, y, red, u, v
    } cases[] = {
        {"inside: unchanged",
         {V(12, 12, 1, 0, 0), V(18, 12, 2, 60, 0), V(15, 18, 3, 30, 60)},
         {{18, 12, 2, 60, 0}, {15, 18, 3, 30, 60}, {12, 12, 1, 0, 0}}},
        {"crossing the left edge",
         {V(0, 12, 0, 0, 0), V(20, 12, 200, 100, 0), V(20, 16, 200, 100, 40)},
         {{10, 12, 100, 50, 0},
          {20, 12, 200, 100, 0},
          {20, 16, 200, 100, 40},
          {10, 14, 100, 50, 20}}},
        {"crossing the right edge",
         {V(12, 12, 0, 0, 0), V(30, 12, 180, 180, 0), V(12, 16, 0, 0, 40)},
         {{20, 12, 80, 80, 0}, {20, 14, 80, 80, 22}, {12, 16, 0, 0, 40}, {12, 12, 0, 0, 0}}},
        {"crossing the top edge",
         {V(12, 0, 0, 0, 0), V(18, 0, 0, 60, 0), V(15, 20, 0, 30, 200)},
         {{16, 10, 0, 45, 100}, {15, 20, 0, 30, 200}, {13, 10, 0, 15, 100}}},
        {"covering the whole rectangle: its four corners",
         {V(0, 0, 0, 0, 0), V(40, 0, 0, 40, 0), V(40, 40, 0, 40, 40), V(0, 40, 0, 0, 40)},
         {{20, 10, 0, 20, 10}, {20, 20, 0, 20, 20}, {10, 20, 0, 10, 20}, {10, 10, 0, 10, 10}}},
        {"wholly outside", {V(30, 30), V(40, 30), V(35, 40)}, {}},
    };
    for (const Case& c : cases) {
        // Clipping can add corners to an outline, so the output has more room than the input; the
        // cases here yield four vertices at most.
        ClipVertex out[16];
        const std::int32_t m =
            ClipOutline(c.in.data(), static_cast<std::int32_t>(c.in.size()), 10, 10, 20, 20, out);
        std::vector<std::vector<int>> got;
        for (std::int32_t i = 0; i < m; ++i)
            got.push_back({out[i].x, out[i].y, out[i].red, out[i].u, out[i].v});
        // The order is compared too, so a change of starting vertex or direction fails even when
        // the outline is the same.
        EXPECT_EQ(got, c.out) << c.what;
    }
}

TEST_F(D3DDrawing, ThousandsOfPolygonsDrawnByTheDeviceNeverLeaveTheClipRectangle) {
    const CRect clip(150, 110, 80, 60); // x 80 to 229, y 60 to 169
    Clip(clip);
    // A fixed seed repeats the same polygons on every run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 random(20261212);
    // Positions reach beyond the 320 x 240 screen on every side, which exercises all the clip
    // edges and corners. Red and green start at 40, so that a pixel drawn by an opaque polygon
    // cannot come out as 0 and pass for an untouched one.
    std::uniform_int_distribution<int> x(-60, 380), y(-60, 300), channel(40, 255), count(3, 4);
    CD3DFlatPoly flat;
    CD3DGouraudPoly shaded;
    for (int n = 0; n < 3000; ++n) {
        RasterPolygon p;
        p.count = static_cast<std::int16_t>(count(random));
        for (int i = 0; i < p.count; ++i) {
            p.vertices[i].x = static_cast<std::int16_t>(x(random));
            p.vertices[i].y = static_cast<std::int16_t>(y(random));
            p.vertices[i].red = static_cast<std::uint8_t>(channel(random));
            p.vertices[i].green = static_cast<std::uint8_t>(channel(random));
        }
        // Every third polygon is semi-transparent while the choice of renderer alternates, so both
        // renderers meet both buffers.
        p.kind = n % 3 == 0 ? 0x2 : 0;
        CPolygon::CalcBounds(p);
        (n % 2 ? static_cast<CPolygon&>(shaded) : flat).Draw(&p);
        // Ending a frame after each 100 polygons executes them in batches rather than leaving it
        // all to the end.
        if (n % 100 == 99) D3D().EndFrame();
    }
    D3D().EndFrame();
    const t::SurfaceValues pixels = t::ReadRenderSurface();
    ASSERT_EQ(pixels.width, 320);
    int inside = 0;
    for (int py = 0; py < pixels.height; ++py) {
        for (int px = 0; px < pixels.width; ++px) {
            // The right and bottom limits are exclusive: 80 + 150 = 230 is already outside.
            const bool within = px >= clip.x && px < clip.x + clip.width && py >= clip.y &&
                                py < clip.y + clip.height;
            if (within) {
                inside += pixels.At(px, py) != 0;
            } else {
                // An ASSERT, so that one stray pixel ends the test instead of being reported
                // thousands of times.
                ASSERT_EQ(pixels.At(px, py), 0u) << "at " << px << "," << py;
            }
        }
    }
    // Guards against passing because nothing was drawn: more than 8250 of the rectangle's 16500
    // pixels must be lit.
    EXPECT_GT(inside, clip.width * clip.height / 2) << "the polygons did draw";
}

} // namespace
} // namespace graphics_test
