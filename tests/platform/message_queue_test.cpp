// The thread message queues: order, time stamps, sending, quitting and painting.
#include <thread>

#include "plat/kernel.h"
#include "plat/testing/clock.h"
#include "window_fixture.h"

namespace window_test {
namespace {

using MessageQueue = WindowTest;

TEST_F(MessageQueue, PostedMessagesComeInOrderWithTimeAndCursor) {
    // Messages are stamped from this clock when they are posted, not when they are taken: the
    // first gets 1000, the second, after Advance(10), gets 1010.
    plat::testing::VirtualClock clock(1000);
    HWND window = Make(WS_POPUP, 100, 100, 50, 50);
    SetCursorPos(5, 6); // away from the window: the move makes no message
    PostMessageA(window, WM_USER, 1, 2);
    clock.Advance(10);
    PostMessageA(nullptr, WM_USER + 1, 3, 4);

    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) << "still there";
    EXPECT_EQ(msg.message, WM_USER);
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.hwnd, window);
    EXPECT_EQ(msg.message, WM_USER);
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_EQ(msg.lParam, 2);
    EXPECT_EQ(msg.time, 1000u);
    EXPECT_EQ(msg.pt.x, 5);
    EXPECT_EQ(msg.pt.y, 6);
    clock.Advance(5);
    EXPECT_EQ(GetMessageTime(), 1000) << "the taken message's time, not the clock's";
    // The position is packed with x in the low word and y in the high word: 5 + 6 * 65536 =
    // 393221.
    EXPECT_EQ(GetMessagePos(), static_cast<DWORD>(MAKELPARAM(5, 6)));

    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.hwnd, nullptr) << "a message to the thread itself";
    EXPECT_EQ(msg.time, 1010u);
    Journal().clear();
    EXPECT_EQ(DispatchMessageA(&msg), 0);
    EXPECT_TRUE(Journal().empty()) << "a thread message reaches no procedure";
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueue, FiltersTakeMatchingMessagesFirst) {
    HWND a = Make(WS_POPUP, 0, 0, 10, 10);
    HWND b = Make(WS_POPUP, 20, 0, 10, 10);
    HWND bChild = Make(WS_CHILD, 0, 0, 5, 5, b);
    // A filter of -1 takes only messages posted to the thread without a window, while a null
    // filter takes those of the thread's windows as well.
    const HWND threadOnly = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));
    struct Case {
        HWND window;
        // Both zero means no range. Otherwise both ends belong to it.
        UINT min, max;
        HWND expectedWindow;
        UINT expectedMessage;
    } cases[] = {
        {nullptr, 0, 0, a, WM_USER},
        {b, 0, 0, bChild, WM_USER + 1}, // a child's messages count as the window's
        {nullptr, WM_USER + 2, WM_USER + 9, nullptr, WM_USER + 2},
        {threadOnly, 0, 0, nullptr, WM_USER + 2},
    };
    // The same three messages are posted for each row in the same order, so a row expecting the
    // second or third shows that the filter passes over earlier ones that do not match.
    for (const Case& c : cases) {
        PostMessageA(a, WM_USER, 0, 0);
        PostMessageA(bChild, WM_USER + 1, 0, 0);
        PostMessageA(nullptr, WM_USER + 2, 0, 0);
        MSG msg;
        ASSERT_TRUE(PeekMessageA(&msg, c.window, c.min, c.max, PM_REMOVE));
        EXPECT_EQ(msg.hwnd, c.expectedWindow);
        EXPECT_EQ(msg.message, c.expectedMessage);
        // Takes what the filter left behind; otherwise the next row would find old messages ahead
        // of its own.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, a, WM_USER + 5, WM_USER + 6, PM_REMOVE));
}

