// The demo decks' models and textures: rooms built from their cells' edges (walls with their
// doorways, windows and shaft holes, floor tiles and ceiling), the doors, and the scenery.
#pragma once

#include <cstdint>
#include <vector>

#include "testkit/deck_file_writer.h"
#include "testkit/demo/demo_set.h"
#include "testkit/model_writer.h"
#include "testkit/resource_data.h"

namespace kalv::testkit::demo {

// The rooms' height, and the doorways' (a lintel fills the rest of an open side).
constexpr std::int16_t kRoomHeight = 1000;
constexpr std::int16_t kDoorwayHeight = 800;
// A sign's plate: its height and half its width; it hangs with its foot at this height, just
// under the ceiling over a doorway.
constexpr std::int16_t kSignHeight = 190;
constexpr std::int16_t kSignHalfWidth = 340;
constexpr std::int16_t kSignFoot = 800;

// A hole in a wall: along the wall from point a to point b (both on the wall's line), from
// height bottom to top.
struct WallOpening {
    DeckPoint a, b;
    std::int16_t bottom = 0, top = 0;
};

// A room's look: the tint of its walls, floor and ceiling.
struct RoomLook {
    Rgb wall{150, 160, 175};
    Rgb floor{110, 115, 120};
    Rgb ceiling{60, 64, 72};
};

// The room model of a cell (coordinates in world units: x, height up, depth). Its walls stand a
// little outside the cell's wall edges, where the player's eye never reaches.
// `screens` are walls outside the cell, each from a to b and seen from its left, drawn before
// everything else of the room and whole but for the openings on their line: they close a space
// that is no room (the lift hub) to the eye that looks across it from this room.
// `pageFaces` are pieces of wall, each from a to b seen from its left and from height bottom to
// top, drawn as textured faces without a texture: they show the page that the HUD draws in (a
// lift station's panel).
ModelDescription RoomModel(const DeckCell& cell, const std::vector<WallOpening>& openings,
                           const RoomLook& look, const std::vector<DeckEdge>& screens = {},
                           const RoomLook& screenLook = {},
                           const std::vector<WallOpening>& pageFaces = {});

// The door models: a sliding panel, a rising hatch, a shaft door and a second sliding panel, in
// that order; each 800 wide along its local depth axis and 800 high.
std::vector<ModelDescription> DoorModels();

// A block: its centre (y its bottom), half sizes across and its height, its colour and texture.
struct SceneryBlock {
    std::int16_t cx = 0, y = 0, cz = 0;
    std::int16_t hx = 0, height = 0, hz = 0;
    Rgb colour;
    std::int32_t texture = 0;
    // Its +x face shows the HUD's page (a textured face without a texture id).
    bool page = false;
};
// A model of blocks, each face lit by its direction.
ModelDescription SceneryBlocks(const std::vector<SceneryBlock>& blocks);

// Scenery model numbers of the demo's machine packs.
namespace scenery {
constexpr std::int16_t kCrate = 0;
constexpr std::int16_t kFan = 1;
constexpr std::int16_t kDrone = 2;
constexpr std::int16_t kConsole = 3;
constexpr std::int16_t kPillar = 4;
constexpr std::int16_t kShuttle = 5;
constexpr std::int16_t kBed = 6;
constexpr std::int16_t kTerminal = 7;
constexpr std::int16_t kSickbaySign = 8;
constexpr std::int16_t kWallScreen = 9;
} // namespace scenery
std::vector<ModelDescription> SceneryModels();
// How far a scenery model reaches from its centre across the floor, however it is turned.
std::int32_t SceneryReach(std::int16_t model);

// The decks' textures in the demo-only child file.
void AddDeckTextures(DemoSet& set);

} // namespace kalv::testkit::demo
