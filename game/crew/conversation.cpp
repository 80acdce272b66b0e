// A character's side of a conversation: opening, stepping, taking turns, saying lines and
// closing, and the block's place in the saved game.
#include "crew/conversation.h"

#include "core/output_stream.h"
#include "crew/character.h"
#include "crew/reply_text.h"
#include "world/save_stream.h"

void FillSentence(Sentence& sentence, std::int32_t sentenceClass, std::int32_t verb,
                  std::int32_t speaker, std::int32_t listener, std::int32_t tone,
                  std::int32_t grade) {
    sentence.sentenceClass = static_cast<std::uint16_t>(sentenceClass);
    sentence.verb = static_cast<std::uint16_t>(verb);
    sentence.speaker = static_cast<std::uint16_t>(speaker);
    sentence.listener = static_cast<std::uint16_t>(listener);
    sentence.tone = static_cast<std::uint8_t>(tone);
    sentence.grade = static_cast<std::uint8_t>(grade);
}

Character& BlockOwner(const ConversationBlock& block) {
    for (Character& ch : g_CrewState.characters)
        if (&ch.conversation == &block) return ch;
    return g_CrewState.characters[kPlayerCharacter];
}

void DropPendingLine(ConversationBlock& block) {
    if (block.textRequest != kNoTextRequest) CancelTextRead(block.textRequest);
    if (!block.linePending) return;
    block.linePending = 0;
    block.speechSlot = kNoSpeechSlot;
    block.textRequest = kNoTextRequest;
    if (!block.scriptLine) SaySentence(block);
}

namespace {

// A saved field that names nothing becomes none, with one line on cerr.
template <typename T>
void CheckLoaded(T& field, std::int32_t low, std::int32_t high, T none, const char* what) {
    if (field == none || (field >= low && field <= high)) return;
    if (cerr) *cerr << "Crew: a conversation loads a bad " << what << "; it is none\n";
    field = none;
}

} // namespace

void LoadConversation(ConversationBlock& block) {
    if (block.textRequest != kNoTextRequest) CancelTextRead(block.textRequest);
    ConversationBlock read;
    if (!g_SaveStream.ReadBytes(&read, sizeof read)) return;
    CheckLoaded<std::int16_t>(read.partner, 0, kCharacterCount - 1, -1, "partner");
    CheckLoaded<std::uint16_t>(read.textRequest, 0, 9, kNoTextRequest, "text request");
    CheckLoaded<std::uint8_t>(read.speechSlot, 0, 6, kNoSpeechSlot, "speech slot");
    block = read;
    DropPendingLine(block);
}
