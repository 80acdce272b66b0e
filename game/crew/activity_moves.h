// The moves the Activity handlers share (walking with the crowd limits) and the handlers of each
// type, which the handler tables gather.
#pragma once

#include <cstdint>

#include "crew/activities.h"

struct Character;

// Doing kinds the handlers set.
namespace DoingKind {
constexpr std::uint16_t kLookForKind = 0;
constexpr std::uint16_t kLookForPerson = 1;
constexpr std::uint16_t kGoToPlace = 4;
constexpr std::uint16_t kFetch = 8;
constexpr std::uint16_t kGoToMachine = 10;
constexpr std::uint16_t kWorkMachine = 11;
constexpr std::uint16_t kRepair = 12;
constexpr std::uint16_t kPose = 13;
constexpr std::uint16_t kAsk = 14;
constexpr std::uint16_t kNothing = 15;
} // namespace DoingKind

// Each activity step of a character counts this many frames off its countdowns.
constexpr std::int32_t kActivityStepFrames = 8;

// The object reference kind bits of an item kind and a Location.
constexpr std::uint16_t kRefItemKind = 0x4000;
constexpr std::uint16_t kRefLocation = 0x8000;

// The figure sequence of standing.
constexpr std::int32_t kSequenceStand = 2;

// Gives up: the Activity ends at its next step. Answers 0.
std::int32_t GiveUp(Activity& record);
// The cell code (deck << 8 | cell) of a Location.
std::int32_t LocationCellCode(std::int32_t location);
// Whether the character's figure is shown and plays something else than standing.
bool FigureBusy(const Character& ch);

// 1 while the actor still walks, or once it gave up under the crowd limits (state 33).
std::int32_t WalkCheck(Activity& record);

// The handlers of each type (the tables gather them).
std::int32_t StartGoTo(Activity& record);
std::int32_t StepGoTo(Activity& record);
std::int32_t StartGoToPlace(Activity& record);
std::int32_t StepGoToPlace(Activity& record);
std::int32_t StartPose(Activity& record);
std::int32_t StepPose(Activity& record);
std::int32_t StartWorkMachine(Activity& record);
std::int32_t StepWorkMachine(Activity& record);
