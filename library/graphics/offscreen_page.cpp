// The off-screen drawing page and its software switch.
#include "graphics/offscreen_page.h"

#include "core/memory_broker.h"
#include "graphics/graphics_device.h"
#include "graphics/raw_surface.h"
#include "graphics/screen_surface.h"
#include "graphics/span_buffer.h"

// Redirects drawing from the current surface into an off-screen page and back. BeginPage saves the
// surface it leaves and that surface's flush flag in the page, and EndPage restores both from
// there, so the calls must come in pairs. Hold locks the page's handle once for the whole span
// between them.
void* COffscreenPage::operator new(std::size_t size) {
    return MemNew(size);
}

void COffscreenPage::operator delete(void* pointer) {
    MemDelete(pointer);
}

COffscreenPage::COffscreenPage() {
    if (g_pGraphicsDevice) surface = g_pGraphicsDevice->CreateSurface({kSide, kSide}, nullptr);
}

COffscreenPage::~COffscreenPage() {
    if (surface && g_pGraphicsDevice) g_pGraphicsDevice->DeleteSurface(surface);
}

CRawSurface* COffscreenPage::Hold() {
    // EndPage calls Hold as well and finds address set, so the handle is not locked twice. The
    // surface must not be null; both callers test that first.
    if (address == nullptr) {
        surface->Lock();
        address = CRawSurface::FromHandle(surface);
    }
    return address;
}

void CSoftRenderPage::BeginPage(COffscreenPage* page) {
    CRawSurface* current = g_pDrawSurface;
    // Beginning an active page again would make it its own previous surface, and the screen
    // could not be reached again.
    if (page == nullptr || page->surface == nullptr || page->active || current == nullptr) return;
    CRawSurface* target = page->Hold();
    if (CSpanBuffer* spans = current->SpanBuffer()) {
        // Cleared before EndFrame below, so that the frame ends without flushing its deferred
        // spans. EndPage puts the saved value back before the next BeginFrame.
        page->savedFlush = spans->flushFlag;
        spans->flushFlag = 0;
    }
    current->EndFrame();
    // The driver lock lasts just for this if statement and is released before the surfaces change
    // over.
    if (CDriverLock driver; driver) driver->SelectPageRasterBank();
    target->ShareColourTables(current);
    page->previous = current;
    current->UnlockPixels(0);
    target->LockPixels(1);
    target->BeginFrame();
    page->active = 1;
}

void CSoftRenderPage::EndPage(COffscreenPage* page) {
    if (page == nullptr || page->surface == nullptr || !page->active) return;
    CRawSurface* target = page->Hold();
    target->EndFrame();
    target->UnlockPixels(1);
    CRawSurface* previous = page->previous;
    if (previous) previous->LockPixels(0);
    page->surface->Unlock();
    page->address = nullptr;
    page->active = 0;
    if (CDriverLock driver; driver) driver->RestoreScreenRasterBank();
    if (previous) {
        if (CSpanBuffer* spans = previous->SpanBuffer()) spans->flushFlag = page->savedFlush;
        previous->BeginFrame();
    }
}
