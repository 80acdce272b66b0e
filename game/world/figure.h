// The figure of a character: the frames, draw slots and animation state of its body, and its
// four saved bytes.
#pragma once

#include <cstdint>
#include <span>

#include "world/block_fields.h"

struct CoordFrame;

constexpr std::int32_t kFigureLimbs = 15;
constexpr std::int32_t kFigureBlockSize = 80;

// Figure flag bits.
namespace FigureFlag {
constexpr std::uint8_t kShown = 0x1; // limbs attached
constexpr std::uint8_t kMayStep = 0x2;
constexpr std::uint8_t kTurningRight = 0x4;
constexpr std::uint8_t kTurningLeft = 0x8;
constexpr std::uint8_t kLimbModelsLoaded = 0x10;
constexpr std::uint8_t kMayTurn = 0x20;
constexpr std::uint8_t kNoRandomIdles = 0x40;
} // namespace FigureFlag

// Animation groups the crew code asks for.
namespace FigureAnimation {
constexpr std::int32_t kWalk = 0;
constexpr std::int32_t kStand = 2;
constexpr std::int32_t kLying = 5;
} // namespace FigureAnimation

struct Figure {
    CoordFrame* rootFrame = nullptr;
    CoordFrame* limbFrames[kFigureLimbs] = {};
    std::int16_t rootSlot = -1;
    std::int16_t limbGroup = -1; // -1 while not shown
    std::int32_t wantedAnimation = 0;
    std::uint8_t bodyType = 0; // 0 male, 1 female, 2 droid
    std::uint8_t currentSequence = 0;
    std::uint8_t frame = 0;
    std::uint8_t holdCount = 0;
    std::uint8_t flags = 0;
    std::uint8_t costumeRow = 0;
    std::uint8_t oneShot = 255; // 255 none
    std::uint8_t characterIndex = 0;
};

// The figure's fields by their position in the 80-byte block of the game data (the 16 frame
// pointers at 0..63 lie only in memory).
std::span<const BlockField> FigureFields();

// Four bytes: the wanted animation's low byte, the current sequence, the frame, the one-shot.
// Loading sets the hold count to 1, so the figure moves on at its next step.
void SaveFigureState(const Figure& figure);
void LoadFigureState(Figure& figure);
