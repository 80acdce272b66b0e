// The free blocks of a memory manager ordered by size and then by their place in the block
// list, so that the best fit is found without walking the blocks in use.
#pragma once

#include <cstdint>

// The free blocks' keys (size, then place) in size classes: each class a short array sorted
// from the largest key down, with a bit per class that says whether it holds any block. Classes
// rise with the size, so the best fit is the smallest key of at least the need in the need's
// class, or else the smallest key of the next class that holds any. The smallest key stands
// last, so that taking the best fit out moves no other entry. A heap has hundreds of free
// blocks while thousands are in use: a search and a move in a short array beat a walk, a tree
// and one long sorted array alike. Its memory is system memory, never a heap it describes:
// growing it may not allocate from the manager it serves.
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
    bool Insert(std::uint32_t index, std::uint32_t size, std::uint32_t place) {
        return Contains(index) ? Reinsert(index, size, place) : Add(index, size, place);
    }
    // Takes the block out; nothing happens when it is not in.
    void Erase(std::uint32_t index);
    // The block at newIndex (not in) takes the place of the one at oldIndex, which goes out:
    // Erase and Insert in one, with one move of the entries between when both keys fall in
    // one class. Answers as Insert.
    bool Replace(std::uint32_t oldIndex, std::uint32_t newIndex, std::uint32_t size,
                 std::uint32_t place);
    bool Contains(std::uint32_t index) const { return index < m_known && m_in[index]; }
    // The smallest block of at least size bytes, of equal sizes the first in list order.
    std::uint32_t LowerBound(std::uint32_t size) const;

private:
    // Sizes below 256 bytes have a class per 16 bytes; above, each power of two is cut in 16.
    static constexpr std::uint32_t kClasses = 16 + 24 * 16;
    static constexpr std::uint32_t kWords = (kClasses + 63) / 64;

    struct Entry {
        std::uint64_t key;
        std::uint32_t index;
    };
    struct Class {
        Entry* entries = nullptr;
        std::uint32_t count = 0;
        std::uint32_t room = 0;
    };

    // Size and place in one number, ordered as the pair is.
    static std::uint64_t KeyOf(std::uint32_t size, std::uint32_t place) {
        return std::uint64_t{size} << 32 | place;
    }
    static std::uint32_t ClassOf(std::uint32_t size);
    // The first entry of the class whose key is not above the given one.
    static std::uint32_t Find(const Class& c, std::uint64_t key);
    // The first class after the given one that holds a block, or kClasses.
    std::uint32_t NextFilled(std::uint32_t after) const;
    // The class and entry of a block that is in; false when it is not.
    bool Locate(std::uint32_t index, std::uint32_t& which, std::uint32_t& at) const;
    void RemoveAt(std::uint32_t which, std::uint32_t at);
    // Insert for a block that is not in, and for one that is.
    bool Add(std::uint32_t index, std::uint32_t size, std::uint32_t place);
    bool Reinsert(std::uint32_t index, std::uint32_t size, std::uint32_t place);
    // The entry at from of the class takes the key and the index, moving to its place.
    static void MoveWithin(Class& c, std::uint32_t from, std::uint64_t key, std::uint32_t index);

    struct Table {
        Class classes[kClasses];
        std::uint64_t filled[kWords]; // a bit per class that holds a block
    };

    // Made on the first insertion, in system memory like the rest.
    Table* m_table = nullptr;
    // By pool index: the key of each block and whether it is in.
    std::uint64_t* m_keyOf = nullptr;
    bool* m_in = nullptr;
    std::uint32_t m_known = 0;
    // The entry the last LowerBound answered, until the index next changes: taking that block
    // out or replacing it, as an allocation does next, needs no search.
    struct Found {
        std::uint32_t index = kNone;
        std::uint32_t which = 0;
        std::uint32_t at = 0;
    };
    mutable Found m_found;
};
