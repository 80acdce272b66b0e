// Windows, window classes, message queues, focus, capture, the cursor and the frame metrics.
#pragma once

#include <cstdint>

#include "plat/types.h"

namespace plat {

// Message parameters and results are pointer-sized, so that a pointer or a memory handle
// travels in them unchanged.
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using LONG_PTR = std::intptr_t;
using ATOM = WORD;
using LPCSTR = const char*;

struct HMENU__;
using HMENU = HMENU__*;
struct HICON__;
using HICON = HICON__*;
struct HCURSOR__;
using HCURSOR = HCURSOR__*;
struct HBRUSH__;
using HBRUSH = HBRUSH__*;

using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

struct POINT {
    LONG x = 0;
    LONG y = 0;
};
// Right and bottom are outside the rectangle.
struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};

constexpr WORD LOWORD(std::uintptr_t value) {
    return static_cast<WORD>(value & 0xFFFF);
}
constexpr WORD HIWORD(std::uintptr_t value) {
    return static_cast<WORD>((value >> 16) & 0xFFFF);
}
// Two 16-bit halves in one parameter, as one unsigned 32-bit word.
constexpr LPARAM MAKELPARAM(int low, int high) {
    return static_cast<LPARAM>(static_cast<std::uint32_t>(static_cast<WORD>(low)) |
                               (static_cast<std::uint32_t>(static_cast<WORD>(high)) << 16));
}
constexpr WPARAM MAKEWPARAM(int low, int high) {
    return static_cast<WPARAM>(static_cast<WORD>(low)) |
           (static_cast<WPARAM>(static_cast<WORD>(high)) << 16);
}
// A resource named by a number instead of a text.
inline LPCSTR MAKEINTRESOURCEA(WORD id) {
    return reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(id));
}
inline bool IS_INTRESOURCE(LPCSTR name) {
    return (reinterpret_cast<std::uintptr_t>(name) >> 16) == 0;
}

// ---- Messages -------------------------------------------------------------------------------

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_DISPLAYCHANGE = 0x007E;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_CAPTURECHANGED = 0x0215;
constexpr UINT WM_PALETTECHANGED = 0x0311;
constexpr UINT WM_USER = 0x0400;

// WM_ACTIVATE: the low word of wParam; the high word is 1 while the window is minimised.
constexpr UINT WA_INACTIVE = 0;
constexpr UINT WA_ACTIVE = 1;
constexpr UINT WA_CLICKACTIVE = 2;

// WM_SIZE: wParam.
constexpr UINT SIZE_RESTORED = 0;
constexpr UINT SIZE_MINIMIZED = 1;
constexpr UINT SIZE_MAXIMIZED = 2;

// WM_SYSCOMMAND: wParam (its low four bits are the system's own).
constexpr UINT SC_MINIMIZE = 0xF020;
constexpr UINT SC_MAXIMIZE = 0xF030;
constexpr UINT SC_CLOSE = 0xF060;
constexpr UINT SC_RESTORE = 0xF120;

// Mouse messages: wParam, the buttons and keys held.
constexpr UINT MK_LBUTTON = 0x01;
constexpr UINT MK_RBUTTON = 0x02;
constexpr UINT MK_SHIFT = 0x04;
constexpr UINT MK_CONTROL = 0x08;
constexpr UINT MK_MBUTTON = 0x10;

// ---- Window classes -------------------------------------------------------------------------

constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008; // a second click soon after the first is a double click

struct WNDCLASSA {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    // Bytes of per-window data, counted as a 32-bit program counts them: every 4 bytes are one
    // slot at offsets 0, 4, 8 ..., and each slot holds a pointer-sized value.
    int cbWndExtra = 0;
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    HBRUSH hbrBackground = nullptr;
    LPCSTR lpszMenuName = nullptr;
    LPCSTR lpszClassName = nullptr;
};

// Class names compare without case. Registering a name twice fails.
ATOM RegisterClassA(const WNDCLASSA* windowClass);
// Fails while a window of the class exists.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
// The class's record as registered; false when there is no such class.
BOOL GetClassInfoA(HINSTANCE instance, LPCSTR className, WNDCLASSA* windowClass);
// Copies the window's class name (cut to the buffer, always terminated); answers its length.
int GetClassNameA(HWND window, char* buffer, int bufferSize);

// ---- Icons and the cursor -------------------------------------------------------------------

inline const LPCSTR IDI_APPLICATION = MAKEINTRESOURCEA(32512);
inline const LPCSTR IDC_ARROW = MAKEINTRESOURCEA(32512);

