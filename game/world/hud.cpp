// The HUD's modes: the one writer of the mode with what leaving and entering each mode does, the
// primitives built at a new game, the standard frame's line pattern, and the per-frame update
// that runs the station systems and then draws the mode's panel into the HUD area.
#include "world/hud.h"

#include <cstdint>

#include "port/game_random.h"
#include "port/graphics_glue.h"
#include "port/screen_text.h"
#include "world/player_actions.h"
#include "world/schematic.h"
#include "world/station_map.h"
#include "world/station_systems.h"
#include "world/terminal.h"
#include "world/transdeck_panel.h"
#include "world/world_driver.h"
#include "world/world_pending.h"
#include "world/world_state.h"

std::int32_t g_TransDeckPanelStation = -1;
std::int32_t g_OverloadMachine = 0;
std::int32_t g_SchematicActive = 0;
HudBuffer g_HudBuffers[2];
HudPoints g_HudPoints;
std::uint16_t g_ScreenSprites[kScreenSpriteCount] = {};

namespace {

std::int32_t g_hudMode = HUD_NONE;
// Set once InitHud has built the primitives: a world ticked without a new game draws no panel.
bool g_hudBuilt = false;
bool g_screenSpritesLoaded = false;
// Frames, one per display buffer, on which a new game clears the HUD area whatever its mode: the
// off-screen page keeps its pixels across games, and a room without a panel (mode 0) would go on
// showing the last game's screen.
std::int32_t g_hudClearFrames = 0;

constexpr std::uint32_t kHudSeed = 123456789;
constexpr std::int32_t kHudTextBox = 1;
// The sheets of the terminal's screens in the order they load: the Energy Grid's four quarters,
// machines 43-45, the twelve node pictures, the output markers, the pipe texture, the generic
// machine, and three more.
constexpr std::int32_t kScreenSheets[kScreenSpriteCount] = {217, 218, 219, 220, 166, 187, 223, 224,
                                                            225, 226, 227, 228, 229, 230, 231, 230,
                                                            231, 279, 278, 238, 234, 187, 233};
constexpr std::int32_t kFirstNodeSlot = 5;
// Each deck's marker point (decks 4, 5, 6, 14, 15 and 16; the others at the origin).
struct Marker {
    std::int32_t deck, x, y;
};
constexpr Marker kDeckMarkers[] = {{4, 3000, 0},       {5, -333, 10962},  {6, -9430, 6888},
                                   {14, 16727, 20050}, {15, 20041, 8263}, {16, 14906, 17184}};

void MakeEnvironment(PrimDrawEnv& record, std::int16_t x, std::int16_t w, std::int16_t h,
                     bool clear) {
    DrawEnvironment env = {};
    InitDrawEnv(env, x, 0, w, h);
    env.clear = clear ? 1 : 0;
    env.clearB = clear ? 8 : 0;
    SetDrawEnvPrim(nullptr, &record, env);
}

void MakeBuffer(HudBuffer& b) {
    MakeEnvironment(b.restoreEnv, 0, 320, 240, false);
    MakeEnvironment(b.areaEnv, kHudX, kHudWidth, kHudHeight, false);
    MakeEnvironment(b.clearEnv, kHudX, kHudWidth, kHudHeight, true);
    InitTilePrim(&b.tile);
    SetSemiTrans(&b.tile, 1);
    b.tile.head.r = 0;
    b.tile.head.g = 0;
    b.tile.head.b = 16;
    b.tile.x = 0;
    b.tile.y = 0;
    b.tile.w = kHudWidth;
    b.tile.h = kHudHeight;
    for (PrimLineG2& line : b.lines)
        InitLineG2(&line);
}

std::uint8_t RandomByte() {
    return static_cast<std::uint8_t>(GameRand() & 0xFF);
}

// One step of a point's coordinate: towards the far bound while its bit is set, else towards 0;
// the bit turns at either bound.
void StepAxis(std::int16_t& v, std::uint32_t& mask, std::int32_t n, std::int16_t bound) {
    const std::uint32_t bit = 1u << n;
    if (mask & bit) {
        if (++v >= bound) mask &= ~bit;
    } else {
        if (--v <= 0) mask |= bit;
    }
}

// The standard frame: the lines follow their moving points, the dark tile only in buffer 1.
void DrawFrame(OTagCell* entry, HudBuffer& b, std::int32_t buffer) {
    HudPoints& p = g_HudPoints;
    for (std::int32_t n = 0; n < kHudPoints; ++n) {
        StepAxis(p.x[n], p.xRising, n, kHudWidth);
        StepAxis(p.y[n], p.yRising, n, kHudHeight);
    }
    for (std::int32_t k = 0; k < kHudLines; ++k) {
        PrimLineG2& line = b.lines[k];
        line.x0 = p.x[k];
        line.y0 = p.y[k];
        line.x1 = p.x[k + 1];
        line.y1 = p.y[k + 1];
        AddPrim(entry, &line);
    }
    if (buffer == 1) AddPrim(entry, &b.tile);
    AddPrim(entry, &b.areaEnv);
    AddPrim(entry, &b.clearEnv);
}

// A game that ended with a panel up (the story's ending, or a way back to the front end) left
// its texts in the HUD's text box: the terminal's page, whose lines the world's shutdown forgot
// without deleting them, and the TransDeck panel's and the priority list's. The panels end and
// the box starts empty, so that nothing of the last game prints into the new game's HUD area.
void EndLastGamesPanels() {
    if (g_TerminalWindow >= 0) CloseTerminal();
    CloseTransDeckPanel();
    if (g_PriorityList.active) DrawPriorityList(nullptr, 1);
    ClearTextBox(kHudTextBox);
}

} // namespace

