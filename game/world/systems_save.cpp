// Section 11 of the saved game: the machines' states, outputs and operators, the grid's flags and
// levels, the ship status screen's page and timer and the ship's values, 480 bytes written and
// read field by field through the save stream.
#include <cstdint>
#include <initializer_list>

#include "world/hud.h"
#include "world/save_stream.h"
#include "world/station_systems.h"

namespace {

constexpr std::uint32_t kPadding = 3;

std::uint16_t Word(std::int32_t value) {
    return static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
}

std::int32_t Signed(std::uint16_t word) {
    return static_cast<std::int16_t>(word);
}

} // namespace

void SaveStationSystems() {
    SaveStream& s = g_SaveStream;
    FixSystemsPointers();
    for (std::int32_t m = 0; m < kMachineCount; ++m) {
        s.WriteU8(MachineStateByte(m));
        s.WriteU8(MachineOutput(m));
        s.WriteU8(g_OperatorSkill[m]);
    }
    for (std::int32_t g = 0; g < kSavedGridEntries; ++g) {
        s.WriteU8(GridFlags(g));
        s.WriteU8(GridByte(g));
    }
    s.WriteU8(static_cast<std::uint8_t>(g_ShipStatus.page));
    for (std::uint32_t i = 0; i < kPadding; ++i)
        s.WriteU8(0);
    const ShipState& ship = g_ShipState;
    for (const std::int32_t value :
         {ship.tanks[0], ship.tanks[1], ship.tanks[2], ship.hullTemperature, ship.wear[1],
          ship.wear[2], ship.wear[0], g_ShipStatus.timer})
        s.WriteU16(Word(value));
    s.WriteU32(static_cast<std::uint32_t>(ship.altitude));
}

bool LoadStationSystems() {
    SaveStream& s = g_SaveStream;
    FixSystemsPointers();
    for (std::int32_t m = 0; m < kMachineCount; ++m) {
        SetMachineStateByte(m, s.ReadU8());
        SetMachineOutput(m, s.ReadU8());
        g_OperatorSkill[m] = s.ReadU8();
    }
    for (std::int32_t g = 0; g < kSavedGridEntries; ++g) {
        SetGridFlags(g, s.ReadU8());
        SetGridByte(g, s.ReadU8());
    }
    g_ShipStatus.page = s.ReadU8();
    for (std::uint32_t i = 0; i < kPadding; ++i)
        s.ReadU8();
    ShipState& ship = g_ShipState;
    ship.tanks[0] = Signed(s.ReadU16());
    ship.tanks[1] = Signed(s.ReadU16());
    ship.tanks[2] = Signed(s.ReadU16());
    ship.hullTemperature = Signed(s.ReadU16());
    ship.wear[1] = Signed(s.ReadU16());
    ship.wear[2] = Signed(s.ReadU16());
    ship.wear[0] = Signed(s.ReadU16());
    g_ShipStatus.timer = Signed(s.ReadU16());
    ship.altitude = static_cast<std::int32_t>(s.ReadU32());
    // The priority list is not saved: a loaded game has the file's.
    RestoreFilePriorities();
    return !s.Failed();
}
