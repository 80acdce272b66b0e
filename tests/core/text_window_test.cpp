// The text window on the test's own thread: channel colours, the painted picture, following
// new lines and scrolling, mouse selection, copying to the clipboard, whole-line resizing,
// closing, and the fatal errors when a resource cannot be had.
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "core/assertion.h"
#include "core/sysout.h"
#include "plat/clipboard.h"
#include "plat/keys.h"
#include "plat/scroll.h"
#include "plat/testing/exit_trap.h"
#include "plat/testing/faults.h"
#include "plat/testing/resource_faults.h"
#include "plat/testing/text.h"
#include "plat/text.h"
#include "support/capture_sink.h"
#include "text_window_support.h"

namespace kalv::test {
namespace {

using plat::testing::Button;

// COLORREF keeps red in its lowest byte and blue in its third, so 0x0000FF is red and 0xFF0000 is
// blue.
constexpr plat::COLORREF kGreen = 0x008000, kBlue = 0xFF0000, kRed = 0x0000FF, kBlack = 0;
constexpr plat::UINT kScan = 0x1E;

// Numbering starts at 0 on every call, so a second call repeats earlier texts. The newline
// finishes each line, and the one pump at the end lets the window take all of them before the
// caller looks.
void WriteLines(CTextWindow& window, int count) {
    for (int i = 0; i < count; ++i)
        window.WriteOut(("line " + std::to_string(i) + "\n").c_str());
    PumpTextWindow();
}

// Press and release are both made before the pump, so the window has handled the whole keystroke
// when this returns and its state can be checked at once.
void Key(plat::UINT key) {
    plat::testing::KeyDown(key, kScan);
    plat::testing::KeyUp(key, kScan);
    PumpTextWindow();
}

// The lock is held just for this read. The value is a copy and may be out of date after the next
// pump.
std::int32_t TopLine(CTextWindow& window) {
    CLockGuard guard(window.Lockable());
    return window.TopLine();
}

// Both ends are inclusive line numbers, and (-1, -1) stands for no selection. Both are read under
// one lock, so they belong together.
std::pair<std::int32_t, std::int32_t> Selection(CTextWindow& window) {
    CLockGuard guard(window.Lockable());
    return {window.SelectionStart(), window.SelectionEnd()};
}

// The lines whose selected flag is set.
std::vector<std::int32_t> SelectedLines(CTextWindow& window) {
    // ShownLines takes the lock and returns copies, so none is needed here. This reads the flag on
    // each line, whereas Selection reads the window's range; tests check both because the two must
    // agree.
    std::vector<std::int32_t> selected;
    const auto lines = ShownLines(window);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].selected) selected.push_back(static_cast<std::int32_t>(i));
    }
    return selected;
}

// Both ends are included: Range(3, 5) gives 3, 4, 5. A first above last gives an empty list.
std::vector<std::int32_t> Range(std::int32_t first, std::int32_t last) {
    std::vector<std::int32_t> range;
    for (std::int32_t i = first; i <= last; ++i)
        range.push_back(i);
    return range;
}

// The user drags the left button from one line to each of the others, one move at a time.
void Drag(CTextWindow& window, std::int32_t from, std::initializer_list<std::int32_t> through) {
    // The press sets the anchor line. The button is still down when this function returns, so
    // later cursor moves go on with the same drag until Release is called.
    const plat::POINT start = PointOfLine(window, from);
    plat::testing::PressButton(Button::Left, start.x, start.y);
    PumpTextWindow();
    for (std::int32_t line : through) {
        // The point is worked out afresh for each line from the current top line, and the pump
        // after each move makes the window handle it as a separate step. Selection depends on the
        // path taken, not just on where it ends.
        const plat::POINT at = PointOfLine(window, line);
        plat::testing::MoveCursor(at.x, at.y);
        PumpTextWindow();
    }
}

// Ends the drag that Drag began. The button comes up over the given line, so callers name the line
// the drag already reached to leave the selection as it is.
void Release(CTextWindow& window, std::int32_t line) {
    const plat::POINT at = PointOfLine(window, line);
    plat::testing::ReleaseButton(Button::Left, at.x, at.y);
    PumpTextWindow();
}

