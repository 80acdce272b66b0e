// The removal itself: the recorded files, the install folder's tree, the start-menu shortcut,
// the Windows uninstall entry and the product key, shown step by step in the progress dialog.
#include "uninstall/uninstaller.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/lib_main.h"
#include "core/output_stream.h"
#include "core/poll_wait.h"
#include "core/registry.h"
#include "core/string_functions.h"
#include "plat/console.h"
#include "plat/crt.h"
#include "plat/files.h"
#include "plat/find.h"
#include "plat/kernel.h"
#include "plat/registry.h"
#include "plat/shell.h"
#include "plat/user.h"
#include "plat/window.h"
#include "plat/windows_folders.h"

namespace {

constexpr const char* kInstalledFiles = "InstalledFiles";
constexpr const char* kInstalledFolders = "InstalledFolders";
constexpr const char* kUninstallEntries =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr const char* kStartMenuFolder = "\\Startm~1\\Programs\\Aldermoor";
// A record holds a path of up to this many bytes with its terminator.
constexpr plat::DWORD kRecordSize = 260;

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// "X:\" followed by more: a full path on a drive.
bool IsFullDrivePath(const char* path) {
    return std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
           IsSeparator(path[2]);
}

// Whether the folder is the other one or lies above it (compared without case).
bool IsSameOrAbove(const std::string& folder, const char* other) {
    const std::size_t n = folder.size();
    if (std::strlen(other) < n ||
        CompareNoCaseN(folder.c_str(), other, static_cast<std::int32_t>(n)) != 0)
        return false;
    return other[n] == 0 || IsSeparator(other[n]);
}

enum class ReadResult { kMissing, kTooLong, kRead };

// A value of the product key's subkey that must fit size bytes with its terminator: one that
// does not is never cut, since a cut path could name another file or folder.
ReadResult ReadPath(const char* sub, const char* name, char* out, plat::DWORD size) {
    if (g_pRegistry == nullptr) return ReadResult::kMissing;
    std::string path = g_pRegistry->KeyPath();
    if (*sub) path += std::string("\\") + sub;
    plat::DWORD type = 0, length = 0;
    if (!g_pRegistry->QueryValue(g_pRegistry->RootKey(), path.c_str(), name, &type, nullptr,
                                 &length))
        return ReadResult::kMissing;
    if (type != plat::REG_SZ || length >= size) return ReadResult::kTooLong;
    if (!g_pRegistry->QuerySubValue(sub, name, out, size)) return ReadResult::kMissing;
    out[size - 1] = 0;
    return ReadResult::kRead;
}

// A DWORD value of the product key; false when it is missing or of another type.
bool ReadNumber(const char* name, std::uint32_t& number) {
    unsigned char bytes[CRegistry::kPathSize] = {};
    plat::DWORD type = 0, length = 0;
    if (g_pRegistry == nullptr || !g_pRegistry->GetSubValue("", name, bytes, &type, &length) ||
        type != plat::REG_DWORD || length != 4)
        return false;
    number = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
             static_cast<std::uint32_t>(bytes[2]) << 16 |
             static_cast<std::uint32_t>(bytes[3]) << 24;
    return true;
}

// A path (or a thing) the removal leaves behind: one line in the log and on standard error,
// so that the user learns what to remove by hand.
void ReportKept(const std::string& what) {
    const std::string line = "Not removed: " + what + "\n";
    if (cdebug) *cdebug << line.c_str();
    plat::ErrorWrite(line.c_str());
}

std::string WindowsFolder() {
    char folder[plat::MAX_PATH] = {};
    const plat::UINT length = plat::GetWindowsDirectoryA(folder, sizeof folder);
    return length > 0 && length < sizeof folder ? std::string(folder) : std::string();
}

// Whether two paths name one file: their full forms (or the texts, when there are none) are
// equal without regard to case.
bool SamePath(const char* a, const char* b) {
    char fullA[plat::MAX_PATH], fullB[plat::MAX_PATH];
    if (plat::_fullpath(fullA, a, sizeof fullA) && plat::_fullpath(fullB, b, sizeof fullB))
        return CompareNoCase(fullA, fullB) == 0;
    return CompareNoCase(a, b) == 0;
}

// The folders the installation made (its records under InstalledFolders, from the top down),
// taken away deepest first where they are empty now: those that hold something the user or
// another program put there since stay, as do folders that were there before the installation
// (never recorded).
void RemoveMadeFolders() {
    std::vector<std::string> made;
    for (std::uint32_t n = 0;; ++n) {
        char name[16], path[kRecordSize];
        std::snprintf(name, sizeof name, "%u", n);
        const ReadResult read = ReadPath(kInstalledFolders, name, path, sizeof path);
        if (read == ReadResult::kMissing) break;
        if (read == ReadResult::kRead && IsFullDrivePath(path)) made.emplace_back(path);
    }
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        plat::_rmdir(it->c_str());
}

} // namespace

