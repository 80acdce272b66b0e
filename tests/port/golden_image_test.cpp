// The golden-picture helper: files written by the update switch match again, any changed pixel,
// palette colour or size fails and leaves the picture for review, and missing or damaged
// golden files fail.
#include "support/golden_image.h"

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/raster_world.h"

namespace {

using kalv::test::GoldenSettings;
using kalv::test::MatchesGoldenChecksum;
using kalv::test::MatchesGoldenImage;
using kalv::test::SurfacePixels;

// A 5 x 3 picture of a few runs, in the depth given.
SurfacePixels Sample(int bits) {
    SurfacePixels p;
    p.width = 5;
    p.height = 3;
    p.bits = bits;
    // The values run row by row, index = y x 5 + x: row 0 is 1 1 1 2 2, row 1 is five 7s, and the
    // last value lies at (4, 2).
    p.values = {1, 1, 1, 2, 2, 7, 7, 7, 7, 7, 3, 1, 1, 1, 0x7C00};
    // An 8-bit value is a palette index, for which 0x7C00 is too large, so the last pixel uses
    // entry 254 instead.
    if (bits == 8) p.values.back() = 0xFE;
    // Red equals the entry's own index over a constant blue, so a shown colour tells which entry
    // the pixel was looked up in.
    for (int i = 0; i < 256; ++i)
        p.palette[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i), 0, 0xFF, 0};
    // Five bits for each component: 0x7C00 is full red and the value 1 is the lowest step of blue.
    p.format = PixelFormat::FromMasks(0x7C00, 0x03E0, 0x001F);
    return p;
}

// The parameter is the depth, 8 or 16. A new fixture is built for each test and depth, so no
// golden file of one run can satisfy another.
class GoldenImage : public ::testing::TestWithParam<int> {
protected:
    // With update set the helper writes the golden files, without it the helper compares against
    // them, so the tests call it once with true before they check anything.
    GoldenSettings Settings(bool update) const { return {golden.Path(), output.Path(), update}; }
    kalv::test::TempFolder golden;
    kalv::test::TempFolder output;
};

using Change = void (*)(SurfacePixels&);
struct ChangeCase {
    const char* name;
    Change change;
    const char* reported; // part of the failure message
};
// Index 7 is row 1, column 2 (7 = 1 x 5 + 2), which the message gives as (2, 1). The size change
// also cuts the values to 10 = 5 x 2, so that the picture still holds as many values as its size
// says.
const ChangeCase kChanges[] = {
    {"pixel", [](SurfacePixels& p) { p.values[7] = 9; }, "first at (2, 1)"},
    {"size", [](SurfacePixels& p) { p.height = 2, p.values.resize(10); }, "5 x 2"},
};

TEST_P(GoldenImage, UpdateWritesWhatMatchesAfterwards) {
    const SurfacePixels picture = Sample(GetParam());
    // An assertion that stops the test, because the checks below mean nothing without golden
    // files.
    ASSERT_TRUE(MatchesGoldenImage(picture, "sample", Settings(true)));
    EXPECT_TRUE(golden.Exists("sample.golden"));
    EXPECT_TRUE(golden.Exists("sample.png"));
    EXPECT_TRUE(MatchesGoldenImage(picture, "sample", Settings(false)));
    // A match must write nothing, since a picture in the output folder stands for a failure.
    EXPECT_FALSE(output.Exists("sample.png"));
}

TEST_P(GoldenImage, ChangedPictureFailsAndIsWrittenForReview) {
    ASSERT_TRUE(MatchesGoldenImage(Sample(GetParam()), "sample", Settings(true)));
    for (const ChangeCase& c : kChanges) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new sample; otherwise the size case would carry the changed
        // pixel too.
        SurfacePixels changed = Sample(GetParam());
        c.change(changed);
        const ::testing::AssertionResult result =
            MatchesGoldenImage(changed, "sample", Settings(false));
        EXPECT_FALSE(result);
        // The text is checked as well, so that a failure for some other reason does not pass for
        // the expected one.
        EXPECT_NE(std::string(result.message()).find(c.reported), std::string::npos)
            << result.message();
        EXPECT_TRUE(output.Exists("sample.png"));
        EXPECT_TRUE(output.Exists("sample.expected.png"));
    }
}

TEST_P(GoldenImage, ChecksumMatchesOnlyTheSamePicture) {
    const SurfacePixels picture = Sample(GetParam());
    ASSERT_TRUE(MatchesGoldenChecksum(picture, "sum", Settings(true)));
    EXPECT_TRUE(MatchesGoldenChecksum(picture, "sum", Settings(false)));
    for (const ChangeCase& c : kChanges) {
        SCOPED_TRACE(c.name);
        SurfacePixels changed = picture;
        c.change(changed);
        // The checksum has no pixel position to report, so only the failure itself is checked
        // here.
        EXPECT_FALSE(MatchesGoldenChecksum(changed, "sum", Settings(false)));
    }
    EXPECT_TRUE(output.Exists("sum.png"));
}

INSTANTIATE_TEST_SUITE_P(Depths, GoldenImage, ::testing::Values(8, 16),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // A gtest parameter name may hold only letters, digits and
                             // underscores; this gives Bits8 and Bits16.
                             return "Bits" + std::to_string(info.param);
                         });

