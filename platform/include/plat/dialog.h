// Dialog boxes made from the program's dialog templates: the templates a program registers,
// the modal dialog loop, the dialog's controls and the messages they exchange.
//
// A dialog is a top-level window (owned by the window given) whose controls are its child
// windows; the dialog procedure sees the dialog's messages first and answers TRUE for those it
// handled. Sizes in a template are dialog units: a horizontal unit is a quarter of the dialog
// font's average character width and a vertical unit an eighth of its height, which for every
// dialog here is kDialogBaseUnitX x kDialogBaseUnitY pixels (the platform has one face).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plat/window.h"

namespace plat {

using INT_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using DLGPROC = INT_PTR (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

constexpr int kDialogBaseUnitX = 6;  // pixels of 4 horizontal dialog units
constexpr int kDialogBaseUnitY = 13; // pixels of 8 vertical dialog units

// ---- Messages and styles --------------------------------------------------------------------

constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
// wParam: the font (HFONT), lParam: redraw now when non-zero. A control draws its text with it.
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
// Sent to the dialog procedure before the dialog is shown: wParam the control that gets the
// focus (the first visible, enabled control with WS_TABSTOP), lParam the caller's parameter.
// Answering TRUE gives that control the focus; FALSE leaves the focus to the procedure.
constexpr UINT WM_INITDIALOG = 0x0110;

// WM_COMMAND from a control: the low word of wParam is the control's id, the high word the
// notification, lParam the control's window. In a modal dialog Escape sends IDCANCEL and
// Enter the default button's id (IDOK when there is none), as a press of that button would
// (lParam the button's window, null when the dialog has no control with that id).
constexpr UINT BN_CLICKED = 0;

// Check boxes: BM_GETCHECK answers the mark, BM_SETCHECK (wParam) sets it.
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr WPARAM BST_UNCHECKED = 0;
constexpr WPARAM BST_CHECKED = 1;

constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;

// Alignment of a text (DialogControl::style of a Text control). A text is broken into lines
// at its blanks, except one of SS_LEFTNOWORDWRAP: that stays on its lines, cut at the edge.
constexpr DWORD SS_LEFT = 0x0;
constexpr DWORD SS_CENTER = 0x1;
constexpr DWORD SS_RIGHT = 0x2;
constexpr DWORD SS_LEFTNOWORDWRAP = 0xC;
// A text box (DialogControl::style of a TextBox control).
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_AUTOVSCROLL = 0x0040;
constexpr DWORD ES_READONLY = 0x0800;

// The id of a control that nothing addresses.
constexpr int IDC_STATIC = -1;

// ---- Templates ------------------------------------------------------------------------------

enum class DialogControlKind {
    PushButton,        // a press sends WM_COMMAND (id, BN_CLICKED) to the dialog
    DefaultPushButton, // as PushButton; Enter presses it
    Text,              // a static text, aligned by SS_LEFT, SS_CENTER or SS_RIGHT
    GroupBox,          // a frame with its text as title
    TextBox,           // an edit control (ES_MULTILINE, ES_READONLY); lines end at "\n"
    Icon,              // the program's icon `resource` (IDI_APPLICATION's picture when 0)
    Picture,           // the program's bitmap `resource` (RegisterBitmapResource) in a frame
    CheckBox,          // a box with a mark that the program sets (BM_SETCHECK)
    AutoCheckBox,      // as CheckBox; a press also turns its mark over
    Separator,         // an etched horizontal line
};

struct DialogControl {
    DialogControlKind kind = DialogControlKind::Text;
    int id = IDC_STATIC;
    std::string text;
    // In dialog units, from the top-left corner of the dialog's client area.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    DWORD style = 0;     // the kind's own style bits (SS_CENTER, ES_MULTILINE ...)
    bool hidden = false; // made without WS_VISIBLE
    bool disabled = false;
    bool tabStop = false;
    WORD resource = 0; // Icon and Picture
};

struct DialogTemplate {
    std::string caption;
    // In dialog units: where the dialog's window starts from the owner's client area (the
    // screen without owner), and the size of its client area.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::string fontName = "MS Sans Serif"; // kept; every dialog draws with the platform face
    int pointSize = 8;
    bool centred = false; // centred on the screen instead of placed at x, y
    // Modeless dialogs are shown at creation only when their template says so; a modal
    // dialog is always shown after WM_INITDIALOG.
    bool visible = false;
    std::vector<DialogControl> controls;
};

// Declares the program's dialog template `id` (numbered resource) or `name` (named resource,
// compared without case). A second template under the same name replaces the first.
void RegisterDialogResource(WORD id, DialogTemplate dialog);
void RegisterDialogResource(const std::string& name, DialogTemplate dialog);

// A bitmap among the program's resources: width x height pixels, row after row from the top,
// each 0x00RRGGBB.
struct DialogBitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};
// Declares the program's bitmap resource `id`, which Picture controls show from their top-left
// corner, cut to the control (a control without one shows a placeholder). A second bitmap
// under the same id replaces the first; one whose pixels do not match its size is ignored.
void RegisterBitmapResource(WORD id, DialogBitmap bitmap);

// ---- Dialogs --------------------------------------------------------------------------------

// Runs the modal dialog made from the program's template (named by number or by text) and
// answers what EndDialog gave; -1, with ERROR_RESOURCE_NAME_NOT_FOUND, when the program has no
// such template. The owner takes no input from the user while the dialog is open (other
// messages of the thread are still dispatched). Escape sends WM_COMMAND IDCANCEL and Enter
// the default button's command; WM_CLOSE (the close box) sends IDCANCEL. When the user cannot
// be asked (the headless host, or a test whose dialog script holds nothing for this dialog),
// the dialog is answered as if Escape were pressed at once, and ended with IDCANCEL when its
// procedure does not end it then. A WM_QUIT taken meanwhile ends the dialog with IDCANCEL and
// is posted again.
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC procedure,
                        LPARAM parameter);
// Ends the dialog with the result: a modal dialog's loop returns it; a modeless dialog is
// hidden (its window stays until DestroyWindow). False for a window that is no dialog.
BOOL EndDialog(HWND dialog, INT_PTR result);

// The dialog's control with that id (null with ERROR_CONTROL_ID_NOT_FOUND when none).
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND control);
// The control's text; false (or 0 copied) when the dialog has no such control.
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND dialog, int id, char* buffer, int bufferSize);
// A window's title or a control's text (WM_SETTEXT for a control).
BOOL SetWindowTextA(HWND window, LPCSTR text);
// Sends a message to the dialog's control (0 when there is no such control).
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);

constexpr DWORD ERROR_CONTROL_ID_NOT_FOUND = 1421;

} // namespace plat
