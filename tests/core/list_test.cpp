// Plain and handle-linked lists: sorted insertion, removal, sort and swap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/list.h"
#include "core/memory_broker.h"
#include "support/library_heap.h"

namespace {

// The links live in the node itself and the list just points at it, so nodes must outlive the
// list. The tests declare them first, which means they are destroyed last.
struct Named : CSortNode {
    Named(std::int32_t key, char n) : CSortNode(key), name(n) {}
    char name;
};

// Spells the list as the letters of its nodes from the head on. The cast is valid because these
// tests put nothing but Named nodes into a list; an empty list gives "".
std::string Order(const CList& list) {
    std::string s;
    for (CListNode* n = list.head; n; n = n->next) s += static_cast<Named*>(n)->name;
    return s;
}

// Each node's prev must be the node just visited, with null for the head, and the walk must meet
// exactly count nodes. A loop in the next links ends the walk too: the first node met again has
// already matched a different predecessor.
bool LinksConsistent(const CList& list) {
    CListNode* previous = nullptr;
    std::int32_t count = 0;
    for (CListNode* n = list.head; n; n = n->next, ++count) {
        if (n->prev != previous) return false;
        previous = n;
    }
    return count == list.count;
}

TEST(List, SortedInsertionIsStable) {
    Named a(5, 'a'), b(3, 'b'), c(5, 'c'), d(1, 'd');
    CList list;
    for (Named* n : {&a, &b, &c, &d}) list.InsertSorted(n);
    // Keys in order are 1, 3, 5, 5. The later 5 goes behind the earlier one, so a stays ahead of
    // c.
    EXPECT_EQ(Order(list), "dbac");
    EXPECT_TRUE(LinksConsistent(list));
}

TEST(List, RemoveMovesTheHead) {
    Named a(1, 'a'), b(2, 'b');
    CList list;
    list.InsertSorted(&a);
    list.InsertSorted(&b);
    EXPECT_EQ(list.Remove(&a), 1) << "Unlink answers 1 for the head";
    EXPECT_EQ(Order(list), "b");
    // Removing a made b the head, so this answers 1 as well and leaves the list empty.
    EXPECT_EQ(list.Remove(&b), 1);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.count, 0);
}

TEST(List, UnlinkAnswersWhetherTheNodeWasFirst) {
    Named a(1, 'a'), b(2, 'b');
    CList list;
    list.InsertSorted(&a);
    list.InsertSorted(&b);
    EXPECT_EQ(list.Remove(&b), 0);
}

