// CPointer: following the mouse, movement and button keys, the images and the drawing of the
// library's own pointer.
#include "graphics/pointer.h"

#include <algorithm>

#include "core/input_init.h"
#include "core/resource_lists.h"
#include "core/resource_manager.h"
#include "core/window.h"
#include "graphics/primitives.h"
#include "graphics/win_cursor.h"
#include "plat/kernel.h"

// Keeps the pointer's position and draws its image in place of the system cursor. HandleMessage
// takes mouse moves as positions and turns keys into button messages or accelerations; Update
// integrates those accelerations into the position, keeps it within the limit and posts the move.
// Draw, called for a window, hides the system cursor and marks the pointer as drawn. Update reads
// and clears that mark, so the cursor returns once an Update finds that no Draw has set it since
// the last one. The position is held twice, in whole pixels and in 20.12 fixed point, and the two
// are changed together.
CPointer* g_pPointer = nullptr;

namespace {

// The renderers must not draw the pointer with a depth stamp or test.
constexpr std::uint32_t kDepthFlags = 0x40000 | 0x80000;

// All four fields must be 0. Callers take such a rectangle to mean that no limit or view rectangle
// is set.
bool IsEmpty(const CRect& r) {
    return r.width == 0 && r.height == 0 && r.x == 0 && r.y == 0;
}

// The shift rounds down, not towards zero: 6144 (1.5) gives 1 and -2048 (-0.5) gives -1.
std::int16_t Pixel(std::int32_t value20_12) {
    return static_cast<std::int16_t>(value20_12 >> 12);
}

std::uint32_t ModeWord() {
    // Without a dispatcher the mode is 0, which closes the gates in both Update and Draw.
    return g_pInputDispatcher ? g_pInputDispatcher->mode : 0;
}

void ReleaseResource(ResourceId id) {
    if (id != 0 && g_pVezRes) g_pVezRes->Release(id);
}

} // namespace

CPointer::CPointer() {
    ResetState();
}

CPointer::CPointer(ResourceId image) : CPointer() {
    SetImage(image);
}

CPointer::~CPointer() {
    StopAnimation();
    // Detached only while it is attached to the master queue, which must not keep a handler that
    // no longer exists.
    if (g_pMasterInputQueue && Queue() == g_pMasterInputQueue)
        g_pMasterInputQueue->DetachHandler(this, kPriority);
    ReleaseImage();
}

void CPointer::ResetState() {
    ReleaseImage();
    StopAnimation();
    record = PointerDrawRecord();
    enabled = 0;
    // A second Reset must not attach the pointer twice.
    if (g_pMasterInputQueue && Queue() == nullptr)
        g_pMasterInputQueue->AttachHandler(this, kPriority);
    keyEmulation = 0;
    buttonEmulation = 0;
    followMouse = 0;
    drawn = 0;
    systemCursor = 1;
    imageVisible = 1;
    keys = PointerKeys();
    acceleration = kAcceleration;
    speedLimit = kSpeedLimit;
    // The pointer stays where it was; this rebuilds the fixed-point pair from the whole pixels and
    // drops the fraction.
    SetPosition(position);
    StopSpeeds();
}

void CPointer::Reset() {
    // Must come before ResetState, which sets systemCursor to 1 without showing anything; after
    // it, the hidden cursor would pass for a visible one.
    if (systemCursor == 0) ShowSystemCursor();
    ResetState();
}

void CPointer::ReleaseImage() {
    ReleaseResource(imageId);
    imageId = 0;
    imageHandle = nullptr;
    frame = -1;
}

void CPointer::StopSpeeds() {
    xSpeed = ySpeed = 0;
    xAcceleration = yAcceleration = 0;
    // The key times start at now, so the first acceleration step does not count the time spent
    // idle.
    xKeyTime = yKeyTime = plat::GetTickCount();
}

void CPointer::Enable(std::int32_t flag) {
    if (flag == enabled) return;
    enabled = flag;
    if (flag == 0) {
        ShowSystemCursor();
    } else {
        StopSpeeds();
    }
}

