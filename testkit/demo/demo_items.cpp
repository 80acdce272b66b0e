// The demo's items and Locations: the item table (all 220 kinds, a machine or two in each room of
// the Dock, a dozen portable items on the floors of the Dock and Launch Control, the clock the
// player carries), the Location table (the demo decks' Locations where ROUTING.DAT puts them, the
// Air Lock locked) and OBJECTS.PCK with the item models. Later items join this one table.
#include <stdexcept>
#include <string>
#include <vector>

#include "port/numbered_data.h"
#include "testkit/demo/demo_deck_models.h"
#include "testkit/demo/demo_set.h"
#include "testkit/demo/demo_station_layout.h"
#include "testkit/item_table_writer.h"
#include "world/item_model_table.h"

namespace kalv::testkit::demo {

namespace {

namespace dl = demo_layout;

constexpr std::uint32_t kItemTable = 0x4B0001;
constexpr std::uint32_t kLocationTable = 0x4B0002;
constexpr std::int32_t kObjectsPack = item_model_table::kObjectsPackFile;
constexpr std::uint8_t kEmitterModel = item_model_table::kFirstEmitterModel;
constexpr std::uint8_t kFirstMachineClass = 18;
constexpr std::uint8_t kMachineCondition = 80;
constexpr std::uint8_t kWholeMachine = 100;
constexpr std::int32_t kLastMachineInstance = 120;
constexpr std::int32_t kFirstPortable = 134;
// Geodome 2's comms relay, a machine of the comms class (category 3), is down at the start: below
// condition 50 it is out of its place, so the station's systems take it as lost until someone
// repairs it.
constexpr std::int32_t kRelayKind = 94;
constexpr std::uint8_t kCommsClass = kFirstMachineClass + 3;
constexpr std::uint8_t kBrokenMachine = 20;

// The item models the demo places, by model number.
namespace model {
constexpr std::uint8_t kFood = 1, kScanner = 2, kFirstAid = 3, kToolbox = 4, kClock = 5, kSheet = 6,
                       kGadget = 7, kCase = 8;
} // namespace model

// A model picked at half its height (a model taller than 256 is picked there, not at its foot).
ModelDescription Picked(ModelDescription model, std::int16_t height) {
    model.parts.front().pick = {0, static_cast<std::int16_t>(height / 2), 0};
    return model;
}

std::map<std::int32_t, ModelDescription> ItemModels() {
    return {
        {model::kFood, SceneryBlocks({{0, 0, 0, 70, 50, 50, {200, 160, 60}, 0},
                                      {0, 50, 0, 50, 30, 35, {110, 190, 70}, 0}})},
        {model::kScanner, SceneryBlocks({{0, 0, 0, 45, 30, 80, {220, 225, 230}, 0},
                                         {0, 30, -40, 30, 8, 25, {60, 200, 220}, 0}})},
        {model::kFirstAid, SceneryBlocks({{0, 0, 0, 80, 60, 60, {235, 235, 235}, 0},
                                          {0, 60, 0, 50, 6, 14, {220, 40, 40}, 0},
                                          {0, 60, 0, 14, 6, 50, {220, 40, 40}, 0}})},
        {model::kToolbox, SceneryBlocks({{0, 0, 0, 90, 60, 45, {230, 120, 30}, 0},
                                         {0, 60, 0, 50, 20, 10, {60, 60, 60}, 0}})},
        {model::kClock, SceneryBlocks({{0, 0, 0, 40, 40, 15, {90, 90, 110}, 0},
                                       {0, 10, -16, 28, 24, 2, {240, 240, 200}, 0}})},
        {model::kSheet, SceneryBlocks({{0, 0, 0, 60, 6, 80, {240, 240, 225}, 0}})},
        {model::kGadget, SceneryBlocks({{0, 0, 0, 55, 25, 35, {50, 55, 70}, 0},
                                        {0, 25, 0, 40, 4, 20, {90, 230, 120}, 0}})},
        {model::kCase, Picked(SceneryBlocks({{0, 0, 0, 70, 300, 70, {140, 150, 200}, 0},
                                             {0, 300, 0, 80, 20, 80, {80, 90, 130}, 0}}),
                              320)},
    };
}

// How a held item is used, which names the inventory's second row: used alone ("Use"), used on
// something (1 a place, 2 a machine or an item, 4 a person: "Use on") or read ("Read").
namespace use {
constexpr std::uint8_t kAlone = 0, kOnMachine = 2, kOnPerson = 4, kRead = 8;
} // namespace use

// The kinds the demo places, with their look and numbers. The First Aid kit is used on a
// person, the repair kits on a machine, the printout is read; the clock and the others are used
// alone.
struct PlacedKind {
    std::uint8_t kind, model, itemClass, weight, value, useFlag;
};
constexpr PlacedKind kPlacedKinds[] = {
    {134, model::kToolbox, 9, 6, 4, use::kOnMachine},
    {135, model::kCase, 11, 8, 5, use::kAlone},
    {136, model::kScanner, 5, 4, 6, use::kAlone},
    {137, model::kGadget, 1, 1, 3, use::kAlone},
    {139, model::kClock, 2, 1, 2, use::kAlone},
    {152, model::kToolbox, 9, 6, 4, use::kOnMachine},
    {153, model::kToolbox, 9, 6, 4, use::kOnMachine},
    {147, model::kSheet, 7, 1, 1, use::kRead},
    {149, model::kSheet, 7, 1, 1, use::kRead},
    {154, model::kGadget, 1, 1, 3, use::kAlone},
    {158, model::kFirstAid, 1, 3, 4, use::kOnPerson},
    {165, model::kSheet, 7, 1, 2, use::kAlone},
    {173, kEmitterModel + 4, 16, 255, 0, use::kAlone},
    {181, model::kSheet, 7, 1, 1, use::kRead},
    {183, model::kCase, 11, 8, 5, use::kAlone},
    {188, model::kFood, 0, 2, 1, use::kAlone},
    {195, model::kSheet, 7, 1, 2, use::kAlone},
    {210, model::kGadget, 3, 2, 2, use::kAlone},
    {212, model::kGadget, 3, 2, 3, use::kAlone},
};

// A machine of a Dock room: the cell and the machine's kind (its instance has the same number).
// Each stands where a model shows it (DemoMachineStands): the Docking Bay's at its console and
// its fan, the others at their room's console or at a terminal of their own.
struct Machine {
    std::uint8_t cell, kind;
};
constexpr Machine kDockMachines[] = {
    {0, 6},   {1, 93},  {2, 91},  {3, 111},  {4, 69},   {4, 71},  {5, 104},  {6, 112},
    {7, 76},  {8, 75},  {9, 89},  {10, 7},   {11, 106}, {12, 98}, {12, 99},  {13, 116},
    {14, 14}, {14, 15}, {15, 96}, {16, 30},  {16, 119}, {17, 72}, {18, 117}, {19, 118},
    {20, 31}, {20, 32}, {21, 88}, {22, 105}, {23, 80},  {24, 81},
};

const dl::DemoDeckPlan& DockPlan() {
    for (const dl::DemoDeckPlan& plan : dl::kDemoDecks)
        if (plan.deck == 3) return plan;
    throw std::logic_error("the demo has no Dock");
}

// A portable item lying on a floor: its instance, kind, deck, cell and place.
struct Lying {
    std::uint16_t instance, kind;
    std::uint8_t deck, cell;
    std::int16_t x, y;
};
constexpr Lying kLyingItems[] = {
    {130, 188, 3, 16, 2450, 12250}, // the food, ahead of the player at the start
    {131, 136, 3, 4, -3000, 6500},  // the medical scanner in the Sickbay
    {132, 158, 3, 4, -1000, 7000},  // the First Aid kit, ahead of the way in from the bay
    {133, 173, 3, 14, 6500, -500},  // a fire in the Workshop
    {134, 152, 3, 14, 5600, 1200},  // the repair kits
    {135, 153, 3, 15, 6500, 3000},  //
    {136, 154, 3, 7, -5000, 1500},  // a stimulant in Quarters A
    {137, 210, 3, 12, 1000, 6000},  // a battery pack in the Dock Hall
    {138, 165, 3, 20, 6000, 6000},  // a disk in Dock Control
    {139, 181, 2, 1, 7000, 500},    // a printout where Launch Control's start looks
    {140, 212, 2, 7, 4000, 3000},   // an electronic game
    {141, 183, 2, 2, 10500, 0},     // a Kenyon collection case
    // The hand-held devices: the goggles and a note in the Docking Bay where the game starts,
    // the others in rooms off the way to the Sickbay.
    {143, 137, 3, 16, 1900, 12300}, // night vision goggles
    {144, 149, 3, 16, 3000, 12300}, // a note (document 4)
    {145, 135, 3, 8, -5000, -1400}, // the environment suit in Quarters B
    {146, 134, 3, 15, 6000, 2600},  // a repair kit in the Stores, for a machine
    {147, 147, 3, 5, 0, -5000},     // a printout (document 1) in the Status Room
    {148, 195, 3, 7, -5200, 2000},  // a picture in Quarters A
};
constexpr std::uint16_t kClockInstance = 142;
constexpr std::uint16_t kClockKind = 139;

// The Location behind the Dock's airlock door, locked at the start.
constexpr std::int32_t kLockedLocation = 181;

std::uint16_t FloorOf(std::int32_t deck, std::int32_t cell) {
    return static_cast<std::uint16_t>(deck << 8 | cell);
}

ItemTableWriter ItemTable() {
    ItemTableWriter items;
    for (std::int32_t k = 0; k < static_cast<std::int32_t>(items.kinds.size()); ++k) {
        ItemKindRecord& kind = items.kinds[static_cast<std::size_t>(k)];
        kind.number = static_cast<std::uint8_t>(k);
        kind.flags = 0x40;
        const bool portable = k >= kFirstPortable;
        kind.itemClass = static_cast<std::uint8_t>(portable ? k % 17 : kFirstMachineClass + k % 16);
        kind.weight = portable ? 3 : 255;
        kind.value = portable ? 1 : 0;
    }
    items.kinds[kRelayKind].itemClass = kCommsClass;
    for (const PlacedKind& p : kPlacedKinds) {
        ItemKindRecord& kind = items.kinds[p.kind];
        kind.model = p.model;
        kind.itemClass = p.itemClass;
        kind.weight = p.weight;
        kind.value = p.value;
        kind.useFlag = p.useFlag;
    }
    // Every machine of the station is in its place and whole (condition 50 and up sets the
    // in-place bit); those of the Dock stand in its rooms, worn, below.
    for (std::int32_t m = 0; m <= kLastMachineInstance; ++m)
        items.instances[static_cast<std::size_t>(m)] = {
            static_cast<std::uint16_t>(m), false, kWholeMachine, 0, 0x00FF, false, 0, 0, 0};
    items.instances[kRelayKind].condition = kBrokenMachine;
    const dl::DemoDeckPlan& dock = DockPlan();
    for (std::int32_t cell = 0; cell < dock.roomCount; ++cell) {
        const std::vector<DemoMachineStand> stands =
            DemoMachineStands(dock, cell, DemoMachineCount(cell));
        std::size_t next = 0;
        for (const Machine& m : kDockMachines) {
            if (m.cell != cell) continue;
            const DemoMachineStand& at = stands[next++];
            items.instances[m.kind] = {
                m.kind, false, kMachineCondition, 0, FloorOf(3, m.cell), false, 0, at.x, at.y};
        }
    }
    for (const Lying& l : kLyingItems)
        items.instances[l.instance] = {l.kind, false, 100, 0,  FloorOf(l.deck, l.cell),
                                       false,  0,     l.x, l.y};
    items.instances[kClockInstance] = {kClockKind, true, 100, 0, 0, false, 0, 0, 0};
    return items;
}

LocationTableWriter LocationTable() {
    LocationTableWriter table;
    for (std::int32_t l = 1; l < static_cast<std::int32_t>(table.locations.size()); ++l) {
        // Away from the demo decks: on decks the demo has no routes for.
        LocationRecord& r = table.locations[static_cast<std::size_t>(l)];
        r.deck = static_cast<std::int16_t>(4 + l % 9);
        r.cell = static_cast<std::uint16_t>(1 + l % 50);
        r.more[1] = static_cast<std::uint8_t>(l % 14);
    }
    for (const dl::DemoDeckPlan& plan : dl::kDemoDecks) {
        for (std::int32_t c = 0; c < plan.roomCount; ++c) {
            const dl::DemoRoom& room = plan.rooms[c];
            if (room.location == 255) continue;
            LocationRecord& r = table.locations[room.location];
            r.deck = static_cast<std::int16_t>(plan.deck);
            r.cell = static_cast<std::uint16_t>(room.cell + 1);
        }
    }
    table.locations[kLockedLocation].flags = 1;
    return table;
}

} // namespace

std::int32_t DemoMachineCount(std::int32_t cell) {
    std::int32_t count = 0;
    for (const Machine& m : kDockMachines)
        count += m.cell == cell ? 1 : 0;
    return count;
}

std::int32_t DemoMachineCell(std::int32_t kind) {
    for (const Machine& m : kDockMachines)
        if (m.kind == kind) return m.cell;
    return -1;
}

void AddItems(DemoSet& set) {
    set.Put(kItemTable, {"ITEMS", ResourceType::kBinary, ItemTable().Build(), {}});
    set.Put(kLocationTable, {"LOCATIONS", ResourceType::kBinary, LocationTable().Build(), {}});
    ObjectsPackWriter pack;
    pack.models = ItemModels();
    set.Put(ResourceIdList[kObjectsPack], {"OBJECTS.PCK", ResourceType::kBinary, pack.Build(), {}});
}

} // namespace kalv::testkit::demo
