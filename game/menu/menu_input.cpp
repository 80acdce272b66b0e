// The menu inputs: the six menu inputs on the highlighted item, the pad's bits as inputs once a
// frame, and the pointer on an item's hot area.
#include <algorithm>

#include "core/point_rect.h"
#include "menu/menu_items.h"
#include "menu/menu_scene.h"
#include "plat/kernel.h"
#include "port/pad_words.h"

namespace {

MenuItem* HighlightedItem() {
    const std::int32_t index = g_MenuTables.highlighted;
    if (index < 0 || index >= kMaxMenuItems) return nullptr;
    MenuItem& item = g_MenuTables.current[index];
    return item.kind == kMenuEnd ? nullptr : &item;
}

// A link of -1 keeps the highlight where it is; the move sound plays all the same.
void FollowLink(std::int32_t link, std::int32_t volume) {
    if (link != -1) SetMenuHighlight(link);
    PlayMenuSound(kSoundMove, volume, volume);
}

void StepSlider(MenuItem& item, bool left) {
    if (item.value == nullptr) return;
    std::int32_t& value = *item.value;
    if (left) {
        value -= kMenuSliderStep;
        if (value < -kMenuSliderSnap) value = kMenuSliderMin;
    } else {
        value += kMenuSliderStep;
        if (value > kMenuSliderSnap) value = kMenuSliderMax;
    }
}

// A spinner at rest starts one turn: down from just below a full turn, or up from just above 0.
void TurnSpinner(MenuItem& item, bool left, std::int32_t volume) {
    if ((item.spin & kSpinAngleMask) == 0)
        item.spin = (item.spin & ~kSpinAngleMask) | (left ? kSpinAngleMask : 1);
    PlayMenuSound(kSoundSpin, volume, volume);
    if (left) {
        item.spin &= ~kSpinTurningUp;
        if (g_MenuHooks.previousLayout) g_MenuHooks.previousLayout();
    } else {
        item.spin |= kSpinTurningUp;
        if (g_MenuHooks.nextLayout) g_MenuHooks.nextLayout();
    }
}

// Left sets a toggle, right clears it; the sound comes from the side pressed.
void FlipToggle(MenuItem& item, bool left, std::int32_t volume) {
    if (item.value == nullptr) return;
    const std::int32_t from = left ? 0 : 1;
    if (*item.value != from) return;
    *item.value = 1 - from;
    SetMenuHighlight(g_MenuTables.highlighted);
    PlayMenuSound(kSoundToggle, left ? volume : 0, left ? 0 : volume);
}

void SideInput(MenuItem& item, bool left, std::int32_t volume) {
    switch (item.kind) {
    case kMenuButton:
        FollowLink(left ? item.left : item.right, volume);
        break;
    case kMenuSlider:
        StepSlider(item, left);
        break;
    case kMenuSpinner:
        TurnSpinner(item, left, volume);
        break;
    case kMenuToggle:
        FlipToggle(item, left, volume);
        break;
    default:
        break;
    }
}

} // namespace

std::int32_t MenuSoundVolume() {
    const std::int32_t slider = g_MenuEffectsSlider ? *g_MenuEffectsSlider : kMenuSliderMin;
    return std::max(2 * slider + 1800, 0);
}

void MenuInput(std::int32_t input) {
    g_MenuTables.activityTick = plat::GetTickCount();
    MenuItem* item = HighlightedItem();
    if (item == nullptr) return;
    const std::int32_t volume = MenuSoundVolume();
    switch (input) {
    case kMenuUp:
        FollowLink(item->up, volume);
        break;
    case kMenuDown:
        FollowLink(item->down, volume);
        break;
    case kMenuLeft:
    case kMenuRight:
        SideInput(*item, input == kMenuLeft, volume);
        break;
    case kMenuSelect:
        if (item->select) item->select();
        break;
    case kMenuBack:
        if (item->back) item->back();
        break;
    default:
        break;
    }
}

void MenuPadInput() {
    if (g_MenuWaitingForKey) return;
    const std::uint32_t pressed = g_Pad.pressed;
    if (pressed & kPadMenuUp) MenuInput(kMenuUp);
    if (pressed & kPadMenuDown) MenuInput(kMenuDown);
    if (pressed & kPadMenuSelect) MenuInput(kMenuSelect);
    if (pressed & kPadMenuBack) MenuInput(kMenuBack);
    // A slider follows a held key every frame; other items move once a press.
    const MenuItem* item = HighlightedItem();
    const std::uint32_t sides = item && item->kind == kMenuSlider ? g_Pad.held : pressed;
    if (sides & kPadMenuLeft) MenuInput(kMenuLeft);
    if (sides & kPadMenuRight) MenuInput(kMenuRight);
    if (g_MenuHooks.afterPadInput) g_MenuHooks.afterPadInput();
}

void MenuPointerInput(std::int32_t event, std::int32_t index, std::int32_t pointX,
                      const CRect& rect) {
    constexpr std::int32_t kEnter = 1;
    constexpr std::int32_t kLeftDown = 4;
    constexpr std::int32_t kRightDown = 7;
    if (index < 0 || index >= kMaxMenuItems) return;
    MenuItem& item = g_MenuTables.current[index];
    if (event == kEnter) {
        SetMenuHighlight(index);
    } else if (event == kLeftDown) {
        // The enter event highlighted the item; a click without one acts on it all the same.
        if (index != g_MenuTables.highlighted) SetMenuHighlight(index);
        if (item.kind == kMenuButton) {
            MenuInput(kMenuSelect);
        } else if (item.kind == kMenuToggle) {
            MenuInput(pointX - rect.x < rect.width / 2 ? kMenuLeft : kMenuRight);
        } else if (item.kind == kMenuSlider && item.value) {
            const std::int32_t half = rect.width / 2;
            if (half <= 0) return;
            const std::int32_t along = std::clamp<std::int32_t>(pointX - rect.x, 0, rect.width);
            *item.value = std::clamp((along - half) * 900 / half, kMenuSliderMin, kMenuSliderMax);
        }
    } else if (event == kRightDown) {
        MenuInput(kMenuBack);
    }
}
