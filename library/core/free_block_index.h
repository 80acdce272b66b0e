// The free blocks of a memory manager ordered by size and then by their place in the block
// list, so that the best fit is found without walking the blocks in use.
#pragma once

#include <cstdint>

// A sorted array of the free blocks' keys, with each block's key kept by its handle-pool
// index. A heap has about a hundred free blocks while thousands are in use, so a binary
// search and a short move of the array beat a walk and a tree alike. Its memory is system
// memory, never a heap it describes: growing it may not allocate from the manager it serves.
class CFreeBlockIndex {
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;

    CFreeBlockIndex() = default;
    ~CFreeBlockIndex();
    CFreeBlockIndex(const CFreeBlockIndex&) = delete;
    CFreeBlockIndex& operator=(const CFreeBlockIndex&) = delete;

    // Adds the block at the pool index with its size and place (its distance from the end
    // of the heap its list starts at, so that it rises along the block list). Answers false when
    // memory for it could not be had; the index then no longer holds every free block and must not
    // be asked.
    bool Insert(std::uint32_t index, std::uint32_t size, std::uint32_t place);
    // Takes the block out; nothing happens when it is not in.
    void Erase(std::uint32_t index);
    bool Contains(std::uint32_t index) const { return index < m_known && m_in[index]; }
    // The smallest block of at least size bytes, of equal sizes the first in list order.
    std::uint32_t LowerBound(std::uint32_t size) const;

private:
    // Size and place in one number, ordered as the pair is.
    static std::uint64_t KeyOf(std::uint32_t size, std::uint32_t place) {
        return std::uint64_t{size} << 32 | place;
    }
    // The first entry whose key is not below the given one.
    std::uint32_t Find(std::uint64_t key) const;

    // The entries in key order: their keys, and the pool index of each.
    std::uint64_t* m_keys = nullptr;
    std::uint32_t* m_indices = nullptr;
    std::uint32_t m_count = 0;
    std::uint32_t m_room = 0;
    // By pool index: the key of each block and whether it is in.
    std::uint64_t* m_keyOf = nullptr;
    bool* m_in = nullptr;
    std::uint32_t m_known = 0;
};