// Declares an icon resource of the running program, so that LoadIconA finds it.
void RegisterIconResource(WORD iconId);
// With a null instance the system's own icons and cursors; else the program's (by number).
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
// Answers the cursor shape that was set before.
HCURSOR SetCursor(HCURSOR cursor);
// Raises or lowers the display count and answers it; the cursor shows while it is 0 or more.
int ShowCursor(BOOL show);
BOOL GetCursorPos(POINT* point);
// Moves the cursor (kept on the screen); the windows see it as a mouse move.
BOOL SetCursorPos(int x, int y);

// ---- Windows --------------------------------------------------------------------------------

constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_CAPTION = WS_BORDER | WS_DLGFRAME;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

// As x or width of CreateWindowExA: let the system choose.
constexpr int CW_USEDEFAULT = INT32_MIN;

// What WM_NCCREATE and WM_CREATE carry in lParam.
struct CREATESTRUCTA {
    void* lpCreateParams = nullptr; // the last argument of CreateWindowExA
    HINSTANCE hInstance = nullptr;
    HMENU hMenu = nullptr;
    HWND hwndParent = nullptr;
    int cy = 0;
    int cx = 0;
    int y = 0;
    int x = 0;
    LONG style = 0;
    LPCSTR lpszName = nullptr;
    LPCSTR lpszClass = nullptr;
    DWORD dwExStyle = 0;
};

// Creates a window of a registered class. x, y, width and height are the outer rectangle, in
// screen coordinates, or in the parent's client coordinates for a WS_CHILD window; with
// CW_USEDEFAULT a top-level window goes to 32, 32 and takes three quarters of the screen. A
// non-child window's parent becomes its owner. For a child window `menu` is its id. Sends
// WM_NCCREATE, WM_CREATE, WM_SIZE and WM_MOVE before it returns; a WS_VISIBLE window is then shown
// (SW_SHOW). Null when the class is unknown, the child has no parent, or WM_NCCREATE answers 0 or
// WM_CREATE answers -1.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     void* param);
// Sends WM_DESTROY to the window and then to each child (each child's own children before it
// gets WM_NCDESTROY), then WM_NCDESTROY to the window; owned windows go first. Only the
// thread that created the window may destroy it.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
// The parent of a child window, the owner of a top-level window.
HWND GetParent(HWND window);
BOOL IsChild(HWND parent, HWND window);

constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDLAST = 1;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;
// Top-level windows are ordered front to back; so are the children of each window.
HWND GetTopWindow(HWND window); // null: the front-most top-level window
// The desktop: GetWindowRect and GetClientRect answer the screen (0, 0, SM_CXSCREEN,
// SM_CYSCREEN); it is no window of the program's and takes no other call.
HWND GetDesktopWindow();
HWND GetWindow(HWND window, UINT relation);
// The front-most top-level window with that class and title (without case); a null argument
// matches any.
HWND FindWindowA(LPCSTR className, LPCSTR windowName);
int GetWindowTextA(HWND window, char* buffer, int bufferSize);

// Per-window values. Non-negative indices are the class's per-window slots (see WNDCLASSA).
constexpr int GWLP_WNDPROC = -4;
constexpr int GWLP_HINSTANCE = -6;
constexpr int GWLP_HWNDPARENT = -8;
constexpr int GWLP_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWLP_USERDATA = -21;
LONG_PTR GetWindowLongPtrA(HWND window, int index);
// Answers the value before; 0 with ERROR_INVALID_INDEX when the index is not valid.
LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value);

BOOL GetWindowRect(HWND window, RECT* rect); // screen coordinates
BOOL GetClientRect(HWND window, RECT* rect); // 0, 0, width, height
BOOL ClientToScreen(HWND window, POINT* point);
BOOL ScreenToClient(HWND window, POINT* point);

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
inline const HWND HWND_TOP = nullptr;
inline const HWND HWND_BOTTOM = reinterpret_cast<HWND>(static_cast<std::intptr_t>(1));
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-2));
// Moving sends WM_MOVE (the client area's new top-left), resizing WM_SIZE (its new size).
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;
// Answers whether the window was visible before. Minimising, maximising and restoring send
// WM_SIZE with SIZE_MINIMIZED, SIZE_MAXIMIZED or SIZE_RESTORED.
BOOL ShowWindow(HWND window, int command);
BOOL IsWindowVisible(HWND window); // the window and all its parents are shown
BOOL IsIconic(HWND window);        // minimised
BOOL IsZoomed(HWND window);        // maximised

// The part of a window's client area still to paint. A null window stands for all windows,
// a null rectangle for the whole client area. GetMessageA answers WM_PAINT for a shown
// window with something to paint once its queue has nothing else.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND window, const RECT* rect);
BOOL GetUpdateRect(HWND window, RECT* rect, BOOL erase);
// Sends WM_PAINT at once when the window has something to paint.
BOOL UpdateWindow(HWND window);

