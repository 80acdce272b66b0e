// The global primitive interfaces, the renderer table and the software binding.
#include "graphics/primitives.h"

CRasterCommand* g_RendererTable[kRendererCount] = {};

CRasterCommand* g_pRenderPage = nullptr;
CRasterCommand* g_pPixel = nullptr;
CRasterCommand* g_pFlatLine = nullptr;
CRasterCommand* g_pGouraudLine = nullptr;
CRasterCommand* g_pTile = nullptr;
CRasterCommand* g_pSprite = nullptr;
CRasterCommand* g_pParticleSprite = nullptr;
CRasterCommand* g_pImage = nullptr;
CRasterCommand* g_pBitmapImage = nullptr;
CRasterCommand* g_pPolyF = nullptr;
CRasterCommand* g_pPolyG = nullptr;
CRasterCommand* g_pPolyT = nullptr;
CRasterCommand* g_pPolyGT = nullptr;
CRasterCommand* g_pPolyFTrans = nullptr;
CRasterCommand* g_pPolyGTrans = nullptr;
CRasterCommand* g_pPolyTTrans = nullptr;
CRasterCommand* g_pPolyGTTrans = nullptr;
CRasterCommand* g_pPolyExtra = nullptr;

namespace {

struct Binding {
    CRasterCommand** interface;
    std::size_t entry;
    bool keptFor24Bit;
};

constexpr Binding kSoftwareSet[] = {
    {&g_pPixel, Renderer::kSoftPixel, false},
    {&g_pFlatLine, Renderer::kSoftLine, false},
    {&g_pGouraudLine, Renderer::kSoftGouraudLine, false},
    {&g_pTile, Renderer::kSoftTile, false},
    {&g_pSprite, Renderer::kSoftSprite, false},
    {&g_pParticleSprite, Renderer::kSoftSprite2, false},
    {&g_pPolyF, Renderer::kSoftFlatPoly, false},
    {&g_pPolyG, Renderer::kSoftGouraudPoly, false},
    {&g_pPolyT, Renderer::kSoftTexturedPolyIf, false},
    {&g_pPolyGT, Renderer::kSoftGouraudTexturedPolyIf, false},
    {&g_pPolyFTrans, Renderer::kSoftFlatPolyTrans, false},
    {&g_pPolyGTrans, Renderer::kSoftGouraudPolyTrans, false},
    {&g_pPolyTTrans, Renderer::kSoftTexturedPolyTrans, false},
    {&g_pPolyGTTrans, Renderer::kSoftGouraudTexturedPolyTrans, false},
    {&g_pPolyExtra, Renderer::kSoftPolyExtra, false},
    {&g_pRenderPage, Renderer::kSoftRenderPage, true},
    {&g_pImage, Renderer::kSoftImage, false},
    {&g_pBitmapImage, Renderer::kSoftBitmapImage, true},
};

} // namespace

CRasterCommand* NullRenderer() {
    static CRasterCommand nothing;
    return &nothing;
}

void BindSoftwarePrimitives() {
    for (const Binding& b : kSoftwareSet) {
        CRasterCommand* renderer = g_RendererTable[b.entry];
        *b.interface = renderer ? renderer : NullRenderer();
    }
}

void UnbindPrimitivesFor24Bit() {
    for (const Binding& b : kSoftwareSet) {
        if (!b.keptFor24Bit) *b.interface = NullRenderer();
    }
}
