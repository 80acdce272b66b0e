// The pad-layout diagram's drawing: each box of the laid-out diagram centred on its button's
// projected point, a translucent dark box behind its texts, an outline in the box colour and
// the actions' names in their colours; and the message that a display mode cannot be reached
// from Direct3D.
#include <cstdint>

#include "menu/menu_scene.h"
#include "port/graphics_glue.h"
#include "port/prim_records.h"
#include "port/screen_text.h"
#include "shell/frontend/screens.h"

namespace {

// The diagram's five text colours (0xBBGGRR), kept in text colours 8 to 12 so that the menu
// texts' own colours stay as they are.
constexpr std::uint32_t kDiagramColours[] = {0xA0A0A0, 0x40C040, 0x2020A0, 0xD0D080, 0x40A0A0};
constexpr std::int32_t kFirstDiagramColour = 8;
constexpr std::uint32_t kBoxColour = 0xE04040;
// Below the texts, which go in at entry 4.
constexpr std::int32_t kDiagramEntry = 3;
constexpr std::int32_t kEntryHeight = 12;
// A text stands this far inside its box.
constexpr std::int32_t kTextInset = 2;

struct BoxRecords {
    PrimTile back;
    PrimLineF2 edges[4];
};
// Two sets of records used on alternate frames, so that the frame being drawn is never
// rewritten.
BoxRecords s_records[2][kLayoutBoxCount];
std::int32_t s_buffer = 0;

void SetLine(PrimLineF2& line, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    InitLineF2(&line);
    line.r = static_cast<std::uint8_t>(kBoxColour & 0xFF);
    line.g = static_cast<std::uint8_t>((kBoxColour >> 8) & 0xFF);
    line.b = static_cast<std::uint8_t>((kBoxColour >> 16) & 0xFF);
    line.x0 = static_cast<std::int16_t>(x0);
    line.y0 = static_cast<std::int16_t>(y0);
    line.x1 = static_cast<std::int16_t>(x1);
    line.y1 = static_cast<std::int16_t>(y1);
}

} // namespace

LayoutBoxPlace PadDiagramBoxPlace(const LayoutBox& box) {
    return {box.x - box.width / 2, box.y - box.height / 2};
}

void DrawPadLayoutDiagram() {
    s_buffer ^= 1;
    for (std::int32_t c = 0; c < 5; ++c)
        SetTextColourValue(kFirstDiagramColour + c, kDiagramColours[c]);
    for (std::int32_t b = 0; b < kLayoutBoxCount; ++b) {
        const LayoutBox& box = g_PadLayoutDiagram.boxes[b];
        if (box.entries == 0) continue;
        const LayoutBoxPlace at = PadDiagramBoxPlace(box);
        const std::int32_t right = at.x + box.width - 1;
        const std::int32_t bottom = at.y + box.height - 1;
        BoxRecords& r = s_records[s_buffer][b];
        SetLine(r.edges[0], at.x, at.y, right, at.y);
        SetLine(r.edges[1], right, at.y, right, bottom);
        SetLine(r.edges[2], right, bottom, at.x, bottom);
        SetLine(r.edges[3], at.x, bottom, at.x, at.y);
        InitTilePrim(&r.back);
        SetSemiTrans(&r.back, 1);
        r.back.x = static_cast<std::int16_t>(at.x);
        r.back.y = static_cast<std::int16_t>(at.y);
        r.back.w = static_cast<std::int16_t>(box.width);
        r.back.h = static_cast<std::int16_t>(box.height);
        // An entry's records are drawn last-added first: the outline goes over the box.
        for (PrimLineF2& edge : r.edges)
            AddPrim(&g_OrderingTable[kDiagramEntry], &edge);
        AddPrim(&g_OrderingTable[kDiagramEntry], &r.back);
        for (std::int32_t e = 0; e < box.entries; ++e) {
            PrintMenuText(box.texts[e], at.x + kTextInset, at.y + kTextInset / 2 + kEntryHeight * e,
                          kFirstDiagramColour + box.colours[e] - 1);
        }
    }
}

void DrawModeNotAvailable() {
    DrawCentredMessage("Mode not available from Direct 3D");
}
