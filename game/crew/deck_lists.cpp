// The per-deck lists of characters.
#include "crew/deck_lists.h"

#include <algorithm>

#include "crew/character.h"

// Keeps a packed list of character indices for each deck. Adding writes at the count and removing
// closes the gap, so the live entries are the first count bytes, in order of arrival. A deck
// outside the table is treated as having no list.
DeckListEntry g_DeckLists[kDeckLists];

void ClearDeckLists() {
    // Resetting the count is enough, since bytes beyond it are not read.
    for (DeckListEntry& list : g_DeckLists)
        list.count = 0;
}

const DeckListEntry* DeckListOf(std::int32_t deck) {
    return deck >= 0 && deck < kDeckLists ? &g_DeckLists[deck] : nullptr;
}

void AddToDeckList(const Character& ch, std::int32_t deck) {
    if (deck < 0 || deck >= kDeckLists) return;
    DeckListEntry& list = g_DeckLists[deck];
    std::uint8_t* end = list.characters + list.count;
    if (list.count >= kCharacterCount || std::find(list.characters, end, ch.index) != end) return;
    list.characters[list.count++] = ch.index;
}

void RemoveFromDeckList(const Character& ch, std::int32_t deck) {
    if (deck < 0 || deck >= kDeckLists) return;
    DeckListEntry& list = g_DeckLists[deck];
    std::uint8_t* end = list.characters + list.count;
    std::uint8_t* at = std::find(list.characters, end, ch.index);
    if (at == end) return;
    // The copy runs towards the front, so the overlap is harmless: taking 7 from 3, 7, 9 leaves 3,
    // 9.
    std::copy(at + 1, end, at);
    --list.count;
}

std::int32_t CountInCell(const Character& ch, std::int32_t deck, std::int32_t cell) {
    const DeckListEntry* list = DeckListOf(deck);
    if (list == nullptr) return 0;
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < list->count; ++i) {
        const Character& other = g_CrewState.characters[list->characters[i]];
        if (&other != &ch && other.position.cell == cell) ++count;
    }
    return count;
}
