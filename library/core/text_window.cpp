// The text window: its making and ending, the writers' side that copies and posts text, and
// the window procedure with painting, scrolling, mouse selection and the clipboard copy.
//
// Writers run on any thread (the main thread, the file thread) and only copy and post; the
// window's own thread owns the window and does all the rest. Both take the window's lock. The
// fan-out's sink list lock is taken before the window's lock (a writer holds it while it
// writes), never after it, so the window leaves the list before it takes its own lock.
#include "core/text_window.h"

#include <algorithm>
#include <cstring>

#include "core/assertion.h"
#include "core/lib_main.h"
#include "plat/clipboard.h"
#include "plat/kernel.h"
#include "plat/keys.h"
#include "plat/scroll.h"
#include "plat/user.h"

// Shows text from other threads in a scrolling window. Write copies the text and posts it; the
// window procedure passes the message to AddText, which stores it in the line buffer, invalidates
// the changed rows and frees the copy, and OnPaint later draws from the buffer. Scrolling,
// painting and selection share the top line, the line count and the selected range, all counted in
// buffer lines. The constructor attaches the window to the fan-out as its last step, and
// WM_DESTROY deletes the object, whose destructor detaches it first.
std::atomic<CTextWindow*> g_pDebugWindow{nullptr};

namespace {

// The window's extra bytes: one slot that holds the object.
constexpr int kObjectSlot = 0;
constexpr int kExtraBytes = 4;
constexpr plat::DWORD kWindowStyle = plat::WS_OVERLAPPEDWINDOW;
constexpr plat::COLORREF kWhite = plat::RGB(255, 255, 255);
constexpr plat::COLORREF kBlack = plat::RGB(0, 0, 0);

// The font: "Courier", 8 pixels high and 6 wide, thin, fixed pitch.
constexpr int kFontHeight = 8;
constexpr int kFontWidth = 6;
constexpr int kFontWeight = 100;
constexpr plat::DWORD kFontPitchAndFamily = 0x30;

void* SystemAlloc(std::size_t bytes) {
    return plat::HeapAlloc(plat::GetProcessHeap(), 0, bytes);
}

void SystemFree(void* memory) {
    if (memory) plat::HeapFree(plat::GetProcessHeap(), 0, memory);
}

// The thread's accelerator table, made by the first text window that gets the focus there
// and given back when the thread ends.
struct ThreadAccelerators {
    // Kept per thread, so several windows on one thread share a single table.
    plat::HACCEL table = nullptr;
    ~ThreadAccelerators() {
        if (table) plat::DestroyAcceleratorTable(table);
    }
};
thread_local ThreadAccelerators t_accelerators;

// Null until WM_CREATE has stored the object and again once the destructor has cleared the slot;
// WindowProc relies on both.
CTextWindow* ObjectOf(plat::HWND window) {
    return reinterpret_cast<CTextWindow*>(plat::GetWindowLongPtrA(window, kObjectSlot));
}

// A client coordinate from a mouse message: signed, since a captured mouse may lie above.
int ClientY(plat::LPARAM lParam) {
    // A high word of 0xFFFB would read as 65531 unsigned; the cast gives -5, which the mouse
    // handlers reject.
    return static_cast<std::int16_t>(plat::HIWORD(static_cast<std::uintptr_t>(lParam)));
}

} // namespace

// Must be called on the window's own thread, and answers null until a text window there has had
// the focus.
plat::HACCEL TextWindowAccelerators() {
    return t_accelerators.table;
}

// ---- Making and ending ----------------------------------------------------------------------

