// The "WindowManager" subsystem, the library window procedure, the input messages a window
// posts for keys, buttons and menu commands, the pointer-move poll and the message pump.
#include "core/window_manager.h"

#include "core/assertion.h"
#include "core/input_init.h"
#include "core/lib_main.h"
#include "core/memory_handle.h"
#include "core/message.h"
#include "core/output_stream.h"
#include "core/window.h"
#include "plat/kernel.h"

std::int32_t g_WindowManagerQuit = 0;
std::int32_t g_CaptureCount = 0;
plat::POINT g_LastCursorPosition{-1, -1};

namespace {

void PostInput(std::uint16_t type, std::uint32_t time, std::uint32_t param,
               std::uint32_t channel = 0) {
    if (g_pMasterInputQueue == nullptr) return;
    CMessage message;
    message.type = type;
    message.time = time;
    message.param = param;
    message.channel = channel;
    g_pMasterInputQueue->Post(message);
}

// The channel of each button message; a double click takes its own channel only in
// windows that ask for it.
struct ButtonChannel {
    plat::UINT message;
    std::uint32_t channel;
    std::uint32_t doubleChannel;
};
constexpr ButtonChannel kButtonChannels[] = {
    {plat::WM_LBUTTONDOWN, kChannelLeft, kChannelLeft},
    {plat::WM_LBUTTONDBLCLK, kChannelLeft, kChannelLeftDouble},
    {plat::WM_LBUTTONUP, kChannelLeft, kChannelLeft},
    {plat::WM_RBUTTONDOWN, kChannelRight, kChannelRight},
    {plat::WM_RBUTTONDBLCLK, kChannelRight, kChannelRightDouble},
    {plat::WM_RBUTTONUP, kChannelRight, kChannelRight},
    {plat::WM_MBUTTONDOWN, kChannelMiddle, kChannelMiddle},
    {plat::WM_MBUTTONDBLCLK, kChannelMiddle, kChannelMiddleDouble},
    {plat::WM_MBUTTONUP, kChannelMiddle, kChannelMiddle},
};

const ButtonChannel& ChannelOf(plat::UINT message) {
    for (const ButtonChannel& b : kButtonChannels) {
        if (b.message == message) return b;
    }
    return kButtonChannels[0];
}

} // namespace

// ---- The window's messages ------------------------------------------------------------------

void CWindow::TellFocusLost() {
    if (g_ActiveWindowHandle == nullptr || g_ActiveWindowHwnd == nullptr) return;
    CMemLock lock(g_ActiveWindowHandle);
    auto* active = static_cast<CWindow*>(AtAddress(lock.get()));
    active->OnFocusLost();
    active->OnFocusLost2();
}

void CWindow::PressButton(plat::UINT message, plat::LPARAM lParam, std::uint32_t time) {
    const ButtonChannel& b = ChannelOf(message);
    const std::uint32_t channel =
        (GetFlags() & kWinDoubleClickChannels) ? b.doubleChannel : b.channel;
    // The client point made a screen point, in 16-bit sums.
    const std::uint32_t param =
        PackPoint(static_cast<std::int16_t>(position.x + plat::LOWORD(lParam)),
                  static_cast<std::int16_t>(position.y + plat::HIWORD(lParam)));
    PostInput(kMsgButtonDown, time, param, channel);
    if (g_CaptureCount == 0) {
        // Capture first: a capture taken from another library window resets the count,
        // which must not undo this press.
        plat::SetCapture(hwnd);
        g_CaptureCount = 1;
    } else {
        ++g_CaptureCount;
    }
}

void CWindow::ReleaseButton(plat::UINT message, plat::LPARAM lParam, std::uint32_t time) {
    const std::uint32_t param =
        PackPoint(static_cast<std::int16_t>(position.x + plat::LOWORD(lParam)),
                  static_cast<std::int16_t>(position.y + plat::HIWORD(lParam)));
    PostInput(kMsgButtonUp, time, param, ChannelOf(message).channel);
    // A release whose press was not seen (the capture was lost meanwhile) counts nothing.
    if (g_CaptureCount > 0 && --g_CaptureCount == 0) plat::ReleaseCapture();
}

