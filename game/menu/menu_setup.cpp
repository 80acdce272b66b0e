// The menu scene's set-up and tear-down: the camera frame that carries the render list's camera
// root, the backdrop with its draw slot and its hum.
#include "menu/menu_items.h"
#include "menu/menu_scene.h"
#include "port/coord_frame.h"
#include "port/graphics_glue.h"
#include "port/port_calls.h"
#include "port/render_list.h"

namespace {

constexpr std::int32_t kHalfTurn = 2048;
constexpr std::int32_t kHumVolume = 30;
constexpr LongVector kBackdropStart{200, -200, -50};
// Far away until the first render places it: the hum starts quiet.
constexpr LongVector kBackdropWorldPreset{0, 0, 30000};
constexpr LongVector kLookStart{0, -1000, -980};
constexpr LongVector kCameraStartPosition{0, 1000, -1000};

} // namespace

void SetupMenuScene(bool loopHum) {
    SetupMenuSceneFrom(loopHum ? MenuHum::kLooped : MenuHum::kOnce, kLookStart,
                       kCameraStartPosition);
}

void SetupMenuSceneFrom(MenuHum hum, const LongVector& look, const LongVector& camera) {
    MenuScene& s = g_MenuScene;
    s.camera = NewFrame(RootFrame());
    s.backdrop = NewFrame(RootFrame());
    if (s.backdrop) {
        s.backdropSlot = AddDrawSlot(s.backdrop, 0);
        if (s.backdropSlot >= 0) g_DrawSlots[s.backdropSlot].update = StepMenuBackdrop;
        SetFramePosition(s.backdrop, kBackdropStart.x, kBackdropStart.y, kBackdropStart.z);
        s.backdrop->world.translation = kBackdropWorldPreset;
        if (hum != MenuHum::kNone)
            s.humChannel = PlaySampleAtFrame(kMenuSampleBank, kSoundHum, kHumVolume, s.backdrop, 0,
                                             hum == MenuHum::kLooped ? 1 : 0);
    }
    s.backdropStep = kBackdropSteps;
    if (s.camera) {
        DetachFrame(CameraFrame());
        AttachFrame(CameraFrame(), s.camera);
        RotateFrameZ(s.camera, kHalfTurn);
        RotateFrameY(s.camera, kHalfTurn);
    }
    s.lookOld = s.lookNew = s.lookNow = look;
    s.cameraOld = s.cameraNew = s.cameraNow = camera;
    // The frame stands where the front end's camera starts, whatever the first position.
    if (s.camera)
        SetFramePosition(s.camera, kCameraStartPosition.x, kCameraStartPosition.y,
                         kCameraStartPosition.z);
    s.transition = 0;
    s.hotAreasPending = 0;
    s.textCallback = nullptr;
}

void TearDownMenuScene() {
    MenuScene& s = g_MenuScene;
    if (s.humChannel >= 0) Stop_Sample(kMenuSampleBank, kSoundHum, s.humChannel, 0);
    s.humChannel = -1;
    ReleaseMenuItems();
    if (s.backdropSlot >= 0) FreeDrawSlot(s.backdropSlot);
    s.backdropSlot = -1;
    if (s.backdrop) FreeFrame(s.backdrop);
    s.backdrop = nullptr;
    if (s.camera) {
        DetachFrame(CameraFrame());
        AttachFrame(CameraFrame(), RootFrame());
        FreeFrame(s.camera);
    }
    s.camera = nullptr;
    g_VisibleList.count = 0;
    s.textCallback = nullptr;
}
