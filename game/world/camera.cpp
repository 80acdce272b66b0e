// The player's camera frame and the view frame under it.
#include "world/camera.h"

#include "port/coord_frame.h"
#include "port/fixed_math.h"
#include "world/deck_tables.h"
#include "world/world_driver.h"
#include "world/world_globals.h"

std::int32_t g_PlayerPitch = 0;
std::int32_t g_PlayerRoll = 0;
std::int32_t g_ViewSnapRequest = 0;

namespace {

CoordFrame* g_cameraFrame = nullptr;
// The head's rest above the camera frame.
constexpr std::int32_t kHeadRest = 30;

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
    if (g_cameraFrame == nullptr || !g_cameraFrame->inUse) return;
    SetFramePosition(g_cameraFrame, g_CameraX, g_CameraHeight, g_CameraY);
    // The view's rotation: yaw by 4096 - heading, then pitch, then roll. It turns the world into
    // the view; the frame holds the view's axes in the world, its transpose, so that the
    // camera looks along the player's step (sin, cos of the heading) and a positive pitch
    // looks up.
    CoordFrame view;
    SetIdentityMatrix(view.local.rotation);
    RotateFrameY(&view, (kFixedOne - g_PlayerHeading) & (kFixedOne - 1));
    if (g_PlayerPitch != 0) RotateFrameX(&view, g_PlayerPitch);
    if (g_PlayerRoll != 0) RotateFrameZ(&view, g_PlayerRoll);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            g_cameraFrame->local.rotation.m[r][c] = view.local.rotation.m[c][r];
    g_cameraFrame->rotationCount = 0;
}

void MovePlayerTick() {
    if (g_CurrentDeck == kVrMazeDeck) g_PlayerRoll = g_PlayerHeading;
    g_ViewSnapRequest = 0;
    // The keys, the turning and walking with their inertia, the collision, the head bob and the
    // look button join here; the camera follows the heading and pitch they leave.
    PlaceCameraFrame();
}
