// Message handlers, the message queue with its dispatch walk, and the time-ordered input queue.
#include "core/message_queue.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/memory_broker.h"
#include "core/memory_handle.h"
#include "core/output_stream.h"

namespace {

// One dispatch in progress. A handler may detach or delete itself or another handler from
// inside HandleMessage, and a handler may post into a full queue, which dispatches again
// from inside the walk; so every walk of the thread is kept on a stack that detachment and
// deletion put right.
struct DispatchWalk {
    CMessageQueue* queue;
    CMessageHandler* current = nullptr;
    CMEM* currentHandle = nullptr;
    bool held = false;      // the walk raised currentHandle's lock count
    bool detached = false;  // current left the list during its call
    CMEM* resume = nullptr; // where the walk goes on after a detached current
    DispatchWalk* outer = nullptr;
};

thread_local DispatchWalk* t_walks = nullptr;

// One flag for every queue: a ProcessAll from inside a handler must not start a second pass.
std::int32_t g_processAllActive = 0;

CMessageHandler* HandlerAt(void* address) {
    return static_cast<CMessageHandler*>(
        static_cast<CHandleSortNode*>(static_cast<CHandleNode*>(address)));
}

} // namespace

// ---- handlers -------------------------------------------------------------------------------

CMessageHandler::~CMessageHandler() {
    if (m_queue) m_queue->DetachHandler(this);
    for (DispatchWalk* w = t_walks; w; w = w->outer) {
        if (w->current != this) continue;
        // The hold is given back while the handle still belongs to this handler.
        if (w->held) {
            w->currentHandle->Unlock();
            w->held = false;
        }
        w->current = nullptr;
        if (!w->detached) {
            // Its queue went away before it: nothing is left to walk.
            w->detached = true;
            w->resume = nullptr;
        }
    }
}

int CMessageHandler::HandleMessage(CMessage&) {
    ++messageCount;
    return 0;
}

// ---- the record block -----------------------------------------------------------------------

void CMessageQueue::AllocateRecords(std::uint32_t capacity, CMEM*& handle, CMessage*& plain) {
    void* memory = MemNew(std::size_t{capacity} * sizeof(CMessage));
    auto* records = static_cast<CMessage*>(memory);
    for (std::uint32_t i = 0; i < capacity; ++i)
        new (&records[i]) CMessage();
    handle = g_pMemBroker ? g_pMemBroker->BlockHandleFromPointer(memory) : nullptr;
    plain = nullptr;
    if (handle) {
        // operator new locks for good; the records are locked around each access instead,
        // so that the block can move during compaction.
        handle->Unlock();
    } else {
        plain = records;
    }
}

void CMessageQueue::FreeRecords(CMEM* handle, CMessage* plain) {
    if (handle) {
        MemDelete(handle->Lock());
    } else {
        MemDelete(plain);
    }
}

CMessage* CMessageQueue::LockRecords() {
    return m_recordHandle ? static_cast<CMessage*>(m_recordHandle->Lock()) : m_plainRecords;
}

void CMessageQueue::UnlockRecords() {
    if (m_recordHandle) m_recordHandle->Unlock();
}

// ---- the queue ------------------------------------------------------------------------------

// A queue of no records could never take a message; it holds one at least.
CMessageQueue::CMessageQueue(std::uint32_t capacity)
    : m_capacity(std::max<std::uint32_t>(capacity, 1)) {
    AllocateRecords(m_capacity, m_recordHandle, m_plainRecords);
}

CMessageQueue::CMessageQueue(std::uint32_t capacity, const char*) : CMessageQueue(capacity) {}

CMessageQueue::~CMessageQueue() {
    Process(m_count);
    FreeRecords(m_recordHandle, m_plainRecords);
    m_recordHandle = nullptr;
    m_plainRecords = nullptr;
    // The handlers belong to their owners, who delete them later; they only leave.
    CMEM* h = m_handlers.head;
    while (h) {
        CMessageHandler* handler = HandlerAt(h->Lock());
        CMEM* following = handler->next;
        handler->prev = nullptr;
        handler->next = nullptr;
        handler->m_queue = nullptr;
        handler->m_handle = nullptr;
        h->Unlock();
        h = following;
    }
    m_handlers.head = nullptr;
    m_handlerCount = 0;
}

int CMessageQueue::Post(CMessage& message) {
    CLockGuard guard(*this);
    message.time = m_sequence++;
    ++m_postedCount;
    // A handler of the early dispatch may post again; the loop keeps a place free.
    while (IsFull()) {
        ++m_overflowCount;
        Process(1);
    }
    Insert(message, m_count);
    return 1;
}

int CMessageQueue::Send(CMessage& message) {
    CLockGuard guard(*this);
    message.time = m_sequence++;
    ++m_sendCount;
    if (Dispatch(message)) return 1;
    if (cerr) *cerr << "Message Not Handled by ANY Handler\n";
    return 0;
}

int CMessageQueue::AttachHandler(CMessageHandler* handler, std::int32_t priority) {
    if (handler == nullptr) return 0;
    // A handler is in one list at a time.
    if (handler->m_queue) handler->m_queue->DetachHandler(handler);
    CLockGuard guard(*this);
    CMEM* handle = CMemBroker::HandleOf(handler);
    if (handle == nullptr) return 0;
    handler->key = priority;
    handler->m_handle = handle;
    handler->m_queue = this;
    m_handlers.InsertSorted(handle);
    ++m_handlerCount;
    return 1;
}

