// A fixture for the window system tests: a clean system, a window procedure that records
// every message it gets, and helpers to make windows and pump their messages.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "plat/testing/windows.h"
#include "plat/user.h"

namespace window_test {

using namespace plat;

struct Seen {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Every message that reached RecordingProc, in order.
inline std::vector<Seen>& Journal() {
    static std::vector<Seen> journal;
    return journal;
}

// A test's own answer to a message; no answer leaves the message to DefWindowProcA.
using Answer = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;
inline Answer& Answers() {
    static Answer answer;
    return answer;
}

inline LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Journal().push_back({window, message, wParam, lParam});
    if (Answers()) {
        if (auto answer = Answers()(window, message, wParam, lParam)) return *answer;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

constexpr const char* kRecorder = "Recorder";
constexpr const char* kDoubleClicker = "DoubleClicker";

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        Journal().clear();
        Answers() = nullptr;
        RegisterRecorder(kRecorder, 0, 4);
        RegisterRecorder(kDoubleClicker, CS_DBLCLKS, 4);
    }
    void TearDown() override {
        Answers() = nullptr;
        Journal().clear();
    }

    static void RegisterRecorder(const char* name, UINT style, int extraBytes) {
        WNDCLASSA windowClass;
        windowClass.style = style;
        windowClass.lpfnWndProc = RecordingProc;
        windowClass.cbWndExtra = extraBytes;
        windowClass.lpszClassName = name;
        ASSERT_NE(RegisterClassA(&windowClass), 0);
    }

    // A window whose outer rectangle is {x, y, width, height}.
    static HWND Make(DWORD style, int x, int y, int width, int height, HWND parent = nullptr,
                     const char* windowClass = kRecorder, const char* title = "") {
        HWND window = CreateWindowExA(0, windowClass, title, style, x, y, width, height, parent,
                                      nullptr, nullptr, nullptr);
        EXPECT_NE(window, nullptr);
        return window;
    }

    // A shown, active borderless window whose client area is {x, y, width, height}.
    static HWND MakeShown(int x, int y, int width, int height,
                          const char* windowClass = kRecorder) {
        HWND window = Make(WS_POPUP, x, y, width, height, nullptr, windowClass);
        ShowWindow(window, SW_SHOW);
        Pump();
        Journal().clear();
        return window;
    }

    // Takes and dispatches every message waiting for this thread.
    static void Pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }

    // The messages a window got, only those of `which` (all when empty).
    static std::vector<UINT> MessagesOf(HWND window, std::initializer_list<UINT> which = {}) {
        std::vector<UINT> messages;
        for (const Seen& seen : Journal()) {
            if (seen.window != window) continue;
            if (which.size() == 0 ||
                std::find(which.begin(), which.end(), seen.message) != which.end()) {
                messages.push_back(seen.message);
            }
        }
        return messages;
    }

    // Each message of `which` that any window got, in order, with the window.
    static std::vector<std::pair<HWND, UINT>> Sequence(std::initializer_list<UINT> which) {
        std::vector<std::pair<HWND, UINT>> sequence;
        for (const Seen& seen : Journal()) {
            if (std::find(which.begin(), which.end(), seen.message) != which.end()) {
                sequence.emplace_back(seen.window, seen.message);
            }
        }
        return sequence;
    }

    // The last time a window got the message; fails the test when it never did.
    static Seen Last(HWND window, UINT message) {
        for (auto it = Journal().rbegin(); it != Journal().rend(); ++it) {
            if (it->window == window && it->message == message) return *it;
        }
        ADD_FAILURE() << "message " << message << " never arrived";
        return {window, WM_NULL, 0, 0};
    }

    plat::testing::WindowSystemScope scope_;
};

} // namespace window_test
