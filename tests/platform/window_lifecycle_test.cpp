// Making and destroying windows, the window tree and the per-window values.
#include <cstdint>
#include <thread>

#include "plat/kernel.h"
#include "window_fixture.h"

namespace window_test {
namespace {

constexpr DWORD kAccessDenied = 5;

using WindowLifecycle = WindowTest;

// The messages are sent from inside CreateWindowExA, so the journal is complete when it returns
// and no Pump is needed. Size comes before move here, while a SetWindowPos that changes both
// reports the move first.
TEST_F(WindowLifecycle, CreationSendsItsMessagesWithTheCreateParameter) {
    // The procedure binds its object from the create parameter, as a window library does.
    int object = 0;
    CREATESTRUCTA seen;
    Answers() = [&](HWND window, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_CREATE) {
            // The structure behind lParam is there for the length of the message, so it is copied
            // for the checks after creation.
            seen = *reinterpret_cast<CREATESTRUCTA*>(lParam);
            SetWindowLongPtrA(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(seen.lpCreateParams));
            // Answering 0 lets creation go on; -1 would refuse it, as
            // TheProcedureCanRefuseCreation shows.
            return 0;
        }
        return std::nullopt;
    };
    HWND window = CreateWindowExA(0, kRecorder, "Kalvenor", WS_POPUP, 10, 20, 300, 200, nullptr,
                                  nullptr, nullptr, &object);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(MessagesOf(window), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}));
    EXPECT_EQ(seen.lpCreateParams, &object);
    EXPECT_EQ(seen.x, 10);
    EXPECT_EQ(seen.y, 20);
    EXPECT_EQ(seen.cx, 300);
    EXPECT_EQ(seen.cy, 200);
    EXPECT_STREQ(seen.lpszName, "Kalvenor");
    EXPECT_EQ(GetWindowLongPtrA(window, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&object));
    EXPECT_EQ(Last(window, WM_SIZE).wParam, SIZE_RESTORED);
    // A plain WS_POPUP has no frame, so the client size and position equal those passed in.
    EXPECT_EQ(Last(window, WM_SIZE).lParam, MAKELPARAM(300, 200)) << "the client size";
    EXPECT_EQ(Last(window, WM_MOVE).lParam, MAKELPARAM(10, 20)) << "the client position";
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_EQ(GetActiveWindow(), nullptr) << "a hidden window is not activated";
}

// WS_VISIBLE alone does the work of showing: no ShowWindow call is needed for the activation and
// the focus.
TEST_F(WindowLifecycle, AVisibleWindowIsShownAndActivated) {
    HWND window = Make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(GetActiveWindow(), window);
    EXPECT_EQ(GetFocus(), window);
}

// The two messages refuse with different answers, 0 for WM_NCCREATE and -1 for WM_CREATE. How far
// creation got decides the clean-up: WM_DESTROY is sent only if WM_CREATE was, while WM_NCDESTROY
// comes in both cases.
TEST_F(WindowLifecycle, TheProcedureCanRefuseCreation) {
    struct Case {
        UINT refusing;
        LRESULT answer;
        std::vector<UINT> messages;
    } cases[] = {
        {WM_NCCREATE, 0, {WM_NCCREATE, WM_NCDESTROY}},
        {WM_CREATE, -1, {WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}},
    };
    for (const Case& c : cases) {
        Journal().clear();
        Answers() = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message == c.refusing) return c.answer;
            return std::nullopt;
        };
        EXPECT_EQ(CreateWindowExA(0, kRecorder, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr),
                  nullptr);
        ASSERT_FALSE(Journal().empty());
        // CreateWindowExA answers null here, so the handle of the short-lived window can only be
        // had from its recorded messages.
        HWND made = Journal().front().window;
        EXPECT_EQ(MessagesOf(made), c.messages);
        EXPECT_FALSE(IsWindow(made));
    }
    // A class cannot be unregistered while one of its windows exists, so success shows that both
    // refused windows are really gone.
    EXPECT_TRUE(UnregisterClassA(kRecorder, nullptr)) << "no window of the class is left";
}

