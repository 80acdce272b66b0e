// A bounds-checked reader over a deck data file as it lies in its section: the five header
// tables (word offsets from the file start), the cells' edge, content and object lists, the
// deck's model list with its doors, the scenery model table and the point table.
#pragma once

#include <cstdint>

// A run of fixed-size records: where it starts (bytes from the file start) and how many.
struct DeckList {
    std::uint32_t at = 0;
    std::uint32_t count = 0;
};

// Record sizes of the deck file.
constexpr std::uint32_t kDeckEdgeSize = 16;
constexpr std::uint32_t kDeckEdgeNeighbour = 12;
constexpr std::uint32_t kDeckObjectSize = 12;
constexpr std::uint32_t kDeckDoorSize = 20;
constexpr std::int32_t kDeckTableCount = 5;
// Scenery model numbers are 0..23.
constexpr std::int32_t kSceneryModelCount = 24;

class DeckReader {
public:
    // Over `size` bytes of deck `deck`'s file, which the program gives `cells` cells.
    DeckReader(const std::uint8_t* data, std::uint32_t size, std::int32_t deck, std::int32_t cells)
        : m_data(data), m_size(data ? size : 0), m_deck(deck), m_cells(cells) {}

    std::uint32_t Size() const { return m_size; }
    bool Holds(std::uint64_t at, std::uint64_t bytes) const {
        return at <= m_size && bytes <= m_size - at;
    }
    std::uint32_t U32(std::uint64_t at) const;
    std::uint16_t U16(std::uint64_t at) const;
    std::uint8_t U8(std::uint64_t at) const { return Holds(at, 1) ? m_data[at] : 0; }
    const std::uint8_t* Data() const { return m_data; }

    // Table k's byte offset from the file start, or -1 when it lies outside the file.
    std::int64_t Table(std::int32_t k) const;
    // The cell's edge list (16-byte records), content list (16-bit entries) and scenery object
    // list (12-byte records); empty for a cell outside the deck or a list outside the file.
    DeckList Edges(std::int32_t cell) const;
    DeckList Contents(std::int32_t cell) const;
    DeckList Objects(std::int32_t cell) const;
    // The edge's neighbour cell (negative: a wall), the content list's entry i.
    std::int16_t EdgeNeighbour(const DeckList& edges, std::uint32_t i) const;
    std::uint16_t ContentEntry(const DeckList& contents, std::uint32_t i) const;
    // The scene model i's offset in words from the file start, or -1.
    std::int64_t ModelWords(std::int32_t i) const;
    // The doors of the model list.
    DeckList Doors() const;
    // Scenery model m's {first sector, sector count} in the machine pack; false outside the
    // table.
    bool SceneryModel(std::int32_t m, std::int16_t& first, std::int16_t& count) const;
    // The deck's point of the cell from table 4; false when it is not in the file.
    bool CellPoint(std::int32_t cell, std::int16_t& x, std::int16_t& y) const;

    // Writes one line to cerr for each thing of the file that lies outside it or names a cell
    // the deck does not have; answers how many lines it wrote.
    std::int32_t ReportProblems() const;

private:
    DeckList CellList(std::int32_t table, std::int32_t cell, bool objects) const;

    const std::uint8_t* m_data;
    std::uint32_t m_size;
    std::int32_t m_deck;
    std::int32_t m_cells;
};
