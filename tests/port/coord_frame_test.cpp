// The frame pool and tree, frame rotations, the world-matrix passes and frame projection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/output_stream.h"
#include "fixed_math_support.h"
#include "port/coord_frame.h"
#include "port/fixed_math.h"
#include "support/library_heap.h"

namespace {

using kalv::test::Distance;
using kalv::test::Identity;
using kalv::test::Matrix;
using kalv::test::OrthonormalError;
using kalv::test::Text;

std::vector<CoordFrame*> Children(const CoordFrame* frame) {
    return {frame->children, frame->children + frame->childCount};
}

// A fresh frame system: every pool frame free, then the camera and root set up, the screen
// 320 x 240 with H 240 and no aspect correction.
class Frames : public ::testing::Test {
protected:
    Frames() {
        for (int i = 0; i < kFramePoolSize; ++i) {
            *FrameAt(i) = CoordFrame{};
        }
        FrameScreenSettings() = FrameScreen{};
        ResetFrames();
        previousErr = cerr;
        cerr = &errors.stream;
    }
    ~Frames() override { cerr = previousErr; }

    // The frame passes of a render.
    static void Render() {
        CoordFrame* camera = CameraFrame();
        SetIdentityMatrix(camera->world.rotation);
        camera->world.translation = LongVector{};
        ClearDoneFlags(RootFrame());
        camera->worldDone = 1;
        UpdateWorldMatrices(camera);
        TransformFrameTree(RootFrame());
    }

    static LongVector View(const CoordFrame* frame) {
        return {frame->viewX, frame->viewY, frame->viewZ};
    }

