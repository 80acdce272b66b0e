// The demo story on the demo CD: SCRIPT.OUT loads with its scripts and routines on their lists,
// the blank pair holds the routines only, and the story clock opens the Airlock after 20 game
// seconds. A new game with the story, ticked headless through the world's tick: Chief Jurell
// welcomes the player at the start and passes his topics on, the doctor knows where Gunny lies,
// and Gunny's part ends the game after the computer's lines have been shown.
#include <cctype>
#include <iterator>
#include <string>
#include <vector>

#include "crew/activities.h"
#include "crew/character.h"
#include "crew/encounters.h"
#include "crew/knowledge.h"
#include "crew/script_events.h"
#include "crew/script_machine.h"
#include "crew/talk_menu.h"
#include "crew/talk_menus.h"
#include "crew/understanding.h"
#include "demo_world.h"
#include "plat/testing/clock.h"
#include "port/game_random.h"
#include "port/geometry_unit.h"
#include "port/graphics_glue.h"
#include "support/shown_lines.h"
#include "testkit/demo/demo_crew.h"
#include "world/game_clock.h"
#include "world/items.h"
#include "world/locations.h"
#include "world/new_game_tables.h"
#include "world/position.h"
#include "world/station_systems.h"
#include "world/transdeck.h"
#include "world/walking.h"
#include "world/world_driver.h"
#include "world/world_objects.h"
#include "world/world_pending.h"
#include "world/world_setup.h"
#include "world/world_state.h"

namespace demo_test {
namespace {

constexpr std::int32_t kAirlock = 181;

std::int32_t Length(const ScriptTrigger* head) {
    std::int32_t n = 0;
    for (; head != nullptr && n < 1000; head = head->next)
        ++n;
    return n;
}

class DemoStory : public NumberedDemo {
protected:
    ~DemoStory() override { ReleaseScriptFile(); }
};

TEST_F(DemoStory, TheStoryLoadsWithItsRoutinesAndOpensTheAirlockAfterTwentySeconds) {
    for (ItemKind& k : g_ItemKinds)
        k.scripts = nullptr;
    ASSERT_EQ(LoadScriptFile(), 1);
    EXPECT_EQ(w.Errors(), "");
    EXPECT_EQ(Length(GlobalScripts()), 4);
    EXPECT_EQ(Length(g_ItemKinds[212].scripts), 2);
    EXPECT_EQ(Length(g_Locations[176].scripts), 2);
    EXPECT_EQ(Length(g_DutyRoutines), 23);
    EXPECT_EQ(Length(g_LeisureRoutines), 10);

    const std::uint8_t flags = g_Locations[kAirlock].flags;
    g_Locations[kAirlock].flags = LocationFlag::kLocked;
    FireScriptWords(25, nullptr);
    StepScripts();
    for (int second = 1; second <= 20; ++second) {
        EXPECT_TRUE(g_Locations[kAirlock].flags & LocationFlag::kLocked) << second;
        FireScriptWords(26, nullptr);
        for (int frame = 0; frame < 30; ++frame)
            StepScripts();
    }
    EXPECT_FALSE(g_Locations[kAirlock].flags & LocationFlag::kLocked);
    EXPECT_TRUE(g_Locations[kAirlock].flags & LocationFlag::kKnown);
    g_Locations[kAirlock].flags = flags;
}

TEST_F(DemoStory, TheBlankPairHoldsTheRoutinesOnly) {
    std::vector<ResourceId> list(std::begin(ResourceIdList), std::end(ResourceIdList));
    list[101] = 0x460001;
    list[102] = 0x460002;
    Qeb_RSRC::ReleaseAll();
    Qeb_RSRC::Shutdown();
    Qeb_RSRC::InstallResourceList(list.data());
    Qeb_RSRC::InitialiseResourceList();
    ASSERT_EQ(LoadScriptFile(), 1);
    EXPECT_EQ(w.Errors(), "");
    EXPECT_EQ(GlobalScripts(), nullptr);
    EXPECT_EQ(Length(g_DutyRoutines), 23);
    EXPECT_EQ(Length(g_LeisureRoutines), 10);
    Qeb_RSRC::InstallResourceList(nullptr);
}

using kalv::test::ShownLine;

constexpr std::int32_t kJurell = 3, kAzirra = 4, kGunny = 14, kKit = 158;
constexpr std::int32_t kDockingBay = 16; // the cell
// The bay's west place, where the chief is put to welcome the player.
constexpr std::int32_t kWestPlaceX = 1100, kWestPlaceY = 10900;
// Where Gunny lies: deck 3, Quarters D's cell.
constexpr std::int32_t kGunnysPlace = 3 << 8 | 24;
constexpr std::int32_t kSecondsToEnd = 600;

// A new game on the demo set with the story's scripts, started as the game starts one and ticked
// through the world's tick (the crew, their talks and the speech display), with the lines shown
// noted by frame.
class DemoStoryGame : public NumberedDemo {
protected:
    ~DemoStoryGame() override {
        if (m_started) StopWorld();
        ResetGameClock();
        g_StartOverride = StartPositionOverride();
        g_EndingNumber = 0;
    }

