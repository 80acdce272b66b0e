// Threads, events and waits: kernel objects over host threads, with time-outs measured on the
// platform clock so that a test's virtual clock decides when a wait times out.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "hooks.h"
#include "host_backend.h"
#include "host_memory.h"
#include "plat/kernel.h"
#include "test_control.h"
#include "waits.h"

namespace plat {

namespace {

struct KernelObject {
    virtual ~KernelObject() = default;
    bool signalled = false;
    bool manualReset = true;
};

struct ThreadObject : KernelObject {
    std::thread thread;
    DWORD id = 0;
    bool idKnown = false;
    DWORD exitCode = STILL_ACTIVE;
    int priority = THREAD_PRIORITY_NORMAL;
};

struct EventObject : KernelObject {};

// What a HANDLE points at: one reference to the object.
struct HandleBox : detail::HostObject {
    explicit HandleBox(std::shared_ptr<KernelObject> o) : object(std::move(o)) {}
    std::shared_ptr<KernelObject> object;
};

template <typename T> std::shared_ptr<T> MakeObject() {
    return std::allocate_shared<T>(detail::HostAllocator<T>());
}

// One lock and one condition for every kernel object, so that a wait on several objects sees
// each change. They live for the whole process: threads may end after static destruction has
// begun.
std::mutex& ObjectMutex() {
    static auto* m = new (std::malloc(sizeof(std::mutex))) std::mutex;
    return *m;
}
std::condition_variable& ObjectChanged() {
    static auto* c = new (std::malloc(sizeof(std::condition_variable))) std::condition_variable;
    return *c;
}

KernelObject* ObjectOf(HANDLE handle) {
    auto* box = static_cast<HandleBox*>(handle);
    return box && box->object ? box->object.get() : nullptr;
}

ThreadObject* ThreadOf(HANDLE handle) {
    return dynamic_cast<ThreadObject*>(ObjectOf(handle));
}

// How often a thread that runs the host pumps it while it waits.
constexpr DWORD kHostPumpSlice = 10;

// The threads made by CreateThread (under ObjectMutex): their task numbers, and whether each
// waits now for kernel objects. The journey tests' control asks whether they are all blocked.
struct MadeThread {
    long task = 0;
    bool waiting = false;
};
detail::HostList<MadeThread>& MadeThreads() {
    static auto* threads = new detail::HostList<MadeThread>;
    return *threads;
}
thread_local MadeThread* t_madeThread = nullptr;

// A change of the objects wakes every waiting thread (under ObjectMutex): each counts as busy
// from now on, not from when it runs again, so that a journey test's main thread that settles
// right after it signalled waits for the work it woke.
void WakeMadeThreadsLocked() {
    for (MadeThread& t : MadeThreads())
        t.waiting = false;
}

// The text of one of the task's files under /proc; false when it cannot be read (the task
// ended).
bool ReadTaskFile(long task, const char* file, char (&text)[512]) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%ld/%s", task, file);
    const int handle = ::open(path, O_RDONLY | O_CLOEXEC);
    if (handle < 0) return false;
    const ssize_t n = ::read(handle, text, sizeof text - 1);
    ::close(handle);
    if (n <= 0) return false;
    text[n] = 0;
    return true;
}

// Whether the futex word lies in a lock (a pthread mutex: the word, a count, the owner's task)
// that the main thread holds. The word may lie in anything else, which is only read.
__attribute__((no_sanitize("address", "thread"))) bool LockHeldByMain(std::uintptr_t word) {
    // The owner lies two words on, on the same page as the word in a mutex.
    if (word == 0 || word % alignof(int) != 0 || (word & 0xFFF) > 0x1000 - 3 * sizeof(int))
        return false;
    const auto* fields = reinterpret_cast<const volatile int*>(word);
    return fields[2] == static_cast<int>(::getpid());
}

// Whether the system has the task blocked: asleep outside a futex, or on a lock that the main
// thread holds (which it keeps while it settles). Asleep on any other futex, the task waits a
// moment for a lock or a condition that is about to be let go or met: woken by a signal, it
// sleeps on the kernel objects' own lock until the thread that holds it lets it go, and the
// system may show it asleep for a moment after that. A task that runs, is about to run or
// waits for the disk is busy; a task that ended counts as blocked.
bool TaskBlocked(long task) {
    char text[512];
    if (!ReadTaskFile(task, "stat", text)) return true;
    // The state follows the name in brackets, which may hold anything.
    const char* name = std::strrchr(text, ')');
    if (name == nullptr || name[1] != ' ') return true;
    if (name[2] == 'R' || name[2] == 'D') return false;
    // The system call it sleeps in and its first argument (the futex word).
    if (!ReadTaskFile(task, "syscall", text)) return true;
    long call = -1;
    unsigned long long word = 0;
    if (std::sscanf(text, "%ld %llx", &call, &word) != 2 || call != SYS_futex) return true;
    return LockHeldByMain(static_cast<std::uintptr_t>(word));
}

} // namespace