TEST(GoldenImageFiles, MissingOrDamagedGoldenFails) {
    kalv::test::TempFolder golden;
    kalv::test::TempFolder output;
    // Update is off, so the calls using these settings cannot create the golden file they fail to
    // find.
    const GoldenSettings settings{golden.Path(), output.Path(), false};
    const SurfacePixels picture = Sample(16);
    EXPECT_FALSE(MatchesGoldenImage(picture, "none", settings));
    EXPECT_TRUE(output.Exists("none.png"));
    EXPECT_FALSE(MatchesGoldenChecksum(picture, "none", settings));

    ASSERT_TRUE(MatchesGoldenImage(picture, "cut", {golden.Path(), output.Path(), true}));
    const std::string whole = golden.Read("cut.golden");
    // The file is cut after 4 bytes, after 12 bytes and just before its last byte, so even the
    // smallest loss must be noticed. Each cut is made from the whole text read above, not from the
    // previous cut.
    for (std::size_t keep : {std::size_t{4}, std::size_t{12}, whole.size() - 1}) {
        golden.Write("cut.golden", whole.substr(0, keep));
        const ::testing::AssertionResult result = MatchesGoldenImage(picture, "cut", settings);
        EXPECT_FALSE(result) << keep;
        // A cut file must be reported as damaged, not as a picture that differs.
        EXPECT_NE(std::string(result.message()).find("damaged"), std::string::npos) << keep;
    }
}

TEST(GoldenImageFiles, PaletteIsPartOfAnEightBitPicture) {
    kalv::test::TempFolder golden;
    kalv::test::TempFolder output;
    SurfacePixels picture = Sample(8);
    ASSERT_TRUE(MatchesGoldenImage(picture, "pal", {golden.Path(), output.Path(), true}));
    // No pixel of the sample uses entry 200 (the indices are 1, 2, 3, 7 and 254), so the pixels
    // still match and only the palette comparison can fail.
    picture.palette[200].green = 1;
    const ::testing::AssertionResult result =
        MatchesGoldenImage(picture, "pal", {golden.Path(), output.Path(), false});
    EXPECT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find("palette"), std::string::npos);
}

TEST(GoldenImageFiles, PictureShowsPaletteColoursAndWidenedComponents) {
    const plat::testing::Picture eight = kalv::test::ToPicture(Sample(8));
    // The pixel at (4, 2) holds index 254, whose entry is red 0xFE with blue 0xFF.
    EXPECT_EQ(eight.At(4, 2), plat::testing::Rgb(0xFE, 0, 0xFF));
    const plat::testing::Picture sixteen = kalv::test::ToPicture(Sample(16));
    EXPECT_EQ(sixteen.At(4, 2), plat::testing::Rgb(0xFF, 0, 0));
    EXPECT_EQ(sixteen.At(0, 0), plat::testing::Rgb(0, 0, 8)); // blue 1 of 31
}

class SurfacePixelsRead : public graphics_test::RasterModeTest {};

TEST_P(SurfacePixelsRead, ReadsEveryPixelOfTheSurface) {
    // The painted block ends at (3, 2), so the checks below take its last pixel, the neighbour at
    // (4, 2) that must keep the background, and the last pixel of the surface.
    graphics_test::Paint(surface, {1, 1, 3, 2}, [&](int, int, std::uint8_t* p) {
        if (Is8Bit()) {
            *p = 0x44;
        } else {
            graphics_test::Put16(p, 0x1234);
        }
    });
    const SurfacePixels pixels = kalv::test::ReadSurfacePixels(surface);
    EXPECT_EQ(pixels.width, 32);
    EXPECT_EQ(pixels.height, 24);
    EXPECT_EQ(pixels.bits, Is8Bit() ? 8 : 16);
    // The raw surface value is kept at both depths; no palette or mask is applied while reading.
    EXPECT_EQ(pixels.At(3, 2), Is8Bit() ? 0x44u : 0x1234u);
    EXPECT_EQ(pixels.At(4, 2), Back());
    EXPECT_EQ(pixels.At(31, 23), Back());
}

INSTANTIATE_TEST_SUITE_P(Modes, SurfacePixelsRead, ::testing::ValuesIn(graphics_test::kModes),
                         graphics_test::ModeName);

} // namespace

// A picture as a window shows it has only colours: its checksum line keeps them as 24 bits, and
// any changed colour or size fails.
TEST(GoldenImageFiles, ShownPictureChecksumMatchesOnlyTheSameColours) {
    kalv::test::TempFolder golden;
    kalv::test::TempFolder output;
    plat::testing::Picture picture;
    picture.width = 3;
    picture.height = 2;
    picture.pixels = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0x123456, 0xFFFFFF};
    ASSERT_TRUE(MatchesGoldenChecksum(picture, "shown", {golden.Path(), output.Path(), true}));
    EXPECT_EQ(golden.Read("shown.sum").substr(0, 7), "3 2 24 ");
    const GoldenSettings settings{golden.Path(), output.Path(), false};
    EXPECT_TRUE(MatchesGoldenChecksum(picture, "shown", settings));
    plat::testing::Picture recoloured = picture;
    // Only the lowest bit changes, from 0x123456 to 0x123457, which the checksum must still
    // notice.
    recoloured.pixels[4] = 0x123457;
    plat::testing::Picture cut = picture;
    cut.height = 1;
    // Three pixels for 3 x 1, so the cut picture is complete in itself and differs by its missing
    // row.
    cut.pixels.resize(3);
    for (const plat::testing::Picture& changed : {recoloured, cut})
        EXPECT_FALSE(MatchesGoldenChecksum(changed, "shown", settings));
    EXPECT_TRUE(output.Exists("shown.png"));
}
