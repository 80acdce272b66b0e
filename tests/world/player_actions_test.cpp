// The player's action keys on a deck written by the test kit: the hotspots of each deck and of a
// station cell, the door ahead by kind and lock, the action keys over the world's states, and
// the turn towards a speaker.
#include <gtest/gtest.h>

#include <utility>

#include "deck_world.h"
#include "port/pad_words.h"
#include "port/port_calls.h"
#include "shell/game_processor.h"
#include "sound/sound_selector.h"
#include "world/hud.h"
#include "world/camera.h"
#include "world/figure.h"
#include "world/hotspots.h"
#include "world/player_actions.h"
#include "world/player_motion.h"
#include "world/transdeck_panel.h"
#include "world/walking.h"

namespace world_test {
namespace {

// Faces the player along the heading with the point ahead at (x, y) + (dx, 0).
void AimAt(std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t heading = 0) {
    g_PlayerHeading = heading;
    g_PlayerMotion.stepX = rsin(heading) >> 4;
    g_PlayerMotion.stepY = rcos(heading) >> 4;
    g_CameraX = x + dx - 2 * g_PlayerMotion.stepX;
    g_CameraY = y - 2 * g_PlayerMotion.stepY;
    UpdatePointAhead();
}

struct ActionsReset {
    ~ActionsReset() {
        g_Pad = PadWords();
        g_GameInput = GameInput();
        g_WorldState = WS_WALK;
        g_TransDeckStation = -1;
        g_InTransDeckStation = 0;
        g_CurrentDeck = kStartDeck;
        g_PlayerHeading = kStartHeading;
        g_PlayerRoll = 0;
        g_PlayerMotion = PlayerMotion();
    }
};

TEST(PlayerActions, EachDecksHotspotsAndTheStationPanelsStartTheirScreens) {
    ActionsReset reset;
    const std::int32_t states[3] = {WS_SCREEN, WS_MACHINE, WS_TRANSDECK};
    const std::int32_t modes[3] = {HUD_TERMINAL, HUD_NONE, HUD_TRANSDECK};
    const auto fires = [&](std::int32_t x, std::int32_t y, std::int32_t dx) {
        g_WorldState = WS_WALK;
        SetHudMode(HUD_NONE);
        AimAt(x, y, dx);
        return CheckHotspots();
    };
    std::int32_t seen = 0;
    for (std::int32_t deck = 0; deck <= kLastStationDeck; ++deck) {
        g_CurrentDeck = deck;
        for (std::int32_t h = kHotspotStart[deck]; h < kHotspotStart[deck + 1]; ++h, ++seen) {
            const Hotspot& spot = kHotspots[h];
            SCOPED_TRACE(testing::Message() << "deck " << deck << " hotspot " << h);
            EXPECT_EQ(fires(spot.x, spot.y, 0), 0) << "exactly on the point ahead";
            EXPECT_EQ(g_WorldState, WS_WALK);
            EXPECT_EQ(fires(spot.x, spot.y, 600), 0) << "out of reach";
            EXPECT_EQ(fires(spot.x, spot.y, -599), 1);
            EXPECT_EQ(g_WorldState, states[spot.kind]);
            EXPECT_EQ(CurrentHudMode(), modes[spot.kind]);
        }
    }
    EXPECT_EQ(seen, 15);
    // The mazes have none, even where a station deck has one.
    g_CurrentDeck = 13;
    EXPECT_EQ(fires(kHotspots[0].x, kHotspots[0].y, 1), 0);
    // In a station cell the four panels replace the deck's hotspots.
    g_CurrentDeck = 5;
    g_TransDeckStation = 2;
    g_InTransDeckStation = 1;
    EXPECT_EQ(fires(kHotspots[0].x, kHotspots[0].y, 1), 0);
    for (const Hotspot& panel : kStationHotspots) {
        EXPECT_EQ(fires(panel.x, panel.y, 1), 1);
        EXPECT_EQ(g_WorldState, WS_TRANSDECK);
        EXPECT_EQ(CurrentHudMode(), HUD_TRANSDECK);
    }
}

TEST(PlayerActions, TheSpeakerOutsideTheViewTurnsThePlayer) {
    ActionsReset reset;
    struct Case {
        const char* name;
        std::int32_t heading, roll;
        std::int32_t tx, ty; // the speaker, from the player at (0, 0)
        std::uint32_t held;
        std::uint32_t keys;
    };
    const std::uint32_t forwards = kDefaultControlWords.words[kForwardsWord];
    const Case cases[] = {
        {"straight ahead", 0, 0, 0, 2000, 0, 0},
        {"within 256 of the heading", 0, 0, 700, 2000, 0, 0},
        {"to the left", 0, 0, 2000, 2000, 0, MoveKey::kLeft},
        {"to the right", 0, 0, -2000, 2000, 0, MoveKey::kRight},
        {"behind, a little to the right", 0, 0, -10, -2000, 0, MoveKey::kRight},
        {"close ahead: step back", 0, 0, 0, 250, 0, MoveKey::kBackwards},
        {"close on the left: back and turn", 0, 0, 150, 100, 0,
         MoveKey::kBackwards | MoveKey::kLeft},
        {"a held movement key keeps the player", 0, 0, 2000, 100, forwards, 0},
        {"upside down, ahead", 0, kUpsideDown, 0, 2000, 0, 0},
        {"upside down, to the left turns the other way", 0, kUpsideDown, 2000, 2000, 0,
         MoveKey::kRight},
        {"facing left, ahead", 1024, 0, 2000, 0, 0, 0},
        {"heading beyond a turn", 4096 + 1024, 0, 2000, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_PlayerHeading = c.heading;
        g_PlayerRoll = c.roll;
        g_CameraX = 10000;
        g_CameraY = 10000;
        g_Pad.held = c.held;
        g_PlayerMotion.keys = 0;
        Character speaker;
        speaker.index = 7;
        speaker.position.x = static_cast<std::int16_t>(10000 + c.tx);
        speaker.position.y = static_cast<std::int16_t>(10000 + c.ty);
        TurnPlayerToSpeaker(speaker);
        EXPECT_EQ(g_PlayerMotion.keys, c.keys);
    }
}

// A walker whose figure is shown is looked for where its figure stands; once the figure is gone,
// at the character's position.
TEST(PlayerActions, AShownSpeakerIsLookedForWhereItsFigureStands) {
    ActionsReset reset;
    TestDeck dock(3);
    DeckWorld w;
    w.Put(dock);
    w.Start(TestDeck::Centre(3, 0));
    ASSERT_EQ(g_DeckLoaded, 1) << w.files.Errors();
    Character& speaker = w.ShowWalker(7, 500, 500, 0);
    ASSERT_TRUE(FigureShown(speaker));
    std::int32_t fx = 0, fy = 0;
    GetFigureRootPosition(speaker.figure, fx, fy);
    // The figure straight ahead, the character's position far to the right.
    g_Pad.held = 0;
    g_PlayerHeading = 0;
    g_PlayerRoll = 0;
    g_CameraX = fx;
    g_CameraY = fy - 2000;
    speaker.position.x = static_cast<std::int16_t>(fx - 2000);
    g_PlayerMotion.keys = 0;
    TurnPlayerToSpeaker(speaker);
    EXPECT_EQ(g_PlayerMotion.keys, 0u);
    w.HideWalkers();
    TurnPlayerToSpeaker(speaker);
    EXPECT_EQ(g_PlayerMotion.keys, MoveKey::kRight);
}

// Test deck 3 with a sliding door of cell 4 into cell 5 (and its far side) and a shaft door in
// cell 14; the player in cell 4 facing the sliding door.
class DoorAhead : public ::testing::Test {
protected:
    DoorAhead() : dock(3) {
        dock.description.doors = {{4, 5, 0, 0, false, 0, 0, 5000, 500},
                                  {5, 4, 0, 0, false, 0, 0, 5000, 500},
                                  {14, 14, 0, 0, false, 0, 2, 4500, 1000}};
        w.Put(dock);
        w.Start(TestDeck::Centre(3, 4));
        SetPortSoundState(true, 8);
        w.Tick();
    }
    ~DoorAhead() override {
        SetPortSoundState(false, 0);
        g_pEffectPlayer = savedPlayer;
    }
    std::size_t Plays() const { return sound.driver->plays.size(); }
    std::int32_t LastSample() const {
        return static_cast<std::int32_t>(sound.driver->plays.back().sample - kWorldSampleBank);
    }

    ActionsReset reset;
    TestDeck dock;
    DeckWorld w;
    kalv::test::CurrentDriver<port_test::RecordingDriver> sound{g_hSoundDriver};
    CEffectPlayer player;
    CEffectPlayer* savedPlayer = std::exchange(g_pEffectPlayer, &player);
};

TEST_F(DoorAhead, TheNearestDoorInReachOpensUnlessLockedOrAShaftDoor) {
    ASSERT_EQ(g_VisibleDoorCount, 3);
    // Out of reach: nothing.
    AimAt(5000, 500, -700, 1024);
    EXPECT_EQ(ToggleDoorAhead(), 0);
    // A locked door only sounds.
    AimAt(5000, 500, -100, 1024);
    g_Doors[0].locked = g_Doors[1].locked = 1;
    std::size_t before = Plays();
    EXPECT_EQ(ToggleDoorAhead(), 1);
    ASSERT_EQ(Plays(), before + 1);
    EXPECT_EQ(LastSample(), kSampleDoorBuzz);
    EXPECT_EQ(g_DoorTimers[0], 0);
    // Unlocked, it and its far side open, without a sound while they were closed ...
    g_Doors[0].locked = g_Doors[1].locked = 0;
    before = Plays();
    EXPECT_EQ(ToggleDoorAhead(), 1);
    EXPECT_EQ(Plays(), before);
    EXPECT_EQ(g_DoorTimers[0], kDoorOpenFrames);
    EXPECT_EQ(g_DoorTimers[1], kDoorOpenFrames);
    // ... and with one when the door was opening already.
    w.Tick();
    ASSERT_TRUE(g_Doors[0].state & DoorBits::kOpenWanted);
    g_DoorTimers[0] = 5;
    before = Plays();
    EXPECT_EQ(ToggleDoorAhead(), 1);
    EXPECT_EQ(g_DoorTimers[0], kDoorOpenFrames);
    ASSERT_GT(Plays(), before);
    EXPECT_EQ(LastSample(), kSampleDoorBuzz);
    // The shaft door, nearer than the sliding door, only sounds.
    AimAt(4500, 1000, 50, 0);
    g_DoorTimers[2] = 0;
    before = Plays();
    EXPECT_EQ(ToggleDoorAhead(), 1);
    ASSERT_EQ(Plays(), before + 1);
    EXPECT_EQ(LastSample(), kSampleShaftDoor);
    EXPECT_EQ(g_DoorTimers[2], 0);
}

TEST_F(DoorAhead, TheActionKeysOverTheWorldsStates) {
    const std::uint32_t access = kDefaultControlWords.words[kAccessScreenWord];
    const std::uint32_t talk = kDefaultControlWords.words[kTalkWord];
    struct Case {
        const char* name;
        WorldState state;
        std::uint32_t pressed;
        std::int32_t leftHeld;
        bool atDoor;
        std::int32_t timer; // the sliding door's timer after the input
        std::uint32_t pressedAfter;
    };
    const Case cases[] = {
        {"Open Door at the door opens it", WS_WALK, access, 0, true, kDoorOpenFrames, 0},
        {"the left button at the door opens it", WS_WALK, 0, 1, true, kDoorOpenFrames, 0},
        {"Open Door with Talk, both taken", WS_WALK, access | talk, 0, true, kDoorOpenFrames, 0},
        {"away from any door the keys stay", WS_WALK, access | talk, 0, false, 0, access | talk},
        {"Talk alone finds no one yet", WS_WALK, talk, 0, true, 0, talk},
        // The map state keeps the player busy: only the door key is read, and it stays pressed.
        {"in the map state too", WS_MAP, access, 0, true, kDoorOpenFrames, access},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_DoorTimers[0] = g_DoorTimers[1] = 0;
        g_WorldState = c.state;
        g_GameInput.leftHeld = c.leftHeld;
        AimAt(5000, 500, c.atDoor ? -100 : -2000, 1024);
        g_Pad.pressed = c.pressed;
        g_Pad.held = c.pressed;
        PlayerInput();
        EXPECT_EQ(g_DoorTimers[0], c.timer);
        EXPECT_EQ(g_Pad.pressed, c.pressedAfter);
        EXPECT_EQ(g_WorldState, c.state);
    }
}

} // namespace
} // namespace world_test
