// Dialogs for tests: the open dialogs and their controls as the user sees them, presses of
// buttons and keys as the user makes them, and a script of presses for dialogs that open
// inside a program's own loop (a modal dialog's, or the program's main loop for a modeless
// one).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "plat/dialog.h"
#include "plat/text.h"

namespace plat::testing {

// A template's name as the tests write it: a number (111) or a text ("AboutBox").
struct DialogName {
    DialogName(WORD templateId) : id(templateId) {}
    DialogName(const char* templateText) : text(templateText) {}
    DialogName(std::string templateText) : text(std::move(templateText)) {}
    WORD id = 0; // 0 for a named template
    std::string text;
};

struct DialogControlState {
    int id = IDC_STATIC;
    DialogControlKind kind = DialogControlKind::Text;
    std::string text;
    bool shown = false; // visible with the dialog
    bool enabled = false;
    bool checked = false;
    bool focused = false;
    RECT rect;       // in pixels, in the dialog's client area
    HFONT font = {}; // set with WM_SETFONT (null: the dialog's own)
};

struct DialogState {
    HWND window = nullptr;
    WORD templateId = 0;      // 0 for a named template
    std::string templateName; // the text of a named template, "#111" for a numbered one
    std::string caption;
    bool shown = false;
    bool modal = false;
    RECT rect;                                // the dialog's window on the screen
    std::vector<DialogControlState> controls; // in template order
};

// The dialogs open now (made and not destroyed; an ended modeless dialog stays until its
// window goes), oldest first.
std::vector<DialogState> OpenDialogs();
// The open dialog made from that template (the newest when several), or none.
std::optional<DialogState> FindDialog(const DialogName& name);
std::optional<DialogState> ReadDialog(HWND dialog);
std::optional<DialogControlState> ReadDialogControl(HWND dialog, int id);

// Presses the control as the user would: a shown, enabled button sends its command (a check
// box that turns over first turns over). False when the dialog has no such control or it
// cannot be pressed (hidden, disabled, not a button).
bool PressDialogControl(HWND dialog, int id);
// A key pressed in the dialog (VK_ESCAPE, VK_RETURN), as its modal loop takes it. False when
// the window is no dialog.
bool PressDialogKey(HWND dialog, UINT virtualKey);

// What a dialog ended with and how its controls stood just before its window went.
struct EndedDialog {
    DialogState state;
    INT_PTR result = 0;
};

// While an object lives, dialogs are answered from its steps instead of by the host: each
// step waits until a dialog of its template is open and shown, then runs, in the order given.
// The steps run when a modal dialog waits for input and whenever the thread that made the
// dialog takes its next message. A modal dialog for which no step is left is answered as on
// the headless host (Escape at once). The record of ended dialogs starts empty.
class DialogScript {
public:
    DialogScript();
    ~DialogScript();
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    // Press control `id` of the dialog once it is shown.
    DialogScript& Press(const DialogName& name, int id);
    // Press the key in the dialog once it is shown.
    DialogScript& Key(const DialogName& name, UINT virtualKey);
    // Runs the test's own step on the dialog once it is shown (to read it or change it).
    DialogScript& Then(const DialogName& name, std::function<void(HWND dialog)> step);

    // Steps not run yet.
    std::size_t Pending() const;
    // Modal dialogs ended while the object lives, oldest first.
    std::vector<EndedDialog> Ended() const;
};

} // namespace plat::testing
