// Internal state of the window system: classes, windows, thread queues, input and menus.
//
// One mutex guards all of it. A function whose name ends in "Locked" expects the caller to
// hold it; every other function takes it itself. Window procedures are always called with
// the mutex released, since they call back into the system (from any thread).
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "plat/dialog.h"
#include "plat/menu.h"
#include "plat/window.h"

namespace plat::detail {

using Lock = std::unique_lock<std::mutex>;

struct Framebuffer; // the picture of a client area (gdi_state.h)
struct DialogPart;  // what a dialog window holds beside the window (dialog_state.h)
struct ControlPart; // what a dialog control holds beside the window (dialog_state.h)

struct WindowClass {
    WNDCLASSA record; // lpszClassName points into `name`
    std::string name;
    ATOM atom = 0;
    int windows = 0; // windows of the class that exist
};

// A window's own scroll bar; it shows while its range is not empty.
struct ScrollBar {
    int minimum = 0;
    int maximum = 0;
    int position = 0;
};

struct Window {
    HWND handle = nullptr;
    std::shared_ptr<WindowClass> windowClass;
    DWORD thread = 0; // the thread that created it and takes its messages
    WNDPROC proc = nullptr;
    DWORD style = 0; // WS_VISIBLE, WS_MINIMIZE and WS_MAXIMIZE follow the show state
    DWORD exStyle = 0;
    std::string title;
    HWND parent = nullptr; // of a WS_CHILD window
    HWND owner = nullptr;  // of a top-level window
    HINSTANCE instance = nullptr;
    LONG_PTR id = 0;
    LONG_PTR userData = 0;
    std::vector<LONG_PTR> slots; // one per 4 bytes of the class's per-window data
    RECT rect;                   // outer rectangle: screen, or the parent's client coordinates
    RECT restoreRect;            // the normal rectangle while maximised
    bool maximisedBeforeMinimise = false;
    HMENU menu = nullptr;
    std::vector<HWND> children; // front to back
    bool hasUpdate = false;
    RECT update; // client coordinates: the bounding box of what is still to paint
    bool destroying = false;
    std::shared_ptr<Framebuffer> framebuffer; // made when first drawn on or read
    ScrollBar scrollBars[2];                  // SB_HORZ, SB_VERT (scroll_bars.cpp)
    std::shared_ptr<DialogPart> dialog;       // of a dialog window
    std::shared_ptr<ControlPart> control;     // of a dialog's control
};

// A message sent to a window of another thread, waiting for that thread to take it.
struct SentCall {
    HWND window = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD sender = 0;
    LRESULT result = 0;
    bool done = false;
};

struct ThreadQueue {
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentCall>> sent;
    bool quit = false;
    int quitCode = 0;
    DWORD lastTime = 0;
    POINT lastPos;
    std::condition_variable wake;
};

// Input waits in one system-wide queue, in the order it happened, until a thread takes its
// next message; only then is it routed (to the focus, the capture or the window under the
// cursor as they are at that moment) and turned into a message, as the user would see it.
enum class InputKind { Key, Move, Button, MenuCommand, Activate, Deactivate, Close };
struct InputEvent {
    InputKind kind = InputKind::Key;
    DWORD time = 0;
    POINT pos;             // the cursor position when it happened
    UINT message = 0;      // key: WM_KEYDOWN ... as made at the time
    WPARAM wParam = 0;     // key: virtual key; mouse: MK_ flags
    LPARAM lParam = 0;     // key: the key data
    int button = 0;        // 0 left, 1 right, 2 middle
    bool down = false;     // button pressed (else released)
    HWND window = nullptr; // menu command, activation and close
    UINT id = 0;           // menu command id
};

struct MenuItem {
    std::string text;
    UINT id = 0;
    UINT state = 0; // MF_GRAYED, MF_DISABLED, MF_CHECKED
    bool separator = false;
    HMENU popup = nullptr;
};
struct Menu {
    std::vector<MenuItem> items;
};

struct ClickRecord {
    HWND window = nullptr;
    int button = -1;
    DWORD time = 0;
    POINT pos;
};

constexpr int kDefaultScreenWidth = 1024;
constexpr int kDefaultScreenHeight = 768;
constexpr DWORD kDoubleClickTime = 500; // milliseconds between the two presses at most
constexpr int kDoubleClickArea = 4;     // the second press lies within this square around the first

struct WindowSystem {
    std::mutex mutex;

    std::map<std::string, std::shared_ptr<WindowClass>> classes; // by lower-case name
    ATOM nextAtom = 0xC000;

    std::map<std::uintptr_t, std::unique_ptr<Window>> windows; // in creation order
    std::uintptr_t nextWindow = 0;
    std::vector<HWND> topLevel; // front to back

    std::map<DWORD, std::unique_ptr<ThreadQueue>> queues;
    std::deque<InputEvent> input;
    bool draining = false; // a thread is routing an input event

