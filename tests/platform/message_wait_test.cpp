// Waiting for messages and objects together (MsgWaitForMultipleObjects): what another thread
// does to end the wait, what is there already, and the virtual clock, never waited for.
#include <functional>
#include <thread>

#include "plat/kernel.h"
#include "plat/keys.h"
#include "plat/testing/clock.h"
#include "plat/testing/threads.h"
#include "plat/testing/windows.h"
#include "window_fixture.h"

namespace window_test {
namespace {

using MessageWait = WindowTest;

// What a helper thread does once the test's thread waits without end. After an action it
// stays until the test lets it go, so that its end does not end the wait in the action's
// place; without one it ends at once.
struct Helper {
    int waitingBefore = 0;
    std::function<void()> action;
    HANDLE release = nullptr;
};

DWORD HelperThread(void* parameter) {
    auto* helper = static_cast<Helper*>(parameter);
    while (plat::testing::ThreadsWaiting() <= helper->waitingBefore)
        std::this_thread::yield();
    if (!helper->action) return 0;
    helper->action();
    WaitForSingleObject(helper->release, INFINITE);
    return 0;
}

void TakeAllMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

TEST_F(MessageWait, EndsOnWhatAnotherThreadDoesWhileItWaits) {
    HWND window = Make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    SetFocus(window);
    TakeAllMessages();
    HANDLE event = CreateEventA(nullptr, 0, 0, nullptr);
    HANDLE release = CreateEventA(nullptr, 1, 0, nullptr);
    const struct Case {
        const char* name;
        std::function<void()> action;
        DWORD expected; // 0: the event, 1: the helper's end, 2: a message or input
    } cases[] = {
        {"a post to a window of the thread", [&] { PostMessageA(window, WM_USER, 0, 0); }, 2},
        {"the user's key", [] { plat::testing::KeyDown(VK_RETURN, 0x1C); }, 2},
        {"the event set", [&] { SetEvent(event); }, 0},
        {"the other thread's end", nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetEvent(release);
        Helper helper{plat::testing::ThreadsWaiting(), c.action, release};
        HANDLE thread = CreateThread(nullptr, 0, HelperThread, &helper, 0, nullptr);
        const HANDLE objects[] = {event, thread};
        // No time-out: only what the helper does can end the wait.
        EXPECT_EQ(MsgWaitForMultipleObjects(2, objects, 0, INFINITE, QS_ALLINPUT),
                  WAIT_OBJECT_0 + c.expected);
        SetEvent(release);
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        TakeAllMessages();
    }
    plat::testing::KeyUp(VK_RETURN, 0x1C);
    TakeAllMessages();
    CloseHandle(event);
    CloseHandle(release);
}

TEST_F(MessageWait, WhatIsThereAlreadyAnswersAtOnce) {
    plat::testing::VirtualClock clock(1000);
    HANDLE manual = CreateEventA(nullptr, 1, 1, nullptr);
    HANDLE automatic = CreateEventA(nullptr, 0, 1, nullptr);
    HANDLE unset = CreateEventA(nullptr, 1, 0, nullptr);

    PostMessageA(nullptr, WM_USER, 0, 0);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, 0, 100, QS_ALLINPUT), WAIT_OBJECT_0)
        << "a message waiting";
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &unset, 0, 100, 0), WAIT_TIMEOUT)
        << "messages count only when the mask asks for them";
    TakeAllMessages();
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &unset, 0, 100, QS_ALLINPUT), WAIT_TIMEOUT);

    const HANDLE both[] = {unset, manual};
    EXPECT_EQ(MsgWaitForMultipleObjects(2, both, 0, 100, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(MsgWaitForMultipleObjects(2, both, 1, 100, QS_ALLINPUT), WAIT_TIMEOUT)
        << "not all of them";
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &manual, 0, 100, 0), WAIT_OBJECT_0)
        << "a manual event stays set";
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &automatic, 0, 100, 0), WAIT_OBJECT_0);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &automatic, 0, 100, 0), WAIT_TIMEOUT)
        << "an automatic event is reset by the wait it ends";
    CloseHandle(automatic);
    const HANDLE none[] = {manual, nullptr};
    EXPECT_EQ(MsgWaitForMultipleObjects(2, none, 0, 100, 0), WAIT_FAILED);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, nullptr, 0, 100, 0), WAIT_FAILED);
    EXPECT_EQ(clock.Now(), 1000u);
    CloseHandle(manual);
    CloseHandle(unset);
}

TEST_F(MessageWait, TheVirtualClockIsNeverWaitedForUnlessWaitsTakeTheirTime) {
    plat::testing::VirtualClock clock(1000);
    HANDLE unset = CreateEventA(nullptr, 1, 0, nullptr);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &unset, 0, 500, QS_ALLINPUT), WAIT_TIMEOUT);
    EXPECT_EQ(clock.Now(), 1000u) << "nothing waited for";
    clock.SetWaitsTakeTime(true);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &unset, 0, 500, QS_ALLINPUT), WAIT_TIMEOUT);
    EXPECT_EQ(clock.Now(), 1500u) << "the time-out taken";
    PostMessageA(nullptr, WM_USER, 0, 0);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &unset, 0, 500, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(clock.Now(), 1500u) << "a wait that something ends takes no time";
    TakeAllMessages();
    CloseHandle(unset);
}

} // namespace
} // namespace window_test
