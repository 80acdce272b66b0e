// The demo station's machine network, SCHEMO.DAT (numbered file 104), and the schematic
// screens' SCEMATIC.PSX (numbered file 103), the network laid out as a systems diagram.
#include <cstdint>

#include "core/resource_id.h"
#include "testkit/demo/demo_set.h"
#include "testkit/station_systems.h"

namespace kalv::testkit::demo {

namespace {
constexpr std::uint32_t kSchematic = 0x3D000F; // numbered file 103, SCEMATIC.PSX
constexpr std::uint32_t kSystems = 0x3D0010;   // numbered file 104, SCHEMO.DAT
} // namespace

void AddStationSystems(DemoSet& set) {
    set.Put(kSchematic, {"SCEMATIC", ResourceType::kBinary, DemoSchematicLayout(), {}});
    set.Put(kSystems,
            {"SCHEMO", ResourceType::kBinary, WriteSystemsFile(DemoStationNetwork()).bytes, {}});
}

} // namespace kalv::testkit::demo
