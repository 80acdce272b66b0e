// A figure stepping over frames on figure files written by the test kit: the hold count, the
// walk halves, one-shots, random idles, transitions towards the wanted animation with the turn
// condition, the may-step and may-turn flags, the footsteps, sequences borrowed from MALE.SQS,
// numbers the tables do not hold, a missing ANIM.ASC, and a figure that resumes a saved frame
// or steps on after ANIM.ASC's section moved.
#include <gtest/gtest.h>

#include "core/memory_manager.h"
#include "crew/character.h"
#include "figure_world.h"
#include "port/game_random.h"
#include "port/port_calls.h"
#include "port_fixture.h"
#include "support/sound_bank_world.h"
#include "world/save_stream.h"
#include "world/scene_cells.h"
#include "world/world_sound.h"

namespace world_test {
namespace {

// Shown hands out the four figures in turn and TearDown detaches those counted in used. A test
// that detaches its figure itself sets used back to 0, which keeps TearDown from detaching it a
// second time and lets a long loop go on with the same slot.
class FigureStep : public ::testing::Test {
protected:
    void SetUp() override {
        world.Load();
        ASSERT_EQ(world.Errors(), "");
        g_FiguresMaySound = 1;
    }
    void TearDown() override {
        for (int i = 0; i < used; ++i)
            DetachFigure(figures[i]);
        Character& c = g_CrewState.characters[kCharacter];
        c.walker.heading = c.walker.wantedHeading = 0;
    }
    // A shown figure of the body in the sequence at the frame.
    Figure& Shown(int body, int sequence, int frame, int wanted, std::uint8_t flags = 0) {
        Figure& f = figures[used++];
        f.wantedAnimation = wanted;
        // Its character turns towards another heading.
        f.characterIndex = kCharacter;
        // The two headings are half a turn of 4096 apart, so by default the character does not
        // face the way it wants to. A test of the turn condition must change them after calling
        // Shown, which sets them each time.
        g_CrewState.characters[kCharacter].walker.heading = 0;
        g_CrewState.characters[kCharacter].walker.wantedHeading = 2048;
        AttachFigure(RootFrame(), body, f);
        ShowFigureLimbs(f);
        // The place in the sequence is set after the figure is attached and shown, so that the
        // test's values are the ones the first step starts from. With the hold count at 0, that
        // step leaves the frame at once.
        f.currentSequence = static_cast<std::uint8_t>(sequence);
        f.frame = static_cast<std::uint8_t>(frame);
        f.holdCount = 0;
        // The test's flags are added to those the figure already has, not put in their place.
        f.flags = static_cast<std::uint8_t>(f.flags | flags);
        return f;
    }

