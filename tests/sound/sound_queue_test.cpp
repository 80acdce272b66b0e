// The sound driver base's request queue: order by priority, the full queue, removal by key and
// the replay.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "sound/sound_driver.h"
#include "support/library_heap.h"

namespace {

// A driver whose effects start when the test says so; a refused request is queued as the
// drivers do it (unless its mode is 3), and PlayQueued reports a failure as 0.
class QueueDriver : public CSoundDriver {
public:
    bool ReleaseResource(ResourceId, CMEM*) override { return false; }
    void LoadEffect(ResourceData& out, CDriverResource&, const ResourceData& data) override {
        out = data;
    }
    std::int32_t SetMasterVolume(std::uint16_t, std::uint16_t) override { return 0; }
    std::int32_t SetStreamVolume(std::uint16_t) override { return 0; }
    std::uint16_t GetVoiceLeft(std::int32_t) override { return 0; }
    std::uint16_t GetVoiceRight(std::int32_t) override { return 0; }
    const char* GetDeviceName() override { return "queue"; }
    // Goes through PlayEffect, so a refused request is queued again in a new node, and its -1
    // becomes the 0 by which a replay knows that nothing started.
    std::int32_t PlayQueued(CQueuedRequest& node) override {
        return PlayEffect(&node.request) == -1 ? 0 : 1;
    }
    std::int32_t PlayEffect(const SoundRequest* r) override {
        // Recorded before anything is decided, so tried also lists the requests that are refused.
        tried.push_back(r->sample);
        // The nested call must return without touching the queue; if it replayed, it would come
        // back here for the next request.
        if (replayInside) ProcessQueue();
        // Without an accept function the driver refuses everything, which is how the tests fill
        // the queue.
        if (accept && accept(*r)) return 1;
        // The new node is handed over to the queue and is not deleted here.
        if (r->mode != SoundMode::kNeverQueued) QueueRequest(new CQueuedRequest(*r));
        return -1;
    }
    std::int32_t Stop(ResourceId) override { return 0; }
    std::int32_t StopAll() override { return 1; }
    std::int32_t Reset() override { return FlushQueue(); }
    std::int32_t AnyVoiceActive() override { return 0; }
    std::int32_t VoiceCount() override { return 1; }

    std::vector<ResourceId> tried;
    std::function<bool(const SoundRequest&)> accept;
    bool replayInside = false;
};

class SoundQueue : public ::testing::Test {
protected:
    // Queues by way of a refused PlayEffect, so mode 3 adds nothing, and a test that sets accept
    // must do so after its requests are queued.
    void Queue(ResourceId sample, std::uint32_t priority, std::int32_t mode = 0) {
        SoundRequest r;
        r.sample = sample;
        r.priority = priority;
        r.mode = mode;
        driver->PlayEffect(&r);
    }
    // The order in which a replay that refuses everything meets the queued requests.
    std::vector<ResourceId> ReplayOrder() {
        // The requests were also recorded when they were first made, so the list is cleared before
        // the replay.
        driver->tried.clear();
        driver->ProcessQueue();
        return driver->tried;
    }

    // Members are built in this order, so the heap is there before the driver is created. TearDown
    // deletes the driver while the heap still stands.
    kalv::test::LibraryHeap heap;
    QueueDriver* driver = new QueueDriver;

