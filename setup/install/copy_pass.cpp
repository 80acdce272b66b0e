// The installer's copy pass: one statement of the copy list a frame, each file copied on the
// file thread, recorded for the uninstaller, and the end of the installation.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/drive.h"
#include "core/file_copier.h"
#include "core/file_requests.h"
#include "core/file_system.h"
#include "core/output_stream.h"
#include "core/registry.h"
#include "core/string_functions.h"
#include "install/installer.h"
#include "plat/crt.h"
#include "plat/files.h"
#include "plat/shell.h"
#include "plat/version.h"
#include "plat/windows_folders.h"

bool g_installationCompleted = false;

namespace {

// Counted from A as 0, as CDrive::Select takes it; the C library's drive calls count from 1, hence
// the + 1 in MakeRecordedPath.
constexpr std::uint32_t kDriveC = 2;
constexpr std::uint32_t kCopyBlock = 0x40000;
constexpr const char* kInstalledFiles = "InstalledFiles";
constexpr const char* kInstalledFolders = "InstalledFolders";
constexpr const char* kProgramName = "KALVENOR.EXE";
constexpr const char* kVersionName = "Kalvenor V1.4.0.5";
constexpr const char* kShortcutName = "Kalvenor V1.4.LNK";
constexpr const char* kStartMenuFolder = "\\START MENU\\PROGRAMS\\Aldermoor";
constexpr const char* kUninstallKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kalvenor";
constexpr const char* kDataFolderMacro = "<Kalvenor\\Root>\\CTRS";
const char* const kTypeNames[] = {"Minimum", "Medium", "Maximum"};

// The Windows folder ("C:\WINDOWS") as the system gives it; false when it does not fit.
bool WindowsFolder(char* out, std::size_t size) {
    // The call answers the length without the terminator when the path fits, the size it needs
    // when it does not, and 0 on failure; so a length below size means out is complete.
    const plat::UINT length = plat::GetWindowsDirectoryA(out, static_cast<plat::UINT>(size));
    return length > 0 && length < size;
}

// Joins the parts into out (kInstallPathSize bytes); false when they would not fit.
bool Join(char* out, std::initializer_list<const char*> parts) {
    std::size_t length = 0;
    for (const char* part : parts) {
        const std::size_t n = std::strlen(part);
        // The >= keeps one byte for the terminator. A failed join returns before writing it, so a
        // caller that still shows the buffer, as NextStatement does, has to start from a zeroed
        // one.
        if (length + n >= kInstallPathSize) return false;
        std::memcpy(out + length, part, n);
        length += n;
    }
    out[length] = 0;
    return true;
}

bool IsFolder(const char* path) {
    plat::WIN32_FIND_DATAA data;
    // FindFirstFileA finds no entry for a path ending in a backslash, such as "C:\", so callers
    // pass folders without one.
    const plat::HANDLE find = plat::FindFirstFileA(path, &data);
    if (find == plat::INVALID_HANDLE_VALUE) return false;
    plat::FindClose(find);
    return (data.dwFileAttributes & plat::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Records the folder under InstalledFolders, at the first number not yet taken.
void RecordFolder(const char* folder) {
    if (g_pRegistry == nullptr) return;
    for (std::uint32_t n = 0;; ++n) {
        char name[16], value[CRegistry::kPathSize] = {};
        std::snprintf(name, sizeof name, "%u", n);
        if (g_pRegistry->GetSubValue(kInstalledFolders, name, value)) continue;
        g_pRegistry->CreateSubKey(kInstalledFolders);
        g_pRegistry->SetSubString(kInstalledFolders, name, folder);
        return;
    }
}

bool Exists(const char* path) {
    plat::CrtFile* file = plat::fopen(path, "rb");
    if (file == nullptr) return false;
    plat::fclose(file);
    return true;
}

// Whether two paths name one file: their full forms are equal without regard to case.
bool SameFile(const char* a, const char* b) {
    char fullA[plat::MAX_PATH], fullB[plat::MAX_PATH];
    if (!plat::_fullpath(fullA, a, sizeof fullA) || !plat::_fullpath(fullB, b, sizeof fullB))
        return false;
    return CompareNoCase(fullA, fullB) == 0;
}

FileVersion ReadVersion(const char* path) {
    FileVersion version;
    plat::DWORD handle = 0;
    const plat::DWORD size = plat::GetFileVersionInfoSizeA(path, &handle);
    if (size == 0 || size > 0x10000) return version;
    std::unique_ptr<unsigned char[]> block(new unsigned char[size]);
    void* fixed = nullptr;
    plat::UINT length = 0;
    if (!plat::GetFileVersionInfoA(path, handle, size, block.get()) ||
        !plat::VerQueryValueA(block.get(), "\\", &fixed, &length) ||
        length < sizeof(plat::VS_FIXEDFILEINFO))
        return version;
    const auto* info = static_cast<const plat::VS_FIXEDFILEINFO*>(fixed);
    version.present = true;
    version.ms = info->dwFileVersionMS;
    version.ls = info->dwFileVersionLS;
    return version;
}

} // namespace

bool IsNewerDllVersion(const char* source, const char* target) {
    return IsNewerVersion(ReadVersion(source), ReadVersion(target));
}

std::int32_t CreateShortcut(const char* target, const char* linkPath, const char* description,
                            const char* workingFolder) {
    plat::CoInitialize(nullptr);
    void* object = nullptr;
    plat::HRESULT result = plat::CoCreateInstance(
        plat::CLSID_ShellLink, nullptr, plat::CLSCTX_INPROC_SERVER, plat::IID_IShellLinkA, &object);
    if (plat::SUCCEEDED(result)) {
        auto* link = static_cast<plat::IShellLinkA*>(object);
        link->SetPath(target);
        link->SetWorkingDirectory(workingFolder);
        link->SetDescription(description);
        void* persist = nullptr;
        // A shell link is saved through its IPersistFile interface, which takes a wide path. Each
        // interface obtained is released before CoUninitialize below.
        result = link->QueryInterface(plat::IID_IPersistFile, &persist);
        if (plat::SUCCEEDED(result)) {
            auto* file = static_cast<plat::IPersistFile*>(persist);
            plat::WCHAR wide[plat::MAX_PATH];
            if (plat::MultiByteToWideChar(plat::CP_ACP, 0, linkPath, -1, wide, plat::MAX_PATH) == 0)
                wide[0] = 0;
            result = file->Save(wide, 1);
            if (result != plat::S_OK && cdebug) *cdebug << "Failed in save PersistFile\n";
            file->Release();
        }
        link->Release();
    }
    plat::CoUninitialize();
    plat::SHChangeNotify(plat::SHCNE_CREATE, plat::SHCNF_PATHA, linkPath, nullptr);
    return result;
}

bool CInstaller::ConfirmOptions() {
    if (CheckFolders() == 0 && SizePass() == 0 && CheckDestination()) {
        StartCopy();
        SetScreen(kScreenCopying);
        m_screenBeforeError = kScreenOptions;
        return true;
    }
    SetScreen(kScreenError);
    m_screenBeforeError = kScreenOptions;
    return false;
}

void CInstaller::StartCopy() {
    CFileRequestQueue& requests = g_pFileSystem->Requests();
    // Saved before it is changed, for EndCopy to put back; each StartCopy therefore needs its
    // EndCopy before the next one, or the saved value would be 3.
    m_savedPriority = requests.GetPriority();
    requests.SetPriority(3);
    m_bytesCopied = 0;
    g_pFileSystem->Copier().ClearTotal();
    m_screen.SetItemText(39, kScreenCopying, "");
    m_script.Open(m_scriptPath);
    m_script.FindSection(StartSectionName(m_installType));
    m_copyFinished = false;
    m_cancelPassedOn = false;
    m_recordCounter = 0;
    m_copying = true;
    if (g_pRegistry != nullptr) {
        g_pRegistry->CreateSubKey(kInstalledFiles);
        // Only a copy that has begun makes the recorded installation unusable.
        g_pRegistry->SetSubString("", "InstallType", "NONE");
    }
}

// Failure, cancellation and completion all leave the copy through here, so the request priority is
// restored and the list closed on each way out.
void CInstaller::EndCopy() {
    g_pFileSystem->Requests().SetPriority(m_savedPriority);
    m_copyFinished = false;
    m_copying = false;
    m_cancelRequested = false;
    m_script.Close();
}

// Returns 0, which CopyStep hands on to its caller; a copy that goes on or ends well answers 1.
// InstallType stays "NONE", as StartCopy left it, and files already copied are not removed here.
int CInstaller::CopyFailure(const char* line1, const char* line2, const char* line3,
                            const char* line4) {
    ReportInstallError(line1, line2, line3, line4);
    EndCopy();
    SetScreen(kScreenError);
    m_screenBeforeError = kScreenOptions;
    return 0;
}

void CInstaller::ShowPercentage(std::uint64_t bytesDone) {
    // Stays 100 when nothing is required. Otherwise the product comes before the division, which
    // would cut to 0 the other way round: 30 of 120 bytes give 3000 / 120 = 25. More bytes than
    // expected still show 100.
    std::uint64_t percent = 100;
    if (m_bytesRequired > 0)
        percent = std::min<std::uint64_t>(bytesDone * 100 / m_bytesRequired, 100);
    char text[64];
    std::snprintf(text, sizeof text, "PERCENTAGE COMPLETE : %u", static_cast<unsigned>(percent));
    m_screen.SetItemText(39, kScreenCopying, text);
}

int CInstaller::CopyStep() {
    CFileCopier& copier = g_pFileSystem->Copier();
    const std::int32_t status = copier.Status();
    // Tested before anything else, so no further statement is read once a copy has failed, even
    // after a cancel.
    if (status == CopyStatus::kFailed) {
        if (cdebug) *cdebug << "Copy failed.\n";
        return CopyFailure("UNABLE TO COPY FILES.", "CHECK FOR DISK FULL.", "", "");
    }
    // Set by NextStatement, which is called only when no copy is running, so the last file is done
    // by now. Tested before the cancel request, so a cancel that comes this late no longer counts.
    if (m_copyFinished) {
        CompleteInstallation();
        return 1;
    }
    if (!m_cancelRequested) {
        if (status == CopyStatus::kRunning) {
            // m_bytesCopied holds the files already finished, BytesCopied the running one: 300
            // bytes finished and 50 of the next show as 350.
            ShowPercentage(copier.BytesCopied() + static_cast<std::uint64_t>(m_bytesCopied));
            return 1;
        }
        m_bytesCopied += copier.TotalCopied();
        copier.ClearTotal();
        ShowPercentage(static_cast<std::uint64_t>(m_bytesCopied));
        return NextStatement();
    }
    // Cancelling takes at least two calls: the first passes it to the copier, later ones wait
    // until its status is no longer running. Only then is the script closed and the cancelled
    // screen shown.
    if (!m_cancelPassedOn) {
        copier.CancelAll();
        m_cancelPassedOn = true;
        return 1;
    }
    if (status != CopyStatus::kRunning) {
        EndCopy();
        SetScreen(kScreenCancelled);
    }
    return 1;
}

int CInstaller::NextStatement() {
    char word[kScriptWordSize];
    const int token = m_script.ReadToken(word);
    if (token == kScriptStartEnd || token == kScriptEndOfFile) {
        m_copyFinished = true;
        if (cdebug) *cdebug << "Copying Completed\n";
        return 1;
    }
    if (token == kScriptRename) {
        if (cdebug) *cdebug << "Script rename\n";
        char newName[kScriptWordSize];
        if (m_script.ReadToken(newName) == kScriptEndOfFile) {
            m_copyFinished = true;
            return 1;
        }
        // A rename that cannot be made leaves the installation incomplete, as a copy that
        // cannot be made does.
        if (!RenameInstalled(word, newName)) {
            if (cdebug) *cdebug << "Rename failed.\n";
            return CopyFailure("COULD NOT RENAME FILE:", word, "To", newName);
        }
        return 1;
    }
    char source[kInstallPathSize] = {}, target[kInstallPathSize] = {};
    char windows[kInstallPathSize] = {};
    bool joined = true;
    bool record = true;
    const bool toWindows = token == kScriptToWindows || token == kScriptToSystem;
    if (token == kScriptToSystem && cdebug) *cdebug << "Script copy to windows system\n";
    if (token == kScriptCopyFile && cdebug) *cdebug << "Script copy File\n";
    if (token == kScriptCopyFile) {
        // This kind names its source by word alone, without m_sourcePath, so it is looked up from
        // the current folder.
        joined = Join(source, {word}) && Join(target, {m_destinationPath, word});
    } else if (toWindows) {
        // The Windows folder normally comes without a closing backslash, so one is added here:
        // "C:\WINDOWS" and "A.DLL" give "C:\WINDOWS\SYSTEM\A.DLL" for the system folder.
        // m_sourcePath and m_destinationPath are joined as they are and have to end in one.
        joined = WindowsFolder(windows, sizeof windows) && Join(source, {m_sourcePath, word}) &&
                 Join(target, {windows, token == kScriptToSystem ? "\\SYSTEM\\" : "\\", word});
    } else {
        joined = Join(source, {m_sourcePath, word}) && Join(target, {m_destinationPath, word});
    }
    // Names that would leave their folder, or paths that do not fit, are never copied.
    if (!joined || !IsRelativeListName(word)) {
        if (cdebug) *cdebug << "Copy failed.\n";
        return CopyFailure("COULD NOT COPY FILE:", joined ? source : word, "To", target);
    }
    if (toWindows && Exists(target)) {
        // A shared file that was there before stays the machine's: a newer DLL is kept, and
        // one that is replaced is not the install's to remove.
        if (GetDllFileKind(target) == 1 && IsNewerDllVersion(source, target)) return 1;
        record = false;
    }
    // Can happen when the source and destination folders are the same. The return comes before
    // CopyOneFile, so the file is not recorded for the uninstaller either.
    if (SameFile(source, target)) {
        if (cdebug) *cdebug << "Skipped copying a file onto itself: " << source << "\n";
        return 1;
    }
    return CopyOneFile(source, target, token == kScriptCopyFile, record);
}

int CInstaller::CopyOneFile(const char* source, const char* target, bool fromCopyFile,
                            bool record) {
    if (cdebug) {
        *cdebug << "Source - " << source << "\n";
        *cdebug << "Target - " << target << "\n";
    }
    CDrive drive;
    drive.Select(kDriveC);
    if (cdebug) *cdebug << "About to set dir\n";
    char folder[kInstallPathSize];
    // target came from a Join of the same size, so this one cannot fail. The cut at the last
    // backslash turns "C:\GAMES\DATA\A.DAT" into "C:\GAMES\DATA".
    Join(folder, {target});
    if (char* slash = std::strrchr(folder, '\\')) *slash = 0;
    // Changing into the folder doubles as the test for it; only when that fails are the missing
    // folders made and recorded.
    if (drive.ChangeDirectory(folder) != 1 && MakeRecordedPath(drive, folder) != 1) {
        if (cdebug) *cdebug << "Copy failed.\n";
        return CopyFailure("COULD NOT CREATE DIRECTORY:", folder, "", "");
    }
    if (cdebug) *cdebug << "About to do copy\n";
    // Start only begins the copy; a failure while copying shows up in Status at a later CopyStep.
    // A copy that does not start is let pass for a file named by word alone.
    if (g_pFileSystem->Copier().Start(source, target, kCopyBlock) == kNoCopy) {
        if (fromCopyFile) return 1;
        if (cdebug) *cdebug << "Copy failed.\n";
        return CopyFailure("COULD NOT COPY FILE:", source, "To", target);
    }
    // Recorded as soon as the copy starts, so a file left half copied by a cancel or a failure is
    // in the list too. The counter moves only with a record, which keeps the numbers without gaps.
    if (record && g_pRegistry != nullptr) {
        char name[16];
        std::snprintf(name, sizeof name, "%u", m_recordCounter);
        g_pRegistry->SetSubString(kInstalledFiles, name, target);
        ++m_recordCounter;
    }
    char shortSource[21], shortTarget[21];
    CompactFileName(source, shortSource, sizeof shortSource);
    CompactFileName(target, shortTarget, sizeof shortTarget);
    char line[64];
    std::snprintf(line, sizeof line, "Copying From : %s", shortSource);
    m_screen.SetItemText(35, kScreenCopying, line);
    std::snprintf(line, sizeof line, "Copying To : %s", shortTarget);
    m_screen.SetItemText(36, kScreenCopying, line);
    if (cdebug) *cdebug << "Copy succesfull\n";
    return 1;
}

std::int32_t MakeRecordedPath(CDrive& drive, const char* path) {
    // The full path as MakePath takes it: a relative one lies on drive C:.
    char full[kInstallPathSize];
    const int previous = plat::_getdrive();
    plat::_chdrive(static_cast<int>(kDriveC) + 1);
    const bool known = plat::_fullpath(full, path, sizeof full) != nullptr;
    plat::_chdrive(previous);
    // The folders missing now, from the top ("C:\GAMES", then "C:\GAMES\KALVENOR").
    std::vector<std::string> missing;
    if (known) {
        const std::string folder(full);
        // The search starts after "C:\", so the root is no candidate. For "C:\GAMES\KALVENOR" it
        // stops at 8, giving "C:\GAMES", then finds none and takes the whole path. The break has
        // to come before the next step, as npos + 1 is 0.
        for (std::size_t slash = folder.find('\\', 3);; slash = folder.find('\\', slash + 1)) {
            const std::string part = folder.substr(0, slash);
            if (!part.empty() && part.back() != '\\' && !IsFolder(part.c_str()))
                missing.push_back(part);
            if (slash == std::string::npos) break;
        }
    }
    // MakePath runs between two looks at the disk: folders that were there before are not in
    // missing, and those it failed to make are dropped by the second test. A partly made path is
    // thus still recorded.
    const std::int32_t result = drive.MakePath(path);
    for (const std::string& folder : missing)
        if (IsFolder(folder.c_str())) RecordFolder(folder.c_str());
    return result;
}

bool CInstaller::RenameInstalled(const char* oldName, const char* newName) {
    char from[kInstallPathSize], to[kInstallPathSize];
    if (!IsRelativeListName(oldName) || !IsRelativeListName(newName) ||
        !Join(from, {m_destinationPath, oldName}) || !Join(to, {m_destinationPath, newName}))
        return false;
    // Without the old file there is nothing to rename, and the new one is left alone.
    if (!Exists(from)) return true;
    if (!plat::MoveFileExA(from, to, plat::MOVEFILE_REPLACE_EXISTING)) return false;
    if (g_pRegistry == nullptr) return true;
    // The records run from 0 without gaps, so the first missing number ends the search. The entry
    // has to follow the rename, or the record would still name the old file. A file that was not
    // recorded changes nothing.
    for (std::uint32_t n = 0;; ++n) {
        char name[16], value[CRegistry::kPathSize] = {};
        std::snprintf(name, sizeof name, "%u", n);
        if (!g_pRegistry->GetSubValue(kInstalledFiles, name, value)) break;
        if (CompareNoCase(value, from) == 0) {
            g_pRegistry->SetSubString(kInstalledFiles, name, to);
            break;
        }
    }
    return true;
}

void CInstaller::CompleteInstallation() {
    char root[kInstallPathSize];
    Join(root, {m_destinationPath});
    const std::size_t length = std::strlen(root);
    // "C:\GAMES\KALVENOR\" becomes "C:\GAMES\KALVENOR", since kDataFolderMacro puts its own
    // backslash after Root.
    if (length > 0 && root[length - 1] == '\\') root[length - 1] = 0;
    if (g_pRegistry != nullptr) {
        g_pRegistry->SetSubString("", "InstallType", kTypeNames[m_installType % 3]);
        g_pRegistry->CreateSubKey("Medium");
        g_pRegistry->CreateSubKey("Maximum");
        // Only what a type keeps on the disk is pointed at Root. Medium's Movies and both Minimum
        // entries are not written here; the autorun's set-up gives those the CD's path.
        g_pRegistry->SetSubString("Medium", "General", kDataFolderMacro);
        g_pRegistry->SetSubString("Maximum", "General", kDataFolderMacro);
        g_pRegistry->SetSubString("Maximum", "Movies", kDataFolderMacro);
        g_pRegistry->SetSubString("", "Root", root);
        // The registry file moves into the install folder, under the last part of its name, so
        // that a second installation does not nest the path.
        const char* current = g_pRegistry->GetFileName();
        const char* slash = std::strrchr(current, '\\');
        char fileName[kInstallPathSize];
        if (Join(fileName, {m_destinationPath, slash != nullptr ? slash + 1 : current}))
            g_pRegistry->SetFileName(fileName);
    }

    char windows[kInstallPathSize] = {}, program[kInstallPathSize] = {};
    char menuFolder[kInstallPathSize] = {}, link[kInstallPathSize] = {};
    const bool haveWindows = WindowsFolder(windows, sizeof windows);
    Join(program, {m_destinationPath, kProgramName});
    CDrive drive;
    drive.Select(kDriveC);
    // Without the Windows folder, or with a path that does not fit, the shortcut is left out and
    // the installation still completes.
    if (haveWindows && Join(menuFolder, {windows, kStartMenuFolder}) &&
        Join(link, {menuFolder, "\\", kShortcutName})) {
        MakeRecordedPath(drive, menuFolder);
        CreateShortcut(program, link, kVersionName, root);
    }

    if (g_pRegistry != nullptr && haveWindows) {
        char uninstall[kInstallPathSize];
        if (Join(uninstall, {windows, "\\kalv_rem.exe /regentry=Kalvenor"})) {
            CRegistry::KeyRecord& machine = g_pRegistry->RootKey();
            // Windows lists programs under this key by DisplayName and runs UninstallString to
            // remove them; the command points at the Windows folder, not the install folder.
            g_pRegistry->CreateKey(machine, kUninstallKey);
            g_pRegistry->SetString(machine, kUninstallKey, "DisplayName", kVersionName);
            g_pRegistry->SetString(machine, kUninstallKey, "UninstallString", uninstall);
        }
    }

    char dispdib[kInstallPathSize];
    if (!haveWindows || !Join(dispdib, {windows, "\\system\\dispdib.dll"}) || !Exists(dispdib)) {
        m_screen.SetItemText(44, kScreenCompleted, "YOU WILL NEED THE DISPDIB.DLL FOR THE GAME");
        m_screen.SetItemText(45, kScreenCompleted, "   TO RUN IN THE 8-BIT FULL SCREEN MODE   ");
    }

    SetScreen(kScreenCompleted);
    // EndCopy clears m_copyFinished, without which the next CopyStep would complete the
    // installation again.
    EndCopy();
    m_installed = true;
    g_installationCompleted = true;
    drive.Select(kDriveC);
    drive.ChangeDirectory(m_destinationPath);
}
