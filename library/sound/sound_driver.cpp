// The sound driver base: its lock with the feed's deferred calls, the sample table's resource
// operations, the request queue and its replay.
#include "sound/sound_driver.h"

#include "core/memory_broker.h"
#include "core/resource_manager.h"
#include "core/sample_resource.h"
#include "core/subsystem.h"
#include "plat/kernel.h"

namespace {

// Slot states of a sample: registered, its data arrived.
constexpr std::uint32_t kSlotRegistered = 3;
constexpr std::uint32_t kSlotPrepared = 7;

// Feed calls the calling thread is making now (a feed may close the stream from inside one).
thread_local std::int32_t t_feedCallsHere = 0;

} // namespace

void* CSoundFeed::operator new(std::size_t size) {
    return MemNew(size);
}
void CSoundFeed::operator delete(void* pointer) {
    MemDelete(pointer);
}

std::int32_t CQueuedRequest::Compare(const CHandleSortNode* other) const {
    const std::uint32_t a = request.priority;
    const std::uint32_t b = static_cast<const CQueuedRequest*>(other)->request.priority;
    return a < b ? -1 : (a > b ? 1 : 0);
}

// ---- the lock ------------------------------------------------------------------------------

CSoundDriver::~CSoundDriver() {
    {
        CLockGuard guard(*this);
        m_queue.DeleteAll();
        m_queuedCount = 0;
        m_feedNotices = 0;
        m_feed = nullptr;
    }
    CMEM* mine = OwnHandle();
    g_hSoundDriver.compare_exchange_strong(mine, nullptr);
}

void CSoundDriver::Lock() {
    m_mutex.lock();
    ++m_depth;
}

bool CSoundDriver::TryLock() {
    if (!m_mutex.try_lock()) return false;
    ++m_depth;
    return true;
}

void CSoundDriver::Unlock() {
    std::int32_t notices = 0;
    CMEM* feed = nullptr;
    if (--m_depth == 0 && m_feedNotices != 0 && m_feed != nullptr) {
        notices = m_feedNotices;
        feed = m_feed;
        m_feedNotices = 0;
        m_feedCalls.fetch_add(1);
    }
    m_mutex.unlock();
    if (feed == nullptr) return;
    ++t_feedCallsHere;
    {
        CMemLock object(feed);
        auto* f = object.get<CSoundFeed>();
        if (notices & kFeedStreamEnded) f->StreamEnded();
        if (notices & kFeedDataWanted) f->DataWanted();
    }
    --t_feedCallsHere;
    m_feedCalls.fetch_sub(1);
}

void CSoundDriver::TellFeed(std::int32_t notice) {
    CLockGuard guard(*this);
    if (m_feed) m_feedNotices |= notice;
}

void CSoundDriver::ReleaseFeed() {
    bool holding;
    {
        CLockGuard guard(*this);
        m_feed = nullptr;
        m_feedNotices = 0;
        holding = m_depth > 1;
    }
    // A call on another thread may be taking this driver's lock for FeedStream: waiting for it
    // while holding the lock would never end.
    if (holding) return;
    while (m_feedCalls.load() > t_feedCallsHere)
        plat::SwitchToThread();
}

CMEM* CSoundDriver::OwnHandle() const {
    return CMemBroker::HandleOf(this);
}

// ---- resources -----------------------------------------------------------------------------

CResourcePage* CSoundDriver::SlotOf(ResourceId id, std::int32_t& slot) const {
    slot = static_cast<std::int32_t>(ResourceEntry(id)) - 1;
    return Page(ResourceFileIndex(id));
}

CSampleResource* CSoundDriver::FindSample(ResourceId id) {
    if (g_pVezRes == nullptr || id == 0) return nullptr;
    CResource* resource = ResourceOf(g_pVezRes->Find(id));
    return resource && SameResourceType(resource->Type(), ResourceType::kEffect)
               ? static_cast<CSampleResource*>(resource)
               : nullptr;
}

bool CSoundDriver::RegisterResource(CDriverResource& resource, ResourceData& out) {
    if (!SameResourceType(resource.Type(), ResourceType::kEffect)) return false;
    Add(resource);
    std::int32_t slot;
    if (CResourcePage* page = SlotOf(resource.Id(), slot)) page->SetState(slot, kSlotRegistered);
    out = {};
    // The set-up programs' form answers no even for a sample it entered; the resource
    // manager reads the data into its own memory all the same.
    return !LibSetupForm();
}

void CSoundDriver::PrepareResource(ResourceData& out, CDriverResource& resource,
                                   const ResourceData& data, std::uint32_t& size) {
    std::int32_t slot;
    if (CResourcePage* page = SlotOf(resource.Id(), slot);
        page && page->StateOf(slot) == kSlotRegistered) {
        page->SetState(slot, kSlotPrepared);
    }
    resource.SetDataState(DriverDataState::kConverted);
    LoadEffect(out, resource, data);
    size = resource.GetSize();
}

// ---- volumes -------------------------------------------------------------------------------