CTextWindow::CTextWindow(const char* title, std::int32_t lineCapacity) {
    m_lines.reset(TextLineBuffer::Create(lineCapacity));
    if (!m_lines) ShowFatalError("Unable to allocate TextLineBuffer");
    // The class has to exist before CreateWindowExA can name it.
    RegisterClass();

    m_selecting = 0;
    m_follow = 1;
    const int width = plat::GetSystemMetrics(plat::SM_CXSCREEN) / 2;
    const int height = plat::GetSystemMetrics(plat::SM_CYSCREEN) / 2;
    // The object travels as the creation parameter, so WM_CREATE can store it in the window before
    // this call returns.
    m_window = plat::CreateWindowExA(0, kTextWindowClass, title, kWindowStyle, plat::CW_USEDEFAULT,
                                     plat::CW_USEDEFAULT, width, height, nullptr, nullptr,
                                     g_hInstance, this);
    if (!m_window) ShowFatalError("Unable to create text window");

    m_font = plat::CreateFontA(kFontHeight, kFontWidth, 0, 0, kFontWeight, 0, 0, 0,
                               plat::ANSI_CHARSET, 0, 0, 0, kFontPitchAndFamily, "Courier");
    if (!m_font) ShowFatalError("Unable to create font");
    plat::HDC dc = plat::GetDC(m_window);
    plat::HGDIOBJ previous = plat::SelectObject(dc, m_font);
    plat::TEXTMETRICA metrics;
    plat::GetTextMetricsA(dc, &metrics);
    // The old font goes back before the device context is released, so that m_font is not left
    // selected in it.
    plat::SelectObject(dc, previous);
    plat::ReleaseDC(m_window, dc);
    // At least 1, because the height is a divisor in measuring, painting and hit testing.
    m_lineHeight = std::max<std::int32_t>(1, metrics.tmHeight + metrics.tmExternalLeading);

    MeasureClient();
    m_lineCount = m_lines->Count();
    m_selectionStart = m_selectionEnd = -1;
    m_topLine = 0;
    plat::SetScrollPos(m_window, plat::SB_VERT, 0, 1);
    // Messages that came during creation got the default handling, since the line height and the
    // counts were not set yet. The flag goes up before ShowWindow so that the sizing and painting
    // it causes reach the handlers.
    m_ready = true;
    plat::ShowWindow(m_window, plat::SW_SHOW);
    plat::UpdateWindow(m_window);

    Attach();
}

// The class is looked up rather than remembered: it is registered once, by the first text
// window, and stays for the rest of the program.
void CTextWindow::RegisterClass() {
    plat::WNDCLASSA record;
    // The procedure is compared too, so that a class of the same name with another procedure is
    // not taken for this one.
    if (plat::GetClassInfoA(g_hInstance, kTextWindowClass, &record) &&
        record.lpfnWndProc == &CTextWindow::WindowProc) {
        return;
    }
    // Cleared because the lookup may have filled it with another class's values.
    record = {};
    record.style = plat::CS_HREDRAW | plat::CS_VREDRAW;
    record.lpfnWndProc = &CTextWindow::WindowProc;
    record.cbWndExtra = kExtraBytes;
    record.hInstance = g_hInstance;
    record.hIcon = plat::LoadIconA(nullptr, plat::IDI_APPLICATION);
    record.hCursor = plat::LoadCursorA(nullptr, plat::IDC_ARROW);
    record.hbrBackground = static_cast<plat::HBRUSH>(plat::GetStockObject(plat::WHITE_BRUSH));
    record.lpszClassName = kTextWindowClass;
    if (!plat::RegisterClassA(&record)) ShowFatalError("Unable to register text window class");
}

CTextWindow::~CTextWindow() {
    // Out of the fan-out first: once this returns no writer is inside Write.
    Detach();
    // Messages that still come find no object and get the default handling.
    plat::SetWindowLongPtrA(m_window, kObjectSlot, 0);
    {
        // Under the lock, so a direct call of Write either finishes before this or sees m_alive
        // cleared and answers 0.
        CLockGuard guard(m_lock);
        if (m_selecting) plat::ReleaseCapture();
        m_alive = false;
    }
    // Texts posted before the window left the fan-out would go with the window unread.
    plat::MSG msg;
    // The message filter takes out only added texts; each one's wParam is a copy made by Write
    // that nobody else would free.
    while (plat::PeekMessageA(&msg, m_window, kAddTextMessage, kAddTextMessage, plat::PM_REMOVE))
        SystemFree(reinterpret_cast<void*>(msg.wParam));
    m_lines.reset();
    if (m_font) plat::DeleteObject(m_font);
}

// ---- The writers' side ----------------------------------------------------------------------

