// Screen text: the font file in its section and the sixteen text colours.
#include "port/screen_text.h"

#include <algorithm>

#include "core/output_stream.h"
#include "core/resource_manager.h"
#include "graphics/remap_table.h"
#include "port/graphics_glue.h"
#include "port/numbered_data.h"
#include "port/prim_records.h"
#include "port/sections.h"

namespace {

// Never a clip word: those keep y in 9 bits and x in 10.
constexpr std::uint32_t kNoClipWord = 0xFFFFFFFF;

// Palette rows the glyph images use: the glyph body and its shade.
constexpr std::uint8_t kBodyRow = 10;
constexpr std::uint8_t kShadeRow = 248;

// One shared state for the whole text system. Boxes hold doubly linked lists of items, an item
// holds one chain of glyph sprites per drawing buffer, and free items and free sprites sit in
// lists threaded through their own next fields. Links are array indices, so nothing here may be
// reordered while text exists.
struct TextSystem {
    bool on = false;
    std::int32_t section = -1;
    std::int32_t glyphCapacity = 0;
    ResourceId palette = 0;
    FontSheet font;
    CRemapTable* colours[kTextColours] = {};
    TextBox boxes[kTextBoxCount];
    TextItem items[kTextItemCount];
    std::int32_t freeItem = 0; // kTextItemCount: none
    // Sprites 1 to the capacity; sprite 0 is never handed out, so that a chain of it marked
    // to be freed after drawing (0 | 0x8000) cannot be taken for the mark alone.
    GlyphSprite sprites[kMaxGlyphSprites + 1];
    // Head of the free sprite list, -1 when it is empty. freeSprites must match its length,
    // because TakeSprites trusts the count and follows the links without checking for the end.
    std::int32_t freeSprite = -1;
    std::int32_t freeSprites = 0;
    // Each box's environment that gives the screen back after it, per buffer.
    PrimDrawEnv restore[kTextBoxCount][2] = {};
    // What every clip environment starts from: the font's texture page, dither, draw on display.
    DrawEnvironment clipTemplate = {};
};
TextSystem g_text;

// The colour's remap: its shade (130/255 of the colour) on the shade row and the colour itself
// on the body row.
void BuildColour(std::int32_t c) {
    // Red is the low byte of the word, then green, blue and the fourth byte. A red of 200 gives a
    // shade of 200 * 130 / 255 = 101, and 255 gives 130. The products are computed as int, so they
    // do not overflow a byte before the division.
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

// The published handle is cleared together with the table, so the glyph image state keeps no
// pointer into a deleted one. A colour without a table is fine here, since deleting null does
// nothing.
void DeleteColour(std::int32_t c) {
    delete g_text.colours[c];
    g_text.colours[c] = nullptr;
    GlyphImageState().remap[c] = nullptr;
}

// Leaves the text system off and gives its section back.
std::int32_t Refuse() {
    // The font sheet points into the section's memory, so it is dropped before the section goes.
    // The 0 is InitTextSystem's failure result, which lets that function return this call
    // directly.
    g_text.font = {};
    if (g_text.section != -1) DeAllocate(g_text.section);
    g_text.section = -1;
    return 0;
}

} // namespace

// Builds the word from four bytes, lowest first, so it does not depend on the alignment of the
// font data. A colour outside the table reads as 0.
std::uint32_t FontSheet::ColourWord(std::int32_t c) const {
    if (c < 0 || c >= kTextColours) return 0;
    const std::uint64_t at = kFontColoursAt + 4u * static_cast<std::uint32_t>(c);
    return Byte(at) | Byte(at + 1) << 8 | Byte(at + 2) << 16 |
           static_cast<std::uint32_t>(Byte(at + 3)) << 24;
}

void FontSheet::SetColourWord(std::int32_t c, std::uint32_t word) {
    if (c < 0 || c >= kTextColours) return;
    const std::uint32_t at = kFontColoursAt + 4u * static_cast<std::uint32_t>(c);
    // The bound is tested per byte, so a table cut off by the end of the file gets the bytes that
    // fit and nothing is written past the font data.
    for (std::uint32_t i = 0; i < 4 && at + i < m_length; ++i)
        m_data[at + i] = static_cast<std::uint8_t>(word >> (8 * i));
}

GlyphMetrics FontSheet::Glyph(std::int32_t font, std::int32_t character) const {
    // The table starts at the space character: 'A' (65) is entry 33, whose four bytes start 132
    // bytes into its font's table. A font or character outside the tables yields default metrics
    // instead of a neighbouring font's bytes.
    const std::int32_t entry = character - 32;
    if (font < 0 || font >= FontCount() || entry < 0 || entry >= kGlyphTableEntries) return {};
    const std::uint64_t at = kFontTablesAt + std::uint64_t{kGlyphTableStride} * font + 4u * entry;
    return {Byte(at), Byte(at + 1), Byte(at + 2), Byte(at + 3)};
}

std::int16_t FontSheet::Read16(std::uint32_t at) const {
    return static_cast<std::int16_t>(Byte(at) | Byte(at + 1) << 8);
}

// Stores the low byte first, matching Read16. Both bytes must lie inside the data, otherwise
// neither is written.
void FontSheet::Write16(std::uint32_t at, std::int16_t value) {
    if (at + 1 >= m_length) return;
    m_data[at] = static_cast<std::uint8_t>(value);
    m_data[at + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) >> 8);
}

