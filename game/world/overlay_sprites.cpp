// Sprites of loaded sheets as primitive records of the frame, the overlay list, the marker and
// the pick box.
#include "world/overlay_sprites.h"

#include <algorithm>
#include <cstdint>

#include "core/output_stream.h"
#include "port/coord_frame.h"
#include "port/graphics_glue.h"
#include "world/item_models.h"
#include "world/world_driver.h"
#include "world/world_state.h"

// Turns loaded sprite sheets and the pick box into primitive records taken from the frame's buffer
// and linked into the table entry the caller passes. The listed sprites and the marker go through
// DrawSprite, while SpriteQuad hands back an unlinked quad that the caller must place and add. The
// overlay list outlives the frame, but its records do not, so DrawSprites has to be called again
// for each frame. A sheet that is not resident or a full buffer means the piece is left out, with
// no error raised.
OverlaySprites g_OverlaySprites;

namespace {

constexpr std::int32_t kWholeSheet = 256;
constexpr std::uint8_t kSpriteGrey = 128;
constexpr std::int32_t kPickBoxScale = 64;
constexpr std::uint8_t kPickBoxGreen = 160;

// A size byte: 0 stands for 256.
std::int32_t SheetSide(std::uint8_t side) {
    return side == 0 ? kWholeSheet : side;
}

// Pins a coordinate to the record's 16 bits instead of letting it wrap: 40000 becomes 32767, where
// a bare cast would give -25536 and put the piece on the opposite side.
std::int16_t Clamp16(std::int32_t v) {
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, INT16_MIN, INT16_MAX));
}

// A flat green line of the pick box.
void AddBoxLine(OTagCell* entry, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                std::int32_t y1) {
    auto* line = static_cast<PrimLineF2*>(AllocPrim(sizeof(PrimLineF2)));
    if (line == nullptr) return;
    InitLineF2(line);
    line->r = 0;
    line->g = kPickBoxGreen;
    line->b = 0;
    line->x0 = Clamp16(x0);
    line->y0 = Clamp16(y0);
    line->x1 = Clamp16(x1);
    line->y1 = Clamp16(y1);
    AddPrim(entry, line);
}

} // namespace

void DrawSprite(std::uint16_t sheet, std::int32_t x, std::int32_t y, OTagCell* entry) {
    SpriteSheetHandle handle;
    if (!GetSpriteSheetHandle(sheet, handle)) return;
    const SpriteSheetSize* size = GetSpriteSheetSize(sheet);
    auto* sprite = static_cast<PrimSprite*>(AllocPrim(sizeof(PrimSprite)));
    auto* mode = static_cast<PrimDrawMode*>(AllocPrim(sizeof(PrimDrawMode)));
    // Both records must exist before either is linked, otherwise the sprite would be drawn with
    // whatever texture page was set before it.
    if (sprite == nullptr || mode == nullptr) return;
    InitSpritePrim(sprite);
    SetPlainTexture(sprite, 1);
    SetSemiTrans(sprite, 1);
    sprite->head.r = sprite->head.g = sprite->head.b = kSpriteGrey;
    sprite->head.flags = 0;
    sprite->x = Clamp16(x);
    sprite->y = Clamp16(y);
    sprite->u = handle.zero2;
    sprite->v = handle.zero3;
    // The side is widened here because a full 256 does not fit the size byte.
    sprite->w = static_cast<std::int16_t>(SheetSide(size->width));
    sprite->h = static_cast<std::int16_t>(SheetSide(size->height));
    sprite->textureLow = handle.textureLow;
    sprite->textureHigh = handle.textureHigh;
    sprite->word = handle.zero1;
    InitDrawModePrim(&mode->head);
    mode->head.flags = 0;
    // The sprite record carries no texture page of its own, so the mode record sets it.
    mode->texturePage = handle.zero0;
    // The mode is added after the sprite, so that the table draws it first.
    AddPrim(entry, sprite);
    AddPrim(entry, mode);
}

