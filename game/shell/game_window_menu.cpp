// The game window's menu bar (menu resource 101), its commands and the marks of its items.
#include <vector>

#include "core/memory_broker.h"
#include "core/output_stream.h"
#include "crew/talk_menu.h"
#include "graphics/graphics_device.h"
#include "plat/menu.h"
#include "plat/user.h"
#include "port/port_calls.h"
#include "shell/about_box.h"
#include "shell/frontend/screens.h"
#include "shell/game_menu_ids.h"
#include "shell/game_main.h"
#include "shell/game_window.h"
#include "shell/main_loop.h"
#include "shell/shell_settings.h"
#include "world/player_motion.h"
#include "world/world_sound.h"
#include "world/world_state.h"

namespace {

// The commands, as the menu command message's param.
namespace Command {
// Holds the menu bar as static record tables and carries out the commands that come back from it.
// The same tables feed RegisterGameMenu, which builds the menu template, and GetMenu, which hands
// them to the library; UpdateMenus rewrites their marks in place. In HandleMenuCommand, a command
// that changes a setting then calls UpdateMenus, directly or through DisplayChanged, so the marks
// follow. The label flags link the bar to the in-game options: a command sets one, and UpdateMenus
// renews that line and clears the flag.
constexpr std::uint32_t kExit = 1;
constexpr std::uint32_t kModeX = 2;
constexpr std::uint32_t kZoom1 = 3;
constexpr std::uint32_t kZoom2 = 4;
constexpr std::uint32_t kPauseInBackground = 6;
constexpr std::uint32_t kMovies = 7;
constexpr std::uint32_t kContents = 8;
constexpr std::uint32_t kSearchTopic = 9;
constexpr std::uint32_t kHelpOnHelp = 10;
constexpr std::uint32_t kAbout = 11;
constexpr std::uint32_t kDirectDraw = 13;
constexpr std::uint32_t kSound = 14;
constexpr std::uint32_t kInertia = 15;
constexpr std::uint32_t kRotation = 16;
constexpr std::uint32_t kQuitToFrontend = 17;
} // namespace Command

// Each popup: a header record with the popup's title, its items, and a record with no text.
CMenuCommand g_fileMenu[] = {
    {"&File", 0, 0, 1, 0, 0},
    {"Quit To &Frontend", MenuId::kQuitToFrontend, Command::kQuitToFrontend, 1, 0, 0},
    {"E&xit", MenuId::kExit, Command::kExit, 1, 0, 0},
    {nullptr, 0, 0, 0, 0, 0},
};
// In each item the menu id finds the record and names the Windows item, while the command number
// arrives as the message's param.
CMenuCommand g_optionsMenu[] = {
    {"&Options", 0, 0, 1, 0, 0},
    {"Mode X - 256 Colour", MenuId::kModeX, Command::kModeX, 1, 0, 0},
    {"Direct Draw - 16 Bit", MenuId::kDirectDraw, Command::kDirectDraw, 1, 0, 0},
    {"Zoom x&1", MenuId::kZoom1, Command::kZoom1, 1, 0, 0},
    {"Zoom x&2", MenuId::kZoom2, Command::kZoom2, 1, 0, 0},
    {"&PauseInBacground", MenuId::kPauseInBackground, Command::kPauseInBackground, 1, 0, 0},
    {"&Movies", MenuId::kMovies, Command::kMovies, 1, 0, 0},
    {"&Inertia F/B", MenuId::kInertia, Command::kInertia, 1, 0, 0},
    {"&Rotation", MenuId::kRotation, Command::kRotation, 1, 0, 0},
    {"&Sound", MenuId::kSound, Command::kSound, 1, 0, 0},
    {nullptr, 0, 0, 0, 0, 0},
};
CMenuCommand g_helpMenu[] = {
    {"&Help", 0, 0, 1, 0, 0},
    {"&Contents", MenuId::kContents, Command::kContents, 1, 0, 0},
    {"&Search Topic", MenuId::kSearchTopic, Command::kSearchTopic, 1, 0, 0},
    {"&Help On Help", MenuId::kHelpOnHelp, Command::kHelpOnHelp, 1, 0, 0},
    {"&About", MenuId::kAbout, Command::kAbout, 1, 0, 0},
    {nullptr, 0, 0, 0, 0, 0},
};
// The order here is the order on the bar. The null ends the table loops in GameMenuRecord and
// RegisterGameMenu.
CMenuCommand* g_menuTables[] = {g_fileMenu, g_optionsMenu, g_helpMenu, nullptr};

constexpr const char* kHelpFile = "kalvenor.hlp";

// Library key codes.
constexpr std::uint32_t kKeyM = 17;
// Together with kMsgCloseRequest this asks the window to close; with any other param that message
// is read like a key press.
constexpr std::uint32_t kKeyReset = 92;
constexpr std::uint16_t kMsgCloseRequest = 16;

// Changes the record only; the bar itself follows when CMovieWindow::UpdateMenus runs. An unknown
// id is ignored.
void SetMarks(std::uint32_t menuId, bool enabled, bool checked) {
    if (CMenuCommand* record = GameMenuRecord(menuId)) {
        record->enabled = enabled ? 1 : 0;
        record->checked = checked ? 1 : 0;
    }
}

// The help viewer; only a failure is told, on cerr.
void Help(plat::HWND window, plat::UINT command, const char* keyword) {
    // WinHelp reads its last argument according to the command: a keyword's address for the two
    // key searches, and nothing for help on help, which passes null.
    if (!plat::WinHelpA(window, kHelpFile, command, reinterpret_cast<plat::ULONG_PTR>(keyword)) &&
        cerr) {
        *cerr << "Couldn't help ya!\n";
    }
    ResetFrameTimer();
}

// The display changed through the menu: the front end's screens and the menu marks follow.
void DisplayChanged(CGameWindow& window) {
    g_DisplayChanged = 1;
    window.UpdateMenus();
}

// Switches an inertia flag and reports its new state on cstrm.
void ToggleInertia(std::int32_t& flag, const char* onText, const char* offText) {
    flag = flag ? 0 : 1;
    if (cstrm) *cstrm << (flag ? onText : offText);
}

} // namespace

