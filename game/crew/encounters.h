// Meetings between characters: who meets whom as they walk, the start of a talk, the small
// chance tests of the answering code, and the face a character shows.
#pragma once

#include <cstdint>

struct Character;

// Two characters meet within this many units (|dx| + |dy|).
constexpr std::int32_t kEncounterDistance = 1024;
// A met pair may start again once this many clock units passed since the last line.
constexpr std::int32_t kMeetAgainUnits = 6;

// Reaction class of a relation value: 2 below -64, 1 below -20, 0 below 20, 3 below 64, else 4.
std::int32_t ReactionClass(std::int32_t value);
// RandomBelow(100) - b - a' - 25 as a signed 16-bit value, with a' = a + 25 when a > 1.
std::int32_t Chance(std::int32_t a, std::int32_t b);
// 1 when RandomBelow(100) > p.
std::int32_t PercentAbove(std::int32_t p);

// Once per activity step of a walking character: meets the characters on its deck that came
// within reach and may start a conversation with one of them.
void CheckEncounters(Character& ch);
// Starts a conversation between ch and m when they are both free and inclined: 1 started.
std::int32_t TryConversation(Character& ch, Character& m);
// Queues the talk Activities of both and opens the conversation when it may start at once:
// 1 when the Activities were made.
std::int32_t StartTalk(Character& ch, Character& m, std::int32_t immediate, std::int32_t routine);
// Shows the face variant of the character's condition and reaction class (characters 2..63).
void SetFace(const Character& ch, std::int32_t reactionClass);
