// The memory broker, the library's allocation functions and the "MainMemoryManager"
// subsystem that builds the handle pool, the main heap and the broker.
#include "core/memory_broker.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/assertion.h"
#include "core/lib_main.h"
#include "core/memory_system_heap.h"
#include "core/output_stream.h"
#include "core/subsystem.h"
#include "plat/kernel.h"
#include "plat/memory.h"
#include "plat/user.h"

CMemBroker* g_pMemBroker = nullptr;
CHandlePool* g_pMainHandlePool = nullptr;

namespace {

// Descriptor order: higher priority first; then the larger top four flag bits; then the
// smaller bits 8 to 19. Cleared descriptors go last.
bool DescriptorBefore(const CMemBroker::Descriptor& a, const CMemBroker::Descriptor& b) {
    if ((a.manager == nullptr) != (b.manager == nullptr)) return a.manager != nullptr;
    if (a.priority != b.priority) return a.priority > b.priority;
    if ((a.flags & 0xF0000000u) != (b.flags & 0xF0000000u)) {
        return (a.flags & 0xF0000000u) > (b.flags & 0xF0000000u);
    }
    return (a.flags & 0xFFF00u) < (b.flags & 0xFFF00u);
}

} // namespace

// ---- the broker ---------------------------------------------------------------------------

CMemBroker::CMemBroker(std::uint32_t capacity, CMemoryManager* mainManager)
    : m_capacity(capacity), m_main(mainManager) {
    CMEM* array = nullptr;
    if (!m_main ||
        !m_main->Allocate(array, m_capacity * sizeof(Descriptor), "Mem Broker Descriptor array")) {
        if (cerr) *cerr << "Unable to allocate Broker descriptor array\n";
        LibExit(kFatalExitCode);
    }
    m_descriptors = array;
    Descriptor* d = LockDescriptors();
    std::memset(static_cast<void*>(d), 0, m_capacity * sizeof(Descriptor));
    UnlockDescriptors();
    AddManager(m_main, 50);
}

CMemBroker::~CMemBroker() {
    if (m_descriptors == nullptr) return;
    m_mainFirst.store(false, std::memory_order_release);
    Descriptor* d = LockDescriptors();
    for (std::uint32_t i = 0; i < m_capacity; ++i) {
        if (d[i].manager && d[i].manager != m_main) d[i] = {};
    }
    UnlockDescriptors();
    m_main->Free(m_descriptors);
    m_descriptors = nullptr;
}

CMemBroker::Descriptor* CMemBroker::LockDescriptors() {
    return static_cast<Descriptor*>(m_descriptors->Lock());
}
void CMemBroker::UnlockDescriptors() {
    m_descriptors->Unlock();
}

void CMemBroker::SortDescriptors(Descriptor* d) {
    // A stable insertion sort in place: a library sort may take a buffer through operator
    // new, which would come back here while the array is half sorted.
    for (std::uint32_t i = 1; i < m_capacity; ++i) {
        const Descriptor moving = d[i];
        std::uint32_t j = i;
        for (; j > 0 && DescriptorBefore(moving, d[j - 1]); --j)
            d[j] = d[j - 1];
        d[j] = moving;
    }
    m_mainFirst.store(d[0].manager != nullptr && d[0].manager == m_main, std::memory_order_release);
}

int CMemBroker::Allocate(CMEM*& out, std::uint32_t size, std::uint32_t mask, std::uint32_t value,
                         const char* description) {
    out = nullptr;
    Descriptor* d = LockDescriptors();
    int ok = 0;
    for (std::uint32_t i = 0; i < m_count && !ok; ++i) {
        CMemoryManager* m = d[i].manager;
        if (m == nullptr || !d[i].active || (mask & m->flags) != value) continue;
        if (m->sizeLimit != 0 && m->sizeLimit != size) continue;
        ok = m->Allocate(out, size, description);
    }
    UnlockDescriptors();
    if (ok && out == nullptr) ReportAssertion("ppCMEM!=NULL", "CTMEMBRK", 76);
    return ok;
}

int CMemBroker::Free(CMEM* handle) {
    Descriptor* d = LockDescriptors();
    int freed = 0;
    for (std::uint32_t i = 0; i < m_count; ++i) {
        if (d[i].manager && d[i].manager->OwnsHandle(handle)) {
            freed = d[i].manager->Free(handle);
            break;
        }
    }
    UnlockDescriptors();
    return freed;
}

