// The driver base: construction, the hand-over between drivers, the primitive binding, the
// span bank choice, the colour tables it keeps and the split block copies.
#include "graphics/graphics_driver.h"

#include <cstring>
#include <functional>

#include "core/memory_broker.h"
#include "graphics/graphics_memory.h"
#include "graphics/line_table.h"
#include "graphics/primitives.h"
#include "graphics/span_dispatch.h"

namespace {

constexpr std::uint32_t kInverseBytes = 32768;
constexpr std::uint32_t kModulateBytes = 65536;

// A zero mask has no top bit and gives -1, which Channel uses to recognise a missing channel.
std::int32_t TopBit(std::uint32_t value) {
    std::int32_t top = -1;
    for (std::int32_t b = 0; b < 32; ++b)
        if (value & (1u << b)) top = b;
    return top;
}

// Moves the mask's top bit to bit 7 and records the shift that Place needs to move it back. 0xF800
// has top bit 15 and gives byte 0xF8, shift 8; 0x07E0 gives 0xFC, shift 3; 0x001F has top bit 4,
// so it is moved left and gives 0xF8, shift -3.
void Channel(std::uint32_t mask, std::uint8_t& byte, std::int8_t& shift) {
    const std::int32_t top = TopBit(mask);
    if (top < 0) {
        byte = 0;
        shift = 0;
        return;
    }
    shift = static_cast<std::int8_t>(top - 7);
    byte = static_cast<std::uint8_t>(top >= 7 ? mask >> (top - 7) : mask << (7 - top));
}

// Copies a table of the given size into the driver's own block, made when missing.
void CopyTable(CMEM*& block, const std::uint8_t* from, std::uint32_t bytes) {
    // A null source leaves the present table as it is. Otherwise the source must hold the full
    // byte count, since that much is always read.
    if (from == nullptr) return;
    if (block == nullptr) block = NewGraphicsBlock(bytes);
    // Without memory for the block the table simply stays null and no error is reported.
    if (block) std::memcpy(BlockBytes(block), from, bytes);
}

} // namespace

// ---- records --------------------------------------------------------------------------------

PixelFormat PixelFormat::FromMasks(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    PixelFormat f;
    Channel(red, f.redMask, f.redShift);
    Channel(green, f.greenMask, f.greenShift);
    Channel(blue, f.blueMask, f.blueShift);
    return f;
}

void BitmapFormat::SetMasks(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    const std::uint32_t masks[] = {red, green, blue};
    // The masks are copied as raw bytes because the colour entries are RGBQUADs: each four-byte
    // mask covers one entry.
    std::memcpy(static_cast<void*>(colours), masks, sizeof masks);
}

std::uint32_t BitmapFormat::Mask(std::uint32_t i) const {
    std::uint32_t mask = 0;
    // An index above 2 answers 0 instead of reading an ordinary colour as a mask.
    if (i < 3) std::memcpy(&mask, reinterpret_cast<const std::uint8_t*>(colours) + 4 * i, 4);
    return mask;
}

void* CDeviceBitmap::operator new(std::size_t size) {
    return MemNew(size);
}
void CDeviceBitmap::operator delete(void* pointer) {
    MemDelete(pointer);
}
void* CDriverContext::operator new(std::size_t size) {
    return MemNew(size);
}
void CDriverContext::operator delete(void* pointer) {
    MemDelete(pointer);
}

// The downcast is unchecked, so the handle must belong to a driver and not to some other resource
// table.
CGraphicsDriver* DriverOf(CMEM* handle) {
    return static_cast<CGraphicsDriver*>(TableOf(handle));
}

// The handle is read once and kept, so the destructor unlocks the same driver even if another
// becomes primary during the scope.
CDriverLock::CDriverLock() : m_handle(g_hPrimaryDriver.load()) {
    if (m_handle)
        m_driver = static_cast<CGraphicsDriver*>(static_cast<CResourceTable*>(m_handle->Lock()));
}

CDriverLock::~CDriverLock() {
    if (m_handle) m_handle->Unlock();
}

