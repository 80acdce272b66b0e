// "/+debugwin" with the SDL host on a real display (a virtual X server in CI), in a child
// process with the library's own operator new: the debug window shows the INIT lines in a
// real window, and the program ends normally once the user closes that window.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "core/debug_window.h"
#include "core/lib_main.h"
#include "core/lockable.h"
#include "core/output_stream.h"
#include "core/text_window.h"
#include "plat/testing/gdi.h"
#include "plat/testing/host.h"
#include "plat/window.h"
#include "support/child_process.h"

namespace {

bool ShowsLine(CTextWindow& window, const std::string& text) {
    CLockGuard guard(window.Lockable());
    for (std::int32_t i = 0; i < window.LineCount(); ++i) {
        const char* line = window.Lines().Line(i).text;
        if (line && text == line) return true;
    }
    return false;
}

// Takes the main thread's messages, which pumps the SDL host.
void Pump() {
    plat::MSG msg;
    while (plat::PeekMessageA(&msg, nullptr, 0, 0, plat::PM_REMOVE))
        plat::DispatchMessageA(&msg);
}

// Waits until the real window shows what the debug window drew, then closes it as the user
// does: the program's QUIT then ends.
int ShowAndClose(COptionStore&) {
    CTextWindow* window = g_pDebugWindow.load();
    if (window == nullptr) return 2;
    while (!ShowsLine(*window, "INIT : OK : OutputStream : cdebug, cstrm, cerr, cout"))
        std::this_thread::yield();
    const plat::HWND shown = window->Window();
    for (;;) {
        Pump();
        auto real = plat::testing::ReadHostWindow(shown);
        const plat::testing::Picture drawn = plat::testing::ReadShownPicture(shown);
        if (real && real->width == drawn.width && real->pixels == drawn.pixels) break;
        std::this_thread::yield();
    }
    *cstrm << "the real window shows the lines\n";
    Uint32 id = 0;
    for (Uint32 candidate = 1; candidate < 64 && id == 0; ++candidate) {
        SDL_Window* real = SDL_GetWindowFromID(candidate);
        if (real && std::string(SDL_GetWindowTitle(real)) == kDebugWindowTitle) id = candidate;
    }
    if (id == 0) return 3;
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.windowID = id;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&close);
    return 0;
}

TEST(DebugWindowOnScreen, ShowsTheInitLinesAndEndsWhenClosed) {
    kalv::test::TempFolder folder;
    auto r = kalv::test::RunInChild([&] {
        std::string error;
        if (!plat::testing::UseHost(plat::HostKind::Sdl, &error)) return 4;
        kalv::test::WorkingFolder cwd(folder.Path());
        SetApplicationMain(ShowAndClose);
        return WinMain(nullptr, nullptr, "/+debugconsole /+debugwin", 1);
    });
    EXPECT_EQ(r.exitCode, 0) << "4: this test needs a display (run it under xvfb-run)\n"
                             << r.output;
    EXPECT_NE(r.output.find("the real window shows the lines\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("QUIT : OK : OutputStream : \n"), std::string::npos) << r.output;
}

} // namespace
