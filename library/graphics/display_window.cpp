// Surface windows and display windows: their surface over the window's life, showing it on
// Flush, palettes, driver switches, activation and desktop changes.
#include "graphics/display_window.h"

#include <algorithm>
#include <cstring>

#include "core/output_stream.h"
#include "core/resource.h"
#include "core/resource_manager.h"
#include "graphics/dispdib_driver.h"
#include "graphics/gdi_driver.h"
#include "graphics/graphics_device.h"
#include "graphics/pointer.h"
#include "graphics/screen_surface.h"
#include "plat/gdi.h"
#include "plat/user.h"

namespace {

// Gives a window a drawing surface and brings it to the screen. Enter creates the surface below
// its parent's or the screen's, Relayout and UpdateOrigin keep its size and place, and Leave
// deletes it. Paint messages only enlarge dirtyRect; Flush draws the contents, hands that area to
// the surface in surface pixels, adds the pointer and shows the result. The current driver type
// decides who owns the Windows window and how activation is handled, so it is asked for anew in
// each such place.
bool IsEmpty(const CRect& r) {
    return r.width == 0 && r.height == 0 && r.x == 0 && r.y == 0;
}

// Narrows without a range check, so a value outside -32768 to 32767 would come out as a different
// number.
std::int16_t S16(std::int32_t v) {
    return static_cast<std::int16_t>(v);
}

// Before a device exists the plain windowed type is assumed, so callers need no null test of their
// own.
std::int32_t DriverTypeNow() {
    return g_pGraphicsDevice ? g_pGraphicsDevice->type : DriverType::kCds;
}

// The full-screen types whose window belongs to the driver.
bool DriverOwnsWindow(std::int32_t type) {
    return type == DriverType::kDirectDrawFull640 || type == DriverType::kDirectDrawFull320 ||
           type == DriverType::kDirect3DFull640 || type == DriverType::kDirect3DFull320;
}

// The flag stands in for a run-time type check: a window may carry kWinSurface only if it really
// is a CSurfaceWindow, since the cast is unchecked.
CSurfaceWindow* SurfaceWindowOf(CMEM* handle) {
    CBaseWindow* w = CBaseWindow::FromHandle(handle);
    return w && (w->GetFlags() & kWinSurface) ? static_cast<CSurfaceWindow*>(w) : nullptr;
}

} // namespace

// ---- CSurfaceWindow -------------------------------------------------------------------------

int CSurfaceWindow::SetScreenExclusion(const CRect& rect) {
    CRawSurface* s = Surface();
    if (s == nullptr) return 0;
    s->SetScreenExclusion(rect);
    return 1;
}

int CSurfaceWindow::SetBackExclusion(const CRect& rect) {
    CRawSurface* s = Surface();
    if (s == nullptr) return 0;
    s->SetBackExclusion(rect);
    return 1;
}

void CSurfaceWindow::ApplyZoom(std::int32_t oldZoom) {
    CWindow::ApplyZoom(oldZoom);
    // A child's surface keeps its own zoom value, because zoom is applied at the top-level
    // surface; SurfaceSize likewise ignores it for children.
    if (parent == nullptr) {
        if (CRawSurface* s = Surface()) s->zoom = static_cast<std::int16_t>(zoom);
    }
}

void CSurfaceWindow::RequestFullRefresh() {
    CRawSurface* s = Surface();
    // Has an effect in child windows only; a top-level window ignores the request.
    if (parent != nullptr && s != nullptr) s->fullRefresh = 1;
}

void CSurfaceWindow::ClearSurfaceLines() {
    if (CRawSurface* s = Surface()) s->ClearLines();
}

void CSurfaceWindow::SurfaceSetValue(std::uint32_t value) {
    if (CRawSurface* s = Surface()) *s->GetState() = value;
}

std::uint32_t CSurfaceWindow::SurfaceQuery() {
    CRawSurface* s = Surface();
    // Without a surface the answer is 0, which cannot be told from a state that is 0.
    return s ? *s->GetState() : 0;
}