// Maps -900..900 onto 0..32767, truncating: -900 gives 0, 0 gives 16383 and 900 gives 32767. The
// largest product, 1800 * 32767 = 58980600, fits in 32 bits.
std::int32_t FilmVolumeOf(std::int32_t slider) {
    return (slider + 900) * 32767 / 1800;
}

// Answers a pointer into the live tables, so writing through it changes the menu's marks. The
// search starts after each header record, whose id of 0 belongs to no item.
CMenuCommand* GameMenuRecord(std::uint32_t menuId) {
    for (CMenuCommand** table = g_menuTables; *table; ++table) {
        for (CMenuCommand* record = *table + 1; record->text; ++record) {
            if (record->menuId == menuId) return record;
        }
    }
    return nullptr;
}

// Passes on texts and ids only; the enabled and checked marks reach the bar later, through
// UpdateMenus.
void RegisterGameMenu() {
    std::vector<plat::MenuTemplateItem> bar;
    for (CMenuCommand** table = g_menuTables; *table; ++table) {
        std::vector<plat::MenuTemplateItem> items;
        for (CMenuCommand* record = *table + 1; record->text; ++record)
            items.emplace_back(record->text, record->menuId);
        bar.emplace_back((*table)->text, std::move(items));
    }
    plat::RegisterMenuResource(static_cast<plat::WORD>(kGameMenuResource), std::move(bar));
}

int CGameWindow::GetMenu(std::uint32_t& id, CMenuCommand**& tables) {
    id = kGameMenuResource;
    // The library gets the tables themselves, not a copy, so marks written later by SetMarks are
    // visible to it.
    tables = g_menuTables;
    return 1;
}

