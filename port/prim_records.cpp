// The primitive records, the ordering tables and the table walk that turns each record into a
// call of the graphics library's bound raster interfaces.
#include "port/prim_records.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "core/memory_broker.h"
#include "core/memory_handle.h"
#include "core/output_stream.h"
#include "core/point_rect.h"
#include "core/statistics.h"
#include "graphics/polygon.h"
#include "graphics/primitives.h"
#include "graphics/raster_commands.h"
#include "graphics/screen_surface.h"
#include "graphics/span_kind.h"
#include "port/blend_prims.h"
#include "port/port_format.h"

// The walk reads next and code of every record through PrimHeader, the short PrimLineF2 and the
// link node included.
static_assert(offsetof(PrimLineF2, next) == offsetof(PrimHeader, next));
static_assert(offsetof(PrimLineF2, code) == offsetof(PrimHeader, code));
static_assert(offsetof(PrimLink, head) == 0);

namespace {

// The screen that drawing environments are measured against; one beyond it draws into the page.
constexpr std::int32_t kScreenWidth = 320;
constexpr std::int32_t kScreenHeight = 240;
// The page lies to the right of the screen in the console's drawing area.
constexpr std::int16_t kPageOffsetX = 320;
// The part of the page a clearing environment fills, and its colour: 5:5:5 value 1.
constexpr std::int16_t kPageClearWidth = 256;
constexpr std::int16_t kPageClearHeight = 128;
constexpr std::uint16_t kPageClearColour = 1;
constexpr std::uint8_t kWhite = 255;
constexpr std::uint8_t kLineColourMask = 0xF8;
// The span kind bits as the polygon record's mode byte holds them.
constexpr std::uint8_t kModeShaded = kSpanShaded;
constexpr std::uint8_t kModeSemi = kSpanSemiTransparent;
constexpr std::uint8_t kTextureMode = kSpanTextured;
constexpr std::uint8_t kAlternativeTextureMode = kSpanTextured | kSpanKeyed;

// The link nodes every table shares, kept from frame to frame.
struct LinkNodes {
    PrimLink* nodes = nullptr;
    std::int32_t capacity = 0;
};
LinkNodes g_links;

// The parameter records the drawers fill; no draw allocates.
TileCommand g_tile;
PixelCommand g_pixel;
LineRecord g_line;
ImageCommand g_image;
RasterPolygon g_polygon;

CMEM* g_page = nullptr;
COffscreenPage* g_pageBegun = nullptr;
bool g_pageActive = false;
GlyphImages g_glyphs;

constexpr char kClearTimerName[] = "ClearOTag";
constexpr char kDrawTimerName[] = "DrawOTag";

// The table's timer of that name among the current statistics manager's, or null. The
// manager owns and deletes its statistics, so the timer is looked up afresh at each use
// rather than kept: a pointer kept from an earlier manager would lead nowhere.
CTimerStatistic* OTagTimer(const char* name) {
    if (g_pStatisticsManager == nullptr) return nullptr;
    for (CMEM* handle = g_pStatisticsManager->list.head; handle;) {
        auto* statistic = static_cast<CStatistic*>(static_cast<CHandleNode*>(handle->Address()));
        auto* timer = dynamic_cast<CTimerStatistic*>(statistic);
        if (timer != nullptr && std::strcmp(timer->Name(), name) == 0) return timer;
        handle = statistic->next;
    }
    return nullptr;
}

// Times one table operation on its timer when the timer exists.
class CTableTiming {
public:
    explicit CTableTiming(const char* name) : m_timer(OTagTimer(name)) {
        if (m_timer) m_timer->Start();
    }
    ~CTableTiming() {
        if (m_timer) m_timer->Stop();
    }
    CTableTiming(const CTableTiming&) = delete;
    CTableTiming& operator=(const CTableTiming&) = delete;

private:
    CTimerStatistic* m_timer;
};

PrimHeader* Head(void* record) {
    return static_cast<PrimHeader*>(record);
}

std::uint16_t Colour15(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<std::uint16_t>(((r & 0xF8) << 7) | ((g & 0xF8) << 2) | (b >> 3));
}

ResourceId TextureId(std::uint16_t low, std::uint16_t high) {
    return static_cast<ResourceId>(low) | (static_cast<ResourceId>(high) << 16);
}

bool SemiTransparent(const PrimHeader& h) {
    return (h.code & PrimCode::kSemiTransparent) != 0;
}

bool PlainTexture(const PrimHeader& h) {
    return (h.code & PrimCode::kPlainTexture) != 0;
}

std::uint8_t TextureBase(const PrimHeader& h) {
    return (h.flags & 1) != 0 ? kAlternativeTextureMode : kTextureMode;
}

// The codes AddPrim links without a word.
bool KnownToAddPrim(std::uint8_t code) {
    if (code == PrimCode::kFill) return true;
    const std::uint8_t c = code & PrimCode::kTypeMask;
    return c == 0x08 || (c >= 0x20 && c <= 0x3C) || c == 0x40 || c == 0x48 || c == 0x50 ||
           c == 0x58 || c == 0x60 || c == 0x64 || c == 0x68 || (c >= 0x70 && c <= 0x98);
}

void ReportUnsupportedInWalk() {
    if (cerr) *cerr << "LibGPU : DrawOTag - Unsupported primitive\n";
}

// ---- drawers ----

void DrawTile(std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h, std::uint16_t colour,
              std::uint16_t kind) {
    g_tile.x = x;
    g_tile.y = y;
    g_tile.width = w;
    g_tile.height = h;
    g_tile.colour15 = colour;
    g_tile.use15 = 1;
    g_tile.kind = kind;
    if (g_pTile) g_pTile->DrawTile(g_tile);
}

// A fill is always opaque; a tile is semi-transparent when its code says so.
template <typename Record> void DrawRectPrim(const Record& r, bool honourSemi) {
    const bool semi = honourSemi && SemiTransparent(r.head);
    DrawTile(r.x, r.y, r.w, r.h, Colour15(r.head.r, r.head.g, r.head.b),
             static_cast<std::uint16_t>(semi ? kModeSemi : 0));
}

void DrawPixel(const PrimTile1& p) {
    g_pixel.x = p.x;
    g_pixel.y = p.y;
    g_pixel.colour15 = Colour15(p.head.r, p.head.g, p.head.b);
    g_pixel.use15 = 1;
    if (g_pPixel) g_pPixel->DrawPixel(g_pixel);
}

void DrawGlyph(const PrimGlyph& p) {
    g_image.x = p.x;
    g_image.y = p.y;
    g_image.image = g_glyphs.first + static_cast<ResourceId>(p.glyph);
    // A colour index beyond the remap list draws the glyph unmapped rather than reading past it.
    const auto colour = static_cast<std::uint32_t>(p.colour);
    g_image.remap = colour < kTextColourCount ? g_glyphs.remap[colour] : nullptr;
    if (g_pImage) g_pImage->Draw(g_image);
}

LineColour LineColourOf(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return {static_cast<std::uint8_t>(r & kLineColourMask),
            static_cast<std::uint8_t>(g & kLineColourMask),
            static_cast<std::uint8_t>(b & kLineColourMask), 0};
}

LineColour LineColourOf(const PrimColour& c) {
    return LineColourOf(c.r, c.g, c.b);
}

void DrawLine(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1, LineColour c0,
              LineColour c1, bool shaded) {
    g_line.x0 = x0;
    g_line.y0 = y0;
    g_line.x1 = x1;
    g_line.y1 = y1;
    g_line.colour0 = c0;
    g_line.colour1 = c1;
    g_line.shaded = shaded ? 1 : 0;
    CLineRenderer* renderer = shaded ? g_pGouraudLine : g_pFlatLine;
    if (renderer) renderer->Draw(g_line);
}

void SetVertex(int i, std::int16_t x, std::int16_t y, std::uint8_t r, std::uint8_t g,
               std::uint8_t b, std::int16_t u = 0, std::int16_t v = 0) {
    RasterVertex& out = g_polygon.vertices[i];
    out.x = x;
    out.y = y;
    out.red = r;
    out.green = g;
    out.blue = b;
    out.u = u;
    out.v = v;
}

void SetVertex(int i, std::int16_t x, std::int16_t y, const PrimColour& c, std::int16_t u = 0,
               std::int16_t v = 0) {
    SetVertex(i, x, y, c.r, c.g, c.b, u, v);
}

void DrawPolygon(CPolygon* renderer, std::int16_t count) {
    g_polygon.count = count;
    CPolygon::CalcBounds(g_polygon);
    if (renderer) renderer->Draw(&g_polygon);
}

// The record carries its kind as the renderer's own would be: the Direct3D renderers serve
// the opaque and the semi-transparent interface with one object and read semi-transparency
// from the record alone, so a record of kind 0 would draw a semi-transparent polygon opaque.
void DrawUntextured(CPolygon* renderer, std::int16_t count, std::uint8_t mode) {
    g_polygon.textureId = 0;
    g_polygon.textureHandle = nullptr;
    g_polygon.kind = mode;
    DrawPolygon(renderer, count);
    g_polygon.kind = 0;
}

void DrawTextured(CPolygon* renderer, std::int16_t count, ResourceId texture, std::uint8_t mode) {
    g_polygon.textureId = texture;
    g_polygon.textureHandle = nullptr;
    g_polygon.kind = mode;
    DrawPolygon(renderer, count);
    g_polygon.kind = 0;
}

CPolygon* Flat(const PrimHeader& h) {
    return SemiTransparent(h) ? g_pPolyFTrans : g_pPolyF;
}

CPolygon* Gouraud(const PrimHeader& h) {
    return SemiTransparent(h) ? g_pPolyGTrans : g_pPolyG;
}

std::uint8_t FlatMode(const PrimHeader& h) {
    return SemiTransparent(h) ? kModeSemi : 0;
}

std::uint8_t GouraudMode(const PrimHeader& h) {
    return static_cast<std::uint8_t>(kModeShaded | FlatMode(h));
}

CPolygon* GouraudTextured(const PrimHeader& h) {
    return SemiTransparent(h) ? g_pPolyGTTrans : g_pPolyGT;
}

void DrawPolyF3(const PrimPolyF3& p) {
    const PrimHeader& h = p.head;
    SetVertex(0, p.x0, p.y0, h.r, h.g, h.b);
    SetVertex(1, p.x1, p.y1, h.r, h.g, h.b);
    SetVertex(2, p.x2, p.y2, h.r, h.g, h.b);
    DrawUntextured(Flat(h), 3, FlatMode(h));
}

// The console's Z order (0 top left, 1 top right, 2 bottom left, 3 bottom right) made into a
// cycle: 1, 0, 2, 3.
void DrawPolyF4(const PrimPolyF4& p) {
    const PrimHeader& h = p.head;
    SetVertex(0, p.x1, p.y1, h.r, h.g, h.b);
    SetVertex(1, p.x0, p.y0, h.r, h.g, h.b);
    SetVertex(2, p.x2, p.y2, h.r, h.g, h.b);
    SetVertex(3, p.x3, p.y3, h.r, h.g, h.b);
    DrawUntextured(Flat(h), 4, FlatMode(h));
}

void DrawPolyG3(const PrimPolyG3& p) {
    const PrimHeader& h = p.head;
    SetVertex(0, p.x0, p.y0, h.r, h.g, h.b);
    SetVertex(1, p.x1, p.y1, p.c1);
    SetVertex(2, p.x2, p.y2, p.c2);
    DrawUntextured(Gouraud(h), 3, GouraudMode(h));
}

void DrawPolyG4(const PrimPolyG4& p) {
    const PrimHeader& h = p.head;
    SetVertex(0, p.x1, p.y1, p.c1);
    SetVertex(1, p.x0, p.y0, h.r, h.g, h.b);
    SetVertex(2, p.x2, p.y2, p.c2);
    SetVertex(3, p.x3, p.y3, p.c3);
    DrawUntextured(Gouraud(h), 4, GouraudMode(h));
}

// Vertices 0, 1, 3, 2; plain texture draws white, otherwise the header colour shades it.
void DrawPolyFT4(const PrimPolyFT4& p) {
    const PrimHeader& h = p.head;
    const bool plain = PlainTexture(h);
    const bool semi = SemiTransparent(h);
    const std::uint8_t r = plain ? kWhite : h.r;
    const std::uint8_t g = plain ? kWhite : h.g;
    const std::uint8_t b = plain ? kWhite : h.b;
    SetVertex(0, p.x0, p.y0, r, g, b, p.u0, p.v0);
    SetVertex(1, p.x1, p.y1, r, g, b, p.u1, p.v1);
    SetVertex(2, p.x3, p.y3, r, g, b, p.u3, p.v3);
    SetVertex(3, p.x2, p.y2, r, g, b, p.u2, p.v2);
    CPolygon* renderer = plain ? (semi ? g_pPolyTTrans : g_pPolyT) : GouraudTextured(h);
    const auto mode = static_cast<std::uint8_t>(TextureBase(h) + (plain ? 0 : kModeShaded) +
                                                (semi ? kModeSemi : 0));
    DrawTextured(renderer, 4, TextureId(p.textureLow, p.textureHigh), mode);
}

void DrawPolyGT3(const PrimPolyGT3& p) {
    const PrimHeader& h = p.head;
    SetVertex(0, p.x0, p.y0, h.r, h.g, h.b, p.u0, p.v0);
    SetVertex(1, p.x1, p.y1, p.c1, p.u1, p.v1);
    SetVertex(2, p.x2, p.y2, p.c2, p.u2, p.v2);
    const auto mode =
        static_cast<std::uint8_t>(TextureBase(h) + (SemiTransparent(h) ? kModeSemi : 0));
    DrawTextured(GouraudTextured(h), 3, TextureId(p.textureLow, p.textureHigh), mode);
}

// One axis of a sprite: the screen ends a and b with the texels ta and tb at them. A negative
// size runs the screen span backwards from p, so the image is mirrored.
struct SpriteSpan {
    std::int16_t a, b, ta, tb;
};

SpriteSpan SpriteAxis(std::int32_t p, std::int32_t size, std::int32_t t) {
    if (size >= 0) {
        return {static_cast<std::int16_t>(p), static_cast<std::int16_t>(p + size - 1),
                static_cast<std::int16_t>(t), static_cast<std::int16_t>(t + size - 1)};
    }
    return {static_cast<std::int16_t>(p), static_cast<std::int16_t>(p + size),
            static_cast<std::int16_t>(t + size + 1), static_cast<std::int16_t>(t)};
}

void DrawSprite(const PrimSprite& p) {
    const PrimHeader& h = p.head;
    const bool plain = PlainTexture(h);
    const std::uint8_t r = plain ? kWhite : h.r;
    const std::uint8_t g = plain ? kWhite : h.g;
    const std::uint8_t b = plain ? kWhite : h.b;
    const SpriteSpan x = SpriteAxis(p.x, p.w, p.u);
    const SpriteSpan y = SpriteAxis(p.y, p.h, p.v);
    SetVertex(0, x.a, y.a, r, g, b, x.ta, y.ta);
    if ((p.w >= 0) == (p.h >= 0)) {
        SetVertex(1, x.b, y.a, r, g, b, x.tb, y.ta);
        SetVertex(2, x.b, y.b, r, g, b, x.tb, y.tb);
        SetVertex(3, x.a, y.b, r, g, b, x.ta, y.tb);
    } else {
        SetVertex(1, x.a, y.b, r, g, b, x.ta, y.tb);
        SetVertex(2, x.b, y.b, r, g, b, x.tb, y.tb);
        SetVertex(3, x.b, y.a, r, g, b, x.tb, y.ta);
    }
    const ResourceId texture = TextureId(p.textureLow, p.textureHigh);
    if (plain) {
        DrawTextured(g_pPolyT, 4, texture, kAlternativeTextureMode);
    } else {
        DrawTextured(g_pPolyGT, 4, texture, kAlternativeTextureMode | kModeShaded);
    }
}

void SetOffset(std::int16_t x, std::int16_t y) {
    const CPoint offset(x, y);
    SetDrawOffset(&offset);
}

void ResetClipToSurface() {
    if (g_pClipRect && g_pDrawSurface) GetSurfaceRect(g_pClipRect->rect, *g_pDrawSurface);
}

void DrawToScreen(const DrawEnvironment& env) {
    SetOffset(env.offsetX, env.offsetY);
    ResetClipToSurface();
}

// An environment that does not fit the screen draws into the off-screen page; the next one
// that fits comes back to the screen. The clip rectangle itself restricts nothing here.
void DrawEnvPrim(const PrimDrawEnv& p) {
    const DrawEnvironment& env = p.env;
    const bool fits =
        env.clip.x + env.clip.w <= kScreenWidth && env.clip.y + env.clip.h <= kScreenHeight;
    if (g_pageActive) {
        if (!fits) return;
        if (g_pRenderPage && g_pageBegun) g_pRenderPage->EndPage(g_pageBegun);
        g_pageBegun = nullptr;
        g_pageActive = false;
        DrawToScreen(env);
        return;
    }
    // Without a page (before the game has made it) nothing is switched.
    if (fits || g_page == nullptr) {
        DrawToScreen(env);
        return;
    }
    // The page object lives in library memory, locked for good: its address stays.
    g_pageBegun = static_cast<COffscreenPage*>(g_page->Lock());
    g_page->Unlock();
    if (g_pRenderPage) g_pRenderPage->BeginPage(g_pageBegun);
    SetOffset(static_cast<std::int16_t>(env.offsetX - kPageOffsetX), env.offsetY);
    g_pageActive = true;
    if (env.clear != 0) DrawTile(0, 0, kPageClearWidth, kPageClearHeight, kPageClearColour, 0);
}

// A record the current draw mode blends by adding or subtracting: a semi-transparent flat tile
// or gouraud triangle. True when it was drawn so (the Direct3D driver keeps its own blend).
bool DrawBlended(PrimHeader* p, std::uint8_t c, std::uint32_t blend) {
    if ((blend != kBlendAdd && blend != kBlendSubtract) || !SemiTransparent(*p)) return false;
    if (c == PrimCode::kTile) {
        const auto& t = *reinterpret_cast<PrimTile*>(p);
        return DrawBlendTile(t.x, t.y, t.w, t.h, p->r, p->g, p->b, blend);
    }
    if (c == PrimCode::kPolyG3) {
        const auto& t = *reinterpret_cast<PrimPolyG3*>(p);
        const BlendVertex v[3] = {{t.x0, t.y0, p->r, p->g, p->b},
                                  {t.x1, t.y1, t.c1.r, t.c1.g, t.c1.b},
                                  {t.x2, t.y2, t.c2.r, t.c2.g, t.c2.b}};
        return DrawBlendTriangle(v, blend);
    }
    return false;
}

// Draws one record of a drawn code; false for the codes the walk reports.
bool DrawRecord(PrimHeader* p, std::uint8_t c) {
    switch (c) {
    case PrimCode::kGlyph:
        DrawGlyph(*reinterpret_cast<PrimGlyph*>(p));
        return true;
    case PrimCode::kPolyF3:
        DrawPolyF3(*reinterpret_cast<PrimPolyF3*>(p));
        return true;
    case PrimCode::kPolyF4:
        DrawPolyF4(*reinterpret_cast<PrimPolyF4*>(p));
        return true;
    case PrimCode::kPolyFT4:
        DrawPolyFT4(*reinterpret_cast<PrimPolyFT4*>(p));
        return true;
    case PrimCode::kPolyG3:
        DrawPolyG3(*reinterpret_cast<PrimPolyG3*>(p));
        return true;
    case PrimCode::kPolyGT3:
        DrawPolyGT3(*reinterpret_cast<PrimPolyGT3*>(p));
        return true;
    case PrimCode::kPolyG4:
        DrawPolyG4(*reinterpret_cast<PrimPolyG4*>(p));
        return true;
    case PrimCode::kLineF2: {
        const auto& l = *reinterpret_cast<PrimLineF2*>(p);
        const LineColour c0 = LineColourOf(l.r, l.g, l.b);
        DrawLine(l.x0, l.y0, l.x1, l.y1, c0, c0, false);
        return true;
    }
    case PrimCode::kLineF3: {
        const auto& l = *reinterpret_cast<PrimLineF3*>(p);
        const LineColour c0 = LineColourOf(p->r, p->g, p->b);
        DrawLine(l.x0, l.y0, l.x1, l.y1, c0, c0, false);
        DrawLine(l.x1, l.y1, l.x2, l.y2, c0, c0, false);
        return true;
    }
    case PrimCode::kLineG2: {
        const auto& l = *reinterpret_cast<PrimLineG2*>(p);
        DrawLine(l.x0, l.y0, l.x1, l.y1, LineColourOf(p->r, p->g, p->b), LineColourOf(l.c1), true);
        return true;
    }
    case PrimCode::kLineG3: {
        const auto& l = *reinterpret_cast<PrimLineG3*>(p);
        const LineColour c1 = LineColourOf(l.c1);
        DrawLine(l.x0, l.y0, l.x1, l.y1, LineColourOf(p->r, p->g, p->b), c1, true);
        DrawLine(l.x1, l.y1, l.x2, l.y2, c1, LineColourOf(l.c2), true);
        return true;
    }
    case PrimCode::kTile:
        DrawRectPrim(*reinterpret_cast<PrimTile*>(p), true);
        return true;
    case PrimCode::kSprite:
        DrawSprite(*reinterpret_cast<PrimSprite*>(p));
        return true;
    case PrimCode::kTile1:
        DrawPixel(*reinterpret_cast<PrimTile1*>(p));
        return true;
    case PrimCode::kDrawEnv:
        DrawEnvPrim(*reinterpret_cast<PrimDrawEnv*>(p));
        return true;
    case PrimCode::kDrawMode:
    case PrimCode::kAreaMode:
        return true;
    default:
        return false;
    }
}

template <typename Record> Record* WithCode(Record* p, std::uint8_t code) {
    p->head.code = code;
    return p;
}

} // namespace

