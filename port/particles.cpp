// Particles: emitters, their particle runs, spawning, aging and drawing.
#include "port/particles.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/resource_manager.h"
#include "graphics/primitives.h"
#include "port/bsp_renderer.h"
#include "port/game_random.h"
#include "port/geometry_unit.h"
#include "port/graphics_glue.h"
#include "port/model_reader.h"
#include "port/render_list.h"

// Runs particle effects out of fixed pools. A particle is one index into two parallel arrays,
// position and life in one, velocity and the inUse mark in the other, and an emitter owns a
// contiguous run of them. PrepareEmitter must have filled a definition before StartEmitter spawns
// from it, since spawning reads lifeRange and drawing reads the box and frameStep. From then on
// UpdateEmitter ages and moves the run, DrawEmitter projects it and StopEmitter gives it back.
// Emitters keep a pointer to their definition, so it must outlive them.
ParticlePosition g_ParticlePositions[kParticleCount];
ParticleMotion g_ParticleMotions[kParticleCount];
ParticleEmitter g_Emitters[kEmitterCount];
EmitterDef g_SceneEmitters[kSceneEmitterCount];

namespace {

constexpr std::int32_t kBoxStart = 32000;
constexpr std::uint8_t kPreparedMark = 98;
constexpr std::int32_t kSpriteTexels = 16;
constexpr std::uint16_t kSpriteKind = 14;

// A random offset of -4096..4095 (13 bits of the game's sequence, centred).
std::int32_t RandomOffset() {
    return (GameRand() & 0x1FFF) - 4096;
}

// Keeps the low 16 bits, so a coordinate that leaves the range wraps to the other side, where
// Clamp16 stops at the limit.
std::int16_t Short(std::int32_t value) {
    return static_cast<std::int16_t>(value);
}

std::int16_t Clamp16(std::int64_t value) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, -32768, 32767));
}

// a x b >> 12, wrapping into 32 bits as the console's arithmetic does.
std::int32_t Scale12(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(std::int64_t{a} * b >> 12);
}

std::uint32_t Kind(const EmitterDef& d) {
    return d.flags & EmitterFlag::kKindMask;
}

// A new particle: a random point within the extents, a velocity for a directed emitter, a life.
// The random numbers are drawn in this order: x, y, z of the point, the three of the direction,
// the life.
void Spawn(std::int32_t index, const EmitterDef& d) {
    ParticlePosition& p = g_ParticlePositions[index];
    ParticleMotion& v = g_ParticleMotions[index];
    // 4096 stands for one, so the point lies from -extent to just under +extent: with an extent of
    // 100, offset -4096 gives -100 and 4095 gives 99.
    p.x = Short(Scale12(RandomOffset(), d.extentX));
    p.y = Short(Scale12(RandomOffset(), d.extentY));
    p.z = Short(Scale12(RandomOffset(), d.extentZ));
    if (d.flags & EmitterFlag::kDirected) {
        LongVector w;
        w.x = RandomOffset() + d.directionX;
        w.y = RandomOffset() + d.directionY;
        w.z = RandomOffset() + d.directionZ;
        // The random offsets go in before normalising, so direction components large against 4096
        // give a narrow spray and small ones a wide spray.
        NormalizeVector(w);
        v.x = Short(Scale12(w.x, d.speed));
        v.y = Short(Scale12(w.y, d.speed));
        v.z = Short(Scale12(w.z, d.speed));
    }
    // The remainder stays below lifeRange: base 20 and limit 50 give a range of 30, so at most 29
    // is added and the life stays under the limit.
    p.life = d.lifeRange != 0 ? Short(d.lifeBase + GameRand() % d.lifeRange) : d.lifeBase;
}

bool IsEmitter(std::int32_t emitter) {
    return emitter >= 0 && emitter < kEmitterCount;
}

// The emitter's frames: one more reference each (load now) or one less.
void GetFrames(const EmitterDef& d) {
    if (g_pVezRes == nullptr) return;
    for (std::int32_t f = 0; f < kEmitterFrames; ++f)
        g_pVezRes->Get(d.texture + static_cast<ResourceId>(f), ResourceType::kTexture, 1);
}

void ReleaseFrames(const EmitterDef& d) {
    if (g_pVezRes == nullptr) return;
    for (std::int32_t f = 0; f < kEmitterFrames; ++f)
        g_pVezRes->Release(d.texture + static_cast<ResourceId>(f));
}

struct Run {
    std::int32_t start = 0;
    std::int32_t length = 0;
};

