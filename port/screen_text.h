// Screen text: the screen font file read whole into one section of 14 sectors, and the
// sixteen text colours kept as colour remap tables that the glyph drawer indexes.
//
// The font file's own bytes stay in the locked section and are read only through
// bounds-checked little-endian reads: the header words at 0, 2, 6 and 8, the colours at 16
// and font f's glyph table of 96 four-byte entries at 80 + 384 x f. The capacities of the
// text tables follow from the section's byte budget behind the font area.
#pragma once

#include <cstdint>

#include "core/resource_id.h"

class CRemapTable;

constexpr std::int32_t kFontSectionSectors = 14;
constexpr std::uint32_t kFontSectionBytes = 28672;
constexpr std::uint32_t kFontColoursAt = 16;
constexpr std::uint32_t kFontTablesAt = 80;
constexpr std::uint32_t kFontAreaBytes = 896;    // one font's share of the font area
constexpr std::uint32_t kGlyphTableStride = 384; // from one font's glyph table to the next
constexpr std::int32_t kGlyphTableEntries = 96;  // characters 32..127
constexpr std::int32_t kTextBoxCount = 11;
constexpr std::int32_t kTextItemCount = 64;
constexpr std::int32_t kTextColours = 16;
constexpr std::uint32_t kTextBoxBytes = 148;
constexpr std::uint32_t kTextItemBytes = 16;
constexpr std::uint32_t kGlyphSpriteBytes = 36;

// How many whole glyph sprites fit between the text tables of a font file with this many
// fonts and the end of the section; 0 when the tables leave no room.
constexpr std::int32_t GlyphSpriteCapacity(std::int32_t fontCount) {
    if (fontCount < 0) return 0;
    const std::uint64_t tablesEnd = kFontTablesAt + std::uint64_t{kFontAreaBytes} * fontCount +
                                    kTextBoxCount * kTextBoxBytes + kTextItemCount * kTextItemBytes;
    if (tablesEnd >= kFontSectionBytes) return 0;
    return static_cast<std::int32_t>((kFontSectionBytes - tablesEnd) / kGlyphSpriteBytes);
}

// One glyph table entry: texture position and size.
struct GlyphMetrics {
    std::uint8_t u = 0, v = 0, width = 0, height = 0;
    bool operator==(const GlyphMetrics&) const = default;
};

// A view of the loaded font file: every read is checked against the section's bytes, and
// reads outside it answer zero.
class FontSheet {
public:
    FontSheet() = default;
    FontSheet(std::uint8_t* data, std::uint32_t length) : m_data(data), m_length(length) {}

    bool Present() const { return m_data != nullptr; }
    std::int32_t FontCount() const { return Read16(0); }
    std::int32_t BoxTemplate() const { return Read16(2); }
    std::uint16_t TextureId() const { return static_cast<std::uint16_t>(Read16(8)); }
    void SetSectionIndex(std::int16_t section) { Write16(6, section); }
    // Colour c as {red, green, blue, fourth byte} from the low byte up; 0 for c outside 0..15.
    std::uint32_t ColourWord(std::int32_t c) const;
    void SetColourWord(std::int32_t c, std::uint32_t word);
    // The entry of the character in the font; a zero entry outside the table or the fonts.
    GlyphMetrics Glyph(std::int32_t font, std::int32_t character) const;

private:
    std::int16_t Read16(std::uint32_t at) const;
    void Write16(std::uint32_t at, std::int16_t value);
    std::uint8_t Byte(std::uint64_t at) const { return at < m_length ? m_data[at] : 0; }

    std::uint8_t* m_data = nullptr;
    std::uint32_t m_length = 0;
};

// Loads the font file into its section and builds the colour tables. A font file whose text
// tables would leave no room for a glyph sprite is refused with a line on cerr; the text
// system then stays off. Answers 1 when the system is on, else 0.
std::int32_t InitTextSystem(std::int32_t fileNumber, ResourceId palette);
// Whether the font was accepted and the system is on.
bool TextSystemOn();
// The loaded font file (not present while the system is off).
const FontSheet& TextFontSheet();
// The section that holds the font file, or -1.
std::int32_t TextFontSection();
// The number of glyph sprites the section holds behind the text tables.
std::int32_t TextGlyphCapacity();

// Stores a new 0xBBGGRR colour and rebuilds its remap table when the colour changed; the
// fourth byte stays. A colour outside 0..15 does nothing.
void SetTextColourValue(std::int32_t colour, std::uint32_t bgr);
// The remap table of a text colour, or null.
const CRemapTable* TextColourTable(std::int32_t colour);
// Deletes the 16 remap tables and clears their slots in the glyph drawer's list.
void FreeTextColours();
// The width and height of a character's glyph table entry; zeros while the system is off.
void GetGlyphSize(std::int32_t character, std::int32_t font, std::uint8_t out[2]);
