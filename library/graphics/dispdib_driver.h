// The full-screen VGA drivers over DisplayDib (DSPDIB32.DLL, loaded at run time):
// CDispDibDriver shows the linear 320 x 200 mode and copies rows straight into its frame
// buffer; CModeXDriver shows the planar 320 x 240 mode ("mode X") and copies through
// ModeXCopy, one plane at a time. Both draw into DIB sections as the windowed GDI driver does,
// program the VGA's DAC when colours change, and copy through GDI into the window instead
// while the GDI-output flag is set.
#pragma once

#include <cstdint>

#include "graphics/gdi_driver.h"
#include "plat/dispdib.h"

class CDispDibDriver : public CCDSDriver {
public:
    // Ready once DSPDIB32.DLL and its four entry points are there; the session is started and
    // one plane's worth of the frame buffer cleared.
    CDispDibDriver(CSize size, std::int32_t type);
    // While a DisplayDib mode holds the mouse (the display window entered the capture on this
    // driver), the capture is left first, so that the user's settings come back whatever
    // driver follows.
    ~CDispDibDriver() override;

    void LeaveMode() override;
    void EnterMode() override;
    // The colour table of the context's DIB section and the DAC entries first to
    // first + count - 1 (6 bits a component); answers 256.
    std::int32_t SetBitmapColours(CDriverContext* context, std::uint32_t first, std::uint32_t count,
                                  const PaletteEntry* entries) override;
    std::int32_t Blit(CDriverContext* target, const CRect& targetRect, CDriverContext* source,
                      CPoint sourcePosition) override;
    // No scaling: a Blit of the target rectangle from the source rectangle's position.
    std::int32_t StretchBlit(CDriverContext* target, const CRect& targetRect,
                             CDriverContext* source, const CRect& sourceRect) override;
    // The VGA modes have 8 bits a pixel: any other mode is refused.
    std::int32_t SetPixelMode(std::int32_t mode) override;
    void Suspend() override;
    void Reinstate() override;

    std::uint8_t* FrameBuffer() const { return m_frameBuffer; }

protected:
    // The rectangle cut to the screen; false when nothing is left. The source position is not
    // moved with a cut left or top edge.

    std::uint8_t* m_frameBuffer = nullptr;
    plat::DisplayDibStart32Proc m_start = nullptr;
    plat::DisplayDibEnd32Proc m_end = nullptr;
    plat::DisplayDibGetAddress32Proc m_getAddress = nullptr;
};

class CModeXDriver : public CDispDibDriver {
public:
    CModeXDriver(CSize size, std::int32_t type) : CDispDibDriver(size, type) {}

    std::int32_t Blit(CDriverContext* target, const CRect& targetRect, CDriverContext* source,
                      CPoint sourcePosition) override;
};

// The device's maker of kinds 2 (CDispDibDriver) and 3 (CModeXDriver); the pixel mode is
// always 8 bits.
CGraphicsDriver* MakeDisplayDibDriver(std::int32_t kind, std::int32_t pixelMode, CSize size);

// The DisplayDib32 entry point, shared by every DisplayDib driver and the display window;
// null until a driver found it.
extern plat::DisplayDib32Proc g_pDisplayDib32;

// The DisplayDib flags that begin each mode, and end either.
constexpr plat::UINT kDisplayDibBegin320x200 =
    plat::DISPLAYDIB_BEGIN | plat::DISPLAYDIB_DONTLOCKTASK | plat::DISPLAYDIB_NOPALETTE |
    plat::DISPLAYDIB_MODE_320x200x8; // 0x8211
constexpr plat::UINT kDisplayDibBegin320x240 =
    plat::DISPLAYDIB_BEGIN | plat::DISPLAYDIB_DONTLOCKTASK | plat::DISPLAYDIB_NOPALETTE |
    plat::DISPLAYDIB_MODE_320x240x8;                        // 0x8215
constexpr plat::UINT kDisplayDibEnd = plat::DISPLAYDIB_END; // 0x4000

// Copies rows first row to end row - 1 of a surface, whose row addresses the row table gives,
// into planar VGA memory at the target address, one row further by the target stride each
// time: for each plane p the sequencer's map mask selects p alone and the k-th byte of the
// target row takes the source row's byte sourceX + p + 4k. Each plane takes at most bytes per
// plane bytes and never a byte past the rectangle's width; all planes are enabled at the end.
void ModeXCopy(const std::uint8_t* const* rows, std::int32_t sourceX, std::int32_t bytesPerPlane,
               std::int32_t targetStride, std::int32_t endRow, std::uint8_t* target,
               std::int32_t firstRow, std::int32_t width);

// The display window's part in the program's activation while a DisplayDib driver (type 2 or
// 3) shows the screen: activated, a minimised window is restored and the mode begins again
// (the GDI-output flag cleared, the DisplayDib flag set); deactivated, the mode ends and the
// window is minimised.
void ActivateDisplayDib(bool active, std::int32_t type, plat::HWND window);
