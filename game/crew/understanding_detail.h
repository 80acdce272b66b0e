// Helpers that the hearing of statements and questions shares with the hearing of commands.
#pragma once

#include <cstdint>

struct Character;
struct Sentence;

// A grade kept within 0..7.
std::uint8_t ClampGrade(std::int32_t value);
// Makes the hearer's Sentence its answer: a statement with the verb and grade to its partner.
Sentence& AnswerLine(Character& ch, std::int32_t verb, std::int32_t grade);
// Whether an object word names something that exists: a character 0..63 (no kind bits), an item
// kind, a Location or an item instance of the tables.
bool KnownCharacter(std::int32_t ref);
bool KnownKind(std::int32_t ref);
bool KnownLocation(std::int32_t ref);
bool KnownInstance(std::int32_t ref);
// The hearer's relation to its partner less the respect setting, as a signed byte.
std::int32_t RelationQ(const Character& ch);
