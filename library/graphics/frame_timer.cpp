// CFrameTimer: the frame arithmetic of an animated pointer's clock.
#include "graphics/pointer.h"
#include "plat/kernel.h"

std::uint32_t CFrameTimer::Now() const {
    return realTime ? plat::GetTickCount() : fixedTime;
}

std::uint32_t CFrameTimer::Elapsed() const {
    return paused ? keptElapsed : Now() - startTime;
}

std::uint32_t CFrameTimer::CurrentFrame() const {
    if (frameCount == 0 || period == 0) return 0;
    const auto frame =
        static_cast<std::uint32_t>(std::uint64_t{frameCount} * (Elapsed() % period) / period);
    return direction == 1 ? frame : frameCount - frame - 1;
}

std::int32_t CFrameTimer::SetDirection(std::int32_t newDirection) {
    const std::uint32_t elapsed = Elapsed();
    if (newDirection == direction) return static_cast<std::int32_t>(elapsed);
    direction = newDirection;
    // Only the time within the current round counts: after the first round the whole elapsed
    // time would move the start past now.
    const std::uint32_t within = period != 0 ? elapsed % period : 0;
    const std::uint32_t move = 2 * within - period;
    startTime += move;
    return static_cast<std::int32_t>(move);
}

std::uint32_t CFrameTimer::Start(std::uint32_t newPeriod) {
    period = newPeriod;
    startTime = Now();
    return startTime;
}

std::uint32_t CFrameTimer::Pause() {
    if (paused) return 1;
    keptElapsed = Now() - startTime;
    paused = 1;
    return keptElapsed;
}

std::uint32_t CFrameTimer::Resume() {
    if (!paused) return 0;
    startTime = Now() - keptElapsed;
    paused = 0;
    return startTime;
}
