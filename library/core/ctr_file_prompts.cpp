// Finding a CTR file that cannot be opened: the CD prompt, the search path and the open-file
// dialog of the "findpath" option.
#include <cstdio>
#include <cstring>

#include "core/ctr_file.h"
#include "core/output_stream.h"
#include "core/registry.h"
#include "core/string_functions.h"
#include "core/subsystem.h"
#include "plat/comdlg.h"
#include "plat/crt.h"
#include "plat/kernel.h"
#include "plat/user.h"

namespace {

const char* LastComponent(const char* path) {
    const char* slash = std::strrchr(path, '\\');
    return slash ? slash + 1 : path;
}

// The caption of the CD prompt, from the product name, cut to its buffer.
void CdCaption(char* caption, std::size_t size) {
    const char* product = CRegistry::GetProductName();
    if (product && product[0]) {
        std::snprintf(caption, size, "Unable to locate %s CD", product);
    } else {
        std::snprintf(caption, size, "Unable to locate application CD");
    }
}

std::uintptr_t FolderChangeHook(plat::HWND, plat::UINT message, std::uintptr_t,
                                std::intptr_t lParam) {
    if (message == plat::WM_NOTIFY) {
        const auto* notice = reinterpret_cast<const plat::OFNOTIFYA*>(lParam);
        if (notice->hdr.code == plat::CDN_FOLDERCHANGE && cstrm) *cstrm << "Folder change\n";
    }
    return 0;
}

} // namespace

// Opens the stream for reading, prompting while it fails; a user who gives up ends the
// program with code 0.
bool CResourceFile::OpenStream(bool reopen) {
    while (m_stream.Open(m_path.c_str(), kOpenRead) != 0) {
        std::int32_t findPath = 0;
        SubSystemManager().Options().GetSwitch("findpath", findPath);
        char caption[96];
        CdCaption(caption, sizeof caption);
        if (findPath) {
            // One search; when it fails there is nothing left to try.
            if (FindElsewhere(reopen ? m_shortName : m_path.c_str()) == 0) return true;
            plat::ExitProcess(0);
        }
        if (cerr) {
            if (reopen) {
                *cerr << "Unable to open CTR " << m_path.c_str() << "\n";
            } else {
                *cerr << "Unable to open CTR " << m_path.c_str() << "[" << m_path.c_str() << "]\n";
            }
            cerr->Flush();
        }
        const int answer = plat::MessageBoxA(nullptr, "Please insert CD to local CD drive", caption,
                                             plat::MB_OKCANCEL | plat::MB_SETFOREGROUND);
        if (answer != plat::IDOK) plat::ExitProcess(0);
    }
    return true;
}

void CResourceFile::Reopen() {
    OpenStream(true);
    ++g_CtrOpenFiles;
}

std::uint32_t CResourceFile::FindElsewhere(const char* name) {
    const char* searchPath = CResourceFileHost::Current().SearchPath();
    if (searchPath && searchPath[0]) {
        std::string path = std::string(searchPath) + LastComponent(name);
        return m_stream.Open(path.c_str(), kOpenRead);
    }
    std::string chosen;
    if (!AskForFile(name, chosen)) return 1;
    const std::uint32_t status = m_stream.Open(chosen.c_str(), kOpenRead);
    if (status == 0) {
        // Later files are looked for in the chosen file's folder without asking.
        char drive[plat::_MAX_DRIVE], folder[plat::_MAX_DIR];
        plat::_splitpath(chosen.c_str(), drive, folder, nullptr, nullptr);
        CResourceFileHost::Current().SetSearchPath((std::string(drive) + folder).c_str());
    }
    return status;
}

bool CResourceFile::AskForFile(const char* name, std::string& chosen) {
    plat::MessageBoxA(nullptr, name, "Cannot find file - ",
                      plat::MB_ICONQUESTION | plat::MB_SETFOREGROUND);
    const char* wanted = LastComponent(name);
    char file[128];
    for (;;) {
        file[0] = 0;
        plat::OPENFILENAMEA dialog;
        dialog.lpstrFilter = "Corbel Tinworks Resource File (*.ctr)\0*.ctr\0";
        dialog.lpstrFile = file;
        dialog.nMaxFile = sizeof file;
        dialog.lpstrDefExt = "ctr";
        dialog.Flags = plat::OFN_EXPLORER | plat::OFN_FILEMUSTEXIST | plat::OFN_HIDEREADONLY |
                       plat::OFN_ENABLEHOOK;
        dialog.lpfnHook = FolderChangeHook;
        if (!plat::GetOpenFileNameA(&dialog)) return false;
        if (CompareNoCase(file + dialog.nFileOffset, wanted) == 0) {
            chosen = file;
            return true;
        }
    }
}
