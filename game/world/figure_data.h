// The figures' loaded data as the animation reads it: ANIM.ASC's group and transition entries,
// the sequences of the three body files with their limb blocks, and the base limb models. Every
// offset of the files stays an offset into its section and is resolved at each use; a number
// the tables do not hold answers nothing, with one line on cerr naming the body and number.
#pragma once

#include <cstdint>
#include <optional>

#include "port/fixed_math.h"

// The body table: the three sequence files' numbers after ResetFigureDefaults, each replaced
// by its section (or -1 when it could not load) by LoadFigureSequences.
extern std::int32_t g_FigureBodyTable[3];

// An animation group's entry: its first sequence and the groups it lists.
struct FigureGroupEntry {
    std::uint8_t firstSequence = 0;
    std::int32_t count = 0;
    const std::uint8_t* members = nullptr;
};
// A sequence's transition entry: its group (255 terminal), the two bytes after it (the pair
// count and the first pair's kind; for a terminal entry the sequence that follows) and the
// pairs {kind, target}.
struct FigureTransitionEntry {
    std::uint8_t group = 0;
    std::uint8_t byte1 = 0;
    std::uint8_t byte2 = 0;
    std::int32_t pairCount = 0;
    const std::uint8_t* pairs = nullptr;
};
constexpr std::uint8_t kTerminalGroup = 255;

// Whether ANIM.ASC is in (without it figures stand still), and its section.
bool FigureAnimationLoaded();
std::int32_t FigureAnimationSection();
std::optional<FigureGroupEntry> FindFigureGroup(std::int32_t body, std::int32_t group);
// The entry without a line on cerr (the transition search probes targets).
std::optional<FigureTransitionEntry> PeekFigureTransition(std::int32_t sequence);
std::optional<FigureTransitionEntry> FindFigureTransition(std::int32_t body, std::int32_t sequence);

// Bits of a sequence's flags word.
namespace SequenceFlag {
constexpr std::uint32_t kMayStep = 0x1;
constexpr std::uint32_t kMayTurn = 0x2;
constexpr std::uint32_t kMalePositions = 0x4;
} // namespace SequenceFlag

// A sequence as a body plays it: where its words lie (the file's own, or MALE.SQS's for a
// borrowed one), its frame count, hold and flags.
struct FigureSequence {
    std::int32_t dataBody = 0; // the body whose file holds the frames
    std::uint32_t word = 0;    // the sequence's word offset in that file
    std::int32_t frameCount = 0;
    std::uint8_t hold = 0;
    std::uint32_t flags = 0;
    bool borrowed = false;
};
std::optional<FigureSequence> FindFigureSequence(std::int32_t body, std::int32_t sequence);
// The same lookup, silent: for the pose's MALE.SQS positions and the tests.
std::optional<FigureSequence> PeekFigureSequence(std::int32_t body, std::int32_t sequence);
// Word w (0..19) of a frame of the sequence.
std::uint32_t FigureFrameWord(const FigureSequence& sequence, std::int32_t frame, std::int32_t w);
// The body's limb length by chain x 2 + limb, and its root offset of chain c for borrowed
// sequences (the packed offset times 2).
std::int32_t FigureLimbLength(std::int32_t body, std::int32_t index);
LongVector FigureSharedRootOffset(std::int32_t body, std::int32_t chain);

// The model node of base limb model l, or -1.
std::int32_t BaseLimbModel(std::int32_t limb);

// Frees the figure files' sections and the base limb models, at the world's shutdown.
void FreeFigureData();