// Control goes down first and comes up last. The pump in the middle runs the accelerator step of
// PumpTextWindow while both keys are held, which is what turns them into the copy command.
void CopyKeys(plat::UINT key) {
    plat::testing::KeyDown(plat::VK_CONTROL, 0x1D);
    plat::testing::KeyDown(key, kScan);
    PumpTextWindow();
    plat::testing::KeyUp(key, kScan);
    plat::testing::KeyUp(plat::VK_CONTROL, 0x1D);
    PumpTextWindow();
}

TEST_F(TextWindowTest, EachChannelShowsInItsColour) {
    CTextWindow* window = MakeWindow();
    // This text has no newline, so the next write continues the same line. The joined line takes
    // the colour of the later write: "abcdef" is expected in the error red, not the debug green.
    CSysOut::WriteDebug("abc");
    CSysOut::WriteError("def\n");
    CSysOut::WriteStream("stream\n");
    CSysOut::WriteOut("out\n");
    CSysOut::WriteDebug("debug\n");
    PumpTextWindow();
    const std::vector<ShownLine> expected = {
        {"abcdef", kRed}, {"stream", kBlue}, {"out", kBlack}, {"debug", kGreen}};
    EXPECT_EQ(ShownLines(*window), expected);
}

// One expected row of the picture: ink is the text colour and paper the background that fills the
// row across the whole client width.
struct Row {
    const char* text;
    plat::COLORREF ink, paper;
};

// Compares the window's client picture with its rows drawn by the platform's font into a
// bitmap of the client's size; rows past the list are blank.
void ExpectPainted(CTextWindow& window, const std::vector<Row>& rows, int desktop) {
    plat::RECT client;
    plat::GetClientRect(window.Window(), &client);
    const std::int32_t height = window.LineHeight();
    plat::BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(plat::BITMAPINFOHEADER);
    info.bmiHeader.biWidth = client.right;
    // A negative height makes the bitmap top-down, so row 0 in memory is the top row, as in the
    // picture it is compared with. At 32 bits a pixel the rows have no padding, which lets the
    // comparison index by y * width + x.
    info.bmiHeader.biHeight = -client.bottom;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    plat::HDC dc = plat::CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    plat::HBITMAP bitmap =
        plat::CreateDIBSection(dc, &info, plat::DIB_RGB_COLORS, &bits, nullptr, 0);
    plat::HGDIOBJ oldBitmap = plat::SelectObject(dc, bitmap);
    // The comparison is pixel by pixel, so this font has to give the same glyphs as the one the
    // window paints with. A change to the window's font needs the same change here.
    plat::HFONT font = plat::CreateFontA(8, 6, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0x30, "Courier");
    plat::HGDIOBJ oldFont = plat::SelectObject(dc, font);
    // The loop goes on while a row's top edge is inside the client, so a row cut off at the bottom
    // is drawn too. With a height of 16 and a client of 40, rows 0, 1 and 2 are drawn.
    for (int y = 0; y * height < client.bottom; ++y) {
        const plat::RECT cells{0, y * height, client.right, (y + 1) * height};
        const Row row = y < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(y)]
                                                          : Row{"", kBlack, 0xFFFFFF};
        plat::SetTextColor(dc, row.ink);
        plat::SetBkColor(dc, row.paper);
        // ETO_OPAQUE fills the whole cell rectangle with the paper colour, not just the part
        // behind the letters. An empty text therefore still paints a blank row.
        plat::ExtTextOutA(dc, 0, cells.top, plat::ETO_OPAQUE, &cells, row.text,
                          static_cast<plat::UINT>(std::strlen(row.text)), nullptr);
    }
    const plat::testing::Picture shown = plat::testing::ReadClientPicture(window.Window());
    // The sizes must match before the pixels are read, because the index into the expected bits
    // uses the shown width.
    ASSERT_EQ(shown.width, client.right);
    ASSERT_EQ(shown.height, client.bottom);
    const auto* expected = static_cast<const std::uint32_t*>(bits);
    for (int y = 0; y < shown.height; ++y) {
        for (int x = 0; x < shown.width; ++x) {
            // The top byte of a 32-bit pixel carries no colour, so it is masked off before
            // comparing.
            ASSERT_EQ(shown.At(x, y), expected[y * shown.width + x] & 0xFFFFFF)
                << x << "," << y << " on a desktop of " << desktop << " bits";
        }
    }
    // The old objects go back into the device context first, since a font or bitmap should not be
    // deleted while selected. The bitmap owns the memory behind the expected pixels, so it has to
    // outlive the comparison.
    plat::SelectObject(dc, oldFont);
    plat::DeleteObject(font);
    plat::SelectObject(dc, oldBitmap);
    plat::DeleteObject(bitmap);
    plat::DeleteDC(dc);
}

