// The text window across threads: lines written by two threads at once arrive whole, and
// the "Debug Window" subsystem's thread: its start handshake, the lines and keys it takes,
// and QUIT with and without "nowait".
#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "core/debug_window.h"
#include "core/options.h"
#include "core/subsystem.h"
#include "core/sysout.h"
#include "plat/keys.h"
#include "plat/testing/threads.h"
#include "text_window_support.h"

namespace kalv::test {
namespace {

using plat::testing::Button;

// A message that means nothing to a text window; it marks a place in its queue.
constexpr plat::UINT kMarker = plat::WM_USER + 100;

// Stands between a window of another thread and its procedure, so that the test can wait
// until that thread has handled a message.
class ProcSpy {
public:
    explicit ProcSpy(plat::HWND window)
        : m_window(window), m_event(plat::CreateEventA(nullptr, 0, 0, nullptr)) {
        m_original =
            reinterpret_cast<plat::WNDPROC>(plat::GetWindowLongPtrA(window, plat::GWLP_WNDPROC));
        s_spy = this;
        plat::SetWindowLongPtrA(window, plat::GWLP_WNDPROC,
                                reinterpret_cast<plat::LONG_PTR>(&ProcSpy::Proc));
    }
    // The window must be gone by now.
    ~ProcSpy() {
        s_spy = nullptr;
        plat::CloseHandle(m_event);
    }
    ProcSpy(const ProcSpy&) = delete;
    ProcSpy& operator=(const ProcSpy&) = delete;

    // The next message of this kind that the window handles ends the next Wait.
    void Expect(plat::UINT message) { m_watched = message; }
    void Wait() { plat::WaitForSingleObject(m_event, plat::INFINITE); }
    // Waits until the window has handled everything posted to it before.
    void Sync() {
        Expect(kMarker);
        plat::PostMessageA(m_window, kMarker, 0, 0);
        Wait();
    }

private:
    static plat::LRESULT Proc(plat::HWND window, plat::UINT message, plat::WPARAM wParam,
                              plat::LPARAM lParam) {
        ProcSpy* spy = s_spy;
        const plat::LRESULT result = spy->m_original(window, message, wParam, lParam);
        if (message == spy->m_watched) plat::SetEvent(spy->m_event);
        return result;
    }

    static inline std::atomic<ProcSpy*> s_spy{nullptr};
    plat::HWND m_window;
    plat::WNDPROC m_original = nullptr;
    std::atomic<plat::UINT> m_watched{0};
    plat::HANDLE m_event;
};

CSubSystemInit* DebugWindowSubsystem() {
    for (CListNode* node = SubSystemManager().List().head; node; node = node->next) {
        auto* subsystem = static_cast<CSubSystemInit*>(node);
        if (std::strcmp(subsystem->name, "Debug Window") == 0) return subsystem;
    }
    return nullptr;
}

using TextWindowThreads = TextWindowTest;

TEST_F(TextWindowThreads, LinesFromTwoThreadsArriveWholeAndInOrder) {
    CTextWindow* window = MakeWindow(1000);
    constexpr int kLines = 300;
    auto writer = [window](void (*write)(const char*), const char* name) {
        for (int i = 0; i < kLines; ++i)
            write((std::string(name) + " " + std::to_string(i) + "\n").c_str());
        plat::PostMessageA(window->Window(), kMarker, 0, 0);
    };
    std::thread mainThread(writer, &CSysOut::WriteDebug, "main");
    std::thread fileThread(writer, &CSysOut::WriteError, "file");
    // The window's thread runs its messages while the two write.
    int markers = 0;
    plat::MSG msg;
    while (markers < 2 && plat::GetMessageA(&msg, nullptr, 0, 0)) {
        if (msg.message == kMarker) ++markers;
        plat::DispatchMessageA(&msg);
    }
    mainThread.join();
    fileThread.join();
    PumpTextWindow();

    int next[2] = {0, 0};
    for (const ShownLine& line : ShownLines(*window)) {
        const bool fromMain = line.text.rfind("main ", 0) == 0;
        const int which = fromMain ? 0 : 1;
        EXPECT_EQ(line.text, (fromMain ? "main " : "file ") + std::to_string(next[which]));
        EXPECT_EQ(line.colour, fromMain ? CTextWindow::kDebugColour : CTextWindow::kErrorColour);
        ++next[which];
    }
    EXPECT_EQ(next[0], kLines);
    EXPECT_EQ(next[1], kLines);
}

class DebugWindow : public TextWindowTest {
protected:
    // Starts the subsystem with the switches given.
    void Start(bool nowait) {
        subsystem_ = DebugWindowSubsystem();
        ASSERT_NE(subsystem_, nullptr);
        options_.AddSwitch("debugwin", 1, 0);
        if (nowait) options_.AddSwitch("nowait", 1, 0);
        ASSERT_EQ(subsystem_->Initialise(messages_.stream, options_), 1);
    }

