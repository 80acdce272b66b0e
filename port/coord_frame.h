// The tree of coordinate frames that every object of the 3D scene hangs in: the pool of 256
// frames (frame 0 the camera) and the root frame (the world), the tree operations, frame
// rotations with periodic re-orthonormalisation, and the passes that resolve the tree into
// camera space once per rendered frame.
//
// A render runs: camera world rotation = identity, world position = 0; ClearDoneFlags(root);
// camera done = 1; UpdateWorldMatrices(camera); TransformFrameTree(root). Afterwards every
// frame's world placement is in camera space (with the vertical aspect factor in the second
// rotation row and in y) and its view position is the camera's position in its own axes.
#pragma once

#include <cstdint>

#include "port/fixed_math.h"

constexpr int kFramePoolSize = 256;
// A frame's child list has an entry for every frame of the pool. The root holds every scenery
// object, door, portable item, figure and arrival emitter of the streamed cells, and the demo
// decks pass the console record's 16 entries: the Dock's Docking Bay holds 16 children at a new
// game and the Bay Corridor 19 once the whole crew is on the deck (Launch Control, with every
// cell streamed, would need 74). With as many entries as frames, only the pool can run out.
constexpr int kFrameChildren = kFramePoolSize;
constexpr int kCameraFrameIndex = 0;
// A frame is re-orthonormalised when its rotation count passes this.
constexpr std::int16_t kRotationsBeforeOrthonormalize = 32;

struct CoordFrame {
    std::int16_t childCount = 0;
    std::int16_t rotationCount = 0; // rotations since the last re-orthonormalisation
    // The camera's position in this frame's own axes (low 16 bits), from TransformFrameTree.
    std::int16_t viewX = 0;
    std::int16_t viewY = 0;
    std::int16_t viewZ = 0;
    std::uint8_t inUse = 0;
    std::uint8_t worldDone = 0; // the world placement of this render is known
    // Relative to the parent: rotation, and position in the parent's axes.
    TransformMatrix local;
    // Camera-space rotation and position.
    TransformMatrix world;
    CoordFrame* parent = nullptr; // null for the root and for detached frames
    CoordFrame* children[kFrameChildren] = {};
};

// The screen the frames are projected onto. The graphics glue keeps it: the screen size and
// centre, the projection distance H, the horizontal and vertical screen scales 8192 x H / width
// and 8192 x H / height (4.12 factors that put the screen edges at |x| = z and |y| = z in view
// space) and the vertical aspect factor (4.12).
struct FrameScreen {
    std::int32_t width = 320;
    std::int32_t height = 240;
    std::int32_t centreX = 160;
    std::int32_t centreY = 120;
    std::int32_t projection = 240;
    std::int32_t scaleX = 8192 * 240 / 320;
    std::int32_t scaleY = 8192 * 240 / 240;
    std::int32_t aspect = kFixedOne;
};

FrameScreen& FrameScreenSettings();

// Pool frame 0..255, the camera frame (pool frame 0) and the root frame (outside the pool).
CoordFrame* FrameAt(int index);
CoordFrame* CameraFrame();
CoordFrame* RootFrame();

// ---- The tree ----

// Makes the camera and the root in use, at identity and the origin, the camera the root's
// only child. Other pool frames keep their in-use bytes: their owners free them.
void ResetFrames();
// Takes the lowest free pool frame and appends it to the parent's children, at identity and
// the origin. Null when all 256 frames are taken (or the parent's child list is full).
CoordFrame* NewFrame(CoordFrame* parent);
// Marks the frame free and takes it out of its parent's children; its own children and its
// parent pointer stay as they are.
CoordFrame* FreeFrame(CoordFrame* frame);
// Takes the frame out of its parent's children; it stays in use, without a parent.
void DetachFrame(CoordFrame* frame);
// Moves the frame under a new parent, at identity and the origin relative to it. False, and
// nothing changed, when the new parent lies below the frame itself (or its child list is full).
bool AttachFrame(CoordFrame* frame, CoordFrame* newParent);

// ---- Placement ----

void SetFramePosition(CoordFrame* frame, std::int32_t x, std::int32_t y, std::int32_t z);
// Local rotation from two unit vectors: column 2 = forward, column 1 = -up, column 0 =
// forward x up.
void LookAtMatrix(CoordFrame* frame, const LongVector& forward, const LongVector& up);
// local = local x R for the single-axis rotation R; every 33rd rotation re-orthonormalises.
void RotateFrameX(CoordFrame* frame, std::int32_t angle);
void RotateFrameY(CoordFrame* frame, std::int32_t angle);
void RotateFrameZ(CoordFrame* frame, std::int32_t angle);
// Turns the frame by the angle about a unit axis given in its parent's axes.
CoordFrame* RotateFrameAxis(CoordFrame* frame, std::int32_t angle, const LongVector& axis);
// Moves the frame by the distance along column 0, 1 or 2 of its local rotation.
void MoveFrameAlongAxis(CoordFrame* frame, int axis, std::int32_t distance);

// ---- World passes ----

// Clears the world-done byte of the frame and all frames below it.
void ClearDoneFlags(CoordFrame* frame);
// From a frame whose world placement is known (done): computes its children down the tree,
// then its parent from it and the parent's other children, up to a parent already done.
void UpdateWorldMatrices(CoordFrame* frame);
// For the frame and all below it: the view position, then the vertical aspect factor applied
// to the second rotation row and to y.
void TransformFrameTree(CoordFrame* frame);

// ---- Screen positions ----

// A frame's or a point's place on the screen. For ProjectFrameOrigin the code is 1 when it is
// visible, else 0; for ProjectFramePoint it is the placement code below.
struct ScreenPlace {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t depth = 0;
    std::int16_t code = 0;
};

// Placement codes of ProjectFramePoint.
constexpr std::int16_t kPlaceOnScreen = 1;
constexpr std::int16_t kPlaceLeft = 2;
constexpr std::int16_t kPlaceRight = 3;
constexpr std::int16_t kPlaceAbove = 4;
constexpr std::int16_t kPlaceBelow = 5;
constexpr std::int16_t kPlaceNowhere = 6; // too near, behind, or far off the screen

ScreenPlace& ProjectFrameOrigin(ScreenPlace& out, const CoordFrame* frame);
// Replaces the point (in the frame's axes) by its camera-space position and projects it.
void ProjectFramePoint(const CoordFrame* frame, ScreenPlace& out, LongVector& point);
