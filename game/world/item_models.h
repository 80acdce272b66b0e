// Items in the scene: the item models and their use counts, the items of the streamed cells
// (portable items drawn in group 4, machines in group 0 for picking), and picking the object
// under a screen point.
#pragma once

#include <cstdint>

#include "world/position.h"

// Per item model number below 240: its node and how many shown items use it.
struct ItemModelUse {
    std::int16_t node = -1;
    std::int16_t uses = 0;
};
extern ItemModelUse g_ItemModelUses[];

// The instance's model: a node drawing it (its use counted), or for an emitter item its started
// emitter (kept in the instance's bits); -1 when none can be had. Releasing gives it back.
std::int32_t UseItemModel(std::int32_t instance);
void ReleaseItemModel(std::int32_t instance);

// The items of a cell streaming in, and streaming out.
void StreamCellItems(std::int32_t cell);
void DropCellItems(std::int32_t cell);
// An instance that arrived in, or left, a streamed cell of the current deck.
void PlaceItemModel(const Position& position, std::int32_t instance);
void RemoveItemModel(const Position& position, std::int32_t instance);

// The item instance under the screen point, or -1; sets or clears the pick highlight. Only what
// the player's eye sees is picked: an object behind a wall of a room in view is not.
std::int32_t PickObjectAt(std::int32_t x, std::int32_t y);
// Where the last pick found its object on the screen, for the highlight box.
struct ScreenPlace;
const ScreenPlace& PickScreenPlace();
// A character's pick keeps its place for the box in the same way.
void SetPickScreenPlace(const ScreenPlace& place);