std::int32_t CurrentHudMode() {
    return g_hudMode;
}

std::int32_t HudBufferIndex() {
    return PrimBuffers().half != 0 ? 1 : 0;
}

void SetHudMode(std::int32_t mode) {
    const std::int32_t old = g_hudMode;
    if (mode == old) return;
    switch (old) {
    case HUD_TERMINAL:
        if (mode != HUD_MAP && mode != HUD_SCHEMATIC && mode != HUD_PRIORITY) {
            CloseTerminal();
            // A page chosen on the map was still loading: the map goes with the terminal.
            if (g_MapLoaded) {
                FreeMap();
                ReleaseMapData();
                g_MapLoaded = 0;
                g_TerminalMapFlag = 0;
            }
        }
        break;
    case HUD_MAP:
        if (!g_TerminalMapFlag) {
            FreeMap();
            ReleaseMapData();
            g_MapLoaded = 0;
        }
        if (mode == HUD_FRAME) CloseTerminal();
        break;
    case HUD_SCHEMATIC:
        if (mode != HUD_TERMINAL) {
            CloseTerminal();
            g_SchematicActive = 0;
        }
        break;
    case HUD_TRANSDECK:
        CloseTransDeckPanel();
        break;
    case HUD_OVERLOAD:
        if (g_OverloadPanel.loaded) FreeOverloadSprites();
        break;
    case HUD_STATUS:
        FreeShipStatusSprites();
        break;
    default:
        break;
    }
    if (mode == HUD_NONE || mode == HUD_FRAME) FreeScreenSprites();
    // The terminal's pages, its priority list and its schematic draw from the screen sprites,
    // whatever the room's screen showed before: a terminal in a room without a panel (mode 0)
    // or beside a status screen shows its machines' and nodes' pictures too.
    if (mode == HUD_TERMINAL) LoadScreenSprites();
    if (mode == HUD_STATUS) LoadShipStatusSprites();
    if (mode == HUD_MAP) g_WorldState = WS_MAP;
    g_hudMode = mode;
}

void InitHud() {
    for (HudBuffer& b : g_HudBuffers)
        MakeBuffer(b);
    DefineTextBox(kHudTextBox, 1, {kHudX, 0, kHudWidth, kHudHeight});
    EndLastGamesPanels();
    SeedGameRand(kHudSeed);
    HudPoints& p = g_HudPoints;
    p.xRising = static_cast<std::uint32_t>(GameRand());
    p.yRising = static_cast<std::uint32_t>(GameRand());
    for (std::int32_t n = 0; n < kHudPoints; ++n) {
        p.x[n] = static_cast<std::int16_t>(GameRand() & 0xFF);
        p.y[n] = static_cast<std::int16_t>(GameRand() & 0x7F);
    }
    // Line k starts in the colour in which line k - 1 ends, and line 19 ends in line 0's start.
    PrimLineG2* lines = g_HudBuffers[0].lines;
    for (std::int32_t k = 1; k <= kHudLines; ++k) {
        const std::uint8_t r = RandomByte(), g = RandomByte(), b = RandomByte();
        PrimLineG2& starts = lines[k % kHudLines];
        starts.head.r = r;
        starts.head.g = g;
        starts.head.b = b;
        lines[k - 1].c1 = {r, g, b, 0};
    }
    for (std::int32_t k = 0; k < kHudLines; ++k)
        g_HudBuffers[1].lines[k] = lines[k];
    g_hudBuilt = true;
    g_hudClearFrames = 2;
    g_ShipStatus.page = kStatusPage;
    g_ShipStatus.timer = ShipStatusScreen().timer;
    LoadSystemsData();
}

