// The bitmap renderer: windows of 8-bit and 15-bit bitmaps copied into 8-bit and 16-bit
// surfaces, whole, cut, clipped, bottom row first and with colour 0 left out; windows and data
// that reach past the bitmap; and the locks a draw takes and gives back.
#include <gtest/gtest.h>

#include "image_fixture.h"

namespace graphics_test {
namespace {

// A 4 x 3 bitmap of the indices 0 to 11, row by row.
constexpr int kW = 4, kH = 3;
// Gives each pixel its own index, so a wrong pixel reveals which source column and row it came
// from: (1, 1) holds 5, and only (0, 0) holds the 0 that keying leaves out.
int Source(int x, int y) {
    return x + kW * y;
}

// Runs each TEST_P once for every entry of kModes. The tests add their bitmaps to w first and call
// w.Open() before drawing.
class Bitmap : public ::testing::TestWithParam<ModeCase> {
protected:
    Bitmap() : w(GetParam().desktop) {}
    ImageWorld w;
};

INSTANTIATE_TEST_SUITE_P(Modes, Bitmap, ::testing::ValuesIn(kModes), ModeName);

TEST_P(Bitmap, WindowsOfAnIndexedBitmap) {
    Bytes pixels;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            pixels.push_back(static_cast<std::uint8_t>(Source(x, y)));
    const ResourceId id = w.AddBitmap(kW, kH, 8, pixels);
    w.Open();
    // Where the window lands: the rectangle it covers uncut, the source pixel of its top-left
    // corner, and whether the rows go upwards.
    struct Landing {
        // Cut to the bitmap but not to the surface, so these values may hang over a surface edge.
        // The loop below visits surface pixels only, which does the remaining cutting.
        int x, y, width, height, sourceX, sourceY;
        bool bottomUp, keyed;
    };
    struct Case {
        const char* name;
        // Fields run x, y, width, height, source x, source y, bitmap, flags. In the flags, 2 draws
        // the bottom row first and 0x800 leaves out colour 0. A window of 3 columns from source
        // column -1 placed at x 1 loses its first column, so 2 columns land at x 2.
        BitmapCommand command;
        Landing landing;
    } cases[] = {
        {"width 0: the whole bitmap", {1, 1, 0, 0, 0, 0, id, 0}, {1, 1, 4, 3, 0, 0, false, false}},
        {"0x802: bottom row first, 0 left out",
         {1, 1, 0, 0, 0, 0, id, 0x802},
         {1, 1, 4, 3, 0, 0, true, true}},
        {"a window", {5, 2, 2, 2, 1, 1, id, 0}, {5, 2, 2, 2, 1, 1, false, false}},
        {"cut on the left and top",
         {-1, -1, 0, 0, 0, 0, id, 0},
         {-1, -1, 4, 3, 0, 0, false, false}},
        {"cut at the bottom, bottom row first",
         {3, 22, 0, 0, 0, 0, id, 2},
         {3, 22, 4, 3, 0, 0, true, false}},
        {"cut at the right, bottom row first",
         {30, 4, 0, 0, 0, 0, id, 2},
         {30, 4, 4, 3, 0, 0, true, false}},
        // Windows reaching past the bitmap are cut to it.
        {"a window past the right", {1, 1, 5, 2, 2, 0, id, 0}, {1, 1, 2, 2, 2, 0, false, false}},
        {"a window past the bottom", {1, 1, 2, 9, 0, 2, id, 0}, {1, 1, 2, 1, 0, 2, false, false}},
        {"a window left of the bitmap",
         {1, 1, 3, 1, -1, 0, id, 0},
         {2, 1, 2, 1, 0, 0, false, false}},
        {"a window above, bottom row first",
         {1, 1, 1, 3, 0, -1, id, 2},
         {1, 1, 1, 2, 0, 0, true, false}},
    };
    for (const Case& c : cases) {
        FillSurface(w.surface, w.Back());
        w.Draw(c.command);
        const Landing& l = c.landing;
        // Checks the whole surface, not just the landing rectangle, so a stray write anywhere
        // outside it fails too.
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 32; ++x) {
                const int dx = x - l.x, dy = y - l.y;
                std::uint32_t expected = w.Back();
                if (dx >= 0 && dx < l.width && dy >= 0 && dy < l.height) {
                    // Bottom up, the row is counted from the uncut height. With 0x802 at (1, 1),
                    // surface pixel (1, 1) expects Source(0, 2) = 8, while (1, 3) expects
                    // Source(0, 0) = 0 and so stays background.
                    const int v =
                        Source(l.sourceX + dx, l.sourceY + (l.bottomUp ? l.height - 1 - dy : dy));
                    if (!(l.keyed && v == 0))
                        expected = w.BitmapIndex(static_cast<std::uint32_t>(v));
                }
                ASSERT_EQ(PixelAt(w.surface, x, y), expected) << c.name << " at " << x << ", " << y;
            }
        }
    }
}

TEST_P(Bitmap, DataShorterThanItsSizeDrawsOnlyItsWholeRows) {
    // Four columns and three rows said, six bytes given: one whole row.
    const ResourceId id = w.AddBitmap(4, 3, 8, {1, 2, 3, 4, 5, 6});
    w.Open();
    w.Draw(BitmapCommand{0, 1, 0, 0, 0, 0, id, 0});
    // The fifth column must stay background, as must the next row, where the leftover bytes 5 and
    // 6 would have landed.
    EXPECT_EQ(w.Row(0, 1, 5),
              (std::vector<std::uint32_t>{w.BitmapIndex(1), w.BitmapIndex(2), w.BitmapIndex(3),
                                          w.BitmapIndex(4), w.Back()}));
    EXPECT_EQ(w.Row(0, 2, 4), std::vector<std::uint32_t>(4, w.Back()));
}

