// The Windows driver layer and the windowed GDI driver.
#include "graphics/gdi_driver.h"

#include <vector>

#include "core/output_stream.h"
#include "core/subsystem.h"
#include "core/window.h"
#include "graphics/primitives.h"
#include "graphics/span_dispatch.h"
#include "plat/module.h"
#include "plat/user.h"

namespace {

// Implements the Win32 side of the display drivers: the mouse, cursor and screen-saver settings,
// and a driver that draws through GDI memory contexts. A picture goes through CreateContext,
// GetBitmapFormat, CreateBitmap and SelectBitmap, and then Blit or StretchBlit copies it to a
// target context. On the way out DeselectBitmap comes first, because GDI does not delete a bitmap
// that is still selected. The field m_pixelMode steers both the format of new bitmaps and the
// raster bank that BindPrimitives chooses, so SetPixelMode changes them together.
constexpr std::uint32_t kReservedFirst = 12;
constexpr std::uint32_t kReservedLast = 231;

template <typename F> void ForEachTopLevelWindow(F&& function) {
    for (CMEM* h = g_TopLevelWindows.head; h;) {
        CMemLock lock(h);
        auto* window = static_cast<CWindow*>(CBaseWindow::AtAddress(lock.get()));
        // Read before the call, so the walk goes on even if the function unlinks or moves this
        // window in the list.
        CMEM* following = window->next;
        function(*window);
        h = following;
    }
}

} // namespace

// ---- CWinDriver -----------------------------------------------------------------------------

CWinDriver::~CWinDriver() {
    if (systemLibrary) plat::FreeLibrary(systemLibrary);
}

// The upper bound 11 is the one CGraphicsDevice::IsDirect3D uses, so the two ranges must change
// together. SetPixelMode passes the driver itself, and for one of type kCds the mode alone
// decides.
std::int32_t CWinDriver::NeedsReconversion(const CGraphicsDriver& driver, std::int32_t mode) {
    const std::int32_t t = driver.Type();
    const bool direct3D = t >= DriverType::kDirect3DFull640 && t <= 11;
    return mode != driver.GetPixelMode() || direct3D ? 1 : 0;
}

// Leaving writes back savedMouse and savedScreenSaver, which entering fills, so an enter must come
// first. Two enters in a row would save the scaled mouse values in place of the user's.
void CWinDriver::CaptureMouse(std::int32_t enter) {
    if (enter) {
        plat::SystemParametersInfoA(plat::SPI_GETMOUSE, 0, savedMouse, 0);
        const CSize screen = GetScreenSize();
        std::int32_t width = screen.width, height = screen.height;
        // The set-up programs' form clips to the driver's own size, whatever the zoom.
        if (stretch && !LibSetupForm()) {
            width *= 2;
            height *= 2;
        }
        const std::int32_t desktop = plat::GetSystemMetrics(plat::SM_CXSCREEN);
        std::int32_t mouse[3] = {savedMouse[0], savedMouse[1], savedMouse[2]};
        // Only the third value, the acceleration, is scaled; the two thresholds stay. The division
        // drops the remainder: 2 with a width of 640 on a desktop 1280 wide becomes 1, and 1
        // becomes 0, which is no acceleration.
        if (desktop != 0) mouse[2] = savedMouse[2] * width / desktop;
        plat::SystemParametersInfoA(plat::SPI_SETMOUSE, 0, mouse, 0);
        plat::BOOL active = 0;
        plat::SystemParametersInfoA(plat::SPI_GETSCREENSAVEACTIVE, 0, &active, 0);
        // Remembered so that leaving switches the saver on again only if it was on here.
        savedScreenSaver = active ? 1 : 0;
        if (active) plat::SystemParametersInfoA(plat::SPI_SETSCREENSAVEACTIVE, 0, nullptr, 0);
        const plat::RECT area{0, 0, width, height};
        plat::ClipCursor(&area);
    } else {
        plat::ClipCursor(nullptr);
        plat::SystemParametersInfoA(plat::SPI_SETMOUSE, 0, savedMouse, 0);
        if (savedScreenSaver)
            plat::SystemParametersInfoA(plat::SPI_SETSCREENSAVEACTIVE, 1, nullptr, 0);
    }
}

void CWinDriver::MinimiseAllWindows() {
    ForEachTopLevelWindow([](CWindow& w) { w.Minimise(); });
}

void CWinDriver::RestoreAllWindows() {
    ForEachTopLevelWindow([](CWindow& w) { w.Restore(); });
}

// ---- CCDSDriver -----------------------------------------------------------------------------

CCDSDriver::CCDSDriver(std::int32_t pixelMode, std::int32_t type) : CWinDriver(pixelMode, type) {
    m_ready = 1;
    m_screen = CCDSDriver::GetScreenSize();
}

// The driver owns its palette: SetPalette deletes the one before, and the last one goes here.
CCDSDriver::~CCDSDriver() {
    if (m_palette) plat::DeleteObject(m_palette);
}

