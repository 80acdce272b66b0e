// A text page's header and link table, checked against the page, and its link records.
#include "crew/speech_pages.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "crew/speech_store.h"

namespace {

// Checks a page's header and link table and ties each link to its place in the line store.
// ReadPage copies offsets and targets into a PageLinks; ReserveLinks then turns each offset into a
// store position and a line, so the text must already be stored and wrapped. The link records are
// shared by the slots, and a slot's stay taken until FreeLinks or ClearLinks.
LinkRecord g_links[kLinkRecords];

std::uint32_t PageU32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

// The line record that holds the store position: lines lie in store order.
std::int32_t LineOf(std::int32_t position, std::int32_t firstLine, std::int32_t lastLine,
                    const SpeechLineRecord* records) {
    // Records whose start is -1 are skipped; a position before the first start, -1 included, gives
    // firstLine.
    std::int32_t line = firstLine;
    for (std::int32_t r = firstLine; r <= lastLine; ++r)
        if (records[r].start >= 0 && records[r].start <= position) line = r;
    return line;
}

} // namespace

bool ReadPage(const std::uint8_t* page, std::uint32_t size, PageLinks& out) {
    out = PageLinks();
    if (page == nullptr || size < kPageHeaderBytes) return false;
    const std::uint32_t header = PageU32(page);
    const std::uint32_t table = PageU32(page + 4);
    const std::uint32_t count = PageU32(page + 8);
    if (header < kPageHeaderBytes || header >= size || table < kPageHeaderBytes || table > size)
        return false;
    // Clamped before use, so that a huge count can neither overflow the sizes below nor overrun
    // the arrays of out.
    const std::uint32_t kept = std::min<std::uint32_t>(count, kLinkRecords);
    if ((size - table) / kLinkEntryBytes < kept) return false;
    const auto* text = reinterpret_cast<const char*>(page + header);
    const std::size_t textLength = strnlen(text, size - header);
    if (textLength == size - header) return false;
    // The text and the link table do not overlap.
    const std::uint64_t tableEnd = std::uint64_t{table} + std::uint64_t{kLinkEntryBytes} * kept;
    // Both are half-open ranges: a text of 20 characters at 12 has its NUL at 32, so a table may
    // begin at 33.
    if (kept > 0 && table < header + textLength + 1 && header < tableEnd) return false;
    for (std::uint32_t i = 0; i < kept; ++i) {
        const std::uint8_t* entry = page + table + kLinkEntryBytes * i;
        out.offsets[i] = PageU32(entry);
        if (out.offsets[i] >= textLength) return false;
        for (int t = 0; t < 4; ++t)
            out.targets[i][t] =
                static_cast<std::uint16_t>(entry[4 + 2 * t] | entry[5 + 2 * t] << 8);
    }
    // Set last, so that a refused page leaves a count of 0 even when some offsets were already
    // copied.
    out.textOffset = header;
    out.count = static_cast<std::int32_t>(kept);
    return true;
}

std::int32_t ReserveLinks(std::int32_t owner, const PageLinks& links, std::int32_t textStart,
                          const SpeechLineRecord* records, std::int32_t firstLine,
                          std::int32_t lastLine) {
    // 0 is also a valid first record; links.count tells the two apart.
    if (links.count == 0) return 0;
    std::int32_t first = -1;
    for (std::int32_t f = 0; f + links.count <= kLinkRecords && first < 0; ++f) {
        bool free = true;
        for (std::int32_t k = 0; k < links.count && free; ++k)
            free = g_links[f + k].owner == 255;
        if (free) first = f;
    }
    if (first < 0) return -1;
    for (std::int32_t k = 0; k < links.count; ++k) {
        // Walked byte by byte because the text jumps between chunks: from start 2, offset 29 is
        // position 31, and offset 30 is the first text byte of the owner's next chunk.
        std::int32_t position = textStart;
        for (std::uint32_t i = 0; i < links.offsets[k] && position >= 0; ++i)
            position = NextInStore(position, owner);
        LinkRecord& link = g_links[first + k];
        link.owner = static_cast<std::uint8_t>(owner);
        link.position = position;
        link.line = LineOf(position, firstLine, lastLine, records);
        std::copy(std::begin(links.targets[k]), std::end(links.targets[k]), link.targets);
    }
    return first;
}

void FreeLinks(std::int32_t owner) {
    for (LinkRecord& link : g_links)
        if (link.owner == owner) link = LinkRecord();
}

void ClearLinks() {
    for (LinkRecord& link : g_links)
        link = LinkRecord();
}

LinkRecord& LinkAt(std::int32_t record) {
    return g_links[std::clamp(record, 0, kLinkRecords - 1)];
}
