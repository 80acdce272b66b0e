// The free-block index: (size, place) keys in size classes, each sorted from the largest.
#include "core/free_block_index.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace {

// Grows the array to room items; false (and the array as it was) when memory is short.
template <typename T> bool GrowTo(T*& items, std::uint32_t room) {
    auto* grown = static_cast<T*>(std::realloc(items, sizeof(T) * room));
    if (grown == nullptr) return false;
    items = grown;
    return true;
}

} // namespace

CFreeBlockIndex::~CFreeBlockIndex() {
    if (m_table) {
        for (Class& c : m_table->classes)
            std::free(c.entries);
        std::free(m_table);
    }
    std::free(m_keyOf);
    std::free(m_in);
}

std::uint32_t CFreeBlockIndex::ClassOf(std::uint32_t size) {
    if (size < 256) return size >> 4;
    // The power of two (8 to 31) and the next four bits below it.
    const auto power = static_cast<std::uint32_t>(std::bit_width(size)) - 1;
    return 16 + (power - 8) * 16 + ((size >> (power - 4)) & 15);
}

std::uint32_t CFreeBlockIndex::Find(const Class& c, std::uint64_t key) {
    // Halving without a branch on the comparison, which no predictor can guess.
    if (c.count == 0 || c.entries[0].key <= key) return 0;
    const Entry* base = c.entries;
    std::uint32_t n = c.count;
    while (n > 1) {
        const std::uint32_t half = n / 2;
        base = base[half].key > key ? base + half : base;
        n -= half;
    }
    return static_cast<std::uint32_t>(base - c.entries) + (base->key > key ? 1 : 0);
}

[[gnu::always_inline]] inline std::uint32_t CFreeBlockIndex::NextFilled(std::uint32_t after) const {
    std::uint32_t at = after + 1;
    while (at < kClasses) {
        const std::uint64_t bits = m_table->filled[at / 64] >> (at % 64);
        if (bits) return at + static_cast<std::uint32_t>(std::countr_zero(bits));
        at = (at / 64 + 1) * 64;
    }
    return kClasses;
}

bool CFreeBlockIndex::Locate(std::uint32_t index, std::uint32_t& which, std::uint32_t& at) const {
    if (!Contains(index)) return false;
    if (m_found.index == index) {
        which = m_found.which;
        at = m_found.at;
        return true;
    }
    const std::uint64_t key = m_keyOf[index];
    which = ClassOf(static_cast<std::uint32_t>(key >> 32));
    const Class& c = m_table->classes[which];
    // Places of free blocks differ, so the key leads to the entry; the index confirms it.
    at = Find(c, key);
    while (at < c.count && c.entries[at].index != index)
        ++at;
    return at < c.count;
}

[[gnu::always_inline]] inline void CFreeBlockIndex::RemoveAt(std::uint32_t which,
                                                             std::uint32_t at) {
    Class& c = m_table->classes[which];
    // Most classes hold a few entries and the one taken is often the last: no call then.
    if (const std::uint32_t after = c.count - at - 1; after != 0)
        std::memmove(c.entries + at, c.entries + at + 1, sizeof(Entry) * after);
    if (--c.count == 0) m_table->filled[which / 64] &= ~(std::uint64_t{1} << (which % 64));
}

void CFreeBlockIndex::MoveWithin(Class& c, std::uint32_t from, std::uint64_t key,
                                 std::uint32_t index) {
    // The place the key takes with the old entry still there: the entries between the two
    // places shift by one toward the old one.
    const std::uint32_t to = Find(c, key);
    Entry* entries = c.entries;
    if (to > from + 1) {
        std::memmove(entries + from, entries + from + 1, sizeof(Entry) * (to - from - 1));
        entries[to - 1] = {key, index};
    } else if (to < from) {
        std::memmove(entries + to + 1, entries + to, sizeof(Entry) * (from - to));
        entries[to] = {key, index};
    } else {
        entries[from] = {key, index}; // it stays where it is
    }
}