void CSurfaceWindow::SetSurfaceFlag(std::int32_t value) {
    // BeforeFlush reads this flag to decide whether the window and its children are drawn. It is
    // kept even when there is no surface to take the value.
    contentFlag = value;
    RequestFullRefresh();
    if (CRawSurface* s = Surface()) s->mirrored = value;
}

// ---- CDisplayWindow: life -------------------------------------------------------------------

CDisplayWindow::~CDisplayWindow() {
    // Done here because once the base destructors run, virtual calls no longer reach this class's
    // Leave and DestroyOSWindow.
    if (IsOpen()) Close();
}

void CDisplayWindow::InitSurfaceWindow(const CRect& rect, CMEM* parentWindow,
                                       const char* windowTitle, ResourceId id) {
    Init(rect, parentWindow, windowTitle);
    // A child that names no palette takes its parent's. The cast relies on every surface window
    // used as a parent being a CDisplayWindow.
    if (parentWindow && id == 0) {
        if (CSurfaceWindow* p = SurfaceWindowOf(parentWindow))
            id = static_cast<CDisplayWindow*>(p)->palette;
    }
    // A top-level window that has a palette keeps it unless it is given another.
    if (parentWindow == nullptr && palette != 0 && id == 0) return;
    SetPalette(id);
}

void CDisplayWindow::CreateOSWindow(CPoint point) {
    const std::int32_t type = DriverTypeNow();
    if ((parent == nullptr || (GetFlags() & kWinChild)) && DriverOwnsWindow(type)) {
        // The driver's window shows the screen: the window binds itself to it.
        parent = nullptr;
        clientOrigin = point;
        g_pGraphicsDevice->SetMainWindow(m_self);
        {
            // The lock covers just the reading of the driver's window and is released before the
            // steps below run.
            CDriverLock driver;
            if (driver) hwnd = static_cast<CWinDriver*>(driver.get())->windowWord;
        }
        // No window is created here, so the steps of opening are called directly. Enter must come
        // before Relayout, which resizes and moves the surface that Enter makes.
        Activate();
        OnActivated();
        Enter();
        OnCreated();
        Relayout();
        OnSizeChanged();
        return;
    }
    CWindow::CreateOSWindow(point);
}

void CDisplayWindow::DestroyOSWindow() {
    if (hwnd == nullptr) return;
    if (DriverOwnsWindow(DriverTypeNow())) {
        // The window is the driver's: it stays, without this object (its messages stay with
        // whoever else they go to).
        if (plat::GetWindowLongPtrA(hwnd, plat::GWLP_USERDATA) ==
            reinterpret_cast<plat::LONG_PTR>(m_self)) {
            plat::SetWindowLongPtrA(hwnd, plat::GWLP_USERDATA, 0);
        }
        hwnd = nullptr;
        return;
    }
    plat::DestroyWindow(hwnd);
}

// The view rectangle counts if there is one, else the whole window. At the top level the size is
// divided by the zoom: 640 x 480 at zoom 2 needs a surface of 320 x 240, and a remainder is
// dropped.
CSize CDisplayWindow::SurfaceSize() const {
    std::int32_t w = IsEmpty(viewRect) ? width : viewRect.width;
    std::int32_t h = IsEmpty(viewRect) ? height : viewRect.height;
    if (parent == nullptr && zoom > 1) {
        w /= zoom;
        h /= zoom;
    }
    return CSize{S16(w), S16(h)};
}

CPoint CDisplayWindow::SurfacePosition() const {
    // A child's surface lies in its parent's at the child's place in the parent's client area.
    return CPoint(S16(clientOrigin.x + viewRect.x), S16(clientOrigin.y + viewRect.y));
}

