// Who is on which deck: one list per deck 0..16 of the characters there, in order of arrival.
#pragma once

#include <cstdint>

struct Character;

constexpr std::int32_t kDeckLists = 17;

struct DeckListEntry {
    std::uint8_t count = 0;
    std::uint8_t characters[64] = {};
};
extern DeckListEntry g_DeckLists[kDeckLists];

void ClearDeckLists();
// Appends the character to the deck's list. A deck outside 0..16, a full list or a character
// already listed changes nothing.
void AddToDeckList(const Character& ch, std::int32_t deck);
// Takes the character's first entry off the deck's list, moving the later ones down; a
// character not listed changes nothing.
void RemoveFromDeckList(const Character& ch, std::int32_t deck);
// The list of the deck, or null for a deck outside 0..16.
const DeckListEntry* DeckListOf(std::int32_t deck);
// How many characters other than `ch` on the deck's list stand in the cell.
std::int32_t CountInCell(const Character& ch, std::int32_t deck, std::int32_t cell);
