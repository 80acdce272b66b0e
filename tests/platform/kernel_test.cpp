// The platform's clock, exit trap and message-box policy.
#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include "plat/kernel.h"
#include "plat/testing/capture.h"
#include "plat/testing/clock.h"
#include "plat/testing/exit_trap.h"
#include "plat/testing/message_boxes.h"
#include "plat/user.h"
#include "support/child_process.h"

namespace {

TEST(PlatformClock, VirtualClockAdvancesOnlyByHand) {
    plat::testing::VirtualClock clock(1000);
    EXPECT_EQ(plat::GetTickCount(), 1000u);
    clock.Advance(33);
    EXPECT_EQ(plat::GetTickCount(), 1033u);
    EXPECT_EQ(plat::timeGetTime(), 1033u);
    clock.Set(0xFFFFFFF0u);
    clock.Advance(0x20);
    EXPECT_EQ(plat::GetTickCount(), 0x10u) << "the tick count wraps at 32 bits";
}

// A wait that spins on the clock without POLL sees time pass after a fixed number of reads by
// the thread that set the step; another thread's reads and POLLs neither count nor reset the
// count, so a busy helper thread can neither hurry the step nor hold it off for ever.
TEST(PlatformClock, SpinningReadsMoveTheClockOnlyForTheSettingThread) {
    plat::testing::VirtualClock clock(1000);
    clock.SetStepWhileSpinning(100, 3);
    auto otherThread = [](auto&& work) { std::thread(work).join(); };
    EXPECT_EQ(plat::GetTickCount(), 1000u);
    EXPECT_EQ(plat::GetTickCount(), 1000u);
    otherThread([] {
        for (int i = 0; i < 10; ++i)
            (void)plat::GetTickCount();
        plat::NotifyPoll();
    });
    EXPECT_EQ(plat::GetTickCount(), 1100u) << "the third read in a row moves the clock";
    EXPECT_EQ(plat::GetTickCount(), 1100u);
    plat::NotifyPoll();
    EXPECT_EQ(plat::GetTickCount(), 1100u) << "a POLL of its own starts the count again";
    EXPECT_EQ(plat::GetTickCount(), 1100u);
    EXPECT_EQ(plat::GetTickCount(), 1200u);
    clock.SetStepWhileSpinning(0, 1);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(plat::GetTickCount(), 1200u) << "step 0: never";
}

TEST(PlatformExit, TrapSeesTheExitCode) {
    auto code = plat::testing::CatchExit([] { plat::ExitProcess(0xAAAA); });
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0xAAAAu);
    EXPECT_FALSE(plat::testing::CatchExit([] {}).has_value());
}

TEST(PlatformMessageBox, ScriptedAnswersThenDefaultButtons) {
    plat::testing::MessageBoxScript script;
    script.Answer(plat::IDCANCEL);
    EXPECT_EQ(plat::MessageBoxA(nullptr, "Insert disc", "Kalvenor", plat::MB_OKCANCEL),
              plat::IDCANCEL);
    struct Case {
        plat::UINT type;
        int answer;
    } cases[] = {
        {plat::MB_OK, plat::IDOK},
        {plat::MB_YESNO, plat::IDYES},
        {plat::MB_YESNO | plat::MB_DEFBUTTON2, plat::IDNO},
        {plat::MB_RETRYCANCEL, plat::IDRETRY},
        {plat::MB_YESNOCANCEL | plat::MB_DEFBUTTON3, plat::IDCANCEL},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plat::MessageBoxA(nullptr, "t", "c", c.type), c.answer) << c.type;
    }
    plat::MessageBoxA(nullptr, "no caption", nullptr, plat::MB_OK);
    auto shown = script.Shown();
    ASSERT_EQ(shown.size(), 7u);
    EXPECT_EQ(shown[0].caption, "Kalvenor");
    EXPECT_EQ(shown[0].text, "Insert disc");
    EXPECT_EQ(shown[6].caption, "Error");
}

