// The standalone 8-bit span routines and the edge and texture-coordinate steppers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "graphics/span_standalone.h"
#include "support/raster_fixture.h"

namespace {

using namespace raster_test;

constexpr std::uint8_t kOld = 0x05;

// Component tables as the polygon renderers make them.
std::vector<std::uint8_t> ProductTable() {
    std::vector<std::uint8_t> table(kComponentTableEntries);
    for (std::uint32_t t = 0; t < 64; ++t)
        for (std::uint32_t q = 0; q < 64; ++q)
            table[t * 64 + q] = static_cast<std::uint8_t>(std::min<std::uint32_t>(t * q / 8, 255));
    return table;
}

std::vector<std::uint8_t> SumTable() {
    std::vector<std::uint8_t> table(kComponentSumTableEntries);
    for (std::uint32_t i = 0; i < kComponentSumTableEntries; ++i)
        table[i] = static_cast<std::uint8_t>(i < 32 ? 0 : i < 96 ? (i - 32) / 2 : 31);
    return table;
}

// Everything the routines read: the published test tables, an 8-bit texture whose texel at
// v * 256 + u shows v and u in its two nibbles, and a 32-bit texture.
struct Inputs {
    PublishedTables tables;
    std::vector<std::uint8_t> texture8 = std::vector<std::uint8_t>(kTextureEntries);
    std::vector<std::uint32_t> texture32 = std::vector<std::uint32_t>(kTextureEntries);
    std::vector<std::uint8_t> products = ProductTable();
    std::vector<std::uint8_t> sums = SumTable();