TEST_F(TextWindowTest, PaintsEveryLineInItsColourAndTheSelectionInverted) {
    for (int desktop : {32, 8}) {
        // Each pass starts from a fresh window system and drawing layer, and the colour depth is
        // set before the window is made, so that window is created and painted at that depth.
        plat::testing::ResetWindowSystem();
        plat::testing::ResetGdi();
        plat::testing::SetDesktop(1024, 768, desktop);
        CTextWindow* window = MakeWindow();
        ExpectPainted(*window, {}, desktop);
        window->WriteStream("Stream: blue {}[]\n");
        window->WriteError("Error: red\n");
        // A line begun before shows whole once later text finishes it.
        window->WriteDebug("Debug: ");
        // Pumping here makes the window take in the unfinished "Debug: " on its own, so the next
        // write has to extend a line that already exists.
        PumpTextWindow();
        window->WriteDebug("green\nDebug again\n");
        PumpTextWindow();
        const Row stream{"Stream: blue {}[]", kBlue, 0xFFFFFF};
        const Row error{"Error: red", kRed, 0xFFFFFF};
        const Row green{"Debug: green", kGreen, 0xFFFFFF};
        ExpectPainted(*window, {stream, error, green, {"Debug again", kGreen, 0xFFFFFF}}, desktop);
        const plat::POINT selected = PointOfLine(*window, 3);
        plat::testing::Click(Button::Left, selected.x, selected.y);
        PumpTextWindow();
        ExpectPainted(*window, {stream, error, green, {"Debug again", 0xFFFFFF, kBlack}}, desktop);
        // MakeWindow overwrites handle_ on the next pass, and TearDown knows only the last handle,
        // so each pass destroys its own window.
        plat::DestroyWindow(window->Window());
        PumpTextWindow();
    }
}

TEST_F(TextWindowTest, NewLinesScrollIntoViewUntilFollowingIsSwitchedOff) {
    CTextWindow* window = MakeWindow(1000);
    WriteLines(*window, 100);
    // The two counts serve different ends below: following places the view by whole rows, while
    // the page keys and the scroll bar's page codes move by rows.
    const std::int32_t rows = window->Rows();
    const std::int32_t whole = window->WholeRows();
    // The lines must overflow the window, or there would be nothing to scroll and the expected
    // positions would be wrong.
    ASSERT_LT(whole, 100);
    // The newest line is the last whole row.
    EXPECT_EQ(TopLine(*window), 100 - whole);
    EXPECT_EQ(plat::GetScrollPos(window->Window(), plat::SB_VERT), 100 - whole);
    int minimum = -1, maximum = -1;
    plat::GetScrollRange(window->Window(), plat::SB_VERT, &minimum, &maximum);
    EXPECT_EQ(minimum, 0);
    // The range runs over line numbers, so 100 lines give 0 to 99.
    EXPECT_EQ(maximum, 99);

    Key(plat::VK_HOME);
    WriteLines(*window, 1);
    EXPECT_EQ(TopLine(*window), 101 - whole); // following brings the view back
    Key(plat::VK_SPACE);                      // following off
    Key(plat::VK_HOME);
    WriteLines(*window, 5);
    EXPECT_EQ(TopLine(*window), 0);
    EXPECT_EQ(window->Follow(), 0);

    // The steps build on one another, each starting where the last one left the view. There are
    // now 100 + 1 + 5 = 106 lines, so End goes to 105, which puts the last line at the top of the
    // window.
    struct Step {
        const char* what;
        std::function<void()> act;
        std::int32_t top;
    } steps[] = {
        {"Down", [] { Key(plat::VK_DOWN); }, 1},
        {"Page Down", [] { Key(plat::VK_NEXT); }, 1 + rows},
        {"Up", [] { Key(plat::VK_UP); }, rows},
        {"End", [] { Key(plat::VK_END); }, 105},
        {"Page Up", [] { Key(plat::VK_PRIOR); }, 105 - rows},
        {"Home", [] { Key(plat::VK_HOME); }, 0},
        {"Up at the top", [] { Key(plat::VK_UP); }, 0},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(TopLine(*window), step.top) << step.what;
        EXPECT_EQ(plat::GetScrollPos(window->Window(), plat::SB_VERT), step.top) << step.what;
    }
    // What the scroll bar sends.
    const struct Scroll {
        plat::UINT code;
        int position;
        std::int32_t top;
    } scrolls[] = {
        {plat::SB_LINEDOWN, 0, 1},
        {plat::SB_PAGEDOWN, 0, 1 + rows},
        {plat::SB_LINEUP, 0, rows},
        {plat::SB_THUMBTRACK, 50, 50},
        {plat::SB_PAGEUP, 0, 50 - rows},
        {plat::SB_THUMBPOSITION, 500, 105},
        {plat::SB_TOP, 0, 0},
        {plat::SB_BOTTOM, 0, 105},
        {plat::SB_ENDSCROLL, 0, 105},
    };
    for (const Scroll& scroll : scrolls) {
        // WM_VSCROLL carries the code in the low word of wParam and the thumb position in the high
        // word. The position matters only to the two thumb codes; the others pass 0.
        plat::PostMessageA(window->Window(), plat::WM_VSCROLL,
                           plat::MAKEWPARAM(static_cast<int>(scroll.code), scroll.position), 0);
        PumpTextWindow();
        EXPECT_EQ(TopLine(*window), scroll.top) << scroll.code;
    }
}

