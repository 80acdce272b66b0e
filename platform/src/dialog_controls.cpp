// The dialog window's and its controls' window procedures, and how each kind of control draws
// itself: grey faces with light and dark edges, texts wrapped at word breaks, white text
// boxes, boxes with their mark, the program's bitmaps in frames and etched lines.
#include <algorithm>
#include <string>
#include <vector>

#include "dialog_state.h"
#include "gdi_text.h"
#include "host_memory.h"
#include "plat/keys.h"
#include "plat/user.h"

namespace plat::detail {

namespace {

// A COLORREF keeps red in its low byte (0x00BBGGRR), while the bitmaps' pixels are 0x00RRGGBB. The
// two agree only for greys such as this one, so ReadBitmap swaps the bytes when it uses this
// colour.
constexpr COLORREF kFace = RGB(192, 192, 192);
constexpr COLORREF kShadow = RGB(128, 128, 128);
constexpr COLORREF kLight = RGB(255, 255, 255);
constexpr COLORREF kDark = RGB(0, 0, 0);
constexpr COLORREF kWindow = RGB(255, 255, 255);
constexpr COLORREF kGreyText = RGB(128, 128, 128);
constexpr COLORREF kIconBack = RGB(0, 0, 128);
constexpr COLORREF kIconMark = RGB(255, 255, 0);
constexpr int kBoxSize = 13; // a check box's square
constexpr int kMargin = 2;   // between a frame and the text inside it

// What a control draws, read from its window at one moment.
struct ControlView {
    // A copy of the control's part, not a pointer to it, so the drawing can go on without the
    // mutex even if the window goes meanwhile.
    ControlPart part;
    std::string text;
    int width = 0;
    int height = 0;
    bool enabled = true;
};

// Copies under one lock all that the drawing needs, so text, size and state belong together. False
// when the window is gone or is no control; the view is then not to be used.
bool ReadView(HWND control, ControlView& view) {
    auto& s = Sys();
    Lock lock(s.mutex);
    Window* w = FindWindowLocked(control);
    if (!w || !w->control) return false;
    view.part = *w->control;
    view.text = w->title;
    const RECT client = ClientAreaLocked(*w);
    view.width = client.right - client.left;
    view.height = client.bottom - client.top;
    view.enabled = (w->style & WS_DISABLED) == 0;
    return true;
}

// A device context on one window's picture, with its font selected, for the drawing below.
class Painter {
public:
    // The font is selected before the metrics are read, since every measure below comes from them.
    // With a null font the context keeps the one it has.
    Painter(HWND window, HFONT font) : m_window(window), m_dc(GetDC(window)) {
        if (font) SelectObject(m_dc, font);
        TEXTMETRICA metrics;
        GetTextMetricsA(m_dc, &metrics);
        // At least 1, because Wrap divides by it. The line height is held to 1 as well, so that
        // Lines moves down with each line.
        m_charWidth = std::max<LONG>(1, metrics.tmAveCharWidth);
        m_lineHeight = std::max<LONG>(1, metrics.tmHeight);
        m_lineStep = m_lineHeight + std::max<LONG>(0, metrics.tmExternalLeading);
    }
    ~Painter() { ReleaseDC(m_window, m_dc); }
    // A copy would release the same device context a second time.
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    int LineHeight() const { return m_lineHeight; }
    // From one line of a text box to the next: the font's height and its external leading,
    // so that the lines of a long text do not touch.
    int LineStep() const { return m_lineStep; }
    // An estimate: the number of bytes times the average character width, not the sum of the real
    // glyph widths. Wrap counts in the same way, so breaking and aligning agree with each other.
    int TextWidth(const std::string& text) const {
        return static_cast<int>(text.size()) * m_charWidth;
    }