int CMemBroker::Resize(CMEM* handle, std::uint32_t size) {
    Descriptor* d = LockDescriptors();
    int result = 0;
    for (std::uint32_t i = 0; i < m_count; ++i) {
        if (d[i].manager && d[i].manager->OwnsHandle(handle)) {
            result = d[i].manager->Resize(handle, size);
            break;
        }
    }
    UnlockDescriptors();
    return result;
}

CMemoryManager* CMemBroker::OwnerOf(const void* address) {
    if (address == nullptr || m_descriptors == nullptr) return nullptr;
    // The walk below takes the first manager that owns the address: when that is the main
    // heap, the descriptors need not be locked and read.
    if (m_mainFirst.load(std::memory_order_acquire) && m_main->Owns(address)) return m_main;
    Descriptor* d = LockDescriptors();
    CMemoryManager* owner = nullptr;
    for (std::uint32_t i = 0; i < m_count && !owner; ++i) {
        if (d[i].manager && d[i].manager->Owns(address)) owner = d[i].manager;
    }
    UnlockDescriptors();
    return owner;
}

CMEM* CMemBroker::HandleFromPointer(const void* address) {
    CMemoryManager* m = OwnerOf(address);
    return m ? m->HandleFromPointer(address) : nullptr;
}

CMEM* CMemBroker::BlockHandleFromPointer(const void* address) {
    CMemoryManager* m = OwnerOf(address);
    return m ? m->BlockHandleFromPointer(address) : nullptr;
}

CMEM* CMemBroker::HandleFromHeader(void* data) {
    CMemoryManager* m = OwnerOf(data);
    return m ? m->HandleFromHeader(data) : nullptr;
}

int CMemBroker::AddManager(CMemoryManager* manager, std::int32_t priority) {
    // The array has a fixed number of places: one more manager is refused.
    if (manager == nullptr || m_count >= m_capacity) return 0;
    Descriptor* d = LockDescriptors();
    d[m_count] = {manager, manager->flags, priority, 1};
    ++m_count;
    SortDescriptors(d);
    UnlockDescriptors();
    return 1;
}

int CMemBroker::RemoveManager(CMemoryManager* manager) {
    Descriptor* d = LockDescriptors();
    int removed = 0;
    for (std::uint32_t i = 0; i < m_count; ++i) {
        if (d[i].manager == manager) {
            d[i] = {};
            SortDescriptors(d);
            --m_count;
            removed = 1;
            break;
        }
    }
    UnlockDescriptors();
    return removed;
}

CMemoryManager* CMemBroker::GetManager(std::uint32_t index) {
    if (index >= m_count) return nullptr;
    Descriptor* d = LockDescriptors();
    CMemoryManager* m = d[index].manager;
    UnlockDescriptors();
    return m;
}

std::uint32_t CMemBroker::GetManagerUsed(std::uint32_t index) {
    CMemoryManager* m = GetManager(index);
    return m ? m->GetUsed() : 0;
}
std::uint32_t CMemBroker::GetManagerFree(std::uint32_t index) {
    CMemoryManager* m = GetManager(index);
    return m ? m->GetFree() : 0;
}
const char* CMemBroker::GetManagerMap(std::uint32_t index) {
    CMemoryManager* m = GetManager(index);
    return m ? m->GetBlockMap() : nullptr;
}
std::uint32_t CMemBroker::GetManagerFlags(std::uint32_t index) {
    CMemoryManager* m = GetManager(index);
    return m ? m->flags : 0;
}

std::int32_t CMemBroker::IsActive(std::uint32_t index) {
    if (index >= m_count) return 0;
    Descriptor* d = LockDescriptors();
    const std::int32_t active = d[index].active;
    UnlockDescriptors();
    return active;
}

void CMemBroker::SetActive(std::uint32_t index, std::int32_t value) {
    if (index >= m_count) return;
    Descriptor* d = LockDescriptors();
    d[index].active = value;
    UnlockDescriptors();
}

CMemoryManager* CMemBroker::FindManager(std::uint32_t mask, std::uint32_t value) {
    Descriptor* d = LockDescriptors();
    CMemoryManager* found = nullptr;
    for (std::uint32_t i = 0; i < m_count && !found; ++i) {
        if (d[i].manager && d[i].active && (mask & d[i].manager->flags) == value)
            found = d[i].manager;
    }
    UnlockDescriptors();
    return found;
}

