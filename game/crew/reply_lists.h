// The reply lists: which phrase templates each character, character type, group and the crew as
// a whole say for a sentence's class and verb, read from the game data at a new game, and the
// choice and queueing of a line's text.
#pragma once

#include <cstdint>

#include "core/resource_id.h"

struct Character;
struct CrewState;
struct Sentence;

// The reply-list resource: a u16 list count, then per list a u16 entry count and its 6-byte
// entries {u8 class, u8 verb, u32 position in the phrase file}.
inline constexpr ResourceId kReplyListResource = 0x730001;
// The lists in the resource's order: 64 characters, 4 types, 5 groups, the global list and the
// override list.
constexpr std::int32_t kReplyListCount = 75;
constexpr std::int32_t kTypeReplyLists = 64;
constexpr std::int32_t kGroupReplyLists = 68;
constexpr std::int32_t kGlobalReplyList = 73;
constexpr std::int32_t kOverrideReplyList = 74;
// Entries held in all (the rest of a larger resource is dropped with a line on cerr).
constexpr std::int32_t kMaxReplyEntries = 4096;

struct ReplyTemplateEntry {
    std::uint8_t sentenceClass = 0;
    std::uint8_t verb = 0;
    std::int32_t position = -1; // -1 ends the list
};

// A list of templates: its entries, the last followed by one with position -1.
struct ReplyTable {
    const ReplyTemplateEntry* entries = nullptr;
};

// Fills the lists from the resource's bytes; false (every list empty, one line on cerr) when
// they do not hold the lists whole.
bool ReadReplyLists(const std::uint8_t* bytes, std::uint32_t size);
// At a new game: reads the lists from the game data (every list empty without them) and points
// each character, type slot, group and the crew at its own.
void FillReplyTables(CrewState& crew);
// Points each character, type slot, group and the crew at its list as they stand.
void PointReplyTables(CrewState& crew);
// The list `index` (0..74).
const ReplyTable* ReplyList(std::int32_t index);

// The n-th entry of the list matching the sentence's class and verb, n drawn at random; null
// when none matches.
const ReplyTemplateEntry* ChooseReplyTemplate(const ReplyTable* list, const Sentence& sentence);
// ChooseReply, QueueReply and QueueScriptLine are declared with the read ring (reply_text.h).
