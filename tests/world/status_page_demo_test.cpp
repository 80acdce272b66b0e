// The ship status page as the status room's screen shows it, in both pixel modes, with the
// demo's status pictures and lettering: typed in whole, every label ends, its last letter's
// shade included, before the value on its line begins, and the page matches its reviewed
// picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "port/prim_records.h"
#include "port/screen_text.h"
#include "support/demo_pictures.h"
#include "support/hud_pictures.h"
#include "testkit/demo/demo_set.h"
#include "world/hud.h"

namespace world_test {
namespace {

// The page's text colours: the labels' and the values'.
constexpr std::int32_t kLabelColour = 10;
constexpr std::int32_t kValueColour = 11;
constexpr std::int32_t kPageTextBox = 1;

class StatusPageDemo : public kalv::test::HudPictures {
protected:
    StatusPageDemo()
        : HudPictures({kalv::test::DemoLettering(),
                       {},
                       kalv::test::DemoSheets({kalv::testkit::demo::AddStatusScreenPictures})}) {}

    // Per text line (by its y in the box): the last column a label's glyph covers, its shade
    // included, and the first column of a value's glyph.
    struct Line {
        int labelEnd = -1;
        int valueStart = 1 << 16;
    };
    static std::map<int, Line> PageLines() {
        std::map<int, Line> lines;
        const TextBox* box = TextBoxAt(kPageTextBox);
        if (box == nullptr) return lines;
        for (std::uint8_t i = box->first; i != kNoTextItem;) {
            const TextItem* item = TextItemAt(i);
            if (item == nullptr) break;
            for (const std::int16_t chain : item->chain) {
                if (chain == kNoGlyphChain || chain == kFreeAfterDrawing) continue;
                for (std::int32_t s = chain & 0x7FFF; s >= 0;) {
                    const GlyphSprite* sprite = GlyphSpriteAt(s);
                    if (sprite == nullptr) break;
                    const PrimGlyph& g = sprite->prim;
                    std::uint8_t size[2] = {};
                    GetGlyphSize(g.glyph + 33, g.font, size);
                    Line& line = lines[g.y];
                    if (g.colour == kLabelColour)
                        line.labelEnd = std::max(line.labelEnd, g.x + size[0]);
                    if (g.colour == kValueColour)
                        line.valueStart = std::min(line.valueStart, static_cast<int>(g.x));
                    s = sprite->next;
                }
            }
            i = item->next;
        }
        return lines;
    }
};

TEST_P(StatusPageDemo, EveryLabelEndsBeforeItsValue) {
    SetHudMode(HUD_STATUS);
    Frames(100);
    const std::map<int, Line> lines = PageLines();
    int labelled = 0;
    for (const auto& [y, line] : lines) {
        if (line.labelEnd < 0) continue;
        ++labelled;
        EXPECT_LT(line.labelEnd, line.valueStart) << "the line at y " << y;
    }
    EXPECT_EQ(labelled, 5) << "star system, orbital velocity, altitude, hull temperature, time";
    EXPECT_TRUE(Matches("status_page_demo"));
}

INSTANTIATE_TEST_SUITE_P(BothModes, StatusPageDemo, ::testing::ValuesIn(graphics_test::kModes),
                         graphics_test::ModeName);

} // namespace
} // namespace world_test
