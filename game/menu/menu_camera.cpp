// The eased moves of a screen change: the look target and the camera gliding to the new
// screen, the screen texts and hot areas at the end of the move, and the backdrop's move.
#include <algorithm>

#include "core/output_stream.h"
#include "core/point_rect.h"
#include "menu/menu_items.h"
#include "menu/menu_profile.h"
#include "menu/menu_scene.h"
#include "port/coord_frame.h"
#include "port/graphics_glue.h"
#include "port/render_list.h"

MenuScene g_MenuScene;

std::int32_t MenuEase(std::int32_t n, std::int32_t i) {
    if (n < 2) return 16384;
    return (16384 - 4 * rcos(i * 2048 / (n - 1))) / 2;
}

// The product can pass 32 bits for long moves: it is worked in 64.
std::int32_t EaseValue(std::int32_t start, std::int32_t delta, std::int32_t ease) {
    return start + static_cast<std::int32_t>((std::int64_t{delta} * ease) >> 14);
}

namespace {

LongVector Eased(const LongVector& from, const LongVector& to, std::int32_t ease) {
    return {EaseValue(from.x, to.x - from.x, ease), EaseValue(from.y, to.y - from.y, ease),
            EaseValue(from.z, to.z - from.z, ease)};
}

LongVector WithOffset(std::int32_t x, std::int32_t y, std::int32_t z) {
    const MenuTables& t = g_MenuTables;
    return {x + t.offsetX, y + t.offsetY, z + t.offsetZ};
}

// The camera frame at the current position, looking at the current target with the world's
// up as near as the view allows.
void PlaceCamera() {
    MenuScene& s = g_MenuScene;
    if (s.camera == nullptr) return;
    SetFramePosition(s.camera, s.cameraNow.x, s.cameraNow.y, s.cameraNow.z);
    LongVector forward;
    SubVector(s.lookNow, s.cameraNow, forward);
    NormalizeVector(forward);
    const LongVector worldUp{0, 4096, 0};
    LongVector side;
    LongVector up;
    CrossProduct(forward, worldUp, side);
    CrossProduct(side, forward, up);
    NormalizeVector(up);
    LookAtMatrix(s.camera, forward, up);
}

void BuildHotAreas() {
    const MenuTables& t = g_MenuTables;
    for (std::int32_t i = 0; i < t.count; ++i) {
        const MenuItem& item = t.current[i];
        if (item.kind == kMenuEnd) break;
        if (item.slot < 0 || item.frame == nullptr) continue;
        const CRect rect = MenuItemScreenRect(i);
        DebugPrintf("Adding Hot Area (%d,%d,%d,%d)\n", rect.x, rect.y, rect.width, rect.height);
        if (g_MenuHooks.addHotArea) g_MenuHooks.addHotArea(rect, i);
    }
    DebugPrintf("Building Hot Area List\n");
}

// The screen texts are written anew every frame once the move has ended. Each frame drops the
// previous frame's screen texts only: texts that others keep in the same box (the load panel's
// rows) stay until the next screen change clears the box.
void RunScreenTexts() {
    if (!MenuBuild().screenTexts) return;
    MenuScene& s = g_MenuScene;
    const bool spinnerFirst = g_MenuTables.current[0].kind == kMenuSpinner;
    if (spinnerFirst) ReleaseMenuTexts();
    if (s.transition < kTransitionMoved) return;
    if (!spinnerFirst) ReleaseMenuTexts();
    if (s.textCallback) s.textCallback();
}

} // namespace

CRect MenuItemScreenRect(std::int32_t index) {
    CRect rect;
    if (index < 0 || index >= kMaxMenuItems) return rect;
    const MenuItem& item = g_MenuTables.current[index];
    if (item.kind == kMenuEnd || item.slot < 0 || item.frame == nullptr) return rect;
    std::int16_t extent[2] = {};
    GetModelExtent(g_DrawSlots[item.slot].node, extent);
    GetFrameScreenRect(item.frame, BoxSize{extent[0], extent[1]}, rect);
    return rect;
}

void SetMenuCameraTarget(std::int32_t x, std::int32_t y, std::int32_t z) {
    MenuScene& s = g_MenuScene;
    s.cameraOld = s.cameraNow;
    s.cameraNew = WithOffset(x, y, z);
    s.transition = 0;
}

void SetMenuLookTarget(std::int32_t x, std::int32_t y, std::int32_t z) {
    MenuScene& s = g_MenuScene;
    s.lookOld = s.lookNow;
    s.lookNew = WithOffset(x, y, z);
    s.transition = 0;
}

void MoveMenuBackdrop(std::int32_t x, std::int32_t y, std::int32_t z) {
    MenuScene& s = g_MenuScene;
    if (s.backdrop == nullptr) return;
    s.backdropStart = s.backdrop->local.translation;
    const LongVector to = WithOffset(x, y, z);
    SubVector(to, s.backdropStart, s.backdropDelta);
    s.backdropStep = 0;
}

void SetMenuTextCallback(void (*callback)()) {
    g_MenuScene.textCallback = callback;
}

void StepMenuTransition() {
    MenuScene& s = g_MenuScene;
    // Nothing moves before the last image is in: the screen would glide in empty.
    const MenuProfile& build = MenuBuild();
    if (!MenuImageSettled(LastMenuImage())) {
        s.transition = 0;
        PlaceCamera();
        return;
    }
    const std::int32_t t = s.transition;
    if (t == 0) ClearMenuTexts();
    if (t > 0 && t < kLookFrames) s.lookNow = Eased(s.lookOld, s.lookNew, MenuEase(kLookFrames, t));
    if (t < kTransitionMoved) {
        if (build.pansSounds) UpdateMenuWhoosh();
        s.transition = t + 1;
        // The camera ends on the last step of its ease and stays there.
        const std::int32_t step = std::min(t - build.cameraEaseOffset, kCameraFrames - 1);
        if (step > 0) s.cameraNow = Eased(s.cameraOld, s.cameraNew, MenuEase(kCameraFrames, step));
    }
    if (s.transition == kTransitionMoved) {
        s.hotAreasPending = 1;
        s.transition = kTransitionWaitDraw;
    }
    RunScreenTexts();
    if (s.transition == kTransitionWaitDraw && !s.hotAreasPending) {
        s.transition = kTransitionDone;
        if (build.hotAreas) BuildHotAreas();
    }
    if (build.hotAreas && s.transition < kTransitionMoved - 1 && g_MenuHooks.clearHotAreas)
        g_MenuHooks.clearHotAreas();
    PlaceCamera();
}

void StepMenuBackdrop(std::int32_t) {
    MenuScene& s = g_MenuScene;
    if (s.backdrop == nullptr || s.backdropStep >= kBackdropSteps) return;
    const std::int32_t ease = MenuEase(kBackdropSteps, s.backdropStep);
    const LongVector to{s.backdropStart.x + s.backdropDelta.x,
                        s.backdropStart.y + s.backdropDelta.y,
                        s.backdropStart.z + s.backdropDelta.z};
    const LongVector at = Eased(s.backdropStart, to, ease);
    SetFramePosition(s.backdrop, at.x, at.y, at.z);
    ++s.backdropStep;
}
