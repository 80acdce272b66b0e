// Saved games of the demo game, played through the world's tick: a play through two rooms with a
// door opened, items dropped and taken and a walker queued at a lift is saved, loaded and saved
// again byte for byte; the same saved game loaded into a fresh game and into one played on
// saves the same bytes; after a load the doors, figures, lift queues and the player are where
// the save left them; damaged saved games change nothing; a game handed over at start-up is
// restored by the next new game; and a second new game in one run starts as the first did.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "crew/character.h"
#include "demo_world.h"
#include "port/pad_words.h"
#include "port/sections.h"
#include "shell/save_panel.h"
#include "support/file_test_support.h"
#include "support/world_checksum.h"
#include "world/camera.h"
#include "world/deck.h"
#include "world/game_clock.h"
#include "world/items.h"
#include "world/locations.h"
#include "world/new_game_tables.h"
#include "world/player_motion.h"
#include "world/save_stream.h"
#include "world/saved_game.h"
#include "world/transdeck.h"
#include "world/walking.h"
#include "world/world_driver.h"
#include "world/world_pending.h"
#include "world/world_setup.h"
#include "world/world_state.h"

namespace demo_test::saved_games {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The pad bits of the default controls.
constexpr std::uint32_t kUpBits = 0x1000;
constexpr std::uint32_t kOpenDoorBits = 0x8;
constexpr std::uint32_t kLeftBits = 0x8000;
// The start in Quarters D, the doctor and the Location of Launch Control.
constexpr std::int32_t kQuartersD = 24;
constexpr std::int32_t kDoctor = 4;
constexpr std::int32_t kLaunchControl = 200;

// A saved game and where its sections start (the first at 260).
struct SavedGame {
    Bytes bytes;
    std::array<std::size_t, kSaveSections> starts{};
};

class DemoSavedGame : public NumberedDemo {
protected:
    ~DemoSavedGame() override {
        if (m_started) StopWorld();
        g_Pad = PadWords();
        g_StartOverride = StartPositionOverride();
        g_GameLoaded = 0;
        FreeSaveBuffer();
        g_EndingNumber = 0;
        ResetGameClock();
    }

    void StartGame() {
        if (m_started) StopWorld();
        g_SaveBufferSection = -1;
        // Quarters D: no welcome holds the player there.
        g_StartOverride = {1, 3, kQuartersD + 1, 2000, 13700};
        StartWorld();
        m_started = true;
    }
    static void Tick(int n = 1) {
        for (int i = 0; i < n; ++i)
            WorldTick();
    }
    // The pad bits held for the ticks, then let go for a tick.
    static void Hold(std::uint32_t bits, int ticks) {
        g_Pad.raw = bits;
        Tick(ticks);
        g_Pad.raw = 0;
        Tick();
    }
    static Character& Player() { return g_CrewState.characters[kPlayerCharacter]; }
    static bool PlayerFree() { return !Player().conversation.inTalk && g_WorldState == WS_WALK; }

    // The play: from Quarters D about and out through its door into the passage beyond, the
    // clock dropped there and an item near taken, and the doctor sent to Launch Control while
    // every lift is held, until she queues at one.
    void Play() {
        Tick(30);
        Hold(kLeftBits, 30);
        Hold(kUpBits, 50);
        g_Pad.raw = kOpenDoorBits;
        Tick(3);
        g_Pad.raw = 0;
        Tick(30);
        Hold(kUpBits, 50);
        ASSERT_NE(Player().position.cell, kQuartersD) << "the play walked nowhere";
        ItemList held;
        ListCharacterItems(Player(), held);
        ASSERT_GT(held.count, 0) << "the player starts with the clock";
        const std::int32_t clock = held.entries[0];
        ASSERT_EQ(DropItem(Player(), clock), 1);
        ItemList near;
        ListItemsNear(Player().position, near);
        for (std::int32_t i = 0; i < near.count; ++i)
            if (near.entries[i] != clock && TakeItem(Player(), near.entries[i]) == 1) break;
        // The doctor is sent to Launch Control while every lift is held.
        for (auto& deck : g_StationHolds)
            for (std::int32_t& hold : deck)
                hold = 30000;
        WalkToPlace(g_CrewState.characters[kDoctor], 2, g_Locations[kLaunchControl].place, -1, -1);
        ASSERT_TRUE(TickUntil([] { return QueuedWalkers() > 0; }, 3000))
            << "no walker queued at a lift";
        Tick(5);
    }
    template <class Condition> static bool TickUntil(Condition done, int limit) {
        for (int n = 0; n < limit && !done(); ++n)
            Tick();
        return done();
    }
    static std::int32_t QueuedWalkers() {
        std::int32_t n = 0;
        for (const Character& ch : g_CrewState.characters)
            n += (ch.walker.flags & WalkerFlag::kQueuedAtLift) ? 1 : 0;
        return n;
    }

