// The autorun's registry set-up and version detection: the run-from-CD values of the product
// key, the offer to remove an earlier installation, and the DirectX test.
//
// Filled by the registry set-up; until then each does nothing.
#include "autorun/autorun_window.h"

std::int32_t g_directXUpToDate = 1;
std::int32_t g_installedVersionChecked = 0;

void CAutorunWindow::InitRegistry() {}

void CAutorunWindow::WriteCdPaths() {}

void CAutorunWindow::CheckInstalledVersion() {}

void CAutorunWindow::TestDirectX() {}

void BuildCdPaths() {}

void FreeCdPaths() {}

const char* CdMacro() {
    return "";
}

const char* AutorunFolder() {
    return ".";
}

std::int32_t AskRemoveInstalled(std::int32_t) {
    return 0;
}

std::int32_t IsNewerFileVersion(const char*, const char*) {
    return 0;
}
