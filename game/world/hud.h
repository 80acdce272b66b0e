// The HUD: the mode that says which panel is up (the standard frame, the terminal's screens, the
// deck transport's panel, a machine's overload panel or the ship status screen), the panels drawn
// each frame into the 256 x 128 HUD area of the off-screen page, and the sprite sheets they use.
#pragma once

#include <cstdint>

#include "port/prim_records.h"

constexpr std::int32_t HUD_NONE = 0;
constexpr std::int32_t HUD_FRAME = 1;
constexpr std::int32_t HUD_TERMINAL = 2;
constexpr std::int32_t HUD_MAP = 3;
constexpr std::int32_t HUD_SCHEMATIC = 4;
constexpr std::int32_t HUD_TRANSDECK = 5;
constexpr std::int32_t HUD_FRAME2 = 6;
constexpr std::int32_t HUD_OVERLOAD = 7;
constexpr std::int32_t HUD_STATUS = 8;
constexpr std::int32_t HUD_PRIORITY = 9;

// Leaves the mode that is up and enters the new one (nothing when it is the same).
void SetHudMode(std::int32_t mode);
std::int32_t CurrentHudMode();
// At a new game: the HUD's primitives, text box 1 over the HUD area, the line pattern from the
// fixed seed, and the station systems' data.
void InitHud();
// Once a world tick, in every state: the station systems, then the mode's panel into the entry.
void UpdateHud(OTagCell* entry);

// The deck-transport panel's station and the overload panel's grid entry (1..10) that the
// scene's panel codes pick with the mode.
extern std::int32_t g_TransDeckPanelStation;
extern std::int32_t g_OverloadMachine;
// Set while the schematic is up.
extern std::int32_t g_SchematicActive;

// The distance from the point ahead to the deck's marker point when below 600, else 0.
std::int32_t DeckMarkerNear();

// ---- the HUD's own primitives, per display buffer ----

constexpr std::int32_t kHudLines = 20;
constexpr std::int32_t kHudPoints = kHudLines + 1;
constexpr std::int16_t kHudX = 320;
constexpr std::int16_t kHudWidth = 256;
constexpr std::int16_t kHudHeight = 128;
struct HudBuffer {
    PrimDrawEnv restoreEnv = {};
    PrimDrawEnv areaEnv = {};
    PrimDrawEnv clearEnv = {};
    PrimTile tile = {};
    PrimLineG2 lines[kHudLines] = {};
};
// The line pattern's points and the masks of their directions (bit n: point n's x or y rises).
struct HudPoints {
    std::int16_t x[kHudPoints] = {};
    std::int16_t y[kHudPoints] = {};
    std::uint32_t xRising = 0;
    std::uint32_t yRising = 0;
};
extern HudBuffer g_HudBuffers[2];
extern HudPoints g_HudPoints;
// The display buffer being built: 0 or 1.
std::int32_t HudBufferIndex();

// ---- sprite sheets ----

// The sheets of the terminal's screens, the schematic and the priority list, loaded and released
// once each (repeated calls do nothing).
void LoadScreenSprites();
void FreeScreenSprites();
bool ScreenSpritesLoaded();
constexpr std::int32_t kScreenSpriteCount = 23;
// The sheet ids the load gave, in its order; the twelve node pictures from slot 5 on.
extern std::uint16_t g_ScreenSprites[kScreenSpriteCount];
// The screen-sprite slot that holds grid entry g's node picture (g 1..10), and its sheet number.
std::int32_t NodePictureSlot(std::int32_t entry);
std::int32_t NodePictureSheet(std::int32_t entry);

// ---- the ship status screen ----

// Page 6 is the status page; the hidden greeting page shows while the timer runs to 300 after
// its keys.
constexpr std::int32_t kStatusPage = 6;
constexpr std::int32_t kGreetingPage = 7;
// The page and its timer are saved with the machines; the rest belongs to the program run.
struct ShipStatusScreen {
    std::int32_t page = kStatusPage;
    std::int32_t timer = 199;
    std::int32_t typed = 0;
    bool typedAll = false;
    std::int32_t warning = 0;
    std::int32_t countdown = 0;
    std::int32_t warningFrames = 0;
    std::int32_t growth = 0;
    // The greeting's keys: how many were pressed in turn, and the frames left for the rest.
    std::int32_t greetingStep = 0;
    std::int32_t greetingCountdown = 0;
    std::uint16_t greetingSheet = 0;
    bool greetingLoaded = false;
};
extern ShipStatusScreen g_ShipStatus;
// The control words of the greeting's four keys, in their order.
inline constexpr std::int32_t kGreetingKeys[4] = {16, 24, 0, 11};

void LoadShipStatusSprites();
void FreeShipStatusSprites();
void DrawShipStatus(OTagCell* entry);

// The status page's typewriter at counter n: how many characters of the labels and of the
// values show, or whether the five lines are all typed.
struct TypedTexts {
    std::int32_t labels = 0;
    std::int32_t values = 0;
    bool complete = false;
};
extern const char kStatusLabels[];
TypedTexts CutStatusTexts(std::int32_t counter, const char* values);
// The two lines of the greeting page.
extern const char kGreetingText[];

// ---- the machine overload panel ----

// What the panel keeps between frames (the program run's trace colours and blips are in the
// systems' run record).
struct OverloadPanel {
    bool loaded = false;
    std::int32_t entry = 0;
    bool toggle = false;
    std::uint8_t blink = 0;
    std::int32_t phase = 0;
    std::int32_t pulse = 0;
    bool pulseFalling = false;
};
extern OverloadPanel g_OverloadPanel;
// Draws the panel of grid entry g_OverloadMachine at the level and setting (0..15) and answers
// the setting, which the player changes with Left and Right at the node's machine panel.
std::int32_t DrawOverloadPanel(OTagCell* entry, std::int32_t level, std::int32_t setting);
void FreeOverloadSprites();
// Tells the scripts that the player used the node's item.
void FireNodeUsed(std::int32_t instance);
// A flat line, and a 2 x 2 flat quad at point `index` of the lists.
void DrawLine(OTagCell* entry, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
              std::uint8_t r, std::uint8_t g, std::uint8_t b);
void DrawMarker(OTagCell* entry, const std::int16_t* xs, const std::int16_t* ys, std::int32_t index,
                std::uint8_t r, std::uint8_t g, std::uint8_t b);
