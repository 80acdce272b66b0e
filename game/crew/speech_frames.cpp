// The outline of a speech balloon or framed box, three pixels wide, with its corners; a balloon's
// tail: a triangle of the box's colour from the edge nearest the speaker's point to the point,
// edged by two lines in the outline's colour; a framed box's trail of four dots below it; the
// speech icons and the scroll arrows.
#include "crew/speech_frames.h"

#include <algorithm>

#include "crew/speech_display.h"
#include "port/graphics_glue.h"

namespace {

constexpr std::int32_t kFrameSlots = 7;
constexpr std::int32_t kOutlineWidth = 3;
constexpr std::int32_t kTailHalfWidth = 5;
constexpr std::uint32_t kTailColour = 0x402010; // the boxes' colour, 0xBBGGRR

constexpr std::int32_t kCornerSize = 8;
constexpr std::int32_t kIconSize = 16;
// The trail's dot follows the four corners in the balloon sheet.
constexpr std::int32_t kTrailCell = 4;
constexpr std::int32_t kTrailDots = 4;
constexpr std::int32_t kArrows = 4;

struct FrameRecords {
    PrimLineF2 outline[4 * kOutlineWidth];
    PrimPolyF3 tail;
    PrimLineF2 tailEdges[2];
    PrimSprite corners[4];
    PrimSprite trail[kTrailDots];
    PrimSprite icon;
    PrimPolyF3 arrows[kArrows];
};
FrameRecords g_frameRecords[2][kFrameSlots];
struct OutOfView {
    PrimTile tile;
    PrimSprite icon;
};
OutOfView g_outOfView[2];
std::int32_t g_frameBuffer = 0;

// A cell of a sprite sheet of set 0 at the place, drawn in its own colours; false while the
// sheet is not loaded.
bool SetSheetSprite(PrimSprite& sprite, std::int32_t sheet, std::int32_t u, std::int32_t size,
                    std::int32_t x, std::int32_t y) {
    SpriteSheetHandle handle;
    if (!GetSpriteSheetHandle(static_cast<std::uint16_t>(sheet), handle)) return false;
    InitSpritePrim(&sprite);
    SetPlainTexture(&sprite, 1);
    sprite.textureLow = handle.textureLow;
    sprite.textureHigh = handle.textureHigh;
    sprite.u = static_cast<std::uint8_t>(u);
    sprite.v = 0;
    sprite.w = sprite.h = static_cast<std::int16_t>(size);
    sprite.x = static_cast<std::int16_t>(x);
    sprite.y = static_cast<std::int16_t>(y);
    return true;
}

// The outline's colour: yellow when the speaker's point is nowhere, cyan for the player, red
// for the station's computer, white for everybody else (0xBBGGRR).
std::uint32_t OutlineColour(const ScreenPlace& point, std::int32_t speaker) {
    if (point.code == kPlaceNowhere && speaker > 1) return 0x00FFFF;
    if (speaker == 0) return 0xFFFF00;
    if (speaker == 1) return 0x0000FF;
    return 0xFFFFFF;
}

void SetFrameColour(PrimHeader& head, std::uint32_t bgr) {
    head.r = static_cast<std::uint8_t>(bgr & 0xFF);
    head.g = static_cast<std::uint8_t>((bgr >> 8) & 0xFF);
    head.b = static_cast<std::uint8_t>((bgr >> 16) & 0xFF);
}

void SetFrameLine(PrimLineF2& line, std::uint32_t bgr, std::int32_t x0, std::int32_t y0,
                  std::int32_t x1, std::int32_t y1) {
    InitLineF2(&line);
    line.r = static_cast<std::uint8_t>(bgr & 0xFF);
    line.g = static_cast<std::uint8_t>((bgr >> 8) & 0xFF);
    line.b = static_cast<std::uint8_t>((bgr >> 16) & 0xFF);
    line.x0 = static_cast<std::int16_t>(x0);
    line.y0 = static_cast<std::int16_t>(y0);
    line.x1 = static_cast<std::int16_t>(x1);
    line.y1 = static_cast<std::int16_t>(y1);
}

// The tail's base on the edge nearest the point: two points split around it.
void TailBase(const SpeechRect& r, const ScreenPlace& p, std::int32_t base[4]) {
    const std::int32_t right = r.x + r.width - 1, bottom = r.y + r.height - 1;
    const std::int32_t cx =
        std::clamp<std::int32_t>(p.x, r.x + kTailHalfWidth, right - kTailHalfWidth);
    const std::int32_t cy =
        std::clamp<std::int32_t>(p.y, r.y + kTailHalfWidth, bottom - kTailHalfWidth);
    const std::int32_t below = p.y - bottom, above = r.y - p.y;
    const std::int32_t leftOf = r.x - p.x, rightOf = p.x - right;
    const std::int32_t most = std::max({below, above, leftOf, rightOf});
    if (most == below || most == above) {
        const std::int32_t y = most == below ? bottom : r.y;
        base[0] = cx - kTailHalfWidth, base[1] = y, base[2] = cx + kTailHalfWidth, base[3] = y;
    } else {
        const std::int32_t x = most == rightOf ? right : r.x;
        base[0] = x, base[1] = cy - kTailHalfWidth, base[2] = x, base[3] = cy + kTailHalfWidth;
    }
}

} // namespace

void NextSpeechFrameBuffer() {
    g_frameBuffer ^= 1;
}