bool SafeInstallRoot(const char* root, char* out, std::size_t outSize) {
    if (std::strpbrk(root, "<>") != nullptr || !IsFullDrivePath(root)) return false;
    std::vector<std::string> parts;
    std::string part;
    for (const char* c = root + 3;; ++c) {
        if (*c != 0 && !IsSeparator(*c)) {
            part += *c;
            continue;
        }
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
        if (*c == 0) break;
    }
    if (parts.empty()) return false;
    std::string folded{static_cast<char>(std::toupper(static_cast<unsigned char>(root[0]))), ':'};
    // Each folder that exists is named by its long name, so that a short alias of a folder
    // ("WINDOW~1") compares as the folder it stands for. Below the first folder that does not
    // exist the names stay as given. A wildcard names no folder, and a walk would read it as a
    // search pattern.
    bool exists = true;
    for (const std::string& name : parts) {
        if (name.find_first_of("*?") != std::string::npos) return false;
        folded += "\\";
        plat::WIN32_FIND_DATAA data;
        const plat::HANDLE find = exists ? plat::FindFirstFileA((folded + name).c_str(), &data)
                                         : plat::INVALID_HANDLE_VALUE;
        exists = find != plat::INVALID_HANDLE_VALUE;
        if (exists) plat::FindClose(find);
        folded += exists ? data.cFileName : name;
    }

    char system[plat::MAX_PATH] = {};
    const plat::UINT systemLength = plat::GetSystemDirectoryA(system, sizeof system);
    const std::string windows = WindowsFolder();
    if (systemLength == 0 || systemLength >= sizeof system || windows.empty() ||
        IsSameOrAbove(folded, windows.c_str()) || IsSameOrAbove(folded, system) ||
        folded.size() >= outSize)
        return false;
    std::memcpy(out, folded.c_str(), folded.size() + 1);
    return true;
}

bool RemoveEmptyParentKeys(const char* keyPath) {
    std::string path(keyPath);
    while (!path.empty() && path.back() == '\\')
        path.pop_back();
    for (;;) {
        const std::size_t cut = path.rfind('\\');
        if (cut == std::string::npos) return true;
        path.erase(cut);
        // The top key (SOFTWARE) always stays.
        if (path.find('\\') == std::string::npos) return true;
        plat::HKEY key{};
        if (plat::RegOpenKeyExA(plat::HKEY_LOCAL_MACHINE, path.c_str(), 0, plat::KEY_ALL_ACCESS,
                                &key) != plat::ERROR_SUCCESS)
            continue; // already gone: its parent may be empty now
        plat::DWORD subKeys = 0, values = 0;
        const plat::LONG info =
            plat::RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr,
                                   &values, nullptr, nullptr, nullptr, nullptr);
        plat::RegCloseKey(key);
        // A key that holds anything belongs to someone else as well: it and its parents stay.
        if (info != plat::ERROR_SUCCESS || subKeys != 0 || values != 0) return true;
        if (plat::RegDeleteKeyA(plat::HKEY_LOCAL_MACHINE, path.c_str()) != plat::ERROR_SUCCESS)
            return false;
    }
}