    void StartGame() {
        if (m_started) StopWorld();
        g_SaveBufferSection = -1;
        // Each game starts the station systems as the program's start does.
        ResetProgramRunForTest();
        StartWorld();
        m_started = true;
        frame = 0;
        lines.clear();
        m_shown = kalv::test::ShownLines();
    }
    void Tick() {
        WorldTick();
        m_shown.Note(++frame, lines);
    }
    // Ticks until the condition holds, for at most `limit` frames; whether it held.
    template <class Condition> bool TickUntil(Condition done, int limit) {
        for (int n = 0; n < limit && !done(); ++n)
            Tick();
        return done();
    }
    // The lines one speaker said, as "<listener>: <text>".
    std::vector<std::string> LinesOf(std::int32_t speaker) const {
        std::vector<std::string> said;
        for (const ShownLine& line : lines)
            if (line.speaker == speaker)
                said.push_back(std::to_string(line.listener) + ": " + line.text);
        return said;
    }
    // The player is free again once out of every talk and walking.
    static bool PlayerFree() {
        return !Ch(kPlayerCharacter).conversation.inTalk && g_WorldState == WS_WALK;
    }
    // Ticks through the welcome at the start: the talk opens at once, and ends in time with the
    // chief's script lines over.
    void PassTheWelcome() {
        ASSERT_TRUE(TickUntil([] { return !PlayerFree(); }, 30));
        ASSERT_TRUE(
            TickUntil([] { return PlayerFree() && !Ch(kJurell).conversation.scriptLine; }, 1500));
    }
    static Character& Ch(std::int32_t i) { return g_CrewState.characters[i]; }

