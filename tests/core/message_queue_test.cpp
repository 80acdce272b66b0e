// Message queues: the Master Input Queue's time order and overflow, handler order and
// consumption, handlers that leave during a dispatch, and the record block's edits.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/memory_handle.h"
#include "core/message_queue.h"
#include "input_fixture.h"

namespace {

using kalv::test::ErrorText;
using kalv::test::InputTest;
using kalv::test::LogHandler;
using kalv::test::Message;

// The params of the messages left in a queue, oldest first (the queue is emptied).
std::vector<std::uint32_t> Drain(CMessageQueue& queue) {
    // Take answers 0 on an empty queue, which ends the loop. Params identify the messages, so
    // tests that use this give each message its own param.
    std::vector<std::uint32_t> params;
    CMessage m;
    while (queue.Take(m))
        params.push_back(m.param);
    return params;
}

TEST_F(InputTest, MasterQueueDispatchesInTimeOrder) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> times; // posted with params 0, 1, 2 ...
        std::string dispatched;
    };
    // The log shows handler name, message type and param. In the last row 0x10 - 0xFFFFFFF0 wraps
    // to 0x20, so 0x10 counts as 32 ticks later, not earlier. Params 0 and 2 therefore come before
    // param 1.
    const Case cases[] = {
        {"equal times keep the posting order", {5, 5, 5}, "h:7/0 h:7/1 h:7/2 "},
        {"an earlier time goes in front", {30, 10, 20}, "h:7/1 h:7/2 h:7/0 "},
        {"times compare across the clock's wrap",
         {0xFFFFFFF0u, 0x10, 0xFFFFFFF8u},
         "h:7/0 h:7/2 h:7/1 "},
    };
    auto handler = std::make_unique<LogHandler>("h", log);
    master->AttachHandler(handler.get(), 0);
    for (const Case& c : cases) {
        log.clear();
        for (std::uint32_t i = 0; i < c.times.size(); ++i) {
            CMessage m = Message(kMsgPointerMove, c.times[i], i);
            master->Post(m);
            // Post takes the message by reference and could rewrite its time. The master queue
            // sorts by the caller's time and must leave it alone, unlike the plain queue tested
            // below.
            EXPECT_EQ(m.time, c.times[i]) << "the input queue does not stamp";
        }
        // Posting only queues the message; handlers hear nothing until ProcessAll, as long as
        // there is room.
        EXPECT_EQ(log, "") << c.what;
        master->ProcessAll();
        EXPECT_EQ(log, c.dispatched) << c.what;
    }
    // Nine messages have been posted by now, yet the count stays 0: the master queue does not
    // include its posts in PostedCount.
    EXPECT_EQ(master->PostedCount(), 0u);
}

TEST_F(InputTest, FullMasterQueueDispatchesItsOldestInsideThePost) {
    auto handler = std::make_unique<LogHandler>("h", log);
    master->AttachHandler(handler.get(), 0);
    // Fills every place with times 10, 20, 30 and so on, with params counting from 0, so param 0
    // is the oldest.
    for (std::uint32_t i = 0; i < kMasterInputQueueCapacity; ++i) {
        CMessage m = Message(kMsgPointerMove, 10 * (i + 1), i);
        master->Post(m);
    }
    EXPECT_EQ(log, "");
    EXPECT_EQ(master->OverflowCount(), 0u);

    // The eleventh is earlier than all: the oldest queued one still goes first, then the
    // newcomer takes the front place.
    CMessage eleventh = Message(kMsgPointerMove, 5, 99);
    master->Post(eleventh);
    EXPECT_EQ(log, "h:7/0 ");
    EXPECT_EQ(master->OverflowCount(), 1u);
    // One message went out and one came in, so the queue is exactly full again.
    EXPECT_EQ(master->Count(), kMasterInputQueueCapacity);

    log.clear();
    master->ProcessAll();
    // Param 99 was posted last but carries time 5, so it leads. Param 0 is missing because it was
    // already dispatched inside the post.
    EXPECT_EQ(log, "h:7/99 h:7/1 h:7/2 h:7/3 h:7/4 h:7/5 h:7/6 h:7/7 h:7/8 h:7/9 ");
    EXPECT_EQ(master->Count(), 0u);
}