TEST_F(TextWindowTest, DraggingSelectsFromTheAnchor) {
    CTextWindow* window = MakeWindow();
    WriteLines(*window, 20);
    // With the view at the top and not scrolled, line numbers and rows on the screen are the same,
    // which the points below rely on.
    ASSERT_EQ(TopLine(*window), 0);
    // Out to one side and back past the anchor: the far end stays.
    Drag(*window, 5, {8, 3});
    // The drag reaches 8, giving 5 to 8, then jumps to 3 in one move. Only the start changes, so
    // the range is 3 to 8 and not 3 to 5.
    EXPECT_EQ(Selection(*window), std::make_pair(3, 8));
    EXPECT_EQ(SelectedLines(*window), Range(3, 8));
    Release(*window, 3);
    // Back one line at a time: the end follows down to the anchor, then the start moves.
    Drag(*window, 5, {8, 7, 6, 5, 4, 3});
    EXPECT_EQ(Selection(*window), std::make_pair(3, 5));
    EXPECT_EQ(SelectedLines(*window), Range(3, 5));
    // Below the last line counts as the last line; above the first row changes nothing.
    const plat::POINT below = PointOfLine(*window, 30);
    plat::testing::MoveCursor(below.x, below.y);
    PumpTextWindow();
    EXPECT_EQ(Selection(*window), std::make_pair(3, 19));
    const plat::POINT above = PointOfLine(*window, -2);
    plat::testing::MoveCursor(above.x, above.y);
    PumpTextWindow();
    EXPECT_EQ(Selection(*window), std::make_pair(3, 19));
    Release(*window, 19);
    // Moves without the button select nothing more; a press below the lines starts nothing.
    const plat::POINT line1 = PointOfLine(*window, 1);
    plat::testing::MoveCursor(line1.x, line1.y);
    PumpTextWindow();
    EXPECT_EQ(Selection(*window), std::make_pair(3, 19));
    const plat::POINT empty = PointOfLine(*window, 25);
    plat::testing::Click(Button::Left, empty.x, empty.y);
    PumpTextWindow();
    EXPECT_EQ(Selection(*window), std::make_pair(3, 19));
}

TEST_F(TextWindowTest, CopyPutsTheSelectedLinesOnTheClipboard) {
    CTextWindow* window = MakeWindow();
    WriteLines(*window, 8);
    const struct Copy {
        plat::UINT key;
        std::int32_t from, to;
        const char* text;
    } copies[] = {{'C', 2, 4, "line 2\r\nline 3\r\nline 4\r\n"},
                  {plat::VK_INSERT, 6, 5, "line 5\r\nline 6\r\n"}};
    // The second entry drags upwards from 6 to 5, yet the text is expected in line order. A copy
    // also clears the selection, so each pass starts without one.
    for (const Copy& copy : copies) {
        Drag(*window, copy.from, {copy.to});
        Release(*window, copy.to);
        CopyKeys(copy.key);
        EXPECT_EQ(plat::testing::ClipboardText(), copy.text) << copy.key;
        EXPECT_EQ(Selection(*window), std::make_pair(-1, -1));
        EXPECT_TRUE(SelectedLines(*window).empty());
    }
    // Without a selection the command does nothing.
    const int blocks = plat::testing::LiveGlobalBlocks();
    plat::SendMessageA(window->Window(), plat::WM_COMMAND, kCopySelectionCommand, 0);
    EXPECT_EQ(plat::testing::ClipboardText(), "line 5\r\nline 6\r\n");
    EXPECT_EQ(plat::testing::LiveGlobalBlocks(), blocks);
    EXPECT_TRUE(boxes_.Shown().empty());
}