// ---- record set-up ----

PrimFill* InitFillPrim(PrimFill* p) {
    return WithCode(p, PrimCode::kFill);
}
PrimGlyph* InitGlyphPrim(PrimGlyph* p) {
    return WithCode(p, PrimCode::kGlyph);
}
PrimPolyF3* InitPolyF3(PrimPolyF3* p) {
    return WithCode(p, PrimCode::kPolyF3);
}
PrimPolyF4* InitPolyF4(PrimPolyF4* p) {
    return WithCode(p, PrimCode::kPolyF4);
}
PrimPolyFT4* InitPolyFT4(PrimPolyFT4* p) {
    return WithCode(p, PrimCode::kPolyFT4);
}
PrimPolyG3* InitPolyG3(PrimPolyG3* p) {
    return WithCode(p, PrimCode::kPolyG3);
}
PrimPolyG4* InitPolyG4(PrimPolyG4* p) {
    return WithCode(p, PrimCode::kPolyG4);
}
PrimLineF2* InitLineF2(PrimLineF2* p) {
    p->code = PrimCode::kLineF2;
    return p;
}
PrimLineF3* InitLineF3(PrimLineF3* p) {
    return WithCode(p, PrimCode::kLineF3);
}
PrimLineG2* InitLineG2(PrimLineG2* p) {
    return WithCode(p, PrimCode::kLineG2);
}
PrimLineG3* InitLineG3(PrimLineG3* p) {
    return WithCode(p, PrimCode::kLineG3);
}
PrimTile* InitTilePrim(PrimTile* p) {
    return WithCode(p, PrimCode::kTile);
}
PrimSprite* InitSpritePrim(PrimSprite* p) {
    return WithCode(p, PrimCode::kSprite);
}
PrimHeader* InitDrawModePrim(PrimHeader* p, std::uint32_t blend) {
    p->code = PrimCode::kDrawMode;
    p->flags = blend;
    return p;
}
PrimHeader* InitAreaModePrim(PrimHeader* p) {
    p->code = PrimCode::kAreaMode;
    return p;
}

