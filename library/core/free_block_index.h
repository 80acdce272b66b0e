// The free blocks of a memory manager ordered by size and then by their place in the block
// list, so that the best fit is found without walking the blocks in use.
#pragma once

#include <cstdint>

// A treap over handle-pool indices. Its nodes live in system memory, never in a heap it
// describes: growing it may not allocate from the manager it serves.
class CFreeBlockIndex {
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;

    CFreeBlockIndex() = default;
    ~CFreeBlockIndex();
    CFreeBlockIndex(const CFreeBlockIndex&) = delete;
    CFreeBlockIndex& operator=(const CFreeBlockIndex&) = delete;

    // Adds the block at the pool index with its size and place (a number that rises along
    // the block list). Answers false when the nodes could not grow; the index then no
    // longer holds every free block and must not be asked.
    bool Insert(std::uint32_t index, std::uint32_t size, std::uintptr_t place);
    // Takes the block out; nothing happens when it is not in.
    void Erase(std::uint32_t index);
    bool Contains(std::uint32_t index) const { return index < m_capacity && m_nodes[index].in; }
    // The smallest block of at least size bytes, of equal sizes the first in list order.
    std::uint32_t LowerBound(std::uint32_t size) const;

private:
    struct Node {
        std::uintptr_t place;
        std::uint32_t size;
        std::uint32_t priority;
        std::uint32_t left;
        std::uint32_t right;
        bool in;
    };

    bool Less(std::uint32_t a, std::uint32_t b) const {
        const Node& x = m_nodes[a];
        const Node& y = m_nodes[b];
        return x.size != y.size ? x.size < y.size : x.place < y.place;
    }
    // Splits the tree into the nodes ordered before the key node and the rest.
    void Split(std::uint32_t tree, std::uint32_t key, std::uint32_t& before, std::uint32_t& rest);
    // Joins two trees whose every node of the first is ordered before every node of the second.
    std::uint32_t Join(std::uint32_t first, std::uint32_t second);
    bool Reserve(std::uint32_t index);

    Node* m_nodes = nullptr;
    std::uint32_t m_capacity = 0;
    std::uint32_t m_root = kNone;
};