TEST_F(TextWindowTest, ACopyThatCannotBeMadeSaysSoAndLeavesNothingBehind) {
    struct Case {
        const char* message;
        // Returning shared_ptr<void> lets faults of unrelated types share one table. Each pointer
        // still destroys its real type, and the fault lasts as long as the pointer lives.
        std::function<std::shared_ptr<void>()> fault;
    } cases[] = {
        {"Unable to allocate clipboard",
         [] { return std::make_shared<plat::testing::ClipboardHeldElsewhere>(); }},
        {"Unable to allocate copy buffer",
         [] { return std::make_shared<plat::testing::GlobalAllocFailure>(); }},
    };
    CTextWindow* window = MakeWindow();
    WriteLines(*window, 3);
    for (const Case& c : cases) {
        // A script for each case starts with an empty list, so the count of one box below belongs
        // to this case alone.
        plat::testing::MessageBoxScript boxes;
        Drag(*window, 0, {1});
        Release(*window, 1);
        const int blocks = plat::testing::LiveGlobalBlocks();
        {
            // The fault covers only the copy itself. The selection is made before it, and it is
            // lifted before the clipboard is read back.
            auto fault = c.fault();
            CopyKeys('C');
        }
        ASSERT_EQ(boxes.Shown().size(), 1u) << c.message;
        EXPECT_EQ(boxes.Shown()[0].caption, "INFO");
        EXPECT_EQ(boxes.Shown()[0].text, c.message);
        EXPECT_EQ(plat::testing::LiveGlobalBlocks(), blocks) << c.message;
        // No copy succeeds in this test, so the clipboard has no text at all. The selection is
        // dropped even though the copy failed.
        EXPECT_EQ(plat::testing::ClipboardText(), std::nullopt);
        EXPECT_EQ(Selection(*window), std::make_pair(-1, -1));
    }
}

TEST_F(TextWindowTest, ResizingKeepsTheClientAreaToWholeLines) {
    CTextWindow* window = MakeWindow();
    WriteLines(*window, 3); // the scroll bar shows
    const std::int32_t height = window->LineHeight();
    plat::RECT before;
    plat::GetClientRect(window->Window(), &before);
    plat::RECT outer;
    plat::GetWindowRect(window->Window(), &outer);
    // The height taken by the border and title. Adding it to a wanted client height gives the
    // outer height that SetWindowPos expects.
    const int frame = (outer.bottom - outer.top) - before.bottom;
    for (int asked : {10 * height, 10 * height + 1, 10 * height + height - 1, 3}) {
        plat::SetWindowPos(window->Window(), nullptr, 0, 0, outer.right - outer.left, asked + frame,
                           plat::SWP_NOMOVE | plat::SWP_NOZORDER);
        PumpTextWindow();
        plat::RECT client;
        plat::GetClientRect(window->Window(), &client);
        // The client height rounds up to the next whole line. With a height of 16, asking for 160
        // gives 160, 161 and 175 both give 176, and 3 gives 16.
        EXPECT_EQ(client.bottom, (asked + height - 1) / height * height) << asked;
        EXPECT_EQ(client.right, before.right) << asked;
        plat::RECT moved;
        plat::GetWindowRect(window->Window(), &moved);
        EXPECT_EQ(moved.left, outer.left);
        EXPECT_EQ(moved.top, outer.top);
        EXPECT_EQ(window->Rows(), client.bottom / height);
        EXPECT_EQ(window->WholeRows(), client.bottom / height);
    }
}

