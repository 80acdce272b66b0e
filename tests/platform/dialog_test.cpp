// Dialog boxes made from registered templates: the modal loop and how it ends, the controls
// and the calls that reach them, and the test surface's script of presses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plat/kernel.h"
#include "plat/keys.h"
#include "plat/testing/dialogs.h"
#include "plat/testing/gdi.h"
#include "plat/text.h"
#include "window_fixture.h"

namespace {

using namespace plat;
using plat::testing::DialogScript;
using window_test::WindowTest;
using Kind = DialogControlKind;

// A modal box is driven here from inside its own loop. The fixture registers a template under this
// number, Run opens it and blocks, and a DialogScript alive during that call supplies the steps.
// The script is not passed to Run: its steps name this number, so it has to be built and filled
// before the box opens.
constexpr WORD kSample = 111;
constexpr int kBoxA = 1009;
constexpr int kBoxB = 1011;
constexpr int kResult = 1017;
constexpr int kHiddenButton = 1020;
constexpr int kDisabledButton = 1021;

// A progress box of the kind the set-up programs show: a picture, texts, check boxes,
// separator lines, a text box and buttons, one of them hidden.
DialogTemplate SampleTemplate() {
    // The order of the controls matters: tests read index 6 as the text box and index 8 as OK, and
    // one table checks all twelve in turn. kBoxB has to stay the first control with a tab stop, as
    // the focus is expected there.
    DialogTemplate t;
    t.caption = "Sample Box";
    t.x = 20;
    t.y = 10;
    t.width = 188;
    t.height = 159;
    t.controls = {
        {.kind = Kind::Picture,
         .text = "",
         .x = 6,
         .y = 6,
         .width = 40,
         .height = 30,
         .resource = 112},
        {.kind = Kind::Text,
         .text = "Removing the parts",
         .x = 52,
         .y = 6,
         .width = 130,
         .height = 16},
        {.kind = Kind::Separator, .text = "", .x = 6, .y = 40, .width = 176, .height = 2},
        {.kind = Kind::CheckBox,
         .id = kBoxA,
         .text = "Files",
         .x = 6,
         .y = 46,
         .width = 100,
         .height = 10},
        {.kind = Kind::AutoCheckBox,
         .id = kBoxB,
         .text = "Folders",
         .x = 6,
         .y = 58,
         .width = 100,
         .height = 10,
         .tabStop = true},
        {.kind = Kind::GroupBox, .text = "Result", .x = 4, .y = 72, .width = 180, .height = 40},
        {.kind = Kind::TextBox,
         .id = kResult,
         .text = "",
         .x = 8,
         .y = 82,
         .width = 172,
         .height = 26,
         .style = ES_MULTILINE | ES_READONLY},
        {.kind = Kind::Separator, .text = "", .x = 6, .y = 116, .width = 176, .height = 2},
        {.kind = Kind::DefaultPushButton,
         .id = IDOK,
         .text = "OK",
         .x = 40,
         .y = 136,
         .width = 50,
         .height = 14,
         .tabStop = true},
        {.kind = Kind::PushButton,
         .id = IDCANCEL,
         .text = "Cancel",
         .x = 100,
         .y = 136,
         .width = 50,
         .height = 14,
         .tabStop = true},
        {.kind = Kind::PushButton,
         .id = kHiddenButton,
         .text = "Later",
         .x = 130,
         .y = 120,
         .width = 50,
         .height = 14,
         .hidden = true},
        {.kind = Kind::PushButton,
         .id = kDisabledButton,
         .text = "Skip",
         .x = 6,
         .y = 120,
         .width = 50,
         .height = 14,
         .disabled = true,
         .tabStop = true},
    };
    return t;
}

// What the dialog procedure saw, and how it answers: it ends the dialog with the id of any
// command it gets unless told to ignore them.
struct ProcedureLog {
    std::vector<UINT> messages;
    std::vector<int> commands;
    // The lParam of WM_INITDIALOG, which is the last argument given to DialogBoxParamA.
    LPARAM initParameter = 0;
    HWND initFocus = nullptr;
    bool ignoreCommands = false;
};
// Global because a dialog procedure is a plain function and cannot capture a test's locals. It
// keeps growing across runs, so a test that opens several boxes has to reset it before each one.
ProcedureLog g_log;

// Called from within the modal loop. Returning 1 for WM_INITDIALOG accepts the focus the dialog
// chose, whose control arrives in wParam; returning 0 for the messages not handled here leaves
// them to the default handling.
INT_PTR LoggingProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    g_log.messages.push_back(message);
    if (message == WM_INITDIALOG) {
        g_log.initParameter = lParam;
        g_log.initFocus = reinterpret_cast<HWND>(wParam);
        return 1;
    }
    if (message == WM_COMMAND) {
        const int id = LOWORD(wParam);
        g_log.commands.push_back(id);
        // Only OK and Cancel end the box. The press of a check box is recorded but leaves the
        // dialog open, so a script can go on with further steps.
        if (!g_log.ignoreCommands && (id == IDOK || id == IDCANCEL)) EndDialog(dialog, id);
        return 1;
    }
    return 0;
}

