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
    if (oneShot && Elapsed() >= period) return direction == 1 ? frameCount - 1 : 0;
    const auto frame =
        static_cast<std::uint32_t>(std::uint64_t{frameCount} * (Elapsed() % period) / period);
    return direction == 1 ? frame : frameCount - frame - 1;
}

std::uint32_t CFrameTimer::MsToNextFrame() const {
    if (paused || frameCount == 0 || period == 0) return kFrameNeverChanges;
    const std::uint32_t elapsed = Elapsed();
    if (oneShot && elapsed >= period) return kFrameNeverChanges;
    const std::uint64_t within = elapsed % period;
    // The frame changes where frameCount * within / period reaches the next whole number
    // (at the latest at the round's end, where it starts again or runs out).
    const std::uint64_t frame = std::uint64_t{frameCount} * within / period;
    const std::uint64_t next = ((frame + 1) * period + frameCount - 1) / frameCount;
    return static_cast<std::uint32_t>(next - within);
}

std::int32_t CFrameTimer::SetDirection(std::int32_t newDirection) {
    const std::uint32_t elapsed = Elapsed();
    if (newDirection == direction) return static_cast<std::int32_t>(elapsed);
    direction = newDirection;
    // Only the time within the current round counts: after the first round the whole elapsed
    // time would move the start past now. A one-shot round that has run out turns from its
    // end: it then has the whole period to run back.
    std::uint32_t within = period != 0 ? elapsed % period : 0;
    std::uint32_t move = 2 * within - period;
    if (oneShot) {
        within = elapsed < period ? elapsed : period;
        move = elapsed + within - period;
        finished = 0;
    }
    startTime += move;
    return static_cast<std::int32_t>(move);
}

std::uint32_t CFrameTimer::Start(std::uint32_t newPeriod) {
    period = newPeriod;
    startTime = Now();
    finished = 0;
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

std::int32_t CFrameTimer::Finished() {
    if (oneShot && !finished && (frameCount == 0 || period == 0 || Elapsed() >= period))
        finished = 1;
    return finished;
}