// Answers 1 when the text system is ready and 0 when it stays off. The on flag is set as the very
// last step, so calls that test it do nothing while the tables are half built or after a failure.
// The palette has to be stored before the colours are built, because BuildColour reads it.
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
    // The read has to be finished before the section is locked and its bytes are parsed, since the
    // font count and the glyph tables come straight from that memory.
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
    // The low 24 bits of a colour word are kept and the top byte becomes the glyph primitive code:
    // 0x00332211 keeps 0x332211. DeleteColour runs first because BuildColour overwrites the
    // pointer, and a table left from an earlier start would be lost.
    for (std::int32_t c = 0; c < kTextColours; ++c) {
        const std::uint32_t word = g_text.font.ColourWord(c);
        g_text.font.SetColourWord(c, (word & 0xFFFFFF) | std::uint32_t{PrimCode::kGlyph} << 24);
        DeleteColour(c);
        BuildColour(c);
    }
    g_text.clipTemplate = DrawEnvironment{};
    g_text.clipTemplate.texturePage = static_cast<std::int16_t>(g_text.font.TextureId());
    g_text.clipTemplate.dither = 1;
    g_text.clipTemplate.drawOnDisplay = 1;
    // The box area's template copy of the console layout has no counterpart here: the fields
    // it touched are rewritten by DefineTextBox and the clip rebuild before they are read.
    for (TextBox& box : g_text.boxes)
        box = TextBox{};
    // Threads the free items in index order. The last one gets kTextItemCount as its next, which
    // is the value CreateText takes for an empty list; it has to fit the 8-bit next field.
    for (std::int32_t i = 0; i < kTextItemCount; ++i) {
        g_text.items[i] = TextItem{};
        g_text.items[i].next = static_cast<std::uint8_t>(i + 1);
    }
    g_text.freeItem = 0;
    // Sprites 1 to the capacity form the free list, and the last one ends it with -1. The
    // primitive setup is done once here: later code rewrites position, colour, font and glyph but
    // leaves the primitive's code and its semi-transparency as they are.
    for (std::int32_t i = 1; i <= g_text.glyphCapacity; ++i) {
        GlyphSprite& sprite = g_text.sprites[i];
        sprite.next = i < g_text.glyphCapacity ? i + 1 : -1;
        sprite.prim = PrimGlyph{};
        InitGlyphPrim(&sprite.prim);
        SetSemiTrans(&sprite.prim, 1);
    }
    g_text.freeSprite = 1;
    g_text.freeSprites = g_text.glyphCapacity;
    g_text.on = true;
    return 1;
}

bool TextSystemOn() {
    return g_text.on;
}

// Drops the font view and the section number without deallocating the section, then deletes the
// colour tables. Boxes and items keep their old contents until the next InitTextSystem clears
// them; with the on flag down, ItemInUse and the box calls refuse them.
void CloseTextSystem() {
    g_text.on = false;
    g_text.font = {};
    g_text.section = -1;
    FreeTextColours();
}
const FontSheet& TextFontSheet() {
    return g_text.font;
}
std::int32_t TextFontSection() {
    return g_text.section;
}
// Reads as 0 while the system is off, although the stored capacity survives CloseTextSystem.
std::int32_t TextGlyphCapacity() {
    return g_text.on ? g_text.glyphCapacity : 0;
}

// Changes the low 24 bits and keeps the top byte, the primitive code set at start. An unchanged
// colour returns early and spares rebuilding the remap. Glyphs already laid out keep the colour
// bytes that SetGlyphColour copied into them, while the remap for this colour is replaced at once.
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

void LoadFontGlyphs(ResourceId first, ResourceId last) {
    // The first image decides the type for the whole range. When it loads as kZrle, that probe has
    // already fetched it, so the loop starts at the second id and no image is requested twice. The
    // 64-bit counter lets a range end at the largest 32-bit id without wrapping round.
    if (g_pVezRes == nullptr || last < first) return;
    const std::uint32_t type = g_pVezRes->Get(first, ResourceType::kZrle, 1) != nullptr
                                   ? ResourceType::kZrle
                                   : ResourceType::kTexture;
    // One missing image leaves its glyph blank, not the ones after it.
    for (std::uint64_t id = type == ResourceType::kZrle ? first + std::uint64_t{1} : first;
         id <= last; ++id)
        g_pVezRes->Get(static_cast<ResourceId>(id), type, 1);
    GlyphImageState().first = first;
    GlyphImageState().last = last;
}

void UnloadFontGlyphs(ResourceId first, ResourceId last) {
    if (g_pVezRes == nullptr || last < first) return;
    for (std::uint64_t id = first; id <= last; ++id)
        g_pVezRes->Release(static_cast<ResourceId>(id));
    // The recorded range is cleared only if it is the one being unloaded, so releasing an older
    // set does not disturb a set loaded since.
    GlyphImages& glyphs = GlyphImageState();
    if (glyphs.first == first && glyphs.last == last) glyphs.first = glyphs.last = 0;
}

void FreeTextColours() {
    for (std::int32_t c = 0; c < kTextColours; ++c)
        DeleteColour(c);
}

// Writes width, then height. While the system is off both come from default metrics, so the font
// data is not touched.
void GetGlyphSize(std::int32_t character, std::int32_t font, std::uint8_t out[2]) {
    const GlyphMetrics g = g_text.on ? g_text.font.Glyph(font, character) : GlyphMetrics{};
    out[0] = g.width;
    out[1] = g.height;
}

