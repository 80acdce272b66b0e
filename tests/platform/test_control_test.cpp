// A journey test's program on the virtual clock: before each step of the clock its main thread
// waits until the other threads have done the work it gave them, so that a step holds the same
// work however fast or busy the machine is.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "plat/kernel.h"
#include "plat/testing/clock.h"
#include "test_control.h"

namespace {

constexpr plat::DWORD kSettleStep = 33;

// How the worker's job goes once the main thread has woken it.
enum class WorkerJob {
    kWork,               // it works
    kWorkInMainsSection, // it enters the section that the main thread holds, then works
    kWorkAfterALock,     // it waits for a section that a third thread holds a moment, then works
};

struct SettleCase {
    const char* name;
    WorkerJob job;
    bool mainHoldsSection; // the main thread holds the section while it wakes the worker
    bool doneAtStep;       // the work is done by the clock's step
};

// A program's thread made by CreateThread that waits for its event and then does a fixed amount
// of work, and the settling of a journey test's program switched on around it.
class SettlingProgram {
public:
    explicit SettlingProgram(WorkerJob job) : m_job(job) {
        plat::InitializeCriticalSection(&m_section);
        plat::InitializeCriticalSection(&m_lock);
        m_clock.SetStepPerPoll(kSettleStep);
        m_clock.SetStepWhileSpinning(kSettleStep, plat::detail::kTestControlSpinReads);
        plat::detail::g_testControlSettles = true;
        m_wake = plat::CreateEventA(nullptr, 0, 0, nullptr);
        m_thread = plat::CreateThread(nullptr, 0, Worker, this, 0, nullptr);
    }
    ~SettlingProgram() {
        m_stop = true;
        plat::SetEvent(m_wake);
        plat::WaitForSingleObject(m_thread, plat::INFINITE);
        plat::detail::g_testControlSettles = false;
        if (m_holder.joinable()) m_holder.join();
        plat::CloseHandle(m_thread);
        plat::CloseHandle(m_wake);
        plat::DeleteCriticalSection(&m_lock);
        plat::DeleteCriticalSection(&m_section);
    }

    // Wakes the worker, as a program hands its file thread a request.
    void Wake() {
        if (m_job == WorkerJob::kWorkAfterALock) {
            // A thread that is none of the program's holds the lock until the worker waits for
            // it, and a moment more.
            m_holder = std::thread([this] {
                plat::EnterCriticalSection(&m_lock);
                m_lockHeld = true;
                while (!m_tryingLock)
                    std::this_thread::yield();
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                plat::LeaveCriticalSection(&m_lock);
            });
            while (!m_lockHeld)
                std::this_thread::yield();
        }
        plat::SetEvent(m_wake);
    }
    bool Done() const { return m_done; }
    plat::CRITICAL_SECTION& Section() { return m_section; }
    plat::testing::VirtualClock& Clock() { return m_clock; }

private:
    static plat::DWORD Worker(void* parameter) {
        auto& program = *static_cast<SettlingProgram*>(parameter);
        while (plat::WaitForSingleObject(program.m_wake, plat::INFINITE) == plat::WAIT_OBJECT_0 &&
               !program.m_stop)
            program.DoJob();
        return 0;
    }
    void DoJob() {
        plat::CRITICAL_SECTION* enter = nullptr;
        if (m_job == WorkerJob::kWorkInMainsSection) enter = &m_section;
        if (m_job == WorkerJob::kWorkAfterALock) {
            m_tryingLock = true;
            enter = &m_lock;
        }
        if (enter) plat::EnterCriticalSection(enter);
        // Work that takes the machine's time: on a busy machine it takes longer.
        std::uint32_t value = 1;
        for (int i = 0; i < 20'000'000; ++i)
            value = value * 1664525u + 1013904223u;
        m_result = value;
        if (enter) plat::LeaveCriticalSection(enter);
        m_done = true;
    }

    WorkerJob m_job;
    plat::testing::VirtualClock m_clock{0};
    plat::CRITICAL_SECTION m_section;
    plat::CRITICAL_SECTION m_lock;
    plat::HANDLE m_wake = nullptr;
    plat::HANDLE m_thread = nullptr;
    std::thread m_holder;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_lockHeld{false};
    std::atomic<bool> m_tryingLock{false};
    std::atomic<std::uint32_t> m_result{0};
};

const SettleCase kSettleCases[] = {
    {"work", WorkerJob::kWork, false, true},
    {"work while the main thread holds a section", WorkerJob::kWork, true, true},
    {"work after a lock that another thread lets go", WorkerJob::kWorkAfterALock, false, true},
    // The worker cannot enter the section before the main thread leaves it: it works then,
    // and the main thread waits for that as it leaves.
    {"work in the section that the main thread holds", WorkerJob::kWorkInMainsSection, true, false},
};

// The main thread wakes the worker and takes one step of the clock, at a POLL and while it
// spins on the clock: the work is done by the step whatever the machine's speed.
TEST(PlatformTestControl, AStepOfTheClockComesAfterTheWorkItsProgramGaveItsThreads) {
    for (const bool spins : {false, true}) {
        for (const SettleCase& c : kSettleCases) {
            SCOPED_TRACE(std::string(c.name) + (spins ? ", spinning on the clock" : ", at a POLL"));
            SettlingProgram program(c.job);
            if (c.mainHoldsSection) plat::EnterCriticalSection(&program.Section());
            program.Wake();
            const plat::DWORD before = plat::GetTickCount();
            if (spins) {
                while (plat::GetTickCount() == before) {
                }
            } else {
                plat::NotifyPoll();
            }
            EXPECT_EQ(program.Clock().Now(), before + kSettleStep);
            EXPECT_EQ(program.Done(), c.doneAtStep);
            if (c.mainHoldsSection) plat::LeaveCriticalSection(&program.Section());
            EXPECT_TRUE(program.Done()) << "when the main thread holds no section";
        }
    }
}

} // namespace