    // What a save writes, as the game writes it (the world suspended around the stream), and
    // where its sections lie.
    static SavedGame SaveNow() {
        SavedGame saved;
        SuspendWorldForSave();
        std::uint32_t length = 0;
        {
            auto* base = static_cast<std::uint8_t*>(SectionAddress(g_SaveBufferSection));
            g_SaveStream.Open(base, kSaveBufferSize);
            length = WriteSaveSections();
            saved.bytes.assign(base, base + length);
        }
        const kalv::test::SectionPlaces places = kalv::test::PlaceSections();
        saved.starts = places.starts;
        ResumeWorldAfterSave();
        EXPECT_GT(length, 0u);
        EXPECT_EQ(places.end, length);
        return saved;
    }
    // Loads the bytes as the game loads a slot's saved game; whether they were restored.
    static bool LoadNow(const Bytes& bytes) {
        SuspendWorldForSave();
        auto* base = static_cast<std::uint8_t*>(SectionAddress(g_SaveBufferSection));
        std::memcpy(base, bytes.data(), bytes.size());
        const bool restored = ReadSaveSections(base, static_cast<std::uint32_t>(bytes.size()));
        ResumeWorldAfterSave();
        return restored;
    }

    kalv::test::LibraryStreams streams;

private:
    bool m_started = false;
};

// Saved, loaded and saved again, a played game gives the same bytes; so does the same saved game
// loaded into a fresh new game and into one played for 2000 ticks, saved again at once.
TEST_F(DemoSavedGame, SaveLoadAndSaveAgainGiveTheSameBytes) {
    StartGame();
    ASSERT_NO_FATAL_FAILURE(Play());
    const SavedGame first = SaveNow();
    ASSERT_TRUE(LoadNow(first.bytes)) << streams.error.Text();
    EXPECT_TRUE(SaveNow().bytes == first.bytes) << "saved again after its load";

    StartGame();
    ASSERT_TRUE(LoadNow(first.bytes));
    EXPECT_TRUE(SaveNow().bytes == first.bytes) << "loaded into a fresh new game";

    StartGame();
    Tick(2000);
    ASSERT_TRUE(LoadNow(first.bytes));
    EXPECT_TRUE(SaveNow().bytes == first.bytes) << "loaded into a game played for 2000 ticks";
    EXPECT_EQ(streams.error.Text(), "");
}

// After a load: the doors open at the save are open with a fresh 90-frame timer and the others
// closed, the figures in sight show the frame they were at for one frame and then go on, the
// lift queues are counted again from the walkers, the player stands still where it was saved and
// the view is rebuilt.
TEST_F(DemoSavedGame, ALoadPutsDoorsFiguresQueuesAndThePlayerBack) {
    StartGame();
    ASSERT_NO_FATAL_FAILURE(Play());
    // A door of the room kept open, another closed.
    ASSERT_GE(g_DoorCount, 2);
    std::vector<std::uint8_t> open(static_cast<std::size_t>(g_DoorCount), 0);
    for (std::int32_t d = 0; d < g_DoorCount; ++d)
        open[static_cast<std::size_t>(d)] = (g_Doors[d].state & DoorBits::kOpenWanted) ? 1 : 0;
    std::int16_t queues[kTransDecks][kShafts];
    std::memcpy(queues, g_LiftQueues, sizeof queues);
    struct Shown {
        std::int32_t character;
        std::uint8_t sequence, frame;
    };
    std::vector<Shown> shown;
    const SavedGame saved = SaveNow();
    for (std::int32_t i = 0; i < VisibleFigureCount(); ++i) {
        const Character& ch = g_CrewState.characters[VisibleFigure(i)];
        shown.push_back({ch.index, ch.figure.currentSequence, ch.figure.frame});
    }
    const Position at = Player().position;
    const std::int32_t x = g_CameraX, y = g_CameraY;

    // The world moves on: the doors close, the player walks and the queues are forgotten.
    for (auto& deck : g_StationHolds)
        for (std::int32_t& hold : deck)
            hold = 0;
    Hold(kLeftBits, 30);
    Hold(kUpBits, 40);
    Tick(200);
    std::memset(g_LiftQueues, 0, sizeof g_LiftQueues);
    g_ViewSnapRequest = 0;
    // Caught at full speed, the player does not slide on after the load.
    g_PlayerMotion.speed = 32;

    ASSERT_TRUE(LoadNow(saved.bytes)) << streams.error.Text();
    EXPECT_EQ(g_ViewSnapRequest, 1);
    EXPECT_EQ(g_PlayerMotion.speed, 0);
    EXPECT_EQ(Player().position.cell, at.cell);
    EXPECT_EQ(g_CurrentCell, at.cell);
    EXPECT_EQ(g_CurrentDeck, at.deck);
    EXPECT_EQ(g_CameraX, x);
    EXPECT_EQ(g_CameraY, y);
    EXPECT_EQ(std::memcmp(queues, g_LiftQueues, sizeof queues), 0);
    std::int32_t opened = 0;
    for (std::int32_t d = 0; d < g_DoorCount; ++d) {
        SCOPED_TRACE(d);
        const bool wasOpen = open[static_cast<std::size_t>(d)] != 0;
        EXPECT_EQ((g_Doors[d].state & DoorBits::kOpenWanted) != 0, wasOpen);
        if (g_Doors[d].slot >= 0) {
            EXPECT_EQ(g_DoorTimers[d], wasOpen ? kDoorOpenFrames : 0);
        }
        opened += wasOpen && g_Doors[d].slot >= 0 ? 1 : 0;
    }
    EXPECT_GT(opened, 0) << "no door in sight was open at the save";

    ASSERT_FALSE(shown.empty()) << "no figure in sight at the save";
    for (const Shown& s : shown) {
        const Figure& f = g_CrewState.characters[s.character].figure;
        EXPECT_EQ(f.currentSequence, s.sequence) << s.character;
        EXPECT_EQ(f.frame, s.frame) << s.character;
        EXPECT_EQ(f.holdCount, 1) << s.character;
    }
    // The held frame, then the figure steps on: to its next frame, or held again as long as its
    // sequence holds a frame.
    Tick();
    for (const Shown& s : shown) {
        const Figure& f = g_CrewState.characters[s.character].figure;
        EXPECT_EQ(f.frame, s.frame) << s.character << " holds its frame one frame";
        EXPECT_EQ(f.holdCount, 0) << s.character;
    }
    Tick();
    for (const Shown& s : shown) {
        const Figure& f = g_CrewState.characters[s.character].figure;
        EXPECT_TRUE(f.frame != s.frame || f.currentSequence != s.sequence || f.holdCount > 0)
            << s.character << " goes on";
    }
}

// Damaged saved games restore nothing: every table is as before (the world's checksum), one
// line on cerr names what failed, and the game runs on.
TEST_F(DemoSavedGame, ADamagedSavedGameChangesNothing) {
    StartGame();
    ASSERT_NO_FATAL_FAILURE(Play());
    const SavedGame good = SaveNow();
    // The world moves on from the saved game, so that a section taken would show.
    Hold(kLeftBits, 30);
    Hold(kUpBits, 30);
    Tick(300);
    // The player's deck byte in the crew section (its first character): after the five
    // index words and the flags, aligned, the position's x, y and cell.
    const std::size_t playerDeck = good.starts[4] + 12 + 6;
    // The items' next links: after the total, the kinds' two bytes (aligned), the class words
    // and the instances.
    const std::size_t itemNext = good.starts[1] + 444 + 34 * 4 + kItemInstanceCount * 12;
    struct Case {
        std::string name;
        Bytes bytes;
        std::string said;
    };
    std::vector<Case> cases;
    const auto damaged = [&](const std::string& name, const std::string& said, auto edit) {
        Bytes bytes = good.bytes;
        edit(bytes);
        cases.push_back({name, bytes, said});
    };
    damaged("first marker", "no saved game begins here", [](Bytes& b) { b[256] ^= 0xFF; });
    damaged("marker after the world", "section 7 (world)",
            [&](Bytes& b) { b[good.starts[7] - 4] ^= 0x01; });
    for (std::size_t n = 0; n < kSaveSections; ++n) {
        const std::size_t end = n + 1 < kSaveSections ? good.starts[n + 1] : good.bytes.size();
        const std::size_t cut = good.starts[n] + (end - 4 - good.starts[n]) / 2 + 2;
        damaged("cut in section " + std::to_string(n + 1),
                "section " + std::to_string(n + 1) + " (", [&](Bytes& b) { b.resize(cut); });
    }
    damaged("the player on deck 20", "section 5 (crew)", [&](Bytes& b) { b[playerDeck] = 20; });
    damaged("a cell the Dock does not have", "section 5 (crew)",
            [&](Bytes& b) { b[playerDeck - 2] = 200; });
    damaged("an item chain that loops", "section 2 (items)", [&](Bytes& b) {
        b[itemNext + 2 * 5] = 5;
        b[itemNext + 2 * 5 + 1] = 0;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint32_t before = kalv::test::WorldChecksum();
        const std::uint32_t frames = g_GameFrameCounter;
        streams.error.Clear();
        EXPECT_FALSE(LoadNow(c.bytes));
        EXPECT_EQ(kalv::test::WorldChecksum(), before);
        const std::string said = streams.error.Text();
        EXPECT_NE(said.find("Saved game: " + c.said), std::string::npos) << said;
        Tick(10);
        EXPECT_EQ(g_GameFrameCounter, frames + 10);
        EXPECT_EQ(g_DeckLoaded, 1);
    }
}

// A game handed over at start-up (the option "loadgame", the front end's load) waits in the save
// buffer: the next new game restores it, gives the buffer back and clears the flag.
TEST_F(DemoSavedGame, TheNextNewGameRestoresAHandedOverGame) {
    StartGame();
    ASSERT_NO_FATAL_FAILURE(Play());
    const SavedGame saved = SaveNow();
    const std::uint32_t checksum = kalv::test::StreamChecksum(saved.bytes);
    StopWorld();
    ASSERT_TRUE(AllocSaveBuffer(kSaveBufferSize));
    std::memcpy(LockSaveBuffer(), saved.bytes.data(), saved.bytes.size());
    UnlockSaveBuffer();
    // The panel's length counts two bytes more than the saved game holds.
    SetSavedGameLength(static_cast<std::uint32_t>(saved.bytes.size()) + 2);
    g_GameLoaded = 1;
    StartGame();
    EXPECT_EQ(g_GameLoaded, 0);
    EXPECT_EQ(SaveBufferSize(), 0u);
    EXPECT_EQ(kalv::test::WorldChecksum(), checksum);
    EXPECT_EQ(g_CurrentCell, Player().position.cell);
    EXPECT_NE(g_CurrentCell, kQuartersD);
    EXPECT_EQ(streams.error.Text(), "");
}

// A second new game in one run, after play that moved the scripts' world value, the station
// points and the machines' decay switch and after a loaded game, starts as the first did: the
// same checksum at tick 0, the clock at 0:00:00 on day 0, no script on kind 220.
TEST_F(DemoSavedGame, ASecondNewGameStartsAsTheFirst) {
    StartGame();
    const std::uint32_t first = kalv::test::WorldChecksum();
    ASSERT_NO_FATAL_FAILURE(Play());
    Tick(3000 - static_cast<int>(g_GameFrameCounter % 3000));
    g_ScriptWorldValue = 3;
    g_StationPoints = 77;
    SetMachineDecay(1);
    g_StoryCounter = 9;
    g_PlayerPitch = 300;
    const SavedGame saved = SaveNow();
    ASSERT_TRUE(LoadNow(saved.bytes));
    Tick(100);
    StartGame();
    EXPECT_EQ(kalv::test::WorldChecksum(), first);
    const GameClock& c = g_GameClock;
    EXPECT_EQ(c.days + c.hours + c.minutes + c.seconds + c.units, 0);
    EXPECT_EQ(g_GameFrameCounter, 0u);
    EXPECT_EQ(g_ScriptWorldValue, 255);
    EXPECT_EQ(g_StationPoints, 0);
    EXPECT_EQ(MachineDecaySwitch(), 0);
    EXPECT_EQ(g_ItemKinds[kItemKindCount - 1].scripts, nullptr);
}

} // namespace
} // namespace demo_test::saved_games