// ---- boxes, items and glyphs ----

namespace {

bool BoxInRange(std::int32_t box) {
    return box >= 0 && box < kTextBoxCount;
}
// An item in use has glyphs; a free one has none.
bool ItemInUse(std::int32_t item) {
    // The glyph count can serve as the in-use mark because CreateText refuses a text without
    // glyphs and FreeItem resets the item.
    return g_text.on && item >= 0 && item < kTextItemCount && g_text.items[item].glyphCount != 0;
}

// The first sprite of a chain word, or -1 for none or the free mark alone.
std::int32_t ChainStart(std::int16_t chain) {
    // A chain word keeps the sprite index in its low 15 bits and the free mark in the top one:
    // sprite 5 marked for freeing is 0x8005, and masking gives 5 again. The two special words have
    // to be caught first, as masking them would produce an index that belongs to no chain.
    if (chain == kNoGlyphChain || chain == kFreeAfterDrawing) return -1;
    return chain & 0x7FFF;
}

// The space glyph's height stands for the line height of the whole font.
std::int32_t LineHeight(std::int32_t font) {
    return g_text.font.Glyph(font, ' ').height;
}

// Control bytes 17 to 31 carry one parameter byte.
bool HasParameter(std::uint8_t c) {
    return c >= 17 && c <= 31;
}

// The glyphs of a text: every byte above 32, parameters left out. A parameter byte that is
// missing ends the text.
std::int32_t CountGlyphs(const std::uint8_t* text) {
    // This has to agree with Walk about which bytes are glyphs, as the chain is made exactly this
    // long. The bytes 'A', 30, 65, 'B' count as 2: the 65 is a parameter here, not a letter.
    // Stopping before a missing parameter keeps the loop from stepping over the terminating zero.
    std::int32_t count = 0;
    for (const std::uint8_t* p = text; *p != 0; ++p) {
        if (HasParameter(*p)) {
            if (p[1] == 0) break;
            ++p;
        } else if (*p > 32) {
            ++count;
        }
    }
    return count;
}

// Cuts the first n sprites off the free chain; -1 when fewer are free.
std::int32_t TakeSprites(std::int32_t n) {
    // Nothing is taken unless the full number is free, so a caller never has to undo a partial
    // chain. With 1, 2, 3, 4 free, a request for 2 answers sprite 1, ends the new chain at sprite
    // 2 and leaves 3 as the head of the free list.
    if (n <= 0 || g_text.freeSprites < n) return -1;
    const std::int32_t first = g_text.freeSprite;
    std::int32_t last = first;
    for (std::int32_t i = 1; i < n; ++i)
        last = g_text.sprites[last].next;
    g_text.freeSprite = g_text.sprites[last].next;
    g_text.sprites[last].next = -1;
    g_text.freeSprites -= n;
    return first;
}

// Accepts -1, so the result of ChainStart can be passed in unchecked. The chain is put in front of
// the free list as a whole. It must not be free already: its tail would then be linked back to its
// own head, and the list would become a loop.
void FreeChain(std::int32_t first) {
    if (first < 0) return;
    std::int32_t last = first, n = 1;
    while (g_text.sprites[last].next != -1) {
        last = g_text.sprites[last].next;
        ++n;
    }
    g_text.sprites[last].next = g_text.freeSprite;
    g_text.freeSprite = first;
    g_text.freeSprites += n;
}

// Copies the colour bytes for the primitive and stores the colour's index beside them, so that
// CopyChain can carry both over to the other buffer.
void SetGlyphColour(PrimGlyph& prim, std::int32_t colour) {
    const std::uint32_t word = g_text.font.ColourWord(colour);
    prim.head.r = static_cast<std::uint8_t>(word);
    prim.head.g = static_cast<std::uint8_t>(word >> 8);
    prim.head.b = static_cast<std::uint8_t>(word >> 16);
    prim.colour = colour;
}

// A pen walking a text by the control codes; Glyph is told of every byte above 32.
struct Pen {
    std::int32_t x = 0, y = 0;
    std::int32_t font = 0, colour = 0;
    std::int32_t widest = 0; // the largest x reached
};

// The one reader of control codes, shared by layout and measuring so that both advance alike.
// Bytes 30 and 31 select a colour and a font, 1 and 2 go back to those the pen started with. A
// parameter of 0 would end the string, so colour 0 and font 0 cannot be chosen by 30 and 31.
// Out-of-range parameters are skipped without effect.
template <typename GlyphFn>
Pen Walk(const std::uint8_t* text, Pen pen, std::int32_t homeX, bool measuring, GlyphFn glyph) {
    const Pen home = pen;
    for (const std::uint8_t* p = text; *p != 0; ++p) {
        const std::uint8_t c = *p;
        // Taken before a font change, because the change needs the old height: going from a line
        // height of 12 to 8 moves y down by 4, so the two fonts share a bottom edge.
        const std::int32_t lineHeight = LineHeight(pen.font);
        if (HasParameter(c)) {
            const std::uint8_t n = p[1];
            if (n == 0) break;
            ++p;
            if (c == 30 && n < kTextColours) pen.colour = n;
            if (c == 31 && n < g_text.font.FontCount()) {
                pen.font = n;
                pen.y += lineHeight - LineHeight(n);
            }
        } else if (c == 1) {
            pen.colour = home.colour;
        } else if (c == 2) {
            pen.font = home.font;
            if (!measuring) pen.y += lineHeight - LineHeight(home.font);
        } else if (c == 10 || c == 13) {
            // A line break moves down one and a half lines, so a line height of 12 gives 18. The
            // pen returns to homeX, not to where it started, which matters for appended text that
            // begins in mid-line. A 13 followed by 10 counts as one break.
            pen.y += lineHeight / 2 + lineHeight;
            pen.x = homeX;
            if (c == 13 && p[1] == 10) ++p;
        } else if (c == 11) {
            pen.y += lineHeight / 2;
        } else if (c == 32) {
            pen.x += g_text.font.Glyph(pen.font, ' ').width;
        } else if (c > 32) {
            glyph(c, pen);
            // Glyphs are followed by one pixel of space except in font 2, and MeasureText relies
            // on this when it trims the last pixel. Spaces get no extra pixel.
            pen.x += g_text.font.Glyph(pen.font, c).width + (pen.font == 2 ? 0 : 1);
        }
        // Kept at each step because a line break sends x back, and the longest line need not be
        // the last.
        pen.widest = std::max(pen.widest, pen.x);
    }
    return pen;
}

// Lays the text into the chain from the pen; answers the pen at its end.
Pen LayOut(const std::uint8_t* text, std::int32_t chain, Pen pen, std::int32_t homeX) {
    // A chain of -1 is allowed: no sprite is written and just the pen's end position is wanted,
    // which AppendText uses. Otherwise the sprites are filled in text order. The glyph number
    // starts at character 33, so 'A' (65) becomes 32, one less than its entry in the metrics
    // table.
    std::int32_t sprite = chain;
    return Walk(text, pen, homeX, false, [&sprite](std::uint8_t c, const Pen& at) {
        if (sprite < 0) return;
        PrimGlyph& prim = g_text.sprites[sprite].prim;
        SetGlyphColour(prim, at.colour);
        prim.x = static_cast<std::int16_t>(at.x);
        prim.y = static_cast<std::int16_t>(at.y);
        prim.font = at.font;
        prim.glyph = c - 33;
        sprite = g_text.sprites[sprite].next;
    });
}

bool ArgumentsFit(const char* call, std::int32_t font, std::int32_t colour) {
    if (colour >= 0 && colour < kTextColours && font >= 0 && font < g_text.font.FontCount())
        return true;
    if (cerr) *cerr << call << " : colour " << colour << " or font " << font << " out of range\n";
    return false;
}

// Closes the gap in the box's list, moving the box's first or last when the item was at an end.
// The item's own links stay stale, so the caller must relink it or reset it right after.
void UnlinkItem(std::int32_t item) {
    TextItem& it = g_text.items[item];
    TextBox& box = g_text.boxes[it.box];
    if (it.previous != kNoTextItem)
        g_text.items[it.previous].next = it.next;
    else
        box.first = it.next;
    if (it.next != kNoTextItem)
        g_text.items[it.next].previous = it.previous;
    else
        box.last = it.previous;
}

// Appends the item to the box's list and makes it the box's.
void LinkItemAtEnd(std::int32_t index, std::int32_t box) {
    // The item must not be in a list at this point: its links are overwritten, and an old
    // neighbour would go on pointing at it.
    TextItem& item = g_text.items[index];
    TextBox& owner = g_text.boxes[box];
    item.box = static_cast<std::uint8_t>(box);
    item.next = kNoTextItem;
    item.previous = owner.last;
    if (owner.last != kNoTextItem)
        g_text.items[owner.last].next = static_cast<std::uint8_t>(index);
    else
        owner.first = static_cast<std::uint8_t>(index);
    owner.last = static_cast<std::uint8_t>(index);
}

// Its sprite chains must be freed before this, since the reset wipes the chain words that lead to
// them. Unlinking comes before the reset because it reads the item's box and links.
void FreeItem(std::int32_t item) {
    UnlinkItem(item);
    TextItem& it = g_text.items[item];
    it = TextItem{};
    it.next = static_cast<std::uint8_t>(g_text.freeItem);
    g_text.freeItem = item;
}

} // namespace

