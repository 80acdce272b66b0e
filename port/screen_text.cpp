// Screen text: the font file in its section and the sixteen text colours.
#include "port/screen_text.h"

#include "core/output_stream.h"
#include "graphics/remap_table.h"
#include "port/numbered_data.h"
#include "port/prim_records.h"
#include "port/sections.h"

namespace {

// Palette rows the glyph images use: the glyph body and its shade.
constexpr std::uint8_t kBodyRow = 10;
constexpr std::uint8_t kShadeRow = 248;

struct TextSystem {
    bool on = false;
    std::int32_t section = -1;
    std::int32_t glyphCapacity = 0;
    ResourceId palette = 0;
    FontSheet font;
    CRemapTable* colours[kTextColours] = {};
};
TextSystem g_text;

// The colour's remap: its shade (130/255 of the colour) on the shade row and the colour itself
// on the body row.
void BuildColour(std::int32_t c) {
    const std::uint32_t word = g_text.font.ColourWord(c);
    const auto red = static_cast<std::uint8_t>(word), green = static_cast<std::uint8_t>(word >> 8);
    const auto blue = static_cast<std::uint8_t>(word >> 16);
    const auto fourth = static_cast<std::uint8_t>(word >> 24);
    const RemapRecord records[2] = {
        {kShadeRow, static_cast<std::uint8_t>(red * 130 / 255),
         static_cast<std::uint8_t>(green * 130 / 255), static_cast<std::uint8_t>(blue * 130 / 255),
         0},
        {kBodyRow, red, green, blue, fourth},
    };
    // The table keeps its own copy of the records.
    g_text.colours[c] = new CRemapTable(g_text.palette, records, 2, RemapKind::kColour, 0);
    GlyphImageState().remap[c] = g_text.colours[c] ? g_text.colours[c]->Handle() : nullptr;
}

void DeleteColour(std::int32_t c) {
    delete g_text.colours[c];
    g_text.colours[c] = nullptr;
    GlyphImageState().remap[c] = nullptr;
}

// Leaves the text system off and gives its section back.
std::int32_t Refuse() {
    g_text.font = {};
    if (g_text.section != -1) DeAllocate(g_text.section);
    g_text.section = -1;
    return 0;
}

} // namespace

std::uint32_t FontSheet::ColourWord(std::int32_t c) const {
    if (c < 0 || c >= kTextColours) return 0;
    const std::uint64_t at = kFontColoursAt + 4u * static_cast<std::uint32_t>(c);
    return Byte(at) | Byte(at + 1) << 8 | Byte(at + 2) << 16 |
           static_cast<std::uint32_t>(Byte(at + 3)) << 24;
}

void FontSheet::SetColourWord(std::int32_t c, std::uint32_t word) {
    if (c < 0 || c >= kTextColours) return;
    const std::uint32_t at = kFontColoursAt + 4u * static_cast<std::uint32_t>(c);
    for (std::uint32_t i = 0; i < 4 && at + i < m_length; ++i)
        m_data[at + i] = static_cast<std::uint8_t>(word >> (8 * i));
}

GlyphMetrics FontSheet::Glyph(std::int32_t font, std::int32_t character) const {
    const std::int32_t entry = character - 32;
    if (font < 0 || font >= FontCount() || entry < 0 || entry >= kGlyphTableEntries) return {};
    const std::uint64_t at = kFontTablesAt + std::uint64_t{kGlyphTableStride} * font + 4u * entry;
    return {Byte(at), Byte(at + 1), Byte(at + 2), Byte(at + 3)};
}

std::int16_t FontSheet::Read16(std::uint32_t at) const {
    return static_cast<std::int16_t>(Byte(at) | Byte(at + 1) << 8);
}

void FontSheet::Write16(std::uint32_t at, std::int16_t value) {
    if (at + 1 >= m_length) return;
    m_data[at] = static_cast<std::uint8_t>(value);
    m_data[at + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) >> 8);
}

std::int32_t InitTextSystem(std::int32_t fileNumber, ResourceId palette) {
    g_text.on = false;
    g_text.font = {};
    g_text.palette = palette;
    g_text.section = Allocate(kFontSectionSectors);
    if (g_text.section == -1) {
        if (cerr) *cerr << "InitTextSystem : no section for the font\n";
        return 0;
    }
    // A file that names no resource is refused at once rather than asked for again forever,
    // and one longer than the section would be cut short: its tables cannot be trusted.
    const std::int64_t size = Qeb_RSRC::FileSize(fileNumber);
    if (size < 0 || size > kFontSectionBytes ||
        ReadFileToSection(g_text.section, fileNumber) == 0) {
        if (cerr) *cerr << "InitTextSystem : font file " << fileNumber << " cannot be read whole\n";
        return Refuse();
    }
    WaitSectionRead(g_text.section);
    auto* data =
        reinterpret_cast<std::uint8_t*>(SetSectionFlags(g_text.section, SectionFlag::kLocked));
    // Only the file's own bytes are font data: the rest of the section holds whatever it held.
    g_text.font = FontSheet(data, static_cast<std::uint32_t>(size));

    // The text tables lie behind the fonts in the same section: a font count that leaves no
    // glyph sprite room would put them past its end.
    const std::int32_t fonts = g_text.font.FontCount();
    g_text.glyphCapacity = fonts > 0 ? GlyphSpriteCapacity(fonts) : 0;
    if (g_text.glyphCapacity == 0) {
        if (cerr)
            *cerr << "InitTextSystem : font file " << fileNumber << " has " << fonts
                  << " fonts, which leave no room for the text tables\n";
        return Refuse();
    }
    g_text.font.SetSectionIndex(static_cast<std::int16_t>(g_text.section));
    for (std::int32_t c = 0; c < kTextColours; ++c) {
        const std::uint32_t word = g_text.font.ColourWord(c);
        g_text.font.SetColourWord(c, (word & 0xFFFFFF) | std::uint32_t{PrimCode::kGlyph} << 24);
        DeleteColour(c);
        BuildColour(c);
    }
    g_text.on = true;
    return 1;
}

bool TextSystemOn() {
    return g_text.on;
}
const FontSheet& TextFontSheet() {
    return g_text.font;
}
std::int32_t TextFontSection() {
    return g_text.section;
}
std::int32_t TextGlyphCapacity() {
    return g_text.on ? g_text.glyphCapacity : 0;
}

void SetTextColourValue(std::int32_t colour, std::uint32_t bgr) {
    if (!g_text.on || colour < 0 || colour >= kTextColours) return;
    const std::uint32_t word = g_text.font.ColourWord(colour);
    if ((word & 0xFFFFFF) == (bgr & 0xFFFFFF)) return;
    g_text.font.SetColourWord(colour, (bgr & 0xFFFFFF) | (word & 0xFF000000));
    DeleteColour(colour);
    BuildColour(colour);
}

const CRemapTable* TextColourTable(std::int32_t colour) {
    return colour >= 0 && colour < kTextColours ? g_text.colours[colour] : nullptr;
}

void FreeTextColours() {
    for (std::int32_t c = 0; c < kTextColours; ++c)
        DeleteColour(c);
}

void GetGlyphSize(std::int32_t character, std::int32_t font, std::uint8_t out[2]) {
    const GlyphMetrics g = g_text.on ? g_text.font.Glyph(font, character) : GlyphMetrics{};
    out[0] = g.width;
    out[1] = g.height;
}
