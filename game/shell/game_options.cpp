// The in-game options menu: its lines and what each one does.
#include "crew/talk_menu.h"
#include "graphics/graphics_device.h"
#include "graphics/screen_surface.h"
#include "shell/game_main.h"
#include "shell/game_window.h"
#include "shell/shell_settings.h"
#include "world/player_motion.h"
#include "world/world_pending.h"

namespace {

// Both limits leave room for one whole step, because ChangeBrightness tests before it adds: from
// 249 a step up gives 254, and from 6 a step down gives 1, so the level stays within 1 to 255.
constexpr std::int32_t kBrightnessStep = 5;
constexpr std::int32_t kBrightest = 250;
constexpr std::int32_t kDarkest = 5;

// A switch's text for its state.
const char* SwitchText(std::int32_t action) {
    // Each text names what choosing the line will do, so a flag that is on gives the "Turn off"
    // wording.
    switch (action) {
    case kOptionSound:
        return g_SoundOn ? "Turn off sound" : "Turn on sound";
    case kOptionFilms:
        return g_FilmsEnabled ? "Turn off movies" : "Turn on movies";
    case kOptionForwardInertia:
        return g_ForwardInertia ? "Turn off forward inertia" : "Turn on forward inertia";
    case kOptionRotationInertia:
        return g_RotationInertia ? "Turn off rotation inertia" : "Turn on rotation inertia";
    // Null marks an action without an on/off text; RenewGameOptionLine relies on it to leave such
    // lines alone.
    default:
        return nullptr;
    }
}

// Works on the caller's flag itself; any nonzero value becomes 0, and 0 becomes 1.
std::int32_t Toggle(std::int32_t& flag) {
    flag = flag ? 0 : 1;
    return flag;
}

// DisplaySwitch reports the driver type that is really in use, so a result other than the wanted
// one is what brings up the notice.
void SwitchDisplay(std::int32_t wanted) {
    const std::int32_t effective = DisplaySwitch(wanted);
    if (effective != wanted) ShowModeUnavailable(wanted, effective);
}

void ChangeBrightness(std::int32_t step) {
    // The sign of the step picks which limit applies, so a level at the top can still be lowered
    // and one at the bottom raised.
    if (step > 0 ? g_nGamma < kBrightest : g_nGamma > kDarkest) g_nGamma += step;
    if (g_nGamma != g_GammaApplied) {
        if (g_pScreenSurface) g_pScreenSurface->SetBrightness(g_nGamma, 0);
        g_GammaApplied = g_nGamma;
    }
    g_GammaSlider = GammaSliderOf(g_nGamma);
}

} // namespace

// Finds the line by its action, since its index depends on whether the sound line exists. Call it
// after the flag has changed, because the text is read from the flag.
void RenewGameOptionLine(std::int32_t action) {
    const char* text = SwitchText(action);
    if (text == nullptr) return;
    for (std::int32_t i = 0; i < g_GameOptionsMenu.count; ++i) {
        if (g_GameOptionsMenu.lines[i].action == action) g_GameOptionsMenu.lines[i].text = text;
    }
}

void BuildGameOptionsMenu() {
    GameOptionsMenu& menu = g_GameOptionsMenu;
    std::int32_t n = 0;
    auto add = [&](const char* text, std::int32_t action) { menu.lines[n++] = {text, action}; };
    add("Normal Window", kOptionWindow);
    add("Mode X - 256 Colour", kOptionModeX);
    add("Direct Draw - 16 Bit", kOptionDirectDraw);
    add("Increase brightness", kOptionBrighter);
    add("Decrease brightness", kOptionDarker);
    // Without a sound driver the line is left out and the later ones move up: the movies line is
    // index 6 with sound and 5 without.
    if (g_SoundAvailable) add(SwitchText(kOptionSound), kOptionSound);
    add(SwitchText(kOptionFilms), kOptionFilms);
    add(SwitchText(kOptionForwardInertia), kOptionForwardInertia);
    add(SwitchText(kOptionRotationInertia), kOptionRotationInertia);
    add("Continue", kOptionContinue);
    // The count is stored last and bounds both the search in RenewGameOptionLine and the check in
    // DoGameOption.
    menu.count = n;
}

// Takes a position in the built menu, not an action; a position outside the menu is ignored.
void DoGameOption(std::int32_t line) {
    if (line < 0 || line >= g_GameOptionsMenu.count) return;
    const std::int32_t action = g_GameOptionsMenu.lines[line].action;
    switch (action) {
    case kOptionWindow:
        SwitchDisplay(DriverType::kCds);
        break;
    case kOptionModeX:
        SwitchDisplay(DriverType::kModeX);
        break;
    case kOptionDirectDraw:
        SwitchDisplay(DriverType::kDirectDrawFull640);
        break;
    case kOptionSound:
        // Unlike the menu command, the ambience plays on.
        if (g_SoundAvailable) {
            Toggle(g_SoundOn);
            RenewGameOptionLine(action);
            RefreshGameMenus();
        }
        break;
    case kOptionFilms:
    case kOptionForwardInertia:
    case kOptionRotationInertia:
        // The conditional yields a reference to the chosen flag, so Toggle changes the global and
        // not a copy.
        Toggle(action == kOptionFilms            ? g_FilmsEnabled
               : action == kOptionForwardInertia ? g_ForwardInertia
                                                 : g_RotationInertia);
        RenewGameOptionLine(action);
        RefreshGameMenus();
        break;
    case kOptionContinue:
        // Cleared first, so TalkMenuBack already runs with the options marked as closed.
        g_GameOptionsOpen = 0;
        TalkMenuBack();
        break;
    case kOptionBrighter:
        ChangeBrightness(kBrightnessStep);
        break;
    case kOptionDarker:
        ChangeBrightness(-kBrightnessStep);
        break;
    default:
        break;
    }
}
