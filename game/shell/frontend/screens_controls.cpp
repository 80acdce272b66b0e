// The controls screen: the pad-layout spinner, the speech-bubble toggle and the sixteen
// keyboard lines with their names and keys, the binding of a line to a free key, and the
// pad-layout diagram with the layouts' tables.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "menu/menu_items.h"
#include "menu/menu_scene.h"
#include "port/coord_frame.h"
#include "port/screen_text.h"
#include "shell/frontend/frontend.h"
#include "shell/frontend/screens.h"
#include "shell/key_pad.h"

// Lets the player rebind keys and shows which pad button each action uses. BuildControlsScreen
// fills the item table and installs DrawControlsText, which then draws the lines and polls for a
// key. Selecting a line runs its BindLine, and StartKeyBinding marks that entry of g_KeyBindings
// as waiting; TakeFreeKey later replaces the mark with the key held in g_LastKeyDown. The pad half
// works from one table indexed by g_KeyLayout: LayOutPadDiagram turns a layout into measured
// boxes, and ApplyPadLayout turns it into pad bits.
KeyBindingWait g_KeyBindingWait;
PadLayoutDiagram g_PadLayoutDiagram;

namespace {

// Library key codes 1 to 129 and the waiting mark's phases.
constexpr const char* kKeyNames[kKeyNameCount] = {
    nullptr,     "Up Arrow",  "Down Arrow", "Left Arrow", "Right Arrow", // 0-4
    "A",         "B",         "C",          "D",          "E",           "F",     "G",
    "H",         "I",         "J",          "K",          "L",           "M",     "N",
    "O",         "P",         "Q",          "R",          "S",           "T",     "U",
    "V",         "W",         "X",          "Y",          "Z", // 5-30
    "A",         "B",         "C",          "D",          "E",           "F",     "G",
    "H",         "I",         "J",          "K",          "L",           "M",     "N",
    "O",         "P",         "Q",          "R",          "S",           "T",     "U",
    "V",         "W",         "X",          "Y",          "Z", // 31-56
    "0",         "1",         "2",          "3",          "4",           "5",     "6",
    "7",         "8",         "9", // 57-66
    "M0",        "M1",        "M2",         "MD0",        "MD1",         "MD2",   "EXT0",
    "EXT1",      "EXT2", // 67-75
    "Enter",     "Del",       "Backspace",  "TAB",        "Home",        "End",   "Page Up",
    "Page Down", "Insert",    "Help",       "Pause",      "FLB",         "FRB",   "FRT",
    "FLT",       "START",     "RESET",      "ESC", // 76-93
    "-",         "=",         ";",          "'",          "`",           "\\",    "(",
    ")",         "<",         ">",          "/",          "*",                   // 94-105
    "Space",     "CAPS Lock", "Shift",      "Shift",      "ALT",         "CTRL", // 106-111
    "F1",        "F2",        "F3",         "F4",         "F5",          "F6",    "F7",
    "F8",        "F9",        "F10",        "F11",        "F12",                  // 112-123
    "#",         "K(*)",      "K(+)",       "K(-)",       "K(.)",        "Enter", // 124-129
    ".",         "o",         "O",          "#", // the waiting mark
};

// Stored in g_KeyBindings in place of a key code. Being negative, it can't equal a code that
// TakeFreeKey accepts.
constexpr std::int32_t kWaiting = -1;
constexpr std::int32_t kLineItem = 2; // item of line 0
constexpr std::int32_t kControlsCount = kLineItem + kKeyBindingCount;
constexpr std::int32_t kNormalColour = 2;
constexpr std::int32_t kHighlightColour = 7;
constexpr std::int32_t kMaxDashes = 32;

// A menu action takes no argument, so each line gets its own instantiation with the line number
// built in.
template <std::int32_t Line> void BindLine() {
    StartKeyBinding(Line);
}

template <std::size_t... I> constexpr auto MakeLineActions(std::index_sequence<I...>) {
    return std::array<MenuAction, sizeof...(I)>{BindLine<static_cast<std::int32_t>(I)>...};
}
// Entry n starts the binding of line n, so the item number less kLineItem picks the action.
constexpr auto kLineActions = MakeLineActions(std::make_index_sequence<kKeyBindingCount>{});

std::int32_t TextWidth(const char* text) {
    TextSize size;
    MeasureText(text, 0, size);
    return size.width;
}

// Looks through every line. A line that has just begun waiting no longer holds its old code, so
// that key counts as free and can be chosen again.
bool CodeBound(std::int32_t code) {
    return std::find(std::begin(g_KeyBindings), std::end(g_KeyBindings), code) !=
           std::end(g_KeyBindings);
}

void DrawLine(std::int32_t line) {
    const std::int32_t y = 64 + 10 * line;
    const std::int32_t colour =
        GetHighlightedItem() == line + kLineItem ? kHighlightColour : kNormalColour;
    const char* name = kKeyBindingNames[line];
    PrintMenuText(name, 8, y, colour);
    const std::int32_t code = g_KeyBindings[line];
    // A waiting line shows one of the marks at codes 130 to 133, picked by the phase, instead of a
    // key name.
    const char* key =
        code == kWaiting ? KeyName(kFirstWaitingMark + g_KeyBindingWait.phase) : KeyName(code);
    if (key == nullptr) return;
    const std::int32_t nameWidth = TextWidth(name);
    const std::int32_t keyX = 250 - 4 * line - TextWidth(key);
    PrintMenuText(key, keyX, y, colour);
    // The name starts at x 8 and the dashes 8 past its end, with at least 8 left before the key:
    // 16 + 8 = 24. With a name 60 wide and a key at x 200 the gap is 116, and a dash 5 wide takes
    // 6 with its spacing, so 19 dashes are drawn from x 76.
    const std::int32_t gap = keyX - nameWidth - 24;
    if (gap <= 0) return;
    const std::int32_t dashes = std::min(kMaxDashes, gap / (TextWidth("-") + 1));
    if (dashes <= 0) return;
    // One byte more than the longest run, zeroed, so the text stays terminated even at kMaxDashes.
    char run[kMaxDashes + 1] = {};
    std::memset(run, '-', static_cast<std::size_t>(dashes));
    PrintMenuText(run, nameWidth + 16, y, colour);
}

// A waiting line takes the last key once no line uses it.
void TakeFreeKey() {
    if (!g_MenuWaitingForKey) return;
    const auto code = static_cast<std::int32_t>(g_LastKeyDown);
    // Codes from 130 up are the waiting marks, not keys. A key that another line uses is passed
    // over and the wait goes on until a different key is pressed.
    if (code < 1 || code >= kFirstWaitingMark || CodeBound(code)) return;
    std::int32_t* waiting = std::find(std::begin(g_KeyBindings), std::end(g_KeyBindings), kWaiting);
    if (waiting == std::end(g_KeyBindings)) return;
    *waiting = code;
    // Ends the wait and consumes the key, so that one press binds one line only.
    g_LastKeyDown = 0;
    g_MenuWaitingForKey = 0;
    PlayMenuSound(0, 1000, 1000);
}

} // namespace

