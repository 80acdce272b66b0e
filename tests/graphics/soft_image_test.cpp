// The run-length image renderer and the line decoders: coded rows drawn plain, clipped,
// mirrored and remapped into 8-bit and 16-bit surfaces, the depth stamp and test, placement,
// the 16-bit conversions, damaged rows, the locks a draw takes and gives back, and the quick
// rows of whole images against the former rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "graphics/remap_table.h"
#include "graphics/rle_line_decoders.h"
#include "image_fixture.h"
#include "support/random15.h"

namespace graphics_test {
namespace {

// The row of the worked example: 3 pixels left, indices 5 and 6, the rest left.
const Bytes kExampleRow = {0x03, 0x82, 5, 6, 0x80};

class RleImage : public ::testing::TestWithParam<ModeCase> {
protected:
    RleImage() : w(GetParam().desktop) {}

    // A colour remap over a palette of 256 rows: each pair (from, to).
    CRemapTable* Remap(std::initializer_list<std::pair<std::uint8_t, std::uint8_t>> pairs) {
        std::vector<std::uint8_t> list{static_cast<std::uint8_t>(pairs.size())};
        for (const auto& p : pairs)
            list.push_back(p.first);
        for (const auto& p : pairs)
            list.push_back(p.second);
        return new CRemapTable(palette, list.data(), RemapKind::kColour, 0);
    }
    void AddPalette() {
        palette = MakeResourceId(
            0, w.writer.Add("PAL", ResourceType::kPalette,
                            kalv::testkit::PaletteData(std::vector<kalv::testkit::Rgb>(256))));
    }

