// Where the front end's models lie in their data files: the table of the 59 menu images in
// numbered file 169 and the order of the 16 save-panel button models in numbered file 173.
// The front end reads these tables and the demo data tool writes the files by them: the
// tables and the data files must match, row for row.
#pragma once

#include <array>
#include <cstdint>

namespace kalv::menu_layout {

// One model's place in its file, in 2048-byte sectors.
struct SectorRange {
    std::int16_t firstSector;
    std::int16_t sectorCount;
};

constexpr int kMenuImageCount = 59;

// Image 0 is the backdrop (sectors 0 to 42); every other image is a plate of 2 or 3 sectors,
// except image 14, which spans 18. Rows are contiguous.
constexpr std::array<SectorRange, kMenuImageCount> MakeMenuImageTable() {
    std::array<SectorRange, kMenuImageCount> table{};
    table[0] = {0, 43};
    std::int16_t next = 43;
    for (int i = 1; i < kMenuImageCount; ++i) {
        const std::int16_t count = i == 14 ? 18 : (i % 2 == 1 ? 3 : 2);
        table[static_cast<std::size_t>(i)] = {next, count};
        next = static_cast<std::int16_t>(next + count);
    }
    return table;
}
inline constexpr std::array<SectorRange, kMenuImageCount> kMenuImageTable = MakeMenuImageTable();

static_assert(kMenuImageTable[1].firstSector == 43 && kMenuImageTable[1].sectorCount == 3);
static_assert(kMenuImageTable[14].firstSector == 76 && kMenuImageTable[14].sectorCount == 18);

// The save panel's buttons and the four looks of each, in the order of the 16 models.
enum class PanelButton { kLoad, kSave, kUp, kDown };
enum class PanelLook { kFocusedEnabled, kUnfocusedEnabled, kFocusedDisabled, kUnfocusedDisabled };

constexpr int kPanelModelCount = 16;
// Model m shows button m / 4 in look m % 4.
constexpr int PanelModel(PanelButton button, PanelLook look) {
    return static_cast<int>(button) * 4 + static_cast<int>(look);
}
// The models alternate 3 and 2 sectors: (0, 3), (3, 2), (5, 3) ... (38, 2).
constexpr SectorRange PanelModelRange(int model) {
    return {static_cast<std::int16_t>(model / 2 * 5 + (model % 2) * 3),
            static_cast<std::int16_t>(model % 2 == 0 ? 3 : 2)};
}
static_assert(PanelModelRange(2).firstSector == 5 && PanelModelRange(15).firstSector == 38);

} // namespace kalv::menu_layout