    // Right and bottom lie outside the filled area. The fill is an opaque text output of no
    // characters, which paints the rectangle in the background colour. That colour stays set on
    // the context, so Text sets its own each time.
    void Fill(int left, int top, int right, int bottom, COLORREF colour) {
        // Callers may pass areas that small controls have shrunk to nothing or turned inside out;
        // these draw nothing.
        if (right <= left || bottom <= top) return;
        const RECT rect{left, top, right, bottom};
        SetBkColor(m_dc, colour);
        ExtTextOutA(m_dc, left, top, ETO_OPAQUE, &rect, "", 0, nullptr);
    }
    // A one-pixel frame: `topLeft` on the top and left edges, `bottomRight` on the others.
    void Frame(int left, int top, int right, int bottom, COLORREF topLeft, COLORREF bottomRight) {
        // The order decides the corners: the bottom and right edges come last, so the top-right
        // and bottom-left pixels take `bottomRight`.
        Fill(left, top, right, top + 1, topLeft);
        Fill(left, top, left + 1, bottom, topLeft);
        Fill(left, bottom - 1, right, bottom, bottomRight);
        Fill(right - 1, top, right, bottom, bottomRight);
    }
    // A picture of 32-bit pixels (0x00RRGGBB, rows from the top) at x, y.
    void Pixels(int x, int y, int width, int height, const std::vector<std::uint32_t>& pixels) {
        Paste(m_dc, x, y, width, height, pixels);
    }
    void Text(int x, int y, const std::string& text, COLORREF colour, COLORREF back) {
        if (text.empty()) return;
        SetTextColor(m_dc, colour);
        SetBkColor(m_dc, back);
        ExtTextOutA(m_dc, x, y, 0, nullptr, text.c_str(), static_cast<UINT>(text.size()), nullptr);
    }

    // The text broken into lines at "\n" ("\r" is dropped) and, when wider than `width`, at
    // the last blank that fits (a word longer than the line is cut); a width of 0 breaks only
    // at the line ends.
    std::vector<std::string> Wrap(const std::string& text, int width) const {
        // With no width the limit is one more than the whole text, so no paragraph exceeds it.
        // Otherwise a width of 100 with characters 8 wide gives 12 per line. The limit is at least
        // 1, or a very narrow box would cut off nothing and loop forever.
        const std::size_t perLine =
            width <= 0 ? text.size() + 1
                       : static_cast<std::size_t>(std::max(1, width / m_charWidth));
        std::vector<std::string> lines;
        std::string line;
        auto flush = [&] {
            lines.push_back(line);
            line.clear();
        };
        std::size_t start = 0;
        // The `<=` lets the end of the text count as a start: an empty text gives one empty line,
        // and "a\n" gives "a" and an empty line.
        while (start <= text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string paragraph = text.substr(start, end - start);
            std::erase(paragraph, '\r');
            while (paragraph.size() > perLine) {
                // The search includes the position just behind a full line, so a blank there lets
                // the line be used fully. With 5 per line, "hello world" finds the blank at 5 and
                // gives "hello" and "world". A blank at position 0 does not count, as it would
                // give an empty line.
                std::size_t cut = paragraph.rfind(' ', perLine);
                const bool atBlank = cut != std::string::npos && cut > 0;
                if (!atBlank) cut = perLine;
                line = paragraph.substr(0, cut);
                flush();
                // The blank at the break is dropped with the line before it; a word that was cut
                // loses nothing.
                paragraph.erase(0, atBlank ? cut + 1 : cut);
            }
            line = paragraph;
            flush();
            start = end + 1;
        }
        return lines;
    }

