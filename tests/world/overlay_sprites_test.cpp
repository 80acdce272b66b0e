// Sprites of sheets written by the test kit as the frame's primitive records: a sprite and its
// draw mode, a sheet whose size bytes are 0, the textured quad's coordinates, the overlay list,
// the marker, and the pick box's size against the picked depth.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "core/resource_types.h"
#include "port/coord_frame.h"
#include "port/graphics_glue.h"
#include "port/prim_records.h"
#include "port_fixture.h"
#include "support/resource_test_support.h"
#include "testkit/resource_data.h"
#include "world/item_models.h"
#include "world/overlay_sprites.h"
#include "world/world_driver.h"
#include "world/world_state.h"

namespace {

namespace tk = kalv::testkit;

// Sheets of set 0 live in child 0x30 (file value 0x31): sheet n is its entry n + 1.
constexpr std::uint32_t kSheetChild = 0x30;
constexpr std::uint16_t kSmallSheet = 2;   // 24 x 10
constexpr std::uint16_t kWholeSheet = 3;   // 256 x 256: its size bytes are 0
// The kit writes sheets 0 to 3 only, so number 4 is one past the last entry.
constexpr std::uint16_t kMissingSheet = 4; // not in the file
constexpr std::uint16_t kOther = 1;        // 8 x 8

// One flat colour is enough here: the tests read the primitive records and never the pixels.
tk::Rgb Grey(int, int) {
    return {90, 90, 90};
}

// The records of a table entry from its head up to the link node that ends it: the order the
// table draws them in.
std::vector<PrimHeader*> Chain(OTagCell cell) {
    // The walk stops at a null pointer as well as at a link node, because the fixture's table
    // starts out as null cells. An entry with nothing added gives an empty vector.
    std::vector<PrimHeader*> records;
    for (PrimHeader* p = cell; p != nullptr && p->code != PrimCode::kLink; p = p->next)
        records.push_back(p);
    return records;
}

// Gives each test a small resource tree on disk, fresh primitive buffers with a frame begun, an
// empty overlay list and the pick highlight off. The tests draw into their own table and read the
// records back through Chain.
class OverlaySprites : public ::testing::Test {
protected:
    OverlaySprites() {
        tk::CtrWriter root;
        root.Add("ROOT", ResourceType::kBinary, tk::Bytes{0});
        // The root has to name children 0 to 0x30 so that the sheet file lands at index 0x30; only
        // that child is written, as C48.CTR, since to_string gives the number in decimal.
        for (std::uint32_t c = 0; c <= kSheetChild; ++c)
            root.AddChild("C:\\C" + std::to_string(c) + ".CTR");
        resources.Save(root);
        tk::CtrWriter sheets;
        // The position in this list is the sheet number, so the order must agree with the
        // constants above: index 2 is the 24 x 10 sheet and index 3 the 256 x 256 one.
        const int sizes[][2] = {{4, 4}, {8, 8}, {24, 10}, {256, 256}};
        for (const auto& s : sizes) {
            const auto w = static_cast<std::uint16_t>(s[0]), h = static_cast<std::uint16_t>(s[1]);
            sheets.Add("SHEET", ResourceType::kTexture, tk::TextureData(w, h, Grey),
                       tk::TextureHeader(w, h, 0, 0));
        }
        resources.Save(sheets, "C" + std::to_string(kSheetChild) + ".CTR");
        EXPECT_TRUE(resources.Open());
        FreePrimitiveBuffers();
        AllocPrimitiveBuffers(4);
        BeginFrame();
        // The leading :: is needed: inside the fixture the plain name means the fixture class
        // itself, not the overlay list's type.
        g_OverlaySprites = ::OverlaySprites();
        g_PickHighlight = 0;
        // The pick box's size depends on the projection, so it is pinned to 240 for the expected
        // numbers and the old value is put back in the destructor.
        m_projection = FrameScreenSettings().projection;
        FrameScreenSettings().projection = 240;
    }
    ~OverlaySprites() override {
        // This body runs before the members are destroyed, so the heap held by sections still
        // exists while the link nodes are freed.
        FreePrimitiveBuffers();
        // The tables' link nodes live in the test's library heap.
        FreeOTag(table, kCells);
        FreeOTag(g_OrderingTable, kOrderingTableSize);
        g_OverlaySprites = ::OverlaySprites();
        g_PickHighlight = 0;
        FrameScreenSettings().projection = m_projection;
    }
    // Loads the sheet so that it is resident before it is drawn. A test that wants an absent sheet
    // passes the bare number instead.
    static std::uint16_t Sheet(std::uint16_t n) { return LoadSpriteSheet(n, 0); }
    // Valid only for a record whose code is a sprite's; callers check the code or know the
    // record's position in the chain.
    static const PrimSprite& AsSprite(PrimHeader* p) { return *reinterpret_cast<PrimSprite*>(p); }

