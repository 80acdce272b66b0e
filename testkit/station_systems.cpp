// The writer of SCHEMO.DAT and SCEMATIC.PSX, and the demo station's network.
#include "testkit/station_systems.h"

#include <algorithm>
#include <stdexcept>

namespace kalv::testkit {

namespace {

constexpr std::uint32_t kHeaderBytes = 28;
constexpr std::size_t kOrderBytes = 118;
constexpr std::uint8_t kAlwaysOnEntry = 36;
constexpr std::uint8_t kFirstSupplyByte = 0x91;

std::uint8_t StateByte(const SystemsMachine& m) {
    return static_cast<std::uint8_t>((m.robustness & 7) << 5 | (m.gridFed ? 2 : 0) |
                                     (m.otherBits & 0x1D));
}

// A machine's supply list: its grid bytes (the last with the count of required machines), the
// required machines, then the suppliers.
Bytes SupplyList(const SystemsMachine& m, std::size_t machine) {
    if (m.required.size() > 2)
        throw std::invalid_argument("machine " + std::to_string(machine) +
                                    ": more than two required machines");
    std::vector<std::uint8_t> grid = m.grid;
    if (grid.empty()) grid.push_back(kAlwaysOnEntry);
    Bytes list;
    for (std::size_t i = 0; i < grid.size(); ++i) {
        const bool more = i + 1 < grid.size();
        list.push_back(static_cast<std::uint8_t>(
            grid[i] << 2 | (more ? 3 : static_cast<std::uint8_t>(m.required.size()))));
    }
    for (const std::uint8_t r : m.required)
        list.push_back(r & 0x7F);
    for (const std::uint8_t s : m.suppliers)
        list.push_back(s & 0x7F);
    return list;
}

void Append(Bytes& out, const Bytes& table, std::uint32_t& offset) {
    offset = static_cast<std::uint32_t>(out.size());
    out.insert(out.end(), table.begin(), table.end());
}

} // namespace

SystemsFile WriteSystemsFile(const SystemsDescription& d) {
    if (d.order.size() > kOrderBytes - 1)
        throw std::invalid_argument("the processing order holds at most 117 machines");
    SystemsFile file;
    Bytes machines;
    for (const SystemsMachine& m : d.machines) {
        machines.push_back(StateByte(m));
        machines.push_back(m.output);
    }
    Bytes order(kOrderBytes, 0);
    std::copy(d.order.begin(), d.order.end(), order.begin() + 1);
    Bytes supply{kFirstSupplyByte};
    Bytes offsets;
    for (std::size_t m = 0; m < d.machines.size(); ++m) {
        file.supplyLists[m] = static_cast<std::uint16_t>(supply.size());
        const Bytes at = LE16(static_cast<std::uint16_t>(supply.size()));
        offsets.insert(offsets.end(), at.begin(), at.end());
        const Bytes list = SupplyList(d.machines[m], m);
        supply.insert(supply.end(), list.begin(), list.end());
    }
    Bytes priorities(1, 0);
    priorities.insert(priorities.end(), d.priorities.begin(), d.priorities.end());

    Bytes& out = file.bytes;
    out.assign(kHeaderBytes, 0);
    Append(out, machines, file.offsets[SystemsFile::kMachineTable]);
    Append(out, order, file.offsets[SystemsFile::kOrder]);
    Append(out, priorities, file.offsets[SystemsFile::kPriorities]);
    Append(out, Bytes(d.gridBytes.begin(), d.gridBytes.end()),
           file.offsets[SystemsFile::kGridBytes]);
    Append(out, Bytes(d.gridFlags.begin(), d.gridFlags.end()),
           file.offsets[SystemsFile::kGridFlags]);
    if (out.size() % 2) out.push_back(0);
    Append(out, offsets, file.offsets[SystemsFile::kSupplyOffsets]);
    Append(out, supply, file.offsets[SystemsFile::kSupplyData]);
    for (std::size_t k = 0; k < file.offsets.size(); ++k)
        PutLE32(out, 4 * k, file.offsets[k]);
    return file;
}

Bytes EmptySchematicFile() {
    // Fifteen header words: eight table offsets, all just past the header, and the counts, 0.
    constexpr std::uint32_t kWords = 15;
    Bytes out(4 * kWords, 0);
    for (std::uint32_t k = 0; k < 8; ++k)
        PutLE32(out, 4 * k, 4 * kWords);
    return out;
}

SystemsDescription DemoStationNetwork() {
    SystemsDescription d;
    // Entry 0 is the Energy Grid's own; 1..10 the power nodes, 11 and 12 two more consumers,
    // level-tested; the rest are fixed levels for the machines, 13 the highest.
    d.gridBytes[0] = 0xF0;
    for (std::uint8_t e = 1; e <= 12; ++e) {
        const std::uint8_t setting = e == 10 ? 9 : 8;
        d.gridBytes[e] = static_cast<std::uint8_t>(setting * 17);
        d.gridFlags[e] = 0x0C;
    }
    for (std::uint8_t e = 13; e < 36; ++e)
        d.gridBytes[e] = 0x90;
    d.gridBytes[13] = 0xB0;
    d.gridBytes[kAlwaysOnEntry] = 0x80;
    d.priorities = {10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12};

    for (std::size_t m = 1; m <= 127; ++m) {
        SystemsMachine& machine = d.machines[m];
        machine.robustness = static_cast<std::uint8_t>(m % 7);
        machine.output = 128;
        machine.grid = {static_cast<std::uint8_t>(13 + m % 23)};
    }
    SystemsMachine* m = d.machines.data();
    // The machines that keep the station up are of the robust class that use never wears: the
    // orbit's balance is so fine that a thruster worn by a tenth lets the ship fall thousands of
    // km a day. Repairs still act on them, and a lost one still stops.
    constexpr std::uint8_t kRobust = 7;
    // The Energy Grid feeds the consumers.
    m[1] = {true, kRobust, 0, 240, {0}, {}, {}};
    // The thrusters on the thrusters node, held by the thrust synchronizer; machine 10 beside
    // them. At level 9 the four hold the orbit.
    m[10].grid = {10};
    for (std::size_t t = 11; t <= 14; ++t)
        m[t] = {true, kRobust, 0, 144, {10}, {17}, {}};
    // The heat collection unit supplies the coolant control, the reclamation unit and two heat
    // drains; the third drain runs on the engineering water pump, which the tank feeds.
    m[15].suppliers = {22};
    m[77].suppliers = {22};
    m[24].suppliers = {22};
    m[25].suppliers = {22};
    m[23].suppliers = {89};
    m[89] = {true, kRobust, 0, 128, {13}, {}, {81}};
    // The water pumps fill the tanks from the pure water tank.
    m[84].suppliers = {81};
    m[85].suppliers = {81};
    m[88].suppliers = {81};
    // The shields and the machines whose losses warn are fed from the grid and wear visibly.
    for (const std::size_t w : {29, 30, 36, 42})
        m[w] = {true, 1, 0, 128, {kAlwaysOnEntry}, {}, {}};

    // The suppliers first, then the others in number order; 118..126 are never worked.
    const std::uint8_t first[] = {1, 22, 81, 89, 17};
    d.order.assign(std::begin(first), std::end(first));
    for (std::uint8_t n = 2; n <= 117; ++n)
        if (std::find(std::begin(first), std::end(first), n) == std::end(first))
            d.order.push_back(n);
    return d;
}

} // namespace kalv::testkit
