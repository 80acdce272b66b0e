// CSoundDriver: the base of the sound drivers. It is the table of the sample resources that
// the driver holds (its first base, so that the resource layer finds it at the start of the
// driver's block), carries the driver's lock, the ready flag, the volumes, the stream's
// description and the queue of play requests that could not start at once. SoundRequest is
// the play request, SoundStreamFormat the stream's format and CSoundFeed the object that
// feeds the stream.
//
// The current driver lives in movable library memory and is reached only through its memory
// handle, g_hSoundDriver: every caller (any thread) raises the handle's lock count around a
// call (CSoundDriverRef), and each operation takes the driver's own lock inside.
//
// Lock order: the feed's own lock (if it has one), then the driver's, then a resource's.
// - The driver never calls its feed while it holds its lock: the calls it wants to make wait
//   until its lock is let go by the thread that holds it (see CSoundFeed).
// - The resource operations (register, prepare, convert, release) run under the resource's
//   lock and never take the driver's; RetryQueue, which the sample loader calls under a
//   resource's lock, only tries the driver's lock and otherwise leaves the replay to the next
//   Service.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "core/list.h"
#include "core/lockable.h"
#include "core/memory_handle.h"
#include "core/resource_id.h"
#include "core/resource_table.h"
#include "sound/sound_sample.h"

class CMEM;
class CSampleResource;
class CWindow;

// A play request. Built by the caller and copied by the drivers, never kept by pointer. The
// sample is also the request's key: Stop, IsPlaying, RemoveQueued and IsQueued find voices
// and queued requests by it.
struct SoundRequest {
    std::uint32_t priority = 0; // compared unsigned; larger is more important
    std::int32_t mode = 0;      // see SoundMode
    std::int32_t loop = 0;
    std::int32_t loopGiven = 0; // else the sample's own loop flag counts
    std::uint16_t left = 0;     // 0..0xFFFF
    std::uint16_t right = 0;
    std::int32_t volumesGiven = 0; // else the driver's master volumes count
    ResourceId sample = 0;
};

namespace SoundMode {
// May take a voice whose sound has the same priority; queued when it cannot start.
constexpr std::int32_t kEqualOrLower = 1;
// Never queued: dropped when it cannot start. Every mode but 1 takes only voices of lower
// priority, and every mode but 3 is queued when refused.
constexpr std::int32_t kNeverQueued = 3;
} // namespace SoundMode

// The stream's format: four 32-bit words in this order. Compressed data is IMA ADPCM and
// decodes to four times its size.
struct SoundStreamFormat {
    std::int32_t stereo = 0;
    std::int32_t is16Bit = 0;
    std::int32_t compressed = 0;
    std::uint32_t rate = 0;
};

// The object that feeds a stream (the film decoder's audio), reached through its memory
// handle: make it with operator new, which puts it at the start of a block of library memory
// of its own, and give the driver CMemBroker::HandleOf(feed).
//
// The driver calls it from the thread of the stream's event (the main thread's Service, the
// DirectSound timer thread, the waveOut callback thread), never while it holds its own lock,
// so an operation may take the feed's lock and call FeedStream. After DestroyStream returns no
// call is running or will come; do not call DestroyStream while holding a lock that these
// operations take.
class CSoundFeed {
public:
    static void* operator new(std::size_t size);
    static void operator delete(void* pointer);
    virtual ~CSoundFeed() = default;
    // The stream has room for another block.
    virtual void DataWanted() = 0;
    // The stream ran dry and stopped.
    virtual void StreamEnded() = 0;
};

// A request waiting in the queue: sorted by priority, unsigned, ascending; equals keep their
// order of arrival.
class CQueuedRequest : public CHandleSortNode {
public:
    explicit CQueuedRequest(const SoundRequest& r) : request(r) {}
    std::int32_t Compare(const CHandleSortNode* other) const override;

    SoundRequest request;
    std::uint64_t sequence = 0; // when it was queued, so that a replay skips later ones
};

// Queued requests at most: a full queue drops its least important request for a new one.
constexpr std::uint32_t kMaxQueuedRequests = 100;

// A pair of volumes as one word: left in the low half, right in the high half.
constexpr std::uint32_t PackVolumes(std::uint16_t left, std::uint16_t right) {
    return left | (std::uint32_t{right} << 16);
}
constexpr std::uint16_t LeftVolume(std::uint32_t word) {
    return word & 0xFFFF;
}
constexpr std::uint16_t RightVolume(std::uint32_t word) {
    return word >> 16;
}