const char* KeyName(std::int32_t code) {
    return code > 0 && code < kKeyNameCount ? kKeyNames[code] : nullptr;
}

void StartKeyBinding(std::int32_t line) {
    if (line < 0 || line >= kKeyBindingCount) return;
    // The old key is dropped at once; the line has no key until TakeFreeKey stores a new one.
    g_KeyBindings[line] = kWaiting;
    g_MenuWaitingForKey = 1;
    // Forgets the key that selected the line. If that was the line's own key, it has just become
    // free and would otherwise be bound again straight away.
    g_LastKeyDown = 0;
    PlayMenuSound(0, 1000, 1000);
}

void DrawControlsText() {
    g_KeyBindingWait.phase = (g_KeyBindingWait.phase + 1) % 4;
    for (std::int32_t line = 0; line < kKeyBindingCount; ++line)
        DrawLine(line);
    // Runs after the lines are drawn, so a newly bound key's name first appears at the next call.
    TakeFreeKey();
    DrawItemLabel("Speech Bubble Confirmation", 1, kHighlightColour);
}

void BuildControlsScreen() {
    g_ConfigLoaded = 1;
    SavePreviousMenu();
    PlayMenuWhoosh();
    SetMenuOffset(2000, -5000, 2000);
    AddMenuSpinner(0, 40, 40, 1, 1, -1, -1, BuildMainMenu, nullptr);
    AddMenuToggle(1, 18, 20, 19, 21, kControlsCount - 1, kLineItem, &g_SpeechConfirm, BuildMainMenu,
                  nullptr);
    for (std::int32_t i = kLineItem; i < kControlsCount; ++i) {
        // The last line leads down to the toggle at item 1, not to the spinner at item 0; the
        // toggle in turn is given the last line as a neighbour.
        const std::int32_t down = i + 1 < kControlsCount ? i + 1 : 1;
        AddMenuButton(i, 11, 11, i - 1, down, -1, -1, BuildMainMenu,
                      kLineActions[static_cast<std::size_t>(i - kLineItem)]);
        // The line items are put far off to the side, since DrawLine prints their text at fixed
        // screen positions.
        PlaceMenuItem(i, -5000, -5000, 1500);
    }
    PlaceMenuItem(0, -100, 950, 1500);
    PlaceMenuItem(1, 0, 950, -1000);
    SetItemSpin(0);
    SetMenuHighlight(1);
    SetMenuLookTarget(0, 400, 0);
    SetMenuCameraTarget(0, 400, 700);
    MoveMenuBackdrop(200, 0, 500);
    SetMenuTextCallback(DrawControlsText);
    SetMenuItemCount(kControlsCount);
}