void CGameWindow::UpdateMenus() {
    SetMarks(MenuId::kZoom1, FitsScreen(0), g_ZoomShift == 0);
    SetMarks(MenuId::kZoom2, FitsScreen(1), g_ZoomShift == 1);
    SetMarks(MenuId::kPauseInBackground, true, pauseInBackground != 0);
    SetMarks(MenuId::kExit, g_ExitAllowed != 0, false);
    SetMarks(MenuId::kModeX, true, false);
    // Leaving for the front end is offered only while the game itself runs.
    SetMarks(MenuId::kQuitToFrontend, g_ProcessorSwitch.Current() == PROC_GAME, false);
    if (CMenuCommand* sound = GameMenuRecord(MenuId::kSound)) {
        const std::int32_t ticked = g_SoundOn ? 1 : 0;
        // The film volume follows a change of the sound switch.
        if (sound->checked != ticked) SetupXAPlayer(FilmVolumeOf(g_VolumeXA));
        SetMarks(MenuId::kSound, g_SoundAvailable != 0, ticked != 0);
    }
    SetMarks(MenuId::kMovies, true, g_FilmsEnabled != 0);
    SetMarks(MenuId::kInertia, true, g_ForwardInertia != 0);
    SetMarks(MenuId::kRotation, true, g_RotationInertia != 0);
    // The records are complete by this point. Until SetBrightness has set menusReady, only they
    // are updated and the bar is left alone.
    if (menusReady) CMovieWindow::UpdateMenus();
    std::int32_t* labels[] = {&soundLabel, &filmsLabel, &forwardInertiaLabel,
                              &rotationInertiaLabel};
    // Matched with labels by index; both lists must keep the same order.
    const std::int32_t actions[] = {kOptionSound, kOptionFilms, kOptionForwardInertia,
                                    kOptionRotationInertia};
    for (int i = 0; i < 4; ++i) {
        if (!*labels[i]) continue;
        RenewGameOptionLine(actions[i]);
        *labels[i] = 0;
    }
}

