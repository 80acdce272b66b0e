// Dialog boxes: the program's dialog templates, dialogs made from them with their controls,
// the modal dialog loop, and the calls that reach a dialog's controls.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

#include "dialog_state.h"
#include "host_backend.h"
#include "host_memory.h"
#include "plat/kernel.h"
#include "plat/keys.h"
#include "plat/user.h"

namespace plat {

namespace {

using detail::Lock;

// Builds dialog windows from registered templates and runs modal ones until they are ended.
// Templates must be registered first; DialogBoxParamA then has MakeDialog create the window, its
// controls and its DialogPart and send WM_INITDIALOG, and ModalLoop takes messages until EndDialog
// marks that part as ended. Key presses and control presses both reach the dialog's procedure as
// WM_COMMAND. Templates, windows and their parts live in the state behind Sys() and are read under
// its mutex, which is let go before the dialog procedure is called or a message is sent.
constexpr char kDialogClass[] = "#32770";
// Used both to work out the frame in DialogRect and to create the window; the two must agree, or
// the client area no longer has the template's size.
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;

// Several kinds share one window class, so the class alone does not tell a check box from a push
// button; MakeControl keeps the kind in the ControlPart for that.
const char* ControlClass(DialogControlKind kind) {
    switch (kind) {
    case DialogControlKind::PushButton:
    case DialogControlKind::DefaultPushButton:
    case DialogControlKind::GroupBox:
    case DialogControlKind::CheckBox:
    case DialogControlKind::AutoCheckBox:
        return "Button";
    case DialogControlKind::TextBox:
        return "Edit";
    default:
        return "Static";
    }
}

// A class that is already registered is left as it is, which lets MakeDialog ask for the classes
// each time.
void EnsureClass(const char* name, WNDPROC procedure) {
    WNDCLASSA existing;
    if (GetClassInfoA(nullptr, name, &existing)) return;
    WNDCLASSA record;
    record.lpfnWndProc = procedure;
    record.lpszClassName = name;
    RegisterClassA(&record);
}

// Has to run before the first window of a dialog is created. A class name newly returned by
// ControlClass must be added to this list too.
void EnsureDialogClasses() {
    EnsureClass(kDialogClass, detail::DialogWindowProc);
    for (const char* name : {"Button", "Static", "Edit"})
        EnsureClass(name, detail::ControlWindowProc);
}

// Dialog units to pixels, rounded to the nearest pixel.
int UnitsToPixelsX(int units) {
    // Division cuts toward zero, so half the divisor is added with the sign of the value: a
    // product of 10 gives 12 / 4 = 3, and -10 gives -12 / 4 = -3.
    return (units * kDialogBaseUnitX + (units >= 0 ? 2 : -2)) / 4;
}
int UnitsToPixelsY(int units) {
    // The same rounding with eighths: a product of 12 gives 16 / 8 = 2, and -12 gives -2.
    return (units * kDialogBaseUnitY + (units >= 0 ? 4 : -4)) / 8;
}

// Copies the template out under the lock, so the dialog is built without holding it and a later
// registration cannot change it halfway. When nothing is found, `dialog` stays untouched, though
// `key` is already set unless the name is null.
bool FindTemplate(LPCSTR name, DialogTemplate& dialog, std::string& key) {
    if (name == nullptr) return false;
    key = detail::DialogKey(name);
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    auto it = s.dialogResources.find(key);
    if (it == s.dialogResources.end()) return false;
    dialog = it->second;
    return true;
}

// Where the dialog's window goes: at the template's place from the owner's client area (the
// screen without owner), or centred on the screen.
RECT DialogRect(const DialogTemplate& dialog, HWND owner) {
    RECT rect{0, 0, UnitsToPixelsX(dialog.width), UnitsToPixelsY(dialog.height)};
    // Grows the client size by the frame, which can move left and top below zero; the window's
    // size is therefore taken as differences and not from right and bottom.
    AdjustWindowRect(&rect, kDialogStyle, 0);
    const LONG width = rect.right - rect.left;
    const LONG height = rect.bottom - rect.top;
    POINT at{UnitsToPixelsX(dialog.x), UnitsToPixelsY(dialog.y)};
    // Centring wins over the owner. A window 300 wide on a screen 640 wide starts at (640 - 300) /
    // 2 = 170.
    if (dialog.centred) {
        at = {(GetSystemMetrics(SM_CXSCREEN) - width) / 2,
              (GetSystemMetrics(SM_CYSCREEN) - height) / 2};
    } else if (owner) {
        ClientToScreen(owner, &at);
    }
    return {at.x, at.y, at.x + width, at.y + height};
}

HWND MakeControl(HWND dialog, HINSTANCE instance, const DialogControl& control) {
    // The flags below only add bits: whatever control.style already holds stays set.
    DWORD style = WS_CHILD | control.style;
    if (!control.hidden) style |= WS_VISIBLE;
    if (control.disabled) style |= WS_DISABLED;
    if (control.tabStop) style |= WS_TABSTOP;
    // For a child window the menu argument carries the control's id, which is how GetDlgItem can
    // find it later.
    HWND window = CreateWindowExA(
        0, ControlClass(control.kind), control.text.c_str(), style, UnitsToPixelsX(control.x),
        UnitsToPixelsY(control.y), UnitsToPixelsX(control.width), UnitsToPixelsY(control.height),
        dialog, reinterpret_cast<HMENU>(static_cast<std::intptr_t>(control.id)), instance, nullptr);
    if (!window) return nullptr;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    // The window was created without the lock, so it is looked up again here. The attached part is
    // what makes PressControl and SetWindowTextA treat this window as a control.
    if (detail::Window* w = detail::FindWindowLocked(window)) {
        auto part = std::make_shared<detail::ControlPart>();
        part->kind = control.kind;
        part->style = control.style;
        part->resource = control.resource;
        w->control = std::move(part);
    }
    return window;
}

// The control that gets the focus first: the first shown, enabled control with WS_TABSTOP.
HWND FirstTabStop(HWND dialog) {
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    detail::DialogPart* part = detail::DialogPartLocked(dialog);
    if (!part) return nullptr;
    // Goes in template order, as MakeDialog filled the list, and not by what lies in front. The
    // styles are read from the live window, and controls that are gone are passed over.
    for (HWND control : part->controls) {
        detail::Window* w = detail::FindWindowLocked(control);
        if (w && (w->style & WS_TABSTOP) && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED))
            return control;
    }
    return nullptr;
}

bool Ended(HWND dialog, INT_PTR* result = nullptr) {
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    detail::DialogPart* part = detail::DialogPartLocked(dialog);
    // `result` is left alone in this case, so ModalLoop keeps the IDCANCEL it started with.
    if (!part) return true; // its window went
    if (result) *result = part->result;
    return part->ended;
}

// Stores the title directly and sends no message, so SetControlText can use it while handling
// WM_SETTEXT without starting another one. Null becomes an empty title, and a window that is gone
// is ignored.
void SetTitle(HWND window, const char* text) {
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    if (detail::Window* w = detail::FindWindowLocked(window)) w->title = text ? text : "";
}

bool IsUserInput(UINT message) {
    // The ranges rest on the numbering of the Windows messages: the key range also takes in
    // WM_CHAR and the system keys that lie between its ends.
    return (message >= WM_KEYDOWN && message <= WM_SYSKEYUP) ||
           (message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK) || message == WM_COMMAND ||
           message == WM_SYSCOMMAND;
}

// Whether the message is the user's input for the owner (which takes none while the dialog
// is open): keys, the mouse and menu commands of the owner's top-level window or its children.
bool ForBlockedOwner(const MSG& msg, HWND owner) {
    // Without an owner nothing is blocked, and messages that belong to no window pass through.
    if (!owner || !msg.hwnd || !IsUserInput(msg.message)) return false;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    // Both windows are taken up to their top-level window, so an owner that is itself a child
    // blocks everything around it.
    HWND top = detail::TopLevelOfLocked(owner);
    return top && detail::TopLevelOfLocked(msg.hwnd) == top;
}

// Whether a user can answer the dialog: the SDL host asks on the main thread, unless a test
// script answers the dialogs.
bool UserAnswers() {
    // Tested first: an active script rules the user out even on the main thread of the SDL host,
    // so a script that has run dry leads to AnswerForNobody and not to an endless wait.
    if (detail::DialogScriptActive()) return false;
    return detail::OnMainThread() && ActiveHost() == HostKind::Sdl;
}

// Nobody will answer: the dialog is answered as if Escape were pressed, and ended with
// IDCANCEL when its procedure does not end it then.
void AnswerForNobody(HWND dialog) {
    // The command is sent synchronously, so whether the procedure ended the dialog is known on the
    // next line. The fallback there makes sure ModalLoop stops.
    detail::DialogKeyPress(dialog, VK_ESCAPE);
    if (!Ended(dialog)) EndDialog(dialog, IDCANCEL);
}

// One message taken by the modal loop: Escape and Enter in the dialog answer it, the user's
// input for the owner is dropped, everything else is dispatched.
void HandleModalMessage(HWND dialog, HWND owner, const MSG& msg) {
    const bool forDialog = msg.hwnd == dialog || IsChild(dialog, msg.hwnd);
    if (forDialog && msg.message == WM_KEYDOWN &&
        (msg.wParam == VK_ESCAPE || msg.wParam == VK_RETURN)) {
        // Taken before TranslateMessage, so these two keys produce no character message, even when
        // a text box has the focus.
        detail::DialogKeyPress(dialog, static_cast<UINT>(msg.wParam));
        return;
    }
    // The message has already left the queue, so returning here is what drops it.
    if (!forDialog && ForBlockedOwner(msg, owner)) return;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
}

// Runs the dialog until it is ended; answers its result.
INT_PTR ModalLoop(HWND dialog, HWND owner) {
    // A quit message met in the loop is held here and posted again once the dialog is over;
    // otherwise the program's outer loop would never learn of it.
    std::optional<int> quitCode;
    INT_PTR result = IDCANCEL;
    while (!Ended(dialog, &result)) {
        // A step may itself end the dialog, hence the second test before a message is taken from
        // the queue.
        const bool stepRan = detail::RunDialogScriptStep();
        if (Ended(dialog, &result)) break;
        MSG msg;
        // Waiting messages go first, one per pass, so a dialog is not answered for nobody while
        // messages are still queued.
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quitCode = static_cast<int>(msg.wParam);
                EndDialog(dialog, IDCANCEL);
                break;
            }
            HandleModalMessage(dialog, owner, msg);
            continue;
        }
        // The step may have caused new messages or readied the next step, so another pass comes
        // before deciding that nobody answers.
        if (stepRan) continue;
        if (!UserAnswers()) {
            AnswerForNobody(dialog);
            continue;
        }
        // Reached only with an empty queue and a user present, so it may block. Zero stands for
        // WM_QUIT.
        if (!GetMessageA(&msg, nullptr, 0, 0)) {
            quitCode = static_cast<int>(msg.wParam);
            EndDialog(dialog, IDCANCEL);
            break;
        }
        HandleModalMessage(dialog, owner, msg);
    }
    // The quit branches leave the loop right after EndDialog, past the loop's own test, so the
    // result is read once more.
    Ended(dialog, &result);
    if (quitCode) PostQuitMessage(*quitCode);
    return result;
}

} // namespace

