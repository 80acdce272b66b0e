// The job output of the station's machines: a machine that goes down puts its job's item on the
// floor of the room where the job is worked, so that the crew's repair work finds it, and takes
// it away again when it comes back up.
#pragma once

#include <cstdint>

// Job j's item is instance 240 + j (job j is machine j + 1); the item table ends at job 120.
constexpr std::int32_t kFirstJobItem = 240;
constexpr std::int32_t kLastItemJob = 120;

// Puts the job's item, when it lies nowhere, on the floor of the job's first place (its room on
// its deck) at the item's stored x and y. A job without a place leaves it away, with a line on
// cerr; a job above 120 has no item.
void PlaceJobItem(std::int32_t job);
// Takes the job's item, wherever it lies or whoever carries it, to nowhere (cell 255 of deck 0)
// at its stored x and y.
void RemoveJobItem(std::int32_t job);