    HWND active = nullptr;
    HWND focus = nullptr;
    HWND capture = nullptr;
    HWND lastActive = nullptr;
    bool programActive = false;
    // A program may bring itself to the front until the user switches to another program;
    // then only the user brings it back.
    bool mayTakeForeground = true;
    // A window that another program brought to the front: the host raises it on the real
    // display at its next pump.
    HWND raiseOnHost = nullptr;

    POINT cursor;
    int cursorCount = 0;
    HCURSOR cursorShape = nullptr;
    int screenWidth = kDefaultScreenWidth;
    int screenHeight = kDefaultScreenHeight;
    bool cursorClipped = false; // ClipCursor keeps the cursor inside cursorClip
    RECT cursorClip;
    std::array<bool, 256> keys{};
    UINT buttons = 0; // MK_LBUTTON, MK_RBUTTON, MK_MBUTTON
    ClickRecord lastClick;

    std::map<std::uintptr_t, std::unique_ptr<Menu>> menus;
    std::uintptr_t nextMenu = 0;
    std::map<WORD, std::vector<MenuTemplateItem>> menuResources;
    std::set<WORD> icons;
    std::map<std::string, DialogTemplate> dialogResources; // by "#id" or upper-case name
    std::map<WORD, DialogBitmap> bitmapResources;
};

// Lives for the whole process (never destroyed, so that threads ending late still find it).
WindowSystem& Sys();

// Empties the system: no windows (no messages are sent), classes, menus, resources or input.
void ResetWindowSystem();

// ---- Lookups (lock held) --------------------------------------------------------------------

// The class named by text (without case) or by its atom.
std::shared_ptr<WindowClass> FindClassLocked(LPCSTR name);
// Copies text into a caller's buffer, cut to it and terminated; answers the length copied.
int CopyText(const std::string& text, char* buffer, int bufferSize);

Window* FindWindowLocked(HWND window);
// Window handles are never reused until a reset.
HWND NewWindowHandleLocked();
bool IsDescendantLocked(HWND ancestor, HWND window);
HWND TopLevelOfLocked(HWND window);
bool IsShownLocked(HWND window); // visible with all its parents
std::string LowerCase(const char* text);
bool SameText(const char* a, const std::string& b); // without case

// The queue of a thread, made on first use.
ThreadQueue& QueueLocked(DWORD thread);
// The calling thread's queue; its windows and queue go when the thread ends.
ThreadQueue& OwnQueueLocked();
void WakeLocked(DWORD thread);
void WakeAllLocked();
void PostLocked(DWORD thread, const MSG& msg);

// Removes a window and its children without any message.
void EraseWindowLocked(HWND window);

// ---- Geometry (lock held) -------------------------------------------------------------------

// How far the frame, caption and menu bar reach into the window rectangle on each side.
RECT FrameInsets(DWORD style, bool menu);
bool HasMenuBarLocked(const Window& window);
// The client rectangle in the coordinates of the window rectangle.
RECT ClientAreaLocked(const Window& window);
// Where the window's own coordinate space starts on the screen (0, 0 for a top-level window).
POINT SpaceOriginLocked(const Window& window);
POINT ClientOriginOnScreenLocked(const Window& window);
RECT ScreenRectLocked(const Window& window);
RECT ClientScreenRectLocked(const Window& window);
HWND WindowFromPointLocked(POINT point);
bool PointIn(const RECT& rect, POINT point);

// ---- Activation, focus and capture ----------------------------------------------------------

enum class Initiator { Program, User };
// Makes a top-level window the active one (see SetActiveWindow). A program's own call does
// nothing while the user has switched to another program.
void ActivateTopLevel(HWND window, UINT how, Initiator initiator);
// The program loses activation to another program.
void DeactivateProgram(Initiator initiator);
// When the window is the active one, activation passes to the front-most other shown window
// of the program, or the program loses activation when there is none.
void PassActivationFrom(HWND window);
HWND ChangeFocus(HWND window);

// ---- Sizes and show state -------------------------------------------------------------------

// Changes the outer rectangle and sends WM_MOVE and WM_SIZE as needed.
void Reposition(HWND window, const RECT& rect, bool redraw);
// Sends WM_MOVE and WM_SIZE when the client area moved or changed size since `before` (in
// the coordinates of the window rectangle); a new size is painted again when `redraw`.
void ReportClientChange(HWND window, const RECT& before, bool redraw);

// ---- Input ----------------------------------------------------------------------------------

// Routes one input event and posts the message it makes (lock not held).
void RouteInput(const InputEvent& event);

// ---- Menus (lock held) ----------------------------------------------------------------------

Menu* FindMenuLocked(HMENU menu);
MenuItem* FindMenuItemLocked(HMENU menu, UINT item, UINT flags);
void EraseMenuLocked(HMENU menu);

} // namespace plat::detail