void DrawSpeechFrame(std::int32_t slot, const SpeechRect& r, const ScreenPlace& point, bool balloon,
                     std::int32_t speaker, OTagCell* cell) {
    if (cell == nullptr || slot < 0 || slot >= kFrameSlots) return;
    FrameRecords& f = g_frameRecords[g_frameBuffer][slot];
    const std::uint32_t colour = OutlineColour(point, speaker);
    for (std::int32_t i = 0; i < kOutlineWidth; ++i) {
        const std::int32_t left = r.x - 1 - i, top = r.y - 1 - i;
        const std::int32_t right = r.x + r.width + i, bottom = r.y + r.height + i;
        SetFrameLine(f.outline[4 * i], colour, left, top, right, top);
        SetFrameLine(f.outline[4 * i + 1], colour, right, top, right, bottom);
        SetFrameLine(f.outline[4 * i + 2], colour, right, bottom, left, bottom);
        SetFrameLine(f.outline[4 * i + 3], colour, left, bottom, left, top);
    }
    // An entry's records are drawn last-added first: the corners over the outline, the tail's
    // edges over its triangle, and the outline over both.
    const std::int32_t right = r.x + r.width, bottom = r.y + r.height;
    const std::int32_t corners[4][2] = {
        {r.x - 5, r.y - 5}, {right - 3, r.y - 5}, {right - 3, bottom - 3}, {r.x - 5, bottom - 3}};
    for (std::int32_t k = 0; k < 4; ++k)
        if (SetSheetSprite(f.corners[k], kBalloonSheet, kCornerSize * k, kCornerSize, corners[k][0],
                           corners[k][1]))
            AddPrim(cell, &f.corners[k]);
    for (PrimLineF2& line : f.outline)
        AddPrim(cell, &line);
    if (!balloon) {
        // A framed box has no tail: a column of dots below it at three quarters of its width.
        for (std::int32_t k = 0; k < kTrailDots; ++k)
            if (SetSheetSprite(f.trail[k], kBalloonSheet, kCornerSize * kTrailCell, kCornerSize,
                               r.x + 3 * r.width / 4 - kCornerSize / 2,
                               bottom + kOutlineWidth + 1 + kCornerSize * k))
                AddPrim(cell, &f.trail[k]);
        return;
    }
    const bool outside =
        point.x < r.x || point.x >= r.x + r.width || point.y < r.y || point.y >= r.y + r.height;
    if (point.code != kPlaceOnScreen || !outside) return;
    std::int32_t base[4];
    TailBase(r, point, base);
    SetFrameLine(f.tailEdges[0], colour, base[0], base[1], point.x, point.y);
    SetFrameLine(f.tailEdges[1], colour, base[2], base[3], point.x, point.y);
    InitPolyF3(&f.tail);
    SetSemiTrans(&f.tail, 1);
    SetFrameColour(f.tail.head, kTailColour);
    f.tail.x0 = static_cast<std::int16_t>(base[0]);
    f.tail.y0 = static_cast<std::int16_t>(base[1]);
    f.tail.x1 = static_cast<std::int16_t>(base[2]);
    f.tail.y1 = static_cast<std::int16_t>(base[3]);
    f.tail.x2 = point.x;
    f.tail.y2 = point.y;
    for (PrimLineF2& line : f.tailEdges)
        AddPrim(cell, &line);
    AddPrim(cell, &f.tail);
}

void DrawSpeechIcon(std::int32_t slot, const ScreenPlace& point, OTagCell* cell) {
    if (cell == nullptr || slot < 0 || slot >= kFrameSlots) return;
    PrimSprite& icon = g_frameRecords[g_frameBuffer][slot].icon;
    if (SetSheetSprite(icon, kSpeechIconSheet, 0, kIconSize, point.x - 16, point.y - 48))
        AddPrim(cell, &icon);
}

void DrawOutOfViewIcon(bool red, OTagCell* cell) {
    if (cell == nullptr) return;
    OutOfView& o = g_outOfView[g_frameBuffer];
    InitTilePrim(&o.tile);
    SetFrameColour(o.tile.head, 0x800000);
    o.tile.x = 274;
    o.tile.y = 194;
    o.tile.w = o.tile.h = 40;
    if (SetSheetSprite(o.icon, kSpeechIconSheet, 0, kIconSize, 278, 198)) {
        if (red) {
            SetPlainTexture(&o.icon, 0);
            SetFrameColour(o.icon.head, 0x0000FF);
        }
        AddPrim(cell, &o.icon);
    }
    AddPrim(cell, &o.tile);
}

void DrawScrollArrow(std::int32_t slot, std::int32_t arrow, bool up, const SpeechRect& r,
                     std::uint32_t bgr, OTagCell* cell) {
    if (cell == nullptr || slot < 0 || slot >= kFrameSlots || arrow < 0 || arrow >= kArrows) return;
    PrimPolyF3& p = g_frameRecords[g_frameBuffer][slot].arrows[arrow];
    InitPolyF3(&p);
    SetFrameColour(p.head, bgr);
    const std::int32_t base = up ? r.y + r.height - 1 : r.y;
    const std::int32_t tip = up ? r.y : r.y + r.height - 1;
    p.x0 = static_cast<std::int16_t>(r.x);
    p.y0 = static_cast<std::int16_t>(base);
    p.x1 = static_cast<std::int16_t>(r.x + r.width - 1);
    p.y1 = static_cast<std::int16_t>(base);
    p.x2 = static_cast<std::int16_t>(r.x + (r.width - 1) / 2);
    p.y2 = static_cast<std::int16_t>(tip);
    AddPrim(cell, &p);
}
