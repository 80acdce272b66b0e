// The world the sentence menus are tested in: the test decks with the screen font, a crew
// member beside the player, a few item kinds the player holds or finds in the room, and the
// keys pressed frame by frame through the pad words as the world tick reads them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "crew/crew_pending_record.h"
#include "crew/talk_menu.h"
#include "crew/talk_menus.h"
#include "deck_world.h"
#include "port/pad_words.h"
#include "port/render_list.h"
#include "port/screen_text.h"
#include "shell/game_processor.h"
#include "testkit/font_file.h"
#include "world/devices.h"
#include "world/items.h"
#include "world/locations.h"

namespace world_test {

constexpr std::int32_t kPartner = 5;
// Item kinds: a tool with no use on anything and no status rows, a detector used on items, a
// device used on people, items and rooms, a document that is read, food, and a fixture.
constexpr std::uint16_t kTool = 140, kDetector = 141, kDevice = 142, kDocument = 150, kFood = 188,
                        kFixture = 173;
constexpr std::int32_t kToolHeld = 200, kDetectorHeld = 201, kDeviceHeld = 202, kDocumentHeld = 203,
                       kFoodOnFloor = 210;
// The start cell lies in Location 65; cell 16 lies in none.
constexpr std::int32_t kStartCell = 4;
constexpr std::int32_t kStartLocation = 65;

namespace menu_test {
// Where the screen font and its palette lie among the test files, and its file number.
constexpr std::uint32_t kFontChild = 0x45;
constexpr std::uint32_t kPaletteChild = 0x47;
constexpr std::int32_t kFontNumber = 180;
} // namespace menu_test

class MenuWorld : public ::testing::Test {
protected:
    MenuWorld() : deck(3) {
        auto& kinds = w.items.kinds;
        kinds[kTool] = {.number = kTool, .itemClass = 0, .value = 6, .weight = 2, .known = 1};
        kinds[kDetector] = {
            .number = kDetector, .itemClass = 5, .weight = 2, .useFlag = 2, .known = 1};
        kinds[kDevice] = {
            .number = kDevice, .itemClass = 13, .weight = 2, .useFlag = 7, .known = 1};
        kinds[kDocument] = {.number = kDocument, .itemClass = 10, .weight = 1, .useFlag = 8};
        kinds[kFood] = {.number = kFood, .model = 1, .itemClass = 2, .weight = 3};
        kinds[kFixture] = {.number = kFixture, .model = 1, .itemClass = 16, .weight = 255};
        auto& held = w.items.instances;
        held[kToolHeld] = {.kind = kTool, .held = true, .holder = 0};
        held[kDetectorHeld] = {.kind = kDetector, .held = true, .holder = 0};
        held[kDeviceHeld] = {.kind = kDevice, .held = true, .holder = 0};
        held[kDocumentHeld] = {.kind = kDocument, .held = true, .holder = 0};
        held[kFoodOnFloor] = {.kind = kFood, .holder = 3 << 8 | kStartCell, .x = 4900, .y = 500};
        w.objects.models[1] = BoxOf(60, 220);
        auto& cast = w.characters.characters;
        cast[0] = {.active = 1, .x = 4500, .y = 500, .cell = kStartCell, .deck = 3};
        cast[kPartner] = {
            .active = 1, .group = 2, .x = 4600, .y = 600, .cell = kStartCell, .deck = 3};
        cast[6] = {.flags = 0x04, .active = 1, .group = 2, .home = 176, .cell = 8, .deck = 3};
        cast[7] = {.active = 1, .group = 0, .cell = 9, .deck = 3};
        w.locations.locations[176] = {.deck = 3, .cell = 6, .flags = 0x10, .more = {0, 0, 0, 0}};
        w.locations.locations[124] = {.deck = 3, .cell = 9, .flags = 0x10, .more = {0, 1, 0, 0}};
    }
    ~MenuWorld() override {
        g_Pad = PadWords();
        g_GameInput = GameInput();
        StopDevice();
        g_Device = DeviceState();
        CloseTextSystem();
    }