    static constexpr int kCells = 8;
    kalv::test::ResourceWorld resources;
    kalv::test::CurrentDriver<kalv::test::FakeImageDriver> graphics{g_hPrimaryDriver};
    port_test::SectionsMemory sections{0x100000};
    OTagCell table[kCells] = {};
    std::int32_t m_projection = 240;
};

TEST_F(OverlaySprites, ASpriteIsARectangleOfTheWholeSheetAfterItsDrawMode) {
    const struct {
        std::uint16_t sheet;
        // Sixteen bits are needed for the expected size, as 256 does not fit in a byte.
        std::int16_t w, h;
    } cases[] = {{kSmallSheet, 24, 10}, {kWholeSheet, 256, 256}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet);
        // Emptying the table on each pass keeps the previous case's two records out of the count
        // below.
        ClearOTag(table, kCells);
        DrawSprite(Sheet(c.sheet), 17, -5, &table[2]);
        const std::vector<PrimHeader*> records = Chain(table[2]);
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0]->code, PrimCode::kDrawMode) << "drawn first";
        EXPECT_EQ(reinterpret_cast<PrimDrawMode*>(records[0])->texturePage, 0u);
        const PrimSprite& s = AsSprite(records[1]);
        EXPECT_EQ(s.head.code & PrimCode::kTypeMask, PrimCode::kSprite);
        EXPECT_TRUE(s.head.code & PrimCode::kPlainTexture);
        EXPECT_TRUE(s.head.code & PrimCode::kSemiTransparent);
        EXPECT_EQ(s.x, 17);
        EXPECT_EQ(s.y, -5);
        EXPECT_EQ(s.w, c.w);
        EXPECT_EQ(s.h, c.h);
        EXPECT_EQ(s.u, 0);
        EXPECT_EQ(s.v, 0);
        // The record carries the resource id as two 16-bit halves, joined again here for the
        // comparison.
        EXPECT_EQ(static_cast<ResourceId>(s.textureHigh) << 16 | s.textureLow,
                  kSpriteSheetBase[0] + c.sheet);
    }
    ClearOTag(table, kCells);
    // Neither number goes through Sheet, so nothing has been loaded for them.
    DrawSprite(kMissingSheet, 0, 0, &table[2]);
    DrawSprite(5, 0, 0, &table[2]);
    EXPECT_TRUE(Chain(table[2]).empty()) << "a sheet that is not resident draws nothing";
}

TEST_F(OverlaySprites, AQuadRunsOverTheSheetsTexelsAndLeavesItsCornersToTheCaller) {
    EXPECT_EQ(SpriteQuad(kMissingSheet), nullptr);
    const struct {
        std::uint16_t sheet;
        // These are the last texel's coordinates, one less than the size: 24 x 10 gives 23 and 9,
        // and 256 gives 255, the most a byte can hold.
        std::uint8_t right, bottom;
    } cases[] = {{kSmallSheet, 23, 9}, {kWholeSheet, 255, 255}, {kOther, 7, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet);
        const PrimPolyFT4* q = SpriteQuad(Sheet(c.sheet));
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->head.code,
                  PrimCode::kPolyFT4 | PrimCode::kPlainTexture | PrimCode::kSemiTransparent);
        EXPECT_EQ(q->head.flags & 1u, 0u) << "the alternative raster mode is off";
        EXPECT_EQ(static_cast<ResourceId>(q->textureHigh) << 16 | q->textureLow,
                  kSpriteSheetBase[0] + c.sheet);
        const std::uint8_t uv[8] = {q->u0, q->v0, q->u1, q->v1, q->u2, q->v2, q->u3, q->v3};
        // The corners run top left, top right, bottom left, bottom right; for the small sheet that
        // is (0,0), (23,0), (0,9), (23,9).
        const std::uint8_t want[8] = {0, 0, c.right, 0, 0, c.bottom, c.right, c.bottom};
        EXPECT_TRUE(std::equal(std::begin(uv), std::end(uv), std::begin(want)));
        EXPECT_EQ(q->x0, 0) << "the corners are the caller's";
    }
}