    ImageWorld w;
    ResourceId palette = 0;
};

INSTANTIATE_TEST_SUITE_P(Modes, RleImage, ::testing::ValuesIn(kModes), ModeName);

TEST_P(RleImage, TheExampleRowPlainClippedMirroredAndRemapped) {
    AddPalette();
    const ResourceId id = w.AddRle(8, 1, kExampleRow);
    w.Open();
    CRemapTable* remap = Remap({{5, 9}, {6, 10}});
    struct Case {
        const char* name;
        std::int16_t x;
        std::uint32_t flags;
        bool remapped;
        std::vector<std::uint32_t> expected; // columns 0 to 9 of row 1
    } cases[] = {
        {"plain", 2, 0, false, w.Expect({-1, -1, -1, -1, -1, 5, 6, -1, -1, -1})},
        {"4 columns cut on the left", -4, 0, false,
         w.Expect({6, -1, -1, -1, -1, -1, -1, -1, -1, -1})},
        {"mirrored", 2, ImageFlag::kMirrorX, false,
         w.Expect({-1, -1, -1, -1, -1, 6, 5, -1, -1, -1})},
        // Mirrored, image column 3 lands on column 7 - 3 of the rectangle: the cut columns
        // are the image's last ones.
        {"mirrored and cut", -4, ImageFlag::kMirrorX, false,
         w.Expect({5, -1, -1, -1, -1, -1, -1, -1, -1, -1})},
        {"upside down", 2, ImageFlag::kMirrorY, false,
         w.Expect({-1, -1, -1, -1, -1, 5, 6, -1, -1, -1})},
        {"remapped", 2, 0, true, w.Expect({-1, -1, -1, -1, -1, 9, 10, -1, -1, -1})},
        {"remapped and mirrored", 2, ImageFlag::kMirrorX, true,
         w.Expect({-1, -1, -1, -1, -1, 10, 9, -1, -1, -1})},
    };
    for (const Case& c : cases) {
        FillSurface(w.surface, w.Back());
        ImageCommand command{
            c.x, 1, id, c.flags | ImageFlag::kAtCorner, c.remapped ? remap->Handle() : nullptr, 0};
        EXPECT_EQ(w.Draw(command), 1) << c.name;
        EXPECT_EQ(w.Row(0, 1, 10), c.expected) << c.name;
        EXPECT_EQ(w.Row(0, 0, 10), w.Expect({-1, -1, -1, -1, -1, -1, -1, -1, -1, -1})) << c.name;
    }
    delete remap;
}

// A 4 x 3 image whose every pixel is its own index (1 + x + 4y) shows where each lands.
constexpr int kW = 4, kH = 3;
int Source(int x, int y) {
    return 1 + x + kW * y;
}

TEST_P(RleImage, EachMirrorClipsAtEachEdge) {
    Bytes pixels;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            pixels.push_back(static_cast<std::uint8_t>(Source(x, y)));
    const ResourceId id = w.AddPixels(kW, kH, pixels);
    w.Open();
    const CRect clip(10, 8, 6, 5); // columns 6 to 15, rows 5 to 12
    struct Place {
        const char* edge;
        std::int16_t x, y;
    } places[] = {{"inside", 8, 7}, {"left", 4, 7},    {"right", 14, 7},
                  {"top", 8, 3},    {"bottom", 8, 11}, {"corner", 4, 11}};
    for (const Place& p : places) {
        for (std::uint32_t mirror = 0; mirror < 4; ++mirror) {
            FillSurface(w.surface, w.Back());
            w.surface.clip = clip;
            w.Draw(ImageCommand{p.x, p.y, id, mirror | ImageFlag::kAtCorner, nullptr, 0});
            for (int y = 0; y < 24; ++y) {
                for (int x = 0; x < 32; ++x) {
                    const int ix = x - p.x, iy = y - p.y;
                    const bool visible = ix >= 0 && ix < kW && iy >= 0 && iy < kH && x >= clip.x &&
                                         x < clip.x + clip.width && y >= clip.y &&
                                         y < clip.y + clip.height;
                    const int sx = mirror & 1 ? kW - 1 - ix : ix;
                    const int sy = mirror & 2 ? kH - 1 - iy : iy;
                    const std::uint32_t expected =
                        visible ? w.Index(static_cast<std::uint32_t>(Source(sx, sy))) : w.Back();
                    ASSERT_EQ(PixelAt(w.surface, x, y), expected)
                        << p.edge << " mirror " << mirror << " at " << x << ", " << y;
                }
            }
        }
    }
}

TEST_P(RleImage, TheImagesOffsetsUnlessPlacedAtTheCorner) {
    const ResourceId id = w.AddPixels(1, 1, {7}, 3, 2);
    w.Open();
    w.surface.SetDrawOffset({1, 1});
    w.Draw(ImageCommand{4, 5, id, 0, nullptr, 0});
    EXPECT_EQ(PixelAt(w.surface, 8, 8), w.Index(7))
        << "position + draw offset + the image's offsets";
    w.Draw(ImageCommand{4, 5, id, ImageFlag::kAtCorner, nullptr, 0});
    EXPECT_EQ(PixelAt(w.surface, 5, 6), w.Index(7)) << "position + draw offset";
}

// Values of the 16-bit buffer, row 1 from column 0.
void SetDepths(CRawSurface& s, const std::vector<std::uint16_t>& values) {
    s.LockPixels(0);
    std::uint8_t* row = s.deep.lines.Row(1);
    ASSERT_NE(row, nullptr);
    std::memcpy(row, values.data(), values.size() * 2);
    s.UnlockPixels(0);
}
std::vector<std::uint16_t> Depths(CRawSurface& s, int count) {
    std::vector<std::uint16_t> values(static_cast<std::size_t>(count));
    s.LockPixels(0);
    std::memcpy(values.data(), s.deep.lines.Row(1), values.size() * 2);
    s.UnlockPixels(0);
    return values;
}

TEST_P(RleImage, TheDepthTestAndTheDepthStamp) {
    // Four pixels after a skip of one; the mirror flag is ignored with either depth flag.
    const ResourceId id = w.AddRle(6, 1, {0x01, 0x84, 1, 2, 3, 4, 0x80});
    w.Open();
    w.surface.SetDeepBuffer(1);
    ASSERT_TRUE(w.surface.HasDeepBuffer());
    SetDepths(w.surface, {0, 100, 101, 100, 99, 7});
    w.Draw(ImageCommand{0, 1, id,
                        ImageFlag::kDepthTest | ImageFlag::kMirrorX | ImageFlag::kAtCorner, nullptr,
                        100});
    EXPECT_EQ(w.Row(0, 1, 6), w.Expect({-1, 1, -1, 3, 4, -1})) << "101 hides, 100 and below show";
    EXPECT_EQ(Depths(w.surface, 6), (std::vector<std::uint16_t>{0, 100, 101, 100, 99, 7}));

    FillSurface(w.surface, w.Back());
    w.Draw(ImageCommand{0, 1, id,
                        ImageFlag::kDepthStamp | ImageFlag::kMirrorX | ImageFlag::kAtCorner,
                        nullptr, 300});
    EXPECT_EQ(w.Row(0, 1, 6), w.Expect({-1, 1, 2, 3, 4, -1}));
    EXPECT_EQ(Depths(w.surface, 6), (std::vector<std::uint16_t>{0, 300, 300, 300, 300, 7}))
        << "the skipped pixel and those after the row keep theirs";
}

TEST_P(RleImage, DepthFlagsWithoutA16BitBufferDrawAsWithout) {
    const ResourceId id = w.AddRle(3, 1, {0x83, 1, 2, 3, 0x80});
    w.Open();
    ASSERT_FALSE(w.surface.HasDeepBuffer());
    w.Draw(ImageCommand{
        0, 1, id, ImageFlag::kDepthTest | ImageFlag::kMirrorX | ImageFlag::kAtCorner, nullptr, 0});
    EXPECT_EQ(w.Row(0, 1, 3), w.Expect({3, 2, 1})) << "drawn, and mirrored";
}

// Rows that lie about their length: the image width and the data's end bound every row.
TEST_P(RleImage, DamagedRowsStayInsideTheImageAndTheData) {
    const ResourceId longRow = w.AddRle(3, 2, {0x85, 1, 2, 3, 4, 5, 0x80, 0x81, 6, 0x80});
    const ResourceId endless = w.AddRle(3, 3, {0x81, 1, 0x81, 2});
    const ResourceId cutShort = w.AddRle(4, 1, {0x01, 0x87, 1, 2});
    w.Open();
    w.Draw(ImageCommand{0, 1, longRow, ImageFlag::kAtCorner, nullptr, 0});
    EXPECT_EQ(w.Row(0, 1, 4), w.Expect({1, 2, 3, -1})) << "no pixel past the width";
    EXPECT_EQ(w.Row(0, 2, 4), w.Expect({6, -1, -1, -1})) << "the next row starts after the 0x80";
    FillSurface(w.surface, w.Back());
    w.Draw(ImageCommand{0, 1, endless, ImageFlag::kAtCorner, nullptr, 0});
    EXPECT_EQ(w.Row(0, 1, 3), w.Expect({1, 2, -1})) << "a row without 0x80 ends the image";
    EXPECT_EQ(w.Row(0, 2, 3), w.Expect({-1, -1, -1}));
    FillSurface(w.surface, w.Back());
    w.Draw(ImageCommand{0, 1, cutShort, ImageFlag::kAtCorner, nullptr, 0});
    EXPECT_EQ(w.Row(0, 1, 4), w.Expect({-1, 1, 2, -1}))
        << "a literal cut short writes what is there";
}

TEST_P(RleImage, EveryPathGivesItsLocksBack) {
    AddPalette();
    const ResourceId id = w.AddRle(8, 1, kExampleRow);
    const ResourceId empty = w.AddRle(0, 4, {0x80});
    w.Open();
    CRemapTable* remap = Remap({{5, 9}});
    auto& image = w.Resource<CZrleResource>(id);
    auto& none = w.Resource<CZrleResource>(empty);
    const ResourceData data = *image.GetData();
    const std::int32_t dataLocks = data.handle->LockCount();
    const std::int32_t remapLocks = remap->Handle()->LockCount();
    const std::uint32_t draws = g_DrawCounter.load(), uses = g_ImageUseCounter.load();
    struct Case {
        const char* name;
        ResourceId image;
        std::int16_t x;
    } cases[] = {
        {"inside", id, 0}, {"clipped", id, -3}, {"outside", id, 40}, {"zero size", empty, 0}};
    for (const Case& c : cases) {
        w.Draw(ImageCommand{c.x, 0, c.image, ImageFlag::kAtCorner, remap->Handle(), 0});
        EXPECT_EQ(data.handle->LockCount(), dataLocks) << c.name;
        EXPECT_EQ(remap->Handle()->LockCount(), remapLocks) << c.name;
        EXPECT_TRUE(image.TryLock()) << c.name << ": the resource's own lock is free";
        image.Unlock();
    }
    EXPECT_EQ(g_DrawCounter.load(), draws + 4) << "every draw counts";
    EXPECT_EQ(g_ImageUseCounter.load(), uses + 4);
    EXPECT_EQ(image.LastUsed(), uses + 2);
    EXPECT_EQ(none.LastUsed(), uses + 3) << "a ready image is stamped even when it has no size";
    delete remap;
}

TEST_P(RleImage, AnImageThatIsNotLoadedDrawsNothing) {
    const ResourceId id = w.AddRle(1, 1, {0x81, 1, 0x80});
    w.Open();
    EXPECT_EQ(w.Draw(ImageCommand{0, 0, id + 1, ImageFlag::kAtCorner, nullptr, 0}), 0);
    EXPECT_EQ(w.Draw(ImageCommand{0, 0, 0, ImageFlag::kAtCorner, nullptr, 0}), 0);
    EXPECT_EQ(PixelAt(w.surface, 0, 0), w.Back());
}

// Seeded images drawn by the quick rows and by the former ones over the same pixels: sound and
// damaged rows (longer than the image, without their 0x80, running into the data's end), placed
// inside the clip rectangle and across its edges, plain, mirrored and at the corner, with and
// without a remap; every pixel of the surface must come out the same.
TEST_P(RleImage, QuickRowsDrawWhatTheFormerRowsDraw) {
    AddPalette();
    w.Open();
    CRemapTable* remap = Remap({{5, 9}, {200, 3}, {77, 250}});
    kalv::test::Random15 random{GetParam().desktop == kDesktop8 ? 1997u : 2718u};
    const std::uint32_t forms[] = {
        0, 0, 0, ImageFlag::kAtCorner, ImageFlag::kMirrorX, ImageFlag::kMirrorY};
    for (int trial = 0; trial < 400; ++trial) {
        const auto width = static_cast<std::uint16_t>(random.Between(1, 14));
        const auto height = static_cast<std::uint16_t>(random.Between(1, 10));
        Bytes coded;
        for (int row = 0; row < height; ++row) {
            const int codes = random.Between(0, 6);
            for (int c = 0; c < codes; ++c) {
                if (random.Between(0, 2) == 0) {
                    coded.push_back(static_cast<std::uint8_t>(random.Between(0, 6)));
                } else {
                    const int run = random.Between(1, random.Between(0, 9) == 0 ? 40 : 6);
                    coded.push_back(static_cast<std::uint8_t>(0x80 + run));
                    for (int k = 0; k < run; ++k)
                        coded.push_back(static_cast<std::uint8_t>(random.Next()));
                }
            }
            // Now and then a row without its end.
            if (random.Between(0, 9) != 0) coded.push_back(0x80);
        }
        // Now and then the data ends early, inside a row or a run.
        if (random.Between(0, 7) == 0 && !coded.empty())
            coded.resize(static_cast<std::size_t>(random.Between(0, int(coded.size()) - 1)));
        const RleImageData image{coded.data(),
                                 coded.size(),
                                 static_cast<std::int16_t>(random.Between(-3, 3)),
                                 static_cast<std::int16_t>(random.Between(-3, 3)),
                                 width,
                                 height};
        const ImageCommand command{static_cast<std::int16_t>(random.Between(-6, 30)),
                                   static_cast<std::int16_t>(random.Between(-6, 22)),
                                   0,
                                   forms[random.Between(0, 5)],
                                   random.Between(0, 3) == 0 ? remap->Handle() : nullptr,
                                   0};
        std::vector<std::uint32_t> drawn[2];
        for (const bool former : {true, false}) {
            FillSurface(w.surface, w.Back());
            ImageUseFormerRows = former;
            {
                Frame frame(w.surface);
                DrawRlePixels(w.surface, command, image);
            }
            ImageUseFormerRows = false;
            for (int y = 0; y < 24; ++y) {
                const std::vector<std::uint32_t> line = w.Row(0, y, 32);
                drawn[former].insert(drawn[former].end(), line.begin(), line.end());
            }
        }
        ASSERT_EQ(drawn[0], drawn[1]) << "image " << trial;
    }
    delete remap;
}

// Whole images are kept decoded between draws. Drawn by the quick rows twice (the second time
// from what was kept) and by the former rows over the same pixels: images whose rows take 16,
// 32 and 64 bytes and more than 64 (not kept), more distinct images than are kept at once, one
// buffer whose codes change in place between draws, and a palette changed between two draws of
// the same bytes; every pixel must come out the same.
class RleKeptImage : public ::testing::TestWithParam<ModeCase> {
protected:
    RleKeptImage() : w(GetParam().desktop, {80, 20}) { w.Open(); }

