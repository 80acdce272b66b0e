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
#include "port/prim_records.h"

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
// Turns the system off and forgets the font and its colours without touching its section, for
// a test whose section memory goes at its end.
void CloseTextSystem();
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
// Loads the glyph images of characters 33.. from first to last, each kept loaded: as run-length
// images when the first is one, else all as textures. Records the range, first being the image
// of glyph 0 for the glyph drawer.
void LoadFontGlyphs(ResourceId first, ResourceId last);
// Releases the images of the range; the recorded range is cleared when it is this one.
void UnloadFontGlyphs(ResourceId first, ResourceId last);
// Deletes the 16 remap tables and clears their slots in the glyph drawer's list.
void FreeTextColours();
// The width and height of a character's glyph table entry; zeros while the system is off.
void GetGlyphSize(std::int32_t character, std::int32_t font, std::uint8_t out[2]);

// ---- boxes, items and glyphs ----

constexpr std::uint8_t kNoTextItem = 255;
constexpr std::uint8_t kTextBoxFree = 0xFF;
constexpr std::uint8_t kTextBoxClosed = 0x80;
constexpr std::uint8_t kTextBoxRebuild = 0xC0;
constexpr std::int16_t kNoGlyphChain = -1;
constexpr std::int16_t kFreeAfterDrawing = static_cast<std::int16_t>(0x8000);
// Glyph sprites the largest pool holds: the one of a single font.
constexpr std::int32_t kMaxGlyphSprites = GlyphSpriteCapacity(1);

// A text box: where its texts are placed and clipped, in drawing order of its fields.
struct TextBox {
    std::uint8_t state = kTextBoxFree; // 0: at the draw context's origin; 1: own position
    std::uint8_t rebuild = 0;          // while non-zero the clip environment is rebuilt
    std::uint8_t first = kNoTextItem, last = kNoTextItem;
    std::int16_t x = 0, y = 0, width = 0, height = 0; // width and height 0: hidden
    std::int16_t savedWidth = 0, savedHeight = 0;
    std::uint8_t background = 0; // 0 none, 192 solid, 193 semi-transparent; 64 less per refresh
    std::uint8_t backRed = 0, backGreen = 0, backBlue = 0;
    PrimTile tile[2] = {};
    std::uint32_t clipWord[2] = {};
    PrimDrawEnv clip[2] = {};
};

// A text item: one laid-out text, with a glyph chain per primitive buffer.
struct TextItem {
    std::uint8_t previous = kNoTextItem, next = kNoTextItem; // next: the free chain while free
    std::uint8_t changes = 0; // low nibble this buffer, high the other: 1 x, 2 y, 4 colour
    std::uint8_t font = 0, colour = 0, box = 0;
    std::int16_t x = 0, y = 0; // y: the last line's after layout
    std::uint8_t width = 0;    // of the last line
    // Wider than a byte: a text may take more glyphs than 255 from a pool of several hundred,
    // and a count that wrapped to 0 would make the item look free.
    std::uint16_t glyphCount = 0;
    std::int16_t chain[2] = {kNoGlyphChain, kNoGlyphChain};
};

// One glyph of a chain, linked by index (-1 ends the chain).
struct GlyphSprite {
    std::int32_t next = -1;
    PrimGlyph prim = {};
};

namespace TextChange {
constexpr std::uint8_t kX = 1;
constexpr std::uint8_t kY = 2;
constexpr std::uint8_t kColour = 4;
} // namespace TextChange

struct TextRect {
    std::int16_t x = 0, y = 0, width = 0, height = 0;
};
struct TextSize {
    std::int16_t width = 0, height = 0;
};

// The tables, for the drawing and for inspection; null for an index outside them. Glyph
// sprites are numbered from 1.
const TextBox* TextBoxAt(std::int32_t box);
const TextItem* TextItemAt(std::int32_t item);
const GlyphSprite* GlyphSpriteAt(std::int32_t sprite);
std::int32_t FreeGlyphSprites();
// The primitive buffer being built: 0 or 1.
std::int32_t TextBufferIndex();

// Places box 0..10; a box outside does nothing.
void DefineTextBox(std::int32_t box, std::int32_t placed, const TextRect& rect);
// Lays the text out in this buffer as a new item of the box; answers the item or -1 (no
// glyph, no free item, too few free sprites, a colour above 15 or a font not below the count).
std::int32_t CreateText(const char* text, std::int32_t box, std::int32_t x, std::int32_t y,
                        std::int32_t font, std::int32_t colour);
// Frees this buffer's glyphs now and the other buffer's after it was drawn; 0 for a negative
// item, else 1.
std::int32_t DeleteText(std::int32_t item);
// Frees both buffers' glyphs and the item at once, for a text whose frames have all been drawn:
// here a frame's ordering table is drawn before the next frame begins, so once a frame was
// drawn nothing reads its glyphs any more. 0 for a negative item, else 1.
std::int32_t DeleteDrawnText(std::int32_t item);
void MoveText(std::int32_t item, std::int32_t x, std::int32_t y);
void SetTextColour(std::int32_t item, std::int32_t colour);
// The widest line and the total height of the text in the font.
void MeasureText(const char* text, std::int32_t font, TextSize& out);
// CreateText for one frame: the item is freed once this buffer was drawn; answers it or -1.
std::int32_t PrintText(const char* text, std::int32_t box, std::int32_t x, std::int32_t y,
                       std::int32_t font, std::int32_t colour);

// ---- drawing ----

// The frame's draw context: the origin of the boxes placed relative to it, and the
// environment that gives the whole screen back after every box.
struct FrameDrawContext {
    std::int16_t originX = 0, originY = 0;
    PrimDrawEnv env = {};
};

// Adds this buffer's text to the ordering table: the context's environment at the entry, then
// box b at entry + b, each as its clip environment, background tile, glyphs and the restoring
// environment in drawing order. The box named last goes into cell entry + b of the second
// table instead, when one is given. Applies the items' pending moves and colour changes to this
// buffer's glyphs, copies a chain missing here from the other buffer and frees what was
// marked to be freed once drawn.
void AddTextToOTag(FrameDrawContext& context, OTagCell* table, std::int32_t entry, OTagCell* second,
                   std::int32_t secondBox);

// ---- box operations: a box outside 0..10 is left alone, and by hide, show, clear and close
// also a closed or free one ----

// Size 0, and this buffer's glyphs freed; the items stay. A box hidden twice loses its saved
// size too.
void HideTextBox(std::int32_t box);
// Gives the box its saved size back; its glyphs come back from the other buffer.
void ShowTextBox(std::int32_t box);
// Deletes every item of the box.
void ClearTextBox(std::int32_t box);
// Deletes every item; the box is free once none remains, until then closed with size 0.
// Answers 0.
std::int32_t CloseTextBox(std::int32_t box);
// A solid or semi-transparent tile of the text colour behind the box; a colour above 15
// removes it.
void SetTextBoxBackground(std::int32_t box, std::int32_t colour, std::int32_t semiTransparent);
// Does nothing: the callers' modes have no effect on this platform's text.
void SetTextBoxMode(std::int32_t box, std::int32_t value);
// Lays the text out after the end of the item's last line in every buffer that has a chain;
// answers 1, or 0 for a negative item or when fewer than twice its glyphs are free.
std::int32_t AppendText(std::int32_t item, const char* text);
// Moves the item to the end of another box's list.
void MoveTextToBox(std::int32_t item, std::int32_t box);
