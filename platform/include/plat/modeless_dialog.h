// Modeless dialog boxes: a dialog made from the program's template that stays open while the
// program's own loop runs. Its buttons send WM_COMMAND to its procedure as the thread takes
// its messages; EndDialog hides it, DestroyWindow removes it.
#pragma once

#include "plat/dialog.h"

namespace plat {

// Makes the dialog from the program's template (named by number or by text), owned by the
// window given, and sends WM_INITDIALOG to the procedure before it returns; the dialog is
// shown only when its template says so (ShowWindow shows it). Null, with
// ERROR_RESOURCE_NAME_NOT_FOUND, when the program has no such template. The headless host
// leaves the dialog open for a test's script to answer.
HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC procedure,
                        LPARAM parameter);

} // namespace plat
