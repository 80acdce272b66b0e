// Script events: the tagged values an event carries and the call that hands an event to the
// scripts waiting for it.
#pragma once

#include <cstdint>

struct CrewState;

// What a tagged value names.
namespace TaggedKind {
constexpr std::int32_t kItem = 1; // an item kind or an item instance
constexpr std::int32_t kCharacter = 2;
constexpr std::int32_t kLocation = 3;
} // namespace TaggedKind

struct TaggedValue {
    std::int32_t kind = 0;
    std::int32_t value = 0;
};

// The events the world raises without parameters: the game's start and each game second.
constexpr std::int32_t kEventGameStart = 25;
constexpr std::int32_t kEventSecond = 26;
// A character enters or leaves a Location: the character and the Location.
constexpr std::int32_t kEventEnterLocation = 2;
constexpr std::int32_t kEventLeaveLocation = 7;
// The events of conversations: a line heard, a world object told of, the player's talk opened,
// a line said.
constexpr std::int32_t kEventHear = 3;
constexpr std::int32_t kEventToldObject = 6;
constexpr std::int32_t kEventTalkStart = 10;
constexpr std::int32_t kEventSay = 32;
// An item is used: its kind, the user's Location, the user and the target.
constexpr std::int32_t kEventItemUsed = 24;

// Hands the event with its values to the scripts; answers 1 when a script took it.
std::int32_t FireScriptEvent(CrewState& crew, std::int32_t event, const TaggedValue* values,
                             std::int32_t count);

// Loads the story's scripts at a new game and puts them on their trigger lists.
std::int32_t LoadScriptFile();
// Once a frame: every running script moves on.
void StepScripts();
