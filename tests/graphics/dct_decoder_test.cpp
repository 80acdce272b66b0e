// The compressed-picture format and its arithmetic: the coefficient words, the basis, the
// dequantisation, the inverse transform and the colour conversion to the value, and where the
// macroblocks and chunks put each coefficient.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "dct_fixture.h"
#include "graphics/dct_decoder.h"
#include "support/random15.h"

namespace graphics_test {
namespace {

std::vector<std::int16_t> Read(const Bytes& data, std::size_t count, Dct::StreamInfo& info,
                               DctResult& result) {
    std::vector<std::int16_t> out(count); // exactly count: a store past it is caught
    result = Dct::ReadCoefficients(data.data(), data.size(), out.data(), count, info);
    return out;
}

TEST(DctStream, WordsGiveRunsOfZerosAndTenBitValues) {
    struct Case {
        const char* what;
        std::vector<std::uint16_t> words;
        std::int32_t quality;
        std::vector<std::int16_t> start; // the first coefficients; the rest are 0
    } cases[] = {
        {"first word: quality and value", {5 << 10 | 0x3FD}, 5, {-3}},
        {"three zeros, then 5", {0, 0x0C05}, 0, {0, 0, 0, 0, 5}},
        {"bit 9 is the sign", {0, 0x0E05}, 0, {0, 0, 0, 0, -507}},
        {"escape: the next word's low ten bits", {63 << 10 | 7, 0xFE00, 0xFFFF}, 63, {7, -1}},
        {"an escaped value ignores its top bits", {0, 0xFE00, 0x0C05, 0x0001}, 0, {0, 5, 1}},
        {"the longest run",
         {0, 0xFC00, 0x0001},
         0,
         [] {
             std::vector<std::int16_t> s(65);
             s.push_back(1);
             return s;
         }()},
    };
    for (const auto& c : cases) {
        Dct::StreamInfo info;
        DctResult result;
        const auto s = Read(kalv::testkit::DctData(c.words), 80, info, result);
        EXPECT_EQ(result, DctResult::kOk) << c.what;
        EXPECT_TRUE(info.marked) << c.what;
        EXPECT_EQ(info.quality, c.quality) << c.what;
        std::vector<std::int16_t> expected = c.start;
        expected.resize(80);
        EXPECT_EQ(s, expected) << c.what;
    }
}

TEST(DctStream, CoefficientsPastTheSequenceAreNotStored) {
    // A stream of an even number of words gets a padding word: its zero lands past the end.
    Dct::StreamInfo info;
    DctResult result;
    const auto s = Read(kalv::testkit::DctData({1, 2, 3, 4, 5, 6, 7}), 4, info, result);
    EXPECT_EQ(result, DctResult::kOk);
    EXPECT_EQ(s, (std::vector<std::int16_t>{1, 2, 3, 4}));
}

TEST(DctStream, DamagedStreamsAreRefusedWithoutReadingPastTheData) {
    using kalv::testkit::DctData;
    auto without = [](Bytes b, std::size_t n) {
        b.resize(b.size() > n ? b.size() - n : 0);
        return b;
    };
    struct Case {
        const char* what;
        Bytes data;
        DctResult result;
    } cases[] = {
        {"no marker", Bytes{0x00}, DctResult::kShortData},
        {"no length", Bytes{0x00, 0x38, 1, 0}, DctResult::kShortData},
        {"length of no words", DctData({}, 0), DctResult::kShortData},
        {"more words than data", DctData({1, 2, 3}, 3), DctResult::kShortData},
        {"the last word cut short", without(DctData({1, 2, 3}), 1), DctResult::kShortData},
        {"an escape as the last word", DctData({1, 2, 0xFE00}), DctResult::kBrokenEscape},
        {"words beyond 2^32 bytes", DctData({1}, 0x80000001u), DctResult::kShortData},
    };
    for (const auto& c : cases) {
        // The data exactly as long as the case says, so that a read past it is caught.
        std::vector<std::uint8_t> exact(c.data.begin(), c.data.end());
        std::vector<std::int16_t> out(64);
        Dct::StreamInfo info;
        EXPECT_EQ(Dct::ReadCoefficients(exact.data(), exact.size(), out.data(), out.size(), info),
                  c.result)
            << c.what;
    }
    // Another marker is not a failure: no coefficients and quality 0.
    Dct::StreamInfo info;
    DctResult result;
    const auto s = Read(DctData({63 << 10 | 9, 5}, {}, 0x3801), 8, info, result);
    EXPECT_EQ(result, DctResult::kOk);
    EXPECT_FALSE(info.marked);
    EXPECT_EQ(info.quality, 0);
    EXPECT_EQ(s, std::vector<std::int16_t>(8));
}

TEST(DctTransform, TheBasisIsTheRoundedScaledCosines) {
    for (int k = 0; k < 8; ++k) {
        for (int n = 0; n < 8; ++n) {
            const double v = k == 0 ? 4096
                                    : 4096 * std::numbers::sqrt2 *
                                          std::cos((2 * n + 1) * k * std::numbers::pi / 16);
            EXPECT_EQ(Dct::kBasis[k][n], std::lround(v)) << k << ", " << n;
        }
    }
}

TEST(DctTransform, BlocksDequantiseAndTransformToTheValue) {
    struct Case {
        const char* what;
        std::int16_t first; // the block's only coefficient
        std::int32_t quality;
        std::int16_t mask;
        std::int16_t value; // every value of the block after the transform
    } cases[] = {
        {"d x q / 2 / 2", 10, 8, Dct::kLumaMask, 20},
        {"each division toward zero, then the mask", 3, 7, Dct::kLumaMask, 4},
        {"a negative value masks downward", -3, 7, Dct::kLumaMask, -8},
        {"colour differences keep multiples of 8", -20, 8, Dct::kChromaMask, -40},
        {"limited to 127 before the mask", 100, 63, Dct::kLumaMask, 124},
        {"limited to -128", -512, 63, Dct::kChromaMask, -128},
        {"quality 0 gives 0", 511, 0, Dct::kLumaMask, 0},
    };
    for (const auto& c : cases) {
        std::int16_t block[64] = {c.first};
        Dct::Dequantise(block, c.quality);
        Dct::InverseTransform(block, c.mask);
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(block[i], c.value) << c.what << " at " << i;
    }
    // Dequantised values are kept to 16 bits: 511 x 83 x 63 / 16 = 167001 wraps.
    std::int16_t block[64] = {};
    block[63] = 511;
    Dct::Dequantise(block, 63);
    EXPECT_EQ(block[63], 167001 - 196608);
}

TEST(DctTransform, ColoursComeFromLuminanceAndDifferences) {
    struct Case {
        std::int32_t y, cb, cr;
        Dct::RgbBytes rgb;
    } cases[] = {
        {128, 0, 0, {128, 128, 128}},
        {148, -40, 48, {215, 127, 77}},
        {255, 120, 120, {255, 128, 255}},
        {0, -128, -128, {0, 135, 0}}, // negative parts become 0
    };
    for (const auto& c : cases)
        EXPECT_EQ(Dct::ToRgb(c.y, c.cb, c.cr), c.rgb) << c.y << " " << c.cb << " " << c.cr;
}

using kalv::test::Random15;

// The factored transform gives the matrix products' block to the bit: seeded blocks of
// coefficients as dequantisation leaves them, from small ones to the 16-bit extremes that
// reach the limits, under both masks.
TEST(DctTransform, FactoredTransformMatchesTheMatrixProducts) {
    Random15 random{1997};
    const std::int32_t ranges[] = {8, 300, 4000, 32767};
    for (int trial = 0; trial < 4000; ++trial) {
        const std::int32_t range = ranges[trial % 4];
        std::int16_t block[64];
        for (auto& v : block)
            v = random.Next() % 3 ? 0
                                  : static_cast<std::int16_t>(random.Between(-range - 1, range));
        if (trial % 50 == 0)
            std::fill(std::begin(block), std::end(block), trial % 100 ? 32767 : -32768);
        const std::int16_t mask = trial % 2 ? Dct::kLumaMask : Dct::kChromaMask;
        std::int16_t expected[64];
        std::copy(std::begin(block), std::end(block), expected);
        Dct::InverseTransformByProducts(expected, mask);
        Dct::InverseTransform(block, mask);
        ASSERT_TRUE(std::equal(std::begin(block), std::end(block), expected)) << "trial " << trial;
    }
}

// Colours by table are those of ToRgb pixel by pixel, in both pixel forms, over seeded planes
// with every value the transform can leave (masked or not), written at a wider stride.
TEST(DctTransform, ColourTablesMatchTheDivisions) {
    Random15 random{31};
    constexpr std::uint32_t w = 48, h = 32, stride = 56;
    for (int trial = 0; trial < 40; ++trial) {
        std::vector<std::int16_t> values(w * h * 3 / 2);
        for (auto& v : values)
            v = static_cast<std::int16_t>(random.Between(-128, 127));
        if (trial % 2) {
            for (std::size_t i = 0; i < values.size(); ++i)
                values[i] = static_cast<std::int16_t>(
                    values[i] & (i < w * h ? Dct::kLumaMask : Dct::kChromaMask));
        }
        const Dct::Planes planes(values.data(), w, h);
        for (std::uint32_t bytes : {2u, 3u}) {
            std::vector<std::uint8_t> expected(stride * h * bytes, 0xAA), actual(expected);
            const Dct::Output reference{expected.data(), stride, w};
            const Dct::Output tabled{actual.data(), stride, w};
            if (bytes == 2) {
                Dct::ConvertTo15ByDivision(planes, reference);
                Dct::ConvertTo15(planes, tabled);
            } else {
                Dct::ConvertTo24ByDivision(planes, reference);
                Dct::ConvertTo24(planes, tabled);
            }
            ASSERT_EQ(actual, expected) << "trial " << trial << ", " << bytes << " bytes";
        }
    }
}

// A 32 x 16 picture whose one coefficient is at the given place of the sequence.
Bytes OneCoefficient(std::size_t at, std::int16_t value, std::uint8_t q) {
    std::vector<std::int16_t> s(32 * 16 * 3 / 2);
    s[at] = value;
    return kalv::testkit::DctData(kalv::testkit::DctWords(s, q));
}

TEST(DctLayout, AMacroblocksLumaLandsInTheChunkItsPlaneMemoryGives) {
    // The second macroblock's first luminance value (sequence 384 + 128) is plane value
    // (16, 0): element 16 of the plane's first chunk, which the scan puts at row 1, column 4
    // of the first block (the top left 8 x 8 pixels), not in the second macroblock.
    CtrWriter w;
    w.Add("ONE", ResourceType::kBitmap, OneCoefficient(384 + 128, 40, 8), CompressedBitmap(32, 16));
    DctWorld world(PixelMode::k16Bit);
    world.Open(w);
    CDriverResource& r = world.Load(1, ResourceType::kBitmap);
    ASSERT_EQ(r.IsReadyGraphics(), 1) << world.streams.error.Text();
    const auto px = DctWorld::Pixels(r, 32 * 16 * 2);
    // X[1][4] = 40 x 27 x 8 / 16 = 540; row r of the block is K(1, r) x 540 / 8192 / 2 x
    // the sign of K(4, c): row 0 is +-187 (limited to 124 and -128), row 3 is +-37 and row 4
    // -+37, masked to 36 and -40.
    struct Expected {
        int x, y;
        std::uint16_t pixel;
    } expected[] = {
        {0, 0, 0x7FFF},
        {1, 0, 0x0000},
        {3, 0, 0x7FFF},
        {7, 0, 0x7FFF},
        {0, 3, Pixel555(20, 20, 20)},
        {0, 4, Pixel555(11, 11, 11)},
        {1, 4, Pixel555(20, 20, 20)},
    };
    for (const auto& e : expected)
        EXPECT_EQ(Word16(px, e.y * 32 + e.x), e.pixel) << e.x << ", " << e.y;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            if (x >= 8 || y >= 8) {
                ASSERT_EQ(Word16(px, y * 32 + x), 0x4210)
                    << "grey outside the first block at " << x << ", " << y;
            }
        }
}

TEST(DctLayout, AnAllZeroStreamIsMidGreyAndQualityZeroCancelsEveryCoefficient) {
    std::vector<std::int16_t> busy(16 * 16 * 3 / 2);
    for (std::size_t i = 0; i < busy.size(); ++i)
        busy[i] = static_cast<std::int16_t>((i * 37) % 900 - 450);
    CtrWriter w;
    w.Add("ZERO", ResourceType::kBitmap, kalv::testkit::DctData({0}), CompressedBitmap(16, 16));
    w.Add("Q0", ResourceType::kBitmap, kalv::testkit::DctData(kalv::testkit::DctWords(busy, 0)),
          CompressedBitmap(16, 16));
    DctWorld world(PixelMode::k16Bit);
    world.Open(w);
    for (std::uint16_t entry : {1, 2}) {
        CDriverResource& r = world.Load(entry, ResourceType::kBitmap);
        ASSERT_EQ(r.IsReadyGraphics(), 1) << entry;
        const auto px = DctWorld::Pixels(r, 16 * 16 * 2);
        for (int i = 0; i < 16 * 16; ++i)
            ASSERT_EQ(Word16(px, i), 0x4210) << "entry " << entry << " pixel " << i;
    }
}

} // namespace
} // namespace graphics_test
