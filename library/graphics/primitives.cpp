// The global primitive interfaces, the renderer table, the software binding, the raster
// command objects and the "Primitives" subsystem.
#include "graphics/primitives.h"

#include <new>

#include "graphics/d3d_renderers.h"
#include "graphics/offscreen_page.h"
#include "graphics/polygon_rasteriser.h"
#include "graphics/raster_drawables.h"
#include "graphics/raw_surface.h"
#include "graphics/soft_image.h"
#include "graphics/soft_lines.h"
#include "graphics/soft_sprites.h"

// Builds one object per renderer kind into a fixed table, then lets a display driver choose which
// of them the interface pointers reach. Control runs from _Initialise, which fills the table,
// through a binding function, which points the interfaces into it, to _Quit, which empties it and
// parks the interfaces on the null renderer. The table owns the renderers, while the interfaces
// only borrow them. A binding must therefore follow _Initialise, and the Direct3D binding relies
// on the software one having run first. Slots with no renderer stay null from the zero
// initialiser.
CRasterCommand* g_RendererTable[kRendererCount] = {};

// These pointers own nothing: each one, once bound, refers to a table entry or to the shared null
// renderer, so rebinding simply overwrites it and nothing is deleted through it.
CRenderPageSwitch* g_pRenderPage = nullptr;
CPixelRenderer* g_pPixel = nullptr;
CLineRenderer* g_pFlatLine = nullptr;
CLineRenderer* g_pGouraudLine = nullptr;
CTileRenderer* g_pTile = nullptr;
CSpriteRenderer* g_pSprite = nullptr;
CSpriteRenderer* g_pParticleSprite = nullptr;
CImageRenderer* g_pImage = nullptr;
CBitmapImageRenderer* g_pBitmapImage = nullptr;
CPolygon* g_pPolyF = nullptr;
CPolygon* g_pPolyG = nullptr;
CPolygon* g_pPolyT = nullptr;
CPolygon* g_pPolyGT = nullptr;
CPolygon* g_pPolyFTrans = nullptr;
CPolygon* g_pPolyGTrans = nullptr;
CPolygon* g_pPolyTTrans = nullptr;
CPolygon* g_pPolyGTTrans = nullptr;
CPolygon* g_pPolyExtra = nullptr;

// Unlike the interfaces above, these pointers own their objects. They are null before
// CreateRasterCommands, after DeleteRasterCommands and wherever an allocation failed, with no
// do-nothing object standing in.
CClipRectCommand* g_pClipRect = nullptr;
CDrawOffsetCommand* g_pDrawOffset = nullptr;
CSurfaceUpdateCommand* g_pSurfaceUpdateCommands[2] = {};
CCircleCommand* g_pCircleCommand = nullptr;
CFilledCircleCommand* g_pFilledCircleCommand = nullptr;

namespace {

// The entry's renderer when it is one of the interface's kind, else the null renderer.
template <class Interface> void Bind(Interface*& interface, std::size_t entry) {
    // The table holds base pointers, so the cast checks at run time that the object really
    // implements the wanted interface and adjusts the address to it. An empty slot gives null
    // here, just like an object of another kind.
    Interface* renderer = dynamic_cast<Interface*>(g_RendererTable[entry]);
    interface = renderer ? renderer : NullRenderer();
}

// Nothing else here names this object; constructing it during static initialisation is what passes
// the subsystem's name and numbers to the CSubSystemInit base.
CPrimitivesInit g_PrimitivesInit;

} // namespace

CNullRenderer* NullRenderer() {
    // Built on the first call and kept for the rest of the run, so its address can be handed out
    // repeatedly and must not be deleted.
    static CNullRenderer nothing;
    return &nothing;
}

// Covers all 18 interfaces, so whatever an earlier binding left behind is fully replaced.
void BindSoftwarePrimitives() {
    Bind(g_pPixel, Renderer::kSoftPixel);
    Bind(g_pTile, Renderer::kSoftTile);
    Bind(g_pPolyF, Renderer::kSoftFlatPoly);
    Bind(g_pPolyG, Renderer::kSoftGouraudPoly);
    Bind(g_pPolyFTrans, Renderer::kSoftFlatPolyTrans);
    Bind(g_pPolyGTrans, Renderer::kSoftGouraudPolyTrans);
    Bind(g_pFlatLine, Renderer::kSoftLine);
    Bind(g_pGouraudLine, Renderer::kSoftGouraudLine);
    Bind(g_pImage, Renderer::kSoftImage);
    Bind(g_pBitmapImage, Renderer::kSoftBitmapImage);
    // The plain and Gouraud textured interfaces take entries 17 and 19, not 16 and 18, which hold
    // objects of different classes.
    Bind(g_pPolyT, Renderer::kSoftTexturedPolyIf);
    Bind(g_pPolyGT, Renderer::kSoftGouraudTexturedPolyIf);
    Bind(g_pPolyTTrans, Renderer::kSoftTexturedPolyTrans);
    Bind(g_pPolyGTTrans, Renderer::kSoftGouraudTexturedPolyTrans);
    Bind(g_pPolyExtra, Renderer::kSoftPolyExtra);
    Bind(g_pSprite, Renderer::kSoftSprite);
    Bind(g_pParticleSprite, Renderer::kSoftSprite2);
    Bind(g_pRenderPage, Renderer::kSoftRenderPage);
}

