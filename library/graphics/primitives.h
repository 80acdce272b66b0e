// The global primitive interfaces through which everything is drawn, the renderer table the
// display drivers bind them from, the raster command objects, and the "Primitives" subsystem
// that makes them.
//
// Callers draw only through the interfaces; a driver's binding points them at the renderers
// of its kind, so a driver switch changes every kind of primitive at once. No interface is
// null after a binding: a table entry without a renderer of the interface's kind, and every
// kind a pixel mode cannot draw, are bound to the shared renderer that draws nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/point_rect.h"
#include "core/subsystem.h"
#include "graphics/polygon.h"
#include "graphics/raster_commands.h"

class CRawSurface;

// The renderer table's size and its entries.
constexpr std::size_t kRendererCount = 42;
namespace Renderer {
constexpr std::size_t kSoftPixel = 0;
constexpr std::size_t kD3DPixel = 1;
constexpr std::size_t kSoftLine = 2;
constexpr std::size_t kSoftGouraudLine = 3;
constexpr std::size_t kD3DLine = 4;
constexpr std::size_t kSoftTile = 5;
constexpr std::size_t kSoftScaledSprite = 6;
constexpr std::size_t kSoftSprite = 7;
constexpr std::size_t kSoftSprite2 = 8;
constexpr std::size_t kSoftFlatPoly = 14;
constexpr std::size_t kSoftGouraudPoly = 15;
constexpr std::size_t kSoftTexturedPoly = 16;
constexpr std::size_t kSoftTexturedPolyIf = 17;
constexpr std::size_t kSoftGouraudTexturedPoly = 18;
constexpr std::size_t kSoftGouraudTexturedPolyIf = 19;
constexpr std::size_t kD3DFlatPoly = 20;
constexpr std::size_t kD3DGouraudPoly = 21;
constexpr std::size_t kD3DTexturedPoly = 22;
constexpr std::size_t kD3DGouraudTexturedPoly = 23;
constexpr std::size_t kD3DTile = 24;
constexpr std::size_t kD3DSprite = 25;
constexpr std::size_t kSoftFlatPolyTrans = 26;
constexpr std::size_t kSoftGouraudPolyTrans = 27;
constexpr std::size_t kSoftTexturedPolyTrans = 30;
constexpr std::size_t kSoftGouraudTexturedPolyTrans = 31;
constexpr std::size_t kSoftPolyExtra = 33;
// The same objects as 17 and 19, not owned a second time.
constexpr std::size_t kTexturedPolyAlias = 34;
constexpr std::size_t kGouraudTexturedPolyAlias = 35;
constexpr std::size_t kSoftRenderPage = 36;
constexpr std::size_t kD3DRenderPage = 37;
constexpr std::size_t kSoftImage = 38;
constexpr std::size_t kD3DImage = 39;
constexpr std::size_t kSoftBitmapImage = 40;
} // namespace Renderer

// The renderers, made by the Primitives subsystem; an entry without one stays null.
extern CRasterCommand* g_RendererTable[kRendererCount];

// The interfaces; null until a driver binds them.
extern CRenderPageSwitch* g_pRenderPage;
extern CPixelRenderer* g_pPixel;
extern CLineRenderer* g_pFlatLine;
extern CLineRenderer* g_pGouraudLine;
extern CTileRenderer* g_pTile;
extern CSpriteRenderer* g_pSprite;
extern CSpriteRenderer* g_pParticleSprite;
extern CImageRenderer* g_pImage;
extern CBitmapImageRenderer* g_pBitmapImage;
extern CPolygon* g_pPolyF;
extern CPolygon* g_pPolyG;
extern CPolygon* g_pPolyT;
extern CPolygon* g_pPolyGT;
extern CPolygon* g_pPolyFTrans;
extern CPolygon* g_pPolyGTrans;
extern CPolygon* g_pPolyTTrans;
extern CPolygon* g_pPolyGTTrans;
extern CPolygon* g_pPolyExtra;

// A renderer of every interface whose draws do nothing.
class CNullRenderer final : public CPolygon,
                            public CPixelRenderer,
                            public CLineRenderer,
                            public CTileRenderer,
                            public CSpriteRenderer,
                            public CImageRenderer,
                            public CBitmapImageRenderer,
                            public CRenderPageSwitch {
public:
    void Render() override {}
    void DrawPixel(const PixelCommand&) override {}
    void DrawOwnPixel() override {}
    void Draw(const LineRecord&) override {}
    void DrawTile(const TileCommand&) override {}
    void DrawSpriteCommand(const SpriteCommand&) override {}
    void DrawScaledSprite(const SpriteCommand&) override {}
    void DrawSelf() override {}
    std::int32_t Draw(const ImageCommand&) override { return 0; }
    std::int32_t DrawResource(const ImageCommand&, CZrleResource*) override { return 0; }
    void DrawBitmapResource(const BitmapCommand&) override {}
    void BeginPage(COffscreenPage*) override {}
    void EndPage(COffscreenPage*) override {}
    using CPolygon::Draw;
};

// The shared renderer that draws nothing.
CNullRenderer* NullRenderer();

// Points every interface of the software set at its table entry (the null renderer where the
// entry holds no renderer of the interface's kind).
void BindSoftwarePrimitives();
// Over the software set, the Direct3D renderers: one renderer serves the opaque and the
// semi-transparent interface of its kind, both line interfaces and both sprite interfaces.
void BindDirect3DPrimitives();
// The interfaces a screen of 24 or 32 bits cannot draw go to the null renderer; the page
// switch and whole bitmaps stay bound.
void UnbindPrimitivesFor24Bit();

// ---- raster command objects ---------------------------------------------------------------

// The rectangle the draw environment resets to the whole surface; nothing reads it back (the
// clip rectangle drawing obeys is the surface's).
class CClipRectCommand final : public CRasterCommand {
public:
    RectRecord rect;
};

// The drawing origin the draw environment hands to the current surface.
class CDrawOffsetCommand final : public CRasterCommand {
public:
    CPoint offset;
};

extern CClipRectCommand* g_pClipRect;
extern CDrawOffsetCommand* g_pDrawOffset;

// Make and delete the command objects; a command that cannot be had stays null. Both answer 1.
std::int32_t CreateRasterCommands();
std::int32_t DeleteRasterCommands();

// The surface's size at 0, 0; answers 0.
std::int32_t GetSurfaceRect(RectRecord& rect, const CRawSurface& surface);

// ---- the subsystem --------------------------------------------------------------------------

// Makes the command objects and the renderers at INIT (the interfaces stay null until the
// driver binds them) and deletes them at QUIT, leaving every interface on the renderer that
// draws nothing.
class CPrimitivesInit : public CSubSystemInit {
public:
    CPrimitivesInit() : CSubSystemInit("Primitives", 80, 40) {}
    int _Initialise(COutputStream& messages, COptionStore& options) override;
    int _Quit(COutputStream& messages) override;
};
