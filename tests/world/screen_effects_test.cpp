// The numbered screen and camera effects frame by frame: the fades and the black screen, the
// white-outs, flashes, brightening and the red pulse, the timers, the spins with their field of
// view, the shake and the jitter, the sway and the collapse, the forced steps and the head tilt;
// starting a running effect and stopping one.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "port/coord_frame.h"
#include "port/fixed_math.h"
#include "port/game_random.h"
#include "port/graphics_glue.h"
#include "port_fixture.h"
#include "support/sound_bank_world.h"
#include "world/camera.h"
#include "world/game_clock.h"
#include "world/player_motion.h"
#include "world/screen_effects.h"
#include "world/world_driver.h"
#include "world/world_globals.h"
#include "world/world_sound.h"
#include "world/world_state.h"

namespace world_test {
namespace {

// The three channels are compared together through the defaulted equality, so one expectation
// checks a whole tint and a wrong green or blue cannot hide behind a right red.
struct Tint {
    std::int32_t r, g, b;
    bool operator==(const Tint&) const = default;
};

// The effects idle, no tint, the camera standing at (4000, 6000) on deck 3, the random
// sequence seeded.
class Effects : public ::testing::Test {
protected:
    // Seeding comes with every new fixture, so a test knows the random sequence from its first
    // draw; the shake test replays it with a generator of its own.
    Effects() {
        Reset();
        SeedGameRand(kSeed);
    }
    // The effects work on globals that outlive the fixture. Reset does not cover the field of
    // view, so it is put back separately to 750, the value both spins end on.
    ~Effects() override {
        Reset();
        SetFieldOfView(750);
    }
    // Some tests also call this between their cases. It leaves the random sequence, the field of
    // view and the driver's record of sounds as they are.
    static void Reset() {
        g_Effects = ScreenEffectState();
        g_BrightenColour = {};
        g_DarkenColour = {};
        g_WhiteScreen = 0;
        g_FullBlack = 0;
        g_DeckLoading = g_DeckLoadingFrames = g_DeckArrival = g_ArrivalCountdown = 0;
        g_PlayerMotion = PlayerMotion();
        g_PlayerRoll = 0;
        g_ViewSnapRequest = 0;
        g_CurrentDeck = 3;
        g_CameraX = 4000;
        g_CameraY = 6000;
        g_CameraHeight = kStandingEyeHeight;
        g_GameFrameCounter = 0;
        PlayerDestination = Position();
    }
    // One frame of the effects.
    static void Frame() {
        // The counter goes up after the update, so the effects see the old number: the first frame
        // after a reset runs as frame 0.
        UpdateEffects();
        ++g_GameFrameCounter;
    }
    static Tint Brightened() {
        return {g_BrightenColour.r, g_BrightenColour.g, g_BrightenColour.b};
    }
    static Tint Darkened() { return {g_DarkenColour.r, g_DarkenColour.g, g_DarkenColour.b}; }
    // The projection that a field of view gives.
    static std::int32_t ProjectionOf(std::int32_t fieldOfView) {
        // The current projection is saved and put back, so a test can ask for an expected value in
        // the middle of a spin without disturbing the spin.
        const std::int32_t kept = FrameScreenSettings().projection;
        SetFieldOfView(fieldOfView);
        const std::int32_t h = FrameScreenSettings().projection;
        SetProjectionDistance(kept);
        return h;
    }
    // The last sound since the driver's record was cleared was the sample at the volume (the
    // driver's volume is 15 times it at the effect volume 2048).
    bool SoundWas(std::int32_t sample, std::int32_t volume) {
        // The empty check must come first, because back() on an empty vector is undefined. Volume
        // 2000, for example, expects a left level of 30000.
        const std::vector<SoundRequest>& plays = bank.driver().plays;
        return !plays.empty() &&
               plays.back().sample == kSampleBankFirst + static_cast<ResourceId>(sample) &&
               plays.back().left == volume * 15;
    }

    // As a member it is installed before the constructor's body runs and goes away after the
    // destructor's body, so it is there for every sound a test starts.
    kalv::test::InstalledSoundBank<port_test::RecordingDriver> bank;

