// The crew simulation's start at a new game and its step once a frame: every frame one
// character perceives and eight characters move their Activities on.
#pragma once

#include <cstdint>

struct Character;
struct CrewState;
struct ScriptTrigger;

constexpr std::int32_t kActivityStepsPerFrame = 8;
// The event a character raises for each character and item it sees.
constexpr std::int32_t kEventSee = 8;
// A character sees within this squared distance (about 4099 units).
constexpr std::int64_t kSightRadiusSquared = 16800000;

// The index of the next character to perceive; not saved.
extern std::int32_t g_FullUpdateCursor;

// New-game set-up of the crew: the groups, pools and counts, the Locations' known categories,
// every character's starting state, the world objects, the item chains and the scripts.
std::int32_t StartCrew(CrewState& crew, std::int32_t count, std::int32_t typeCount);
// One frame of the crew simulation.
std::int32_t StepCrew(CrewState& crew);

// The character's perception: the characters it sees on its deck and the items in its cell.
void FullUpdate(Character& ch);
// 1 when `observer` sees `seen` (same deck list; on the shown deck, a cell the observer's cell
// sees; within the radius and in front).
std::int32_t CanSee(const Character& observer, const Character& seen);
// One activity step of the character.
void ActivityStep(Character& ch);

// Stops the character where it is (its figure stands), or lets it walk on.
void HaltCharacter(Character& ch);
void ResumeCharacter(Character& ch);
// Puts a script at the head of the character's own script list (a character outside 0..63
// takes none).
void AttachCharacterScript(std::int32_t index, ScriptTrigger* script);
