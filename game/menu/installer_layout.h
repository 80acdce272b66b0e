// Where the installer's menu images lie in the autorun's numbered data: the list of numbered
// files (resource ids of the autorun's set) and the table of the 102 images packed one after
// another in numbered file 0. The installer reads these tables and the test kit writes the
// autorun's set by them: the tables and the data must match, row for row.
#pragma once

#include <array>
#include <cstdint>

#include "menu/menu_layout.h"

namespace kalv::installer_layout {

using kalv::menu_layout::SectorRange;

constexpr int kInstallerImageCount = 102;

// The autorun's numbered files: 0 the menu images, 3 the screen font; 1 and 2 name nothing.
constexpr int kImageFile = 0;
constexpr int kFontFile = 3;
constexpr std::uint32_t kImageResource = 0x20001;
constexpr std::uint32_t kFontResource = 0x30001;
constexpr std::uint32_t kResourceListEnd = 0xFFFFFFFF;
inline constexpr std::array<std::uint32_t, 5> kResourceList = {kImageResource, 0, 0, kFontResource,
                                                               kResourceListEnd};

// The screen font's glyph images, its text palette, and the pointer's images: the arrow and
// the 16 frames of the busy animation.
constexpr std::uint32_t kFirstGlyph = 0x40005;
constexpr std::uint32_t kLastGlyph = 0x40063;
constexpr std::uint32_t kTextPalette = 0x80001;
constexpr std::uint32_t kPointerArrow = 0x50001;
constexpr std::uint32_t kFirstBusyPointer = 0x50004;
constexpr std::int32_t kBusyPointerFrames = 16;

// Image 0, the backdrop, spans sectors 0 to 3; every other image is a plate of one sector.
constexpr std::array<SectorRange, kInstallerImageCount> MakeImageTable() {
    std::array<SectorRange, kInstallerImageCount> table{};
    table[0] = {0, 4};
    for (int i = 1; i < kInstallerImageCount; ++i)
        table[static_cast<std::size_t>(i)] = {static_cast<std::int16_t>(3 + i), 1};
    return table;
}
inline constexpr std::array<SectorRange, kInstallerImageCount> kImageTable = MakeImageTable();

static_assert(kImageTable[1].firstSector == 4 && kImageTable[101].firstSector == 104);

} // namespace kalv::installer_layout
