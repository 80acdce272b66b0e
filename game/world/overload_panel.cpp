// The machine overload panel of a power-grid node: the node's load as a bar with the setting's
// markers, the trace with its blips, the caution text while the level is above 8, the node's
// turning picture, and the setting that Left and Right change at the node's machine panel.
#include <cstdint>
#include <cstdio>

#include "crew/character.h"
#include "crew/script_events.h"
#include "port/fixed_math.h"
#include "port/game_random.h"
#include "port/graphics_glue.h"
#include "port/screen_text.h"
#include "world/hud.h"
#include "world/items.h"
#include "world/overlay_sprites.h"
#include "world/player_motion.h"
#include "world/station_systems.h"
#include "world/world_driver.h"
#include "world/world_pending.h"
#include "world/world_state.h"

// Draws a power node's panel from its level and setting, and returns the setting after the keys
// have been read, so the caller must keep the result. DrawOverloadPanel first settles which sheets
// are loaded, then reads the keys, then adds the pieces to one table entry. The blink, trace and
// pulse counters in g_OverloadPanel advance once per drawn panel, so their pace follows the calls
// and not the clock. The trace's colours and blip places are kept in g_SystemsRun instead.
// FreeOverloadSprites gives back the sheets that the panel itself loaded.
OverloadPanel g_OverloadPanel;