int CTextWindow::Write(const char* text, plat::COLORREF colour) {
    // Answers 0 only when the window is ending; a text that could not be posted is dropped and
    // still answers 1. Posting rather than sending matters: the writer holds the lock here, and
    // the window's thread needs the same lock to add the text.
    CLockGuard guard(m_lock);
    if (!m_alive) return 0;
    const std::size_t bytes = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(SystemAlloc(bytes));
    if (!copy) ShowFatalError("Unable to allocate memory for string copy");
    std::memcpy(copy, text, bytes);
    // A successful post hands the copy over to the message, and AddText frees it. Otherwise it
    // still belongs to this function.
    if (!m_window ||
        !plat::PostMessageA(m_window, kAddTextMessage, reinterpret_cast<plat::WPARAM>(copy),
                            static_cast<plat::LPARAM>(colour))) {
        SystemFree(copy);
    }
    return 1;
}

// ---- The window's side ----------------------------------------------------------------------

void CTextWindow::AddText(char* text, plat::COLORREF colour) {
    CLockGuard guard(m_lock);
    const std::int32_t oldCount = m_lineCount;
    // The line the text starts on changes too when it already held text.
    const std::int32_t firstChanged = std::min(m_lines->Current(), oldCount);
    m_lines->Append(text, colour);
    m_lineCount = m_lines->Count();

    // An unchanged count means that text joined the last line or that a full buffer dropped its
    // oldest line and moved the rest up, so the whole window is redrawn.
    const plat::BOOL invalidated = m_lineCount == oldCount
                                       ? plat::InvalidateRect(m_window, nullptr, 0)
                                       : InvalidateLines(firstChanged, m_lineCount);
    if (!invalidated) {
        plat::MessageBoxA(nullptr, "RedrawLines : InvalidateRect==FALSE", "INFO", plat::MB_OK);
    }
    // Scroll positions are line indices, in the same range that ScrollTo clamps to.
    plat::SetScrollRange(m_window, plat::SB_VERT, 0, std::max(0, m_lineCount - 1), 1);

    // A selection holds the view still, so that lines do not move away while the user is marking
    // or about to copy them.
    if (m_selectionStart == -1) {
        if (oldCount < m_topLine) {
            ScrollTo(oldCount);
        } else if (oldCount >= m_topLine + m_wholeRows && m_follow) {
            ScrollTo(oldCount - m_wholeRows + 1);
        }
    }
    SystemFree(text);
}

// Whole rows decide what counts as fully visible; m_rows also includes a partly visible one. A
// client height of 100 with lines of 8 gives 12 and 13.
void CTextWindow::MeasureClient() {
    plat::RECT client;
    plat::GetClientRect(m_window, &client);
    m_clientWidth = client.right;
    m_wholeRows = client.bottom / m_lineHeight;
    m_rows = (client.bottom + m_lineHeight - 1) / m_lineHeight;
}

plat::BOOL CTextWindow::InvalidateLines(std::int32_t first, std::int32_t end) {
    const std::int32_t top = std::max(first - m_topLine, 0);
    const std::int32_t bottom = std::min(end - m_topLine, m_rows);
    // Nothing visible changed, which is no failure: a live window gives the non-zero answer that
    // AddText expects.
    if (top >= bottom) return plat::IsWindow(m_window);
    const plat::RECT rows{0, top * m_lineHeight, m_clientWidth, bottom * m_lineHeight};
    return plat::InvalidateRect(m_window, &rows, 0);
}

void CTextWindow::ScrollTo(std::int32_t line) {
    // Callers may pass lines outside the buffer. The inner max keeps the upper bound from falling
    // to -1 when there are no lines.
    m_topLine = std::clamp(line, 0, std::max(0, m_lineCount - 1));
    plat::SetScrollPos(m_window, plat::SB_VERT, m_topLine, 1);
    plat::InvalidateRect(m_window, nullptr, 0);
}

void CTextWindow::ScrollIntoView(std::int32_t line) {
    std::int32_t top = m_topLine;
    if (line < top) {
        top = line;
    } else if (line >= top + m_wholeRows) {
        top = line - m_wholeRows + 1;
    }
    ScrollTo(top);
}

void CTextWindow::MarkSelection(std::int32_t selected) {
    // The range is -1 to -1 while nothing is selected, and -1 is no valid line index.
    if (m_selectionStart < 0) return;
    for (std::int32_t line = m_selectionStart; line <= m_selectionEnd; ++line)
        m_lines->Line(line).selected = selected;
}

