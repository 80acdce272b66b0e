// The front end's screens around the main menu: each builder fills the item table, places the
// items, sets the camera, look and backdrop targets and the screen's text callback. Every
// sub-screen's back action builds the main menu again.
#pragma once

#include <cstdint>

#include "shell/game_config.h"
#include "shell/shell_settings.h"

void BuildLoadScreen();
void BuildSoundOptions();
void BuildGameOptions();
void BuildDisplayOptions();
void BuildControlsScreen();
void BuildQuitConfirm();
// Reached by no menu: the film viewer and the machine and descent settings.
void BuildFilmViewer();
void BuildMachineOptions();

// A label centred on the projected position of the current screen's item, and a message
// centred across the screen at y 70 in colour 2.
void DrawItemLabel(const char* text, std::int32_t item, std::int32_t colour);
void DrawCentredMessage(const char* text);

// Set while the display screen is shown: a change of the display through the window's menu
// then re-makes its zoom and films items.
extern std::int32_t g_DisplayScreenShown;
// Whether the front end lets the player leave the program (the window's Exit): the main menu
// sets it, the quit confirmation clears it.
extern std::int32_t g_ExitAllowed;

// The window's Exit in the front end asks whether the player really wants to leave.
void OpenQuitConfirmation();

// The display screen's actions.
void NextZoom();
void NextFilmSetting();
void NextDisplayType();
// Re-makes the display screen's items 0 and 1 after a change made through the window's menu;
// run once a frame after the pad input.
void RefreshDisplayItems();

// ---- controls ----

// The shown name of library key codes 1 to 129, and the waiting mark's four phases at 130 to
// 133; null for code 0 and outside the table.
constexpr std::int32_t kKeyNameCount = 134;
constexpr std::int32_t kFirstWaitingMark = 130;
const char* KeyName(std::int32_t code);

// The key-binding line waiting for a key, and the waiting mark's phase (0..3).
struct KeyBindingWait {
    std::int32_t phase = 0;
};
extern KeyBindingWait g_KeyBindingWait;

// The line's binding waits for a free key; the pad input pauses meanwhile.
void StartKeyBinding(std::int32_t line);
// The controls screen's text callback: the lines, the waiting mark and the binding of a free
// key.
void DrawControlsText();

// ---- pad layouts ----

constexpr std::int32_t kPadLayoutCount = 10;
constexpr std::int32_t kPadActionCount = 19;
constexpr std::int32_t kPadButtonCount = 14;
// One box of the pad-layout diagram: a pad button's actions, or the layout's label (the last
// box).
constexpr std::int32_t kLayoutBoxCount = kPadButtonCount + 1;
constexpr std::int32_t kMaxBoxEntries = kPadActionCount;
struct LayoutBox {
    std::int32_t x = 0, y = 0;
    std::int32_t width = 0, height = 0;
    std::int32_t entries = 0;
    const char* texts[kMaxBoxEntries] = {};
    std::int32_t colours[kMaxBoxEntries] = {};
};
struct PadLayoutDiagram {
    char label[16] = {};
    LayoutBox boxes[kLayoutBoxCount];
};
extern PadLayoutDiagram g_PadLayoutDiagram;

void NextPadLayout();
void PrevPadLayout();
// Lays the diagram out again for the current layout number.
void LayOutPadDiagram();
// Writes each action's pad bit of the current layout into its pad-action word.
void ApplyPadLayout();

// Where a box of the diagram is drawn: its top-left corner, the box centred on its point.
struct LayoutBoxPlace {
    std::int32_t x = 0, y = 0;
};
LayoutBoxPlace PadDiagramBoxPlace(const LayoutBox& box);
// Draws the laid-out diagram for this frame: each box that has entries as a translucent dark
// box with an outline, its texts in their action colours.
void DrawPadLayoutDiagram();

// A text callback: "Mode not available from Direct 3D" centred at y 70 in colour 2.
void DrawModeNotAvailable();
