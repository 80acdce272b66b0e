// The "Primitives" subsystem and the polygon interface: the renderer table it makes and what
// the driver binds from it, the command objects, the polygon record's box, the own record, and
// textured polygons drawn from texture resources.
#include <gtest/gtest.h>

#include <typeinfo>

#include "core/resource_manager.h"
#include "core/resource_table.h"
#include "graphics/soft_image.h"
#include "graphics/soft_lines.h"
#include "graphics/soft_sprites.h"
#include "graphics/span_dispatch.h"
#include "graphics/texture_hold.h"
#include "support/raster_world.h"

namespace graphics_test {
namespace {

// The table is checked in both directions: which class stands in each entry, and which of the
// global interfaces the driver has pointed at that very object. The default kinds add up from
// parts: 1 for shaded, 2 for semi-transparent and 8 for textured, so the shaded semi-transparent
// textured renderer has 11.
TEST(Primitives, TheSubsystemMakesTheRenderersTheDriverBinds) {
    RasterWorld world;
    EXPECT_STREQ(world.primitives->name, "Primitives");
    EXPECT_EQ(world.primitives->initKey, 80);
    EXPECT_EQ(world.primitives->pollKey, 40);
    struct Case {
        std::size_t entry;
        const std::type_info& type;
        std::uint16_t kind;
        // The two entries with null are made and stand in the table, but it is the If variant next
        // to each that the interface is bound to.
        CPolygon* bound; // the interface bound to it, or null
    } cases[] = {
        {Renderer::kSoftFlatPoly, typeid(CSoftFlatPoly), 0, g_pPolyF},
        {Renderer::kSoftGouraudPoly, typeid(CSoftGouraudPoly), 1, g_pPolyG},
        {Renderer::kSoftTexturedPoly, typeid(CSoftTexturedPoly), 8, nullptr},
        {Renderer::kSoftTexturedPolyIf, typeid(CSoftTexturedPolyIf), 8, g_pPolyT},
        {Renderer::kSoftGouraudTexturedPoly, typeid(CSoftGouraudTexturedPoly), 9, nullptr},
        {Renderer::kSoftGouraudTexturedPolyIf, typeid(CSoftGouraudTexturedPolyIf), 9, g_pPolyGT},
        {Renderer::kSoftFlatPolyTrans, typeid(CSoftFlatPolyTrans), 2, g_pPolyFTrans},
        {Renderer::kSoftGouraudPolyTrans, typeid(CSoftGouraudPolyTrans), 3, g_pPolyGTrans},
        {Renderer::kSoftTexturedPolyTrans, typeid(CSoftTexturedPolyTrans), 10, g_pPolyTTrans},
        {Renderer::kSoftGouraudTexturedPolyTrans, typeid(CSoftGouraudTexturedPolyTrans), 11,
         g_pPolyGTTrans},
        {Renderer::kSoftPolyExtra, typeid(CSoftTexturedPoly), 8, g_pPolyExtra},
    };
    for (const Case& c : cases) {
        CRasterCommand* renderer = g_RendererTable[c.entry];
        // This must stop the test on a null entry, because typeid of a dereferenced null pointer
        // throws.
        ASSERT_NE(renderer, nullptr) << c.entry;
        // The comparison is with the exact class of the object, so a renderer of a derived class
        // would not pass for its base.
        EXPECT_EQ(typeid(*renderer), c.type) << c.entry;
        EXPECT_EQ(renderer->defaultKind, c.kind) << c.entry;
        EXPECT_EQ(renderer->enabled, 1) << c.entry;
        if (c.bound) {
            // The table holds CRasterCommand pointers and the interfaces are CPolygon pointers, so
            // the entry is cast first. What is compared is whether both lead to the same object.
            EXPECT_EQ(c.bound, dynamic_cast<CPolygon*>(renderer)) << c.entry;
        }
    }
    // An alias is a second entry with the same pointer, not a second renderer. Quit has to take
    // account of that when it deletes what the table holds.
    EXPECT_EQ(g_RendererTable[Renderer::kTexturedPolyAlias],
              g_RendererTable[Renderer::kSoftTexturedPolyIf]);
    EXPECT_EQ(g_RendererTable[Renderer::kGouraudTexturedPolyAlias],
              g_RendererTable[Renderer::kSoftGouraudTexturedPolyIf]);
    EXPECT_EQ(g_pRenderPage, dynamic_cast<CRenderPageSwitch*>(g_RendererTable[36]));
    EXPECT_EQ(g_pImage, dynamic_cast<CImageRenderer*>(g_RendererTable[38]));
    EXPECT_EQ(g_pBitmapImage, dynamic_cast<CBitmapImageRenderer*>(g_RendererTable[40]));
    // An interface without a renderer points at the null renderer instead of holding null, so this
    // is the test for being bound.
    EXPECT_NE(g_pImage, NullRenderer());
    ASSERT_NE(g_pClipRect, nullptr);
    ASSERT_NE(g_pDrawOffset, nullptr);
    EXPECT_NE(ShadeTable16, nullptr);

    // QUIT deletes each renderer once (the aliases are not deleted again).
    world.primitives->Quit(*cerr);
    // Each entry has to be cleared, the aliases included, since they would otherwise still point
    // at renderers that are gone.
    for (CRasterCommand* entry : g_RendererTable)
        EXPECT_EQ(entry, nullptr);
    // Both of these were set before Quit, as checked above, so null here shows that Quit cleared
    // them.
    EXPECT_EQ(g_pClipRect, nullptr);
    EXPECT_EQ(ShadeTable16, nullptr) << "the last shaded textured renderer took it with it";
    EXPECT_EQ(g_pPolyGT, NullRenderer()) << "no interface is left on a deleted renderer";
}

// The pixel, tile, sprite and line renderers, the interfaces bound to them, and a screen of 32
// bits, which has none of them.
TEST(Primitives, PixelsTilesSpritesAndLinesAreBoundForEightAndSixteenBitsOnly) {
    RasterWorld world;
    struct Case {
        std::size_t entry;
        const std::type_info& type;
        std::uint16_t kind;
    } cases[] = {
        {Renderer::kSoftPixel, typeid(CSoftPixel), 0},
        {Renderer::kSoftTile, typeid(CSoftTile), 0},
        {Renderer::kSoftSprite, typeid(CSoftSprite), 12},
        {Renderer::kSoftSprite2, typeid(CSoftSprite2), 14},
        {Renderer::kSoftLine, typeid(CSoftLine), 0},
        {Renderer::kSoftGouraudLine, typeid(CSoftGouraudLine), 1},
        {Renderer::kSoftScaledSprite, typeid(CSoftScaledSprite), 12},
    };
    // The entries are gathered in the order of the cases, and the list in bound below names the
    // interfaces in the same order. A case added in the middle needs its interface at the same
    // place there.
    std::vector<CRasterCommand*> entries;
    for (const Case& c : cases) {
        ASSERT_NE(g_RendererTable[c.entry], nullptr) << c.entry;
        EXPECT_EQ(typeid(*g_RendererTable[c.entry]), c.type) << c.entry;
        EXPECT_EQ(g_RendererTable[c.entry]->defaultKind, c.kind) << c.entry;
        entries.push_back(g_RendererTable[c.entry]);
    }
    entries.pop_back(); // the scaled sprite is never bound
    // The globals are read anew at each call, so the same lambda shows the bindings before and
    // after a change of mode.
    const auto bound = [] {
        return std::vector<CRasterCommand*>{g_pPixel,          g_pTile,     g_pSprite,
                                            g_pParticleSprite, g_pFlatLine, g_pGouraudLine};
    };
    EXPECT_EQ(bound(), entries);
    // SetPixelMode returns the mode it arrived at, which is checked first: the null renderers
    // expected below mean something only if the device really went to 32 bits.
    EXPECT_EQ(world.Device().SetPixelMode(PixelMode::k32Bit), PixelMode::k32Bit);
    EXPECT_EQ(bound(), std::vector<CRasterCommand*>(6, NullRenderer()));
    EXPECT_EQ(world.Device().SetPixelMode(PixelMode::k16Bit), PixelMode::k16Bit);
    // The same pointers are expected as at the start. Leaving the mode only unbinds the renderers,
    // and coming back binds the objects still standing in the table, without making new ones.
    EXPECT_EQ(bound(), entries);
}

TEST(Primitives, SurfaceRectIsTheWholeSurfaceAtTheOrigin) {
    RasterWorld world;
    CRawSurface& s = world.MakeSurface({50, 30});
    // The record starts with a different nonzero number in each field, so a field left unwritten
    // would show.
    RectRecord rect{1, 2, 3, 4, 5};
    EXPECT_EQ(GetSurfaceRect(rect, s), 0);
    // 50 goes up to 56 and 30 to 32, in both cases the next multiple of 8.
    EXPECT_EQ(rect.width, 56) << "raised to whole cells";
    EXPECT_EQ(rect.height, 32);
    EXPECT_EQ(rect.x, 0);
    EXPECT_EQ(rect.y, 0);
    EXPECT_EQ(rect.word, 0u);
}

// The box includes its end pixels: x 0 to 10 is 11 wide and y -5 to 15 is 21 high. The third
// vertex stretches x to -20, which makes 31, and the fourth stretches y to 35, which makes 41,
// while its x of 5 already lies inside. Count 9 gives the same box as count 4, because the record
// has four vertices.
TEST(Polygon, CalcBoundsTakesVerticesZeroAndOneAndNoneBeyondTheFourth) {
    struct Case {
        std::int16_t count;
        std::int16_t width, height, minX, minY;
    } cases[] = {
        {1, 11, 21, 0, -5}, // vertices 0 and 1 whatever the count
        {3, 31, 21, -20, -5},
        {4, 31, 41, -20, -5},
        {9, 31, 41, -20, -5}, // never past the fourth
    };
    for (const Case& c : cases) {
        RasterPolygon p;
        p.vertices[0] = {0, 15};
        p.vertices[1] = {10, -5};
        p.vertices[2] = {-20, 0};
        p.vertices[3] = {5, 35};
        p.count = c.count;
        // The lowest y comes back as the result, and the other three values are left in the
        // record, so the call has to come before they are read.
        EXPECT_EQ(CPolygon::CalcBounds(p), c.minY) << c.count;
        EXPECT_EQ(p.width, c.width) << c.count;
        EXPECT_EQ(p.height, c.height) << c.count;
        EXPECT_EQ(p.minX, c.minX) << c.count;
    }
}

TEST(Polygon, SetVerticesFillsTheOwnRecord) {
    // The null renderer serves here as a plain polygon object: filling its record takes no surface
    // and no subsystem.
    CNullRenderer polygon;
    const PolygonPoint points[] = {{4, 9}, {12, 3}, {0, 7}};
    // The colour is read as 0x00RRGGBB and goes to the first vertex, and the count is handed back.
    // The box is worked out at the same time: x 0 to 12 is 13 wide and y 3 to 9 is 7 high.
    EXPECT_EQ(polygon.SetVertices(3, points, 0x00FF8040), 3);
    const RasterPolygon& own = polygon.own;
    EXPECT_EQ(own.count, 3);
    EXPECT_EQ(own.vertices[0].red, 0xFF);
    EXPECT_EQ(own.vertices[0].green, 0x80);
    EXPECT_EQ(own.vertices[0].blue, 0x40);
    EXPECT_EQ(own.vertices[2].x, 0);
    EXPECT_EQ(own.width, 13);
    EXPECT_EQ(own.height, 7);
}

TEST(Polygon, DrawTakesTheCallersRecordAndDrawSelfTheOwn) {
    RasterWorld world;
    CRawSurface& s = world.MakeSurface({16, 8});
    FillSurface(s, 0);
    CPolygon& flat = *g_pPolyF;
    // The own square lies on the two bottom lines, clear of both triangles drawn below, so each of
    // the three draws can be told apart by its place and by its colour.
    const PolygonPoint square[] = {{0, 6}, {1, 6}, {0, 7}, {1, 7}};
    flat.SetVertices(4, square, 0x00F80000);
    // The copy is taken after SetVertices and before any drawing, so it holds the record that the
    // draws must leave alone.
    const RasterPolygon ownBefore = flat.own;
    RasterPolygon a = Polygon({{0, 0, 0, 248, 0}, {2, 0}, {0, 2}});
    RasterPolygon b = Polygon({{8, 0, 0, 0, 248}, {10, 0}, {8, 2}});
    {
        Frame frame(s);
        flat.Draw(&a);
        flat.Draw(&b);
        // The own record is drawn after two records of the caller. If Draw copied what it was
        // given into it, the blue triangle would be drawn again and the red square would be
        // absent.
        flat.DrawSelf();
    }
    EXPECT_EQ(PixelAt(s, 0, 0), 0x03E0u);
    EXPECT_EQ(PixelAt(s, 8, 0), 0x001Fu);
    EXPECT_EQ(PixelAt(s, 1, 7), 0x7C00u);
    // The whole record is compared byte by byte, the box and the kind included, not just the
    // vertices.
    EXPECT_EQ(std::memcmp(&flat.own, &ownBefore, sizeof ownBefore), 0) << "untouched by drawing";
}

// ---- textures from resources ------------------------------------------------------------------

kalv::testkit::Rgb Gradient(int x, int y) {
    // Each step in x is one 5-bit step of red and each step in y is eight of green, so no two of
    // the 16 x 4 texels are alike. The largest values, 120 and 192, still fit a byte.
    return {static_cast<std::uint8_t>(x * 8), static_cast<std::uint8_t>(y * 64), 8};
}

// This is the 16-bit texel expected for Gradient: red in bits 10 to 14, green in bits 5 to 9 and
// blue 8 / 8 = 1. Texel (1, 1) becomes 0x0400 + 0x0100 + 1 = 0x0501. The blue keeps each value
// from being 0, which the sprites treat as clear, and apart from the background 0x0842.
constexpr std::uint16_t Converted(int x, int y) {
    return static_cast<std::uint16_t>((((x * 8) & 0xF8) << 7) | (((y * 64) & 0xF8) << 2) | 1);
}

// The fixture opens a resource file with two textures of the same texels, of which only the first
// can be drawn, and a small surface to draw on.
class TextureResourceTest : public ::testing::Test {
protected:
    TextureResourceTest() : surface(world.MakeSurface({32, 16})) {
        kalv::testkit::CtrWriter w;
        // Four rows of 16 texels, and one the driver cannot convert.
        w.Add("FOUR", ResourceType::kTexture, kalv::testkit::TextureData(16, 4, Gradient),
              kalv::testkit::TextureHeader(16, 4, 0, 0));
        w.Add("PACKED", ResourceType::kTexture, kalv::testkit::TextureData(16, 4, Gradient),
              kalv::testkit::TextureHeader(16, 4, 2, 0));
        // An ASSERT cannot be used in a constructor, as it returns from the function it stands in,
        // so a failure to open is recorded here and the construction goes on.
        EXPECT_TRUE(world.OpenResources(w));
        four = g_pVezRes->Get(kFour, ResourceType::kTexture, 1);
        packed = g_pVezRes->Get(kPacked, ResourceType::kTexture, 1);
        FillSurface(surface, 0x0842);
    }