void CMessageQueue::Unlist(CMessageHandler* handler) {
    CMEM* handle = handler->m_handle;
    CMEM* following = handler->next;
    for (DispatchWalk* w = t_walks; w; w = w->outer) {
        if (w->queue != this) continue;
        if (!w->detached && w->current == handler) {
            // The handler did not consume the message by leaving: the handlers that stood
            // behind it still get it.
            w->detached = true;
            w->resume = following;
        } else if (w->detached && w->resume == handle) {
            w->resume = following;
        }
    }
    m_handlers.Remove(handle);
}

int CMessageQueue::DetachHandler(CMessageHandler* handler, std::int32_t) {
    if (handler == nullptr || handler->m_queue != this) return 0;
    CLockGuard guard(*this);
    Unlist(handler);
    handler->m_queue = nullptr;
    handler->m_handle = nullptr;
    --m_handlerCount;
    return 1;
}

int CMessageQueue::ChangePriority(CMessageHandler* handler, std::int32_t oldPriority,
                                  std::int32_t newPriority) {
    CLockGuard guard(*this);
    DetachHandler(handler, oldPriority);
    return AttachHandler(handler, newPriority);
}

int CMessageQueue::Dispatch(CMessage& message) {
    CLockGuard guard(*this);
    if (m_handlerCount == 0 && cerr)
        *cerr << "Warning! Process Message with no attached handlers!\n";
    DispatchWalk walk{this};
    walk.outer = t_walks;
    t_walks = &walk;
    int consumed = 0;
    CMEM* h = m_handlers.head;
    while (h) {
        CMessageHandler* handler = HandlerAt(h->Lock());
        walk.current = handler;
        walk.currentHandle = h;
        walk.held = true;
        walk.detached = false;
        walk.resume = nullptr;
        const int result = handler->HandleMessage(message);
        // The next link is read after the call, so that a handler attached behind this one
        // meanwhile still gets the message.
        CMEM* following = walk.detached ? walk.resume : handler->next;
        if (walk.held) h->Unlock();
        walk.current = nullptr;
        if (result) {
            consumed = 1;
            break;
        }
        h = following;
    }
    t_walks = walk.outer;
    if (!consumed) ++m_unhandledCount;
    return consumed;
}

int CMessageQueue::Process(std::uint32_t count) {
    CLockGuard guard(*this);
    // Fixed at the start: messages posted meanwhile can still be taken in this pass when
    // they go in front of older ones.
    const std::uint32_t passes = std::min(count, m_count);
    for (std::uint32_t i = 0; i < passes; ++i) {
        CMessage message;
        // Handlers may have emptied the queue meanwhile.
        if (!Take(message)) break;
        Dispatch(message);
    }
    return 1;
}

int CMessageQueue::ProcessAll() {
    CLockGuard guard(*this);
    if (g_processAllActive == 0) {
        g_processAllActive = 1;
        Process(m_count);
        g_processAllActive = 0;
    }
    return 1;
}

int CMessageQueue::Take(CMessage& out) {
    CLockGuard guard(*this);
    if (m_count == 0) return 0;
    CMessage* records = LockRecords();
    out = records[0];
    std::memmove(static_cast<void*>(records), records + 1, (m_count - 1) * sizeof(CMessage));
    UnlockRecords();
    --m_count;
    return 1;
}

int CMessageQueue::Insert(const CMessage& message, std::uint32_t place) {
    CLockGuard guard(*this);
    if (IsFull()) return 0;
    place = std::min(place, m_count);
    CMessage* records = LockRecords();
    std::memmove(static_cast<void*>(records + place + 1), records + place,
                 (m_count - place) * sizeof(CMessage));
    records[place] = message;
    UnlockRecords();
    ++m_count;
    return 1;
}

int CMessageQueue::RemoveAt(std::uint32_t place) {
    CLockGuard guard(*this);
    if (place >= m_count) return 0;
    CMessage* records = LockRecords();
    std::memmove(static_cast<void*>(records + place), records + place + 1,
                 (m_count - place - 1) * sizeof(CMessage));
    UnlockRecords();
    --m_count;
    return 1;
}

std::uint32_t CMessageQueue::SetCapacity(std::uint32_t capacity) {
    CLockGuard guard(*this);
    if (capacity == 0 || capacity < m_count) return m_capacity;
    CMEM* handle = nullptr;
    CMessage* plain = nullptr;
    AllocateRecords(capacity, handle, plain);
    CMessage* to = handle ? static_cast<CMessage*>(handle->Lock()) : plain;
    CMessage* from = LockRecords();
    std::copy(from, from + m_count, to);
    UnlockRecords();
    if (handle) handle->Unlock();
    FreeRecords(m_recordHandle, m_plainRecords);
    m_recordHandle = handle;
    m_plainRecords = plain;
    m_capacity = capacity;
    return capacity;
}

// ---- the input queue ------------------------------------------------------------------------

int CInputQueue::Post(CMessage& message) {
    CLockGuard guard(*this);
    while (IsFull()) {
        ++m_overflowCount;
        Process(1);
    }
    // In front of the first message with a later time: equal times keep the posting order.
    CMessage* records = LockRecords();
    std::uint32_t place = 0;
    while (place < Count() && static_cast<std::int32_t>(records[place].time - message.time) <= 0)
        ++place;
    UnlockRecords();
    Insert(message, place);
    return 1;
}

int CInputQueue::Send(CMessage& message) {
    ++m_sendCount;
    if (Dispatch(message)) return 1;
    if (cerr) *cerr << "Message Not Handled by ANY Handler\n";
    return 0;
}