    // Lines of text from the top of the box, each aligned as SS_LEFT, SS_CENTER or SS_RIGHT.
    void Lines(const std::vector<std::string>& lines, int left, int top, int width, int height,
               DWORD align, COLORREF colour, COLORREF back, int step = 0) {
        if (step <= 0) step = m_lineHeight;
        int y = top;
        for (const std::string& line : lines) {
            // Only the line's top is tested, so the last line drawn may reach past the bottom of
            // the box.
            if (y >= top + height) break;
            int x = left;
            // A line of 16 pixels in a box 100 wide starts 42 from the left. A line wider than the
            // box starts left of it and loses both ends. Other values of `align` than these two
            // leave the line at the left.
            if (align == SS_CENTER) x = left + (width - TextWidth(line)) / 2;
            if (align == SS_RIGHT) x = left + width - TextWidth(line);
            Text(x, y, line, colour, back);
            y += step;
        }
    }

private:
    HWND m_window;
    HDC m_dc;
    int m_charWidth = 1;
    int m_lineHeight = 1;
    int m_lineStep = 1;
};

// Handle of the font a control draws with: its own, else its dialog's (null: the face's own).
HFONT FontFor(HWND control, const ControlView& view) {
    if (view.part.font) return view.part.font;
    auto& s = Sys();
    // The lock is taken afresh after ReadView, so the window may have gone in between; the result
    // is then null, as for a dialog without a font.
    Lock lock(s.mutex);
    Window* w = FindWindowLocked(control);
    DialogPart* dialog = w ? DialogPartLocked(w->parent) : nullptr;
    return dialog ? dialog->font : nullptr;
}

void PaintButton(Painter& p, const ControlView& v) {
    const bool isDefault = v.part.kind == DialogControlKind::DefaultPushButton;
    p.Fill(0, 0, v.width, v.height, kFace);
    int inset = 0;
    // The default button has a dark outline around it, and its edges move in by one pixel to make
    // room.
    if (isDefault) {
        p.Frame(0, 0, v.width, v.height, kDark, kDark);
        inset = 1;
    }
    // Held down, the button has one flat shadow edge. Otherwise two nested frames, light at the
    // top left and dark at the bottom right, make it look raised.
    if (v.part.pressed) {
        p.Frame(inset, inset, v.width - inset, v.height - inset, kShadow, kShadow);
    } else {
        p.Frame(inset, inset, v.width - inset, v.height - inset, kLight, kDark);
        p.Frame(inset + 1, inset + 1, v.width - inset - 1, v.height - inset - 1, kFace, kShadow);
    }
    std::string text = v.text;
    // The mark of the shortcut letter is not drawn. It goes before the text is measured, so that
    // centring counts only the characters shown.
    std::erase(text, '&');
    const int shift = v.part.pressed ? 1 : 0;
    // In a button 23 high with lines of 13, the text starts at 5, or at 6 while pressed, when it
    // also moves one pixel to the right.
    p.Lines({text}, shift, (v.height - p.LineHeight()) / 2 + shift, v.width, v.height, SS_CENTER,
            v.enabled ? kDark : kGreyText, kFace);
}

void PaintCheckBox(Painter& p, const ControlView& v) {
    p.Fill(0, 0, v.width, v.height, kFace);
    // Centred in the height: a control 20 high has its box at 3. A control lower than the box
    // starts it at 0.
    const int top = std::max(0, (v.height - kBoxSize) / 2);
    p.Fill(0, top, kBoxSize, top + kBoxSize, kWindow);
    p.Frame(0, top, kBoxSize, top + kBoxSize, kShadow, kLight);
    p.Frame(1, top + 1, kBoxSize - 1, top + kBoxSize - 1, kDark, kFace);
    if (v.part.checked) {
        // A tick: down from the left, then up to the right.
        const int x0 = 3;
        const int y0 = top + 5;
        // Seven columns, each 3 pixels high: the first three start at y0, y0 + 1 and y0 + 2, the
        // next four climb from y0 + 1 to y0 - 2. With the box's top at 0 this covers columns 3 to
        // 9 and rows 3 to 9, inside both frames.
        for (int i = 0; i < 7; ++i) {
            const int y = i < 3 ? y0 + i : y0 + 4 - i;
            p.Fill(x0 + i, y, x0 + i + 1, y + 3, kDark);
        }
    }
    std::string text = v.text;
    std::erase(text, '&');
    const int x = kBoxSize + 4;
    // The first line is centred as if it were the only one, and wrapped lines follow below it. In
    // a control no wider than the box and its gap the width is 0 or less, and Wrap then breaks
    // only at line ends.
    p.Lines(p.Wrap(text, v.width - x), x, std::max(0, (v.height - p.LineHeight()) / 2), v.width - x,
            v.height, SS_LEFT, v.enabled ? kDark : kGreyText, kFace);
}

void PaintGroupBox(Painter& p, const ControlView& v) {
    p.Fill(0, 0, v.width, v.height, kFace);
    // The frame starts half a line down, so its top edge runs through the middle of the caption.
    const int top = p.LineHeight() / 2;
    p.Frame(0, top, v.width - 1, v.height - 1, kShadow, kShadow);
    // The same frame in white, one pixel right and down from the grey one, makes the line look
    // etched.
    p.Frame(1, top + 1, v.width, v.height, kLight, kLight);
    if (!v.text.empty()) {
        std::string text = v.text;
        std::erase(text, '&');
        // Blanks out the frame behind the caption with a margin on both sides. It must come after
        // the frames and before the text.
        p.Fill(6, 0, 6 + p.TextWidth(text) + 2 * kMargin, p.LineHeight(), kFace);
        p.Text(6 + kMargin, 0, text, kDark, kFace);
    }
}

void PaintTextBox(Painter& p, const ControlView& v) {
    const COLORREF back = (v.part.style & ES_READONLY) || !v.enabled ? kFace : kWindow;
    p.Fill(0, 0, v.width, v.height, back);
    p.Frame(0, 0, v.width, v.height, kShadow, kLight);
    p.Frame(1, 1, v.width - 1, v.height - 1, kDark, kFace);
    // Each side gives up 4 pixels, 2 for the two frames and 2 for the margin, so a box 200 wide
    // has 192 for its text.
    const int inner = v.width - 2 * (kMargin + 2);
    std::vector<std::string> lines;
    if (v.part.style & ES_MULTILINE) {
        lines = p.Wrap(v.text, inner);
    } else {
        // A single-line box is neither wrapped nor split at line ends. In both cases '&' stays,
        // since this text is content and not a caption.
        lines.push_back(v.text);
    }
    p.Lines(lines, kMargin + 2, kMargin + 2, inner, v.height - 2 * (kMargin + 2), SS_LEFT, kDark,
            back, p.LineStep());
}

void PaintIcon(Painter& p, const ControlView& v) {
    p.Fill(0, 0, v.width, v.height, kFace);
    // At most 32 and never larger than the control. The mark takes the middle half: at 32 it runs
    // from 8 to 24.
    const int size = std::min({32, v.width, v.height});
    p.Fill(0, 0, size, size, kIconBack);
    p.Frame(0, 0, size, size, kDark, kDark);
    p.Fill(size / 4, size / 4, size - size / 4, size - size / 4, kIconMark);
}

// The program's bitmap of that id, cut to width x height from its top-left corner; false when
// the program has none.
bool ReadBitmap(WORD id, int width, int height, std::vector<std::uint32_t>& pixels) {
    auto& s = Sys();
    Lock lock(s.mutex);
    const auto it = s.bitmapResources.find(id);
    if (id == 0 || it == s.bitmapResources.end()) return false;
    const DialogBitmap& bitmap = it->second;
    // Starts with the whole area in the face colour, its bytes turned to the pixels' order, so
    // that parts the bitmap does not reach match the dialog. The size must not be negative;
    // PaintControl has turned away empty controls.
    pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                  (kFace & 0xFF) << 16 | (kFace & 0xFF00) | (kFace >> 16 & 0xFF));
    // Copies only the overlap, with a separate row length for each side. For a control of 100 x 50
    // and a bitmap of 80 x 60, 80 x 50 pixels are copied and the 20 columns on the right stay
    // grey.
    for (int y = 0; y < std::min(height, bitmap.height); ++y)
        for (int x = 0; x < std::min(width, bitmap.width); ++x)
            pixels[static_cast<std::size_t>(y * width + x)] =
                bitmap.pixels[static_cast<std::size_t>(y * bitmap.width + x)];
    return true;
}

void PaintPicture(Painter& p, const ControlView& v) {
    std::vector<std::uint32_t> pixels;
    if (ReadBitmap(v.part.resource, v.width, v.height, pixels)) {
        p.Pixels(0, 0, v.width, v.height, pixels);
    } else {
        // Without a bitmap a blue area with a grey middle stands in its place, so the picture's
        // position still shows.
        p.Fill(0, 0, v.width, v.height, kIconBack);
        p.Fill(v.width / 4, v.height / 4, v.width - v.width / 4, v.height - v.height / 4, kShadow);
    }
    // Drawn last, so the frame covers the outermost pixels of the picture.
    p.Frame(0, 0, v.width, v.height, kShadow, kLight);
}

void PaintSeparator(Painter& p, const ControlView& v) {
    p.Fill(0, 0, v.width, v.height, kFace);
    p.Fill(0, 0, v.width, 1, kShadow);
    p.Fill(0, 1, v.width, 2, kLight);
}

void PaintText(Painter& p, const ControlView& v) {
    p.Fill(0, 0, v.width, v.height, kFace);
    std::string text = v.text;
    std::erase(text, '&');
    // A text that is not broken at its blanks is still broken at its line ends.
    const bool wrap = (v.part.style & 0xF) != SS_LEFTNOWORDWRAP;
    // The low two bits give the alignment. SS_LEFTNOWORDWRAP is 0xC, which leaves 0 here and so is
    // drawn at the left.
    p.Lines(p.Wrap(text, wrap ? v.width : 0), 0, 0, v.width, v.height, v.part.style & 0x3,
            v.enabled ? kDark : kGreyText, kFace);
}

// A press of the button the left button went down on ends where it went up.
LRESULT ButtonMouse(HWND control, UINT message, LPARAM lParam) {
    // Read as signed: while the button has the capture the pointer may be left of or above it, and
    // 0xFFFB must mean -5, not 65531.
    const auto x = static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lParam)));
    const auto y = static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(lParam)));
    bool press = false;
    {
        auto& s = Sys();
        Lock lock(s.mutex);
        Window* w = FindWindowLocked(control);
        ControlPart* part = w ? w->control.get() : nullptr;
        // A control that is gone or disabled ignores the mouse, so a disabled button never becomes
        // pressed here.
        if (!part || (w->style & WS_DISABLED)) return 0;
        if (message == WM_LBUTTONDOWN) {
            part->pressed = true;
        } else if (part->pressed) {
            // The mark is cleared wherever the button went up, but only a release inside the
            // client area counts as a press. An up without a down on this control ends in the
            // branch below.
            part->pressed = false;
            const RECT client = ClientAreaLocked(*w);
            press = x >= 0 && y >= 0 && x < client.right - client.left &&
                    y < client.bottom - client.top;
        } else {
            return 0;
        }
    }
    if (message == WM_LBUTTONDOWN) {
        // The capture brings the button's release here even when the pointer has left the control;
        // without it the control would stay pressed.
        SetCapture(control);
        SetFocus(control);
    } else {
        ReleaseCapture();
    }
    PaintControl(control);
    // Comes last, after the lock is released and the button is drawn up again: the press runs the
    // dialog's procedure, which may open another dialog or close this one.
    if (press) {
        HWND dialog = GetParent(control);
        PressControl(dialog, GetDlgCtrlID(control));
    }
    return 0;
}

