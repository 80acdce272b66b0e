// Common dialogs: the open-file and save-file dialogs.
#pragma once

#include <cstdint>

#include "plat/dialog.h"
#include "plat/types.h"

namespace plat {

constexpr DWORD OFN_READONLY = 0x1;
constexpr DWORD OFN_HIDEREADONLY = 0x4;
constexpr DWORD OFN_NOCHANGEDIR = 0x8;
constexpr DWORD OFN_ENABLEHOOK = 0x20;
constexpr DWORD OFN_PATHMUSTEXIST = 0x800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x1000;
constexpr DWORD OFN_NOREADONLYRETURN = 0x8000;
constexpr DWORD OFN_EXPLORER = 0x80000;

// Messages a dialog hook receives (and WM_INITDIALOG, plat/dialog.h).
constexpr UINT WM_NOTIFY = 0x004E;
// Notification codes of the explorer-style dialog, sent through WM_NOTIFY.
constexpr UINT CDN_FIRST = 0u - 601u;
constexpr UINT CDN_INITDONE = CDN_FIRST - 0;
constexpr UINT CDN_SELCHANGE = CDN_FIRST - 1;
constexpr UINT CDN_FOLDERCHANGE = CDN_FIRST - 2;

using LPOFNHOOKPROC = std::uintptr_t (*)(HWND dialog, UINT message, std::uintptr_t wParam,
                                         std::intptr_t lParam);

struct OPENFILENAMEA {
    DWORD lStructSize = sizeof(OPENFILENAMEA);
    HWND hwndOwner = nullptr;
    HINSTANCE hInstance = nullptr;
    // Pairs of texts (description, pattern), each zero-terminated, ending with an empty text.
    const char* lpstrFilter = nullptr;
    char* lpstrCustomFilter = nullptr;
    DWORD nMaxCustFilter = 0;
    DWORD nFilterIndex = 0;
    // In: the initial file name; out: the full path of the file chosen.
    char* lpstrFile = nullptr;
    DWORD nMaxFile = 0;
    char* lpstrFileTitle = nullptr; // out: the name part alone, when given
    DWORD nMaxFileTitle = 0;
    const char* lpstrInitialDir = nullptr;
    const char* lpstrTitle = nullptr;
    DWORD Flags = 0;
    WORD nFileOffset = 0;    // out: where the name part starts in lpstrFile
    WORD nFileExtension = 0; // out: where the extension starts (after the dot)
    const char* lpstrDefExt = nullptr;
    std::intptr_t lCustData = 0;
    LPOFNHOOKPROC lpfnHook = nullptr; // called when Flags has OFN_ENABLEHOOK
    const char* lpTemplateName = nullptr;
};

struct NMHDR {
    HWND hwndFrom = nullptr;
    std::uintptr_t idFrom = 0;
    UINT code = 0;
};

// What a hook receives with WM_NOTIFY (lParam points at it).
struct OFNOTIFYA {
    NMHDR hdr;
    OPENFILENAMEA* lpOFN = nullptr;
    char* pszFile = nullptr;
};

// Shows the open-file dialog; non-zero when the user chose a file (its path is in lpstrFile),
// 0 when the dialog was cancelled or the path did not fit. Tests script the answers; a run
// without a display cancels.
BOOL GetOpenFileNameA(OPENFILENAMEA* dialog);
// Shows the save-file dialog; lpstrFile holds the proposed name on entry. Non-zero when the
// user chose a file: its path is in lpstrFile (with the default extension added when the name
// has none) and, unless OFN_NOCHANGEDIR, its folder has become the current folder. 0 when the
// dialog was cancelled, the path did not fit or its folder cannot be made current. Tests script
// the answers (the same script as the open-file dialog's); with nobody scripting, the host
// offers the proposed name in the current folder (OK takes it), and a host without a user
// cancels.
BOOL GetSaveFileNameA(OPENFILENAMEA* dialog);

} // namespace plat
