// The DisplayDib and mode-X drivers: the session, the mode, the DAC, the copies into the frame
// buffer and into the planes, and the display window's part in activation.
#include "graphics/dispdib_driver.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/graphics_device.h"
#include "plat/module.h"
#include "plat/user.h"
#include "plat/vga.h"

// Shows 8-bit bitmaps in a full-screen VGA mode that is begun and ended through functions looked
// up in DSPDIB32.DLL. The constructor finds the entry points and starts the session, EnterMode and
// LeaveMode switch the mode for the driver, and ActivateDisplayDib does so for the window. Blit
// copies rows into the frame buffer, directly or plane by plane through ModeXCopy, unless
// g_GdiOutput sends it to the GDI driver. This pointer is shared state: ActivateDisplayDib does
// nothing while it is null.
plat::DisplayDib32Proc g_pDisplayDib32 = nullptr;

namespace {

// The CRT controller shows the frame buffer from its first byte.
void ResetStartAddress() {
    // The CRT controller takes a register number in the low byte of a word and its value in the
    // high byte, so one write sets each half of the start address.
    plat::WritePortWord(plat::kVgaCrtIndex, plat::kVgaStartHigh);
    plat::WritePortWord(plat::kVgaCrtIndex, plat::kVgaStartLow);
}

plat::UINT BeginFlags(std::int32_t type) {
    return type == DriverType::kModeX ? kDisplayDibBegin320x240 : kDisplayDibBegin320x200;
}

} // namespace

// Any kind other than mode X gets the linear driver, and the pixel mode argument plays no part in
// the choice.
CGraphicsDriver* MakeDisplayDibDriver(std::int32_t kind, std::int32_t, CSize size) {
    if (kind == DriverType::kModeX) return new CModeXDriver(size, kind);
    return new CDispDibDriver(size, kind);
}

// ---- the session ----------------------------------------------------------------------------

CDispDibDriver::CDispDibDriver(CSize size, std::int32_t type) : CCDSDriver(PixelMode::k8Bit, type) {
    // Stays 0 through the early returns below, so a driver without its library or entry points is
    // never reported as ready.
    m_ready = 0;
    m_screen = size;
    systemLibrary = plat::LoadLibraryA("DSPDIB32.DLL");
    if (systemLibrary == nullptr) return;
    m_start = reinterpret_cast<plat::DisplayDibStart32Proc>(
        plat::GetProcAddress(systemLibrary, "DisplayDibStart32"));
    m_end = reinterpret_cast<plat::DisplayDibEnd32Proc>(
        plat::GetProcAddress(systemLibrary, "DisplayDibEnd32"));
    m_getAddress = reinterpret_cast<plat::DisplayDibGetAddress32Proc>(
        plat::GetProcAddress(systemLibrary, "DisplayDibGetAddress32"));
    auto display = reinterpret_cast<plat::DisplayDib32Proc>(
        plat::GetProcAddress(systemLibrary, "DisplayDib32"));
    // All four or none: EnterMode and LeaveMode test just m_start or m_end and then call
    // g_pDisplayDib32 as well, so a partly filled set would end in a call through null.
    if (m_start == nullptr || m_end == nullptr || m_getAddress == nullptr || display == nullptr) {
        m_start = nullptr;
        m_end = nullptr;
        m_getAddress = nullptr;
        return;
    }
    g_pDisplayDib32 = display;
    m_frameBuffer = static_cast<std::uint8_t*>(m_getAddress());
    m_start();
    // A missing frame buffer does not keep the driver from being ready; Blit answers 0 in that
    // case. At 320 x 240 this clears 19200 bytes, the size of one plane.
    if (m_frameBuffer) {
        std::memset(m_frameBuffer, 0,
                    static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) /
                        4);
    }
    m_ready = 1;
}

CDispDibDriver::~CDispDibDriver() {
    // CaptureMouse is called while the object is still whole, and clearing the flag afterwards
    // records that no mode holds the mouse any more.
    if (m_ready && g_DisplayDibActive) {
        CaptureMouse(0);
        g_DisplayDibActive = 0;
    }
}

// Undoes EnterMode in reverse: the mode ends first, then the session that carries it.
void CDispDibDriver::LeaveMode() {
    if (m_end == nullptr) return;
    g_pDisplayDib32(nullptr, nullptr, kDisplayDibEnd);
    m_end();
}

void CDispDibDriver::EnterMode() {
    if (m_start == nullptr) return;
    m_start();
    g_pDisplayDib32(nullptr, nullptr, BeginFlags(m_type));
    // Comes after the mode has begun, since setting a VGA mode programs the CRT controller itself.
    ResetStartAddress();
}

