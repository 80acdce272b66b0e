// The modeless dialog and the program's table of open dialogs.
#include "common/modeless_dialog.h"

#include "plat/window.h"

namespace {

// The table of open dialogs: made with the first dialog while none is registered, gone with
// the last. Dialogs are made and polled on the program's main thread only.
CModelessDialog** g_table = nullptr;
// Stays 0 while g_table is null, so the loops over the slots never touch a missing table.
std::int32_t g_slots = 0;
std::int32_t g_registered = 0;

void FreeTable() {
    // Frees only the array of pointers; the dialog objects are not deleted.
    delete[] g_table;
    g_table = nullptr;
    g_slots = 0;
    g_registered = 0;
}

} // namespace

std::int32_t CModelessDialog::RegisterDialog(CModelessDialog* dialog) {
    for (std::int32_t i = 0; i < g_slots; ++i) {
        if (g_table[i] == nullptr) {
            g_table[i] = dialog;
            ++g_registered;
            return 1;
        }
    }
    return 0;
}

// Answers 0 for a dialog that is not in the table, without touching the count; so End followed by
// the destructor counts it out only once.
std::int32_t CModelessDialog::UnregisterDialog(CModelessDialog* dialog) {
    for (std::int32_t i = 0; i < g_slots; ++i) {
        if (g_table[i] == dialog) {
            g_table[i] = nullptr;
            --g_registered;
            return 1;
        }
    }
    return 0;
}

CModelessDialog* CModelessDialog::FindDialog(plat::HWND window) {
    for (std::int32_t i = 0; i < g_slots; ++i) {
        // A dialog still being created has a null window here, so it matches no real handle.
        if (g_table[i] && g_table[i]->window == window) return g_table[i];
    }
    return nullptr;
}

void CModelessDialog::ResizeDialogTable(std::int32_t count) {
    FreeTable();
    if (count <= 0) return;
    // The empty parentheses set each slot to null, which is what marks it free; dialogs in the old
    // table are not carried over.
    g_table = new CModelessDialog*[static_cast<std::size_t>(count)]();
    g_slots = count;
}

std::int32_t CModelessDialog::TableSlots() {
    return g_slots;
}

std::int32_t CModelessDialog::RegisteredDialogs() {
    return g_registered;
}

plat::INT_PTR ModelessDialogProc(plat::HWND window, plat::UINT message, plat::WPARAM wParam,
                                 plat::LPARAM lParam) {
    CModelessDialog* dialog = CModelessDialog::FindDialog(window);
    return dialog ? dialog->HandleMessage(message, wParam, lParam) : 0;
}

// ---- the dialog -------------------------------------------------------------------------------

CModelessDialog::CModelessDialog(plat::HINSTANCE instance, plat::WORD templateId, std::int32_t)
    : m_routed(true) {
    // Resized only while nothing is registered, because ResizeDialogTable would drop the dialogs
    // already there. A table left behind by End is replaced here too.
    if (g_registered == 0) ResizeDialogTable(kTableSlots);
    // A full table leaves the dialog unregistered: its messages are not routed to it.
    RegisterDialog(this);
    // The window is known only once the call returns: the messages of the creation find no
    // dialog.
    window = plat::CreateDialogParamA(instance, plat::MAKEINTRESOURCEA(templateId), nullptr,
                                      ModelessDialogProc, 0);
}

CModelessDialog::CModelessDialog(plat::HINSTANCE instance, plat::WORD templateId,
                                 plat::DLGPROC procedure)
    : m_routed(false) {
    // Windows sends WM_INITDIALOG to the procedure before this call returns, so window is still
    // null while the procedure handles it.
    window = plat::CreateDialogParamA(instance, plat::MAKEINTRESOURCEA(templateId), nullptr,
                                      procedure, 0);
}

CModelessDialog::~CModelessDialog() {
    if (m_routed) {
        // Out of the table before DestroyWindow, so the messages sent while the window goes find
        // no dialog and do not reach a half-destroyed object.
        UnregisterDialog(this);
        if (g_registered == 0) FreeTable();
    }
    if (window && plat::IsWindow(window)) plat::DestroyWindow(window);
}

plat::INT_PTR CModelessDialog::HandleMessage(plat::UINT message, plat::WPARAM wParam,
                                             plat::LPARAM) {
    switch (message) {
    case plat::WM_INITDIALOG:
        return 1;
    case plat::WM_COMMAND:
        // The low word of wParam holds the control's id. The flags are only raised here; lowering
        // them is left to the program.
        if (plat::LOWORD(wParam) == 1) yes = 1;
        if (plat::LOWORD(wParam) == 2) no = 1;
        return 1;
    default:
        return 0;
    }
}

void CModelessDialog::End() {
    plat::EndDialog(window, 1);
    // The array itself stays until the destructor or the next dialog's constructor frees it, even
    // when this was the last one registered.
    if (m_routed) UnregisterDialog(this);
}

void CModelessDialog::FocusItem(int id) {
    if (plat::HWND item = plat::GetDlgItem(window, id)) plat::SetFocus(item);
}

void CModelessDialog::ShowItem(plat::HWND dialogWindow, int id, int showCommand) {
    if (plat::HWND item = plat::GetDlgItem(dialogWindow, id)) plat::ShowWindow(item, showCommand);
}

void CModelessDialog::CheckItem(int id, plat::WPARAM state) {
    if (plat::HWND item = plat::GetDlgItem(window, id))
        plat::SendMessageA(item, plat::BM_SETCHECK, state, 0);
}

void CModelessDialog::SetItemText(int id, const char* text) {
    if (plat::GetDlgItem(window, id)) plat::SetDlgItemTextA(window, id, text);
}