    Inputs() {
        for (std::uint32_t i = 0; i < kTextureEntries; ++i)
            texture8[i] = static_cast<std::uint8_t>(((i >> 4) & 0xF0) | (i & 0x0F));
        // Red 48, green 32, blue 16 of 63; as a 15-bit colour (24, 16, 8).
        texture32[0x203] = 0x00302010;
    }
};

EdgeRecord Edge(std::int16_t x, std::uint16_t red, std::uint16_t green, std::uint16_t blue) {
    return EdgeRecord{x * 65536, green, red, blue};
}

// The same colour and texel at both ends: red 128, green 64, blue 32 (shade colour 0x4104)
// and texel (3, 2).
constexpr TexCoordRecord kTex = {3, 2, 0, 0};

TEST(SpanStandalone, PixelsDrawnByEachRoutine) {
    Inputs in;
    using Draw = void (*)(Inputs&, std::int16_t lx, std::int16_t rx, std::uint8_t * dest);
    struct Routine {
        const char* name;
        bool semiTransparent;
        std::uint8_t pixel;
        Draw draw;
    } routines[] = {
        {"SpanGouraud8", false, Inv(0x4104),
         [](Inputs&, std::int16_t lx, std::int16_t rx, std::uint8_t* d) {
             SpanGouraud8(Edge(lx, 0x8000, 0x4000, 0x2000), Edge(rx, 0x8000, 0x4000, 0x2000),
                          InverseColourTable, d);
         }},
        {"SpanTexIndexed8", false, 0x23,
         [](Inputs& i, std::int16_t lx, std::int16_t rx, std::uint8_t* d) {
             SpanTexIndexed8(lx, rx, kTex, kTex, i.texture8.data(), d);
         }},
        {"SpanTexRGB8", false, Inv(0x6208),
         [](Inputs& i, std::int16_t lx, std::int16_t rx, std::uint8_t* d) {
             SpanTexRGB8(lx, rx, kTex, kTex, i.texture32.data(), InverseColourTable, d);
         }},
        {"SpanGouraudTexIndexed8", false, Mod(Inv(0x4104), 0x23),
         [](Inputs& i, std::int16_t lx, std::int16_t rx, std::uint8_t* d) {
             SpanGouraudTexIndexed8(Edge(lx, 0x8000, 0x4000, 0x2000),
                                    Edge(rx, 0x8000, 0x4000, 0x2000), kTex, kTex, i.texture8.data(),
                                    InverseColourTable, ModulateTable, d);
         }},
        // Products: red 48 * 32 / 8 = 192, green 32 * 16 / 8 = 64, blue 16 * 8 / 8 = 16.
        {"SpanGouraudTexRGB8", false, Inv(0x6102),
         [](Inputs& i, std::int16_t lx, std::int16_t rx, std::uint8_t* d) {
             SpanGouraudTexRGB8(Edge(lx, 0x8000, 0x4000, 0x2000), Edge(rx, 0x8000, 0x4000, 0x2000),
                                kTex, kTex, InverseColourTable, i.texture32.data(), d,
                                i.products.data());
         }},
        {"SpanGouraudTrans8", true, Avg(kOld, Inv(0x4104)),
         [](Inputs&, std::int16_t lx, std::int16_t rx, std::uint8_t* d) {
             SpanGouraudTrans8(Edge(lx, 0x8000, 0x4000, 0x2000), Edge(rx, 0x8000, 0x4000, 0x2000),
                               AverageTable, d, InverseColourTable);
         }},
        {"SpanTexIndexedTrans8", true, Avg(kOld, 0x23),
         [](Inputs& i, std::int16_t lx, std::int16_t rx, std::uint8_t* d) {
             SpanTexIndexedTrans8(lx, rx, kTex, kTex, i.texture8.data(), d, AverageTable);
         }},
        {"SpanTexRGBTrans8", true, Avg(kOld, Inv(0x6208)),
         [](Inputs& i, std::int16_t lx, std::int16_t rx, std::uint8_t* d) {
             SpanTexRGBTrans8(lx, rx, kTex, kTex, i.texture32.data(), d, AverageTable,
                              InverseColourTable);
         }},
        {"SpanGouraudTexIndexedTrans8", true, Avg(kOld, Mod(Inv(0x4104), 0x23)),
         [](Inputs& i, std::int16_t lx, std::int16_t rx, std::uint8_t* d) {
             SpanGouraudTexIndexedTrans8(
                 Edge(lx, 0x8000, 0x4000, 0x2000), Edge(rx, 0x8000, 0x4000, 0x2000), kTex, kTex,
                 InverseColourTable, ModulateTable, i.texture8.data(), d, AverageTable);
         }},
        // Sums: red 48 + 32 = 80 gives 24, green 32 + 16 = 48 gives 8, blue 16 + 8 gives 0.
        {"SpanGouraudTexRGBTrans8", true, Avg(kOld, Inv(0x6100)),
         [](Inputs& i, std::int16_t lx, std::int16_t rx, std::uint8_t* d) {
             SpanGouraudTexRGBTrans8(
                 Edge(lx, 0x8000, 0x4000, 0x2000), Edge(rx, 0x8000, 0x4000, 0x2000), kTex, kTex,
                 InverseColourTable, i.texture32.data(), d, i.sums.data(), AverageTable);
         }},
    };
    struct Ends {
        std::int16_t lx, rx;
        std::size_t opaque, semiTransparent; // pixels drawn
    } ends[] = {
        {3, 3, 1, 1}, // equal ends: the single pixel, semi-transparent or not
        {3, 4, 2, 1},
        {3, 7, 5, 4},
        {3, 2, 0, 0}, // right of left: nothing
    };
    for (const Routine& r : routines) {
        for (const Ends& e : ends) {
            SCOPED_TRACE(testing::Message() << r.name << " " << e.lx << ".." << e.rx);
            std::vector<std::uint8_t> row(8, kOld);
            r.draw(in, e.lx, e.rx, row.data());
            std::vector<std::uint8_t> expected(8, kOld);
            std::fill_n(expected.begin(), r.semiTransparent ? e.semiTransparent : e.opaque,
                        r.pixel);
            EXPECT_EQ(row, expected);
        }
    }
}

// Steps divide by right x - left x, also for the semi-transparent routines, which draw one
// pixel fewer: red 0 to 64 over 4 steps gives 5-bit red 0, 2, 4, 6 (and 8 for the opaque
// routine's last pixel); green falls and borrows across the packed word.
TEST(SpanStandalone, ShadingStepsAcrossTheSpan) {
    PublishedTables tables;
    const EdgeRecord left = Edge(10, 0x0000, 0x4000, 0x0000);
    const EdgeRecord right = Edge(14, 0x4000, 0x0000, 0x0000);
    // Green 64, 48, 32, 16, 0: 5-bit 8, 6, 4, 2, 0.
    const std::uint16_t shades[5] = {0x0100, 0x08C0, 0x1080, 0x1840, 0x2000};
    std::vector<std::uint8_t> opaque(6, kOld);
    SpanGouraud8(left, right, InverseColourTable, opaque.data());
    std::vector<std::uint8_t> blended(6, kOld);
    SpanGouraudTrans8(left, right, AverageTable, blended.data(), InverseColourTable);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(opaque[i], Inv(shades[i])) << i;
        EXPECT_EQ(blended[i], i < 4 ? Avg(kOld, Inv(shades[i])) : kOld) << i;
    }
    EXPECT_EQ(opaque[5], kOld);
}

