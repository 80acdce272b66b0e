// Remap tables built from palette resources: colour remaps from byte lists and explicit
// colours, grey remaps by brightness, and the store that keeps them.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/graphics_memory.h"
#include "support/graphics_fixture.h"

namespace graphics_test {
namespace {

using kalv::testkit::Rgb;

// The null is typed to select the constructor that takes records; a bare nullptr would fit the one
// that takes a memory block as well.
constexpr const RemapRecord* kNoList = nullptr;

class RemapTest : public ::testing::Test {
protected:
    // Entry 1: eight rows of colours; entry 2: rows with greys; entry 3: 256 rows.
    void SetUp() override {
        // The order of the Add calls fixes the entry numbers 1 to 3 that the tests pass to
        // MakeResourceId.
        kalv::testkit::CtrWriter w;
        w.Add("COLOURS", ResourceType::kPalette,
              kalv::testkit::PaletteData({{0, 0, 0},
                                          {255, 0, 0},
                                          {0, 255, 0},
                                          {0, 0, 255},
                                          {255, 255, 0},
                                          {0, 255, 255},
                                          {255, 0, 255},
                                          {10, 20, 30}}));
        w.Add("GREYS", ResourceType::kPalette,
              kalv::testkit::PaletteData({{1, 2, 3},
                                          {100, 100, 100},
                                          {250, 0, 0},
                                          {40, 40, 40},
                                          {100, 100, 100},
                                          {0, 200, 0},
                                          {0, 0, 0}}));
        w.Add("FULL", ResourceType::kPalette,
              kalv::testkit::PaletteData(std::vector<Rgb>(256, {9, 9, 9})));
        ASSERT_TRUE(world.OpenResources(w));
    }
    // Copies the table so it can be compared as a whole; a remap without a table gives an empty
    // vector.
    static std::vector<std::uint8_t> TableOf(const CRemapTable& t) {
        return t.Table() ? std::vector<std::uint8_t>(t.Table(), t.Table() + t.Length())
                         : std::vector<std::uint8_t>{};
    }
    GraphicsWorld world;
};

TEST_F(RemapTest, AColourRemapTakesTheRowPairsOfAByteList) {
    // The list holds a count, then that many source rows, then as many destinations. Here the 3
    // pairs are 5 to 9, 6 to 0 and 10 to 2.
    const std::uint8_t list[] = {3, 5, 6, 10, 9, 0, 2};
    CRemapTable remap(MakeResourceId(0, 1), list, RemapKind::kColour, 0);
    // 5 becomes 9, 6 keeps its own index (destination 0), row 10 is not in the palette.
    EXPECT_EQ(TableOf(remap), (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 9, 6, 7}));
    // A count of zero is a valid list and leaves each row mapped to itself.
    const std::uint8_t empty[] = {0};
    CRemapTable identity(MakeResourceId(0, 1), empty, RemapKind::kColour, 0);
    EXPECT_EQ(TableOf(identity), (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(RemapTest, ExplicitColoursMapThroughThePalettesInverseTable) {
    // A record names a row and then its red, green and blue. The colours need not be in the
    // palette exactly: (0, 0, 250) finds the blue of row 3 and (250, 250, 0) the yellow of row 4.
    const RemapRecord records[] = {{1, 0, 0, 250, 0}, {7, 250, 250, 0, 0}, {200, 0, 0, 0, 0}};
    CRemapTable remap(MakeResourceId(0, 1), records, 3, RemapKind::kColour, 0);
    EXPECT_EQ(TableOf(remap), (std::vector<std::uint8_t>{0, 3, 2, 3, 4, 5, 6, 4}))
        << "row 1 shows blue, row 7 yellow; a record for row 200 changes nothing";

    CMEM* block = NewGraphicsBlock(sizeof records);
    std::memcpy(BlockBytes(block), records, sizeof records);
    // Only 2 of the 3 records are counted here. The table still equals the first one, because the
    // third record names a row beyond the palette.
    CRemapTable fromBlock(MakeResourceId(0, 1), block, 2, RemapKind::kColour, 0);
    EXPECT_EQ(TableOf(fromBlock), TableOf(remap));
    // The block stays with the caller, which frees it after the table has been built.
    FreeGraphicsBlock(block);
}

TEST_F(RemapTest, AGreyRemapTakesTheNearestGreyByBrightness) {
    // Row 4 is itself grey 100 but also maps to row 1, as equal greys resolve to the earliest. Red
    // differs from grey 40 by 10 and from grey 100 by 50, hence row 3. The black in row 6 is no
    // candidate, since the first and last rows are left out.
    CRemapTable grey(MakeResourceId(0, 2), kNoList, 0, RemapKind::kGrey, 0);
    // Greys are rows 1 (100), 3 (40) and 4 (100). Red 250 has brightness 50: nearest 40.
    // Green 200 has brightness 140: nearest 100, the earlier row of that grey.
    EXPECT_EQ(TableOf(grey), (std::vector<std::uint8_t>{0, 1, 3, 3, 1, 1, 6}))
        << "the first and last rows keep their own index";
    // The only row with equal parts in this palette is row 0, which does not count as a grey. Rows
    // 1 to 6 thus get 255, an index beyond the palette's 8 rows.
    CRemapTable none(MakeResourceId(0, 1), kNoList, 0, RemapKind::kGrey, 0);
    EXPECT_EQ(TableOf(none), (std::vector<std::uint8_t>{0, 255, 255, 255, 255, 255, 255, 7}))
        << "without a grey row every row maps to 255";
    // A kind that is neither colour nor grey builds no table, so callers must expect a null Table.
    CRemapTable other(MakeResourceId(0, 1), kNoList, 0, 7, 0);
    EXPECT_EQ(other.Table(), nullptr);
}

TEST_F(RemapTest, TheStoreRefusesATableBeyondItsPlaces) {
    CRemapList store(2);
    const std::uint8_t list[] = {0};
    CRemapTable* a = store.AddRemap(MakeResourceId(0, 1), list, RemapKind::kColour);
    CRemapTable* b = store.AddRemap(MakeResourceId(0, 3), list, RemapKind::kColour);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(b->Length(), 256u);
    // A full store answers null and keeps its count; the two remaps already held are not replaced.
    EXPECT_EQ(store.AddRemap(MakeResourceId(0, 1), list, RemapKind::kColour), nullptr);
    EXPECT_EQ(store.Count(), 2u);
    // Removal goes by the remap's handle and frees its place for the next AddRemap.
    store.Remove(a->Handle());
    EXPECT_EQ(store.Count(), 1u);
    EXPECT_NE(store.AddRemap(MakeResourceId(0, 2), list, RemapKind::kGrey), nullptr)
        << "a freed place is taken again";
    store.FreeAll();
    EXPECT_EQ(store.Count(), 0u);
    // Find may answer null once the palette is gone, which counts as zero references. The refused
    // AddRemap named this same palette, so a reference left behind by it would show here too.
    EXPECT_EQ(world.vezRes->Find(MakeResourceId(0, 1))
                  ? ResourceOf(world.vezRes->Find(MakeResourceId(0, 1)))->ReferenceCount()
                  : 0u,
              0u)
        << "every palette was let go";
}

TEST(PaletteManager, TheSubsystemKeepsAStoreOf1024Remaps) {
    GraphicsWorld world;
    ASSERT_NE(g_pPaletteManager, nullptr);
    EXPECT_EQ(g_pPaletteManager->Capacity(), kPaletteManagerCapacity);
    // Quit resets the global pointer to null, so the capacity has to be read before it.
    world.manager->Quit();
    EXPECT_EQ(g_pPaletteManager, nullptr);
}

} // namespace
} // namespace graphics_test
