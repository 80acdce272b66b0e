// The saved game's stream on a test deck: the description, the reserved bytes and the markers
// around the twelve sections, the world, door and deck-transport sections byte by byte, the
// settings taken only while saved settings are used, and the fullest world against the bytes a
// saved game may hold.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "deck_world.h"
#include "shell/game_config.h"
#include "shell/save_panel.h"
#include "support/file_test_support.h"
#include "support/world_checksum.h"
#include "world/camera.h"
#include "world/game_clock.h"
#include "world/items.h"
#include "world/player_motion.h"
#include "world/save_stream.h"
#include "world/saved_game.h"
#include "world/transdeck.h"
#include "world/world_objects.h"

namespace world_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

using kalv::test::SectionBytes;

std::uint32_t WordAt(const Bytes& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | bytes.at(at + static_cast<std::size_t>(i));
    return v;
}

class SavedGameStream : public ::testing::Test {
protected:
    SavedGameStream() : dock(3) {
        // Cell 4 owns two doors, cell 7 one.
        dock.description.doors = {{4, 5, 0, 1024, false, 0, 0, 1000, 500},
                                  {4, 3, 0, 1024, false, 1, 0, 500, 0},
                                  {7, 8, 0, 0, false, 2, 5, 8000, 500}};
        w.Put(dock);
        w.Start(TestDeck::Centre(3, 4));
    }
    ~SavedGameStream() override {
        g_FullBlack = 0;
        g_WhiteScreen = 0;
        g_UseSavedSettings = 1;
        std::memset(g_GameConfigCopy, 0, sizeof g_GameConfigCopy);
    }

    TestDeck dock;
    DeckWorld w;
    kalv::test::LibraryStreams streams;
};