int CMemBroker::Compact(std::uint32_t milliseconds) {
    const plat::DWORD start = plat::GetTickCount();
    int moved = 0;
    for (;;) {
        int movedThisRound = 0;
        for (std::uint32_t i = 0; i < m_count; ++i) {
            if (CMemoryManager* m = GetManager(i); m && m->Compact(0)) movedThisRound = 1;
            if (plat::GetTickCount() - start >= milliseconds) return moved | movedThisRound;
        }
        moved |= movedThisRound;
        // Nothing left to move: the rest of the time would be spent for nothing.
        if (!movedThisRound) return moved;
    }
}

int CMemBroker::Validate() {
    Descriptor* d = LockDescriptors();
    for (std::uint32_t i = 1; i < m_count; ++i) {
        if (DescriptorBefore(d[i], d[i - 1])) {
            UnlockDescriptors();
            if (cerr) *cerr << "Descriptor array out of order ";
            return 0;
        }
    }
    UnlockDescriptors();
    for (std::uint32_t i = 0; i < m_count; ++i) {
        CMemoryManager* m = GetManager(i);
        if (m && !m->Validate()) return 0;
    }
    return 1;
}

COutputStream& CMemBroker::Dump(COutputStream& stream) {
    stream << "Number of managers " << m_count << "\n";
    for (std::uint32_t i = 0; i < m_count; ++i) {
        if (CMemoryManager* m = GetManager(i)) {
            m->Report(stream);
            stream << "\n\n\n";
        }
    }
    return stream;
}

void CMemBroker::SetBrief(std::int32_t flag) {
    m_brief = static_cast<std::int16_t>(flag);
    for (std::uint32_t i = 0; i < m_count; ++i) {
        if (CMemoryManager* m = GetManager(i)) m->reportBrief = flag;
    }
}

void CMemBroker::SetSorted(std::int32_t flag) {
    m_sorted = static_cast<std::int16_t>(flag);
    for (std::uint32_t i = 0; i < m_count; ++i) {
        if (CMemoryManager* m = GetManager(i)) m->reportSorted = flag;
    }
}

CMEM* CMemBroker::HandleOf(const void* address) {
    return g_pMemBroker ? g_pMemBroker->HandleFromPointer(address) : nullptr;
}

// ---- the library's allocation -------------------------------------------------------------

namespace {

// Main heaps that still held blocks when their subsystem quit. They stay (with their region
// and handles) so that a late delete of such a block goes back to its heap; nothing else
// can be given their addresses, since their memory is never returned.
constexpr int kMaxRetiredHeaps = 4;
std::atomic<CMemoryManager*> g_retiredHeaps[kMaxRetiredHeaps] = {};

CMemoryManager* RetiredOwnerOf(const void* pointer) {
    for (auto& heap : g_retiredHeaps) {
        CMemoryManager* m = heap.load();
        if (m && m->Owns(pointer)) return m;
    }
    return nullptr;
}

bool Retire(CMemoryManager* manager) {
    for (auto& heap : g_retiredHeaps) {
        CMemoryManager* empty = nullptr;
        if (heap.compare_exchange_strong(empty, manager)) return true;
    }
    return false;
}

// A block from the broker, locked for good; null when no manager has room.
void* BrokerNew(CMemBroker* broker, std::size_t size) {
    CMEM* handle = nullptr;
    if (size > 0xFFFFFFFFu ||
        !broker->Allocate(handle, static_cast<std::uint32_t>(size), 1, 1, nullptr)) {
        return nullptr;
    }
    // Locked once for the object's whole life: the block never moves.
    return handle->Lock();
}

void FreeIn(CMemoryManager* manager, void* pointer) {
    CMEM* handle = nullptr;
    int freed = 0;
    {
        // One hold of the manager's lock for the lookup and the free: the calls inside take
        // it again, which costs nothing for the thread that holds it.
        CHeapGuard guard(*manager);
        handle = manager->BlockHandleFromPointer(pointer);
        if (handle) {
            handle->Unlock();
            // The block handle is the manager's own (its owner is the manager), so the broker
            // would find no other: it goes straight back, without a walk over the descriptors.
            freed = manager->Free(handle);
        }
    }
    // Reported once the lock is given back: writing a stream may itself allocate.
    if (handle == nullptr) ReportAssertion("pCMEM!=NULL", "CTMEM", 58);
    if (!freed) ReportAssertion("fFreedOK", "CTMEM", 67);
}

} // namespace

