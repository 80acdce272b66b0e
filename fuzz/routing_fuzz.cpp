// ROUTING.DAT from any bytes: loaded as numbered file 100 and reported on, then asked every
// query on every deck, place, key, cell and link its graphs may name and beyond; places are
// taken and released and positions put on waypoints.
#include <cstdint>
#include <optional>
#include <vector>

#include "port/numbered_data.h"
#include "port/port_fixture.h"
#include "support/resource_test_support.h"
#include "world/position.h"
#include "world/route_data.h"

namespace {

// Both signs of the reference are asked, so callers pass magnitudes only. A 16-bit link widens to
// 32 bits first, so even -32768 can be negated.
void AskLinks(std::int32_t reference) {
    for (std::int32_t r : {reference, -reference}) {
        IsLinkClosed(r);
        GetLinkSegmentCount(r);
        GetLinkFarNode(r);
    }
}

void AskEverything() {
    for (std::int32_t deck = -1; deck <= 14; ++deck) {
        SelectRouteDeck(deck);
        for (std::int32_t place = -1; place <= 40; ++place) {
            GetPlaceRecord(place);
            GetPlaceKey(deck, place);
            if (const std::optional<RoutePlace> record = GetPlaceRecord(deck, place))
                GetPlaceNode(record->node);
            GetPlacePoint(deck, place);
            TakePlace(deck, place);
            ReleasePlace(deck, place);
            // The second release finds no matching take, so releasing a place that is already free
            // is tried as well.
            ReleasePlace(deck, place);
        }
        // Cells go one by one from -1 to 40, then 80, 120, 160 and 200: 46 values for each deck.
        for (std::int32_t cell = -1; cell <= 200; cell += cell < 40 ? 1 : 40) {
            std::int32_t first = 0, count = 0;
            FindPlacesByKey(deck, cell, first, count);
            FindPlaceByKeyFrom(cell, first + 1);
            GetCellLocation(cell);
            std::int16_t link = 0, segment = 0;
            FindCellLink(cell, link, segment);
            AskLinks(link);
            Position p;
            // The casts wrap: cell -1 becomes 65535 and deck -1 becomes 255.
            p.Set(100, -100, static_cast<std::uint16_t>(cell), static_cast<std::uint8_t>(deck));
            GetLocationAt(p);
            for (std::int16_t n : {-1, 0, 2})
                ChooseWaypoint(p, n);
        }
        // Even references from 0 to 80; AskLinks adds their negatives.
        for (std::int32_t reference = 0; reference <= 80; reference += 2)
            AskLinks(reference);
        for (std::int32_t station = -1; station <= 4; ++station)
            GetStationPlace(deck, station);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kalv::test::ResourceWorld world;
    kalv::testkit::CtrWriter root;
    root.Add("ROUTING", ResourceType::kBinary, kalv::testkit::Bytes(data, data + size));
    world.Save(root);
    if (!world.Open()) return 0;
    // Slots 0 to 99 stay zero, slot 100 names entry 1 of the root file, and the end mark follows
    // in slot 101.
    std::vector<ResourceId> list(kRoutingFile + 1, 0);
    list[kRoutingFile] = MakeResourceId(0, 1);
    list.push_back(kResourceListEnd);
    port_test::AsyncSwitch sync(false);
    Qeb_RSRC::InstallResourceList(list.data());
    Qeb_RSRC::InitialiseResourceList();
    {
        // The inner scope ends the sections' life after FreeRouting and before the resources are
        // released.
        port_test::SectionsMemory sections;
        if (LoadRouting() == 1) AskEverything();
        FreeRouting();
    }
    Qeb_RSRC::ReleaseAll();
    Qeb_RSRC::Shutdown();
    // The installed pointer leads into the local vector, so it is replaced before the vector goes.
    Qeb_RSRC::InstallResourceList(nullptr);
    return 0;
}
