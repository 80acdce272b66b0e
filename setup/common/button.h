// The set-up programs' control windows: CControl, a child display window titled "Button" whose
// mouse region sits in its parent's input region, and CButton, a control with hover and
// pressed states that clicks when a left press that began inside is released inside.
#pragma once

#include <cstdint>

#include "core/mouse_region.h"
#include "graphics/display_window.h"

// The window flags of every control: a surface window with an input region, shown at once.
constexpr std::uint32_t kControlFlags = 0x80000801;

class CControl : public CDisplayWindow {
public:
    // The rectangle {width, height, x, y} in the parent's client area; the parent window's
    // memory handle. The window opens with Create.
    CControl(const CRect& rect, CMEM* parentHandle);
    // Detaches the region and closes the window only while both the control and its parent
    // are open: a parent that closed has closed its children already.
    ~CControl() override;

    // Opens the child window "Button" in the parent unless it is open, places the mouse region
    // in the parent's input coordinates and attaches it to the parent's input region.
    void Create();

    void Close() override;
    void MoveTo(CPoint point) override;
    std::uint32_t GetFlags() override { return kControlFlags; }
    // Also schedules a redraw and enables the region.
    void RequestFullRefresh() override;
    // Called once a frame by the owner; a plain control draws nothing.
    virtual void Draw() {}

    virtual void Refresh() {}
    virtual void DrawFace() = 0;
    virtual void OnClick(std::int32_t button) = 0;
    virtual void OnButtonDown(std::int32_t button) = 0;
    virtual void OnEnter() = 0;
    virtual void OnLeave() = 0;

    // The button a region's button index stands for: 0 and 3 the left (3 its double click)
    // give 0, 1 and 4 give 1, 2 and 5 give 2, anything else 6.
    static std::int32_t MapButton(std::int32_t regionButton);
    // Whether the region's left button (single or double click) is down.
    bool LeftButtonDown() const;

    // The mouse region part: it keeps its button states when the pointer leaves, so that a
    // press dragged out and back in is still held, and it hears the release outside.
    class Region : public CMouseRegion {
    public:
        Region(CControl& owner, const CRect& rect);
        void ButtonDown(CPoint point, std::int32_t button) override;
        void Click(CPoint point, std::int32_t button) override;
        void ReleasedOutside(CPoint point, std::int32_t button) override;
        void Enter() override;
        std::int32_t Leave() override;

    private:
        // A point of the parent's input coordinates in the control's own.
        CPoint Relative(CPoint point) const;
        CControl& m_owner;
    };

    Region region;
    std::int16_t x = 0;
    std::int16_t y = 0;
    CMEM* parentHandle = nullptr;
    std::int32_t held = 0;
    std::int32_t heldAsDrawn = 0;
    std::int32_t redrawCount = 1;
    std::int32_t redrawAlways = 1;
    std::int32_t pressed = 0;
    std::int32_t pressedAsDrawn = 0;
    std::int32_t drawn = 0;
    CPoint relative; // the last pointer position inside the control

protected:
    // The parent window, or null when the handle names none.
    CBaseWindow* ParentWindow() const;
    void ScheduleRedraw() {
        if (!redrawAlways) ++redrawCount;
    }

private:
    CRect m_rect;
};

class CButton : public CControl {
public:
    using CControl::CControl;

    void OnButtonDown(std::int32_t button) override;
    void OnClick(std::int32_t button) override;
    void OnEnter() override;
    void OnLeave() override;
    // Marks the surface for a full copy when held changed since the last refresh; a pending
    // redraw is counted down and opens the clip to the whole surface (not cut to the
    // parent's), otherwise the clip is emptied.
    void Refresh() override;
    // While the parent is open and the button is held, its held state changed, it redraws
    // always or a redraw is pending: refresh and draw the face; then the dirty maps start
    // again and the button counts as drawn.
    void Draw() override;
};
