// The player's motion of each world tick: keys, turning and walking with their inertia, the
// mouse look, the collision, the head bob with its footsteps, and the camera that follows.
#include "world/player_motion.h"

#include <algorithm>
#include <cstdlib>

#include "crew/character.h"
#include "port/coord_frame.h"
#include "port/fixed_math.h"
#include "port/game_random.h"
#include "port/pad_state.h"
#include "shell/game_processor.h"
#include "world/camera.h"
#include "world/collision.h"
#include "world/deck_tables.h"
#include "world/route_data.h"
#include "world/route_finding.h"
#include "world/scene_cells.h"
#include "world/world_driver.h"
#include "world/world_sound.h"
#include "world/world_state.h"

// Once per world tick MovePlayerTick turns the key latches, or a screen effect's forced step, into
// heading, pitch and a wanted position, which passes the collision before it becomes the camera's.
// Turning comes before walking because the step vector follows the heading, and the view is
// rebuilt last. The stages share g_PlayerMotion: rates, speed and bob phase carry over between
// ticks, while the key latches and head offsets are consumed by one tick.
std::int32_t g_ForwardInertia = 1;
std::int32_t g_RotationInertia = 1;
PlayerMotion g_PlayerMotion;

namespace {

constexpr std::int32_t kMinTurnLimit = 24;
constexpr std::int32_t kTurnRise = 3;
constexpr std::int32_t kPitchStep = 4;
constexpr std::int32_t kBobPhases = 32;
constexpr std::int32_t kHalfBob = 16;
constexpr std::int32_t kLevelDivisor = 10;
constexpr std::int32_t kStrafeSpeed = 32;

// Latches the first key of the pair that is held.
void LatchEither(std::int32_t first, std::uint32_t firstKey, std::int32_t second,
                 std::uint32_t secondKey) {
    // The first key wins when both are held, so left beats right and forwards beats backwards.
    // Bits already latched stay set.
    if (ControlHeld(first)) {
        g_PlayerMotion.keys |= firstKey;
    } else if (ControlHeld(second)) {
        g_PlayerMotion.keys |= secondKey;
    }
}

void SwapKeys(std::uint32_t& keys, std::uint32_t a, std::uint32_t b) {
    // Both bits are read before either is cleared, so a pair with only one key set changes over
    // correctly.
    const bool hasA = keys & a, hasB = keys & b;
    keys &= ~(a | b);
    if (hasA) keys |= b;
    if (hasB) keys |= a;
}

// The mouse look turns the view itself (not an offset) while the pointer picks.
bool PointerLooks() {
    // The talk menus' pointer joins this test when the talk menus exist.
    return g_WorldState == WS_POINTER;
}

void Turn(PlayerMotion& m) {
    const bool left = m.keys & MoveKey::kLeft, right = m.keys & MoveKey::kRight;
    const bool forced = m.forcedTurnRate != 0;
    if (left || right || forced) {
        // The maximum climbs by 3 a tick towards the limit but drops to it at once when walking
        // faster lowers it.
        m.turnMax = std::min(m.turnMax + kTurnRise, m.turnLimit);
        if (forced) m.turnMax = m.forcedTurnRate;
        // With a maximum of 72 the step is 72 / 8 + 1 = 10, so the rate runs 10, 20 and so on to
        // 70, then 72.
        const std::int32_t step = m.turnMax / 8 + 1;
        if (left || forced) {
            // A rate left over from the opposite direction is dropped first, so reversing does not
            // have to brake.
            if (m.turnRate > 0) m.turnRate = 0;
            m.turnRate = std::max(m.turnRate - step, -m.turnMax);
        }
        if (right) {
            if (m.turnRate < 0) m.turnRate = 0;
            m.turnRate = std::min(m.turnRate + step, m.turnMax);
        }
        g_PlayerHeading -= m.turnRate;
        m.viewChanged = 1;
        // A forced turn does not count as the player's own movement, so it does not start the head
        // bob.
        if (!forced) m.moving = 1;
        return;
    }
    // Without a turn the maximum returns to the full limit, ready for the next key press.
    m.turnMax = m.turnLimit;
    if (m.turnRate == 0) return;
    if (!g_RotationInertia) {
        m.turnRate = 0;
    } else {
        // At a limit of 72 the rate shrinks by 19 a tick: 72, 53, 34, 15, 0.
        const std::int32_t shrink = m.turnLimit / 4 + 1;
        m.turnRate =
            m.turnRate > 0 ? std::max(m.turnRate - shrink, 0) : std::min(m.turnRate + shrink, 0);
    }
    g_PlayerHeading -= m.turnRate;
    m.viewChanged = 1;
    m.moving = 1;
}

void MouseLookPitch(PlayerMotion& m) {
    const std::int32_t dy = g_GameInput.lookDeltaY;
    if (g_GameInput.rightHeld) {
        if (PointerLooks()) {
            const bool room =
                (dy < 0 && g_PlayerPitch < kPitchLimit) || (dy > 0 && g_PlayerPitch > -kPitchLimit);
            // PitchKeys runs next and takes its usual 4 off when no look key is held, so a dy of
            // -10 raises the pitch by 6.
            m.pitchRate = room ? -dy : 0;
        } else {
            // The bounds apply to pitch and offset together: at a pitch of 700 the offset may run
            // from -1450 to 50.
            m.lookPitch = std::clamp(m.lookPitch - dy, -kPitchLimit - g_PlayerPitch,
                                     kPitchLimit - g_PlayerPitch);
        }
    } else if (PointerLooks()) {
        m.pitchRate = 0;
    } else if (m.lookPitch != 0) {
        // Released: the view comes back at once.
        m.lookPitch = 0;
        m.viewChanged = 1;
    }
}

void PitchKeys(PlayerMotion& m) {
    if ((m.keys & MoveKey::kLookDown) && g_PlayerPitch >= -kPitchLimit + 1) {
        if (m.pitchRate > 0) m.pitchRate = 0;
        m.pitchRate = std::max(m.pitchRate - kPitchStep, -kMaxPitchRate);
    } else if ((m.keys & MoveKey::kLookUp) && g_PlayerPitch < kPitchLimit) {
        if (m.pitchRate < 0) m.pitchRate = 0;
        m.pitchRate = std::min(m.pitchRate + kPitchStep, kMaxPitchRate);
    } else if (m.pitchRate > 0) {
        m.pitchRate = std::max(m.pitchRate - kPitchStep, 0);
    } else if (m.pitchRate < 0) {
        m.pitchRate = std::min(m.pitchRate + kPitchStep, 0);
    }
    // The rate runs on for a few frames after the limit is reached; the pitch stops there.
    g_PlayerPitch += m.pitchRate;
    if (g_PlayerPitch > kPitchLimit || g_PlayerPitch < -kPitchLimit) {
        // A pitch of 740 with a rate of 32 would reach 772; it is set to 750 and the rate is
        // dropped.
        g_PlayerPitch = std::clamp(g_PlayerPitch, -kPitchLimit, kPitchLimit);
        m.pitchRate = 0;
    }
}

void Walk(PlayerMotion& m, std::int32_t& x, std::int32_t& y) {
    if (m.keys & MoveKey::kForwards) {
        // Full speed takes eight ticks from rest. Unlike turning, reversing brakes through zero in
        // the same steps.
        m.speed = std::min(m.speed + kSpeedStep, kMaxSpeed);
        m.moving = 1;
    } else if (m.keys & MoveKey::kBackwards) {
        m.speed = std::max(m.speed - kSpeedStep, -kMaxSpeed);
        m.moving = 1;
    } else if (!g_ForwardInertia) {
        m.speed = 0;
    } else if (m.speed > 0) {
        m.speed = std::max(m.speed - kSpeedStep, 0);
    } else if (m.speed < 0) {
        m.speed = std::min(m.speed + kSpeedStep, 0);
    }
    if (m.keys & (MoveKey::kStepLeft | MoveKey::kStepRight)) {
        const std::int32_t sign = (m.keys & MoveKey::kStepLeft) ? 1 : -1;
        // The sideways step is the step vector turned by a right angle, at a fixed pace and
        // without inertia. It leaves the speed alone, so stepping sideways from rest makes no
        // footsteps.
        x += sign * (m.stepY * kStrafeSpeed / 256);
        y -= sign * (m.stepX * kStrafeSpeed / 256);
        m.moving = 1;
        m.strafing = 1;
    }
    x += (m.stepX * m.speed) >> 8;
    y += (m.stepY * m.speed) >> 8;
}

void HeadBob(PlayerMotion& m) {
    const std::int32_t next = (m.bobPhase + 1) % kBobPhases;
    if (m.moving) {
        m.bobPhase = next;
        if (m.speed != 0 && g_CurrentDeck != kVrMazeDeck &&
            (m.bobPhase == 0 || m.bobPhase == kHalfBob)) {
            // The random draw is the game's, so that the sequence is the same with sound or
            // without.
            const std::int32_t pitch = m.footstepPitch + GameRand() % 64;
            PlaySamplePitched(kFootstepSample, kFootstepVolume, pitch);
        }
        return;
    }
    // At rest the bob settles at the nearest quiet point: phases 1 to 4 past a half run back,
    // later ones run on. Phase 16 can jump to 0 unseen because both give the same head position.
    const std::int32_t within = m.bobPhase % kHalfBob;
    if (within > 4) {
        m.bobPhase = next;
    } else if (within >= 1) {
        --m.bobPhase;
    } else {
        m.bobPhase = 0;
    }
}

// The camera's rotation from the heading, the mouse look's offsets, the pitch and the roll.
void RebuildView(PlayerMotion& m) {
    const std::int32_t dx = g_GameInput.lookDeltaX;
    std::int32_t yaw = kFixedOne - g_PlayerHeading;
    if (g_GameInput.rightHeld && !m.forcedMotion) {
        if (PointerLooks()) {
            g_PlayerHeading -= dx;
            yaw = kFixedOne - g_PlayerHeading;
        } else {
            // The offset moves by twice the mouse travel and leaves the heading alone, so walking
            // keeps its direction while the player looks around.
            m.lookYaw = std::clamp(m.lookYaw - 2 * dx, -kLookYawLimit, kLookYawLimit);
            yaw = kFixedOne - g_PlayerHeading - m.lookYaw;
        }
    } else {
        m.lookYaw = 0;
    }
    // The mouse travel is used up here, after MouseLookPitch has read it; otherwise the next tick
    // would apply it again.
    g_GameInput.lookDeltaX = 0;
    g_GameInput.lookDeltaY = 0;
    // The screen effects' extra rotation comes first (TurnCameraFrame applies it).
    TurnCameraFrame(yaw, g_PlayerPitch + m.lookPitch, g_PlayerRoll);
}

} // namespace