// Expects a y of at least 0. The result can lie past the last line, so callers check or limit it.
std::int32_t CTextWindow::LineAt(int y) const {
    return m_topLine + y / m_lineHeight;
}

plat::LRESULT CTextWindow::WindowProc(plat::HWND window, plat::UINT message, plat::WPARAM wParam,
                                      plat::LPARAM lParam) {
    if (message == plat::WM_CREATE) {
        const auto* create = reinterpret_cast<const plat::CREATESTRUCTA*>(lParam);
        auto* self = static_cast<CTextWindow*>(create->lpCreateParams);
        plat::SetWindowLongPtrA(window, kObjectSlot, reinterpret_cast<plat::LONG_PTR>(self));
        // Set here because CreateWindowExA has not returned yet while this message is handled.
        self->m_window = window;
        return plat::DefWindowProcA(window, message, wParam, lParam);
    }
    CTextWindow* self = ObjectOf(window);
    // Covers messages before WM_CREATE, during construction and after the destructor has cleared
    // the slot.
    if (!self || !self->m_ready) {
        // A text posted to a window whose object is gone is freed unread.
        if (message == kAddTextMessage) SystemFree(reinterpret_cast<void*>(wParam));
        return plat::DefWindowProcA(window, message, wParam, lParam);
    }
    switch (message) {
    case plat::WM_DESTROY: {
        CTextWindow* expected = self;
        // Clears the global only if it still names this window; another text window closing leaves
        // it alone. The "Debug Window" subsystem's QUIT waits for it to become null.
        g_pDebugWindow.compare_exchange_strong(expected, nullptr);
        // The object is gone from here on; the default handling below uses only the window handle.
        delete self;
        plat::PostQuitMessage(0);
        break;
    }
    case plat::WM_SIZE:
        self->OnSize();
        break;
    case plat::WM_SETFOCUS:
        self->OnSetFocus();
        break;
    case plat::WM_PAINT:
        self->OnPaint();
        break;
    case plat::WM_KEYDOWN:
        self->OnKeyDown(wParam);
        break;
    case plat::WM_VSCROLL:
        self->OnVScroll(wParam);
        break;
    case plat::WM_LBUTTONDOWN:
        self->OnButtonDown(ClientY(lParam));
        break;
    case plat::WM_MOUSEMOVE:
        self->OnMouseMove(ClientY(lParam));
        break;
    case plat::WM_LBUTTONUP:
        self->OnButtonUp();
        break;
    case plat::WM_COMMAND:
        if (plat::LOWORD(wParam) == kCopySelectionCommand) self->CopySelection();
        break;
    case kAddTextMessage:
        self->AddText(reinterpret_cast<char*>(wParam), static_cast<plat::COLORREF>(lParam));
        break;
    default:
        break;
    }
    return plat::DefWindowProcA(window, message, wParam, lParam);
}

// A client area that is not a whole number of lines grows to the next whole line; the width
// stays, the vertical scroll bar's width counted in while it shows.
void CTextWindow::OnSize() {
    CLockGuard guard(m_lock);
    plat::RECT client;
    plat::GetClientRect(m_window, &client);
    // A height that already fits is measured. Any other is corrected by SetWindowPos, whose
    // WM_SIZE arrives here again with a whole number of lines while this call still holds the
    // lock, so the lock must admit its own thread twice.
    if (client.bottom % m_lineHeight == 0) {
        MeasureClient();
        return;
    }
    const auto style = static_cast<plat::DWORD>(plat::GetWindowLongPtrA(m_window, plat::GWL_STYLE));
    const int scrollBar =
        (style & plat::WS_VSCROLL) ? plat::GetSystemMetrics(plat::SM_CXVSCROLL) : 0;
    // A client height of 100 with lines of 8 becomes 13 lines, or 104. AdjustWindowRect does not
    // count a scroll bar, so its width is added by hand.
    plat::RECT outer{0, 0, client.right + scrollBar,
                     (client.bottom / m_lineHeight + 1) * m_lineHeight};
    plat::AdjustWindowRect(&outer, style, 0);
    plat::SetWindowPos(m_window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                       plat::SWP_NOMOVE | plat::SWP_NOZORDER);
}