namespace detail {

// Id 101 gives "#101". A template asked for by the string "#101" gets the same key.
std::string DialogKey(WORD id) {
    // Appended rather than added to a literal: g++ 12 at -O3 warns falsely on the latter.
    std::string key = "#";
    key += std::to_string(id);
    return key;
}

// An id can be passed inside the pointer itself, so that is tested before anything is read through
// it. Real names are put in upper case, which makes "About" and "ABOUT" one template.
std::string DialogKey(LPCSTR name) {
    if (IS_INTRESOURCE(name))
        return DialogKey(static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name)));
    std::string key = name;
    for (char& c : key)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

// The caller must hold the lock and may use the pointer only while holding it, because the window
// owns the part. Null means no such window, or one that is no dialog.
DialogPart* DialogPartLocked(HWND window) {
    Window* w = FindWindowLocked(window);
    return w ? w->dialog.get() : nullptr;
}

ControlPart* ControlPartLocked(HWND window) {
    Window* w = FindWindowLocked(window);
    return w ? w->control.get() : nullptr;
}

HWND DialogOf(HWND window) {
    auto& s = Sys();
    Lock lock(s.mutex);
    // Starts with the window itself, so a dialog answers its own handle; a control climbs through
    // its parents.
    for (Window* w = FindWindowLocked(window); w; w = FindWindowLocked(w->parent)) {
        if (w->dialog) return w->handle;
    }
    return nullptr;
}