    // The surface's pixels after the image is drawn at (x, y) over the background.
    std::vector<std::uint32_t> Drawn(const Bytes& coded, std::uint16_t width, std::uint16_t height,
                                     std::int16_t x, std::int16_t y, bool former) {
        const RleImageData image{coded.data(), coded.size(), 0, 0, width, height};
        FillSurface(w.surface, w.Back());
        ImageUseFormerRows = former;
        {
            Frame frame(w.surface);
            DrawRlePixels(w.surface, ImageCommand{x, y, 0, ImageFlag::kAtCorner, nullptr, 0},
                          image);
        }
        ImageUseFormerRows = false;
        std::vector<std::uint32_t> pixels;
        for (int line = 0; line < 20; ++line) {
            const std::vector<std::uint32_t> row = w.Row(0, line, 80);
            pixels.insert(pixels.end(), row.begin(), row.end());
        }
        return pixels;
    }
    // Drawn by the former rows, then twice by the quick ones.
    void ExpectSame(const Bytes& coded, std::uint16_t width, std::uint16_t height, std::int16_t x,
                    std::int16_t y, const std::string& what) {
        const std::vector<std::uint32_t> former = Drawn(coded, width, height, x, y, true);
        EXPECT_EQ(Drawn(coded, width, height, x, y, false), former) << what;
        EXPECT_EQ(Drawn(coded, width, height, x, y, false), former) << what << ", kept";
    }

