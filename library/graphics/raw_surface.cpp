// Raw surfaces: construction and destruction, allocation against the driver, children's rows
// in their parent, moving and resizing, pixel modes, buffers, clipping and pixel locks.
#include "graphics/raw_surface.h"

#include <algorithm>

#include "core/assertion.h"
#include "core/memory_broker.h"
#include "core/subsystem.h"
#include "graphics/graphics_device.h"
#include "graphics/graphics_memory.h"
#include "graphics/raster_state.h"
#include "graphics/screen_surface.h"
#include "graphics/span_buffer.h"

namespace {

bool Empty(const CRect& r) {
    return r.width <= 0 || r.height <= 0;
}

std::int16_t S16(std::int32_t v) {
    return static_cast<std::int16_t>(v);
}

} // namespace

std::uint8_t BytesPerPixel(std::int32_t mode) {
    switch (mode) {
    case PixelMode::k32Bit:
        return 4;
    case PixelMode::k24Bit:
        return 3;
    case PixelMode::k16Bit:
        return 2;
    default:
        return 1;
    }
}

CRawSurface* CRawSurface::FromHandle(CMEM* handle) {
    if (handle == nullptr) return nullptr;
    // Surfaces are made by operator new, which locks them for good.
    return static_cast<CRawSurface*>(static_cast<CHandleNode*>(handle->Address()));
}

bool CRawSurface::IsChildOfScreen() const {
    return parent != nullptr && g_pScreenSurface != nullptr && parent == g_pScreenSurface->Handle();
}

bool CRawSurface::IsTopLevel() const {
    // A child of the screen counts as top level: it has its own bitmap, buffers and span buffer,
    // while other children borrow their parent's rows.
    return parent == nullptr || IsChildOfScreen();
}

// ---- construction -------------------------------------------------------------------------

CRawSurface::CRawSurface() : m_self(CMemBroker::HandleOf(static_cast<CHandleNode*>(this))) {
    topLevel = 1;
    zoom = 1;
    shown = 1;
}

CRawSurface::CRawSurface(CSize size, CMEM* parentSurface)
    : m_self(CMemBroker::HandleOf(static_cast<CHandleNode*>(this))) {
    // The parent must be set first, because Construct decides by it whether the surface owns its
    // pixels.
    parent = parentSurface;
    Construct(size);
}

void CRawSurface::Construct(CSize size) {
    CLockGuard guard(*this);
    brightness = kNormalBrightness;
    std::int32_t spans = spanCapacity;
    if (SubSystemManager().Options().GetInt("numspans", spans)) spanCapacity = spans;
    pixelMode = g_pGraphicsDevice ? g_pGraphicsDevice->GetPixelMode() : PixelMode::k8Bit;
    lines.bytesPerPixel = BytesPerPixel(pixelMode);
    back.bytesPerPixel = lines.bytesPerPixel;
    shown = 1;
    zoom = 1;
    if (CRawSurface* p = Parent()) {
        p->children.InsertAfter(m_self, nullptr);
        // The field is 0 for a child of the screen too, although IsTopLevel() is true for it; the
        // two are not interchangeable.
        topLevel = 0;
    } else {
        topLevel = 1;
    }
    // Only a top-level surface gets room for dirty rectangles; UpdateRect can pass a child's
    // changes up to its parent.
    dirty.Init(IsTopLevel() ? kDirtyRectCapacity : 0, granularity, size);
    {
        CDriverLock driver;
        if (driver && IsTopLevel()) {
            if (IsChildOfScreen() && !(g_pGraphicsDevice && g_pGraphicsDevice->IsDirect3D())) {
                BuildSystemPalette(nullptr,
                                   driver->HasPalette() ? g_Colours.workingPalette : nullptr);
                ApplyPaletteToDevice();
            }
            // The context has to exist before Allocate, which creates the bitmap with it and
            // selects the bitmap into it.
            context = driver->CreateContext();
        }
    }
    Allocate(CRect(size.width, size.height, 0, 0));
    // Children get no span buffer of their own; TopSpanBuffer finds the one of their top-level
    // ancestor.
    if (IsTopLevel()) spanBuffer = new CSpanBuffer;
}