TEST(SpanStandalone, TextureCoordinatesStepWithTheirFractions) {
    Inputs in;
    // u from 1.5 to 5.5 and v from 2.75 down to 0.75 over 4 steps: (1, 2), (2, 2), (3, 1),
    // (4, 1), (5, 0).
    const TexCoordRecord left = {1, 2, 0x80, 0xC0};
    const TexCoordRecord right = {5, 0, 0x80, 0xC0};
    std::vector<std::uint8_t> row(6, 0xEE);
    SpanTexIndexed8(0, 4, left, right, in.texture8.data(), row.data());
    EXPECT_EQ(row, (std::vector<std::uint8_t>{0x21, 0x22, 0x13, 0x14, 0x05, 0xEE}));
}

TEST(SpanStandalone, KeyedRoutinesLeaveTransparentTexels) {
    Inputs in;
    const std::uint32_t uv = 0x00000100;   // u 0, v 1
    const std::uint32_t step = 0x01000000; // one texel right a pixel
    std::vector<std::uint8_t> texture8(kTextureEntries, 0);
    const std::uint8_t texels8[5] = {7, 0, 9, 0, 11};
    std::copy(std::begin(texels8), std::end(texels8), texture8.begin() + 0x100);
    std::vector<std::uint8_t> row(6, kOld);
    SpanTexIndexedKeyed8(texture8.data(), uv, 4, step, row.data());
    EXPECT_EQ(row, (std::vector<std::uint8_t>{7, kOld, 9, kOld, 11, kOld}));

    // Only the lowest byte (blue) of a 32-bit texel decides: a texel without blue is left
    // out, a texel with the smallest blue is drawn although its 15-bit colour is 0.
    std::vector<std::uint32_t> texture32(kTextureEntries, 0);
    const std::uint32_t texels32[4] = {0x00302010, 0x00000000, 0x00302000, 0x00000001};
    std::copy(std::begin(texels32), std::end(texels32), texture32.begin() + 0x100);
    std::vector<std::uint8_t> row32(5, kOld);
    SpanTexRGBKeyed8(texture32.data(), uv, 3, step, row32.data(), InverseColourTable);
    EXPECT_EQ(row32, (std::vector<std::uint8_t>{Inv(0x6208), kOld, kOld, Inv(0), kOld}));
}

TEST(SpanStandalone, StepEdgeRecordsFillsRecordsAfterTheFirst) {
    const EdgeRecord untouched = {-1, 0xEEEE, 0xEEEE, 0xEEEE};
    struct Case {
        std::int32_t count;
        std::vector<EdgeRecord> records; // expected, one more than count
    } cases[] = {
        {4,
         {untouched,
          {0x68000, 0x0180, 0x1100, 0x3010},
          {0x80000, 0x0100, 0x1200, 0x3020},
          {0x98000, 0x0080, 0x1300, 0x3030},
          untouched}},
        {1, {untouched, untouched}},
        {0, {untouched}},
    };
    for (const Case& c : cases) {
        std::vector<EdgeRecord> records(c.records.size(), untouched);
        // Red 0x1000 rising by 0x100, green 0x200 falling by 0x80, blue 0x3000 rising by 0x10,
        // x 5 rising by 1.5.
        StepEdgeRecords(0x10000200, 0x30000000, 0x01000000 - 0x80, 0x00100000, c.count, 0x18000,
                        5 * 65536, records.data());
        for (std::size_t i = 0; i < records.size(); ++i) {
            const EdgeRecord& got = records[i];
            const EdgeRecord& want = c.records[i];
            EXPECT_TRUE(got.x == want.x && got.red == want.red && got.green == want.green &&
                        got.blue == want.blue)
                << "count " << c.count << " record " << i + 1;
        }
    }
}

TEST(SpanStandalone, StepTexCoordsFillsRecordsAfterTheFirst) {
    const TexCoordRecord untouched = {0xEE, 0xEE, 0xEE, 0xEE};
    std::array<TexCoordRecord, 5> records;
    records.fill(untouched);
    // u 1.5 rising by 0.5, v 2.75 falling by 0.25.
    StepTexCoords(0x018002C0, 4, 0x00800000 - 0x40, records.data());
    const std::array<std::array<std::uint8_t, 4>, 5> expected = {{
        {0xEE, 0xEE, 0xEE, 0xEE},
        {2, 2, 0x00, 0x80},
        {2, 2, 0x80, 0x40},
        {3, 2, 0x00, 0x00},
        {0xEE, 0xEE, 0xEE, 0xEE},
    }};
    for (std::size_t i = 0; i < records.size(); ++i) {
        const TexCoordRecord& r = records[i];
        EXPECT_EQ((std::array<std::uint8_t, 4>{r.uInteger, r.vInteger, r.uFraction, r.vFraction}),
                  expected[i])
            << "record " << i + 1;
    }
}

} // namespace