// For the type kCds the desktop is measured at each call, so a changed resolution shows at once.
// Other types get the stored size.
CSize CCDSDriver::GetScreenSize() {
    if (m_type == DriverType::kCds) {
        m_screen = {static_cast<std::int16_t>(plat::GetSystemMetrics(plat::SM_CXSCREEN)),
                    static_cast<std::int16_t>(plat::GetSystemMetrics(plat::SM_CYSCREEN))};
    }
    return m_screen;
}

// The caller owns the context and gives it back through DeleteContext. A new memory context holds
// a bitmap of a single pixel, so nothing useful can be drawn before SelectBitmap.
CDriverContext* CCDSDriver::CreateContext() {
    plat::HDC dc = plat::CreateCompatibleDC(nullptr);
    if (dc == nullptr) return nullptr;
    auto* context = new CDriverContext;
    context->dc = dc;
    return context;
}

std::int32_t CCDSDriver::DeleteContext(CDriverContext* context) {
    if (context == nullptr) return 0;
    const std::int32_t result = plat::DeleteDC(context->dc);
    delete context;
    return result;
}

// Fills in all of the header but biWidth, which the caller must set before CreateBitmap, since the
// pitch is worked out from it.
std::int32_t CCDSDriver::GetBitmapFormat(BitmapFormat& format) {
    plat::BITMAPINFOHEADER& h = format.header;
    h.biSize = sizeof(plat::BITMAPINFOHEADER);
    // A negative height makes the DIB top-down: its first row in memory is the top line.
    h.biHeight = -1;
    h.biPlanes = 1;
    switch (m_pixelMode) {
    case PixelMode::k8Bit:
    case PixelMode::k4BitDesktop:
        h.biBitCount = 8;
        h.biCompression = plat::BI_RGB;
        break;
    case PixelMode::k32Bit:
    case PixelMode::k24Bit:
    case PixelMode::k16Bit:
        h.biBitCount = 16;
        // All three deep modes use 16-bit pixels, and BI_BITFIELDS makes GDI take the channel
        // positions from the masks set below.
        h.biCompression = plat::BI_BITFIELDS;
        if (m_format.redMask == 0 || m_format.greenMask == 0 || m_format.blueMask == 0) {
            // No format was ever chosen (only the 16-bit binding chooses one): 5:5:5 rather
            // than masks that no bitmap can have.
            format.SetMasks(0x7C00, 0x03E0, 0x001F);
        } else {
            format.SetMasks(m_format.RedMask(), m_format.GreenMask(), m_format.BlueMask());
        }
        break;
    default:
        if (cerr) *cerr << "Unsupported bit depth\n";
        break;
    }
    h.biSizeImage = 0;
    h.biXPelsPerMeter = 0;
    h.biYPelsPerMeter = 0;
    // Zero stands for the full colour table of the depth, 256 entries at 8 bits.
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    return 1;
}

CDeviceBitmap* CCDSDriver::CreateBitmap(CDriverContext* context, BitmapFormat& format,
                                        std::int32_t) {
    if (context == nullptr) return nullptr;
    void* bits = nullptr;
    // GDI allocates the pixels and stores their address in bits. They belong to the handle, so the
    // address is dead after DeleteBitmap.
    plat::HBITMAP made =
        plat::CreateDIBSection(context->dc, format.Info(), plat::DIB_RGB_COLORS, &bits, nullptr, 0);
    if (made == nullptr) return nullptr;
    auto* bitmap = new CDIBBitmap;
    bitmap->bits = bits;
    // DIB rows end on a four-byte boundary, so the width must fill whole groups of four bytes for
    // this product to be the row distance: 320 pixels at 16 bits give 640.
    bitmap->pitch = format.header.biBitCount / 8 * format.header.biWidth;
    bitmap->handle = made;
    context->bitmap = bitmap;
    return bitmap;
}

// Null counts as done and answers 1, whereas DeleteContext answers 0 for null.
std::int32_t CCDSDriver::DeleteBitmap(CDeviceBitmap* bitmap) {
    if (bitmap == nullptr) return 1;
    auto* dib = static_cast<CDIBBitmap*>(bitmap);
    const std::int32_t result = plat::DeleteObject(dib->handle);
    delete dib;
    return result;
}

// Works on the DIB selected in the context, so SelectBitmap must come before. The first of the
// entries goes to colour number first, not to colour 0.
std::int32_t CCDSDriver::SetBitmapColours(CDriverContext* context, std::uint32_t first,
                                          std::uint32_t count, const PaletteEntry* entries) {
    if (context == nullptr) return 0;
    plat::RGBQUAD quads[256];
    for (std::uint32_t i = 0; i < count && i < 256; ++i)
        quads[i] = {entries[i].blue, entries[i].green, entries[i].red, 0};
    return static_cast<std::int32_t>(plat::SetDIBColorTable(context->dc, first, count, quads));
}