    // A 4 x 4 quad at (1, 1) over texels u 0 to 3 and v from v0 to v0 + 3 of the texture.
    void DrawQuad(ResourceId texture, int v0) {
        // The corner colours are 0 and have no effect, since this renderer does not shade. u and v
        // each move by one a pixel, so pixel (1 + i, 1 + j) shows texel (i, v0 + j).
        RasterPolygon p = Polygon({{1, 1, 0, 0, 0, 0, v0},
                                   {4, 1, 0, 0, 0, 3, v0},
                                   {1, 4, 0, 0, 0, 0, v0 + 3},
                                   {4, 4, 0, 0, 0, 3, v0 + 3}});
        // The texture is named by its resource id, so the renderer has to find the resource and
        // hold it.
        p.textureId = texture;
        // The frame closes when the function returns. Callers can therefore read the pixels and
        // the reference count straight afterwards.
        Frame frame(surface);
        g_pPolyT->Draw(&p);
    }

    // The second number follows the order in which the constructor adds the textures, starting at
    // 1, so a texture added before these would shift both.
    static constexpr ResourceId kFour = MakeResourceId(0, 1);
    static constexpr ResourceId kPacked = MakeResourceId(0, 2);
    // The world must be declared before the surface, because members are initialised in the order
    // of declaration and the surface is made by the world.
    RasterWorld world;
    CRawSurface& surface;
    CMEM* four = nullptr;
    CMEM* packed = nullptr;
};

TEST_F(TextureResourceTest, APolygonReadsTheTexelsAndStampsTheTexture) {
    auto& texture = static_cast<CDriverResource&>(*ResourceOf(four));
    ASSERT_TRUE(texture.IsReadyGraphics());
    // The counters are global and the count depends on who else holds the texture, so the test
    // compares each with its value just before the draw.
    const std::uint32_t references = texture.ReferenceCount();
    const std::uint32_t uses = g_ImageUseCounter.load();
    const std::uint32_t draws = g_DrawCounter.load();
    DrawQuad(kFour, 0);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(PixelAt(surface, 1 + x, 1 + y), Converted(x, y)) << x << ", " << y;
    }
    // The stamp is the use counter's value from before the draw, and the counter then moves on by
    // one. The latest user therefore has the stamp counter - 1.
    EXPECT_EQ(texture.LastUsed(), uses);
    EXPECT_EQ(g_ImageUseCounter.load(), uses + 1);
    EXPECT_EQ(g_DrawCounter.load(), draws + 1);
    EXPECT_EQ(texture.ReferenceCount(), references) << "held only while drawn";
}

// A run of polygons of one texture keeps it held from one to the next (each still stamps it):
// the frame's end lets it go, and so do a draw that takes resources (an image) and another
// renderer's texture; the former path lets it go after every polygon.
TEST_F(TextureResourceTest, ARunOfPolygonsKeepsItsTextureUntilSomethingElseNeedsResources) {
    auto& texture = static_cast<CDriverResource&>(*ResourceOf(four));
    const std::uint32_t references = texture.ReferenceCount();
    RasterPolygon p =
        Polygon({{1, 1, 0, 0, 0, 0, 0}, {4, 1, 0, 0, 0, 3, 0}, {1, 4, 0, 0, 0, 0, 3}});
    p.textureId = kFour;
    struct Case {
        const char* what;
        bool former;
        // A plain function pointer takes only lambdas that capture nothing, so what happens in
        // between works with globals and the fixture's static ids.
        void (*between)();  // after the first polygon
        std::uint32_t held; // references held after it
    } cases[] = {
        {"a run", false, [] {}, 1},
        {"the former path", true, [] {}, 0},
        {"an image between", false,
         [] {
             // No resource with number 9 was added, so this draws no image. Asking for one is
             // already enough to make the run let its texture go.
             g_pImage->Draw(ImageCommand{0, 0, MakeResourceId(0, 9), 0, nullptr, 0});
         },
         0},
        {"another renderer's texture", false,
         [] {
             RasterPolygon q =
                 Polygon({{8, 1, 0, 0, 0, 0, 0}, {11, 1, 0, 0, 0, 3, 0}, {8, 4, 0, 0, 0, 0, 3}});
             // This texture cannot be drawn, and yet the first renderer's texture must have been
             // let go by the time the count is read.
             q.textureId = kPacked;
             g_pPolyGT->Draw(&q);
         },
         0},
    };
    for (const Case& c : cases) {
        const std::uint32_t uses = g_ImageUseCounter.load();
        // The switch is a global, so it is set before the frame opens and put back after the frame
        // has closed. The checks in between are EXPECTs, which go on after a failure, so the reset
        // below is reached.
        RasterUseFormerSpans = c.former;
        {
            Frame frame(surface);
            g_pPolyT->Draw(&p);
            c.between();
            // The count is read while the frame is still open, because at its end the texture is
            // let go in each of the cases and the difference would be lost.
            EXPECT_EQ(texture.ReferenceCount(), references + c.held) << c.what;
            g_pPolyT->Draw(&p);
            EXPECT_EQ(texture.LastUsed(), g_ImageUseCounter.load() - 1)
                << c.what << ": stamped by the second polygon";
        }
        RasterUseFormerSpans = false;
        // At least two uses must have been counted. A texture kept from the first polygon to the
        // second does not spare the second its own stamp.
        EXPECT_GT(g_ImageUseCounter.load(), uses + 1) << c.what;
        EXPECT_EQ(texture.ReferenceCount(), references) << c.what << ": let go with the frame";
        // The triangle's u and v start at 0 on pixel (1, 1) and move by one a pixel, so pixel (2,
        // 2) shows texel (1, 1).
        EXPECT_EQ(PixelAt(surface, 2, 2), Converted(1, 1)) << c.what;
    }
}

// Rows 200 to 203 lie past the four the texture has: they are read as texel 0 from a padded
// copy, never from memory past the texture's block.
TEST_F(TextureResourceTest, TexelsPastTheTexturesRowsReadAsZero) {
    DrawQuad(kFour, 200);
    // This renderer does not leave texel 0 clear, so the zeros are written over the background
    // 0x0842. A quad that was not drawn at all would fail here.
    EXPECT_EQ(Line(surface, 1, 1, 4), (std::vector<std::uint32_t>(4, 0)));
    // Within its rows the texture is read as it is again.
    DrawQuad(kFour, 0);
    EXPECT_EQ(PixelAt(surface, 2, 2), Converted(1, 1));
}

// The two ids fail in different ways: the first names a texture that is there but was not
// converted, the second names nothing in the file. Neither may change a pixel or mark an area.
TEST_F(TextureResourceTest, ATextureNotReadyOrNotLoadedDrawsNothing) {
    const std::uint32_t before = surface.dirty.MarkedArea();
    DrawQuad(kPacked, 0);
    DrawQuad(MakeResourceId(0, 7), 0);
    EXPECT_EQ(Line(surface, 1, 1, 4), (std::vector<std::uint32_t>(4, 0x0842)));
    EXPECT_EQ(surface.dirty.MarkedArea(), before) << "and reports nothing";
}

// ---- sprites from the same textures --------------------------------------------------------

SpriteCommand Sprite(int width, int height, int x, int y, int sourceWidth, int sourceHeight, int u,
                     int v, ResourceId texture) {
    // The first four numbers are the rectangle on the surface, and the source size with u and v is
    // the window of texels mapped onto it. The fields are 16 bits wide and signed, so the negative
    // positions and sizes used below come through the casts unchanged.
    SpriteCommand s;
    s.width = static_cast<std::int16_t>(width);
    s.height = static_cast<std::int16_t>(height);
    s.x = static_cast<std::int16_t>(x);
    s.y = static_cast<std::int16_t>(y);
    s.sourceWidth = static_cast<std::int16_t>(sourceWidth);
    s.sourceHeight = static_cast<std::int16_t>(sourceHeight);
    s.u = static_cast<std::int16_t>(u);
    s.v = static_cast<std::int16_t>(v);
    s.texture = texture;
    return s;
}

TEST_F(TextureResourceTest, ASpriteMapsItsSourceWindowOntoItsRectangle) {
    struct Case {
        const char* what;
        SpriteCommand sprite;
        CRect drawn;
        // Only the column needs a function, as the rows are not stretched in any case and go up by
        // one from v0. For the sprite cut on the left, columns 0 to 4 give texels 1, 1, 2, 2 and
        // 3.
        int (*u)(int x); // texel column of pixel column x of the drawn rectangle
        int v0;          // texel row of its first row
    } cases[] = {
        {"one to one",
         Sprite(4, 4, 1, 1, 4, 4, 0, 0, kFour),
         {4, 4, 1, 1},
         [](int x) { return x; },
         0},
        {"one column stretched",
         Sprite(10, 2, 1, 1, 1, 2, 5, 2, kFour),
         {10, 2, 1, 1},
         [](int) { return 5; },
         2},
        // Three of eight columns cut: u moves by 4 x 3 / 8 = 1 and the width shrinks by as
        // much, so the five pixels left run from texel 1 to texel 3 in half steps.
        {"cut on the left",
         Sprite(8, 4, -3, 0, 4, 4, 0, 0, kFour),
         {5, 4, 0, 0},
         [](int x) { return 1 + x / 2; },
         0},
        {"cut at the top",
         Sprite(4, 4, 1, -1, 4, 4, 0, 0, kFour),
         {4, 3, 1, 0},
         [](int x) { return x; },
         1},
    };
    for (const Case& c : cases) {
        FillSurface(surface, 0x0842);
        const std::uint32_t before = surface.dirty.MarkedArea();
        {
            Frame frame(surface);
            g_pSprite->DrawSpriteCommand(c.sprite);
        }
        const CRect& r = c.drawn;
        // The whole surface is compared, not just the rectangle, so a pixel written outside it is
        // caught as well.
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 32; ++x) {
                const bool in = x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
                const std::uint32_t want =
                    in ? Converted(c.u(x - r.x), c.v0 + y - r.y) : std::uint32_t{0x0842};
                ASSERT_EQ(PixelAt(surface, x, y), want) << c.what << " at " << x << ", " << y;
            }
        }
        // The reported area is that of the rectangle after cutting: 5 x 4 = 20 pixels for the
        // sprite cut on the left, not the 8 x 4 asked for.
        EXPECT_EQ(surface.dirty.MarkedArea() - before,
                  static_cast<std::uint32_t>(r.width * r.height))
            << c.what;
    }
}