TEST(PlatformMessageBox, WithNobodyToAskTheBoxEndsOrDeclinesAndSaysWhy) {
    struct Case {
        plat::UINT type;
        int answer;
    } cases[] = {
        {plat::MB_OK, plat::IDOK},
        {plat::MB_OKCANCEL, plat::IDCANCEL},
        {plat::MB_ABORTRETRYIGNORE | plat::MB_DEFBUTTON2, plat::IDABORT},
        {plat::MB_YESNOCANCEL, plat::IDCANCEL},
        {plat::MB_YESNO | plat::MB_ICONQUESTION, plat::IDNO},
        {plat::MB_RETRYCANCEL, plat::IDCANCEL},
    };
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(
            plat::MessageBoxA(nullptr, "File   :  INITMEM\nLine   :  98\n", "Failure", c.type),
            c.answer)
            << c.type;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "[Failure] File   :  INITMEM\nLine   :  98\n");
    }
    // A scripted box says what it was asked too.
    plat::testing::MessageBoxScript script;
    script.Answer(plat::IDRETRY);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(plat::MessageBoxA(nullptr, "Insert disc", nullptr, plat::MB_RETRYCANCEL),
              plat::IDRETRY);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[Error] Insert disc\n");
}

TEST(PlatformDebugger, OutputIsCaptured) {
    plat::testing::DebuggerCapture capture;
    plat::OutputDebugStringA("line one\n");
    plat::OutputDebugStringA(nullptr);
    plat::OutputDebugStringA("two");
    EXPECT_EQ(capture.Text(), "line one\ntwo");
}

TEST(PlatformLock, CriticalSectionIsRecursive) {
    plat::CRITICAL_SECTION section;
    plat::InitializeCriticalSection(&section);
    plat::EnterCriticalSection(&section);
    plat::EnterCriticalSection(&section);
    plat::LeaveCriticalSection(&section);
    plat::LeaveCriticalSection(&section);
    plat::DeleteCriticalSection(&section);
    SUCCEED();
}

// A try enters a section that no other thread holds, its own again too, and fails at once on a
// section that another thread holds.
TEST(PlatformLock, TryEnterFailsOnlyOnASectionAnotherThreadHolds) {
    plat::CRITICAL_SECTION section;
    plat::InitializeCriticalSection(&section);
    ASSERT_TRUE(plat::TryEnterCriticalSection(&section));
    EXPECT_TRUE(plat::TryEnterCriticalSection(&section));
    bool otherEntered = true;
    std::thread([&] { otherEntered = plat::TryEnterCriticalSection(&section) != 0; }).join();
    EXPECT_FALSE(otherEntered);
    plat::LeaveCriticalSection(&section);
    plat::LeaveCriticalSection(&section);
    std::thread([&] {
        otherEntered = plat::TryEnterCriticalSection(&section) != 0;
        if (otherEntered) plat::LeaveCriticalSection(&section);
    }).join();
    EXPECT_TRUE(otherEntered);
    plat::DeleteCriticalSection(&section);
}

} // namespace

namespace {

TEST(PlatformClockStep, AStartedProgramRunsOnTheVirtualClockWithItsStep) {
    struct Case {
        const char* step;
        const char* output;
    } cases[] = {{"25", "0 0 75\n"}, {"0", "0 0 0\n"}};
    kalv::test::TempFolder folder;
    for (const auto& k : cases) {
        const auto result = kalv::test::RunProgram(KALV_CLOCK_STEP_CHILD, {}, folder.Path(),
                                                   {{"KALV_TEST_CLOCK_STEP", k.step}});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.output, k.output) << "step " << k.step;
    }
    // A value that is no number leaves the real clock, which the child's sleeps move on at
    // least as far as they lasted, however slow the machine, and whether it POLLs or not.
    for (const char* step : {"", "12ms", "-5"}) {
        const auto result = kalv::test::RunProgram(KALV_CLOCK_STEP_CHILD, {}, folder.Path(),
                                                   {{"KALV_TEST_CLOCK_STEP", step}});
        unsigned before = 0, between = 0, after = 0;
        ASSERT_EQ(std::sscanf(result.output.c_str(), "%u %u %u", &before, &between, &after), 3)
            << step;
        EXPECT_GE(between - before, 10u) << "the real clock moves without a POLL: " << step;
        EXPECT_GE(after - between, 20u) << step;
    }
}

} // namespace