void CPointer::EnableKeys(std::int32_t flag) {
    keyEmulation = flag;
    // One assigned button key is enough to turn button emulation on. It stays set when keys are
    // switched off, but HandleMessage tests keyEmulation first, so it has no effect then.
    if (keys.leftButton != 0 || keys.rightButton != 0 || keys.middleButton != 0)
        buttonEmulation = 1;
    if (flag == 0) {
        // Update also runs for a pointer that just follows the mouse, so a speed left over from
        // the keys would make it drift.
        xSpeed = ySpeed = 0;
        xAcceleration = yAcceleration = 0;
    }
}

void CPointer::SetKeys(const PointerKeys& codes) {
    keys = codes;
    EnableKeys(1);
}

void CPointer::SetPosition(CPoint point) {
    position = point;
    x20_12 = std::int32_t{point.x} * 4096;
    y20_12 = std::int32_t{point.y} * 4096;
}

void CPointer::SetPosition20_12(std::int32_t x, std::int32_t y) {
    x20_12 = x;
    y20_12 = y;
    position = CPoint(Pixel(x), Pixel(y));
}

// ---- images ---------------------------------------------------------------------------------

void CPointer::SetImage(ResourceId id) {
    // The id is recorded even when the load below yields no handle, so asking for the same id
    // again does not retry it.
    if (id == imageId) return;
    ReleaseImage();
    imageId = id;
    frame = -1;
    record.list = 0;
    record.frame = -1;
    record.command.image = id;
    record.command.flags &= ~kDepthFlags;
    if (id != 0 && g_pVezRes) imageHandle = g_pVezRes->Get(id, ResourceType::kZrle, 1);
}

std::int32_t CPointer::SetImageFrame(ResourceId list, std::int32_t newFrame) {
    if (list != imageId) {
        ReleaseImage();
        imageId = list;
        frame = -1;
        record.list = list;
        record.frame = -1;
        record.command.image = list;
        record.command.flags &= ~kDepthFlags;
        if (list != 0 && g_pVezRes) imageHandle = g_pVezRes->Get(list, ResourceType::kFrameList, 1);
    }
    // Reached with a null handle when the list could not be had, also on later calls with the same
    // list; 0 tells the caller that no frame was set.
    if (imageHandle == nullptr) return 0;
    if (newFrame != frame) {
        frame = newFrame;
        record.list = list;
        record.frame = newFrame;
        record.command.flags &= ~kDepthFlags;
    }
    return 1;
}

void CPointer::StartAnimation(ResourceId list, std::uint32_t framesPerSecond) {
    StopAnimation();
    // The earlier animation has already been released, so a list that fails to load leaves none
    // running.
    if (LoadPointerFrames(list, clock) == nullptr) return;
    // A rate of 0 leaves the period 0: the clock then shows frame 0 and does not move.
    const std::uint32_t rate = framesPerSecond & 0xFF;
    // The period is the time of one whole loop in milliseconds: 12 frames at 10 a second give
    // 1200. The rate is cut to eight bits above, so 266 acts as 10.
    clock.period = rate != 0 ? clock.frameCount * 1000 / rate : 0;
    animationList = list;
    animated = 1;
}

void CPointer::StopAnimation() {
    if (animated) ReleaseResource(animationList);
    animationList = 0;
    animated = 0;
}

CMEM* CPointer::ImageHandle() {
    if (imageHandle == nullptr) return nullptr;
    CResource* resource = ResourceOf(imageHandle);
    if (resource->TypeCode() != ResourceTypeCode(ResourceType::kFrameList)) return imageHandle;
    auto* list = static_cast<CFrameListResource*>(resource);
    list->Load();
    // A frame list has no image of its own until SetImageFrame has chosen a frame; -1 means none
    // chosen.
    if (frame < 0) return nullptr;
    CZrleResource* image = list->Frame(static_cast<std::uint32_t>(frame));
    return image ? image->Handle() : nullptr;
}

// ---- windows --------------------------------------------------------------------------------

CPoint CPointer::WindowPoint(const CBaseWindow& window) const {
    // The division cuts towards zero, so at zoom 2 a pointer one pixel left of the window still
    // gets 0. IsOverWindow therefore compares screen coordinates instead of using this result.
    const std::int32_t zoom = window.zoom > 0 ? window.zoom : 1;
    return CPoint(static_cast<std::int16_t>((position.x - window.position.x) / zoom),
                  static_cast<std::int16_t>((position.y - window.position.y) / zoom));
}

