// The global primitive interfaces through which everything is drawn, the renderer table the
// display drivers bind them from, and the raster command every renderer derives from.
//
// Callers draw only through the interfaces; a driver's binding points them at the renderers
// of its kind, so a driver switch changes every kind of primitive at once. No interface is
// null after a binding: a table entry without a renderer, and every kind a pixel mode cannot
// draw, are bound to the shared renderer that draws nothing.
#pragma once

#include <cstddef>
#include <cstdint>

// The root of every raster object.
class CRasterCommand {
public:
    CRasterCommand() = default;
    virtual ~CRasterCommand() = default;
    CRasterCommand(const CRasterCommand&) = delete;
    CRasterCommand& operator=(const CRasterCommand&) = delete;

    virtual void Enable() { enabled = 1; }
    virtual void Disable() { enabled = 0; }

    std::int32_t enabled = 1;
    // The span kind a polygon renderer draws when a record asks for none.
    std::uint16_t defaultKind = 0;
};

// The renderer table's size and the entries the software set binds.
constexpr std::size_t kRendererCount = 42;
namespace Renderer {
constexpr std::size_t kSoftPixel = 0;
constexpr std::size_t kSoftLine = 2;
constexpr std::size_t kSoftGouraudLine = 3;
constexpr std::size_t kSoftTile = 5;
constexpr std::size_t kSoftSprite = 7;
constexpr std::size_t kSoftSprite2 = 8;
constexpr std::size_t kSoftFlatPoly = 14;
constexpr std::size_t kSoftGouraudPoly = 15;
constexpr std::size_t kSoftTexturedPolyIf = 17;
constexpr std::size_t kSoftGouraudTexturedPolyIf = 19;
constexpr std::size_t kSoftFlatPolyTrans = 26;
constexpr std::size_t kSoftGouraudPolyTrans = 27;
constexpr std::size_t kSoftTexturedPolyTrans = 30;
constexpr std::size_t kSoftGouraudTexturedPolyTrans = 31;
constexpr std::size_t kSoftPolyExtra = 33;
constexpr std::size_t kSoftRenderPage = 36;
constexpr std::size_t kSoftImage = 38;
constexpr std::size_t kSoftBitmapImage = 40;
} // namespace Renderer

// The renderers, made by the Primitives subsystem; an entry without one stays null.
extern CRasterCommand* g_RendererTable[kRendererCount];

// The interfaces; null until a driver binds them.
extern CRasterCommand* g_pRenderPage;
extern CRasterCommand* g_pPixel;
extern CRasterCommand* g_pFlatLine;
extern CRasterCommand* g_pGouraudLine;
extern CRasterCommand* g_pTile;
extern CRasterCommand* g_pSprite;
extern CRasterCommand* g_pParticleSprite;
extern CRasterCommand* g_pImage;
extern CRasterCommand* g_pBitmapImage;
extern CRasterCommand* g_pPolyF;
extern CRasterCommand* g_pPolyG;
extern CRasterCommand* g_pPolyT;
extern CRasterCommand* g_pPolyGT;
extern CRasterCommand* g_pPolyFTrans;
extern CRasterCommand* g_pPolyGTrans;
extern CRasterCommand* g_pPolyTTrans;
extern CRasterCommand* g_pPolyGTTrans;
extern CRasterCommand* g_pPolyExtra;

// The renderer that draws nothing.
CRasterCommand* NullRenderer();

// Points every interface of the software set at its table entry (the null renderer where
// the entry is empty).
void BindSoftwarePrimitives();
// The interfaces a screen of 24 or 32 bits cannot draw go to the null renderer; the page
// switch and whole bitmaps stay bound.
void UnbindPrimitivesFor24Bit();