void UpdateHud(OTagCell* entry) {
    UpdateSystems();
    const bool cancel = ControlPressed(kCancelWord);
    // Cancel steps back from a machine panel whatever panel is up, so that no machine hotspot
    // leaves the player standing at a panel that nothing closes.
    if (g_WorldState == WS_MACHINE && cancel) g_WorldState = WS_WALK;
    const std::int32_t mode = g_hudMode;
    if (!g_hudBuilt) return;
    const std::int32_t buffer = HudBufferIndex();
    HudBuffer& b = g_HudBuffers[buffer];
    if (g_hudClearFrames > 0) {
        --g_hudClearFrames;
        if (mode == HUD_NONE) {
            AddPrim(entry, &b.restoreEnv);
            AddPrim(entry, &b.clearEnv);
        }
    }
    if (mode == HUD_NONE) return;
    AddPrim(entry, &b.restoreEnv);
    switch (mode) {
    case HUD_FRAME:
    case HUD_FRAME2:
        g_HudCapture = 0;
        DrawFrame(entry, b, buffer);
        return;
    case HUD_TERMINAL:
        g_HudCapture = 0;
        if (cancel) {
            SetHudMode(HUD_FRAME);
            return;
        }
        if (g_TerminalOpenPending) OpenTerminal();
        g_HudCapture = g_TerminalMapFlag;
        UpdateTerminal(entry);
        AddPrim(entry, &b.clearEnv);
        if (g_HudCapture) DrawMap(entry);
        return;
    case HUD_MAP:
        AddPrim(entry, &b.clearEnv);
        if (!g_MapLoaded) {
            LoadMap();
            g_MapLoaded = 1;
            g_HudCapture = 1;
        }
        DrawMap(entry);
        if (g_MapChosenLocation != -1 && ShowPlacePage(g_MapChosenLocation))
            SetHudMode(HUD_TERMINAL);
        g_MapChosenLocation = -1;
        return;
    case HUD_SCHEMATIC:
        g_HudCapture = 0;
        if (cancel) {
            SetHudMode(HUD_TERMINAL);
            TerminalBack();
            g_SchematicActive = 0;
            return;
        }
        g_SchematicActive = 1;
        DrawSchematic(entry);
        AddPrim(entry, &b.clearEnv);
        g_WorldState = WS_SCREEN;
        return;
    case HUD_TRANSDECK:
        g_HudCapture = 0;
        DrawTransDeckPanel(entry);
        break;
    case HUD_OVERLOAD: {
        g_HudCapture = 0;
        const std::uint8_t grid = GridByte(g_OverloadMachine);
        const std::int32_t setting = DrawOverloadPanel(entry, grid >> 4, grid & 15);
        SetGridByte(g_OverloadMachine, static_cast<std::uint8_t>((grid & 0xF0) | (setting & 15)));
        break;
    }
    case HUD_STATUS:
        g_HudCapture = 0;
        DrawShipStatus(entry);
        break;
    case HUD_PRIORITY:
        g_HudCapture = 0;
        if (cancel) {
            DrawPriorityList(entry, 1);
            SetHudMode(HUD_TERMINAL);
            TerminalBack();
        } else {
            DrawPriorityList(entry, 0);
        }
        break;
    default:
        return;
    }
    AddPrim(entry, &b.clearEnv);
}

std::int32_t DeckMarkerNear() {
    for (const Marker& m : kDeckMarkers)
        if (m.deck == g_CurrentDeck) return DistanceFromPointAhead(m.x, m.y);
    return DistanceFromPointAhead(0, 0);
}

void LoadScreenSprites() {
    if (g_screenSpritesLoaded) return;
    g_screenSpritesLoaded = true;
    for (std::int32_t s = 0; s < kScreenSpriteCount; ++s)
        g_ScreenSprites[s] = LoadSpriteSheet(kScreenSheets[s], 0);
}

void FreeScreenSprites() {
    if (!g_screenSpritesLoaded) return;
    g_screenSpritesLoaded = false;
    for (std::int32_t s = 0; s < kScreenSpriteCount; ++s)
        UnloadSpriteSheet(g_ScreenSprites[s]);
}

bool ScreenSpritesLoaded() {
    return g_screenSpritesLoaded;
}

std::int32_t NodePictureSlot(std::int32_t entry) {
    return kFirstNodeSlot + entry - 1;
}

std::int32_t NodePictureSheet(std::int32_t entry) {
    constexpr std::int32_t kNodeSheets[12] = {0,   187, 223, 224, 225, 226,
                                              227, 228, 229, 230, 231, 1};
    return entry >= 0 && entry < 12 ? kNodeSheets[entry] : 0;
}