void* SetSemiTrans(void* record, std::int32_t flag) {
    if (flag == 0) return nullptr;
    Head(record)->code |= PrimCode::kSemiTransparent;
    return record;
}

void SetPlainTexture(void* record, std::int32_t flag) {
    PrimHeader* h = Head(record);
    if (flag != 0) {
        h->code |= PrimCode::kPlainTexture;
    } else {
        h->code &= static_cast<std::uint8_t>(~PrimCode::kPlainTexture);
    }
}

void SetPrimTextureFlag(PrimHeader* record, std::int32_t flag) {
    if (flag != 0) {
        record->flags |= 1u;
    } else {
        record->flags &= ~1u;
    }
}

void* SetDrawEnvPrim(void* passThrough, PrimDrawEnv* record, const DrawEnvironment& env) {
    record->env = env;
    record->head.code = PrimCode::kDrawEnv;
    return passThrough;
}

std::int32_t InitDrawEnv(DrawEnvironment& env, std::int16_t x, std::int16_t y, std::int16_t w,
                         std::int16_t h) {
    env.clip = {x, y, w, h};
    env.offsetX = x;
    env.offsetY = y;
    return 0;
}

// ---- tables ----

void ClearOTag(OTagCell* table, std::int32_t n) {
    if (n <= 0) return;
    const CTableTiming timing(kClearTimerName);
    if (n > g_links.capacity) {
        auto* nodes =
            static_cast<PrimLink*>(MemNew(static_cast<std::size_t>(n) * sizeof(PrimLink)));
        for (std::int32_t i = 0; i < n; ++i)
            new (&nodes[i]) PrimLink{};
        MemDelete(g_links.nodes);
        g_links.nodes = nodes;
        g_links.capacity = n;
    }
    for (std::int32_t i = 0; i < n; ++i) {
        PrimLink& node = g_links.nodes[i];
        node.head.next = nullptr;
        node.head.code = PrimCode::kLink;
        node.nextCell = i + 1 < n ? &table[i + 1] : nullptr;
        table[i] = &node.head;
    }
}