TEST_P(Bitmap, EveryPathGivesItsLockBack) {
    const ResourceId id = w.AddBitmap(2, 2, 8, {1, 2, 3, 4});
    const ResourceId empty = w.AddBitmap(0, 0, 8, {});
    w.Open();
    auto& bitmap = w.Resource<CBitmapResource>(id);
    CMEM* data = bitmap.GetData()->handle;
    const std::int32_t locks = data->LockCount();
    const std::uint32_t draws = g_DrawCounter.load(), uses = g_ImageUseCounter.load();
    // In order: fully inside, cut on the left with colour 0 left out, wholly right of the surface,
    // zero size, and an id with no bitmap loaded.
    const BitmapCommand commands[] = {{0, 0, 0, 0, 0, 0, id, 0},
                                      {-1, 0, 0, 0, 0, 0, id, 0x800},
                                      {100, 0, 0, 0, 0, 0, id, 0},
                                      {0, 0, 0, 0, 0, 0, empty, 0},
                                      {0, 0, 0, 0, 0, 0, MakeResourceId(0, 9), 0}};
    for (const BitmapCommand& c : commands) {
        w.Draw(c);
        EXPECT_EQ(data->LockCount(), locks);
        // TryLock succeeds only if the draw released the resource's own lock. The Unlock after it
        // is needed so that the next draw finds the lock free.
        EXPECT_TRUE(bitmap.TryLock());
        bitmap.Unlock();
    }
    EXPECT_EQ(g_DrawCounter.load(), draws + 4) << "a bitmap not loaded is not drawn at all";
    EXPECT_EQ(g_ImageUseCounter.load(), uses + 4);
    // The stamp is the use counter before it goes up: the three draws of this bitmap leave uses,
    // uses + 1 and uses + 2. The third counts although it lies off the surface, and the empty
    // bitmap's draw does not touch this stamp.
    EXPECT_EQ(bitmap.LastUsed(), uses + 2);
}

TEST(Bitmap16, FifteenBitColoursGoThroughThePixelTable) {
    ImageWorld w(kDesktop16);
    // Each pixel is two bytes, low byte first: 0x7C00, 0 and 0x801F. The last has its top bit set
    // and must look up the same entry as 0x1F.
    const ResourceId id = w.AddBitmap(3, 1, 16, {0x00, 0x7C, 0x00, 0x00, 0x1F, 0x80});
    w.Open();
    w.Draw(BitmapCommand{1, 1, 0, 0, 0, 0, id, 0});
    EXPECT_EQ(w.Row(1, 1, 3),
              (std::vector<std::uint32_t>{Table16(0x7C00), Table16(0), Table16(0x1F)}))
        << "the top bit is not part of the colour";
    // Wipes the first draw, whose middle pixel would otherwise still show where the keyed draw has
    // to leave background.
    FillSurface(w.surface, kBackground16);
    w.Draw(BitmapCommand{1, 1, 0, 0, 0, 0, id, 0x800});
    EXPECT_EQ(w.Row(1, 1, 3),
              (std::vector<std::uint32_t>{Table16(0x7C00), kBackground16, Table16(0x1F)}));
}

// A bitmap as wide as a surface whose rows follow each other is copied as one block.
TEST(Bitmap8, RowsThatFollowEachOtherAreCopiedAsOneBlock) {
    ImageWorld w(kDesktop8);
    Bytes pixels;
    for (int i = 0; i < 8 * 3; ++i)
        pixels.push_back(static_cast<std::uint8_t>(i + 1));
    const ResourceId id = w.AddBitmap(8, 3, 8, pixels);
    w.Open();
    CRawSurface& narrow = w.world.MakeSurface({8, 8});
    FillSurface(narrow, kBackground8);
    narrow.LockPixels(0);
    // Eight bytes between row starts means no padding, so the 24 bytes of the bitmap fit the
    // surface as one run.
    ASSERT_EQ(narrow.lines.Row(1), narrow.lines.Row(0) + 8) << "the case this test is for";
    narrow.UnlockPixels(0);
    {
        // The inner scope ends the frame before the pixels are read back.
        Frame frame(narrow);
        g_pBitmapImage->DrawBitmapResource(BitmapCommand{0, 2, 0, 0, 0, 0, id, 0});
    }
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The bitmap covers rows 2 to 4 with values 1 to 24: (0, 2) expects 1 and (7, 4)
            // expects 24. Background in rows 1 and 5 shows the block neither starts early nor runs
            // on.
            const std::uint32_t expected =
                y >= 2 && y < 5 ? static_cast<std::uint32_t>((y - 2) * 8 + x + 1) : kBackground8;
            ASSERT_EQ(PixelAt(narrow, x, y), expected) << x << ", " << y;
        }
    }
}

TEST(Bitmap8, FifteenBitBitmapsDrawNothingOnAnIndexedSurface) {
    ImageWorld w(kDesktop8);
    const ResourceId id = w.AddBitmap(1, 1, 16, {0x00, 0x7C});
    w.Open();
    w.Draw(BitmapCommand{0, 0, 0, 0, 0, 0, id, 0});
    EXPECT_EQ(PixelAt(w.surface, 0, 0), kBackground8);
}

} // namespace
} // namespace graphics_test