// ---- the driver -----------------------------------------------------------------------------

CGraphicsDriver::CGraphicsDriver(std::int32_t type, std::int32_t pixelMode)
    : m_type(type), m_pixelMode(pixelMode) {}

CGraphicsDriver::~CGraphicsDriver() {
    FreeDctTables();
    FreeGraphicsBlock(m_inverse);
    FreeGraphicsBlock(m_modulate);
}

CMEM* CGraphicsDriver::Handle() const {
    // The cast to the table base comes first because the broker finds a handle by the block's
    // address, and that is where the table part lies.
    return CMemBroker::HandleOf(static_cast<const CResourceTable*>(this));
}

void CGraphicsDriver::BindPrimitives() {
    BindSoftwarePrimitives();
}

// Either table may be null, which keeps the one already held; only a new inverse table marks the
// decoder's colours as outdated.
void CGraphicsDriver::SetColourTables(const std::uint8_t* inverse, const std::uint8_t* modulate) {
    CLockGuard guard(m_tableLock);
    CopyTable(m_inverse, inverse, kInverseBytes);
    CopyTable(m_modulate, modulate, kModulateBytes);
    // The palette code raises its flag before it hands the tables over; a picture decoded in
    // between must not leave the decoder's colours on the old table.
    if (inverse) m_dct.coloursReplaced = true;
}

void CGraphicsDriver::UnloadAllImages() {
    for (std::uint32_t i = 0; i < m_pageCount; ++i)
        m_pages[i]->UnloadAll();
}

void CGraphicsDriver::ReloadAllImages() {
    for (std::uint32_t i = 0; i < m_pageCount; ++i)
        m_pages[i]->ReloadAll();
}

// Pages and tables are taken first, so that images converted again below already find this
// driver's own copies.
void CGraphicsDriver::TakeOver(CGraphicsDriver& old) {
    CopyFrom(old);
    {
        // Both drivers' table locks, the one at the lower address first, so that a switch back
        // to the other driver takes them in the same order.
        const bool mineFirst = std::less<const CLockable*>{}(&m_tableLock, &old.m_tableLock);
        CLockGuard first(mineFirst ? m_tableLock : old.m_tableLock);
        CLockGuard second(mineFirst ? old.m_tableLock : m_tableLock);
        CopyTable(m_inverse, BlockBytes(old.m_inverse), kInverseBytes);
        CopyTable(m_modulate, BlockBytes(old.m_modulate), kModulateBytes);
    }
    m_budget = old.m_budget.load();
    if (NeedsReconversion(old, m_pixelMode)) {
        // The old driver gives its images back as the primary one, then every image comes
        // again through this one.
        old.BindPrimitives();
        // The primary handle must follow the two steps: the old driver while its images are
        // unloaded, this one before they are loaded again.
        g_hPrimaryDriver = old.Handle();
        old.UnloadAllImages();
        g_hPrimaryDriver = Handle();
        ReloadAllImages();
    } else {
        // The images stay converted as they are, so the bytes charged for them move over with the
        // pages.
        m_inUse = old.m_inUse.load();
    }
    // Binding comes last because the reconversion branch has bound the old driver's primitives.
    BindPrimitives();
}

// ---- span banks -----------------------------------------------------------------------------

void CGraphicsDriver::SelectRasterBank() {
    if (m_format.Is555()) {
        RasterSelectBank(kRasterBank555, 0);
        return;
    }
    // 0x100 is the bit just above a channel's top bit, so each term marks the lowest bit of the
    // next channel up. For 5:6:5 (shifts 8, 3, -3) the terms are 0x10000, 0x800 and 0x20; the cut
    // to 16 bits drops the first and the mask becomes 0xF7DF.
    const std::uint32_t fields = PixelFormat::Place(0x100, m_format.redShift) |
                                 PixelFormat::Place(0x100, m_format.greenShift) |
                                 PixelFormat::Place(0x100, m_format.blueShift);
    RasterSelectBank(kRasterBankPixelTable, static_cast<std::uint16_t>(~fields & 0xFFFF));
}