bool IsButton(DialogControlKind kind) {
    return kind == DialogControlKind::PushButton || kind == DialogControlKind::DefaultPushButton ||
           kind == DialogControlKind::CheckBox || kind == DialogControlKind::AutoCheckBox;
}

} // namespace

void PaintControl(HWND control) {
    ControlView view;
    // Empty controls are left out before a device context is taken, which also spares the painters
    // below sizes of zero.
    if (!ReadView(control, view) || view.width <= 0 || view.height <= 0) return;
    Painter painter(control, FontFor(control, view));
    switch (view.part.kind) {
    case DialogControlKind::PushButton:
    case DialogControlKind::DefaultPushButton:
        PaintButton(painter, view);
        break;
    case DialogControlKind::CheckBox:
    case DialogControlKind::AutoCheckBox:
        PaintCheckBox(painter, view);
        break;
    case DialogControlKind::GroupBox:
        PaintGroupBox(painter, view);
        break;
    case DialogControlKind::TextBox:
        PaintTextBox(painter, view);
        break;
    case DialogControlKind::Icon:
        PaintIcon(painter, view);
        break;
    case DialogControlKind::Picture:
        PaintPicture(painter, view);
        break;
    case DialogControlKind::Separator:
        PaintSeparator(painter, view);
        break;
    case DialogControlKind::Text:
        PaintText(painter, view);
        break;
    }
}