// Rebinds 16 of the 18 interfaces. g_pBitmapImage and g_pPolyExtra are left alone, so they keep
// their software renderers, or stay null if the software binding has not run.
void BindDirect3DPrimitives() {
    Bind(g_pPixel, Renderer::kD3DPixel);
    Bind(g_pPolyF, Renderer::kD3DFlatPoly);
    Bind(g_pPolyFTrans, Renderer::kD3DFlatPoly);
    Bind(g_pPolyG, Renderer::kD3DGouraudPoly);
    Bind(g_pPolyGTrans, Renderer::kD3DGouraudPoly);
    Bind(g_pPolyT, Renderer::kD3DTexturedPoly);
    Bind(g_pPolyTTrans, Renderer::kD3DTexturedPoly);
    Bind(g_pPolyGT, Renderer::kD3DGouraudTexturedPoly);
    Bind(g_pPolyGTTrans, Renderer::kD3DGouraudTexturedPoly);
    Bind(g_pFlatLine, Renderer::kD3DLine);
    Bind(g_pGouraudLine, Renderer::kD3DLine);
    Bind(g_pSprite, Renderer::kD3DSprite);
    Bind(g_pParticleSprite, Renderer::kD3DSprite);
    Bind(g_pTile, Renderer::kD3DTile);
    Bind(g_pRenderPage, Renderer::kD3DRenderPage);
    Bind(g_pImage, Renderer::kD3DImage);
}

void UnbindPrimitivesFor24Bit() {
    CNullRenderer* nothing = NullRenderer();
    // The page switch and whole bitmaps stay as they are.
    g_pPixel = nothing;
    g_pTile = nothing;
    // The chains group pointers of one type: the null renderer converts to CPolygon* once and that
    // value passes along. A line or sprite pointer could not join, since a CPolygon* does not
    // convert to its type.
    g_pPolyF = g_pPolyG = g_pPolyT = g_pPolyGT = nothing;
    g_pPolyFTrans = g_pPolyGTrans = g_pPolyTTrans = g_pPolyGTTrans = nothing;
    g_pPolyExtra = nothing;
    g_pFlatLine = g_pGouraudLine = nothing;
    g_pImage = nothing;
    g_pSprite = g_pParticleSprite = nothing;
}

// Overwrites the pointers without looking at them, so a repeated call needs DeleteRasterCommands
// in between. A failed allocation leaves null and does not change the result.
std::int32_t CreateRasterCommands() {
    // The loop variable is a reference to the array slot; a plain copy would lose the new pointer.
    for (CSurfaceUpdateCommand*& command : g_pSurfaceUpdateCommands)
        command = new (std::nothrow) CSurfaceUpdateCommand;
    g_pCircleCommand = new (std::nothrow) CCircleCommand;
    g_pFilledCircleCommand = new (std::nothrow) CFilledCircleCommand;
    g_pClipRect = new (std::nothrow) CClipRectCommand;
    g_pDrawOffset = new (std::nothrow) CDrawOffsetCommand;
    return 1;
}

// Deleting null does nothing, so commands that were never obtained need no test, and resetting
// each pointer lets a second call pass harmlessly.
std::int32_t DeleteRasterCommands() {
    for (CSurfaceUpdateCommand*& command : g_pSurfaceUpdateCommands) {
        delete command;
        command = nullptr;
    }
    delete g_pCircleCommand;
    delete g_pFilledCircleCommand;
    g_pCircleCommand = nullptr;
    g_pFilledCircleCommand = nullptr;
    delete g_pClipRect;
    delete g_pDrawOffset;
    g_pClipRect = nullptr;
    g_pDrawOffset = nullptr;
    return 1;
}

// Takes the size from the surface's effective extent: an effective 640 by 480 gives x 0, y 0,
// width 640, height 480. Every field written here is overwritten, so the caller need not clear
// them.
std::int32_t GetSurfaceRect(RectRecord& rect, const CRawSurface& surface) {
    rect.width = surface.effective.width;
    rect.height = surface.effective.height;
    rect.x = 0;
    rect.y = 0;
    rect.word = 0;
    return 0;
}

