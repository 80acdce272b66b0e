// Internal switches of the platform emulation that the test control surface sets.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host_memory.h"
#include "plat/types.h"

namespace plat::detail {

struct ClockState {
    bool virtualClock = false;
    DWORD virtualNow = 0;
    DWORD stepPerPoll = 0; // added to the virtual clock at every library POLL
    // A wait that spins on the clock without POLL: after spinReads reads in a row by spinThread
    // (the thread that set the step, which runs the program) without a POLL of its own between,
    // the clock moves on by spinStep (0: never).
    DWORD spinStep = 0;
    int spinReads = 0;
    int readsSincePoll = 0;
    std::thread::id spinThread;
    // A wait for messages or objects that nothing ends moves the clock on by its time-out, as
    // it would take that time on the real clock (else it returns at once, the clock unmoved).
    bool waitsTakeTime = false;
};
ClockState& Clock();
std::mutex& ClockMutex();
// The clock as the platform reads it to stamp a message or an event: not one of the program's
// own reads, which a wait spinning on the clock counts.
DWORD ClockNow();

// Runs once per library POLL, after the clock's step (empty: none). Guarded by ClockMutex.
std::function<void()>& PollHook();

// System allocations larger than this fail (0: no limit).
extern std::atomic<std::size_t> g_heapAllocLimit;

// Threads blocked now in a wait without time limit on a thread, an event or a message.
extern std::atomic<int> g_threadsWaiting;
// Whether every thread made by CreateThread is blocked: waiting for kernel objects, or, as the
// system tells, asleep outside a futex or on a lock that the main thread holds.
bool MadeThreadsBlocked();

// When set, ExitProcess calls it instead of ending the process (it must not return).
extern std::function<void(UINT)> g_exitHook;

// Message boxes keep their records in the host's memory: a box may report that the program's
// own heap has run out, so showing it must not need that heap.
struct MessageBoxRecord {
    HostString caption;
    HostString text;
    UINT type = 0;
    int answer = 0;
};
struct MessageBoxState {
    bool scripted = false;            // a test answers: from `answers`, then by default
    HostDeque<int> answers;           // answers still to give, first first
    HostDeque<std::function<void()>> afterwards; // beside each answer: run once it is given
    HostList<MessageBoxRecord> shown; // every box shown since the last reset
};
MessageBoxState& MessageBoxes();
std::mutex& MessageBoxMutex();

// Capture of text the program sends to the debugger and to the console.
struct CaptureState {
    bool debuggerCaptured = false;
    std::string debugger;
    bool consoleCaptured = false;
    std::string console;
};
CaptureState& Capture();
std::mutex& CaptureMutex();

// Help requests, kept while a test records them (there is no help viewer).
struct HelpRequestRecord {
    std::string file;
    UINT command = 0;
    std::string keyword;
};
struct HelpState {
    bool recording = false;
    std::vector<HelpRequestRecord> requests;
};
HelpState& Help();
std::mutex& HelpMutex();

} // namespace plat::detail