// The sprite's pixel part, given the texels the resource holds, draws what the sprite renderer
// draws from the resource, and reports the same rectangle.
TEST_F(TextureResourceTest, TheSpritesPixelPartDrawsFromGivenTexelsAsFromTheResource) {
    const SpriteCommand sprite = Sprite(8, 4, -3, 2, 4, 4, 0, 0, kFour);
    std::vector<std::uint32_t> drawn[2];
    std::uint32_t reported[2];
    // The first round goes through the renderer and the resource id, the second takes the texels
    // itself and calls the pixel part directly. Each starts from the same background, so the two
    // pictures can be compared whole.
    for (int way = 0; way < 2; ++way) {
        FillSurface(surface, 0x0842);
        const std::uint32_t before = surface.dirty.MarkedArea();
        {
            Frame frame(surface);
            if (way == 0) {
                g_pSprite->DrawSpriteCommand(sprite);
            } else {
                // The hold lives to the end of this block, and so the texels are drawn from while
                // it still has them.
                CTextureHold hold;
                const void* texels = hold.Take(kFour, nullptr, kTextureRows, 2, nullptr);
                ASSERT_NE(texels, nullptr);
                // The kind has to be passed here, since there is no renderer to supply its
                // default. It is textured with texel 0 clear.
                DrawSpriteTexels(sprite, kSpanTextured | kSpanKeyed, texels);
            }
        }
        reported[way] = surface.dirty.MarkedArea() - before;
        for (int y = 0; y < 16; ++y) {
            const std::vector<std::uint32_t> line = Line(surface, 0, y, 32);
            drawn[way].insert(drawn[way].end(), line.begin(), line.end());
        }
    }
    EXPECT_EQ(drawn[1], drawn[0]);
    EXPECT_EQ(reported[1], reported[0]);
    // Two empty pictures would be equal too, so the area is also checked by number: of eight
    // columns starting at x -3, five are left, on four lines.
    EXPECT_EQ(reported[0], 5u * 4u);
}