    // Starts a new game in the start cell with the screen font, the menus laid out in it.
    void Start(std::int32_t cell = kStartCell) {
        using namespace menu_test;
        CloseTextSystem();
        w.Put(deck);
        kalv::testkit::FontFileSpec font;
        font.fonts = {kalv::testkit::UniformFont(5, 8, 4)};
        w.files.Child(kFontChild, {kalv::testkit::FontFileBytes(font)});
        kalv::testkit::CtrWriter palettes;
        palettes.Add("TEXT", ResourceType::kPalette, kalv::testkit::TextPaletteData());
        w.files.world.Save(palettes, "C" + std::to_string(kPaletteChild) + ".CTR");
        w.ids[kFontNumber] = MakeResourceId(kFontChild + 1, 1);
        w.Start(TestDeck::Centre(3, cell));
        ASSERT_EQ(InitTextSystem(kFontNumber, MakeResourceId(kPaletteChild + 1, 1)), 1)
            << w.files.Errors();
        InitTalkMenus();
        for (const std::uint16_t kind : {kTool, kDetector, kDevice})
            SetItemKindKnown(kind);
        g_LocationCategoryMarks[0] = 1;
        w.Tick();
        // The pointer picks by the frames' places on the screen, which the drawing resolves each
        // frame: resolved here from this world's own frames, not left as an earlier test's.
        ResolveFrameTree();
    }

    // One frame with the control words' keys down (none: all up).
    void Frame(std::initializer_list<std::int32_t> words = {}) {
        g_Pad.raw = 0;
        for (const std::int32_t word : words)
            g_Pad.raw |= g_ControlWords.words[word];
        w.Tick();
    }
    // A key pressed for a frame and let go for a frame.
    void Tap(std::int32_t word) {
        Frame({word});
        Frame();
    }
    // Moves the highlight to the row that shows the text and chooses it.
    void Choose(const std::string& text) {
        const TalkMenuState& s = g_TalkState;
        const std::int32_t row = RowOf(text);
        ASSERT_GE(row, 0) << "no row \"" << text << "\" in menu " << s.menu << ": " << Rows();
        const std::int32_t count = g_TalkMenus[s.menu].count;
        for (std::int32_t n = (row - s.highlight + count) % count; n > 0; --n)
            Tap(MenuKey::kDown);
        ASSERT_EQ(s.highlight, row);
        Tap(MenuKey::kOk);
    }
    void ChooseAll(std::initializer_list<const char*> texts) {
        for (const char* text : texts) {
            SCOPED_TRACE(text);
            Choose(text);
            if (testing::Test::HasFatalFailure()) return;
        }
    }
    static std::int32_t RowOf(const std::string& text, std::int32_t menu = -1) {
        if (menu < 0) menu = g_TalkState.menu;
        for (std::int32_t r = 0; r < g_TalkMenus[menu].count; ++r)
            if (text == MenuRowText(menu, r)) return r;
        return -1;
    }
    // The rows of the menu, joined by "|".
    static std::string Rows(std::int32_t menu = -1) {
        if (menu < 0) menu = g_TalkState.menu;
        std::string rows;
        for (std::int32_t r = 0; r < g_TalkMenus[menu].count; ++r)
            rows += (r ? "|" : "") + std::string(MenuRowText(menu, r));
        return rows;
    }
    // The message line's words as composed.
    static std::string Message() {
        std::string line;
        for (std::int32_t i = 0; i < g_TalkState.wordCount; ++i)
            line += (i ? " " : "") + std::string(g_TalkState.words[i].text);
        return line;
    }

    // A talk with the partner, the menus open at menu 0.
    void Talk() {
        g_CrewState.characters[0].conversation.inTalk = 1;
        g_WorldState = WS_TALK;
        ASSERT_EQ(StartPlayerTalk(0, kPartner), 1);
        Frame();
        ASSERT_EQ(g_TalkState.menu, 0);
    }
    const Sentence& Said() const { return g_CrewState.characters[0].conversation.sentence; }

    TestDeck deck;
    DeckWorld w;
};

} // namespace world_test