// The call fails with an error that says why, rather than making a top-level window of it.
TEST_F(WindowLifecycle, AChildNeedsAParent) {
    EXPECT_EQ(CreateWindowExA(0, kRecorder, "", WS_CHILD, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                              nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), ERROR_TLW_WITH_WSCHILD);
}

TEST_F(WindowLifecycle, DestroyingAParentDestroysItsChildrenAndOwnedWindows) {
    HWND parent = Make(WS_POPUP, 0, 0, 100, 100);
    HWND first = Make(WS_CHILD, 0, 0, 10, 10, parent);
    HWND grandchild = Make(WS_CHILD, 0, 0, 5, 5, first);
    HWND second = Make(WS_CHILD, 10, 0, 10, 10, parent);
    // Without WS_CHILD the same argument names an owner, not a parent. GetParent answers it all
    // the same, but IsChild does not count the window as a descendant.
    HWND owned = Make(WS_POPUP, 0, 0, 10, 10, parent);
    EXPECT_EQ(GetParent(second), parent);
    EXPECT_EQ(GetParent(owned), parent) << "the owner of a top-level window";
    EXPECT_TRUE(IsChild(parent, grandchild));
    EXPECT_FALSE(IsChild(parent, owned));
    // Left waiting on purpose: destroying the window must also drop what is still queued for it.
    PostMessageA(first, WM_USER, 0, 0);
    Journal().clear();

    EXPECT_TRUE(DestroyWindow(parent));
    // Owned windows first; then each window gets WM_DESTROY before its children and
    // WM_NCDESTROY after them. The newest child is the front one and goes first.
    using P = std::pair<HWND, UINT>;
    EXPECT_EQ(Sequence({WM_DESTROY, WM_NCDESTROY}), (std::vector<P>{{owned, WM_DESTROY},
                                                                    {owned, WM_NCDESTROY},
                                                                    {parent, WM_DESTROY},
                                                                    {second, WM_DESTROY},
                                                                    {second, WM_NCDESTROY},
                                                                    {first, WM_DESTROY},
                                                                    {grandchild, WM_DESTROY},
                                                                    {grandchild, WM_NCDESTROY},
                                                                    {first, WM_NCDESTROY},
                                                                    {parent, WM_NCDESTROY}}));
    for (HWND gone : {parent, first, grandchild, second, owned})
        EXPECT_FALSE(IsWindow(gone));
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "their messages went too";
    // The handle is stale by now, so a second call fails instead of touching the window again.
    EXPECT_FALSE(DestroyWindow(parent));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

// The inner call answers success but sends nothing. If it started over, each WM_DESTROY would
// bring about another and the calls would never end.
TEST_F(WindowLifecycle, DestroyingAgainWhileBeingDestroyedDoesNothing) {
    HWND window = Make(WS_POPUP, 0, 0, 10, 10);
    Answers() = [](HWND w, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_DESTROY) {
            EXPECT_TRUE(DestroyWindow(w));
        }
        return std::nullopt;
    };
    Journal().clear();
    DestroyWindow(window);
    EXPECT_EQ(MessagesOf(window, {WM_DESTROY, WM_NCDESTROY}),
              (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
}

TEST_F(WindowLifecycle, OnlyTheCreatingThreadDestroysAWindow) {
    HWND window = Make(WS_POPUP, 0, 0, 10, 10);
    // Both start with values that the checks reject, so they pass only if the thread has really
    // written them.
    BOOL result = 1;
    DWORD error = 0;
    std::thread other([&] {
        result = DestroyWindow(window);
        // The last error is kept per thread, so it has to be read on the thread that made the
        // call.
        error = GetLastError();
    });
    // Joining first makes the thread's writes visible here, so the two variables need no lock.
    other.join();
    EXPECT_FALSE(result);
    EXPECT_EQ(error, kAccessDenied);
    EXPECT_TRUE(IsWindow(window));
}

// The window is made on a thread that then ends without destroying it. The handle is not null, so
// creation worked, and the end of the thread has taken the window away and freed its class for
// unregistering.
TEST_F(WindowLifecycle, AThreadsWindowsEndWithIt) {
    HWND made = nullptr;
    std::thread other([&] { made = Make(WS_POPUP, 0, 0, 10, 10); });
    other.join();
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(IsWindow(made));
    EXPECT_TRUE(UnregisterClassA(kRecorder, nullptr));
}

TEST_F(WindowLifecycle, PerWindowValues) {
    // 8 extra bytes make two slots, at offsets 0 and 4.
    RegisterRecorder("TwoSlots", 0, 8);
    HWND parent = Make(WS_POPUP, 0, 0, 100, 100, nullptr, "TwoSlots");
    // The slots hold whole pointers even though the class counts 4 bytes a slot.
    const auto big = static_cast<LONG_PTR>(INT64_C(0x123456789ABCDEF0));
    EXPECT_EQ(SetWindowLongPtrA(parent, 0, big), 0);
    EXPECT_EQ(SetWindowLongPtrA(parent, 4, 7), 0);
    // Read after the slot at 4 was written: in plain bytes an 8-byte value at 0 would reach over
    // offset 4 and be damaged by the 7.
    EXPECT_EQ(GetWindowLongPtrA(parent, 0), big);
    EXPECT_EQ(SetWindowLongPtrA(parent, 4, 8), 7) << "answers the value before";
    // 8 lies past the last slot, 2 falls inside a slot and -100 is none of the named negative
    // indices.
    for (int invalid : {8, 2, -100}) {
        // 0 is also a valid stored value, so only the last error tells a failure from it, and it
        // must be cleared first.
        SetLastError(0);
        EXPECT_EQ(GetWindowLongPtrA(parent, invalid), 0) << invalid;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX) << invalid;
        EXPECT_EQ(SetWindowLongPtrA(parent, invalid, 1), 0) << invalid;
    }

    HWND child = CreateWindowExA(0, kRecorder, "", WS_CHILD, 0, 0, 10, 10, parent,
                                 reinterpret_cast<HMENU>(42), nullptr, nullptr);
    EXPECT_EQ(GetWindowLongPtrA(child, GWLP_ID), 42) << "a child's menu argument is its id";
    EXPECT_EQ(GetWindowLongPtrA(child, GWLP_HWNDPARENT), reinterpret_cast<LONG_PTR>(parent));

    // The style follows the show state, which a style change does not touch.
    ShowWindow(parent, SW_SHOWNA);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrA(parent, GWL_STYLE)), WS_POPUP | WS_VISIBLE);
    // The new style leaves out WS_VISIBLE, yet the window stays visible: showing and hiding is
    // left to ShowWindow.
    SetWindowLongPtrA(parent, GWL_STYLE, static_cast<LONG_PTR>(WS_POPUP | WS_BORDER));
    EXPECT_TRUE(IsWindowVisible(parent));

    // A new procedure takes the window's messages from then on.
    static int replacementCalls;
    replacementCalls = 0;
    WNDPROC replacement = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        ++replacementCalls;
        return DefWindowProcA(w, m, wp, lp);
    };
    // The answer is the procedure before, which a caller needs if it wants to pass messages on.
    // This replacement does not, so the journal stays empty below although the message was
    // handled.
    EXPECT_EQ(SetWindowLongPtrA(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(replacement)),
              reinterpret_cast<LONG_PTR>(&RecordingProc));
    Journal().clear();
    SendMessageA(parent, WM_USER, 0, 0);
    EXPECT_EQ(replacementCalls, 1);
    EXPECT_TRUE(Journal().empty());
}

} // namespace
} // namespace window_test
