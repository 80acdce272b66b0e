// What script expressions ask of the world and the crew: the query functions, the properties
// of characters, the station and items, and the crew fields they read.
#pragma once

#include <cstdint>

struct ScriptInfo;

// Query function `code` (0..26) with its operands at the cursor.
std::uint32_t ScriptQuery(ScriptInfo& context, std::uint8_t code, std::uint32_t& cursor);
// Property p of the value, read from the bytecode after it.
std::uint32_t ReadProperty(std::uint32_t value, ScriptInfo& context, std::uint32_t& cursor);
// The item kind of the active hand-held device, or no item.
std::uint32_t ActiveDeviceKind();

// The crew fields the scripts read and write.
constexpr std::int32_t kPersonalBlockBytes = 108;
// Character c's personal block (108 bytes), or null outside 0..63.
std::uint8_t* PersonalBlock(std::int32_t character);
// The n-th member (0-based) of the group, or -1.
std::int32_t ScriptGroupMember(std::int32_t group, std::int32_t n);
std::int32_t WorkTeamOf(std::int32_t character);
std::int32_t OwnTimeOf(std::int32_t character);
std::int32_t RandomLeisureRoutine();
// The character's current figure sequence, 2 while its figure is not shown.
std::int32_t FigureSequenceOf(std::int32_t character);
// The second doing kind and, when it is not 0, its two topic words; the doing kind.
void SetSecondDoing(std::int32_t character, std::int32_t kind, std::uint16_t first,
                    std::uint16_t second);
std::int32_t DoingKindOf(std::int32_t character);
// The n-th character listed on the deck (-1 none).
std::int32_t CharacterOnDeck(std::int32_t deck, std::int32_t n);
// Effects 1 and 3: every character listed on the current deck meets everyone (all 64 met bits)
// and its last-line clock is stamped; with `finishTalk` its conversation is also finished.
void MeetEveryoneOnDeck(bool finishTalk);
// The character's part-next byte of its conversation block.
void SetPartNext(std::int32_t character, std::uint8_t value);
// Turns a crew member to face the point; halts it first when asked.
void FaceCharacterTo(std::int32_t character, std::int32_t x, std::int32_t y, bool halt);
// The figure record's animation, and bit 6 of its flags.
void SetFigureAnimation(std::int32_t character, std::int32_t animation);
void SetFigureFlag6(std::int32_t character);
// Sets the character's face class.
void SetFace(std::int32_t character, std::int32_t faceClass);
