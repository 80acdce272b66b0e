// Conversations: filling a Sentence, opening, stepping, taking turns in and closing a
// character's side of a talk, saying composed and script lines, a crew member's own lines, and
// preparing the player's sentences before they are said.
#pragma once

#include <cstdint>

struct Character;
struct ConversationBlock;
struct Sentence;

// A talk holds while both sides stand within this distance in one cell.
constexpr std::int32_t kTalkDistance = 1024;
// The player hears and sees a line said within this distance in sight.
constexpr std::int32_t kLineSightDistance = 2048;
// Clock units the player may stay silent before the partner remarks on it.
constexpr std::int32_t kSilenceUnits = 20;
// Bit 15 of the last-line clock: the partner has remarked once on the player's silence.
constexpr std::uint16_t kSilenceRemarked = 0x8000;
constexpr std::uint8_t kNoSpeechSlot = 255;
constexpr std::uint16_t kNoTextRequest = 0xFFFF;

// Verbs the conversation itself says.
namespace TalkVerb {
constexpr std::uint16_t kGreetOrPart = 31;
constexpr std::uint16_t kInsult = 54;
constexpr std::uint16_t kSilenceRemark = 56;
} // namespace TalkVerb

// Writes class, verb, speaker, listener, tone and grade; the object words stay as they are.
void FillSentence(Sentence& sentence, std::int32_t sentenceClass, std::int32_t verb,
                  std::int32_t speaker, std::int32_t listener, std::int32_t tone,
                  std::int32_t grade);
// The character whose block this is.
Character& BlockOwner(const ConversationBlock& block);

// Raises the script event of a line said or heard (speaker, location 0, listener, class and
// verb as words, objects 1 and 2 as topics): 1 when a script took it.
std::int32_t RaiseLineEvent(std::int32_t event, const Sentence& sentence, std::int32_t firstTopic);

// The partner the player turns to, -1 none: the player's first Activity is a talk under way,
// the menus' pointer is not up, and the player has the turn or talks in the menus.
std::int32_t SpeakerToFace();

// 1 when the player cannot start a conversation.
std::int32_t IsPlayerBusy();

// Opens one side of a conversation with `partner`; `turn` 1 for the side that speaks first.
void StartConversation(ConversationBlock& block, std::int32_t partner, std::int32_t turn,
                       std::int32_t ownIndex);
// Asks both sides to end the conversation.
void FinishConversation(ConversationBlock& block);
// Ends the conversation once the partner has no line pending: 1 when it ended.
std::int32_t CheckConversationEnd(ConversationBlock& block);
// Closes this side, and the partner's when it is still in talk.
void EndConversation(ConversationBlock& block);
// One frame of the character's conversation: 1 when it ended.
std::int32_t StepConversation(ConversationBlock& block);
// Shows the block's pending line through to the end of its speech box.
std::int32_t ShowPendingLine(ConversationBlock& block);
// The character's turn: hears the partner's line, answers, or says a line of its own.
void TakeTurn(ConversationBlock& block);
// Says the block's Sentence; always 1.
std::int32_t SaySentence(ConversationBlock& block);
// Says a line of the script text file; its text request or 0xFFFF.
std::uint16_t SayScriptLine(ConversationBlock& block, std::int32_t line);
// Fills the block's Sentence with a crew member's own line: 1 when there was one.
std::int32_t ChooseLine(ConversationBlock& block, std::int32_t opening);
// 1 when this side or the partner's has a speech slot open.
std::int32_t HasOpenSpeech(const ConversationBlock& block);
// Drops the pending line of every character with a figure in view.
void ResetConversationLines();
// Cancels the line's text request; a pending line is said again unless it was a script line.
void DropPendingLine(ConversationBlock& block);
// Reads the block's 56 bytes from the save stream, checked, and drops the pending line.
void LoadConversation(ConversationBlock& block);

// Prepares the player's sentence before it is said: item instances become their kinds, and a
// statement gets its truth grade. `mode` is the menus' mode (6: the listener learns where a
// named instance lies).
void PreparePlayerSentence(std::int32_t speaker, Sentence& sentence, std::int32_t mode);