// Returns null only when the template is missing or the window cannot be created. A dialog that
// its procedure ended or destroyed during WM_INITDIALOG still returns its handle, so the caller
// has to check.
HWND MakeDialog(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC procedure,
                LPARAM parameter, bool modal) {
    DialogTemplate dialog;
    std::string key;
    if (!FindTemplate(templateName, dialog, key)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    EnsureDialogClasses();
    const RECT rect = DialogRect(dialog, owner);
    HWND window = CreateWindowExA(0, kDialogClass, dialog.caption.c_str(), kDialogStyle, rect.left,
                                  rect.top, rect.right - rect.left, rect.bottom - rect.top, owner,
                                  nullptr, instance, nullptr);
    if (!window) return nullptr;
    std::vector<HWND> controls;
    std::vector<HWND> frames;
    for (const DialogControl& control : dialog.controls) {
        HWND made = MakeControl(window, instance, control);
        // A control that cannot be made is left out and the dialog opens without it.
        if (!made) continue;
        controls.push_back(made);
        if (control.kind == DialogControlKind::GroupBox) frames.push_back(made);
    }
    // A group box lies behind the controls it frames.
    for (HWND frame : frames)
        SetWindowPos(frame, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    {
        // The part must be in place before WM_INITDIALOG: the procedure may call EndDialog there,
        // which fails on a window without one.
        auto& s = Sys();
        Lock lock(s.mutex);
        if (Window* w = FindWindowLocked(window)) {
            auto part = std::make_shared<DialogPart>();
            part->templateId =
                IS_INTRESOURCE(templateName)
                    ? static_cast<WORD>(reinterpret_cast<std::uintptr_t>(templateName))
                    : 0;
            // An id is kept as its key, such as "#101", while a string name keeps the spelling the
            // caller used.
            part->templateName = part->templateId ? key : std::string(templateName);
            part->procedure = procedure;
            part->modal = modal;
            part->controls = controls;
            w->dialog = std::move(part);
        }
    }
    PaintDialog(window);
    for (HWND control : controls)
        PaintControl(control);

    // Chosen before the procedure runs, because WM_INITDIALOG hands it over in wParam.
    HWND first = FirstTabStop(window);
    // Stays 1 when there is no procedure, so the first tab stop then gets the focus.
    INT_PTR focusFirst = 1;
    if (procedure) {
        detail::ProgramHeapScope program;
        focusFirst = procedure(window, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), parameter);
    }
    // Without this test a dialog already ended in WM_INITDIALOG would be shown after EndDialog had
    // hidden it.
    if (!IsWindow(window) || Ended(window)) return window;
    // A modal dialog is shown whatever its template says; a modeless one only if the template is
    // visible.
    if (modal || dialog.visible) {
        ShowWindow(window, SW_SHOW);
        if (focusFirst && first) {
            // A procedure that answers 0 has placed the focus itself. That choice is kept if it
            // lies on a control of this dialog; otherwise the dialog window takes the focus.
            SetFocus(first);
        } else if (!IsChild(window, GetFocus())) {
            SetFocus(window);
        }
    }
    return window;
}

// Acts as a click on the control. Answers false, and sends nothing, when the control is missing,
// hidden, disabled or of a kind that cannot be pressed.
bool PressControl(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    if (!control) return false;
    {
        auto& s = Sys();
        Lock lock(s.mutex);
        Window* w = FindWindowLocked(control);
        ControlPart* part = w ? w->control.get() : nullptr;
        if (!part || !IsShownLocked(control) || (w->style & WS_DISABLED)) return false;
        switch (part->kind) {
        case DialogControlKind::PushButton:
        case DialogControlKind::DefaultPushButton:
        case DialogControlKind::CheckBox:
            break;
        case DialogControlKind::AutoCheckBox:
            // Switched before WM_COMMAND is sent, so the procedure already reads the new state. A
            // plain CheckBox is not switched here.
            part->checked = !part->checked;
            break;
        default:
            return false;
        }
    }
    PaintControl(control);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
    return true;
}

// True means that the command was sent, not that the dialog ended. It is sent even when no control
// has the id, with a null lParam.
bool DialogKeyPress(HWND dialog, UINT virtualKey) {
    int id = 0;
    {
        auto& s = Sys();
        Lock lock(s.mutex);
        DialogPart* part = DialogPartLocked(dialog);
        if (!part) return false;
        if (virtualKey == VK_ESCAPE) {
            id = IDCANCEL;
        } else if (virtualKey == VK_RETURN) {
            // Enter stands for IDOK unless the template has a default button; the first one in
            // template order wins, so a default button with id 7 sends 7.
            id = IDOK;
            for (HWND control : part->controls) {
                ControlPart* c = ControlPartLocked(control);
                if (c && c->kind == DialogControlKind::DefaultPushButton) {
                    // The window cannot be null here: ControlPartLocked has just found it under
                    // the same lock.
                    id = static_cast<int>(FindWindowLocked(control)->id);
                    break;
                }
            }
        } else {
            return false;
        }
    }
    HWND button = GetDlgItem(dialog, id);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    return true;
}

} // namespace detail

