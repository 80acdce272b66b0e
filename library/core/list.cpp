// Intrusive lists of plain nodes and of handle-held nodes.
#include "core/list.h"

#include <limits>

#include "core/memory_broker.h"
#include "core/memory_handle.h"

// ---- plain nodes ------------------------------------------------------------------------

int CListNode::Unlink() {
    // Read before the links are cleared: a null prev is the sole sign that the node was first, and
    // a node that was in no list gives 1 too.
    const int wasHead = prev == nullptr ? 1 : 0;
    if (prev) prev->next = next;
    if (next) next->prev = prev;
    prev = nullptr;
    next = nullptr;
    return wasHead;
}

int CListNode::LinkAfter(CListNode* after) {
    prev = after;
    if (after == nullptr) {
        next = nullptr;
        return 1;
    }
    // The old successor is read before after->next is overwritten at the end, otherwise the rest
    // of the chain would be lost.
    next = after->next;
    if (next) next->prev = this;
    after->next = this;
    return 0;
}

namespace {

std::int32_t SaturatedDifference(std::int32_t a, std::int32_t b) {
    // Subtracting in 64 bits keeps the sign right. For 2147483647 and -1 the difference is
    // 2147483648, which is clamped to 2147483647; in 32 bits it would not fit.
    const std::int64_t d = std::int64_t{a} - std::int64_t{b};
    if (d > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (d < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(d);
}

} // namespace

std::int32_t CSortNode::Compare(const CSortNode* other) const {
    return SaturatedDifference(sortKey, other->sortKey);
}

std::int32_t CList::InsertAfter(CListNode* node, CListNode* after) {
    node->LinkAfter(after);
    // LinkAfter cannot see the list, so with a null after it leaves next null. The old head is
    // hooked on behind the node here.
    if (after == nullptr) {
        node->next = head;
        if (head) head->prev = node;
        head = node;
    }
    return ++count;
}

int CList::Remove(CListNode* node) {
    // The head moves on first, because Unlink clears node->next. The node must belong to this
    // list, since the count drops without a check.
    if (node == head) head = node->next;
    const int result = node->Unlink();
    --count;
    return result;
}

void CList::InsertSorted(CSortNode* node) {
    if (head == nullptr) {
        InsertAfter(node, nullptr);
        return;
    }
    CListNode* n = head;
    for (;;) {
        // The strict test makes a new node pass its equals: into keys 1, 3, 3 a new 2 goes before
        // the first 3, while a new 3 goes to the end. The cast is unchecked, so the list must hold
        // CSortNode objects.
        if (node->Compare(static_cast<CSortNode*>(n)) < 0) {
            // When n is the head, its prev is null and InsertAfter makes the node the new head.
            InsertAfter(node, n->prev);
            return;
        }
        if (n->next == nullptr) break;
        n = n->next;
    }
    InsertAfter(node, n);
}

// The place held by p receives the smallest key of the remainder. Keys 3, 1, 2: 1 changes places
// with 3, giving 1, 3, 2; then p moves to 3, which changes places with 2, giving 1, 2, 3.
void CList::Sort() {
    CListNode* p = head;
    while (p) {
        CListNode* q = p->next;
        while (q) {
            // Saved before Swap, which gives q the links of p; reading q->next afterwards would
            // restart the scan from the wrong place.
            CListNode* following = q->next;
            if (static_cast<CSortNode*>(q)->Compare(static_cast<CSortNode*>(p)) < 0) {
                Swap(q, p);
                // p stands for a position, so it follows the smaller node that has just moved
                // there.
                p = q;
            }
            q = following;
        }
        p = p->next;
    }
}

void CList::Swap(CListNode* a, CListNode* b) {
    if (a == b || a == nullptr || b == nullptr) return;
    if (b->next == a) std::swap(a, b); // neighbours: a first
    CListNode* ap = a->prev;
    CListNode* an = a->next;
    CListNode* bp = b->prev;
    CListNode* bn = b->next;
    // Neighbours need their own case: the general exchange would make each node point at itself.
    if (an == b) {
        b->prev = ap;
        b->next = a;
        a->prev = b;
        a->next = bn;
        if (ap) ap->next = b;
        if (bn) bn->prev = a;
    } else {
        a->prev = bp;
        a->next = bn;
        b->prev = ap;
        b->next = an;
        // With one node between the two, an and bp are the same node; one write sets its prev and
        // the other its next, so they do not collide.
        if (ap) ap->next = b;
        if (an) an->prev = b;
        if (bp) bp->next = a;
        if (bn) bn->prev = a;
    }
    if (head == a) {
        head = b;
    } else if (head == b) {
        head = a;
    }
}

CListNode* CList::Last() const {
    CListNode* n = head;
    while (n && n->next) n = n->next;
    return n;
}

void CList::DeleteAll() {
    // The list deletes its nodes, so they must come from new and be in no other use. The successor
    // is read before its node goes.
    CListNode* n = head;
    while (n) {
        CListNode* following = n->next;
        n->prev = nullptr;
        n->next = nullptr;
        delete n;
        n = following;
    }
    head = nullptr;
    count = 0;
}

// ---- handle-held nodes --------------------------------------------------------------------

namespace {

// Raises a handle's lock count for one access to its node.
class NodeAccess {
public:
    explicit NodeAccess(CMEM* handle) : m_handle(handle) {
        // A null handle is accepted: nothing is locked and get() gives null.
        if (m_handle) m_node = static_cast<CHandleNode*>(m_handle->Lock());
    }
    ~NodeAccess() {
        if (m_handle) m_handle->Unlock();
    }
    // A copy would unlock the same handle a second time.
    NodeAccess(const NodeAccess&) = delete;
    NodeAccess& operator=(const NodeAccess&) = delete;
    CHandleNode* operator->() const { return m_node; }
    CHandleNode* get() const { return m_node; }

private:
    CMEM* m_handle;
    CHandleNode* m_node = nullptr;
};

} // namespace

void* CHandleNode::operator new(std::size_t size) { return MemNew(size); }
void CHandleNode::operator delete(void* pointer) { MemDelete(pointer); }

int CHandleNode::Unlink() {
    const int wasHead = prev == nullptr ? 1 : 0;
    if (prev) {
        NodeAccess p(prev);
        p->next = next;
    }
    if (next) {
        NodeAccess n(next);
        n->prev = prev;
    }
    prev = nullptr;
    next = nullptr;
    return wasHead;
}

int CHandleNode::LinkAfter(CMEM* after) {
    // Neighbours store handles, so the node has to look up its own from its address; this needs
    // the broker to be in place.
    CMEM* self = CMemBroker::HandleOf(this);
    prev = after;
    if (after == nullptr) {
        next = nullptr;
        return 1;
    }
    NodeAccess a(after);
    next = a->next;
    if (next) {
        NodeAccess n(next);
        n->prev = self;
    }
    a->next = self;
    return 0;
}

std::int32_t CHandleSortNode::Compare(const CHandleSortNode* other) const {
    return SaturatedDifference(key, other->key);
}

std::int32_t CHandleList::InsertAfter(CMEM* node, CMEM* after) {
    {
        NodeAccess n(node);
        n->LinkAfter(after);
        if (after == nullptr) {
            n->next = head;
            if (head) {
                NodeAccess h(head);
                h->prev = node;
            }
            head = node;
        }
    }
    // Read after the inner scope has ended, so the count does not include this method's own
    // access.
    return node->LockCount();
}

std::int32_t CHandleList::InsertNode(CHandleNode* node, CMEM* after) {
    return InsertAfter(CMemBroker::HandleOf(node), after);
}

void CHandleList::InsertSorted(CMEM* node) {
    if (head == nullptr) {
        InsertAfter(node, nullptr);
        return;
    }
    NodeAccess self(node);
    auto* sortNode = static_cast<CHandleSortNode*>(self.get());
    CMEM* n = head;
    for (;;) {
        CMEM* following;
        {
            NodeAccess other(n);
            if (sortNode->Compare(static_cast<CHandleSortNode*>(other.get())) < 0) {
                CMEM* before = other->prev;
                InsertAfter(node, before);
                return;
            }
            // Copied out because the access to n ends with this scope.
            following = other->next;
        }
        if (following == nullptr) break;
        n = following;
    }
    InsertAfter(node, n);
}

void CHandleList::InsertSortedNode(CHandleSortNode* node) { InsertSorted(CMemBroker::HandleOf(node)); }

int CHandleList::Remove(CMEM* node) {
    NodeAccess n(node);
    if (node == head) head = n->next;
    return n->Unlink();
}

int CHandleList::RemoveNode(CHandleNode* node) {
    if (head) {
        NodeAccess h(head);
        // The head is a handle and the node an address, so the two are compared through the locked
        // head. The head moves before Unlink clears the node's next.
        if (h.get() == node) head = node->next;
    }
    return node->Unlink();
}

CMEM* CHandleList::Last() const {
    CMEM* n = head;
    while (n) {
        NodeAccess a(n);
        if (a->next == nullptr) break;
        // Changing n is harmless to the access, which unlocks its own copy of the handle.
        n = a->next;
    }
    return n;
}

void CHandleList::DeleteAll() {
    CMEM* n = head;
    while (n) {
        CMEM* following;
        CHandleNode* node;
        {
            // The access ends before the delete, because MemDelete gives back the object's
            // lifelong lock and frees the block; a later Unlock would touch a freed handle. That
            // lifelong lock also keeps the node's address good between the two.
            NodeAccess a(n);
            following = a->next;
            node = a.get();
            node->prev = nullptr;
            node->next = nullptr;
        }
        delete node;
        n = following;
    }
    head = nullptr;
}

void CHandleList::Sort() {
    CMEM* p = head;
    while (p) {
        CMEM* q;
        {
            NodeAccess pa(p);
            q = pa->next;
        }
        while (q) {
            CMEM* following;
            bool less;
            {
                NodeAccess qa(q);
                NodeAccess pa(p);
                following = qa->next;
                less = static_cast<CHandleSortNode*>(qa.get())
                           ->Compare(static_cast<CHandleSortNode*>(pa.get())) < 0;
            }
            if (less) {
                // Both accesses are over by now; Swap takes its own.
                Swap(q, p);
                p = q;
            }
            q = following;
        }
        NodeAccess pa(p);
        p = pa->next;
    }
}

void CHandleList::Swap(CMEM* a, CMEM* b) {
    if (a == b || a == nullptr || b == nullptr) return;
    NodeAccess na(a);
    NodeAccess nb(b);
    if (nb->next == a) {
        // Turns the pair round so that the first neighbour is a. The inner call then finds an ==
        // b, and the locks held here nest with its own.
        Swap(b, a);
        return;
    }
    CMEM* ap = na->prev;
    CMEM* an = na->next;
    CMEM* bp = nb->prev;
    CMEM* bn = nb->next;
    auto setNext = [](CMEM* h, CMEM* v) {
        if (h) {
            NodeAccess x(h);
            x->next = v;
        }
    };
    auto setPrev = [](CMEM* h, CMEM* v) {
        if (h) {
            NodeAccess x(h);
            x->prev = v;
        }
    };
    if (an == b) {
        nb->prev = ap;
        nb->next = a;
        na->prev = b;
        na->next = bn;
        setNext(ap, b);
        setPrev(bn, a);
    } else {
        na->prev = bp;
        na->next = bn;
        nb->prev = ap;
        nb->next = an;
        setNext(ap, b);
        setPrev(an, b);
        setNext(bp, a);
        setPrev(bn, a);
    }
    if (head == a) {
        head = b;
    } else if (head == b) {
        head = a;
    }
}