    kalv::test::ReportCapture errors;
    COutputStream* previousErr = nullptr;
};

// ---- The tree ----

TEST_F(Frames, ResetHangsTheCameraUnderTheRootAndNewFramesFollowIt) {
    CoordFrame* root = RootFrame();
    EXPECT_EQ(Children(root), std::vector<CoordFrame*>{CameraFrame()});
    EXPECT_EQ(CameraFrame()->parent, root);

    CoordFrame* first = NewFrame(root);
    EXPECT_EQ(first, FrameAt(1));
    EXPECT_EQ(Children(root), (std::vector<CoordFrame*>{CameraFrame(), first}));
    EXPECT_EQ(first->parent, root);
    EXPECT_EQ(Distance(first->local.rotation, Identity()), 0);
    EXPECT_EQ(first->local.translation, LongVector{});

    // The game frees its own frames: a reset leaves frame 1 taken.
    ResetFrames();
    EXPECT_EQ(root->childCount, 1);
    EXPECT_EQ(NewFrame(root), FrameAt(2));
}

TEST_F(Frames, FreeingAFrameKeepsItsSiblingsInOrderAndFreesItsPlace) {
    CoordFrame* parent = NewFrame(RootFrame());
    CoordFrame* a = NewFrame(parent);
    CoordFrame* b = NewFrame(parent);
    CoordFrame* c = NewFrame(parent);
    CoordFrame* grandchild = NewFrame(b);

    EXPECT_EQ(FreeFrame(b), b);
    EXPECT_EQ(Children(parent), (std::vector<CoordFrame*>{a, c}));
    EXPECT_EQ(b->inUse, 0);
    EXPECT_EQ(b->parent, parent);
    EXPECT_EQ(grandchild->parent, b);
    // Freeing it again finds it in no list and takes nothing else out.
    FreeFrame(b);
    EXPECT_EQ(Children(parent), (std::vector<CoordFrame*>{a, c}));

    EXPECT_EQ(NewFrame(RootFrame()), b);
    EXPECT_EQ(b->childCount, 0);
}

TEST_F(Frames, DetachAndAttachMoveAFrameAndResetItsPlacement) {
    CoordFrame* one = NewFrame(RootFrame());
    CoordFrame* two = NewFrame(RootFrame());
    CoordFrame* moved = NewFrame(one);
    CoordFrame* sibling = NewFrame(one);
    SetFramePosition(moved, 1, 2, 3);
    RotateFrameZ(moved, 700);

    DetachFrame(moved);
    EXPECT_EQ(moved->parent, nullptr);
    EXPECT_EQ(moved->inUse, 1);
    EXPECT_EQ(Children(one), std::vector<CoordFrame*>{sibling});
    EXPECT_EQ(moved->local.translation, (LongVector{1, 2, 3}));

    CoordFrame* other = NewFrame(two);
    EXPECT_TRUE(AttachFrame(moved, two));
    EXPECT_EQ(Children(two), (std::vector<CoordFrame*>{other, moved}));
    EXPECT_EQ(moved->parent, two);
    EXPECT_EQ(moved->local.translation, LongVector{});
    EXPECT_EQ(Distance(moved->local.rotation, Identity()), 0);

    // From one parent straight to another.
    EXPECT_TRUE(AttachFrame(moved, one));
    EXPECT_EQ(Children(two), std::vector<CoordFrame*>{other});
    EXPECT_EQ(Children(one), (std::vector<CoordFrame*>{sibling, moved}));
    EXPECT_EQ(errors.Text(), "");
}

TEST_F(Frames, AFrameCannotHangBelowItself) {
    CoordFrame* top = NewFrame(RootFrame());
    CoordFrame* middle = NewFrame(top);
    CoordFrame* bottom = NewFrame(middle);
    for (CoordFrame* below : {top, middle, bottom}) {
        EXPECT_FALSE(AttachFrame(top, below));
    }
    EXPECT_EQ(top->parent, RootFrame());
    EXPECT_EQ(Children(top), std::vector<CoordFrame*>{middle});
    EXPECT_EQ(errors.Text(), "AttachFrame: the new parent lies below the frame\n"
                             "AttachFrame: the new parent lies below the frame\n"
                             "AttachFrame: the new parent lies below the frame\n");
}

// The root holds the scene's objects of every streamed cell, more than 16 on a busy deck: it
// takes every frame of the pool, keeps them in attachment order, and the passes place them all.
TEST_F(Frames, TheRootTakesEveryFrameOfThePoolAndThePassesPlaceThemAll) {
    std::vector<CoordFrame*> expected{CameraFrame()};
    for (int i = 1; i < kFramePoolSize; ++i) {
        CoordFrame* frame = NewFrame(RootFrame());
        ASSERT_EQ(frame, FrameAt(i));
        SetFramePosition(frame, i, 0, 1000 + i);
        expected.push_back(frame);
    }
    EXPECT_EQ(Children(RootFrame()), expected);
    EXPECT_EQ(NewFrame(RootFrame()), nullptr);
    EXPECT_EQ(errors.Text(), "NewFrame: all 256 frames are in use\n");

    Render();
    for (int i = 1; i < kFramePoolSize; ++i)
        ASSERT_EQ(FrameAt(i)->world.translation, (LongVector{i, 0, 1000 + i})) << i;

    // Attached again, a frame goes to the end of the list; a freed one leaves its place.
    EXPECT_TRUE(AttachFrame(FrameAt(20), RootFrame()));
    FreeFrame(FrameAt(17));
    expected.erase(expected.begin() + 20);
    expected.erase(expected.begin() + 17);
    expected.push_back(FrameAt(20));
    EXPECT_EQ(Children(RootFrame()), expected);
}

// ResetFrames hangs the camera under the root again while its old parent still lists it, so
// attaching it back to that parent round after round lists it again and again: the list stops
// at its size with a line instead of running past its end.
TEST_F(Frames, AChildListThatFillsUpRefusesMore) {
    CoordFrame* holder = NewFrame(RootFrame());
    for (int i = 0; i < kFrameChildren; ++i) {
        ASSERT_TRUE(AttachFrame(CameraFrame(), holder)) << i;
        ResetFrames();
    }
    EXPECT_EQ(holder->childCount, kFrameChildren);
    EXPECT_FALSE(AttachFrame(CameraFrame(), holder));
    EXPECT_EQ(NewFrame(holder), nullptr);
    EXPECT_EQ(CameraFrame()->parent, RootFrame());
    EXPECT_EQ(Children(RootFrame()), std::vector<CoordFrame*>{CameraFrame()});
    EXPECT_EQ(errors.Text(), "AttachFrame: the new parent's child list is full\n"
                             "NewFrame: the parent frame's child list is full\n");
}

TEST_F(Frames, ThePoolOf256RunsOutAndAFreedFrameIsTakenAgain) {
    // Each frame under the one before it.
    CoordFrame* parent = RootFrame();
    for (int i = 1; i < kFramePoolSize; ++i) {
        parent = NewFrame(parent);
        ASSERT_EQ(parent, FrameAt(i));
    }
    EXPECT_EQ(NewFrame(RootFrame()), nullptr);
    EXPECT_EQ(RootFrame()->childCount, 2);
    EXPECT_EQ(errors.Text(), "NewFrame: all 256 frames are in use\n");

    FreeFrame(FrameAt(77));
    EXPECT_EQ(NewFrame(RootFrame()), FrameAt(77));
}

// ---- Rotations ----

TEST_F(Frames, QuarterTurnsAboutEachAxis) {
    struct Case {
        void (*rotate)(CoordFrame*, std::int32_t);
        RotationMatrix expected;
    } cases[] = {
        {RotateFrameX, Matrix({4096, 0, 0, 0, 0, -4096, 0, 4096, 0})},
        {RotateFrameY, Matrix({0, 0, 4096, 0, 4096, 0, -4096, 0, 0})},
        {RotateFrameZ, Matrix({0, -4096, 0, 4096, 0, 0, 0, 0, 4096})},
    };
    for (const auto& c : cases) {
        CoordFrame* frame = NewFrame(RootFrame());
        c.rotate(frame, 1024);
        EXPECT_EQ(Distance(frame->local.rotation, c.expected), 0) << Text(frame->local.rotation);
        EXPECT_EQ(frame->rotationCount, 1);
    }
}

TEST_F(Frames, RotationsTurnInTheFramesOwnAxes) {
    // Turned a quarter about Z, the frame's own x axis is the parent's y axis; a quarter
    // about its own X is then a turn about the parent's y.
    CoordFrame* frame = NewFrame(RootFrame());
    RotateFrameZ(frame, 1024);
    RotateFrameX(frame, 1024);
    RotationMatrix z, x, expected;
    MatrixMul(RotationZ(1024, z), RotationX(1024, x), expected);
    EXPECT_EQ(Distance(frame->local.rotation, expected), 0);
}

TEST_F(Frames, EveryThirtyThirdRotationReorthonormalises) {
    CoordFrame* frame = NewFrame(RootFrame());
    for (int i = 0; i < 32; ++i) {
        RotateFrameY(frame, 37);
    }
    EXPECT_EQ(frame->rotationCount, 32);
    RotationMatrix expected = frame->local.rotation;
    RotationMatrix turn;
    MatrixMulInPlace(expected, RotationY(37, turn));
    OrthonormalizeMatrix(expected);

    RotateFrameY(frame, 37);
    EXPECT_EQ(frame->rotationCount, 0);
    EXPECT_EQ(Distance(frame->local.rotation, expected), 0);
}

TEST_F(Frames, ManySmallRotationsStayNearOrthonormal) {
    // Each product truncates; the re-orthonormalisation every 33 turns keeps the error from
    // piling up into a skew or a shrink.
    CoordFrame* frame = NewFrame(RootFrame());
    std::int64_t worst = 0;
    for (int i = 0; i < 10000; ++i) {
        RotateFrameX(frame, 13);
        RotateFrameY(frame, 29);
        RotateFrameAxis(frame, 7, LongVector{2365, 2365, 2365});
        worst = std::max(worst, OrthonormalError(frame->local.rotation));
    }
    EXPECT_LE(worst, 128); // about 3 percent of the squared length
}

TEST_F(Frames, AxisRotationTurnsAboutAnAxisOfTheParent) {
    struct Case {
        LongVector axis;
        std::int32_t angle;
        void (*turn)(CoordFrame*, std::int32_t);
    } cases[] = {
        {{4096, 0, 0}, 1024, RotateFrameX},
        {{0, 4096, 0}, 700, RotateFrameY},
        {{0, 0, 4096}, -300, RotateFrameZ},
    };
    for (const auto& c : cases) {
        // On an unturned frame the parent's axes are its own.
        CoordFrame* byAxis = NewFrame(RootFrame());
        CoordFrame* direct = NewFrame(RootFrame());
        EXPECT_EQ(RotateFrameAxis(byAxis, c.angle, c.axis), byAxis);
        c.turn(direct, c.angle);
        EXPECT_LE(Distance(byAxis->local.rotation, direct->local.rotation), 1)
            << Text(byAxis->local.rotation) << " against " << Text(direct->local.rotation);
    }
    // A frame turned a quarter about Z, turned about the parent's y axis: the turn comes
    // before its own rotation, R(y) x local.
    CoordFrame* frame = NewFrame(RootFrame());
    RotateFrameZ(frame, 1024);
    RotateFrameAxis(frame, 500, LongVector{0, 4096, 0});
    RotationMatrix y, z, expected;
    MatrixMul(RotationY(500, y), RotationZ(1024, z), expected);
    EXPECT_LE(Distance(frame->local.rotation, expected), 2) << Text(frame->local.rotation);
}

TEST_F(Frames, LookAtAndMovingAlongAnAxis) {
    CoordFrame* frame = NewFrame(RootFrame());
    LookAtMatrix(frame, LongVector{0, 0, 4096}, LongVector{0, 4096, 0});
    // Looking down z with y up is a half turn about z: y points down on the screen.
    EXPECT_EQ(Distance(frame->local.rotation, Matrix({-4096, 0, 0, 0, -4096, 0, 0, 0, 4096})), 0);
    LookAtMatrix(frame, LongVector{4096, 0, 0}, LongVector{0, 0, 4096});
    EXPECT_EQ(Distance(frame->local.rotation, Matrix({0, 0, 4096, -4096, 0, 0, 0, -4096, 0})), 0)
        << Text(frame->local.rotation);

    CoordFrame* mover = NewFrame(RootFrame());
    SetFramePosition(mover, 10, 20, 30);
    RotateFrameZ(mover, 1024);
    MoveFrameAlongAxis(mover, 0, 100);
    EXPECT_EQ(mover->local.translation, (LongVector{10, 120, 30}));
    MoveFrameAlongAxis(mover, 2, -5);
    EXPECT_EQ(mover->local.translation, (LongVector{10, 120, 25}));
}

// ---- World passes ----

TEST_F(Frames, AFrameAheadOfTheCameraSeesItBehind) {
    CoordFrame* frame = NewFrame(RootFrame());
    SetFramePosition(frame, 0, 0, 1000);
    Render();
    EXPECT_EQ(frame->world.translation, (LongVector{0, 0, 1000}));
    EXPECT_EQ(View(frame), (LongVector{0, 0, -1000}));
    EXPECT_EQ(Distance(frame->world.rotation, Identity()), 0);
}

TEST_F(Frames, WorldPlacementsDownATreeOfDepthThree) {
    // root -> a at (1000, 0, 0) turned a quarter about Y -> b at (0, 0, 500) turned a quarter
    // about Z -> c at (100, 0, 0).
    CoordFrame* a = NewFrame(RootFrame());
    CoordFrame* b = NewFrame(a);
    CoordFrame* c = NewFrame(b);
    SetFramePosition(a, 1000, 0, 0);
    RotateFrameY(a, 1024);
    SetFramePosition(b, 0, 0, 500);
    RotateFrameZ(b, 1024);
    SetFramePosition(c, 100, 0, 0);
    Render();

    const RotationMatrix bWorld = Matrix({0, 0, 4096, 4096, 0, 0, 0, 4096, 0});
    EXPECT_EQ(a->world.translation, (LongVector{1000, 0, 0}));
    EXPECT_EQ(b->world.translation, (LongVector{1500, 0, 0}));
    EXPECT_EQ(c->world.translation, (LongVector{1500, 100, 0}));
    EXPECT_EQ(Distance(b->world.rotation, bWorld), 0) << Text(b->world.rotation);
    EXPECT_EQ(Distance(c->world.rotation, bWorld), 0);
    EXPECT_EQ(View(c), (LongVector{-100, 0, -1500}));

    // Moving and turning the top frame carries the whole branch.
    SetFramePosition(a, 1000, 0, 2000);
    Render();
    EXPECT_EQ(b->world.translation, (LongVector{1500, 0, 2000}));
    EXPECT_EQ(c->world.translation, (LongVector{1500, 100, 2000}));
    RotateFrameY(a, 1024); // now a half turn about Y
    Render();
    EXPECT_EQ(b->world.translation, (LongVector{1000, 0, 1500}));
    EXPECT_EQ(c->world.translation, (LongVector{1000, 100, 1500}));
}

TEST_F(Frames, AMovedAndTurnedCameraPutsTheWorldInItsAxes) {
    // The camera stands at (0, 0, -500) turned a quarter about Y, its x axis along the
    // world's -z: the world origin, 500 ahead along world z, is at -500 on the camera's x.
    SetFramePosition(CameraFrame(), 0, 0, -500);
    RotateFrameY(CameraFrame(), 1024);
    CoordFrame* frame = NewFrame(RootFrame());
    Render();
    EXPECT_EQ(Distance(RootFrame()->world.rotation, Matrix({0, 0, -4096, 0, 4096, 0, 4096, 0, 0})),
              0)
        << Text(RootFrame()->world.rotation);
    EXPECT_EQ(frame->world.translation, (LongVector{-500, 0, 0}));
    EXPECT_EQ(Distance(CameraFrame()->world.rotation, Identity()), 0);
}

TEST_F(Frames, TheCameraBelowAnotherFrame) {
    CoordFrame* holder = NewFrame(RootFrame());
    SetFramePosition(holder, 0, 0, 1000);
    RotateFrameY(holder, 1024);
    ASSERT_TRUE(AttachFrame(CameraFrame(), holder));
    CoordFrame* there = NewFrame(RootFrame());
    SetFramePosition(there, 0, 0, 1000);
    Render();

    // holder's world rotation is the transpose of the camera's own (the identity after the
    // attach), the root's the transpose of holder's.
    EXPECT_EQ(Distance(holder->world.rotation, Identity()), 0);
    EXPECT_EQ(Distance(RootFrame()->world.rotation, Matrix({0, 0, -4096, 0, 4096, 0, 4096, 0, 0})),
              0);
    EXPECT_EQ(holder->world.translation, LongVector{});
    EXPECT_EQ(there->world.translation, LongVector{}) << "a frame where the camera stands";
}

TEST_F(Frames, AFrameWhereATurnedCameraStandsIsAtTheOriginUnturned) {
    // The camera two levels down with a rotation of its own: the parent's world placement
    // must undo the camera's and the holder's local placements in the right order.
    CoordFrame* holder = NewFrame(RootFrame());
    SetFramePosition(holder, 300, -200, 1000);
    RotateFrameY(holder, 1024);
    ASSERT_TRUE(AttachFrame(CameraFrame(), holder));
    SetFramePosition(CameraFrame(), 50, 60, 70);
    RotateFrameX(CameraFrame(), 1024);

    // The same placement built by hand under the root.
    CoordFrame* twin = NewFrame(RootFrame());
    MatrixMul(holder->local.rotation, CameraFrame()->local.rotation, twin->local.rotation);
    LongVector offset;
    ApplyMatrix(holder->local.rotation, CameraFrame()->local.translation, offset);
    AddVector(holder->local.translation, offset, twin->local.translation);
    Render();

    EXPECT_EQ(Distance(twin->world.rotation, Identity()), 0) << Text(twin->world.rotation);
    EXPECT_EQ(twin->world.translation, LongVector{}) << Text(twin->world.translation);
    EXPECT_EQ(View(twin), LongVector{});
}

TEST_F(Frames, OffsetsGoDownAsSixteenBitsAndUpAsThirtyTwo) {
    CoordFrame* far = NewFrame(RootFrame());
    SetFramePosition(far, 70000, 0, 0);
    Render();
    EXPECT_EQ(far->world.translation.x, 70000 - 65536);

    SetFramePosition(CameraFrame(), 70000, 0, 0);
    Render();
    EXPECT_EQ(RootFrame()->world.translation.x, -70000);
}

TEST_F(Frames, TheAspectFactorScalesTheSecondRowAndYAfterTheViewPosition) {
    FrameScreenSettings().aspect = 2048;
    CoordFrame* frame = NewFrame(RootFrame());
    SetFramePosition(frame, 100, 400, 1000);
    RotateFrameX(frame, 1024);
    Render();
    EXPECT_EQ(frame->world.translation, (LongVector{100, 200, 1000}));
    EXPECT_EQ(Distance(frame->world.rotation, Matrix({4096, 0, 0, 0, 0, -2048, 0, 4096, 0})), 0)
        << Text(frame->world.rotation);
    // The view position comes from the unscaled placement: -(R^T p).
    EXPECT_EQ(View(frame), (LongVector{-100, -1000, 400}));
}

// ---- Screen positions ----

TEST_F(Frames, ProjectingAFramesOrigin) {
    struct Case {
        LongVector position;
        std::int16_t x, y, depth, visible;
    } cases[] = {
        {{0, 0, 1000}, 160, 120, 1000, 1},
        {{100, -60, 240}, 260, 60, 240, 1},
        {{0, 0, 64}, 160, 120, 64, 0},      // not beyond the near limit
        {{200, 0, 240}, 360, 120, 240, 0},  // right of the screen
        {{-200, 0, 240}, -40, 120, 240, 0}, // left: negative counts as large
        {{0, 130, 240}, 160, 250, 240, 0},
        {{0, 0, -1000}, 160, 120, -1000, 0},
        // Far to the side. A 32-bit product would wrap to x = 183, a 16-bit x to 240.
        {{17895797, 0, 1000}, 32767, 120, 1000, 0},
        {{27340, 0, 100}, 32767, 120, 100, 0},
        {{-27340, 0, 100}, -32768, 120, 100, 0},
    };
    CoordFrame* frame = NewFrame(RootFrame());
    for (const auto& c : cases) {
        frame->world.translation = c.position;
        ScreenPlace place;
        EXPECT_EQ(&ProjectFrameOrigin(place, frame), &place);
        EXPECT_EQ(place.x, c.x) << Text(c.position);
        EXPECT_EQ(place.y, c.y) << Text(c.position);
        EXPECT_EQ(place.depth, c.depth) << Text(c.position);
        EXPECT_EQ(place.code, c.visible) << Text(c.position);
    }

    // Depth 0 in the low 16 bits: nothing is computed.
    frame->world.translation = LongVector{100, 100, 65536};
    ScreenPlace place{11, 22, 33, 44};
    ProjectFrameOrigin(place, frame);
    EXPECT_EQ(place.x, 11);
    EXPECT_EQ(place.y, 22);
    EXPECT_EQ(place.depth, 0);
    EXPECT_EQ(place.code, 0);
}

TEST_F(Frames, ProjectingAPointPlacesItOnOrAroundTheScreen) {
    struct Case {
        LongVector point;
        std::int16_t x, y, code;
    } cases[] = {
        {{0, 0, 1000}, 160, 120, kPlaceOnScreen},
        {{0, 0, 10}, 160, 240, kPlaceNowhere}, // too near: y becomes the screen height
        {{0, 0, -1000}, 160, 240, kPlaceNowhere},
        {{-300, 0, 240}, -140, 120, kPlaceLeft},
        {{300, 0, 240}, 460, 120, kPlaceRight},
        {{0, -200, 240}, 160, -80, kPlaceAbove},
        {{0, 200, 240}, 160, 320, kPlaceBelow},
        {{-300, 200, 240}, -140, 320, kPlaceLeft},
        {{5000, 0, 240}, 5160, 120, kPlaceNowhere},
        {{100000000, 0, 100}, 32767, 120, kPlaceNowhere},
        {{-100000000, 0, 100}, -32768, 120, kPlaceNowhere},
        {{0, 0, 65536 + 100}, 160, 120, kPlaceOnScreen},
        {{0, 0, 65536 + 10}, 160, 240, kPlaceNowhere}, // the depth is its low 16 bits
    };
    CoordFrame* frame = NewFrame(RootFrame());
    Render();
    for (const auto& c : cases) {
        ScreenPlace place;
        LongVector point = c.point;
        ProjectFramePoint(frame, place, point);
        EXPECT_EQ(place.x, c.x) << Text(c.point);
        EXPECT_EQ(place.y, c.y) << Text(c.point);
        EXPECT_EQ(place.code, c.code) << Text(c.point);
    }

    // The point is given in the frame's axes and comes back in the camera's.
    SetFramePosition(frame, 0, 0, 1000);
    RotateFrameY(frame, 1024);
    Render();
    LongVector point{100, 0, 0};
    ScreenPlace place;
    ProjectFramePoint(frame, place, point);
    EXPECT_EQ(point, (LongVector{0, 0, 900}));
    EXPECT_EQ(place.depth, 900);
    EXPECT_EQ(place.code, kPlaceOnScreen);
}

} // namespace