TEST_F(TextWindowTest, AClosedWindowLeavesTheFanOutAndFreesWhatItHad) {
    auto* other = new CaptureSink;
    other->Attach();
    CTextWindow* window = MakeWindow();
    // The test puts its own window in the global pointer to check that destroying the window
    // clears it.
    g_pDebugWindow = window;
    EXPECT_EQ(plat::testing::LiveFonts(), 1);
    // Texts still on their way when the window goes are freed with it (the leak check sees
    // any that are not).
    CSysOut::WriteOut("never shown\n");
    CSysOut::WriteOut("nor this\n");
    // There is no pump before this, so both texts are still queued when the window goes. The
    // window object is deleted with it, so the checks below use handle_ and not the pointer.
    plat::DestroyWindow(window->Window());
    PumpTextWindow();
    EXPECT_FALSE(plat::IsWindow(handle_));
    EXPECT_EQ(g_pDebugWindow.load(), nullptr);
    EXPECT_EQ(plat::testing::LiveFonts(), 0);
    // Later writes reach the sinks that are left, and no window.
    CSysOut::WriteOut("after\n");
    // The other sink has all three texts, including the two the window never showed, so it does
    // not depend on the window's queue.
    EXPECT_EQ(other->out, "never shown\nnor this\nafter\n");
    delete other;
}

TEST_F(TextWindowTest, ResourcesThatCannotBeHadEndTheProgram) {
    const std::string longLine(100, 'x');
    struct Case {
        const char* message;
        std::function<void()> run;
    } cases[] = {
        {"Unable to allocate TextLineBuffer",
         [] {
             // The limit is a local object, so it holds just while the window is built. A buffer
             // for 10240 lines cannot fit in 1000 bytes.
             plat::testing::HeapAllocLimit limit(1000);
             new CTextWindow("Test Window", 10240);
         }},
        {"Unable to register text window class",
         [] {
             // Taking the class name first makes the window's own registration fail, since a name
             // can be registered only once.
             plat::WNDCLASSA other;
             other.lpfnWndProc = plat::DefWindowProcA;
             other.lpszClassName = kTextWindowClass;
             plat::RegisterClassA(&other);
             new CTextWindow("Test Window", 10);
         }},
        {"Unable to create text window",
         [] {
             plat::testing::WindowCreationFailure failure;
             new CTextWindow("Test Window", 10);
         }},
        {"Unable to create font",
         [] {
             plat::testing::FontCreationFailure failure;
             new CTextWindow("Test Window", 10);
         }},
        {"Unable to allocate memory for string copy",
         [this, &longLine] {
             // The window is made before the limit is set, so that the copy of the 100-character
             // text is what fails and not the construction.
             CTextWindow* window = MakeWindow(10);
             plat::testing::HeapAllocLimit limit(64);
             window->WriteOut(longLine.c_str());
         }},
        {"GetSelectionAsString: Unable to allocate string memory",
         [this, &longLine] {
             CTextWindow* window = MakeWindow(10);
             for (int i = 0; i < 3; ++i)
                 window->WriteOut((longLine + "\n").c_str());
             PumpTextWindow();
             Drag(*window, 0, {2});
             Release(*window, 2);
             // Three lines of 100 characters, each with its line ending, need over 300 bytes. The
             // limit comes after the lines are stored and selected, so building the copied string
             // is the first thing to exceed it.
             plat::testing::HeapAllocLimit limit(200);
             plat::SendMessageA(window->Window(), plat::WM_COMMAND, kCopySelectionCommand, 0);
         }},
    };
    for (const Case& c : cases) {
        // The reset keeps a case from inheriting the class registration or window of the one
        // before, which could make it fail with the wrong message.
        plat::testing::ResetWindowSystem();
        plat::testing::ResetGdi();
        plat::testing::MessageBoxScript boxes;
        handle_ = nullptr;
        plat::SetLastError(0);
        // CatchExit hands back the exit code instead of letting the test process end, so the
        // remaining cases can run.
        EXPECT_EQ(plat::testing::CatchExit(c.run), kFatalExitCode) << c.message;
        ASSERT_EQ(boxes.Shown().size(), 1u) << c.message;
        EXPECT_EQ(boxes.Shown()[0].caption, "FATAL ERROR");
        const std::string text = boxes.Shown()[0].text;
        // The message is the first line of the box's text; the last error follows on a later line.
        EXPECT_EQ(text.substr(0, text.find('\n')), c.message);
        EXPECT_NE(text.find("\n GetLastError()="), std::string::npos) << text;
        // Only the cases that got a window through MakeWindow have set handle_. Where the
        // constructor itself failed it is still null and there is nothing to destroy here.
        if (handle_ && plat::IsWindow(handle_)) plat::DestroyWindow(handle_);
        handle_ = nullptr;
    }
}

} // namespace
} // namespace kalv::test