    static constexpr int kCharacter = 9;
    FigureWorld world;
    Figure figures[4];
    int used = 0;
};

// Sequence n of the test files has n % 3 + 2 frames. Apart from the first two rows, each case
// starts on the last frame with no hold left, such as frame 3 of the four in sequence 2, so a
// single step ends the sequence and has to choose the next. A one-shot of 255 means none.
TEST_F(FigureStep, SequencesEndIntoTheNextAsTheTablesSay) {
    constexpr std::uint8_t kStep = FigureFlag::kMayStep, kTurn = FigureFlag::kMayTurn;
    const struct {
        const char* what;
        int sequence, frame, hold, wanted, oneShot;
        std::uint8_t flags;
        int sequenceAfter, frameAfter, holdAfter, wantedAfter, oneShotAfter;
        std::uint8_t flagsAfter; // may step and may turn
    } cases[] = {
        {"held", 1, 0, 1, 1, 255, 0, 1, 0, 0, 1, 255, 0},
        {"next frame, its hold", 1, 0, 0, 1, 255, kTurn, 1, 1, 1, 1, 255, kTurn},
        {"walk half 0 -> 1", 0, 1, 0, 0, 255, 0, 1, 0, 1, 1, 255, kStep},
        {"walk half 1 -> 0", 1, 2, 0, 1, 255, kTurn, 0, 0, 0, 0, 255, kStep},
        {"walk towards stand", 0, 1, 0, 2, 255, kStep, 6, 0, 0, 2, 255, 0},
        {"terminal -> its follower", 6, 1, 0, 2, 255, kStep, 2, 0, 0, 2, 255, 0},
        {"one-shot named: starts", 2, 3, 0, 2, 8, 0, 8, 0, 0, 2, 8, 0},
        {"one-shot ends: cleared", 8, 3, 0, 2, 8, 0, 2, 0, 0, 2, 255, 0},
        {"one-shot not named: waits", 5, 3, 0, 5, 8, 0, 5, 0, 1, 5, 8, 0},
        {"kind 4 towards work", 2, 3, 0, 3, 255, 0, 11, 0, 1, 3, 255, 0},
        {"no target leads there: the last", 5, 3, 0, 3, 255, 0, 6, 0, 0, 3, 255, 0},
        {"may turn, cannot turn: repeats", 7, 2, 0, 2, 255, 0, 7, 0, 1, 2, 255, kTurn},
        {"may turn, wanted can turn", 7, 2, 0, 4, 255, kTurn, 12, 0, 0, 4, 255, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Figure& f = Shown(0, c.sequence, c.frame, c.wanted, c.flags);
        f.holdCount = static_cast<std::uint8_t>(c.hold);
        f.oneShot = static_cast<std::uint8_t>(c.oneShot);
        // The root slot's update steps the figure.
        g_DrawSlots[f.rootSlot].update(f.rootSlot);
        EXPECT_EQ(f.currentSequence, c.sequenceAfter);
        EXPECT_EQ(f.frame, c.frameAfter);
        EXPECT_EQ(f.holdCount, c.holdAfter);
        EXPECT_EQ(f.wantedAnimation, c.wantedAfter);
        EXPECT_EQ(f.oneShot, c.oneShotAfter);
        EXPECT_EQ(f.flags & (kStep | kTurn), c.flagsAfter);
        DetachFigure(f);
        // There are more cases than figures, so each case has to give its slot back.
        used = 0;
    }
    // A character that faces its wanted heading lets a figure that may turn change its
    // animation.
    Figure& f = Shown(0, 7, 2, 2);
    Walker& walker = g_CrewState.characters[kCharacter].walker;
    // This is the start of the case that repeated sequence 7 above. The equal headings are the one
    // difference, and they are enough to lead to 12.
    walker.heading = walker.wantedHeading = 1024;
    StepFigureRecord(f);
    EXPECT_EQ(f.currentSequence, 12);
    EXPECT_EQ(world.Errors(), "");
}

// The test keeps a second generator with the same seed and compares the two. A stand that may idle
// takes one number and looks at its low six bits: 0 leads to sequence 3, 1 to sequence 4, and 2 to
// 63 repeat the stand.
TEST_F(FigureStep, RandomIdlesComeFromTheGamesGeneratorAndNeverWithFlag40) {
    for (std::uint32_t seed = 0; seed < 40; ++seed) {
        for (const std::uint8_t flags : {std::uint8_t{0}, FigureFlag::kNoRandomIdles}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " flags " << int(flags));
            Figure& f = Shown(0, 2, 3, 2, flags);
            Random15 expected;
            expected.Seed(seed);
            // The game's generator is seeded after the figure is set up, so the draws compared are
            // those of the step itself.
            SeedGameRand(seed);
            StepFigureRecord(f);
            if (flags != 0) {
                EXPECT_EQ(f.currentSequence, 2);
                // If the step had drawn a number, the game's next one would be the second of the
                // row and would not match the first one expected here.
                EXPECT_EQ(GameRand(), expected.Next()) << "no number drawn";
            } else {
                // Pairs 0 and 1 of the stand are its idles (kind 1); the others are not.
                const int r = expected.Next() & 63;
                EXPECT_EQ(f.currentSequence, r < 2 ? 3 + r : 2) << "r " << r;
            }
            DetachFigure(f);
            used = 0;
        }
    }
}

// Sequences 0 and 1 are the walk, and a change with either of them on one side sounds, also from
// one half to the other. Body 0 uses sample 44, bodies 1 and 2 use sample 45. A change from 2 to 3
// does not touch the walk and is silent, as is any change while g_FiguresMaySound is 0.
TEST_F(FigureStep, FootstepsSoundAtChangesIntoOrOutOfTheWalk) {
    // The footsteps reach the sound driver through the world's bank.
    kalv::test::SaveSoundBank(world.files.world, kalv::testkit::TestSoundBank());
    kalv::test::WorldSoundDevice<port_test::RecordingDriver> sound;
    InstallSampleBank();
    g_EffectVolume = 4096;
    std::vector<SoundRequest>& plays = sound.driver().plays;
    const struct {
        int body, from, to;
        bool maySound;
        int sample, volume; // 0: none
    } cases[] = {
        {0, 2, 0, true, 44, 1200}, {0, 1, 6, true, 44, 1200}, {1, 0, 1, true, 45, 1000},
        {2, 2, 1, true, 45, 1000}, {0, 2, 3, true, 0, 0},     {0, 0, 1, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "body " << c.body << " " << c.from << " -> " << c.to);
        // The slot is given back at the start of a turn because the silent cases leave the loop
        // body early.
        used = 0;
        Figure& f = Shown(c.body, c.from, 0, 2);
        g_FiguresMaySound = c.maySound ? 1 : 0;
        plays.clear();
        SeedGameRand(7);
        Random15 expected;
        expected.Seed(7);
        StartSequence(f, c.to);
        EXPECT_EQ(f.currentSequence, c.to);
        EXPECT_EQ(f.frame, 0);
        EXPECT_EQ(f.holdCount, 0);
        DetachFigure(f);
        if (c.sample == 0) {
            EXPECT_TRUE(plays.empty());
            continue;
        }
        // The assertion guards the reads of plays[0] below and also shows that one change makes
        // one sound.
        ASSERT_EQ(plays.size(), 1u);
        EXPECT_EQ(plays[0].sample, kWorldSampleBank + static_cast<ResourceId>(c.sample));
        // For body 0 this is 1200 * 2 * 15 = 36000, for the others 30000.
        EXPECT_EQ(plays[0].left, c.volume * 2 * 15) << "x the effect volume 4096 >> 11";
        EXPECT_EQ(plays[0].loop, 0);
        // The pitch's random part is the game's own draw, so the sequence goes on alike with
        // sound or without.
        expected.Next();
        EXPECT_EQ(GameRand(), expected.Next());
    }
    // The last case switched the sounds off, and the flag is a global that outlives this test.
    g_FiguresMaySound = 1;
    used = 0;
}

// A body with no sequence of its own for a number reads it from body 0, and dataBody names the
// body whose file is used. Body 1 has its own sequence 0 but borrows 3; body 2 has its own
// sequence 2 but borrows 12.
TEST_F(FigureStep, BodiesBorrowMaleSequencesAndPositions) {
    const struct {
        int body, sequence, dataBody;
        bool borrowed;
    } cases[] = {
        {0, 3, 0, false}, {1, 0, 1, false}, {1, 3, 0, true}, {2, 2, 2, false}, {2, 12, 0, true}};
    for (const auto& c : cases) {
        const std::optional<FigureSequence> s = PeekFigureSequence(c.body, c.sequence);
        ASSERT_TRUE(s) << c.body << " " << c.sequence;
        EXPECT_EQ(s->dataBody, c.dataBody);
        EXPECT_EQ(s->borrowed, c.borrowed);
        EXPECT_EQ(s->frameCount, c.sequence % 3 + 2);
    }
    // A borrowed sequence: MALE.SQS's root plus the body's shared offset; the female's own walk
    // its own roots; the droid's own sequence MALE.SQS's positions with its own angles (0).
    Figure& female = Shown(1, 3, 0, 2);
    StepFigureRecord(female);
    // The positions below are those of frame 1, so the test stops here if the step did not reach
    // it. The root is then expected at 8 + 200 = 208, 0 and 2.
    ASSERT_EQ(female.frame, 1) << "sequence 3 holds 1";
    EXPECT_EQ(female.limbFrames[0]->local.translation, (LongVector{2 * 4 + 200, 0, 2 * 1 + 0}));
    EXPECT_EQ(female.limbFrames[3]->local.translation, (LongVector{2 * 4 + 200, 2, 2 * 1 + 2}));
    // All three figures stay attached together, so they take three of the four slots and are left
    // for TearDown to detach.
    Figure& walker = Shown(1, 1, 0, 1);
    StepFigureRecord(walker);
    EXPECT_EQ(walker.limbFrames[6]->local.translation, (LongVector{-4, 4, 2}));
    Figure& droid = Shown(2, 2, 2, 2);
    StepFigureRecord(droid);
    EXPECT_EQ(droid.limbFrames[12]->local.translation, (LongVector{6, 8, 6}));
    RotationMatrix identity;
    SetIdentityMatrix(identity);
    EXPECT_EQ(droid.limbFrames[12]->local.rotation, identity);
}

// Sequence 12 is used elsewhere in these tests, so 13 is the first number past the file. The text
// is searched for and not compared whole, because the errors of both cases gather in the same
// world.
TEST_F(FigureStep, NumbersTheTablesDoNotHoldAreIgnoredWithALine) {
    const struct {
        const char* what;
        int sequence, wanted;
        const char* line;
    } cases[] = {
        {"wanted group beyond the table", 5, 9, "body 0 (MALE.SQS): animation group 9"},
        {"sequence beyond the file", 13, 2, "body 0 (MALE.SQS): sequence 13"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Figure& f = Shown(0, c.sequence, 3, c.wanted);
        StepFigureRecord(f);
        EXPECT_NE(world.Errors().find(c.line), std::string::npos) << world.Errors();
        DetachFigure(f);
        used = 0;
    }
}

// The load leaves a hold of 1, so the first step uses that up and shows the saved frame, and the
// second moves on to frame 3. Sequence 5 has four frames, so it does not end here and the one-shot
// 8 is still waiting.
TEST_F(FigureStep, ALoadedFigureResumesTheSavedFrameAfterOneHeldFrame) {
    Figure& saved = Shown(0, 5, 2, 5);
    saved.oneShot = 8;
    std::uint8_t buffer[4] = {};
    g_SaveStream.Open(buffer, sizeof buffer);
    SaveFigureState(saved);
    EXPECT_FALSE(g_SaveStream.Failed());

    // The second figure starts from other values than the saved one, so a field the load leaves
    // out would be noticed.
    Figure& loaded = Shown(0, 0, 0, 0);
    g_SaveStream.Open(buffer, sizeof buffer);
    LoadFigureState(loaded);
    EXPECT_EQ(loaded.holdCount, 1);
    StepFigureRecord(loaded);
    EXPECT_EQ(loaded.currentSequence, 5);
    EXPECT_EQ(loaded.frame, 2) << "the held frame";
    StepFigureRecord(loaded);
    EXPECT_EQ(loaded.currentSequence, 5);
    EXPECT_EQ(loaded.frame, 3);
    EXPECT_EQ(loaded.oneShot, 8);
}

// Twelve steps are recorded before the move and twelve after it, and the two rows must be equal.
// Each entry joins sequence and frame in one number, so frame 1 of sequence 11 is 1101.
TEST_F(FigureStep, FiguresStepOnTheSameAfterTheAnimationTablesSectionMoved) {
    auto run = [this] {
        std::vector<int> seen;
        Figure& f = Shown(0, 2, 0, 3);
        for (int i = 0; i < 12; ++i) {
            StepFigureRecord(f);
            seen.push_back(f.currentSequence * 100 + f.frame);
        }
        DetachFigure(f);
        used = 0;
        return seen;
    };
    const std::vector<int> before = run();
    // Room in front of the tables' section, freed so that it can move down.
    FreeFigureData();
    FreeAllSections();
    const std::int32_t gap = Allocate(8);
    ResetFigureDefaults();
    LoadFigureSequences();
    const std::int32_t section = FigureAnimationSection();
    ASSERT_GE(section, 0);
    // The tables are looked up once before the move, so the figures' code has already worked with
    // the old address when the section goes elsewhere.
    ASSERT_TRUE(FindFigureGroup(0, 2)) << "the section is in use";
    const void* was = g_SectionHandles[section]->Address();
    DeAllocate(gap);
    // The sequence files lie between the gap and the tables: they move too.
    for (const std::int32_t s :
         {g_FigureBodyTable[0], g_FigureBodyTable[1], g_FigureBodyTable[2], section})
        ClearSectionFlags(s, SectionFlag::kLocked);
    ASSERT_EQ(g_pSectionsManager->Compact(1), 1);
    ASSERT_NE(g_SectionHandles[section]->Address(), was) << "the tables' section moved";
    // The test sets the moved flag itself. RefreshFigureData has to take note of the new address
    // and clear the flag before any figure steps again.
    SetSectionFlags(section, SectionFlag::kMoved);

    RefreshFigureData();
    EXPECT_EQ(GetSectionFlags(section) & SectionFlag::kMoved, 0);
    EXPECT_EQ(run(), before);
}

// The fixture is not used because it loads good files and insists on no errors; here the bad table
// must be in place before Load. Two leading bytes and three pairs would need 8 bytes where the
// entry has 4.
TEST(FigureFiles, APairCountPassingItsEntryIsIgnoredWithALine) {
    FigureWorld world;
    tk::AnimTableWriter anim = TestAnimTable();
    // Sequence 5 claims three pairs but holds one: the next entry's bytes are not its pairs.
    anim.transitions[5] = tk::AnimTransition::Raw({5, 3, 4, 6});
    world.entries[0] = anim.Build();
    world.Load();
    Figure f;
    f.wantedAnimation = 3;
    AttachFigure(RootFrame(), 0, f);
    ShowFigureLimbs(f);
    f.currentSequence = 5;
    // Frame 3 is the last of sequence 5, so the step has to look up the transition. When that is
    // refused, the figure starts the same sequence over at frame 0.
    f.frame = 3;
    StepFigureRecord(f);
    EXPECT_EQ(f.currentSequence, 5) << "the figure keeps its sequence";
    EXPECT_EQ(f.frame, 0);
    EXPECT_NE(world.Errors().find("body 0 (MALE.SQS): transition of sequence 5 is not in the "
                                  "tables"),
              std::string::npos)
        << world.Errors();
    DetachFigure(f);
}

// The wanted animation 2 would lead a figure out of sequence 0 by way of 6 if the tables were
// there. Without them, attaching, showing, ten steps and detaching must still go through, with the
// sequence left at 0.
TEST(FigureFiles, WithoutTheAnimationTableFiguresStandStill) {
    FigureWorld world;
    world.entries[0].clear();
    world.Load();
    EXPECT_NE(world.Errors().find("ANIM.ASC (file 85) cannot be loaded"), std::string::npos)
        << world.Errors();
    Figure f;
    f.wantedAnimation = 2;
    AttachFigure(RootFrame(), 0, f);
    ShowFigureLimbs(f);
    for (int i = 0; i < 10; ++i)
        StepFigureRecord(f);
    EXPECT_EQ(f.currentSequence, 0);
    DetachFigure(f);
}

} // namespace
} // namespace world_test