class Dialogs : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        g_log = {};
        RegisterDialogResource(kSample, SampleTemplate());
    }
    // Returns only when the dialog has ended, so whatever a test wants to know about the open box
    // must be collected by a script step during this call.
    INT_PTR Run(HWND owner = nullptr, LPARAM parameter = 0) {
        return DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kSample), owner, LoggingProcedure,
                               parameter);
    }
};

TEST_F(Dialogs, EveryKindOfControlIsMadeShownAndReadBack) {
    DialogScript script;
    std::optional<plat::testing::DialogState> seen;
    HWND boxB = nullptr;
    script
        .Then(kSample,
              [&](HWND dialog) {
                  // The state is taken while the window still exists, since the window is gone
                  // once Run returns. The handle in boxB is kept only to be compared with the
                  // focus later.
                  seen = plat::testing::ReadDialog(dialog);
                  boxB = GetDlgItem(dialog, kBoxB);
              })
        .Press(kSample, IDOK);
    EXPECT_EQ(Run(nullptr, 77), IDOK);
    EXPECT_EQ(g_log.initParameter, 77);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->templateId, kSample);
    // A template opened by number reports its name as a hash sign and the decimal number, here
    // 111.
    EXPECT_EQ(seen->templateName, "#111");
    EXPECT_EQ(seen->caption, "Sample Box");
    EXPECT_TRUE(seen->shown);
    EXPECT_TRUE(seen->modal);

    struct Expected {
        int id;
        Kind kind;
        const char* text;
        bool shown;
        bool focused;
    } expected[] = {
        {IDC_STATIC, Kind::Picture, "", true, false},
        {IDC_STATIC, Kind::Text, "Removing the parts", true, false},
        {IDC_STATIC, Kind::Separator, "", true, false},
        {kBoxA, Kind::CheckBox, "Files", true, false},
        // The first shown, enabled control that takes the tab key gets the focus.
        {kBoxB, Kind::AutoCheckBox, "Folders", true, true},
        {IDC_STATIC, Kind::GroupBox, "Result", true, false},
        {kResult, Kind::TextBox, "", true, false},
        {IDC_STATIC, Kind::Separator, "", true, false},
        {IDOK, Kind::DefaultPushButton, "OK", true, false},
        {IDCANCEL, Kind::PushButton, "Cancel", true, false},
        {kHiddenButton, Kind::PushButton, "Later", false, false},
        {kDisabledButton, Kind::PushButton, "Skip", true, false},
    };
    // Checked with ASSERT because the loop below indexes both lists by the same position.
    ASSERT_EQ(seen->controls.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const auto& control = seen->controls[i];
        EXPECT_EQ(control.id, expected[i].id) << i;
        EXPECT_EQ(control.kind, expected[i].kind) << i;
        EXPECT_EQ(control.text, expected[i].text) << i;
        EXPECT_EQ(control.shown, expected[i].shown) << i;
        EXPECT_EQ(control.focused, expected[i].focused) << i;
        EXPECT_FALSE(control.checked) << i;
    }
    // WM_INITDIALOG named the same control that was later found focused.
    EXPECT_EQ(g_log.initFocus, boxB);
    // Dialog units: 6 pixels for 4 across, 13 for 8 down.
    EXPECT_EQ(seen->controls[8].rect.left, 60);
    // Halves and fractions show how units are rounded. The top is 136 * 13 / 8 = 221 exactly,
    // while the bottom edge at 136 + 14 = 150 units gives 243.75 and becomes 244. Across, 40 and
    // 90 units give 60 and 135.
    EXPECT_EQ(seen->controls[8].rect.top, 221);
    EXPECT_EQ(seen->controls[8].rect.right, 135);
    EXPECT_EQ(seen->controls[8].rect.bottom, 244);
    // The dialog's window went when the loop ended.
    EXPECT_FALSE(IsWindow(seen->window));
    EXPECT_TRUE(plat::testing::OpenDialogs().empty());
}

