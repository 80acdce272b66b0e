// The raster commands outside the span buffer: the surface-update command and the cut of a clip
// rectangle to a frame, outline and filled circles with their clip rule, and font text with its
// missing characters and advance flags.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "graphics/film_frame_command.h"
#include "graphics/raster_drawables.h"
#include "image_fixture.h"

namespace graphics_test {
namespace {

// A rectangle is written width, height, x, y. In the first case columns -5 to 94 are cut to 0 to
// 79, giving width 80 at x 0; in the second, rows -30 to 69 become 0 to 59. A rectangle that
// misses the frame loses both its width and its height, even if only its columns are outside. Its
// x stays at 90 when it lies past the right edge, while an x left of the frame still becomes 0.
TEST(SurfaceUpdate, TheClipRectangleIsCutToTheLimits) {
    struct Case {
        CRect clip;
        std::int16_t width, height;
        CRect expected;
    } cases[] = {
        {{100, 50, -5, 0}, 80, 60, {80, 50, 0, 0}},
        {{20, 100, 10, -30}, 80, 60, {20, 60, 10, 0}},
        {{20, 20, 90, 0}, 80, 60, {0, 0, 90, 0}},
        {{10, 10, -20, 0}, 80, 60, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CutToFrame(c.clip, c.width, c.height), c.expected)
            << c.clip.x << ", " << c.clip.y;
}

// Draw answers 1 and marks dirty area only while the command is armed. The second call comes
// without arming it again, so it must answer 0 and leave the marks as they were.
TEST(SurfaceUpdate, ADrawnCommandDisarmsItself) {
    RasterWorld world(kDesktop8);
    CRawSurface& s = world.MakeSurface({64, 48});
    ASSERT_NE(g_pSurfaceUpdateCommands[0], nullptr);
    ASSERT_NE(g_pSurfaceUpdateCommands[1], nullptr);
    CSurfaceUpdateCommand& update = *g_pSurfaceUpdateCommands[0];
    update.width = 16;
    update.height = 8;
    update.armed = 1;
    Frame frame(s);
    // The marks are cleared after the frame is opened, so the area counted below comes from the
    // command's draw alone.
    s.dirty.Reset();
    EXPECT_EQ(update.Draw(), 1);
    const std::uint32_t marked = s.dirty.MarkedArea();
    EXPECT_NE(marked, 0u);
    EXPECT_EQ(update.Draw(), 0);
    EXPECT_EQ(s.dirty.MarkedArea(), marked) << "the second draw changes nothing";
}

// ---- circles ----------------------------------------------------------------------------------

class Circle : public ::testing::Test {
protected:
    Circle() : world(kDesktop8), s(world.MakeSurface({32, 24})) {
        UseTestTables(s);
        FillSurface(s, 0);
    }
    // Draws the circle of the command at (x, y) with radius r and index 9.
    void Draw(CCircleCommand& command, int x, int y, int r) {
        command.x = static_cast<std::int16_t>(x);
        command.y = static_cast<std::int16_t>(y);
        command.radius = static_cast<std::int16_t>(r);
        command.index = 9;
        // The frame lasts until the end of this method, so it is closed before a test reads the
        // surface.
        Frame frame(s);
        command.Draw();
    }
    // Gives one string per row, with '.' for a pixel still at background 0 and '#' for one that
    // was drawn.
    std::vector<std::string> All() { return Shape(s, CRect(32, 24, 0, 0), 0); }
    // The expected surface: the rows of the picture with their centre at (x, y).
    std::vector<std::string> Placed(const std::vector<std::string>& picture, int x, int y) {
        std::vector<std::string> rows(24, std::string(32, '.'));
        // The picture is a square of side 2r + 1, so 7 rows give a radius of 3 with row 3 as the
        // centre.
        const int r = static_cast<int>(picture.size()) / 2;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                const int px = x + dx, py = y + dy;
                // Parts beyond the surface are left out: with the centre at x 1 the picture's
                // first two columns fall on -2 and -1.
                if (px >= 0 && px < 32 && py >= 0 && py < 24)
                    rows[py][px] = picture[dy + r][dx + r];
            }
        return rows;
    }

    // The world must stay declared ahead of the surface reference, because members are initialised
    // in this order and the world makes the surface.
    RasterWorld world;
    CRawSurface& s;
    CCircleCommand outline;
    CFilledCircleCommand filled;
};

const std::vector<std::string> kOutline3 = {"..###..", ".#...#.", "#.....#", "#.....#",
                                            "#.....#", ".#...#.", "..###.."};
const std::vector<std::string> kFilled3 = {"..###..", ".#####.", "#######", "#######",
                                           "#######", ".#####.", "..###.."};

TEST_F(Circle, OutlinesAndFillsWholeAndClipped) {
    struct Case {
        const char* name;
        CCircleCommand& command;
        const std::vector<std::string>& picture;
        int x, y;
    } cases[] = {
        {"outline", outline, kOutline3, 10, 10},
        {"filled", filled, kFilled3, 10, 10},
        {"outline cut on the left", outline, kOutline3, 1, 10},
        {"filled cut at the top", filled, kFilled3, 10, 1},
        // The clip rectangle's last column and row are outside for circles.
        {"outline at the last column", outline, kOutline3, 28, 10},
        {"filled at the last row", filled, kFilled3, 10, 21},
    };
    for (const Case& c : cases) {
        FillSurface(s, 0);
        Draw(c.command, c.x, c.y, 3);
        // Nothing lands in the last column or row.
        std::vector<std::string> expected = Placed(c.picture, c.x, c.y);
        // Blanking the border matters only for the cases that reach it. A centre at x 28 puts the
        // right side of the outline on 28 + 3 = 31; a centre at y 21 puts the picture's sixth row
        // on 23 and its seventh off the surface.
        for (std::string& row : expected)
            row[31] = '.';
        expected[23] = std::string(32, '.');
        EXPECT_EQ(All(), expected) << c.name;
    }
}

TEST_F(Circle, EdgeCases) {
    Draw(outline, 5, 5, 0);
    std::vector<std::string> dot(24, std::string(32, '.'));
    dot[5][5] = '#';
    EXPECT_EQ(All(), dot) << "radius 0 plots only the centre";

    FillSurface(s, 0);
    // The square around this circle runs from (-4, -8) to (36, 32) and encloses the whole surface,
    // whose farthest corner (0, 0) is exactly 20 from the centre. The empty result therefore comes
    // from the corner rule and not from the circle's geometry.
    Draw(filled, 16, 12, 20);
    Draw(outline, 16, 12, 20);
    EXPECT_EQ(All(), std::vector<std::string>(24, std::string(32, '.')))
        << "both corners of the square outside: nothing";

    // With use15 set the pixel is taken from colour15, and the index 9 that the helper stores has
    // no effect.
    outline.use15 = 1;
    outline.colour15 = 0x1234;
    Draw(outline, 5, 5, 0);
    EXPECT_EQ(PixelAt(s, 5, 5), raster_test::Inv(0x1234))
        << "a 15-bit colour through the inverse table";
}

TEST(Circle16, ASixteenBitSurfaceGetsNoBytes) {
    RasterWorld world(kDesktop16);
    CRawSurface& s = world.MakeSurface({32, 24});
    FillSurface(s, 0x0842);
    CCircleCommand outline;
    outline.x = outline.y = 8;
    outline.radius = 2;
    Frame frame(s);
    // On a 16-bit surface the command answers 0 and leaves the pixels alone, since it draws
    // single-byte indices.
    EXPECT_EQ(outline.Draw(), 0);
    // The frame object is still in scope here, so it is ended by hand before the surface is read.
    frame.End();
    EXPECT_EQ(Shape(s, CRect(32, 24, 0, 0), 0x0842),
              std::vector<std::string>(24, std::string(32, '.')));
}

// ---- text -------------------------------------------------------------------------------------

// A font of 'A' (2 x 3, index 7), 'I' (1 x 4) and a space; text is drawn into an 8-bit surface.
class Text : public ::testing::Test {
protected:
    Text() : w(kDesktop8) {
        // The letters use different indices, 7 and 8, so the corner search in Draw finds 'A' only.
        // The space has a size but no picture.
        font = w.AddFont({{'A', 0, 0, 2, 3, kalv::testkit::EncodeRle(2, 3, Bytes(6, 7))},
                          {'I', 0, 0, 1, 4, kalv::testkit::EncodeRle(1, 4, Bytes(4, 8))},
                          {' ', 0, 0, 3, 1}});
        w.Open();
    }
    // Draws the text at (16, 12) with the flags and extra advance; answers the top-left corners
    // of the glyphs of 'A' (index 7) found in the surface.
    std::set<std::pair<int, int>> Draw(const char* text, std::uint32_t flags,
                                       std::int16_t extraX = 0, std::int16_t extraY = 0) {
        FillSurface(w.surface, kBackground8);
        record.image = ImageCommand{16, 12, 0, flags, nullptr, 0};
        record.font = font;
        record.text = text;
        record.extraX = extraX;
        record.extraY = extraY;
        {
            Frame frame(w.surface);
            prim.Draw(record);
        }
        // The record must come back with its starting position, or drawing it again would begin
        // where the last text ended.
        EXPECT_EQ(record.image.x, 16) << "x is restored";
        EXPECT_EQ(record.image.y, 12) << "y is restored";
        std::set<std::pair<int, int>> corners;
        // A corner is a pixel of index 7 with no 7 to its left or above it. Touching letters would
        // count as one, but the advances tested leave a free column or row between them.
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x)
                if (PixelAt(w.surface, x, y) == 7 &&
                    (x == 0 || PixelAt(w.surface, x - 1, y) != 7) &&
                    (y == 0 || PixelAt(w.surface, x, y - 1) != 7))
                    corners.insert({x, y});
        return corners;
    }