namespace detail {
std::atomic<int> g_threadsWaiting{0};

bool MadeThreadsBlocked() {
    HostVector<long> busy;
    {
        std::lock_guard lock(ObjectMutex());
        for (const MadeThread& t : MadeThreads())
            if (!t.waiting) busy.push_back(t.task);
    }
    for (long task : busy)
        if (!TaskBlocked(task)) return false;
    return true;
}

HANDLE SecondHandle(HANDLE object) {
    auto* box = static_cast<HandleBox*>(object);
    return box && box->object ? new HandleBox(box->object) : nullptr;
}
} // namespace detail

HANDLE CreateThread(void*, std::size_t, LPTHREAD_START_ROUTINE start, void* parameter, DWORD,
                    DWORD* threadId) {
    detail::HostHeapScope hostHeap;
    if (start == nullptr) return nullptr;
    auto object = MakeObject<ThreadObject>();
    object->thread = std::thread([object, start, parameter] {
        {
            std::lock_guard lock(ObjectMutex());
            object->id = GetCurrentThreadId();
            object->idKnown = true;
            MadeThreads().push_back({::syscall(SYS_gettid), false});
            t_madeThread = &MadeThreads().back();
        }
        ObjectChanged().notify_all();
        const DWORD code = [&] {
            detail::ProgramHeapScope program;
            return start(parameter);
        }();
        {
            std::lock_guard lock(ObjectMutex());
            object->exitCode = code;
            object->signalled = true;
            WakeMadeThreadsLocked();
            MadeThreads().remove_if([](const MadeThread& t) { return &t == t_madeThread; });
            t_madeThread = nullptr;
        }
        ObjectChanged().notify_all();
        detail::NoteChange();
    });
    // The thread's id is the one it sees itself, so wait until it has read it.
    std::unique_lock lock(ObjectMutex());
    ObjectChanged().wait(lock, [&] { return object->idKnown; });
    if (threadId) *threadId = object->id;
    return new HandleBox(object);
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
    detail::HostHeapScope hostHeap;
    ThreadObject* t = ThreadOf(thread);
    if (t == nullptr) return 0;
    std::lock_guard lock(ObjectMutex());
    t->priority = priority;
    return 1;
}

int GetThreadPriority(HANDLE thread) {
    detail::HostHeapScope hostHeap;
    ThreadObject* t = ThreadOf(thread);
    if (t == nullptr) return THREAD_PRIORITY_ERROR_RETURN;
    std::lock_guard lock(ObjectMutex());
    return t->priority;
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode) {
    detail::HostHeapScope hostHeap;
    ThreadObject* t = ThreadOf(thread);
    if (t == nullptr || exitCode == nullptr) return 0;
    std::lock_guard lock(ObjectMutex());
    *exitCode = t->exitCode;
    return 1;
}

BOOL SwitchToThread() {
    detail::HostHeapScope hostHeap;
    std::this_thread::yield();
    return 1;
}

HANDLE CreateEventA(void*, BOOL manualReset, BOOL initialState, const char*) {
    detail::HostHeapScope hostHeap;
    auto object = MakeObject<EventObject>();
    object->manualReset = manualReset != 0;
    object->signalled = initialState != 0;
    return new HandleBox(object);
}

BOOL SetEvent(HANDLE event) {
    detail::HostHeapScope hostHeap;
    auto* e = dynamic_cast<EventObject*>(ObjectOf(event));
    if (e == nullptr) return 0;
    {
        std::lock_guard lock(ObjectMutex());
        e->signalled = true;
        WakeMadeThreadsLocked();
    }
    ObjectChanged().notify_all();
    detail::NoteChange();
    // A journey test's main thread lets the thread it woke do its work before it goes on.
    detail::TestControlSettle();
    return 1;
}

BOOL ResetEvent(HANDLE event) {
    detail::HostHeapScope hostHeap;
    auto* e = dynamic_cast<EventObject*>(ObjectOf(event));
    if (e == nullptr) return 0;
    std::lock_guard lock(ObjectMutex());
    e->signalled = false;
    return 1;
}