    // Rows of skips and literal runs over the width, some running past it, some rows without
    // their end.
    static Bytes RandomImage(kalv::test::Random15& random, int width, int height) {
        Bytes coded;
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width + 4;) {
                const int run = random.Between(1, std::max(2, width / 3));
                if (random.Between(0, 1) == 0) {
                    coded.push_back(static_cast<std::uint8_t>(run));
                } else {
                    coded.push_back(static_cast<std::uint8_t>(0x80 + run));
                    for (int k = 0; k < run; ++k)
                        coded.push_back(static_cast<std::uint8_t>(random.Next()));
                }
                column += run;
            }
            if (random.Between(0, 7) != 0) coded.push_back(0x80);
        }
        return coded;
    }

    ImageWorld w;
};

INSTANTIATE_TEST_SUITE_P(Modes, RleKeptImage, ::testing::ValuesIn(kModes), ModeName);

TEST_P(RleKeptImage, KeptImagesDrawWhatTheirBytesSayNow) {
    kalv::test::Random15 random{GetParam().desktop == kDesktop8 ? 64u : 65u};
    for (const int width : {1, 8, 15, 16, 17, 31, 32, 33, 63, 64, 65, 70}) {
        const Bytes coded = RandomImage(random, width, 6);
        ExpectSame(coded, static_cast<std::uint16_t>(width), 6, 3, 2,
                   "width " + std::to_string(width));
    }
    // More images than are kept at once, each in its own buffer, drawn in two rounds.
    std::vector<Bytes> many;
    for (int i = 0; i < 300; ++i)
        many.push_back(RandomImage(random, 8, 12));
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < many.size(); i += 7)
            ExpectSame(many[i], 8, 12, 10, 4, "image " + std::to_string(i));
    }
    // The same buffer with other codes: a pixel, a run's length, the data cut short.
    Bytes coded = RandomImage(random, 12, 5);
    ExpectSame(coded, 12, 5, 0, 0, "before");
    coded[1] ^= 0x5A;
    ExpectSame(coded, 12, 5, 0, 0, "a changed byte");
    coded[0] = 0x83;
    ExpectSame(coded, 12, 5, 0, 0, "a changed code");
    coded.resize(coded.size() / 2);
    ExpectSame(coded, 12, 5, 0, 0, "cut short");
}

