// The text window: an output sink that shows the fan-out's lines in a scrolling window of its
// own, one colour per channel, with mouse selection and copying to the clipboard; and the
// library's debug window.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/lockable.h"
#include "core/sysout.h"
#include "core/text_line_buffer.h"
#include "plat/accelerators.h"
#include "plat/text.h"
#include "plat/window.h"

// The window class of every text window.
inline constexpr char kTextWindowClass[] = "CTextWindow";
// Posted by a writer: wParam a copy of the text in system memory, which the window frees;
// lParam its colour.
constexpr plat::UINT kAddTextMessage = plat::WM_USER + 32;
// The command that copies the selection to the clipboard.
constexpr plat::WORD kCopySelectionCommand = 1057;

class CTextWindow : public COutputSink {
public:
    // The colour of each channel.
    static constexpr plat::COLORREF kDebugColour = plat::RGB(0, 128, 0);
    static constexpr plat::COLORREF kStreamColour = plat::RGB(0, 0, 255);
    static constexpr plat::COLORREF kOutColour = plat::RGB(0, 0, 0);
    static constexpr plat::COLORREF kErrorColour = plat::RGB(255, 0, 0);

    // Makes and shows the window on the calling thread, which then runs its messages, and
    // joins the fan-out. Ends the program (ShowFatalError) when a resource cannot be had.
    CTextWindow(const char* title, std::int32_t lineCapacity);
    // Leaves the fan-out and frees the lines and the font; the window itself stays until it
    // is destroyed or its thread ends, and shows nothing more.
    ~CTextWindow() override;

    void WriteDebug(const char* text) override { Write(text, kDebugColour); }
    void WriteStream(const char* text) override { Write(text, kStreamColour); }
    void WriteOut(const char* text) override { Write(text, kOutColour); }
    void WriteError(const char* text) override { Write(text, kErrorColour); }

    // From any thread: copies the text and posts it to the window. Answers 0, doing nothing,
    // once the window is dead.
    int Write(const char* text, plat::COLORREF colour);
    // On the window's thread, when the posted copy arrives: adds it to the lines, repaints
    // and follows the new lines; frees the copy.
    void AddText(char* text, plat::COLORREF colour);

    static plat::LRESULT WindowProc(plat::HWND window, plat::UINT message, plat::WPARAM wParam,
                                    plat::LPARAM lParam);

    // What the window shows; read it holding Lockable().
    CLockable& Lockable() { return m_lock; }
    const TextLineBuffer& Lines() const { return *m_lines; }
    plat::HWND Window() const { return m_window; }
    std::int32_t LineCount() const { return m_lineCount; }
    std::int32_t TopLine() const { return m_topLine; }
    std::int32_t SelectionStart() const { return m_selectionStart; }
    std::int32_t SelectionEnd() const { return m_selectionEnd; }
    std::int32_t Follow() const { return m_follow; }
    std::int32_t LineHeight() const { return m_lineHeight; }
    std::int32_t Rows() const { return m_rows; }
    std::int32_t WholeRows() const { return m_wholeRows; }

private:
    struct LinesDeleter {
        void operator()(TextLineBuffer* lines) const { TextLineBuffer::Destroy(lines); }
    };

    void RegisterClass();
    void MeasureClient();
    // Invalidates the rows that show lines first to end - 1; answers InvalidateRect's result.
    plat::BOOL InvalidateLines(std::int32_t first, std::int32_t end);
    // Makes the line the top line, kept within the lines, and repaints.
    void ScrollTo(std::int32_t line);
    // Scrolls just far enough for the line to show in a whole row.
    void ScrollIntoView(std::int32_t line);
    void MarkSelection(std::int32_t selected);
    // The line under a client y position (may be past the last line).
    std::int32_t LineAt(int y) const;

    void OnSize();
    void OnSetFocus();
    void OnPaint();
    void OnKeyDown(plat::WPARAM key);
    void OnVScroll(plat::WPARAM wParam);
    void OnButtonDown(int y);
    void OnMouseMove(int y);
    void OnButtonUp();
    void CopySelection();

    CLockable m_lock;
    plat::HWND m_window = nullptr;
    plat::HFONT m_font = nullptr;
    std::unique_ptr<TextLineBuffer, LinesDeleter> m_lines;
    std::int32_t m_lineCount = 0;
    std::int32_t m_wholeRows = 0;
    std::int32_t m_rows = 0;
    std::int32_t m_topLine = 0;
    std::int32_t m_lineHeight = 1;
    std::int32_t m_clientWidth = 0;
    std::int32_t m_selecting = 0;
    std::int32_t m_anchor = -1;
    std::int32_t m_selectionStart = -1;
    std::int32_t m_selectionEnd = -1;
    std::int32_t m_follow = 1;
    // Messages are handled once the window is whole, until the object goes.
    bool m_ready = false;
    // Cleared when the object goes: a write that arrives then is dropped.
    bool m_alive = true;
};

// The table that a text window makes for its thread when it first gets the focus (Ctrl+Insert
// and Ctrl+C copy the selection); null before. The thread's message loop translates its keys
// through it.
plat::HACCEL TextWindowAccelerators();

// The debug window: set by the debug window thread once the window exists, cleared when it
// goes.
extern std::atomic<CTextWindow*> g_pDebugWindow;