std::int32_t CCDSDriver::Blit(CDriverContext* target, const CRect& r, CDriverContext* source,
                              CPoint from) {
    if (target == nullptr || source == nullptr) return 0;
    return plat::BitBlt(target->dc, r.x, r.y, r.width, r.height, source->dc, from.x, from.y,
                        plat::SRCCOPY);
}

std::int32_t CCDSDriver::StretchBlit(CDriverContext* target, const CRect& r, CDriverContext* source,
                                     const CRect& s) {
    if (target == nullptr || source == nullptr) return 0;
    return plat::StretchBlt(target->dc, r.x, r.y, r.width, r.height, source->dc, s.x, s.y, s.width,
                            s.height, plat::SRCCOPY);
}

CDeviceBitmap* CCDSDriver::SelectBitmap(CDriverContext* context, CDeviceBitmap* bitmap) {
    if (context == nullptr || bitmap == nullptr) return nullptr;
    auto* dib = static_cast<CDIBBitmap*>(bitmap);
    plat::HGDIOBJ previous = plat::SelectObject(context->dc, dib->handle);
    if (previous == nullptr) return nullptr;
    // Kept for DeselectBitmap. Selecting a bitmap that is already selected would store the bitmap
    // itself here and lose the context's own object.
    dib->previous = previous;
    return bitmap;
}

CDeviceBitmap* CCDSDriver::DeselectBitmap(CDriverContext* context, CDeviceBitmap* bitmap) {
    if (context == nullptr || bitmap == nullptr) return nullptr;
    auto* dib = static_cast<CDIBBitmap*>(bitmap);
    return plat::SelectObject(context->dc, dib->previous) ? bitmap : nullptr;
}

std::int32_t CCDSDriver::SetPalette(const PaletteEntry* entries) {
    if (m_palette) plat::DeleteObject(m_palette);
    m_palette = nullptr;
    // LOGPALETTE already contains one entry, so 255 more make 256. The zero fill matters: entries
    // 10, 11 and 232 to 245 are written by neither step below and stay black.
    std::vector<std::uint8_t> block(sizeof(plat::LOGPALETTE) + 255 * sizeof(plat::PALETTEENTRY), 0);
    auto* logical = reinterpret_cast<plat::LOGPALETTE*>(block.data());
    logical->palVersion = plat::kLogPaletteVersion;
    logical->palNumEntries = 256;
    plat::PALETTEENTRY* e = logical->palPalEntry;
    plat::HDC screen = plat::GetDC(nullptr);
    plat::GetSystemPaletteEntries(screen, 0, 10, e);
    plat::GetSystemPaletteEntries(screen, 246, 10, e + 246);
    plat::ReleaseDC(nullptr, screen);
    for (std::uint32_t i = 0; i < 256; ++i) {
        if (i >= kReservedFirst && i <= kReservedLast) {
            // PC_RESERVED allows the entry to be animated and keeps other windows from matching
            // their colours to it.
            e[i] = {entries[i].red, entries[i].green, entries[i].blue, plat::PC_RESERVED};
        } else {
            e[i].peFlags = 0;
        }
    }
    m_palette = plat::CreatePalette(logical);
    return m_palette != nullptr ? 1 : 0;
}

std::int32_t CCDSDriver::RealizePalette(CDriverContext* context) {
    if (m_palette && context && context->dc) {
        plat::SelectPalette(context->dc, m_palette, 0);
        plat::RealizePalette(context->dc);
    }
    return 1;
}

std::int32_t CCDSDriver::SetPixelMode(std::int32_t mode) {
    if (mode < PixelMode::k32Bit || mode > PixelMode::k4BitDesktop) return 0;
    // The order matters: images are unloaded while the old mode still holds and loaded under the
    // new one.
    if (NeedsReconversion(*this, mode)) {
        UnloadAllImages();
        // The images load again for the new mode, so it is in force before they do.
        m_pixelMode = mode;
        ReloadAllImages();
    }
    m_pixelMode = mode;
    // Switches on m_pixelMode, so it has to follow the assignment.
    BindPrimitives();
    return 1;
}

void CCDSDriver::BindPrimitives() {
    CGraphicsDriver::BindPrimitives();
    switch (m_pixelMode) {
    case PixelMode::k32Bit:
    case PixelMode::k24Bit:
        if (cerr) *cerr << "No 24-Bit primitives defined yet!\n";
        UnbindPrimitivesFor24Bit();
        break;
    case PixelMode::k16Bit:
        // Five bits each, red in bits 10 to 14, green in 5 to 9 and blue in 0 to 4, so white is
        // 0x7FFF. GetBitmapFormat hands the same masks to new bitmaps.
        m_format = PixelFormat::FromMasks(0x7C00, 0x03E0, 0x001F);
        SelectRasterBank();
        break;
    default:
        RasterSelectBank(kRasterBank8, 0);
        break;
    }
}
