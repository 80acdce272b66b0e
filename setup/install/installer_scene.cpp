// The installer's scene set-up and tear-down.
#include "install/installer_scene.h"

#include "core/poll_wait.h"
#include "core/subsystem.h"
#include "menu/menu_items.h"
#include "menu/menu_profile.h"
#include "menu/menu_scene.h"
#include "port/graphics_glue.h"
#include "port/models.h"
#include "port/prim_records.h"

namespace {

constexpr std::int32_t kImageLoadFlag = 1;
// The flight to the first screen starts here: the camera below, looking up to the pivot.
constexpr LongVector kFirstCamera{0, -1000, -980};
constexpr LongVector kFirstLook{0, 1000, -1000};

StarField s_stars;

// One turn of a wait for data: a library poll, then the processor is given up until a file
// request finishes (or input comes); the wait ends when the program is to quit.
bool PollTurn() {
    POLL();
    if (SubSystemManager().LastPollResult() != 0) return false;
    WaitForPollWork(kPollWaitLookAgainMs);
    return true;
}

} // namespace

void SetupInstallerScene() {
    g_MenuProfile = &kInstallerMenuProfile;
    if (g_MenuHooks.waitTurn == nullptr) g_MenuHooks.waitTurn = PollTurn;
    BeginMenuImages(kImageLoadFlag);
    LoadMenuImages(0, kalv::installer_layout::kInstallerImageCount);
    while ((IsLoadingResources() || AnyModelNodeLoading()) && g_MenuHooks.waitTurn()) {
        BeginFrame();
        EndFrame();
    }
    SetupMenuSceneFrom(MenuHum::kNone, kFirstLook, kFirstCamera);
    if (CreateStarField(kInstallerStars, s_stars)) g_MenuScene.starField = &s_stars;
    SetScreenSize(320, 240);
    SetAspectRatio(4, 3);
}

void TearDownInstallerScene() {
    ClearMenuTexts();
    FreeOTag(g_OrderingTable, kOrderingTableSize);
    g_MenuScene.starField = nullptr;
    FreeStarField(s_stars);
    TearDownMenuScene();
    ReleaseMenuImages();
    UnloadSpriteSet(-1);
    if (g_MenuHooks.waitTurn == PollTurn) g_MenuHooks.waitTurn = nullptr;
    g_MenuProfile = &kFrontEndMenuProfile;
}

const StarField& InstallerStarField() {
    return s_stars;
}