    int frame = 0;
    std::vector<ShownLine> lines;
    plat::testing::VirtualClock clock;

private:
    kalv::test::ShownLines m_shown;
    bool m_started = false;
};

// At the start in the Docking Bay, Chief Jurell is put at the bay's west place, to the side of
// the player and of the ways out, and welcomes the medic; the talk holds the player until its
// last line has been shown, and then his routine takes him out of the bay to work. A start
// elsewhere has no welcome and leaves him to his day.
TEST_F(DemoStoryGame, ChiefJurellWelcomesTheMedicInTheDockingBay) {
    StartGame();
    Character& jurell = Ch(kJurell);
    Character& player = Ch(kPlayerCharacter);
    ASSERT_TRUE(TickUntil([] { return !PlayerFree(); }, 30));
    EXPECT_EQ(player.position.cell, kDockingBay);
    EXPECT_EQ(jurell.position.cell, kDockingBay);
    EXPECT_EQ(jurell.position.x, kWestPlaceX);
    EXPECT_EQ(jurell.position.y, kWestPlaceY);
    EXPECT_TRUE(IsPositionNear(jurell.position, player.position, kEncounterDistance, 0))
        << "the welcome is their meeting";
    EXPECT_EQ(player.conversation.partner, kJurell);
    const int talkFrom = frame;
    ASSERT_TRUE(TickUntil(PlayerFree, 1500));
    const int held = frame - talkFrom;
    EXPECT_EQ(LinesOf(kJurell),
              (std::vector<std::string>{
                  "0: Welcome aboard, Medic. I am Chief Jurell.",
                  "0: Engineer Bor Gunny has been taken ill. He is lying in Quarters D.",
                  "0: Go through the cargo door ahead and see to him, please."}));
    EXPECT_EQ(lines.size(), 3u);
    EXPECT_TRUE(jurell.flags & CharacterFlag::kNameKnown) << "he named himself";
    // Short enough that a player who waits a moment is not held for long.
    EXPECT_LT(held, 600) << "frames";
    EXPECT_TRUE(TickUntil([&] { return jurell.position.cell != kDockingBay; }, 1200))
        << "the chief stays in the bay";

    // Started in Quarters D, the player is not welcomed.
    g_StartOverride = {1, 3, 25, 2000, 13700};
    StartGame();
    TickUntil([] { return false; }, 600);
    EXPECT_EQ(Ch(kPlayerCharacter).position.cell, 24);
    EXPECT_EQ(LinesOf(kJurell), std::vector<std::string>{});
    EXPECT_NE(jurell.position.cell, kDockingBay);
}

// After the welcome the chief walks out of the bay past the medic. The welcome was their meeting,
// so he does not greet them again on his way, whatever the game's random numbers (which drawn
// particles and the figures' idle choices also draw from) hold for a new meeting's chances.
TEST_F(DemoStoryGame, TheChiefDoesNotGreetTheMedicAgainAsHeLeavesTheBay) {
    for (const int draws : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}) {
        SCOPED_TRACE(draws);
        StartGame();
        for (int n = 0; n < draws; ++n)
            GameRand();
        ASSERT_NO_FATAL_FAILURE(PassTheWelcome());
        const Character& jurell = Ch(kJurell);
        ASSERT_TRUE(TickUntil([&] { return jurell.position.cell != kDockingBay; }, 1200));
        // A greeting in passing would be shown by now.
        TickUntil([] { return false; }, 60);
        EXPECT_EQ(LinesOf(kJurell).size(), 3u) << LinesOf(kJurell).back();
    }
}

// Chief Jurell knows the topics "Medic coming" (0) and "Teamwork" (1) from the start and passes
// them on as he talks; the doctor is given the fact of where Gunny lies, and a question to her
// about him is answered from it with confidence.
TEST_F(DemoStoryGame, JurellPassesHisTopicsOnAndTheDoctorKnowsWhereGunnyLies) {
    StartGame();
    ASSERT_NO_FATAL_FAILURE(PassTheWelcome());
    Character& jurell = Ch(kJurell);
    Character& azirra = Ch(kAzirra);
    for (const std::int32_t topic : {0, 1}) {
        EXPECT_EQ(TestTopicBit(kJurell, topic), 1) << topic;
        EXPECT_EQ(TestTopicBit(kAzirra, topic), 0) << topic;
    }
    FactAnswer answer;
    ASSERT_EQ(QueryFact(azirra, kFactPersonAt, kGunny, 0, answer, kQueryDerive) & 0xFF, 1);
    EXPECT_EQ(answer.value, kGunnysPlace);
    EXPECT_GE(answer.confidence, 250);

    // The doctor is put beside the chief, and they talk, a talk after another, until she knows
    // both his topics. They talk out of the medic's sight, once he has left the bay: beside the
    // medic, the doctor would turn to greet the newcomer first.
    ASSERT_TRUE(TickUntil([&] { return jurell.position.cell != kDockingBay; }, 1200));
    const auto knowsBoth = [] {
        return TestTopicBit(kAzirra, 0) == 1 && TestTopicBit(kAzirra, 1) == 1;
    };
    int talks = 0;
    for (; talks < 40 && !knowsBoth(); ++talks) {
        // Either may be talking with someone else met on the way: that talk ends first.
        ASSERT_TRUE(TickUntil(
            [&] { return !jurell.conversation.inTalk && !azirra.conversation.inTalk; }, 3000))
            << talks;
        PlaceCharacter(azirra, jurell.position, -1);
        ASSERT_EQ(StartTalk(jurell, azirra, 1, 0), 1);
        ASSERT_TRUE(TickUntil([&] { return !jurell.conversation.inTalk; }, 3000)) << talks;
    }
    EXPECT_TRUE(knowsBoth()) << "after " << talks << " talks";
}

// Gunny's part: weak and lying down from the start; a talk the player opens with him makes the
// First Aid kit known; picking it up, the station's computer warns; the kit given to him ends the
// game into ending 1 once the computer's closing line has been shown, while without it the story
// clock ends it into ending 2 after 10 game minutes.
TEST_F(DemoStoryGame, GunnyAsksForTheKitAndItsGiftOrTheClockEndsTheGame) {
    Character& gunny = Ch(kGunny);
    const auto fire = [](std::int32_t event, std::initializer_list<TaggedValue> values) {
        FireScriptEvent(g_CrewState, event, values.begin(),
                        static_cast<std::int32_t>(values.size()));
    };
    const std::string warning = "Attention. The vitals of Engineer Gunny are falling.";
    const std::string closing = "Engineer Gunny is stable. Welcome aboard, medic.";
    for (const bool given : {true, false}) {
        SCOPED_TRACE(given ? "the kit given" : "no kit");
        StartGame();
        ASSERT_NO_FATAL_FAILURE(PassTheWelcome());
        EXPECT_EQ(gunny.condition, 1);
        EXPECT_EQ(g_ItemKinds[kKit].known, 0);
        fire(kEventTalkStart, {{TaggedKind::kCharacter, kPlayerCharacter},
                               {TaggedKind::kLocation, 199},
                               {TaggedKind::kCharacter, kGunny}});
        Tick();
        EXPECT_EQ(g_ItemKinds[kKit].known, 1);
        if (given) {
            fire(kEventItemTaken, {{TaggedKind::kItem, kKit},
                                   {TaggedKind::kLocation, 65},
                                   {TaggedKind::kCharacter, kPlayerCharacter}});
            ASSERT_TRUE(TickUntil([&] { return !LinesOf(kStationComputer).empty(); }, 300));
            fire(kEventItemGiven, {{TaggedKind::kItem, kKit},
                                   {TaggedKind::kLocation, 199},
                                   {TaggedKind::kCharacter, kGunny},
                                   {TaggedKind::kCharacter, kPlayerCharacter},
                                   {TaggedKind::kItem, 60}});
            ASSERT_TRUE(TickUntil([] { return g_EndingNumber != 0; }, 1500));
            EXPECT_EQ(g_EndingNumber, 1);
            EXPECT_EQ(gunny.condition, 0);
            // The computer's two lines, to itself; the closing one was shown whole before the
            // game ended, its box closed.
            EXPECT_EQ(LinesOf(kStationComputer),
                      (std::vector<std::string>{"1: " + warning, "1: " + closing}));
            SpeechView view;
            for (std::int32_t slot = 0; slot < kSpeechSlots; ++slot)
                EXPECT_FALSE(ViewSpeech(slot, view)) << "a line still shows: " << view.whole;
            g_EndingNumber = 0;
        }
        const int clockEnds = kSecondsToEnd * static_cast<int>(kFramesPerSecond);
        TickUntil([] { return g_EndingNumber != 0; }, clockEnds - kFramesPerSecond - frame);
        EXPECT_EQ(g_EndingNumber, 0);
        TickUntil([] { return g_EndingNumber != 0; }, 2 * kFramesPerSecond);
        EXPECT_EQ(g_EndingNumber, given ? 0 : 2);
    }
}

// The inventory as the medic meets it on the demo set: each held item's second row says what it
// is for (the clock is used, the First Aid kit used on someone, the printout read), and Examine
// on the clock or on the kit makes the station's computer say its line.
TEST_F(DemoStoryGame, TheInventoryNamesEachItemsUseAndExaminesTheClockAndTheKit) {
    constexpr std::int32_t kClockHeld = 142, kKitLying = 132, kPrintoutLying = 139;
    struct Case {
        std::int32_t instance;
        const char* useRow;
        const char* examined; // a part of the computer's line, or none
    } const cases[] = {
        {kClockHeld, "Use", "That clock keeps station time"},
        {kKitLying, "Use on", "That First Aid kit is what Engineer Gunny needs"},
        {kPrintoutLying, "Read", nullptr},
    };
    StartGame();
    ASSERT_NO_FATAL_FAILURE(PassTheWelcome());
    for (const std::int32_t instance : {kKitLying, kPrintoutLying})
        ASSERT_EQ(MoveItemInstance(instance, kPlayerCharacter, 0, 0, 0, 0), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.useRow);
        ASSERT_TRUE(TickUntil(PlayerFree, 1500));
        g_WorldState = WS_INVENTORY;
        OpenInventoryMenu();
        ASSERT_EQ(g_TalkState.menu, TalkMenuId::kList);
        std::string name = ItemKindName(g_ItemInstances[c.instance].Kind());
        name[0] = static_cast<char>(std::toupper(name[0]));
        std::int32_t row = 0;
        while (row < g_TalkMenus[TalkMenuId::kList].count &&
               MenuRowText(TalkMenuId::kList, row) != name)
            ++row;
        ASSERT_LT(row, g_TalkMenus[TalkMenuId::kList].count) << name << " is not held";
        g_TalkState.highlight = row;
        PreviewHighlighted();
        EXPECT_STREQ(MenuRowText(TalkMenuId::kHeldItem, 1), c.useRow);
        if (c.examined == nullptr) {
            CloseTalkMenus();
            continue;
        }
        ApplyMenuChoice(row);
        ASSERT_EQ(g_TalkState.menu, TalkMenuId::kHeldItem);
        const std::size_t before = LinesOf(kStationComputer).size();
        ApplyMenuChoice(0); // Examine
        ASSERT_TRUE(TickUntil([&] { return LinesOf(kStationComputer).size() > before; }, 300));
        EXPECT_NE(LinesOf(kStationComputer).back().find(c.examined), std::string::npos)
            << LinesOf(kStationComputer).back();
    }
}

