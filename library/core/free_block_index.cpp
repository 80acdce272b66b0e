// The free-block index: a treap keyed by (size, place) over handle-pool indices.
#include "core/free_block_index.h"

#include <algorithm>
#include <cstdlib>

namespace {

// A fixed scramble of the index: the tree's shape depends only on what is in it, so a
// run is repeatable, and its depth stays logarithmic whatever order blocks come and go in.
std::uint32_t PriorityOf(std::uint32_t index) {
    std::uint32_t x = index * 0x9E3779B1u + 0x7F4A7C15u;
    x ^= x >> 15;
    x *= 0x2C1B3C6Du;
    x ^= x >> 12;
    return x;
}

} // namespace

CFreeBlockIndex::~CFreeBlockIndex() {
    std::free(m_nodes);
}

bool CFreeBlockIndex::Reserve(std::uint32_t index) {
    if (index < m_capacity) return true;
    const std::uint32_t capacity = std::max({index + 1, m_capacity * 2, 64u});
    auto* nodes = static_cast<Node*>(std::realloc(m_nodes, sizeof(Node) * capacity));
    if (nodes == nullptr) return false;
    for (std::uint32_t i = m_capacity; i < capacity; ++i)
        nodes[i] = Node{0, 0, PriorityOf(i), kNone, kNone, false};
    m_nodes = nodes;
    m_capacity = capacity;
    return true;
}

void CFreeBlockIndex::Split(std::uint32_t tree, std::uint32_t key, std::uint32_t& before,
                            std::uint32_t& rest) {
    if (tree == kNone) {
        before = rest = kNone;
    } else if (Less(tree, key)) {
        Split(m_nodes[tree].right, key, m_nodes[tree].right, rest);
        before = tree;
    } else {
        Split(m_nodes[tree].left, key, before, m_nodes[tree].left);
        rest = tree;
    }
}

std::uint32_t CFreeBlockIndex::Join(std::uint32_t first, std::uint32_t second) {
    if (first == kNone) return second;
    if (second == kNone) return first;
    if (m_nodes[first].priority > m_nodes[second].priority) {
        m_nodes[first].right = Join(m_nodes[first].right, second);
        return first;
    }
    m_nodes[second].left = Join(first, m_nodes[second].left);
    return second;
}

bool CFreeBlockIndex::Insert(std::uint32_t index, std::uint32_t size, std::uintptr_t place) {
    if (!Reserve(index)) return false;
    Erase(index);
    Node& node = m_nodes[index];
    node.size = size;
    node.place = place;
    node.in = true;
    // Down to the first node of lower priority: the new node takes its place and the
    // subtree there is split around it.
    std::uint32_t* link = &m_root;
    while (*link != kNone && m_nodes[*link].priority > node.priority) {
        link = Less(index, *link) ? &m_nodes[*link].left : &m_nodes[*link].right;
    }
    Split(*link, index, node.left, node.right);
    *link = index;
    return true;
}

void CFreeBlockIndex::Erase(std::uint32_t index) {
    if (!Contains(index)) return;
    std::uint32_t* link = &m_root;
    while (*link != index)
        link = Less(index, *link) ? &m_nodes[*link].left : &m_nodes[*link].right;
    Node& node = m_nodes[index];
    *link = Join(node.left, node.right);
    node.left = node.right = kNone;
    node.in = false;
}

std::uint32_t CFreeBlockIndex::LowerBound(std::uint32_t size) const {
    std::uint32_t best = kNone;
    for (std::uint32_t at = m_root; at != kNone;) {
        if (m_nodes[at].size >= size) {
            best = at;
            at = m_nodes[at].left;
        } else {
            at = m_nodes[at].right;
        }
    }
    return best;
}