TEST_P(RleKeptImage, AKeptImageTakesTheColoursOfThePaletteAsItIsNow) {
    const Bytes coded = {0x01, 0x83, 5, 6, 7, 0x80, 0x82, 7, 5, 0x80};
    Drawn(coded, 4, 2, 2, 1, false);
    EXPECT_EQ(w.Row(2, 1, 4), w.Expect({-1, 5, 6, 7}));
    g_Colours.paletteKeys[6] = Key15(99);
    g_Colours.palettePixels[6] = Device16(99);
    const std::vector<std::uint32_t> after = Drawn(coded, 4, 2, 2, 1, false);
    EXPECT_EQ(after, Drawn(coded, 4, 2, 2, 1, true));
    EXPECT_EQ(w.Row(2, 1, 4), w.eight ? w.Expect({-1, 5, 6, 7}) : w.Expect({-1, 5, 99, 7}))
        << "8-bit pixels are the codes; 16-bit ones the palette's entries";
    EXPECT_EQ(w.Row(2, 2, 4), w.Expect({7, 5, -1, -1}));
}

// A 16-bit surface made without a parent holds 15-bit pixels; a child the device's.
TEST(RleImage16, ASurfaceWithoutAParentTakes15BitColours) {
    ImageWorld w(kDesktop16);
    const ResourceId id = w.AddRle(2, 1, {0x82, 5, 6, 0x80});
    w.Open();
    CMEM* handle = w.world.Device().CreateSurface({16, 16}, nullptr);
    CRawSurface& own = *CRawSurface::FromHandle(handle);
    ASSERT_EQ(own.pixelMode, PixelMode::k16Bit);
    FillSurface(own, kBackground16);
    {
        Frame frame(own);
        g_pImage->Draw(ImageCommand{1, 1, id, ImageFlag::kAtCorner, nullptr, 0});
    }
    EXPECT_EQ(Line(own, 1, 1, 2), (std::vector<std::uint32_t>{Key15(5), Key15(6)}));
    w.Draw(ImageCommand{1, 1, id, ImageFlag::kAtCorner, nullptr, 0});
    EXPECT_EQ(w.Row(1, 1, 2), (std::vector<std::uint32_t>{Device16(5), Device16(6)}));
    w.world.Device().DeleteSurface(handle);
}

