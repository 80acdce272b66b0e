// The writer of VAZID.HYP: the directory sector and each page padded to whole sectors.
#include "testkit/hypertext.h"

#include <stdexcept>

namespace kalv::testkit {

namespace {

// Builds the hypertext file in memory: each page becomes a zero-filled block of whole sectors,
// appended behind the directory sector in ascending page number, and its directory word is filled
// in as it lands. The returned map of first sectors is what SetPageWord uses to find a page again,
// so it works only on pages that were written.
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

Bytes BuildPage(const HypertextPage& p) {
    const std::uint32_t text = kPageHeadBytes;
    // The one byte more is the text's closing zero, left over from the zero-filled buffer. The
    // table is not aligned: 5 bytes of text put it at 48 + 5 + 1 = 54.
    const std::uint32_t table = text + static_cast<std::uint32_t>(p.text.size()) + 1;
    const std::uint32_t end = table + 12 * static_cast<std::uint32_t>(p.links.size());
    // Rounds up, so an end of 2048 takes one sector and 2049 takes two; a requested length can
    // only make the page longer.
    std::uint32_t sectors = (end + kHypertextSector - 1) / kHypertextSector;
    if (p.sectors > sectors) sectors = p.sectors;
    if (sectors < 1 || sectors > 15) throw std::invalid_argument("a page is 1..15 sectors");
    Bytes b(sectors * kHypertextSector, 0);
    Put32(b, 0, text);
    Put32(b, 4, table);
    Put32(b, 8, static_cast<std::uint32_t>(p.links.size()));
    Put32(b, 12, static_cast<std::uint32_t>(p.machine));
    Put32(b, 16, static_cast<std::uint32_t>(p.stationMap));
    Put32(b, 20, static_cast<std::uint32_t>(p.filmRow));
    for (std::size_t k = 0; k < 12; ++k)
        Put16(b, 24 + 2 * k, k < p.knowledge.size() ? p.knowledge[k] : 0xFFFF);
    for (std::size_t i = 0; i < p.text.size(); ++i)
        b[text + i] = static_cast<std::uint8_t>(p.text[i]);
    for (std::size_t l = 0; l < p.links.size(); ++l) {
        const std::size_t at = table + 12 * l;
        Put32(b, at, p.links[l].colourOffset);
        for (std::size_t t = 0; t < 4; ++t)
            Put16(b, at + 4 + 2 * t, p.links[l].targets[t]);
    }
    return b;
}

} // namespace

HypertextFile WriteHypertextFile(const HypertextDescription& d) {
    HypertextFile f;
    f.bytes.assign(kHypertextSector, 0);
    for (const auto& [number, page] : d.pages) {
        // 1024 two-byte entries fill the 2048-byte directory sector exactly.
        if (number < 0 || number >= 1024) throw std::invalid_argument("page numbers are 0..1023");
        const Bytes b = BuildPage(page);
        const auto first = static_cast<std::uint32_t>(f.bytes.size() / kHypertextSector);
        const auto sectors = static_cast<std::uint32_t>(b.size() / kHypertextSector);
        if (first > 0xFFF) throw std::invalid_argument("the file is too long");
        f.bytes.insert(f.bytes.end(), b.begin(), b.end());
        // The length goes above the 12-bit sector number: 2 sectors starting at sector 1 give
        // 0x2001. Pages not in the description keep a zero word.
        Put16(f.bytes, 2 * static_cast<std::size_t>(number),
              static_cast<std::uint16_t>(sectors << 12 | first));
        f.first[number] = first;
        f.sectors[number] = sectors;
    }
    return f;
}

void SetDirectoryEntry(HypertextFile& file, std::int32_t page, std::uint16_t word) {
    Put16(file.bytes, 2 * static_cast<std::size_t>(page), word);
}

// The offset counts from the page's start, so 4 is the link table offset and 8 the link count. A
// page that was not written makes at() throw.
void SetPageWord(HypertextFile& file, std::int32_t page, std::uint32_t offset,
                 std::uint32_t value) {
    Put32(file.bytes, file.first.at(page) * kHypertextSector + offset, value);
}

std::string LinkText(const std::string& words) {
    return std::string("\x1e\x0e") + words + "\x1e\x0d";
}

} // namespace kalv::testkit
