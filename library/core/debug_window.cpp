// The debug window thread.
#include "core/debug_window.h"

#include "core/text_window.h"
#include "plat/accelerators.h"

plat::DWORD DebugWindowThread(void* parameter) {
    auto* handshake = static_cast<DebugWindowHandshake*>(parameter);
    plat::WaitForSingleObject(handshake->ready, plat::INFINITE);
    auto* window = new CTextWindow(kDebugWindowTitle, kDebugWindowLines);
    handshake->window = window->Window();
    g_pDebugWindow = window;
    plat::SetEvent(handshake->start);

    plat::MSG msg;
    while (plat::GetMessageA(&msg, nullptr, 0, 0)) {
        plat::HACCEL keys = TextWindowAccelerators();
        if (keys && msg.hwnd && plat::TranslateAcceleratorA(msg.hwnd, keys, &msg)) continue;
        plat::TranslateMessage(&msg);
        plat::DispatchMessageA(&msg);
    }
    // The loop ends with the window's destruction, or with a quit message posted otherwise.
    if (CTextWindow* left = g_pDebugWindow.exchange(nullptr)) delete left;
    plat::SetEvent(handshake->end);
    return 1;
}