TEST_F(OverlaySprites, TheListDrawsInOrderRemovesTheFirstOfASheetAndHoldsFour) {
    const std::uint16_t a = Sheet(kSmallSheet), b = Sheet(kOther);
    AddOverlaySprite(a, 10, 1);
    AddOverlaySprite(b, 20, 2);
    AddOverlaySprite(a, 30, 3);
    DrawSprites(&table[6]);
    std::vector<std::int16_t> xs;
    // Each sprite brings a draw mode record with it, so the chain is filtered down to the sprites.
    for (PrimHeader* p : Chain(table[6]))
        if ((p->code & PrimCode::kTypeMask) == PrimCode::kSprite) xs.push_back(AsSprite(p).x);
    EXPECT_EQ(xs, (std::vector<std::int16_t>{30, 20, 10})) << "each pushed at the entry's head";

    RemoveOverlaySprite(a);
    ASSERT_EQ(g_OverlaySprites.count, 2);
    EXPECT_EQ(g_OverlaySprites.entries[0].x, 20);
    EXPECT_EQ(g_OverlaySprites.entries[1].x, 30) << "only the first of the sheet went";
    RemoveOverlaySprite(Sheet(kWholeSheet));
    EXPECT_EQ(g_OverlaySprites.count, 2) << "a sheet not listed removes nothing";

    // Two entries are left, so these two fill the list to four without an error; the fifth is
    // refused, leaving x 50 in the last place.
    AddOverlaySprite(a, 40, 4);
    AddOverlaySprite(a, 50, 5);
    EXPECT_EQ(resources.Errors(), "");
    AddOverlaySprite(b, 60, 6);
    EXPECT_EQ(g_OverlaySprites.count, 4);
    EXPECT_EQ(g_OverlaySprites.entries[3].x, 50);
    EXPECT_EQ(resources.Errors(), "AddOverlaySprite : 4 sprites are up: sheet 1 is not added\n");
}

TEST_F(OverlaySprites, TheMarkerIsTheSheetTheNewGameLoaded) {
    // The fixture resets the highlight switch but not this sheet number, so the test keeps the old
    // one itself.
    const std::uint16_t saved = g_PickHighlightSheet;
    g_PickHighlightSheet = Sheet(kSmallSheet);
    DrawMarkerSprite(100, 50, &table[1]);
    const std::vector<PrimHeader*> records = Chain(table[1]);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(AsSprite(records[1]).textureLow, (kSpriteSheetBase[0] + kSmallSheet) & 0xFFFF);
    EXPECT_EQ(AsSprite(records[1]).x, 100);
    g_PickHighlightSheet = saved;
}

TEST_F(OverlaySprites, ThePickBoxHalvesAsTheDepthDoubles) {
    // The box's four sides, as (x0, y0, x1, y1) each.
    const auto box = [&](std::int16_t depth) {
        // The table is cleared for each depth, so an empty result means that this call drew
        // nothing.
        ClearOTag(table, kCells);
        SetPickScreenPlace({160, 100, depth, kPlaceOnScreen});
        DrawPickBox(&table[3]);
        std::vector<std::vector<int>> sides;
        for (PrimHeader* p : Chain(table[3])) {
            const auto& l = *reinterpret_cast<PrimLineF2*>(p);
            EXPECT_EQ(l.code, PrimCode::kLineF2);
            EXPECT_EQ(l.r, 0);
            EXPECT_EQ(l.g, 160);
            EXPECT_EQ(l.b, 0);
            sides.push_back({l.x0, l.y0, l.x1, l.y1});
        }
        return sides;
    };
    // The place is on screen and the depth is valid; it is the highlight switch, still 0 from the
    // fixture, that holds the box back.
    EXPECT_TRUE(box(480).empty()) << "nothing is picked";
    g_PickHighlight = 1;
    // Half side 240 x 64 / depth: 32 at 480, 64 at 240.
    using Sides = std::vector<std::vector<int>>;
    // Around the centre (160, 100) a half side of 32 puts the edges at x 128 and 192 and y 68 and
    // 132. The sides are compared in chain order, so the order they are drawn in is checked too.
    EXPECT_EQ(
        box(480),
        (Sides{
            {128, 132, 128, 68}, {192, 132, 128, 132}, {192, 68, 192, 132}, {128, 68, 192, 68}}));
    // Half the depth doubles the half side to 64: x runs from 96 to 224 and y from 36 to 164.
    EXPECT_EQ(
        box(240),
        (Sides{{96, 164, 96, 36}, {224, 164, 96, 164}, {224, 36, 224, 164}, {96, 36, 224, 36}}));
    // The size is a division by the depth, so 0 has no answer, and -30 would give a half side of
    // -512.
    EXPECT_TRUE(box(0).empty()) << "no size at depth 0";
    EXPECT_TRUE(box(-30).empty());
}

} // namespace
