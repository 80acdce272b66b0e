// The autorun's run-from-CD set-up of the product key and the removal of an earlier
// installation through the uninstaller.
#include "autorun/run_from_cd.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "autorun/autorun_window.h"
#include "core/memory_broker.h"
#include "core/output_stream.h"
#include "core/registry.h"
#include "core/string_functions.h"
#include "plat/crt.h"
#include "plat/files.h"
#include "plat/module.h"
#include "plat/process.h"
#include "plat/user.h"
#include "plat/window.h"

std::int32_t g_installedVersionChecked = 0;

namespace {

// The two paths of BuildCdPaths, 256 bytes each; null before it and after FreeCdPaths.
char* g_cdMacro = nullptr;
char* g_autorunFolder = nullptr;

constexpr std::size_t kPathBufferSize = 256;
constexpr std::uint32_t kMasterState = 6;
constexpr char kDigits[] = "0123456789";

// The install types' subkeys of the product key.
constexpr const char* kInstallTypeKeys[] = {"None", "Minimum", "Medium", "Maximum"};

void CopyCut(char* out, const std::string& text) {
    const std::size_t length = std::min(text.size(), kPathBufferSize - 1);
    std::memcpy(out, text.data(), length);
    out[length] = 0;
}

char* NewPath(const std::string& text) {
    char* path = static_cast<char*>(MemNew(kPathBufferSize));
    CopyCut(path, text);
    return path;
}

// The drive and folder of the running program: "D:" and "\SETUP\" for D:\SETUP\AUTORUN.EXE.
void ProgramDriveAndFolder(char (&drive)[plat::_MAX_DRIVE], char (&folder)[plat::_MAX_DIR]) {
    char program[plat::MAX_PATH] = {};
    plat::GetModuleFileNameA(nullptr, program, sizeof program);
    plat::_splitpath(program, drive, folder, nullptr, nullptr);
}

// The registry object aimed at the product key; null before the Registry subsystem starts.
CRegistry* ProductKey() {
    if (g_pRegistry == nullptr) return nullptr;
    g_pRegistry->SetKeyPath(CRegistry::GetRootKey(), CRegistry::GetProductName());
    return g_pRegistry;
}

// A number value of the product key; 0 when it is missing or not a number.
std::uint32_t ReadNumber(CRegistry& registry, const char* name) {
    std::uint32_t value = 0;
    plat::DWORD type = plat::REG_NONE;
    plat::DWORD length = 0;
    if (!registry.QuerySubValue("", name, &value, sizeof value, &type, &length) ||
        type != plat::REG_DWORD || length != sizeof value)
        return 0;
    return value;
}

// Whether InstallType reads and names an installation (anything but "NONE").
bool InstallationRecorded(CRegistry& registry) {
    char type[CRegistry::kPathSize] = {};
    return registry.GetSubValue("", "InstallType", type) && CompareNoCase(type, "NONE") != 0;
}

// Whether the uninstaller would find something to remove: an installation, a file the
// installer recorded, or the values of an older version. The run-from-CD values of this very
// version are rewritten at every start and are not worth a question.
bool SomethingToRemove(CRegistry& registry, int kind) {
    char first[CRegistry::kPathSize] = {};
    return kind == kOlderInstallation || InstallationRecorded(registry) ||
           registry.GetSubValue("InstalledFiles", "0", first);
}

void RunUninstaller(plat::HWND window) {
    char drive[plat::_MAX_DRIVE] = {};
    char folder[plat::_MAX_DIR] = {};
    ProgramDriveAndFolder(drive, folder);
    std::string path = std::string(drive) + folder;
    if (!path.empty() && path.back() == '\\') path.pop_back();
    path += "\\KALV_REM.EXE";
    if (cdebug) *cdebug << "KALV_REM.EXE Path is " << path.c_str() << "\n";
    // A program that cannot start answers at once; the key is written again all the same.
    plat::_spawnl(plat::_P_WAIT, path.c_str(), path.c_str(), "/regentry=Kalvenor", "/immediate=1",
                  nullptr);
    if (window) plat::SetForegroundWindow(window);
    // The uninstaller removed the product key with everything in it.
    if (g_pRegistry) g_pRegistry->WriteProductKey();
}

} // namespace

void BuildCdPaths() {
    FreeCdPaths();
    std::string macro = "<CDROM::KALV";
    macro += kDigits[kAutorunMajor];
    macro += kDigits[kAutorunMinor];
    macro += CRegistry::kStateNames[kMasterState][0];
    macro += ">";
    g_cdMacro = NewPath(macro);

    char drive[plat::_MAX_DRIVE] = {};
    char folder[plat::_MAX_DIR] = {};
    ProgramDriveAndFolder(drive, folder);
    std::string relative = folder;
    if (!relative.empty() && relative.front() == '\\') relative.erase(0, 1);
    if (!relative.empty() && relative.back() == '\\') relative.pop_back();
    g_autorunFolder = NewPath(relative.empty() ? "." : relative);
}

