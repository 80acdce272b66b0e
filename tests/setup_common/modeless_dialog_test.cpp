// Modeless dialogs of the set-up programs: the autorun's Yes and No flags routed through the
// table of open dialogs, the table's life and its limit, and the uninstaller's dialog with
// its own procedure and item operations.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/modeless_dialog.h"
#include "plat/testing/dialogs.h"
#include "plat/window.h"

namespace {

using namespace plat;
using plat::testing::PressDialogControl;
using plat::testing::ReadDialogControl;
using Kind = DialogControlKind;

// Exercises CModelessDialog in its two forms. Built with a number as third argument, a dialog
// enters a shared table, and ModelessDialogProc uses the window handle to find the object whose
// yes or no flag a command sets. Built with a procedure, it stays out of the table and the
// procedure answers. The tests press controls through the platform's dialog test helpers and read
// back flags, table counts and control state. The templates must be registered before a dialog is
// made, which the fixture does.
constexpr WORD kQuestion = 113;
constexpr WORD kProgress = 111;
constexpr int kFiles = 1009;
constexpr int kStatus = 1010;

// Control ids carry the meaning: in the question, 1 is Yes and 2 is No; in the progress dialog, 1
// is OK and 2 is Cancel. The tests press by these numbers, so they must stay in step.
void RegisterTemplates() {
    DialogTemplate question;
    question.caption = "DirectX";
    question.fontName = "MS Sans Serif";
    question.pointSize = 9;
    question.width = 316;
    question.height = 60;
    question.controls = {
        {.kind = Kind::PushButton,
         .id = 1,
         .text = "&Yes",
         .x = 90,
         .y = 40,
         .width = 50,
         .height = 14},
        {.kind = Kind::PushButton,
         .id = 2,
         .text = "&No",
         .x = 170,
         .y = 40,
         .width = 50,
         .height = 14},
        {.kind = Kind::Text,
         .id = 1010,
         .text = "Do you want to install DirectX first?",
         .x = 8,
         .y = 6,
         .width = 300,
         .height = 10},
    };
    RegisterDialogResource(kQuestion, question);

    DialogTemplate progress;
    progress.caption = "Uninstall";
    progress.width = 188;
    progress.height = 100;
    // The question template does not set this; tests that press its buttons call ShowWindow first.
    progress.visible = true;
    progress.controls = {
        {.kind = Kind::Text,
         .id = kStatus,
         .text = "Removing",
         .x = 6,
         .y = 6,
         .width = 170,
         .height = 10},
        {.kind = Kind::CheckBox,
         .id = kFiles,
         .text = "Files",
         .x = 6,
         .y = 20,
         .width = 100,
         .height = 10},
        {.kind = Kind::PushButton,
         .id = 1,
         .text = "OK",
         .x = 60,
         .y = 70,
         .width = 50,
         .height = 14,
         .tabStop = true},
        {.kind = Kind::PushButton,
         .id = 2,
         .text = "Cancel",
         .x = 120,
         .y = 70,
         .width = 50,
         .height = 14,
         .tabStop = true},
    };
    RegisterDialogResource(kProgress, progress);
}

class ModelessDialogs : public ::testing::Test {
protected:
    void SetUp() override { RegisterTemplates(); }
    // The table is shared by the whole process, so a dialog left registered would upset the counts
    // of the next test. Objects local to a test body are already destroyed when this runs.
    void TearDown() override { ASSERT_EQ(CModelessDialog::TableSlots(), 0) << "left behind"; }
};

// A dialog that writes down the messages its handler is given.
class RecordingDialog : public CModelessDialog {
public:
    RecordingDialog() : CModelessDialog(nullptr, kQuestion, 1) {}
    // Notes the message first and then hands it on, so the flags and the result are still those of
    // the base class.
    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        seen.push_back(message);
        return CModelessDialog::HandleMessage(message, wParam, lParam);
    }
    std::vector<UINT> seen;
};

TEST_F(ModelessDialogs, TwoOpenDialogsEachGetTheirOwnCommands) {
    // Both come from one template and have equal control ids, so the window handle is all that
    // tells their commands apart.
    auto first = std::make_unique<CModelessDialog>(nullptr, kQuestion, 1);
    auto second = std::make_unique<CModelessDialog>(nullptr, kQuestion, 1);
    ASSERT_NE(first->window, nullptr);
    ASSERT_NE(first->window, second->window);
    ShowWindow(first->window, SW_SHOW);
    ShowWindow(second->window, SW_SHOW);
    EXPECT_TRUE(PressDialogControl(second->window, 2));
    EXPECT_EQ(second->no, 1);
    EXPECT_EQ(second->yes, 0);
    EXPECT_EQ(first->no, 0) << "the other dialog's flags stay";
    EXPECT_TRUE(PressDialogControl(first->window, 1));
    EXPECT_EQ(first->yes, 1);
    EXPECT_EQ(first->no, 0);
    EXPECT_EQ(second->yes, 0);

    // End hides the window and takes the dialog out of the table, but the object keeps its handle,
    // which the checks below still use.
    first->End();
    EXPECT_FALSE(IsWindowVisible(first->window)) << "ended: hidden";
    EXPECT_EQ(CModelessDialog::RegisteredDialogs(), 1);
    EXPECT_EQ(CModelessDialog::FindDialog(first->window), nullptr);
}

