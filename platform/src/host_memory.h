// Memory of the platform's own state. A program may route its global operator new to its own
// heap, which it gives back before the process ends; what the platform keeps across calls
// (drive table, current folders, kernel objects, dialog records) therefore lives in the host's
// memory, which outlives every program heap. The scopes below send every allocation the
// platform's own code makes (devices, journals, windows, hosts, the system's libraries) there.
#pragma once

#include <cstdlib>
#include <deque>
#include <list>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace plat::detail {

// Held while a platform entry point runs: what the thread allocates meanwhile, through any
// operator new, is the platform's and comes from the host's memory.
class HostHeapScope {
public:
    HostHeapScope() noexcept;
    ~HostHeapScope();
    HostHeapScope(const HostHeapScope&) = delete;
    HostHeapScope& operator=(const HostHeapScope&) = delete;
};

// Held around a call out of the platform into a program's code (a window or dialog procedure,
// a thread's routine, a timer or sound callback, an enumeration callback): the program's
// allocations go to its own heap again, whatever platform scopes surround the call.
class ProgramHeapScope {
public:
    ProgramHeapScope() noexcept;
    ~ProgramHeapScope();
    ProgramHeapScope(const ProgramHeapScope&) = delete;
    ProgramHeapScope& operator=(const ProgramHeapScope&) = delete;

private:
    int m_saved;
};

template <typename T> struct HostAllocator {
    using value_type = T;
    HostAllocator() = default;
    template <typename U> HostAllocator(const HostAllocator<U>&) {}
    T* allocate(std::size_t n) {
        const std::size_t bytes = n * sizeof(T);
        void* p = std::malloc(bytes > 0 ? bytes : 1);
        if (p == nullptr) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) { std::free(p); }
    template <typename U> bool operator==(const HostAllocator<U>&) const { return true; }
};

using HostString = std::basic_string<char, std::char_traits<char>, HostAllocator<char>>;
template <typename T> using HostVector = std::vector<T, HostAllocator<T>>;
template <typename T> using HostDeque = std::deque<T, HostAllocator<T>>;
template <typename T> using HostList = std::list<T, HostAllocator<T>>;
template <typename K, typename V>
using HostMap = std::map<K, V, std::less<K>, HostAllocator<std::pair<const K, V>>>;

inline HostString ToHost(const std::string& text) {
    return HostString(text.data(), text.size());
}
inline std::string FromHost(const HostString& text) {
    return std::string(text.data(), text.size());
}

// A base that puts objects made with new in the host's memory.
struct HostObject {
    static void* operator new(std::size_t size) {
        void* p = std::malloc(size);
        if (p == nullptr) throw std::bad_alloc();
        return p;
    }
    static void operator delete(void* p) { std::free(p); }
};

} // namespace plat::detail
