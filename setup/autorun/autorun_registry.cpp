// The autorun window's registry set-up and version detection: the run-from-CD values of the
// product key, the offer to remove an earlier installation, and the DirectX test.
#include "autorun/autorun_window.h"
#include "autorun/directx_check.h"
#include "autorun/run_from_cd.h"

void CAutorunWindow::InitRegistry() {
    SetUpRunFromCd(nochange != 0, hwnd);
}

void CAutorunWindow::WriteCdPaths() {
    WriteRunFromCdPaths(nochange != 0);
}

void CAutorunWindow::CheckInstalledVersion() {
    CheckInstalledVersionOnce(nochange != 0, hwnd);
}

void CAutorunWindow::TestDirectX() {
    TestDirectXVersion();
}
