// Route graphs, a job table and walking characters for the walkers' tests: ROUTING.DAT and
// JOBS.DAT written by the test kit and offered as numbered files 100 and 93.
//
// Deck 3 (25 cells; the current deck is 0 unless a test says, so no figures are shown):
//
//   p0 (0,0) n0 --L0 1001, cell 1-- p1 (1000,0) n1 --L8 cell 10-- p10 (1800,0) n9 (lift 1)
//      |                               |   (L4 up)
//   L1 cell 2                      L2 cell 3  L4 cell 5, closed -- p4 (1000,-1000) n4
//      |                               |
//   p3 (0,1000) n2 --L3 1001, cell 4-- p2 (1000,1000) n3 --L5 cell 7-- p5 (2000,1000) n5
//                                                                  --L6 cell 8-- p6 n6
//   p7 (0,3000) n7 --L7: p8 (1000,3000), p9 (2000,3000), both cell 9-- n8
//
// Places: 0 n0 (cell 1), 1 n1 (cell 1), 2 n3 (cell 3), 3 n4 (cell 5), 4 n6 (cell 8), 5 n2
// (cell 2), 6 n9 (cell 10, lift station 1), 7 n5 (cell 7, heading 16, animation 3), 8 n7 (cell
// 9). Lift station 3 is place 5. Locations: cell 7 20, cell 8 21, cell 3 22. Point p1 is a
// corner (byte 32).
//
// Deck 2 (59 cells): p11 (1800,0) m0 --cell 38, cell 5-- p12 (1800,1000) m1 -- p13 (1800,2000)
// m2 (cell 5). Places: 0 m0 (cell 38, lift station 1), 1 m2 (cell 5).
// Deck 4 (147 cells): a chain of 70 links in cell 0 from node 0 (p14) to node 70; places 0 on
// node 0 and 1 on node 70.
// Deck 5 (122 cells): in cell 30, L0 n2 (0,600) -- n3 (100,600) and L1 n0 (-30000,-30000) --
// n1 (30000,30000), a segment longer than 65535; in cell 31, L2 from n4 (0,5000) through
// (1000,5000) to n5 (2000,5000), a link of two segments. Places: 0 n4, 1 n5 (cell 31).
//
// Jobs: 0 {place 2 value 3 deck 3, place 7 value 5 deck 3}, 1 {place 1 deck 2}, 2 none.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cleared_records.h"
#include "crew/character.h"
#include "crew/crew_pending_record.h"
#include "crew/deck_lists.h"
#include "figure_world.h"
#include "port/numbered_data.h"
#include "port/sections.h"
#include "port_fixture.h"
#include "support/file_test_support.h"
#include "testkit/jobs_writer.h"
#include "testkit/routing_writer.h"
#include "world/deck.h"
#include "world/items.h"
#include "world/jobs.h"
#include "world/locations.h"
#include "world/route_data.h"
#include "world/transdeck.h"
#include "world/walker.h"
#include "world/walking.h"
#include "world/walking_detail.h"
#include "world/world_driver.h"
#include "world/world_pending.h"

