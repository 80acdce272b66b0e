// The ending on the demo set with the game's own font: the score text is laid out in box 0 at
// the ending's score position and drawn over the picture from the very first frame, and the
// score panel joins it only once five seconds have passed.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "demo_game_window.h"
#include "port/graphics_glue.h"
#include "port/numbered_data.h"
#include "port/prim_records.h"
#include "port/screen_text.h"
#include "shell/ending_processor.h"
#include "shell_fixture.h"

namespace shell_test {
namespace {

// The window's 8-bit surface, row by row.
using Pixels = std::vector<std::uint8_t>;

Pixels ReadSurface(CGameWindow& window) {
    CRawSurface* const s = window.Surface();
    Pixels pixels;
    s->LockPixels(0);
    for (int y = 0; y < kGameViewHeight; ++y) {
        const std::uint8_t* row = s->lines.Row(y);
        pixels.insert(pixels.end(), row, row + kGameViewWidth);
    }
    s->UnlockPixels(0);
    return pixels;
}

// Where two frames differ: the bounding rectangle and how many pixels.
struct Changes {
    int left = kGameViewWidth, top = kGameViewHeight, right = -1, bottom = -1;
    int count = 0;
};

Changes Compare(const Pixels& before, const Pixels& after) {
    Changes c;
    for (int y = 0; y < kGameViewHeight; ++y)
        for (int x = 0; x < kGameViewWidth; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * kGameViewWidth + x;
            if (before[at] == after[at]) continue;
            ++c.count;
            c.left = std::min(c.left, x);
            c.top = std::min(c.top, y);
            c.right = std::max(c.right, x);
            c.bottom = std::max(c.bottom, y);
        }
    return c;
}

// Whether every change lies inside the rectangle from (x, y) of this size.
bool Inside(const Changes& c, int x, int y, int width, int height) {
    return c.left >= x && c.top >= y && c.right < x + width && c.bottom < y + height;
}

// The demo score panel's size.
constexpr int kPanelWidth = 160, kPanelHeight = 18;

class EndingScore : public ::testing::Test {
protected:
    EndingScore() { SetProcessorMaker(PROC_ENDING, &MakeEndingProcessor); }
    void SetUp() override {
        ASSERT_TRUE(game.started) << world.streams.error.Text();
        window = game.window;
        ASSERT_TRUE(TextSystemOn()) << world.streams.error.Text();
    }

    std::int32_t Process() { return ProcessCurrent(next); }
    CEndingProcessor& Processor() {
        CEndingProcessor* ending = nullptr;
        g_ProcessorSwitch.WithProcessor(
            [&](CProcessor& p) { ending = static_cast<CEndingProcessor*>(&p); });
        return *ending;
    }
    // Draws a frame of the current view and reads it back.
    Pixels Frame() {
        window->Flush(nullptr);
        return ReadSurface(*window);
    }

    DemoGameWindow game;
    ShellWorld& world = game.world;
    CGameWindow* window = nullptr;
    ProcessorId next = PROC_NONE;
};

TEST_F(EndingScore, TheScoreIsDrawnFromTheFirstFrameAndThePanelFromFiveSeconds) {
    struct Case {
        std::int32_t ending;
        CPoint score, panel;
    } const cases[] = {
        {1, {63, 21}, {80, 218}},
        {2, {269, 204}, {80, 4}},
        {8, {269, 204}, {80, 218}},
        {13, {63, 21}, {80, 218}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ending);
        g_EndingNumber = c.ending;
        g_ProcessorSwitch.Switch(PROC_ENDING);
        const char* const score = Processor().view.scoreText;
        ASSERT_STRNE(score, "");

        // The first frame: the score is a text of box 0 in font 0 and colour 1 at its place.
        ASSERT_EQ(Process(), 1);
        const TextBox* box = TextBoxAt(0);
        ASSERT_NE(box, nullptr);
        const TextItem* item = TextItemAt(box->first);
        ASSERT_NE(item, nullptr) << "no text in box 0";
        EXPECT_EQ(item->x, c.score.x);
        EXPECT_EQ(item->y, c.score.y);
        EXPECT_EQ(item->font, 0);
        EXPECT_EQ(item->colour, 1);
        const Pixels first = Frame();

        // The same frame without the text: only the score's rectangle differs, the measured
        // letters and the last letter's shade, one column to their right.
        ClearOTag(g_OrderingTable, kOrderingTableSize);
        const Pixels bare = Frame();
        TextSize size;
        MeasureText(score, 0, size);
        const Changes text = Compare(bare, first);
        EXPECT_GT(text.count, 0) << "the score is not drawn on the first frame";
        EXPECT_TRUE(Inside(text, c.score.x, c.score.y, size.width + 1, size.height))
            << text.left << "," << text.top << " to " << text.right << "," << text.bottom;

        // Just before five seconds the frame is the first one again; after them the panel
        // is added at its place, under nothing but the score.
        world.clock.Advance(kEndingWaitMilliseconds - 10);
        ASSERT_EQ(Process(), 1);
        EXPECT_EQ(Compare(first, Frame()).count, 0) << "no panel before five seconds";
        world.clock.Advance(20);
        ASSERT_EQ(Process(), 1);
        const Changes panel = Compare(first, Frame());
        EXPECT_TRUE(Inside(panel, c.panel.x, c.panel.y, kPanelWidth, kPanelHeight))
            << panel.left << "," << panel.top << " to " << panel.right << "," << panel.bottom;
        EXPECT_GT(panel.count, kPanelWidth * kPanelHeight / 2) << "the panel is shown";
        g_ProcessorSwitch.Switch(PROC_NONE);
    }
    EXPECT_EQ(world.streams.error.Text(), "");
}

// Each ending picture of the demo set carries its caption in the brightest grey (index 255) where
// neither the score nor the panel covers it: once the panel is shown, rows of the caption's
// letters are still there. (Ending 2 has its panel at the top, the others at the bottom.)
TEST_F(EndingScore, EveryEndingsCaptionStaysInSightBesideTheScoreAndThePanel) {
    constexpr std::uint8_t kCaptionColour = 255;
    for (std::int32_t ending = 1; ending <= kLastEnding; ++ending) {
        SCOPED_TRACE(ending);
        g_EndingNumber = ending;
        g_ProcessorSwitch.Switch(PROC_ENDING);
        ASSERT_EQ(Process(), 1);
        world.clock.Advance(kEndingWaitMilliseconds + 10);
        ASSERT_EQ(Process(), 1);
        const Pixels shown = Frame();
        int captionRows = 0;
        for (int y = 0; y < kGameViewHeight; ++y) {
            const auto row = shown.begin() + static_cast<std::ptrdiff_t>(y) * kGameViewWidth;
            if (std::count(row, row + kGameViewWidth, kCaptionColour) >= 6) ++captionRows;
        }
        EXPECT_GE(captionRows, 4) << "the caption is covered";
        g_ProcessorSwitch.Switch(PROC_NONE);
    }
}

} // namespace
} // namespace shell_test
