// The render list: the table of draw slots that bind a coordinate frame to a draw callback and a
// value (normally a model node), the draw groups the game shows or hides at once, the visible
// list the game's visibility callback fills, and RenderScene, which resolves the frame tree and
// draws every visible slot with its object matrix loaded.
#pragma once

#include <cstdint>

#include "port/coord_frame.h"
#include "port/fixed_math.h"

constexpr int kDrawSlotCount = 256;
constexpr int kDrawGroupCount = 256;
constexpr int kDrawGroupMembers = 16;
constexpr int kVisibleListSize = 256;

using DrawCallback = void (*)(std::int32_t nodeValue);
using UpdateCallback = void (*)(std::int32_t slot);

struct DrawSlot {
    DrawCallback draw = nullptr;
    UpdateCallback update = nullptr;
    std::uint32_t unused = 0;
    CoordFrame* frame = nullptr;
    std::int16_t node = -1;
    std::uint8_t active = 0;
    std::uint8_t sortBias = 0;
};

struct DrawGroup {
    std::int16_t count = -1; // -1: a free group
    std::int16_t members[kDrawGroupMembers] = {};
};

// The slots the visibility callback picked for this render, in drawing order.
struct VisibleList {
    std::int16_t entries[kVisibleListSize] = {};
    std::int32_t count = 0;
};

using VisibilityCallback = void (*)(VisibleList* list);

// The game sets the callbacks, the sort bias and the node value of its slots directly.
extern DrawSlot g_DrawSlots[kDrawSlotCount];
extern DrawGroup g_DrawGroups[kDrawGroupCount];
extern VisibleList g_VisibleList;
std::int32_t DrawSlotCount();
std::int32_t DrawGroupCount();

// What RenderScene loads for a slot's draw callback: the frame's camera-space placement, the
// camera's position in the frame's own axes, and the placement scaled to screen space (rows 0
// and 1 and x, y by the horizontal and vertical screen scales), in which the screen edges lie
// at |x| = z and |y| = z.
struct SlotDrawContext {
    const TransformMatrix* object = nullptr;
    LongVector camera;
    TransformMatrix screen;
};
const SlotDrawContext& CurrentDrawContext();

// Every slot inactive, no slot counted, no visible entry and the default visibility callback
// (which shows nothing); the groups stay as they are.
void ResetRenderList();
// The first inactive slot, drawing the node through DrawModelNode; -1 when all are active.
std::int32_t AddDrawSlot(CoordFrame* frame, std::int16_t nodeValue);
void FreeDrawSlot(std::int32_t slot);
void SetVisibilityCallback(VisibilityCallback callback);
// The callback in use (the default one when none was set).
VisibilityCallback CurrentVisibilityCallback();

// The first free group with no members; -1 when all 256 are taken.
std::int32_t NewDrawGroup();
// Appends the slot to the group; a full group refuses it with a line on cerr.
void AddToDrawGroup(std::int32_t group, std::int32_t slot);
// Takes the slot out of the group; the members after it move down.
void RemoveFromDrawGroup(std::int32_t group, std::int32_t slot);
std::int32_t FreeDrawGroup(std::int32_t group);
// Appends the group's members to the visible list and answers the list's count. The list
// stops at 256 entries, with one line on cerr a render.
std::int32_t ShowDrawGroup(std::int32_t group);

// Sorts the slot indices nearest first: key = sort bias x 16 + the frame's camera-space z.
void SortDrawSlots(std::int16_t* list, std::int32_t count);

// Resolves the frame tree into camera space, lets the visibility callback fill the visible
// list, and calls the draw callback of each visible active slot in the world pass.
void RenderScene(std::int32_t unused = 0);
// The render's first step alone: the camera at the origin, every frame's matrices in camera
// space.
void ResolveFrameTree();
// The update callback of each visible active slot of the last render.
void UpdateVisibleSlots();
