// What the walker's files share among themselves: the walker's stop, the locked-Location
// boundary test, the cell changes of a shown figure and the figure's attach and steering step.
#pragma once

#include <cstdint>

struct Character;

// A segment's progress runs to this (1.14).
constexpr std::int32_t kSegmentEnd = 16384;
// The station's computer and the guide have fixed places at a new game; the computer is picked
// on its deck at its own point.
constexpr std::int32_t kComputerCharacter = 1;
constexpr std::int16_t kComputerAt = 4500;
constexpr std::uint16_t kComputerCell = 53;
constexpr std::uint8_t kComputerDeck = 6;
constexpr std::int32_t kGuideCharacter = 2;

// Stops the walk where the walker stands: the figure stands, walking cleared, and with
// `refused` the refused flag set.
void StopWalk(Character& ch, bool refused);
// Whether a walk from cell a into cell b crosses the edge of a locked Location (never for a
// character that passes locked doors).
bool CrossesLockedBoundary(const Character& ch, std::int32_t a, std::int32_t b);
// The character's position moves to another cell: its figure follows (shown in a visible cell,
// hidden otherwise) and the position's cell changes.
void ChangeWalkerCell(Character& ch, std::int32_t cell);
// The figure of a character on the current deck attached (and shown when its cell is visible)
// or detached.
void AttachWalkerFigure(Character& ch);
void DetachWalkerFigure(Character& ch);
