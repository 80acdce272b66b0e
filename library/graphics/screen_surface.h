// CScreenSurface, the surface class of the device: every window surface, and the one screen
// surface that stands for the display, whose context is the window device context a display
// window hands it right before it shows. Also the current drawing surface and the operations
// the console port layer and the display windows call on it.
#pragma once

#include <cstdint>

#include "graphics/raw_surface.h"

class CScreenSurface : public CRawSurface {
public:
    CScreenSurface(CSize size, CMEM* parentSurface) : CRawSurface(size, parentSurface) {}
    // The screen surface: its context holds no device context until one is given.
    CScreenSurface();
    ~CScreenSurface() override;

    void Flush() override;
    void MakeCurrent() override;
    void Show() override;
    // The device context that copies to the screen go to (the screen surface's only).
    void SetDC(plat::HDC dc);
};

// The surface the renderers draw into; null until one is made current.
extern CRawSurface* g_pDrawSurface;

// The display's per-frame screen clear: while it is set (the start) the display clears the
// screen before each frame. A view whose picture must build up over frames (the maze deck's
// smear, the white-out of a deck load) or that covers the whole screen itself clears it.
extern std::int32_t ScreenClearFlag;
// The clear at a frame's start, over the view's size from the current drawing surface's
// draw offset, in colour 0, while ScreenClearFlag is set. A Direct3D driver drawing in 3D
// clears its own render target instead (D3DClearTarget).
void ClearScreenForFrame(CSize view);

struct RectLinesRecord {
    std::int16_t sourceX = 0;
    std::int16_t sourceY = 0;
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::int16_t targetX = 0;
    std::int16_t targetY = 0;
};

struct FillRect16Record {
    std::uint16_t colour = 0;
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
};

// The current surface's draw offset.
void SetDrawOffset(const CPoint* point);
// Copies a rectangle of the current rows into the current surface's back buffer rows.
void CopyRectLines(const RectLinesRecord& record);
// Fills a rectangle (moved by the draw offset) of the current surface's 16-bit buffer.
void FillRect16(const FillRect16Record& record);
// Switches the current surface's dirty map to its alternate mark.
void ClearDisplay();