bool CFreeBlockIndex::Reinsert(std::uint32_t index, std::uint32_t size, std::uint32_t place) {
    const std::uint64_t key = KeyOf(size, place);
    const std::uint32_t which = ClassOf(size);
    std::uint32_t oldWhich = 0, oldAt = 0;
    const bool found = Locate(index, oldWhich, oldAt);
    // Entries move from here on: the last answer's place is no longer known.
    m_found.index = kNone;
    if (found && oldWhich == which) {
        // A block that is in and stays in its class moves within it.
        MoveWithin(m_table->classes[which], oldAt, key, index);
        m_keyOf[index] = key;
        return true;
    }
    if (found) RemoveAt(oldWhich, oldAt);
    m_in[index] = false;
    return Add(index, size, place);
}

bool CFreeBlockIndex::Add(std::uint32_t index, std::uint32_t size, std::uint32_t place) {
    const std::uint64_t key = KeyOf(size, place);
    const std::uint32_t which = ClassOf(size);
    m_found.index = kNone;
    if (index >= m_known) {
        const std::uint32_t known = std::max({index + 1, m_known * 2, 64u});
        if (!GrowTo(m_keyOf, known) || !GrowTo(m_in, known)) return false;
        std::fill(m_in + m_known, m_in + known, false);
        m_known = known;
    }
    if (m_table == nullptr) {
        m_table = static_cast<Table*>(std::calloc(1, sizeof(Table)));
        if (m_table == nullptr) return false;
    }
    Class& c = m_table->classes[which];
    if (c.count == c.room) {
        const std::uint32_t room = std::max(c.room * 2, 8u);
        if (!GrowTo(c.entries, room)) return false;
        c.room = room;
    }
    const std::uint32_t at = Find(c, key);
    if (at != c.count)
        std::memmove(c.entries + at + 1, c.entries + at, sizeof(Entry) * (c.count - at));
    c.entries[at] = {key, index};
    if (c.count++ == 0) m_table->filled[which / 64] |= std::uint64_t{1} << (which % 64);
    m_keyOf[index] = key;
    m_in[index] = true;
    return true;
}

void CFreeBlockIndex::Erase(std::uint32_t index) {
    if (!Contains(index)) return;
    std::uint32_t which = 0, at = 0;
    if (Locate(index, which, at)) RemoveAt(which, at);
    m_in[index] = false;
    m_found.index = kNone;
}

bool CFreeBlockIndex::Replace(std::uint32_t oldIndex, std::uint32_t newIndex, std::uint32_t size,
                              std::uint32_t place) {
    const std::uint64_t key = KeyOf(size, place);
    const std::uint32_t which = ClassOf(size);
    if (newIndex == oldIndex || Contains(newIndex)) {
        Erase(oldIndex);
        return Insert(newIndex, size, place);
    }
    // The old entry goes out where it stands (the last search usually found it): into the
    // same class the new one takes its place with one move, otherwise it is simply added.
    std::uint32_t oldWhich = 0, oldAt = 0;
    const bool found = Locate(oldIndex, oldWhich, oldAt);
    if (Contains(oldIndex)) m_in[oldIndex] = false;
    m_found.index = kNone;
    if (found && oldWhich == which && newIndex < m_known) {
        MoveWithin(m_table->classes[which], oldAt, key, newIndex);
        m_keyOf[newIndex] = key;
        m_in[newIndex] = true;
        return true;
    }
    if (found) RemoveAt(oldWhich, oldAt);
    return Add(newIndex, size, place);
}

std::uint32_t CFreeBlockIndex::LowerBound(std::uint32_t size) const {
    if (m_table == nullptr) return kNone;
    // Every key of a later class is larger than every key of this one. In a class the keys of
    // at least (size, 0) come first; the last of them is the smallest.
    const std::uint32_t which = ClassOf(size);
    const Class& c = m_table->classes[which];
    const std::uint64_t key = KeyOf(size, 0);
    if (c.count != 0 && c.entries[0].key >= key) {
        // Most often every key of the class is large enough: the last one is the answer.
        std::uint32_t at = c.count - 1;
        if (c.entries[at].key < key) {
            at = Find(c, key);
            if (c.entries[at].key != key) --at;
        }
        m_found = {c.entries[at].index, which, at};
        return m_found.index;
    }
    const std::uint32_t next = NextFilled(which);
    if (next == kClasses) return kNone;
    const std::uint32_t last = m_table->classes[next].count - 1;
    m_found = {m_table->classes[next].entries[last].index, next, last};
    return m_found.index;
}
