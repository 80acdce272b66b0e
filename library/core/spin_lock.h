// Locks for the memory manager's and the handle pool's short critical sections. Each is taken
// with one atomic operation and given back with a plain store, where a system mutex takes an
// atomic operation each way behind two calls: an allocation and a delete take several such
// locks. A thread that finds one held spins a little, then gives up its time slice until it
// is free.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace lock_detail {

// Tries a held lock this many times before each yield.
constexpr int kSpinsBeforeYield = 64;

template <class Held> void WaitWhile(Held&& held) {
    for (int spins = 0; held(); ++spins) {
        if (spins >= kSpinsBeforeYield) {
            std::this_thread::yield();
            spins = 0;
        }
    }
}

// A number of the calling thread's own, never 0, the same for the thread's whole life.
inline std::uint32_t ThreadTag() {
    static std::atomic<std::uint32_t> last{0};
    thread_local std::uint32_t tag = 0;
    if (tag == 0) tag = last.fetch_add(1, std::memory_order_relaxed) + 1;
    return tag;
}

} // namespace lock_detail

// Mutual exclusion, not recursive; usable with std::lock_guard.
class CSpinLock {
public:
    void lock() {
        while (m_held.exchange(true, std::memory_order_acquire))
            lock_detail::WaitWhile([this] { return m_held.load(std::memory_order_relaxed); });
    }
    void unlock() { m_held.store(false, std::memory_order_release); }

private:
    std::atomic<bool> m_held{false};
};

// A lock its holder may take again, and must give back as often.
class CRecursiveSpinLock {
public:
    void lock() {
        const std::uint32_t me = lock_detail::ThreadTag();
        // Only this thread ever stores its own tag: reading it back means it holds the lock.
        if (m_owner.load(std::memory_order_relaxed) == me) {
            ++m_depth;
            return;
        }
        std::uint32_t expected = 0;
        while (!m_owner.compare_exchange_weak(expected, me, std::memory_order_acquire,
                                              std::memory_order_relaxed)) {
            lock_detail::WaitWhile([this] { return m_owner.load(std::memory_order_relaxed) != 0; });
            expected = 0;
        }
        m_depth = 1;
    }
    void unlock() {
        if (--m_depth == 0) m_owner.store(0, std::memory_order_release);
    }

private:
    std::atomic<std::uint32_t> m_owner{0}; // the holder's tag, 0 when free
    std::uint32_t m_depth = 0;             // written by the holder only
};
