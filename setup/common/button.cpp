// The control windows and the picture button's states.
#include "common/button.h"

#include "core/memory_handle.h"
#include "graphics/raw_surface.h"

// ---- the region part --------------------------------------------------------------------------

CPoint CControl::Region::Relative(CPoint point) const {
    // The difference is taken in int and cut back to 16 bits: with the region at x 100, a point at
    // x 130 becomes 30.
    return CPoint(static_cast<std::int16_t>(point.x - x), static_cast<std::int16_t>(point.y - y));
}

CControl::Region::Region(CControl& owner, const CRect& rect)
    : CMouseRegion(CRect(rect.width, rect.height, 0, 0)), m_owner(owner) {
    sticky = 1;
}

// held is set before OnButtonDown is called, since CButton works out pressed from it. Buttons
// other than the left leave held as it was.
void CControl::Region::ButtonDown(CPoint point, std::int32_t button) {
    if (button == 0 || button == 3) m_owner.held = 1;
    m_owner.relative = Relative(point);
    m_owner.ScheduleRedraw();
    m_owner.OnButtonDown(MapButton(button));
}

void CControl::Region::Click(CPoint point, std::int32_t button) {
    // Only a press that began inside clicks.
    if (!m_owner.held) return;
    m_owner.relative = Relative(point);
    // Cleared before OnClick, so that CButton::OnClick finds held at 0 and sets pressed back to 0.
    m_owner.held = 0;
    m_owner.ScheduleRedraw();
    m_owner.OnClick(MapButton(button));
}

void CControl::Region::ReleasedOutside(CPoint point, std::int32_t) {
    m_owner.relative = Relative(point);
    // The region keeps its button states while the pointer is away, so a release outside has to
    // clear them here; otherwise the next Enter would see the left button as down and hold the
    // control again.
    for (std::int32_t& b : buttons)
        b = 0;
}

void CControl::Region::Enter() {
    // Coming back with the left button still down holds the control again.
    if (m_owner.LeftButtonDown()) m_owner.held = 1;
    m_owner.OnEnter();
}

std::int32_t CControl::Region::Leave() {
    // Only held is dropped; the button states stay, and Enter reads them to restore held.
    m_owner.held = 0;
    m_owner.OnLeave();
    return CMouseRegion::Leave();
}

// ---- CControl ---------------------------------------------------------------------------------

CControl::CControl(const CRect& rect, CMEM* parent)
    : region(*this, rect), x(rect.x), y(rect.y), parentHandle(parent), m_rect(rect) {}

CControl::~CControl() {
    // The control's own state first: a parent that closed has closed the control, and the
    // parent itself may be gone.
    if (IsOpen()) {
        CBaseWindow* owner = ParentWindow();
        if (owner && owner->IsOpen()) {
            // The region is a member of this control, so the parent has to let go of it before the
            // object is gone.
            owner->DetachRegion(&region);
            CDisplayWindow::Close();
        }
    }
}

CBaseWindow* CControl::ParentWindow() const {
    return parentHandle ? CBaseWindow::FromHandle(parentHandle) : nullptr;
}

std::int32_t CControl::MapButton(std::int32_t regionButton) {
    switch (regionButton) {
    case 0:
    case 3:
        return 0;
    case 1:
    case 4:
        return 1;
    case 2:
    case 5:
        return 2;
    default:
        return 6;
    }
}

bool CControl::LeftButtonDown() const {
    return region.buttons[0] || region.buttons[3];
}

void CControl::Create() {
    if (IsOpen()) return;
    InitSurfaceWindow(m_rect, parentHandle, "Button", 0);
    CBaseWindow* owner = ParentWindow();
    if (owner == nullptr) return;
    // The rectangle is relative to the parent's client area, the region to its input coordinates:
    // x 20 with an origin of x 100 puts the region at 120.
    const CPoint origin = owner->RegionOrigin();
    region.x = static_cast<std::int16_t>(m_rect.x + origin.x);
    region.y = static_cast<std::int16_t>(m_rect.y + origin.y);
    owner->AttachRegion(&region);
}

void CControl::Close() {
    if (CBaseWindow* owner = ParentWindow()) owner->DetachRegion(&region);
    CDisplayWindow::Close();
}

void CControl::MoveTo(CPoint point) {
    // The region follows by the distance the window really moved: from position 10 to 25, a region
    // at 120 goes to 135 and keeps the parent's origin in it.
    const CPoint before = position;
    CDisplayWindow::MoveTo(point);
    region.x = static_cast<std::int16_t>(region.x + position.x - before.x);
    region.y = static_cast<std::int16_t>(region.y + position.y - before.y);
}

void CControl::RequestFullRefresh() {
    CDisplayWindow::RequestFullRefresh();
    ++redrawCount;
    region.Enable(1);
}

// ---- CButton ----------------------------------------------------------------------------------

void CButton::OnButtonDown(std::int32_t button) {
    pressed = held && (button == 0 || button == 3) ? 1 : 0;
}

void CButton::OnClick(std::int32_t button) {
    pressed = held && (button == 0 || button == 3) ? 1 : 0;
}

void CButton::OnEnter() {
    pressed = held && LeftButtonDown() ? 1 : 0;
}

void CButton::OnLeave() {
    pressed = held && LeftButtonDown() ? 1 : 0;
}

void CButton::Refresh() {
    CRawSurface* s = Surface();
    if (s == nullptr) return;
    if (held != heldAsDrawn) s->fullRefresh = 1;
    heldAsDrawn = held;
    pressedAsDrawn = pressed;
    // redrawCount starts at 1, so the first refresh opens the whole surface; each refresh uses up
    // one pending redraw.
    if (redrawCount > 0) {
        --redrawCount;
        s->SetClipRect(
            ClipRecord{s->effective.width, s->effective.height, 0, 0, kClipIgnoreParent});
        s->fullRefresh = 1;
    } else {
        s->SetClipRect(ClipRecord{});
    }
}

void CButton::Draw() {
    CBaseWindow* owner = ParentWindow();
    if (owner == nullptr || !owner->IsOpen()) return;
    // redrawAlways starts at 1, so the button draws at each call until an owner clears it; from
    // then on ScheduleRedraw counts the redraws.
    if (!(held || held != heldAsDrawn || redrawAlways || redrawCount > 0)) return;
    if (IsOpen()) {
        Refresh();
        DrawFace();
    }
    if (CRawSurface* s = Surface()) s->dirty.Reset();
    drawn = 1;
}