// Geodome 2's comms relay (machine 95, kind 94) is down from the start, its job item on the floor
// of the terminal room where its repair is worked. Engineer Rhodey, who lives and works in that
// room and lies there at the start, obeys the player's order to fix it: he gets up, walks to the relay's place on the room's east side
// and works it until it is whole, the station takes it back (its output returns) and its job
// item goes.
TEST_F(DemoStoryGame, RhodeyOrderedToFixTheCommsRelayWorksItBackUp) {
    constexpr std::int32_t kRhodey = 40, kRelay = 95, kRelayKind = 94, kTerminalRoom = 58;
    constexpr std::int32_t kRelayJobItem = 240 + kRelayKind;
    constexpr std::uint16_t kRelayFloor = 5 << 8 | kTerminalRoom;
    constexpr int kSeconds = static_cast<int>(kFramesPerSecond);
    g_StartOverride = {1, 5, kTerminalRoom + 1, -333, 10500};
    StartGame();
    TickUntil([] { return false; }, 5 * kSeconds);
    const Character& rhodey = Ch(kRhodey);
    ASSERT_EQ(rhodey.position.deck, 5);
    EXPECT_EQ(rhodey.position.cell, kTerminalRoom);
    EXPECT_EQ(MachineOutput(kRelay), 0);
    EXPECT_FALSE(MachineInPlace(kRelay));
    const ItemInstance& jobItem = g_ItemInstances[kRelayJobItem];
    EXPECT_EQ(jobItem.Holder(), kRelayFloor) << "the job item lies in the room";

    Sentence order;
    order.sentenceClass = SentenceClass::kCommand;
    order.verb = 14;
    order.speaker = kPlayerCharacter;
    order.listener = kRhodey;
    order.objects[0] = 0x4000 | kRelayKind;
    ASSERT_EQ(UnderstandCommand(Ch(kRhodey), order, 0), 1);
    EXPECT_NE(order.objects[0], kNoActivity) << "the order became an Activity";
    EXPECT_TRUE(TickUntil([] { return MachineOutput(kRelay) > 0; }, 120 * kSeconds))
        << "condition " << MachineCondition(kRelay) << " at " << rhodey.position.x << ", "
        << rhodey.position.y;
    EXPECT_EQ(MachineCondition(kRelay), 100);
    EXPECT_EQ(rhodey.position.cell, kTerminalRoom);
    EXPECT_GT(rhodey.position.x, 1000) << "at the room's east place";
    // The station announces it up at the end of its cycle of 40 frames.
    EXPECT_TRUE(TickUntil([&] { return jobItem.Holder() != kRelayFloor; }, 40))
        << "the job item is gone";
}

