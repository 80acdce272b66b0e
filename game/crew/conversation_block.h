// The Sentence record and the 56-byte conversation block each character carries.
#pragma once

#include <cstddef>
#include <cstdint>

// One utterance: class, verb, speaker, listener and up to five object words (22 bytes).
struct Sentence {
    std::uint16_t sentenceClass = 0; // SentenceClass
    std::uint16_t verb = 0;
    std::uint16_t speaker = 0;
    std::uint16_t listener = 0;
    std::uint16_t objects[5] = {};
    std::int16_t scriptLine = 0; // 1 for a line said from the script text file
    std::uint8_t tone = 0;       // the player's expression 0..4
    std::uint8_t grade = 0;      // 0..7, selects among a reply's variants
};
static_assert(sizeof(Sentence) == 22);

namespace SentenceClass {
constexpr std::uint16_t kQuestion = 0;
constexpr std::uint16_t kStatement = 1;
constexpr std::uint16_t kCommand = 2;
constexpr std::uint16_t kGreeting = 3;
constexpr std::uint16_t kParting = 4;
} // namespace SentenceClass

// A character's side of a conversation. It is saved and loaded as these 56 bytes as they lie,
// so every field is an integer at its fixed place.
struct ConversationBlock {
    std::uint8_t inTalk = 0;
    std::uint8_t closing = 0;
    std::uint8_t heard = 0;
    std::uint8_t linePending = 0;
    std::int16_t partner = 0;
    std::uint16_t textRequest = 0xFFFF; // entry of the reply-text read ring, 0xFFFF none
    Sentence sentence;
    std::uint16_t doingKind = 0;
    std::uint16_t secondDoingKind = 0;
    std::uint16_t secondDoingTopic[2] = {};
    std::uint16_t doingTopic[2] = {};
    // Bits 0..14: the clock's unit count at the last line, modulo 32768; bit 15: the partner
    // has remarked once on the player's silence.
    std::uint16_t lastLineClock = 0;
    std::uint8_t groupTalkMark = 0;
    std::uint8_t partNext = 0;
    std::uint8_t scriptLine = 0;
    std::uint8_t turn = 0;
    std::uint8_t speechSlot = 255;
    std::uint8_t spare[3] = {};
    std::uint32_t activityWord = 0;
};
static_assert(sizeof(ConversationBlock) == 56);
static_assert(offsetof(ConversationBlock, sentence) == 8);
static_assert(offsetof(ConversationBlock, doingKind) == 30);
static_assert(offsetof(ConversationBlock, lastLineClock) == 42);
static_assert(offsetof(ConversationBlock, activityWord) == 52);