// The only step measures the box and does not answer it, so the dialog ends with Cancel when the
// script has run out.
TEST_F(Dialogs, TheDialogStandsAtItsPlaceFromTheOwnersClientArea) {
    HWND owner = MakeShown(100, 50, 400, 300);
    DialogScript script;
    RECT dialogRect{};
    RECT client{};
    script.Then(kSample, [&](HWND dialog) {
        GetWindowRect(dialog, &dialogRect);
        GetClientRect(dialog, &client);
    });
    Run(owner);
    // The template's place is 20, 10 in dialog units: 20 * 6 / 4 = 30 pixels across and 10 * 13 /
    // 8 = 16.25, rounded to 16, down. The size belongs to the client area, without any frame: 188
    // units give 282 and 159 give 258.375, so 258.
    EXPECT_EQ(dialogRect.left, 100 + 30);
    EXPECT_EQ(dialogRect.top, 50 + 16);
    EXPECT_EQ(client.right, 282);
    EXPECT_EQ(client.bottom, 258);
    // The owner is active again once the dialog went.
    EXPECT_EQ(GetActiveWindow(), owner);
}

// Each way of answering must lead to the same path: one command to the procedure, which then ends
// the dialog with that id. That is why a case's result also serves as the expected command.
TEST_F(Dialogs, KeysAndPressesEndTheDialogWithTheirCommand) {
    struct Case {
        const char* what;
        std::function<void(DialogScript&)> answer;
        INT_PTR result;
    } cases[] = {
        {"OK pressed", [](DialogScript& s) { s.Press(kSample, IDOK); }, IDOK},
        {"Cancel pressed", [](DialogScript& s) { s.Press(kSample, IDCANCEL); }, IDCANCEL},
        {"Escape", [](DialogScript& s) { s.Key(kSample, VK_ESCAPE); }, IDCANCEL},
        {"Enter presses the default button", [](DialogScript& s) { s.Key(kSample, VK_RETURN); },
         IDOK},
        {"Escape through the keyboard",
         [](DialogScript& s) {
             s.Then(kSample, [](HWND) { plat::testing::KeyDown(VK_ESCAPE, 1); });
         },
         IDCANCEL},
        {"a click on OK",
         [](DialogScript& s) {
             s.Then(kSample, [](HWND dialog) {
                 RECT r;
                 GetWindowRect(GetDlgItem(dialog, IDOK), &r);
                 // Window rectangles are in screen coordinates, as is the click. The button is 75
                 // by 23 pixels, so a point 5 in from its corner is well inside it.
                 plat::testing::Click(plat::testing::Button::Left, r.left + 5, r.top + 5);
             });
         },
         IDOK},
        {"the close box",
         [](DialogScript& s) {
             s.Then(kSample, [](HWND dialog) { plat::testing::RequestClose(dialog); });
         },
         IDCANCEL},
    };
    for (const Case& c : cases) {
        g_log = {};
        DialogScript script;
        c.answer(script);
        EXPECT_EQ(Run(), c.result) << c.what;
        // Comparing the whole list also catches a key or click that sends its command twice.
        EXPECT_EQ(g_log.commands, std::vector<int>{static_cast<int>(c.result)}) << c.what;
        // An unanswered dialog gives Cancel as well, so the result alone could not show that a
        // Cancel case had its step run.
        EXPECT_EQ(script.Pending(), 0u) << c.what;
        ASSERT_EQ(script.Ended().size(), 1u) << c.what;
        EXPECT_EQ(script.Ended()[0].result, c.result) << c.what;
    }
}

