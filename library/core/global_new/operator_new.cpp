// The program's global operator new and delete: every allocation of the library, the game
// and the runtime goes through the library's memory broker while the main heap exists,
// and to the C heap before it starts and after it is gone.
#include <cstdlib>
#include <new>

#include "core/memory_broker.h"

namespace {

// Alignments the heap gives by itself; larger ones come from the C heap.
constexpr std::size_t kHeapAlignment = kMemAlignment;

void* AlignedFromSystem(std::size_t size, std::align_val_t alignment) {
    const std::size_t a = static_cast<std::size_t>(alignment);
    const std::size_t rounded = (size + a - 1) / a * a;
    return std::aligned_alloc(a, rounded ? rounded : a);
}

void* Aligned(std::size_t size, std::align_val_t alignment) {
    if (static_cast<std::size_t>(alignment) <= kHeapAlignment) return MemNew(size);
    void* p = AlignedFromSystem(size, alignment);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

} // namespace

void* operator new(std::size_t size) { return MemNew(size); }
void* operator new[](std::size_t size) { return MemNew(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return MemNew(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return MemNew(size); }
void* operator new(std::size_t size, std::align_val_t a) { return Aligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return Aligned(size, a); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return static_cast<std::size_t>(a) <= kHeapAlignment ? MemNew(size) : AlignedFromSystem(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return static_cast<std::size_t>(a) <= kHeapAlignment ? MemNew(size) : AlignedFromSystem(size, a);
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