CPoint CPointer::WindowDrawPoint(const CBaseWindow& window) const {
    const CPoint p = WindowPoint(window);
    return CPoint(static_cast<std::int16_t>(p.x - hotSpot.x),
                  static_cast<std::int16_t>(p.y - hotSpot.y));
}

std::int32_t CPointer::IsOverWindow(CBaseWindow& window) {
    std::int32_t x0 = window.position.x, y0 = window.position.y;
    std::int32_t x1 = x0 + window.width, y1 = y0 + window.height;
    if (!IsEmpty(window.viewRect)) {
        // The view rectangle is relative to the window, so it is moved to screen coordinates and
        // intersected with the window. If the two do not meet, the end falls before the start and
        // no position passes the test.
        const std::int32_t vx = window.viewRect.x + window.position.x;
        const std::int32_t vy = window.viewRect.y + window.position.y;
        x0 = std::max(x0, vx);
        y0 = std::max(y0, vy);
        x1 = std::min(x1, vx + window.viewRect.width);
        y1 = std::min(y1, vy + window.viewRect.height);
    }
    // The last column and row count as outside.
    return position.x >= x0 && position.x < x1 - 1 && position.y >= y0 && position.y < y1 - 1 ? 1
                                                                                              : 0;
}

// ---- input ----------------------------------------------------------------------------------

int CPointer::HandleMessage(CMessage& message) {
    CMessageHandler::HandleMessage(message);
    if (!enabled) return 0;
    switch (message.type) {
    case kMsgKeyUp:
    case kMsgKeyDown:
        // Button keys come first: a key assigned both to a button and to a direction acts as the
        // button.
        if (keyEmulation && !PressButtonKey(message)) SteerByKey(message);
        break;
    case kMsgPointerMove:
        // A move that another handler has marked as handled does not shift the pointer.
        if (followMouse && message.handled == 0)
            SetPosition(CPoint(PackedX(message.param), PackedY(message.param)));
        break;
    default:
        break;
    }
    return 0;
}

bool CPointer::PressButtonKey(const CMessage& message) {
    // An unassigned button has key code 0, so a message with code 0 would otherwise match it.
    if (!buttonEmulation || message.param == 0) return false;
    std::uint32_t channel = 0;
    if (message.param == keys.leftButton) {
        channel = kChannelLeft;
    } else if (message.param == keys.rightButton) {
        channel = kChannelRight;
    } else if (message.param == keys.middleButton) {
        channel = kChannelMiddle;
    } else {
        return false;
    }
    CMessage button;
    button.type = message.type == kMsgKeyDown ? kMsgEmulatedDown : kMsgEmulatedUp;
    button.time = message.time;
    // The button message carries the pointer's own position, since a key message has none, but
    // keeps the time of the key.
    button.param = PackPoint(position.x, position.y);
    button.channel = channel;
    if (g_pMasterInputQueue) g_pMasterInputQueue->Post(button);
    return true;
}

void CPointer::SteerByKey(const CMessage& message) {
    const std::uint32_t key = message.param;
    if (message.type == kMsgKeyUp) {
        // Releasing either key of an axis stops that axis at once, even while the opposite key is
        // held; it moves again at the next key-down.
        if (key == keys.up || key == keys.down) ySpeed = yAcceleration = 0;
        if (key == keys.left || key == keys.right) xSpeed = xAcceleration = 0;
        return;
    }
    const std::uint32_t now = plat::GetTickCount();
    if (key == keys.up || key == keys.down) {
        yAcceleration = key == keys.up ? -acceleration : acceleration;
        yKeyTime = now;
    }
    if (key == keys.left || key == keys.right) {
        xAcceleration = key == keys.left ? -acceleration : acceleration;
        xKeyTime = now;
    }
}

// ---- moving and drawing ---------------------------------------------------------------------

void CPointer::Accelerate(std::int32_t& speed, std::int32_t force, std::uint32_t& keyTime,
                          std::uint32_t now) const {
    if (force == 0) return;
    // In 64 bits from the unsigned difference: a key held across the tick counter's wrap or a
    // long pause cannot overflow the step.
    const std::int64_t step = std::int64_t{force} * std::int64_t{now - keyTime} / 20;
    // Moved forward on each step so that no millisecond is counted twice. A force of 400 held for
    // 50 ms adds 400 x 50 / 20 = 1000 to the speed.
    keyTime = now;
    speed = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::int64_t{speed} + step, -speedLimit, speedLimit));
}

