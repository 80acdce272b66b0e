// The deck data file's tables, read with every offset checked against the file.
#include "world/deck_data.h"

#include "core/output_stream.h"
#include "world/deck_tables.h"

namespace {

// Decodes the deck file's tables in place, without copying them. Table turns a header word into a
// byte offset, CellList follows a cell's word in that table to a counted list, and the accessors
// index into the DeckList that comes back. Whatever falls outside the file yields 0, -1, false or
// an empty list, so callers need no separate error path. A list that was found starts after its
// count word, so its offset is never 0; ReportProblems relies on this to tell a missing list from
// an empty one.
constexpr std::int32_t kEdgeTable = 0;
constexpr std::int32_t kContentTable = 1;
constexpr std::int32_t kModelTable = 2;
constexpr std::int32_t kSceneryTable = 3;
constexpr std::int32_t kPointTable = 4;

// The count goes up before the stream is tested, so the answer of ReportProblems does not depend
// on cerr being there.
void Problem(std::int32_t deck, const char* what, std::int64_t value, std::int32_t& lines) {
    ++lines;
    if (cerr == nullptr) return;
    const char* name = deck >= 0 && deck < kDeckCount ? kDeckInfo[deck].prefix : "?";
    *cerr << "Deck " << deck << " (" << name << ".DAT): " << what << " "
          << static_cast<std::uint32_t>(value) << " ignored\n";
}

} // namespace

// Put together byte by byte, lowest first, so it works at any alignment and on any byte order: 10
// 02 00 00 reads as 0x210.
std::uint32_t DeckReader::U32(std::uint64_t at) const {
    if (!Holds(at, 4)) return 0;
    return static_cast<std::uint32_t>(m_data[at]) |
           static_cast<std::uint32_t>(m_data[at + 1]) << 8 |
           static_cast<std::uint32_t>(m_data[at + 2]) << 16 |
           static_cast<std::uint32_t>(m_data[at + 3]) << 24;
}

std::uint16_t DeckReader::U16(std::uint64_t at) const {
    if (!Holds(at, 2)) return 0;
    return static_cast<std::uint16_t>(m_data[at] | m_data[at + 1] << 8);
}

std::int64_t DeckReader::Table(std::int32_t k) const {
    if (k < 0 || k >= kDeckTableCount || !Holds(0, 4ull * kDeckTableCount)) return -1;
    // Header words count 4-byte units, so a word of 5 means byte 20, the first after the header.
    // The 64-bit product keeps a huge word from wrapping back into the file.
    const std::uint64_t at = 4ull * U32(4ull * static_cast<std::uint32_t>(k));
    return Holds(at, 4) ? static_cast<std::int64_t>(at) : -1;
}

// Finds the cell's word in the table and follows it to a count with its records behind it. For
// edges the whole word is an offset in 4-byte units from the table. For table 1 the word holds two
// byte offsets, contents in the low half and objects in the high half: with the table at byte 400
// and the word 0x00500020, the contents' count is at 432 and the objects' count at 480.
DeckList DeckReader::CellList(std::int32_t table, std::int32_t cell, bool objects) const {
    if (cell < 0 || cell >= m_cells) return {};
    const std::int64_t base = Table(table);
    if (base < 0) return {};
    const std::uint64_t slot =
        static_cast<std::uint64_t>(base) + 4ull * static_cast<unsigned>(cell);
    if (!Holds(slot, 4)) return {};
    const std::uint32_t word = U32(slot);
    std::uint64_t at = 0;
    std::uint32_t size = 0;
    if (table == kEdgeTable) {
        at = static_cast<std::uint64_t>(base) + 4ull * word;
        size = kDeckEdgeSize;
    } else if (!objects) {
        at = static_cast<std::uint64_t>(base) + (word & 0xFFFF);
        size = 2;
    } else {
        // A high half of 0 means the cell has no object list, which is not an error.
        if (word < 0x10000) return {};
        at = static_cast<std::uint64_t>(base) + (word >> 16);
        size = kDeckObjectSize;
    }
    if (!Holds(at, 4)) return {};
    const std::uint32_t count = U32(at);
    // The count comes from the file, so its product is taken in 64 bits. In 32 bits, 0x20000000
    // edges of 16 bytes would come to 0 and pass the check.
    if (!Holds(at + 4, std::uint64_t{count} * size)) return {};
    return {static_cast<std::uint32_t>(at + 4), count};
}

