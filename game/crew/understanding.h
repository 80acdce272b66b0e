// What a character makes of a Sentence it hears: answers to questions, the effects of
// statements, commands turned into Activities, greetings and partings returned.
#pragma once

#include <cstdint>

struct Character;
struct Sentence;

// Verbs of the answers a hearer gives.
namespace AnswerVerb {
constexpr std::uint16_t kCharmed = 3;
constexpr std::uint16_t kAcknowledge = 33;
constexpr std::uint16_t kCannotCarry = 57;
constexpr std::uint16_t kPersonHere = 79;
constexpr std::uint16_t kNoted = 85;
constexpr std::uint16_t kLookingForKind = 88;
constexpr std::uint16_t kLookingForPerson = 89;
} // namespace AnswerVerb

// The hearer takes in the line: 1 when it answers with a line (its block's Sentence).
std::int32_t HearSentence(Character& ch, const Sentence& heard);
std::int32_t AnswerQuestion(Character& ch, const Sentence& heard);
std::int32_t UnderstandStatement(Character& ch, const Sentence& heard);
// Turns a command into an Activity when the hearer obeys; object 1 of `command` receives the
// Activity's index (0xFFFF none). `routineFlag` marks a routine script's order.
std::int32_t UnderstandCommand(Character& ch, Sentence& command, std::int32_t routineFlag);
std::int32_t AnswerGreeting(Character& ch);
std::int32_t AnswerParting(Character& ch);
// 1 when the character obeys the speaker's command.
std::int32_t WillObey(const Character& ch, const Character& speaker, const Sentence& command);
