// The demo's decks as the scenery tests draw them: the tables a new game loads (the items in
// their rooms, the Locations, the routes), the frame's buffers, the camera and the scene's
// scratch section, with none of the crew listed on a deck; and their release afterwards.
#pragma once

#include <gtest/gtest.h>

#include "crew/character.h"
#include "crew/deck_lists.h"
#include "port/game_random.h"
#include "port/graphics_glue.h"
#include "port/models.h"
#include "port/particles.h"
#include "port/prim_records.h"
#include "port/sections.h"
#include "port_fixture.h"
#include "world/camera.h"
#include "world/deck.h"
#include "world/items.h"
#include "world/locations.h"
#include "world/new_game_tables.h"
#include "world/route_data.h"
#include "world/scene_cells.h"

namespace demo_test {

// After the demo CD is open: the emitters' particles start from the world's seed, whatever ran
// before, and the decks are walked without the crew, as a fresh program has it (none of the crew
// a test before started is listed on a deck or drawn).
inline void OpenDemoDeckScene() {
    AllocPrimitiveBuffers(51);
    SeedGameRand(0);
    ResetParticles();
    ResetSceneEmitters();
    CreateCameraFrame();
    g_SceneScratchSection = Allocate(kSceneScratchSectors);
    g_PlayerCharacter = &g_CrewState.characters[kPlayerCharacter];
    for (Character& ch : g_CrewState.characters)
        if (ch.index != kPlayerCharacter) ch.active = 0;
    ClearDeckLists();
    LoadLocationTable();
    LoadItemKindTable();
    EXPECT_EQ(LoadRouting(), 1);
    ResolveLocationPlaces();
    BuildItemChains();
}

inline void CloseDemoDeckScene() {
    UnloadDeck();
    FreeRouting();
    DeAllocate(g_SceneScratchSection);
    g_SceneScratchSection = -1;
    ResetModelCache();
    FreePrimitiveBuffers();
    FreeOTag(g_OrderingTable, kOrderingTableSize);
    port_test::ReleaseNumberedData();
}

} // namespace demo_test