void* MemNew(std::size_t size) {
    void* memory = MemTryNew(size);
    if (memory == nullptr) ReportAssertion("fEnoughMemory", "CTMEM", 40);
    return memory;
}

void* MemTryNew(std::size_t size) {
    // The platform's own code (its devices, windows and hosts) allocates from the system, as
    // a system's memory never counts against the program's heap and handles.
    if (CMemBroker* broker = g_pMemBroker; broker && !plat::HostAllocating()) {
        return BrokerNew(broker, size);
    }
    // Before the heap exists and after it is gone, memory comes from the system.
    return std::malloc(size ? size : 1);
}

void MemDelete(void* pointer) {
    if (pointer == nullptr) return;
    // Each address goes back to where it came from: a heap of the broker, a heap that was
    // retired at QUIT, or the system (memory taken before the heap existed or after it went,
    // and over-aligned memory).
    CMemBroker* broker = g_pMemBroker;
    if (CMemoryManager* owner = broker ? broker->OwnerOf(pointer) : nullptr) {
        FreeIn(owner, pointer);
    } else if (CMemoryManager* retired = RetiredOwnerOf(pointer)) {
        FreeIn(retired, pointer);
    } else {
        std::free(pointer);
    }
}

// ---- the "MainMemoryManager" subsystem ----------------------------------------------------

namespace {

class CMainMemoryInit : public CSubSystemInit {
public:
    static constexpr std::uint32_t kDefaultCmemCount = 512;
    static constexpr std::uint32_t kDefaultMemorySize = 0x400000;
    // The manager object stands at the region start and manages the rest.
    static constexpr std::size_t kManagerBytes =
        (sizeof(CMainHeapManager) + kMemAlignment - 1) / kMemAlignment * kMemAlignment;

    CMainMemoryInit() : CSubSystemInit("MainMemoryManager", 10, 10) {}

    int _Initialise(COutputStream& messages, COptionStore& options) override {
        std::uint32_t count = kDefaultCmemCount;
        std::uint32_t memorySize = kDefaultMemorySize;
        g_LibMemorySettings.GetCmemCount(count);
        g_LibMemorySettings.GetMemorySize(memorySize);
        if (g_LibMemorySettings.optionsAllowed) {
            options.GetInt("numcmems", count);
            options.GetInt("memsize", memorySize);
        }
        m_cmemCount = count;
        if (!(LibSetupForm() ? MakeCarvedManager(messages, count, memorySize)
                             : MakeManager(messages, count, memorySize))) {
            return 0;
        }

        CMEM* brokerBlock = nullptr;
        if (!m_manager->Allocate(brokerBlock, sizeof(CMemBroker), "Memory Broker")) {
            ReportAssertion("fAllocBroker", "INITMEM", 98);
        }
        m_brokerBlock = brokerBlock;
        void* brokerMemory = brokerBlock->Lock();
        auto* broker = new (brokerMemory) CMemBroker(CMemBroker::kCapacity, m_manager);
        if (!broker->IsValid()) ReportAssertion("g_pMemBroker!=NULL", "INITMEM", 102);
        g_pMemBroker = broker;

        std::int32_t verbose = 0;
        options.GetSwitch("verbose", verbose);
        g_pMemBroker->SetBrief(verbose ? 0 : 1);
        std::int32_t sorted = 0;
        options.GetSwitch("sorted", sorted);
        g_pMemBroker->SetSorted(sorted);
        return 1;
    }

    int _Quit(COutputStream&) override {
        if (g_pMemBroker) {
            CMemBroker* broker = g_pMemBroker;
            g_pMemBroker = nullptr;
            broker->~CMemBroker();
            m_brokerBlock->Unlock();
            m_manager->Free(m_brokerBlock);
            m_brokerBlock = nullptr;
        }
        g_pMainHandlePool = nullptr;
        // Objects that outlive the heap (static ones, most often) would be deleted into freed
        // memory: such a heap stays, with its handles, and takes their deletes.
        if (m_manager && m_manager->GetUsed() != 0 && Retire(m_manager)) {
            m_manager = nullptr;
            m_region = nullptr;
            m_pool = nullptr;
            m_handles = nullptr;
            return 1;
        }
        Release();
        return 1;
    }

