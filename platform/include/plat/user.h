// User-interface services: message boxes, and through window.h, menu.h and dialog.h the
// windows, message queues, input, menus and dialog boxes.
#pragma once

#include <cstdint>

#include "plat/dialog.h"
#include "plat/menu.h"
#include "plat/types.h"
#include "plat/window.h"

namespace plat {

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_TYPEMASK = 0xF;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;
constexpr UINT MB_APPLMODAL = 0x0;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;
constexpr UINT MB_SETFOREGROUND = 0x10000;
constexpr UINT MB_TOPMOST = 0x40000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Shows a message box and answers the button chosen. Every box is recorded and written to
// standard error; tests script the answers; a box that nobody is asked takes the button that
// ends or declines (see plat/host.h).
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);

// ---- help ------------------------------------------------------------------------------------

constexpr UINT HELP_CONTEXT = 0x0001;
constexpr UINT HELP_QUIT = 0x0002;
constexpr UINT HELP_CONTENTS = 0x0003;
constexpr UINT HELP_HELPONHELP = 0x0004;
constexpr UINT HELP_KEY = 0x0101;
constexpr UINT HELP_PARTIALKEY = 0x0105;

// There is no help viewer here: every request fails (FALSE) and opens nothing. With
// HELP_KEY and HELP_PARTIALKEY `data` is the keyword's text. Tests read the requests back
// (plat/testing/help.h).
BOOL WinHelpA(HWND window, LPCSTR helpFile, UINT command, ULONG_PTR data);

} // namespace plat
