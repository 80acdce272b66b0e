// Where each item model lies in OBJECTS.PCK, and the heights at which emitter items burn. This is
// program data that must match the data file: the demo data tool includes this header too and
// writes its OBJECTS.PCK at exactly these sector ranges.
#pragma once

#include <array>
#include <cstdint>

namespace item_model_table {

// OBJECTS.PCK among the numbered data files.
inline constexpr std::int32_t kObjectsPackFile = 110;
// Model numbers below this are models; from it on an item is a scene emitter (model - 240).
inline constexpr std::int32_t kFirstEmitterModel = 240;

struct Sectors {
    std::uint16_t first;
    std::uint16_t count; // 0: no model
};

// Models 1..kModelsInPack each take kSectorsPerModel sectors, in model order; model 0 and the
// numbers after them have none.
inline constexpr std::int32_t kModelsInPack = 16;
inline constexpr std::uint16_t kSectorsPerModel = 2;
inline constexpr std::array<Sectors, kFirstEmitterModel> kModelSectors = [] {
    std::array<Sectors, kFirstEmitterModel> table{};
    for (std::int32_t m = 1; m <= kModelsInPack; ++m)
        table[static_cast<std::size_t>(m)] = {
            static_cast<std::uint16_t>((m - 1) * kSectorsPerModel), kSectorsPerModel};
    return table;
}();

// The height of an emitter item's frame above the floor, by its emitter definition.
inline constexpr std::array<std::int16_t, 16> kEmitterHeights = {
    20, 300, 40, 200, 60, 150, 150, 40, 50, 200, 60, 400, 160, 100, 100, 100};

} // namespace item_model_table
