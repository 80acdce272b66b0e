// Figures in the scene on figure files written by the test kit: the pose's matrices and limb
// positions against values worked by hand, with and without big limbs, and with limb lengths of
// any word; showing and hiding the limbs; the costume's models requested once for the figures
// that share them; the root position and the pick and speech points; and the writers' and
// loaders' refusals.
#include <gtest/gtest.h>

#include "figure_world.h"
#include "world/figure_pose.h"
#include "world/world_globals.h"

namespace world_test {
namespace {

// Checks figures at two levels. The pose tests hand packed words straight to the matrix code and
// compare exact integers, while the Figures fixture loads generated files and takes figures
// through attach, load, show, hide, unload and detach. Those steps draw on global pools of frames,
// draw slots, draw groups and model nodes, so the lifecycle tests compare counts taken before and
// after. The last test needs no world: it gives the writers input they must refuse.
RotationMatrix Matrix(std::initializer_list<std::int16_t> v) {
    RotationMatrix m;
    auto it = v.begin();
    // The values are read row by row with no look at the list's end, so a caller must give all
    // nine.
    for (auto& row : m.m)
        for (std::int16_t& e : row)
            e = *it++;
    return m;
}

// Angles run 4096 to a turn and a matrix entry of 4096 means 1. The last case mixes all three
// angles: its middle entries are 1447 - 2047 = -600 and 1447 + 2047 = 3494, which come out exactly
// only when each product is shifted down before the next step.
TEST(FigurePose, LimbRotationsFollowTheFormulaInFixedPoint) {
    // sin and cos of 512 are 2896; 2896 x 2896 >> 12 = 2047 and 2896 x 2047 >> 12 = 1447.
    const struct {
        std::int32_t ax, ay, az;
        RotationMatrix m;
    } cases[] = {
        {0, 0, 0, Matrix({4096, 0, 0, 0, 4096, 0, 0, 0, 4096})},
        {0, 0, 1024, Matrix({0, -4096, 0, 4096, 0, 0, 0, 0, 4096})},
        {512, 0, 0, Matrix({4096, 0, 0, 0, 2896, -2896, 0, 2896, 2896})},
        {0, 3072, 0, Matrix({0, 0, -4096, 0, 4096, 0, 4096, 0, 0})},
        {512, 512, 512, Matrix({2047, -600, 3494, 2047, 3494, -600, -2896, 2047, 2047})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LimbRotation(c.ax, c.ay, c.az), c.m) << c.ax << " " << c.ay << " " << c.az;
}

// Packed angles are a quarter of the full unit, so 256 stands for 1024. Limb 0 sits at twice the
// root plus the offset: 2 x 10 + 1 = 21, 2 x -20 + 2 = -38, 2 x 30 + 3 = 63. Each later limb adds
// twice the length along the x axis of the limb before. Rotations are not compounded: limb 1 keeps
// its own eighth turn about x, so limb 2 moves along plain x although limb 0 points up.
TEST(FigurePose, AChainsLimbsSitAtTheEndsOfTheOnesBefore) {
    namespace tk = kalv::testkit;
    // Root (10, -20, 30) x 2; limb 0 turned a quarter about z (its x axis up), limb 1 an eighth
    // about x, limb 2 three quarters about y; lengths 50 and 30.
    const ChainWords words = {tk::PackVector10Signed(10, -20, 30), tk::PackVector10(0, 0, 256),
                              tk::PackVector10(128, 0, 0), tk::PackVector10(0, 768, 0)};
    for (const bool big : {false, true}) {
        std::array<TransformMatrix, 3> limbs;
        PoseChain(words, {1, 2, 3}, {50, 30}, big, limbs);
        EXPECT_EQ(limbs[0].translation, (LongVector{21, -38, 63}));
        EXPECT_EQ(limbs[1].translation, (LongVector{21, 62, 63})) << "+ (0, 4096, 0) x 100";
        EXPECT_EQ(limbs[2].translation, (LongVector{81, 62, 63})) << "+ (4096, 0, 0) x 60";
        EXPECT_EQ(limbs[1].rotation, Matrix({4096, 0, 0, 0, 2896, -2896, 0, 2896, 2896}));
        // Big limbs scale the third limb's matrix only; the three positions and limb 1's rotation
        // are the same in both passes.
        const std::int16_t d = big ? 2 : 1;
        EXPECT_EQ(limbs[2].rotation, Matrix({0, 0, static_cast<std::int16_t>(-4096 * d), 0,
                                             static_cast<std::int16_t>(4096 * d), 0,
                                             static_cast<std::int16_t>(4096 * d), 0, 0}));
    }
}

// A body file's limb lengths are words of any value: the reach (twice the length) and the
// positions wrap at 32 bits rather than overflow.
TEST(FigurePose, LimbLengthsOfAnyWordWrapAt32Bits) {
    namespace tk = kalv::testkit;
    const ChainWords words = {tk::PackVector10Signed(10, -20, 30), tk::PackVector10(0, 0, 256),
                              tk::PackVector10(128, 0, 0), tk::PackVector10(0, 768, 0)};
    std::array<TransformMatrix, 3> limbs;
    // The first reach takes y to -38 - 2147483648, which wraps to 2147483610. Limb 2 starts from
    // that wrapped y and moves only in x.
    PoseChain(words, {1, 2, 3}, {0x40000000, 0x7FFFFFFF}, false, limbs);
    // -38 + (2 x 0x40000000 as a 32-bit word, -2^31), and 21 + 2 x 0x7FFFFFFF (-2).
    EXPECT_EQ(limbs[1].translation, (LongVector{21, 2147483610, 63}));
    EXPECT_EQ(limbs[2].translation, (LongVector{19, 2147483610, 63}));
}

class Figures : public ::testing::Test {
protected:
    void SetUp() override {
        world.Load();
        // A fatal failure here skips the test's body, but TearDown still runs; used is then 0, so
        // it touches no figure.
        ASSERT_EQ(world.Errors(), "");
    }
    void TearDown() override {
        // The doubling switch is global and would otherwise carry over into the next test's poses.
        g_FigureLimbDoubling = 0;
        // Runs before the world member is destroyed, so the figures let go of their models while
        // the figure data still exists.
        for (int i = 0; i < used; ++i) {
            UnloadFigureLimbs(figures[i]);
            DetachFigure(figures[i]);
        }
    }
    // Hands out the fixture's figures in turn, at most three to a test. Animation 2 is the stand
    // group, whose first sequence is also 2.
    Figure& Attached(int body, int row) {
        Figure& f = figures[used++];
        f.wantedAnimation = 2;
        f.costumeRow = static_cast<std::uint8_t>(row);
        AttachFigure(RootFrame(), body, f);
        return f;
    }
    // Adds up the flags themselves, so it counts correctly only while inUse is 0 or 1.
    static int FramesInUse() {
        int n = 0;
        for (int i = 0; i < kFramePoolSize; ++i)
            n += FrameAt(i)->inUse;
        return n;
    }
    static int OnList(ModelList list) {
        int n = 0;
        for (std::int16_t i = ModelListHead(list); i >= 0; i = ModelNodeAt(i).next)
            ++n;
        return n;
    }

    FigureWorld world;
    Figure figures[3];
    int used = 0;
};

TEST_F(Figures, ShowingTakesFifteenFramesAndSlotsAndAGroupAndHidingGivesThemBack) {
    // Counts are taken before attaching because the pools may already hold entries; what follows
    // is checked as a difference from them.
    const int frames = FramesInUse(), slots = DrawSlotCount(), groups = DrawGroupCount();
    Figure& f = Attached(0, 0);
    EXPECT_EQ(FramesInUse(), frames + 1);
    EXPECT_EQ(DrawSlotCount(), slots + 1);
    ShowFigureLimbs(f);
    // One frame for the root, taken on attaching, and fifteen for the limbs.
    EXPECT_EQ(FramesInUse(), frames + 16);
    EXPECT_EQ(DrawSlotCount(), slots + 16);
    EXPECT_EQ(DrawGroupCount(), groups + 1);
    ASSERT_GE(f.limbGroup, 0);
    EXPECT_EQ(g_DrawGroups[f.limbGroup].count, 16);
    EXPECT_EQ(g_DrawGroups[f.limbGroup].members[0], f.rootSlot);
    // The root is member 0, so limb n is member n + 1.
    EXPECT_EQ(g_DrawSlots[g_DrawGroups[f.limbGroup].members[11]].sortBias, 9) << "limb 10";
    EXPECT_EQ(f.currentSequence, 2) << "the stand's first sequence";
    EXPECT_EQ(f.flags & FigureFlag::kShown, FigureFlag::kShown);
    // Without the costume's models each limb wears its default model.
    for (int limb = 0; limb < 15; ++limb)
        EXPECT_EQ(g_DrawSlots[g_DrawGroups[f.limbGroup].members[limb + 1]].node,
                  BaseLimbModel(limb));

    HideFigureLimbs(f);
    // Hiding keeps the root's frame and slot; only detaching returns those.
    EXPECT_EQ(FramesInUse(), frames + 1);
    EXPECT_EQ(DrawSlotCount(), slots + 1);
    EXPECT_EQ(DrawGroupCount(), groups);
    EXPECT_EQ(f.limbGroup, -1);
    EXPECT_EQ(f.flags & FigureFlag::kShown, 0);
    DetachFigure(f);
    EXPECT_EQ(FramesInUse(), frames);
    EXPECT_EQ(DrawSlotCount(), slots);
    // The figure is already detached, so TearDown must not detach it again.
    used = 0;
}

TEST_F(Figures, ACostumesChoicesAreRequestedOnceAndReleasedWithTheirLastFigure) {
    // The two figures have different bodies but the same costume row: models are shared by group
    // and choice, whatever the body.
    Figure& a = Attached(0, 1);
    Figure& b = Attached(1, 1);
    LoadFigureLimbs(a);
    EXPECT_EQ(OnList(ModelList::kQueued), 6) << "one model a group";
    LoadFigureLimbs(b);
    // If this repeated load added a use, b's single unload below would leave the count at 1 and
    // the models queued.
    LoadFigureLimbs(b);
    EXPECT_EQ(OnList(ModelList::kQueued), 6) << "shared, and a second load of b counts once";
    for (int g = 0; g < 6; ++g)
        EXPECT_EQ(CostumeChoiceUses(g, 1), 2);
    EXPECT_EQ(b.flags & FigureFlag::kLimbModelsLoaded, FigureFlag::kLimbModelsLoaded);

    // The shown limbs wear the choices' models: limb 2 the head's, limb 8 the hands' second
    // part.
    ShowFigureLimbs(b);
    const DrawGroup& group = g_DrawGroups[b.limbGroup];
    const std::int16_t head = g_DrawSlots[group.members[3]].node;
    const std::int16_t hand = g_DrawSlots[group.members[9]].node;
    EXPECT_NE(head, BaseLimbModel(2));
    EXPECT_EQ(ModelNodeAt(head).file, 91);
    EXPECT_EQ(ModelNodeAt(head).firstSector, ft::kChoiceSectorRanges[0][1].first);
    EXPECT_EQ(ModelNodeAt(hand).partOffset, ft::kCostumePartWords);
    // Member 6 is limb 5, which wears the first part of the hands' model; its link leads to the
    // second part, worn by limb 8.
    EXPECT_EQ(ModelNodeAt(g_DrawSlots[group.members[6]].node).nextPart, hand);

    UnloadFigureLimbs(a);
    EXPECT_EQ(OnList(ModelList::kQueued), 6);
    EXPECT_EQ(CostumeChoiceUses(0, 1), 1);
    UnloadFigureLimbs(b);
    EXPECT_EQ(OnList(ModelList::kQueued), 0) << "released with the last";
    EXPECT_EQ(CostumeChoiceUses(0, 1), 0);
    EXPECT_EQ(b.flags & FigureFlag::kLimbModelsLoaded, 0);
}

// Limb 2 is a telling one to check, since a valid row replaces its default model in the test
// above.
TEST_F(Figures, ACostumeRowBeyondTheTableDressesTheDefaultsWithALine) {
    Figure& f = Attached(2, 64);
    LoadFigureLimbs(f);
    EXPECT_EQ(OnList(ModelList::kQueued), 0);
    EXPECT_NE(world.Errors().find("body 2: costume row 64 is not in the tables"), std::string::npos)
        << world.Errors();
    ShowFigureLimbs(f);
    EXPECT_EQ(g_DrawSlots[g_DrawGroups[f.limbGroup].members[3]].node, BaseLimbModel(2));
}

TEST_F(Figures, TheRootPositionAndTheScreenPointsOfLimbThree) {
    Figure& f = Attached(0, 0);
    SetFramePosition(f.rootFrame, 1000, 0, 2000);
    RotateFrameY(f.rootFrame, 1024);
    std::int32_t x = 0, y = 0;
    // The position is on the floor plane: the second value returned is the frame's z.
    GetFigureRootPosition(f, x, y);
    EXPECT_EQ(x, 1000);
    EXPECT_EQ(y, 2000) << "no limbs: the root";
    ScreenPlace place;
    GetFigurePickPoint(f, place);
    EXPECT_EQ(place.code, kPlaceNowhere) << "not shown";

    ShowFigureLimbs(f);
    // Sequence 2 frame 0: chain 1's root at (6, 2, 0), turned a quarter about y: x += z, z -= x.
    GetFigureRootPosition(f, x, y);
    EXPECT_EQ(x, 1000);
    EXPECT_EQ(y, 2000 - 6);

    // The camera at the origin looking along z: the points land where frames placed at them do.
    SetFramePosition(CameraFrame(), 0, 0, 0);
    // Each point is given in limb 3's own coordinates.
    for (const auto& [get, point] : {std::pair{&GetFigurePickPoint, LongVector{70, 0, 10}},
                                     std::pair{&GetFigureSpeechPoint, LongVector{30, 0, 42}}}) {
        ResolveFrameTree();
        CoordFrame* mark = NewFrame(RootFrame());
        LongVector at = point;
        // Order matters: the limb's rotation and translation bring the point into the figure's
        // space, and only then do the root's rotation and position bring it into the world.
        ApplyMatrixInPlace(f.limbFrames[3]->local.rotation, at);
        at = {at.x + f.limbFrames[3]->local.translation.x,
              at.y + f.limbFrames[3]->local.translation.y,
              at.z + f.limbFrames[3]->local.translation.z};
        ApplyMatrixInPlace(f.rootFrame->local.rotation, at);
        SetFramePosition(mark, 1000 + at.x, at.y, 2000 + at.z);
        // The mark was added and placed after the last resolve, so the tree is resolved again
        // before projecting it.
        ResolveFrameTree();
        ScreenPlace expected;
        ProjectFrameOrigin(expected, mark);
        get(f, place);
        EXPECT_EQ(place.x, expected.x);
        EXPECT_EQ(place.y, expected.y);
        EXPECT_EQ(place.code, kPlaceOnScreen);
        FreeFrame(mark);
    }
}

TEST_F(Figures, BigLimbsDoubleTheThirdLimbsOfTheFirstThreeChains) {
    Figure& f = Attached(0, 0);
    ShowFigureLimbs(f);
    const RotationMatrix plain = f.limbFrames[2]->local.rotation;
    g_FigureLimbDoubling = 1;
    // Sequence 2 has 2 % 3 + 2 = 4 frames, so 255 lies outside it. The expected third angle of 0
    // below is frame 0's, so showing again starts from there.
    f.frame = 255;
    f.currentSequence = 2;
    ShowFigureLimbs(f); // already shown: nothing
    // The new switch reaches the matrices only when the limbs are posed again, hence the hide and
    // show.
    HideFigureLimbs(f);
    ShowFigureLimbs(f);
    for (int limb = 0; limb < 15; ++limb) {
        // Limbs 2, 5 and 8; limbs 11 and 14, the third ones of the last two chains, stay plain.
        const bool doubled = limb % 3 == 2 && limb < 9;
        const RotationMatrix& m = f.limbFrames[limb]->local.rotation;
        // The angles TestSequence gives sequence 2 at frame 0; limb 5, for example, has 4 x (2 +
        // 2) = 16, 8 x 1 = 8 and 0.
        const RotationMatrix expected = LimbRotation(4 * (2 + limb % 3), 8 * (limb / 3), 0);
        EXPECT_EQ(m.m[0][0], expected.m[0][0] * (doubled ? 2 : 1)) << limb;
        EXPECT_EQ(m.m[2][1], expected.m[2][1] * (doubled ? 2 : 1)) << limb;
    }
    EXPECT_EQ(f.limbFrames[2]->local.rotation.m[1][1], plain.m[1][1] * 2);
}

TEST(FigureWriters, ALimbModelThatDoesNotFitBeforeTheNextIsRefused) {
    namespace tk = kalv::testkit;
    tk::LimbPackWriter pack;
    pack.Set(11, TestLimbModel(11));
    // The single box set first is the model the fixture's own pack builds with; the two-part one
    // is what must be refused.
    pack.Set(11, {{tk::BoxModel(8, {}), tk::BoxModel(9, {})}});
    std::string error;
    EXPECT_FALSE(pack.Build(&error));
    EXPECT_EQ(error.rfind("limb 11's model", 0), 0u) << error;

    tk::CostumePackWriter costumes;
    costumes.Set(1, 0, {tk::BoxModel(4, {})});
    EXPECT_FALSE(costumes.Build(&error)) << "the hands' group wants two parts";
    // A signed field of ten bits holds -512 to 511, so 512 is the first value too large.
    EXPECT_THROW(tk::PackVector10Signed(512, 0, 0), std::invalid_argument);
}

} // namespace
} // namespace world_test
