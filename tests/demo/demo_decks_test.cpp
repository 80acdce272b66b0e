// The demo decks as the game loads them from the demo CD: Dock and Launch Control load and every
// room of each streams in without a line on cerr, their rooms join where the shared floor plan
// says, and the Dock is drawn from the new game's start and from its lift station, kept as
// golden pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "crew/character.h"
#include "crew/deck_lists.h"
#include "demo_deck_scene.h"
#include "demo_world.h"
#include "model_scene.h"
#include "pixel_world.h"
#include "port/game_random.h"
#include "port/graphics_glue.h"
#include "port/numbered_data.h"
#include "port/pad_words.h"
#include "port/particles.h"
#include "port/render_list.h"
#include "port_fixture.h"
#include "support/golden_image.h"
#include "support/raster_world.h"
#include "testkit/demo/demo_deck_models.h"
#include "testkit/demo/demo_set.h"
#include "testkit/demo/demo_station_layout.h"
#include "world/camera.h"
#include "world/deck.h"
#include "world/hud.h"
#include "world/items.h"
#include "world/locations.h"
#include "world/new_game_tables.h"
#include "world/player_actions.h"
#include "world/player_motion.h"
#include "world/portals.h"
#include "world/route_data.h"
#include "world/scene_cells.h"
#include "world/screen_effects.h"
#include "world/world_driver.h"
#include "world/world_state.h"

namespace demo_test {
namespace {

namespace dl = demo_layout;

class DemoDecks : public graphics_test::RasterModeTest, public port_test::ModelScene {
protected:
    DemoDecks() : RasterModeTest({320, 240}), tables(world, surface, Is8Bit()) {}
    ~DemoDecks() override { CloseDemoDeckScene(); }
    void SetUp() override {
        ASSERT_TRUE(cd.OpenWithResourceList(world));
        // The new game's tables: the items lie in the rooms, the Air Lock is locked.
        OpenDemoDeckScene();
        ASSERT_EQ(errors.Text(), "") << "the demo's tables load without a line";
    }
    // Loads the deck with the player at the point, facing along the heading.
    void Enter(std::int32_t deck, std::int32_t cell, std::int32_t x, std::int32_t y,
               std::int32_t heading) {
        g_PlayerHeading = heading;
        if (g_DeckSection >= 0) {
            MovePlayer({static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                        static_cast<std::uint16_t>(cell), static_cast<std::uint8_t>(deck), 0});
            // Another deck's load is left to the game view: it is finished here at once.
            if (g_DeckLoading) {
                EndDeckLoading();
                RefreshScene();
                FinishDeckLoad();
                StartDeckArrival();
            }
        } else {
            g_CurrentDeck = deck;
            g_CurrentCell = cell;
            g_CameraX = x;
            g_CameraY = y;
            LoadDeck();
        }
        PlaceCameraFrame();
        // As the next tick's portal pass does: the cells judged in the view from where the
        // camera now stands, and the render list filled again.
        ResolveFrameTree();
        PortalPass();
        KeepViewTransform();
        DropHiddenCells();
    }
    kalv::test::SurfacePixels Render() { return RenderScenePixels(surface); }