// On a screen of 32 bits the windowed driver binds no run-length images; the page switch and
// the bitmap renderer stay.
TEST(ImageBinding, DeepModesKeepThePageAndTheBitmapRenderer) {
    RasterWorld world;
    EXPECT_EQ(world.Device().SetPixelMode(PixelMode::k32Bit), PixelMode::k32Bit);
    EXPECT_EQ(g_pImage, NullRenderer());
    EXPECT_EQ(g_pBitmapImage,
              dynamic_cast<CBitmapImageRenderer*>(g_RendererTable[Renderer::kSoftBitmapImage]));
    EXPECT_EQ(g_pRenderPage,
              dynamic_cast<CRenderPageSwitch*>(g_RendererTable[Renderer::kSoftRenderPage]));
    EXPECT_NE(g_pBitmapImage, NullRenderer());
    EXPECT_NE(g_pRenderPage, NullRenderer());
    EXPECT_EQ(world.Device().SetPixelMode(PixelMode::k16Bit), PixelMode::k16Bit);
    EXPECT_EQ(g_pImage, dynamic_cast<CImageRenderer*>(g_RendererTable[Renderer::kSoftImage]));
}

// ---- the line decoders ------------------------------------------------------------------------

TEST(RleLineDecoders, TheTableHoldsBothDecodersAndNoRoutineAtThreeModuloFour) {
    for (std::uint32_t i = 0; i < kRleLineDecoderCount; ++i) {
        if (i % 4 == 3) {
            EXPECT_EQ(RleLineDecoders[i], nullptr) << i;
        } else {
            EXPECT_NE(RleLineDecoders[i], nullptr) << i;
        }
    }
    EXPECT_EQ(RleLineDecoders[0], &DecodeRleLine);
    EXPECT_EQ(RleLineDecoders[16], &DecodeRleLineClipped);
    std::uint8_t row[4] = {9, 9, 9, 9};
    const std::uint8_t code[] = {0x81, 1, 0x80};
    RleLine line{code, code + sizeof code, 1, 0, 4};
    EXPECT_EQ(RleLineDecoders[1](row, line), row);
    EXPECT_EQ(row[0], 9) << "the other routines do nothing";
    EXPECT_EQ(line.code, code);
}