DeckList DeckReader::Edges(std::int32_t cell) const {
    return CellList(kEdgeTable, cell, false);
}

DeckList DeckReader::Contents(std::int32_t cell) const {
    return CellList(kContentTable, cell, false);
}

DeckList DeckReader::Objects(std::int32_t cell) const {
    return CellList(kContentTable, cell, true);
}

std::int16_t DeckReader::EdgeNeighbour(const DeckList& edges, std::uint32_t i) const {
    if (i >= edges.count) return -1;
    return static_cast<std::int16_t>(U16(edges.at + kDeckEdgeSize * i + kDeckEdgeNeighbour));
}

std::uint16_t DeckReader::ContentEntry(const DeckList& contents, std::uint32_t i) const {
    return i < contents.count ? U16(contents.at + 2ull * i) : 0;
}

// The table opens with a number k, followed by k - 1 model words, so k = 3 allows models 0 and 1.
// Each word counts 4-byte units from the table, and the answer counts them from the file start:
// with the table at byte 800 and a model word of 50, it is 200 + 50 = 250, byte 1000.
std::int64_t DeckReader::ModelWords(std::int32_t i) const {
    const std::int64_t base = Table(kModelTable);
    if (base < 0 || i < 0) return -1;
    const std::uint32_t k = U32(static_cast<std::uint64_t>(base));
    if (static_cast<std::uint32_t>(i) + 1 >= k) return -1;
    const std::uint64_t words =
        static_cast<std::uint64_t>(base) / 4 +
        U32(static_cast<std::uint64_t>(base) + 4ull * (static_cast<unsigned>(i) + 1));
    return Holds(words * 4, 4) ? static_cast<std::int64_t>(words) : -1;
}

DeckList DeckReader::Doors() const {
    const std::int64_t base = Table(kModelTable);
    if (base < 0) return {};
    const std::uint64_t k = U32(static_cast<std::uint64_t>(base));
    // The door count follows the last model word, at word k of the table. With the table at byte
    // 800 and k = 3 it is at 812 and the first door at 816.
    const std::uint64_t countAt = static_cast<std::uint64_t>(base) + 4 * k;
    if (!Holds(countAt, 4)) return {};
    const std::uint32_t count = U32(countAt);
    if (!Holds(countAt + 4, std::uint64_t{count} * kDeckDoorSize)) return {};
    return {static_cast<std::uint32_t>(countAt + 4), count};
}

// On false the two outputs are left as they were, so the caller must test the answer before using
// them.
bool DeckReader::SceneryModel(std::int32_t m, std::int16_t& first, std::int16_t& count) const {
    const std::int64_t base = Table(kSceneryTable);
    if (base < 0 || m < 0 || m >= kSceneryModelCount) return false;
    const std::uint64_t at = static_cast<std::uint64_t>(base) + 4ull * static_cast<unsigned>(m);
    if (!Holds(at, 4)) return false;
    first = static_cast<std::int16_t>(U16(at));
    count = static_cast<std::int16_t>(U16(at + 2));
    return true;
}

bool DeckReader::CellPoint(std::int32_t cell, std::int16_t& x, std::int16_t& y) const {
    const std::int64_t base = Table(kPointTable);
    if (base < 0 || cell < 0 || cell >= m_cells) return false;
    // The table's first word is the byte distance from the table to its points. With the table at
    // 1000, that word 8 and cell 3, the point is at 1000 + 8 + 12 = 1020.
    const std::uint64_t points =
        static_cast<std::uint64_t>(base) + U32(static_cast<std::uint64_t>(base));
    const std::uint64_t at = points + 4ull * static_cast<unsigned>(cell);
    if (!Holds(at, 4)) return false;
    x = static_cast<std::int16_t>(U16(at));
    y = static_cast<std::int16_t>(U16(at + 2));
    return true;
}