namespace world_test {

namespace tk = kalv::testkit;

inline tk::RoutingDescription WalkerRoutes() {
    tk::RoutingDescription routes;
    routes.points = {{0, 0},       {1000, 0, 32}, {1000, 1000}, {0, 1000},    {1000, -1000},
                     {2000, 1000}, {3000, 1000},  {0, 3000},    {1000, 3000}, {2000, 3000},
                     {1800, 0},    {1800, 0},     {1800, 1000}, {1800, 2000}};
    for (std::int16_t i = 0; i <= 70; ++i)
        routes.points.push_back({static_cast<std::int16_t>(100 * i), 500});
    tk::RoutingGraphDescription& dock = routes.graphs[3].emplace();
    dock.nodeCount = 10;
    // L0..L3: two equal routes from n0 to n3, through n1 and through n2.
    tk::AddEqualCostSquare(dock, {0, 1, 2, 3}, {0, 1, 3, 2}, {1, 2, 3, 4});
    dock.links[0].length = 1001;
    dock.links[3].length = 1001;
    dock.links.push_back(tk::LinkInCell(1, 4, {1, 4}, 5, 1));
    dock.links.push_back(tk::LinkInCell(3, 5, {2, 5}, 7));
    dock.links.push_back(tk::LinkInCell(5, 6, {5, 6}, 8));
    dock.links.push_back(tk::LinkInCell(7, 8, {7, 8, 9}, 9));
    dock.links.push_back(tk::LinkInCell(1, 9, {1, 10}, 10));
    dock.places = {{0, 1}, {1, 1},  {3, 3},          {4, 5}, {6, 8},
                   {2, 2}, {9, 10}, {5, 7, 0, 1, 3}, {7, 9}};
    dock.cellLocations.assign(25, 255);
    tk::SetCellLocations(dock, 7, 20, 8, 21);
    dock.cellLocations[3] = 22;
    dock.stationPlaces = {-1, 6, -1, 5};

    tk::RoutingGraphDescription& launch = routes.graphs[2].emplace();
    launch.nodeCount = 3;
    launch.links = {{0, 1, {11, 12}, {38}}, {1, 2, {12, 13}, {5}}};
    launch.places = {{0, 38}, {2, 5}};
    launch.cellLocations.assign(59, 255);
    launch.stationPlaces = {-1, 0, -1, -1};

    tk::RoutingGraphDescription& long_ = routes.graphs[4].emplace();
    long_.nodeCount = 71;
    tk::AddChain(long_, 0, 14, 70, 0);
    long_.places = {{0, 0}, {70, 0}};
    long_.cellLocations.assign(147, 255);

    const auto far = static_cast<std::int32_t>(routes.points.size());
    routes.points.insert(routes.points.end(), {{-30000, -30000},
                                               {30000, 30000},
                                               {0, 600},
                                               {100, 600},
                                               {0, 5000},
                                               {1000, 5000},
                                               {2000, 5000}});
    tk::RoutingGraphDescription& wide = routes.graphs[5].emplace();
    wide.nodeCount = 6;
    wide.links = {tk::LinkInCell(2, 3, {far + 2, far + 3}, 30),
                  // Its length does not fit the link's 16-bit field: any will do.
                  tk::LinkInCell(0, 1, {far, far + 1}, 30, 0, 1000),
                  tk::LinkInCell(4, 5, {far + 4, far + 5, far + 6}, 31)};
    wide.places = {{4, 31}, {5, 31}};
    wide.cellLocations.assign(122, 255);
    return routes;
}

inline tk::JobsWriter WalkerJobs() {
    tk::JobsWriter jobs;
    jobs.jobs = {{{2, 3, 3}, {7, 5, 3}}, {{1, 0, 2}}, {}};
    return jobs;
}

// The link references and nodes of the written graphs, and walking characters standing on
// places.
class WalkerWorld : public ::testing::Test {
protected:
    WalkerWorld() {
        std::string error;
        auto file = tk::WriteRouting(WalkerRoutes(), &error);
        EXPECT_TRUE(file) << error;
        if (file) written = *file;
        const auto jobs = WalkerJobs().Build(&error);
        EXPECT_TRUE(jobs) << error;
        // The figures' files after them, so that characters on the current deck have bodies.
        std::vector<tk::Bytes> entries = {written.bytes, jobs.value_or(tk::Bytes{})};
        const std::vector<tk::Bytes> figures = TestFigureFiles();
        entries.insert(entries.end(), figures.begin(), figures.end());
        files.Child(0, entries);
        std::vector<ResourceId> ids(ft::kDroidSequenceFile + 1, 0);
        ids[kRoutingFile] = MakeResourceId(1, 1);
        ids[kJobsFile] = MakeResourceId(1, 2);
        for (std::size_t e = 0; e < figures.size(); ++e)
            ids[static_cast<std::size_t>(kFigureFileNumbers[e])] =
                MakeResourceId(1, static_cast<std::uint16_t>(e + 3));
        files.Open(ids);
        Qeb_RSRC::InitialiseResourceList();
        EXPECT_EQ(LoadRouting(), 1);
        EXPECT_EQ(LoadJobs(), 1);
        ResetFrames();
        ResetRenderList();
        ResetModelCache();
        ResetFigureDefaults();
        LoadFigureSequences();
        LoadLimbModels();
        for (Cell& cell : g_Cells)
            cell = Cell();
        for (Location& l : g_Locations)
            l = Location{.name = l.name};
        g_Locations[22].deck = 3;
        g_Locations[22].cell = 3;
        g_Locations[22].place = 2;
        for (std::uint8_t& closed : g_DeckClosed)
            closed = 0;
        ClearDeckLists();
        ResetTransDeck();
        g_CurrentDeck = 0;
        g_PlayerCharacter = &g_CrewState.characters[kPlayerCharacter];
        for (std::int32_t c = 0; c < kCharacterCount; ++c) {
            ClearCharacter(g_CrewState.characters[c], c);
        }
        crew_pending::ClearEventTrace();
    }
    ~WalkerWorld() override {
        for (Character& ch : g_CrewState.characters)
            DetachWalkerFigure(ch);
        ReleaseCostumeModels();
        FreeFigureData();
        ResetModelCache();
        FreeJobs();
        FreeRouting();
        g_CurrentDeck = kStartDeck;
    }

