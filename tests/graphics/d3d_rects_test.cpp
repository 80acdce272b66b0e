// The Direct3D tile, sprite, image and page renderers over the fake device, and the binding of
// the Direct3D renderers: the quads' colours, alpha and texel corners, images placed at their
// offsets or at the corner and showing their pixels, and the off-screen page drawn into its own
// bitmap and then sampled by a polygon.
#include <gtest/gtest.h>

#include <memory>

#include "d3d_fixture.h"
#include "graphics/d3d_renderers.h"
#include "graphics/offscreen_page.h"
#include "graphics/soft_image.h"

namespace graphics_test {
namespace {

namespace t = plat::testing;

using D3DRects = D3DDrawing;

// A tile has no texture, so all it stages is four vertices of one colour. The 5:5:5 value 0x7C00
// holds red 31, which becomes 31 * 8 = 0xF8 in the vertex colour, and kind 0x2 lowers the alpha
// from 0xFF to 0x80.
TEST_F(D3DRects, TilesAreFlatQuadsInTheirOwnColourOrBlack) {
    CD3DTile tile;
    struct Case {
        const char* what;
        std::uint32_t use15;
        std::uint16_t kind;
        std::uint32_t colour;
        bool semi;
    } cases[] = {
        {"semi-transparent red", 1, 0x2, 0x80F80000, true},
        {"a palette index only: black", 0, 0, 0xFF000000, false},
    };
    for (const Case& c : cases) {
        TileCommand command;
        // Both colour sources are filled in for both cases, so that use15 alone decides. With
        // use15 at 0 neither the index 77 nor the red may reach the vertices, which come out as
        // opaque black.
        command.index = 77;
        command.colour15 = 0x7C00;
        command.use15 = c.use15;
        command.kind = c.kind;
        command.width = 10;
        command.height = 6;
        command.x = 4;
        command.y = 3;
        tile.DrawTile(command);
        // Semi-transparent quads are staged in a buffer apart from the opaque ones, so a tile sent
        // to the wrong one fails on the vertex count.
        CD3DExecuteBuffer& buffer = c.semi ? Transparent() : Opaque();
        ASSERT_EQ(buffer.VertexCount(), 4u) << c.what;
        for (std::uint32_t i = 0; i < 4; ++i)
            EXPECT_EQ(buffer.StagedVertex(i).color, c.colour) << c.what;
        // Vertex 2 is the corner opposite the tile's position: 4 + 10 = 14 across and 3 + 6 = 9
        // down.
        EXPECT_EQ(buffer.StagedVertex(2).sx, 14.0f) << c.what;
        EXPECT_EQ(buffer.StagedVertex(2).sy, 9.0f) << c.what;
        D3D().EndFrame();
    }
}

TEST_F(D3DRects, SpritesSpanTheirSourceWindowInTexelsOfTheirTexture) {
    kalv::testkit::CtrWriter w;
    const ResourceId page = AddUniformTexture(w, 256, 256);
    ASSERT_TRUE(world->OpenResources(w));
    ASSERT_NE(LoadResource(page, ResourceType::kTexture), nullptr);
    // The rectangle is given as a size and then a position, so it reaches from 50 to 150 both
    // ways. The sprite at x 60 ends at 124 and fits; the one at x 34 ends at 98 and loses its
    // first 16 of 64 columns.
    Clip(CRect(100, 100, 50, 50));
    CD3DSprite sprite;
    struct Case {
        const char* what;
        std::int16_t x;
        float u0, u1, left;
    } cases[] = {
        {"whole", 60, 0.0f, 1.0f, 60},
        {"cut by a quarter on the left", 34, 63 / 255.0f, 1.0f, 50},
    };
    for (const Case& c : cases) {
        SpriteCommand command;
        command.width = 64;
        command.height = 32;
        command.x = c.x;
        command.y = 60;
        // A window of 255 texels reaches texture coordinate 1.0, as texels are divided by 255. The
        // cut sprite skips a quarter of the window, 255 * 16 / 64 = 63.75, which is taken as the
        // whole texel 63 and gives 63 / 255.
        command.sourceWidth = 255;
        command.sourceHeight = 255;
        command.texture = page;
        // White in 5:5:5 is 31 in each channel, and 31 * 8 = 0xF8, hence 0xFFF8F8F8 and not full
        // white.
        command.colour15 = 0x7FFF;
        sprite.DrawSpriteCommand(command);
        ASSERT_EQ(Opaque().VertexCount(), 4u) << c.what;
        EXPECT_FLOAT_EQ(Opaque().StagedVertex(0).tu, c.u0) << c.what;
        EXPECT_FLOAT_EQ(Opaque().StagedVertex(1).tu, c.u1) << c.what;
        EXPECT_FLOAT_EQ(Opaque().StagedVertex(2).tv, 1.0f) << c.what;
        EXPECT_EQ(Opaque().StagedVertex(0).sx, c.left) << c.what;
        EXPECT_EQ(Opaque().StagedVertex(0).color, 0xFFF8F8F8u) << c.what;
        // Ending the frame empties the buffer. Without it the second case would find eight
        // vertices, and vertex 0 would still be the first sprite's.
        D3D().EndFrame();
    }
    SpriteCommand semi;
    semi.width = semi.height = 8;
    semi.x = semi.y = 60;
    semi.kind = 0x2;
    semi.texture = page;
    sprite.DrawSpriteCommand(semi);
    EXPECT_EQ(Transparent().StagedVertex(0).color >> 24, 0x80u);
    D3D().EndFrame();
    // Under stippling the sprite is still staged with the transparent quads but keeps full alpha,
    // since the pattern and not blending lets the background through.
    D3D().stipple = 1;
    sprite.DrawSpriteCommand(semi);
    EXPECT_EQ(Transparent().StagedVertex(0).color >> 24, 0xFFu) << "the stipple pattern instead";
    D3D().stipple = 0;
    // The fake device counts texture handles it never gave out; zero means that the sprites were
    // drawn with the handle of the loaded page.
    EXPECT_EQ(t::UnknownTextureHandleCount(), 0);
}

class D3DImages : public D3DDrawing {
protected:
    // A 3 x 2 image with offsets (5, 7): pixels 40, 0, 100 / 0, 200, 0 in palette indices.
    void SetUp() override {
        D3DDrawing::SetUp();
        // The image's texels come from the palette in force when it is loaded.
        UseTestPalette(*world->Open(CRect(64, 48, 0, 0))->Surface());
        kalv::testkit::CtrWriter w;
        // The header takes the offsets before the size, so 5 and 7 are the offsets of a 3 x 2
        // image. Zeros in the pixel list are the transparent texels that the drawing test looks
        // for.
        image = MakeResourceId(0, w.Add("GLYPH", ResourceType::kZrle,
                                        kalv::testkit::EncodeRle(3, 2, {40, 0, 100, 0, 200, 0}),
                                        kalv::testkit::ZrleHeader(5, 7, 3, 2)));
        ASSERT_TRUE(world->OpenResources(w));
        ASSERT_NE(LoadResource(image, ResourceType::kZrle), nullptr);
    }
    ResourceId image = 0;
};

// Without flags the image's own offsets are added to the command's position, 20 + 5 = 25 and 20 +
// 7 = 27. With kAtCorner they are left out and the quad starts at 20, 20.
TEST_F(D3DImages, ImagesArePlacedAtTheirOffsetsUnlessDrawnAtTheCorner) {
    CD3DImage renderer;
    struct Case {
        std::uint32_t flags;
        float x, y;
    } cases[] = {{0, 25, 27}, {ImageFlag::kAtCorner, 20, 20}};
    for (const Case& c : cases) {
        ImageCommand command;
        command.x = command.y = 20;
        command.image = image;
        command.flags = c.flags;
        EXPECT_EQ(renderer.Draw(command), 1);
        ASSERT_EQ(Opaque().VertexCount(), 4u) << c.flags;
        EXPECT_EQ(Opaque().StagedVertex(0).sx, c.x) << c.flags;
        EXPECT_EQ(Opaque().StagedVertex(0).sy, c.y) << c.flags;
        EXPECT_EQ(Opaque().StagedVertex(0).color, 0xFFF8F8F8u) << "white without a remap table";
        D3D().EndFrame();
    }
    // The id after the image's names no resource in the container. Draw must answer 0 and stage
    // nothing, not a quad without a texture.
    ImageCommand missing;
    missing.image = image + 1;
    EXPECT_EQ(renderer.Draw(missing), 0);
    EXPECT_EQ(Opaque().VertexCount(), 0u);
}

TEST_F(D3DImages, AnImageShowsItsPixelsAndNothingAroundThem) {
    CD3DImage renderer;
    Clip(CRect(320, 240, 0, 0));
    ImageCommand command;
    command.x = command.y = 40;
    command.image = image;
    renderer.Draw(command);
    // Cut by the clip rectangle: only its last column shows.
    Clip(CRect(320, 240, 0, 0), CPoint(-47, 0));
    command.y = 60;
    renderer.Draw(command);
    // The quads are only staged by Draw, so the frame has to end before the render surface is
    // read.
    D3D().EndFrame();
    const t::SurfaceValues pixels = t::ReadRenderSurface();
    ASSERT_EQ(pixels.width, 320);
    const int x = 45, y = 47; // the image's position with its offsets
    const std::uint32_t one = pixels.At(x, y), two = pixels.At(x + 2, y),
                        three = pixels.At(x + 1, y + 1);
    EXPECT_NE(one, 0u);
    EXPECT_NE(two, 0u);
    EXPECT_NE(three, 0u);
    EXPECT_NE(one, two) << "each index has a colour of its own";
    EXPECT_NE(two, three);
    EXPECT_EQ(pixels.At(x + 1, y), 0u) << "index 0 is transparent";
    // Texture sides are powers of two, so a row of 3 texels leaves a spare column in the texture.
    // A quad one texel too wide would show it here.
    EXPECT_EQ(pixels.At(x + 3, y), 0u) << "nothing of the texture beyond the image";
    EXPECT_EQ(pixels.At(x - 1, y), 0u);
    // The cut image: the frame's column 2 at x 0.
    EXPECT_EQ(pixels.At(0, 67), two);
    EXPECT_EQ(pixels.At(1, 67), 0u);
}

// One renderer object implements several interfaces, and pointers to these can differ in address.
// Each is therefore cast to the common CRasterCommand before it is compared with the table.
TEST_F(D3DDrawing, TheDriverBindsOneRendererForBothInterfacesOfAKind) {
    WorldPrimitives made(*world);
    struct Case {
        CRasterCommand* opaque;
        // Null for the kinds that have a single interface; the loop then skips the second
        // comparison.
        CRasterCommand* other;
        std::size_t entry;
        std::size_t software;
    } cases[] = {
        {dynamic_cast<CRasterCommand*>(g_pPolyF), dynamic_cast<CRasterCommand*>(g_pPolyFTrans),
         Renderer::kD3DFlatPoly, Renderer::kSoftFlatPoly},
        {dynamic_cast<CRasterCommand*>(g_pPolyG), dynamic_cast<CRasterCommand*>(g_pPolyGTrans),
         Renderer::kD3DGouraudPoly, Renderer::kSoftGouraudPoly},
        {dynamic_cast<CRasterCommand*>(g_pPolyT), dynamic_cast<CRasterCommand*>(g_pPolyTTrans),
         Renderer::kD3DTexturedPoly, Renderer::kSoftTexturedPolyIf},
        {dynamic_cast<CRasterCommand*>(g_pPolyGT), dynamic_cast<CRasterCommand*>(g_pPolyGTTrans),
         Renderer::kD3DGouraudTexturedPoly, Renderer::kSoftGouraudTexturedPolyIf},
        {dynamic_cast<CRasterCommand*>(g_pFlatLine), dynamic_cast<CRasterCommand*>(g_pGouraudLine),
         Renderer::kD3DLine, Renderer::kSoftLine},
        {dynamic_cast<CRasterCommand*>(g_pSprite), dynamic_cast<CRasterCommand*>(g_pParticleSprite),
         Renderer::kD3DSprite, Renderer::kSoftSprite},
        {dynamic_cast<CRasterCommand*>(g_pPixel), nullptr, Renderer::kD3DPixel,
         Renderer::kSoftPixel},
        {dynamic_cast<CRasterCommand*>(g_pTile), nullptr, Renderer::kD3DTile, Renderer::kSoftTile},
        {dynamic_cast<CRasterCommand*>(g_pImage), nullptr, Renderer::kD3DImage,
         Renderer::kSoftImage},
        {dynamic_cast<CRasterCommand*>(g_pRenderPage), nullptr, Renderer::kD3DRenderPage,
         Renderer::kSoftRenderPage},
    };
    for (const Case& c : cases) {
        // A failed dynamic_cast gives null, which would equal an empty table entry, so the entry
        // is required to be filled first.
        ASSERT_NE(g_RendererTable[c.entry], nullptr) << c.entry;
        EXPECT_EQ(c.opaque, g_RendererTable[c.entry]) << c.entry;
        if (c.other) {
            EXPECT_EQ(c.other, g_RendererTable[c.entry]) << c.entry;
        }
    }
    EXPECT_EQ(g_RendererTable[41], nullptr) << "the never-bound entry";
    // Switching to 2D mode rebinds the global interfaces to the software renderers, and switching
    // back must restore the Direct3D ones. Code that keeps a copy of such a pointer across the
    // switch would go on using the former renderer.
    D3D().Set2DMode(1);
    EXPECT_EQ(dynamic_cast<CRasterCommand*>(g_pPolyF), g_RendererTable[Renderer::kSoftFlatPoly]);
    EXPECT_EQ(dynamic_cast<CRasterCommand*>(g_pTile), g_RendererTable[Renderer::kSoftTile]);
    D3D().Set2DMode(0);
    EXPECT_EQ(dynamic_cast<CRasterCommand*>(g_pPolyF), g_RendererTable[Renderer::kD3DFlatPoly]);
    EXPECT_EQ(dynamic_cast<CRasterCommand*>(g_pImage), g_RendererTable[Renderer::kD3DImage]);
}

TEST_F(D3DDrawing, ThePageDrawnThroughItsBitmapTexturesAPolygonDrawnAfterwards) {
    auto page = std::unique_ptr<COffscreenPage>(new COffscreenPage);
    ASSERT_NE(page->surface, nullptr);
    CD3DRenderPage pages;
    CD3DTile tile;
    // Between BeginPage and EndPage the driver is in bitmap mode and drawing goes to the page.
    // EndPage leaves that mode, gives the page its texture handle and makes the screen the draw
    // surface again.
    pages.BeginPage(page.get());
    ASSERT_EQ(page->active, 1);
    EXPECT_EQ(D3D().BitmapMode(), 1);
    TileCommand red;
    red.colour15 = 0x7C00;
    red.use15 = 1;
    // The tile's position is left at its default, so it covers the page's first 32 x 32 texels,
    // and 0x7C00 in 5:5:5 reads back as 0xF800 in 5:6:5.
    red.width = red.height = 32;
    tile.DrawTile(red);
    pages.EndPage(page.get());
    EXPECT_EQ(page->active, 0);
    EXPECT_EQ(D3D().BitmapMode(), 0);
    EXPECT_NE(page->textureHandle, 0u);
    EXPECT_EQ(page->textureHandle, D3D().LastOffscreenHandle());
    EXPECT_EQ(g_pDrawSurface, surface) << "drawing went back to the screen";
    EXPECT_EQ(t::ReadTextureTarget().At(5, 5), 0xF800u) << "the tile in the page";

    CD3DTexturedPoly textured;
    RasterPolygon p;
    p.count = 3;
    // Each row is x, y, u, v. Screen and texture distances are equal, so pixel (105, 105) shows
    // texel (5, 5) inside the tile, and (160, 110) shows texel (60, 10) to the right of it.
    const std::int16_t corners[3][4] = {{100, 100, 0, 0}, {200, 100, 100, 0}, {100, 200, 0, 100}};
    for (int i = 0; i < 3; ++i) {
        RasterVertex& v = p.vertices[i];
        v.x = corners[i][0];
        v.y = corners[i][1];
        v.u = corners[i][2];
        v.v = corners[i][3];
        v.red = v.green = v.blue = 255;
    }
    p.kind = 0x8;
    // The polygon names the page by its surface, not by the handle made in EndPage. The renderer
    // has to find the texture from it, which the count of unknown handles confirms below.
    p.textureHandle = page->surface;
    // The bounds are derived from the vertices, so they are computed after the corners are set and
    // before the polygon is drawn.
    CPolygon::CalcBounds(p);
    textured.Draw(&p);
    D3D().EndFrame();
    const t::SurfaceValues pixels = t::ReadRenderSurface();
    EXPECT_EQ(pixels.At(105, 105), 0xF800u) << "the page's red tile";
    EXPECT_EQ(pixels.At(160, 110), 0u) << "the page's black beyond the tile";
    EXPECT_EQ(t::UnknownTextureHandleCount(), 0);
    surface->UnlockPixels(0); // the lock the page gave back to the screen
    page.reset();
}

} // namespace
} // namespace graphics_test
