// The sentence menus driven by keys through the world tick: their layout and columns, the
// highlight's repeat, the gaps and their sources, and whole sentences up to what the player's
// conversation block says.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "crew/character.h"
#include "crew/encounters.h"
#include "crew/speech_display.h"
#include "menu_world.h"
#include "port_fixture.h"
#include "shell/key_pad.h"
#include "shell/shell_settings.h"
#include "support/sound_bank_world.h"
#include "world/items.h"
#include "world/world_pending.h"

namespace world_test {
namespace {

using TalkMenus = MenuWorld;

std::int32_t Width(const char* text) {
    TextSize size;
    MeasureText(text, 0, size);
    return size.width;
}

// The glyphs a shown text box lays out for the screen; 0 for a hidden box.
std::int32_t GlyphsInBox(std::int32_t box) {
    const TextBox* b = TextBoxAt(box);
    if (b == nullptr || b->width == 0) return 0;
    std::int32_t glyphs = 0;
    for (std::uint8_t i = b->first; i != kNoTextItem; i = TextItemAt(i)->next)
        glyphs += TextItemAt(i)->glyphCount;
    return glyphs;
}

// The text item of a shown row.
const TextItem& RowItem(std::int32_t menu, std::int32_t row) {
    const TextItem* item = TextItemAt(g_TalkMenus[menu].items[row].textItem);
    static const TextItem none;
    return item != nullptr ? *item : none;
}

TEST_F(TalkMenus, AreLaidOutByTheirWidestLabelAndPreviewTheHighlightedSubmenu) {
    Start();
    Talk();
    const TalkMenu& top = g_TalkMenus[0];
    std::int32_t widest = 0;
    for (std::int32_t r = 0; r < top.count; ++r)
        widest = std::max(widest, Width(MenuRowText(0, r)));
    ASSERT_GT(widest, 0);
    EXPECT_EQ(top.count, 5) << "no \"Say again\" before the player has spoken";
    EXPECT_EQ(top.width, widest + 8);
    EXPECT_EQ(top.height, 5 * 12 + 4);
    const TextBox* box = TextBoxAt(2);
    EXPECT_EQ(std::vector<int>({box->x, box->y, box->width, box->height}),
              std::vector<int>({16, 42, top.width, top.height}));
    for (std::int32_t r = 0; r < top.count; ++r) {
        SCOPED_TRACE(r);
        const TextItem& item = RowItem(0, r);
        EXPECT_EQ(item.box, 2);
        EXPECT_EQ(item.x, (widest - Width(MenuRowText(0, r))) / 2 + 4);
        EXPECT_EQ(item.colour, r == 0 ? 7 : 5);
    }
    // Menu 1 in the first column, its highlighted "Do" previewed beside it.
    Choose("Ask a question");
    EXPECT_EQ(g_TalkState.menu, 1);
    EXPECT_EQ(TextBoxAt(2)->x, 16);
    EXPECT_EQ(TextBoxAt(3)->x, 16 + g_TalkMenus[1].width + 16);
    EXPECT_EQ(g_TalkState.shown[1], 27);
    Tap(MenuKey::kDown);
    EXPECT_EQ(g_TalkState.shown[1], 4) << "the preview follows the highlight";
    EXPECT_EQ(TextBoxAt(3)->y, 48);
}

TEST_F(TalkMenus, ShowPeopleByNameAndListRowsWithACapital) {
    Start();
    Talk();
    ChooseAll({"Ask a question", "Where", "is ___ located ?", "Person from list"});
    // The medical group: character 6, whose name the player knows; the partner is left out.
    Choose("Medical");
    ASSERT_EQ(g_TalkMenus[TalkMenuId::kList].count, 1) << Rows(TalkMenuId::kList);
    EXPECT_EQ(g_TalkMenus[TalkMenuId::kList].items[0].label, 6);
    EXPECT_STREQ(MenuRowText(TalkMenuId::kList, 0), LabelText(6));
    Tap(MenuKey::kCancel);
    g_WorldState = WS_INVENTORY;
    OpenInventoryMenu();
    Frame();
    for (std::int32_t r = 0; r < g_TalkMenus[TalkMenuId::kList].count; ++r) {
        const char first = MenuRowText(TalkMenuId::kList, r)[0];
        EXPECT_FALSE(first >= 'a' && first <= 'z') << MenuRowText(TalkMenuId::kList, r);
    }
}

TEST_F(TalkMenus, HoldingDownMovesOnceThenAfterTenFramesThenEveryFourWrapping) {
    // The menus' sounds reach the sound driver through the world's bank.
    kalv::test::SaveSoundBank(w.files.world, kalv::testkit::TestSoundBank());
    kalv::test::WorldSoundDevice<port_test::RecordingDriver> sound;
    std::vector<SoundRequest>& plays = sound.driver().plays;
    const auto playedOnce = [&](std::int32_t sample) {
        return std::count_if(plays.begin(), plays.end(), [&](const SoundRequest& r) {
                   return r.sample == kSampleBankFirst + static_cast<ResourceId>(sample);
               }) == 1;
    };
    Start();
    g_EffectVolume = 4096;
    Talk();
    std::vector<int> moves;
    std::int32_t last = g_TalkState.highlight;
    for (int frame = 0; frame < 23; ++frame) {
        Frame({MenuKey::kDown});
        if (g_TalkState.highlight != last) moves.push_back(frame);
        last = g_TalkState.highlight;
    }
    EXPECT_EQ(moves, std::vector<int>({0, 10, 14, 18, 22}));
    EXPECT_EQ(g_TalkState.highlight, 0) << "five moves over five rows wrap to the first";
    ASSERT_FALSE(plays.empty());
    EXPECT_EQ(plays.back().sample, kSampleBankFirst + 4);
    EXPECT_EQ(plays.back().left, 2000 * 15) << "1000 x the effect volume 4096 >> 11";
    EXPECT_EQ(RowItem(0, 0).colour, 7);
    EXPECT_EQ(RowItem(0, 4).colour, 5);
    Frame();
    Tap(MenuKey::kUp);
    EXPECT_EQ(g_TalkState.highlight, 4) << "up from the first row goes to the last";
    Tap(MenuKey::kDown);
    // A selection, a step back and closing all the menus each sound sample 7.
    for (const std::int32_t key : {MenuKey::kOk, MenuKey::kLeft, MenuKey::kOk, MenuKey::kCancel}) {
        SCOPED_TRACE(key);
        plays.clear();
        Tap(key);
        EXPECT_TRUE(playedOnce(7));
    }
}

TEST_F(TalkMenus, SayTheWholeSentenceIntoThePlayersBlockAndReopenAtTheTopOnceAnswered) {
    Start();
    Talk();
    Frame({MenuKey::kSmile});
    Frame();
    EXPECT_EQ(PlayerExpression(), 3);
    ChooseAll({"Ask a question", "What", "is your name ?"});
    const Sentence& s = Said();
    EXPECT_EQ(s.sentenceClass, SentenceClass::kQuestion);
    EXPECT_EQ(s.verb, 29);
    EXPECT_EQ(s.speaker, 0);
    EXPECT_EQ(s.listener, kPartner);
    EXPECT_EQ(s.objects[0], kPartner);
    EXPECT_EQ(s.objects[3], 1) << "the partner does not know the player's name";
    EXPECT_EQ(s.tone, 3);
    EXPECT_EQ(g_WorldState, WS_BUSY);
    EXPECT_EQ(TextBoxAt(2)->width, 0) << "the menus are closed while the partner answers";
    // The partner's turn is over: the talk goes on at menu 0, which offers "Say again" now.
    g_WorldState = WS_TALK;
    g_CrewState.characters[kPartner].conversation.linePending = 1;
    Frame();
    EXPECT_EQ(TextBoxAt(2)->width, 0) << "not while a line waits for its answer";
    g_CrewState.characters[kPartner].conversation.linePending = 0;
    Frame();
    EXPECT_EQ(g_TalkState.menu, 0);
    EXPECT_EQ(g_TalkMenus[0].count, 6);
    EXPECT_STREQ(MenuRowText(0, 5), "Say again");
    g_CrewState.characters[kPartner].flags |= CharacterFlag::kNameGiven;
    Choose("Say again");
    EXPECT_EQ(Said().verb, 29);
    EXPECT_EQ(Said().objects[3], 0) << "the partner knows the player's name now";
}

// A talk the player opens with the partner, as a meeting opens it: the menus come up on the
// player's turn, the sentence said through them is heard and answered by the partner, and once
// the answer has been shown the menus are back at menu 0.
TEST_F(TalkMenus, ThePartnerHearsTheSentenceAndAnswersBeforeTheMenusReopen) {
    // Without the crew member who would otherwise engage the partner first.
    w.characters.characters[7].active = 0;
    Start();
    // The partner stands beside the player, in talking distance.
    Character& partner = g_CrewState.characters[kPartner];
    partner.position.Set(4600, 600, kStartCell, 3);
    // As the Talk key opens it with the crew member ahead.
    g_WorldState = WS_TALK;
    ASSERT_EQ(StartPlayerTalk(0, kPartner), 1);
    Frame();
    ASSERT_EQ(g_WorldState, WS_TALK);
    ASSERT_EQ(g_TalkState.menu, 0);
    ChooseAll({"Ask a question", "Where", "am I?"});
    ASSERT_EQ(g_WorldState, WS_BUSY);
    EXPECT_EQ(partner.conversation.heard, 1) << "the partner hears the player's line";
    // The partner answers on its turn with where the player stands; the menus wait for the
    // answer to be shown.
    int frames = 0;
    for (; frames < 600 && !(g_WorldState == WS_TALK && TextBoxAt(2)->width != 0); ++frames)
        Frame();
    ASSERT_LT(frames, 600) << "the menus did not come back";
    const Sentence& answer = partner.conversation.sentence;
    EXPECT_EQ(answer.sentenceClass, SentenceClass::kStatement);
    EXPECT_EQ(answer.verb, 30);
    EXPECT_EQ(answer.speaker, kPartner);
    EXPECT_EQ(answer.listener, 0);
    EXPECT_EQ(answer.objects[0], 0x8000 | kStartLocation);
    EXPECT_EQ(partner.conversation.linePending, 0);
    EXPECT_EQ(g_TalkState.menu, 0);
    EXPECT_EQ(g_TalkState.highlight, 0);
    EXPECT_STREQ(MenuRowText(0, 5), "Say again");
}

// A line said to the player as the player opens a talk (a story's, on the talk's start): the
// menus wait for it, it shows in its speaker's balloon from its first frame until it closes,
// and then the menus come up.
TEST_F(TalkMenus, ALineSaidAsThePlayerOpensTheTalkShowsBeforeTheMenus) {
    w.characters.characters[7].active = 0;
    w.story = kalv::testkit::AssembleScripts(R"(
script ask on character 0 when EV_TALK_START runs 1 armed
  cond param 2 == char 5
  sayline char 5, text "I need the kit from the sickbay."
end
)");
    ASSERT_EQ(w.story.error, "") << "line " << w.story.errorLine;
    Start();
    g_CrewState.characters[kPartner].position.Set(4600, 600, kStartCell, 3);
    g_WorldState = WS_TALK;
    ASSERT_EQ(StartPlayerTalk(0, kPartner), 1);
    const ConversationBlock& partner = g_CrewState.characters[kPartner].conversation;
    std::string text;
    int shown = 0, hidden = 0, withMenus = 0, frame = 0;
    for (; frame < 600; ++frame) {
        Frame();
        SpeechView view;
        if (partner.speechSlot != kNoSpeechSlot && ViewSpeech(partner.speechSlot, view)) {
            text = view.whole;
            std::replace(text.begin(), text.end(), '\n', ' ');
            ++(view.shown && GlyphsInBox(view.box) > 0 ? shown : hidden);
            withMenus += TextBoxAt(2)->width != 0 ? 1 : 0;
        } else if (shown + hidden > 0 && TextBoxAt(2)->width != 0) {
            break;
        }
    }
    EXPECT_EQ(text, "I need the kit from the sickbay.");
    EXPECT_GT(shown, kSpeechLinger) << "typed out and lingering on the screen";
    EXPECT_EQ(hidden, 0) << "a frame of the line without its balloon on the screen";
    EXPECT_EQ(withMenus, 0) << "the menus wait for the line";
    EXPECT_LT(frame, 600) << "the menus did not come up after the line";
    EXPECT_EQ(g_WorldState, WS_TALK);
}

// The keys move the expression as their names say: "Smile (Happy)" up to the happiest (4),
// "Frown (Sad)" down to the saddest (0), from 2 at the start.
TEST_F(TalkMenus, SmileMakesTheFaceHappierAndFrownSadder) {
    const auto action = [](const char* name) {
        for (std::int32_t a = 0; a < kKeyBindingCount; ++a)
            if (std::string(kKeyBindingNames[a]) == name) return a;
        return -1;
    };
    const std::int32_t smile = action("Smile (Happy)"), frown = action("Frown (Sad)");
    ASSERT_GE(smile, 0);
    ASSERT_GE(frown, 0);
    Start();
    Talk();
    // Each key pressed through its binding, as the game processor's input handler presses it.
    const auto press = [&](std::int32_t a) {
        g_Pad.raw = 0;
        ASSERT_TRUE(PressBoundKey(static_cast<std::uint32_t>(g_KeyBindings[a])));
        w.Tick();
        ASSERT_TRUE(ReleaseBoundKey(static_cast<std::uint32_t>(g_KeyBindings[a])));
        w.Tick();
    };
    const struct {
        std::int32_t key;
        std::int32_t expression;
    } steps[] = {{smile, 3}, {smile, 4}, {smile, 4}, {frown, 3}, {frown, 2},
                 {frown, 1}, {frown, 0}, {frown, 0}, {smile, 1}};
    ASSERT_EQ(PlayerExpression(), 2);
    for (const auto& step : steps) {
        press(step.key);
        EXPECT_EQ(PlayerExpression(), step.expression) << kKeyBindingNames[step.key];
    }
}

TEST_F(TalkMenus, WhereIsSaysTheVerbOfThePersonTheRoomOrTheItem) {
    Start();
    struct Case {
        std::vector<const char*> path;
        std::uint16_t verb;
        std::uint16_t object;
        std::uint8_t grade;
    } cases[] = {
        {{"Person from list", "Medical", LabelText(6)}, 26, 6, 0},
        {{"Room from list", "Station"}, 27, 0x8000 | 176, 0},
        {{"Item from list", "Tool"}, 25, 0x4000 | kTool, 5},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.verb);
        Talk();
        ChooseAll({"Ask a question", "Where", "is ___ located ?"});
        EXPECT_EQ(Message(), "where is ___ located ?");
        for (const char* step : c.path) {
            if (std::string(step) == "Station" || std::string(step) == "Tool") {
                Choose(step);
                Choose(MenuRowText(TalkMenuId::kList, 0));
            } else {
                Choose(step);
            }
        }
        EXPECT_EQ(Said().verb, c.verb);
        EXPECT_EQ(Said().objects[0], c.object);
        EXPECT_EQ(Said().grade, c.grade);
        g_WorldState = WS_TALK;
    }
}

// The message line fills each gap with its own label: "you" chosen for the first gap of "Do"
// must not take the place of the item still to be asked.
TEST_F(TalkMenus, TheMessageLineFillsEachGapWithItsOwnLabel) {
    Start();
    Talk();
    ChooseAll({"Ask a question", "Do", "you have ... ?"});
    EXPECT_EQ(g_TalkState.gapCount, 1) << "You, the only first source, chosen at once";
    char line[128];
    ComposeMessage(line, sizeof line);
    EXPECT_STREQ(line, "Do you have ___ ?");
    Choose("Tool");
    Choose(MenuRowText(TalkMenuId::kList, 0));
    EXPECT_EQ(Said().verb, 80);
    EXPECT_EQ(Said().objects[0], kPartner);
    EXPECT_EQ(Said().objects[1], 0x4000 | kTool);
}

TEST_F(TalkMenus, AGapWithOneSourceSkipsTheSourceMenuAndThisRoomNeedsALocation) {
    Start();
    Talk();
    // "am I?" asks only for this room, even outside any Location.
    ChooseAll({"Ask a question", "Where", "am I?"});
    EXPECT_EQ(Said().verb, 30);
    EXPECT_EQ(Said().objects[0], 0x8000 | kStartLocation);
    // "do you call ___ ?" offers this room only where the player stands in a Location.
    for (const std::int32_t cell : {kStartCell, 16}) {
        SCOPED_TRACE(cell);
        g_CrewState.characters[0].position.cell = static_cast<std::uint16_t>(cell);
        g_CurrentCell = cell; // the frame keeps the player's cell where the view stands
        g_WorldState = WS_TALK;
        Talk();
        ChooseAll({"Ask a question", "What", "do you call ___ ?"});
        EXPECT_EQ(g_TalkState.menu, TalkMenuId::kSource);
        EXPECT_EQ(RowOf("This room") >= 0, cell == kStartCell) << Rows();
        Tap(MenuKey::kCancel);
    }
}

TEST_F(TalkMenus, TakeAsksItsSecondGapOnlyAfterTheFirstAndGoingBackKeepsThePattern) {
    Start();
    Talk();
    ChooseAll({"Give a command", "Take ___ to ___"});
    EXPECT_EQ(Rows(), "Inventory|Item from list");
    Choose("Inventory");
    Choose(MenuRowText(TalkMenuId::kList, 0));
    EXPECT_EQ(g_TalkState.menu, TalkMenuId::kGroups) << "the only second source, chosen at once";
    EXPECT_EQ(g_TalkState.gapCount, 1);
    Tap(MenuKey::kLeft);
    EXPECT_EQ(g_TalkState.gapCount, 0) << "back at the first gap's list";
    EXPECT_EQ(g_TalkState.menu, TalkMenuId::kList);
    ASSERT_EQ(g_TalkState.patternDepth, 1);
    EXPECT_EQ(g_TalkState.patterns[0].second, 0);
    Choose(MenuRowText(TalkMenuId::kList, 1));
    EXPECT_EQ(g_TalkState.menu, TalkMenuId::kGroups);
    Choose("Medical");
    Choose(LabelText(6));
    EXPECT_EQ(Said().verb, 40);
    EXPECT_EQ(Said().objects[0], 0x4000 | kDetector) << "the held detector, told by its kind";
    EXPECT_EQ(Said().objects[1], 6);
    EXPECT_EQ(Said().grade, 7) << "an item from the inventory";
}

TEST_F(TalkMenus, UseIsSaidAtOnceOrAsksOnWhatByTheKindsUseOnFlags) {
    Start();
    Talk();
    ChooseAll({"Give a command", "Use ___", "Item from list", "Tool"});
    Choose(MenuRowText(TalkMenuId::kList, 0));
    EXPECT_EQ(g_WorldState, WS_BUSY) << "a tool is used on nothing";
    EXPECT_EQ(Said().verb, 43);
    EXPECT_EQ(Said().objects[0], 0x4000 | kTool);
    g_WorldState = WS_TALK;
    Talk();
    ChooseAll({"Give a command", "Use ___", "Item from list", "Detector"});
    Choose(MenuRowText(TalkMenuId::kList, 0));
    EXPECT_EQ(g_TalkState.menu, TalkMenuId::kSource);
    EXPECT_EQ(Rows(), "Machine from list|Item from list|Item in Room");
    EXPECT_EQ(Message(), "Use ___ on ___");
    Choose("Item from list");
    Choose("Tool");
    Choose(MenuRowText(TalkMenuId::kList, 0));
    EXPECT_EQ(Said().verb, 44) << "used on something";
    EXPECT_EQ(Said().objects[1], 0x4000 | kTool);
}

TEST_F(TalkMenus, AnEmptyOnlySourceGoesBackWithANoteAndStatusClassSixHasNoRows) {
    Start();
    Talk();
    // Nobody of the engineers is known: the only source leads nowhere.
    ChooseAll({"Ask a question", "What", "do you think of ___ ?", "Engineering 1"});
    EXPECT_EQ(g_TalkState.notAvailable, 1);
    EXPECT_EQ(Message(), "Not Available");
    Tap(MenuKey::kDown);
    EXPECT_EQ(g_TalkState.notAvailable, 0) << "the note goes when the highlight moves";
    Tap(MenuKey::kCancel);
    Talk();
    ChooseAll({"Make a statement", "Item", "has a status of ...", "Inventory"});
    Choose(MenuRowText(TalkMenuId::kList,
                       RowOf(MenuRowText(TalkMenuId::kList, 0), TalkMenuId::kList)));
    EXPECT_EQ(g_TalkMenus[TalkMenuId::kItemStatus].count, 0) << "status class 6";
    EXPECT_EQ(g_TalkState.notAvailable, 1);
    // A line wider than 210 pixels gets the short note.
    Tap(MenuKey::kCancel);
    Talk();
    ChooseAll({"Ask a question", "Does", "___ have access to ___ ?", "Person from list"});
    g_TalkState.wordCount = 0;
    PushMessageWords("a line of words long enough to be wider than two hundred and ten pixels");
    ShowNotAvailable();
    EXPECT_STREQ(g_TalkState.words[g_TalkState.wordCount - 1].text, "N/A");
}

} // namespace
} // namespace world_test