// Three sprites fail at different points: a texture that is not ready, one that does not exist,
// and a sprite of negative width whose texture would have been good.
TEST_F(TextureResourceTest, ASpriteWithoutItsImageDrawsNothingButCountsTheDraw) {
    auto& texture = static_cast<CDriverResource&>(*ResourceOf(packed));
    const std::uint32_t stamp = texture.LastUsed();
    const std::uint32_t uses = g_ImageUseCounter.load();
    const std::uint32_t draws = g_DrawCounter.load();
    const std::uint32_t before = surface.dirty.MarkedArea();
    {
        Frame frame(surface);
        g_pSprite->DrawSpriteCommand(Sprite(4, 4, 1, 1, 4, 4, 0, 0, kPacked));
        g_pParticleSprite->DrawSpriteCommand(Sprite(4, 4, 1, 1, 4, 4, 0, 0, MakeResourceId(0, 7)));
        g_pSprite->DrawSpriteCommand(Sprite(-4, 4, 1, 1, 4, 4, 0, 0, kFour));
    }
    EXPECT_EQ(Line(surface, 0, 1, 6), (std::vector<std::uint32_t>(6, 0x0842)));
    EXPECT_EQ(surface.dirty.MarkedArea(), before) << "nothing reported";
    EXPECT_EQ(texture.LastUsed(), stamp) << "not stamped";
    EXPECT_EQ(g_ImageUseCounter.load(), uses);
    // The sprite of width -4 is turned away before a texture is looked for, so it is missing from
    // the count, which goes up by two for three calls.
    EXPECT_EQ(g_DrawCounter.load(), draws + 2) << "the draws that looked for a texture";
}