CRawSurface::~CRawSurface() {
    CLockGuard guard(*this);
    // Undoes any nested locks still held, so that the bitmap is unlocked before it is deleted and
    // the driver locked by the outermost call is released.
    while (m_pixelLocks > 0)
        UnlockPixels(0);
    {
        CDriverLock driver;
        if (driver) {
            // The bitmap goes first, since it has to be deselected from the context while the
            // context still exists.
            DropBitmap(*driver);
            if (context) driver->DeleteContext(context);
        } else {
            // The driver that made them is gone: only the library's records are left to free.
            delete bitmap;
            delete context;
            bitmap = nullptr;
        }
        context = nullptr;
    }
    // A child's buffers are shared with its parent, so only a top-level surface may free them.
    if (IsTopLevel()) {
        back.Free();
        deep.Free();
    }
    FreeOwnedTables();
    delete spanBuffer;
    spanBuffer = nullptr;
    if (CRawSurface* p = Parent()) p->children.Remove(m_self);
    // Keeps the global from pointing at a destroyed surface; the drawing code takes null as having
    // no surface.
    if (g_pDrawSurface == this) g_pDrawSurface = nullptr;
}

void CRawSurface::FreeOwnedTables() {
    // The bits of m_ownedTables mark which tables belong to this surface: 1 inverse, 2 modulate, 4
    // average. A table without its bit is only forgotten, not freed.
    if (m_ownedTables & 1) FreeGraphicsBlock(inverse);
    if (m_ownedTables & 2) FreeGraphicsBlock(modulate);
    if (m_ownedTables & 4) FreeGraphicsBlock(average);
    inverse = modulate = average = nullptr;
    m_ownedTables = 0;
}

void CRawSurface::DropBitmap(CGraphicsDriver& driver) {
    if (bitmap == nullptr) return;
    if (context) driver.DeselectBitmap(context, bitmap);
    driver.DeleteBitmap(bitmap);
    bitmap = nullptr;
    pixelCount = 0;
    // The rows pointed into the bitmap's bits.
    lines.SetMemory(static_cast<std::uint8_t*>(nullptr), 0);
}

// ---- allocation ---------------------------------------------------------------------------

CRect CRawSurface::ClipToParent(const CRect& rect) const {
    const CRawSurface* p = Parent();
    std::int32_t x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    const std::int32_t pw = p ? p->effective.width : 0;
    const std::int32_t ph = p ? p->effective.height : 0;
    // A negative position gives up the part outside: x -5 with width 20 becomes x 0 with width 15.
    // In a parent 100 wide, x 90 with width 20 keeps 10.
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    if (x + w > pw) w = pw - x;
    if (y + h > ph) h = ph - y;
    // A child wholly outside on one axis gets both sizes 0, so callers need to test for just one
    // kind of empty. Without a parent the result is empty too.
    if (w < 0 || h < 0) w = h = 0;
    return CRect(S16(w), S16(h), S16(x), S16(y));
}

