// Modeless dialog boxes: made hidden unless the template shows them, WM_INITDIALOG before the
// call returns, buttons answered through the program's own message loop, ending without a
// loop, and the calls a program makes on the controls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plat/kernel.h"
#include "plat/modeless_dialog.h"
#include "plat/testing/dialogs.h"
#include "window_fixture.h"

namespace {

using namespace plat;
using plat::testing::DialogScript;
using plat::testing::ReadDialog;
using plat::testing::ReadDialogControl;
using Kind = DialogControlKind;

constexpr WORD kQuestion = 113;
constexpr int kCheck = 1005;
constexpr int kText = 1010;

// The visible argument decides only whether the dialog comes up shown. The tests find the controls
// by id, not by their place in the list, so ids must stay unique within the template.
DialogTemplate Question(bool visible) {
    DialogTemplate t;
    t.caption = "DirectX";
    t.width = 316;
    t.height = 60;
    t.visible = visible;
    // Members that are not named keep their defaults. The named ones have to follow the order in
    // which the struct declares them, or the initialiser does not compile.
    t.controls = {
        {.kind = Kind::PushButton,
         .id = 1,
         .text = "&Yes",
         .x = 80,
         .y = 40,
         .width = 50,
         .height = 14,
         .tabStop = true},
        {.kind = Kind::PushButton,
         .id = 2,
         .text = "&No",
         .x = 180,
         .y = 40,
         .width = 50,
         .height = 14,
         .tabStop = true},
        {.kind = Kind::Text,
         .id = kText,
         .text = "Do you want to install DirectX first?",
         .x = 10,
         .y = 8,
         .width = 290,
         .height = 10},
        {.kind = Kind::CheckBox,
         .id = kCheck,
         .text = "Files",
         .x = 10,
         .y = 22,
         .width = 100,
         .height = 10},
    };
    return t;
}

// What the procedure saw, as "message:id" for commands and "init" for WM_INITDIALOG.
std::vector<std::string> g_seen;
bool g_initFoundWindow = false;
// Tells two dialogs made from the same template apart, as their commands carry the same control
// ids.
HWND g_commandWindow = nullptr;

// Answering 1 says the message was dealt with, and for WM_INITDIALOG it leaves the first focus to
// the dialog. 0 hands the rest to the default dialog handling. State goes to globals because a
// plain function has nowhere else to keep it.
INT_PTR RecordProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        g_seen.push_back("init");
        g_initFoundWindow = IsWindow(dialog) != 0;
        return 1;
    }
    if (message == WM_COMMAND) {
        // The low word of wParam is the control's id and the high word its notification code, so
        // pressing &No is recorded as "command:2".
        g_seen.push_back("command:" + std::to_string(LOWORD(wParam)));
        g_commandWindow = dialog;
        return 1;
    }
    return 0;
}

// The program's own loop: it takes whatever messages are there and goes on.
void RunProgramLoop(int passes) {
    for (int i = 0; i < passes; ++i) {
        MSG msg;
        // A peek on an empty queue returns at once, so the run ends even if nothing comes, where
        // GetMessageA would block. Messages posted while one is dispatched are still taken in the
        // same pass.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}

class ModelessDialog : public window_test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        g_seen.clear();
        g_initFoundWindow = false;
    }
    void TearDown() override {
        // Tests may have destroyed some dialogs already, and a failed creation leaves a null
        // entry, so IsWindow picks out those still open. They go before the base fixture is taken
        // down.
        for (HWND w : made)
            if (IsWindow(w)) DestroyWindow(w);
        WindowTest::TearDown();
    }
    // A template has to be registered under kQuestion first. The handle is noted even when a test
    // then fails, so TearDown can still close the dialog.
    HWND Create() {
        HWND w = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kQuestion), nullptr, RecordProc, 0);
        made.push_back(w);
        return w;
    }
    std::vector<HWND> made;
};

TEST_F(ModelessDialog, HiddenUnlessTheTemplateSaysVisibleAndInitialisedBeforeItReturns) {
    for (bool visible : {false, true}) {
        SCOPED_TRACE(visible ? "visible" : "hidden");
        // The second round registers the same number again, and the new template takes the place
        // of the old: the dialog made then comes up shown. The first dialog stays open meanwhile.
        RegisterDialogResource(kQuestion, Question(visible));
        g_seen.clear();
        HWND dialog = Create();
        ASSERT_NE(dialog, nullptr);
        // No message loop has run yet, so "init" can only have come from inside the call.
        EXPECT_EQ(g_seen, std::vector<std::string>{"init"}) << "sent before the call returned";
        EXPECT_TRUE(g_initFoundWindow);
        EXPECT_EQ(ReadDialog(dialog)->shown, visible);
        EXPECT_FALSE(ReadDialog(dialog)->modal);
        ShowWindow(dialog, SW_SHOW);
        EXPECT_TRUE(ReadDialog(dialog)->shown);
    }
    EXPECT_EQ(CreateDialogParamA(nullptr, MAKEINTRESOURCEA(999), nullptr, RecordProc, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
}

TEST_F(ModelessDialog, PressesReachTheProcedureWhileTheProgramsLoopRuns) {
    RegisterDialogResource(kQuestion, Question(false));
    HWND first = Create();
    HWND second = Create();
    DialogScript script;
    // The press is not bound to a window, only to the template's number. It stays pending while
    // neither dialog is shown.
    script.Press(kQuestion, 2);
    RunProgramLoop(1);
    EXPECT_EQ(g_seen, (std::vector<std::string>{"init", "init"}))
        << "a hidden dialog is not pressed";
    // Showing just one of the two settles where the waiting press goes; Pending then drops to 0,
    // so it was used once.
    ShowWindow(second, SW_SHOW);
    RunProgramLoop(2);
    EXPECT_EQ(g_seen.back(), "command:2");
    EXPECT_EQ(g_commandWindow, second) << "the shown one";
    EXPECT_EQ(script.Pending(), 0u);

    // Ending hides the dialog; it stays open until its window goes.
    EXPECT_EQ(EndDialog(first, 1), 1);
    EXPECT_FALSE(ReadDialog(first)->shown);
    EXPECT_TRUE(IsWindow(first));
    DestroyWindow(first);
    // Until its window is destroyed an ended dialog can still be read, as hidden. After that there
    // is no value, so the result must be tested before it is dereferenced.
    EXPECT_FALSE(ReadDialog(first).has_value());
}

TEST_F(ModelessDialog, TheProgramChecksShowsFocusesAndWritesItsControls) {
    RegisterDialogResource(kQuestion, Question(true));
    HWND dialog = Create();
    HWND box = GetDlgItem(dialog, kCheck);
    EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_UNCHECKED));
    SendMessageA(box, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
    // The state set by message is read back through the test's own view as well, so both must come
    // from one place.
    EXPECT_TRUE(ReadDialogControl(dialog, kCheck)->checked);

    ShowWindow(GetDlgItem(dialog, kText), SW_HIDE);
    EXPECT_FALSE(ReadDialogControl(dialog, kText)->shown);
    SetFocus(GetDlgItem(dialog, 2));
    EXPECT_TRUE(ReadDialogControl(dialog, 2)->focused);
    // Moving the focus to one button must leave the other without it.
    EXPECT_FALSE(ReadDialogControl(dialog, 1)->focused);
    SetDlgItemTextA(dialog, kText, "Removing");
    EXPECT_EQ(ReadDialogControl(dialog, kText)->text, "Removing");
}

} // namespace