void FreeCdPaths() {
    MemDelete(g_cdMacro);
    MemDelete(g_autorunFolder);
    g_cdMacro = nullptr;
    g_autorunFolder = nullptr;
}

const char* CdMacro() {
    return g_cdMacro ? g_cdMacro : "";
}

const char* AutorunFolder() {
    return g_autorunFolder ? g_autorunFolder : ".";
}

void SetUpRunFromCd(bool noChange, plat::HWND window) {
    CRegistry* registry = ProductKey();
    if (noChange || registry == nullptr) return;
    if (registry->DeleteKey(registry->RootKey(), kOldProductKey) && cdebug)
        *cdebug << "Deleted Old Kalvenor registry entry\n";
    CheckInstalledVersionOnce(noChange, window);
    // The uninstaller may have run; the key path is the product key's again either way.
    registry = ProductKey();
    if (registry == nullptr || InstallationRecorded(*registry)) return;

    registry->SetSubString("", "InstallType", "NONE");
    for (const char* key : kInstallTypeKeys)
        registry->CreateSubKey(key);
    registry->SetSubString("Medium", "General", ".");
    registry->SetSubString("Maximum", "General", ".");
    registry->SetSubString("Maximum", "Movies", ".");
    // General and Movies resolve through the subkey that InstallType names.
    registry->SetSubString("", "General", "<Kalvenor\\<Kalvenor\\InstallType>\\General>");
    registry->SetSubString("", "Movies", "<Kalvenor\\<Kalvenor\\InstallType>\\Movies>");
    registry->SetSubString("None", "General", "<Kalvenor\\Root>\\CTRS");
    registry->SetSubString("None", "Movies", "<Kalvenor\\Root>\\CTRS");
    WriteRunFromCdPaths(noChange);
}

void WriteRunFromCdPaths(bool noChange) {
    CRegistry* registry = ProductKey();
    if (noChange || registry == nullptr) return;
    if (g_cdMacro == nullptr) BuildCdPaths();
    const std::string onCd = std::string(g_cdMacro) + "\\CTRS";
    registry->SetSubString("", "Root", g_cdMacro);
    registry->SetSubString("Minimum", "General", onCd.c_str());
    registry->SetSubString("Minimum", "Movies", onCd.c_str());
    registry->SetSubString("Medium", "Movies", onCd.c_str());
    registry->SetSubInt("", "KalvMinor", kAutorunMinor);
    registry->SetSubInt("", "KalvMajor", kAutorunMajor);
}

void CheckInstalledVersionOnce(bool noChange, plat::HWND window) {
    if (noChange || g_installedVersionChecked) return;
    g_installedVersionChecked = 1;
    CRegistry* registry = ProductKey();
    if (registry == nullptr) return;
    // Without the CD paths of a minimum installation nothing was ever set up here.
    char general[CRegistry::kPathSize] = {};
    if (!registry->GetSubValue("Minimum", "General", general)) return;

    const std::uint32_t minor = ReadNumber(*registry, "KalvMinor");
    const std::uint32_t major = ReadNumber(*registry, "KalvMajor");
    if (cstrm) {
        *cstrm << "REGISTRY QUERY \n"
               << " Game version is " << kAutorunMajor << "." << kAutorunMinor << "\n"
               << " Installed verion is " << major << "." << minor << "\n";
    }
    const int kind = minor <= 3 && major <= 1 ? kOlderInstallation : kCurrentInstallation;
    if (!SomethingToRemove(*registry, kind) || !AskRemoveInstalled(kind)) return;
    RunUninstaller(window);
}

std::int32_t AskRemoveInstalled(std::int32_t kind) {
    const char* text = nullptr;
    const char* caption = nullptr;
    if (kind == kOlderInstallation) {
        text = "An older version of Kalvenor has been detected, do you want to remove it?";
        caption = "Remove older version";
    } else if (kind == kCurrentInstallation) {
        text = "A current version of Kalvenor has been detected, do you want to remove it?";
        caption = "Remove current version";
    } else {
        return 0;
    }
    const int answer = plat::MessageBoxA(
        nullptr, text, caption, plat::MB_OKCANCEL | plat::MB_ICONQUESTION | plat::MB_SETFOREGROUND);
    return answer == plat::IDOK ? 1 : 0;
}