const TextBox* TextBoxAt(std::int32_t box) {
    return BoxInRange(box) ? &g_text.boxes[box] : nullptr;
}
const TextItem* TextItemAt(std::int32_t item) {
    return item >= 0 && item < kTextItemCount ? &g_text.items[item] : nullptr;
}
const GlyphSprite* GlyphSpriteAt(std::int32_t sprite) {
    // Sprite 0 is excluded, as it belongs to no chain.
    return sprite > 0 && sprite <= g_text.glyphCapacity ? &g_text.sprites[sprite] : nullptr;
}
std::int32_t FreeGlyphSprites() {
    return g_text.freeSprites;
}
// The half of the primitive buffers being filled selects which of the two chains, tiles and clip
// environments is written now. The other one may still be in use for drawing.
std::int32_t TextBufferIndex() {
    return static_cast<std::int32_t>(PrimBuffers().half & 1);
}

void DefineTextBox(std::int32_t index, std::int32_t placed, const TextRect& rect) {
    if (!g_text.on || !BoxInRange(index)) return;
    TextBox& box = g_text.boxes[index];
    box.rebuild = kTextBoxRebuild;
    // Two rebuilds may both fall in one buffer when the box is hidden in between: a word no
    // position gives makes each buffer build its clip environment once all the same.
    box.clipWord[0] = box.clipWord[1] = kNoClipWord;
    box.x = rect.x;
    box.y = rect.y;
    box.width = rect.width;
    box.height = rect.height;
    // A zero size does not replace the saved size, so a box can be redefined as hidden and
    // ShowTextBox still brings back its last real size.
    if (rect.width != 0 && rect.height != 0) {
        box.savedWidth = rect.width;
        box.savedHeight = rect.height;
        for (PrimTile& tile : box.tile) {
            tile.w = rect.width;
            tile.h = rect.height;
        }
    }
    // Only a free box gets an empty list and no background. Redefining a box in use moves or
    // resizes it and keeps its texts, since resetting first and last would strand the items linked
    // to it.
    if (box.state == kTextBoxFree) {
        box.first = box.last = kNoTextItem;
        for (PrimTile& tile : box.tile)
            tile.x = tile.y = 0;
        box.background = 0;
    }
    // Set last, because the test above needs the old state. State 1 leaves the position as given,
    // while for state 0 AddClip adds the drawing context's origin.
    box.state = placed != 0 ? 1 : 0;
}