BOOL CloseHandle(HANDLE object) {
    detail::HostHeapScope hostHeap;
    auto* box = static_cast<HandleBox*>(object);
    if (box == nullptr || !box->object) return 0;
    if (auto* t = dynamic_cast<ThreadObject*>(box->object.get())) {
        bool ended;
        {
            std::lock_guard lock(ObjectMutex());
            ended = t->signalled;
        }
        // An ended thread is joined (it has only its last steps left); a running one goes on
        // by itself, as a Windows thread does when its handle is closed.
        if (t->thread.joinable()) {
            if (ended) {
                t->thread.join();
            } else {
                t->thread.detach();
            }
        }
    }
    delete box;
    return 1;
}

namespace {

// The objects' lock held: the first signalled object (or all of them with waitAll), taken.
DWORD TakeSignalledLocked(KernelObject* const* list, std::size_t count, bool waitAll) {
    if (waitAll) {
        for (std::size_t i = 0; i < count; ++i) {
            if (!list[i]->signalled) return WAIT_TIMEOUT;
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (!list[i]->manualReset) list[i]->signalled = false;
        }
        return WAIT_OBJECT_0;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (list[i]->signalled) {
            if (!list[i]->manualReset) list[i]->signalled = false;
            return WAIT_OBJECT_0 + static_cast<DWORD>(i);
        }
    }
    return WAIT_TIMEOUT;
}

} // namespace

namespace detail {

DWORD TakeSignalledObjects(DWORD count, const HANDLE* objects, bool waitAll) {
    // Nothing is allocated: a wait between frames takes nothing from any heap.
    KernelObject* list[kMostWaitObjects];
    if (count > kMostWaitObjects) return WAIT_FAILED;
    for (DWORD i = 0; i < count; ++i) {
        list[i] = ObjectOf(objects[i]);
        if (list[i] == nullptr) return WAIT_FAILED;
    }
    std::lock_guard lock(ObjectMutex());
    return TakeSignalledLocked(list, count, waitAll);
}

} // namespace detail

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    detail::HostHeapScope hostHeap;
    return WaitForMultipleObjects(1, &object, 0, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll, DWORD milliseconds) {
    detail::HostHeapScope hostHeap;
    if (count == 0 || objects == nullptr) return WAIT_FAILED;
    std::vector<KernelObject*> list;
    for (DWORD i = 0; i < count; ++i) {
        KernelObject* o = ObjectOf(objects[i]);
        if (o == nullptr) return WAIT_FAILED;
        list.push_back(o);
    }
    const DWORD start = GetTickCount();
    const bool pumpsHost = detail::HostPumpsHere();
    // A journey test's main thread lets the other threads finish their work before it looks.
    const bool settles = detail::TestControlSettles() && detail::OnMainThread();
    std::unique_lock lock(ObjectMutex());
    for (;;) {
        if (settles) {
            lock.unlock();
            detail::TestControlSettle();
            lock.lock();
        }
        if (const DWORD taken = TakeSignalledLocked(list.data(), list.size(), waitAll);
            taken != WAIT_TIMEOUT)
            return taken;
        DWORD slice = INFINITE;
        if (milliseconds != INFINITE) {
            // The clock is read without the objects' lock: under a journey test's control a
            // read may wait for the other threads to settle, and they take that lock.
            lock.unlock();
            const DWORD elapsed = GetTickCount() - start;
            lock.lock();
            if (const DWORD taken = TakeSignalledLocked(list.data(), list.size(), waitAll);
                taken != WAIT_TIMEOUT)
                return taken;
            if (elapsed >= milliseconds) return WAIT_TIMEOUT;
            // The virtual clock moves by a test's hand, unseen here: look again every
            // millisecond.
            slice = detail::VirtualClockRunning() ? 1 : milliseconds - elapsed;
        }
        if (pumpsHost) {
            // The user's input and the windows' pictures pass through the host, which runs
            // on this thread: it goes on while the thread waits, so that the windows of other
            // threads stay in use.
            lock.unlock();
            detail::PumpHost();
            lock.lock();
            slice = std::min(slice, kHostPumpSlice);
        }
        if (milliseconds == INFINITE) ++detail::g_threadsWaiting;
        if (t_madeThread) t_madeThread->waiting = true;
        if (slice == INFINITE) {
            ObjectChanged().wait(lock);
        } else {
            ObjectChanged().wait_for(lock, std::chrono::milliseconds(slice));
        }
        if (t_madeThread) t_madeThread->waiting = false;
        if (milliseconds == INFINITE) --detail::g_threadsWaiting;
    }
}

} // namespace plat
