// Speech drawn by the software renderers into a 320 x 240 surface in both pixel modes: a balloon
// beside its speaker's point and a framed box above the menus, each typed out whole, with its
// semi-transparent background and its lines centred, compared with reviewed golden pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "crew/character.h"
#include "crew/speech_display.h"
#include "port/prim_records.h"
#include "port/screen_text.h"
#include "support/golden_image.h"
#include "support/raster_world.h"
#include "support/text_pictures.h"
#include "testkit/font_file.h"
#include "world/world_driver.h"
#include "world/world_state.h"

namespace {

using graphics_test::Frame;
using graphics_test::RasterModeTest;
namespace tk = kalv::testkit;

constexpr std::int32_t kCells = 16;

class SpeechPictures : public RasterModeTest {
protected:
    SpeechPictures() : RasterModeTest({320, 240}) {
        for (std::int32_t c = 0; c < kCharacterCount; ++c) {
            g_CrewState.characters[c] = Character();
            g_CrewState.characters[c].index = static_cast<std::uint8_t>(c);
        }
        g_PlayerCharacter = &g_CrewState.characters[0];
        g_WorldState = WS_WALK;
        g_ControlWords = kDefaultControlWords;
        g_SpeakerPoint = [](const Character&) { return ScreenPlace{240, 50, 100, kPlaceOnScreen}; };
        InitSpeech();
    }
    ~SpeechPictures() override {
        ReleaseSpeech();
        g_SpeakerPoint = m_savedPoint;
        FreeOTag(m_table, kCells);
    }

    // The last frame: the speech's frames and its text into the table, then drawn.
    void Draw() {
        ClearOTag(m_table, kCells);
        UpdateSpeech(m_table);
        AddTextToOTag(m_context, m_table, 0, nullptr, 0);
        Frame frame(surface);
        DrawOTag(m_table);
    }

    static tk::FontFileSpec Font() {
        tk::FontFileSpec spec;
        spec.fonts = {tk::UniformFont(5, 8, 4)};
        return spec;
    }
    kalv::test::TextPictureFont m_font{
        world, Font(),
        tk::TextPaletteRows({{250, 250, 250}, {120, 120, 120}, {40, 60, 140}, {20, 30, 70}})};
    SpeakerPointSource m_savedPoint = g_SpeakerPoint;
    FrameDrawContext m_context;
    OTagCell m_table[kCells] = {};
};

// Only one speaker's balloon or box shows at once: the balloon first, then the box.
TEST_P(SpeechPictures, ABalloonBesideItsSpeakerAndABoxAboveTheMenus) {
    const struct {
        const char* name;
        const char* text;
        std::uint8_t style;
        std::int32_t speaker;
    } pictures[] = {
        {"speech_balloon_", "The pumps are running hot again, doctor.", SlotStyle::kBalloon, 3},
        {"speech_box_", "Nothing here.", SlotStyle::kFramedBox, 0},
    };
    for (const auto& p : pictures) {
        const std::uint8_t slot = OpenSpeech({20, 150, 200, 75}, p.text, {0xFFFFFF, p.style},
                                             &g_CrewState.characters[p.speaker]);
        ASSERT_NE(slot, kNoSpeechSlot);
        for (int frame = 0; frame < 60; ++frame)
            UpdateSpeech(nullptr);
        SpeechView v;
        ASSERT_TRUE(ViewSpeech(slot, v));
        EXPECT_STREQ(v.typed, v.whole);
        EXPECT_EQ(v.box, 5);
        graphics_test::FillSurface(surface, Back());
        Draw();
        EXPECT_TRUE(
            kalv::test::MatchesGoldenImage(kalv::test::ReadSurfacePixels(surface),
                                           std::string(p.name) + (Is8Bit() ? "8bit" : "16bit")));
        CloseSpeech(slot);
    }
}

INSTANTIATE_TEST_SUITE_P(BothModes, SpeechPictures, ::testing::ValuesIn(graphics_test::kModes),
                         graphics_test::ModeName);

} // namespace
