// The count of frames drawn, written for a measurement from outside when the environment asks.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>

#include "host_memory.h"
#include "plat/host.h"

namespace plat {

namespace {

// Kept in the host's memory: counting takes nothing from the program's heap.
struct FrameCount {
    std::mutex mutex;
    detail::HostString file; // empty: nobody measures
    std::uint64_t frames = 0;
    std::chrono::steady_clock::time_point first;
    std::chrono::steady_clock::time_point written;
};

FrameCount& Count() {
    static FrameCount* count = [] {
        auto* c = new (std::malloc(sizeof(FrameCount))) FrameCount;
        if (const char* file = std::getenv("KALV_FRAME_COUNT_FILE")) c->file = file;
        return c;
    }();
    return *count;
}

// Replaces the file whole: a reader never sees half of it.
void Write(const detail::HostString& file, std::uint64_t frames, long long milliseconds) {
    const detail::HostString side = file + ".new";
    std::FILE* out = std::fopen(side.c_str(), "w");
    if (out == nullptr) return;
    std::fprintf(out, "%llu %lld\n", static_cast<unsigned long long>(frames), milliseconds);
    if (std::fclose(out) == 0) std::rename(side.c_str(), file.c_str());
}

} // namespace

void CountFrameDrawn() {
    detail::HostHeapScope hostHeap;
    FrameCount& c = Count();
    if (c.file.empty()) return;
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(c.mutex);
    if (c.frames++ == 0) c.first = c.written = now;
    if (now - c.written < std::chrono::seconds(1)) return;
    c.written = now;
    Write(c.file, c.frames,
          std::chrono::duration_cast<std::chrono::milliseconds>(now - c.first).count());
}

} // namespace plat