PrimPolyFT4* SpriteQuad(std::uint16_t sheet) {
    SpriteSheetHandle handle;
    if (!GetSpriteSheetHandle(sheet, handle)) return nullptr;
    const SpriteSheetSize* size = GetSpriteSheetSize(sheet);
    auto* quad = static_cast<PrimPolyFT4*>(AllocPrim(sizeof(PrimPolyFT4)));
    if (quad == nullptr) return nullptr;
    *quad = PrimPolyFT4();
    InitPolyFT4(quad);
    SetPlainTexture(quad, 1);
    SetSemiTrans(quad, 1);
    SetPrimTextureFlag(&quad->head, 0);
    quad->head.r = quad->head.g = quad->head.b = kSpriteGrey;
    const auto left = static_cast<std::uint8_t>(handle.zero2);
    const auto top = static_cast<std::uint8_t>(handle.zero3);
    // The last texel is inside the picture, hence the -1: a sheet of side 256 starting at 0 ends
    // at 255, where 256 would wrap to 0 in the byte.
    const auto right = static_cast<std::uint8_t>(left + SheetSide(size->width) - 1);
    const auto bottom = static_cast<std::uint8_t>(top + SheetSide(size->height) - 1);
    // The corners run top left, top right, bottom left, bottom right. The caller must place the
    // screen corners in the same order or the picture is twisted.
    quad->u0 = left;
    quad->v0 = top;
    quad->u1 = right;
    quad->v1 = top;
    quad->u2 = left;
    quad->v2 = bottom;
    quad->u3 = right;
    quad->v3 = bottom;
    quad->textureLow = handle.textureLow;
    quad->textureHigh = handle.textureHigh;
    quad->word1 = handle.zero0; // the texture page
    quad->word2 = handle.zero1; // the colour table
    return quad;
}

void AddOverlaySprite(std::uint16_t sheet, std::int32_t x, std::int32_t y) {
    OverlaySprites& list = g_OverlaySprites;
    if (list.count >= kOverlaySpriteLimit) {
        if (cerr) {
            *cerr << "AddOverlaySprite : " << kOverlaySpriteLimit << " sprites are up: sheet "
                  << sheet << " is not added\n";
        }
        return;
    }
    // Duplicates are not looked for, so a sheet added twice takes two places and needs two
    // removals.
    list.entries[list.count++] = {sheet, Clamp16(x), Clamp16(y)};
}

void RemoveOverlaySprite(std::uint16_t sheet) {
    OverlaySprites& list = g_OverlaySprites;
    for (std::int32_t i = 0; i < list.count; ++i) {
        if (list.entries[i].sheet != sheet) continue;
        // With three listed and the first removed, entries 1 and 2 move to 0 and 1, and the
        // vacated entry 2 is reset. The sheet itself stays loaded.
        std::copy(list.entries + i + 1, list.entries + list.count, list.entries + i);
        list.entries[--list.count] = OverlaySprite();
        return;
    }
}

void DrawSprites(OTagCell* entry) {
    for (std::int32_t i = 0; i < g_OverlaySprites.count; ++i) {
        const OverlaySprite& s = g_OverlaySprites.entries[i];
        // All go into one entry, where the record added last is drawn first, so where sprites
        // overlap the earliest listed one ends up on top.
        DrawSprite(s.sheet, s.x, s.y, entry);
    }
}

void DrawMarkerSprite(std::int32_t x, std::int32_t y, OTagCell* entry) {
    DrawSprite(g_PickHighlightSheet, x, y, entry);
}

void DrawPickBox(OTagCell* entry) {
    if (!g_PickHighlight) return;
    const ScreenPlace& place = PickScreenPlace();
    // A depth of 0 or less has no size on the screen.
    if (place.depth <= 0) return;
    // The box shrinks with distance: a projection of 256 gives a half side of 32 at depth 512 and
    // 16 at depth 1024.
    const std::int32_t h = FrameScreenSettings().projection * kPickBoxScale / place.depth;
    const std::int32_t left = place.x - h, right = place.x + h;
    const std::int32_t top = place.y - h, bottom = place.y + h;
    // The sides go round from the top left, each starting where the one before ended. Each takes
    // its own record, so a buffer that fills up midway leaves the box open.
    AddBoxLine(entry, left, top, right, top);
    AddBoxLine(entry, right, top, right, bottom);
    AddBoxLine(entry, right, bottom, left, bottom);
    AddBoxLine(entry, left, bottom, left, top);
}
