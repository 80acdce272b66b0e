// A route network for the world's tests, written by the test kit and loaded as ROUTING.DAT
// (numbered file 100) into sections memory made for the test.
//
// Deck 3 (25 cells):
//
//     point 0 (0,0) --- 1 (1000,0)        links: 0  node 0 -> node 1 through points 0, 1, 2
//        |  \               |                        (both segments in cell 4)
//        |   5 (500,500)    |                    1  node 1 -> node 2 through 2, 3 (cell 5),
//        |       \          |                       closed
//        |        \     2 (1000,800) --- 3 (2000,800)
//        |         \                      |  2  node 3 -> node 2 through 4, 3 (cell 6)
//        |          -------------- 4 (2000,0)
//                                            3  node 0 -> node 3 through 0, 5, 4 (cells 4, 7)
//
// Nodes stand at points 0, 2, 3 and 4. Places: 0 on node 0 (cell 4, held by 2), 1 on node 1
// (cell 4), 2 on node 3 (cell 4), 3 on node 2 (cell 5), 4 on node 2 (cell 4). Locations:
// cells 4 and 7 65, cell 5 176, cell 8 124, cell 9 125, the others none. Lift station 1 is
// place 3, station 3 place 0.
//
// Deck 2 (59 cells): one link from node 0 (point 1) to node 1 (point 3) in cell 0, and place 0
// on node 0 in cell 38, held by 5. Locations: cell 38 200, cell 5 200, the others none.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/numbered_data.h"
#include "port/sections.h"
#include "port_fixture.h"
#include "testkit/routing_writer.h"
#include "world/route_data.h"

namespace world_test {

namespace tk = kalv::testkit;

inline tk::RoutingDescription TestRoutes() {
    tk::RoutingDescription routes;
    routes.points = {{0, 0}, {1000, 0}, {1000, 800}, {2000, 800}, {2000, 0}, {500, 500, 32}};
    tk::RoutingGraphDescription& dock = routes.graphs[3].emplace();
    dock.nodeCount = 4;
    dock.links = {
        {0, 1, {0, 1, 2}, {4, 4}},
        {1, 2, {2, 3}, {5}, 1},
        {3, 2, {4, 3}, {6}},
        {0, 3, {0, 5, 4}, {4, 7}},
    };
    dock.places = {{0, 4, 2}, {1, 4}, {3, 4}, {2, 5, 0, 12, 2}, {2, 4}};
    dock.cellLocations.assign(25, 255);
    dock.cellLocations[4] = 65;
    dock.cellLocations[7] = 65;
    dock.cellLocations[5] = 176;
    dock.cellLocations[8] = 124;
    dock.cellLocations[9] = 125;
    dock.stationPlaces = {-1, 3, -1, 0};
    tk::RoutingGraphDescription& launch = routes.graphs[2].emplace();
    launch.nodeCount = 2;
    launch.links = {{0, 1, {1, 3}, {0}}};
    launch.places = {{0, 38, 5}};
    launch.cellLocations.assign(59, 255);
    launch.cellLocations[38] = 200;
    launch.cellLocations[5] = 200;
    return routes;
}

// The written file: 100 is its number among the numbered files of child 0.
class RoutingWorld {
public:
    RoutingWorld() {
        std::string error;
        auto file = tk::WriteRouting(TestRoutes(), &error);
        EXPECT_TRUE(file) << error;
        if (file) written = *file;
    }
    ~RoutingWorld() { FreeRouting(); }
    RoutingWorld(const RoutingWorld&) = delete;
    RoutingWorld& operator=(const RoutingWorld&) = delete;

    // Offers these bytes as ROUTING.DAT (none: the file names no resource) and loads them.
    int Load(const std::vector<tk::Bytes>& entries) {
        if (!entries.empty()) files.Child(0, entries);
        std::vector<ResourceId> ids(kRoutingFile + 1, 0);
        if (!entries.empty()) ids[kRoutingFile] = MakeResourceId(1, 1);
        files.Open(ids);
        Qeb_RSRC::InitialiseResourceList();
        return LoadRouting();
    }
    int Load() { return Load({written.bytes}); }
    const tk::RoutingGraphLayout& Dock() const { return *written.graphs[3]; }
    std::string Errors() { return files.Errors(); }

    tk::WrittenRouting written;
    port_test::AsyncSwitch sync{false};
    port_test::NumberedFiles files;
    port_test::SectionsMemory sections;
};

} // namespace world_test