// ---- pad layouts ----

namespace {

// The pad bit of each pad button.
constexpr std::uint16_t kButtonBits[kPadButtonCount] = {
    0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80, 0x100, 0x800, 0x1000, 0x2000, 0x4000, 0x8000};

struct PadAction {
    const char* name;
    std::int32_t colour;
    // The button for each layout, as an index into kButtonBits and the diagram's boxes: "Forward"
    // is 10 in layout 0, which gives bit 0x1000, and 1 in layout 1, which gives 0x2.
    std::int8_t button[kPadLayoutCount];
};
// Row order matters: ApplyPadLayout writes row n to g_ControlCodes[n]. Several actions may share a
// button, as the four on button 6 in layout 0 do.
constexpr PadAction kPadActions[kPadActionCount] = {
    {"Forward", 1, {10, 1, 10, 10, 10, 10, 10, 10, 10, 10}},
    {"Backwards", 1, {12, 12, 12, 12, 12, 12, 12, 12, 12, 12}},
    {"Left", 1, {13, 13, 13, 13, 13, 13, 13, 13, 13, 13}},
    {"Right", 1, {11, 11, 11, 11, 11, 11, 11, 11, 11, 11}},
    {"OK", 2, {6, 6, 6, 6, 6, 6, 6, 6, 6, 6}},
    {"Talk", 4, {6, 6, 6, 6, 6, 6, 6, 6, 6, 6}},
    {"Access Screen", 4, {6, 0, 6, 6, 1, 6, 1, 0, 6, 1}},
    {"Open Door", 4, {6, 2, 1, 0, 1, 6, 1, 0, 6, 1}},
    {"Cursor", 4, {5, 5, 5, 5, 5, 7, 7, 7, 5, 5}},
    {"Inventory", 4, {4, 4, 4, 4, 4, 5, 5, 5, 4, 4}},
    {"Cancel", 2, {7, 7, 7, 7, 7, 4, 4, 4, 7, 7}},
    {"Pause", 3, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9}},
    {"Shift", 5, {3, 3, 3, 2, 3, 3, 3, 2, 3, 3}},
    {"Look Down", 5, {10, 10, 10, 10, 10, 10, 10, 10, 12, 12}},
    {"Look Up", 5, {12, 12, 12, 12, 12, 12, 12, 12, 10, 10}},
    {"Slide", 5, {13, 13, 13, 13, 13, 13, 13, 13, 13, 13}},
    {"Slide", 5, {11, 11, 11, 11, 11, 11, 11, 11, 11, 11}},
    {"Smile", 4, {2, 2, 2, 3, 2, 2, 2, 3, 2, 2}},
    {"Frown", 4, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0}},
};

