// A program with one hidden top-level window on the user's desktop: "desktop_child <class>
// <title> [crash]". It prints "activated" when its window is brought to the front and
// "WM_USER <wParam> <lParam>" when a WM_USER arrives, then ends with 0, or, with "crash", is
// killed at once without tidying anything.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "plat/desktop.h"
#include "plat/window.h"

namespace {

bool g_crash = false;

plat::LRESULT Procedure(plat::HWND window, plat::UINT message, plat::WPARAM wParam,
                        plat::LPARAM lParam) {
    if (message == plat::WM_ACTIVATE && plat::LOWORD(wParam) != plat::WA_INACTIVE) {
        std::printf("activated\n");
        std::fflush(stdout);
    }
    if (message == plat::WM_USER) {
        std::printf("WM_USER %lld %lld\n", static_cast<long long>(wParam),
                    static_cast<long long>(lParam));
        std::fflush(stdout);
        if (g_crash) kill(getpid(), SIGKILL);
        plat::PostQuitMessage(0);
        return 0;
    }
    return plat::DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    g_crash = argc > 3 && std::strcmp(argv[3], "crash") == 0;
    if (!plat::JoinUserDesktop()) return 3;
    plat::WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = Procedure;
    windowClass.lpszClassName = argv[1];
    if (!plat::RegisterClassA(&windowClass)) return 4;
    if (!plat::CreateWindowExA(0, argv[1], argv[2], plat::WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                               nullptr, nullptr, nullptr, nullptr)) {
        return 5;
    }
    plat::MSG msg;
    while (plat::GetMessageA(&msg, nullptr, 0, 0))
        plat::DispatchMessageA(&msg);
    return static_cast<int>(msg.wParam);
}
