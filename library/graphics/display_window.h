// The library windows that show pictures: CSurfaceWindow, a window that draws into a surface
// of the graphics device, and CDisplayWindow, which shows that surface through the current
// display driver and keeps window and surface in step with the driver, the program's
// activation and the desktop's depth.
#pragma once

#include <cstdint>

#include "core/resource_id.h"
#include "core/window.h"
#include "graphics/raw_surface.h"

// The flag of every surface window.
constexpr std::uint32_t kWinSurface = 0x80000000;

class CSurfaceWindow : public CWindow {
public:
    CSurfaceWindow() = default;
    ~CSurfaceWindow() override = default;

    int SetScreenExclusion(const CRect& rect) override;
    int SetBackExclusion(const CRect& rect) override;
    std::uint32_t GetFlags() override { return kWinSurface; }
    void Enter() override = 0;
    void Leave() override = 0;
    void Relayout() override = 0;
    void UpdateOrigin() override = 0;
    void ApplyZoom(std::int32_t oldZoom) override;
    void RequestFullRefresh() override;

    virtual void InitSurfaceWindow(const CRect& rect, CMEM* parentWindow, const char* windowTitle,
                                   ResourceId palette) = 0;
    virtual void DrawMovieFrame(const CRect& rect) = 0;
    virtual void SetPalette(ResourceId palette) = 0;
    virtual void SetPaletteOnBase(ResourceId palette) = 0;
    virtual void BeforeFlush() = 0;
    virtual void AfterFlush() = 0;
    virtual void SetBitDepth(std::int32_t /*pixelMode*/) {}
    virtual void OnDisplayChange1() {}
    virtual void OnBitDepthChange(std::int32_t /*pixelMode*/) {}
    virtual void OnDisplayChange2() {}

    void ClearSurfaceLines();
    void SurfaceSetValue(std::uint32_t value);
    std::uint32_t SurfaceQuery();
    // The content flag; a child's surface then shows itself whole in its parent once.
    void SetSurfaceFlag(std::int32_t value);
    CRawSurface* Surface() const { return CRawSurface::FromHandle(surface); }

    CMEM* surface = nullptr; // while open

protected:
    // Calls the function on every child that is a surface window.
    template <typename F> void ForEachSurfaceChild(F&& function);
};

// Reads the colours of a palette resource into entries (the rest black): false, and all
// black, when there is no such resource.
bool ReadPaletteResource(ResourceId id, PaletteEntry (&entries)[kPaletteEntries]);

class CDisplayWindow : public CSurfaceWindow {
public:
    CDisplayWindow() = default;
    // A window deleted while open is closed as a display window, so its surface goes too.
    ~CDisplayWindow() override;

    void Flush(const CPoint* size) override;
    void SetPlacement(const CRect& rect) override;
    std::uint32_t GetFlags() override { return kWinSurface; }
    void Enter() override;
    void Leave() override;
    void Relayout() override;
    void UpdateOrigin() override;
    void ApplyZoom(std::int32_t oldZoom) override;
    void RebindToDriver() override;
    void OnCreated() override {}
    void OnClose() override {}
    void OnSizeChanged() override {}
    void CreateOSWindow(CPoint point) override;
    void DestroyOSWindow() override;
    plat::LRESULT HandleMessage(plat::UINT message, plat::WPARAM wParam,
                                plat::LPARAM lParam) override;
    void InitSurfaceWindow(const CRect& rect, CMEM* parentWindow, const char* windowTitle,
                           ResourceId palette) override;
    void DrawMovieFrame(const CRect&) override {}
    void SetPalette(ResourceId palette) override;
    void SetPaletteOnBase(ResourceId palette) override;
    void SetBitDepth(std::int32_t pixelMode) override;
    void BeforeFlush() override;
    void AfterFlush() override;
    virtual void SetPaletteForChildren(ResourceId palette);

    // Marks the rectangle (surface pixels) to be copied at the next showing.
    void FlushRect(const CRect& rect);
    // Fills the whole surface with the colour (a palette index, or a 15-bit colour in 16-bit
    // mode), saves it as the background when there is a back buffer, and shows it.
    void Fill(std::uint32_t colour);
    void UseBackBuffer(std::int32_t flag);
    void UseBackBuffer16(std::int32_t flag);

    std::int32_t unusedWord = 0;
    ResourceId palette = 0;
    // The part of the window (window pixels) to copy at the next Flush; all zero: none.
    CRect dirtyRect;

private:
    // The surface's size and, for a child, its place in the parent's surface.
    CSize SurfaceSize() const;
    CPoint SurfacePosition() const;
    void LoadPalette(ResourceId id, bool refresh);
    void ActivateApp(bool active);
    void DisplayChange();
    void TellBitDepth(std::int32_t mode);
};

template <typename F> void CSurfaceWindow::ForEachSurfaceChild(F&& function) {
    ForEachChild([&](CBaseWindow& child) {
        if (child.GetFlags() & kWinSurface) function(static_cast<CSurfaceWindow&>(child));
    });
}
