// The star field and the sun behind the front-end menus: the stars made from the game's random
// sequence, which of them are drawn and with what, the sun's layers, its dark panel and its
// brightness cycle, and what happens when their memory cannot be had.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "menu/star_field.h"
#include "port/coord_frame.h"
#include "port/game_random.h"
#include "port/geometry_unit.h"
#include "port/graphics_glue.h"
#include "port/prim_records.h"
#include "port/sections.h"
#include "support/file_test_support.h"
#include "support/library_heap.h"

namespace {

class StarFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetupMM(0x100000);
        InitGeometryUnit();
        SetGeomScreenOffset(160, 120);
        ResetFrames();
        std::fill(std::begin(g_OrderingTable), std::end(g_OrderingTable), nullptr);
        SeedGameRand(1997);
        g_DarkPanel = 0;
    }
    void TearDown() override {
        ResetBuffer();
        FreeZTable(); // it lives in this test's heap
        g_DarkPanel = 0;
    }
    kalv::test::LibraryHeap heap_{0x400000, 1024};
    // The records at ordering-table entry 0, in the order they are drawn.
    static std::vector<PrimHeader*> EntryZero() {
        std::vector<PrimHeader*> records;
        for (PrimHeader* p = g_OrderingTable[0]; p; p = p->next)
            records.push_back(p);
        return records;
    }
    static std::uint32_t ColourWord(const PrimHeader& head) {
        std::uint32_t word;
        std::memcpy(&word, &head.r, sizeof word);
        return word;
    }
};

TEST_F(StarFieldTest, OneStarInFourIsDimAndWarmTheOthersGreyAndFar) {
    StarField field;
    ASSERT_EQ(CreateStarField(kFrontEndStars, field), 1);
    ASSERT_EQ(field.count, kFrontEndStars);
    int dim = 0;
    for (int star = 0; star < field.count; ++star) {
        const std::uint32_t word = field.colours[star];
        const std::uint32_t r = word & 0xFF, g = (word >> 8) & 0xFF, b = (word >> 16) & 0xFF;
        EXPECT_EQ(word >> 24, 0x68u) << star << ": the one-pixel primitive's code";
        const ShortVector& p = field.positions[star];
        const double distance =
            std::sqrt(double(p.x) * p.x + double(p.y) * p.y + double(p.z) * p.z);
        if (b == r && g == r && distance > 31000) continue; // grey, at 32000
        ++dim;
        EXPECT_EQ(g, r) << star;
        EXPECT_EQ(b, r / 2) << star;
        EXPECT_LE(r, 127u) << star << ": a dim star's brightness is halved";
        EXPECT_LT(distance, 16500) << star << ": within half the random range";
    }
    EXPECT_GT(dim, kFrontEndStars / 4 - 100);
    EXPECT_LT(dim, kFrontEndStars / 4 + 100);

    // The same seed makes the same field.
    StarField again;
    std::vector<ShortVector> first(field.positions, field.positions + field.count);
    FreeStarField(field);
    EXPECT_EQ(field.count, 0);
    SeedGameRand(1997);
    ASSERT_EQ(CreateStarField(kFrontEndStars, again), 1);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), again.positions));
    FreeStarField(again);
}

TEST_F(StarFieldTest, StarsBehindTheCameraOrTooNearAreNotDrawn) {
    StarField field;
    ASSERT_EQ(CreateStarField(5, field), 1);
    struct Case {
        ShortVector at;
        bool drawn;
        std::int16_t x, y;
    } cases[] = {
        {{0, 0, 1000, 0}, true, 160, 120}, {{100, -50, 1000, 0}, true, 260, 70},
        {{0, 0, -1000, 0}, false, 0, 0}, // behind the camera
        {{0, 0, 80, 0}, false, 0, 0},    // depth 20
        {{0, 0, 84, 0}, true, 160, 120}, // depth 21
    };
    for (int i = 0; i < 5; ++i) {
        field.positions[i] = cases[i].at;
        field.colours[i] = 0x68000000u + static_cast<std::uint32_t>(i + 1);
    }
    PrimHeader* previous = nullptr;
    for (int frame = 0; frame < 2; ++frame) {
        std::fill(std::begin(g_OrderingTable), std::end(g_OrderingTable), nullptr);
        DrawStarField(field);
        std::vector<PrimHeader*> drawn = EntryZero();
        std::vector<int> stars;
        for (PrimHeader* p : drawn) {
            EXPECT_EQ(p->code, 0x68);
            const int star = static_cast<int>(ColourWord(*p) & 0xFF) - 1;
            stars.push_back(star);
            const auto& pixel = *reinterpret_cast<PrimTile1*>(p);
            EXPECT_EQ(pixel.x, cases[star].x) << star;
            EXPECT_EQ(pixel.y, cases[star].y) << star;
        }
        EXPECT_EQ(stars, (std::vector<int>{4, 1, 0})) << "added in order, the last drawn first";
        // The two buffers take turns: this frame's records are not the last frame's.
        if (frame == 1) {
            EXPECT_NE(drawn.back(), previous);
        }
        previous = drawn.back();
    }
    FreeStarField(field);
}