void CDisplayWindow::Enter() {
    CBaseWindow::Enter();
    // Without a device or screen surface the window is entered but has no surface, which is why
    // the other methods test Surface() first.
    if (g_pGraphicsDevice == nullptr || g_pScreenSurface == nullptr) return;
    CMEM* parentSurface = g_pScreenSurface->Handle();
    if (parent != nullptr) {
        // A child's surface hangs below its parent's, so the parent must have been entered first;
        // otherwise the child stays without one.
        CSurfaceWindow* p = SurfaceWindowOf(parent);
        parentSurface = p ? p->surface : nullptr;
        if (parentSurface == nullptr) return;
    }
    surface = g_pGraphicsDevice->CreateSurface(SurfaceSize(), parentSurface);
    CRawSurface* s = Surface();
    if (parent == nullptr) {
        s->zoom = static_cast<std::int16_t>(zoom);
    } else {
        s->Move(SurfacePosition());
    }
    // A real child window keeps its area out of its parent's copy to the screen.
    if ((GetFlags() & kWinChild) && hwnd && nativeParent &&
        (static_cast<plat::DWORD>(plat::GetWindowLongPtrA(hwnd, plat::GWL_STYLE)) &
         plat::WS_CHILD)) {
        if (CSurfaceWindow* p = SurfaceWindowOf(nativeParent)) {
            // The parent's exclusion is in its surface pixels, while clientOrigin is in window
            // pixels: an origin of 100 at zoom 2 becomes 50. A zoom of 0 counts as 1 to keep the
            // division valid.
            const std::int32_t pz = p->zoom > 0 ? p->zoom : 1;
            const CSize size = SurfaceSize();
            p->SetScreenExclusion(
                CRect(size.width, size.height, S16(clientOrigin.x / pz), S16(clientOrigin.y / pz)));
        }
    }
}

void CDisplayWindow::Leave() {
    if (surface && g_pGraphicsDevice) g_pGraphicsDevice->DeleteSurface(surface);
    // Cleared whether or not a device was there to delete the surface, so a second Leave deletes
    // nothing.
    surface = nullptr;
    if ((GetFlags() & kWinChild) && nativeParent) {
        // Sets the parent's exclusion back to an empty rectangle, undoing what Enter set for a
        // real child window.
        if (CSurfaceWindow* p = SurfaceWindowOf(nativeParent)) p->SetScreenExclusion(CRect());
    }
    CBaseWindow::Leave();
}

void CDisplayWindow::Relayout() {
    CBaseWindow::Relayout();
    CRawSurface* s = Surface();
    if (s == nullptr) return;
    // Only a new size makes a new bitmap, so the picture survives relayouts of the same size.
    const CSize size = SurfaceSize();
    if (!(CSize{s->requested.width, s->requested.height} == size)) s->Resize(size);
    if (parent != nullptr) s->Move(SurfacePosition());
}

void CDisplayWindow::UpdateOrigin() {
    CBaseWindow::UpdateOrigin();
    // A window with a Windows window of its own is shown through its own client area, whose
    // origin is its surface's; a child's surface follows its place in the parent.
    if (CRawSurface* s = Surface(); s && parent != nullptr) s->Move(SurfacePosition());
}

void CDisplayWindow::SetPlacement(const CRect& rect) {
    if (parent == nullptr && g_pGraphicsDevice && g_pGraphicsDevice->IsFullScreen()) {
        // In full screen a top-level window keeps the size asked for but is pinned to the corner,
        // whatever position is given.
        CWindow::SetPlacement(CRect(rect.width, rect.height, 0, 0));
        return;
    }
    CWindow::SetPlacement(rect);
}

void CDisplayWindow::ApplyZoom(std::int32_t oldZoom) {
    if (parent == nullptr && g_pGraphicsDevice && g_pGraphicsDevice->IsFullScreen()) {
        // CWindow's part is passed over in full screen, so size and surface zoom are adjusted
        // here. Dividing first keeps whole surface pixels: a width of 640 going from zoom 2 to 3
        // becomes 320 * 3 = 960.
        if (oldZoom > 0) {
            width = S16(width / oldZoom * zoom);
            height = S16(height / oldZoom * zoom);
        }
        if (CRawSurface* s = Surface()) s->zoom = static_cast<std::int16_t>(zoom);
        CBaseWindow::ApplyZoom(oldZoom);
    } else if (hwnd != nullptr) {
        CSurfaceWindow::ApplyZoom(oldZoom);
    } else {
        CBaseWindow::ApplyZoom(oldZoom);
    }
}

