// What the effects draw: the frame's tints as full-screen tiles that add to or subtract from the
// screen, the opaque white screen and the turning loading card.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "port/fixed_math.h"
#include "port/graphics_glue.h"
#include "port/prim_records.h"
#include "world/screen_effects.h"

namespace {

constexpr std::int16_t kScreenWidth = 320;
constexpr std::int16_t kScreenHeight = 240;
constexpr std::int32_t kWhiteScreenEntry = 11;
constexpr std::int32_t kCardSheets[2] = {215, 216};
// Added to the angle on each call: with rsin's 4096 steps to a turn, the card goes round once in
// 32 calls.
constexpr std::int32_t kCardTurn = 128;
constexpr std::int32_t kCardCentre = 280;
constexpr std::int16_t kCardTop = 174;
constexpr std::int16_t kCardBottom = 206;

// A semi-transparent tile over the whole screen with the draw-mode record that makes it add
// (blend 1) or subtract (blend 2); the mode is added after the tile, so it is drawn first.
void AddTint(OTagCell* entry, std::int32_t r, std::int32_t g, std::int32_t b, std::uint32_t blend) {
    auto* tile = static_cast<PrimTile*>(AllocPrim(sizeof(PrimTile)));
    auto* mode = static_cast<PrimHeader*>(AllocPrim(sizeof(PrimHeader)));
    // Nothing is linked unless both records were had: a tile without its mode record would blend
    // in whatever mode was set before it.
    if (tile == nullptr || mode == nullptr) return;
    *tile = PrimTile{};
    InitTilePrim(tile);
    SetSemiTrans(tile, 1);
    // Only the upper end is clamped. Callers pass amounts of 0 or more, since a negative one would
    // wrap in the cast (-1 would become 255).
    tile->head.r = static_cast<std::uint8_t>(std::min(r, 255));
    tile->head.g = static_cast<std::uint8_t>(std::min(g, 255));
    tile->head.b = static_cast<std::uint8_t>(std::min(b, 255));
    tile->x = 0;
    tile->y = 0;
    tile->w = kScreenWidth;
    tile->h = kScreenHeight;
    *mode = PrimHeader{};
    InitDrawModePrim(mode, blend);
    AddPrim(entry, tile);
    AddPrim(entry, mode);
}

} // namespace

// Nets the two colours per channel, so equal amounts cancel and leave nothing to draw. Brighten
// (100, 0, 0) against darken (40, 30, 0) gives (60, -30, 0): one tile adds 60 red and another
// subtracts 30 green.
void DrawEffectPrims(OTagCell* entry) {
    // Cleared before the early return, so the flag describes this call's tint and not an older
    // one.
    g_FullBlack = 0;
    const std::int32_t d[3] = {g_BrightenColour.r - g_DarkenColour.r,
                               g_BrightenColour.g - g_DarkenColour.g,
                               g_BrightenColour.b - g_DarkenColour.b};
    const bool none = d[0] == 0 && d[1] == 0 && d[2] == 0;
    if (none) return;
    const bool bright = d[0] >= 0 && d[1] >= 0 && d[2] >= 0;
    const bool dark = d[0] <= 0 && d[1] <= 0 && d[2] <= 0;
    if (bright) {
        AddTint(entry, d[0], d[1], d[2], kBlendAdd);
        return;
    }
    if (dark) {
        // Taking 255 from every channel leaves any pixel at 0, so nothing under the tile can show.
        if (d[0] <= -255 && d[1] <= -255 && d[2] <= -255) g_FullBlack = 1;
        AddTint(entry, -d[0], -d[1], -d[2], kBlendSubtract);
        return;
    }
    // With mixed signs each tile gets 0 in the channels that belong to the other. No channel is
    // changed twice, so the order of the two pairs does not matter.
    AddTint(entry, std::max(d[0], 0), std::max(d[1], 0), std::max(d[2], 0), kBlendAdd);
    AddTint(entry, -std::min(d[0], 0), -std::min(d[1], 0), -std::min(d[2], 0), kBlendSubtract);
}

void DrawWhiteScreen() {
    auto* tile = static_cast<PrimTile*>(AllocPrim(sizeof(PrimTile)));
    if (tile == nullptr) return;
    *tile = PrimTile{};
    InitTilePrim(tile);
    // Semi-transparency stays off, so the tile replaces the picture; its corner is the 0, 0 of the
    // cleared record.
    tile->head.r = tile->head.g = tile->head.b = 255;
    tile->w = kScreenWidth;
    tile->h = kScreenHeight;
    AddPrim(&g_OrderingTable[kWhiteScreenEntry], tile);
}

void QueueWhiteScreen() {
    if (g_WhiteScreen) DrawWhiteScreen();
}

void DrawLoadingSpinner(OTagCell* entry) {
    g_Effects.spinnerAngle += kCardTurn;
    const std::int32_t c = rsin(g_Effects.spinnerAngle);
    // Half the card's width on screen. At angle 1024 the sine is 4096 and b is 16, so the card
    // spans x 264 to 296; at angle 0 it is edge-on with no width.
    const std::int32_t b = std::abs(c / 256);
    // The sign of the sine picks the face: the first half turn shows sheet 216, the second 215.
    const auto sheet = static_cast<std::uint16_t>(kCardSheets[c < 0 ? 0 : 1]);
    SpriteSheetHandle handle;
    GetSpriteSheetHandle(sheet, handle);
    const SpriteSheetSize* size = GetSpriteSheetSize(sheet);
    // A size byte of 0 stands for 256.
    const std::int32_t w = size != nullptr && size->width != 0 ? size->width : 256;
    const std::int32_t h = size != nullptr && size->height != 0 ? size->height : 256;
    auto* card = static_cast<PrimPolyFT4*>(AllocPrim(sizeof(PrimPolyFT4)));
    if (card == nullptr) return;
    *card = PrimPolyFT4{};
    InitPolyFT4(card);
    SetPlainTexture(card, 1);
    const auto left = static_cast<std::int16_t>(kCardCentre - b);
    const auto right = static_cast<std::int16_t>(kCardCentre + b);
    // The last texel and not the size, because 256 would not fit in the byte while 255 does.
    const auto uMax = static_cast<std::uint8_t>(w - 1);
    const auto vMax = static_cast<std::uint8_t>(h - 1);
    // Corners go top left, top right, bottom left, bottom right: the quad is drawn as two
    // triangles sharing the middle two, so a walk around the edge would fold it.
    card->x0 = left, card->y0 = kCardTop, card->u0 = 0, card->v0 = 0;
    card->x1 = right, card->y1 = kCardTop, card->u1 = uMax, card->v1 = 0;
    card->x2 = left, card->y2 = kCardBottom, card->u2 = 0, card->v2 = vMax;
    card->x3 = right, card->y3 = kCardBottom, card->u3 = uMax, card->v3 = vMax;
    card->textureLow = handle.textureLow;
    card->textureHigh = handle.textureHigh;
    card->head.r = card->head.g = card->head.b = 128;
    AddPrim(entry, card);
}
