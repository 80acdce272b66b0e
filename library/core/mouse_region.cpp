// Mouse regions and the client region's hit test.
#include "core/mouse_region.h"

#include "core/input_init.h"
#include "core/memory_broker.h"
#include "core/memory_handle.h"

CPoint g_LastPointerPosition;

namespace {

CMouseRegion* RegionAt(void* address) {
    return static_cast<CMouseRegion*>(static_cast<CHandleNode*>(address));
}

// A region's object. Regions are made by operator new, which locks them for good, so the
// address holds after the short lock here; no lock is held across a region's reactions,
// which may delete it.
CMouseRegion* RegionOf(CMEM* handle) {
    CMouseRegion* region = RegionAt(handle->Lock());
    handle->Unlock();
    return region;
}

// A region's client region is held by the handle of its CMouseRegion part.
CClientRegion* ClientOf(CMEM* handle) {
    return static_cast<CClientRegion*>(RegionOf(handle));
}

bool IsRelease(std::uint16_t type) {
    return type == kMsgButtonUp || type == kMsgEmulatedUp;
}

// The rule of Contains over any rectangle: left and top inside, the last column and row
// outside, in 16-bit arithmetic.
bool Inside(CPoint p, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h) {
    const auto right = static_cast<std::int16_t>(x + w - 1);
    const auto bottom = static_cast<std::int16_t>(y + h - 1);
    return x <= p.x && p.x < right && y <= p.y && p.y < bottom;
}

} // namespace

// ---- CMouseRegion ---------------------------------------------------------------------------

CMouseRegion::CMouseRegion(const CRect& rect)
    : width(rect.width), height(rect.height), x(rect.x), y(rect.y) {
    Enable(1);
}

CMouseRegion::~CMouseRegion() {
    if (parent == nullptr) return;
    CClientRegion* client = ClientOf(parent);
    if (static_cast<CMouseRegion*>(client) != this) client->RemoveChild(this);
}

void CMouseRegion::ButtonDown(CPoint, std::int32_t) {}
void CMouseRegion::Click(CPoint, std::int32_t) {}
void CMouseRegion::Enter() {}
void CMouseRegion::Move(CPoint) {}

void CMouseRegion::ReleasedOutside(CPoint, std::int32_t button) {
    if (button < 0 || button >= kButtonCount) return;
    buttons[button] = 0;
    // A double click's release comes on its single button's channel, so releasing a
    // single button ends its double click too; the double-click states have nothing
    // further along.
    if (button < kDoubleClickOffset) buttons[button + kDoubleClickOffset] = 0;
}

std::int32_t CMouseRegion::Leave() {
    if (sticky) return sticky;
    for (std::int32_t& b : buttons)
        b = 0;
    return 0;
}

int CMouseRegion::Contains(CPoint point) const {
    return Inside(point, x, y, width, height) ? 1 : 0;
}

void CMouseRegion::Reset() {
    enabled = 0;
    tracking = 0;
    sticky = 0;
    parent = nullptr;
    ClearState();
}

void CMouseRegion::ClearState() {
    if (hovered) {
        hovered = 0;
        Leave();
    }
    for (std::int32_t& b : buttons)
        b = 0;
}

void CMouseRegion::Enable(std::int32_t flag) {
    enabled = flag;
    if (!flag) {
        ClearState();
    } else if (parent) {
        ClientOf(parent)->HitTest(g_LastPointerPosition, nullptr);
    }
}

void CMouseRegion::SetParent(CMEM* handle) {
    parent = handle;
    if (handle) ClientOf(handle)->HitTest(g_LastPointerPosition, nullptr);
}

void CMouseRegion::Dispatch(const CMessage& message, CPoint point, CMEM* currentChild) {
    const bool emulated = message.type == kMsgEmulatedDown || message.type == kMsgEmulatedUp ||
                          message.type == kMsgPointerKeyMove;
    // While the key translator runs, the pointer object does not emulate buttons or moves.
    if (emulated && TranslatedKeys()) return;

    switch (message.type) {
    case kMsgButtonDown:
    case kMsgButtonUp:
    case kMsgEmulatedDown:
    case kMsgEmulatedUp: {
        // Only the six button channels have a state here.
        if (message.channel < kChannelLeft || message.channel > kChannelMiddleDouble) return;
        const auto button = static_cast<std::int32_t>(message.channel - kChannelLeft);
        if (message.type == kMsgButtonDown || message.type == kMsgEmulatedDown) {
            buttons[button] = 1;
            ButtonDown(point, button);
            return;
        }
        buttons[button] = 0;
        if (button < kDoubleClickOffset) buttons[button + kDoubleClickOffset] = 0;
        if (Contains(point)) {
            Click(point, button);
        } else {
            ReleasedOutside(point, button);
        }
        return;
    }
    case kMsgPointerMove:
    case kMsgPointerKeyMove: {
        CMouseRegion* current = currentChild ? RegionOf(currentChild) : nullptr;
        if (!(hovered && current == this)) {
            hovered = 1;
            Enter();
            if (current && current != this && current->hovered) {
                current->hovered = 0;
                current->Leave();
            }
        }
        if (tracking) Move(point);
        return;
    }
    default:
        return;
    }
}

// ---- CClientRegion --------------------------------------------------------------------------