namespace {

constexpr std::int32_t kBarSheet = 238;
constexpr std::int32_t kBarSlot = 19;
// Node numbers start at 1, so the nodes are items 109 to 118. The same sum serves as the instance
// number and as the index into the kinds.
constexpr std::int32_t kFirstNodeItem = 108;
constexpr std::int32_t kLastNode = 10;
constexpr std::int32_t kMaxSetting = 15;
constexpr std::int32_t kTextBox = 1;
constexpr std::int32_t kFont = 0;
constexpr std::int32_t kTraceY = 95;
constexpr std::int32_t kSineEntries = 64;
constexpr std::int32_t kEventUsed = 24;

constexpr std::uint32_t Bgr(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return r | g << 8 | b << 16;
}

bool ValidNode(std::int32_t g) {
    return g >= 1 && g <= kLastNode;
}

// The sine table: entry k is rsin(64 k) / 256.
const std::int32_t* Sines() {
    // Built on the first call and kept for the rest of the run.
    static const auto table = [] {
        struct Table {
            std::int32_t v[kSineEntries];
        } t{};
        // 64 steps of 64 make one full turn of 4096. The values run from -16 to 16: entry 16 is
        // rsin(1024) / 256 = 16.
        for (std::int32_t k = 0; k < kSineEntries; ++k)
            t.v[k] = rsin(64 * k) / 256;
        return t;
    }();
    return table.v;
}

void LoadNodeSheets(std::int32_t g) {
    OverloadPanel& p = g_OverloadPanel;
    if (ValidNode(g)) g_ScreenSprites[NodePictureSlot(g)] = LoadSpriteSheet(NodePictureSheet(g), 0);
    g_ScreenSprites[kBarSlot] = LoadSpriteSheet(kBarSheet, 0);
    p.loaded = true;
    // Remembered because g_OverloadMachine may name another node by the time the sheets are freed.
    p.entry = g;
}

// The setting changes by one every second frame while the player stands at the node's panel.
std::int32_t ReadSettingKeys(std::int32_t g, std::int32_t b) {
    OverloadPanel& p = g_OverloadPanel;
    if (g_WorldState != WS_MACHINE) return b;
    p.toggle = !p.toggle;
    if (!p.toggle) return b;
    std::int32_t changed = b;
    // Right is tested first, so with both keys held the setting rises until it reaches 15, where
    // the test fails and Left takes it down again.
    if (ControlHeld(kRightWord) && b < kMaxSetting)
        changed = b + 1;
    else if (ControlHeld(kLeftWord) && b > 0)
        changed = b - 1;
    if (changed == b || !ValidNode(g)) return changed;
    // The item stores the setting as a whole percentage, rounded down: 7 gives 46 and 15 gives
    // 100. It is written before the event fires, so that scripts find the new quantity.
    if (ItemInstance* node = Instance(kFirstNodeItem + g))
        node->SetQuantity(changed * 100 / kMaxSetting);
    FireNodeUsed(kFirstNodeItem + g);
    return changed;
}

void AddQuad(OTagCell* entry, PrimPolyFT4* q, std::int16_t x0, std::int16_t y0, std::int16_t x1,
             std::int16_t y1) {
    // Two opposite corners are enough, spread in the corner order that SpriteQuad uses for the
    // texture.
    q->x0 = x0;
    q->y0 = y0;
    q->x1 = x1;
    q->y1 = y0;
    q->x2 = x0;
    q->y2 = y1;
    q->x3 = x1;
    q->y3 = y1;
    AddPrim(entry, q);
}

void DrawBar(OTagCell* entry, std::int32_t a) {
    for (std::int32_t i = 0; i < a; ++i) {
        PrimPolyFT4* q = SpriteQuad(g_ScreenSprites[kBarSlot]);
        if (q == nullptr) return;
        // Plain texture is switched off so that the colour below tints the sheet.
        SetPlainTexture(q, 0);
        // The cells run from blue to red: cell 0 is (0, 0, 255) and cell 15 is (240, 0, 30). Both
        // sums fit a byte up to that cell.
        q->head.r = static_cast<std::uint8_t>(16 * i);
        q->head.g = 0;
        q->head.b = static_cast<std::uint8_t>(255 - 15 * i);
        // Each cell is 12 wide with a gap of 4: the first spans 8 to 20 and the second starts at
        // 24.
        AddQuad(entry, q, static_cast<std::int16_t>(8 + 16 * i), 20,
                static_cast<std::int16_t>(20 + 16 * i), 42);
    }
}

void DrawSettingMarkers(OTagCell* entry, std::int32_t b) {
    for (const std::int16_t y : {std::int16_t{13}, std::int16_t{44}}) {
        auto* tile = static_cast<PrimTile*>(AllocPrim(sizeof(PrimTile)));
        if (tile == nullptr) return;
        InitTilePrim(tile);
        tile->head.r = 0;
        tile->head.g = 255;
        tile->head.b = 0;
        // A marker is centred on the bar cell of its setting: setting 1 covers 9 to 19, over the
        // first cell's 8 to 20. Setting 0 lies left of the bar, from -7 to 3.
        tile->x = static_cast<std::int16_t>(16 * b - 7);
        tile->y = y;
        tile->w = 10;
        tile->h = 5;
        AddPrim(entry, tile);
    }
}

void DrawTexts(std::int32_t g, std::int32_t a) {
    OverloadPanel& p = g_OverloadPanel;
    SetTextColourValue(12, Bgr(204, 0, 204));
    ++p.blink;
    // Bit 3 of the counter shows the text for eight calls and hides it for the next eight.
    if (a > 8 && (p.blink & 8) == 0) PrintText("CAUTION: OVERLOADING", kTextBox, 53, 4, kFont, 12);
    const ItemKind* kind = ValidNode(g) ? &g_ItemKinds[kFirstNodeItem + g] : nullptr;
    if (kind == nullptr || kind->name == nullptr) return;
    char name[64] = {};
    // The size bound keeps a long name inside the buffer, at the cost of its end.
    std::snprintf(name, sizeof(name), "%s\n", kind->name);
    PrintText(name, kTextBox, 54, 60, kFont, 10);
}

// The trace: a sine wave as high as the level, made of one-pixel lines whose colours run through
// the run's colour tables; three blips run along it at the level's pace, over the axis.
void DrawTrace(OTagCell* entry, std::int32_t a) {
    OverloadPanel& p = g_OverloadPanel;
    SystemsRun& run = g_SystemsRun;
    // The random colours are made once and kept, since drawing new ones for each frame would make
    // the trace flicker.
    if (!run.traceColoursMade) {
        run.traceColoursMade = true;
        for (auto& table : run.traceColours)
            for (std::uint8_t& c : table)
                c = static_cast<std::uint8_t>(GameRand() & 0xFF);
    }
    const std::int32_t* sine = Sines();
    std::int32_t wave[kSineEntries];
    // Entry 16 of the sines is 16, so a level of 10 gives a peak of 16 pixels and a level of 5
    // gives 8.
    for (std::int32_t i = 0; i < kSineEntries; ++i)
        wave[i] = a * sine[i] / 10;
    p.phase += 3;
    for (std::int32_t i = 0; i < 1024; ++i) {
        // One position in four is drawn, which puts the dots on columns divisible by 4.
        if (((i + p.phase) & 3) != 0) continue;
        const std::int32_t x = (p.phase + i) & 255;
        // For a column x this is wave[(x - phase) & 63], so each step of 3 in the phase moves the
        // wave 3 pixels to the right.
        const std::int32_t y = wave[i & 63] + kTraceY;
        // This equals x, so a column keeps its colour while the wave passes through it.
        const std::int32_t c = (i + p.phase) & 255;
        DrawLine(entry, x, y, x, y, run.traceColours[0][c], run.traceColours[1][c],
                 run.traceColours[2][c]);
    }
    if (!run.blipsPlaced) {
        run.blipsPlaced = true;
        // The blips start about a third of the 256 pixel width apart.
        run.blips[0] = 0;
        run.blips[1] = 85;
        run.blips[2] = 171;
    }
    constexpr PrimColour kMiddles[3] = {{20, 250, 80, 0}, {250, 20, 80, 0}, {80, 80, 255, 0}};
    for (std::int32_t k = 0; k < 3; ++k) {
        std::int32_t& x = run.blips[k];
        // Whole pixels only: level 8 moves a blip 2 pixels a frame, and a level below 4 leaves it
        // standing.
        x += a / 4;
        // A blip is 20 pixels long, so it comes back from just beyond the left edge.
        if (x > 255) x = -20;
        auto* blip = static_cast<PrimLineG3*>(AllocPrim(sizeof(PrimLineG3)));
        if (blip == nullptr) break;
        InitLineG3(blip);
        blip->head.r = 0;
        blip->head.g = 0;
        blip->head.b = 60;
        blip->x0 = static_cast<std::int16_t>(x);
        blip->y0 = kTraceY;
        // Only the middle is bright. Both ends have the axis colour, so the blip fades into the
        // line.
        blip->c1 = kMiddles[k];
        blip->x1 = static_cast<std::int16_t>(x + 10);
        blip->y1 = kTraceY;
        blip->c2 = {0, 0, 60, 0};
        blip->x2 = static_cast<std::int16_t>(x + 20);
        blip->y2 = kTraceY;
        AddPrim(entry, blip);
    }
    // Added last and therefore drawn first, which keeps the axis beneath the blips.
    DrawLine(entry, 0, kTraceY, 256, kTraceY, 0, 0, 60);
}

// The node's picture, tinted red and pulsing while the level is above 8.
void DrawNodePicture(OTagCell* entry, std::int32_t g, std::int32_t a) {
    OverloadPanel& p = g_OverloadPanel;
    if (p.pulseFalling) {
        // The pulse climbs from 0 to 15 and back in 30 calls, and goes on counting when no picture
        // is drawn.
        if (--p.pulse <= 0) p.pulseFalling = false;
    } else {
        if (++p.pulse >= 15) p.pulseFalling = true;
    }
    if (!ValidNode(g)) return;
    PrimPolyFT4* q = SpriteQuad(g_ScreenSprites[NodePictureSlot(g)]);
    if (q == nullptr) return;
    if (a > 8) {
        SetPlainTexture(q, 0);
        q->head.r = 128;
        q->head.g = static_cast<std::uint8_t>(p.pulse * a - 128);
        q->head.b = 128;
    }
    AddQuad(entry, q, 17, 55, 52, 83);
}

} // namespace