// Answers the item's index, or -1 when the text cannot be made. Every check comes before the item
// is taken, and the sprites are the last thing that can run short, so a refusal leaves the lists
// as they were.
std::int32_t CreateText(const char* text, std::int32_t box, std::int32_t x, std::int32_t y,
                        std::int32_t font, std::int32_t colour) {
    if (!g_text.on || text == nullptr || !BoxInRange(box) ||
        g_text.boxes[box].state == kTextBoxFree || !ArgumentsFit("CreateText", font, colour))
        return -1;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    const std::int32_t count = CountGlyphs(bytes);
    if (count == 0 || g_text.freeItem >= kTextItemCount) return -1;
    const std::int32_t chain = TakeSprites(count);
    if (chain == -1) return -1;

    const std::int32_t index = g_text.freeItem;
    TextItem& item = g_text.items[index];
    // The next free index has to be read before the item is reset below, which wipes the link.
    g_text.freeItem = item.next;
    const std::int32_t buffer = TextBufferIndex();
    item = TextItem{};
    item.font = static_cast<std::uint8_t>(font);
    item.colour = static_cast<std::uint8_t>(colour);
    item.x = static_cast<std::int16_t>(x);
    item.y = static_cast<std::int16_t>(y);
    // Only the current buffer gets a chain. AddItem copies it for the other buffer when that one
    // is first built with the box visible.
    item.chain[buffer] = static_cast<std::int16_t>(chain);
    item.glyphCount = static_cast<std::uint16_t>(count);
    LinkItemAtEnd(index, box);

    const Pen end = LayOut(bytes, chain, {x, y, font, colour}, x);
    // The stored y is where the pen ended, so it differs from the argument after a line break or a
    // lasting font change. Width is the pen's distance from x on the last line: x 10 and an end at
    // 85 give 75. AppendText continues from both.
    item.y = static_cast<std::int16_t>(end.y);
    item.width = static_cast<std::uint8_t>(end.x - x);
    return index;
}

// A negative index answers 0; any other answers 1, including an item that is already gone.
std::int32_t DeleteText(std::int32_t index) {
    if (index < 0) return 0;
    if (!ItemInUse(index)) return 1;
    TextItem& item = g_text.items[index];
    const std::int32_t buffer = TextBufferIndex();
    std::int16_t& here = item.chain[buffer];
    std::int16_t& other = item.chain[buffer ^ 1];
    // This buffer's sprites can go at once because its list is just being built. The other
    // buffer's may still be drawn, so its chain is only marked, and AddItem frees it with the item
    // when that buffer comes round again. A mark standing alone means there is nothing to wait
    // for.
    FreeChain(ChainStart(here));
    here = kNoGlyphChain;
    if (other == kFreeAfterDrawing) other = kNoGlyphChain;
    if (other == kNoGlyphChain)
        FreeItem(index);
    else
        other = static_cast<std::int16_t>(other | kFreeAfterDrawing);
    return 1;
}

// Frees both chains and the item immediately, without DeleteText's wait for the other buffer. The
// caller must be sure that neither buffer is still drawing these glyphs.
std::int32_t DeleteDrawnText(std::int32_t index) {
    if (index < 0) return 0;
    if (!ItemInUse(index)) return 1;
    for (std::int16_t& chain : g_text.items[index].chain) {
        FreeChain(ChainStart(chain));
        chain = kNoGlyphChain;
    }
    FreeItem(index);
    return 1;
}

void MoveText(std::int32_t index, std::int32_t x, std::int32_t y) {
    if (!ItemInUse(index)) return;
    TextItem& item = g_text.items[index];
    item.x = static_cast<std::int16_t>(x);
    item.y = static_cast<std::int16_t>(y);
    // Multiplying by 0x11 repeats the bits in both halves of the byte, so 3 becomes 0x33. The low
    // half is for the next buffer built and the high half for the one after; AddItem shifts the
    // byte by 4 after each pass.
    item.changes |= (TextChange::kX | TextChange::kY) * 0x11;
}