void PaintDialog(HWND dialog) {
    RECT client;
    if (!GetClientRect(dialog, &client)) return;
    Painter painter(dialog, nullptr);
    // Only the background: the controls are windows of their own and draw themselves through
    // PaintControl.
    painter.Fill(0, 0, client.right, client.bottom, kFace);
}

LRESULT DialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DLGPROC procedure = nullptr;
    {
        auto& s = Sys();
        Lock lock(s.mutex);
        // The procedure is copied out under the lock and called after it is released, since it may
        // call back into the window functions.
        if (DialogPart* part = DialogPartLocked(window)) procedure = part->procedure;
    }
    if (procedure) {
        ProgramHeapScope program;
        // The dialog's procedure sees each message first, and any answer but 0 is final. With 0,
        // or without a procedure, the defaults below apply.
        if (INT_PTR handled = procedure(window, message, wParam, lParam)) return handled;
    }
    switch (message) {
    // Posted, not sent, so the command arrives as a message of its own after this one has
    // returned. It then goes to the dialog's procedure first; if that does not act on it, the
    // dialog stays open.
    case WM_CLOSE:
        // The close box answers as Cancel does.
        PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(window, IDCANCEL)));
        return 0;
    case WM_SETFONT: {
        auto& s = Sys();
        Lock lock(s.mutex);
        // Controls without a font of their own use this one, through FontFor, the next time they
        // are drawn; nothing is redrawn here.
        if (DialogPart* part = DialogPartLocked(window))
            part->font = reinterpret_cast<HFONT>(wParam);
        return 0;
    }
    case WM_GETFONT: {
        auto& s = Sys();
        Lock lock(s.mutex);
        DialogPart* part = DialogPartLocked(window);
        return part ? reinterpret_cast<LRESULT>(part->font) : 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // The pair only marks the window as painted, so that WM_PAINT does not keep coming. The
        // drawing follows through the Painter's own device context and covers the whole client
        // area.
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        PaintDialog(window);
        return 0;
    }
    case WM_COMMAND:
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// Works in two steps: the first switch reads or changes the control's part under the lock, the
// second does what draws or calls other code, with the lock released. A message that changes the
// part and needs drawing therefore appears in both.
LRESULT ControlWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DialogControlKind kind;
    {
        auto& s = Sys();
        Lock lock(s.mutex);
        ControlPart* part = ControlPartLocked(window);
        if (!part) return DefWindowProcA(window, message, wParam, lParam);
        kind = part->kind;
        switch (message) {
        case WM_GETFONT:
            // Only the control's own font: null when it draws with its dialog's.
            return reinterpret_cast<LRESULT>(part->font);
        case WM_SETFONT:
            part->font = reinterpret_cast<HFONT>(wParam);
            break;
        case BM_GETCHECK:
            return part->checked ? BST_CHECKED : BST_UNCHECKED;
        case BM_SETCHECK:
            if (kind != DialogControlKind::CheckBox && kind != DialogControlKind::AutoCheckBox)
                return 0;
            // Any value but BST_CHECKED clears the mark, the indeterminate state included.
            part->checked = wParam == BST_CHECKED;
            break;
        default:
            break;
        }
    }
    switch (message) {
    case WM_SETFONT:
    case BM_SETCHECK:
        PaintControl(window);
        return 0;
    case WM_SETTEXT:
        SetControlText(window, reinterpret_cast<const char*>(lParam));
        return 1;
    case WM_GETTEXT:
        // wParam is the size of the caller's buffer, with room for the closing zero;
        // WM_GETTEXTLENGTH below answers without it.
        return GetWindowTextA(window, reinterpret_cast<char*>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH: {
        auto& s = Sys();
        Lock lock(s.mutex);
        Window* w = FindWindowLocked(window);
        return w ? static_cast<LRESULT>(w->title.size()) : 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        // Controls of the other kinds take the click and do nothing with it.
        return IsButton(kind) ? ButtonMouse(window, message, lParam) : 0;
    case WM_KEYDOWN:
        // Space presses the button that has the focus.
        if (wParam == VK_SPACE && IsButton(kind)) {
            // Acts when the key goes down and leaves `pressed` alone, so the button is not drawn
            // pressed as it is with the mouse.
            PressControl(GetParent(window), GetDlgCtrlID(window));
            return 0;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        PaintControl(window);
        return 0;
    }
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace plat::detail
