// The device's surface class, the screen surface, the copy of a surface's dirty rectangles to
// the screen, and the operations on the current drawing surface.
#include <functional>

#include "graphics/screen_surface.h"

#include <cstring>

#include "graphics/graphics_device.h"

// Moves a surface's changed rectangles to the display and draws on whichever surface is current. A
// surface whose parent is not the given screen only marks its area on that parent, while one
// directly under the screen is blitted and then has its back buffer restored over the same
// rectangles. MakeCurrent sets the global pointer that the free functions at the end work on, and
// they do nothing while it is null. SetDC has to supply a device context before a copy can reach
// the window.
CRawSurface* g_pDrawSurface = nullptr;

CScreenSurface::CScreenSurface() {
    // The screen's context holds the window device context to draw on; the surface owns it.
    context = new CDriverContext;
}

// The context is deleted only while g_pScreenSurface still points here, so that pointer must not
// be cleared before the screen surface is destroyed.
CScreenSurface::~CScreenSurface() {
    if (parent == nullptr && g_pScreenSurface == this) {
        delete context;
        context = nullptr;
    }
}

void CScreenSurface::Flush() {
    plat::GdiFlush();
}

void CScreenSurface::MakeCurrent() {
    g_pDrawSurface = this;
}

void CScreenSurface::Show() {
    if (g_pGraphicsDevice) g_pGraphicsDevice->Show(*this);
}

void CScreenSurface::SetDC(plat::HDC dc) {
    if (context) context->dc = dc;
}

void CRawSurface::CopyToScreen(CScreenSurface& screen) {
    if (parent != screen.Handle()) {
        CRawSurface* p = Parent();
        if (p == nullptr || forwardUpdates) return;
        const CRect whole(effective.width, effective.height, effective.x, effective.y);
        // A full refresh is passed on once, even when the surface is not shown; otherwise the
        // parent is marked only if something here is dirty.
        if (fullRefresh) {
            p->UpdateRect(whole);
            fullRefresh = 0;
        } else if (shown && dirty.MarkedArea() != 0) {
            p->UpdateRect(whole);
        }
        return;
    }
    if (bitmap == nullptr) return;
    // The two locks in one order, the lower address first: a surface and the screen trade
    // places when pages flip, and one pair taken in both orders could deadlock.
    const bool mineFirst = std::less<const void*>()(this, &screen);
    // The two conditional expressions mirror each other, so each surface is locked exactly once
    // whichever address is lower.
    CLockGuard first(mineFirst ? static_cast<CLockable&>(*this) : screen);
    CLockGuard second(mineFirst ? static_cast<CLockable&>(screen) : *this);
    CDriverContext* target = screen.context;
    if (g_pGraphicsDevice == nullptr || g_pGraphicsDevice->Is2DMode()) {
        CDriverLock driver;
        if (driver) {
            driver->RealizePalette(target);
            // This has to come before BuildRects, since the rectangles to blit are made from the
            // marks as they stand then.
            if (screenExclusion.width > 0 && screenExclusion.height > 0) {
                dirty.MarkRectWith(screenExclusion, 0);
            }
            for (std::int32_t i = 0; i < dirty.BuildRects(); ++i) {
                // Only the destination is shifted; the source position stays in the surface's own
                // coordinates.
                const CRect r = dirty.GetRect(i);
                std::int32_t x = r.x + displayOffset.x;
                std::int32_t y = r.y + displayOffset.y;
                if (!g_DisplayDibActive) {
                    x += windowOrigin.x;
                    y += windowOrigin.y;
                }
                if (zoom == 1) {
                    driver->BlitSplit(target,
                                      CRect(r.width, r.height, static_cast<std::int16_t>(x),
                                            static_cast<std::int16_t>(y)),
                                      context, CPoint(r.x, r.y), lines);
                } else {
                    // Zoom scales the shifted position as well as the size: at zoom 2, a 30 by 20
                    // rectangle whose shifted position is (14, 5) lands at (28, 10) as 60 by 40.
                    const std::int32_t z = zoom;
                    driver->StretchBlitSplit(target,
                                             CRect(static_cast<std::int16_t>(z * r.width),
                                                   static_cast<std::int16_t>(z * r.height),
                                                   static_cast<std::int16_t>(z * x),
                                                   static_cast<std::int16_t>(z * y)),
                                             context, r, lines);
                }
            }
        }
    }
    // GDI may batch its calls, so they are completed before the restore below overwrites the
    // pixels they read.
    Flush();
    if (HasBackBuffer()) {
        // Applied after the blit, so this area is still shown but keeps its pixels when the
        // background is restored.
        if (backExclusion.width > 0 && backExclusion.height > 0) {
            dirty.MarkRectWith(backExclusion, 0);
        }
        LockPixels(0);
        // Built again because the exclusion may have changed the marks since the blit.
        const std::int32_t count = dirty.BuildRects();
        for (std::int32_t i = 0; i < count; ++i)
            back.RestoreRect(dirty.GetRect(i), lines, lines.bytesPerPixel);
        UnlockPixels(0);
    }
}

