// What the text window suites share: the library's memory, a clean window system, drawing
// layer and clipboard, scripted message boxes, the message loop of a text window's thread,
// and reading back what a window shows.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/lockable.h"
#include "core/text_window.h"
#include "plat/accelerators.h"
#include "plat/testing/clipboard.h"
#include "plat/testing/gdi.h"
#include "plat/testing/message_boxes.h"
#include "plat/testing/windows.h"
#include "plat/user.h"
#include "support/library_heap.h"

namespace kalv::test {

struct ShownLine {
    std::string text;
    plat::COLORREF colour = 0;
    bool selected = false;
    bool operator==(const ShownLine&) const = default;
};

// The lines a text window shows, read under its lock.
inline std::vector<ShownLine> ShownLines(CTextWindow& window) {
    CLockGuard guard(window.Lockable());
    std::vector<ShownLine> lines;
    for (std::int32_t i = 0; i < window.LineCount(); ++i) {
        const TextLine& line = window.Lines().Line(i);
        lines.push_back({line.text ? line.text : "", line.colour, line.selected != 0});
    }
    return lines;
}

// One pass of a text window thread's message loop over what is waiting: the thread's
// accelerators first, as the debug window thread has them. A quit message is passed over.
inline void PumpTextWindow() {
    plat::MSG msg;
    while (plat::PeekMessageA(&msg, nullptr, 0, 0, plat::PM_REMOVE)) {
        if (msg.message == plat::WM_QUIT) continue;
        plat::HACCEL keys = TextWindowAccelerators();
        if (keys && msg.hwnd && plat::TranslateAcceleratorA(msg.hwnd, keys, &msg)) continue;
        plat::TranslateMessage(&msg);
        plat::DispatchMessageA(&msg);
    }
}

// The screen point in the middle of the row that shows a line.
inline plat::POINT PointOfLine(CTextWindow& window, std::int32_t line) {
    std::int32_t top, height;
    {
        CLockGuard guard(window.Lockable());
        top = window.TopLine();
        height = window.LineHeight();
    }
    plat::POINT point{10, (line - top) * height + height / 2};
    plat::ClientToScreen(window.Window(), &point);
    return point;
}

class TextWindowTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Destroying the window deletes its object.
        if (handle_ && plat::IsWindow(handle_)) plat::DestroyWindow(handle_);
        PumpTextWindow();
    }

    // A text window of this thread, its first messages handled.
    CTextWindow* MakeWindow(std::int32_t capacity = 100) {
        auto* window = new CTextWindow("Test Window", capacity);
        handle_ = window->Window();
        PumpTextWindow();
        return window;
    }

    LibraryHeap heap_;
    plat::testing::GdiScope gdi_;
    plat::testing::MessageBoxScript boxes_;
    plat::testing::ClipboardScope clipboard_;
    plat::HWND handle_ = nullptr;
};

} // namespace kalv::test