// "(%3d:%2d:%2d) <deck>": 5:07:09 on the Dock is 16 characters; a name that would pass 31
// characters is cut there.
TEST(SavedGameDescription, TheClockAndTheDeckCutTo31Characters) {
    struct Case {
        std::int32_t h, m, s;
        const char* deck;
        const char* text;
    } const cases[] = {
        {5, 7, 9, "Dock", "(  5: 7: 9) Dock"},
        {23, 59, 0, "Engineering 1", "( 23:59: 0) Engineering 1"},
        {0, 0, 0, "", "(  0: 0: 0) "},
        {12, 34, 56, "A Deck Whose Name Runs On And On", "( 12:34:56) A Deck Whose Name R"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char out[kSaveDescriptionLength + 1];
        std::memset(out, '#', sizeof out);
        FormatSaveDescription(out, c.h, c.m, c.s, c.deck);
        EXPECT_STREQ(out, c.text);
    }
    g_GameClock.hours = 5;
    g_GameClock.minutes = 7;
    g_GameClock.seconds = 9;
    g_CurrentDeck = 3;
    char out[kSaveDescriptionLength + 1];
    DescribeSavedGame(out);
    EXPECT_STREQ(out, "(  5: 7: 9) Dock");
    EXPECT_EQ(std::strlen(out), 16u);
    g_GameClock = GameClock();
}

// Zeros, the marker at 256, each section followed by the marker; the length is 256 + 4 + the
// sections + 12 markers.
TEST_F(SavedGameStream, MarkersFollowTheReservedBytesAndEverySection) {
    g_Doors[0].state = DoorBits::kOpenWanted | 44;
    KeepDoorStates();
    std::array<std::size_t, kSaveSections> sizes{};
    for (std::size_t n = 0; n < sizes.size(); ++n)
        sizes[n] = kalv::test::SectionBytes(kalv::test::kSectionWriters[n]).size();
    const Bytes stream = kalv::test::WorldStream();
    ASSERT_FALSE(stream.empty());
    for (std::uint32_t i = 0; i < kSaveReservedBytes; ++i)
        ASSERT_EQ(stream[i], 0) << "reserved byte " << i;
    EXPECT_EQ(WordAt(stream, 256), kSaveMarker);
    std::size_t at = 260;
    for (std::size_t n = 0; n < sizes.size(); ++n) {
        SCOPED_TRACE(n + 1);
        EXPECT_EQ(sizes[n] % 4, 0u);
        at += sizes[n];
        EXPECT_EQ(WordAt(stream, at), kSaveMarker);
        at += 4;
    }
    EXPECT_EQ(stream.size(), at);
    std::size_t sum = 0;
    for (const std::size_t size : sizes)
        sum += size;
    EXPECT_EQ(stream.size(), 256 + 4 + sum + 12 * 4);
    EXPECT_EQ(sizes[0], kSettingsSectionSize);
    EXPECT_EQ(sizes[3], kTransDeckSectionSize);
    EXPECT_EQ(sizes[6], kWorldSectionSize);
    EXPECT_EQ(sizes[11], 8u) << "three doors";
    EXPECT_EQ(sizes[10], kMachinesSectionBytes);
    EXPECT_EQ(sizes[5], 64u) << "the screen effects";
    EXPECT_EQ(sizes[9], 48u) << "the hand-held device";
}

// The world section of a known state, byte for byte; read back into another world it gives the
// state again and asks for the view to be rebuilt, and a world state the world does not have is
// refused whole.
TEST_F(SavedGameStream, TheWorldSectionHoldsItsFieldsInOrder) {
    g_GameClock = {1, 2, 3, 4, 5, 6, 7};
    g_WhiteScreen = 0;
    g_FullBlack = 1;
    g_ScriptWorldValue = 255;
    g_WorldState = WS_TRANSDECK;
    PlayerDestination = {-2, 300, 7, 9, 0};
    g_PlayerHeading = 1234;
    g_PlayerPitch = -50;
    g_PlayerMotion.forcedTurnRate = 3;
    g_PlayerLock = 1;
    g_StationPoints = 77;
    g_StoryCounter = 0x01020304;
    ClearWorldFlags();
    g_WorldFlags[0] = 0x81;
    g_WorldFlags[31] = 0x40;
    Bytes golden = {
        1,    0,    0,  0, 2,    0,    0,    0,    3, 0, 0, 0, 4, 0, 0, 0,
        5,    0,    0,  0, 6,    0,    0,    0,    7, 0, 0, 0, // the clock
        0,    0,    0,  0, 1,    0,    0,    0,                // white screen, full black
        255,  0,    0,  0, 4,    0,    0,    0,                // script world value, world state
        0xFE, 0xFF, 44, 1, 7,    0,    9,    0, // the destination: x, y, cell, deck, spare
        0xD2, 4,    0,  0, 0xCE, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 1, 0, 0, 0, // heading .. lock
        77,   0,    0,  0, 4,    3,    2,    1,                            // points, story counter
    };
    Bytes flags(32, 0);
    flags[0] = 0x81;
    flags[31] = 0x40;
    golden.insert(golden.end(), flags.begin(), flags.end());
    const Bytes written = SectionBytes(SaveWorldBlock);
    ASSERT_EQ(written.size(), kWorldSectionSize);
    EXPECT_EQ(written, golden);

    g_GameClock = GameClock();
    g_FullBlack = 0;
    g_WorldState = WS_WALK;
    PlayerDestination = Position();
    g_PlayerHeading = g_PlayerPitch = g_PlayerLock = g_StationPoints = g_StoryCounter = 0;
    g_PlayerMotion.forcedTurnRate = 0;
    ClearWorldFlags();
    g_ViewSnapRequest = 0;
    Bytes copy = written;
    g_SaveStream.Open(copy.data(), static_cast<std::uint32_t>(copy.size()));
    ASSERT_TRUE(LoadWorldBlock());
    EXPECT_EQ(SectionBytes(SaveWorldBlock), golden);
    EXPECT_EQ(g_ViewSnapRequest, 1);

    copy[40] = 12;
    g_WorldState = WS_WALK;
    g_SaveStream.Open(copy.data(), static_cast<std::uint32_t>(copy.size()));
    EXPECT_FALSE(LoadWorldBlock());
    EXPECT_EQ(g_WorldState, WS_WALK) << "nothing of a refused section is taken";
    g_GameClock = GameClock();
    g_PlayerLock = 0;
}

// The doors' count, one state byte a door and zeros to the next multiple of 4, whatever lay in
// the buffer; the count must fit the door table.
TEST_F(SavedGameStream, TheDoorSectionCarriesTheStatesKeptBeforeTheDeckWent) {
    ASSERT_EQ(g_DoorCount, 3);
    g_Doors[0].state = DoorBits::kOpenWanted | 44;
    g_Doors[1].state = 0;
    g_Doors[2].state = DoorBits::kOpenWanted | 8;
    KeepDoorStates();
    UnloadDeck();
    const Bytes written = SectionBytes(SaveDoorStates, 0xAA);
    EXPECT_EQ(written, (Bytes{3, 0, 0, 0, 0xAC, 0, 0x88, 0}));

    g_DoorCarryCount = 0;
    g_DoorRestore = 0;
    std::memset(g_DoorCarry, 0, sizeof g_DoorCarry);
    Bytes copy = written;
    g_SaveStream.Open(copy.data(), static_cast<std::uint32_t>(copy.size()));
    ASSERT_TRUE(LoadDoorStates());
    EXPECT_EQ(g_DoorRestore, 1);
    EXPECT_EQ(g_DoorCarryCount, 3);
    EXPECT_EQ(g_DoorCarry[0], 0xAC);
    EXPECT_EQ(g_DoorCarry[2], 0x88);

    Bytes tooMany = {70, 0, 0, 0};
    tooMany.resize(4 + 72, 0);
    g_SaveStream.Open(tooMany.data(), static_cast<std::uint32_t>(tooMany.size()));
    EXPECT_FALSE(LoadDoorStates());
    EXPECT_EQ(g_DoorCarryCount, 3);
    LoadDeck();
}

// 13 access bytes padded to 16, then for each shaft and deck the hold and the destination as
// i16: 224 bytes. A hold the i16 cannot hold is saved at its end, so the station stays held.
TEST_F(SavedGameStream, TheDeckTransportSectionHoldsAccessHoldsAndDestinations) {
    ResetTransDeck();
    g_TransDeckAccess[7] = 1;
    g_StationHolds[4][1] = -40000;
    g_StationHolds[3][3] = 180;
    g_StationDestinations[3][3] = 7;
    const Bytes written = SectionBytes(SaveTransDeck, 0xAA);
    ASSERT_EQ(written.size(), kTransDeckSectionSize);
    for (std::int32_t d = 0; d < 16; ++d)
        EXPECT_EQ(written[d], d == 3 || d == 7 ? 1 : 0) << "access byte " << d;
    const auto field = [&](std::int32_t shaft, std::int32_t deck, std::int32_t which) {
        const std::size_t at = 16 + static_cast<std::size_t>(shaft * 13 + deck) * 4 + 2 * which;
        return static_cast<std::int16_t>(written[at] | written[at + 1] << 8);
    };
    EXPECT_EQ(field(1, 4, 0), -32768);
    EXPECT_EQ(field(3, 3, 0), 180);
    EXPECT_EQ(field(3, 3, 1), 7);
    EXPECT_EQ(field(0, 0, 1), -1);
    EXPECT_EQ(field(2, 12, 0), 0);

    ResetTransDeck();
    Bytes copy = written;
    g_SaveStream.Open(copy.data(), static_cast<std::uint32_t>(copy.size()));
    ASSERT_TRUE(LoadTransDeck());
    EXPECT_EQ(g_StationHolds[4][1], -32768);
    EXPECT_EQ(StationsHeld(1, 4, 4), 1);
    EXPECT_EQ(g_StationDestinations[3][3], 7);
    EXPECT_EQ(g_TransDeckAccess[7], 1);

    copy[16 + (2 * 13 + 5) * 4 + 2] = 13; // a destination past the station decks
    ResetTransDeck();
    g_SaveStream.Open(copy.data(), static_cast<std::uint32_t>(copy.size()));
    EXPECT_FALSE(LoadTransDeck());
    EXPECT_EQ(g_TransDeckAccess[7], 0) << "nothing of a refused section is taken";
}

// The settings section is the game's copy of the configuration record; a load applies it only
// while saved settings are used.
TEST_F(SavedGameStream, SavedSettingsAreTakenOnlyWhileTheyAreUsed) {
    GameConfig saved = {};
    saved.magic = kGameConfigMagic;
    saved.diseaseSpread = 10;
    WriteGameConfig(saved, g_GameConfigCopy);
    const Bytes stream = kalv::test::WorldStream();
    ASSERT_FALSE(stream.empty());
    for (const std::int32_t use : {0, 1}) {
        SCOPED_TRACE(use);
        GameConfig now = saved;
        now.diseaseSpread = 99;
        WriteGameConfig(now, g_GameConfigCopy);
        ApplySettings(g_GameConfigCopy);
        g_UseSavedSettings = use;
        Bytes copy = stream;
        SuspendWorldForSave();
        ASSERT_TRUE(ReadSaveSections(copy.data(), static_cast<std::uint32_t>(copy.size())))
            << streams.error.Text();
        ResumeWorldAfterSave();
        EXPECT_EQ(g_DiseaseSpread, use ? 10 : 99);
        EXPECT_EQ(ReadGameConfig(g_GameConfigCopy).diseaseSpread, use ? 10 : 99);
    }
}

// Every character active on a route of 64 links (the Activity pool, the facts and the script
// contexts are saved whole, in use or not): the stream fits the 51,200 bytes a saved game may
// hold. A buffer too small for it refuses it
// with a line naming the section, and nothing is written past its end.
TEST_F(SavedGameStream, TheFullestWorldFitsTheSavedGameOrIsRefused) {
    for (Character& ch : g_CrewState.characters) {
        ch.active = 1;
        ch.walker.route.found = 1;
        ch.walker.route.linkCount = kRouteLinks;
    }
    const Bytes fullest = kalv::test::WorldStream();
    ASSERT_FALSE(fullest.empty());
    EXPECT_LE(fullest.size(), kSaveBufferSize);

    for (const std::uint32_t room : {std::uint32_t{4000}, std::uint32_t{20000}}) {
        SCOPED_TRACE(room);
        streams.error.Clear();
        Bytes buffer(room + 64, 0xAA);
        g_SaveStream.Open(buffer.data(), room);
        EXPECT_EQ(WriteSaveSections(), 0u);
        EXPECT_TRUE(g_SaveStream.Failed());
        for (std::uint32_t i = room; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], 0xAA) << "written past the end at " << i;
        const std::string said = streams.error.Text();
        EXPECT_NE(said.find("Saved game: section "), std::string::npos) << said;
        EXPECT_NE(said.find("does not fit the " + std::to_string(room) + " bytes"),
                  std::string::npos)
            << said;
    }
    for (Character& ch : g_CrewState.characters)
        ch.walker.route = RoutePath();
}

} // namespace
} // namespace world_test