// ---- the current drawing surface -----------------------------------------------------------

void SetDrawOffset(const CPoint* point) {
    if (g_pDrawSurface && point) g_pDrawSurface->SetDrawOffset(*point);
}

void CopyRectLines(const RectLinesRecord& record) {
    CRawSurface* s = g_pDrawSurface;
    if (s == nullptr || RasterRows == nullptr || RasterBackRows == nullptr) return;
    const std::int32_t bytes = s->lines.bytesPerPixel;
    if (record.width <= 0 || record.height <= 0 || bytes == 0) return;
    // Only rows that lie inside both the surface and its back buffer are copied.
    const std::int32_t width = s->effective.width, height = s->effective.height;
    // A column overrun drops the whole copy: on a surface 640 wide, sourceX 600 with width 50 ends
    // at 650 and nothing is copied.
    if (record.sourceX < 0 || record.targetX < 0 || record.sourceX + record.width > width ||
        record.targetX + record.width > s->back.allocatedWidth) {
        return;
    }
    for (std::int32_t i = 0; i < record.height; ++i) {
        const std::int32_t from = record.sourceY + i, to = record.targetY + i;
        // Rows are skipped one by one: with sourceY -2, targetY 0 and height 10, target rows 0 and
        // 1 stay untouched and rows 2 to 9 receive source rows 0 to 7.
        if (from < 0 || to < 0 || from >= height || to >= height || to >= s->back.allocatedHeight) {
            continue;
        }
        std::memcpy(RasterBackRows[to] + record.targetX * bytes,
                    RasterRows[from] + record.sourceX * bytes, std::size_t(record.width) * bytes);
    }
}

void FillRect16(const FillRect16Record& record) {
    CRawSurface* s = g_pDrawSurface;
    if (s == nullptr || RasterDeepRows == nullptr || record.width <= 0 || record.height <= 0)
        return;
    const std::int32_t x0 = record.x + s->drawOffset.x;
    const std::int32_t y0 = record.y + s->drawOffset.y;
    for (std::int32_t y = y0; y < y0 + record.height; ++y) {
        // Clipping is per row and per pixel, against both the 16-bit buffer and the surface's
        // effective size, so a partly outside rectangle still fills its visible part.
        if (y < 0 || y >= s->deep.allocatedHeight || y >= s->effective.height) continue;
        for (std::int32_t x = x0; x < x0 + record.width; ++x) {
            if (x < 0 || x >= s->deep.allocatedWidth || x >= s->effective.width) continue;
            std::memcpy(RasterDeepRows[y] + 2 * x, &record.colour, 2);
        }
    }
}

void ClearDisplay() {
    // No pixels are written here; only the dirty map changes.
    if (g_pDrawSurface) g_pDrawSurface->dirty.UseAlternateMark();
}