void SetTextColour(std::int32_t index, std::int32_t colour) {
    if (!ItemInUse(index)) return;
    if (colour < 0 || colour >= kTextColours) {
        if (cerr) *cerr << "SetTextColour : colour " << colour << " out of range\n";
        return;
    }
    TextItem& item = g_text.items[index];
    item.colour = static_cast<std::uint8_t>(colour);
    item.changes |= TextChange::kColour * 0x11;
}

void MeasureText(const char* text, std::int32_t font, TextSize& out) {
    out = {};
    if (!g_text.on || text == nullptr || font < 0 || font >= g_text.font.FontCount()) return;
    // Measured from the origin with no glyphs stored. The gap after the last glyph is trimmed, so
    // a widest x of 41 gives 40, except when the starting font is 2, which has no gap. The height
    // adds one line of the starting font: one break at line height 12 gives 18 + 12 = 30.
    const Pen end = Walk(reinterpret_cast<const std::uint8_t*>(text), {0, 0, font, 0, 0}, 0, true,
                         [](std::uint8_t, const Pen&) {});
    const std::int32_t widest = end.widest;
    out.width = static_cast<std::int16_t>(font == 2 ? widest : std::max(widest - 1, 0));
    out.height = static_cast<std::int16_t>(end.y + LineHeight(font));
}

std::int32_t PrintText(const char* text, std::int32_t box, std::int32_t x, std::int32_t y,
                       std::int32_t font, std::int32_t colour) {
    const std::int32_t index = CreateText(text, box, x, y, font, colour);
    if (index < 0) return -1;
    // Makes the text last for one drawing. The bare mark tells AddItem to draw this chain once,
    // mark it in turn, and free it with the item the next time this buffer is built, so the other
    // buffer never gets a copy.
    g_text.items[index].chain[TextBufferIndex() ^ 1] = kFreeAfterDrawing;
    return index;
}

// ---- drawing ----

namespace {

constexpr std::int16_t kScreenWidth = 320;
constexpr std::int16_t kScreenHeight = 240;
constexpr std::int32_t kLastDrawnGlyph = 94; // character 127

// A new chain of this buffer with the glyphs of the other's; -1 when the pool is short.
std::int32_t CopyChain(std::int32_t from) {
    // The source must be a plain, unmarked sprite index; AddItem returns before this point when
    // the other chain is marked or missing. If the sprites run short, chain is -1 and the copy
    // loop does not run.
    std::int32_t count = 0;
    for (std::int32_t s = from; s >= 0; s = g_text.sprites[s].next)
        ++count;
    const std::int32_t chain = TakeSprites(count);
    for (std::int32_t to = chain; to >= 0; to = g_text.sprites[to].next) {
        const PrimGlyph& a = g_text.sprites[from].prim;
        PrimGlyph& b = g_text.sprites[to].prim;
        b.head.r = a.head.r;
        b.head.g = a.head.g;
        b.head.b = a.head.b;
        b.x = a.x;
        b.y = a.y;
        b.font = a.font;
        b.glyph = a.glyph;
        b.colour = a.colour;
        from = g_text.sprites[from].next;
    }
    return chain;
}

// Moves the chain so that its first glyph lies at the item's position and recolours it, as the
// change bits ask.
void ApplyChanges(const TextItem& item, std::int32_t chain, std::uint8_t changes) {
    if (chain < 0 || changes == 0) return;
    // The offsets are worked out before the loop, which moves the first glyph as well. With that
    // glyph at 20 and the item at 50, dx is 30 and a glyph at 28 goes to 58, so spacing is kept. A
    // recolour gives the whole chain the item's colour, replacing colours set by control codes.
    const PrimGlyph& first = g_text.sprites[chain].prim;
    const std::int32_t dx = (changes & TextChange::kX) != 0 ? item.x - first.x : 0;
    const std::int32_t dy = (changes & TextChange::kY) != 0 ? item.y - first.y : 0;
    for (std::int32_t s = chain; s >= 0; s = g_text.sprites[s].next) {
        PrimGlyph& prim = g_text.sprites[s].prim;
        prim.x = static_cast<std::int16_t>(prim.x + dx);
        prim.y = static_cast<std::int16_t>(prim.y + dy);
        if ((changes & TextChange::kColour) != 0) SetGlyphColour(prim, item.colour);
    }
}

// Brings one item's chain of this buffer up to date and adds its glyphs when the box shows.
void AddItem(std::int32_t index, OTagCell* cell, bool visible, std::int32_t buffer) {
    TextItem& item = g_text.items[index];
    std::int16_t& here = item.chain[buffer];
    std::int16_t& other = item.chain[buffer ^ 1];
    if (here == kNoGlyphChain && other < 0) return; // gone here, and going or gone there
    // The marked chain was drawn in this buffer's previous turn and nothing is left in the other
    // one, so both the sprites and the item can go.
    if (other == kNoGlyphChain && (here & kFreeAfterDrawing) != 0) {
        FreeChain(ChainStart(here));
        FreeItem(index);
        return;
    }
    if (here == kNoGlyphChain && visible) {
        const std::int32_t copy = CopyChain(other);
        if (copy >= 0) here = static_cast<std::int16_t>(copy);
        // The source chain already holds changes that are no longer pending for the other buffer,
        // and applying those again is needless. Bits 0x01 are cleared, while 0x11 stays, because
        // the other chain has not received that change either. When the copy fails, the chain is
        // missing for this pass and is tried again on a later one.
        const std::uint8_t pending = item.changes >> 4;
        item.changes = static_cast<std::uint8_t>((item.changes & 0xF0) | (item.changes & pending));
    }
    const std::int32_t chain = ChainStart(here);
    // Done for hidden boxes too, so that a chain kept while hidden does not miss its change when
    // the byte is shifted below.
    ApplyChanges(item, chain, item.changes & 0x0F);
    if (visible) {
        for (std::int32_t s = chain; s >= 0; s = g_text.sprites[s].next) {
            if (g_text.sprites[s].prim.glyph <= kLastDrawnGlyph)
                AddPrim(cell, &g_text.sprites[s].prim);
        }
    }
    // This is the one drawing PrintText asked for. Passing the mark from the other word to this
    // one makes the next turn of this buffer free the text.
    if (other == kFreeAfterDrawing) {
        if (here != kNoGlyphChain) here = static_cast<std::int16_t>(here | kFreeAfterDrawing);
        other = kNoGlyphChain;
    }
    item.changes = static_cast<std::uint8_t>(item.changes >> 4);
}

void AddBackground(TextBox& box, OTagCell* cell, bool visible, std::int32_t buffer) {
    PrimTile& tile = box.tile[buffer];
    // The counter in the upper bits lets two passes copy the colour, one for each buffer's tile:
    // 193 becomes 129, then 65, where the 0x80 bit is gone. The remainder is nonzero, so the tile
    // goes on being drawn, and bit 0 still says whether it is semi-transparent.
    if ((box.background & 0x80) != 0) {
        tile.head.r = box.backRed;
        tile.head.g = box.backGreen;
        tile.head.b = box.backBlue;
        box.background = static_cast<std::uint8_t>(box.background - 64);
    }
    if (box.background == 0 || !visible) return;
    InitTilePrim(&tile);
    SetSemiTrans(&tile, box.background & 1);
    AddPrim(cell, &tile);
}

void AddClip(TextBox& box, const FrameDrawContext& context, OTagCell* cell, std::int32_t buffer) {
    std::int32_t x = box.x, y = box.y;
    if (box.state == 0) {
        x += context.originX;
        y += context.originY;
    }
    const std::uint32_t word =
        static_cast<std::uint32_t>(y & 0x1FF) << 16 | static_cast<std::uint32_t>(x & 0x3FF);
    // The environment is rebuilt only when forced or when the position differs from the one this
    // buffer was built with. A box at x 10, y 20 has the word 0x0014000A. Doubling the 8-bit
    // rebuild value pushes its bit out at the top, 128 becoming 0, which ends the forced rebuilds.
    if (box.rebuild != 0 || word != box.clipWord[buffer]) {
        box.rebuild = static_cast<std::uint8_t>(box.rebuild * 2);
        box.clipWord[buffer] = word;
        DrawEnvironment env = g_text.clipTemplate;
        InitDrawEnv(env, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), box.width,
                    box.height);
        SetDrawEnvPrim(nullptr, &box.clip[buffer], env);
    }
    AddPrim(cell, &box.clip[buffer]);
}

} // namespace