TEST_F(InputTest, HandlersSeeMessagesByPriorityThenAttachOrderUntilOneConsumes) {
    // Lower numbers are served first: C at -50, then B and D at -25 in the order they were
    // attached, then A and E at 0.
    const std::pair<const char*, std::int32_t> attached[] = {
        {"A", 0}, {"B", -25}, {"C", -50}, {"D", -25}, {"E", 0}};
    std::vector<std::unique_ptr<LogHandler>> handlers;
    for (const auto& [name, priority] : attached) {
        handlers.push_back(std::make_unique<LogHandler>(name, log));
        master->AttachHandler(handlers.back().get(), priority);
    }
    EXPECT_EQ(master->HandlerCount(), 5u);

    struct Case {
        int consumer; // index into handlers, -1 none
        std::string seen;
        int result;
    };
    // Dispatch answers 1 when some handler consumed the message. In the last row the consumer E
    // comes at the very end, so everyone sees the message and it still counts as handled.
    const Case cases[] = {
        {-1, "C:4/1 B:4/1 D:4/1 A:4/1 E:4/1 ", 0},
        {3, "C:4/1 B:4/1 D:4/1 ", 1},
        {2, "C:4/1 ", 1},
        {4, "C:4/1 B:4/1 D:4/1 A:4/1 E:4/1 ", 1},
    };
    for (const Case& c : cases) {
        // Cleared for all handlers first, so the previous row's consumer does not stop this row's
        // walk early.
        for (auto& h : handlers)
            h->consume = 0;
        if (c.consumer >= 0) handlers[c.consumer]->consume = 1;
        log.clear();
        CMessage m = Message(kMsgKeyDown, 0, 1);
        EXPECT_EQ(master->Dispatch(m), c.result);
        EXPECT_EQ(log, c.seen) << "consumer " << c.consumer;
    }
    // Of the four dispatches only the first, which had no consumer, went unhandled.
    EXPECT_EQ(master->UnhandledCount(), 1u);

    // A new priority puts the handler behind those already there.
    for (auto& h : handlers)
        h->consume = 0;
    // Names the handler's present priority and then the new one. B joins the group at 0 after A
    // and E, although it was attached before E.
    master->ChangePriority(handlers[1].get(), -25, 0);
    log.clear();
    CMessage m = Message(kMsgKeyDown, 0, 1);
    master->Dispatch(m);
    EXPECT_EQ(log, "C:4/1 D:4/1 A:4/1 E:4/1 B:4/1 ");
}

TEST_F(InputTest, UnconsumedMessagesAreCountedAndOnlySendReportsThem) {
    ErrorText errors;
    CMessage lonely = Message(kMsgRawKeyDown, 0, 0x13);
    // No handler is attached yet, which gives a warning of its own, different from the one for a
    // message that was offered and refused.
    master->Dispatch(lonely);
    EXPECT_EQ(errors.Text(), "Warning! Process Message with no attached handlers!\n");

    auto handler = std::make_unique<LogHandler>("h", log);
    master->AttachHandler(handler.get(), 0);
    // The captured text accumulates, so later checks compare against what had been written up to
    // this point.
    const std::string before = errors.Text();
    PostAndProcess(Message(kMsgRawKeyDown, 7, 0x13));
    // Counts the dispatch without handlers as well as the posted message that the handler refused.
    EXPECT_EQ(master->UnhandledCount(), 2u);
    EXPECT_EQ(errors.Text(), before) << "a posted message that nobody takes is dropped quietly";

    CMessage sent = Message(kMsgMenuCommand, 7, 3);
    EXPECT_EQ(master->Send(sent), 0);
    EXPECT_EQ(errors.Text(), before + "Message Not Handled by ANY Handler\n");
    // Like Post, Send on the master queue keeps the caller's time.
    EXPECT_EQ(sent.time, 7u);
    handler->consume = 1;
    EXPECT_EQ(master->Send(sent), 1);
    // Both sends count, whether or not a handler took the message.
    EXPECT_EQ(master->SendCount(), 2u);
    // Param 0x13 is logged in decimal as 19. The first message is absent because it was dispatched
    // before the handler was attached.
    EXPECT_EQ(log, "h:2/19 h:15/3 h:15/3 ");
}

TEST_F(InputTest, PlainQueueStampsMessagesWithItsSequence) {
    CMessageQueue queue(4, "test queue");
    auto handler = std::make_unique<LogHandler>("h", log);
    queue.AttachHandler(handler.get(), 0);
    std::vector<std::uint32_t> stamps;
    for (std::uint32_t time : {500u, 100u, 300u}) {
        CMessage m = Message(kMsgKeyDown, time, time);
        queue.Post(m);
        stamps.push_back(m.time);
    }
    CMessage sent = Message(kMsgKeyDown, 900, 900);
    // Lets the handler take the sent message, so Send does not report it as unhandled.
    handler->consume = 1;
    queue.Send(sent);
    stamps.push_back(sent.time);
    // Post and Send draw on one sequence: the three posts get 0, 1 and 2, and the send gets 3. The
    // times given by the caller are overwritten.
    EXPECT_EQ(stamps, (std::vector<std::uint32_t>{0, 1, 2, 3}));
    // Posting order, not the times the caller gave.
    EXPECT_EQ(Drain(queue), (std::vector<std::uint32_t>{500, 100, 300}));
    // The sent message used a sequence number but is not counted as posted.
    EXPECT_EQ(queue.PostedCount(), 3u);
}