void CRawSurface::Allocate(const CRect& rect) {
    CLockGuard guard(*this);
    // requested keeps what was asked for, while effective is what the surface really gets after
    // cutting or rounding. Resize and Move start again from requested, so a cut is not permanent.
    requested = rect;
    effective = rect;
    CDriverLock driver;
    if (!IsTopLevel()) {
        // A child makes no bitmap: its size is cut to the parent and its rows are pointed into the
        // parent's.
        effective = ClipToParent(rect);
        clip.width = effective.width;
        clip.height = effective.height;
        lines.SetSize(CSize{effective.width, effective.height}, 0);
        BindChildRows();
        pixelCount = 0;
        return;
    }
    const std::int32_t gw = granularity.width, gh = granularity.height;
    // Rounds up to a multiple of the granularity, with negative sizes taken as 0: width 100 at
    // granularity 16 gives 112. The granularity must not be 0.
    effective.width = S16((std::max<std::int32_t>(effective.width, 0) + gw - 1) / gw * gw);
    effective.height = S16((std::max<std::int32_t>(effective.height, 0) + gh - 1) / gh * gh);
    clip.width = effective.width;
    clip.height = effective.height;
    const CSize rows = lines.SetSize(CSize{effective.width, effective.height}, lineLength);
    if (driver) DropBitmap(*driver);
    const bool sized = effective.width != 0 && effective.height != 0;
    if (sized && driver && bitmap == nullptr) {
        description.header = {};
        description.header.biSize = sizeof(plat::BITMAPINFOHEADER);
        description.header.biWidth = effective.width;
        description.header.biPlanes = 1;
        description.header.biBitCount = 8;
        driver->GetBitmapFormat(description);
        // The reset left biHeight at 0, so the height is whatever the driver wrote there times the
        // row count. A -1 from the driver gives a negative height, which in a Windows bitmap
        // header means rows from the top down.
        description.header.biHeight *= rows.height;
        bitmap = driver->CreateBitmap(context, description, topLevel);
        if (bitmap) driver->SelectBitmap(context, bitmap);
        pixelCount = static_cast<std::uint32_t>(effective.width) *
                     static_cast<std::uint32_t>(effective.height);
        BuildPixelTable();
    }
    if (!sized) return;
    if (bitmap == nullptr) ReportAssertion("AllocatedBitmap", "RAWSURF", 888);
    pitch = bitmap->GetPitch();
    lines.SetMemory(static_cast<std::uint8_t*>(bitmap->GetBits()), pitch);
    dirty.UseAlternateMark();
    // The new bitmap holds none of the old picture, so its whole area is marked as changed.
    UpdateRect(CRect(effective.width, effective.height, 0, 0));
}

void CRawSurface::BindChildRows() {
    CRawSurface* p = Parent();
    if (p == nullptr) return;
    // The parent is locked just long enough to read the row address and pitch; LockPixels fetches
    // the address again for each lock.
    p->LockPixels(1);
    std::uint8_t* row = p->lines.Row(effective.y);
    const std::int32_t rowPitch = p->lines.Pitch();
    p->UnlockPixels(1);
    if (row != nullptr && effective.width > 0 && effective.height > 0) {
        // The offset is in bytes: x 10 on a 16-bit surface starts 20 bytes into the parent's row.
        lines.SetMemory(row + std::ptrdiff_t{effective.x} * lines.bytesPerPixel, rowPitch);
    } else {
        lines.SetMemory(static_cast<std::uint8_t*>(nullptr), 0);
    }
    back.Share(p->back);
    deep.Share(p->deep);
}

void CRawSurface::Resize(CSize size) {
    CLockGuard guard(*this);
    if (dirty.IsInitialised()) dirty.Resize(size);
    Allocate(CRect(size.width, size.height, requested.x, requested.y));
    if (IsTopLevel()) {
        // The buffers take their shape from effective, so they can only follow Allocate, which
        // sets it.
        if (HasBackBuffer()) back.Allocate(Shape());
        if (HasDeepBuffer()) deep.Allocate(Shape());
    }
    // Children come last: they are cut to the new effective size and share the rows and buffers
    // just made. Passing their requested size lets a child that was cut before grow back.
    for (CMEM* h = children.head; h;) {
        CRawSurface* child = FromHandle(h);
        h = child->next;
        child->Resize(CSize{child->requested.width, child->requested.height});
    }
}