int CPrimitivesInit::_Initialise(COutputStream&, COptionStore&) {
    // This result is always 1, so running out of memory here or below is not reported; a renderer
    // that could not be made leaves a null slot, which Bind later turns into the null renderer.
    const std::int32_t result = CreateRasterCommands();
    CRasterCommand** table = g_RendererTable;
    table[Renderer::kSoftPixel] = new (std::nothrow) CSoftPixel;
    table[Renderer::kSoftLine] = new (std::nothrow) CSoftLine;
    table[Renderer::kSoftGouraudLine] = new (std::nothrow) CSoftGouraudLine;
    table[Renderer::kSoftTile] = new (std::nothrow) CSoftTile;
    table[Renderer::kSoftScaledSprite] = new (std::nothrow) CSoftScaledSprite;
    table[Renderer::kSoftSprite] = new (std::nothrow) CSoftSprite;
    table[Renderer::kSoftSprite2] = new (std::nothrow) CSoftSprite2;
    table[Renderer::kSoftFlatPoly] = new (std::nothrow) CSoftFlatPoly;
    table[Renderer::kSoftGouraudPoly] = new (std::nothrow) CSoftGouraudPoly;
    table[Renderer::kSoftTexturedPoly] = new (std::nothrow) CSoftTexturedPoly;
    table[Renderer::kSoftTexturedPolyIf] = new (std::nothrow) CSoftTexturedPolyIf;
    table[Renderer::kSoftGouraudTexturedPoly] = new (std::nothrow) CSoftGouraudTexturedPoly;
    table[Renderer::kSoftGouraudTexturedPolyIf] = new (std::nothrow) CSoftGouraudTexturedPolyIf;
    table[Renderer::kSoftFlatPolyTrans] = new (std::nothrow) CSoftFlatPolyTrans;
    table[Renderer::kSoftGouraudPolyTrans] = new (std::nothrow) CSoftGouraudPolyTrans;
    table[Renderer::kSoftTexturedPolyTrans] = new (std::nothrow) CSoftTexturedPolyTrans;
    table[Renderer::kSoftGouraudTexturedPolyTrans] =
        new (std::nothrow) CSoftGouraudTexturedPolyTrans;
    // The extra textured renderer: bound, but nothing draws through it.
    table[Renderer::kSoftPolyExtra] = new (std::nothrow) CSoftTexturedPoly;
    table[Renderer::kSoftRenderPage] = new (std::nothrow) CSoftRenderPage;
    table[Renderer::kSoftImage] = new (std::nothrow) CSoftImage;
    table[Renderer::kSoftBitmapImage] = new (std::nothrow) CSoftBitmapImage;
    table[Renderer::kD3DPixel] = new (std::nothrow) CD3DPixel;
    table[Renderer::kD3DLine] = new (std::nothrow) CD3DLine;
    table[Renderer::kD3DFlatPoly] = new (std::nothrow) CD3DFlatPoly;
    table[Renderer::kD3DGouraudPoly] = new (std::nothrow) CD3DGouraudPoly;
    table[Renderer::kD3DTexturedPoly] = new (std::nothrow) CD3DTexturedPoly;
    table[Renderer::kD3DGouraudTexturedPoly] = new (std::nothrow) CD3DGouraudTexturedPoly;
    table[Renderer::kD3DTile] = new (std::nothrow) CD3DTile;
    table[Renderer::kD3DSprite] = new (std::nothrow) CD3DSprite;
    table[Renderer::kD3DRenderPage] = new (std::nothrow) CD3DRenderPage;
    table[Renderer::kD3DImage] = new (std::nothrow) CD3DImage;
    // Entry 41, the Direct3D list-frame drawable, is never bound and stays empty.
    table[Renderer::kTexturedPolyAlias] = table[Renderer::kSoftTexturedPolyIf];
    // Both aliases must be copied after entries 17 and 19 are filled, or they would hold null.
    // They share the pointer, so _Quit has to skip them when deleting.
    table[Renderer::kGouraudTexturedPolyAlias] = table[Renderer::kSoftGouraudTexturedPolyIf];
    return result;
}

int CPrimitivesInit::_Quit(COutputStream&) {
    for (std::size_t i = 0; i < kRendererCount; ++i) {
        // Entry 17 is deleted and nulled long before the loop reaches 34, but 34 still holds the
        // old address; deleting it too would free the same object twice. The same goes for 19 and
        // 35.
        const bool alias =
            i == Renderer::kTexturedPolyAlias || i == Renderer::kGouraudTexturedPolyAlias;
        if (!alias) delete g_RendererTable[i];
        g_RendererTable[i] = nullptr;
    }
    // Whatever still draws after this (a late repaint) reaches the renderer that draws
    // nothing rather than a deleted one.
    UnbindPrimitivesFor24Bit();
    // The 24-bit unbinding leaves these two pointing at renderers the loop has just deleted, so
    // they are redirected separately.
    g_pRenderPage = NullRenderer();
    g_pBitmapImage = NullRenderer();
    DeleteRasterCommands();
    return 1;
}
