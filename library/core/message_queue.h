// Message queues and their handlers: CMessageHandler, the ring of messages CMessageQueue
// that offers each message to its handlers in priority order, and CInputQueue, the
// time-ordered queue behind the Master Input Queue.
#pragma once

#include <cstdint>

#include "core/list.h"
#include "core/lockable.h"
#include "core/message.h"

class CMEM;
class CMessageQueue;

// A handler of a message queue. Handlers are handle nodes, so they live in library memory.
class CMessageHandler : public CHandleSortNode {
public:
    // The priority of a handler that was never attached: behind every other.
    static constexpr std::int32_t kNoPriority = 0x7FFFFFFF;

    CMessageHandler() : CHandleSortNode(kNoPriority) {}
    // A handler that goes while attached leaves its queue first, and a dispatch that is
    // offering it a message at that moment goes on without it.
    ~CMessageHandler() override;

    // Non-zero when the message is consumed; the walk then stops. The base counts the
    // message and lets it pass.
    virtual int HandleMessage(CMessage& message);
    // Answers its argument unchanged.
    virtual std::uint32_t PassThrough(std::uint32_t value) { return value; }

    std::int32_t Priority() const { return key; }
    // The queue the handler is attached to, or null.
    CMessageQueue* Queue() const { return m_queue; }

    std::uint32_t reserved = 0;
    std::uint32_t messageCount = 0;

private:
    friend class CMessageQueue;
    CMessageQueue* m_queue = nullptr;
    CMEM* m_handle = nullptr; // found once at attachment
};

class CMessageQueue : public CLockable {
public:
    explicit CMessageQueue(std::uint32_t capacity);
    // The name only tells a reader which queue this is; it is not kept.
    CMessageQueue(std::uint32_t capacity, const char* name);
    // Dispatches what is still queued, frees the records and detaches the handlers still
    // attached (their owners delete them).
    ~CMessageQueue() override;

    // Stamps the message's time with the queue's sequence number (the caller's record
    // changes too) and queues a copy; a full queue first dispatches its oldest message.
    virtual int Post(CMessage& message);
    // Stamps the message and dispatches it at once; 0 (with a line on cerr) when nobody
    // consumed it.
    virtual int Send(CMessage& message);

    // Handlers are offered messages in ascending priority; equal priorities in the order of
    // attachment. A handler attached elsewhere leaves that queue first. 0 when the handler
    // is not in library memory.
    int AttachHandler(CMessageHandler* handler, std::int32_t priority);
    // 0 when the handler is not attached to this queue. The priority is not used.
    int DetachHandler(CMessageHandler* handler, std::int32_t priority = 0);
    // The handler then stands behind those already at the new priority.
    int ChangePriority(CMessageHandler* handler, std::int32_t oldPriority,
                       std::int32_t newPriority);

    // Offers the message to the handlers until one consumes it; 1 when one did.
    int Dispatch(CMessage& message);
    // Dispatches up to count queued messages, oldest first.
    int Process(std::uint32_t count);
    // Dispatches everything queued; does nothing when called from inside a handler.
    int ProcessAll();

    // The oldest message, removed from the queue; 0 when the queue is empty.
    int Take(CMessage& out);
    // A copy of the message at place (0 = in front of the oldest); 0 when the queue is full.
    int Insert(const CMessage& message, std::uint32_t place);
    // 0 when there is no message at place.
    int RemoveAt(std::uint32_t place);
    // Moves the queued messages into a block of the new capacity. A capacity smaller than
    // the number queued (or 0) is refused: the queue keeps its block and answers its capacity.
    std::uint32_t SetCapacity(std::uint32_t capacity);

    std::uint32_t Capacity() const { return m_capacity; }
    std::uint32_t Count() const { return m_count; }
    std::uint32_t HandlerCount() const { return m_handlerCount; }
    std::uint32_t OverflowCount() const { return m_overflowCount; }
    std::uint32_t PostedCount() const { return m_postedCount; }
    std::uint32_t SendCount() const { return m_sendCount; }
    std::uint32_t UnhandledCount() const { return m_unhandledCount; }
    const CHandleList& Handlers() const { return m_handlers; }

protected:
    bool IsFull() const { return m_count >= m_capacity; }
    // The records stay movable: they are locked around each access only.
    CMessage* LockRecords();
    void UnlockRecords();

    std::uint32_t m_sequence = 0;
    std::uint32_t m_overflowCount = 0;
    std::uint32_t m_postedCount = 0;
    std::uint32_t m_sendCount = 0;
    std::uint32_t m_unhandledCount = 0;

private:
    void Unlist(CMessageHandler* handler);
    void AllocateRecords(std::uint32_t capacity, CMEM*& handle, CMessage*& plain);
    static void FreeRecords(CMEM* handle, CMessage* plain);

    CHandleList m_handlers;
    std::uint32_t m_capacity;
    std::uint32_t m_count = 0;
    std::uint32_t m_handlerCount = 0;
    // The record block: a movable library block, or plain memory when the library heap
    // does not exist.
    CMEM* m_recordHandle = nullptr;
    CMessage* m_plainRecords = nullptr;
};

// The queue all input goes through: kept in time order, not stamped.
class CInputQueue : public CMessageQueue {
public:
    using CMessageQueue::CMessageQueue;

    // While the queue is full, dispatches its oldest message; then inserts the message
    // behind every queued one whose time is not later than its own.
    int Post(CMessage& message) override;
    // Dispatches at once, unstamped; 0 (with a line on cerr) when nobody consumed it.
    int Send(CMessage& message) override;
};