void CRawSurface::Move(CPoint position) {
    // A surface that holds its own pixels stays at the origin of its bitmap: its window moves.
    if (IsTopLevel()) return;
    CLockGuard guard(*this);
    // Taken before Allocate, which overwrites requested with the new position.
    const std::int32_t dx = position.x - requested.x;
    const std::int32_t dy = position.y - requested.y;
    const CSize before{effective.width, effective.height};
    // The requested size is kept, so a child moved back inside its parent gets it again.
    Allocate(CRect(requested.width, requested.height, position.x, position.y));
    if (!(CSize{effective.width, effective.height} == before)) {
        dirty.Resize(CSize{effective.width, effective.height});
    }
    for (CMEM* h = children.head; h;) {
        CRawSurface* child = FromHandle(h);
        h = child->next;
        child->Move(CPoint(S16(child->requested.x + dx), S16(child->requested.y + dy)));
    }
}

BufferShape CRawSurface::Shape() const {
    return {effective.width, effective.height, lineLength};
}

void CRawSurface::SetBackBuffer(std::int32_t flag) {
    CLockGuard guard(*this);
    // On a child the call does nothing, because its back buffer is its parent's.
    if (IsTopLevel()) back.SetActive(flag, Shape());
}

void CRawSurface::SetDeepBuffer(std::int32_t flag) {
    CLockGuard guard(*this);
    if (IsTopLevel()) deep.SetActive(flag, Shape());
}

std::int32_t CRawSurface::HasBackBuffer() {
    // Climbs to the top-level ancestor, whose buffer is the one that counts.
    if (!IsTopLevel()) return Parent()->HasBackBuffer();
    return back.active;
}

void CRawSurface::SetLineLength(std::int32_t pixels) {
    if (pixels == lineLength) return;
    lineLength = pixels;
    // The line length takes effect only when the rows are laid out again, so the surface is
    // reallocated at its requested size.
    Resize(CSize{requested.width, requested.height});
}

void CRawSurface::SetPixelMode(std::int32_t mode) {
    CLockGuard guard(*this);
    const CRect keep = requested;
    pixelMode = mode;
    // The pixel size has to be in place before Resize, which lays out the rows with it.
    lines.bytesPerPixel = BytesPerPixel(mode);
    back.bytesPerPixel = lines.bytesPerPixel;
    Resize(CSize{keep.width, keep.height});
    // Resize has already passed over the children, but with their old pixel size; this pass gives
    // them the new mode and binds their rows again.
    for (CMEM* h = children.head; h;) {
        CRawSurface* child = FromHandle(h);
        h = child->next;
        child->SetPixelMode(mode);
    }
    BuildPixelTable();
    RefreshPalette();
}

void CRawSurface::SetClipRect(const ClipRecord& record) {
    const CRect rect(record.width, record.height, record.x, record.y);
    if (!(record.flags & kClipGrow)) {
        clip = rect;
    } else if (record.width * record.height != 0) {
        const std::int32_t x0 = std::min(clip.x, rect.x), y0 = std::min(clip.y, rect.y);
        const std::int32_t x1 = std::max(clip.x + clip.width, rect.x + rect.width);
        const std::int32_t y1 = std::max(clip.y + clip.height, rect.y + rect.height);
        clip = CRect(S16(x1 - x0), S16(y1 - y0), S16(x0), S16(y0));
    }
    // Cut to a rectangle {w, h, x, y} given in the surface's coordinates.
    auto cut = [this](std::int32_t ox, std::int32_t oy, std::int32_t ow, std::int32_t oh) {
        const std::int32_t x0 = std::max<std::int32_t>(clip.x, ox);
        const std::int32_t y0 = std::max<std::int32_t>(clip.y, oy);
        const std::int32_t x1 = std::min<std::int32_t>(clip.x + clip.width, ox + ow);
        const std::int32_t y1 = std::min<std::int32_t>(clip.y + clip.height, oy + oh);
        // Rectangles that do not meet give a size of 0 and not a negative one.
        clip = CRect(S16(std::max(0, x1 - x0)), S16(std::max(0, y1 - y0)), S16(x0), S16(y0));
    };
    CRawSurface* p = Parent();
    if (!(record.flags & kClipIgnoreParent) && p && !IsChildOfScreen()) {
        // Moves the parent's clip into this surface's coordinates: a parent clip at x 50 lies at
        // 20 for a child placed at x 30. A child of the screen is not bound by the screen's clip.
        cut(p->clip.x - effective.x, p->clip.y - effective.y, p->clip.width, p->clip.height);
    }
    // Drawing never reaches outside the surface, whatever the record asked.
    cut(0, 0, effective.width, effective.height);
}