TEST_F(InputTest, DispatchSurvivesHandlersLeavingDuringTheWalk) {
    // Baseline for the end of each case: a handler list entry that is never given back would leave
    // fewer free handles.
    const std::uint32_t freeHandles = heap.Pool().GetFreeCount();
    enum Index { A, B, C, D };
    struct Case {
        const char* what;
        // Runs inside B's turn in the walk. Its return value is B's answer to the queue, so 1
        // stops the dispatch.
        std::function<int(std::vector<LogHandler*>&, CMessageQueue&)> reaction; // B's
        std::string seen;
        std::uint32_t handlersLeft;
    };
    auto detach = [](std::vector<LogHandler*>& h, CMessageQueue& q, int i) {
        q.DetachHandler(h[i]);
    };
    // The slot is set to null so that the clean-up loop does not delete the handler twice and
    // later checks can tell that it is gone.
    auto destroy = [](std::vector<LogHandler*>& h, int i) {
        delete h[i];
        h[i] = nullptr;
    };
    // After B returns, the walk must go by the list as it then stands. If it had kept C as its
    // next stop, the rows that remove C would offer the message to a handler that has left.
    const Case cases[] = {
        {"B detaches itself",
         [&](auto& h, auto& q) {
             detach(h, q, B);
             return 0;
         },
         "A B C D ", 3},
        {"B deletes itself",
         [&](auto& h, auto&) {
             destroy(h, B);
             return 0;
         },
         "A B C D ", 3},
        {"B detaches the next handler",
         [&](auto& h, auto& q) {
             detach(h, q, C);
             return 0;
         },
         "A B D ", 3},
        {"B deletes the next handler",
         [&](auto& h, auto&) {
             destroy(h, C);
             return 0;
         },
         "A B D ", 3},
        {"B deletes one already offered",
         [&](auto& h, auto&) {
             destroy(h, A);
             return 0;
         },
         "A B C D ", 3},
        {"B deletes itself and the next",
         [&](auto& h, auto&) {
             destroy(h, B);
             destroy(h, C);
             return 0;
         },
         "A B D ", 2},
        {"B detaches itself and consumes",
         [&](auto& h, auto& q) {
             detach(h, q, B);
             return 1;
         },
         "A B ", 3},
    };
    for (const Case& c : cases) {
        std::string seen;
        std::vector<LogHandler*> h;
        for (const char* name : {"A", "B", "C", "D"})
            h.push_back(new LogHandler(name, seen));
        // The priorities fix the walk as A, B, C, D; C and D share 0 and follow their attach
        // order.
        master->AttachHandler(h[A], -50);
        master->AttachHandler(h[B], -25);
        master->AttachHandler(h[C], 0);
        master->AttachHandler(h[D], 0);
        h[B]->react = [&](CMessage&) { return c.reaction(h, *master); };
        // The first message meets the reaction; the second shows the list left behind.
        PostAndProcess(Message(kMsgKeyDown, 0, 1));
        std::string walk;
        // Leaves only the handler names and spaces, so "A:4/1 B:4/1 " becomes "A B ".
        for (char ch : seen) {
            if (ch != ':' && !std::isdigit(static_cast<unsigned char>(ch)) && ch != '/') walk += ch;
        }
        EXPECT_EQ(walk, c.seen) << c.what;
        EXPECT_EQ(master->HandlerCount(), c.handlersLeft) << c.what;
        // B reacts only once, so the second message tests the list without changing it again.
        if (h[B]) h[B]->react = nullptr;
        seen.clear();
        PostAndProcess(Message(kMsgKeyDown, 0, 2));
        // B must hear the second message exactly when it is alive and still attached. A deleted B
        // is null here, and the test stops before reading its queue.
        EXPECT_EQ(seen.find("B:4/2") != std::string::npos, h[B] && h[B]->Queue() == master)
            << c.what;
        // Deleting a null slot does nothing. The others may still be attached, and the handler
        // count of 0 below shows that destruction detaches them.
        for (LogHandler* handler : h)
            delete handler;
        EXPECT_EQ(master->HandlerCount(), 0u) << c.what;
        EXPECT_EQ(heap.Manager().Validate(), 1) << c.what;
        EXPECT_EQ(heap.Pool().GetFreeCount(), freeHandles) << c.what;
    }
}