// Sergeant Jigrette lives in Launch Control on deck 2 and her duty begins with the new game: she
// rides the lift down in the first game seconds, while the chief still welcomes the medic, comes
// out at the Dock's East Lift (the station of shaft 1) and walks on to Dock Control.
TEST_F(DemoStoryGame, JigretteRidesTheLiftToTheDockWhileTheChiefWelcomesTheMedic) {
    constexpr std::int32_t kJigrette = 23, kDockControl = 20; // the cell
    constexpr int kSeconds = static_cast<int>(kFramesPerSecond);
    StartGame();
    const Character& jigrette = Ch(kJigrette);
    ASSERT_EQ(jigrette.position.deck, 2);
    ASSERT_TRUE(TickUntil([] { return !PlayerFree(); }, 30));
    ASSERT_TRUE(TickUntil([&] { return jigrette.position.deck == 3; }, 15 * kSeconds));
    EXPECT_EQ(jigrette.position.cell, StationCell(3, 1));
    EXPECT_FALSE(PlayerFree()) << "the welcome is over before she comes";
    EXPECT_TRUE(TickUntil([&] { return jigrette.position.cell == kDockControl; }, 60 * kSeconds))
        << "cell " << jigrette.position.cell;
    // Nobody rides a lift for the rest of the story's ten game minutes.
    const auto decks = [] {
        std::vector<int> deck;
        for (const demo_crew::DemoCrewMember& m : demo_crew::kDemoCrew)
            deck.push_back(Ch(m.index).position.deck);
        return deck;
    };
    const std::vector<int> settled = decks();
    EXPECT_FALSE(TickUntil([&] { return decks() != settled; }, kSecondsToEnd * kSeconds - frame))
        << "at frame " << frame;
}
} // namespace
} // namespace demo_test