void CRawSurface::SetScreenExclusion(const CRect& rect) {
    // While a rectangle is set, a different one is ignored; it has to be cleared with an empty
    // rectangle first.
    if (Empty(screenExclusion) || Empty(rect) || rect == screenExclusion) screenExclusion = rect;
}

void CRawSurface::SetBackExclusion(const CRect& rect) {
    if (Empty(backExclusion) || Empty(rect) || rect == backExclusion) backExclusion = rect;
}

void CRawSurface::UpdateRect(const CRect& rect) {
    // The change climbs parent by parent, shifted by the position at each level, until a top-level
    // surface marks it. A child that is hidden or does not forward keeps the mark to itself.
    if (!IsTopLevel() && forwardUpdates && shown) {
        Parent()->UpdateRect(
            CRect(rect.width, rect.height, S16(rect.x + requested.x), S16(rect.y + requested.y)));
        return;
    }
    dirty.MarkRect(rect);
}

// ---- pixel locks --------------------------------------------------------------------------

void CRawSurface::LockPixels(std::uint32_t flags) {
    // Locks nest. level is the depth before this call, 0 for the outermost, and also the bit that
    // this lock uses in m_rowLocks.
    const std::int32_t level = m_pixelLocks++;
    CMEM* driverHandle = level == 0 ? g_hPrimaryDriver.load() : nullptr;
    if (driverHandle) {
        // Remembered so that the matching unlock ends primitives on this same driver, even if the
        // primary driver has changed in between.
        m_lockedDriver = driverHandle;
        DriverOf(static_cast<CMEM*>(driverHandle))->BeginPrimitives();
        driverHandle->Lock();
    }
    PublishColourTables();
    bool rows = false;
    if (IsTopLevel()) {
        if (bitmap != nullptr && pixelCount != 0 && bitmap->Lock(flags)) {
            lines.Lock(static_cast<std::uint8_t*>(bitmap->GetBits()));
            rows = true;
        }
    } else {
        CRawSurface* p = Parent();
        // Locking the parent recurses up to the surface that owns the bitmap. The row address is
        // then read afresh, since the parent takes its bits anew with each lock.
        p->LockPixels(1);
        std::uint8_t* row = p->lines.Row(effective.y);
        lines.Lock(row ? row + std::ptrdiff_t{effective.x} * lines.bytesPerPixel : nullptr);
        rows = true;
    }
    if (rows) {
        // These globals must be set after the parent's lock, which points them at the parent's
        // rows; the surface locked last is the one drawn into.
        RasterRows = lines.Rows();
        back.lines.Lock();
        RasterBackRows = back.lines.Rows();
        deep.lines.Lock();
        RasterDeepRows = deep.lines.Rows();
        if (level < 32) m_rowLocks |= 1u << level;
    } else if (level < 32) {
        // Clears a bit left by an earlier lock at this depth, so that UnlockPixels does not
        // release rows this lock did not get.
        m_rowLocks &= ~(1u << level);
    }
    MakeCurrent();
}

void CRawSurface::UnlockPixels(std::uint32_t flags) {
    // A surplus unlock is ignored, so the count cannot go below 0.
    if (m_pixelLocks <= 0) return;
    // Gives the same level the matching LockPixels had: the first lock raises the count from 0 to
    // 1, and its unlock brings it back to 0.
    const std::int32_t level = --m_pixelLocks;
    if (level < 32 && (m_rowLocks & (1u << level))) {
        lines.Unlock();
        if (IsTopLevel()) {
            if (bitmap) bitmap->Unlock(flags);
        } else {
            Parent()->UnlockPixels(1);
        }
        back.lines.Unlock();
        deep.lines.Unlock();
    }
    // The driver is let go last, after the bitmap is unlocked, and its handle stays locked until
    // EndPrimitives has returned.
    if (level == 0 && m_lockedDriver) {
        DriverOf(m_lockedDriver)->EndPrimitives();
        m_lockedDriver->Unlock();
        m_lockedDriver = nullptr;
    }
}

