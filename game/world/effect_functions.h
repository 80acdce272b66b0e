// The start and per-frame functions of the camera effects, which the effect table of the
// screen effects binds by number.
#pragma once

#include <cstdint>

namespace effects {

// A start answers the effect's first state (0: it does not run); a frame answers the next
// state (0: it ends).
using EffectFunction = std::uint32_t (*)();

std::uint32_t StartSpinOut();
std::uint32_t SpinOutFrame();
std::uint32_t StartSpinIn();
std::uint32_t SpinInFrame();
std::uint32_t StartShake();
std::uint32_t ShakeFrame();
std::uint32_t StartJitter();
std::uint32_t JitterFrame();
std::uint32_t StartSway();
std::uint32_t SwayFrame();
std::uint32_t StartCollapse();
std::uint32_t CollapseFrame();
std::uint32_t StartForcedStep();
std::uint32_t ForcedStepFrame();
std::uint32_t StartHeadTilt();
std::uint32_t HeadTiltFrame();

// The wipe modes the saved game keeps: the spins' and the timers'.
constexpr std::int32_t kSpinWipe = 3;
constexpr std::int32_t kTimerWipe = 4;

} // namespace effects