void CDisplayWindow::RebindToDriver() {
    // Creating, moving and destroying windows sends messages at once. While this is set,
    // HandleMessage does not act on activation and display changes in the middle of the switch.
    detached = 1;
    const std::int32_t type = DriverTypeNow();
    if (type == DriverType::kCds || type == DriverType::kModeX) {
        // Coming from a driver that owned the window, this object has none, so it gets a Windows
        // window of its own.
        if (parent == nullptr && hwnd == nullptr) CWindow::CreateOSWindow(clientOrigin);
        if (type == DriverType::kModeX) MoveTo(CPoint(0, 0));
    } else if (DriverOwnsWindow(type)) {
        MoveTo(CPoint(0, 0));
        // The driver type is already the new one, so DestroyOSWindow would take this window for
        // the driver's and merely let go of it. It is therefore destroyed directly.
        if (parent == nullptr && hwnd != nullptr) plat::DestroyWindow(hwnd);
    }
    detached = 0;
}

// ---- CDisplayWindow: showing ----------------------------------------------------------------

void CDisplayWindow::FlushRect(const CRect& rect) {
    CRawSurface* s = Surface();
    if (s == nullptr) return;
    CLockGuard guard(*s);
    s->UpdateRect(rect);
}

void CDisplayWindow::BeforeFlush() {
    CRawSurface* s = Surface();
    if (s == nullptr) return;
    // The lock goes around the frame here, in Flush and in Fill, and the two are undone in reverse
    // order.
    s->LockPixels(0);
    s->BeginFrame();
    // A clear flag also skips the children, and through the recursion everything below them.
    if (IsOpen() && contentFlag) {
        DrawMovieFrame(CRect());
        ForEachSurfaceChild([](CSurfaceWindow& child) { child.BeforeFlush(); });
    }
    s->EndFrame();
    s->UnlockPixels(0);
}

void CDisplayWindow::AfterFlush() {
    CRawSurface* s = Surface();
    if (!IsOpen() || s == nullptr || g_pScreenSurface == nullptr) return;
    plat::HDC dc = nullptr;
    if (hwnd) {
        // The screen surface draws through this DC until it is taken away again, and stays locked
        // for that time.
        dc = plat::GetDC(hwnd);
        g_pScreenSurface->Lock();
        g_pScreenSurface->SetDC(dc);
    }
    // The children are shown before the surface they lie in, down the whole tree.
    ForEachSurfaceChild([](CSurfaceWindow& child) { child.AfterFlush(); });
    s->Show();
    if (hwnd) {
        // Taken back before the release, so that the screen surface does not keep a DC that is no
        // longer valid.
        g_pScreenSurface->SetDC(nullptr);
        plat::ReleaseDC(hwnd, dc);
        g_pScreenSurface->Unlock();
    }
}

void CDisplayWindow::Flush(const CPoint*) {
    // Held to the end, so dirtyRect is read and cleared under the same lock.
    CLockGuard guard(*this);
    if (!IsOpen()) return;
    CRawSurface* s = Surface();
    BeforeFlush();
    if (s && !IsEmpty(dirtyRect)) {
        std::int32_t x0 = dirtyRect.x, y0 = dirtyRect.y;
        std::int32_t x1 = x0 + dirtyRect.width, y1 = y0 + dirtyRect.height;
        if (!IsEmpty(viewRect)) {
            x0 = std::max<std::int32_t>(x0, viewRect.x);
            y0 = std::max<std::int32_t>(y0, viewRect.y);
            x1 = std::min<std::int32_t>(x1, viewRect.x + viewRect.width);
            y1 = std::min<std::int32_t>(y1, viewRect.y + viewRect.height);
            // An area wholly outside the view collapses to zero size instead of getting a negative
            // one.
            if (x1 < x0 || y1 < y0) x1 = x0, y1 = y0;
            // The surface begins at the view's corner, so the coordinates are made relative to it.
            x0 -= viewRect.x;
            x1 -= viewRect.x;
            y0 -= viewRect.y;
            y1 -= viewRect.y;
        }
        // Window pixels to surface pixels: the zoomed area covers whole surface pixels.
        const std::int32_t z = parent == nullptr && zoom > 1 ? zoom : 1;
        // The start is rounded down and the end up. At zoom 2, window pixels 5 to 12 give start 2
        // and end 6, so a width of 4 surface pixels covers window pixels 4 to 12.
        FlushRect(CRect(S16((x1 + z - 1) / z - x0 / z), S16((y1 + z - 1) / z - y0 / z), S16(x0 / z),
                        S16(y0 / z)));
    }
    if (s) {
        s->LockPixels(0);
        s->BeginFrame();
        // Drawn after the window's contents, so it lies on top of them, and before AfterFlush, so
        // it is part of what is shown.
        if (g_pPointer) g_pPointer->Draw(*this);
        s->EndFrame();
        s->UnlockPixels(0);
    }
    AfterFlush();
    // Cleared even when there is no surface, so paint areas do not pile up.
    dirtyRect = CRect();
}

