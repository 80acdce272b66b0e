// The program's global operator new and delete: every allocation of the library, the game
// and the runtime goes through the library's memory broker while the main heap exists,
// and to the C heap before it starts and after it is gone.
#include <cstdlib>
#include <new>

#include "core/assertion.h"
#include "core/memory_broker.h"

namespace {

// Alignments larger than the heap's come from the C heap; MemDelete sends them back there,
// since no heap owns their addresses.
void* AlignedTryNew(std::size_t size, std::align_val_t alignment) {
    const auto a = static_cast<std::size_t>(alignment);
    if (a <= kMemAlignment) return MemTryNew(size);
    const std::size_t rounded = (size + a - 1) / a * a;
    return std::aligned_alloc(a, rounded ? rounded : a);
}

void* AlignedNew(std::size_t size, std::align_val_t alignment) {
    if (static_cast<std::size_t>(alignment) <= kMemAlignment) return MemNew(size);
    void* memory = AlignedTryNew(size, alignment);
    if (memory == nullptr) ReportAssertion("fEnoughMemory", "CTMEM", 40);
    return memory;
}

} // namespace

// Running out of memory ends the program through the fatal assertion; only the nothrow
// forms answer null, as their callers expect.
void* operator new(std::size_t size) { return MemNew(size); }
void* operator new[](std::size_t size) { return MemNew(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return MemTryNew(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return MemTryNew(size); }
void* operator new(std::size_t size, std::align_val_t a) { return AlignedNew(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return AlignedNew(size, a); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return AlignedTryNew(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return AlignedTryNew(size, a);
}

// Every delete sends the address back to where it came from (MemDelete tells them apart).
void operator delete(void* p) noexcept { MemDelete(p); }
void operator delete[](void* p) noexcept { MemDelete(p); }
void operator delete(void* p, std::size_t) noexcept { MemDelete(p); }
void operator delete[](void* p, std::size_t) noexcept { MemDelete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { MemDelete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { MemDelete(p); }
void operator delete(void* p, std::align_val_t) noexcept { MemDelete(p); }
void operator delete[](void* p, std::align_val_t) noexcept { MemDelete(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { MemDelete(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { MemDelete(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { MemDelete(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { MemDelete(p); }