// The first step empties the message queue itself. If the script moved on whenever messages were
// taken, the press of OK would run inside this step and close the box under it.
TEST_F(Dialogs, AStepThatTakesMessagesEndsBeforeTheNextStepRuns) {
    DialogScript script;
    bool stillOpen = false;
    script
        .Then(kSample,
              [&](HWND dialog) {
                  MSG msg;
                  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                      DispatchMessageA(&msg);
                  stillOpen = IsWindowVisible(dialog) != 0;
              })
        .Press(kSample, IDOK);
    EXPECT_EQ(Run(), IDOK);
    EXPECT_TRUE(stillOpen);
}

TEST_F(Dialogs, WithNobodyToAskTheDialogEndsAtOnceWithCancel) {
    // The procedure is told as if Escape were pressed, so that it can clean up.
    EXPECT_EQ(Run(), IDCANCEL);
    // The result alone would not show that the procedure was asked; the logged command does.
    EXPECT_EQ(g_log.commands, std::vector<int>{IDCANCEL});
    // A procedure that does not end the dialog then is ended for it: nothing waits for ever.
    g_log = {};
    // The procedure now logs the command without calling EndDialog, so the Cancel result can only
    // come from the dialog loop.
    g_log.ignoreCommands = true;
    EXPECT_EQ(Run(), IDCANCEL);
    EXPECT_EQ(g_log.commands, std::vector<int>{IDCANCEL});
    // So does a script whose steps are for another dialog.
    g_log = {};
    DialogScript script;
    // No dialog 113 is opened, so this step stays pending and does nothing for the box that is.
    script.Press(113, IDOK);
    EXPECT_EQ(Run(), IDCANCEL);
    EXPECT_EQ(script.Pending(), 1u);
}

TEST_F(Dialogs, ButtonsThatCannotBePressedSendNothing) {
    DialogScript script;
    std::vector<std::pair<int, bool>> pressed;
    script.Then(kSample, [&](HWND dialog) {
        // In turn: a hidden button, a disabled one, the id shared by the texts and pictures, a
        // text box, and an id no control has. Each press must report false.
        for (int id : {kHiddenButton, kDisabledButton, IDC_STATIC, kResult, 999})
            pressed.emplace_back(id, plat::testing::PressDialogControl(dialog, id));
        // Nor does a click on a disabled button.
        RECT r;
        GetWindowRect(GetDlgItem(dialog, kDisabledButton), &r);
        plat::testing::Click(plat::testing::Button::Left, r.left + 5, r.top + 5);
    });
    Run();
    for (const auto& [id, ok] : pressed)
        EXPECT_FALSE(ok) << id;
    // This single Cancel comes from the dialog ending unanswered after the script ran out, not
    // from any of the presses.
    EXPECT_EQ(g_log.commands, std::vector<int>{IDCANCEL});
}

