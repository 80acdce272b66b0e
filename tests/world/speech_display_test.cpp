// The speech display: balloon sizing, the word wrap, placement beside the speaker, typing with
// its pauses, lingering and confirmation, the choice of the nearest speaker's balloon, the
// carried colour code and the refusals that give back what they took.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cleared_records.h"
#include "crew/character.h"
#include "crew/speech_display.h"
#include "crew/speech_store.h"
#include "crew/talk_menus.h"
#include "port/pad_state.h"
#include "screen_text_fixture.h"
#include "shell/game_config.h"
#include "testkit/font_file.h"
#include "world/hud.h"
#include "world/items.h"
#include "world/terminal.h"
#include "world/world_driver.h"
#include "world/world_pending.h"
#include "world/world_state.h"

namespace {

// Font 0: glyphs 5 wide (6 with the pixel between) and 8 high (lines of 10), spaces of 4.
class SpeechDisplay : public ::testing::Test {
protected:
    SpeechDisplay() {
        EXPECT_EQ(font.Start(kalv::testkit::FontFileBytes(port_test::TwoFonts())), 1);
        for (std::int32_t c = 0; c < kCharacterCount; ++c) {
            ClearCharacter(g_CrewState.characters[c], c);
            g_points[c] = ScreenPlace();
            g_points[c].code = kPlaceNowhere;
        }
        g_SpeakerPoint = [](const Character& c) { return g_points[c.index % kCharacterCount]; };
        g_PlayerCharacter = &g_CrewState.characters[0];
        g_WorldState = WS_WALK;
        g_WorldHold = kWorldRuns;
        g_SpeechBubbleConfirm = 0;
        g_ControlWords = kDefaultControlWords;
        g_Pad = PadWords();
        g_TalkState = TalkMenuState();
        SetHudMode(HUD_FRAME);
        InitSpeech();
    }
    ~SpeechDisplay() override {
        ReleaseSpeech();
        g_SpeakerPoint = saved;
        g_SpeechBubbleConfirm = 0;
        g_WorldHold = kWorldRuns;
        g_WorldState = WS_WALK;
        g_Pad = PadWords();
        g_TalkState = TalkMenuState();
        SetHudMode(HUD_NONE);
    }

    static Character* Ch(std::int32_t i) { return &g_CrewState.characters[i]; }
    static std::uint8_t Balloon(const char* text, std::int32_t speaker = 3,
                                std::uint8_t style = SlotStyle::kBalloon) {
        return OpenSpeech({20, 150, 200, 75}, text, {0xFFFFFF, style}, Ch(speaker));
    }
    static std::uint8_t Window(const char* text, std::int32_t width, std::int32_t height = 80) {
        return OpenSpeech({10, 10, width, height}, text, {0xFFFFFF, SlotStyle::kLineWindow},
                          nullptr);
    }
    static SpeechView View(std::uint8_t slot) {
        SpeechView v;
        EXPECT_TRUE(ViewSpeech(slot, v));
        return v;
    }
    static void Frames(std::int32_t n) {
        for (std::int32_t i = 0; i < n; ++i)
            UpdateSpeech(nullptr);
    }
    static void PointAt(std::int32_t who, std::int16_t x, std::int16_t y) {
        g_points[who] = {x, y, 100, kPlaceOnScreen};
    }

