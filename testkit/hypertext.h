// A writer of VAZID.HYP, the station database's pages, from a description of each page: its
// text (with the speech display's markup and link colour codes), its links, the machine whose
// status panel shows beside it, its station map, its film row and its knowledge references.
//
//     HypertextDescription d;
//     d.pages[0] = {.text = "Index \x1e\x0eSchematic\x1e\x0d", .links = {{7, {1, 1, 1, 1}}}};
//     HypertextFile file = WriteHypertextFile(d);   // file.bytes; file.first[page]
//
// Sector 0 is the directory: one u16 per page, bits 0-11 the first sector, bits 12-15 the page's
// length in sectors. A page: a 48-byte head {text offset, link table offset, link count, status
// machine, station map, film row, 12 u16 knowledge references}, the text, then the link table of
// 12-byte entries {u32 colour parameter offset in the text, u16 targets[4]}; padded to whole
// sectors.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "testkit/ctr_writer.h"

namespace kalv::testkit {

constexpr std::uint32_t kHypertextSector = 2048;
constexpr std::uint32_t kPageHeadBytes = 48;

struct HypertextLink {
    // The offset, in the text, of the parameter byte of the link's colour code.
    std::uint32_t colourOffset = 0;
    std::array<std::uint16_t, 4> targets{};
};

struct HypertextPage {
    std::string text;
    std::vector<HypertextLink> links;
    std::int32_t machine = -1;
    std::int32_t stationMap = -1;
    std::int32_t filmRow = -1;
    // Up to 12: below 0x4000 a character, 0x4000 | kind an item kind, 0x8000 | location a place.
    std::vector<std::uint16_t> knowledge;
    // Sectors to pad the page to (0: as few as hold it); 1..15.
    std::uint32_t sectors = 0;
};

struct HypertextDescription {
    std::map<std::int32_t, HypertextPage> pages;
};

struct HypertextFile {
    Bytes bytes;
    // Per written page: its first sector and its length in sectors.
    std::map<std::int32_t, std::uint32_t> first;
    std::map<std::int32_t, std::uint32_t> sectors;
};

HypertextFile WriteHypertextFile(const HypertextDescription& d);

// Damage for tests: a directory entry set to the raw word, and a page's link table offset or
// count.
void SetDirectoryEntry(HypertextFile& file, std::int32_t page, std::uint16_t word);
void SetPageWord(HypertextFile& file, std::int32_t page, std::uint32_t offset, std::uint32_t value);

// The text of a link: the link colour code, the words, and the text colour code back; the
// link's colour parameter lies one byte after where the link starts.
std::string LinkText(const std::string& words);

} // namespace kalv::testkit
