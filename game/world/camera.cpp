// The player's camera frame and the view frame under it.
#include "world/camera.h"

#include "port/coord_frame.h"
#include "port/fixed_math.h"
#include "port/port_calls.h"
#include "world/deck_tables.h"
#include "world/player_motion.h"
#include "world/scene_cells.h"
#include "world/screen_effects.h"
#include "world/world_driver.h"
#include "world/world_globals.h"

std::int32_t g_PlayerPitch = 0;
std::int32_t g_PlayerRoll = 0;
std::int32_t g_ViewSnapRequest = 0;

namespace {

CoordFrame* g_cameraFrame = nullptr;

} // namespace

CoordFrame* PlayerCameraFrame() {
    return g_cameraFrame;
}

void CreateCameraFrame() {
    // The game mode's set-up took the last game's camera frame out of the tree but left it
    // taken: it is given back first.
    if (g_cameraFrame != nullptr && g_cameraFrame->inUse) FreeFrame(g_cameraFrame);
    g_cameraFrame = NewFrame(RootFrame());
    AttachWorldToCamera();
    PlaceCameraFrame();
    ResetPlayerMotion();
    g_PlayerMotion.footstepPitch =
        RelNote2Pitch(static_cast<std::int32_t>(kWorldSampleBank), kFootstepSample, 0);
}

void AttachWorldToCamera() {
    if (g_cameraFrame == nullptr) return;
    CoordFrame* view = CameraFrame();
    AttachFrame(view, g_cameraFrame);
    view->local.rotation.m[0][0] = static_cast<std::int16_t>(-kFixedOne);
    view->local.rotation.m[1][1] = static_cast<std::int16_t>(-kFixedOne);
    SetFramePosition(view, 0, kHeadRest, 0);
}

void PlaceCameraFrame() {
    PlaceCameraAt(g_CameraX, g_CameraY);
    TurnCameraFrame(kFixedOne - g_PlayerHeading, g_PlayerPitch, g_PlayerRoll);
}

void PlaceCameraAt(std::int32_t x, std::int32_t y) {
    if (g_cameraFrame == nullptr || !g_cameraFrame->inUse) return;
    SetFramePosition(g_cameraFrame, x, g_CameraHeight, y);
}

void TurnCameraFrame(std::int32_t yaw, std::int32_t pitch, std::int32_t roll) {
    if (g_cameraFrame == nullptr || !g_cameraFrame->inUse) return;
    // The view's rotation turns the world into the view: the yaw about the world's vertical axis
    // first, then the pitch about the view's own sideways axis, then the roll about its line of
    // sight, so the product is roll x pitch x yaw. The frame holds the view's axes in the world,
    // its transpose, so that the camera looks along the player's step (sin, cos of the heading)
    // and a positive pitch looks up whichever way the player faces.
    CoordFrame view;
    SetIdentityMatrix(view.local.rotation);
    if (roll != 0) RotateFrameZ(&view, roll);
    if (pitch != 0) RotateFrameX(&view, pitch);
    RotateFrameY(&view, yaw & (kFixedOne - 1));
    // A screen effect's extra rotation (the sway's and the head's tilt) comes before the yaw.
    if (g_Effects.tiltAngle != 0)
        RotateFrameAxis(&view, g_Effects.tiltAngle, {g_Effects.tiltAxisX, 0, g_Effects.tiltAxisZ});
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            g_cameraFrame->local.rotation.m[r][c] = view.local.rotation.m[c][r];
    g_cameraFrame->rotationCount = 0;
}

void PlaceHead(std::int32_t x, std::int32_t height) {
    if (g_cameraFrame == nullptr) return;
    SetFramePosition(CameraFrame(), x, height, 0);
}