TEST(List, SortIsTheLibrarySelectionSort) {
    struct Case {
        std::vector<std::pair<std::int32_t, char>> nodes;
        std::string sorted;
    } cases[] = {
        {{{3, 'a'}, {1, 'b'}, {2, 'c'}}, "bca"},
        // Not stable: the equal keys A and B come out as B, A.
        {{{2, 'A'}, {2, 'B'}, {1, 'C'}}, "CBA"},
        {{{4, 'a'}, {3, 'b'}, {2, 'c'}, {1, 'd'}}, "dcba"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        // Held by pointer so that node addresses stay put while the vector grows; declared before
        // the list so that the nodes outlive it.
        std::vector<std::unique_ptr<Named>> nodes;
        CList list;
        CListNode* last = nullptr;
        for (auto [key, name] : c.nodes) {
            nodes.push_back(std::make_unique<Named>(key, name));
            // A null predecessor puts the first node at the head; the rest follow it, so the list
            // starts in the order of the table. For A, B, C with keys 2, 2, 1 the sort then
            // exchanges A and C, which leaves A behind B.
            list.InsertAfter(nodes.back().get(), last);
            last = nodes.back().get();
        }
        list.Sort();
        EXPECT_EQ(Order(list), c.sorted);
        EXPECT_TRUE(LinksConsistent(list));
    }
}

TEST(List, SwapNeighboursAndDistantNodes) {
    Named a(1, 'a'), b(2, 'b'), c(3, 'c'), d(4, 'd');
    CList list;
    for (Named* n : {&a, &b, &c, &d}) list.InsertSorted(n);
    list.Swap(&a, &b);
    EXPECT_EQ(Order(list), "bacd");
    list.Swap(&c, &a); // neighbours given in reverse order
    EXPECT_EQ(Order(list), "bcad");
    // Both ends change at once: b was the head and d the last node, with c and a between them.
    list.Swap(&b, &d);
    EXPECT_EQ(Order(list), "dcab");
    EXPECT_TRUE(LinksConsistent(list));
    EXPECT_EQ(list.Last(), &b);
}

// Handle-linked nodes live in library memory.
struct HandleNamed : CHandleSortNode {
    HandleNamed(std::int32_t k, char n) : CHandleSortNode(k), name(n) {}
    char name;
};

class HandleListTest : public ::testing::Test {
protected:
    // Builds the node in place while its block is locked, then unlocks it. The returned address
    // holds until a compaction moves the block; the handle stays good beyond that. EXPECT is used
    // because ASSERT cannot return from a function with a result.
    HandleNamed* Make(std::int32_t key, char name) {
        CMEM* h = nullptr;
        EXPECT_TRUE(heap.Manager().Allocate(h, sizeof(HandleNamed), nullptr));
        auto* node = new (h->Lock()) HandleNamed(key, name);
        h->Unlock();
        handles.push_back(h);
        return node;
    }
    CMEM* HandleFor(HandleNamed* node) { return CMemBroker::HandleOf(node); }
    std::string Order(const CHandleList& list) {
        std::string s;
        for (CMEM* h = list.head; h;) {
            // Links are handles, so each block is locked to get at its node. The next link is read
            // before the lock goes out of scope at the end of the turn.
            CMemLock lock(h);
            auto* n = lock.get<HandleNamed>();
            s += n->name;
            h = n->next;
        }
        return s;
    }

    kalv::test::LibraryHeap heap;
    std::vector<CMEM*> handles;
};

TEST_F(HandleListTest, InsertAfterNullOnEmptyListMakesTheHead) {
    HandleNamed* a = Make(1, 'a');
    CHandleList list;
    list.InsertAfter(HandleFor(a), nullptr);
    EXPECT_EQ(list.head, HandleFor(a));
    EXPECT_EQ(a->prev, nullptr);
    EXPECT_EQ(a->next, nullptr);
    EXPECT_EQ(HandleFor(a)->LockCount(), 0) << "accesses give their lock counts back";
}

TEST_F(HandleListTest, SortedInsertionSortAndRemoval) {
    CHandleList list;
    HandleNamed* nodes[] = {Make(5, 'a'), Make(3, 'b'), Make(5, 'c'), Make(1, 'd')};
    for (HandleNamed* n : nodes) list.InsertSortedNode(n);
    EXPECT_EQ(Order(list), "dbac");
    EXPECT_EQ(list.Last(), HandleFor(nodes[2]));

    list.RemoveNode(nodes[3]); // the head, given by its address
    EXPECT_EQ(Order(list), "bac");
    list.Remove(HandleFor(nodes[0]));
    EXPECT_EQ(Order(list), "bc");

    CHandleList unsorted;
    HandleNamed* more[] = {Make(2, 'A'), Make(2, 'B'), Make(1, 'C')};
    CMEM* last = nullptr;
    for (HandleNamed* n : more) {
        unsorted.InsertAfter(HandleFor(n), last);
        last = HandleFor(n);
    }
    unsorted.Sort();
    EXPECT_EQ(Order(unsorted), "CBA");
}

TEST_F(HandleListTest, LinksFollowABlockThatCompactionMoved) {
    CMEM* spacer = nullptr;
    ASSERT_TRUE(heap.Manager().Allocate(spacer, 64, nullptr));
    HandleNamed* a = Make(1, 'a');
    HandleNamed* b = Make(2, 'b');
    // Taken before the compaction, since b's address may be out of date afterwards.
    CMEM* hb = HandleFor(b);
    CHandleList list;
    list.InsertSortedNode(a);
    list.InsertSortedNode(b);
    // The spacer was allocated ahead of both nodes, so freeing it leaves a hole that gives the
    // compaction something to move. From here on the test reaches the nodes through handles alone.
    heap.Manager().Free(spacer);
    ASSERT_TRUE(heap.Manager().Compact(1));
    EXPECT_EQ(Order(list), "ab");
    EXPECT_EQ(list.Last(), hb);
}

} // namespace