    void _Help(COutputStream& stream) override {
        stream << "\nMemory Manager Options\n"
               << "\t/+lockcheck\t: forces memory blocks to move after their respective handle is "
                  "unlocked\n"
               << "\t/+verbose\t: force verbose information for memory dump\n"
               << "\t/+sorted\t: display memory size-sorted verbose information\n"
               << "\t/numcmems=x\t: specifies max. no. (x) of CMEMs for memory manager\n"
               << "\t/memsize=x\t: specifies memory size (x bytes) for application\n";
    }

private:
    static void InsufficientMemory() {
        plat::MessageBoxA(nullptr,
                          "Insufficient memory to execute this application.\nPlease close any "
                          "unnecessary applications and try again.",
                          nullptr, plat::MB_SETFOREGROUND | plat::MB_ICONINFORMATION);
        plat::ExitProcess(0);
    }

    // The game's form: the handles in a pool of their own outside the heap.
    int MakeManager(COutputStream& messages, std::uint32_t count, std::uint32_t memorySize) {
        plat::HANDLE heap = plat::GetProcessHeap();
        m_handles = static_cast<CMEM*>(plat::HeapAlloc(heap, 0, sizeof(CMEM) * std::size_t{count}));
        void* poolMemory = plat::HeapAlloc(heap, 0, sizeof(CHandlePool));
        m_region = static_cast<std::uint8_t*>(plat::HeapAlloc(heap, 0, memorySize));
        if (m_handles == nullptr || poolMemory == nullptr || m_region == nullptr) {
            for (void* taken :
                 {static_cast<void*>(m_handles), poolMemory, static_cast<void*>(m_region)}) {
                if (taken) plat::HeapFree(heap, 0, taken);
            }
            m_handles = nullptr;
            m_region = nullptr;
            InsufficientMemory();
            return 0;
        }
        m_pool = new (poolMemory) CHandlePool(m_handles, count);
        m_pool->Build();

        if (memorySize < kManagerBytes) {
            messages << "CMainMemoryInit::_Initialise() :\n\tError in creating MainMemoryManager\n";
            Release();
            return 0;
        }
        g_pMainHandlePool = m_pool;
        m_manager = new (m_region) CMainHeapManager(
            m_region + kManagerBytes, static_cast<std::uint32_t>(memorySize - kManagerBytes),
            m_pool, kMainHeapFlags, "Main Memory Manager",
            static_cast<std::uint8_t>(kMemAlignment));
        return 1;
    }

    // The set-up programs' form: one block of the memory size, the manager standing at its
    // start with its handle store carved from the rest. Blocks keep the main heap's alignment
    // on this build (the original's 4 would misalign the objects operator new places there).
    int MakeCarvedManager(COutputStream& messages, std::uint32_t count, std::uint32_t memorySize) {
        m_region = static_cast<std::uint8_t*>(
            plat::HeapAlloc(plat::GetProcessHeap(), 0, memorySize ? memorySize : 1));
        if (m_region == nullptr) {
            InsufficientMemory();
            return 0;
        }
        if (memorySize < kManagerBytes) {
            messages << "CMainMemoryInit::_Initialise() :\n\tError in creating MainMemoryManager\n";
            Release();
            return 0;
        }
        m_manager = new (m_region) CMainHeapManager(
            m_region + kManagerBytes, static_cast<std::uint32_t>(memorySize - kManagerBytes),
            static_cast<CMEM*>(nullptr), count, kMainHeapFlags, "Main Memory Manager",
            static_cast<std::uint8_t>(kMemAlignment));
        g_pMainHandlePool = m_manager->Pool();
        return 1;
    }

    // Gives the manager, the region, the pool and the handles back to the system.
    void Release() {
        plat::HANDLE heap = plat::GetProcessHeap();
        if (m_manager) {
            m_manager->~CMainHeapManager();
            m_manager = nullptr;
        }
        if (m_region) plat::HeapFree(heap, 0, m_region);
        m_region = nullptr;
        if (m_pool) {
            m_pool->Destroy();
            m_pool->~CHandlePool();
            plat::HeapFree(heap, 0, m_pool);
            m_pool = nullptr;
        }
        if (m_handles) plat::HeapFree(heap, 0, m_handles);
        m_handles = nullptr;
    }

    std::uint32_t m_cmemCount = 0;
    CMEM* m_handles = nullptr;
    CHandlePool* m_pool = nullptr;
    std::uint8_t* m_region = nullptr;
    CMainHeapManager* m_manager = nullptr;
    CMEM* m_brokerBlock = nullptr;
};

CMainMemoryInit g_MainMemoryInit;

} // namespace
