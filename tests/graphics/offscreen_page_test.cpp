// The off-screen drawing page: switching drawing into it and back leaves the screen's surface
// as it was, the page is drawn in 5:5:5 pixels whatever the screen's layout, what is drawn
// into it reaches no screen and serves polygons as their texture, and the switch cannot be
// begun twice or on a page without a surface.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "fullscreen_fixture.h"
#include "graphics/offscreen_page.h"
#include "image_fixture.h"

namespace graphics_test {
namespace {

bool BankIs(std::uint32_t bank) {
    return std::memcmp(&RasterDispatch, &RasterBanks[bank], sizeof RasterDispatch) == 0;
}

// The page, made and destroyed as the game's main function does.
struct PageHolder {
    PageHolder() : page(new COffscreenPage) {}
    ~PageHolder() { delete page; }
    COffscreenPage* operator->() const { return page; }
    CRawSurface& Surface() const { return *CRawSurface::FromHandle(page->surface); }
    COffscreenPage* page;
};

TEST(OffscreenPage, BeginAndEndLeaveTheSurfaceAsItWas) {
    RasterWorld world(kDesktop8);
    CRawSurface& screen = world.MakeSurface({64, 48});
    PageHolder page;
    ASSERT_NE(page->surface, nullptr);
    EXPECT_EQ(page.Surface().effective, CRect(256, 256, 0, 0));
    Frame frame(screen);
    CSpanBuffer* spans = screen.SpanBuffer();
    ASSERT_NE(spans, nullptr);
    spans->flushFlag = 1;
    const std::int32_t locks = page->surface->LockCount();

    g_pRenderPage->BeginPage(page.page);
    EXPECT_EQ(g_pDrawSurface, &page.Surface());
    EXPECT_EQ(page->previous, &screen);
    EXPECT_EQ(page->active, 1);
    EXPECT_EQ(spans->flushFlag, 0) << "the screen's deferred spans are dropped meanwhile";
    EXPECT_EQ(page.Surface().inverse, screen.inverse) << "the page draws with the screen's tables";
    EXPECT_TRUE(BankIs(kRasterBank8));

    g_pRenderPage->EndPage(page.page);
    EXPECT_EQ(g_pDrawSurface, &screen);
    EXPECT_EQ(spans->flushFlag, 1);
    EXPECT_EQ(page->active, 0);
    EXPECT_EQ(page->address, nullptr);
    EXPECT_EQ(page->surface->LockCount(), locks) << "the page's handle is let go";
    EXPECT_TRUE(spans->InFrame()) << "the screen's frame begins again";
    EXPECT_TRUE(BankIs(kRasterBank8));
}

TEST(OffscreenPage, AFiveSixFiveScreenDrawsThePageInFiveFiveFive) {
    FullScreenWorld world(32, "ddf640");
    ASSERT_EQ(world->Driver().GetPixelFormat().GreenMask(), 0x07E0u);
    auto* window = world->Open(CRect(320, 240, 0, 0));
    CRawSurface& screen = *window->Surface();
    PageHolder page;
    CSoftRenderPage renderPage;
    ASSERT_TRUE(BankIs(kRasterBankPixelTable));
    screen.LockPixels(0);
    screen.BeginFrame();
    renderPage.BeginPage(page.page);
    EXPECT_TRUE(BankIs(kRasterBank555));
    renderPage.EndPage(page.page);
    EXPECT_TRUE(BankIs(kRasterBankPixelTable));
    EXPECT_EQ(BlendMask, 0xF7DFu);
    screen.EndFrame();
    screen.UnlockPixels(0);
}

// The DirectDraw driver on a screen of 32 bits keeps the run-length images bound as well.
// (Full screen: the windowed driver is not made on a desktop of 32 bits a pixel.)
TEST(OffscreenPage, DirectDrawOnADeepScreenKeepsImagesThePageAndBitmaps) {
    FullScreenWorld world(32, "ddf640");
    CPrimitivesInit primitives;
    primitives.Initialise(*cerr, world->manager->Options());
    if (world->Driver().GetPixelMode() != PixelMode::k32Bit)
        world->Device().SetPixelMode(PixelMode::k32Bit);
    ASSERT_EQ(world->Driver().GetPixelMode(), PixelMode::k32Bit);
    world->Driver().BindPrimitives();
    EXPECT_EQ(g_pImage, dynamic_cast<CImageRenderer*>(g_RendererTable[Renderer::kSoftImage]));
    EXPECT_EQ(g_pBitmapImage,
              dynamic_cast<CBitmapImageRenderer*>(g_RendererTable[Renderer::kSoftBitmapImage]));
    EXPECT_EQ(g_pRenderPage,
              dynamic_cast<CRenderPageSwitch*>(g_RendererTable[Renderer::kSoftRenderPage]));
    EXPECT_EQ(g_pTile, NullRenderer());
    primitives.Quit(*cerr);
    world->manager->Remove(&primitives);
}

// A 2 x 2 image of indices 1 to 4 drawn at the page's corner.
class PageDrawing : public ::testing::Test {
protected:
    PageDrawing() : w(kDesktop8) {
        square = w.AddPixels(2, 2, {1, 2, 3, 4});
        w.Open();
    }
    void DrawIntoPage() {
        g_pRenderPage->BeginPage(page.page);
        g_pImage->Draw(ImageCommand{0, 0, square, ImageFlag::kAtCorner, nullptr, 0});
        g_pRenderPage->EndPage(page.page);
    }
    ImageWorld w;
    PageHolder page;
    ResourceId square = 0;
};

TEST_F(PageDrawing, DrawingIntoThePageMarksNoScreen) {
    const std::uint32_t screenArea = g_pScreenSurface->dirty.MarkedArea();
    const std::uint32_t surfaceArea = w.surface.dirty.MarkedArea();
    {
        Frame frame(w.surface);
        DrawIntoPage();
    }
    EXPECT_EQ(Line(page.Surface(), 0, 0, 2), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(Line(page.Surface(), 0, 1, 2), (std::vector<std::uint32_t>{3, 4}));
    EXPECT_EQ(PixelAt(w.surface, 0, 0), kBackground8);
    EXPECT_EQ(g_pScreenSurface->dirty.MarkedArea(), screenArea);
    EXPECT_EQ(w.surface.dirty.MarkedArea(), surfaceArea);
    EXPECT_NE(page.Surface().dirty.MarkedArea(), 0u) << "the page's own map takes the change";
}

TEST_F(PageDrawing, APolygonWithoutTextureIdTakesThePageAsItsTexture) {
    Frame frame(w.surface);
    DrawIntoPage();
    RasterPolygon p = Polygon({{4, 4, 0, 0, 0, 0, 0},
                               {5, 4, 0, 0, 0, 1, 0},
                               {4, 5, 0, 0, 0, 0, 1},
                               {5, 5, 0, 0, 0, 1, 1}});
    p.textureId = 0;
    p.textureHandle = page->surface;
    g_pPolyT->Draw(&p);
    frame.End();
    EXPECT_EQ(Line(w.surface, 4, 4, 2), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(Line(w.surface, 4, 5, 2), (std::vector<std::uint32_t>{3, 4}));
}

TEST_F(PageDrawing, TheSwitchIsGuardedAgainstMisuse) {
    Frame frame(w.surface);
    const std::int32_t locks = page->surface->LockCount();
    g_pRenderPage->EndPage(page.page);
    EXPECT_EQ(g_pDrawSurface, &w.surface) << "ending a page not begun does nothing";
    g_pRenderPage->BeginPage(page.page);
    g_pRenderPage->BeginPage(page.page);
    EXPECT_EQ(page->previous, &w.surface) << "a second begin does not make the page its own";
    g_pRenderPage->EndPage(page.page);
    EXPECT_EQ(g_pDrawSurface, &w.surface);
    EXPECT_EQ(page->surface->LockCount(), locks);

    // A page whose surface could not be made is never begun.
    CMEM* made = page->surface;
    page->surface = nullptr;
    g_pRenderPage->BeginPage(page.page);
    EXPECT_EQ(g_pDrawSurface, &w.surface);
    EXPECT_EQ(page->active, 0);
    page->surface = made;
}

} // namespace
} // namespace graphics_test