void CDisplayWindow::Fill(std::uint32_t colour) {
    CRawSurface* s = Surface();
    if (!IsOpen() || s == nullptr) return;
    s->LockPixels(0);
    s->BeginFrame();
    ClearDisplay();
    const std::int32_t w = s->effective.width, h = s->effective.height;
    const std::int32_t bytes = s->lines.bytesPerPixel;
    std::uint8_t value[4] = {};
    // In 16-bit mode the colour is an index of 15 bits into the table of working pixels; in the
    // others its bytes are the pixel. With one byte a pixel just the low byte is used, the
    // platform being little-endian.
    if (s->pixelMode == PixelMode::k16Bit) {
        const std::uint16_t pixel = g_Colours.workingPixels[colour & 0x7FFF];
        std::memcpy(value, &pixel, 2);
    } else {
        std::memcpy(value, &colour, 4);
    }
    for (std::int32_t y = 0; y < h; ++y) {
        std::uint8_t* row = s->lines.Row(y);
        // A row without an address is passed over rather than ending the fill.
        if (row == nullptr) continue;
        for (std::int32_t x = 0; x < w; ++x)
            std::memcpy(row + x * bytes, value, static_cast<std::size_t>(bytes));
    }
    s->UpdateRect(CRect(S16(w), S16(h), 0, 0));
    if (parent == nullptr) {
        if (s->HasBackBuffer()) {
            RectLinesRecord all;
            all.width = S16(w);
            all.height = S16(h);
            CopyRectLines(all);
        }
        if (s->HasDeepBuffer()) {
            FillRect16Record all;
            // This record takes the colour as given, cut to 16 bits, not the looked-up pixel used
            // for the rows above.
            all.colour = static_cast<std::uint16_t>(colour);
            all.width = S16(w);
            all.height = S16(h);
            all.x = S16(-s->drawOffset.x);
            all.y = S16(-s->drawOffset.y);
            FillRect16(all);
        }
    }
    // Shows the fill at once without waiting for a Flush, here still inside the frame and the
    // pixel lock, while Flush calls it after both have ended.
    AfterFlush();
    s->EndFrame();
    s->UnlockPixels(0);
}

void CDisplayWindow::UseBackBuffer(std::int32_t flag) {
    if (parent != nullptr) return;
    if (CRawSurface* s = Surface()) s->SetBackBuffer(flag);
}

void CDisplayWindow::UseBackBuffer16(std::int32_t flag) {
    if (parent != nullptr) return;
    if (CRawSurface* s = Surface()) s->SetDeepBuffer(flag);
}

// ---- CDisplayWindow: palettes and depths ----------------------------------------------------