// Where each pad button and the label sit on the spinner's pad model, in its axes.
constexpr LongVector kButtonPoints[kLayoutBoxCount] = {
    {300, 120, 0},  {360, 60, 0},   {240, 60, 0},  {300, 0, 0},   {-300, 200, 0},
    {300, 200, 0},  {-300, 260, 0}, {300, 260, 0}, {-120, 0, 0},  {120, 0, 0},
    {-300, 120, 0}, {-240, 60, 0},  {-300, 0, 0},  {-360, 60, 0}, {0, -120, 0},
};

constexpr std::int32_t kLineHeight = 12;
constexpr std::int32_t kMinBoxWidth = 32;

// Keeps the pointer, not a copy, so the text must outlive the box. The table's names are constants
// and the label lives in the diagram itself.
void AddBoxText(LayoutBox& box, const char* text, std::int32_t colour) {
    if (box.entries >= kMaxBoxEntries) return;
    box.texts[box.entries] = text;
    box.colours[box.entries] = colour;
    ++box.entries;
}

} // namespace

void LayOutPadDiagram() {
    PadLayoutDiagram& d = g_PadLayoutDiagram;
    // Brings any stored number into 0 to 9, negative ones included: 13 gives 3 and -1 gives 9.
    const std::int32_t layout =
        ((g_KeyLayout % kPadLayoutCount) + kPadLayoutCount) % kPadLayoutCount;
    // Empties the boxes first; otherwise the entries of the previous layout would stay and the new
    // ones pile up behind them.
    for (LayoutBox& box : d.boxes)
        box = {};
    std::snprintf(d.label, sizeof d.label, "Config %d", static_cast<int>(layout + 1));
    for (const PadAction& action : kPadActions)
        AddBoxText(d.boxes[action.button[layout]], action.name, action.colour);
    AddBoxText(d.boxes[kPadButtonCount], d.label, 1);
    // Item 0 is the spinner while the controls screen is current, and the button points are in its
    // axes. Without a frame the boxes keep their sizes but stay at 0, 0.
    const CoordFrame* frame = g_MenuTables.current[0].frame;
    for (std::int32_t b = 0; b < kLayoutBoxCount; ++b) {
        LayoutBox& box = d.boxes[b];
        std::int32_t widest = 0;
        for (std::int32_t e = 0; e < box.entries; ++e)
            widest = std::max(widest, TextWidth(box.texts[e]));
        box.width = std::max(kMinBoxWidth, widest + 3);
        // Four entries give 12 * 4 + 2 = 50.
        box.height = kLineHeight * box.entries + 2;
        if (frame) {
            ScreenPlace place;
            LongVector point = kButtonPoints[b];
            ProjectFramePoint(frame, place, point);
            box.x = place.x;
            box.y = place.y;
        }
    }
}

// Changes only the layout number and the diagram; the pad-action words keep the old layout until
// ApplyPadLayout runs.
void NextPadLayout() {
    g_KeyLayout = (g_KeyLayout + 1) % kPadLayoutCount;
    LayOutPadDiagram();
}

void PrevPadLayout() {
    // Adding the count before the remainder keeps the step back from layout 0 out of the
    // negatives: 0 + 10 - 1 gives 9.
    g_KeyLayout = (g_KeyLayout + kPadLayoutCount - 1) % kPadLayoutCount;
    LayOutPadDiagram();
}

void ApplyPadLayout() {
    const std::int32_t layout =
        ((g_KeyLayout % kPadLayoutCount) + kPadLayoutCount) % kPadLayoutCount;
    for (std::int32_t a = 0; a < kPadActionCount; ++a)
        g_ControlCodes[a] = kButtonBits[kPadActions[a].button[layout]];
}