TEST_F(TextureResourceTest, TheScaledSpriteWritesBytesAndSoLeavesSixteenBitSurfacesAlone) {
    // No interface is bound to this renderer, so the test takes it from the table and casts it to
    // the type that has the sprite calls.
    auto* scaled = dynamic_cast<CSpriteRenderer*>(g_RendererTable[Renderer::kSoftScaledSprite]);
    ASSERT_NE(scaled, nullptr);
    const std::uint32_t before = surface.dirty.MarkedArea();
    {
        Frame frame(surface);
        // Both ways of drawing are tried with a texture that is ready and a rectangle well inside
        // the surface, so neither has any other reason to leave the pixels alone.
        scaled->DrawScaledSprite(Sprite(4, 4, 1, 1, 4, 4, 0, 0, kFour));
        scaled->DrawSpriteCommand(Sprite(4, 4, 1, 1, 4, 4, 0, 0, kFour));
    }
    EXPECT_EQ(Line(surface, 0, 1, 6), (std::vector<std::uint32_t>(6, 0x0842)));
    EXPECT_EQ(surface.dirty.MarkedArea(), before);
}

// Sprites are held back until the opaque spans are drawn: one drawn after a polygon stays
// hidden where the polygon covers, one drawn before it ends up over it.
TEST_F(TextureResourceTest, InTheSceneASpriteIsHiddenOnlyByWhatCameBefore) {
    const auto bar = Polygon({{0, 0, 0, 255, 0}, {2, 0}, {0, 5}, {2, 5}});
    for (bool spriteFirst : {false, true}) {
        FillSurface(surface, 0x0842);
        {
            // The second argument makes this frame a scene, in which the draws are collected
            // first. The pixels are complete once the frame has closed, which is why the line is
            // read after the block.
            Frame frame(surface, true);
            RasterPolygon p = bar;
            if (spriteFirst) g_pSprite->DrawSpriteCommand(Sprite(4, 4, 1, 1, 4, 4, 0, 0, kFour));
            g_pPolyF->Draw(&p);
            if (!spriteFirst) g_pSprite->DrawSpriteCommand(Sprite(4, 4, 1, 1, 4, 4, 0, 0, kFour));
        }
        const std::uint32_t green = 0x03E0;
        const std::vector<std::uint32_t> want =
            spriteFirst
                ? std::vector<std::uint32_t>{green,           Converted(0, 1), Converted(1, 1),
                                             Converted(2, 1), Converted(3, 1), 0x0842}
                : std::vector<std::uint32_t>{green,           green,           green,
                                             Converted(2, 1), Converted(3, 1), 0x0842};
        EXPECT_EQ(Line(surface, 0, 2, 6), want) << (spriteFirst ? "sprite first" : "polygon first");
    }
}

} // namespace
} // namespace graphics_test