bool ReadPaletteResource(ResourceId id, PaletteEntry (&entries)[kPaletteEntries]) {
    // Cleared before the first return, so a failed read or a short palette leaves zero entries
    // rather than stale ones.
    for (PaletteEntry& e : entries)
        e = {};
    if (id == 0 || g_pVezRes == nullptr) return false;
    CMEM* handle = g_pVezRes->Get(id, ResourceType::kPalette, 1);
    CResource* resource = ResourceOf(handle);
    if (resource == nullptr) return false;
    resource->Load();
    const ResourceData* data = resource->GetData();
    if (data && data->handle) {
        // Colour rows come first; a palette resource also carries its inverse table after them.
        const std::uint32_t size = resource->GetSize();
        // A resource of kInverseTableBytes + 1024 bytes gives 256 rows. One too small for the
        // table and a single row is taken as rows alone, and the count is then limited to what the
        // array holds.
        std::uint32_t rows =
            (size >= kInverseTableBytes + 4 ? size - kInverseTableBytes : size) / 4;
        if (rows > kPaletteEntries) rows = kPaletteEntries;
        CMemLock block(data->handle);
        const std::uint8_t* bytes = block.get<std::uint8_t>() + data->offset;
        // A row has four bytes, of which three are used; the fourth is replaced by 0.
        for (std::uint32_t i = 0; i < rows; ++i)
            entries[i] = {bytes[4 * i], bytes[4 * i + 1], bytes[4 * i + 2], 0};
    }
    g_pVezRes->Release(id);
    return true;
}

void CDisplayWindow::LoadPalette(ResourceId id, bool refresh) {
    // Colours belong to the top-level surface, so a child notes the id and passes it up, each
    // parent doing the same until the top is reached.
    if (parent != nullptr) {
        palette = id;
        if (CSurfaceWindow* p = SurfaceWindowOf(parent)) p->SetPalette(id);
        return;
    }
    palette = id;
    CRawSurface* s = Surface();
    if (s == nullptr) return;
    PaletteEntry entries[kPaletteEntries];
    // When the resource cannot be found the surface keeps its colours, though the palette member
    // already holds the new id.
    if (!ReadPaletteResource(id, entries)) return;
    s->SetPalette(entries);
    if (refresh) s->RefreshPalette();
}

void CDisplayWindow::SetPalette(ResourceId id) {
    LoadPalette(id, true);
}

void CDisplayWindow::SetPaletteOnBase(ResourceId id) {
    // Sets the surface's entries without refreshing, so RefreshPalette remains to be called by
    // whoever needs the change applied.
    LoadPalette(id, false);
}

void CDisplayWindow::SetPaletteForChildren(ResourceId id) {
    LoadPalette(id, true);
}

void CDisplayWindow::SetBitDepth(std::int32_t) {
    // A surface drawing in another mode than the driver takes the driver's.
    CRawSurface* s = Surface();
    if (s == nullptr || g_pGraphicsDevice == nullptr) return;
    // The mode comes from the device, not from the argument, which may be the desktop's and differ
    // from it. Child surfaces are left alone here.
    const std::int32_t mode = g_pGraphicsDevice->GetPixelMode();
    if (s->IsTopLevel() && s->pixelMode != mode) s->SetPixelMode(mode);
}

void CDisplayWindow::TellBitDepth(std::int32_t mode) {
    SetBitDepth(mode);
    OnBitDepthChange(mode);
    ForEachSurfaceChild([mode](CSurfaceWindow& child) {
        child.SetBitDepth(mode);
        child.OnBitDepthChange(mode);
    });
}

void CDisplayWindow::ActivateApp(bool active) {
    // Remembered before the branches below change the flag, so the mouse is captured or freed only
    // on a real change.
    const std::int32_t wasDib = g_DisplayDibActive;
    {
        // The lock ends with this block, before ActivateDisplayDib sends messages that come back
        // to this window.
        CDriverLock driver;
        if (driver) {
            if (active) {
                driver->RestoreSurfaces();
            } else {
                driver->LoseSurfaces();
            }
        }
    }
    const std::int32_t type = DriverTypeNow();
    if (type == DriverType::kCds) {
        // The windowed driver shows through GDI whether the program is active or not, so both
        // flags are set regardless of the argument.
        g_GdiOutput = 1;
        g_DisplayDibActive = 0;
        if (hwnd) plat::InvalidateRect(hwnd, nullptr, 0);
    } else if (type == DriverType::kVga320x200 || type == DriverType::kModeX) {
        ActivateDisplayDib(active, type, hwnd);
    } else if (type == DriverType::kDirect3DFull640 || type == DriverType::kDirect3DFull320) {
        g_GdiOutput = 0;
    }
    if (active) {
        // Comes after the mode switch, so that the colours reach the mode now showing; the
        // DisplayDib modes are begun without a palette.
        if (CRawSurface* s = Surface()) s->RefreshPalette();
    }
    if (wasDib != g_DisplayDibActive) {
        CDriverLock driver;
        if (driver) static_cast<CWinDriver*>(driver.get())->CaptureMouse(g_DisplayDibActive);
    }
}