plat::LRESULT CWindow::HandleMessage(plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam) {
    const auto time = static_cast<std::uint32_t>(plat::GetMessageTime());
    switch (message) {
    case plat::WM_CREATE: {
        const auto* create = reinterpret_cast<const plat::CREATESTRUCTA*>(lParam);
        if (create != nullptr) {
            plat::SetWindowLongPtrA(hwnd, plat::GWLP_USERDATA,
                                    reinterpret_cast<plat::LONG_PTR>(create->lpCreateParams));
        }
        clientOrigin = position;
        if (!detached) {
            Enter();
            OnCreated();
        }
        return 0;
    }
    case plat::WM_DESTROY: {
        if (detached) {
            plat::HWND gone = hwnd;
            hwnd = nullptr;
            return plat::DefWindowProcA(gone, message, wParam, lParam);
        }
        if (g_ActiveWindowHandle == m_self) {
            g_ActiveWindowHandle = nullptr;
            g_ActiveWindowHwnd = nullptr;
        }
        Close();
        hwnd = nullptr;
        if (g_OpenWindowCount == 0) g_WindowManagerQuit = 1;
        return 0;
    }
    case plat::WM_MOVE:
        if (moved) {
            plat::POINT corner{0, 0};
            plat::ClientToScreen(hwnd, &corner);
            OnMove(
                CPoint(static_cast<std::int16_t>(corner.x), static_cast<std::int16_t>(corner.y)));
        } else {
            moved = 1;
        }
        return 0;
    case plat::WM_SIZE:
        if (detached) return 0;
        // A minimised window keeps its size: the report of an icon is 0 x 0.
        if (wParam != plat::SIZE_MINIMIZED) {
            width = static_cast<std::int16_t>(plat::LOWORD(static_cast<std::uintptr_t>(lParam)));
            height = static_cast<std::int16_t>(plat::HIWORD(static_cast<std::uintptr_t>(lParam)));
        }
        if (wParam == plat::SIZE_RESTORED && GetShowState() != kShowNormal) {
            SetShowState(kShowNormal);
            OnRestored();
        } else if (wParam == plat::SIZE_MINIMIZED && GetShowState() != kShowMinimised) {
            SetShowState(kShowMinimised);
            OnMinimised();
        } else if (wParam == plat::SIZE_MAXIMIZED && GetShowState() != kShowMaximised) {
            SetShowState(kShowMaximised);
            OnMaximised();
        }
        Relayout();
        OnSizeChanged();
        return 0;
    case plat::WM_SETFOCUS:
        TellFocusLost();
        Activate();
        OnActivated();
        return plat::DefWindowProcA(hwnd, message, wParam, lParam);
    case plat::WM_KILLFOCUS:
        TellFocusLost();
        g_ActiveWindowHwnd = nullptr;
        g_ActiveWindowHandle = nullptr;
        return plat::DefWindowProcA(hwnd, message, wParam, lParam);
    case plat::WM_QUIT:
        if (cdebug) *cdebug << "Quitting\n";
        plat::ReleaseCapture();
        return 0;
    case plat::WM_KEYDOWN:
    case plat::WM_KEYUP:
        PostInput(message == plat::WM_KEYDOWN ? kMsgRawKeyDown : kMsgRawKeyUp, time,
                  static_cast<std::uint32_t>(wParam));
        return 0;
    case plat::WM_COMMAND: {
        const std::uint32_t command = CommandOf(wParam);
        if (command == 0) return plat::DefWindowProcA(hwnd, message, wParam, lParam);
        PostInput(kMsgMenuCommand, plat::timeGetTime(), command);
        return 0;
    }
    case plat::WM_LBUTTONDOWN:
    case plat::WM_RBUTTONDOWN:
    case plat::WM_MBUTTONDOWN:
    case plat::WM_LBUTTONDBLCLK:
    case plat::WM_RBUTTONDBLCLK:
    case plat::WM_MBUTTONDBLCLK:
        PressButton(message, lParam, time);
        return 0;
    case plat::WM_LBUTTONUP:
    case plat::WM_RBUTTONUP:
    case plat::WM_MBUTTONUP:
        ReleaseButton(message, lParam, time);
        return 0;
    case plat::WM_CAPTURECHANGED:
        // The capture went elsewhere (activation lost, another window took it): the buttons
        // held so far no longer keep it, so the next press captures again.
        g_CaptureCount = 0;
        return plat::DefWindowProcA(hwnd, message, wParam, lParam);
    default:
        return plat::DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

// ---- The window procedure, the pointer poll and the pump ------------------------------------

plat::LRESULT BaseWindowProc(plat::HWND window, plat::UINT message, plat::WPARAM wParam,
                             plat::LPARAM lParam) {
    auto* handle = reinterpret_cast<CMEM*>(plat::GetWindowLongPtrA(window, plat::GWLP_USERDATA));
    if (handle == nullptr && message == plat::WM_CREATE && lParam != 0) {
        // The object comes with its creation: its memory handle is the creation parameter.
        handle = static_cast<CMEM*>(
            reinterpret_cast<const plat::CREATESTRUCTA*>(lParam)->lpCreateParams);
        if (handle) static_cast<CWindow*>(CBaseWindow::FromHandle(handle))->hwnd = window;
    }
    if (handle == nullptr) return plat::DefWindowProcA(window, message, wParam, lParam);
    CMemLock lock(handle);
    auto* object = static_cast<CWindow*>(CBaseWindow::AtAddress(lock.get()));
    return object->HandleMessage(message, wParam, lParam);
}

void PollMousePosition() {
    plat::POINT cursor;
    if (!plat::GetCursorPos(&cursor)) return;
    if (cursor.x == g_LastCursorPosition.x && cursor.y == g_LastCursorPosition.y) return;
    g_LastCursorPosition = cursor;
    PostInput(kMsgPointerMove, plat::timeGetTime(),
              PackPoint(static_cast<std::int16_t>(cursor.x), static_cast<std::int16_t>(cursor.y)));
}

int RegisterBaseWindowClasses(std::uint32_t icon) {
    plat::WNDCLASSA record;
    record.style = plat::CS_VREDRAW | plat::CS_HREDRAW | plat::CS_DBLCLKS;
    record.lpfnWndProc = BaseWindowProc;
    record.cbClsExtra = 0;
    record.cbWndExtra = 4;
    record.hInstance = g_hInstance;
    if (icon != 0) {
        record.hIcon =
            plat::LoadIconA(g_hInstance, plat::MAKEINTRESOURCEA(static_cast<plat::WORD>(icon)));
    }
    if (record.hIcon == nullptr) record.hIcon = plat::LoadIconA(nullptr, plat::IDI_APPLICATION);
    // The background brush stays the system's default until the display layer offers
    // stock objects.
    record.lpszClassName = kBaseWindowClass;
    plat::RegisterClassA(&record);

    const plat::HCURSOR arrow = plat::LoadCursorA(nullptr, plat::IDC_ARROW);
    record.hCursor = arrow;
    record.lpszClassName = kBaseWindowClassWithCursor;
    const plat::ATOM withCursor = plat::RegisterClassA(&record);
    plat::SetCursor(arrow);
    plat::ShowCursor(1);
    if (withCursor == 0) ShowFatalError("Unable to register base window class");
    return 1;
}

// ---- The subsystem --------------------------------------------------------------------------

int CWindowManagerInit::_Initialise(COutputStream&, COptionStore& options) {
    std::uint32_t icon = 0;
    const std::int32_t given = g_LibIconSetting.Get(icon);
    if (!given || g_LibMemorySettings.optionsAllowed) {
        // Only a record that reads exactly "icon" counts, and nothing stores a pointer in
        // one: the option gives the default icon.
        void* pointer = nullptr;
        if (options.GetPointer("icon", pointer)) {
            icon = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pointer));
        }
    }
    g_WindowManagerQuit = 0;
    g_CaptureCount = 0;
    g_LastCursorPosition = {-1, -1};
    registered = RegisterBaseWindowClasses(icon);
    return registered;
}

int CWindowManagerInit::_Quit(COutputStream&) {
    // Only the cursor class goes: it was the last name in the shared class record.
    if (registered) plat::UnregisterClassA(kBaseWindowClassWithCursor, g_hInstance);
    registered = 0;
    return 1;
}

int CWindowManagerInit::_Poll() {
    PollMousePosition();
    plat::MSG message;
    while (plat::PeekMessageA(&message, nullptr, 0, 0, plat::PM_NOREMOVE)) {
        plat::GetMessageA(&message, nullptr, 0, 0);
        plat::TranslateMessage(&message);
        plat::DispatchMessageA(&message);
    }
    // Reported once, also when the window was closed outside the pump (by a handler of the
    // input queue, which is dispatched earlier in the same POLL).
    const std::int32_t quit = g_WindowManagerQuit;
    g_WindowManagerQuit = 0;
    return quit ? 1 : 0;
}

void CWindowManagerInit::_Help(COutputStream& stream) {
    stream << "\nWindow Manager Options\n";
    stream << "\t/icon=x\t\t: specifies icon for windows where x the icon no.\n";
}

namespace {

CWindowManagerInit g_windowManagerInit;

} // namespace
