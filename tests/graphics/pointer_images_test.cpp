// The pointer drawn by the run-length image renderer into display windows, read back from the
// window's surface: a sprite, a list frame and an animated list, at the pointer's position less
// its hot spot in windows of zoom 1 and 2 and with a view rectangle, in 8-bit and 16-bit pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display_fixture.h"
#include "fullscreen_fixture.h"
#include "graphics/pointer.h"
#include "support/raster_world.h"

namespace graphics_test {
namespace {

using kalv::testkit::Bytes;
using kalv::testkit::GlyphSpec;

constexpr std::uint8_t kBackground8 = 0xEE;
constexpr std::uint16_t kBackground16 = 0x0842;

// The pointer's pictures: 3 x 2 pixels, 0 transparent.
const Bytes kArrow = {1, 2, 0, 0, 3, 4};
Bytes FramePixels(std::uint8_t frame) {
    return {static_cast<std::uint8_t>(10 + frame), 0, 0, 0, static_cast<std::uint8_t>(20 + frame),
            static_cast<std::uint8_t>(30 + frame)};
}
constexpr std::uint32_t kFrames = 4;

class PointerImages {
public:
    explicit PointerImages(int desktop) : world(desktop), eight(desktop == kDesktop8) {
        kalv::testkit::CtrWriter w;
        sprite = MakeResourceId(0, w.Add("ARROW", ResourceType::kZrle,
                                         kalv::testkit::EncodeRle(3, 2, kArrow),
                                         kalv::testkit::ZrleHeader(0, 0, 3, 2)));
        std::vector<GlyphSpec> frames;
        for (std::uint8_t i = 0; i < kFrames; ++i)
            frames.emplace_back(0, 0, 0, 3, 2, kalv::testkit::EncodeRle(3, 2, FramePixels(i)));
        const auto elements = kalv::testkit::FrameElements(frames);
        list = MakeResourceId(0, w.Add("BUSY", ResourceType::kFrameList,
                                       kalv::testkit::ListData(elements),
                                       kalv::testkit::ListHeader(elements)));
        EXPECT_TRUE(world.OpenResources(w));
        g_pInputDispatcher->mode = kInputTranslatedKeys;
        g_pPointer->Enable(1);
    }

    // An active window of the zoom and view with a surface of the background, the pointer at
    // the point; answers the surface after the window's flush.
    CRawSurface& FlushWith(std::int32_t zoom, const CRect& view, CPoint at) {
        CDisplayWindow* w = world.Open(CRect(64, 48, 100, 50));
        w->SetZoom(zoom);
        w->SetViewRect(view);
        w->Activate();
        CRawSurface& s = *w->Surface();
        UseTestPalette(s);
        FillSurface(s, Back());
        g_pPointer->SetPosition(at);
        w->Flush(nullptr);
        return s;
    }

    std::uint32_t Back() const { return eight ? kBackground8 : kBackground16; }
    // What an index drawn into a window's surface becomes: in 16-bit pixels the 15-bit colour
    // of its palette entry.
    std::uint32_t Value(std::uint32_t index) const {
        if (index == 0) return Back();
        return eight ? index : ColourKey(index, 255 - index, (index * 3) & 0xFF);
    }
    // The surface's rows from the corner hold the 3 x 2 picture, and its surroundings the
    // background.
    void ExpectPicture(CRawSurface& s, CPoint corner, const Bytes& pixels,
                       const std::string& what) {
        for (int y = -1; y <= 2; ++y) {
            for (int x = -1; x <= 3; ++x) {
                const bool inside = x >= 0 && x < 3 && y >= 0 && y < 2;
                const std::uint32_t want =
                    inside ? Value(pixels[static_cast<std::size_t>(y * 3 + x)]) : Back();
                EXPECT_EQ(PixelAt(s, corner.x + x, corner.y + y), want)
                    << what << " at " << corner.x + x << "," << corner.y + y;
            }
        }
    }

    DisplayWorldOver<RasterWorld> world;
    bool eight;
    ResourceId sprite = 0;
    ResourceId list = 0;
};

TEST(PointerImages, TheSpriteLandsAtThePointLessTheHotSpotInEveryWindow) {
    const struct {
        const char* what;
        std::int32_t zoom;
        CRect view;
        CPoint at;
        CPoint corner;
    } cases[] = {
        {"zoom 1", 1, {}, {120, 70}, {19, 19}},
        {"zoom 2", 2, {}, {120, 70}, {9, 9}},
        {"zoom 2, far corner", 2, {}, {220, 140}, {59, 44}},
        {"view", 1, {32, 24, 8, 4}, {120, 70}, {19, 19}},
    };
    for (int desktop : {kDesktop8, kDesktop16}) {
        PointerImages images(desktop);
        g_pPointer->SetImage(images.sprite);
        g_pPointer->hotSpot = CPoint(1, 1);
        for (const auto& c : cases) {
            const std::string what = std::string(c.what) + (images.eight ? ", 8-bit" : ", 16-bit");
            CRawSurface& s = images.FlushWith(c.zoom, c.view, c.at);
            images.ExpectPicture(s, c.corner, kArrow, what);
        }
    }
}

TEST(PointerImages, OutsideTheViewNothingIsDrawn) {
    PointerImages images(kDesktop8);
    g_pPointer->SetImage(images.sprite);
    CRawSurface& s = images.FlushWith(1, CRect(32, 24, 8, 4), CPoint(104, 52));
    EXPECT_EQ(Shape(s, CRect(32, 24, 0, 0), kBackground8),
              std::vector<std::string>(24, std::string(32, '.')));
}

TEST(PointerImages, AListFrameAndAnAnimatedListShowTheirFrames) {
    PointerImages images(kDesktop8);
    g_pPointer->SetImageFrame(images.list, 2);
    CRawSurface& still = images.FlushWith(1, {}, CPoint(120, 70));
    images.ExpectPicture(still, CPoint(20, 20), FramePixels(2), "frame 2");

    // 4 frames at 8 a second: a round of 500 ms from the tick counter's 0.
    g_pPointer->StartAnimation(images.list, 8);
    const struct {
        std::uint32_t time;
        std::uint8_t frame;
    } times[] = {{2000, 0}, {2130, 1}, {2380, 3}, {2510, 0}};
    for (const auto& t : times) {
        images.world.clock.Set(t.time);
        CRawSurface& s = images.FlushWith(2, {}, CPoint(140, 90));
        images.ExpectPicture(s, CPoint(20, 20), FramePixels(t.frame),
                             "at " + std::to_string(t.time));
    }
}

} // namespace
} // namespace graphics_test