// The smallest run of free particles holding `wanted`, else the longest; the first of equals.
Run FindFreeRun(std::int32_t wanted) {
    Run best;
    for (std::int32_t i = 0; i < kParticleCount;) {
        if (g_ParticleMotions[i].inUse != 0) {
            ++i;
            continue;
        }
        std::int32_t end = i;
        while (end < kParticleCount && g_ParticleMotions[end].inUse == 0)
            ++end;
        const Run found{i, end - i};
        // Until a run fits, a longer one wins; after that only a shorter one that still fits. With
        // free runs of 5, 20 and 12 and 10 wanted, best goes 5, 20, 12.
        if (best.length < wanted ? found.length > best.length
                                 : found.length < best.length && found.length >= wanted)
            best = found;
        i = end;
    }
    return best;
}

// The emitter's box as a model part holding nothing but the box table, which ClassifyBoxes
// reads.
struct BoxPart {
    std::uint8_t bytes[ModelHeader::kSize + sizeof(EmitterBoxTable)] = {};

    explicit BoxPart(const EmitterBoxTable& table) {
        const std::uint32_t at = ModelHeader::kSize;
        // The header's kBoxes word holds the byte offset of the table, which sits right behind the
        // header: the count first, then the six box values 4 bytes on.
        std::memcpy(bytes + 4 * ModelHeader::kBoxes, &at, sizeof at);
        std::memcpy(bytes + at, &table.count, sizeof table.count);
        std::memcpy(bytes + at + 4, table.box, sizeof table.box);
    }
};

// The point x, y is the top left corner of the square, not its centre. Life matters to the sprite
// kind alone, where it picks the frame.
void DrawSquare(const EmitterDef& d, std::int16_t x, std::int16_t y, std::int16_t side,
                std::int16_t life) {
    if (Kind(d) == kEmitterKindFlat) {
        if (g_pPolyF == nullptr) return;
        // The square in the raster order: top left, top right, bottom left, bottom right.
        RasterPolygon square;
        square.count = 4;
        const std::int16_t xs[4] = {x, Short(x + side), x, Short(x + side)};
        const std::int16_t ys[4] = {y, y, Short(y + side), Short(y + side)};
        for (int c = 0; c < 4; ++c) {
            RasterVertex& v = square.vertices[c];
            v.x = xs[c];
            v.y = ys[c];
            v.red = d.red;
            v.green = d.green;
            v.blue = d.blue;
        }
        CPolygon::CalcBounds(square);
        g_pPolyF->Draw(&square);
        return;
    }
    if (g_pParticleSprite == nullptr) return;
    // The frames run from 7 towards 0 as the particle ages; a particle at the full limit would
    // reach frame 8, which is not one of the emitter's, so the frame stays within 0..7.
    const std::int32_t frame = std::clamp((d.frameStep * life) >> 8, 0, kEmitterFrames - 1);
    SpriteCommand sprite;
    sprite.width = side;
    sprite.height = side;
    sprite.x = x;
    sprite.y = y;
    sprite.sourceWidth = kSpriteTexels;
    sprite.sourceHeight = kSpriteTexels;
    sprite.texture = d.texture + static_cast<ResourceId>(frame);
    // Packs five bits a channel with red on top: red 255, green 128, blue 8 become 31, 16 and 1,
    // which gives 0x7E01.
    sprite.colour15 =
        static_cast<std::uint16_t>(((d.red >> 3) << 10) | ((d.green >> 3) << 5) | (d.blue >> 3));
    sprite.kind = kSpriteKind;
    g_pParticleSprite->DrawSpriteCommand(sprite);
}

} // namespace

void ResetParticles() {
    std::fill(std::begin(g_ParticlePositions), std::end(g_ParticlePositions), ParticlePosition{});
    std::fill(std::begin(g_ParticleMotions), std::end(g_ParticleMotions), ParticleMotion{});
    std::fill(std::begin(g_Emitters), std::end(g_Emitters), ParticleEmitter{});
}

