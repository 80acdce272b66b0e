// CModelessDialog: a dialog from the program's resources that stays open while the program's
// loop runs. In the autorun's form its messages reach it through the program's table of open
// dialogs (ten slots) and its Yes and No buttons (ids 1 and 2) raise flags the program polls
// once a frame; in the uninstaller's form the caller's own procedure answers it and the
// program reaches its controls through the item operations.
#pragma once

#include <cstdint>

#include "plat/modeless_dialog.h"

class CModelessDialog {
public:
    // The slots of the table of open dialogs.
    static constexpr std::int32_t kTableSlots = 10;

    // The autorun's form: clears both flags, registers the dialog in the table (made afresh
    // when none is registered), then makes the dialog, hidden unless its template shows it.
    // The construct-bases flag is kept for the callers that pass it.
    CModelessDialog(plat::HINSTANCE instance, plat::WORD templateId, std::int32_t constructBases);
    // The uninstaller's form: the caller's procedure answers the dialog; no table, no flags.
    CModelessDialog(plat::HINSTANCE instance, plat::WORD templateId, plat::DLGPROC procedure);
    // Leaves the table (which goes with the last dialog) and removes the dialog's window.
    virtual ~CModelessDialog();
    CModelessDialog(const CModelessDialog&) = delete;
    CModelessDialog& operator=(const CModelessDialog&) = delete;

    // WM_INITDIALOG answers TRUE; WM_COMMAND sets the Yes flag for id 1, the No flag for id 2,
    // and answers TRUE; anything else FALSE.
    virtual plat::INT_PTR HandleMessage(plat::UINT message, plat::WPARAM wParam,
                                        plat::LPARAM lParam);
    // EndDialog(window, 1), and in the autorun's form the dialog leaves the table.
    void End();

    // The item operations; each does nothing when the dialog has no control of that id.
    void FocusItem(int id);
    void ShowItem(plat::HWND dialogWindow, int id, int showCommand);
    void CheckItem(int id, plat::WPARAM state);
    void SetItemText(int id, const char* text);

    // The table: 1 when the dialog took a free slot, 0 when all are taken; 1 when it was found
    // and taken out; the dialog whose window it is, or null.
    static std::int32_t RegisterDialog(CModelessDialog* dialog);
    static std::int32_t UnregisterDialog(CModelessDialog* dialog);
    static CModelessDialog* FindDialog(plat::HWND window);
    // Frees the old table and makes an empty one of count slots.
    static void ResizeDialogTable(std::int32_t count);
    // The table's slots (0 while there is none) and the dialogs registered in it.
    static std::int32_t TableSlots();
    static std::int32_t RegisteredDialogs();

    plat::HWND window = nullptr;
    std::int32_t yes = 0;
    std::int32_t no = 0;

private:
    bool m_routed; // the autorun's form: through the table
};

// The shared procedure of the autorun's dialogs: the dialog of the window answers, FALSE when
// none is registered for it (as during the dialog's creation, before its window is known).
plat::INT_PTR ModelessDialogProc(plat::HWND window, plat::UINT message, plat::WPARAM wParam,
                                 plat::LPARAM lParam);