void* CClientRegion::operator new(std::size_t size) {
    return MemNew(size);
}
void CClientRegion::operator delete(void* pointer) {
    MemDelete(pointer);
}

CClientRegion::CClientRegion(const CRect& rect, CPoint clientOrigin, CPoint view)
    : CMouseRegion(rect), origin(clientOrigin), viewPosition(view) {
    if (g_pMasterInputQueue) g_pMasterInputQueue->AttachHandler(this, kPriority);
    self = CMemBroker::HandleOf(static_cast<CMouseRegion*>(this));
    SetParent(self);
}

CClientRegion::~CClientRegion() {
    for (HitGuard* g = m_guards; g; g = g->outer)
        g->alive = false;
    if (CMessageQueue* queue = Queue()) queue->DetachHandler(this, kPriority);
    CMEM* h = children.head;
    while (h) {
        CMouseRegion* child = RegionOf(h);
        h = child->next;
        child->prev = nullptr;
        child->next = nullptr;
        if (child->parent == self) child->parent = nullptr;
    }
    children.head = nullptr;
    currentChild = nullptr;
    parent = nullptr;
}

int CClientRegion::AddChild(CMEM* handle) {
    if (handle == nullptr) return 0;
    children.InsertAfter(handle, nullptr);
    ++m_listChanges;
    RegionOf(handle)->SetParent(self);
    return 1;
}

int CClientRegion::AddChild(CMouseRegion* region) {
    return region ? AddChild(CMemBroker::HandleOf(region)) : 0;
}

int CClientRegion::RemoveChild(CMEM* handle) {
    if (handle == nullptr) return 0;
    bool found = false;
    for (CMEM* h = children.head; h && !found;) {
        if (h == handle) found = true;
        h = RegionOf(h)->next;
    }
    if (!found) return 0;
    if (currentChild == handle) currentChild = nullptr;
    children.Remove(handle);
    ++m_listChanges;
    // A region taken out no longer hit-tests here when it is enabled again.
    CMouseRegion* child = RegionOf(handle);
    if (child->parent == self) child->parent = nullptr;
    return 1;
}

int CClientRegion::RemoveChild(CMouseRegion* region) {
    return region ? RemoveChild(CMemBroker::HandleOf(region)) : 0;
}

void CClientRegion::SetRect(const CRect& rect, CPoint clientOrigin, CPoint view) {
    width = rect.width;
    height = rect.height;
    x = rect.x;
    y = rect.y;
    origin = clientOrigin;
    viewPosition = view;
}

void CClientRegion::SetZoom(std::int32_t zoom) {
    // Pointer positions are divided by it.
    if (zoom >= 1) zoomDivisor = zoom;
}

void CClientRegion::HitTest(CPoint point, const CMessage* message) {
    CMessage plainMove;
    plainMove.type = kMsgPointerMove;
    const CMessage& m = message ? *message : plainMove;

    const CPoint offset(static_cast<std::int16_t>(point.x - x),
                        static_cast<std::int16_t>(point.y - y));
    CPoint local;
    CPoint::DivideBy(local, offset, zoomDivisor);

    // Children the pointer is not over lose it; sticky ones hear a release wherever it is.
    // A child's reaction may change the child list or close the window: the pass then stops.
    HitGuard guard(this);
    const std::uint32_t changes = m_listChanges;
    for (CMEM* h = children.head; h;) {
        CMouseRegion* child = RegionOf(h);
        h = child->next;
        if (!child->enabled || child->Contains(local)) continue;
        if (child->hovered) {
            child->hovered = 0;
            child->Leave();
            if (!guard.alive) return;
        }
        if (IsRelease(m.type) && child->sticky && m_listChanges == changes) {
            child->Dispatch(m, local, currentChild);
            if (!guard.alive) return;
        }
        if (m_listChanges != changes) break;
    }

    const auto x0 = static_cast<std::int16_t>(x + origin.x * (zoomDivisor - 1));
    const auto y0 = static_cast<std::int16_t>(y + origin.y * (zoomDivisor - 1));
    const auto w0 = static_cast<std::int16_t>(width * zoomDivisor);
    const auto h0 = static_cast<std::int16_t>(height * zoomDivisor);
    if (!Inside(point, x0, y0, w0, h0)) {
        if (hovered) {
            hovered = 0;
            Leave();
            if (!guard.alive) return;
        }
        if (IsRelease(m.type) && sticky) {
            CMEM* previous = currentChild;
            currentChild = self;
            Dispatch(m, point, previous);
        }
        return;
    }

    hovered = 1;
    // The region that takes the message becomes the current child before it reacts, so that
    // nothing here is touched after a reaction that removes it or closes the window.
    for (CMEM* h = children.head; h;) {
        CMouseRegion* child = RegionOf(h);
        if (child->enabled && child->Contains(local)) {
            CMEM* previous = currentChild;
            currentChild = h;
            child->Dispatch(m, local, previous);
            return;
        }
        h = child->next;
    }
    CMEM* previous = currentChild;
    currentChild = self;
    Dispatch(m, point, previous);
}

int CClientRegion::HandleMessage(CMessage& message) {
    if (message.type < kMsgButtonUp || message.type > kMsgPointerKeyMove || message.handled)
        return 0;
    const CPoint position(PackedX(message.param), PackedY(message.param));
    g_LastPointerPosition = position;
    HitTest(position, &message);
    return 0;
}
