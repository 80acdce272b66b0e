// The figures' program data tied to the limb files: the file numbers, the limb layout, the
// base limb models' places in the limb pack, the costume table, the sector ranges of the
// costume choices in LIMBS.PCK and the default model of each limb. The demo-data tool writes
// the limb files from this header, so these values must match the data files.
#pragma once

#include <array>
#include <cstdint>

namespace figure_tables {

// The numbered files of the figures.
constexpr std::int32_t kAnimTableFile = 85;      // ANIM.ASC
constexpr std::int32_t kLimbPackFile = 86;       // the 15 base limb models
constexpr std::int32_t kMaleSequenceFile = 87;   // MALE.SQS
constexpr std::int32_t kFemaleSequenceFile = 88; // FEMALE.SQS
constexpr std::int32_t kDroidSequenceFile = 108; // DROID.SQS
constexpr std::int32_t kCostumePackFile = 91;    // LIMBS.PCK
constexpr std::int32_t kBodyTypeCount = 3;
// The sequence file of each body type (0 male, 1 female, 2 droid).
constexpr std::array<std::int32_t, kBodyTypeCount> kBodySequenceFiles = {
    kMaleSequenceFile, kFemaleSequenceFile, kDroidSequenceFile};

// Five chains of three limbs; limb 3 x chain + k is the chain's limb k. Chain 0 is the trunk
// and head, chains 1 and 2 the arms, chains 3 and 4 the legs.
constexpr int kChainCount = 5;
constexpr int kLimbsPerChain = 3;
constexpr int kLimbCount = kChainCount * kLimbsPerChain;

// Where each base limb model starts in the limb pack, in 32-bit words; a model must end before
// the next one starts.
constexpr std::array<std::int32_t, kLimbCount> kBaseLimbWordOffsets = {
    0, 253, 630, 883, 1132, 1426, 1673, 1964, 2267, 2516, 2807, 3056, 3256, 3505, 3752};
// The sort bias of each limb's draw slot.
constexpr std::array<std::uint8_t, kLimbCount> kLimbSortBias = {5, 2, 0, 3,  4, 5, 3, 4,
                                                                5, 4, 9, 12, 4, 9, 12};

// The six limb groups a costume dresses, their limbs in order, and the choices each offers.
constexpr int kCostumeGroupCount = 6;
constexpr int kMaxGroupLimbs = 5;
struct CostumeGroup {
    std::int32_t limbCount;
    std::array<std::int32_t, kMaxGroupLimbs> limbs;
    std::int32_t choiceCount;
};
constexpr std::array<CostumeGroup, kCostumeGroupCount> kCostumeGroups = {{
    {1, {2}, 62},             // the head
    {2, {5, 8}, 19},          // the hands
    {2, {11, 14}, 19},        // the feet
    {5, {1, 3, 4, 6, 7}, 19}, // the chest and the arms
    {3, {0, 9, 12}, 19},      // the waist and the thighs
    {2, {10, 13}, 19},        // the shins
}};
constexpr std::int32_t kMaxChoices = 62;

// The costume table: one row per costume, each byte the choice of one limb group.
constexpr int kCostumeRowCount = 64;
using CostumeRow = std::array<std::uint8_t, kCostumeGroupCount>;
// Rows 0..4 dress the five crew groups, each in its own choice of every group; the other rows
// repeat them.
constexpr std::array<CostumeRow, kCostumeRowCount> MakeCostumeTable() {
    std::array<CostumeRow, kCostumeRowCount> rows{};
    for (int r = 0; r < kCostumeRowCount; ++r)
        for (int g = 0; g < kCostumeGroupCount; ++g)
            rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(g)] =
                static_cast<std::uint8_t>(r % 5);
    return rows;
}
constexpr std::array<CostumeRow, kCostumeRowCount> kCostumeTable = MakeCostumeTable();

// A choice's model in LIMBS.PCK: a run of 2048-byte sectors (no sectors: the choice has no
// model, and its limbs wear their default models).
struct SectorRange {
    std::int16_t first = 0;
    std::int16_t count = 0;
};
// The parts of a several-limb choice start every this many words, in the group's limb order.
constexpr std::int32_t kCostumePartWords = 256;
// The choices 0..4 of every group have models, each in a run of this many sectors.
constexpr std::int32_t kPackedChoices = 5;
constexpr std::int16_t kChoiceSectors = 3;
using ChoiceSectors = std::array<std::array<SectorRange, kMaxChoices>, kCostumeGroupCount>;
constexpr ChoiceSectors MakeChoiceSectors() {
    ChoiceSectors table{};
    for (int g = 0; g < kCostumeGroupCount; ++g)
        for (int c = 0; c < kPackedChoices; ++c)
            table[static_cast<std::size_t>(g)][static_cast<std::size_t>(c)] = {
                static_cast<std::int16_t>((g * kPackedChoices + c) * kChoiceSectors),
                kChoiceSectors};
    return table;
}
constexpr ChoiceSectors kChoiceSectorRanges = MakeChoiceSectors();

// The base limb model each limb wears when its costume choice has none.
constexpr std::array<std::int32_t, kLimbCount> kDefaultLimbModel = {0, 1, 2,  3,  4,  5,  6, 7,
                                                                    8, 9, 10, 11, 12, 13, 14};

} // namespace figure_tables
