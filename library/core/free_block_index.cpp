// The free-block index: a sorted array of (size, place) keys.
#include "core/free_block_index.h"

#include <algorithm>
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
    std::free(m_keys);
    std::free(m_indices);
    std::free(m_keyOf);
    std::free(m_in);
}

std::uint32_t CFreeBlockIndex::Find(std::uint64_t key) const {
    if (m_count == 0) return 0;
    // Halving without a branch on the comparison, which no predictor can guess.
    const std::uint64_t* base = m_keys;
    std::uint32_t n = m_count;
    while (n > 1) {
        const std::uint32_t half = n / 2;
        base = base[half] < key ? base + half : base;
        n -= half;
    }
    return static_cast<std::uint32_t>(base - m_keys) + (*base < key ? 1 : 0);
}

bool CFreeBlockIndex::Insert(std::uint32_t index, std::uint32_t size, std::uint32_t place) {
    Erase(index);
    if (index >= m_known) {
        const std::uint32_t known = std::max({index + 1, m_known * 2, 64u});
        if (!GrowTo(m_keyOf, known) || !GrowTo(m_in, known)) return false;
        std::fill(m_in + m_known, m_in + known, false);
        m_known = known;
    }
    if (m_count == m_room) {
        const std::uint32_t room = std::max(m_room * 2, 64u);
        if (!GrowTo(m_keys, room) || !GrowTo(m_indices, room)) return false;
        m_room = room;
    }
    const std::uint64_t key = KeyOf(size, place);
    const std::uint32_t at = Find(key);
    const std::uint32_t after = m_count - at;
    std::memmove(m_keys + at + 1, m_keys + at, sizeof(std::uint64_t) * after);
    std::memmove(m_indices + at + 1, m_indices + at, sizeof(std::uint32_t) * after);
    m_keys[at] = key;
    m_indices[at] = index;
    ++m_count;
    m_keyOf[index] = key;
    m_in[index] = true;
    return true;
}

void CFreeBlockIndex::Erase(std::uint32_t index) {
    if (!Contains(index)) return;
    // Places of free blocks differ, so the key leads to the entry; the index confirms it.
    std::uint32_t at = Find(m_keyOf[index]);
    while (at < m_count && m_indices[at] != index)
        ++at;
    if (at < m_count) {
        const std::uint32_t after = m_count - at - 1;
        std::memmove(m_keys + at, m_keys + at + 1, sizeof(std::uint64_t) * after);
        std::memmove(m_indices + at, m_indices + at + 1, sizeof(std::uint32_t) * after);
        --m_count;
    }
    m_in[index] = false;
}

std::uint32_t CFreeBlockIndex::LowerBound(std::uint32_t size) const {
    const std::uint32_t at = Find(KeyOf(size, 0));
    return at < m_count ? m_indices[at] : kNone;
}