// Goes through the boxes from last to first and puts box b into the cell at entry + b. Within a
// cell AddPrim places a primitive ahead of earlier ones, so things are added in reverse: the
// environment that restores the screen first, then glyphs, then the background, and the clip
// environment last so that it takes effect before them.
void AddTextToOTag(FrameDrawContext& context, OTagCell* table, std::int32_t entry, OTagCell* second,
                   std::int32_t secondBox) {
    if (!g_text.on || table == nullptr) return;
    InitDrawEnv(context.env.env, 0, 0, kScreenWidth, kScreenHeight);
    SetDrawEnvPrim(nullptr, &context.env, context.env.env);
    AddPrim(table + entry, &context.env);
    const std::int32_t buffer = TextBufferIndex();
    for (std::int32_t b = kTextBoxCount - 1; b >= 0; --b) {
        TextBox& box = g_text.boxes[b];
        if (box.state == kTextBoxFree) continue;
        OTagCell* cell = (second != nullptr && b == secondBox ? second : table) + entry + b;
        PrimDrawEnv& restore = g_text.restore[b][buffer];
        SetDrawEnvPrim(nullptr, &restore, context.env.env);
        AddPrim(cell, &restore);
        const bool visible = box.width != 0 && box.height != 0;
        // Hidden boxes are walked too, because AddItem also frees marked chains and passes pending
        // changes on.
        for (std::int32_t item = box.first; item != kNoTextItem;) {
            const std::int32_t next = g_text.items[item].next; // the item may be freed
            AddItem(item, cell, visible, buffer);
            item = next;
        }
        AddBackground(box, cell, visible, buffer);
        if (visible) AddClip(box, context, cell, buffer);
        // The second half of CloseTextBox: the box becomes free for new use once its last waiting
        // item has been released.
        if ((box.state & kTextBoxClosed) != 0 && box.last == kNoTextItem) box.state = kTextBoxFree;
    }
}

// ---- box operations ----

