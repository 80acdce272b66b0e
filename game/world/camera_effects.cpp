// The effects that move the camera: the spins with their widening field of view, the shake and
// the jitter, the sway and the collapse to the floor with its recovery, the forced steps and the
// head tilt.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "port/fixed_math.h"
#include "port/game_random.h"
#include "port/graphics_glue.h"
#include "world/camera.h"
#include "world/effect_functions.h"
#include "world/player_motion.h"
#include "world/screen_effects.h"
#include "world/world_driver.h"
#include "world/world_globals.h"
#include "world/world_pending.h"
#include "world/world_sound.h"
#include "world/world_state.h"

namespace effects {

namespace {

constexpr std::int32_t kFieldOfView = 750;
constexpr std::int32_t kSpinFrames = 188;
constexpr std::int32_t kSpinTurnFrames = 64;
constexpr std::int32_t kSpinInStart = 150;
constexpr std::int32_t kSpinInHold = 148;
constexpr std::int32_t kFirstMazeDeck = 13;
constexpr std::int32_t kShakeSample = 33;
constexpr std::int32_t kShakeVolume = 4000;
constexpr std::int32_t kJitterAmplitude = 200;
// The tilt axes, 45 degrees between x and z (2896 = 4096 / sqrt 2).
constexpr std::int32_t kDiagonal = 2896;
constexpr std::int32_t kSwayStep = 32;
constexpr std::int32_t kSwayHeight = 400;
constexpr std::int32_t kFallGravity = 3;
constexpr std::int32_t kFallRoll = 64;
constexpr std::int32_t kFloorEyeHeight = 30;
constexpr std::int32_t kRecoveryDivisor = 10;
constexpr std::int32_t kForcedSteps = 50;
constexpr std::int32_t kHeadTiltStart = 4096;
constexpr std::int32_t kHeadTiltMaxStep = 64;
constexpr std::int32_t kHeadTiltDivisor = 15;
constexpr std::uint8_t kNoDeck = 255;

ScreenEffectState& E() {
    return g_Effects;
}

void ViewChanged() {
    g_ViewSnapRequest = 1;
}

} // namespace

// Effect 0: the view spins faster and faster while the field of view widens, and ends on the
// white screen.
std::uint32_t StartSpinOut() {
    E().spinCounter = 0;
    E().wipeActive = 1;
    E().wipeMode = kSpinWipe;
    StopEffect(ScreenEffect::kLongTimer);
    return 1;
}

std::uint32_t SpinOutFrame() {
    ScreenEffectState& e = E();
    ++e.spinCounter;
    if (e.spinCounter < kSpinTurnFrames) g_PlayerMotion.forcedTurnRate = e.spinCounter / 4;
    if (e.spinCounter < kSpinFrames) {
        SetFieldOfView(e.spinCounter * 8 + kFieldOfView);
        e.wipeSize = e.spinCounter + 32;
        return 1;
    }
    SetFieldOfView(kFieldOfView);
    e.wipeActive = 0;
    g_WhiteScreen = 1;
    g_PlayerMotion.forcedTurnRate = 0;
    return 0;
}

// Effect 1: out of the white screen the field of view narrows back.
std::uint32_t StartSpinIn() {
    g_WhiteScreen = 0;
    E().spinCounter = kSpinInStart;
    E().wipeActive = 1;
    E().wipeMode = kSpinWipe;
    return 1;
}

std::uint32_t SpinInFrame() {
    ScreenEffectState& e = E();
    --e.spinCounter;
    if (e.spinCounter > kSpinInHold) return 1;
    SetFieldOfView(e.spinCounter * 2 + kFieldOfView);
    e.wipeSize = e.spinCounter + 32;
    if (e.spinCounter > 0) return 1;
    e.wipeActive = 0;
    return 0;
}

// Effect 10: a shake that dies away over its frames.
std::uint32_t StartShake() {
    return static_cast<std::uint32_t>(ShakeCamera(24, 192));
}

std::uint32_t ShakeFrame() {
    ScreenEffectState& e = E();
    const std::int32_t d = e.shakeDuration != 0 ? e.shakeDuration : 1;
    const std::int32_t amplitude = (d - e.shakeElapsed) * e.shakeStrength / d;
    ++e.shakeElapsed;
    ViewChanged();
    if (amplitude == 0 || g_CurrentDeck >= kFirstMazeDeck) {
        g_PlayerRoll = 0;
        return 0;
    }
    g_PlayerRoll = GameRand() % amplitude - amplitude / 2;
    // The x offset is drawn before the y offset.
    g_PlayerMotion.headOffsetX = ShakeOffset(amplitude);
    g_PlayerMotion.headOffsetY = ShakeOffset(amplitude);
    return 1;
}

// Effect 14: the head jitters until the effect is stopped.
std::uint32_t StartJitter() {
    return 1;
}

std::uint32_t JitterFrame() {
    g_PlayerMotion.headOffsetX = ShakeOffset(kJitterAmplitude);
    g_PlayerMotion.headOffsetY = ShakeOffset(kJitterAmplitude);
    return 1;
}

// Effect 15: upside down, the camera sways about where the player was going.
std::uint32_t StartSway() {
    ScreenEffectState& e = E();
    e.tiltAxisX = kDiagonal;
    e.tiltAxisZ = kDiagonal;
    g_PlayerRoll = kUpsideDown;
    if (PlayerDestination.deck != kNoDeck) {
        e.swayBaseX = PlayerDestination.x;
        e.swayBaseY = PlayerDestination.y;
    } else {
        e.swayBaseX = g_CameraX;
        e.swayBaseY = g_CameraY;
    }
    return 1;
}

std::uint32_t SwayFrame() {
    ScreenEffectState& e = E();
    g_PlayerRoll = kUpsideDown;
    e.swayAngle += kSwayStep;
    const std::int32_t c = rcos(e.swayAngle);
    // Arithmetic shifts: a negative cosine rounds down.
    g_CameraX = e.swayBaseX + (c >> 4);
    g_CameraY = e.swayBaseY + (c >> 4);
    e.tiltAngle = c >> 7;
    g_CameraHeight = rcos(2 * e.swayAngle) / 512 + kSwayHeight;
    ViewChanged();
    return 1;
}

// Effect 16: the sway ends in a fall to the floor, from which the player gets up again.
std::uint32_t StartCollapse() {
    ScreenEffectState& e = E();
    StopEffect(ScreenEffect::kSway);
    const std::int32_t x = g_CameraX, height = g_CameraHeight, y = g_CameraY;
    const std::int32_t tilt = e.tiltAngle;
    SwayFrame();
    e.fallX = g_CameraX - x;
    e.fallHeight = g_CameraHeight - height;
    e.fallY = g_CameraY - y;
    e.tiltRate = e.tiltAngle - tilt;
    e.fallPhase = 0;
    return 1;
}

std::uint32_t CollapseFrame() {
    ScreenEffectState& e = E();
    ViewChanged();
    if (e.fallPhase == 0) {
        e.fallHeight -= kFallGravity;
        g_CameraX += e.fallX;
        g_CameraHeight += e.fallHeight;
        g_CameraY += e.fallY;
        e.tiltAngle += e.tiltRate;
        g_PlayerRoll -= kFallRoll;
        if (g_CameraHeight < kFloorEyeHeight) {
            g_CameraHeight = kFloorEyeHeight;
            e.fallPhase = 1;
        }
        return 1;
    }
    g_CameraHeight = ApproachValue(g_CameraHeight, kStandingEyeHeight, kRecoveryDivisor);
    e.tiltAngle = ApproachValue(e.tiltAngle, 0, kRecoveryDivisor);
    g_PlayerRoll = ApproachValue(g_PlayerRoll, 0, kRecoveryDivisor);
    return g_CameraHeight > kStandingEyeHeight - 1 && g_PlayerRoll == 0 ? 0 : 1;
}

// Effect 24: the player is pushed along a diagonal, less each frame, and the head tilts back.
std::uint32_t StartForcedStep() {
    E().forcedCounter = kForcedSteps;
    StopEffect(ScreenEffect::kHeadTilt);
    StartEffect(ScreenEffect::kHeadTilt);
    return 1;
}

std::uint32_t ForcedStepFrame() {
    ScreenEffectState& e = E();
    PlayerMotion& m = g_PlayerMotion;
    ViewChanged();
    if (e.forcedCounter == 0) {
        m.forcedMotion = 0;
        return 0;
    }
    --e.forcedCounter;
    m.forcedMotion = 1;
    m.forcedDx = -e.forcedCounter;
    m.forcedDy = e.forcedCounter;
    return 1;
}

// Effect 25: the head, tilted a whole turn, comes back upright while the eye rises.
std::uint32_t StartHeadTilt() {
    E().tiltAxisX = kDiagonal;
    E().tiltAxisZ = -kDiagonal;
    E().tiltAngle = kHeadTiltStart;
    return 1;
}

std::uint32_t HeadTiltFrame() {
    ScreenEffectState& e = E();
    ViewChanged();
    const std::int32_t step =
        std::clamp(std::abs(e.tiltAngle) / kHeadTiltDivisor, 1, kHeadTiltMaxStep);
    if (e.tiltAngle > 0) {
        e.tiltAngle = std::max(e.tiltAngle - step, 0);
    } else if (e.tiltAngle < 0) {
        e.tiltAngle = std::min(e.tiltAngle + step, 0);
    }
    g_CameraHeight = kStandingEyeHeight - rsin(e.tiltAngle / 2) / 8;
    return e.tiltAngle != 0 ? 1 : 0;
}

} // namespace effects

std::int32_t ShakeOffset(std::int32_t amplitude) {
    const std::int32_t range = amplitude / 8;
    if (range == 0) return 0;
    return GameRand() % range - amplitude / 16;
}

std::int32_t ShakeCamera(std::int32_t duration, std::int32_t strength) {
    if (g_CurrentDeck >= effects::kFirstMazeDeck) return 0;
    g_Effects.shakeDuration = duration;
    g_Effects.shakeElapsed = 0;
    g_Effects.shakeStrength = strength;
    g_Effects.state[ScreenEffect::kShake] = 1;
    PlaySoundEffect(effects::kShakeSample, effects::kShakeVolume);
    return 1;
}