class CSoundDriver : public CSampleTable, public CLockable {
public:
    CSoundDriver() = default;
    // Under the lock deletes every queued request; the current-driver handle is cleared when
    // it is this driver's.
    ~CSoundDriver() override;

    // The driver's lock: re-entrant; a thread may also only try it. When the last level is let
    // go, the feed hears what the driver has for it.
    void Lock() override;
    void Unlock() override;
    bool TryLock();

    // ---- the resource operations --------------------------------------------------------
    // An EFF sample goes into the table (state 3) and is read into resource-manager memory;
    // other types are refused.
    bool RegisterResource(CDriverResource& resource, ResourceData& out) override;
    // The sample's data arrived: state 7, the data is the driver's, LoadEffect runs.
    void PrepareResource(ResourceData& out, CDriverResource& resource, const ResourceData& data,
                         std::uint32_t& size) override;
    void ConvertResource(ResourceData& out, CDriverResource& resource,
                         const ResourceData& data) override {
        LoadEffect(out, resource, data);
    }
    // Builds the driver's playable object for the sample and marks it ready; out is the data
    // the sample keeps.
    virtual void LoadEffect(ResourceData& out, CDriverResource& resource,
                            const ResourceData& data) = 0;

    // ---- volumes (0 silent, 0xFFFF full) -------------------------------------------------
    virtual std::int32_t SetVoiceVolumes(std::int32_t channel, std::uint16_t left,
                                         std::uint16_t right);
    virtual std::int32_t SetMasterVolume(std::uint16_t left, std::uint16_t right) = 0;
    virtual std::int32_t SetVoiceLeft(std::int32_t channel, std::uint16_t left);
    virtual std::int32_t SetMasterLeft(std::uint16_t left);
    virtual std::int32_t SetVoiceRight(std::int32_t channel, std::uint16_t right);
    virtual std::int32_t SetMasterRight(std::uint16_t right);
    virtual std::int32_t SetStreamVolume(std::uint16_t volume) = 0;
    virtual std::uint16_t GetVoiceLeft(std::int32_t channel) = 0;
    virtual std::uint16_t GetVoiceRight(std::int32_t channel) = 0;
    virtual const char* GetDeviceName() = 0;

    // ---- effects (channels are numbered from 1) --------------------------------------------
    // Replays the queued requests in order, each taken out of the queue and played; the walk
    // ends at the first that PlayQueued reports as nonzero, and tries each request that was
    // queued when it began at most once. A replay started inside a replay does nothing.
    virtual std::int32_t ProcessQueue();
    // The sample loader: a sample arrived while plays of it wait.
    std::int32_t RetryQueue() final;
    virtual std::int32_t PlayQueued(CQueuedRequest& node) = 0;
    // A channel, or -1 when refused (and queued, unless its mode is 3).
    virtual std::int32_t PlayEffect(const SoundRequest* request) = 0;
    // A voice plays the sample (key 0: any voice), or a queued request carries the key.
    virtual std::int32_t IsPlaying(ResourceId key) { return IsQueued(key); }
    virtual std::int32_t Stop(ResourceId key) = 0;
    virtual std::int32_t StopAll() = 0;
    virtual std::int32_t Reset() = 0;
    virtual std::int32_t AnyVoiceActive() = 0;
    virtual std::int32_t VoiceCount() = 0;
    // Once a frame and on demand: finished voices, the queue, the stream.
    virtual void Service() {}

    // ---- the stream --------------------------------------------------------------------
    // Opens the one stream for blocks of chunkBytes stored bytes, fed by the object of that
    // handle (a CSoundFeed).
    virtual std::int32_t CreateStream(std::uint32_t chunkBytes, const SoundStreamFormat* format,
                                      CMEM* feed);
    // The next block; 0 when the stream has no room for it (the caller tries again later).
    virtual std::int32_t FeedStream(const SoundSample* block);
    virtual std::int32_t DestroyStream() { return 0; }
    virtual std::int32_t StopStream() { return 0; }
    virtual std::int32_t IsStreamPlaying() { return 0; }

    // Binds the driver to the program's window.
    virtual std::int32_t SetWindow(CWindow* window);