void PrepareEmitter(EmitterDef& d) {
    d.boxes.count = 1;
    d.prepared = kPreparedMark;
    // A base above the limit would wrap the subtraction into a huge range.
    d.lifeRange =
        d.lifeBase <= d.lifeLimit ? static_cast<std::uint16_t>(d.lifeLimit - d.lifeBase) : 0;
    // Spreads the eight frames over the life in 256ths: a limit of 32 gives a step of 64, so life
    // 31 shows frame 7 and life 1 frame 0. Above a limit of 2048 the step is 0 and the frame stays
    // 0.
    d.frameStep = d.lifeLimit != 0 ? Short(2048 / d.lifeLimit) : 0;

    // Wide sums: a long life under strong gravity must not overflow before the box clamps.
    std::int64_t low[3] = {kBoxStart, kBoxStart, kBoxStart};
    std::int64_t high[3] = {-kBoxStart, -kBoxStart, -kBoxStart};
    const std::int32_t extents[3] = {d.extentX, d.extentY, d.extentZ};
    for (int axis = 0; axis < 6; ++axis) {
        // +x, -x, +y, -y, +z, -z
        std::int32_t u[3] = {};
        // Each test particle starts at the middle of one face of the extents: axis 3 gives -4096
        // in y, so it starts at y = -extentY with x and z at 0.
        u[axis / 2] = axis % 2 == 0 ? 4096 : -4096;
        std::int64_t p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = Scale12(extents[k], u[k]);
        std::int64_t v[3] = {};
        if (d.flags & EmitterFlag::kDirected) {
            LongVector w{d.directionX + u[0], d.directionY + u[1], d.directionZ + u[2]};
            NormalizeVector(w);
            v[0] = Scale12(w.x, d.speed);
            v[1] = Scale12(w.y, d.speed);
            v[2] = Scale12(w.z, d.speed);
        }
        // Moves first and adds gravity after, as UpdateEmitter does for directed particles: a y
        // velocity of 10 under gravity 2 moves by 10, 12, 14. With a limit of 0 no step runs and
        // the box keeps its inverted start values.
        for (std::int32_t step = 0; step < d.lifeLimit; ++step) {
            for (int k = 0; k < 3; ++k) {
                p[k] += v[k];
                low[k] = std::min(low[k], p[k]);
                high[k] = std::max(high[k], p[k]);
            }
            v[1] += d.gravity;
        }
    }
    const std::int64_t order[6] = {low[0], low[1], low[2], high[2], high[0], high[1]};
    // Clamping keeps a far edge on its own side: 40000 becomes 32767, where wrapping would give
    // -25536.
    for (int i = 0; i < 6; ++i)
        d.boxes.box[i] = Clamp16(order[i]);
}

std::int32_t StartEmitter(const EmitterDef& d) {
    std::int32_t emitter = 0;
    while (emitter < kEmitterCount && g_Emitters[emitter].active != 0)
        ++emitter;
    if (emitter == kEmitterCount) return -1;
    const Run run = FindFreeRun(d.count);
    // The length is also 0 when the definition's count is 0, as no run is then ever chosen. Both
    // refusals come before the first write, so a -1 leaves the pools unchanged.
    if (run.length == 0) return -1;

    // An effect may start smaller than asked: 40 wanted with a longest free run of 25 gives 25
    // particles.
    const std::int32_t count = std::min<std::int32_t>(run.length, d.count);
    g_Emitters[emitter] = {&d, Short(run.start), Short(count), Short(count), 1, 0};
    for (std::int32_t i = run.start; i < run.start + count; ++i) {
        g_ParticleMotions[i].inUse = 1;
        Spawn(i, d);
        // Replaces the life Spawn has just set, so that the particles start at mixed ages; this
        // takes one more random number per particle, after Spawn's own.
        if (d.flags & EmitterFlag::kRandomAge)
            g_ParticlePositions[i].life = d.lifeLimit != 0 ? Short(GameRand() % d.lifeLimit) : 0;
    }
    if (Kind(d) == kEmitterKindSprite) GetFrames(d);
    return emitter;
}

void StopEmitter(std::int32_t emitter) {
    if (!IsEmitter(emitter)) return;
    ParticleEmitter& e = g_Emitters[emitter];
    // A stopped emitter has given its particles and frames back already.
    if (e.active == 0) return;
    e.active = 0;
    // Only the inUse marks are cleared; positions and lives stay until a later Spawn writes over
    // them. The active check above matters here, because a second stop could free particles that a
    // newer emitter has since claimed.
    for (std::int32_t i = e.first; i < e.first + e.count; ++i)
        g_ParticleMotions[i].inUse = 0;
    if (e.definition != nullptr && Kind(*e.definition) == kEmitterKindSprite)
        ReleaseFrames(*e.definition);
}

