// The terminal screens' primitives, built in the frame's primitive buffer.
#include "world/screen_prims.h"

#include "port/fixed_math.h"
#include "port/graphics_glue.h"
#include "world/hud.h"
#include "world/overlay_sprites.h"
#include "world/world_pending.h"

namespace {

// Each Add function gets a record through AllocPrim or SpriteQuad, fills in its colour and corners
// and links it to the given ordering-table entry, to be drawn later with the rest of the frame.
// Coordinates that come as 32-bit values pass through S16, which holds them at the ends of the
// 16-bit range, where a plain cast would wrap 40000 round to -25536. AddTurningPicture builds on
// AddScreenPicture and moves the corners of the quad it gets back.
std::int16_t S16(std::int32_t v) {
    return static_cast<std::int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

} // namespace

void AddScreenTile(OTagCell* entry, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                   ScreenColour c, bool semiTransparent) {
    auto* t = static_cast<PrimTile*>(AllocPrim(sizeof(PrimTile)));
    if (t == nullptr || entry == nullptr) return;
    InitTilePrim(t);
    if (semiTransparent) SetSemiTrans(t, 1);
    t->head.r = c.r;
    t->head.g = c.g;
    t->head.b = c.b;
    t->x = S16(x);
    t->y = S16(y);
    t->w = S16(w);
    t->h = S16(h);
    AddPrim(entry, t);
}

// The corners come as x, y pairs that are 16-bit already, so they are copied without the clamp.
void AddScreenTriangle(OTagCell* entry, const std::int16_t (&xy)[6], ScreenColour c) {
    auto* p = static_cast<PrimPolyF3*>(AllocPrim(sizeof(PrimPolyF3)));
    if (p == nullptr || entry == nullptr) return;
    InitPolyF3(p);
    p->head.r = c.r;
    p->head.g = c.g;
    p->head.b = c.b;
    p->x0 = xy[0];
    p->y0 = xy[1];
    p->x1 = xy[2];
    p->y1 = xy[3];
    p->x2 = xy[4];
    p->y2 = xy[5];
    AddPrim(entry, p);
}

void AddScreenLine(OTagCell* entry, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                   std::int32_t y1, ScreenColour c0, ScreenColour c1) {
    auto* l = static_cast<PrimLineG2*>(AllocPrim(sizeof(PrimLineG2)));
    if (l == nullptr || entry == nullptr) return;
    InitLineG2(l);
    l->head.r = c0.r;
    l->head.g = c0.g;
    l->head.b = c0.b;
    // The head holds the first end's colour only; the second end's goes in its own field.
    l->c1 = {c1.r, c1.g, c1.b, 0};
    l->x0 = S16(x0);
    l->y0 = S16(y0);
    l->x1 = S16(x1);
    l->y1 = S16(y1);
    AddPrim(entry, l);
}

PrimPolyFT4* AddScreenPicture(OTagCell* entry, std::int32_t slot, std::int32_t x0, std::int32_t y0,
                              std::int32_t x1, std::int32_t y1, ScreenColour tint) {
    // The slot is checked here, before it indexes g_ScreenSprites.
    if (slot < 0 || slot >= kScreenSpriteCount || entry == nullptr || !ScreenSpritesLoaded())
        return nullptr;
    PrimPolyFT4* q = SpriteQuad(g_ScreenSprites[slot]);
    if (q == nullptr) return nullptr;
    // A sheet's quad comes plain (drawn white, whatever its colour): a tint of its own shades
    // the picture, so that the machines show their colours.
    if (tint.r != 128 || tint.g != 128 || tint.b != 128) SetPlainTexture(q, 0);
    q->head.r = tint.r;
    q->head.g = tint.g;
    q->head.b = tint.b;
    // Corners run top left, top right, bottom left, bottom right, so each edge is shared by two of
    // them.
    q->x0 = q->x2 = S16(x0);
    q->x1 = q->x3 = S16(x1);
    q->y0 = q->y1 = S16(y0);
    q->y2 = q->y3 = S16(y1);
    AddPrim(entry, q);
    return q;
}

PrimPolyFT4* AddTurningPicture(OTagCell* entry, std::int32_t slot, std::int32_t cx, std::int32_t cy,
                               std::int32_t half, std::int32_t angle, ScreenColour tint) {
    // The empty rectangle is a placeholder: the quad is already linked, and its corners are
    // overwritten below.
    PrimPolyFT4* q = AddScreenPicture(entry, slot, 0, 0, 0, 0, tint);
    if (q == nullptr) return nullptr;
    // The mask wraps negative angles too (-1024 becomes 3072). At 0, c is half and s is 0, which
    // gives the upright square; at 1024, c is 0 and s is half, so the first corner moves from top
    // left to top right.
    const std::int32_t c = rcos(angle & 4095) * half / 4096;
    const std::int32_t s = rsin(angle & 4095) * half / 4096;
    // Corners (-1,-1), (1,-1), (-1,1), (1,1) turned.
    q->x0 = S16(cx - c + s);
    q->y0 = S16(cy - s - c);
    q->x1 = S16(cx + c + s);
    q->y1 = S16(cy + s - c);
    q->x2 = S16(cx - c - s);
    q->y2 = S16(cy - s + c);
    q->x3 = S16(cx + c - s);
    q->y3 = S16(cy + s + c);
    return q;
}

std::int32_t NodeSlot(std::int32_t entry) {
    // Entries outside 1..10, such as 0 or 11, fall back to entry 1.
    return NodePictureSlot(entry >= 1 && entry <= 10 ? entry : 1);
}
