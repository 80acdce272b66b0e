// The reply lists read from the game data, their pointers in the crew's records, and the choice
// of a template for a line and the queueing of its read.
#include "crew/reply_lists.h"

#include "core/output_stream.h"
#include "crew/character.h"
#include "crew/crew_globals.h"
#include "crew/reply_text.h"
#include "port/game_random.h"
#include "world/new_game_tables.h"

namespace {

// Turns a packed resource into 75 lists of templates and picks a line's text from them. All
// entries share one array, and each list is a pointer to its first entry there, with a position of
// -1 marking its end. FillReplyTables loads the lists and then hands their addresses to the crew's
// records. Later QueueReply goes through those records by way of ChooseReply, which draws a
// template per list and settles on one, and queues the read of its text.
constexpr std::uint32_t kEntryBytes = 6;

// Every list's entries, each list followed by its end entry.
ReplyTemplateEntry g_entries[kMaxReplyEntries + kReplyListCount];
ReplyTable g_lists[kReplyListCount];

// Low byte first: bytes 0x34, 0x12 give 0x1234. Built bytewise, so the entries need no alignment.
std::uint32_t U16(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8;
}

// Gives each list an end entry of its own, so a scan stops at once instead of meeting a null
// pointer.
void EmptyLists() {
    for (std::int32_t i = 0; i < kReplyListCount; ++i) {
        g_entries[i] = ReplyTemplateEntry();
        g_lists[i].entries = &g_entries[i];
    }
}

} // namespace

bool ReadReplyLists(const std::uint8_t* bytes, std::uint32_t size) {
    EmptyLists();
    const auto refuse = [](const char* why) {
        if (cerr) *cerr << "ReadReplyLists: " << why << "; no line of the crew has words\n";
        // Lists filled before the fault was found are emptied too, so a refusal never leaves a
        // partial set.
        EmptyLists();
        return false;
    };
    if (size < 2 || U16(bytes) != kReplyListCount) return refuse("the list count is wrong");
    std::uint32_t at = 2;
    std::int32_t used = 0;
    bool dropped = false;
    for (std::int32_t list = 0; list < kReplyListCount; ++list) {
        if (size - at < 2) return refuse("the lists end early");
        const std::uint32_t count = U16(bytes + at);
        at += 2;
        // Dividing the bytes left checks the whole list before any entry is read: 20 bytes hold 3
        // entries, so a count of 4 is refused. It also keeps `at` within `size`, so the unsigned
        // subtractions cannot wrap.
        if ((size - at) / kEntryBytes < count) return refuse("the lists end early");
        g_lists[list].entries = &g_entries[used];
        for (std::uint32_t e = 0; e < count; ++e, at += kEntryBytes) {
            if (used == kMaxReplyEntries) {
                dropped = true;
                continue;
            }
            const std::uint8_t* p = bytes + at;
            g_entries[used++] = {p[0], p[1],
                                 static_cast<std::int32_t>(U16(p + 2) | U16(p + 4) << 16)};
        }
        g_entries[used++] = ReplyTemplateEntry();
    }
    if (dropped && cerr)
        *cerr << "ReadReplyLists: more than " << kMaxReplyEntries
              << " templates are listed; the rest are dropped\n";
    return true;
}

void FillReplyTables(CrewState& crew) {
    // The lambda can ignore the result because a refused resource has already left every list
    // empty.
    const bool read = ReadGameDataResource(
        "Reply lists", kReplyListResource, 2,
        [](const std::uint8_t* bytes, std::uint32_t size) { ReadReplyLists(bytes, size); });
    if (!read) EmptyLists();
    PointReplyTables(crew);
}

// The records hold addresses of g_lists elements, which stay put, so a later read shows through
// them without pointing again.
void PointReplyTables(CrewState& crew) {
    for (std::int32_t i = 0; i < kCharacterCount; ++i)
        crew.characters[i].ownReplyTable = &g_lists[i];
    for (std::int32_t t = 0; t < kCharacterTypeCount; ++t)
        crew.typeSlots[t] = &g_lists[kTypeReplyLists + t];
    for (std::int32_t g = 0; g < kGroupCount; ++g)
        crew.groups[g].replyTable = &g_lists[kGroupReplyLists + g];
    crew.globalReplyTable = &g_lists[kGlobalReplyList];
}

const ReplyTable* ReplyList(std::int32_t index) {
    // Covers a call made before any read, when the lists have no entries yet.
    if (g_lists[0].entries == nullptr) EmptyLists();
    return index >= 0 && index < kReplyListCount ? &g_lists[index] : nullptr;
}

const ReplyTemplateEntry* ChooseReplyTemplate(const ReplyTable* list, const Sentence& sentence) {
    if (list == nullptr || list->entries == nullptr) return nullptr;
    const auto matches = [&](const ReplyTemplateEntry& e) {
        return e.sentenceClass == sentence.sentenceClass && e.verb == sentence.verb;
    };
    std::int32_t count = 0;
    for (const ReplyTemplateEntry* e = list->entries; e->position != -1; ++e)
        count += matches(*e);
    if (count == 0) return nullptr;
    // With 3 matches and a draw of 7, n is 7 % 3 + 1 = 2, the second match. As n is no more than
    // count, the loop below needs no end test.
    std::int32_t n = GameRand() % count + 1;
    for (const ReplyTemplateEntry* e = list->entries;; ++e)
        if (matches(*e) && --n == 0) return e;
}

const ReplyTemplateEntry* ChooseReply(const Character& character, const Sentence& sentence) {
    const ReplyTable* own = character.ownReplyTable;
    // The override takes the own list's place, and with it that list's precedence.
    if (character.index != kPlayerCharacter && g_ReplyOverride) own = ReplyList(kOverrideReplyList);
    const ReplyTable* const lists[4] = {
        own, character.typeSlot ? *character.typeSlot : nullptr,
        character.group < kGroupCount ? g_CrewState.groups[character.group].replyTable : nullptr,
        g_CrewState.globalReplyTable};
    const ReplyTemplateEntry* answers[4] = {};
    std::int32_t answered = 0;
    bool ownAnswered = false;
    // Every list with a match uses up a random draw, even once the own list has answered; stopping
    // early would shift the later random numbers.
    for (std::int32_t i = 0; i < 4; ++i) {
        if (const ReplyTemplateEntry* e = ChooseReplyTemplate(lists[i], sentence)) {
            answers[answered++] = e;
            ownAnswered = ownAnswered || i == 0;
        }
    }
    if (answered == 0) return nullptr;
    // The own list's answer is taken whenever it has one.
    if (ownAnswered) return answers[0];
    // Answers are packed without gaps: if only the type and global lists match, a draw of 5 gives
    // index 1, the global one.
    return answers[GameRand() % answered];
}

std::uint16_t QueueReply(const Character& character, const Sentence& sentence) {
    const ReplyTemplateEntry* entry = ChooseReply(character, sentence);
    // kNoTextRead can mean either that no template matched or that the ring was full.
    return entry ? QueueTextRead(entry->position, TextReadSource::kTemplate) : kNoTextRead;
}

std::uint16_t QueueScriptLine(std::int32_t line) {
    return QueueTextRead(line, TextReadSource::kScriptLine);
}