int RemoveFolderTree(const char* folder) {
    const std::string base(folder);
    plat::_finddata_t data;
    const std::intptr_t search = plat::_findfirst((base + "\\*.*").c_str(), &data);
    if (search != -1) {
        // Links are listed as files, so the walk never leaves the tree through one.
        do {
            const std::string path = base + "\\" + data.name;
            if ((data.attrib & plat::_A_SUBDIR) == 0) {
                // A file nobody recorded (the user's own, or a link) keeps its folders.
                ReportKept(path);
            } else if (std::strcmp(data.name, ".") != 0 && std::strcmp(data.name, "..") != 0) {
                RemoveFolderTree(path.c_str());
            }
        } while (plat::_findnext(search, &data) == 0);
        plat::_findclose(search);
    }
    if (plat::_rmdir(folder) == 0) return 1;
    ReportKept(base);
    return 0;
}

int DeleteStartMenuShortcut(const char* folder) {
    std::uint32_t major = 0, minor = 0;
    if (!ReadNumber("KalvMajor", major) || !ReadNumber("KalvMinor", minor)) {
        ReportKept("the start-menu shortcut (the product key holds no version to name it by)");
        return 0;
    }
    char name[64];
    std::snprintf(name, sizeof name, " V%u.%u.LNK", major, minor);
    const std::string path = WindowsFolder() + folder + "\\" + g_Uninstall.displayName + name;
    const int result = plat::remove(path.c_str());
    plat::SHChangeNotify(plat::SHCNE_DELETE, plat::SHCNF_PATHA, path.c_str(), path.c_str());
    if (result != 0) ReportKept(path);
    return result == 0 ? 1 : 0;
}

plat::INT_PTR UninstallDialogProc(plat::HWND, plat::UINT message, plat::WPARAM wParam,
                                  plat::LPARAM) {
    if (message == plat::WM_INITDIALOG) return 1;
    if (message == plat::WM_COMMAND && plat::LOWORD(wParam) == plat::IDOK) {
        g_Uninstall.quit = 1;
        return 1;
    }
    return 0;
}

CUninstallWindow::CUninstallWindow(COptionStore& options) {
    options.GetInt("immediate", m_immediate);
}

CUninstallWindow::~CUninstallWindow() {
    delete m_dialog;
}

