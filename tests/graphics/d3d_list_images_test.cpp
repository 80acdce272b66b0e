// The images of lists under the Direct3D driver: glyphs of a font and frames of a pointer frame
// list, which have no directory entry, get textures of their own when the list is built, show
// their pixels through the fake device exactly as the same image with an entry does, and give
// their textures back when the list unloads, the surfaces are lost or the driver goes.
#include <gtest/gtest.h>

#include <optional>

#include "core/resource_lists.h"
#include "d3d_fixture.h"
#include "graphics/raster_drawables.h"
#include "graphics/win_cursor.h"

namespace graphics_test {
namespace {

namespace t = plat::testing;
using kalv::testkit::EncodeRle;
using kalv::testkit::GlyphSpec;

// 3 x 2: indices 40, 0, 100 / 0, 200, 0 (0 transparent).
const kalv::testkit::Bytes kShape = {40, 0, 100, 0, 200, 0};
// 2 x 2 at offsets (1, 1): 60, 60 / 0, 60.
const kalv::testkit::Bytes kSmall = {60, 60, 0, 60};

int LiveTextures() {
    int count = 0;
    for (const t::TextureState& s : t::ReadTextures())
        count += s.videoMemory ? 1 : 0;
    return count;
}

// The same shape as an image with an entry, as glyph 'A' (and 'B') of a font and as frame 0
// (and 1) of a frame list, and an empty frame list; the Direct3D set bound.
class D3DListImages : public D3DDrawing {
protected:
    void SetUp() override {
        D3DDrawing::SetUp();
        // The images' texels come from the palette in force when they are loaded.
        UseTestPalette(*world->Open(CRect(64, 48, 0, 0))->Surface());
        made.emplace(*world);
        kalv::testkit::CtrWriter w;
        single = MakeResourceId(0, w.Add("SHAPE", ResourceType::kZrle, EncodeRle(3, 2, kShape),
                                         kalv::testkit::ZrleHeader(0, 0, 3, 2)));
        const std::vector<GlyphSpec> images = {{'A', 0, 0, 3, 2, EncodeRle(3, 2, kShape)},
                                               {'B', 1, 1, 2, 2, EncodeRle(2, 2, kSmall)}};
        const auto glyphs = kalv::testkit::FontElements(images);
        font = MakeResourceId(0, w.Add("FONT", ResourceType::kFont, kalv::testkit::ListData(glyphs),
                                       kalv::testkit::ListHeader(glyphs)));
        const auto frameElements = kalv::testkit::FrameElements(images);
        frames = MakeResourceId(0, w.Add("BUSY", ResourceType::kFrameList,
                                         kalv::testkit::ListData(frameElements),
                                         kalv::testkit::ListHeader(frameElements)));
        const auto none = kalv::testkit::FrameElements({});
        empty =
            MakeResourceId(0, w.Add("NONE", ResourceType::kFrameList, kalv::testkit::ListData(none),
                                    kalv::testkit::ListHeader(none)));
        ASSERT_TRUE(world->OpenResources(w));
        before = LiveTextures();
        ASSERT_NE(LoadResource(single, ResourceType::kZrle), nullptr);
        fontList = Load(font, ResourceType::kFont);
        frameList = Load(frames, ResourceType::kFrameList);
        ASSERT_NE(fontList, nullptr);
        ASSERT_NE(frameList, nullptr);
    }
    void TearDown() override {
        made.reset();
        D3DDrawing::TearDown();
    }
    static CListResource* Load(ResourceId id, std::uint32_t type) {
        CMEM* handle = g_pVezRes->Get(id, type, 1);
        auto* list = handle ? static_cast<CListResource*>(ResourceOf(handle)) : nullptr;
        if (list) list->Load();
        return list;
    }

    // The image with an entry at (10, 10), the text "AB" from (10, 30) and frame 0 of the list
    // at (10, 50); answers the frame drawn by the device.
    t::SurfaceValues DrawAll() {
        ImageCommand image;
        image.x = image.y = 10;
        image.image = single;
        g_pImage->Draw(image);
        TextRecord text;
        text.image = ImageCommand{10, 30, 0, TextFlag::kRight, nullptr, 0};
        text.font = font;
        text.text = "AB";
        CTextPrim prim;
        prim.Draw(text);
        PointerDrawRecord pointer;
        pointer.command = ImageCommand{10, 50, 0, 0, nullptr, 0};
        pointer.list = frames;
        pointer.frame = 0;
        pointerDrawn = DrawListFrame(pointer);
        D3D().EndFrame();
        return t::ReadRenderSurface();
    }