    CSubSystemInit* subsystem_ = nullptr;
    COptionStore options_;
    ReportCapture messages_;
};

TEST_F(DebugWindow, ItsThreadShowsTheLibrarysLinesAndQuitClosesItUnderNowait) {
    Start(true);
    // INIT returns once the window exists.
    CTextWindow* window = g_pDebugWindow;
    ASSERT_NE(window, nullptr);
    const plat::HWND handle = plat::FindWindowA(kTextWindowClass, kDebugWindowTitle);
    EXPECT_EQ(handle, window->Window());
    EXPECT_TRUE(plat::IsWindowVisible(handle));
    {
        ProcSpy spy(handle);
        CSysOut::WriteDebug("hello\n");
        CSysOut::WriteError("trouble\n");
        spy.Sync();
        const std::vector<ShownLine> expected = {{"hello", CTextWindow::kDebugColour, false},
                                                 {"trouble", CTextWindow::kErrorColour, false}};
        EXPECT_EQ(ShownLines(*window), expected);

        // The thread's message loop takes Ctrl+C as the copy command.
        spy.Expect(plat::WM_LBUTTONUP);
        const plat::POINT line = PointOfLine(*window, 1);
        plat::testing::Click(Button::Left, line.x, line.y);
        spy.Wait();
        spy.Expect(plat::WM_COMMAND);
        plat::testing::KeyDown(plat::VK_CONTROL, 0x1D);
        plat::testing::KeyDown('C', 0x2E);
        spy.Wait();
        EXPECT_EQ(plat::testing::ClipboardText(), "trouble\r\n");
        plat::testing::KeyUp('C', 0x2E);
        plat::testing::KeyUp(plat::VK_CONTROL, 0x1D);

        EXPECT_EQ(subsystem_->Quit(messages_.stream), 1);
    }
    EXPECT_EQ(g_pDebugWindow.load(), nullptr);
    EXPECT_FALSE(plat::IsWindow(handle));
    EXPECT_TRUE(boxes_.Shown().empty());
}

TEST_F(DebugWindow, QuitWaitsUntilTheUserClosesTheWindow) {
    Start(false);
    const plat::HWND handle = g_pDebugWindow.load()->Window();
    std::atomic<bool> quitted{false};
    std::thread quitter([&] {
        subsystem_->Quit(messages_.stream);
        quitted = true;
    });
    // Once QUIT waits, nothing but the user ends the wait.
    while (!quitted && plat::testing::ThreadsWaiting() == 0)
        plat::SwitchToThread();
    EXPECT_FALSE(quitted);
    EXPECT_TRUE(plat::IsWindow(handle));
    plat::testing::RequestClose(handle);
    quitter.join();
    EXPECT_TRUE(quitted);
    EXPECT_EQ(g_pDebugWindow.load(), nullptr);
    EXPECT_FALSE(plat::IsWindow(handle));
}

TEST_F(DebugWindow, AWindowClosedEarlyTakesNoMoreLinesAndQuitGoesOn) {
    Start(true);
    const plat::HWND handle = g_pDebugWindow.load()->Window();
    {
        ProcSpy spy(handle);
        spy.Expect(plat::WM_DESTROY);
        plat::testing::RequestClose(handle);
        spy.Wait();
        // The window has left the fan-out: the line goes nowhere.
        CSysOut::WriteDebug("after the window\n");
        EXPECT_EQ(subsystem_->Quit(messages_.stream), 1);
    }
    EXPECT_EQ(g_pDebugWindow.load(), nullptr);
    EXPECT_FALSE(plat::IsWindow(handle));
}

} // namespace
} // namespace kalv::test
