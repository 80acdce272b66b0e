// The library's own mouse pointer: CPointer follows the mouse through the Master Input Queue
// or moves with accelerating movement keys, presses emulated buttons from keys, and draws a
// run-length image or one frame of a frame list into the display windows at its position
// minus its hot spot; CFrameTimer is the clock of an animated pointer.
#pragma once

#include <cstdint>

#include "core/message_queue.h"
#include "core/point_rect.h"
#include "core/resource_id.h"
#include "graphics/raster_commands.h"

class CBaseWindow;
class CMEM;

// The clock of an animated pointer: which of frameCount frames shows after the elapsed time,
// one round of them taking period milliseconds.
class CFrameTimer {
public:
    // GetTickCount with the real-time flag, else the fixed time.
    std::uint32_t Now() const;
    // The kept time while paused, else now minus the start time (unsigned, so it holds across
    // the tick counter's wrap).
    std::uint32_t Elapsed() const;
    // frameCount * (elapsed mod period) / period, counted from the last frame backwards when
    // the direction is not 1. A clock without frames or without a period shows frame 0; a
    // one-shot clock whose round has run out shows its last frame in its direction.
    std::uint32_t CurrentFrame() const;
    // How long the frame shown stays, in milliseconds: until CurrentFrame changes or a
    // one-shot round runs out (at least 1). kFrameNeverChanges while paused, without frames
    // or a period, and once a one-shot round has run out.
    std::uint32_t MsToNextFrame() const;
    static constexpr std::uint32_t kFrameNeverChanges = 0xFFFFFFFF;
    // Another direction makes the animation run back from the frame it shows: the elapsed
    // time within the round becomes period - elapsed. Answers the move of the start time, or
    // the elapsed time when the direction does not change.
    std::int32_t SetDirection(std::int32_t newDirection);
    // Stores the period and starts the round now; answers the start time.
    std::uint32_t Start(std::uint32_t newPeriod);
    // 1 when already paused; else keeps the elapsed time and answers it.
    std::uint32_t Pause();
    // 0 when not paused; else the clock goes on where it stopped and the new start time is
    // answered.
    std::uint32_t Resume();

    std::uint32_t frameCount = 0;
    std::uint32_t startTime = 0;
    std::uint32_t period = 0;
    std::uint32_t fixedTime = 0;
    std::uint32_t keptElapsed = 0;
    std::int32_t direction = 1;
    std::int32_t realTime = 1;
    std::int32_t paused = 0;

    // A one-shot clock runs one round only: once period milliseconds have passed it stays on
    // its last frame in its direction and Finished raises the flag, which Start and a change
    // of direction lower again. A round without frames or without a period finishes at once.
    std::int32_t oneShot = 0;
    std::int32_t finished = 0;
    // The flag, raised first when a one-shot round has run out.
    std::int32_t Finished();
};

// What the pointer hands to the image renderers: the run-length image command, and for a
// frame list the list and the frame in it (-1: none).
struct PointerDrawRecord {
    ImageCommand command;
    std::int32_t frame = -1;
    ResourceId list = 0;
};

// The pointer's key codes (library key codes), in the order SetKeys takes them.
struct PointerKeys {
    std::uint32_t left = 3;
    std::uint32_t right = 4;
    std::uint32_t up = 1;
    std::uint32_t down = 2;
    std::uint32_t leftButton = 31;
    std::uint32_t middleButton = 0; // none
    std::uint32_t rightButton = 73;
    std::uint32_t spare = 0;
};

class CPointer : public CMessageHandler {
public:
    static constexpr std::int32_t kPriority = -25;
    static constexpr std::int32_t kAcceleration = 409;  // 20.12 per 20 ms
    static constexpr std::int32_t kSpeedLimit = 0x8000; // 8 pixels an Update

