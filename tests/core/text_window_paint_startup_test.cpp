// Painting the debug window of a running program (its own heap and handles behind the
// library's operator new, in a child process): a paint keeps nothing once it is done.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

#include "core/lib_main.h"
#include "core/lockable.h"
#include "core/memory_broker.h"
#include "core/memory_handle.h"
#include "core/memory_manager.h"
#include "core/output_stream.h"
#include "core/text_window.h"
#include "plat/kernel.h"
#include "plat/window.h"
#include "support/child_process.h"

namespace {

constexpr int kLogLines = 60;

int LinesShown(CTextWindow& window) {
    CLockGuard guard(window.Lockable());
    return window.LineCount();
}

// The lines reach the window through its thread's queue; the paints are sent to that thread,
// and each returns once the window has painted.
int PaintDebugWindowAThousandTimes(COptionStore&) {
    CTextWindow* window = g_pDebugWindow.load();
    if (window == nullptr) return 2;
    const int before = LinesShown(*window);
    for (int i = 0; i < kLogLines; ++i)
        window->WriteStream("INIT : OK : a line of the log\n");
    while (LinesShown(*window) < before + kLogLines)
        std::this_thread::yield();
    const plat::HWND shown = window->Window();
    plat::InvalidateRect(shown, nullptr, 1);
    plat::UpdateWindow(shown); // the first paint may make what every later one uses

    const std::uint32_t freeHandles = g_pMainHandlePool->GetFreeCount();
    const std::uint32_t usedBytes = g_pMemBroker->MainManager()->GetUsed();
    for (int i = 0; i < 1000; ++i) {
        plat::InvalidateRect(shown, nullptr, 1);
        plat::UpdateWindow(shown);
    }
    char line[160];
    std::snprintf(line, sizeof line, "free handles %u -> %u, used bytes %u -> %u\n", freeHandles,
                  g_pMainHandlePool->GetFreeCount(), usedBytes,
                  g_pMemBroker->MainManager()->GetUsed());
    *cstrm << line;
    return 0;
}

TEST(DebugWindowPaint, AThousandPaintsLeaveTheHeapAndHandlesAsTheyWere) {
    kalv::test::TempFolder folder;
    auto r = kalv::test::RunInChild([&] {
        kalv::test::WorkingFolder cwd(folder.Path());
        SetApplicationMain(PaintDebugWindowAThousandTimes);
        return WinMain(nullptr, nullptr, "/+debugconsole /+debugwin /+nowait", 1);
    });
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const auto at = r.output.find("free handles ");
    ASSERT_NE(at, std::string::npos) << r.output;
    unsigned handlesBefore = 0, handlesAfter = 0, bytesBefore = 0, bytesAfter = 0;
    ASSERT_EQ(std::sscanf(r.output.c_str() + at, "free handles %u -> %u, used bytes %u -> %u",
                          &handlesBefore, &handlesAfter, &bytesBefore, &bytesAfter),
              4);
    // A paint that kept anything would show a thousand times over as handles taken and bytes
    // used. The program's other threads may take a block of their own meanwhile, or give back
    // what they held at the first count (a busy machine can leave the window thread freeing
    // the log lines' messages for a while, or still holding a few), so only what was taken is
    // limited, and well below the thousand handles one kept per paint would show.
    const auto rise = [](unsigned from, unsigned to) { return to > from ? to - from : 0u; };
    EXPECT_LE(rise(handlesAfter, handlesBefore), 64u) << "free handles fell\n" << r.output;
    EXPECT_LE(rise(bytesBefore, bytesAfter), 16384u) << "used bytes rose\n" << r.output;
}

} // namespace