void CDisplayWindow::DisplayChange() {
    CGraphicsDevice& device = *g_pGraphicsDevice;
    const std::int32_t before = device.desktopMode;
    const std::int32_t now = device.GetDesktopPixelMode();
    if (now != before) {
        // A desktop that shows less than the screen is drawn in is followed; a deeper one
        // leaves the drawing as it is.
        if (now > device.GetPixelMode()) device.ChangePixelMode(now);
        device.desktopMode = now;
        // Must follow ChangePixelMode, because SetBitDepth reads the device's mode. The handlers
        // are told the desktop's mode, which can differ from the drawing mode.
        TellBitDepth(now);
    }
    OnDisplayChange1();
    OnDisplayChange2();
}

plat::LRESULT CDisplayWindow::HandleMessage(plat::UINT message, plat::WPARAM wParam,
                                            plat::LPARAM lParam) {
    const std::int32_t type = DriverTypeNow();
    switch (message) {
    case plat::WM_MOVE:
        // Returning here swallows the message, while a break passes it on to CWindow below.
        if (g_pGraphicsDevice && g_pGraphicsDevice->IsFullScreen()) return 0;
        break;
    case plat::WM_KILLFOCUS:
        if (type == DriverType::kDirectDrawFull640 || type == DriverType::kDirectDrawFull320)
            return 0;
        break;
    case plat::WM_PAINT: {
        if (type == DriverType::kDirectDrawFull640 || type == DriverType::kDirectDrawFull320) {
            return plat::DefWindowProcA(hwnd, message, wParam, lParam);
        }
        plat::PAINTSTRUCT paint;
        // BeginPaint marks the area as painted, without which Windows would keep sending WM_PAINT.
        // Nothing is drawn here: the area waits in dirtyRect for the next Flush.
        plat::BeginPaint(hwnd, &paint);
        const plat::RECT& p = paint.rcPaint;
        if (p.right > p.left && p.bottom > p.top) {
            // An empty dirty rectangle counts as one at 0, 0.
            const std::int32_t x0 = std::min<std::int32_t>(dirtyRect.x, p.left);
            const std::int32_t y0 = std::min<std::int32_t>(dirtyRect.y, p.top);
            const std::int32_t x1 = std::max<std::int32_t>(dirtyRect.x + dirtyRect.width, p.right);
            const std::int32_t y1 =
                std::max<std::int32_t>(dirtyRect.y + dirtyRect.height, p.bottom);
            // The union is one bounding rectangle: 10 x 10 at 20, 20 joined with a paint area from
            // 0, 0 to 8, 8 becomes 30 x 30 at 0, 0.
            dirtyRect = CRect(S16(x1 - x0), S16(y1 - y0), S16(x0), S16(y0));
        }
        plat::EndPaint(hwnd, &paint);
        return 0;
    }
    case plat::WM_ACTIVATEAPP:
        if (!detached) ActivateApp(wParam != 0);
        break;
    case plat::WM_DISPLAYCHANGE:
        // While the device is switching, the display change is its own doing, and following it
        // would start another switch.
        if (!detached && g_pGraphicsDevice && !g_pGraphicsDevice->switching) DisplayChange();
        break;
    case plat::WM_PALETTECHANGED:
        // The colours on the screen may have changed everywhere, so the whole window becomes
        // dirty, which also covers any smaller area noted before.
        if (width != 0 && height != 0) dirtyRect = CRect(width, height, 0, 0);
        break;
    default:
        break;
    }
    return CWindow::HandleMessage(message, wParam, lParam);
}
