// Threads, events and waits of the platform, with time-outs on the virtual clock.
#include <gtest/gtest.h>

#include <atomic>

#include "plat/kernel.h"
#include "plat/testing/clock.h"

namespace {

// WaitThread does one wait on a second thread and leaves its outcome in the WaitJob it was given,
// while the test's own thread sets events, moves the clock and reads the fields. The job lives on
// the test's stack, so each test waits for the thread to end before it leaves. The events test
// needs no second thread: its waits all have a zero time-out and only look at the state.
struct WaitJob {
    plat::HANDLE object;
    plat::DWORD timeout;
    // 0xDEAD stands for "no result yet"; the virtual clock test loops until it changes.
    std::atomic<plat::DWORD> result{0xDEAD};
    std::atomic<plat::DWORD> waited{0}; // platform milliseconds the wait took
};

plat::DWORD WaitThread(void* parameter) {
    auto* job = static_cast<WaitJob*>(parameter);
    const plat::DWORD start = plat::GetTickCount();
    const plat::DWORD result = plat::WaitForSingleObject(job->object, job->timeout);
    job->waited = plat::GetTickCount() - start;
    // Stored after the waited time, so whoever sees a result here can also read how long the wait
    // took.
    job->result = result;
    return 7;
}

TEST(PlatformThreads, ThreadEndSignalsItsHandleWithItsExitCode) {
    // Manual reset, not set at the start and never set later, so the job's wait can only time out.
    plat::HANDLE never = plat::CreateEventA(nullptr, 1, 0, "never");
    WaitJob job{never, 0};
    plat::DWORD id = 0;
    plat::HANDLE thread = plat::CreateThread(nullptr, 0, WaitThread, &job, 0, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, plat::GetCurrentThreadId());
    EXPECT_EQ(plat::GetThreadPriority(thread), plat::THREAD_PRIORITY_NORMAL);
    EXPECT_TRUE(plat::SetThreadPriority(thread, plat::THREAD_PRIORITY_HIGHEST));
    EXPECT_EQ(plat::GetThreadPriority(thread), plat::THREAD_PRIORITY_HIGHEST);
    // The exit code read below is final only once the thread has ended.
    EXPECT_EQ(plat::WaitForSingleObject(thread, plat::INFINITE), plat::WAIT_OBJECT_0);
    EXPECT_EQ(job.result.load(), plat::WAIT_TIMEOUT) << "a zero time-out only looks";
    plat::DWORD code = 0;
    EXPECT_TRUE(plat::GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_EQ(plat::GetThreadPriority(never), plat::THREAD_PRIORITY_ERROR_RETURN) << "not a thread";
    plat::CloseHandle(thread);
    plat::CloseHandle(never);
}

TEST(PlatformThreads, TimeOutsRunOnTheVirtualClock) {
    plat::testing::VirtualClock clock(5000);
    plat::HANDLE event = plat::CreateEventA(nullptr, 1, 0, nullptr);
    WaitJob job{event, 100};
    plat::HANDLE thread = plat::CreateThread(nullptr, 0, WaitThread, &job, 0, nullptr);
    // The wait times out only as the test moves the clock, and only once 100 ms have passed.
    while (job.result.load() == 0xDEADu) {
        clock.Advance(1);
        // Gives the other thread a chance to run between steps. It may start its wait some steps
        // late, and the clock may move on before it reads the time again, so the waited time is at
        // least 100, not exactly 100.
        plat::SwitchToThread();
    }
    EXPECT_EQ(plat::WaitForSingleObject(thread, plat::INFINITE), plat::WAIT_OBJECT_0);
    EXPECT_EQ(job.result.load(), plat::WAIT_TIMEOUT);
    EXPECT_GE(job.waited.load(), 100u);
    plat::CloseHandle(thread);

    // The clock stands still from here on, so 100 ms cannot run out. The event has manual reset
    // and stays set, so it does not matter whether SetEvent comes before or after the thread
    // begins to wait.
    WaitJob signalled{event, 100};
    thread = plat::CreateThread(nullptr, 0, WaitThread, &signalled, 0, nullptr);
    plat::SetEvent(event);
    EXPECT_EQ(plat::WaitForSingleObject(thread, plat::INFINITE), plat::WAIT_OBJECT_0);
    EXPECT_EQ(signalled.result.load(), plat::WAIT_OBJECT_0)
        << "the event ends the wait, not the clock";
    plat::CloseHandle(thread);
    plat::CloseHandle(event);
}

TEST(PlatformEvents, ManualAndAutomaticResetAndWaitsOnSeveral) {
    // The third argument chooses manual reset and the fourth the starting state, so both events
    // start set.
    plat::HANDLE manual = plat::CreateEventA(nullptr, 1, 1, nullptr);
    plat::HANDLE automatic = plat::CreateEventA(nullptr, 0, 1, nullptr);
    EXPECT_EQ(plat::WaitForSingleObject(manual, 0), plat::WAIT_OBJECT_0);
    EXPECT_EQ(plat::WaitForSingleObject(manual, 0), plat::WAIT_OBJECT_0) << "stays set";
    EXPECT_EQ(plat::WaitForSingleObject(automatic, 0), plat::WAIT_OBJECT_0);
    EXPECT_EQ(plat::WaitForSingleObject(automatic, 0), plat::WAIT_TIMEOUT) << "the wait reset it";

    plat::HANDLE both[] = {automatic, manual};
    // The automatic event was used up by the wait above, so the manual one at index 1 ends this
    // wait and gives WAIT_OBJECT_0 + 1.
    EXPECT_EQ(plat::WaitForMultipleObjects(2, both, 0, 0), plat::WAIT_OBJECT_0 + 1);
    EXPECT_EQ(plat::WaitForMultipleObjects(2, both, 1, 0), plat::WAIT_TIMEOUT) << "not all set";
    plat::SetEvent(automatic);
    // A wait for all that succeeds also resets the automatic event, as the next line shows, and
    // leaves the manual one set.
    EXPECT_EQ(plat::WaitForMultipleObjects(2, both, 1, 0), plat::WAIT_OBJECT_0);
    EXPECT_EQ(plat::WaitForSingleObject(automatic, 0), plat::WAIT_TIMEOUT);
    plat::ResetEvent(manual);
    // Now neither event is set, so even a wait for any of them times out.
    EXPECT_EQ(plat::WaitForMultipleObjects(2, both, 0, 0), plat::WAIT_TIMEOUT);
    EXPECT_EQ(plat::WaitForSingleObject(nullptr, 0), plat::WAIT_FAILED);
    plat::CloseHandle(manual);
    plat::CloseHandle(automatic);
}

} // namespace