    ImageWorld w;
    ResourceId font = 0;
    TextRecord record;
    CTextPrim prim;
};

TEST_F(Text, MissingCharactersMoveOnAsTheLetterIAndAreReported) {
    // Earlier debug output is dropped, so the exact text compared below comes from the next draw
    // alone.
    w.world.streams.debug.Clear();
    EXPECT_EQ(Draw("x y", TextFlag::kRight), (std::set<std::pair<int, int>>{}));
    EXPECT_EQ(Shape(w.surface, CRect(32, 24, 0, 0), kBackground8),
              std::vector<std::string>(24, std::string(32, '.')))
        << "nothing drawn, not even the stand-in";
    EXPECT_EQ(
        w.world.streams.debug.Text(),
        "Letter 'x' not found in font [0000:0001]\nLetter 'y' not found in font [0000:0001]\n")
        << "a missing space is not reported";
    // 'I' is 1 wide, so each 'z' moves on by 2 and the 'A' lands at 16 + 4 = 20.
    EXPECT_EQ(Draw("zzA", TextFlag::kRight), (std::set<std::pair<int, int>>{{16 + 2 * 2, 12}}))
        << "each missing character moves on by the width of 'I' + 1";
}

TEST_F(Text, TheAdvanceFlags) {
    using Corners = std::set<std::pair<int, int>>;
    // 'A' is 2 x 3 and a step adds 1, so it is 3 across or 4 up. Moving before drawing puts the
    // first letter at 16 - 3 = 13 or 12 - 4 = 8, moving after it leaves the first at (16, 12). The
    // extra advance makes the step 3 + 2 = 5, and its y of 1 does not shift a text running right.
    // With both left and right set, the result is that of left alone.
    struct Case {
        const char* name;
        std::uint32_t flags;
        std::int16_t extraX, extraY;
        Corners expected;
    } cases[] = {
        {"0x20: right after drawing", TextFlag::kRight, 0, 0, {{16, 12}, {19, 12}}},
        {"0x40: left before drawing", TextFlag::kLeft, 0, 0, {{13, 12}, {10, 12}}},
        {"0x80: up before drawing", TextFlag::kUp, 0, 0, {{16, 8}, {16, 4}}},
        {"0x100: up after drawing", TextFlag::kUp2, 0, 0, {{16, 12}, {16, 8}}},
        {"0x200: the extra advance on top",
         TextFlag::kRight | TextFlag::kAddExtra,
         2,
         1,
         {{16, 12}, {21, 12}}},
        {"0x40 before 0x20", TextFlag::kLeft | TextFlag::kRight, 0, 0, {{13, 12}, {10, 12}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Draw("AA", c.flags, c.extraX, c.extraY), c.expected) << c.name;

    prim.fixedAdvance = 1;
    // The step is now extraX itself, 16 + 6 = 22, in place of the letter's 2 + 1.
    EXPECT_EQ(Draw("AA", TextFlag::kRight, 6, 1), (Corners{{16, 12}, {22, 12}}))
        << "a fixed advance moves by the extra advance";
    // With extraY 0 the step is the letter's own 3 again despite extraX 6, and the flag reads 0
    // afterwards.
    EXPECT_EQ(Draw("AA", TextFlag::kRight, 6, 0), (Corners{{16, 12}, {19, 12}}))
        << "and goes with an extra advance of zero height";
    EXPECT_EQ(prim.fixedAdvance, 0);
}

TEST_F(Text, AFontNotLoadedDrawsNothing) {
    // The id after that of the only font added names no font. The record is drawn directly because
    // the fixture's Draw would store the good font in it again.
    record.font = font + 1;
    record.text = "A";
    Frame frame(w.surface);
    prim.Draw(record);
    frame.End();
    EXPECT_EQ(PixelAt(w.surface, 0, 0), kBackground8);
}

} // namespace
} // namespace graphics_test
