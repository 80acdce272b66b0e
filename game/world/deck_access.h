// What the position tests read of the loaded deck: whether a deck is the one in memory, its
// cells' room edges and their content lists.
#pragma once

#include <cstdint>

// Each answers for the deck in memory only. The counts are 0 and the neighbour -1 for a cell
// the deck does not have, or when no deck is loaded.
//   - the cell's room edges: `CellEdgeCount`, and edge i's neighbour cell (negative: a wall);
//   - the cell's content list: `CellContentCount`, and entry i (top 4 bits a kind, low 12 a
//     number).
bool IsLoadedDeck(std::int32_t deck);
std::int32_t LoadedDeckCellCount();
std::int32_t CellEdgeCount(std::int32_t cell);
std::int32_t CellEdgeNeighbour(std::int32_t cell, std::int32_t edge);
std::int32_t CellContentCount(std::int32_t cell);
std::uint16_t CellContentEntry(std::int32_t cell, std::int32_t entry);

// The number of cells the program gives each deck (0..16); 0 for any other number. The deck
// files do not say it: it is a table of the program.
inline std::int32_t DeckCellCount(std::int32_t deck) {
    constexpr std::int16_t kCells[17] = {2,   66,  59,  25,  147, 122, 123, 152, 139,
                                         152, 189, 177, 150, 116, 78,  121, 122};
    return deck >= 0 && deck < 17 ? kCells[deck] : 0;
}