    // The shape drawn at (x, y) shows the pixels of the one with an entry, and nothing
    // around it.
    static void ExpectShape(const t::SurfaceValues& pixels, int x, int y, const char* what) {
        for (int row = -1; row <= 2; ++row) {
            for (int column = -1; column <= 3; ++column) {
                EXPECT_EQ(pixels.At(x + column, y + row), pixels.At(10 + column, 10 + row))
                    << what << " at " << column << ", " << row;
            }
        }
    }

    std::optional<WorldPrimitives> made;
    ResourceId single = 0, font = 0, frames = 0, empty = 0;
    CListResource* fontList = nullptr;
    CListResource* frameList = nullptr;
    int before = 0;
    std::int32_t pointerDrawn = 0;
};

TEST_F(D3DListImages, TextAndPointerFramesShowTheirImagesPixels) {
    EXPECT_EQ(LiveTextures(), before + 5) << "the image, two glyphs and two frames";
    const t::SurfaceValues pixels = DrawAll();
    ASSERT_EQ(pixels.width, 320);
    EXPECT_EQ(pointerDrawn, 1);
    // The reference itself shows its three coloured pixels apart.
    EXPECT_NE(pixels.At(10, 10), 0u);
    EXPECT_NE(pixels.At(12, 10), pixels.At(10, 10));
    EXPECT_NE(pixels.At(11, 11), 0u);
    EXPECT_EQ(pixels.At(11, 10), 0u);
    ExpectShape(pixels, 10, 30, "glyph 'A'");
    ExpectShape(pixels, 10, 50, "frame 0");
    // 'B' follows 'A' by its width + 1, at its own offsets, in its own colour.
    const int bx = 10 + 4 + 1, by = 30 + 1;
    EXPECT_NE(pixels.At(bx, by), 0u);
    EXPECT_NE(pixels.At(bx, by), pixels.At(10, 10));
    EXPECT_EQ(pixels.At(bx + 1, by), pixels.At(bx, by));
    EXPECT_EQ(pixels.At(bx + 1, by + 1), pixels.At(bx, by));
    EXPECT_EQ(pixels.At(bx, by + 1), 0u);
    EXPECT_EQ(pixels.At(bx + 2, by), 0u);
    EXPECT_EQ(t::UnknownTextureHandleCount(), 0);
}

TEST_F(D3DListImages, AListGivesBackItsTexturesWhenItUnloadsAndTakesThemAgainWhenBuilt) {
    fontList->Unload();
    EXPECT_EQ(LiveTextures(), before + 3);
    frameList->Unload();
    EXPECT_EQ(LiveTextures(), before + 1);
    // Drawing loads each list again, which builds it and uploads its images.
    const t::SurfaceValues again = DrawAll();
    ExpectShape(again, 10, 30, "glyph 'A' after the font was loaded again");
    ExpectShape(again, 10, 50, "frame 0 after the list was loaded again");
    EXPECT_EQ(LiveTextures(), before + 5);
}

TEST_F(D3DListImages, ImagesLostWithTheSurfacesAreUploadedWhenNextDrawn) {
    D3D().LoseSurfaces();
    EXPECT_EQ(LiveTextures(), before) << "every texture is lost, the image's with the lists'";
    D3D().RestoreSurfaces();
    EXPECT_EQ(LiveTextures(), before + 1) << "only the image with an entry is reloaded";
    const t::SurfaceValues pixels = DrawAll();
    ExpectShape(pixels, 10, 30, "glyph 'A'");
    ExpectShape(pixels, 10, 50, "frame 0");
    EXPECT_EQ(LiveTextures(), before + 4) << "'A', 'B' and frame 0 were drawn";
}

TEST_F(D3DListImages, AListWithoutFramesAndAFramePastTheListDrawNothing) {
    CListResource* none = Load(empty, ResourceType::kFrameList);
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->IsBuilt());
    EXPECT_EQ(LiveTextures(), before + 5) << "nothing for the empty list";
    for (const auto& [list, frame] : {std::pair{empty, 0}, std::pair{frames, 2}}) {
        PointerDrawRecord pointer;
        pointer.command = ImageCommand{10, 50, 0, 0, nullptr, 0};
        pointer.list = list;
        pointer.frame = frame;
        EXPECT_EQ(DrawListFrame(pointer), 0) << frame;
    }
    EXPECT_EQ(Opaque().VertexCount(), 0u);
    none->Unload();
    EXPECT_EQ(LiveTextures(), before + 5);
}

} // namespace
} // namespace graphics_test