TEST_F(StarFieldTest, ABrightnessCountsUpTo255ThenDownToZeroAndUpFromOne) {
    std::uint32_t v = 0;
    for (int frame = 0; frame < 255; ++frame)
        v = NextBrightness(v);
    EXPECT_EQ(v, 255u);
    v = NextBrightness(v);
    EXPECT_EQ(v, 0x1FEu) << "254, counting down";
    for (int frame = 0; frame < 254; ++frame)
        v = NextBrightness(v);
    EXPECT_EQ(v, 0x100u) << "0, counting down";
    EXPECT_EQ(NextBrightness(v), 1u) << "counting up again from 1";
}

TEST_F(StarFieldTest, TheSunDrawsTwoLayersAndTheDarkPanelOverThem) {
    Sun sun;
    ASSERT_EQ(CreateSun(sun), 1);
    EXPECT_EQ(sun.width, kSunGrid);
    EXPECT_NE(GetSectionFlags(sun.pointSection) & 2, 0) << "marked while the sun exists";
    // Look down on the sun from above: the camera's view turns the world so that the sun's
    // plane, 500 below, lies in front of it.
    RotationX(-1024, RootFrame()->world.rotation);
    constexpr ResourceId kLeft = 0x00300001;
    constexpr ResourceId kRight = 0x00310001;
    g_DarkPanel = 1;
    DrawSun(sun, kLeft, kRight);
    const std::vector<PrimHeader*> drawn = EntryZero();
    ASSERT_FALSE(drawn.empty());
    int shaded = 0, textured = 0, modes = 0;
    std::vector<std::uint16_t> textures;
    for (PrimHeader* p : drawn) {
        if (p->code == 0x3A) ++shaded;
        if ((p->code & 0xFC) == 0x2C) {
            ++textured;
            textures.push_back(reinterpret_cast<PrimPolyFT4*>(p)->textureHigh);
            EXPECT_EQ(p->r, 0x80);
        }
        if (p->code == PrimCode::kDrawMode) ++modes;
    }
    EXPECT_EQ(shaded, kSunCells * kSunCells);
    EXPECT_EQ(textured, kSunCells * kSunCells);
    EXPECT_EQ(modes, 1);
    EXPECT_EQ(std::count(textures.begin(), textures.end(), 0x30), kSunCells * kSunCells / 2);
    // The panel was added first, so it is drawn last, over the sun.
    EXPECT_EQ(drawn.back()->code, 0x62);
    const auto& panel = *reinterpret_cast<PrimTile*>(drawn.back());
    EXPECT_EQ(panel.x, 140);
    EXPECT_EQ(panel.y, 30);
    EXPECT_EQ(panel.w, 178);
    EXPECT_EQ(panel.h, 179);

    // Without the panel and with the sun behind the camera nothing is drawn but the mode.
    g_DarkPanel = 0;
    RotationX(1024, RootFrame()->world.rotation);
    std::fill(std::begin(g_OrderingTable), std::end(g_OrderingTable), nullptr);
    DrawSun(sun, kLeft, kRight);
    ASSERT_EQ(EntryZero().size(), 1u);
    EXPECT_EQ(EntryZero()[0]->code, PrimCode::kDrawMode);
    const std::int32_t section = sun.pointSection;
    FreeSun(sun);
    EXPECT_EQ(sun.width, 0);
    EXPECT_EQ(GetSectionFlags(section) & 2, 0);
}

TEST_F(StarFieldTest, WithoutMemoryNothingIsKeptAndTheShortageIsSaid) {
    ResetBuffer();
    SetupMM(3 * 2048 + 200); // room for the first sections only
    kalv::test::LibraryStreams streams;
    StarField field;
    EXPECT_EQ(CreateStarField(kFrontEndStars, field), 0);
    EXPECT_EQ(field.count, 0);
    Sun sun;
    EXPECT_EQ(CreateSun(sun), 0);
    EXPECT_EQ(sun.width, 0);
    const std::string out = streams.out.Text();
    EXPECT_NE(out.find(">>Out of memory for star"), std::string::npos) << out;
    EXPECT_NE(out.find(">>Out of memory for sun"), std::string::npos) << out;
    // What was made before the shortage was given back.
    for (int section = 0; section < kSectionCount; ++section)
        EXPECT_EQ(GetSectionFlags(section) & SectionFlag::kAllocated, 0) << section;
}

} // namespace