TEST_F(ModelessDialogs, MessagesOfTheCreationFindNoDialog) {
    RecordingDialog dialog;
    ASSERT_NE(dialog.window, nullptr);
    EXPECT_TRUE(dialog.seen.empty()) << "WM_INITDIALOG came before the window was known";
    // The same message sent by hand now finds the dialog, as construction is over. The list must
    // then hold exactly this one entry.
    EXPECT_EQ(ModelessDialogProc(dialog.window, WM_INITDIALOG, 0, 0), 1);
    EXPECT_EQ(dialog.seen, std::vector<UINT>{WM_INITDIALOG});
    // A made-up handle that belongs to no registered dialog: the lookup fails and the procedure
    // answers 0, not handled.
    HWND stranger = reinterpret_cast<HWND>(0x4711);
    EXPECT_EQ(ModelessDialogProc(stranger, WM_INITDIALOG, 0, 0), 0);
    EXPECT_EQ(dialog.HandleMessage(WM_PAINT, 0, 0), 0);
    // Id 7 is neither Yes nor No: the result is 1, yet both flags stay 0.
    EXPECT_EQ(dialog.HandleMessage(WM_COMMAND, 7, 0), 1) << "any command is taken";
    EXPECT_EQ(dialog.yes + dialog.no, 0);
}

TEST_F(ModelessDialogs, TheTableComesWithTheFirstDialogAndHoldsTen) {
    EXPECT_EQ(CModelessDialog::TableSlots(), 0);
    std::vector<std::unique_ptr<CModelessDialog>> dialogs;
    // One more than the table holds, so the last dialog gets a window but no slot.
    for (int i = 0; i < 11; ++i)
        dialogs.push_back(std::make_unique<CModelessDialog>(nullptr, kQuestion, 1));
    EXPECT_EQ(CModelessDialog::TableSlots(), 10);
    EXPECT_EQ(CModelessDialog::RegisteredDialogs(), 10);
    CModelessDialog& eleventh = *dialogs.back();
    EXPECT_EQ(CModelessDialog::FindDialog(eleventh.window), nullptr);
    ShowWindow(eleventh.window, SW_SHOW);
    // True here does not mean that a dialog object handled the press: the flags checked below stay
    // 0.
    EXPECT_TRUE(PressDialogControl(eleventh.window, 1));
    EXPECT_TRUE(PressDialogControl(eleventh.window, 2));
    EXPECT_EQ(eleventh.yes + eleventh.no, 0) << "its messages are not routed";

    // The table stays while any dialog is registered, and goes with the last.
    dialogs.erase(dialogs.begin(), dialogs.begin() + 9);
    EXPECT_EQ(CModelessDialog::TableSlots(), 10);
    EXPECT_EQ(CModelessDialog::RegisteredDialogs(), 1);
    // Of eleven dialogs, nine are gone. This removes the tenth, the last one registered, and the
    // table goes although the eleventh still exists.
    dialogs.erase(dialogs.begin());
    EXPECT_EQ(CModelessDialog::TableSlots(), 0);
    // Destroying a dialog that never had a slot, with the table already gone, must leave the count
    // at 0.
    dialogs.clear();
    EXPECT_EQ(CModelessDialog::TableSlots(), 0);
}

// A global, because the procedure is a plain function and is given no test object to write to.
bool g_quit = false;

// Returns 1 for what it handles and 0 otherwise. The low word of wParam is the control id in
// WM_COMMAND, so OK sets the flag and Cancel falls through to 0.
INT_PTR UninstallProc(HWND, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) return 1;
    if (message == WM_COMMAND && LOWORD(wParam) == 1) {
        g_quit = true;
        return 1;
    }
    return 0;
}

TEST_F(ModelessDialogs, TheUninstallersDialogAnswersThroughItsOwnProcedure) {
    // Cleared first because the value outlives a test and would still be true if the test were
    // repeated in one process.
    g_quit = false;
    CModelessDialog dialog(nullptr, kProgress, UninstallProc);
    ASSERT_NE(dialog.window, nullptr);
    EXPECT_EQ(CModelessDialog::TableSlots(), 0) << "no table in this form";
    EXPECT_TRUE(PressDialogControl(dialog.window, 2));
    EXPECT_FALSE(g_quit);
    EXPECT_TRUE(PressDialogControl(dialog.window, 1));
    EXPECT_TRUE(g_quit);
    // The procedure took the commands, so the Yes and No handling of the base class did not run,
    // even though the ids are the same 1 and 2.
    EXPECT_EQ(dialog.yes + dialog.no, 0);

    dialog.FocusItem(2);
    EXPECT_TRUE(ReadDialogControl(dialog.window, 2)->focused);
    dialog.ShowItem(dialog.window, 1, SW_HIDE);
    EXPECT_FALSE(ReadDialogControl(dialog.window, 1)->shown);
    dialog.CheckItem(kFiles, BST_CHECKED);
    EXPECT_TRUE(ReadDialogControl(dialog.window, kFiles)->checked);
    dialog.SetItemText(kStatus, "Removing files");
    EXPECT_EQ(ReadDialogControl(dialog.window, kStatus)->text, "Removing files");

    // An id the dialog has not got changes nothing.
    dialog.FocusItem(999);
    dialog.ShowItem(dialog.window, 999, SW_HIDE);
    // Asks for the opposite of the state set above, so a call that reached the Files box by
    // mistake would show up in the checks that follow.
    dialog.CheckItem(999, BST_UNCHECKED);
    dialog.SetItemText(999, "x");
    EXPECT_TRUE(ReadDialogControl(dialog.window, 2)->focused);
    EXPECT_TRUE(ReadDialogControl(dialog.window, kFiles)->checked);
    EXPECT_EQ(ReadDialogControl(dialog.window, kStatus)->text, "Removing files");

    // End also hides a dialog that was never in the table.
    dialog.End();
    EXPECT_FALSE(IsWindowVisible(dialog.window));
}

} // namespace