    static constexpr std::uint32_t kSeed = 4242;
};

TEST_F(Effects, AFadeToBlackHoldsTheBlackScreenUntilTheFadeBack) {
    EXPECT_EQ(StartEffect(2), 1u);
    // The tint climbs by 16 a frame and reaches 240 on frame 15. The next step would be 256, so
    // frame 16 shows 255 and raises the black screen flag instead.
    for (std::int32_t frame = 1; frame <= 15; ++frame) {
        SCOPED_TRACE(frame);
        Frame();
        EXPECT_EQ(Darkened(), (Tint{16 * frame, 16 * frame, 16 * frame}));
        EXPECT_EQ(g_Effects.blackScreen, 0);
    }
    // The hold outlasts the effect: with effect 2 idle, the flag and the full tint stay until
    // something else clears them.
    for (std::int32_t frame = 16; frame <= 40; ++frame) {
        Frame();
        EXPECT_EQ(g_Effects.blackScreen, 1);
        EXPECT_EQ(Darkened(), (Tint{255, 255, 255})) << frame;
    }
    EXPECT_EQ(IsEffectIdle(2), 1);
    EXPECT_EQ(StartEffect(3), 1u);
    // The flag drops at the start itself, before a frame has run. The fade then goes from 240 on
    // its first frame to 16 on its fifteenth, and to 0 on the sixteenth.
    EXPECT_EQ(g_Effects.blackScreen, 0);
    for (std::int32_t frame = 1; frame <= 15; ++frame) {
        Frame();
        EXPECT_EQ(Darkened(), (Tint{256 - 16 * frame, 256 - 16 * frame, 256 - 16 * frame}))
            << frame;
    }
    Frame();
    EXPECT_EQ(Darkened(), (Tint{0, 0, 0}));
    EXPECT_EQ(IsEffectIdle(3), 1);
}

TEST_F(Effects, AFadeBackWithoutABlackScreenFadesTheWhiteScreenInstead) {
    g_WhiteScreen = 1;
    // The result is 0 because effect 3 itself does not run. With no black screen to lift, effect
    // 20 is started in its place and the white screen flag is cleared at once.
    EXPECT_EQ(StartEffect(3), 0u);
    EXPECT_EQ(IsEffectIdle(3), 1);
    EXPECT_EQ(IsEffectIdle(20), 0);
    EXPECT_EQ(g_WhiteScreen, 0);
    // Effect 20 from 255 down by 16 a frame.
    std::vector<std::int32_t> levels;
    // The level is taken after each frame, the ending one included. That gives 255, 239 and so on
    // down to 15, and then 0 where another step of 16 would give -1.
    while (!IsEffectIdle(20)) {
        Frame();
        levels.push_back(g_BrightenColour.r);
    }
    // This has to stop the test on a wrong size, since the lines below index up to element 16.
    ASSERT_EQ(levels.size(), 17u);
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_EQ(levels[i], 255 - 16 * static_cast<std::int32_t>(i));
    EXPECT_EQ(levels[16], 0);
}

TEST_F(Effects, TheWhiteOutEndsOnTheWhiteScreen) {
    StartEffect(19);
    // Fifteen frames bring the level to 240 with the flag still clear; the sixteenth sets the flag
    // and ends the effect.
    for (std::int32_t frame = 1; frame <= 15; ++frame) {
        Frame();
        EXPECT_EQ(Brightened(), (Tint{16 * frame, 16 * frame, 16 * frame}));
    }
    EXPECT_EQ(g_WhiteScreen, 0);
    Frame();
    EXPECT_EQ(g_WhiteScreen, 1);
    EXPECT_EQ(IsEffectIdle(19), 1);
}

TEST_F(Effects, TimersEndAfterTheirFrames) {
    struct Case {
        std::int32_t effect;
        std::int32_t frames;
    } const cases[] = {{4, 1698}, {5, 17}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        Reset();
        StartEffect(c.effect);
        std::int32_t frames = 0;
        // The limit of 5000 keeps a timer that does not end from hanging the run; the frame count
        // below then fails instead.
        while (!IsEffectIdle(c.effect) && frames < 5000) {
            Frame();
            ++frames;
        }
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(g_Effects.wipeActive, 0);
    }
    // The short timer stops the long one.
    StartEffect(4);
    StartEffect(5);
    EXPECT_EQ(IsEffectIdle(4), 1);
}

TEST_F(Effects, FlashesAndPulsesFallBackByTheirSteps) {
    struct Case {
        std::int32_t effect;
        std::int32_t step;
        Tint per; // which channels the level goes to
    } const cases[] = {{9, 8, {1, 1, 1}}, {23, 16, {1, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        Reset();
        StartEffect(c.effect);
        // The first frame already shows one step below 256. Effect 9 goes 248, 240 and so on to 8
        // in 31 frames, effect 23 goes 240 to 16 in 15, and one more frame ends each.
        for (std::int32_t level = 256 - c.step; level > 0; level -= c.step) {
            Frame();
            EXPECT_EQ(Brightened(), (Tint{level * c.per.r, level * c.per.g, level * c.per.b}));
        }
        Frame();
        EXPECT_EQ(IsEffectIdle(c.effect), 1);
    }
    Reset();
    // Effect 9 is started again because SoundWas looks at the last sound alone, and the loop above
    // finished with effect 23.
    StartEffect(9);
    EXPECT_TRUE(SoundWas(37, 2000));
}

TEST_F(Effects, TheBrighteningHoldsAt48AndItsEndTakesFiveFramesAndStopsTheJitter) {
    StartEffect(12);
    StartEffect(14);
    // Steps of 8 reach 48 on the sixth frame, and the repeated 48s show that the level is held
    // there while effect 12 keeps running.
    for (std::int32_t level : {8, 16, 24, 32, 40, 48, 48, 48}) {
        Frame();
        EXPECT_EQ(g_BrightenColour.r, level);
    }
    StartEffect(13);
    EXPECT_EQ(IsEffectIdle(12), 1);
    EXPECT_EQ(IsEffectIdle(14), 1);
    // Effect 13 is checked as running before each of its five frames. It is idle after the fifth,
    // when the level stands at 8 and not at 0.
    for (std::int32_t level : {40, 32, 24, 16, 8}) {
        EXPECT_EQ(IsEffectIdle(13), 0);
        Frame();
        EXPECT_EQ(g_BrightenColour.r, level);
    }
    EXPECT_EQ(IsEffectIdle(13), 1);
}

TEST_F(Effects, TheJitterKeepsTheHeadWithinTwelve) {
    StartEffect(14);
    // Offsets stuck at 0 would pass the range checks, so this records that the head did move at
    // least once.
    bool moved = false;
    for (int frame = 0; frame < 500; ++frame) {
        Frame();
        for (std::int32_t offset : {g_PlayerMotion.headOffsetX, g_PlayerMotion.headOffsetY}) {
            EXPECT_GE(offset, -12);
            EXPECT_LE(offset, 12);
            moved = moved || offset != 0;
        }
    }
    EXPECT_TRUE(moved);
    // In integers 7 / 8 is 0, and the shake test's formula takes a remainder by that quotient, so
    // so small an amplitude needs an answer of its own.
    EXPECT_EQ(ShakeOffset(7), 0) << "an amplitude below 8 moves nothing";
}

TEST_F(Effects, TheAlarmPulsesRedWithItsSoundEvery32Frames) {
    // Starting at 1 keeps frame 0, itself a multiple of 32, out of the run. The hundred frames 1
    // to 100 then hold three multiples: 32, 64 and 96.
    g_GameFrameCounter = 1;
    StartEffect(21);
    std::vector<std::uint32_t> sounded;
    for (int i = 0; i < 100; ++i) {
        // The number is read before Frame raises it, so it is the one the effects saw.
        const std::uint32_t frame = g_GameFrameCounter;
        // Without clearing the record, a pulse's sound would still be the last one on the
        // following frames and would be counted again.
        bank.driver().plays.clear();
        Frame();
        if (SoundWas(11, 2000)) {
            sounded.push_back(frame);
            EXPECT_EQ(IsEffectIdle(23), 0);
        }
    }
    EXPECT_EQ(sounded, (std::vector<std::uint32_t>{32, 64, 96}));
    // Effect 22 does its work in its start: it stops the alarm and is idle itself straight away.
    StartEffect(22);
    EXPECT_EQ(IsEffectIdle(21), 1);
    EXPECT_EQ(IsEffectIdle(22), 1);
}

TEST_F(Effects, TheForcedStepsShrinkAndTheHeadTiltsBackUpright) {
    StartEffect(24);
    // Starting the forced steps also starts the tilt, effect 25, from 4096.
    EXPECT_EQ(IsEffectIdle(25), 0);
    EXPECT_EQ(g_Effects.tiltAngle, 4096);
    std::int32_t angle = g_Effects.tiltAngle;
    // Fifty frames force motion, from a step of 49 down to a step of 0, so the motion flag is
    // still set on the last one. The frame after them clears it.
    for (std::int32_t counter = 49; counter >= 0; --counter) {
        Frame();
        EXPECT_EQ(g_PlayerMotion.forcedMotion, 1);
        EXPECT_EQ(g_PlayerMotion.forcedDx, -counter);
        EXPECT_EQ(g_PlayerMotion.forcedDy, counter);
        EXPECT_EQ(g_ViewSnapRequest, 1);
    }
    Frame();
    EXPECT_EQ(g_PlayerMotion.forcedMotion, 0);
    EXPECT_EQ(IsEffectIdle(24), 1);
    // The tilt went on meanwhile; it ends upright at the standing eye height.
    angle = 4096;
    // The tilt is put back to its beginning by hand, with its state set directly, so its whole way
    // down can be followed without the forced steps running.
    g_Effects.tiltAngle = angle;
    g_Effects.state[25] = 1;
    while (!IsEffectIdle(25)) {
        Frame();
        const std::int32_t step = angle - g_Effects.tiltAngle;
        EXPECT_GE(step, 1);
        EXPECT_LE(step, 64);
        // Each step is a fifteenth of the angle before it, held between 1 and 64. At 4096 the
        // quotient 273 is cut to 64, at 450 the step is 30, and below 15 the quotient is 0, so the
        // lower bound is what lets the angle reach 0.
        EXPECT_EQ(step, std::max(1, std::min(64, angle / 15)));
        angle = g_Effects.tiltAngle;
        EXPECT_EQ(g_CameraHeight, 576 - rsin(angle / 2) / 8);
    }
    EXPECT_EQ(angle, 0);
    EXPECT_EQ(g_CameraHeight, 576);
}

TEST_F(Effects, TheSpinsWidenTheFieldOfViewAndEndOnAndOffTheWhiteScreen) {
    StartEffect(4);
    // Effect 4 is running at this point so that the spin can be seen to stop it.
    StartEffect(0);
    EXPECT_EQ(IsEffectIdle(4), 1);
    for (std::int32_t counter = 1; counter < 188; ++counter) {
        Frame();
        ASSERT_EQ(FrameScreenSettings().projection, ProjectionOf(counter * 8 + 750)) << counter;
        // The turn rate gains 1 every four frames, from 1 at counter 4 to 15 at counter 60, and
        // stays there because the counter is capped at 63 before the division.
        EXPECT_EQ(g_PlayerMotion.forcedTurnRate, std::min(counter, 63) / 4);
    }
    EXPECT_EQ(g_PlayerMotion.forcedTurnRate, 15);
    EXPECT_EQ(g_WhiteScreen, 0);
    // Frame 188 ends the spin: the field of view drops from 2246 straight to 750, and the white
    // screen comes up in the same frame.
    Frame();
    EXPECT_EQ(FrameScreenSettings().projection, ProjectionOf(750));
    EXPECT_EQ(g_WhiteScreen, 1);
    EXPECT_EQ(g_PlayerMotion.forcedTurnRate, 0);
    EXPECT_EQ(IsEffectIdle(0), 1);

    StartEffect(1);
    EXPECT_EQ(g_WhiteScreen, 0);
    const std::int32_t before = FrameScreenSettings().projection;
    Frame();
    EXPECT_EQ(FrameScreenSettings().projection, before) << "the spin in holds a frame";
    // After the held frame the view jumps to 148 * 2 + 750 = 1046 and narrows by 2 a frame, so the
    // last frame lands on 750 exactly.
    for (std::int32_t counter = 148; counter >= 0; --counter) {
        Frame();
        ASSERT_EQ(FrameScreenSettings().projection, ProjectionOf(counter * 2 + 750)) << counter;
    }
    EXPECT_EQ(IsEffectIdle(1), 1);
}

TEST_F(Effects, TheSwayRocksTheCameraAndTheCollapseFallsAndRecoversUpright) {
    // The target is well away from the camera's (4000, 6000), so the positions below show that the
    // sway is centred on the target.
    PlayerDestination.Set(1000, 2000, 5, 3);
    StartEffect(15);
    EXPECT_EQ(g_PlayerRoll, 2048);
    EXPECT_EQ(g_Effects.tiltAxisX, 2896);
    EXPECT_EQ(g_Effects.tiltAxisZ, 2896);
    for (std::int32_t frame = 1; frame <= 40; ++frame) {
        Frame();
        const std::int32_t angle = 32 * frame;
        // The shifts round towards minus infinity where a division rounds towards 0, so the
        // expectations must use the same shifts once the cosine turns negative, after frame 32.
        const std::int32_t c = rcos(angle);
        EXPECT_EQ(g_CameraX, 1000 + (c >> 4));
        EXPECT_EQ(g_CameraY, 2000 + (c >> 4));
        EXPECT_EQ(g_Effects.tiltAngle, c >> 7);
        EXPECT_EQ(g_CameraHeight, rcos(2 * angle) / 512 + 400);
        EXPECT_EQ(g_PlayerRoll, 2048);
    }
    // Without a move target the sway rocks about the player.
    Reset();
    // Deck 255 marks the destination as no target, and the base then comes from where the camera
    // stands.
    PlayerDestination.deck = 255;
    StartEffect(15);
    EXPECT_EQ(g_Effects.swayBaseX, 4000);
    EXPECT_EQ(g_Effects.swayBaseY, 6000);
    for (int frame = 0; frame < 10; ++frame)
        Frame();

    // The collapse begins from a camera already moved by ten frames of sway, so the upright values
    // at its end are ones it had to restore.
    StartEffect(16);
    EXPECT_EQ(IsEffectIdle(15), 1);
    bool floored = false;
    std::int32_t frames = 0;
    while (!IsEffectIdle(16) && frames < 2000) {
        Frame();
        ++frames;
        EXPECT_GE(g_CameraHeight, 30);
        if (g_CameraHeight == 30) floored = true;
    }
    EXPECT_TRUE(floored) << "the fall reaches the floor";
    EXPECT_EQ(g_CameraHeight, 576);
    EXPECT_EQ(g_PlayerRoll, 0);
    EXPECT_EQ(g_Effects.tiltAngle, 0);
}

TEST_F(Effects, TheShakeDiesAwayOverItsFramesAndKeepsOffTheMazeDecks) {
    EXPECT_EQ(ShakeCamera(24, 192), 1);
    EXPECT_TRUE(SoundWas(33, 4000));
    // This copy must draw in the effect's own order, roll, then x, then y, three numbers a frame.
    // One draw more or less would put all later frames out of step.
    Random15 expected;
    expected.Seed(kSeed);
    for (std::int32_t frame = 1; frame <= 24; ++frame) {
        SCOPED_TRACE(frame);
        Frame();
        // The amplitude falls from 192 on frame 1 to 8 on frame 24. Since it does not go below 8,
        // the remainder by amplitude / 8 has a divisor of at least 1.
        const std::int32_t amplitude = (24 - (frame - 1)) * 192 / 24;
        EXPECT_EQ(g_PlayerRoll, expected.Next() % amplitude - amplitude / 2);
        const std::int32_t x = expected.Next() % (amplitude / 8) - amplitude / 16;
        const std::int32_t y = expected.Next() % (amplitude / 8) - amplitude / 16;
        EXPECT_EQ(g_PlayerMotion.headOffsetX, x);
        EXPECT_EQ(g_PlayerMotion.headOffsetY, y);
    }
    Frame();
    EXPECT_EQ(IsEffectIdle(10), 1);
    EXPECT_EQ(g_PlayerRoll, 0);

    // Effect 10's own start is a shake of 24 frames of strength 192.
    StartEffect(10);
    EXPECT_EQ(g_Effects.shakeDuration, 24);
    EXPECT_EQ(g_Effects.shakeStrength, 192);
    // A running shake ends when the deck becomes a maze deck.
    Frame();
    // The deck changes under a shake that has already run a frame, so it is the update that
    // notices and ends it, with the roll set back to 0.
    g_CurrentDeck = 13;
    Frame();
    EXPECT_EQ(IsEffectIdle(10), 1);
    EXPECT_EQ(g_PlayerRoll, 0);
    for (std::int32_t deck : {13, 14, 15, 16}) {
        g_CurrentDeck = deck;
        EXPECT_EQ(ShakeCamera(30, 100), 0) << deck;
        EXPECT_EQ(IsEffectIdle(10), 1);
    }
}

TEST_F(Effects, StartingARunningEffectChangesNothingAndStoppingRunsNoEndAction) {
    StartEffect(2);
    for (int i = 0; i < 5; ++i)
        Frame();
    const std::int32_t level = g_Effects.fadeLevel;
    // The result is 1 for an effect that is already running too; the unchanged level shows that
    // the fade was not begun again.
    EXPECT_EQ(StartEffect(2), 1u);
    EXPECT_EQ(g_Effects.fadeLevel, level);
    // A fade that runs to its end leaves the black screen up, but stopping it skips that, as it
    // does the white screen of effect 19 below.
    StopEffect(2);
    EXPECT_EQ(IsEffectIdle(2), 1);
    EXPECT_EQ(g_Effects.blackScreen, 0);

    StartEffect(19);
    StopEffect(19);
    EXPECT_EQ(g_WhiteScreen, 0);
    // The lighting steps and effects 8 and 11 never run.
    for (std::int32_t effect : {6, 6, 7, 8, 11}) {
        EXPECT_EQ(StartEffect(effect), 0u) << effect;
        EXPECT_EQ(IsEffectIdle(effect), 1);
    }
    // The starts of 6, 6 and 7 returned 0 and left no effect running, yet they did their work on
    // this value as they were called.
    EXPECT_EQ(g_Effects.sceneLighting, 1);
    EXPECT_EQ(StartEffect(26), 0u);
    EXPECT_EQ(StartEffect(-1), 0u);
}

TEST_F(Effects, TheDeckArrivalCountsDownFromTheLoadingFramesAtMost50) {
    struct Case {
        std::int32_t loadingFrames;
        std::int32_t countdown;
    } const cases[] = {{200, 50}, {30, 30}, {0, 0}};
    for (const Case& c : cases) {
        Reset();
        BeginDeckLoading();
        // Loading frames are counted by the effects' own update between the begin and end calls.
        // With 200 of them the countdown is cut to 50, and with 30 it is taken as it is.
        for (std::int32_t i = 0; i < c.loadingFrames; ++i)
            Frame();
        EXPECT_EQ(g_DeckLoadingFrames, c.loadingFrames);
        EndDeckLoading();
        StartDeckArrival();
        EXPECT_EQ(g_DeckArrival, 1);
        EXPECT_EQ(g_ArrivalCountdown, c.countdown);
        Frame();
        // The frame takes 1 off whatever the start was, so with no loading frames the countdown
        // goes from 0 to -1.
        EXPECT_EQ(g_ArrivalCountdown, c.countdown - 1);
        EndDeckArrival();
        EXPECT_EQ(g_DeckArrival, 0);
    }
}

} // namespace
} // namespace world_test
