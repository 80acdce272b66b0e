// Fault injection into the platform's services.
#pragma once

#include <cstddef>

namespace plat::testing {

// While an object lives, system allocations (HeapAlloc) larger than the limit fail.
class HeapAllocLimit {
public:
    explicit HeapAllocLimit(std::size_t largestBytes);
    ~HeapAllocLimit();
    HeapAllocLimit(const HeapAllocLimit&) = delete;
    HeapAllocLimit& operator=(const HeapAllocLimit&) = delete;
};

} // namespace plat::testing