    static inline ScreenPlace g_points[kCharacterCount];
    SpeakerPointSource saved = g_SpeakerPoint;
    port_test::FontWorld font;
};

std::string Repeat(const std::string& word, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += (i ? " " : "") + word;
    return out;
}

TEST_F(SpeechDisplay, BalloonsTakeTheSizeOfTheirText) {
    // Worked by hand: E = H x line height x 6; f = root(n E / W); g = f / 12 rounded up;
    // h = root((n + 4g) E / W) rounded up to twelve; width = h W / H; kept to 80x36..200x84.
    const struct {
        std::int32_t n, w, h, line, width, height;
    } cases[] = {
        {4, 200, 75, 10, 80, 36},    // h 13 -> 24, width 64: the smallest
        {100, 200, 75, 10, 160, 60}, // f 47, g 4, h 51 -> 60
        {400, 200, 75, 10, 200, 84}, // h 98 -> 108: the largest
        {30, 160, 72, 12, 80, 36},   // f 31, g 3, h 36: exactly the smallest
    };
    for (const auto& c : cases) {
        std::int32_t width = 0, height = 0;
        SizeBalloon(c.n, c.w, c.h, c.line, width, height);
        EXPECT_EQ(width, c.width) << c.n;
        EXPECT_EQ(height, c.height) << c.n;
    }
    // A one-word line sits in the smallest balloon, centred at 210 - h without a point.
    const SpeechView one = View(Balloon("Yes."));
    EXPECT_EQ(one.rect.width, 80);
    EXPECT_EQ(one.rect.height, 36);
    EXPECT_EQ(one.rect.x, 120);
    EXPECT_EQ(one.rect.y, 174);
    // A long speech grows to the largest and scrolls once typed.
    const std::uint8_t slot = Balloon(Repeat("words", 60).c_str());
    const SpeechView longer = View(slot);
    EXPECT_EQ(longer.rect.width, 200);
    EXPECT_EQ(longer.rect.height, 84);
    EXPECT_GT(longer.lines, 8);
    Frames(700);
    EXPECT_GT(View(slot).topLine, 0);
    EXPECT_STREQ(View(slot).typed, View(slot).whole);
}

TEST_F(SpeechDisplay, TheWrapBreaksAtTheLastSpaceOrWidensForALongWord) {
    // A window holds the world in reading until it closes.
    const std::uint8_t reading = Window("x", 60);
    EXPECT_EQ(g_WorldState, WS_READ);
    CloseSpeech(reading);
    EXPECT_EQ(g_WorldState, WS_WALK);
    // 6 a letter, 4 a space: "aaaa bbbb" is 52 wide, the next letter passes 60.
    EXPECT_STREQ(View(Window("aaaa bbbb cccc", 60)).whole, "aaaa bbbb\ncccc");
    EXPECT_STREQ(View(Window("one\r\ntwo\nthree", 200)).whole, "one\ntwo\nthree");
    // A word wider than a window is refused; speech widens to it.
    EXPECT_EQ(Window("abcdefghijklmnop", 60), kNoSpeechSlot);
    const SpeechView wide = View(Balloon("Supercalifragilistic"));
    EXPECT_EQ(wide.rect.width, 120);
    EXPECT_STREQ(wide.whole, "Supercalifragilistic");
    // A code at the very end without its parameter ends the text.
    EXPECT_STREQ(View(Window("end\x15", 60)).whole, "end");
}

TEST_F(SpeechDisplay, BalloonsStandBesideTheirSpeakersPoint) {
    const struct {
        std::int16_t x, y;
        std::int32_t words;
        std::int16_t left, top;
    } cases[] = {
        {250, 60, 1, 140, 90},  // right of the middle: to its left; high: below it
        {50, 200, 1, 80, 134},  // left: to its right; low: above it
        {100, 100, 60, 90, 30}, // the largest balloon kept within 30..290 - w and 30..210 - h
    };
    for (const auto& c : cases) {
        PointAt(3, c.x, c.y);
        const std::uint8_t slot = Balloon(Repeat("words", c.words).c_str());
        const SpeechView v = View(slot);
        EXPECT_EQ(v.rect.x, c.left) << c.x << "," << c.y;
        EXPECT_EQ(v.rect.y, c.top) << c.x << "," << c.y;
        CloseSpeech(slot);
    }
    // A balloon follows its speaker: x by half the way left each frame, y at once.
    PointAt(3, 250, 60);
    const std::uint8_t moving = Balloon("Yes.");
    PointAt(3, 50, 200);
    Frames(1);
    EXPECT_EQ(View(moving).rect.x, 110);
    EXPECT_EQ(View(moving).rect.y, 134);
    Frames(9);
    EXPECT_EQ(View(moving).rect.x, 80);
    CloseSpeech(moving);
    // A framed box stands centred above the menus.
    const SpeechView framed = View(Balloon("Yes.", 3, SlotStyle::kFramedBox));
    EXPECT_EQ(framed.rect.x, 120);
    EXPECT_EQ(framed.rect.y, 146);
}

TEST_F(SpeechDisplay, ALineTypesOutLingersAndIsDone) {
    const std::uint8_t slot = Balloon("Hi there.");
    Frames(4);
    EXPECT_STREQ(View(slot).typed, "Hi t");
    std::int32_t frames = 4;
    while (View(slot).progress == SpeechProgress::kTyping && frames < 100) {
        Frames(1);
        ++frames;
    }
    EXPECT_EQ(frames, 10); // nine characters and the line's end
    EXPECT_STREQ(View(slot).typed, "Hi there.");
    EXPECT_EQ(View(slot).progress, SpeechProgress::kLingering);
    Frames(kSpeechLinger - 1);
    EXPECT_EQ(IsSpeechDone(slot), 0);
    Frames(1);
    EXPECT_EQ(IsSpeechDone(slot), 1);
    EXPECT_EQ(CloseSpeech(slot), 0);
    EXPECT_EQ(CloseSpeech(slot), 255);
    EXPECT_EQ(CloseSpeech(7), 1);

    // A pause mark 150 holds the typing for 30 frames.
    const std::uint8_t paused = Balloon("a\x96"
                                        "b");
    Frames(32);
    EXPECT_STREQ(View(paused).typed, "a");
    Frames(1);
    EXPECT_STREQ(View(paused).typed, "ab");
}

TEST_F(SpeechDisplay, WithConfirmationTheWorldWaitsForTheKey) {
    g_SpeechBubbleConfirm = 1;
    const std::uint8_t slot = Balloon("Ok.");
    Frames(10);
    EXPECT_EQ(View(slot).progress, SpeechProgress::kWaiting);
    EXPECT_EQ(g_WorldHold, kWorldHeldBySpeech);
    Frames(100);
    EXPECT_EQ(g_WorldHold, kWorldHeldBySpeech);
    EXPECT_EQ(ConfirmSpeech(), 0);
    g_Pad.held = g_ControlWords.words[11];
    EXPECT_EQ(ConfirmSpeech(), 1);
    EXPECT_EQ(g_WorldHold, kWorldRuns);
    EXPECT_EQ(IsSpeechDone(slot), 1);
}

TEST_F(SpeechDisplay, OnlyTheNearestSpeakersBalloonIsShown) {
    Ch(3)->position.x = 100;
    Ch(4)->position.x = 3000;
    PointAt(3, 100, 100);
    PointAt(4, 200, 100);
    const std::uint8_t near = Balloon("Near.", 3);
    const std::uint8_t far = Balloon("Far.", 4);
    Frames(1);
    EXPECT_EQ(View(near).box, 5);
    EXPECT_EQ(View(far).box, -1);
    // A speaker whose point is on screen goes before a nearer one off it.
    g_points[3].code = kPlaceNowhere;
    Frames(1);
    EXPECT_EQ(View(near).box, -1);
    EXPECT_EQ(View(far).box, 5);
    // The station's computer always shows, in box 7; nobody's line shows while talking but a
    // framed box.
    const std::uint8_t computer =
        OpenSpeech({20, 150, 200, 75}, "Noted.", {0xFFFFFF, SlotStyle::kBalloon}, Ch(1));
    g_WorldState = WS_TALK;
    Frames(1);
    EXPECT_EQ(View(computer).box, 7);
    EXPECT_EQ(View(far).box, -1);
    // While the menus wait for a line of their talk they are not up, and the line shows.
    g_TalkState.waiting = 1;
    Frames(1);
    EXPECT_EQ(View(far).box, 5);
}

// A line that finds every box taken stays open and hidden, typing on: it is done for its owner,
// who closes it, and its number is not given to another line meanwhile; once a box is free, a
// line waiting so shows.
TEST_F(SpeechDisplay, ALineThatFindsNoFreeBoxWaitsHiddenForItsOwner) {
    std::uint8_t taken[3];
    for (std::uint8_t& slot : taken)
        slot = OpenSpeech({20, 20, 120, 40}, "Taken.", {0xFFFFFF, SlotStyle::kFlatBox}, nullptr);
    const std::uint8_t line = Balloon("Over here.");
    Frames(1);
    ASSERT_EQ(View(taken[2]).box, 7);
    EXPECT_EQ(View(line).box, -1);
    const std::uint8_t other = Balloon("Me too.", 4);
    EXPECT_NE(other, line) << "the waiting line's number given to another";
    CloseSpeech(other);
    Frames(10 + kSpeechLinger);
    EXPECT_EQ(IsSpeechDone(line), 1);
    EXPECT_EQ(CloseSpeech(line), 0) << "its owner closes it";
    const std::uint8_t later = Balloon("Later.");
    Frames(1);
    EXPECT_EQ(View(later).box, -1);
    CloseSpeech(taken[1]);
    Frames(1);
    EXPECT_EQ(View(later).box, 6);
}

TEST_F(SpeechDisplay, AColourCodeStaysInForceOnTheNextLine) {
    const SpeechView v = View(Window("\x15\x03red aaaa bbbb cccc", 60));
    ASSERT_EQ(v.lines, 2);
    EXPECT_EQ(v.lineCodes[0], 0);
    EXPECT_EQ(v.lineCodes[1], 0x15);
}

// The station's computer speaks beside the sentence menus: right of the first column, between
// the message line and the second column when it fits there, else below the second column; at
// the top in the middle without menus; hidden, with the red corner icon, when it fits nowhere.
TEST_F(SpeechDisplay, TheStationsComputerSpeaksBesideTheMenus) {
    const struct {
        const char* what;
        std::int32_t firstRight, messageBottom, secondTop, secondBottom;
        std::int32_t x, y, box;
    } cases[] = {
        {"no menus", 0, 0, 0, 0, 120, 20, 7},
        {"one column", 150, 34, 0, 0, 156, 40, 7},
        {"room above the second column", 100, 34, 90, 150, 120, 40, 7},
        {"below the second column", 100, 34, 42, 110, 120, 116, 7},
        {"no room", 100, 34, 42, 190, 120, 196, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_TalkState.firstColumnRight = c.firstRight;
        g_TalkState.messageBottom = c.messageBottom;
        g_TalkState.secondColumnTop = c.secondTop;
        g_TalkState.secondColumnBottom = c.secondBottom;
        const std::uint8_t slot = Balloon("Noted.", kStationComputer);
        Frames(1);
        const SpeechView v = View(slot);
        EXPECT_EQ(v.rect.x, c.x);
        EXPECT_EQ(v.rect.y, c.y);
        EXPECT_EQ(v.box, c.box);
        CloseSpeech(slot);
    }
    // Menus that come up over its balloon send it beside them: x half the way a frame, y at once.
    g_TalkState = TalkMenuState();
    const std::uint8_t slot = Balloon("Noted.", kStationComputer);
    Frames(1);
    g_TalkState.firstColumnRight = 180;
    g_TalkState.messageBottom = 34;
    Frames(1);
    EXPECT_EQ(View(slot).rect.x, 153);
    EXPECT_EQ(View(slot).rect.y, 40);
    Frames(10);
    EXPECT_EQ(View(slot).rect.x, 186);
}

// A HUD screen of the terminal, the map, the schematic or the priority list hides the balloons.
TEST_F(SpeechDisplay, BalloonsHideUnderTheHudsScreens) {
    const std::uint8_t slot = Balloon("Hello.");
    for (const std::int32_t mode :
         {HUD_NONE, HUD_FRAME, HUD_TERMINAL, HUD_MAP, HUD_SCHEMATIC, HUD_TRANSDECK, HUD_FRAME2,
          HUD_OVERLOAD, HUD_STATUS, HUD_PRIORITY}) {
        SetHudMode(mode);
        Frames(1);
        const bool screen = mode == HUD_TERMINAL || mode == HUD_MAP || mode == HUD_SCHEMATIC ||
                            mode == HUD_PRIORITY;
        EXPECT_EQ(View(slot).box, screen ? -1 : 5) << "mode " << mode;
    }
}

// The red level of each scroll arrow drawn into the window's box, up arrows first.
struct Arrow {
    bool up;
    std::int32_t red;
    bool operator==(const Arrow&) const = default;
};
std::vector<Arrow> DrawnArrows(std::uint8_t slot) {
    OTagCell table[8] = {};
    DrawSpeechArrows(slot, table);
    std::vector<Arrow> arrows;
    for (const PrimHeader* p = table[5]; p != nullptr; p = p->next) {
        const auto* tri = reinterpret_cast<const PrimPolyF3*>(p);
        arrows.push_back({tri->y2 < tri->y0, p->r});
    }
    std::sort(arrows.begin(), arrows.end(),
              [](const Arrow& a, const Arrow& b) { return a.up > b.up; });
    return arrows;
}

// A window's arrows: down while lines lie below, up while lines lie above; one arrow's red
// bounces between 0 and 255 in steps of 10, two take turns.
TEST_F(SpeechDisplay, WindowsShowScrollArrowsWhileLinesLieBeyond) {
    const std::uint8_t slot =
        OpenSpeech({10, 10, 100, 20}, "a\nb\nc\nd\ne", {0xFFFFFF, SlotStyle::kPageWindow}, nullptr);
    Frames(1);
    EXPECT_EQ(DrawnArrows(slot), (std::vector<Arrow>{{false, 10}}));
    for (std::int32_t i = 0; i < 24; ++i)
        DrawnArrows(slot);
    EXPECT_EQ(DrawnArrows(slot), (std::vector<Arrow>{{false, 255}}));
    EXPECT_EQ(DrawnArrows(slot), (std::vector<Arrow>{{false, 245}}));
    ScrollSpeech(slot, 1, -1);
    // Both: the level runs from 245 down to -255, the up arrow showing its negation.
    EXPECT_EQ(DrawnArrows(slot), (std::vector<Arrow>{{true, 0}, {false, 225}}));
    for (std::int32_t i = 0; i < 12; ++i)
        DrawnArrows(slot);
    EXPECT_EQ(DrawnArrows(slot), (std::vector<Arrow>{{true, 25}, {false, 0}}));
    ScrollSpeech(slot, 5, -1);
    EXPECT_EQ(View(slot).topLine, 3) << "no further than the last line's box";
    ASSERT_EQ(DrawnArrows(slot).size(), 1u);
    EXPECT_TRUE(DrawnArrows(slot)[0].up);
}

TEST_F(SpeechDisplay, RefusalsGiveBackWhatTheyTook) {
    // Nothing to show, no speaker for a balloon, a box without height or too narrow.
    EXPECT_EQ(Balloon(""), kNoSpeechSlot);
    EXPECT_EQ(OpenSpeech({20, 150, 200, 75}, "x", {0xFFFFFF, SlotStyle::kBalloon}, nullptr),
              kNoSpeechSlot);
    EXPECT_EQ(Window("x", 100, 0), kNoSpeechSlot);
    EXPECT_EQ(Window("x", 11), kNoSpeechSlot);
    // The line store holds 320 chunks of 30 bytes.
    const std::string huge(kLineStoreChunks * kChunkText, 'a');
    EXPECT_EQ(Window(huge.c_str(), 200), kNoSpeechSlot);
    // More lines than the records hold.
    EXPECT_EQ(Window(Repeat("a\n", kLineRecords + 1).c_str(), 200), kNoSpeechSlot);
    // Line items: six windows of 8 lines take 48 of the 50.
    const std::string eight = Repeat("line\n", 7) + "line";
    std::uint8_t windows[6];
    for (std::uint8_t& w : windows)
        ASSERT_NE(w = Window(eight.c_str(), 100), kNoSpeechSlot);
    EXPECT_EQ(Window(eight.c_str(), 100), kNoSpeechSlot);
    EXPECT_EQ(g_WorldState, WS_READ);
    // Seven slots at most.
    EXPECT_NE(Balloon("Seven."), kNoSpeechSlot);
    EXPECT_EQ(Balloon("Eight."), kNoSpeechSlot);
    // Everything refused was given back: closing one window lets the same open again.
    CloseSpeech(windows[0]);
    const std::uint8_t again = Window(eight.c_str(), 100);
    EXPECT_NE(again, kNoSpeechSlot);
    EXPECT_STREQ(View(again).whole, eight.c_str());
    for (std::int32_t s = 0; s < kSpeechSlots; ++s)
        CloseSpeech(s);
    EXPECT_NE(Window(Repeat("a\n", kLineRecords - 1).c_str(), 200), kNoSpeechSlot);
}

namespace page_test {

constexpr std::int32_t kDown = 7; // the control word of "Backwards/Down"
using Bytes = std::vector<std::uint8_t>;

void PutU32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A page: the header, the link table between it and the text, then the text. Each link is the
// offset of its colour parameter in the text and its four targets.
Bytes Page(const std::string& text, const std::vector<std::uint32_t>& links,
           std::int32_t headerShift = 0, std::uint32_t countShown = 0xFFFFFFFF) {
    const std::uint32_t header = 12 + 12 * static_cast<std::uint32_t>(links.size());
    Bytes page(header, 0);
    PutU32(page, 0, static_cast<std::uint32_t>(static_cast<std::int32_t>(header) + headerShift));
    PutU32(page, 4, 12);
    PutU32(page, 8,
           countShown == 0xFFFFFFFF ? static_cast<std::uint32_t>(links.size()) : countShown);
    for (std::size_t i = 0; i < links.size(); ++i) {
        PutU32(page, 12 + 12 * i, links[i]);
        for (std::size_t t = 0; t < 4; ++t)
            page[12 + 12 * i + 4 + 2 * t] = static_cast<std::uint8_t>(100 + 10 * i + t);
    }
    page.insert(page.end(), text.begin(), text.end());
    page.push_back(0);
    return page;
}

// "Intro " then a link "Alpha" (its colour parameter at 7), " more " and a link "Beta" (at 22).
const std::string kText = "Intro \x1e\x0e"
                          "Alpha\x1e\x0d more \x1e\x0e"
                          "Beta\x1e\x0d end";

class SpeechPages : public SpeechDisplay {
protected:
    static std::uint8_t OpenPage(const Bytes& page) {
        return OpenSpeech({10, 10, 200, 20}, reinterpret_cast<const char*>(page.data()),
                          {0xFFFFFF, SlotStyle::kHyperPage}, nullptr,
                          static_cast<std::uint32_t>(page.size()));
    }
    static void Press(std::int32_t word) {
        g_Pad.held = g_Pad.pressed = g_ControlWords.words[word];
        UpdateSpeech(nullptr);
        g_Pad = PadWords();
    }
};

TEST_F(SpeechPages, APageIsCheckedAgainstItsHeaderAndLinkTable) {
    CloseSpeech(OpenPage(Page(kText, {7, 22})));
    EXPECT_EQ(g_WorldState, WS_WALK) << "the page opened and closed";
    EXPECT_EQ(OpenPage(Page(kText, {7, 22}, -13)), kNoSpeechSlot) << "the text inside the table";
    EXPECT_EQ(OpenPage(Page(kText, {7, 200})), kNoSpeechSlot) << "a link past the text";
    EXPECT_EQ(OpenPage(Page(kText, {7, 22}, 0, 3)), kNoSpeechSlot) << "more links than the table";
    Bytes shortHeader = Page(kText, {});
    PutU32(shortHeader, 0, 11);
    EXPECT_EQ(OpenPage(shortHeader), kNoSpeechSlot);
    // More than 30 links: the first 30 are kept.
    std::string many;
    std::vector<std::uint32_t> links;
    for (int i = 0; i < 31; ++i) {
        links.push_back(static_cast<std::uint32_t>(many.size() + 1));
        many += "\x1e\x0eL\x1e\x0d ";
    }
    const std::uint8_t page = OpenPage(Page(many, links));
    ASSERT_NE(page, kNoSpeechSlot);
    EXPECT_EQ(View(page).linkCount, 30);
}

TEST_F(SpeechPages, KeysMoveAlongTheLinksAndFollowThem) {
    const std::uint8_t page = OpenPage(Page(kText, {7, 22}));
    ASSERT_NE(page, kNoSpeechSlot);
    EXPECT_EQ(g_WorldState, WS_READ);
    EXPECT_EQ(View(page).selectedLink, 0);
    EXPECT_STREQ(View(page).whole, "Intro Alpha more Beta end");
    Press(kDown);
    EXPECT_EQ(View(page).selectedLink, 1);
    // A terminal window shows the page in the slot, with page 0 at the start of its history.
    ResetTerminal();
    PageWindow& window = g_PageWindows[0];
    window.file = kDatabaseFile;
    window.state = PageState::kShown | page << PageState::kSlotShift;
    window.history[0] = {0, -1, -1};
    g_HyperLinkColumn = 2;
    Press(10); // OK follows the link: the page under column 2 of link 1
    EXPECT_EQ(window.pendingPage, 112);
    EXPECT_EQ(window.historyPosition, 1);
    EXPECT_EQ(window.history[0].line, 0) << "the line to come back to";
    EXPECT_EQ(window.history[0].scroll, 1) << "the link to come back to";
    window.pendingPage = -1;
    Press(5); // the page-back key
    EXPECT_EQ(window.pendingPage, 0);
    EXPECT_EQ(window.historyPosition, 0);
    window = PageWindow();
    ResetTerminal();
    Press(6);
    EXPECT_EQ(View(page).selectedLink, 0);
    g_HyperLinkColumn = 0;
    // Brought back from the history: the link it was left at is selected at the next frame.
    ScrollSpeech(page, 0, 1);
    Frames(1);
    EXPECT_EQ(View(page).selectedLink, 1);
    // The map's screen leaves the page's keys alone.
    SetHudMode(HUD_MAP);
    Press(6);
    EXPECT_EQ(View(page).selectedLink, 1);
    CloseSpeech(page);
    EXPECT_EQ(g_WorldState, WS_WALK);
}

TEST_F(SpeechPages, WindowsScrollByLineOrByBox) {
    // Two lines fit in 20 pixels.
    const std::uint8_t lines =
        OpenSpeech({10, 10, 100, 20}, "a\nb\nc\nd\ne", {0xFFFFFF, SlotStyle::kLineWindow}, nullptr);
    // Held down, the lines move up 3 pixels a frame until the next is on top; held up, the line
    // above comes in on top and moves down 3 pixels a frame into its place.
    const auto scroll = [&](std::int32_t word, std::int32_t frames) {
        std::vector<std::vector<int>> steps;
        g_Pad.held = g_ControlWords.words[word];
        for (std::int32_t f = 0; f < frames; ++f) {
            Frames(1);
            steps.push_back({View(lines).topLine, View(lines).offset});
        }
        g_Pad = PadWords();
        return steps;
    };
    using Steps = std::vector<std::vector<int>>;
    EXPECT_EQ(scroll(kDown, 5), (Steps{{0, 0}, {0, 3}, {0, 6}, {0, 9}, {1, 0}}));
    EXPECT_EQ(scroll(6, 5), (Steps{{0, 10}, {0, 7}, {0, 4}, {0, 1}, {0, 0}}));
    EXPECT_EQ(scroll(6, 1), (Steps{{0, 0}})) << "nothing above the first line";
    CloseSpeech(lines);
    const std::uint8_t pages =
        OpenSpeech({10, 10, 100, 20}, "a\nb\nc\nd\ne", {0xFFFFFF, SlotStyle::kPageWindow}, nullptr);
    Press(kDown);
    EXPECT_EQ(View(pages).topLine, 2);
    Press(kDown);
    EXPECT_EQ(View(pages).topLine, 3) << "no further than the last line's box";
}

} // namespace page_test

} // namespace