void CTextWindow::OnSetFocus() {
    if (t_accelerators.table) return;
    const plat::ACCEL entries[] = {
        {plat::FVIRTKEY | plat::FCONTROL, plat::VK_INSERT, kCopySelectionCommand},
        {plat::FVIRTKEY | plat::FCONTROL, 'C', kCopySelectionCommand},
    };
    t_accelerators.table = plat::CreateAcceleratorTableA(entries, 2);
}

void CTextWindow::OnPaint() {
    CLockGuard guard(m_lock);
    plat::PAINTSTRUCT paint;
    plat::HDC dc = plat::BeginPaint(m_window, &paint);
    if (!dc) return;
    plat::HGDIOBJ previous = plat::SelectObject(dc, m_font);
    const plat::RECT& area = paint.rcPaint;
    if (area.bottom > area.top) {
        // The bottom edge is exclusive, hence the minus one: an area from 0 to 16 with lines of 8
        // covers rows 0 and 1, not 2.
        for (std::int32_t row = area.top / m_lineHeight; row <= (area.bottom - 1) / m_lineHeight;
             ++row) {
            const plat::RECT cells{0, row * m_lineHeight, m_clientWidth, (row + 1) * m_lineHeight};
            const std::int32_t line = m_topLine + row;
            // Rows past the last line and lines without text are still drawn, as an empty string:
            // the opaque fill is what wipes old content.
            const char* text = "";
            if (line < m_lineCount) {
                const TextLine& shown = m_lines->Line(line);
                plat::SetTextColor(dc, shown.selected ? kWhite : shown.colour);
                plat::SetBkColor(dc, shown.selected ? kBlack : kWhite);
                if (shown.text) text = shown.text;
            } else {
                plat::SetBkColor(dc, kWhite);
            }
            plat::ExtTextOutA(dc, 0, cells.top, plat::ETO_OPAQUE, &cells, text,
                              static_cast<plat::UINT>(std::strlen(text)), nullptr);
        }
    }
    // A font that is still selected in a device context cannot be deleted, and the destructor
    // deletes m_font.
    plat::SelectObject(dc, previous);
    plat::EndPaint(m_window, &paint);
}

void CTextWindow::OnKeyDown(plat::WPARAM key) {
    CLockGuard guard(m_lock);
    switch (key) {
    case plat::VK_SPACE:
        // Space turns following of new text on and off; it leaves the current position as it is.
        m_follow = !m_follow;
        break;
    case plat::VK_PRIOR:
        ScrollTo(m_topLine - m_rows);
        break;
    case plat::VK_NEXT:
        ScrollTo(m_topLine + m_rows);
        break;
    case plat::VK_HOME:
        ScrollTo(0);
        break;
    case plat::VK_END:
        // One past the last line on purpose or not makes no difference: ScrollTo limits it, and
        // the last line ends up at the top of the window.
        ScrollTo(m_lineCount);
        break;
    case plat::VK_UP:
        ScrollTo(m_topLine - 1);
        break;
    case plat::VK_DOWN:
        ScrollTo(m_topLine + 1);
        break;
    default:
        break;
    }
}

void CTextWindow::OnVScroll(plat::WPARAM wParam) {
    CLockGuard guard(m_lock);
    switch (plat::LOWORD(wParam)) {
    case plat::SB_LINEUP:
        ScrollTo(m_topLine - 1);
        break;
    case plat::SB_LINEDOWN:
        ScrollTo(m_topLine + 1);
        break;
    case plat::SB_PAGEUP:
        ScrollTo(m_topLine - m_rows);
        break;
    case plat::SB_PAGEDOWN:
        ScrollTo(m_topLine + m_rows);
        break;
    case plat::SB_THUMBPOSITION:
    case plat::SB_THUMBTRACK:
        // The thumb position needs no conversion, since AddText sets the scroll range in lines.
        ScrollTo(plat::HIWORD(wParam));
        break;
    case plat::SB_TOP:
        ScrollTo(0);
        break;
    case plat::SB_BOTTOM:
        ScrollTo(m_lineCount);
        break;
    default:
        break;
    }
}