std::int32_t CDispDibDriver::SetPixelMode(std::int32_t mode) {
    return mode == PixelMode::k8Bit ? CCDSDriver::SetPixelMode(mode) : 0;
}

// The mode is left before the windows are minimised, and Reinstate enters it before they are
// restored, so the windows change while the matching screen is up.
void CDispDibDriver::Suspend() {
    LeaveMode();
    MinimiseAllWindows();
}

void CDispDibDriver::Reinstate() {
    EnterMode();
    RestoreAllWindows();
}

// ---- colours --------------------------------------------------------------------------------

std::int32_t CDispDibDriver::SetBitmapColours(CDriverContext* context, std::uint32_t first,
                                              std::uint32_t count, const PaletteEntry* entries) {
    // Only the entries given are read, however many the DAC has.
    const std::uint32_t n = std::min<std::uint32_t>(count, 256);
    plat::RGBQUAD quads[256];
    // RGBQUAD stores blue first, so the components are placed in that order rather than in the
    // palette's.
    for (std::uint32_t i = 0; i < n; ++i)
        quads[i] = {entries[i].blue, entries[i].green, entries[i].red, 0};
    // The frame buffer receives bare colour numbers, so the bitmap's table and the DAC must hold
    // the same colours. Without a context only the DAC is set.
    if (context) plat::SetDIBColorTable(context->dc, first, n, quads);
    // The index is written once: the DAC moves to its next entry by itself after three data bytes,
    // which must come as red, green, blue.
    plat::WritePortByte(plat::kVgaDacWriteIndex, static_cast<plat::BYTE>(first));
    for (std::uint32_t i = 0; i < n; ++i) {
        // The DAC takes 6 bits a component, so 255 becomes 63 and 128 becomes 32.
        plat::WritePortByte(plat::kVgaDacData, static_cast<plat::BYTE>(quads[i].rgbRed >> 2));
        plat::WritePortByte(plat::kVgaDacData, static_cast<plat::BYTE>(quads[i].rgbGreen >> 2));
        plat::WritePortByte(plat::kVgaDacData, static_cast<plat::BYTE>(quads[i].rgbBlue >> 2));
    }
    return 256;
}

// ---- copies ---------------------------------------------------------------------------------

std::int32_t CDispDibDriver::Blit(CDriverContext* target, const CRect& targetRect,
                                  CDriverContext* source, CPoint from) {
    if (g_GdiOutput) return CCDSDriver::Blit(target, targetRect, source, from);
    CRect r = targetRect;
    // Nothing visible to copy counts as success; 0 is kept for a missing bitmap, missing bits or a
    // missing frame buffer.
    if (!ClipToScreen(r)) return 1;
    CDeviceBitmap* bitmap = source ? source->bitmap : nullptr;
    if (bitmap == nullptr || m_frameBuffer == nullptr) return 0;
    const std::int32_t pitch = bitmap->GetPitch();
    const auto* bits = static_cast<const std::uint8_t*>(bitmap->GetBits());
    if (bits == nullptr) return 0;
    for (std::int32_t i = 0; i < r.height; ++i) {
        const std::uint8_t* row = bits + static_cast<std::ptrdiff_t>(from.y + i) * pitch +
                                  static_cast<std::ptrdiff_t>(from.x);
        // Rows are copied one by one because the bitmap's pitch may differ from the screen's
        // width. On a screen 320 wide, x = 10 in row 2 lies at byte 650.
        std::uint8_t* out = m_frameBuffer +
                            static_cast<std::ptrdiff_t>(m_screen.width) * (r.y + i) +
                            static_cast<std::ptrdiff_t>(r.x);
        std::memcpy(out, row, static_cast<std::size_t>(r.width));
    }
    return 1;
}

std::int32_t CDispDibDriver::StretchBlit(CDriverContext* target, const CRect& targetRect,
                                         CDriverContext* source, const CRect& sourceRect) {
    return Blit(target, targetRect, source, CPoint(sourceRect.x, sourceRect.y));
}