TEST_F(InputTest, DestroyingAQueueDispatchesWhatIsQueuedAndLetsItsHandlersGo) {
    auto handler = std::make_unique<LogHandler>("h", log);
    auto* queue = new CMessageQueue(4);
    queue->AttachHandler(handler.get(), 0);
    for (std::uint32_t param : {1u, 2u}) {
        CMessage m = Message(kMsgKeyUp, 0, param);
        queue->Post(m);
    }
    // The two messages were posted but never processed, so the log entries below can only come
    // from the queue's destructor.
    delete queue;
    EXPECT_EQ(log, "h:3/1 h:3/2 ");
    // The handler must not keep a pointer to the destroyed queue, as it outlives the queue and is
    // attached again below.
    EXPECT_EQ(handler->Queue(), nullptr);
    // The handler lives on and can serve another queue.
    EXPECT_EQ(master->AttachHandler(handler.get(), 0), 1);
    PostAndProcess(Message(kMsgKeyUp, 0, 3));
    EXPECT_EQ(log, "h:3/1 h:3/2 h:3/3 ");
}

TEST_F(InputTest, ProcessingTakesTheMessagesQueuedWhenItStarts) {
    auto handler = std::make_unique<LogHandler>("h", log);
    master->AttachHandler(handler.get(), 0);
    handler->react = [&](CMessage& m) {
        if (m.param == 10) {
            // Earlier than what is left: taken in this pass. A nested ProcessAll does nothing.
            CMessage early = Message(kMsgKeyDown, 5, 5);
            master->Post(early);
            master->ProcessAll();
        }
        return 0;
    };
    for (std::uint32_t time : {10u, 20u}) {
        CMessage m = Message(kMsgKeyDown, time, time);
        master->Post(m);
    }
    master->ProcessAll();
    // The pass began with two messages, so it takes two: 10, then the new 5, which sorted ahead of
    // 20. That leaves 20 for the next call and keeps handlers that post from prolonging a pass
    // without end.
    EXPECT_EQ(log, "h:4/10 h:4/5 ");
    EXPECT_EQ(master->Count(), 1u);
    master->ProcessAll();
    EXPECT_EQ(log, "h:4/10 h:4/5 h:4/20 ");
}

TEST_F(InputTest, QueueEditsKeepOrderWithinTheCapacity) {
    CMessageQueue queue(3);
    auto post = [&](std::uint32_t param) {
        CMessage m = Message(kMsgKeyDown, 0, param);
        return queue.Post(m);
    };
    post(1);
    post(2);
    // Goes in at index 1 and turns 1, 2 into 1, 3, 2, which fills the three places.
    EXPECT_EQ(queue.Insert(Message(kMsgKeyDown, 0, 3), 1), 1);
    EXPECT_EQ(queue.Insert(Message(kMsgKeyDown, 0, 4), 0), 0) << "a full queue takes no insert";
    // Leaves 3, 2, so the only valid indexes are 0 and 1 and the removal at 2 below is refused.
    EXPECT_EQ(queue.RemoveAt(0), 1);
    EXPECT_EQ(queue.RemoveAt(2), 0);
    // SetCapacity answers the capacity in force afterwards, so a refusal shows as the old value 3.
    EXPECT_EQ(queue.SetCapacity(1), 3u) << "fewer places than messages is refused";
    EXPECT_EQ(queue.SetCapacity(5), 5u);
    for (std::uint32_t p : {5u, 6u, 7u})
        post(p);
    // Two messages were left and three were posted, which exactly fills the five places without an
    // overflow.
    EXPECT_EQ(queue.OverflowCount(), 0u);
    EXPECT_EQ(Drain(queue), (std::vector<std::uint32_t>{3, 2, 5, 6, 7}));
    CMessage none;
    EXPECT_EQ(queue.Take(none), 0);
}

TEST_F(InputTest, QueuedRecordsStayMovable) {
    // Allocated before the queue and freed once the queue holds messages, which leaves free space
    // for the records to move into.
    CMEM* gap = nullptr;
    ASSERT_EQ(heap.Manager().Allocate(gap, 256, "gap"), 1);
    CMessageQueue queue(4);
    for (std::uint32_t p : {1u, 2u, 3u}) {
        CMessage m = Message(kMsgKeyDown, 0, p);
        queue.Post(m);
    }
    heap.Manager().Free(gap);
    // Only a block that nobody holds locked can move down into the gap.
    EXPECT_EQ(heap.Manager().Compact(1), 1);
    EXPECT_EQ(Drain(queue), (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(heap.Manager().Validate(), 1);
}

} // namespace
