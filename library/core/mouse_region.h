// Mouse regions: CMouseRegion, a rectangle that learns when the pointer enters, leaves and
// moves over it and when buttons go down and up on it, and CClientRegion, the region of a
// window's client area that listens to the Master Input Queue and hit-tests its children.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/list.h"
#include "core/message.h"
#include "core/message_queue.h"
#include "core/point_rect.h"

class CMEM;

// Where the last pointer message put the pointer, in screen pixels; 0, 0 at start.
extern CPoint g_LastPointerPosition;

class CMouseRegion : public CHandleNode {
public:
    // Button indices follow the channels: 0 to 2 left, right, middle; 3 to 5 their double
    // clicks.
    static constexpr std::int32_t kButtonCount = 6;
    static constexpr std::int32_t kDoubleClickOffset = 3;

    // Size and position 0, not enabled.
    CMouseRegion() = default;
    // Enabled, with the rectangle's size and position (relative to the client region, in
    // unzoomed pixels).
    explicit CMouseRegion(const CRect& rect);
    // A region that goes while attached leaves its client region first.
    ~CMouseRegion() override;

    virtual void ButtonDown(CPoint point, std::int32_t button);
    // A button was released inside the region.
    virtual void Click(CPoint point, std::int32_t button);
    // A button was released outside: the button's state (and a single button's double-click
    // state) is cleared.
    virtual void ReleasedOutside(CPoint point, std::int32_t button);
    virtual void Enter();
    // Clears the button states unless the region is sticky; answers the sticky flag.
    virtual std::int32_t Leave();
    virtual void Move(CPoint point);
    // The last column and the last row count as outside.
    virtual int Contains(CPoint point) const;

    void Reset();
    void ClearState();
    // Enabling a region that has a client region hit-tests at the last pointer position, so a
    // region that comes to lie under a still pointer gets Enter at once.
    void Enable(std::int32_t flag);
    void SetParent(CMEM* handle);
    void Dispatch(const CMessage& message, CPoint point, CMEM* currentChild);

    std::int32_t enabled = 0;
    std::int32_t hovered = 0;
    CMEM* parent = nullptr;
    std::int32_t buttons[kButtonCount] = {};
    std::int32_t tracking = 0; // the region wants Move calls
    // The region keeps its button states when the pointer leaves and still hears the
    // release outside.
    std::int32_t sticky = 0;
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
};

class CClientRegion : public CMouseRegion, public CMessageHandler {
public:
    static constexpr std::int32_t kPriority = -25;

    // Enabled over the rectangle (screen pixels), attached to the Master Input Queue, and its
    // own parent; it hit-tests at the last pointer position at once.
    CClientRegion(const CRect& rect, CPoint clientOrigin, CPoint viewPosition);
    // Leaves the Master Input Queue. Children are not deleted (their owners do that); they
    // only lose their parent.
    ~CClientRegion() override;

    // Both bases are handle nodes: one allocation serves them.
    static void* operator new(std::size_t size);
    static void operator delete(void* pointer);

    // The child goes to the head of the list (the head wins where children overlap).
    int AddChild(CMEM* handle);
    int AddChild(CMouseRegion* region);
    // 0 when the region is not a child of this one.
    int RemoveChild(CMEM* handle);
    int RemoveChild(CMouseRegion* region);
    void SetRect(const CRect& rect, CPoint clientOrigin, CPoint viewPosition);
    // The window's zoom factor; pointer positions are divided by it for the children.
    void SetZoom(std::int32_t zoom);

    // Point in screen pixels; without a message a plain pointer move is tested.
    void HitTest(CPoint point, const CMessage* message);
    // Button and pointer messages that no handler marked handled; never consumes.
    int HandleMessage(CMessage& message) override;

    CHandleList children;
    CMEM* currentChild = nullptr; // the region that last received a message
    CMEM* self = nullptr;
    std::int32_t zoomDivisor = 1;
    CPoint origin;
    CPoint viewPosition;

private:
    // Marks a hit test in progress, so that one which outlives its region (a reaction
    // closed the window) stops at once.
    struct HitGuard {
        explicit HitGuard(CClientRegion* r) : region(r), outer(r->m_guards) { r->m_guards = this; }
        ~HitGuard() {
            if (alive) region->m_guards = outer;
        }
        HitGuard(const HitGuard&) = delete;
        HitGuard& operator=(const HitGuard&) = delete;
        CClientRegion* region;
        HitGuard* outer;
        bool alive = true;
    };

    HitGuard* m_guards = nullptr;
    std::uint32_t m_listChanges = 0; // every change of the child list counts
};