    void TearDown() override { delete driver; }
};

TEST_F(SoundQueue, LeastImportantFirstAndEqualsInArrivalOrder) {
    // Priorities compare unsigned: 0x80000000 is the most important.
    const std::pair<ResourceId, std::uint32_t> requests[] = {
        {1, 0x7FFFFFFF}, {2, 0x7FFFFFF5}, {3, 0x80000000}, {4, 0x7FFFFFF5}, {5, 0}};
    for (auto [sample, priority] : requests)
        Queue(sample, priority);
    EXPECT_EQ(driver->QueuedCount(), 5u);
    // Requests 2 and 4 share a priority and keep their order of arrival. Refused requests go back
    // into the queue during the replay, yet it meets each one once and ends.
    EXPECT_EQ(ReplayOrder(), (std::vector<ResourceId>{5, 2, 4, 1, 3}));
    // Each refused again went back behind its equals: the order holds.
    EXPECT_EQ(ReplayOrder(), (std::vector<ResourceId>{5, 2, 4, 1, 3}));
    EXPECT_EQ(driver->QueuedCount(), 5u);
}

TEST_F(SoundQueue, AFullQueueDropsItsLeastImportantOldestRequest) {
    Queue(1, 0x7FFFFFFF);
    Queue(2, 0x7FFFFFF5);
    Queue(3, 0x7FFFFFF5);
    // 97 requests and the three above make 100, which the next line checks against the limit.
    for (ResourceId id = 100; id < 197; ++id)
        Queue(id, 0x7FFFFFFF);
    ASSERT_EQ(driver->QueuedCount(), kMaxQueuedRequests);
    Queue(500, 0x7FFFFFFF);
    EXPECT_EQ(driver->QueuedCount(), kMaxQueuedRequests);
    EXPECT_FALSE(driver->IsQueued(2)) << "the oldest of the lowest priority went";
    EXPECT_TRUE(driver->IsQueued(3));
    EXPECT_TRUE(driver->IsQueued(1)) << "not simply the oldest";
    EXPECT_TRUE(driver->IsQueued(500)) << "not the new one";
}

TEST_F(SoundQueue, RemoveTakesTheFirstRequestOfAKeyAndFlushTakesAll) {
    EXPECT_EQ(driver->FlushQueue(), 0) << "nothing to drop";
    // The queue stands as 7, 8, 7 by priority. Removing key 7 once takes the one with priority 10,
    // so the replay meets 8 and then the 7 with priority 20.
    Queue(7, 10);
    Queue(7, 20);
    Queue(8, 15);
    EXPECT_EQ(driver->RemoveQueued(9), 0);
    EXPECT_EQ(driver->RemoveQueued(7), 1);
    EXPECT_EQ(ReplayOrder(), (std::vector<ResourceId>{8, 7}));
    // The base's IsPlaying reports queued requests only.
    EXPECT_EQ(driver->IsPlaying(7), 1);
    EXPECT_EQ(driver->IsPlaying(9), 0);
    // Returns 1 when there was something to drop, against the 0 on the empty queue above.
    EXPECT_EQ(driver->FlushQueue(), 1);
    EXPECT_EQ(driver->QueuedCount(), 0u);
    EXPECT_EQ(driver->IsPlaying(7), 0);
}

TEST_F(SoundQueue, AReplayEndsAtTheFirstRequestThatPlays) {
    Queue(1, 10);
    Queue(2, 20);
    Queue(3, 30);
    Queue(4, 40, SoundMode::kNeverQueued); // never queued
    // Set after the requests are queued, or 2 and 3 would have started at once. The replay refuses
    // 1, starts 2 and stops there without trying 3.
    driver->accept = [](const SoundRequest& r) { return r.sample >= 2; };
    EXPECT_EQ(ReplayOrder(), (std::vector<ResourceId>{1, 2}));
    EXPECT_FALSE(driver->IsQueued(2)) << "played";
    EXPECT_TRUE(driver->IsQueued(1)) << "queued again";
    EXPECT_TRUE(driver->IsQueued(3)) << "not reached";
    EXPECT_FALSE(driver->IsQueued(4));
}

TEST_F(SoundQueue, AReplayInsideAReplayDoesNothing) {
    Queue(1, 10);
    Queue(2, 20);
    // The replay tries 1 and 2 once each although PlayEffect asks for another replay both times,
    // and both requests are back in the queue at the end.
    driver->replayInside = true;
    EXPECT_EQ(ReplayOrder(), (std::vector<ResourceId>{1, 2}));
    EXPECT_EQ(driver->QueuedCount(), 2u);
}

TEST_F(SoundQueue, ARetryReplaysTheQueue) {
    Queue(1, 10);
    // The request was refused when it was made; now the driver would take it, and the retry alone
    // must start it.
    driver->accept = [](const SoundRequest&) { return true; };
    driver->tried.clear();
    EXPECT_EQ(driver->RetryQueue(), 1);
    EXPECT_EQ(driver->tried, (std::vector<ResourceId>{1}));
    EXPECT_EQ(driver->QueuedCount(), 0u);
}

} // namespace
