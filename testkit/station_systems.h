// A writer of SCHEMO.DAT, the station's machine network, from a description of its machines,
// processing order, power grid and priorities, so that each test builds the network it needs;
// the header-only SCEMATIC.PSX; and the demo station's network.
//
//     SystemsDescription d;
//     d.machines[1] = {.gridFed = true, .output = 240, .grid = {0}};
//     d.order = {1};
//     SystemsFile file = WriteSystemsFile(d);   // file.bytes, file.offsets[k]
//
// The file: seven 32-bit offsets (the machine table, the processing order, the supply data, the
// supply offsets, the grid bytes, the grid flags, the priority list), then the tables.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "testkit/ctr_writer.h"

namespace kalv::testkit {

// One machine: its state byte's grid-fed flag, robustness class (0..7) and any other state bits
// as stored; its output; and its supply list as grid entries (none: the always-on entry 36),
// required machines (at most 2) and suppliers.
struct SystemsMachine {
    bool gridFed = false;
    std::uint8_t robustness = 0;
    std::uint8_t otherBits = 0;
    std::uint8_t output = 0;
    std::vector<std::uint8_t> grid;
    std::vector<std::uint8_t> required;
    std::vector<std::uint8_t> suppliers;
};

struct SystemsDescription {
    std::array<SystemsMachine, 128> machines{};
    // The machines at positions 1, 2 ... of the processing order (at most 117).
    std::vector<std::uint8_t> order;
    // Per grid entry: level << 4 | setting, and the flags (bits 0-1 off, bits 2-3 level-tested).
    std::array<std::uint8_t, 37> gridBytes{};
    std::array<std::uint8_t, 37> gridFlags{};
    // The grid entries of the 12 power consumers, highest priority first.
    std::array<std::uint8_t, 12> priorities{};
};

// The built file, where each table landed, and where each machine's supply list starts in the
// supply data; the Put calls damage the bytes for a test.
struct SystemsFile {
    enum Table {
        kMachineTable,
        kOrder,
        kSupplyData,
        kSupplyOffsets,
        kGridBytes,
        kGridFlags,
        kPriorities
    };
    Bytes bytes;
    std::array<std::uint32_t, 7> offsets{};
    std::array<std::uint16_t, 128> supplyLists{};

    void PutU8(std::size_t at, std::uint8_t value) { bytes.at(at) = value; }
    void PutU16(std::size_t at, std::uint16_t value) { PutLE16(bytes, at, value); }
    void PutU32(std::size_t at, std::uint32_t value) { PutLE32(bytes, at, value); }
};

// Supply data byte 0 holds no list: the simulation writes it every update.
SystemsFile WriteSystemsFile(const SystemsDescription& description);

// SCEMATIC.PSX with its header only: every table empty.
Bytes EmptySchematicFile();

// The demo station: machines 1..126 with their grid entries, 117 of them in the processing
// order, the ten power nodes and two more consumers fed by the Energy Grid. With every machine
// up the thrusters hold the orbit, the pumps fill the tanks, and a thruster lost makes the ship
// fall.
SystemsDescription DemoStationNetwork();

} // namespace kalv::testkit