int CGameWindow::HandleMenuCommand(CMessage& message) {
    if (message.type == kMsgMenuCommand) {
        switch (message.param) {
        case Command::kExit:
            if (cerr) *cerr << "Exiting...\n";
            // In the game or during a film the window closes at once; elsewhere the player is
            // asked first.
            if (g_ProcessorSwitch.Current() == PROC_GAME || IsPlaying()) {
                Close();
            } else {
                OpenQuitConfirmation();
            }
            return 1;
        case Command::kModeX:
            g_DisplayModeIndex = 1;
            DisplaySwitch(DriverType::kModeX);
            // Runs after the switch, so that FitsScreen judges the zoom items by the new driver's
            // screen.
            DisplayChanged(*this);
            ResetFrameTimer();
            return 1;
        case Command::kZoom1:
            if (cerr) *cerr << "Menu requested normal Zoom mode\n";
            g_DisplayModeIndex = 0;
            // Set before DisplayChanged, which moves the zoom tick according to the shift.
            g_ZoomShift = 0;
            DisplayChanged(*this);
            SetZoomLayout(1);
            ResetFrameTimer();
            return 1;
        case Command::kZoom2:
            // Double zoom needs the windowed driver and a screen with room for 640x480. Otherwise
            // nothing changes, but the command still counts as consumed.
            if (g_pGraphicsDevice && g_pGraphicsDevice->type == DriverType::kCds && FitsScreen(1)) {
                if (cerr) *cerr << "Menu requested double Zoom mode\n";
                g_ZoomShift = 1;
                g_DisplayModeIndex = 0;
                DisplayChanged(*this);
                SetZoomLayout(2);
                ResetFrameTimer();
            }
            return 1;
        case Command::kPauseInBackground:
            if (cerr) *cerr << "Menu requested Pause in Background enabled/Disabled\n";
            pauseInBackground = pauseInBackground ? 0 : 1;
            DisplayChanged(*this);
            ResetFrameTimer();
            return 1;
        case Command::kMovies:
            if (cerr) *cerr << "Menu requested Movies enabled/Disabled\n";
            // Any value other than 1 becomes 1, so the result is 0 or 1 whatever was stored.
            g_FilmsEnabled = g_FilmsEnabled == 1 ? 0 : 1;
            // Has to be set before DisplayChanged, whose UpdateMenus call renews the option line
            // and clears the flag.
            filmsLabel = 1;
            DisplayChanged(*this);
            ResetFrameTimer();
            return 1;
        case Command::kContents:
            Help(hwnd, plat::HELP_KEY, "CONTENTS");
            // Answering 0 leaves the message unconsumed, so CMenuHandler counts it.
            return 0;
        case Command::kSearchTopic:
            Help(hwnd, plat::HELP_PARTIALKEY, "");
            return 0;
        case Command::kHelpOnHelp:
            Help(hwnd, plat::HELP_HELPONHELP, nullptr);
            return 0;
        case Command::kAbout:
            // The dialog is modal: the call returns only once the box is closed, hence the timer
            // reset after it.
            plat::DialogBoxParamA(nullptr, "AboutBox", hwnd, AboutBoxProc, 0);
            ResetFrameTimer();
            return 0;
        case Command::kDirectDraw:
            g_DisplayModeIndex = 2;
            DisplaySwitch(DriverType::kDirectDrawFull640);
            DisplayChanged(*this);
            ResetFrameTimer();
            return 1;
        case Command::kSound:
            // Without sound hardware or driver support reported by g_SoundAvailable the switch
            // stays as it is, though the option line is still renewed. Switching off stops the
            // ambience here; the film volume follows inside UpdateMenus.
            if (g_SoundAvailable) {
                if (g_SoundOn) {
                    g_SoundOn = 0;
                    StopAmbience();
                } else {
                    g_SoundOn = 1;
                }
            }
            soundLabel = 1;
            UpdateMenus();
            return 1;
        case Command::kInertia:
            ToggleInertia(g_ForwardInertia, "Movement inertia now on.\n",
                          "Movement inertia now off.\n");
            forwardInertiaLabel = 1;
            UpdateMenus();
            return 1;
        case Command::kRotation:
            ToggleInertia(g_RotationInertia, "Rotation inertia now on.\n",
                          "Rotation inertia now off.\n");
            rotationInertiaLabel = 1;
            UpdateMenus();
            return 1;
        case Command::kQuitToFrontend:
            if (cerr) *cerr << "Quitting to the frontend...\n";
            // Only records the wish to leave; nothing is closed here. While the in-game menu is up
            // the command is consumed without effect.
            if (!g_GameMenuUp) g_EndingNumber = -1;
            return 1;
        default:
            return 0;
        }
    }
    // Must come before the key block, which would take this message for a key press. From here on
    // ShouldStop answers 1.
    if (message.type == kMsgCloseRequest && message.param == kKeyReset) {
        closeRequested = 1;
        return 1;
    }
    if (message.type == kMsgKeyDown || message.type == kMsgCloseRequest) {
        const auto key = static_cast<std::int32_t>(message.param);
        // The cancel key stops a film except under PROC_INTRO, while the access key does so under
        // every processor.
        const bool filmKey = (key == g_KeyBindings[kActionCancelConfirmSpeech] &&
                              g_ProcessorSwitch.Current() != PROC_INTRO) ||
                             key == g_KeyBindings[kActionAccessOpen];
        if (filmKey) {
            // With no film playing the key is passed on unconsumed, leaving it to other handlers.
            if (!IsPlaying()) return 0;
            StopMovie();
            return 1;
        }
        // Reached only if M is not bound as a film key, since those return above.
        if (message.param == kKeyM) {
            if (g_pMemBroker && cstrm) g_pMemBroker->Dump(*cstrm);
            return 1;
        }
    }
    return 0;
}