    port_test::TestColourTables tables;
    port_test::AsyncSwitch async{false};
    port_test::SectionsMemory sections{0x300000};
    DemoCd cd{world.drive.drives};
};

TEST_P(DemoDecks, EveryRoomOfBothDecksLoadsWithoutALineOnCerr) {
    for (const dl::DemoDeckPlan& plan : dl::kDemoDecks) {
        SCOPED_TRACE(plan.name);
        const dl::DemoRoom& start = plan.rooms[plan.start.cell];
        Enter(plan.deck, plan.start.cell, plan.start.x, plan.start.y, plan.start.heading);
        ASSERT_EQ(g_DeckLoaded, 1) << errors.Text();
        EXPECT_EQ(LoadedDeckCellCount(), plan.roomCount);
        EXPECT_TRUE(plan.start.x > start.x0 && plan.start.x < start.x1 && plan.start.y > start.y0 &&
                    plan.start.y < start.y1);
        // Every doorway of the plan is an open edge of both its rooms.
        for (std::int32_t d = 0; d < plan.doorwayCount; ++d) {
            const dl::DemoDoorway& way = plan.doorways[d];
            for (const auto& [from, to] :
                 {std::pair{way.cellA, way.cellB}, std::pair{way.cellB, way.cellA}}) {
                bool open = false;
                for (std::int32_t e = 0; e < CellEdgeCount(from); ++e)
                    open = open || CellEdgeNeighbour(from, e) == to;
                EXPECT_TRUE(open) << from << " to " << to;
            }
        }
        for (std::int32_t r = 0; r < plan.roomCount; ++r) {
            const dl::DemoRoom& room = plan.rooms[r];
            Enter(plan.deck, r, (room.x0 + room.x1) / 2, (room.y0 + room.y1) / 2, 0);
            ASSERT_EQ(g_CurrentCell, r);
            EXPECT_TRUE(g_Cells[r].flags & CellFlag::kStreamed) << r;
            EXPECT_GE(g_Cells[r].modelSlot, 0) << r;
            EXPECT_EQ(errors.Text(), "") << "room " << r;
        }
        // The lift stations hold their panel's hotspot, 1200 from the hub towards the shaft.
        for (std::int32_t s = 0; s < plan.stationCount; ++s) {
            const dl::DemoStation& st = plan.stations[s];
            const dl::DemoRoom& room = plan.rooms[st.cell];
            const std::int32_t hx = st.shaftX * 1200 / 2000, hy = st.shaftY * 1200 / 2000;
            EXPECT_TRUE(hx > room.x0 && hx < room.x1 && hy >= room.y0 && hy <= room.y1) << st.cell;
        }
        UnloadDeck();
    }
    EXPECT_EQ(errors.Text(), "");
}

// The pointer picks a machine at its place, 500 above the floor: every machine lying in a Dock
// room stands where a model shows it there (a console, the bay's fan, or a terminal of its own),
// so that nothing is picked that is not there to see.
TEST_P(DemoDecks, EveryMachineOfTheDockStandsWhereAModelShowsIt) {
    namespace sc = kalv::testkit::demo::scenery;
    const dl::DemoDeckPlan* dock = nullptr;
    for (const dl::DemoDeckPlan& plan : dl::kDemoDecks)
        if (plan.deck == 3) dock = &plan;
    ASSERT_NE(dock, nullptr);
    std::int32_t machines = 0;
    for (std::int32_t i = 0; i <= kLastMachineInstance; ++i) {
        const ItemInstance& item = g_ItemInstances[i];
        if (item.Held() || item.FloorDeck() != 3) continue;
        ++machines;
        const std::int32_t cell = item.FloorCell();
        ASSERT_LT(cell, dock->roomCount);
        bool shown = false;
        for (const kalv::testkit::DeckObject& o : kalv::testkit::demo::DemoRoomObjects(*dock, cell))
            shown = shown ||
                    ((o.model == sc::kConsole || o.model == sc::kFan || o.model == sc::kTerminal) &&
                     o.emitter < 0 && o.x == item.X() && o.y == item.Y());
        EXPECT_TRUE(shown) << "machine " << i << " in " << dock->rooms[cell].name << " at "
                           << item.X() << "," << item.Y();
    }
    EXPECT_GT(machines, 0);
}

TEST_P(DemoDecks, TheDockFromTheStartAndTheLiftStationAndLaunchControl) {
    const dl::DemoStart& start = dl::kDockStart;
    Enter(3, start.cell, start.x, start.y, start.heading);
    ASSERT_EQ(g_DeckLoaded, 1) << errors.Text();
    // The food, the night vision goggles and a note lie ahead and the bay's console and fan are
    // machines to pick.
    ASSERT_TRUE(g_Cells[start.cell].flags & CellFlag::kGroup4);
    EXPECT_EQ(g_DrawGroups[g_Cells[start.cell].groups[4]].count, 3);
    EXPECT_EQ(g_DrawGroups[g_Cells[start.cell].groups[0]].count, 2);
    // The airlock's door is locked, the bay's cargo door is not.
    for (std::int32_t d = 0; d < g_DoorCount; ++d)
        EXPECT_EQ(g_Doors[d].locked, g_Doors[d].keyCell == 19 ? 1 : 0) << d;
    EXPECT_EQ(GetDeckCellLocation(3, 19), 181);
    EXPECT_TRUE(kalv::test::MatchesGoldenImage(Render(), "demo_dock_start"));
    // Into station cell 10, facing the panel by the shaft.
    Enter(3, 10, 2900, 300, 3072);
    EXPECT_EQ(g_CurrentCell, 10);
    EXPECT_EQ(g_VisibleCells[0], 10);
    EXPECT_TRUE(kalv::test::MatchesGoldenImage(Render(), "demo_dock_station"));
    // Launch Control, from the room that the start options name in the README.
    Enter(2, 1, 7400, -900, 16);
    ASSERT_EQ(g_DeckLoaded, 1);
    EXPECT_TRUE(kalv::test::MatchesGoldenImage(Render(), "demo_launch_room"));
    EXPECT_EQ(errors.Text(), "");
}

// Geodome 2 as the player walks it: from the arrival point of each lift along the ring and the
// corridor into the status room, on to the node's overload room and round the bends into the
// terminal room, facing and holding Forwards from point to point as a person steers. Each room
// brings up its panel (the lift's, the ship status, node 5's overload panel) and the terminal
// room none; at the ends the terminal's and the machine panel's hotspots lie within reach of the
// point ahead.
TEST_P(DemoDecks, GeodomeTwoIsWalkedFromItsLiftsToItsPanelsAndItsTerminal) {
    const std::uint32_t forwards = kDefaultControlWords.words[kForwardsWord];
    struct Point {
        std::int32_t x, y;
    };
    // Steers to the point and stops by it (with the forward inertia off, at once); false when
    // the player gets stuck on the way.
    const std::int32_t inertia = g_ForwardInertia;
    g_ForwardInertia = 0;
    const auto walkTo = [&](Point to) {
        for (int f = 0; f < 600; ++f) {
            const std::int32_t dx = to.x - g_CameraX, dy = to.y - g_CameraY;
            if (std::abs(dx) + std::abs(dy) < 120) break;
            g_PlayerHeading = ratan2(dx, dy) & 4095;
            g_ViewSnapRequest = 1;
            g_Pad.raw = forwards;
            WorldTick();
        }
        g_Pad = PadWords();
        for (int f = 0; f < 20; ++f)
            WorldTick();
        return std::abs(to.x - g_CameraX) + std::abs(to.y - g_CameraY) < 200;
    };
    // Faces north, as a start does, and answers whether the deck's hotspot at (x, y) is in reach.
    const auto inReach = [&](std::int32_t x, std::int32_t y) {
        g_PlayerHeading = 0;
        g_ViewSnapRequest = 1;
        WorldTick();
        UpdatePointAhead();
        return std::abs(x - g_PlayerMotion.aheadX) + std::abs(y - g_PlayerMotion.aheadY) <
               kAheadReach;
    };
    struct Stop {
        const char* name;
        std::vector<Point> way;
        std::int32_t cell, hudMode, panel;
    };
    const Point ring{0, 1500}, corridor{0, 4200};
    for (const bool west : {false, true}) {
        const dl::DemoStation& lift = dl::kGeodomeStations[west ? 1 : 0];
        // The ring sees the West Lift first (its edges' order), whichever lift the player left.
        const std::vector<Stop> stops = {
            {"the ring", {{lift.shaftX, 1500}, ring}, dl::kGeodomeRing, HUD_TRANSDECK, 3},
            {"the status room",
             {ring, corridor, {1900, 4200}},
             dl::kGeodomeStatusRoom,
             HUD_STATUS,
             -1},
            {"the node's machine panel",
             {corridor, {0, 7400}, {0, 8200}},
             dl::kGeodomeOverloadRoom,
             HUD_OVERLOAD,
             5},
            {"the terminal",
             {{1000, 8800}, {2900, 8800}, {2900, 10500}, {-333, 10500}},
             dl::kGeodomeTerminalRoom,
             HUD_NONE,
             -1},
        };
        SeedGameRand(0);
        Enter(5, lift.cell, lift.shaftX, lift.shaftY, west ? 1024 : 3072);
        ASSERT_EQ(g_DeckLoaded, 1) << errors.Text();
        EXPECT_EQ(CurrentHudMode(), HUD_TRANSDECK);
        EXPECT_EQ(g_TransDeckPanelStation, lift.shaft);
        CreateCameraFrame();
        g_ViewSnapRequest = 1;
        for (const Stop& stop : stops) {
            SCOPED_TRACE(std::string(west ? "from the West Lift to " : "from the East Lift to ") +
                         stop.name);
            for (const Point& p : stop.way)
                ASSERT_TRUE(walkTo(p)) << "stuck at " << g_CameraX << "," << g_CameraY
                                       << " on the way to " << p.x << "," << p.y;
            EXPECT_EQ(g_CurrentCell, stop.cell);
            EXPECT_EQ(CurrentHudMode(), stop.hudMode);
            if (stop.hudMode == HUD_TRANSDECK) {
                EXPECT_EQ(g_TransDeckPanelStation, stop.panel);
            }
            if (stop.hudMode == HUD_OVERLOAD) {
                EXPECT_EQ(g_OverloadMachine, stop.panel);
                EXPECT_TRUE(inReach(0, 8600))
                    << "the node's machine panel, from " << g_CameraX << "," << g_CameraY;
                EXPECT_FALSE(inReach(-333, 10962));
            }
            if (stop.cell == dl::kGeodomeTerminalRoom) {
                EXPECT_TRUE(inReach(-333, 10962)) << "the terminal";
                EXPECT_FALSE(inReach(0, 8600));
            }
        }
        UnloadDeck();
    }
    g_ForwardInertia = inertia;
    EXPECT_EQ(errors.Text(), "");
}

// From the Docking Bay's start and from the Dock Hall looking north, the rooms behind the player
// are drawn only with the portals off: the picture is the same, with fewer slots drawn.
TEST_P(DemoDecks, ThePortalsDrawTheSamePictureWithFewerSlots) {
    const struct View {
        const char* golden;
        std::int32_t cell, x, y, heading;
    } views[] = {
        {"demo_dock_start", dl::kDockStart.cell, dl::kDockStart.x, dl::kDockStart.y,
         dl::kDockStart.heading},
        {"demo_dock_hall_north", 12, 2000, 5600, 0},
    };
    for (const View& v : views) {
        SCOPED_TRACE(v.golden);
        g_PortalsVisible = 1;
        Enter(3, v.cell, v.x, v.y, v.heading);
        ASSERT_EQ(g_DeckLoaded, 1) << errors.Text();
        const std::int32_t withPortals = g_VisibleList.count;
        EXPECT_TRUE(kalv::test::MatchesGoldenImage(Render(), v.golden));
        g_PortalsVisible = 0;
        ForgetStreamedCell();
        StreamCells();
        DropHiddenCells();
        EXPECT_LT(withPortals, g_VisibleList.count);
        EXPECT_TRUE(kalv::test::MatchesGoldenImage(Render(), v.golden));
        g_PortalsVisible = 1;
        UnloadDeck();
    }
    EXPECT_EQ(errors.Text(), "");
}

// A walk recorded as the keys held over frames: from the start up to the bay's cargo door, which
// stops the player in front of it, "Open Door", and on through the doorway into the Cargo Passage
// and Quarters D beyond, the rooms streaming in on the way. It ends where it ended before, and
// the same twice.
TEST_P(DemoDecks, AWalkFromTheStartThroughTheCargoDoorEndsAtItsGoldenPlace) {
    const std::uint32_t forwards = kDefaultControlWords.words[6];
    const std::uint32_t open = kDefaultControlWords.words[0];
    const std::uint32_t left = kDefaultControlWords.words[8];
    struct Step {
        std::uint32_t raw;
        int frames;
    };
    // Frames of 0 keys mark a stop: the first in front of the door, the second in the passage.
    const Step walk[] = {
        {forwards, 70},       {0, 3},         {open, 1}, {0, 12}, {forwards, 22}, {0, 10},
        {forwards | left, 6}, {forwards, 40}, {0, 10}};
    struct End {
        std::int32_t x, y, cell, heading;
        bool operator==(const End&) const = default;
    };
    const auto run = [&](bool picture) {
        SeedGameRand(0);
        Enter(3, dl::kDockStart.cell, dl::kDockStart.x, dl::kDockStart.y, dl::kDockStart.heading);
        CreateCameraFrame();
        g_ViewSnapRequest = 1;
        std::vector<End> stops;
        for (const Step& step : walk) {
            g_Pad.raw = step.raw;
            for (int f = 0; f < step.frames; ++f)
                WorldTick();
            if (step.raw != 0 || step.frames < 3) continue;
            stops.push_back({g_CameraX, g_CameraY, g_CurrentCell, g_PlayerHeading});
            // In the passage: its far end opens into Quarters D.
            if (picture && stops.size() == 3) {
                EXPECT_TRUE(kalv::test::MatchesGoldenImage(Render(), "demo_dock_cargo_passage"));
            }
        }
        g_Pad = PadWords();
        EXPECT_EQ(stops.at(0).y, 12800 - 192 - 16) << "the closed door stopped the player";
        EXPECT_EQ(stops.at(2).cell, 17) << "in the passage beyond the door";
        return stops.back();
    };
    const End first = run(true);
    UnloadDeck();
    const End second = run(false);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, (End{2680, 14613, 24, 275}))
        << first.x << ", " << first.y << " cell " << first.cell << " heading " << first.heading;
    EXPECT_EQ(errors.Text(), "");
}

// The player walks into walls and corners of the Dock Hall and slides along them, the head bob
// swaying the eye: no frame may show the empty space behind a wall (the cleared, black screen).
TEST_P(DemoDecks, WalkingIntoWallsAndCornersNeverShowsWhatLiesBehindThem) {
    const std::uint32_t forwards = kDefaultControlWords.words[kForwardsWord];
    const std::uint32_t left = kDefaultControlWords.words[kLeftWord];
    struct Walk {
        const char* name;
        std::int32_t x, y, heading;
        std::uint32_t raw;
    };
    // The hall is (0..4000, 5000..8000), wall on its west side and in its south-west corner.
    const Walk walks[] = {
        {"straight into the west wall", 300, 6500, 3072, forwards},
        {"turning along the west wall", 300, 6500, 3000, forwards | left},
        {"into the south-west corner", 300, 5300, 2560, forwards},
    };
    for (const Walk& walk : walks) {
        SCOPED_TRACE(walk.name);
        SeedGameRand(0);
        Enter(3, 12, walk.x, walk.y, walk.heading);
        CreateCameraFrame();
        g_ViewSnapRequest = 1;
        g_Pad.raw = walk.raw;
        std::size_t worst = 0;
        for (int f = 0; f < 60; ++f) {
            WorldTick();
            if (f < 8) continue;
            const kalv::test::SurfacePixels shot = Render();
            const auto black = static_cast<std::size_t>(
                std::count(shot.values.begin(), shot.values.end(), std::uint16_t{0}));
            worst = std::max(worst, black);
        }
        g_Pad = PadWords();
        EXPECT_EQ(g_CurrentCell, 12);
        EXPECT_LT(worst, 320u * 240u / 50) << "pixels left black in the worst frame";
    }
    EXPECT_EQ(errors.Text(), "");
}

// The renderer draws the visible rooms in their list's order and keeps the first colour drawn on
// each pixel. A ring along the lift hub sees both lift stations, and from its one end the far
// station lies behind the near one's wall, across the hub: drawn first, the far station's crate,
// walls and floor stood where the near station's wall should be, with the empty hub black
// between, and the player walked into a wall that was not drawn. From places along the walk the
// picture drawn in the list's order is the one drawn with the rooms ordered nearest first for
// that very place (by the doorways between, then by the distance from the eye).
TEST_P(DemoDecks, NoFarRoomShowsThroughTheWallOfANearerOne) {
    struct View {
        const char* name;
        std::int32_t cell, x, y, heading;
    };
    const View views[] = {
        {"North Ring, by the East Lift, looking west along it", 1, 2347, 1264, 3094},
        {"North Ring, by the East Lift, looking into it", 1, 2100, 1150, 2560},
        {"North Ring, by the West Lift, looking into it", 1, -2100, 1150, 1536},
        {"South Ring, by the West Lift, looking into it", 2, -2100, -1150, 512},
        {"Hall Corridor, looking down it to the North Ring", 11, 2000, 4500, 2048},
        {"Hall Corridor's end, looking towards the lifts", 11, 1900, 2300, 2250},
        {"Sickbay Corridor, looking north to the Sickbay door", 3, -2000, 2500, 0},
    };
    for (const View& view : views) {
        SCOPED_TRACE(view.name);
        Enter(3, view.cell, view.x, view.y, view.heading);
        ASSERT_EQ(g_CurrentCell, view.cell);
        const kalv::test::SurfacePixels listed = Render();
        // The doorways from the player's room to each room, and each room's distance from the
        // eye.
        std::map<std::int32_t, std::int32_t> doorways{{view.cell, 0}};
        std::vector<std::int32_t> queue{view.cell};
        for (std::size_t q = 0; q < queue.size(); ++q)
            for (std::int32_t e = 0; e < CellEdgeCount(queue[q]); ++e) {
                const std::int32_t beyond = CellEdgeNeighbour(queue[q], e);
                if (beyond < 0 || doorways.count(beyond)) continue;
                doorways[beyond] = doorways[queue[q]] + 1;
                queue.push_back(beyond);
            }
        const auto away = [&](std::int32_t cell) {
            const dl::DemoRoom& room = dl::kDockRooms[cell];
            const double dx = std::max({0, room.x0 - g_CameraX, g_CameraX - room.x1});
            const double dy = std::max({0, room.y0 - g_CameraY, g_CameraY - room.y1});
            return std::hypot(dx, dy);
        };
        std::vector<std::int16_t> cells(g_VisibleCells + 1, g_VisibleCells + g_VisibleCellCount);
        std::stable_sort(cells.begin(), cells.end(), [&](std::int32_t a, std::int32_t b) {
            if (doorways[a] != doorways[b]) return doorways[a] < doorways[b];
            return away(a) < away(b);
        });
        std::copy(cells.begin(), cells.end(), g_VisibleCells + 1);
        DropHiddenCells();
        const kalv::test::SurfacePixels nearFirst = Render();
        std::int32_t differing = 0;
        for (std::size_t i = 0; i < listed.values.size(); ++i)
            differing += listed.values[i] != nearFirst.values[i] ? 1 : 0;
        // The stations' open shaft doors, seen through the shaft holes straight across the hub,
        // may still come in either order.
        EXPECT_LT(differing, 320 * 240 / 25);
    }
    EXPECT_EQ(errors.Text(), "");
}

// From the middle of every room of both decks, facing the middle of each of its doorways: what
// lies beyond is drawn, also where a short passage opens on to a room that is no neighbour of
// the room the player stands in, so the cleared screen (black) shows in less than a hundredth
// of the picture (the seams between walls, the space outside the bay's window). A lift station is
// left out as the room faced: its shaft doors stand open on to the shaft, which no room fills.
TEST_P(DemoDecks, ThroughEveryDoorwayTheRoomsBeyondAreDrawn) {
    for (const dl::DemoDeckPlan& plan : dl::kDemoDecks) {
        const auto station = [&](std::int32_t cell) {
            return std::any_of(plan.stations, plan.stations + plan.stationCount,
                               [&](const dl::DemoStation& st) { return st.cell == cell; });
        };
        for (std::int32_t d = 0; d < plan.doorwayCount; ++d) {
            const dl::DemoDoorway& way = plan.doorways[d];
            for (const auto& [from, to] :
                 {std::pair{way.cellA, way.cellB}, std::pair{way.cellB, way.cellA}}) {
                if (station(to)) continue;
                const dl::DemoRoom& room = plan.rooms[from];
                const std::int32_t x = (room.x0 + room.x1) / 2, y = (room.y0 + room.y1) / 2;
                const std::int32_t dx = (way.ax + way.bx) / 2 - x, dy = (way.ay + way.by) / 2 - y;
                Enter(plan.deck, from, x, y, ratan2(dx, dy) & 4095);
                const kalv::test::SurfacePixels shot = Render();
                const auto black = std::count(shot.values.begin(), shot.values.end(), 0);
                EXPECT_LT(black, 320 * 240 / 100)
                    << plan.name << ": from " << room.name << " towards " << plan.rooms[to].name;
            }
        }
        UnloadDeck();
    }
    EXPECT_EQ(errors.Text(), "");
}

INSTANTIATE_TEST_SUITE_P(Pixels16, DemoDecks, ::testing::Values(graphics_test::kModes[1]),
                         graphics_test::ModeName);

} // namespace
} // namespace demo_test
