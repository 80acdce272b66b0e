// PHRASES.DAT and SCRIPT.DAT through the expander: the input's parts are PHRASES.DAT, SCRIPT.DAT
// and the reply lists (a missing part leaves the demo's). On a new game on the demo set, each
// template of either file, walked from its start by the templates' lengths, is read through the
// read ring and expanded for one of a table of sentences (people, item kinds, Locations and words
// that name none); the crew's reply to each sentence is chosen from the reply lists, read and
// expanded; and the game is ticked for two game seconds while the crew talk with the same files.
#include <cstdint>
#include <vector>

#include "crew/character.h"
#include "crew/conversation_block.h"
#include "crew/reply_lists.h"
#include "crew/reply_text.h"
#include "demo_game.h"

namespace {

constexpr std::uint16_t Kind(std::uint16_t k) {
    return static_cast<std::uint16_t>(0x4000 | k);
}
constexpr std::uint16_t Place(std::uint16_t l) {
    return static_cast<std::uint16_t>(0x8000 | l);
}

// {class, verb, speaker, listener, objects, script line, tone, grade}
const Sentence kSentences[] = {
    {1, 26, 3, 0, {14, Place(181), 3, 0, 0}, 0, 0, 7},
    {0, 4, 0, 3, {4, Kind(158), 0, 1, 2}, 0, 2, 3},
    {2, 41, 14, 4, {Kind(212), Place(176), 2, 5, 6}, 1, 4, 0},
    {3, 31, 4, 0, {0xFFFF, 0x3FFF, 0xC005, 63, 64}, 0, 1, 1},
    {1, 27, 1, 0, {Place(0), Place(300), 12, Kind(4000), 2}, 1, 3, 6},
};
constexpr std::int32_t kTemplatesRead = 40;

// Reads the entry's text through the ring and expands it for the sentence.
void Expand(std::uint16_t entry, const Sentence& sentence) {
    if (entry == kNoTextRead) return;
    for (std::int32_t step = 0; step < 4 && TextReadState(entry) != TextRead::kRead; ++step)
        StepTextReads();
    char line[kReplyTextBytes];
    if (TextReadState(entry) == TextRead::kRead) BuildReplyText(sentence, line, sizeof line);
    ReleaseTextRead();
}

// Each template of the file from its start, as long as the lengths lead on.
void ExpandFile(const kalv::testkit::Bytes& file, std::uint8_t source) {
    std::uint32_t at = 0;
    for (std::int32_t n = 0; n < kTemplatesRead && at + 2 <= file.size(); ++n) {
        Expand(QueueTextRead(static_cast<std::int32_t>(at), source),
               kSentences[n % std::size(kSentences)]);
        const auto length = static_cast<std::int16_t>(file[at] | file[at + 1] << 8);
        at += static_cast<std::uint32_t>(length > 2 ? length : 2);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<kalv::testkit::Bytes> parts = kalv::fuzz::SplitParts(data, size);
    std::map<ResourceId, kalv::testkit::Bytes> replaced;
    const ResourceId ids[] = {ResourceIdList[kPhraseFile], ResourceIdList[kScriptTextFile],
                              kReplyListResource};
    kalv::testkit::Bytes files[2];
    for (std::size_t i = 0; i < std::size(ids); ++i) {
        const bool given = i < parts.size() && !parts[i].empty();
        if (given) replaced[ids[i]] = parts[i];
        if (i < 2) files[i] = given ? parts[i] : kalv::fuzz::DemoResource(ids[i]);
    }
    kalv::fuzz::DemoGame game(replaced);
    if (!game.Started()) return 0;
    // The ring starts empty, whatever the story's start queued.
    ReleaseReplyReads();
    InitReplyReads();
    ExpandFile(files[0], TextReadSource::kTemplate);
    ExpandFile(files[1], TextReadSource::kScriptLine);
    for (const Sentence& sentence : kSentences)
        Expand(QueueReply(g_CrewState.characters[sentence.speaker], sentence), sentence);
    ReleaseReplyReads();
    InitReplyReads();
    game.Tick(60);
    return 0;
}