namespace {

// A box that is defined and not closed, or null.
TextBox* OpenBox(std::int32_t index) {
    if (!g_text.on || !BoxInRange(index)) return nullptr;
    TextBox& box = g_text.boxes[index];
    // One bit test covers both refusals, which requires kTextBoxFree to contain the kTextBoxClosed
    // bit.
    return (box.state & kTextBoxClosed) == 0 ? &box : nullptr;
}

void DeleteAllItems(const TextBox& box) {
    for (std::int32_t item = box.first; item != kNoTextItem;) {
        // Read ahead because DeleteText may free the item and reuse its next for the free list.
        // Items whose other buffer is still waiting stay linked in the box.
        const std::int32_t next = g_text.items[item].next;
        DeleteText(item);
        item = next;
    }
}

} // namespace

void HideTextBox(std::int32_t index) {
    TextBox* box = OpenBox(index);
    if (box == nullptr) return;
    // Hiding a box that already has no size clears the saved size too, so ShowTextBox then has
    // nothing to bring back until DefineTextBox gives a new size.
    if (box->width == 0 && box->height == 0) box->savedWidth = box->savedHeight = 0;
    box->width = box->height = 0;
    const std::int32_t buffer = TextBufferIndex();
    for (std::int32_t item = box->first; item != kNoTextItem;) {
        TextItem& it = g_text.items[item];
        const std::int32_t next = it.next;
        std::int16_t& here = it.chain[buffer];
        // A chain due to be freed would otherwise lose its mark while the box is hidden, so the
        // text is deleted outright. Other texts give up this buffer's sprites and remain as items;
        // a chain in the other buffer is what AddItem copies from once the box shows again.
        if (here != kNoGlyphChain && (here & kFreeAfterDrawing) != 0) {
            DeleteText(item);
        } else {
            FreeChain(ChainStart(here));
            here = kNoGlyphChain;
        }
        item = next;
    }
}

void ShowTextBox(std::int32_t index) {
    TextBox* box = OpenBox(index);
    if (box == nullptr) return;
    box->width = box->savedWidth;
    box->height = box->savedHeight;
}

void ClearTextBox(std::int32_t index) {
    if (TextBox* box = OpenBox(index)) DeleteAllItems(*box);
}

std::int32_t CloseTextBox(std::int32_t index) {
    TextBox* box = OpenBox(index);
    if (box == nullptr) return 0;
    DeleteAllItems(*box);
    // With no item left the box is free at once. Otherwise it stays closed and without size,
    // drawing nothing, until AddTextToOTag has released the remaining items.
    if (box->first == kNoTextItem) {
        box->state = kTextBoxFree;
    } else {
        box->state |= kTextBoxClosed;
        box->width = box->height = 0;
    }
    return 0;
}

void SetTextBoxBackground(std::int32_t index, std::int32_t colour, std::int32_t semiTransparent) {
    if (!g_text.on || !BoxInRange(index)) return;
    TextBox& box = g_text.boxes[index];
    // A colour outside the table is the way to remove the background.
    if (colour < 0 || colour >= kTextColours) {
        box.background = 0;
        return;
    }
    // The 192 makes AddBackground copy the colour into both buffers' tiles over its next two
    // passes. The colour bytes are taken now, so a later SetTextColourValue does not alter an
    // existing background.
    box.background = semiTransparent != 0 ? 193 : 192;
    const std::uint32_t word = g_text.font.ColourWord(colour);
    box.backRed = static_cast<std::uint8_t>(word);
    box.backGreen = static_cast<std::uint8_t>(word >> 8);
    box.backBlue = static_cast<std::uint8_t>(word >> 16);
}

void SetTextBoxMode(std::int32_t, std::int32_t) {}

std::int32_t AppendText(std::int32_t index, const char* text) {
    if (!ItemInUse(index) || text == nullptr) return 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    const std::int32_t count = CountGlyphs(bytes);
    // Room for both buffers is required up front, so TakeSprites cannot fail inside the loop and
    // leave one buffer with a longer text than the other.
    if (g_text.freeSprites < 2 * count) return 0;
    TextItem& item = g_text.items[index];
    // Continues at the end of the last line, in the item's own font and colour and not in those a
    // control code may have left. Line breaks return to item.x. With x 10 and width 75 the new
    // text starts at 85.
    const Pen start{item.x + item.width, item.y, item.font, item.colour};
    for (std::int16_t& chain : item.chain) {
        std::int32_t tail = ChainStart(chain);
        // A buffer without a chain is skipped; when AddItem later copies the other buffer's chain,
        // the added glyphs come with it.
        if (tail < 0 || count == 0) continue;
        while (g_text.sprites[tail].next != -1)
            tail = g_text.sprites[tail].next;
        const std::int32_t added = TakeSprites(count);
        g_text.sprites[tail].next = added;
        LayOut(bytes, added, start, item.x);
    }
    // Laid out once more without sprites to get the end position, which is needed even when no
    // chain was extended: a text of spaces adds no glyphs but still widens the item.
    const Pen end = LayOut(bytes, -1, start, item.x);
    item.glyphCount = static_cast<std::uint16_t>(item.glyphCount + count);
    item.y = static_cast<std::int16_t>(end.y);
    item.width = static_cast<std::uint8_t>(end.x - item.x);
    return 1;
}

void MoveTextToBox(std::int32_t index, std::int32_t box) {
    if (!ItemInUse(index) || !BoxInRange(box) || g_text.boxes[box].state == kTextBoxFree) return;
    // Unlinking must come first, since it finds the old list through the item's box field, which
    // linking overwrites. The item goes to the end of the new box's list and keeps its position
    // and sprites.
    UnlinkItem(index);
    LinkItemAtEnd(index, box);
}
