// The new-game tables of the world: the item kinds with the initial item instances, the
// Locations and the characters, refilled from the game data at every new game, and the game
// clock with the small world state reset.
#pragma once

#include <cstdint>
#include <functional>

#include "core/resource_id.h"

inline constexpr ResourceId kItemTableResource = 0x4B0001;
inline constexpr ResourceId kLocationTableResource = 0x4B0002;
// The records as the game data stores them.
inline constexpr std::uint32_t kItemKindRecordSize = 20;
inline constexpr std::uint32_t kItemInstanceRecordSize = 12;
inline constexpr std::uint32_t kLocationRecordSize = 16;

// Each reads its resource, refills the table and drops the resource again. A resource that is
// missing or too short leaves the table cleared (the names and kind 220 kept) with one line on
// cerr; a record whose numbers cannot be right is cleared with one line on cerr.
void LoadItemKindTable();
void LoadLocationTable();
// The crew's records from the character table, with no script running; a missing or short
// table leaves every character inactive (names kept).
void LoadCharacterTable();
// The game clock at day 0, 0:00:00 with no frames counted, and the small world state a new game
// starts from: no world flag set and no item class known, the script world value 255, no
// station points or story count, no transfer destination, the machines' decay switch off.
void ResetGameClock();

// Hands a binary resource of the game data and its size to `read` while they are held; false
// (with a line on cerr naming the table) when it is missing or holds fewer than `needed` bytes,
// and false without a word when there is no resource manager.
bool ReadGameDataResource(const char* table, ResourceId id, std::uint32_t needed,
                          const std::function<void(const std::uint8_t*, std::uint32_t)>& read);
