// The player's motion frame by frame: turning and walking with and without inertia, the pitch
// keys and the walk's levelling, the mouse look, the upside-down view, forced motion, strafing,
// and the head bob with its footsteps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

#include "port/coord_frame.h"
#include "port/fixed_math.h"
#include "port/pad_words.h"
#include "port_fixture.h"
#include "shell/game_processor.h"
#include "support/sound_bank_world.h"
#include "world/camera.h"
#include "world/deck_tables.h"
#include "world/player_motion.h"
#include "world/world_driver.h"
#include "world/world_sound.h"
#include "world/world_state.h"

namespace world_test {
namespace {

// Combines the default bindings of the given control-word indices into one mask. The fixture
// installs the same default table in g_ControlWords, so a mask built here means the same keys to
// the motion code.
std::uint32_t Keys(std::initializer_list<std::int32_t> words) {
    std::uint32_t bits = 0;
    for (const std::int32_t w : words)
        bits |= kDefaultControlWords.words[w];
    return bits;
}

const std::uint32_t kNone = 0;
const std::uint32_t kLeftKey = Keys({kLeftWord});
const std::uint32_t kRightKey = Keys({kRightWord});
const std::uint32_t kForwardKey = Keys({kForwardsWord});
const std::uint32_t kBackKey = Keys({kBackwardsWord});

// The motion on an open floor (no deck loaded): the player at (5000, 5000) facing +y, at rest
// after one quiet frame.
class PlayerMotionTest : public ::testing::Test {
protected:
    // The motion lives in globals shared by the whole test program, so each one the tests depend
    // on is set here instead of trusting what an earlier test left. The control words must be in
    // place before the first Tick, which reads the held keys through them.
    PlayerMotionTest() {
        g_PlayerMotion = PlayerMotion();
        g_GameInput = GameInput();
        g_Pad = PadWords();
        g_ControlWords = kDefaultControlWords;
        g_WorldState = WS_WALK;
        g_CurrentDeck = 3;
        g_CurrentCell = -1;
        g_CameraX = g_CameraY = 5000;
        g_PlayerHeading = g_PlayerPitch = g_PlayerRoll = 0;
        g_ViewSnapRequest = 1;
        Tick(kNone);
    }
    // Puts the start values back for whichever test runs next, including the two inertia switches
    // that some tests turn off. g_HudCapture and g_PlayerLock are not restored here, so a test
    // that sets one has to clear it itself.
    ~PlayerMotionTest() override {
        g_ForwardInertia = g_RotationInertia = 1;
        g_Pad = PadWords();
        g_GameInput = GameInput();
        g_PlayerMotion = PlayerMotion();
        g_PlayerHeading = kStartHeading;
        g_PlayerPitch = g_PlayerRoll = 0;
        g_WorldState = WS_WALK;
        g_CurrentDeck = kStartDeck;
        g_CurrentCell = kStartCell;
    }
    // Runs one frame with exactly these keys down. The mask replaces the previous one, so a key
    // stays held only if it is passed again on the next call.
    static void Tick(std::uint32_t held) {
        g_Pad.held = held;
        MovePlayerTick();
    }
    // Ticks once per entry, answering what `read` gives after each frame.
    static std::vector<std::int32_t> Run(const std::vector<std::uint32_t>& frames,
                                         const std::function<std::int32_t()>& read) {
        std::vector<std::int32_t> out;
        // The reading is taken after the tick, so entry 0 is the state after the first frame, not
        // the starting state. `read` runs once per frame and may also gather values of its own, as
        // the turn and pitch tests do.
        for (const std::uint32_t held : frames) {
            Tick(held);
            out.push_back(read());
        }
        return out;
    }
    static std::vector<std::uint32_t> Hold(std::uint32_t held, int n) {
        return std::vector<std::uint32_t>(static_cast<std::size_t>(n), held);
    }
    // Joins two key sequences, typically a hold and then a release. The first is taken by value so
    // that it can be extended without touching the caller's copy.
    static std::vector<std::uint32_t> Then(std::vector<std::uint32_t> a,
                                           const std::vector<std::uint32_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
};

TEST_F(PlayerMotionTest, TurnRatesFollowTheLimitTheForcedRateAndTheInertia) {
    // One run of frames: `setup` adjusts the reset motion, `rates` holds the expected turn rate
    // after each frame, and `limit` is the turn limit expected once the last frame is done.
    struct Case {
        const char* name;
        std::function<void()> setup;
        std::vector<std::uint32_t> frames;
        std::vector<std::int32_t> rates;
        std::int32_t limit;
    };
    // A left turn has a negative rate. The expected rates climb by an eighth of the maximum plus
    // one: 72 / 8 + 1 = 10, 24 / 8 + 1 = 4, and 6 for the forced 40. The last step is cut at the
    // maximum, so 70 goes to 72. On release with inertia the step is 72 / 4 + 1 = 19, giving 53,
    // 34, 15 and then 0, not a negative rate.
    const Case cases[] = {
        {"standing still the limit is 72",
         [] {},
         Hold(kLeftKey, 8),
         {-10, -20, -30, -40, -50, -60, -70, -72},
         72},
        {"at full speed the limit is 24",
         [] {
             g_PlayerMotion.speed = 32;
             g_PlayerMotion.turnMax = 24;
         },
         Hold(kRightKey | kForwardKey, 7),
         {4, 8, 12, 16, 20, 24, 24},
         24},
        {"a forced rate replaces the maximum",
         [] { g_PlayerMotion.forcedTurnRate = 40; },
         Hold(kNone, 8),
         {-6, -12, -18, -24, -30, -36, -40, -40},
         72},
        {"with inertia the rate shrinks by limit / 4 + 1",
         [] {},
         Then(Hold(kLeftKey, 8), Hold(kNone, 4)),
         {-10, -20, -30, -40, -50, -60, -70, -72, -53, -34, -15, 0},
         72},
        {"without inertia the turn stops at once",
         [] { g_RotationInertia = 0; },
         Then(Hold(kLeftKey, 3), Hold(kNone, 2)),
         {-10, -20, -30, 0, 0},
         72},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reset has to come before setup(), which overrides parts of it. The heading is not
        // reset and runs on from case to case, so the turn is measured from `before`.
        g_PlayerMotion.turnRate = 0;
        g_PlayerMotion.forcedTurnRate = 0;
        g_PlayerMotion.speed = 0;
        g_PlayerMotion.turnMax = 72;
        g_RotationInertia = 1;
        c.setup();
        const std::int32_t before = g_PlayerHeading;
        std::int32_t turned = 0;
        const auto rates = Run(c.frames, [&] {
            // Each frame takes the new rate off the heading, so a left turn raises it. In the
            // first case the rates add up to -352 and the heading must grow by 352.
            turned -= g_PlayerMotion.turnRate;
            return g_PlayerMotion.turnRate;
        });
        EXPECT_EQ(rates, c.rates);
        EXPECT_EQ(g_PlayerHeading - before, turned);
        EXPECT_EQ(g_PlayerMotion.turnLimit, c.limit);
    }
    // A forced turn does not count as the player's own motion.
    g_PlayerMotion.forcedTurnRate = 40;
    Tick(kNone);
    EXPECT_EQ(g_PlayerMotion.moving, 0);
}

TEST_F(PlayerMotionTest, WalkingSpeedsStrafingAndForcedMotion) {
    // One walk from rest at (5000, 5000): `speeds` is the expected speed after each frame, and
    // `dy` the sum of those speeds, since the player faces +y.
    struct Case {
        const char* name;
        std::int32_t forwardInertia;
        std::vector<std::uint32_t> frames;
        std::vector<std::int32_t> speeds;
        std::int32_t dy; // how far the player went along +y
    };
    // A frame moves the player by the speed it has just reached. Nine frames forwards give 4 + 8 +
    // ... + 32 + 32 = 176. With inertia two frames forwards and the release give 4 + 8 + 4 = 16,
    // and without it the release adds nothing, leaving 12.
    const Case cases[] = {
        {"forwards up to 32", 1, Hold(kForwardKey, 9), {4, 8, 12, 16, 20, 24, 28, 32, 32}, 176},
        {"with inertia the speed falls by 4",
         1,
         Then(Hold(kForwardKey, 2), Hold(kNone, 3)),
         {4, 8, 4, 0, 0},
         16},
        {"without inertia it stops at once",
         0,
         Then(Hold(kForwardKey, 2), Hold(kNone, 1)),
         {4, 8, 0},
         12},
        {"backwards", 1, Hold(kBackKey, 2), {-4, -8}, -12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_ForwardInertia = c.forwardInertia;
        g_PlayerMotion.speed = 0;
        g_CameraX = g_CameraY = 5000;
        EXPECT_EQ(Run(c.frames, [] { return g_PlayerMotion.speed; }), c.speeds);
        EXPECT_EQ(g_CameraY - 5000, c.dy);
        EXPECT_EQ(g_CameraX, 5000);
    }
    // Facing +y, a step to the left goes to +x by 32 a frame, one to the right back.
    g_PlayerMotion.speed = 0;
    g_CameraX = g_CameraY = 5000;
    Tick(Keys({kStepLeftWord}));
    EXPECT_EQ(g_CameraX, 5032);
    EXPECT_EQ(g_PlayerMotion.strafing, 1);
    Tick(Keys({kStepRightWord}));
    Tick(Keys({kStepRightWord}));
    // From 5032, two steps of 32 the other way: 5032 - 64 = 4968.
    EXPECT_EQ(g_CameraX, 4968);
    // The HUD's screens take the step keys for themselves.
    g_HudCapture = 1;
    Tick(Keys({kStepRightWord}));
    g_HudCapture = 0;
    EXPECT_EQ(g_CameraX, 4968);
    // A forced motion moves by its step whatever the keys, and stops the player's own motion.
    g_PlayerMotion.forcedMotion = 1;
    g_PlayerMotion.forcedDx = 100;
    g_PlayerMotion.forcedDy = -50;
    g_PlayerMotion.speed = 20;
    // Forwards and left are held on purpose: had they been read, the speed would have risen from
    // 20. Instead the position changes by the forced step alone, from 4968 to 5068 in x and from
    // 5000 to 4950 in y.
    Tick(kForwardKey | kLeftKey);
    EXPECT_EQ(g_CameraX, 5068);
    EXPECT_EQ(g_CameraY, 4950);
    EXPECT_EQ(g_PlayerMotion.speed, 0);
    EXPECT_EQ(g_PlayerMotion.turnMax, 56);
    EXPECT_EQ(g_PlayerMotion.turnLimit, 56);
    EXPECT_EQ(g_PlayerMotion.moving, 0);
}

TEST_F(PlayerMotionTest, PitchKeysStopAtTheLimitsAndWalkingLevelsTheView) {
    std::int32_t highest = 0;
    // Keeping the maximum over all frames shows that the pitch does not overshoot 750 on the way,
    // which the final value alone would not.
    Run(Hold(Keys({kLookUpWord}), 40), [&] { return highest = std::max(highest, g_PlayerPitch); });
    EXPECT_EQ(highest, 750);
    EXPECT_EQ(g_PlayerPitch, 750);
    std::int32_t lowest = 0;
    // The hold is twice as long because the view starts at the upper limit and has 1500 units to
    // cover, not 750.
    Run(Hold(Keys({kLookDownWord}), 80), [&] { return lowest = std::min(lowest, g_PlayerPitch); });
    EXPECT_EQ(lowest, -750);
    // Released, the rate runs down by 4 a frame.
    g_PlayerPitch = 0;
    g_PlayerMotion.pitchRate = 0;
    EXPECT_EQ(Run(Then(Hold(Keys({kLookUpWord}), 2), Hold(kNone, 3)),
                  [] { return g_PlayerMotion.pitchRate; }),
              (std::vector<std::int32_t>{4, 8, 4, 0, 0}));
    // Walking with the pitch keys released pulls the pitch back by a tenth a frame.
    g_PlayerPitch = 500;
    g_PlayerMotion.speed = 32;
    // 500 loses 50 and then 450 loses 45. The tenth is taken from what is left, so the pull
    // weakens as the view nears level.
    EXPECT_EQ(Run(Hold(kForwardKey, 2), [] { return g_PlayerPitch; }),
              (std::vector<std::int32_t>{450, 405}));

    struct Approach {
        std::int32_t value, target, divisor, result;
    };
    // The step is the distance divided by the divisor, truncated, but at least one while there is
    // a distance: 11 gives 1, and -3, where 3 / 10 is 0, still moves to -2. Without that minimum a
    // value closer than the divisor would never arrive. At the target nothing moves.
    for (const Approach& a :
         {Approach{500, 0, 10, 450}, Approach{-500, 0, 10, -450}, Approach{11, 0, 10, 10},
          Approach{10, 0, 10, 9}, Approach{-3, 0, 10, -2}, Approach{0, 0, 10, 0},
          Approach{90, 100, 10, 91}})
        EXPECT_EQ(ApproachValue(a.value, a.target, a.divisor), a.result)
            << a.value << " towards " << a.target;
}

// The camera's axes in the world (x, height, y), 4096 to the unit: where it looks, and its
// sideways axis.
struct CameraAxes {
    std::int32_t look[3];
    std::int32_t side[3];
};
// Column 2 of the camera's rotation is the look axis and column 0 the sideways axis; the rows are
// x, height and y. CreateCameraFrame must have run, as the frame is dereferenced unchecked. The
// result is a copy, so it survives later ticks.
CameraAxes CameraAxesNow() {
    const RotationMatrix& r = PlayerCameraFrame()->local.rotation;
    return {{r.m[0][2], r.m[1][2], r.m[2][2]}, {r.m[0][0], r.m[1][0], r.m[2][0]}};
}

TEST_F(PlayerMotionTest, TheViewLooksUpAndDownAboutItsOwnSidewaysAxisWhicheverWayItFaces) {
    CreateCameraFrame();
    ASSERT_NE(PlayerCameraFrame(), nullptr);
    struct Case {
        std::int32_t heading, pitch;
    };
    // Facing north, east, south, west and between, looking up, down and level.
    const Case cases[] = {{0, 400},     {1024, 400},  {2048, 400}, {3072, 400}, {512, 400},
                          {1024, -600}, {2048, -600}, {3500, 750}, {1024, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "heading " << c.heading << " pitch " << c.pitch);
        g_PlayerHeading = c.heading;
        g_PlayerPitch = c.pitch;
        // Heading and pitch are assigned directly here, not reached through the keys, so each case
        // asks for a snap again before its single tick.
        g_ViewSnapRequest = 1;
        Tick(kNone);
        const CameraAxes axes = CameraAxesNow();
        // A full turn is 4096 units. For heading 1024 and pitch 400, h is 90 degrees and p about
        // 35.2, so the look axis should be near (3349, 2359, 0). The tolerance of 24 absorbs the
        // fixed-point rounding.
        const double h = c.heading * 2 * 3.14159265358979 / 4096;
        const double p = c.pitch * 2 * 3.14159265358979 / 4096;
        const double look[3] = {std::sin(h) * std::cos(p), std::sin(p), std::cos(h) * std::cos(p)};
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(axes.look[i], 4096 * look[i], 24) << "look axis " << i;
        EXPECT_NEAR(axes.side[1], 0, 8) << "the sideways axis stays level: the view is not tilted";
    }
    // Upside down the sideways axis is reversed, and still level.
    g_PlayerHeading = 1024;
    g_PlayerPitch = 300;
    g_PlayerRoll = kUpsideDown;
    g_ViewSnapRequest = 1;
    Tick(kNone);
    // Read before the roll is cleared, because the next tick rebuilds the same camera frame for
    // the upright view it is compared with.
    const CameraAxes upsideDown = CameraAxesNow();
    g_PlayerRoll = 0;
    g_ViewSnapRequest = 1;
    Tick(kNone);
    const CameraAxes upright = CameraAxesNow();
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(upsideDown.look[i], upright.look[i], 8) << "look axis " << i;
        EXPECT_NEAR(upsideDown.side[i], -upright.side[i], 8) << "side axis " << i;
    }
}

TEST_F(PlayerMotionTest, WalkingStraightOnLevelsTheViewThatIsShown) {
    CreateCameraFrame();
    g_PlayerPitch = 600;
    g_ViewSnapRequest = 1;
    Tick(kNone);
    const std::int32_t lookedUp = CameraAxesNow().look[1];
    // 600 units are about 52.7 degrees, whose sine times 4096 is roughly 3260.
    EXPECT_GT(lookedUp, 3000);
    // Walking on without turning: each frame shows the pitch the walk left.
    std::int32_t previous = lookedUp;
    // No snap is requested in this loop, so the shown view has to follow the pitch by itself.
    // Losing a truncated tenth each frame, 600 comes down to 14 after 40 frames, a look height of
    // about 88. That is only just under the 100 allowed at the end, so fewer frames or a slower
    // pull would fail.
    for (int f = 0; f < 40; ++f) {
        Tick(kForwardKey);
        const std::int32_t now = CameraAxesNow().look[1];
        const double p = g_PlayerPitch * 2 * 3.14159265358979 / 4096;
        EXPECT_NEAR(now, 4096 * std::sin(p), 24) << "frame " << f;
        EXPECT_LE(now, previous) << "frame " << f;
        previous = now;
    }
    EXPECT_LT(std::abs(previous), 100) << "level again";
}

TEST_F(PlayerMotionTest, MouseLookOffsetsTheViewWhileWalkingAndTurnsItInPointerMode) {
    // Walking: the offsets follow the pointer and are clamped; the heading stays.
    g_GameInput.rightHeld = 1;
    // The deltas are set anew each round because a tick uses them up. Ten rounds add up to 3000
    // across and 1000 down, well past the clamps at 1024 and 750.
    for (int i = 0; i < 10; ++i) {
        g_GameInput.lookDeltaX = 300;
        g_GameInput.lookDeltaY = 100;
        Tick(kNone);
    }
    EXPECT_EQ(g_PlayerMotion.lookYaw, -1024);
    EXPECT_EQ(g_PlayerMotion.lookPitch, -750);
    EXPECT_EQ(g_PlayerHeading, 0);
    EXPECT_EQ(g_GameInput.lookDeltaX, 0) << "the deltas are taken";
    // Letting go of the right button drops both offsets within one frame.
    g_GameInput.rightHeld = 0;
    Tick(kNone);
    EXPECT_EQ(g_PlayerMotion.lookYaw, 0);
    EXPECT_EQ(g_PlayerMotion.lookPitch, 0);

    // Pointer mode: the pointer turns the heading and drives the pitch rate.
    g_WorldState = WS_POINTER;
    g_GameInput.rightHeld = 1;
    g_GameInput.lookDeltaX = 50;
    g_GameInput.lookDeltaY = -20;
    // The horizontal delta goes straight into the heading, 0 - 50 = -50. The vertical delta of -20
    // becomes a pitch rate of 20, which loses the usual 4 in the same frame, so 16 is what reaches
    // the pitch.
    Tick(kNone);
    EXPECT_EQ(g_PlayerHeading, -50);
    EXPECT_EQ(g_PlayerMotion.pitchRate, 16) << "the pointer's rate, run down as the keys' is";
    EXPECT_EQ(g_PlayerPitch, 16);
    EXPECT_EQ(g_PlayerMotion.lookYaw, 0);
    g_PlayerPitch = 750;
    g_GameInput.lookDeltaY = -20;
    Tick(kNone);
    EXPECT_EQ(g_PlayerMotion.pitchRate, 0) << "no further up than the limit";
    // With the button up the pointer must be ignored. The delta points down, away from the upper
    // limit, so a pitch still at 750 cannot be the clamp's doing.
    g_GameInput.rightHeld = 0;
    g_GameInput.lookDeltaY = 20;
    Tick(kNone);
    EXPECT_EQ(g_PlayerMotion.pitchRate, 0);
    EXPECT_EQ(g_PlayerPitch, 750);
}

TEST_F(PlayerMotionTest, UpsideDownSwapsTheKeysAndDeck16RollsWithTheHeading) {
    g_PlayerRoll = kUpsideDown;
    // A maximum of 72 gives a first turn step of 10, the same size as upright but with the
    // opposite sign.
    g_PlayerMotion.turnMax = 72;
    Tick(kLeftKey | Keys({kLookDownWord}));
    EXPECT_EQ(g_PlayerMotion.turnRate, 10) << "left turns right";
    EXPECT_EQ(g_PlayerMotion.pitchRate, 4) << "down looks up";
    g_PlayerRoll = 0;
    g_CurrentDeck = kVrMazeDeck;
    // The turn rate of 10 left by the previous tick is smaller than the release step of 19, so it
    // falls to 0 at once and the heading is still 300 when the roll takes it over.
    g_PlayerHeading = 300;
    Tick(kNone);
    EXPECT_EQ(g_PlayerRoll, 300);
}

TEST_F(PlayerMotionTest, TheHeadBobSettlesAndFootstepsFallOnItsHalves) {
    // The footsteps reach the sound driver through the world's bank.
    kalv::test::ResourceWorld files;
    files.Save(kalv::test::RootReachingSoundBank());
    kalv::test::SaveSoundBank(files, kalv::testkit::TestSoundBank());
    ASSERT_TRUE(files.Open());
    kalv::test::WorldSoundDevice<port_test::RecordingDriver> sound;
    InstallSampleBank();
    // At 4096 the shift by 11 doubles the sample's volume, which is the factor 2 in the expected
    // left and right values.
    g_EffectVolume = 4096;
    // A reference to the driver's own log, so its size shows new sounds as they are played, and
    // clearing it below empties the log itself.
    std::vector<SoundRequest>& plays = sound.driver().plays;

    // Walking: a footstep at phases 16 and 0, with the sample once at its volume (scaled by the
    // effect volume x 4096 >> 11).
    std::vector<std::int32_t> stepsAt;
    // The phase starts at 0 and advances by one a frame, wrapping after 32. Counting from 1 makes
    // the frame number match the phase: 16 at the half, and 0 again at frame 32.
    for (int frame = 1; frame <= 32; ++frame) {
        const std::size_t before = plays.size();
        Tick(kForwardKey);
        if (plays.size() != before) stepsAt.push_back(frame);
    }
    EXPECT_EQ(stepsAt, (std::vector<std::int32_t>{16, 32}));
    EXPECT_EQ(g_PlayerMotion.bobPhase, 0);
    ASSERT_FALSE(plays.empty());
    EXPECT_EQ(plays.back().sample, kSampleBankFirst + kFootstepSample);
    EXPECT_EQ(plays.back().left, kFootstepVolume * 2 * 15);
    EXPECT_EQ(plays.back().right, kFootstepVolume * 2 * 15);
    EXPECT_EQ(plays.back().loop, 0);

    // Standing, the phase settles at 0 from either side of each half.
    g_ForwardInertia = 0;
    struct Settle {
        std::int32_t from;
        std::vector<std::int32_t> phases;
    };
    // The phase moves by one towards the nearer end of its half: 3 and 20 fall towards 0 and 16,
    // 14 and 30 rise towards 16 and 32, where 32 is 0. Reaching 16 is not the end, as the next
    // frame turns it into 0.
    for (const Settle& s : {Settle{16, {0, 0}}, Settle{3, {2, 1, 0}}, Settle{20, {19, 18, 17}},
                            Settle{30, {31, 0, 0}}, Settle{14, {15, 16, 0}}}) {
        g_PlayerMotion.bobPhase = s.from;
        EXPECT_EQ(Run(Hold(kNone, static_cast<int>(s.phases.size())),
                      [] { return g_PlayerMotion.bobPhase; }),
                  s.phases)
            << "from " << s.from;
    }

    // Only turning, or walking on deck 16, makes no footsteps.
    plays.clear();
    // Forty frames are longer than one full bob of 32, so both footstep phases would be passed if
    // the bob ran. The values read are of no interest here.
    Run(Hold(kLeftKey, 40), [] { return 0; });
    g_CurrentDeck = kVrMazeDeck;
    Run(Hold(kForwardKey, 40), [] { return 0; });
    EXPECT_TRUE(plays.empty());
}

TEST_F(PlayerMotionTest, MovementKeysAreReadOnlyWhileThePlayerMayWalk) {
    // Speed carries over between the states: two frames with the key read give 4 and then 8.
    for (const WorldState state : {WS_BUSY, WS_MAP}) {
        g_WorldState = state;
        Tick(kForwardKey);
    }
    EXPECT_EQ(g_PlayerMotion.speed, 8);
    // The key is held but not read, so inertia runs the 8 down to 4, 0 and 0. Had these three
    // frames counted, the speed would be 20.
    for (const WorldState state : {WS_TALK, WS_SCREEN, WS_POINTER}) {
        g_WorldState = state;
        Tick(kForwardKey);
    }
    EXPECT_EQ(g_PlayerMotion.speed, 0);
    g_WorldState = WS_WALK;
    // The state allows walking again and the speed starts at 0, so only the lock can keep it from
    // becoming 4. The lock is cleared before the check so that it does not reach the next test.
    g_PlayerLock = 1;
    Tick(kForwardKey);
    g_PlayerLock = 0;
    EXPECT_EQ(g_PlayerMotion.speed, 0);
}

} // namespace
} // namespace world_test
