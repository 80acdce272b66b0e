// The scene's moving parts: the scenery animations (turns and the hover) and the scene's
// emitter definitions prepared at a new game.
#include <algorithm>

#include "port/coord_frame.h"
#include "port/fixed_math.h"
#include "port/particles.h"
#include "port/render_list.h"
#include "world/deck_tables.h"
#include "world/scene_cells.h"
#include "world/scene_emitters.h"
#include "world/world_driver.h"

// Turns, rolls or floats scenery through callbacks that take a draw slot, and fills
// g_SceneEmitters from a constant table. SceneryAnimation picks the callback for an object's
// animation number, and the callback changes the frame of its slot. The turns keep no state of
// their own, as they add to the frame's rotation; the hover keeps its phase, height and effect
// counter in globals.
std::int32_t g_HoverPhase = 0;
std::int32_t g_Deck6HoverHeight = 0;
std::int32_t g_HoverEffectCounter = 1;

namespace {

// A slot out of range gives null, as an unused frame does, and the callbacks then do nothing.
CoordFrame* SlotFrame(std::int32_t slot) {
    return slot >= 0 && slot < kDrawSlotCount ? g_DrawSlots[slot].frame : nullptr;
}

void Turn(std::int32_t slot, std::int32_t angle) {
    if (CoordFrame* frame = SlotFrame(slot)) RotateFrameY(frame, angle);
}

void Turn8(std::int32_t slot) {
    Turn(slot, 8);
}
void Turn24(std::int32_t slot) {
    Turn(slot, 24);
}
void Turn120(std::int32_t slot) {
    Turn(slot, 120);
}
void TurnBack8(std::int32_t slot) {
    Turn(slot, -8);
}
void Roll40(std::int32_t slot) {
    if (CoordFrame* frame = SlotFrame(slot)) RotateFrameZ(frame, 40);
}

} // namespace

void HoverSlot(std::int32_t slot, std::int32_t height, std::int32_t baseAngle) {
    CoordFrame* frame = SlotFrame(slot);
    if (frame == nullptr) return;
    // The phase is shared by whatever hovers: 32 a call makes a full sine turn of 4096 in 128
    // calls, sooner when two slots hover.
    g_HoverPhase += 32;
    const std::int32_t t = g_HoverPhase;
    const std::int32_t s = rsin(t & 4095);
    const std::int32_t c = rcos((t * 7 / 2) & 4095);
    // The angles below are absolute for this phase, so the rotation starts afresh; without this
    // they would pile up call after call.
    SetIdentityMatrix(frame->local.rotation);
    frame->rotationCount = 0;
    // With sines scaled to 4096 the sum stays within 8192 either way, so the shift by 6 gives a
    // bob of at most 128 units around the height.
    frame->local.translation.y = height + ((s + c) >> 6);
    RotateFrameY(frame, baseAngle + (s >> 5));
    RotateFrameX(frame, c >> 6);
    RotateFrameZ(frame, rcos((t * 5 / 2) & 4095) >> 6);
}

void HoverCallback(std::int32_t slot) {
    if (g_CurrentDeck != kHoverDeck) {
        HoverSlot(slot, kHoverHeight, kHoverAngle);
        return;
    }
    // On this deck the height is also the switch. At 0 or below nothing hovers until the counter
    // is nonzero; one step then lifts it and the next call hovers. With the counter at 0 it sinks
    // a step a call until it is no longer positive, and the object keeps its last pose.
    if (g_Deck6HoverHeight > 0) {
        if (g_HoverEffectCounter != 0) {
            g_Deck6HoverHeight = std::min(g_Deck6HoverHeight + kDeck6HoverStep, kDeck6HoverTop);
        } else {
            g_Deck6HoverHeight -= kDeck6HoverStep;
        }
        HoverSlot(slot, g_Deck6HoverHeight, kDeck6HoverAngle);
    } else if (g_HoverEffectCounter != 0) {
        g_Deck6HoverHeight += kDeck6HoverStep;
    }
}

SceneryCallback SceneryAnimation(std::int32_t number) {
    switch (number) {
    case kSceneryTurn8:
        return &Turn8;
    case kSceneryTurn24:
        return &Turn24;
    case kSceneryTurn120:
        return &Turn120;
    case kSceneryTurnBack8:
        return &TurnBack8;
    case kSceneryRoll40:
        return &Roll40;
    case kSceneryHover:
        return &HoverCallback;
    // An unknown number gives null, and StreamObject then leaves the slot's update as it was.
    default:
        return nullptr;
    }
}

void ResetSceneEmitters() {
    for (int i = 0; i < kSceneEmitterCount && i < scene_emitters::kCount; ++i) {
        const scene_emitters::SceneEmitterSpec& spec = scene_emitters::kSpecs[i];
        EmitterDef def;
        def.count = spec.count;
        def.gravity = spec.gravity;
        def.size = spec.size;
        def.red = spec.red;
        def.green = spec.green;
        def.blue = spec.blue;
        def.lifeBase = spec.lifeBase;
        def.lifeLimit = spec.lifeLimit;
        def.directionX = spec.direction[0];
        def.directionY = spec.direction[1];
        def.directionZ = spec.direction[2];
        def.extentX = spec.extent[0];
        def.extentY = spec.extent[1];
        def.extentZ = spec.extent[2];
        def.speed = spec.speed;
        def.flags = spec.flags;
        g_SceneEmitters[i] = def;
        // The stored copy is prepared, not the local one, because emitters are started from
        // g_SceneEmitters.
        PrepareEmitter(g_SceneEmitters[i]);
    }
}
