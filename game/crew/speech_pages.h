// The text pages of the terminal shown in a speech slot: the page's header and link table read
// and checked, and the link records that tie each link to its place in the line store.
#pragma once

#include <cstdint>

struct SpeechLineRecord;

constexpr std::int32_t kLinkRecords = 30;
constexpr std::uint32_t kPageHeaderBytes = 12;
constexpr std::uint32_t kLinkEntryBytes = 12;
// Colours of links: 14 a link, 15 the selected link.
constexpr std::uint8_t kLinkColour = 14;
constexpr std::uint8_t kSelectedLinkColour = 15;

// What a page's header and link table say: where its text starts and, per link, the offset of
// its colour code's parameter byte in the text and its four targets.
struct PageLinks {
    std::uint32_t textOffset = 0;
    std::int32_t count = 0;
    std::uint32_t offsets[kLinkRecords] = {};
    std::uint16_t targets[kLinkRecords][4] = {};
};
// Reads the page's header {u32 text offset, u32 link table offset, u32 link count} and its link
// table, which may lie anywhere in the page's `size` bytes after the header. False (the page is
// refused) when the page is shorter than the header, the text does not start and end (its NUL)
// inside the page, the table does not lie whole inside it, or a link's offset lies outside the
// text; a page with more than 30 links keeps the first 30. Nothing past `size` is read.
bool ReadPage(const std::uint8_t* page, std::uint32_t size, PageLinks& out);

struct LinkRecord {
    std::uint8_t owner = 255;   // the slot; 255 free
    std::int32_t line = -1;     // the line record the link lies on
    std::int32_t position = -1; // its colour parameter in the line store
    std::uint16_t targets[4] = {};
};
// Takes consecutive free records for the page's links, each placed on its line; the first, or
// -1 when no run is free (nothing kept).
std::int32_t ReserveLinks(std::int32_t owner, const PageLinks& links, std::int32_t textStart,
                          const SpeechLineRecord* records, std::int32_t firstLine,
                          std::int32_t lastLine);
void FreeLinks(std::int32_t owner);
void ClearLinks();
LinkRecord& LinkAt(std::int32_t record);
