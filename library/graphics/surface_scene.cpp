// A surface's brightness level with its bracket, the two operations that finish a 3D scene
// before the 2D layer is drawn, and the display's per-frame screen clear.
#include "graphics/graphics_device.h"
#include "graphics/primitives.h"
#include "graphics/raw_surface.h"
#include "graphics/screen_surface.h"
#include "graphics/span_buffer.h"

std::int32_t ScreenClearFlag = 1;

// ---- the brightness level -------------------------------------------------------------------

void CRawSurface::BeginBrightness() {
    if (m_brightnessBrackets++ == 0) m_bracketedBrightness = brightness;
}

void CRawSurface::EndBrightness() {
    if (m_brightnessBrackets == 0 || --m_brightnessBrackets > 0) return;
    // Forced: the level in between may have been stored without being shown, or the palette
    // changed meanwhile; either way the display is made to show the kept level.
    SetBrightness(m_bracketedBrightness, 1);
}

// ---- the end of the scene -------------------------------------------------------------------

void CRawSurface::EndSceneSpans() {
    CSpanBuffer* buffer = CSpanBuffer::Open();
    if (buffer == nullptr || buffer != SpanBuffer()) return;
    // Drawn with this surface's tables, as the frame's end would draw them.
    PublishColourTables();
    buffer->Flush();
}

void CRawSurface::EndSceneBuffers() {
    CDriverLock driver;
    if (driver) driver->EndFrame();
}

// ---- the display's per-frame clear ----------------------------------------------------------

void ClearScreenForFrame(CSize view) {
    if (!ScreenClearFlag || g_pTile == nullptr || view.width <= 0 || view.height <= 0) return;
    // Direct3D clears its render target itself, at its frame's start.
    if (g_pGraphicsDevice && g_pGraphicsDevice->IsDirect3D() && !g_pGraphicsDevice->Is2DMode())
        return;
    TileCommand whole;
    whole.width = view.width;
    whole.height = view.height;
    g_pTile->DrawTile(whole);
}
