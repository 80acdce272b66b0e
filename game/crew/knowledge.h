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

// The answer of a fact query.
struct FactAnswer {
    std::uint16_t subject = 0;
    std::uint16_t object = 0;
    std::uint16_t value = 0;
    std::uint8_t confidence = 0;
    std::uint8_t flag = 0;
};
// Fact types the conversations ask about.
constexpr std::int32_t kFactPersonAt = 26;
// The flag of a fact that tells where something is not.
constexpr std::int32_t kFactNotThere = 1;
// Query switches: derive the fact when not held; ask for a place to walk to.
constexpr std::int32_t kQueryDerive = 1;
constexpr std::int32_t kQueryForWalking = 2;

// Fills the answer; the low byte of the result is 1 when the character knows (or derives) it.
std::int32_t QueryFact(const Character& ch, std::int32_t type, std::int32_t subject,
                       std::int32_t object, FactAnswer& answer, std::int32_t request);
// Sets the topic bit and records it as the character's last topic.
void SetTopicBit(std::int32_t character, std::int32_t topic);
// The topic the speaker tells the listener next, 0xFFFF when none.
std::uint16_t TopicToTell(std::int32_t speaker, std::int32_t listener);
