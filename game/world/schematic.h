// The station systems' screens of the terminal: the pannable, zoomable schematic of every
// machine, the machine status panel shown beside a machine's page, and the power priority list.
#pragma once

#include <cstdint>

#include "port/prim_records.h"

// ---- the schematic ----

struct SchematicView {
    std::int32_t scale = 170;
    std::int32_t originX = 133;
    std::int32_t originY = 104;
    // The selection: kind (0 none, 1 machine box, 2 output marker, 3 node picture) and record
    // (kNoSelection none); the last frame's, to see a change.
    std::int32_t kind = 0;
    std::int32_t record = 250;
    std::int32_t previousKind = 0;
    std::int32_t previousRecord = 250;
    // The machine number (or 108 + grid entry for a node) last opened with OK.
    std::int32_t chosen = -1;
    std::int32_t captionLength = 0;
    std::int32_t underscoreCountdown = 9;
    std::int32_t bracket = 0;
    bool bracketFalling = false;
    std::int32_t crossGrey = 9;
    bool crossFalling = false;
    std::int32_t nodeAngles[37] = {};
    std::uint8_t flowPhase[256] = {};
    std::uint8_t flowAccumulator[256] = {};
    // What the last frame showed: the caption (with its underscore) and how many labels.
    char caption[40] = {};
    std::int32_t labelsShown = 0;
    // The layout was checked once (and found sound).
    bool checked = false;
    bool valid = false;
};
extern SchematicView g_Schematic;
constexpr std::int32_t kNoSelection = 250;
constexpr std::int32_t kSchematicPipes = 256;
constexpr std::int32_t kSchematicLabels = 20;

// The layout's tables as the schematic reads them.
struct SchematicItemRecord {
    std::int32_t x = 0, y = 0, number = 0;
};
// The item under test of a selection: kind 1 box, 2 marker, 3 node picture; its record.
struct SchematicSelection {
    std::int32_t kind = 0;
    std::int32_t record = kNoSelection;
};
// Finds the item nearest the panel's centre (none when its box misses the central square).
SchematicSelection SelectNearest();
// Checks SCEMATIC.PSX once: false (with one line on cerr) when any table or count lies outside
// the file, a pipe has not 2..5 points, a machine is not below 128 or a grid entry above 36.
bool CheckSchematicLayout();
// Sets the view's checked state back, so that the next draw checks the layout again (tests).
void ResetSchematic();

// Loads the screens' sprites and puts the view at scale 170, origin (133, 104); the first time
// in a program run it sets the operators of machines 1..127 to skill 3.
void OpenSchematic();
// Once a frame in the schematic's HUD mode.
void DrawSchematic(OTagCell* entry);
// Zooms by the step (negative in): 0 refused at the limits, else 1, with the world point at
// the panel's centre kept where it is.
std::int32_t ZoomSchematic(std::int32_t step);
// The schematic's text width in pixels of its caption font.
std::int32_t SchematicTextWidth(const char* text);
// A machine's colour from its state byte and output.
struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};
Rgb MachineColour(std::int32_t machine, std::uint8_t state, std::uint8_t output);
// One frame of a pipe's flow for the output of its source machine.
void AdvancePipeFlow(std::int32_t pipe, std::uint8_t output);

// ---- the machine status panel ----

// The panel of machine n (above 107: power node n - 108) beside a page's text.
void DrawMachineStatus(OTagCell* entry, std::int32_t machine);
// The tank whose fill level the panel of the machine shows (-1 none).
std::int32_t StatusPanelTank(std::int32_t machine);

// ---- the power priority list ----

struct PriorityList {
    bool active = false;
    std::int32_t cursor = 0;
    // Frames left of the move (0: none) and its direction (+1 down, -1 up).
    std::int32_t moveFrames = 0;
    std::int32_t direction = 0;
    // The move was turned back: it ends where it began.
    bool reversed = false;
    bool grabbed = false;
    std::int32_t texts[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::int32_t nodeAngle = 0;
};
extern PriorityList g_PriorityList;
constexpr std::int32_t kPriorityShown = 10;
constexpr std::int32_t kPriorityMoveFrames = 12;
// Once a frame in the priority list's HUD mode; with `leave` its texts go.
void DrawPriorityList(OTagCell* entry, std::int32_t leave);