void ResetPlayerMotion() {
    const std::int32_t footstepPitch = g_PlayerMotion.footstepPitch;
    g_PlayerMotion = PlayerMotion();
    g_PlayerMotion.footstepPitch = footstepPitch;
}

void ReadMovementKeys() {
    if (g_WorldState > WS_MAP || g_PlayerLock) return;
    LatchEither(kLeftWord, MoveKey::kLeft, kRightWord, MoveKey::kRight);
    LatchEither(kForwardsWord, MoveKey::kForwards, kBackwardsWord, MoveKey::kBackwards);
    LatchEither(kLookDownWord, MoveKey::kLookDown, kLookUpWord, MoveKey::kLookUp);
    if (!g_HudCapture)
        LatchEither(kStepLeftWord, MoveKey::kStepLeft, kStepRightWord, MoveKey::kStepRight);
}

std::int32_t ApproachValue(std::int32_t value, std::int32_t target, std::int32_t divisor) {
    // The divisor must be positive. With divisor 10 and target 0, 25 becomes 23 and 10 becomes 9;
    // the steps never overshoot.
    if (std::abs(target - value) > divisor) return value + (target - value) / divisor;
    if (value < target) return value + 1;
    if (value > target) return value - 1;
    return value;
}

void MovePlayerTick() {
    PlayerMotion& m = g_PlayerMotion;
    if (g_CurrentDeck == kVrMazeDeck) g_PlayerRoll = g_PlayerHeading;
    // The request is taken over and cleared, so it forces one rebuild and a fresh step vector.
    m.viewChanged = g_ViewSnapRequest;
    g_ViewSnapRequest = 0;
    m.moving = 0;
    m.strafing = 0;
    std::int32_t x = g_CameraX, y = g_CameraY;
    // A forced motion ignores the keys and stops the player's own speed and turning, so no inertia
    // is left when it ends.
    if (m.forcedMotion) {
        m.speed = 0;
        m.turnRate = 0;
        m.turnMax = m.turnLimit = kForcedTurnLimit;
        x += m.forcedDx;
        y += m.forcedDy;
    } else {
        ReadMovementKeys();
        if (g_PlayerRoll == kUpsideDown) {
            SwapKeys(m.keys, MoveKey::kLeft, MoveKey::kRight);
            SwapKeys(m.keys, MoveKey::kLookDown, MoveKey::kLookUp);
        }
        const std::int32_t e = kMaxSpeed - std::abs(m.speed);
        // The faster the walk, the slower the turn: the limit is 72 at rest, 48 at speed 16 and 24
        // at full speed. The speed is the last tick's, since Walk runs later.
        m.turnLimit = std::max(e + e / 2 + kMinTurnLimit, kMinTurnLimit);
        Turn(m);
        MouseLookPitch(m);
        PitchKeys(m);
        // This must stand between Turn and Walk, or the player would walk along the old heading.
        if (m.viewChanged) {
            m.stepX = rsin(g_PlayerHeading) >> 4;
            m.stepY = rcos(g_PlayerHeading) >> 4;
        }
        Walk(m, x, y);
    }
    // The globals still hold the old position here, so the collision gets both ends of the move.
    g_CurrentCell = MovePlayerCollide(g_CameraX, g_CameraY, x, y);
    g_CameraX = x;
    g_CameraY = y;
    if (g_CurrentCell != LastStreamedCell() && g_CurrentDeck >= 0 &&
        g_CurrentDeck <= kLastStationDeck) {
        SelectRouteDeck(g_CurrentDeck);
        LocationChanged(*g_PlayerCharacter, g_CurrentCell);
        g_PlayerCharacter->walker.cell = static_cast<std::uint8_t>(g_CurrentCell);
    }
    HeadBob(m);
    // Walking levels the view only once the pitch rate has died out, so it does not work against
    // the look keys.
    if (m.pitchRate == 0 && m.speed != 0) {
        const std::int32_t before = g_PlayerPitch;
        g_PlayerPitch = ApproachValue(g_PlayerPitch, 0, kLevelDivisor);
        // The view shows the levelled pitch at once: without a rebuild a look up or down held
        // on while walking straight on, until the next turn.
        if (g_PlayerPitch != before) m.viewChanged = 1;
    }
    // A look offset left from the released button is taken back by the rebuild.
    if (!m.forcedMotion && (g_GameInput.rightHeld || g_GameInput.lookActive || m.lookYaw != 0)) {
        m.viewChanged = 1;
        g_GameInput.lookActive = 0;
    }
    PlaceCameraAt(g_CameraX, g_CameraY);
    // PitchKeys does not mark the view as changed, so its rate is tested here as well.
    if (m.viewChanged || m.pitchRate != 0) RebuildView(m);
    // Set after the rebuild: walking straight on marks the view as changed without recomputing the
    // rotation.
    if (m.speed != 0 || m.strafing) m.viewChanged = 1;
    // The head sways 32 units to each side once per 32 phases and moves 8 up and down twice, once
    // per footstep.
    PlaceHead(((rsin(m.bobPhase * 128) >> 7) + m.headOffsetX),
              m.headOffsetY - (rcos(m.bobPhase * 256) >> 9) + kHeadRest);
    m.headOffsetX = 0;
    m.headOffsetY = 0;
    m.keys = 0;
}
