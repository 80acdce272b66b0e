// The demo station's database and schematic layout, read back as the terminal reads them: every
// page the index, the schematic's page and the Locations lead to is in the directory and reads
// as a page, and the layout names only the demo network's machines and nodes; the station maps'
// places and models, read as the map reads them.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "crew/speech_pages.h"
#include "demo_world.h"
#include "port/models.h"
#include "port/numbered_data.h"
#include "port/sections.h"
#include "testkit/demo/demo_station_layout.h"
#include "world/station_map.h"
#include "world/station_systems.h"
#include "world/terminal.h"

namespace demo_test {
namespace {

std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | std::uint32_t{p[3]} << 24;
}

TEST_F(NumberedDemo, EveryDatabasePageTheTerminalReachesReadsAsAPage) {
    const std::int32_t section = Qeb_RSRC::LoadResource(kDatabaseFile);
    ASSERT_GE(section, 0) << w.Errors();
    const auto* file = static_cast<const std::uint8_t*>(SectionAddress(section));
    const std::int64_t size = Qeb_RSRC::FileSize(kDatabaseFile);
    // The pages to reach: the index, the schematic's and the priority list's, and every
    // Location's page.
    std::set<std::int32_t> wanted = {0, 1, 2};
    for (std::int32_t l = 0; l < 256; ++l)
        if (PlacePage(l) >= 0) wanted.insert(PlacePage(l));
    std::set<std::int32_t> seen;
    while (!wanted.empty()) {
        const std::int32_t page = *wanted.begin();
        wanted.erase(wanted.begin());
        if (!seen.insert(page).second) continue;
        SCOPED_TRACE(page);
        const std::uint16_t entry =
            static_cast<std::uint16_t>(file[2 * page] | file[2 * page + 1] << 8);
        const std::int64_t first = entry & 0xFFF, sectors = entry >> 12;
        ASSERT_GT(sectors, 0);
        ASSERT_LE((first + sectors) * 2048, size);
        const std::uint8_t* p = file + first * 2048;
        const auto bytes = static_cast<std::uint32_t>(sectors * 2048);
        const std::uint32_t links = U32(p + 8);
        if (page != 1 && page != 2) {
            PageLinks read;
            EXPECT_TRUE(ReadPage(p, bytes, read));
        }
        for (std::uint32_t k = 0; k < links; ++k)
            wanted.insert(static_cast<std::int16_t>(p[U32(p + 4) + 12 * k + 4] |
                                                    p[U32(p + 4) + 12 * k + 5] << 8));
    }
    // The schematic's page leads to every machine's and node's page, the index to the Dock's map.
    EXPECT_TRUE(seen.count(201) && seen.count(284) && seen.count(318));
    EXPECT_TRUE(seen.count(191));
    DeAllocate(section);
    EXPECT_EQ(w.Errors(), "");
}

// MAPDATA.FUK holds eleven maps of 1..27 points; the Dock's map (10) has a point on each Dock room
// that has a Location, and the index leads to a page that shows it. Every map model loads.
TEST_F(NumberedDemo, TheStationMapsPlacesAndModelsLoad) {
    const std::int32_t section = Qeb_RSRC::LoadResource(kMapDataFile);
    ASSERT_GE(section, 0) << w.Errors();
    ASSERT_GE(Qeb_RSRC::FileSize(kMapDataFile), std::int64_t{kMapDataBytes});
    const auto* file = static_cast<const std::uint8_t*>(SectionAddress(section));
    for (std::int32_t m = 0; m < kStationMaps; ++m) {
        const std::uint32_t n = U32(file + 4 + 4 * kMapRecordWords * m);
        EXPECT_TRUE(n >= 1 && n <= kMapPoints) << m;
    }
    const std::uint8_t* dock = file + 4 + 4 * kMapRecordWords * 10;
    std::set<std::uint32_t> places;
    for (std::uint32_t p = 0; p < U32(dock); ++p)
        places.insert(U32(dock + 4 * (1 + 2 * kMapPoints + p)));
    std::set<std::uint32_t> rooms;
    for (const demo_layout::DemoRoom& r : demo_layout::kDockRooms)
        if (r.location != 255) rooms.insert(r.location);
    EXPECT_EQ(places, rooms);
    DeAllocate(section);
    // Each model becomes ready and is whole.
    ResetModelCache();
    for (std::int32_t m = 0; m < kStationMaps; ++m) {
        SCOPED_TRACE(m);
        const std::int32_t node = RequestModel(kFirstMapModelFile + m, 0, 0, 0);
        ASSERT_GE(node, 0);
        for (int frame = 0; frame < 8 && ModelNodeWaitState(node) == ModelNodeWait::kWaiting;
             ++frame)
            ServiceModelCache();
        EXPECT_TRUE(DrawableModel(node).has_value());
        ReleaseModel(node);
    }
    FreeAllReleasedModels();
    ResetModelCache();
    EXPECT_EQ(w.Errors(), "");
}

} // namespace
} // namespace demo_test