void CTextWindow::OnButtonDown(int y) {
    CLockGuard guard(m_lock);
    if (y < 0) return;
    const std::int32_t line = LineAt(y);
    if (line >= m_lineCount) return;
    // With the mouse captured, moves and the button's release arrive even when the pointer has
    // left the window.
    plat::SetCapture(m_window);
    // The old marks must go while the old range is still known, before the next line overwrites
    // it.
    MarkSelection(0);
    m_anchor = m_selectionStart = m_selectionEnd = line;
    m_lines->Line(line).selected = 1;
    m_selecting = 1;
    plat::InvalidateRect(m_window, nullptr, 0);
}

void CTextWindow::OnMouseMove(int y) {
    CLockGuard guard(m_lock);
    if (!m_selecting || y < 0) return;
    // Dragging below the text selects up to the last line.
    const std::int32_t line = std::min(LineAt(y), m_lineCount - 1);
    MarkSelection(0);
    if (line <= m_anchor) m_selectionStart = line;
    if (line >= m_anchor) m_selectionEnd = line;
    MarkSelection(1);
    // Also repaints the changed marks, because ScrollTo invalidates the whole window even when the
    // top stays.
    ScrollIntoView(line);
}

void CTextWindow::OnButtonUp() {
    CLockGuard guard(m_lock);
    plat::ReleaseCapture();
    // Ends only the dragging; the selected range stays until it is copied or a new one is started.
    m_selecting = 0;
}

void CTextWindow::CopySelection() {
    CLockGuard guard(m_lock);
    if (m_selectionStart < 0) return;
    // Starts at 1 for the closing zero, and each line adds its length plus two for the line end.
    // "ab" and an empty line need 1 + 4 + 2 = 7 bytes.
    std::size_t bytes = 1;
    for (std::int32_t line = m_selectionStart; line <= m_selectionEnd; ++line) {
        const TextLine& selected = m_lines->Line(line);
        if (selected.selected) bytes += (selected.text ? std::strlen(selected.text) : 0) + 2;
    }
    auto* joined = static_cast<char*>(SystemAlloc(bytes));
    if (!joined) ShowFatalError("GetSelectionAsString: Unable to allocate string memory");
    char* end = joined;
    for (std::int32_t line = m_selectionStart; line <= m_selectionEnd; ++line) {
        const TextLine& selected = m_lines->Line(line);
        // The same test as in the counting pass, so the text fits exactly. Lines in the range can
        // be unmarked, because dropping the oldest line clears the marks but not the range.
        if (!selected.selected) continue;
        const std::size_t length = selected.text ? std::strlen(selected.text) : 0;
        if (length) std::memcpy(end, selected.text, length);
        end += length;
        *end++ = '\r';
        *end++ = '\n';
    }
    *end = '\0';

    // The clipboard requires movable global memory, so the joined text is copied once more into
    // such a block.
    plat::HGLOBAL block = plat::GlobalAlloc(plat::GMEM_MOVEABLE | plat::GMEM_DDESHARE, bytes);
    void* copy = block ? plat::GlobalLock(block) : nullptr;
    if (!copy) {
        if (block) plat::GlobalFree(block);
        plat::MessageBoxA(nullptr, "Unable to allocate copy buffer", "INFO", plat::MB_OK);
    } else {
        std::memcpy(copy, joined, bytes);
        plat::GlobalUnlock(block);
        if (plat::OpenClipboard(m_window)) {
            plat::EmptyClipboard();
            // On success the system owns the block and it must not be freed here; on failure it is
            // still ours.
            if (!plat::SetClipboardData(plat::CF_TEXT, block)) plat::GlobalFree(block);
            plat::CloseClipboard();
        } else {
            plat::MessageBoxA(nullptr, "Unable to allocate clipboard", "INFO", plat::MB_OK);
            plat::GlobalFree(block);
        }
    }
    SystemFree(joined);

    // Done whether or not the copy succeeded. The marks are cleared before the range that
    // MarkSelection walks, and the empty range lets AddText scroll to new text again.
    MarkSelection(0);
    m_selectionStart = m_selectionEnd = -1;
    plat::InvalidateRect(m_window, nullptr, 0);
}