void CPointer::KeepWithinLimit() {
    if (IsEmpty(limit)) return;
    // The last column and row count as outside, so the pointer stays one short of them.
    const std::int32_t right = limit.x + limit.width - 2;
    const std::int32_t bottom = limit.y + limit.height - 2;
    // Returning without SetPosition keeps the fixed-point fraction. Dropping it on each Update
    // would hold a pointer slower than 4096 in place for ever: at speed 1000 it takes five updates
    // to cross one pixel.
    if (position.x >= limit.x && position.x <= right && position.y >= limit.y &&
        position.y <= bottom) {
        return;
    }
    const auto x = static_cast<std::int16_t>(
        std::min<std::int32_t>(std::max<std::int32_t>(position.x, limit.x), right));
    const auto y = static_cast<std::int16_t>(
        std::min<std::int32_t>(std::max<std::int32_t>(position.y, limit.y), bottom));
    SetPosition(CPoint(x, y));
}

void CPointer::Update() {
    // drawn still tells here whether a Draw has claimed the pointer since the previous Update.
    if (!drawn && !systemCursor) ShowSystemCursor();
    // Cleared whatever the gate below says: a pointer drawn nowhere since now gives the
    // system cursor back at the next Update.
    drawn = 0;
    const std::uint32_t mode = ModeWord();
    const bool following = followMouse && (mode & kInputTranslatedKeys);
    const bool steering = keyEmulation && (mode & (kInputModeBit1 | kInputModeBit2));
    if (!(following || steering) || !enabled) return;

    const std::uint32_t now = plat::GetTickCount();
    Accelerate(xSpeed, xAcceleration, xKeyTime, now);
    Accelerate(ySpeed, yAcceleration, yKeyTime, now);
    const CPoint before = position;
    // Speeds are in 1/4096 pixel per Update, not per millisecond, so how fast the pointer travels
    // depends on how often this is called.
    SetPosition20_12(x20_12 + xSpeed, y20_12 + ySpeed);
    // Kept within the limit before the move is told, so that nobody hears of a place the
    // pointer never reached.
    KeepWithinLimit();
    // Told only when the whole-pixel position has changed; movement within one pixel posts
    // nothing.
    if (keyEmulation && !(position == before) && g_pMasterInputQueue) {
        CMessage moved;
        moved.type = kMsgPointerKeyMove;
        moved.time = plat::timeGetTime();
        moved.param = PackPoint(position.x, position.y);
        g_pMasterInputQueue->Post(moved);
    }
}

void CPointer::Draw(CBaseWindow& window) {
    const std::uint32_t mode = ModeWord();
    if (!((mode & kInputTranslatedKeys) || (keyEmulation && (mode & kInputModeBit1)))) return;

    // The first window drawn into is remembered even if it is inactive; the test below then shows
    // the system cursor and forgets it again in the same call.
    if (!m_drewIntoWindow) {
        m_drewIntoWindow = 1;
        m_pointerWindow = window.Handle();
    }
    if (window.IsActive()) {
        m_pointerWindow = window.Handle();
    } else if (m_pointerWindow == window.Handle()) {
        // Clearing the remembered window afterwards makes this happen once per loss of activity,
        // not at each Draw of the inactive window.
        ShowSystemCursor();
        m_pointerWindow = nullptr;
    }

    if (!enabled || !IsOverWindow(window)) return;
    if (systemCursor) HideSystemCursor();
    // Set before the image is looked at, so a pointer without an image, or with a hidden one,
    // still keeps the system cursor away over this window.
    drawn = 1;
    if (imageId == 0 || imageVisible == 0) return;

    drawPosition = WindowDrawPoint(window);
    record.command.x = drawPosition.x;
    record.command.y = drawPosition.y;
    if (animated) {
        // The animation's frame is drawn from a copy, so the image's own record stays.
        PointerDrawRecord frameRecord = record;
        frameRecord.list = animationList;
        frameRecord.frame = static_cast<std::int32_t>(clock.CurrentFrame());
        DrawListFrame(frameRecord);
    } else if (IsListImage()) {
        DrawListFrame(record);
    } else if (g_pImage) {
        // The pointer's sprite is a run-length image: it goes to the run-length renderer,
        // not to the textured sprite renderers, which draw from 256 x 256 textures.
        g_pImage->Draw(record.command);
    }
}