TEST(RleLineDecoders, DecodeWholeAndClippedRows) {
    // Two skipped, a literal of four across the cut of three, then one more literal.
    const std::uint8_t code[] = {0x02, 0x84, 1, 2, 3, 4, 0x81, 5, 0x80, 0x81, 7, 0x80};
    struct Case {
        const char* name;
        bool clipped;
        std::int16_t cut, width;
        std::vector<std::uint8_t> expected;
        std::ptrdiff_t advanced;
    } cases[] = {
        {"whole", false, 0, 8, {0, 0, 1, 2, 3, 4, 5, 0}, 7},
        {"whole, narrower", false, 0, 4, {0, 0, 1, 2, 0, 0, 0, 0}, 4},
        {"straddling the cut", true, 3, 8, {2, 3, 4, 5, 0, 0, 0, 0}, 4},
        {"cut and narrow", true, 3, 2, {2, 3, 0, 0, 0, 0, 0, 0}, 2},
        {"cut past the row", true, 9, 4, {0, 0, 0, 0, 0, 0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> row(8, 0);
        RleLine line{code, code + sizeof code, 0, c.cut, c.width};
        std::uint8_t* end = (c.clipped ? DecodeRleLineClipped : DecodeRleLine)(row.data(), line);
        EXPECT_EQ(row, c.expected) << c.name;
        EXPECT_EQ(end - row.data(), c.advanced) << c.name;
        EXPECT_EQ(line.code, code + 9) << c.name << ": the rest of the row is consumed";
    }
    // A row that runs into the end of the data stops there.
    std::vector<std::uint8_t> row(8, 0);
    RleLine line{code, code + 4, 0, 0, 8};
    DecodeRleLine(row.data(), line);
    EXPECT_EQ(row, (std::vector<std::uint8_t>{0, 0, 1, 2, 0, 0, 0, 0}));
    EXPECT_EQ(line.code, code + 4);
}

} // namespace
} // namespace graphics_test