void DrawEmitter(std::int32_t emitter) {
    if (!IsEmitter(emitter)) return;
    const ParticleEmitter& e = g_Emitters[emitter];
    if (e.active == 0 || e.definition == nullptr) return;
    const EmitterDef& d = *e.definition;

    const SlotDrawContext& context = CurrentDrawContext();
    SetGeomRotation(context.screen.rotation);
    SetGeomTranslation(context.screen);
    SetGeomObjectTransform(context.object);
    const BoxPart part(d.boxes);
    ClassifyBoxes(ModelReader(part.bytes, sizeof part.bytes, 0));
    // One test of the whole box saves projecting the run when nothing of it can show.
    if (BoxClasses()[0] == kBoxCulled) return;

    ViewVertex* buffer = ModelVertexBuffer();
    // Dead particles are transformed too, so that buffer[i] always belongs to particle first + i;
    // the loop below skips them.
    RotTransPersParticles(reinterpret_cast<const ShortVector*>(&g_ParticlePositions[e.first]),
                          e.count, buffer);
    const std::int32_t group =
        static_cast<std::int32_t>((d.flags >> EmitterFlag::kSortGroupShift) & 3);
    SetSortOverride(group, Kind(d) == kEmitterKindFlat ? 1 : 0);
    const std::int32_t h = GeomUnit().projection;
    for (std::int32_t i = 0; i < e.count; ++i) {
        const std::int16_t life = g_ParticlePositions[e.first + i].life;
        const ViewVertex& v = buffer[i];
        // The depth test also keeps the division below from meeting a zero z.
        if (life <= 0 || v.code != 0 || v.z <= 0) continue;
        // Size shrinks with depth: size 64, projection 320 and z 640 give 32, plus 1. The added 1
        // keeps a distant particle of positive size at least one pixel wide.
        const std::int16_t side =
            Clamp16(static_cast<std::int32_t>(std::int64_t{d.size} * h / v.z + 1));
        DrawSquare(d, v.screenX, v.screenY, side, life);
    }
}

void UpdateEmitter(std::int32_t slot) {
    if (slot < 0 || slot >= kDrawSlotCount) return;
    const std::int32_t emitter = g_DrawSlots[slot].node;
    if (!IsEmitter(emitter)) return;
    ParticleEmitter& e = g_Emitters[emitter];
    if (e.active == 0 || e.definition == nullptr) return;
    const EmitterDef& d = *e.definition;
    const std::int32_t first = e.first;
    const std::int32_t end = e.first + e.count;

    for (std::int32_t i = first; i < end; ++i) {
        ParticlePosition& p = g_ParticlePositions[i];
        if (p.life <= 0) continue;
        if (--p.life != 0) continue;
        // A respawned particle keeps its index and does not lower live, so the end callback is not
        // reached this way. It also moves in this same update.
        if (d.flags & EmitterFlag::kRespawn) {
            Spawn(i, d);
            continue;
        }
        // When the last live particle dies, the callback gets the emitter and may stop it or start
        // another in its place, so the update returns at once rather than touch the run again.
        if (--e.live == 0 && d.onEnd != nullptr) {
            d.onEnd(emitter);
            return;
        }
    }
    if (d.flags & EmitterFlag::kDirected) {
        for (std::int32_t i = first; i < end; ++i) {
            ParticlePosition& p = g_ParticlePositions[i];
            ParticleMotion& v = g_ParticleMotions[i];
            if (p.life <= 0) continue;
            // The position takes the velocity from before this update's gravity, the order
            // PrepareEmitter's box relies on.
            p.x = Short(p.x + v.x);
            p.y = Short(p.y + v.y);
            p.z = Short(p.z + v.z);
            v.y = Short(v.y + d.gravity);
        }
    }
    if (d.flags & EmitterFlag::kJitter) {
        for (std::int32_t i = first; i < end; ++i) {
            ParticlePosition& p = g_ParticlePositions[i];
            if (p.life <= 0) continue;
            // Each axis shifts by -8 to 7, and every live particle draws three random numbers.
            p.x = Short(p.x + (GameRand() & 15) - 8);
            p.y = Short(p.y + (GameRand() & 15) - 8);
            p.z = Short(p.z + (GameRand() & 15) - 8);
        }
    }
    if (d.flags & EmitterFlag::kDrag) {
        for (std::int32_t i = first; i < end; ++i) {
            ParticleMotion& v = g_ParticleMotions[i];
            // Takes an eighth off each update, after the move, so it shows from the next one: 80
            // becomes 70, then 62. The shift rounds down, so positive speeds stop shrinking at 7,
            // while negative ones run on to 0.
            v.x = Short(v.x - (v.x >> 3));
            v.y = Short(v.y - (v.y >> 3));
            v.z = Short(v.z - (v.z >> 3));
        }
    }
}