void RegisterDialogResource(WORD id, DialogTemplate dialog) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    // A template registered earlier under the same id is replaced.
    s.dialogResources[detail::DialogKey(id)] = std::move(dialog);
}

void RegisterDialogResource(const std::string& name, DialogTemplate dialog) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    // Goes through the same key function as the lookup, so the case of the name does not matter.
    s.dialogResources[detail::DialogKey(name.c_str())] = std::move(dialog);
}

void RegisterBitmapResource(WORD id, DialogBitmap bitmap) {
    detail::HostHeapScope hostHeap;
    // The pixel count must match exactly: 16 by 8 needs 128. The cast comes before the product, so
    // large sizes do not overflow int. A bitmap that fails is ignored and an earlier one under the
    // id stays.
    if (bitmap.width <= 0 || bitmap.height <= 0 ||
        bitmap.pixels.size() != static_cast<std::size_t>(bitmap.width) * bitmap.height)
        return;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    // A copy made here, in the platform's memory: the program's own goes back to its heap.
    DialogBitmap& kept = s.bitmapResources[id];
    kept.width = bitmap.width;
    kept.height = bitmap.height;
    kept.pixels.assign(bitmap.pixels.begin(), bitmap.pixels.end());
}

// Answers -1 when the dialog cannot be made, and otherwise the result the loop read.
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC procedure,
                        LPARAM parameter) {
    detail::HostHeapScope hostHeap;
    HWND dialog = detail::MakeDialog(instance, templateName, owner, procedure, parameter, true);
    if (!dialog) return -1;
    const INT_PTR result = ModalLoop(dialog, owner);
    // Called before the window is destroyed, so the dialog can still be looked at unless its own
    // procedure destroyed it.
    detail::NotifyDialogEnded(dialog, result);
    if (IsWindow(dialog)) DestroyWindow(dialog);
    if (owner && IsWindow(owner)) SetActiveWindow(owner);
    return result;
}

