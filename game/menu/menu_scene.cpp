// The menu scene's frame: the visible list of both screens and the backdrop, the texts in the
// ordering table; the menu images, the sprite sheets and the menu sounds.
#include <algorithm>
#include <cassert>

#include "core/message_queue.h"
#include "core/output_stream.h"
#include "core/resource_manager.h"
#include "menu/menu_items.h"
#include "menu/menu_profile.h"
#include "menu/menu_scene.h"
#include "menu/star_field.h"
#include "port/coord_frame.h"
#include "port/graphics_glue.h"
#include "port/models.h"
#include "port/port_calls.h"
#include "port/render_list.h"
#include "port/screen_text.h"

namespace {

constexpr std::int32_t kTextBox = 0;
constexpr std::int32_t kTextFont = 0;
constexpr std::int32_t kTextEntry = 4;
constexpr std::int32_t kMenuSheets[] = {30, 31};
constexpr std::int32_t kHumVolume = 30;
// Set by a missing sheet: it is reported once and not waited for.
bool s_sheetMissing[2] = {};
bool s_imageReported[kMaxMenuImages] = {};
bool s_samplesInstalled = false;

// One turn of a wait: the front end's hook polls the program; without one a wait does not
// spin at all.
bool WaitTurn() {
    return g_MenuHooks.waitTurn ? g_MenuHooks.waitTurn() : false;
}

void EmptyFrame() {
    BeginFrame();
    EndFrame();
}

void AddItemSlots(const MenuItem* table, std::int32_t count, std::int32_t markerDz) {
    VisibleList& list = g_VisibleList;
    for (std::int32_t i = 0; i < count && table[i].kind != kMenuEnd; ++i) {
        const MenuItem& item = table[i];
        if (item.slot >= 0 && list.count < kVisibleListSize)
            list.entries[list.count++] = static_cast<std::int16_t>(item.slot);
        if (item.kind != kMenuSlider || item.markerSlot < 0) continue;
        if (item.markerFrame) {
            const std::int32_t value = item.value ? *item.value : 0;
            SetFramePosition(item.markerFrame, item.x + value, item.y, item.z + markerDz);
        }
        if (list.count < kVisibleListSize)
            list.entries[list.count++] = static_cast<std::int16_t>(item.markerSlot);
    }
}

FrameDrawContext s_textContext;

// The items of the screen texts written since they were last released. A screen writes its
// texts anew every frame (the controls screen some fifty texts of some five hundred glyphs).
// A deleted text keeps its glyphs until its buffer is built again, so deleted as ordinary texts
// two frames' texts would be held at once, more than the text system's 64 items and its glyph
// pool can take, and the lines that find no room would blink. The frame that showed them has
// been drawn when they are released, so their glyphs and items are given back at once.
std::int32_t s_menuTexts[kTextItemCount] = {};
std::int32_t s_menuTextCount = 0;

} // namespace

StarField g_MenuStars;
Sun g_MenuSun;

void BeginMenuImages(std::int32_t flag) {
    g_MenuScene.imageLoadFlag = flag;
}

// The engine writes an image's number as its slot's model value: image i must be node i, which
// holds when the images are the first models requested after the cache was reset.
void LoadMenuImages(std::int32_t first, std::int32_t end) {
    const MenuProfile& build = MenuBuild();
    end = std::min(end, build.imageCount);
    for (std::int32_t image = first; image < end; ++image) {
        const auto& row = build.imageTable[image];
        const std::int32_t node = RequestModel(build.imageFile, row.firstSector, row.sectorCount,
                                               g_MenuScene.imageLoadFlag);
        g_MenuScene.imageNodes[image] = node;
        s_imageReported[image] = false;
        assert(node == image);
    }
    // Waits while any of them still loads.
    while (IsLoadingResources() || AnyModelNodeLoading() || [&] {
        for (std::int32_t image = first; image < end; ++image)
            if (ModelNodeWaitState(g_MenuScene.imageNodes[image]) == ModelNodeWait::kWaiting)
                return true;
        return false;
    }()) {
        if (!WaitTurn()) break;
        EmptyFrame();
    }
}

bool MenuImageSettled(std::int32_t image) {
    if (image < 0 || image >= MenuBuild().imageCount) return true;
    const std::int32_t node = g_MenuScene.imageNodes[image];
    const ModelNodeWait state = node < 0 ? ModelNodeWait::kNever : ModelNodeWaitState(node);
    if (state == ModelNodeWait::kNever && !s_imageReported[image]) {
        s_imageReported[image] = true;
        *cerr << "Menu: image " << image << " cannot be loaded; it is not shown\n";
    }
    return state != ModelNodeWait::kWaiting;
}

void ReleaseMenuImages() {
    for (std::int32_t image = 0; image < MenuBuild().imageCount; ++image) {
        std::int32_t& node = g_MenuScene.imageNodes[image];
        if (node >= 0) ReleaseModel(node);
        node = -1;
    }
}

void LoadMenuSheets() {
    for (std::int32_t sheet : kMenuSheets)
        LoadSpriteSheet(sheet, 0);
}