TEST_F(Dialogs, CheckBoxesKeepTheirMarks) {
    DialogScript script;
    std::vector<std::pair<bool, bool>> marks; // box A, box B after each step
    // Used both directly within a step and as a step of its own, so marks gets one pair per call,
    // in script order.
    auto read = [&](HWND dialog) {
        marks.emplace_back(plat::testing::ReadDialogControl(dialog, kBoxA)->checked,
                           plat::testing::ReadDialogControl(dialog, kBoxB)->checked);
    };
    script
        .Then(kSample,
              [&](HWND dialog) {
                  EXPECT_EQ(SendDlgItemMessageA(dialog, kBoxA, BM_SETCHECK, BST_CHECKED, 0), 0);
                  read(dialog);
                  EXPECT_EQ(SendDlgItemMessageA(dialog, kBoxA, BM_GETCHECK, 0, 0), BST_CHECKED);
              })
        .Press(kSample, kBoxA) // the program's own box does not turn over when pressed
        .Then(kSample, read)
        .Press(kSample, kBoxB) // an automatic one does
        .Then(kSample, read)
        .Press(kSample, kBoxB)
        .Then(kSample, read)
        .Then(kSample,
              [&](HWND dialog) {
                  // A mark on a button that is no check box is refused.
                  SendDlgItemMessageA(dialog, IDOK, BM_SETCHECK, BST_CHECKED, 0);
                  EXPECT_FALSE(plat::testing::ReadDialogControl(dialog, IDOK)->checked);
              })
        .Press(kSample, IDOK);
    EXPECT_EQ(Run(), IDOK);
    // Setting A by message gives the first pair. Pressing A changes nothing, the first press of B
    // sets its mark, and the second press clears it again.
    const std::vector<std::pair<bool, bool>> expected = {
        {true, false}, {true, false}, {true, true}, {true, false}};
    EXPECT_EQ(marks, expected);
    // Each press of a box told the procedure, as a click does.
    EXPECT_EQ(g_log.commands, (std::vector<int>{kBoxA, kBoxB, kBoxB, IDOK}));
}

TEST_F(Dialogs, TextsAndFontsOfControls) {
    DialogScript script;
    HFONT font = CreateFontA(14, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0x22, "");
    script.Then(kSample, [&](HWND dialog) {
        EXPECT_TRUE(SetDlgItemTextA(dialog, kResult, "All removed.\nGoodbye."));
        char buffer[64];
        // The count leaves out the terminator: 12 characters, one line break and 8 more make 21.
        EXPECT_EQ(GetDlgItemTextA(dialog, kResult, buffer, sizeof buffer), 21u);
        EXPECT_STREQ(buffer, "All removed.\nGoodbye.");
        // Cut to the buffer, always terminated.
        EXPECT_EQ(GetDlgItemTextA(dialog, kResult, buffer, 4), 3u);
        EXPECT_STREQ(buffer, "All");
        // A control that is not there.
        SetLastError(0);
        EXPECT_EQ(GetDlgItem(dialog, 4242), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_CONTROL_ID_NOT_FOUND);
        EXPECT_FALSE(SetDlgItemTextA(dialog, 4242, "x"));
        // The buffer still holds "All" from the call before, so the empty string checked next
        // shows that a failed read clears it.
        EXPECT_EQ(GetDlgItemTextA(dialog, 4242, buffer, sizeof buffer), 0u);
        EXPECT_STREQ(buffer, "");
        EXPECT_EQ(GetDlgCtrlID(GetDlgItem(dialog, kResult)), kResult);

        HWND box = GetDlgItem(dialog, kResult);
        EXPECT_EQ(SendMessageA(box, WM_GETFONT, 0, 0), 0);
        SendMessageA(box, WM_SETFONT, reinterpret_cast<WPARAM>(font), 1);
        EXPECT_EQ(SendMessageA(box, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font));
        // The test surface must report the font the control was given by message.
        EXPECT_EQ(plat::testing::ReadDialogControl(dialog, kResult)->font, font);
        // The caption is the dialog's title.
        SetWindowTextA(dialog, "Done");
        EXPECT_EQ(plat::testing::ReadDialog(dialog)->caption, "Done");
    });
    script.Press(kSample, IDOK);
    Run();
    ASSERT_EQ(script.Ended().size(), 1u);
    // The box's window no longer exists here. The script keeps the state each dialog had when it
    // ended, and index 6 is the text box.
    EXPECT_EQ(script.Ended()[0].state.controls[6].text, "All removed.\nGoodbye.");
    // The font is deleted only after Run, because the text box uses it for as long as the dialog
    // is open.
    EXPECT_TRUE(DeleteObject(font));
}