std::int32_t DrawOverloadPanel(OTagCell* entry, std::int32_t a, std::int32_t b) {
    OverloadPanel& p = g_OverloadPanel;
    const std::int32_t g = g_OverloadMachine;
    // A panel of another node gives back the last node's sheets first.
    if (p.loaded && p.entry != g) FreeOverloadSprites();
    // While the screen sprites are loaded the panel loads nothing, and its flag stays false, so
    // FreeOverloadSprites will not unload sheets it did not load.
    if (!p.loaded && !ScreenSpritesLoaded()) LoadNodeSheets(g);
    // Read before the drawing, so that the markers show a changed setting in the same frame.
    b = ReadSettingKeys(g, b);
    DrawBar(entry, a);
    DrawSettingMarkers(entry, b);
    DrawTexts(g, a);
    DrawTrace(entry, a);
    DrawNodePicture(entry, g, a);
    return b;
}

void FreeOverloadSprites() {
    OverloadPanel& p = g_OverloadPanel;
    // The flag makes a second call do nothing, so the sheets are unloaded once per load.
    if (!p.loaded) return;
    p.loaded = false;
    if (ValidNode(p.entry)) UnloadSpriteSheet(g_ScreenSprites[NodePictureSlot(p.entry)]);
    UnloadSpriteSheet(g_ScreenSprites[kBarSlot]);
}

void FireNodeUsed(std::int32_t instance) {
    const ItemInstance* item = Instance(instance);
    // The event carries the item's kind, not its instance number. An instance that is not found is
    // reported as kind 0.
    const TaggedValue values[4] = {
        {TaggedKind::kItem, item ? item->Kind() : 0},
        {TaggedKind::kLocation, 0},
        {TaggedKind::kCharacter, kPlayerCharacter},
        {TaggedKind::kItem, 0},
    };
    FireScriptEvent(g_CrewState, kEventUsed, values, 4);
}