void CGraphicsDriver::RestoreScreenRasterBank() {
    // Any other pixel mode leaves the selected bank unchanged.
    if (m_pixelMode == PixelMode::k16Bit) {
        SelectRasterBank();
    } else if (m_pixelMode == PixelMode::k8Bit) {
        RasterSelectBank(kRasterBank8, 0);
    }
}

void CGraphicsDriver::SelectPageRasterBank() {
    if (m_pixelMode == PixelMode::k16Bit) {
        // Pages use the 5:5:5 bank in 16-bit mode whatever m_format says, unlike the screen.
        RasterSelectBank(kRasterBank555, 0);
    } else if (m_pixelMode == PixelMode::k8Bit) {
        RasterSelectBank(kRasterBank8, 0);
    }
}

// ---- split copies ---------------------------------------------------------------------------

std::int32_t CGraphicsDriver::BlitSplit(CDriverContext* target, const CRect& targetRect,
                                        CDriverContext* source, CPoint sourcePosition,
                                        CLineTable& lines) {
    const std::int32_t pieces = lines.SplitAtWrap(
        CRect(targetRect.width, targetRect.height, sourcePosition.x, sourcePosition.y));
    std::int32_t result = 0;
    std::int32_t y = targetRect.y;
    for (std::int32_t i = 0; i < pieces; ++i) {
        const CRect& piece = lines.Piece(i);
        // The piece's row is a logical one; the line table turns it into the row where the pixels
        // really lie.
        const CPoint from(piece.x, static_cast<std::int16_t>(lines.PhysicalRow(piece.y)));
        // A piece that answers 0 does not stop the remaining ones.
        result |= Blit(target,
                       CRect(piece.width, piece.height, targetRect.x, static_cast<std::int16_t>(y)),
                       source, from);
        // Pieces are stacked without a gap: with a target at y 10, pieces of 60 and 40 rows go to
        // 10 and 70.
        y += piece.height;
    }
    return result;
}

std::int32_t CGraphicsDriver::StretchBlitSplit(CDriverContext* target, const CRect& targetRect,
                                               CDriverContext* source, const CRect& sourceRect,
                                               CLineTable& lines) {
    // The factor is a whole number; a target narrower than the source copies nothing.
    const std::int32_t factor = sourceRect.width > 0 ? targetRect.width / sourceRect.width : 0;
    if (factor <= 0) return 0;
    const std::int32_t pieces = lines.SplitAtWrap(sourceRect);
    std::int32_t result = 0;
    std::int32_t y = targetRect.y;
    for (std::int32_t i = 0; i < pieces; ++i) {
        const CRect& piece = lines.Piece(i);
        // Heights follow from the width's factor, and targetRect.height is not used. A 320 by 200
        // source to a width of 640 has factor 2, so pieces of 150 and 50 rows become 300 and 100.
        const auto height = static_cast<std::int16_t>(piece.height * factor);
        const CRect from(piece.width, piece.height, piece.x,
                         static_cast<std::int16_t>(lines.PhysicalRow(piece.y)));
        result |= StretchBlit(
            target, CRect(targetRect.width, height, targetRect.x, static_cast<std::int16_t>(y)),
            source, from);
        y += height;
    }
    return result;
}

bool CGraphicsDriver::ClipToScreen(CRect& rect) const {
    // The sums are made in 32 bits, since a 16-bit position plus a size could overflow.
    std::int32_t x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    if (x < 0) {
        // x is negative here, so adding it shortens the width: x -10 with width 50 becomes x 0
        // with width 40.
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    if (x + w > m_screen.width) w = m_screen.width - x;
    if (y + h > m_screen.height) h = m_screen.height - y;
    // The caller's rectangle is left untouched when nothing remains visible.
    if (w <= 0 || h <= 0) return false;
    rect = CRect(static_cast<std::int16_t>(w), static_cast<std::int16_t>(h),
                 static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
    return true;
}
