// Surfaces made by the device: sizes raised to whole cells, children clipped to their parent
// and drawing into its rows, clip rectangles, exclusions, brightness, palettes and colour tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "graphics/graphics_memory.h"
#include "graphics/span_dispatch.h"
#include "support/graphics_fixture.h"

namespace graphics_test {
namespace {

// Fixture for surface tests: it makes surfaces through the world's device, keeps their handles in
// creation order, and gives them all back in TearDown, while the world that owns the device still
// exists.
class SurfaceTest : public ::testing::Test {
protected:
    // With no parent given, the surface is hung under the screen surface, which is what the tests
    // mean by a top-level one. The reference is good until TearDown deletes the surface, so a test
    // must not delete it itself.
    CRawSurface& Make(CSize size, CMEM* parent = nullptr) {
        CMEM* h = world.Device().CreateSurface(size, parent ? parent : g_pScreenSurface->Handle());
        made.push_back(h);
        return *CRawSurface::FromHandle(h);
    }
    // Last made, first deleted: a child can only be made after its parent, so going backwards
    // never deletes a parent that still has children.
    void TearDown() override {
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            world.Device().DeleteSurface(*it);
    }
    GraphicsWorld world;
    std::vector<CMEM*> made;
};

TEST_F(SurfaceTest, ATopLevelSurfaceIsRaisedToWholeCells) {
    // Cells are 8 pixels a side: 321 is one more than 40 cells and becomes 41 * 8 = 328, and 241
    // becomes 31 * 8 = 248.
    CRawSurface& s = Make({321, 241});
    EXPECT_EQ(s.effective, CRect(328, 248, 0, 0));
    EXPECT_EQ(s.clip, CRect(328, 248, 0, 0));
    EXPECT_EQ(s.pixelCount, 328u * 248u);
    // The pitch is in bytes, two for each 16-bit pixel.
    EXPECT_EQ(s.pitch, 328 * 2);
    EXPECT_EQ(s.dirty.BuildRects(), 1) << "a new surface shows itself whole";
    EXPECT_EQ(s.dirty.GetRect(0), CRect(328, 248, 0, 0));
    CRawSurface& empty = Make({0, 10});
    EXPECT_EQ(empty.bitmap, nullptr) << "nothing to allocate";
    EXPECT_EQ(empty.pixelCount, 0u);
}

TEST_F(SurfaceTest, AChildIsClippedToItsParentAndDrawsIntoItsRows) {
    CRawSurface& parent = Make({320, 240});
    struct Case {
        CRect asked;
        // Rectangles are width, height, x, y. Columns -10..39 lose the ten left of the parent and
        // keep 40 from x 0; columns 300..349 keep the 20 before 320; at x 400 nothing is left, so
        // the size is 0 by 0 but the place stays.
        CRect effective;
    } cases[] = {
        {{50, 20, -10, 5}, {40, 20, 0, 5}},
        {{50, 20, 300, 5}, {20, 20, 300, 5}},
        {{50, 20, 400, 5}, {0, 0, 400, 5}},
    };
    for (const auto& c : cases) {
        CRawSurface& child = Make({c.asked.width, c.asked.height}, parent.Handle());
        child.Move(CPoint(c.asked.x, c.asked.y));
        EXPECT_EQ(child.effective, c.effective) << c.asked.x;
        EXPECT_EQ(child.requested, c.asked) << "the size asked for is kept";
    }
    CRawSurface& child = Make({16, 8}, parent.Handle());
    child.Move(CPoint(100, 50));
    Paint(child, CRect(16, 8, 0, 0),
          [](int x, int y, std::uint8_t* p) { Put16(p, Pixel555(x, y, 1)); });
    // The parent's rows are read between LockPixels and UnlockPixels, after the child's painting
    // is finished.
    parent.LockPixels(0);
    std::uint16_t drawn;
    // Row gives a byte address, hence the factor 2 on the column.
    std::memcpy(&drawn, parent.lines.Row(50 + 3) + 2 * (100 + 7), 2);
    parent.UnlockPixels(0);
    EXPECT_EQ(drawn, Pixel555(7, 3, 1)) << "a child's pixel (7, 3) is its parent's (107, 53)";
    EXPECT_EQ(child.dirty.MarkedArea(), 16u * 8u) << "marked in the child's own map";
    // Two builds leave the parent's cells clean; then only the forwarded change is listed.
    parent.dirty.BuildRects();
    parent.dirty.MarkRect(CRect());
    parent.dirty.BuildRects();
    // From here on, a change in the child is also to be marked in the parent's map.
    child.forwardUpdates = 1;
    child.UpdateRect(CRect(8, 8, 8, 0));
    ASSERT_EQ(parent.dirty.BuildRects(), 1);
    // The child's box starts at (8, 0), which is (108, 50) in the parent, and covers columns
    // 108..115 and rows 50..57. Widened to whole cells of 8, that is 104..119 by 48..63.
    EXPECT_EQ(parent.dirty.GetRect(0), CRect(16, 16, 104, 48)) << "forwarded, moved by its place";
}

TEST_F(SurfaceTest, TheClipRectangleStaysInsideTheSurface) {
    CRawSurface& s = Make({64, 64});
    struct Case {
        // Width, height, x, y, then flags. Without flags the record replaces the clip; with
        // kClipGrow the result is the box around both, so 5..14 and 20..29 give 5..29, 25 wide,
        // and an empty record adds nothing. The last case is cut to the surface: columns -20..79
        // become 0..63 and rows 30..129 become 30..63, 34 high.
        ClipRecord record;
        CRect before;
        CRect after;
    } cases[] = {
        {{10, 10, 20, 20, 0}, {64, 64, 0, 0}, {10, 10, 20, 20}},
        {{0, 0, 40, 40, kClipGrow}, {10, 10, 5, 5}, {10, 10, 5, 5}},
        {{10, 10, 20, 20, kClipGrow}, {10, 10, 5, 5}, {25, 25, 5, 5}},
        {{100, 100, -20, 30, 0}, {64, 64, 0, 0}, {64, 34, 0, 30}},
    };
    for (const auto& c : cases) {
        // The clip is written directly so that no case depends on the one before.
        s.clip = c.before;
        s.SetClipRect(c.record);
        EXPECT_EQ(s.clip, c.after) << c.record.width << "x" << c.record.height;
    }
    CRawSurface& child = Make({32, 32}, s.Handle());
    child.Move(CPoint(40, 0));
    // The child starts at column 40 and keeps 24 of its 32 columns. The parent's clip ends at
    // column 50, which leaves 50 - 40 = 10 of them unless kClipIgnoreParent is given.
    s.clip = CRect(50, 64, 0, 0);
    child.SetClipRect({32, 32, 0, 0, 0});
    EXPECT_EQ(child.effective, CRect(24, 32, 40, 0));
    EXPECT_EQ(child.clip, CRect(10, 32, 0, 0)) << "cut to the parent's clip and to itself";
    child.SetClipRect({32, 32, 0, 0, kClipIgnoreParent});
    EXPECT_EQ(child.clip, CRect(24, 32, 0, 0));
}

TEST_F(SurfaceTest, AnExclusionIsReplacedOnlyAfterItWasCleared) {
    CRawSurface& s = Make({64, 64});
    s.SetScreenExclusion(CRect(8, 8, 0, 0));
    // Ignored, since another exclusion is still held; the empty rectangle below releases it.
    s.SetScreenExclusion(CRect(16, 16, 8, 8));
    EXPECT_EQ(s.screenExclusion, CRect(8, 8, 0, 0));
    s.SetScreenExclusion(CRect());
    s.SetScreenExclusion(CRect(16, 16, 8, 8));
    EXPECT_EQ(s.screenExclusion, CRect(16, 16, 8, 8));
    s.SetBackExclusion(CRect(4, 4, 0, 0));
    s.SetBackExclusion(CRect(4, 4, 0, 0));
    EXPECT_EQ(s.backExclusion, CRect(4, 4, 0, 0)) << "the same one again is taken";
}

TEST_F(SurfaceTest, BrightnessIsAppliedWhenItChangesOrWhenForced) {
    CRawSurface& s = Make({16, 16});
    CGraphicsDriver& driver = world.Driver();
    driver.paletteChanged = 0;
    // A new surface already stands at 128, the normal level; the second argument forces the work
    // even when the level is the same.
    s.SetBrightness(128, 0);
    EXPECT_EQ(driver.paletteChanged, 0) << "the same level does nothing";
    s.SetBrightness(128, 1);
    EXPECT_EQ(driver.paletteChanged, 1);
    // In 16-bit mode on a 5:5:5 screen a changed level goes through the pixel table.
    const std::uint32_t key = ColourKey(248, 128, 8);
    s.SetBrightness(64, 0);
    EXPECT_EQ(driver.brightnessActive, 1);
    EXPECT_EQ(BlendMask, 0x7BDFu);
    // The whole dispatch table is compared with a bank byte for byte, so a single routine left
    // over from another bank fails the test.
    EXPECT_EQ(
        std::memcmp(&RasterDispatch, &RasterBanks[kRasterBankPixelTable], sizeof RasterDispatch),
        0);
    // The 5-bit levels 31, 16 and 1 come out as 15, 7 and 0: at level 64 the result is half or
    // slightly less, not a rounded half.
    EXPECT_EQ(g_Colours.workingPixels[key], Pixel555(15, 7, 0));
    s.ChangeBrightness(128);
    EXPECT_EQ(driver.brightnessActive, 0);
    EXPECT_EQ(std::memcmp(&RasterDispatch, &RasterBanks[kRasterBank555], sizeof RasterDispatch), 0);
    EXPECT_EQ(g_Colours.workingPixels[key], Pixel555(31, 16, 1))
        << "the normal level gives every pixel back";
}

TEST_F(SurfaceTest, ABrightnessBracketShowsTheLevelOfItsOutermostBeginAgain) {
    CRawSurface& s = Make({16, 16});
    const std::uint32_t key = ColourKey(248, 128, 8);
    s.SetBrightness(100, 0);
    // Kept so that the end of the bracket can be checked by the pixels shown and not only by the
    // stored level.
    const std::uint16_t shown = g_Colours.workingPixels[key];
    s.BeginBrightness();
    s.SetBrightness(20, 0);
    s.BeginBrightness();
    s.SetBrightness(255, 0);
    EXPECT_EQ(s.GetBrightness(), 255);
    s.EndBrightness();
    EXPECT_EQ(s.GetBrightness(), 255) << "an inner end keeps the change going";
    // Something between stores the kept level without showing it: the end shows it all the same.
    s.brightness = 100;
    // The stored level now equals the kept one while the pixel table still holds level 255, so an
    // end that compared levels first would find nothing to do and leave the wrong pixels.
    s.EndBrightness();
    EXPECT_EQ(s.GetBrightness(), 100);
    EXPECT_EQ(g_Colours.workingPixels[key], shown);
    s.SetBrightness(128, 0);
    s.EndBrightness();
    EXPECT_EQ(s.GetBrightness(), 128) << "an end without a begin changes nothing";
}

TEST_F(SurfaceTest, APaletteBuildsTheColourTablesOnceAndHandsThemToTheDriver) {
    CRawSurface& s = Make({16, 16});
    PaletteEntry palette[256] = {};
    // The only entry given a colour here, so the inverse table must lead pure green back to index
    // 40.
    palette[40] = {0, 248, 0, 0};
    s.SetPalette(palette);
    EXPECT_EQ(world.streams.stream.Text().find(
                  "Generating RGB Remap Table (this could take a while)\n") != std::string::npos,
              true);
    ASSERT_NE(s.inverse, nullptr);
    EXPECT_EQ(BlockBytes(s.inverse)[ColourKey(0, 248, 0)], 40);
    // Emptied so that the next check sees only what LoadColourTables writes.
    world.streams.stream.Clear();
    s.LoadColourTables(nullptr);
    EXPECT_EQ(world.streams.stream.Text(), "") << "computed tables are kept until a new palette";

    // A colour table resource carries its tables: nothing is computed.
    std::vector<kalv::testkit::Rgb> rows(256);
    rows[12] = {200, 100, 50};
    rows[13] = {0, 0, 248};
    const kalv::testkit::Bytes data = kalv::testkit::ClutData(rows);
    // The layout is 256 rows of 4 bytes (1024), the inverse table with one byte for each of 32768
    // 15-bit colours, then two tables of 65536 bytes, one byte for each pair of indices.
    const PaletteRows clut{data.data(), 256, data.data() + 1024, data.data() + 1024 + 32768,
                           data.data() + 1024 + 32768 + 65536};
    s.SetClutPalette(clut);
    EXPECT_EQ(world.streams.stream.Text(), "");
    EXPECT_EQ(g_Colours.basePalette[12], (PaletteEntry{200, 100, 50, 0}));
    EXPECT_EQ(g_Colours.basePalette[0], (PaletteEntry{0, 0, 0, 0})) << "the static colours stay";
    EXPECT_EQ(BlockBytes(s.inverse)[ColourKey(0, 0, 248)], 13);
    EXPECT_EQ(s.paletteSet, 1);
}

// A palette given again finds its colour tables computed, but only while the blocks still hold
// what computing them from that palette gives: tables copied in from a colour table resource,
// tables written over, another surface's own blocks and another palette in between are computed
// again, so that every case ends with the tables of the palette in force. The log's line on the
// long computation comes exactly when the tables are computed.
TEST_F(SurfaceTest, APaletteGivenAgainLeavesTheColourTablesOfThePaletteInForce) {
    std::vector<kalv::testkit::Rgb> rows(256);
    rows[12] = {200, 100, 50};
    rows[13] = {0, 0, 248};
    const kalv::testkit::Bytes data = kalv::testkit::ClutData(rows);
    // The resource's own tables, which a computation would not give: every entry 13.
    kalv::testkit::Bytes tables = data;
    std::fill(tables.begin() + 1024, tables.end(), 13);
    // This holds pointers into the tables vector, which therefore has to outlive every case that
    // uses it.
    const PaletteRows clut{tables.data(), 256, tables.data() + 1024, tables.data() + 1024 + 32768,
                           tables.data() + 1024 + 32768 + 65536};
    PaletteEntry first[256] = {}, second[256] = {};
    first[40] = {0, 248, 0, 0};
    // The loop also passes entry 40 and makes it (40, 248, 0). It is still the only entry here
    // with any green, so pure green keeps mapping to 40.
    for (int i = 12; i < 246; ++i)
        first[i].red = static_cast<std::uint8_t>(i);
    std::copy(std::begin(first), std::end(first), second);
    // Red in place of green at the same index: a table computed from this palette no longer maps
    // pure green to 40, which is how the two palettes are told apart below.
    second[40] = {248, 0, 0, 0};

    struct Case {
        const char* name;
        // What happens between the first palette and the same palette given again.
        std::function<void(CRawSurface&, CRawSurface&)> between;
        bool otherSurface; // the palette is given again to a surface with blocks of its own
        // Whether the log line must appear when the first palette is given again. Flipping one
        // byte of a table has to be enough, so remembering the last palette alone would not do;
        // the contents of the blocks count too.
        bool computedAgain;
    } const cases[] = {
        {"nothing", [](CRawSurface&, CRawSurface&) {}, false, false},
        {"another palette", [&](CRawSurface& s, CRawSurface&) { s.SetPalette(second); }, false,
         true},
        {"a colour table resource's tables",
         [&](CRawSurface& s, CRawSurface&) { s.SetClutPalette(clut); }, false, true},
        {"a table written over",
         [](CRawSurface& s, CRawSurface&) { BlockBytes(s.average)[0x1234] ^= 0xFF; }, false, true},
        {"nothing, to another surface", [](CRawSurface&, CRawSurface&) {}, true, true},
    };
    const std::string line = "Generating RGB Remap Table (this could take a while)\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRawSurface& s = Make({16, 16});
        CRawSurface& other = Make({16, 16});
        // Gives the second surface blocks of its own, so tables computed for the first surface are
        // not already in them.
        other.ShareColourTables(nullptr);
        s.SetPalette(first);
        c.between(s, other);
        CRawSurface& again = c.otherSurface ? other : s;
        // Drops the line logged for the first SetPalette, leaving only what the repeated one
        // writes.
        world.streams.stream.Clear();
        again.SetPalette(first);
        EXPECT_EQ(world.streams.stream.Text(), c.computedAgain ? line : "");

        std::vector<std::uint8_t> inverse(kInverseTableBytes), modulate(kPairTableBytes),
            average(kPairTableBytes);
        // The expected tables are computed afresh from the working palette, the inverse table
        // first because ComputeBlendTables reads it.
        ComputeInverseTable(g_Colours.workingPalette, inverse.data());
        ComputeBlendTables(g_Colours.workingPalette, inverse.data(), modulate.data(),
                           average.data());
        // Guards the comparison: if another palette were in force, the expected tables would be
        // computed from it too and could match for the wrong reason.
        ASSERT_EQ(inverse[ColourKey(0, 248, 0)], 40) << "the palette in force is the first";
        const auto same = [](CMEM* block, const std::vector<std::uint8_t>& expected) {
            // Compares as many bytes as the expected table has, so the block must be at least that
            // long.
            return std::equal(expected.begin(), expected.end(), BlockBytes(block));
        };
        EXPECT_TRUE(same(again.inverse, inverse));
        EXPECT_TRUE(same(again.modulate, modulate));
        EXPECT_TRUE(same(again.average, average));
    }
}

} // namespace
} // namespace graphics_test