std::int32_t DeckReader::ReportProblems() const {
    std::int32_t lines = 0;
    // Without a full header no table can be found, so one line stands for all that would follow.
    if (!Holds(0, 4ull * kDeckTableCount)) {
        Problem(m_deck, "a header shorter than its five tables, size", m_size, lines);
        return lines;
    }
    for (std::int32_t k = 0; k < kDeckTableCount; ++k)
        if (Table(k) < 0) Problem(m_deck, "a table outside the file, table", k, lines);
    for (std::int32_t cell = 0; cell < m_cells; ++cell) {
        // Tested only when the table itself is there; otherwise a missing table, already reported
        // above, would add a line for each cell.
        if (Table(kEdgeTable) >= 0 && Edges(cell).at == 0)
            Problem(m_deck, "an edge list outside the file, cell", cell, lines);
        if (Table(kContentTable) < 0) continue;
        const DeckList contents = Contents(cell);
        if (contents.at == 0) Problem(m_deck, "a content list outside the file, cell", cell, lines);
        for (std::uint32_t i = 0; i < contents.count; ++i) {
            const std::uint16_t entry = ContentEntry(contents, i);
            // Kinds 0 to 2 name a cell in the low 12 bits. On a deck of 25 cells the entry 0x1019
            // names cell 25 and is reported, while 0x3019 is not looked at.
            if (entry < 0x3000 && (entry & 0xFFF) >= static_cast<std::uint32_t>(m_cells))
                Problem(m_deck, "a visible cell the deck does not have,", entry & 0xFFF, lines);
        }
        // The raw word is read again because Objects answers the same empty list for a cell
        // without objects and for a list outside the file.
        const std::uint32_t word = U32(static_cast<std::uint64_t>(Table(kContentTable)) +
                                       4ull * static_cast<unsigned>(cell));
        const DeckList objects = Objects(cell);
        if (word >= 0x10000 && objects.at == 0)
            Problem(m_deck, "an object list outside the file, cell", cell, lines);
        for (std::uint32_t i = 0; i < objects.count; ++i) {
            const auto head = static_cast<std::int16_t>(U16(objects.at + kDeckObjectSize * i));
            // The model number is the top 6 bits of a signed word: 0x6000 gives 24, the first
            // number past the table.
            const std::int32_t m = head >> 10;
            if (m >= kSceneryModelCount)
                Problem(m_deck, "a scenery model outside the table, model", m, lines);
        }
    }
    const std::int64_t models = Table(kModelTable);
    if (models >= 0) {
        const std::uint32_t k = U32(static_cast<std::uint64_t>(models));
        // The count's word and the k - 1 model words after it, then the doors: a count past
        // the words the file holds is one problem, not one for each model it names.
        const std::uint64_t held = (m_size - static_cast<std::uint64_t>(models)) / 4;
        if (k > held) {
            Problem(m_deck, "a model count past the end of the file, count", k, lines);
            return lines;
        }
        // Written as i + 1 < k because k may be 0, and k - 1 would then wrap to a huge unsigned
        // number.
        for (std::uint32_t i = 0; i + 1 < k; ++i)
            if (ModelWords(static_cast<std::int32_t>(i)) < 0)
                Problem(m_deck, "a model outside the file, model", i, lines);
        const DeckList doors = Doors();
        if (doors.at == 0) Problem(m_deck, "a door table outside the file, models", k, lines);
        for (std::uint32_t d = 0; d < doors.count; ++d) {
            const std::uint64_t at = doors.at + kDeckDoorSize * d;
            // Bytes 0 and 2 are the door's own cell and the cell it leads into; both must exist on
            // the deck.
            if (U8(at) >= m_cells || U8(at + 2) >= m_cells)
                Problem(m_deck, "a door in a cell the deck does not have, door", d, lines);
        }
    }
    return lines;
}
