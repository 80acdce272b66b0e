// The player's motion: the movement keys, the mouse look and the screen effects' forced motion
// turned each frame into heading, pitch and position, with the inertia switches, the head bob
// and its footsteps, and the collision that keeps the player inside the rooms.
#pragma once

#include <cstdint>

// Whether the player's forward and backward movement, and the turning, run on with inertia
// (the window menu's and the in-game options' switches).
extern std::int32_t g_ForwardInertia;
extern std::int32_t g_RotationInertia;

// The per-frame key latches, cleared at the end of every motion tick.
namespace MoveKey {
constexpr std::uint32_t kLeft = 0x01;
constexpr std::uint32_t kRight = 0x02;
constexpr std::uint32_t kForwards = 0x04;
constexpr std::uint32_t kBackwards = 0x08;
constexpr std::uint32_t kLookDown = 0x10;
constexpr std::uint32_t kLookUp = 0x20;
constexpr std::uint32_t kStepLeft = 0x40;
constexpr std::uint32_t kStepRight = 0x80;
} // namespace MoveKey

// The control words the movement reads.
constexpr std::int32_t kForwardsWord = 6;
constexpr std::int32_t kBackwardsWord = 7;
constexpr std::int32_t kLeftWord = 8;
constexpr std::int32_t kRightWord = 9;
constexpr std::int32_t kLookDownWord = 20;
constexpr std::int32_t kLookUpWord = 21;
constexpr std::int32_t kStepLeftWord = 22;
constexpr std::int32_t kStepRightWord = 23;

// Limits of the motion.
constexpr std::int32_t kMaxSpeed = 32;
constexpr std::int32_t kSpeedStep = 4;
constexpr std::int32_t kPitchLimit = 750;
constexpr std::int32_t kMaxPitchRate = 32;
constexpr std::int32_t kLookYawLimit = 1024;
constexpr std::int32_t kForcedTurnLimit = 56;
constexpr std::int32_t kUpsideDown = 2048;
// The footstep: its sample, volume and the deck where the player makes none.
constexpr std::int32_t kFootstepSample = 43;
constexpr std::int32_t kFootstepVolume = 1800;

// The player's motion state; heading, pitch and roll are the camera's globals.
struct PlayerMotion {
    std::int32_t speed = 0; // -32..32
    std::int32_t turnRate = 0;
    std::int32_t turnMax = 0;
    std::int32_t turnLimit = 0;
    std::int32_t pitchRate = 0;
    std::int32_t bobPhase = 0;  // 0..31
    std::int32_t lookYaw = 0;   // the mouse look's offset of the heading, -1024..1024
    std::int32_t lookPitch = 0; // and of the pitch
    // Set by a screen effect: the turn rate that replaces the maximum while it is non-zero
    // (saved with the world), and a forced step of the position.
    std::int32_t forcedTurnRate = 0;
    std::int32_t forcedMotion = 0;
    std::int32_t forcedDx = 0;
    std::int32_t forcedDy = 0;
    // Offsets of the head that a screen effect adds for one frame.
    std::int32_t headOffsetX = 0;
    std::int32_t headOffsetY = 0;
    // The step vector (sin, cos of the heading >> 4: 256 to the unit) and the point ahead.
    std::int32_t stepX = 0;
    std::int32_t stepY = 0;
    std::int32_t aheadX = 0;
    std::int32_t aheadY = 0;
    std::uint32_t keys = 0; // MoveKey latches
    // This tick: the view must be rebuilt; the player turned or walked; a step key acted.
    std::int32_t viewChanged = 0;
    std::int32_t moving = 0;
    std::int32_t strafing = 0;
    // The footsteps' base pitch.
    std::int32_t footstepPitch = 0;
};
extern PlayerMotion g_PlayerMotion;

// Puts the motion at rest for a new game (the footstep pitch is kept).
void ResetPlayerMotion();
// Sets the key latches from the held keys (only while the player walks freely and is not
// locked).
void ReadMovementKeys();
// One world tick of the player's motion.
void MovePlayerTick();
// value + (target - value) / divisor when further than the divisor, else one step of 1 towards
// the target.
std::int32_t ApproachValue(std::int32_t value, std::int32_t target, std::int32_t divisor);
