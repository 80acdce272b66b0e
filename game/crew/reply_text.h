// The reads of reply and script text as the crew step drives them, and the choice of a line's
// reply template.
#pragma once

#include <cstdint>

struct Character;
struct Sentence;
struct ReplyTemplate;

// Empties the read ring at a new game.
void InitReplyReads();
// Once a frame: moves the read in progress on.
void StepTextReads();
// The reply template for the character's line, or null when no table has one.
const ReplyTemplate* ChooseReply(const Character& ch, const Sentence& sentence);
// Queues the read of the chosen template's text: its ring index, 0xFFFF when no template fits.
std::uint16_t QueueReply(const Character& ch, const Sentence& sentence);
// Queues the read of a line of the script text file: its ring index, 0xFFFF when none.
std::uint16_t QueueScriptLine(std::int32_t line);

// The read ring's entry states.
namespace TextRead {
constexpr std::int32_t kQueued = 0;
constexpr std::int32_t kReading = 1;
constexpr std::int32_t kRead = 2;
constexpr std::int32_t kCancelledReading = 3;
constexpr std::int32_t kFinished = 4;
} // namespace TextRead
// The state of a ring entry.
std::int32_t TextReadState(std::uint16_t entry);
// The owner has taken the text: the ring moves on.
void ReleaseTextRead();
// Cancels an entry: a queued one finishes, one being read is cancelled while reading.
void CancelTextRead(std::uint16_t entry);
// Expands the template read for the Sentence into the buffer: 1 when text was produced.
std::int32_t BuildReplyText(const Sentence& sentence, char* buffer, std::int32_t size);
