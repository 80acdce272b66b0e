// The front end's 3-D menu scene: the eased camera and backdrop moves of a screen change, the
// menu images and sounds, the per-frame drawing, and the scene's set-up and tear-down.
#pragma once

#include <cstdint>

#include "core/resource_id.h"
#include "menu/installer_layout.h"
#include "menu/menu_layout.h"
#include "menu/star_field.h"
#include "port/fixed_math.h"

struct CoordFrame;
struct StarField;

constexpr int kMenuImageFile = 169;
constexpr std::int32_t kMenuImageCount = kalv::menu_layout::kMenuImageCount;
// The transition waits for the last image.
constexpr std::int32_t kLastMenuImage = kMenuImageCount - 1;
// Room for the images of either build.
constexpr std::int32_t kMaxMenuImages = kalv::installer_layout::kInstallerImageCount;
constexpr ResourceId kMenuSampleBank = 0x480001;
constexpr std::int32_t kMenuSampleCount = 8;
// Samples of the bank.
constexpr std::int32_t kSoundMove = 0;
constexpr std::int32_t kSoundSpin = 1;
constexpr std::int32_t kSoundWhoosh = 4;
constexpr std::int32_t kSoundToggle = 5;
constexpr std::int32_t kSoundHum = 6;

// The transition's frames: the look target moves over the first 50, the camera from 21 to 59,
// the texts show from 60 and the hot areas come at 62.
constexpr std::int32_t kLookFrames = 50;
constexpr std::int32_t kCameraStart = 20;
constexpr std::int32_t kCameraFrames = 40;
constexpr std::int32_t kTransitionMoved = 60;
constexpr std::int32_t kTransitionWaitDraw = 61;
constexpr std::int32_t kTransitionDone = 62;
constexpr std::int32_t kBackdropSteps = 50;

// ease(n, i): a cosine curve from 0 at i = 0 to 16384 at i = n - 1.
std::int32_t MenuEase(std::int32_t n, std::int32_t i);
// start + (delta x ease) >> 14.
std::int32_t EaseValue(std::int32_t start, std::int32_t delta, std::int32_t ease);

struct MenuScene {
    CoordFrame* camera = nullptr;
    CoordFrame* backdrop = nullptr;
    std::int32_t backdropSlot = -1;
    std::int32_t transition = 0;
    // Raised when the move ended; the first drawn frame clears it.
    std::int32_t hotAreasPending = 0;
    LongVector cameraOld, cameraNew, cameraNow;
    LongVector lookOld, lookNew, lookNow;
    LongVector backdropStart, backdropDelta;
    std::int32_t backdropStep = kBackdropSteps;
    void (*textCallback)() = nullptr;
    std::int32_t humChannel = -1;
    std::int32_t whooshChannel = -1;
    std::int32_t imageLoadFlag = 0;
    std::int32_t imageNodes[kMaxMenuImages] = {};
    // Drawn each frame behind the menus when set.
    StarField* starField = nullptr;
};
extern MenuScene g_MenuScene;

// ---- camera and backdrop ----
void SetMenuCameraTarget(std::int32_t x, std::int32_t y, std::int32_t z);
void SetMenuLookTarget(std::int32_t x, std::int32_t y, std::int32_t z);
void MoveMenuBackdrop(std::int32_t x, std::int32_t y, std::int32_t z);
void SetMenuTextCallback(void (*callback)());
// One frame of the transition (steps 1 to 6 of a frame).
void StepMenuTransition();
// The backdrop slot's update: one step of its move.
void StepMenuBackdrop(std::int32_t slot);

// ---- images and sounds ----
void BeginMenuImages(std::int32_t flag);
// Requests images first to end - 1; image i must land in model node i.
void LoadMenuImages(std::int32_t first, std::int32_t end);
// Whether the image's model can be drawn (or never will be: a missing one is not waited for).
bool MenuImageSettled(std::int32_t image);
void ReleaseMenuImages();
void InstallMenuSamples();
void UninstallMenuSamples();
void PlayMenuSound(std::int32_t sample, std::int32_t left, std::int32_t right);
void PlayMenuWhoosh();
void UpdateMenuWhoosh();

// Sheets 30 and 31, and the wait until both are resident, which then makes the sun.
void LoadMenuSheets();
void WaitMenuSheets();
void ReleaseMenuSheets();

// The stars and the sun behind the menus, drawn by every menu frame that has them.
extern StarField g_MenuStars;
extern Sun g_MenuSun;

// One front-end frame's scene: the transition, the visible list, the sun and the stars, the
// backdrop's turn and the texts in the ordering table.
void DrawMenuFrame();
// The screen texts: text box 0, font 0. PrintMenuText's texts last one frame: the next frame's
// refresh deletes them (ReleaseMenuTexts) before the text callback writes them anew.
std::int32_t PrintMenuText(const char* text, std::int32_t x, std::int32_t y, std::int32_t colour);
// Deletes every text of box 0, the screen texts and any other.
void ClearMenuTexts();
// Deletes the screen texts that PrintMenuText made, and only those, giving their items and
// glyphs back at once: it is called once the frame that showed them was drawn (or dropped).
void ReleaseMenuTexts();

// ---- set-up and tear-down ----
// The camera frame with the render list's camera root under it, the backdrop frame and slot,
// and the backdrop's hum, looped or played once.
void SetupMenuScene(bool loopHum);
// The same with the first look target and camera position given, and the hum looped, played
// once or not at all.
enum class MenuHum { kNone, kOnce, kLooped };
void SetupMenuSceneFrom(MenuHum hum, const LongVector& look, const LongVector& camera);
// Stops the hum, frees the items, the backdrop and the camera frame and hangs the camera root
// back under the world.
void TearDownMenuScene();