// The default handling: WM_CLOSE destroys the window; WM_SYSCOMMAND closes, minimises,
// maximises or restores it; Alt+F4 asks to close; WM_ACTIVATE gives the window the focus;
// WM_PAINT validates; WM_NCCREATE answers 1; everything else answers 0.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Frame metrics --------------------------------------------------------------------------

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;
constexpr int SM_CYMENU = 15;
constexpr int SM_MOUSEPRESENT = 19;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
// Fixed sizes of the frame parts, so that window and client rectangles are exact; the screen
// size is the desktop's (1024 x 768 unless the host or a test sets another).
int GetSystemMetrics(int index);
// Grows a client rectangle into the window rectangle of that style: the frame (sizing frame
// for WS_THICKFRAME, dialog frame for WS_DLGFRAME, else a thin border for WS_BORDER), the
// caption for WS_CAPTION and one menu bar row. Scroll bars are not counted (a window's
// scroll bars take their width from its client area); no extended style changes the frame.
BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu);
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);

// ---- Focus, activation and capture ----------------------------------------------------------

// Activating a top-level window sends WM_ACTIVATE (WA_INACTIVE) to the window that was
// active, WM_ACTIVATEAPP (1) to every top-level window when the program was not active, and
// WM_ACTIVATE (WA_ACTIVE) to the window. Focus changes send WM_KILLFOCUS to the window that
// loses it (wParam: the new one) and WM_SETFOCUS to the window that gets it (wParam: the
// old one). Giving the focus to a window activates its top-level window first.
HWND SetFocus(HWND window);
HWND GetFocus();
HWND SetActiveWindow(HWND window);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND window);
HWND GetForegroundWindow();
// Mouse input goes to the capturing window wherever the cursor is. A window that loses the
// capture (to ReleaseCapture, another window's SetCapture, its destruction or the program
// losing activation) gets WM_CAPTURECHANGED, lParam the new capturing window or null.
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();

// ---- Message queues -------------------------------------------------------------------------

// Each thread has its own queue; a window's messages go to the queue of the thread that
// created it.
struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0; // GetTickCount when the message was posted or the input happened
    POINT pt;       // the cursor position then
};

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

// A null window posts a message to the calling thread itself.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window procedure and answers its result. For a window of another thread the
// caller waits until that thread takes the message in GetMessageA or PeekMessageA.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// First the messages sent from other threads are handled, then posted messages and input
// come in order, then WM_QUIT, then WM_PAINT. A null window filter takes every message of
// the thread; a range of 0, 0 takes every message.
BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlag);
// Waits for a message; answers 0 for WM_QUIT, else 1.
BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax);
// The wake mask of MsgWaitForMultipleObjects that asks for messages and input (the only one
// told apart from 0, which asks for none).
constexpr DWORD QS_ALLINPUT = 0x04FF;
// Waits until one of the objects (64 at most) is signalled (WAIT_OBJECT_0 + its index, as with
// WaitForMultipleObjects), until the calling thread has a message, input or a letter from
// another program to take when the wake mask asks for them (WAIT_OBJECT_0 + count), or until
// the time-out has passed (WAIT_TIMEOUT). What waits already counts: a thread calls it after
// taking its messages. On the main thread under a host that shows windows, the host goes on
// and the user's input ends the wait. Under a test's virtual clock a wait with a time-out does
// not wait: it answers what is there now, or WAIT_TIMEOUT after giving other threads a turn.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll,
                                DWORD milliseconds, DWORD wakeMask);
// Answers 1 for key messages; no character messages are made.
BOOL TranslateMessage(const MSG* msg);
// Calls the procedure of the message's window; 0 for a thread message or a gone window.
LRESULT DispatchMessageA(const MSG* msg);
// The calling thread's queue answers WM_QUIT (wParam = code) once it has nothing posted.
void PostQuitMessage(int exitCode);
// The time and cursor position of the last message the thread took from its queue.
LONG GetMessageTime();
DWORD GetMessagePos(); // x in the low, y in the high 16 bits

// ---- Errors that the calls above leave in GetLastError --------------------------------------
// (DestroyWindow from a thread that does not own the window leaves 5, access denied.)

constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_INVALID_MENU_HANDLE = 1401;
constexpr DWORD ERROR_TLW_WITH_WSCHILD = 1406;
constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr DWORD ERROR_CLASS_DOES_NOT_EXIST = 1411;
constexpr DWORD ERROR_CLASS_HAS_WINDOWS = 1412;
constexpr DWORD ERROR_INVALID_INDEX = 1413;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

} // namespace plat
