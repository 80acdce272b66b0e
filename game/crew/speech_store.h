// The speech display's shared stores: the line store of 320 chunks, the line records and the
// line items, with the word wrap and the balloon sizing that fill them.
#pragma once

#include <cstdint>

constexpr std::int32_t kLineStoreSectors = 5;
constexpr std::int32_t kLineStoreChunks = 320;
constexpr std::int32_t kChunkBytes = 32;
constexpr std::int32_t kChunkText = 30;
constexpr std::int32_t kLineRecords = 100;
constexpr std::int32_t kLineItems = 50;
constexpr std::uint8_t kRecordFree = 255;
constexpr std::uint8_t kItemNone = 255;

// A line of a slot's text: where it starts in the line store, its width, and the colour or
// font code in force at its start.
struct LineRecord {
    std::int32_t laidOut = 0;
    std::uint8_t item = kRecordFree; // 255: the record is free
    std::int32_t start = -1;
    std::int16_t width = 0;
    std::uint8_t carriedCode = 0;
    std::uint8_t carriedParam = 0;
};

// A text item showing one line of a slot.
struct LineItem {
    std::uint8_t owner = kItemNone; // the slot; 255 free
    std::int32_t textItem = -1;     // the text system's item, -1 none
    std::int32_t record = -1;
    std::int32_t length = -1; // bytes of the line shown by the text item
    std::int32_t x = 0, y = 0;
};

// The store: positions are byte offsets into the section (chunk × 32 + 2 + i), -1 none. Opening
// makes a new section (at a new game); closing gives it back (the world shuts down).
bool OpenLineStore();
void CloseLineStore();
void ClearLineStore();
std::uint8_t StoreByte(std::int32_t position);
void SetStoreByte(std::int32_t position, std::uint8_t byte);
// The position after this one in the owner's chunks, or -1.
std::int32_t NextInStore(std::int32_t position, std::int32_t owner);
// Copies the text with its terminator into free chunks taken in store order; the start, or -1
// (nothing kept) when the store is full.
std::int32_t StoreText(std::int32_t owner, const std::uint8_t* text);
void FreeStoreText(std::int32_t owner);

// Control bytes 17..31 carry one parameter byte.
inline bool HasControlParameter(std::uint8_t b) {
    return b >= 17 && b < 32;
}
inline bool IsLineEnd(std::uint8_t b) {
    return b == 0 || b == 10 || b == 11 || b == 13;
}
inline bool IsPauseMark(std::uint8_t b) {
    return b >= 146 && b <= 155;
}
inline bool IsFaceMark(std::uint8_t b) {
    return b >= 175 && b <= 184;
}

// The lines of a wrap.
struct WrappedLine {
    std::int32_t start = -1;
    std::int16_t width = 0;
    std::uint8_t carriedCode = 0, carriedParam = 0;
};
struct WrapResult {
    std::int32_t lines = 0;
    std::int32_t widest = 0;
    // When a word does not fit: 0, or the width the line would need up to the end of the word.
    std::int32_t wanted = 0;
};
// Wraps the stored text at the width in the font into `lines` (at most `capacity`). A line that
// passes the width breaks at its last space, which becomes a line end (13) in the store; a
// word wider than the width restores the spaces it replaced and answers the width it wants.
WrapResult WrapStoredText(std::int32_t owner, std::int32_t start, std::int32_t width,
                          std::int32_t font, WrappedLine* lines, std::int32_t capacity);

// The printable characters of a text: bytes 33-144, 156-174, 185-255 and tabs.
std::int32_t CountPrintable(const std::uint8_t* text);
// The size of a balloon or framed box for n printable characters, keeping the aspect of the
// given width and height, between 80 × 36 and 200 × 84.
void SizeBalloon(std::int32_t printable, std::int32_t width, std::int32_t height,
                 std::int32_t lineHeight, std::int32_t& outWidth, std::int32_t& outHeight);
// A glyph's advance in the font, and the font's line height.
std::int32_t GlyphAdvance(std::uint8_t byte, std::int32_t font);
std::int32_t FontLineHeight(std::int32_t font);