CSpanBuffer* CRawSurface::TopSpanBuffer() const {
    const CRawSurface* s = this;
    while (s != nullptr && !s->IsTopLevel())
        s = s->Parent();
    return s ? s->spanBuffer : nullptr;
}

CPoint CRawSurface::FramePosition() const {
    std::int32_t x = 0, y = 0;
    // Adds up the offsets below the top-level surface: a child at (10, 5) in a child at (20, 30)
    // gives (30, 35). A top-level surface gives (0, 0).
    for (const CRawSurface* s = this; s != nullptr && !s->IsTopLevel(); s = s->Parent()) {
        x += s->effective.x;
        y += s->effective.y;
    }
    return CPoint(S16(x), S16(y));
}

void CRawSurface::BeginFrame() {
    {
        CDriverLock driver;
        if (driver) driver->BeginFrame();
    }
    if (IsTopLevel()) {
        if (spanBuffer) spanBuffer->BeginFrame(*this, spanCapacity, IsChildOfScreen() ? 1 : 0);
    } else if (CSpanBuffer* buffer = SpanBuffer()) {
        // A child draws into its ancestor's span buffer, so it only pushes its own origin.
        // EndFrame pops one, so the two calls must come in pairs.
        buffer->PushOrigin(FramePosition());
    }
}

void CRawSurface::EndFrame() {
    {
        CDriverLock driver;
        if (driver) driver->EndFrame();
    }
    if (CSpanBuffer* buffer = SpanBuffer()) buffer->PopOrigin();
}

// ---- the driver's objects -----------------------------------------------------------------

void CRawSurface::ReleaseDriverObjects(CGraphicsDriver& old) {
    CLockGuard guard(*this);
    if (context) {
        // Bitmap and context must go back to the driver that made them, hence the parameter; the
        // new context comes from the current driver. No bitmap is made here, so the rows stay
        // without memory until the next Allocate.
        DropBitmap(old);
        old.DeleteContext(context);
        context = nullptr;
        CDriverLock driver;
        if (driver) context = driver->CreateContext();
    }
    BuildPixelTable();
    RefreshPalette();
    ApplyBrightness();
}

void CRawSurface::LockBitmapLines() {
    if (bitmap == nullptr) return;
    bitmap->Lock(1);
    // Reads the address after the bitmap is locked. This pair works outside LockPixels: it neither
    // counts levels nor touches the driver, so each call must be matched by UnlockBitmapLines.
    lines.Lock(static_cast<std::uint8_t*>(bitmap->GetBits()));
}

void CRawSurface::UnlockBitmapLines() {
    if (bitmap == nullptr) return;
    bitmap->Unlock(1);
    lines.Unlock();
}

std::int32_t CRawSurface::RestoreBitmap() {
    return bitmap ? bitmap->Restore() : 0;
}

void CRawSurface::ClearLines() {
    lines.Clear();
    if (HasBackBuffer()) back.lines.Clear();
    if (HasDeepBuffer()) deep.lines.Clear();
    for (CMEM* h = children.head; h;) {
        CRawSurface* child = FromHandle(h);
        h = child->next;
        child->lines.Clear();
    }
}

void CRawSurface::ScrollLines(const CRect& rect, CPoint point) {
    lines.MoveBlock(rect, point);
    // The deep buffer's rows take two units for each pixel, so x and width double while y and
    // height do not: x 10 with width 30 becomes x 20 with width 60.
    deep.lines.MoveBlock(CRect(S16(rect.width * 2), rect.height, S16(rect.x * 2), rect.y),
                         CPoint(S16(point.x * 2), point.y));
    back.lines.MoveBlock(rect, point);
}