void WaitMenuSheets() {
    for (int i = 0; i < 2; ++i) {
        s_sheetMissing[i] = IsSpriteSheetResident(static_cast<std::uint16_t>(kMenuSheets[i])) == 0;
        if (s_sheetMissing[i]) *cerr << "Menu: sprite sheet " << kMenuSheets[i] << " is missing\n";
    }
    const auto pending = [] {
        for (int i = 0; i < 2; ++i)
            if (!s_sheetMissing[i] &&
                IsSpriteSheetResident(static_cast<std::uint16_t>(kMenuSheets[i])) == 0)
                return true;
        return IsLoadingResources() != 0;
    };
    while (pending() && WaitTurn())
        EmptyFrame();
    CreateSun(g_MenuSun);
}

void ReleaseMenuSheets() {
    UnloadSpriteSheet(static_cast<std::uint16_t>(kMenuSheets[1]));
    UnloadSpriteSheet(static_cast<std::uint16_t>(kMenuSheets[0]));
}

void InstallMenuSamples() {
    s_samplesInstalled = Install_Samples(kMenuSampleBank, 0, kMenuSampleCount) != 0;
    if (!s_samplesInstalled || g_pVezRes == nullptr) return;
    while (g_pVezRes->AnyLoadingRange(kMenuSampleBank, 1) && WaitTurn()) {
    }
    if (g_pVezRes->Find(kMenuSampleBank) == nullptr) *cerr << "Menu: the menu sounds are missing\n";
}

void UninstallMenuSamples() {
    if (g_MenuScene.humChannel >= 0)
        Stop_Sample(kMenuSampleBank, kSoundHum, g_MenuScene.humChannel, 0);
    g_MenuScene.humChannel = -1;
    g_MenuScene.whooshChannel = -1;
    UnInstall_Samples(kMenuSampleBank, 0, kMenuSampleCount);
    s_samplesInstalled = false;
}

void PlayMenuSound(std::int32_t sample, std::int32_t left, std::int32_t right) {
    if (g_MenuHooks.playSound) {
        g_MenuHooks.playSound(sample, left, right);
        return;
    }
    Play_Sample(kMenuSampleBank, sample, -1, left, right, 0);
}

namespace {
std::int32_t WhooshVolume() {
    return (g_MenuEffectsSlider ? *g_MenuEffectsSlider : kMenuSliderMin) + 900;
}
} // namespace

void PlayMenuWhoosh() {
    MenuScene& s = g_MenuScene;
    if (s.backdrop == nullptr) return;
    s.whooshChannel =
        PlaySampleAtFrame(kMenuSampleBank, kSoundWhoosh, WhooshVolume(), s.backdrop, 0, 0);
}

void UpdateMenuWhoosh() {
    MenuScene& s = g_MenuScene;
    if (s.backdrop == nullptr) return;
    if (s.whooshChannel >= 0)
        UpdateSampleAtFrame(kMenuSampleBank, kSoundWhoosh | s.whooshChannel << 8, WhooshVolume(),
                            s.backdrop);
    if (s.humChannel >= 0)
        UpdateSampleAtFrame(kMenuSampleBank, kSoundHum | s.humChannel << 8, kHumVolume, s.backdrop);
}

void DrawMenuFrame() {
    StepMenuTransition();
    const MenuTables& t = g_MenuTables;
    g_VisibleList.count = 0;
    AddItemSlots(t.previous, t.previousCount, 10);
    AddItemSlots(t.current, t.count, 0);
    const MenuScene& s = g_MenuScene;
    if (s.backdropSlot >= 0 && g_VisibleList.count < kVisibleListSize)
        g_VisibleList.entries[g_VisibleList.count++] = static_cast<std::int16_t>(s.backdropSlot);
    if (MenuBuild().savePanel && g_MenuHooks.drawPanel) g_MenuHooks.drawPanel();
    SortDrawSlots(g_VisibleList.entries, g_VisibleList.count);
    // The front end's sun and stars (neither exists in the installer's scene, which brings a
    // star field of its own and no sun).
    DrawSun(g_MenuSun, SpriteSheetResource(static_cast<std::uint16_t>(kMenuSheets[0])),
            SpriteSheetResource(static_cast<std::uint16_t>(kMenuSheets[1])));
    DrawStarField(s.starField ? *s.starField : g_MenuStars);
    if (s.backdrop) RotateFrameY(s.backdrop, 3);
    AddTextToOTag(s_textContext, g_OrderingTable, kTextEntry, nullptr, 0);
}

std::int32_t PrintMenuText(const char* text, std::int32_t x, std::int32_t y, std::int32_t colour) {
    const std::int32_t item = CreateText(text, kTextBox, x, y, kTextFont, colour);
    if (item >= 0 && s_menuTextCount < kTextItemCount) s_menuTexts[s_menuTextCount++] = item;
    return item;
}

void ClearMenuTexts() {
    ClearTextBox(kTextBox);
    s_menuTextCount = 0;
}

void ReleaseMenuTexts() {
    for (std::int32_t i = 0; i < s_menuTextCount; ++i)
        DeleteDrawnText(s_menuTexts[i]);
    s_menuTextCount = 0;
}
