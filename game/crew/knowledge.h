// What characters know, as the crew step uses it: facts and topics.
#pragma once

#include <cstdint>

struct Character;

constexpr std::uint16_t kNoFact = 0xFFFF;
// The fact that an item kind lies at a place (deck x 256 + cell).
constexpr std::int32_t kFactItemAt = 25;

// Empties the facts and the topics at a new game.
void InitFacts();
// Stores a fact for the character; its index, or 0xFFFF when not stored.
std::uint16_t AddFact(Character& ch, std::int32_t type, std::int32_t subject, std::int32_t a,
                      std::int32_t place, std::int32_t b);
// 1 when the character knows the topic.
std::int32_t TestTopicBit(std::int32_t character, std::int32_t topic);
