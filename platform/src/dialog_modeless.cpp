// Modeless dialog boxes: made as the modal ones are, without a loop of their own.
#include "plat/modeless_dialog.h"

#include "dialog_state.h"
#include "host_memory.h"

namespace plat {

HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC procedure,
                        LPARAM parameter) {
    detail::HostHeapScope hostHeap;
    return detail::MakeDialog(instance, templateName, owner, procedure, parameter, false);
}

} // namespace plat