void CUninstallWindow::Uninstall() {
    if (m_immediate != 0) {
        g_Uninstall.quit = 1;
    } else if (plat::MessageBoxA(nullptr,
                                 "Are you sure you want to completely remove Kalvenor and all "
                                 "it's components?",
                                 "Confirm File Deletion",
                                 plat::MB_OKCANCEL | plat::MB_ICONQUESTION |
                                     plat::MB_SETFOREGROUND) != plat::IDOK) {
        // Also the answer of a box nobody could see (no display): said where it can be read.
        constexpr const char* kDeclined = "The removal was not confirmed: nothing was removed.\n";
        if (cdebug) *cdebug << kDeclined;
        plat::ErrorWrite(kDeclined);
        return;
    }
    m_dialog = new CModelessDialog(g_hInstance, kUninstallDialogId, UninstallDialogProc);
    plat::ShowWindow(m_dialog->window, plat::SW_SHOW);

    const std::string ownPath = WindowsFolder() + "\\KALV_REM.EXE";
    bool filesRemoved = true, foldersRemoved = true, registryRemoved = true;

    // The recorded files, in record order; the uninstaller never deletes itself.
    g_Uninstall.filesDone = 0;
    for (m_fileCounter = 0; g_Uninstall.filesDone == 0; ++m_fileCounter) {
        POLL();
        char name[16], path[kRecordSize];
        std::snprintf(name, sizeof name, "%u", m_fileCounter);
        switch (ReadPath(kInstalledFiles, name, path, sizeof path)) {
        case ReadResult::kMissing:
            g_Uninstall.filesDone = 1;
            break;
        case ReadResult::kTooLong:
            filesRemoved = false;
            ReportKept(std::string("the file of record ") + name + " (its path is too long)");
            break;
        case ReadResult::kRead:
            // Only full paths on a drive: a relative one would name a file of the current
            // folder, whatever that is now.
            if (!IsFullDrivePath(path) ||
                (!SamePath(path, ownPath.c_str()) && plat::remove(path) != 0)) {
                filesRemoved = false;
                ReportKept(path);
            }
            break;
        }
    }
    // A box is ticked only for what was all removed.
    if (filesRemoved) m_dialog->CheckItem(kFilesBox, plat::BST_CHECKED);
    POLL();
    plat::Sleep(700);

    char root[CRegistry::kPathSize];
    if (ReadPath("", "Root", root, sizeof root) == ReadResult::kRead) {
        char folder[CRegistry::kPathSize];
        if (!SafeInstallRoot(root, folder, sizeof folder)) {
            foldersRemoved = false;
            ReportKept(std::string(root) + " (it is no install folder of its own: not walked)");
        } else if (RemoveFolderTree(folder) == 0) {
            foldersRemoved = false;
        }
        if (DeleteStartMenuShortcut(kStartMenuFolder) == 0) foldersRemoved = false;
        RemoveMadeFolders();
        if (foldersRemoved) m_dialog->CheckItem(kFoldersBox, plat::BST_CHECKED);
        POLL();
        plat::Sleep(900);
        const std::string entry = std::string(kUninstallEntries) + g_Uninstall.regEntry;
        if (g_pRegistry == nullptr ||
            g_pRegistry->DeleteKey(g_pRegistry->RootKey(), entry.c_str()) == 0) {
            registryRemoved = false;
            ReportKept("the registry key " + entry);
        }
        if (g_pRegistry == nullptr || g_pRegistry->DeleteSubKey("") == 0 ||
            !RemoveEmptyParentKeys(g_pRegistry->KeyPath())) {
            registryRemoved = false;
            ReportKept(std::string("the registry key ") +
                       (g_pRegistry ? g_pRegistry->KeyPath() : g_Uninstall.regEntry));
        }
        if (registryRemoved) m_dialog->CheckItem(kRegistryBox, plat::BST_CHECKED);
    } else {
        // Without Root nothing says where the installation is: folders, shortcut and keys stay.
        ReportKept("the install folder, the start-menu shortcut and the registry keys (the "
                   "product key holds no Root)");
        POLL();
        plat::Sleep(900);
        foldersRemoved = false;
        registryRemoved = false;
    }

    m_dialog->SetItemText(kResultText,
                          filesRemoved && foldersRemoved && registryRemoved
                              ? "Uninstall completed."
                              : "Uninstall completed. Some components could not be removed. "
                                "These should be removed manually.");
    if (m_immediate != 0) {
        plat::Sleep(1000);
    } else {
        m_dialog->ShowItem(m_dialog->window, plat::IDOK, plat::SW_SHOW);
        m_dialog->FocusItem(plat::IDOK);
        POLL();
    }
    // A dialog whose window went (the session ends) waits for nothing more.
    while (g_Uninstall.quit == 0 && plat::IsWindow(m_dialog->window)) {
        POLL();
        WaitForPollWork(kPollWaitForUserMs);
    }
    m_dialog->End();
    delete m_dialog;
    m_dialog = nullptr;
}

int UninstallMain(COptionStore& options) {
    if (g_Uninstall.refused) return 1;
    auto* window = new CUninstallWindow(options);
    window->Init(CRect(2, 2, 0, 0), nullptr, "Kalvenor Uninstaller");
    window->Uninstall();
    delete window;
    return 0;
}
