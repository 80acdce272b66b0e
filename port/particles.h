// Particles: small effects (sparks, steam, smoke, flashes) as emitters standing in the scene as
// render-list slots. An emitter owns a run of the 256 particles; its slot's draw callback
// projects them and draws each as a flat square or a frame of an animated sprite, and its
// update callback ages, respawns, moves, jitters and slows them, calling the game back when a
// one-shot effect has ended.
#pragma once

#include <cstdint>

#include "core/resource_id.h"

constexpr std::int32_t kParticleCount = 256;
constexpr std::int32_t kEmitterCount = 16;
// The frames of a textured emitter: its texture id and the seven ids after it.
constexpr std::int32_t kEmitterFrames = 8;
// The game's scene effects (item models 240 and above, the arrival effect).
constexpr std::int32_t kSceneEmitterCount = 13;

// A particle's position, laid out as a ShortVector so that the renderer transforms it in place;
// the fourth word is the remaining life (0: dead).
struct ParticlePosition {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t z = 0;
    std::int16_t life = 0;
};

struct ParticleMotion {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t z = 0;
    std::int16_t inUse = 0; // 0: free for a new emitter
};

extern ParticlePosition g_ParticlePositions[kParticleCount];
extern ParticleMotion g_ParticleMotions[kParticleCount];

// Emitter definition flags.
namespace EmitterFlag {
constexpr std::uint32_t kKindMask = 0x003; // 2 flat squares, 3 textured sprites
constexpr std::uint32_t kRespawn = 0x004;
constexpr std::uint32_t kDirected = 0x008; // particles get a velocity and move
constexpr std::uint32_t kJitter = 0x010;
constexpr std::uint32_t kSortGroupShift = 5; // bits 5-6
constexpr std::uint32_t kRandomAge = 0x080;
constexpr std::uint32_t kDrag = 0x100;
} // namespace EmitterFlag

constexpr std::uint32_t kEmitterKindFlat = 2;
constexpr std::uint32_t kEmitterKindSprite = 3;

// The one box of an emitter, in the model box order: first x, first y, first z, second z,
// second x, second y (minimum then maximum).
struct EmitterBoxTable {
    std::int32_t count = 0;
    std::int16_t box[6] = {};
};

using EmitterEndCallback = void (*)(std::int32_t emitter);

// An effect as the game describes it. PrepareEmitter fills the lifetime range, the frame step
// and the box.
struct EmitterDef {
    ResourceId texture = 0; // frames texture .. texture + 7 (kind 3)
    std::uint8_t unused0 = 0;
    std::uint8_t count = 0;   // particles wanted
    std::int16_t gravity = 0; // added to the velocity's y at every update
    std::int16_t size = 0;    // world units
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t prepared = 0; // 98 once prepared
    std::int16_t lifeBase = 0;
    std::uint16_t lifeLimit = 0;
    std::int32_t directionX = 0;
    std::int32_t directionY = 0;
    std::int32_t directionZ = 0;
    std::int32_t unused1 = 0;
    std::int32_t extentX = 0;
    std::int32_t extentY = 0;
    std::int32_t extentZ = 0;
    std::int32_t unused2 = 0;
    std::int16_t speed = 0;
    std::int16_t unused3 = 0;
    std::uint32_t flags = 0;
    EmitterEndCallback onEnd = nullptr;
    std::uint16_t lifeRange = 0;
    std::int16_t frameStep = 0;
    EmitterBoxTable boxes;
};

struct ParticleEmitter {
    const EmitterDef* definition = nullptr;
    std::int16_t first = 0;
    std::int16_t count = 0;
    std::int16_t live = 0;
    std::int16_t active = 0;
    std::uint32_t unused = 0;
};

extern ParticleEmitter g_Emitters[kEmitterCount];
// The game's scene effect definitions, filled and prepared by the game at every new game.
extern EmitterDef g_SceneEmitters[kSceneEmitterCount];

// Every particle dead and free, every emitter inactive.
void ResetParticles();
// Fills the lifetime range (limit - base; 0 when the base lies above the limit), the frame step
// (2048 / limit; 0 for a limit of 0) and the box reached by six test particles launched along
// the axes.
void PrepareEmitter(EmitterDef& definition);
// Takes the first inactive emitter and a run of free particles (the smallest run of at least
// the count wanted, else the longest) and spawns them; a textured emitter's eight frames are
// made resident. Answers the emitter, or -1 when all 16 are active or no particle is free.
std::int32_t StartEmitter(const EmitterDef& definition);
// Frees the emitter's particles; a textured emitter releases one reference of each frame.
void StopEmitter(std::int32_t emitter);
// The draw callback of an emitter's slot (node value: the emitter), under the slot's object
// matrix.
void DrawEmitter(std::int32_t emitter);
// The update callback of an emitter's slot.
void UpdateEmitter(std::int32_t slot);