    static Character& Ch(std::int32_t c) { return g_CrewState.characters[c]; }
    std::int16_t Link(std::int32_t deck, std::int32_t k) const {
        return written.graphs[static_cast<std::size_t>(deck)]->links[static_cast<std::size_t>(k)];
    }
    std::int16_t Node(std::int32_t deck, std::int32_t n) const {
        return written.graphs[static_cast<std::size_t>(deck)]->nodes[static_cast<std::size_t>(n)];
    }
    std::int16_t Segment(std::int32_t deck, std::int32_t link, std::int32_t k) const {
        return written.graphs[static_cast<std::size_t>(deck)]
            ->segments[static_cast<std::size_t>(link)][static_cast<std::size_t>(k)];
    }

    // Character c (active) stands on the place of its deck as a new game puts it there.
    Character& Stand(std::int32_t c, std::int32_t deck, std::int32_t place, std::int32_t cell);
    // Steps the character's walker until it stops walking or the frames run out; the frames
    // taken.
    static std::int32_t WalkOn(Character& ch, std::int32_t frames);

    tk::WrittenRouting written;
    port_test::AsyncSwitch sync{false};
    port_test::NumberedFiles files;
    port_test::SectionsMemory sections;
    kalv::test::LibraryStreams streams;
};

inline Character& WalkerWorld::Stand(std::int32_t c, std::int32_t deck, std::int32_t place,
                                     std::int32_t cell) {
    Character& ch = Ch(c);
    ch.active = 1;
    Position at;
    at.deck = static_cast<std::uint8_t>(deck);
    at.cell = static_cast<std::uint16_t>(cell);
    if (const std::optional<RoutePoint> p = GetPlacePoint(deck, place)) {
        at.x = p->x;
        at.y = p->y;
    }
    ch.position = at;
    ch.walker.cell = static_cast<std::uint8_t>(cell);
    PlaceWalker(ch, at, place, 0);
    return ch;
}

inline std::int32_t WalkerWorld::WalkOn(Character& ch, std::int32_t frames) {
    std::int32_t n = 0;
    for (; n < frames && (ch.walker.flags & WalkerFlag::kWalking); ++n)
        StepWalker(ch);
    return n;
}

} // namespace world_test