void FreeOTag(OTagCell* table, std::int32_t n) {
    ClearOTag(table, n);
    for (std::int32_t i = 0; i < n; ++i)
        table[i] = nullptr;
    MemDelete(g_links.nodes);
    g_links = {};
}

OTagCell* AddPrim(OTagCell* cell, void* record) {
    PrimHeader* p = Head(record);
    if (!KnownToAddPrim(p->code) && cerr) {
        *cerr << "LibGPU : AddPrim - Unsupported primitive : ";
        PutHex8Upper(*cerr, p->code & PrimCode::kTypeMask) << "\n";
    }
    p->next = *cell;
    *cell = p;
    return cell;
}

void DrawOTag(OTagCell* firstCell) {
    const CTableTiming timing(kDrawTimerName);
    PrimHeader* p = *firstCell;
    // The blend of the last draw-mode record in this table entry.
    std::uint32_t blend = kBlendAverage;
    while (p != nullptr) {
        const std::uint8_t code = p->code;
        if (code == PrimCode::kFill) {
            DrawRectPrim(*reinterpret_cast<PrimFill*>(p), false);
            p = p->next;
            continue;
        }
        const std::uint8_t c = code & PrimCode::kTypeMask;
        if (c == PrimCode::kLink) {
            blend = kBlendAverage;
            PrimHeader** cell = reinterpret_cast<PrimLink*>(p)->nextCell;
            p = cell != nullptr ? *cell : nullptr;
            continue;
        }
        if (c == PrimCode::kDrawMode) blend = p->flags;
        if (DrawBlended(p, c, blend)) {
            p = p->next;
            continue;
        }
        if (c < PrimCode::kGlyph || c > PrimCode::kLink || !DrawRecord(p, c))
            ReportUnsupportedInWalk();
        p = p->next;
    }
    SetOffset(0, 0);
    ResetClipToSurface();
}

void RegisterOTagTimers() {
    if (g_pStatisticsManager == nullptr) return;
    for (const char* name : {kClearTimerName, kDrawTimerName}) {
        if (OTagTimer(name) == nullptr) g_pStatisticsManager->Attach(new CTimerStatistic(name));
    }
}

void InitGPU() {
    if (cdebug) *cdebug << "LibGPU : InitGPU - not yet implemented\n";
}

// ---- what the drawers read ----

void SetOffscreenPage(CMEM* page) {
    g_page = page;
}

CMEM* GetOffscreenPage() {
    return g_page;
}

GlyphImages& GlyphImageState() {
    return g_glyphs;
}