TEST_F(MessageQueue, DispatchAndSendCallTheProcedureAndAnswerItsResult) {
    HWND window = Make(WS_POPUP, 0, 0, 10, 10);
    // The answers are worked out from wParam, so the result proves which call came back. WM_USER
    // with 21 gives 42; WM_USER + 1 sends WM_USER with 20, gets 40 and adds 1, which makes 41.
    Answers() = [&](HWND w, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_USER) return static_cast<LRESULT>(wParam) * 2;
        // A send from inside a procedure runs at once, nested in the outer call.
        if (message == WM_USER + 1) return SendMessageA(w, WM_USER, 20, 0) + 1;
        return std::nullopt;
    };
    Journal().clear();
    PostMessageA(window, WM_USER, 21, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(DispatchMessageA(&msg), 42);
    EXPECT_EQ(SendMessageA(window, WM_USER + 1, 0, 0), 41);
    // The first entry is the dispatched post, the second the outer send, and the third the send
    // made from inside it.
    EXPECT_EQ(MessagesOf(window), (std::vector<UINT>{WM_USER, WM_USER + 1, WM_USER}));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "sending queues nothing";

    DestroyWindow(window);
    // The answer set above would give 2 for a wParam of 1, so 0 shows that the procedure of a
    // destroyed window is not reached.
    EXPECT_EQ(SendMessageA(window, WM_USER, 1, 0), 0);
    EXPECT_FALSE(PostMessageA(window, WM_USER, 1, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(MessageQueue, QuitComesOnceNothingIsPosted) {
    HWND window = Make(WS_POPUP, 0, 0, 10, 10);
    // The quit is asked for before the post yet comes after it, because it is kept as a state of
    // the queue and not as a message in line. Its 3 arrives as wParam.
    PostQuitMessage(3);
    PostMessageA(window, WM_USER, 0, 0);
    MSG msg;
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_USER);
    // PM_NOREMOVE leaves the quit pending, so the GetMessageA that follows still finds it.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0)) << "GetMessageA answers 0 for the quit";
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "taken once";
}

TEST_F(MessageQueue, PaintComesLastUntilTheWindowIsValidated) {
    HWND window = Make(WS_POPUP, 0, 0, 100, 80);
    MSG msg;
    InvalidateRect(window, nullptr, 0);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) << "a hidden window paints not";

    ShowWindow(window, SW_SHOWNA);
    // Showing a window can leave it with an area to paint. Clearing that first makes the update
    // area below come from the two parts alone.
    ValidateRect(window, nullptr);
    RECT part{10, 10, 20, 20};
    RECT other{50, 5, 60, 15};
    InvalidateRect(window, &part, 0);
    InvalidateRect(window, &other, 0);
    RECT update;
    // The answer is the smallest rectangle around both parts: left min(10, 50) = 10, top min(10,
    // 5) = 5, right max(20, 60) = 60 and bottom max(20, 15) = 20.
    ASSERT_TRUE(GetUpdateRect(window, &update, 0));
    EXPECT_EQ(update.left, 10);
    EXPECT_EQ(update.top, 5);
    EXPECT_EQ(update.right, 60);
    EXPECT_EQ(update.bottom, 20);

    PostMessageA(window, WM_USER, 0, 0);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER) << "posted messages before painting";
    // PM_REMOVE does not use up WM_PAINT. The message is made from the update area for as long as
    // there is one, so a second round gets it again.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.message, WM_PAINT) << "until something validates the window";
        EXPECT_EQ(msg.hwnd, window);
    }
    DispatchMessageA(&msg); // the default handling validates
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));

    // A part that does not cover the area to paint leaves it whole.
    InvalidateRect(window, &part, 0);
    ValidateRect(window, &other);
    // Without a rectangle to fill, the call only tells whether there is something to paint.
    EXPECT_TRUE(GetUpdateRect(window, nullptr, 0));

    Journal().clear();
    UpdateWindow(window);
    EXPECT_EQ(MessagesOf(window), (std::vector<UINT>{WM_PAINT})) << "sent at once";
    // The first call ended in the default handling, which validated the window. The journal is not
    // emptied in between, so a second paint would show as a second entry.
    UpdateWindow(window);
    EXPECT_EQ(MessagesOf(window), (std::vector<UINT>{WM_PAINT})) << "nothing left to paint";
}

TEST_F(MessageQueue, ASendFromAnotherThreadRunsWhenTheOwnerTakesMessages) {
    // Static, so that the lambda below can write it without a capture.
    static DWORD ranOn;
    ranOn = 0;
    HWND window = Make(WS_POPUP, 0, 0, 10, 10);
    Answers() = [](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_USER) return std::nullopt;
        ranOn = GetCurrentThreadId();
        return static_cast<LRESULT>(wParam) + 1;
    };
    LRESULT answer = 0;
    // The send blocks until this thread takes messages. Joining before GetMessageA would leave the
    // two threads waiting for each other for ever.
    std::thread sender([&] {
        answer = SendMessageA(window, WM_USER, 41, 0);
        PostMessageA(window, WM_USER + 1, 0, 0);
    });
    // The send is handled inside GetMessageA, which then waits for the post that follows it.
    MSG msg;
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    sender.join();
    EXPECT_EQ(msg.message, WM_USER + 1);
    // Written by the sender, so it is read only after the join: 41 went in and the procedure added
    // 1.
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(ranOn, GetCurrentThreadId());
}

} // namespace
} // namespace window_test