// Each plane is written for the whole rectangle before the next is chosen, so the map mask is
// written four times a copy rather than four times a row: a write of the sequencer costs far
// more than a row's bytes, and every plane receives the same bytes in either order.
void ModeXCopy(const std::uint8_t* const* rows, std::int32_t sourceX, std::int32_t bytesPerPlane,
               std::int32_t targetStride, std::int32_t endRow, std::uint8_t* target,
               std::int32_t firstRow, std::int32_t width) {
    for (std::int32_t p = 0; p < 4 && firstRow < endRow; ++p) {
        // The high byte holds one bit per plane and the low byte the register number: plane 2
        // gives 0x0400 plus the map mask's index.
        plat::WritePortWord(plat::kVgaSequencerIndex,
                            static_cast<plat::WORD>((1 << p) << 8 | plat::kVgaMapMask));
        // The plane's pixels of the rectangle: those at p, p + 4, ... below the width.
        const std::int32_t count = std::min(bytesPerPlane, width > p ? (width - p + 3) / 4 : 0);
        // A width of 10 gives the four planes 3, 3, 2 and 2 bytes, together the 10 pixels of a
        // row. Every plane starts again at the same target address, since the planes share their
        // addresses.
        std::uint8_t* out = target;
        for (std::int32_t r = firstRow; r < endRow; ++r) {
            const std::uint8_t* from = rows[r] + sourceX + p;
            for (std::int32_t k = 0; k < count; ++k)
                out[k] = from[4 * k];
            out += targetStride;
        }
    }
    plat::WritePortWord(plat::kVgaSequencerIndex, 0x0F00 | plat::kVgaMapMask);
}

std::int32_t CModeXDriver::Blit(CDriverContext* target, const CRect& targetRect,
                                CDriverContext* source, CPoint from) {
    if (g_GdiOutput) return CCDSDriver::Blit(target, targetRect, source, from);
    CRect r = targetRect;
    if (!ClipToScreen(r)) return 1;
    CDeviceBitmap* bitmap = source ? source->bitmap : nullptr;
    if (bitmap == nullptr || m_frameBuffer == nullptr) return 0;
    const std::int32_t pitch = bitmap->GetPitch();
    const auto* bits = static_cast<const std::uint8_t*>(bitmap->GetBits());
    if (bits == nullptr) return 0;
    // The row table below is indexed by the bitmap's row number, so a negative start cannot be
    // used; nothing is copied and the call still answers 1.
    if (from.x < 0 || from.y < 0) return 1;
    // The rows the copy reads, by their number in the bitmap.
    const std::int32_t first = from.y, end = from.y + r.height;
    // Entries before the first row stay null. ModeXCopy starts reading at that row, so they are
    // never followed.
    std::vector<const std::uint8_t*> rows(static_cast<std::size_t>(end), nullptr);
    for (std::int32_t y = first; y < end; ++y)
        rows[static_cast<std::size_t>(y)] = bits + static_cast<std::ptrdiff_t>(y) * pitch;
    // One byte address stands for four neighbouring pixels, so a screen 320 wide has 80 bytes a
    // row in each plane.
    const std::int32_t stride = m_screen.width / 4;
    // The copy begins with plane 0, so the target counts in groups of four pixels: x = 8 in row 2
    // is byte 162. The limit of r.width / 4 + 1 bytes is an upper bound that ModeXCopy trims: a
    // width of 320 gives 81 here and 80 in each plane.
    ModeXCopy(rows.data(), from.x, r.width / 4 + 1, stride, end,
              m_frameBuffer + static_cast<std::ptrdiff_t>(stride) * r.y + r.x / 4, first, r.width);
    return 1;
}

// ---- the display window's activation --------------------------------------------------------

void ActivateDisplayDib(bool active, std::int32_t type, plat::HWND window) {
    if (g_pDisplayDib32 == nullptr) return;
    if (active) {
        // SendMessageA returns once the window has handled the restore, so the window is no longer
        // minimised when the mode begins.
        if (window && plat::IsIconic(window))
            plat::SendMessageA(window, plat::WM_SYSCOMMAND, plat::SC_RESTORE, 0);
        g_pDisplayDib32(nullptr, nullptr, BeginFlags(type));
        g_DisplayDibActive = 1;
        // From here on Blit writes to the frame buffer, so the flag may be cleared only once the
        // mode has begun.
        g_GdiOutput = 0;
        ResetStartAddress();
        // Causes a WM_PAINT that makes the window's area dirty, so that the picture is copied into
        // the new mode.
        if (window) plat::InvalidateRect(window, nullptr, 0);
    } else {
        // The mode ends before the window is minimised, so Windows has its desktop back when it
        // handles the message. g_GdiOutput keeps its value here.
        g_pDisplayDib32(nullptr, nullptr, kDisplayDibEnd);
        g_DisplayDibActive = 0;
        if (window) plat::SendMessageA(window, plat::WM_SYSCOMMAND, plat::SC_MINIMIZE, 0);
    }
}
