// The reads of reply and script text as the crew step drives them, the choice of a line's reply
// template, and the expansion of a read template into the words of a line.
#pragma once

#include <cstdint>

struct Character;
struct Sentence;
struct ReplyTemplateEntry;

// The files the ring reads from.
constexpr std::int32_t kPhraseFile = 92;
constexpr std::int32_t kScriptTextFile = 101;
constexpr std::int32_t kTextReadSlots = 10;
constexpr std::uint16_t kNoTextRead = 0xFFFF;
// The section the reads land in: 4 sectors.
constexpr std::int32_t kTextReadSectors = 4;
constexpr std::int32_t kReplyTextBytes = 1000;

namespace TextReadSource {
constexpr std::uint8_t kTemplate = 0;
constexpr std::uint8_t kScriptLine = 1;
} // namespace TextReadSource

// The read ring's entry states.
namespace TextRead {
constexpr std::int32_t kQueued = 0;
constexpr std::int32_t kReading = 1;
constexpr std::int32_t kRead = 2;
constexpr std::int32_t kCancelledReading = 3;
constexpr std::int32_t kFinished = 4;
} // namespace TextRead

// Empties the read ring and makes its section at a new game.
void InitReplyReads();
// Gives the section back when the world shuts down (before its sections memory goes).
void ReleaseReplyReads();
// Queues the read of the text at byte `position` of the source's file; answers the ring entry,
// or kNoTextRead when ten reads are outstanding already.
std::uint16_t QueueTextRead(std::int32_t position, std::uint8_t source);
// Once a frame: moves the read at the read index on.
void StepTextReads();
// The owner took the text of the entry at the read index: the next read may start.
void ReleaseTextRead();
// The state of a ring entry (finished for an entry out of range).
std::int32_t TextReadState(std::uint16_t entry);
// Cancels an entry: a queued one finishes, one being read is cancelled while reading.
void CancelTextRead(std::uint16_t entry);

// The reply template for the character's line: its own list (the override list instead for a
// crew member while the override is on), its type's, its group's and the global list; null when
// none has one.
const ReplyTemplateEntry* ChooseReply(const Character& ch, const Sentence& sentence);
// Queues the read of the chosen template's text: its ring index, 0xFFFF when no template fits.
std::uint16_t QueueReply(const Character& ch, const Sentence& sentence);
// Queues the read of the line at that byte position of the script text file: its ring index,
// 0xFFFF when none.
std::uint16_t QueueScriptLine(std::int32_t line);

// A line telling where someone is (a statement of verb 26 naming a Location), said near the
// player, is taken up by the crew shown in the player's cell, or within 3000 of it in its
// Location, who hold a fact of that person's whereabouts less sure than the line's grade.
void AdoptToldWhereabouts(const Sentence& sentence);
// Expands the template that was read last for the sentence into `buffer` (at most `size`
// bytes with the terminator), after the bystanders took up what it tells; answers 1 when text
// was produced.
std::int32_t BuildReplyText(const Sentence& sentence, char* buffer, std::int32_t size);
// The expansion proper of one template (its i16 length, then the body), `available` bytes of
// which lie in memory.
std::int32_t ExpandTemplate(const std::uint8_t* text, std::int32_t available,
                            const Sentence& sentence, char* buffer, std::int32_t size);

// The output of the expansion: a buffer with the state its spacing rules keep.
struct ReplyCursor {
    char* buffer = nullptr;
    std::int32_t size = 0; // bytes the buffer holds, the terminator among them
    std::int32_t length = 0;
    bool capitalDue = false;
    bool cut = false; // the text was longer than the buffer
};
// Appends one byte under the spacing and capital rules.
void PutChar(ReplyCursor& cursor, std::uint8_t byte);
// Writes the text and a space.
void PutWord(ReplyCursor& cursor, const char* text);
// Writes `count` bytes of the text and a space.
void PutChars(ReplyCursor& cursor, const char* text, std::int32_t count);
