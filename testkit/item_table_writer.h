// Writers of the item and Location tables of a new game and of the item models' pack, so that
// each test and the demo build the tables they need:
//   - ItemTableWriter: resource 0x4B0001, the 220 kind records of 20 bytes, then the 361 item
//     instances of 12 bytes;
//   - LocationTableWriter: resource 0x4B0002, the 239 Location records of 16 bytes;
//   - ObjectsPackWriter: OBJECTS.PCK, each item model at the sectors the program's item model
//     table gives its number.
//
//     ItemTableWriter items;
//     items.kinds[188] = {.number = 188, .model = 3, .itemClass = 2, .weight = 4};
//     items.instances[130] = {.kind = 188, .holder = 3 << 8 | 16, .x = 2400, .y = 11500};
//     set.Put(0x4B0001, {"ITEMS", ResourceType::kBinary, items.Build(), {}});
#pragma once

#include <array>
#include <cstdint>
#include <map>

#include "testkit/ctr_writer.h"
#include "testkit/model_writer.h"

namespace kalv::testkit {

struct ItemKindRecord {
    std::uint8_t number = 0;
    std::uint8_t flags = 0;
    std::uint8_t secondGeneric = 0;
    std::uint8_t firstGeneric = 0;
    std::uint8_t model = 0;
    std::uint8_t groupByte = 255;
    std::uint8_t itemClass = 255;
    std::uint8_t skill = 0;
    std::uint8_t defaultBits = 0;
    std::array<std::uint8_t, 3> spareA{};
    std::uint8_t value = 0;
    std::uint8_t weight = 255;
    std::uint8_t coverName = 0;
    std::uint8_t useFlag = 0;
    std::uint8_t known = 0;
    std::array<std::uint8_t, 3> spareB{};
};

// An instance as the table stores it: holder is the Character when held, else deck << 8 | cell
// (the unused floor, deck 0 cell 255, by default).
struct ItemInstanceRecord {
    std::uint16_t kind = 0;
    bool held = false;
    std::uint8_t condition = 0;
    std::uint8_t defaultBits = 0;
    std::uint16_t holder = 0x00FF;
    bool inUse = false;
    std::uint8_t user = 0;
    std::int16_t x = 0, y = 0;
};

class ItemTableWriter {
public:
    std::array<ItemKindRecord, 220> kinds{};
    std::array<ItemInstanceRecord, 361> instances{};
    Bytes Build() const;
};

// A Location as the table stores it: its deck, its cell counted from 1, a place, the four bytes
// that end with the flags, and the four bytes with the category second.
struct LocationRecord {
    std::int16_t deck = 0;
    std::uint16_t cell = 0;
    std::int16_t place = 0;
    std::array<std::uint8_t, 3> bytes{};
    std::uint8_t flags = 0;
    std::array<std::uint8_t, 4> more{};
};

class LocationTableWriter {
public:
    std::array<LocationRecord, 239> locations{};
    Bytes Build() const;
};

// OBJECTS.PCK: the models by item model number, each at its sectors of the item model table.
class ObjectsPackWriter {
public:
    std::map<std::int32_t, ModelDescription> models;
    // std::logic_error for a number without sectors or a model that does not fit them.
    Bytes Build() const;
};

} // namespace kalv::testkit