// Only marks and hides the dialog, so a procedure can call it while handling a message;
// DialogBoxParamA destroys the window afterwards. A second call overwrites the result.
BOOL EndDialog(HWND dialog, INT_PTR result) {
    detail::HostHeapScope hostHeap;
    {
        auto& s = detail::Sys();
        Lock lock(s.mutex);
        detail::DialogPart* part = detail::DialogPartLocked(dialog);
        if (!part) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        part->ended = true;
        part->result = result;
    }
    ShowWindow(dialog, SW_HIDE);
    return 1;
}

// Searches direct children only. The last error tells a bad dialog handle from an id that is not
// there.
HWND GetDlgItem(HWND dialog, int id) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    detail::Window* w = detail::FindWindowLocked(dialog);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // The oldest child with the id: children are kept front to back, the newest in front.
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
        detail::Window* child = detail::FindWindowLocked(*it);
        if (child && child->id == id) return *it;
    }
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

int GetDlgCtrlID(HWND control) {
    detail::HostHeapScope hostHeap;
    auto& s = detail::Sys();
    Lock lock(s.mutex);
    detail::Window* w = detail::FindWindowLocked(control);
    // A window without a parent has no control id and answers 0, as does a handle that is not
    // found.
    return w && w->parent ? static_cast<int>(w->id) : 0;
}

BOOL SetWindowTextA(HWND window, LPCSTR text) {
    detail::HostHeapScope hostHeap;
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    bool control = false;
    {
        auto& s = detail::Sys();
        Lock lock(s.mutex);
        control = detail::ControlPartLocked(window) != nullptr;
    }
    if (control) {
        // Controls get the text as a message, so their own window procedure handles it; for other
        // windows only the title is stored.
        return SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? 1
                                                                                               : 0;
    }
    SetTitle(window, text);
    return 1;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    detail::HostHeapScope hostHeap;
    HWND control = GetDlgItem(dialog, id);
    return control ? SetWindowTextA(control, text) : 0;
}

UINT GetDlgItemTextA(HWND dialog, int id, char* buffer, int bufferSize) {
    detail::HostHeapScope hostHeap;
    HWND control = GetDlgItem(dialog, id);
    if (!control) {
        // Leaves an empty string, so a caller that ignores the return value does not read an unset
        // buffer.
        if (buffer && bufferSize > 0) buffer[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowTextA(control, buffer, bufferSize));
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    detail::HostHeapScope hostHeap;
    HWND control = GetDlgItem(dialog, id);
    // A 0 can mean a missing control as well as the message's own answer.
    return control ? SendMessageA(control, message, wParam, lParam) : 0;
}

namespace detail {

// Sets a control's text (its WM_SETTEXT) and draws it anew.
void SetControlText(HWND control, const char* text) {
    // The text is stored first because the drawing that follows has to show it.
    SetTitle(control, text);
    PaintControl(control);
}

} // namespace detail

} // namespace plat
