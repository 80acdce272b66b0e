// The option store: parsing, item matching across records, removal, the default option file.
#include "core/options.h"

#include <cstring>
#include <limits>
#include <string>

#include "core/string_functions.h"
#include "plat/crt.h"

namespace {

// Keeps options as short texts in one list sorted by key and answers each query by scanning that
// list again. User options come in through Add, application defaults through AddDefault, and both
// take their record from NewRecord. A query or a removal by name sends each record through
// FindItems, which picks the items to look at, then through IsValueItem or SwitchItem. Since a
// later match replaces an earlier one, list order decides which option wins. The flag and pointer
// calls skip the item logic and compare whole texts.
bool IsSpace(char c) {
    // A carriage return counts as white space, so option files with CRLF line ends parse.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

void CopyCut(char* out, std::size_t outSize, const char* text, std::size_t length) {
    if (outSize == 0) return;
    if (length > outSize - 1) length = outSize - 1;
    std::memcpy(out, text, length);
    out[length] = 0;
}

// The leading decimal number of a value, with an optional sign; none gives 0. Values beyond
// 32 bits saturate.
std::int64_t ReadNumber(const char* value) {
    bool negative = false;
    if (*value == '-' || *value == '+') negative = *value++ == '-';
    std::int64_t n = 0;
    while (*value >= '0' && *value <= '9') {
        // Once n reaches 2^33 it is beyond 32 bits with either sign and stops growing, so the
        // largest result is about 8.6e10 and a long run of digits can't overflow 64 bits. The
        // remaining digits are still skipped.
        if (n < (std::int64_t{1} << 33)) n = n * 10 + (*value - '0');
        ++value;
    }
    return negative ? -n : n;
}

// Where the items of a record start that a query looks at. A query without a group looks
// only at the first item of a record that holds a colon; a grouped query looks at every
// item after the colon of a record whose group head matches.
struct ItemWalk {
    const char* begin = nullptr;
    bool firstOnly = false;
};

// Chooses where the scan starts. Without a group, "vol=3,bal=1" is walked item by item, but in
// "path=c:/x,bal=1" the colon limits the walk to the path item, so bal isn't found there. For the
// group snd, "+snd:vol=3" is entered at "vol=3", and a record without a colon is refused.
bool FindItems(const char* text, const char* group, ItemWalk& walk) {
    const char* colon = std::strchr(text, ':');
    if (group == nullptr) {
        walk.begin = text;
        walk.firstOnly = colon != nullptr;
        return true;
    }
    if (colon == nullptr) return false;
    const char* head = text;
    if (*head == '+' || *head == '-') ++head;
    // A record group that is a prefix of the queried group matches.
    if (CompareNoCaseN(head, group, static_cast<std::int32_t>(colon - head)) != 0) return false;
    walk.begin = colon + 1;
    walk.firstOnly = false;
    return true;
}

const char* ItemEnd(const char* item) {
    const char* comma = std::strchr(item, ',');
    return comma ? comma : item + std::strlen(item);
}

// The "=" right after the name keeps it from matching a longer one: vol fits "VOL=3" but not
// "volume=3". item[n] is read after n characters have matched, so the read stays inside the text.
bool IsValueItem(const char* item, const char* name, std::size_t n) {
    return CompareNoCaseN(item, name, static_cast<std::int32_t>(n)) == 0 && item[n] == '=';
}

// Answers -1 (no match), 0 (minus) or 1 (plus).
int SwitchItem(const char* item, const char* name, std::size_t n) {
    if (item[0] != '+' && item[0] != '-') return -1;
    if (CompareNoCaseN(item + 1, name, static_cast<std::int32_t>(n)) != 0) return -1;
    const char after = item[n + 1];
    // Accepting ":" lets an ungrouped query for snd match the head of "+snd:vol=3", while "+sndfx"
    // is refused.
    if (after != 0 && after != ',' && after != ':') return -1;
    return item[0] == '+' ? 1 : 0;
}

// Visits the items of one record for a query; the visitor answers true to stop.
template <typename Visit>
void ForEachItem(const char* text, const char* group, Visit visit) {
    ItemWalk walk;
    if (!FindItems(text, group, walk)) return;
    const char* item = walk.begin;
    for (;;) {
        const char* end = ItemEnd(item);
        if (visit(item, end)) return;
        if (walk.firstOnly || *end == 0) return;
        item = end + 1;
    }
}

// The value text of the last record matching a value query, or null.
const char* FindValue(const CList& list, const char* group, const char* name) {
    const std::size_t n = std::strlen(name);
    const char* found = nullptr;
    for (CListNode* node = list.head; node; node = node->next) {
        const char* text = static_cast<COptionRecord*>(node)->text;
        // The shortest text that can match is the name, "=" and one character, so "vol=" alone is
        // skipped.
        if (std::strlen(text) < n + 2) continue;
        ForEachItem(text, group, [&](const char* item, const char*) {
            if (!IsValueItem(item, name, n)) return false;
            // Points into the record's own text, so it holds as long as that text is unchanged.
            // Within a record the first match counts; the outer loop lets a later record replace
            // it.
            found = item + n + 1;
            return true;
        });
    }
    return found;
}

// Unlike FindValue, the visitor doesn't stop at a match, so the last switch counts within a record
// too: "+full,-full" gives 0. The answer is -1 when nothing matches.
int FindSwitch(const CList& list, const char* group, const char* name) {
    const std::size_t n = std::strlen(name);
    int found = -1;
    for (CListNode* node = list.head; node; node = node->next) {
        const char* text = static_cast<COptionRecord*>(node)->text;
        if (std::strlen(text) < n + 1) continue;
        ForEachItem(text, group, [&](const char* item, const char*) {
            const int s = SwitchItem(item, name, n);
            if (s >= 0) found = s;
            return false;
        });
    }
    return found;
}

// Clamps a found number to 32 bits: "3000000000" gives 2147483647. A value without leading digits,
// such as "abc", still counts as found and gives 0; a null value means no record matched.
int IntQuery(const char* value, std::int32_t& out) {
    if (value == nullptr) return 0;
    const std::int64_t n = ReadNumber(value);
    if (n > std::numeric_limits<std::int32_t>::max()) {
        out = std::numeric_limits<std::int32_t>::max();
    } else if (n < std::numeric_limits<std::int32_t>::min()) {
        out = std::numeric_limits<std::int32_t>::min();
    } else {
        out = static_cast<std::int32_t>(n);
    }
    return 1;
}

int StringQuery(const char* value, char* out, std::size_t outSize) {
    if (value == nullptr) return 0;
    CopyCut(out, outSize, value, static_cast<std::size_t>(ItemEnd(value) - value));
    return 1;
}

} // namespace

// ---- filling ------------------------------------------------------------------------------

COptionRecord* COptionStore::NewRecord(const char* text) {
    COptionRecord* record;
    if (m_nextFree < kPoolSize) {
        // Slots are handed out in order and m_nextFree never goes back, so removing a record
        // doesn't free its slot for reuse.
        record = &m_pool[m_nextFree++];
    } else {
        // The pool is used up: the store grows rather than writing past it.
        m_extra.push_back(std::make_unique<COptionRecord>());
        // The vector holds pointers, so its growth doesn't move the records that the list links
        // to.
        record = m_extra.back().get();
    }
    CopyCut(record->text, COptionRecord::kTextSize, text ? text : "", text ? std::strlen(text) : 0);
    record->flag = 1;
    return record;
}

COptionRecord* COptionStore::Add(const char* text, std::int32_t key) {
    COptionRecord* record = NewRecord(text);
    record->sortKey = key;
    m_list.InsertSorted(record);
    return record;
}

// Inserts behind the last record with a smaller key, passing a null predecessor when there is
// none. With keys 10, 128, 128 in the list, a default of key 128 goes right after the 10. Among
// defaults of one key the newest comes first, so the one added earliest wins a query for the same
// name.
COptionRecord* COptionStore::AddDefault(const char* text, std::int32_t key) {
    COptionRecord* record = NewRecord(text);
    record->sortKey = key;
    CListNode* after = nullptr;
    for (CListNode* node = m_list.head; node; node = node->next) {
        if (static_cast<COptionRecord*>(node)->sortKey >= key) break;
        after = node;
    }
    m_list.InsertAfter(record, after);
    return record;
}

// Works in one pass: characters are folded as they are passed, white space is overwritten with
// terminators, and Add copies each finished token. With key base 128, "/Vol=3 /+Full" stores
// "vol=3" under 128 and "+full" under 129.
void COptionStore::Parse(char* text, std::int32_t keyBase) {
    if (text == nullptr) return;
    char* p = text;
    while (*p && IsSpace(*p)) ++p;
    char* tokenStart = p;
    std::int32_t index = 0;
    for (;;) {
        const char c = *p;
        if (c == 0 || IsSpace(c)) {
            char* end = p;
            while (*p && IsSpace(*p)) *p++ = 0;
            if (end > tokenStart) {
                // The first character of a token is dropped whatever it is (by convention a
                // slash).
                Add(tokenStart + 1, keyBase + index);
                ++index;
            }
            if (*p == 0) break;
            tokenStart = p;
            continue;
        }
        *p = static_cast<char>(g_LowerCaseTable[static_cast<unsigned char>(c)]);
        ++p;
    }
}

void COptionStore::AddArgs(std::int32_t count, const char* const* arguments, std::int32_t keyBase) {
    for (std::int32_t i = 0; i < count; ++i) {
        const char* argument = arguments[i];
        if (argument == nullptr) continue;
        // An empty argument has no first character to drop, and stepping over its terminator would
        // read past the text, so it is stored as an empty record. A skipped null argument still
        // uses up its key.
        Add(*argument ? argument + 1 : argument, keyBase + i);
    }
}

COptionRecord* COptionStore::AddValue(const char* name, const char* value, std::int32_t key) {
    std::string text = std::string(name) + "=" + value;
    return AddDefault(text.c_str(), key);
}

COptionRecord* COptionStore::AddInt(const char* name, std::uint32_t number, std::int32_t key) {
    return AddValue(name, std::to_string(number).c_str(), key);
}

COptionRecord* COptionStore::AddSwitch(const char* name, std::int32_t on, std::int32_t key) {
    std::string text = std::string(on == 1 ? "+" : "-") + name;
    return AddDefault(text.c_str(), key);
}

COptionRecord* COptionStore::AddGroupInt(const char* group, const char* name, std::uint32_t number,
                                         std::int32_t key) {
    return AddGroupValue(group, name, std::to_string(number).c_str(), key);
}

COptionRecord* COptionStore::AddGroupValue(const char* group, const char* name, const char* value,
                                           std::int32_t key) {
    std::string text = std::string(group) + ":" + name + "=" + value;
    return AddDefault(text.c_str(), key);
}

COptionRecord* COptionStore::AddGroupSwitch(const char* group, const char* name, std::int32_t on,
                                            std::int32_t key) {
    std::string text = std::string(group) + ":" + (on == 1 ? "+" : "-") + name;
    return AddDefault(text.c_str(), key);
}

// ---- queries ------------------------------------------------------------------------------

int COptionStore::GetInt(const char* name, std::int32_t& out) const {
    return IntQuery(FindValue(m_list, nullptr, name), out);
}

int COptionStore::GetInt(const char* name, std::uint32_t& out) const {
    // Runs the signed query on a copy and converts back, so a stored -1 comes out as 4294967295.
    std::int32_t value = static_cast<std::int32_t>(out);
    const int found = GetInt(name, value);
    if (found) out = static_cast<std::uint32_t>(value);
    return found;
}

int COptionStore::GetString(const char* name, char* out, std::size_t outSize) const {
    return StringQuery(FindValue(m_list, nullptr, name), out, outSize);
}

int COptionStore::GetSwitch(const char* name, std::int32_t& out) const {
    const int s = FindSwitch(m_list, nullptr, name);
    if (s < 0) return 0;
    out = s;
    return 1;
}

int COptionStore::GetGroupInt(const char* group, const char* name, std::int32_t& out) const {
    return IntQuery(FindValue(m_list, group, name), out);
}

int COptionStore::GetGroupString(const char* group, const char* name, char* out,
                                 std::size_t outSize) const {
    return StringQuery(FindValue(m_list, group, name), out, outSize);
}

int COptionStore::GetGroupSwitch(const char* group, const char* name, std::int32_t& out) const {
    const int s = FindSwitch(m_list, group, name);
    if (s < 0) return 0;
    out = s;
    return 1;
}

// ---- whole-text records -------------------------------------------------------------------

COptionRecord* COptionStore::Find(const char* text) const {
    for (CListNode* node = m_list.head; node; node = node->next) {
        auto* record = static_cast<COptionRecord*>(node);
        // The first equal record is taken, unlike in the name queries, so with duplicates the flag
        // and pointer calls work on the one nearest the head.
        if (CompareNoCase(record->text, text) == 0) return record;
    }
    return nullptr;
}

void COptionStore::SetFlag(const char* text, std::int32_t value) {
    COptionRecord* record = Find(text);
    if (record == nullptr) record = Add(text, 128);
    record->flag = value;
}

// The first toggle of an unknown text leaves its flag at 1, the value NewRecord sets; on a known
// record a non-zero flag goes to 0.
void COptionStore::ToggleFlag(const char* text) {
    COptionRecord* record = Find(text);
    if (record == nullptr) {
        Add(text, 128);
        return;
    }
    record->flag = record->flag ? 0 : 1;
}

std::int32_t COptionStore::GetFlag(const char* text) const {
    const COptionRecord* record = Find(text);
    return record ? record->flag : 0;
}

void COptionStore::SetPointer(const char* text, void* pointer) {
    COptionRecord* record = Find(text);
    if (record == nullptr) record = Add(text, 128);
    record->pointerValue = pointer;
}

int COptionStore::GetPointer(const char* text, void*& out) const {
    const COptionRecord* record = Find(text);
    if (record == nullptr) return 0;
    out = record->pointerValue;
    return 1;
}

// ---- removal ------------------------------------------------------------------------------

void COptionStore::Remove(COptionRecord* record) { m_list.Remove(record); }

void COptionStore::RemoveText(const char* text) {
    if (COptionRecord* record = Find(text)) Remove(record);
}

// Edits the stored texts in place with the same matching the queries use. It goes through the
// whole list, because with just the last match gone an earlier record would take over. Emptied
// records are unlinked after the walk, which keeps node->next usable during it.
int COptionStore::Remove(const char* group, const char* name, bool isSwitch) {
    const std::size_t n = std::strlen(name);
    int removed = 0;
    for (CListNode* node = m_list.head; node; node = node->next) {
        char* text = static_cast<COptionRecord*>(node)->text;
        if (std::strlen(text) < (isSwitch ? n + 1 : n + 2)) continue;
        ItemWalk walk;
        if (!FindItems(text, group, walk)) continue;
        char* item = text + (walk.begin - text);
        for (;;) {
            char* end = text + (ItemEnd(item) - text);
            const bool match = isSwitch ? SwitchItem(item, name, n) >= 0 : IsValueItem(item, name, n);
            if (match) {
                removed = 1;
                if (walk.firstOnly) {
                    // The record holds a colon and was searched without a group, so all of it
                    // goes: removing path from "path=c:/x,bal=1" takes bal with it.
                    text[0] = 0;
                } else {
                    // The text before the item, then the text after the item's comma.
                    const char* rest = *end == ',' ? end + 1 : end;
                    // Moves the tail down over the item, terminator included; the two ranges can
                    // overlap, hence memmove. Taking b out of "a=1,b=2,c=3" leaves "a=1,c=3".
                    std::memmove(item, rest, std::strlen(rest) + 1);
                }
                break;
            }
            if (walk.firstOnly || *end == 0) break;
            item = end + 1;
        }
    }
    DropEmptyRecords();
    return removed;
}

void COptionStore::DropEmptyRecords() {
    CListNode* node = m_list.head;
    while (node) {
        CListNode* following = node->next;
        if (static_cast<COptionRecord*>(node)->text[0] == 0) m_list.Remove(node);
        node = following;
    }
}

int COptionStore::RemoveSwitch(const char* name) { return Remove(nullptr, name, true); }
int COptionStore::RemoveValue(const char* name) { return Remove(nullptr, name, false); }
int COptionStore::RemoveGroupValue(const char* group, const char* name) {
    return Remove(group, name, false);
}
int COptionStore::RemoveGroupSwitch(const char* group, const char* name) {
    return Remove(group, name, true);
}

// ---- the default option file --------------------------------------------------------------

void ReadDefaultOptionFile(COptionStore& store, const char* fileName) {
    plat::CrtFile* file = plat::fopen(fileName, "rb");
    if (file == nullptr) return;
    char chunk[1024];
    std::string line;
    bool more = true;
    while (more) {
        line.clear();
        // A line is read whole, however long, so that no option is split between pieces.
        for (;;) {
            if (plat::fgets(chunk, sizeof chunk, file) == nullptr) {
                // The end of the file also ends a last line that has no line feed; what was
                // gathered is still parsed.
                more = false;
                break;
            }
            line += chunk;
            if (!line.empty() && line.back() == '\n') break;
        }
        if (line.empty()) continue;
        for (char& c : line) {
            if (c == '\n') c = ' ';
        }
        if (line[0] == '#') continue;
        // Keys start again at 128 for each line, so a token's place in its line ranks before the
        // order of the lines. With "/full /vol=1" followed by "/vol=2", vol=1 has key 129 and
        // vol=2 has 128, and a query gives 1.
        store.Parse(line.data(), 128);
    }
    plat::fclose(file);
}