// The distance is measured from pixels. An H has upright strokes over its full height, so each
// line gives one unbroken band of black rows, and the two band tops lie one line apart.
TEST_F(Dialogs, ATextBoxsLinesStandTheFontsHeightAndLeadingApart) {
    DialogScript script;
    HFONT font = CreateFontA(14, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0x22, "");
    script.Then(kSample, [&](HWND dialog) {
        HWND box = GetDlgItem(dialog, kResult);
        SendMessageA(box, WM_SETFONT, reinterpret_cast<WPARAM>(font), 1);
        EXPECT_TRUE(SetDlgItemTextA(dialog, kResult, "H\nH"));
        InvalidateRect(box, nullptr, 1);
        // Paints at once instead of waiting for the loop to deliver WM_PAINT, so the picture read
        // below already holds the new text.
        UpdateWindow(box);
        HDC dc = GetDC(box);
        // A fresh device context has its own default font; without this the metrics would describe
        // that one.
        SelectObject(dc, font);
        TEXTMETRICA metrics{};
        EXPECT_TRUE(GetTextMetricsA(dc, &metrics));
        ReleaseDC(box, dc);
        // With no leading, a line step of the height alone would pass as well.
        EXPECT_GT(metrics.tmExternalLeading, 0);

        // The rows where a line's letter starts: black after a row without black.
        const plat::testing::Picture picture = plat::testing::ReadClientPicture(box);
        std::vector<int> starts;
        bool before = false;
        // Three pixels on every side are left out, so that a dark edge is not taken for a letter.
        for (int y = 3; y < picture.height - 3; ++y) {
            bool black = false;
            for (int x = 3; x < picture.width - 3; ++x)
                black |= picture.At(x, y) == 0;
            // Only the change from a row without black to one with black counts. Black rows 5 to
            // 12 and 20 to 27 would give 5 and 20.
            if (black && !before) starts.push_back(y);
            before = black;
        }
        ASSERT_EQ(starts.size(), 2u);
        EXPECT_EQ(starts[1] - starts[0], metrics.tmHeight + metrics.tmExternalLeading);
    });
    script.Press(kSample, IDOK);
    Run();
    EXPECT_EQ(script.Pending(), 0u);
    EXPECT_TRUE(DeleteObject(font));
}

TEST_F(Dialogs, TheOwnerTakesNoInputWhileTheDialogIsOpen) {
    HWND owner = MakeShown(0, 0, 200, 200);
    DialogScript script;
    script.Then(kSample, [&](HWND) {
        // The dialog starts 30 pixels in from the owner's left edge, so x = 5 hits the owner and
        // not the box over it.
        plat::testing::Click(plat::testing::Button::Left, 5, 190);
        PostMessageA(owner, WM_USER, 1, 2); // the program's own messages still arrive
    });
    script.Press(kSample, IDOK);
    Run(owner);
    EXPECT_TRUE(MessagesOf(owner, {WM_LBUTTONDOWN, WM_LBUTTONUP}).empty());
    EXPECT_EQ(MessagesOf(owner, {WM_USER}).size(), 1u);
}

TEST_F(Dialogs, AQuitMessageEndsTheDialogAndIsPostedAgain) {
    DialogScript script;
    script.Then(kSample, [](HWND) { PostQuitMessage(3); });
    EXPECT_EQ(Run(), IDCANCEL);
    MSG msg;
    // The loop took the quit message to end the box, so it has to be back in the queue for the
    // program's outer loop, with its exit code unchanged.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(Dialogs, NamedTemplatesAreFoundInAnyCase) {
    DialogTemplate t;
    t.caption = "Named";
    t.width = 40;
    t.height = 20;
    t.controls = {
        {.kind = Kind::DefaultPushButton, .id = IDOK, .text = "OK", .width = 30, .height = 14}};
    RegisterDialogResource("AboutBox", t);
    DialogScript script;
    std::string name;
    script
        .Then("ABOUTBOX",
              [&](HWND dialog) { name = plat::testing::ReadDialog(dialog)->templateName; })
        .Key("aboutbox", VK_RETURN);
    // Four spellings meet here: the registered one, two in the script and this one. The name
    // reported back is the caller's spelling, not the registered one.
    EXPECT_EQ(DialogBoxParamA(nullptr, "aboutBOX", nullptr, LoggingProcedure, 0), IDOK);
    EXPECT_EQ(name, "aboutBOX");
}

} // namespace