    // Cleared, then Reset: attached to the Master Input Queue, disabled, without an image.
    CPointer();
    // The same with the run-length image of the id.
    explicit CPointer(ResourceId image);
    // Stops the animation, leaves the queue and gives the image back.
    ~CPointer() override;

    int HandleMessage(CMessage& message) override;
    virtual std::int32_t IsOverWindow(CBaseWindow& window);
    virtual void HideSystemCursor() = 0;
    virtual void ShowSystemCursor() = 0;
    virtual void SyncFromSystem() {}
    virtual void SetSystemPos(std::int16_t x, std::int16_t y) = 0;

    // Back to the state after construction; the system cursor is given back when the pointer
    // had hidden it, and a held image or animation is given back.
    void Reset();
    void Enable(std::int32_t flag);
    void EnableKeys(std::int32_t flag);
    void SetKeys(const PointerKeys& codes);
    void SetPosition(CPoint point);
    void SetPosition20_12(std::int32_t x, std::int32_t y);
    void SetImage(ResourceId id);
    // 0 when there is no such frame list.
    std::int32_t SetImageFrame(ResourceId list, std::int32_t frame);
    // The frame list animated at the low 8 bits of framesPerSecond.
    void StartAnimation(ResourceId list, std::uint32_t framesPerSecond);
    void StopAnimation();
    // The image's handle: for a frame list the current frame's image, null when it has none.
    CMEM* ImageHandle();
    // The position in the window's surface, and the same less the hot spot.
    CPoint WindowPoint(const CBaseWindow& window) const;
    CPoint WindowDrawPoint(const CBaseWindow& window) const;

    // Once per POLL: moves the pointer by the keys' speed and gives the system cursor back
    // when the pointer was drawn nowhere since the previous Update.
    void Update();
    // Draws the pointer into the window's current surface.
    void Draw(CBaseWindow& window);
    // The window the pointer belongs to: the first it was drawn into, then the last active
    // one it was drawn into; null once that window was drawn into inactive.
    CMEM* PointerWindow() const { return m_pointerWindow; }

    CPoint position;
    CPoint hotSpot;
    std::int32_t enabled = 0;
    CPoint drawPosition;
    PointerDrawRecord record;
    CMEM* imageHandle = nullptr;
    std::int32_t frame = -1;
    ResourceId imageId = 0;
    std::int32_t followMouse = 0;
    std::int32_t keyEmulation = 0;
    std::int32_t buttonEmulation = 0;
    std::int32_t drawn = 0;
    std::int32_t systemCursor = 0;
    std::int32_t acceleration = kAcceleration;
    std::int32_t speedLimit = kSpeedLimit;
    std::int32_t x20_12 = 0;
    std::int32_t y20_12 = 0;
    std::int32_t xSpeed = 0;
    std::int32_t ySpeed = 0;
    std::int32_t xAcceleration = 0;
    std::int32_t yAcceleration = 0;
    std::uint32_t xKeyTime = 0;
    std::uint32_t yKeyTime = 0;
    CRect limit; // all zero: no limit
    PointerKeys keys;
    std::int32_t imageVisible = 1;
    CFrameTimer clock;
    ResourceId animationList = 0;
    std::int32_t animated = 0;

private:
    CMEM* m_pointerWindow = nullptr;
    std::int32_t m_drewIntoWindow = 0;

    // Reset's fields; the construction has no system cursor to give back yet.
    void ResetState();
    void ReleaseImage();
    void StopSpeeds();
    // Posts an emulated button for a button key; false when the key is no button key.
    bool PressButtonKey(const CMessage& message);
    void SteerByKey(const CMessage& message);
    void Accelerate(std::int32_t& speed, std::int32_t force, std::uint32_t& keyTime,
                    std::uint32_t now) const;
    void KeepWithinLimit();
    bool IsListImage() const { return record.list != 0; }
};

// The one pointer, made by the "Windows GDI SubSystem"; null outside its life.
extern CPointer* g_pPointer;