std::int32_t CSoundDriver::SetVoiceVolumes(std::int32_t, std::uint16_t, std::uint16_t) {
    return 0;
}
std::int32_t CSoundDriver::SetVoiceLeft(std::int32_t, std::uint16_t) {
    return 0;
}
std::int32_t CSoundDriver::SetVoiceRight(std::int32_t, std::uint16_t) {
    return 0;
}

std::int32_t CSoundDriver::SetMasterLeft(std::uint16_t left) {
    CLockGuard guard(*this);
    return SetMasterVolume(left, m_masterRight);
}

std::int32_t CSoundDriver::SetMasterRight(std::uint16_t right) {
    CLockGuard guard(*this);
    return SetMasterVolume(m_masterLeft, right);
}

// ---- defaults of the stream and the window -------------------------------------------------

std::int32_t CSoundDriver::CreateStream(std::uint32_t, const SoundStreamFormat*, CMEM*) {
    return 0;
}
std::int32_t CSoundDriver::FeedStream(const SoundSample*) {
    return 0;
}
std::int32_t CSoundDriver::SetWindow(CWindow*) {
    return 1;
}

// ---- the queue -----------------------------------------------------------------------------

void CSoundDriver::QueueRequest(CQueuedRequest* node) {
    CLockGuard guard(*this);
    if (m_queuedCount >= kMaxQueuedRequests && m_queue.head) {
        // The least important and, among equals, the oldest goes.
        CMEM* first = m_queue.head;
        CHandleNode* dropped;
        {
            CMemLock lock(first);
            dropped = lock.get<CHandleNode>();
        }
        m_queue.Remove(first);
        delete dropped;
    } else {
        ++m_queuedCount;
    }
    node->sequence = m_nextSequence++;
    m_queue.InsertSortedNode(node);
}

std::int32_t CSoundDriver::FlushQueue() {
    CLockGuard guard(*this);
    m_queueBusy = 0;
    const std::int32_t any = m_queue.head ? 1 : 0;
    m_queue.DeleteAll();
    m_queuedCount = 0;
    return any;
}

std::int32_t CSoundDriver::RemoveQueued(ResourceId key) {
    CLockGuard guard(*this);
    m_queueBusy = 0;
    for (CMEM* n = m_queue.head; n;) {
        CQueuedRequest* node;
        {
            CMemLock lock(n);
            node = lock.get<CQueuedRequest>();
        }
        if (node->request.sample == key) {
            m_queue.Remove(n);
            delete node;
            --m_queuedCount;
            return 1;
        }
        n = node->next;
    }
    return 0;
}

std::int32_t CSoundDriver::IsQueued(ResourceId key) {
    CLockGuard guard(*this);
    for (CMEM* n = m_queue.head; n;) {
        CMemLock lock(n);
        auto* node = lock.get<CQueuedRequest>();
        if (node->request.sample == key) return 1;
        n = node->next;
    }
    return 0;
}

CMEM* CSoundDriver::FirstQueuedBefore(std::uint64_t before) {
    for (CMEM* n = m_queue.head; n;) {
        CMemLock lock(n);
        auto* node = lock.get<CQueuedRequest>();
        if (node->sequence < before) return n;
        n = node->next;
    }
    return nullptr;
}

std::int32_t CSoundDriver::ProcessQueue() {
    CLockGuard guard(*this);
    if (m_queueBusy) return 0;
    m_queueBusy = 1;
    // The requests queued from here on (a request that fails again is queued anew, behind its
    // equals) wait for the next replay, so the walk ends even when every request keeps
    // failing. Each node leaves the queue before it is played, so a full queue never drops
    // the one being played.
    const std::uint64_t before = m_nextSequence;
    std::int32_t result = 0;
    while (CMEM* n = FirstQueuedBefore(before)) {
        CQueuedRequest* node;
        {
            CMemLock lock(n);
            node = lock.get<CQueuedRequest>();
        }
        m_queue.Remove(n);
        --m_queuedCount;
        const std::int32_t played = PlayQueued(*node);
        delete node;
        if (played != 0) {
            result = 1;
            break;
        }
    }
    m_queueBusy = 0;
    return result;
}

std::int32_t CSoundDriver::RetryQueue() {
    // The sample loader may hold a resource's lock here (on the file thread, too), and the
    // driver takes resources' locks under its own: it only tries its lock.
    if (!TryLock()) {
        m_retryWanted = 1;
        return 0;
    }
    const std::int32_t result = RetryNow();
    Unlock();
    return result;
}

void CSoundDriver::RunDeferredRetry() {
    if (m_retryWanted.exchange(0) != 0) RetryNow();
}

// ---- the current driver --------------------------------------------------------------------

CSoundDriverRef::CSoundDriverRef(CMEM* handle) : m_handle(handle) {
    if (m_handle) m_driver = SoundDriverAt(m_handle->Lock());
}

CSoundDriverRef::~CSoundDriverRef() {
    if (m_handle) m_handle->Unlock();
}