    // ---- the queue -----------------------------------------------------------------------
    // Takes a node the driver made (with the request copied in).
    void QueueRequest(CQueuedRequest* node);
    // 1 when at least one request was dropped.
    std::int32_t FlushQueue();
    // Drops the first queued request (in queue order) for the key.
    std::int32_t RemoveQueued(ResourceId key);
    std::int32_t IsQueued(ResourceId key);
    std::uint32_t QueuedCount() const { return m_queuedCount; }

    bool IsReady() const { return m_ready.load() != 0; }

protected:
    // What the feed is to hear once the lock is let go.
    static constexpr std::int32_t kFeedDataWanted = 1;
    static constexpr std::int32_t kFeedStreamEnded = 2;
    void TellFeed(std::int32_t notice);
    // Forgets the feed (nothing more is told) and, unless the calling thread holds the lock,
    // waits until no call of it runs on another thread.
    void ReleaseFeed();
    // The replay that RetryQueue asks for with the lock held (the waveOut driver keeps it
    // while its voice is busy).
    virtual std::int32_t RetryNow() { return ProcessQueue(); }
    // Runs a replay that RetryQueue had to leave for later.
    void RunDeferredRetry();
    // Drops every queued request that the test picks; answers how many went.
    template <typename Pick> std::uint32_t RemoveQueuedIf(Pick&& pick);
    // The queued request that was queued before `before` and comes first, or null.
    CMEM* FirstQueuedBefore(std::uint64_t before);
    // The sample resource loaded for an id, or null.
    static CSampleResource* FindSample(ResourceId id);
    // The table slot of an id (null page when it has none).
    CResourcePage* SlotOf(ResourceId id, std::int32_t& slot) const;
    // This driver's own memory handle.
    CMEM* OwnHandle() const;

    std::atomic<std::int32_t> m_ready{0};
    std::int32_t m_masterControl = 0; // the master left and right volumes can be set
    std::int32_t m_voiceControl = 0;  // single voices' volumes can be set
    std::uint16_t m_masterLeft = 0;
    std::uint16_t m_masterRight = 0;
    std::uint16_t m_streamVolume = 0;
    // The stream: its feed, format and chunk size (decoded bytes), and whether it plays.
    CMEM* m_feed = nullptr;
    SoundStreamFormat m_format;
    std::atomic<std::int32_t> m_streamActive{0};
    std::uint32_t m_chunkBytes = 0;

private:
    std::recursive_mutex m_mutex;
    std::int32_t m_depth = 0; // levels of the lock the holder has taken
    CHandleList m_queue;
    std::uint32_t m_queuedCount = 0;
    std::uint64_t m_nextSequence = 0;
    std::int32_t m_queueBusy = 0;
    std::atomic<std::int32_t> m_retryWanted{0};
    std::int32_t m_feedNotices = 0;
    std::atomic<std::int32_t> m_feedCalls{0};
};

template <typename Pick> std::uint32_t CSoundDriver::RemoveQueuedIf(Pick&& pick) {
    CLockGuard guard(*this);
    std::uint32_t removed = 0;
    for (CMEM* n = m_queue.head; n;) {
        CQueuedRequest* node;
        {
            CMemLock lock(n);
            node = lock.get<CQueuedRequest>();
        }
        CMEM* following = node->next;
        if (pick(static_cast<const CQueuedRequest&>(*node))) {
            m_queue.Remove(n);
            delete node;
            --m_queuedCount;
            ++removed;
        }
        n = following;
    }
    return removed;
}

// A driver's object at the address of its block.
inline CSoundDriver* SoundDriverAt(void* address) {
    return static_cast<CSoundDriver*>(static_cast<CSampleTable*>(address));
}

// The current sound driver for one call: the handle's lock count is raised while it lives.
// Without a current driver it holds none.
class CSoundDriverRef {
public:
    CSoundDriverRef() : CSoundDriverRef(g_hSoundDriver.load()) {}
    explicit CSoundDriverRef(CMEM* handle);
    ~CSoundDriverRef();
    CSoundDriverRef(const CSoundDriverRef&) = delete;
    CSoundDriverRef& operator=(const CSoundDriverRef&) = delete;

    CSoundDriver* get() const { return m_driver; }
    CSoundDriver* operator->() const { return m_driver; }
    explicit operator bool() const { return m_driver != nullptr; }

private:
    CMEM* m_handle;
    CSoundDriver* m_driver = nullptr;
};
