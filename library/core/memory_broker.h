// The memory broker: routes requests to the memory managers by priority and flags, finds the
// manager and handle owning a pointer, and backs operator new and delete.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/memory_handle.h"
#include "core/memory_manager.h"

class COutputStream;

class CMemBroker {
public:
    struct Descriptor {
        CMemoryManager* manager;
        std::uint32_t flags;
        std::int32_t priority;
        std::int32_t active;
    };
    static constexpr std::uint32_t kCapacity = 32;

    CMemBroker(std::uint32_t capacity, CMemoryManager* mainManager);
    ~CMemBroker();
    CMemBroker(const CMemBroker&) = delete;
    CMemBroker& operator=(const CMemBroker&) = delete;

    int Allocate(CMEM*& out, std::uint32_t size, std::uint32_t mask, std::uint32_t value,
                 const char* description);
    int Free(CMEM* handle);
    int Resize(CMEM* handle, std::uint32_t size);
    CMEM* HandleFromPointer(const void* address);
    CMEM* BlockHandleFromPointer(const void* address);
    CMEM* HandleFromHeader(void* data);
    // The manager whose heap holds the address, or null.
    CMemoryManager* OwnerOf(const void* address);
    int AddManager(CMemoryManager* manager, std::int32_t priority);
    int RemoveManager(CMemoryManager* manager);
    std::uint32_t GetManagerCount() const { return m_count; }
    CMemoryManager* GetManager(std::uint32_t index);
    std::uint32_t GetManagerUsed(std::uint32_t index);
    std::uint32_t GetManagerFree(std::uint32_t index);
    const char* GetManagerMap(std::uint32_t index);
    std::uint32_t GetManagerFlags(std::uint32_t index);
    std::int32_t IsActive(std::uint32_t index);
    void SetActive(std::uint32_t index, std::int32_t value);
    CMemoryManager* FindManager(std::uint32_t mask, std::uint32_t value);
    int Compact(std::uint32_t milliseconds);
    int Validate();
    COutputStream& Dump(COutputStream& stream);
    void SetBrief(std::int32_t flag);
    void SetSorted(std::int32_t flag);

    CMemoryManager* MainManager() const { return m_main; }
    // Whether construction got its descriptor array.
    bool IsValid() const { return m_descriptors != nullptr; }

    // The handle of a node or object in library memory, through the program's broker.
    static CMEM* HandleOf(const void* address);

private:
    Descriptor* LockDescriptors();
    void UnlockDescriptors();
    void SortDescriptors(Descriptor* d);

    std::uint32_t m_capacity;
    std::uint32_t m_count = 0;
    CMemoryManager* m_main;
    CMEM* m_descriptors = nullptr;
    std::int16_t m_brief = 0;
    std::int16_t m_sorted = 0;
    // Set while the main manager heads the descriptor order, kept with every sort: an address
    // the main heap holds is then its own without a walk over the descriptors.
    std::atomic<bool> m_mainFirst{false};
};
// The broker lives in a block of the main heap: its size is part of that heap's layout.
static_assert(sizeof(CMemBroker) == 32);

// The program's broker; null before "MainMemoryManager" starts and after it quits.
extern CMemBroker* g_pMemBroker;
// The main heap's handle pool.
extern CHandlePool* g_pMainHandlePool;

// The library's allocation: locked for good, with the block header in front. Without a broker
// (before "MainMemoryManager" starts and after it quits), and for the platform's own code,
// memory comes from the system.
// MemNew ends the program with the fatal assertion when nothing has room; MemTryNew answers
// null instead (the nothrow forms of operator new).
void* MemNew(std::size_t size);
void* MemTryNew(std::size_t size);
// Gives the memory back to where it came from; null is ignored.
void MemDelete(void* pointer);
