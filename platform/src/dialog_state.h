// Internal side of dialog boxes: what a dialog and its controls hold beside their windows,
// the making of a dialog from a template (shared by modal and modeless dialogs), the drawing
// of the controls, and the test script that presses them.
//
// The parts below live in the windows' records and are guarded by the window system's mutex
// (functions ending in "Locked" expect it held). The script has a mutex of its own, never
// held while the window system's is taken or a procedure runs.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "plat/dialog.h"
#include "plat/text.h"
#include "window_system.h"

namespace plat::detail {

struct DialogPart {
    WORD templateId = 0;      // 0 for a named template
    std::string templateName; // "#111" for a numbered template, else its name as registered
    DLGPROC procedure = nullptr;
    bool modal = false;
    bool ended = false;
    INT_PTR result = 0;
    HFONT font = nullptr;       // WM_SETFONT on the dialog
    std::vector<HWND> controls; // in template order
};

struct ControlPart {
    DialogControlKind kind = DialogControlKind::Text;
    DWORD style = 0; // the kind's own style bits
    WORD resource = 0;
    bool checked = false;
    bool pressed = false; // the left button went down on it and is still held
    HFONT font = nullptr; // WM_SETFONT
};

// The key a template is registered under: "#111" or the name in capitals.
std::string DialogKey(LPCSTR name);
std::string DialogKey(WORD id);

// Makes the dialog from the registered template, hidden, with its controls, and sends
// WM_INITDIALOG; shows it when it is modal or its template says so. Null (with
// ERROR_RESOURCE_NAME_NOT_FOUND) when there is no such template or the window cannot be made.
HWND MakeDialog(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC procedure,
                LPARAM parameter, bool modal);

// The dialog's part, or null for a window that is no dialog (lock held).
DialogPart* DialogPartLocked(HWND window);
ControlPart* ControlPartLocked(HWND window);
// The dialog that holds the window (itself or one of its controls), or null.
HWND DialogOf(HWND window);

// What a press of the control does: a check box that turns over turns over, then the dialog
// gets WM_COMMAND (id, BN_CLICKED). False when it is no button, hidden or disabled.
bool PressControl(HWND dialog, int id);
// Escape and Enter as a modal dialog takes them; false for another key or no dialog.
bool DialogKeyPress(HWND dialog, UINT virtualKey);

// Sets a control's text and draws it anew.
void SetControlText(HWND control, const char* text);
// Draws the dialog's background or a control anew into its window's picture.
void PaintDialog(HWND dialog);
void PaintControl(HWND control);
// The window procedures of the dialog class and of the control classes.
LRESULT DialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ControlWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Test script ----------------------------------------------------------------------------

struct DialogScriptStep {
    enum class Kind { Press, Key, Run } kind = Kind::Press;
    std::string dialog; // DialogKey form
    int id = 0;         // control (Press) or virtual key (Key)
    std::function<void(HWND)> run;
};
struct DialogScriptState {
    bool active = false;
    std::deque<DialogScriptStep> steps;
};
std::mutex& DialogScriptMutex();
DialogScriptState& DialogScript();

// Runs the next step when its dialog is open and shown; true when one ran. Does nothing
// (cheaply) while no test script is active.
bool RunDialogScriptStep();
// Whether RunDialogScriptStep would run a step now (no lock of the window system held).
bool DialogScriptStepReady();
bool DialogScriptActive();
// A test starts or stops its script (stopping drops the steps left).
void SetDialogScriptActive(bool active);

// Called just before a modal dialog's window goes, so that a test can keep what it showed.
using DialogEndObserver = void (*)(HWND dialog, INT_PTR result);
void SetDialogEndObserver(DialogEndObserver observer);
void NotifyDialogEnded(HWND dialog, INT_PTR result);

} // namespace plat::detail
