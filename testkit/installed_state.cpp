// Writing the state an installation leaves: files and folders through the platform's paths,
// registry values into the shared store, the shortcut through the shell link.
#include "testkit/installed_state.h"

#include <string>

#include "plat/crt.h"
#include "plat/registry.h"
#include "plat/shell.h"

namespace kalv::testkit {

namespace {

// Puts an installation in place through the platform's file, registry and shell calls.
// WriteInstalledState drives the rest: files go through WriteWindowsFile, registry values through
// SetText and SetNumber into SetValue, which opens and closes the key for each value, and the
// shortcut through SaveShortcut. Results are gathered with &=, so a failed step makes the answer
// false but does not stop the later ones.
bool SetValue(const std::string& key, const char* name, plat::DWORD type, const void* data,
              plat::DWORD size) {
    plat::HKEY handle{};
    if (plat::RegCreateKeyExA(plat::HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr,
                              plat::REG_OPTION_NON_VOLATILE, plat::KEY_ALL_ACCESS, nullptr, &handle,
                              nullptr) != plat::ERROR_SUCCESS)
        return false;
    // The result is kept rather than returned at once, so that the key is closed after a failed
    // write too.
    const bool ok =
        plat::RegSetValueExA(handle, name, 0, type, static_cast<const plat::BYTE*>(data), size) ==
        plat::ERROR_SUCCESS;
    plat::RegCloseKey(handle);
    return ok;
}

bool SetText(const std::string& key, const char* name, const std::string& text) {
    // A REG_SZ size counts the closing zero: "Root" is stored as 5 bytes.
    return SetValue(key, name, plat::REG_SZ, text.c_str(),
                    static_cast<plat::DWORD>(text.size() + 1));
}

bool SetNumber(const std::string& key, const char* name, std::uint32_t value) {
    // Spelled out low byte first, so the stored DWORD does not depend on the host's byte order; 4
    // becomes 04 00 00 00.
    const plat::BYTE bytes[4] = {
        static_cast<plat::BYTE>(value), static_cast<plat::BYTE>(value >> 8),
        static_cast<plat::BYTE>(value >> 16), static_cast<plat::BYTE>(value >> 24)};
    return SetValue(key, name, plat::REG_DWORD, bytes, 4);
}

// Makes every folder on the path up to its last "\" (the file's folder).
void MakeFolders(const std::string& path) {
    // The search starts past the "C:\" so the drive root is not made. "C:\A\B\F.TXT" makes C:\A,
    // then C:\A\B, parents first. The result of _mkdir is not used, because it also fails for a
    // folder that already exists.
    for (std::size_t slash = path.find('\\', 3); slash != std::string::npos;
         slash = path.find('\\', slash + 1))
        plat::_mkdir(path.substr(0, slash).c_str());
}

bool IsFullPath(const std::string& path) {
    // The size test comes first and keeps the two index reads in range; it also turns away a bare
    // drive root such as "C:\".
    return path.size() > 3 && path[1] == ':' && path[2] == '\\';
}

// The shortcut the installer makes: target, working folder and description, saved through the
// shell link's file interface.
bool SaveShortcut(const std::string& link, const std::string& root) {
    plat::CoInitialize(nullptr);
    void* object = nullptr;
    bool ok = false;
    if (plat::SUCCEEDED(plat::CoCreateInstance(plat::CLSID_ShellLink, nullptr,
                                               plat::CLSCTX_INPROC_SERVER, plat::IID_IShellLinkA,
                                               &object))) {
        auto* shellLink = static_cast<plat::IShellLinkA*>(object);
        shellLink->SetPath((root + "\\KALVENOR.EXE").c_str());
        shellLink->SetWorkingDirectory(root.c_str());
        shellLink->SetDescription("Kalvenor V1.4.0.5");
        void* persist = nullptr;
        // QueryInterface hands out a reference of its own, so both interfaces are released, and
        // before CoUninitialize.
        if (plat::SUCCEEDED(shellLink->QueryInterface(plat::IID_IPersistFile, &persist))) {
            auto* file = static_cast<plat::IPersistFile*>(persist);
            // Widens character by character, which holds for plain ASCII paths.
            const std::u16string wide(link.begin(), link.end());
            ok = file->Save(wide.c_str(), 1) == plat::S_OK;
            file->Release();
        }
        shellLink->Release();
    }
    plat::CoUninitialize();
    return ok;
}

} // namespace

std::string ShortcutPath(const InstalledState& state) {
    std::string path = kStartMenuFolder;
    path += '\\';
    path += state.shortcut;
    return path;
}

std::string ProductKeyPath(const std::string& product) {
    return kProductRootKey + product;
}

std::string UninstallEntryPath(const std::string& product) {
    return kUninstallEntriesKey + product;
}

bool WriteWindowsFile(const std::string& path, const std::string& text) {
    MakeFolders(path);
    plat::CrtFile* file = plat::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool ok = plat::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose stands first so that it runs after a short write too; its own result counts because
    // buffered bytes may reach the file only then.
    return plat::fclose(file) == 0 && ok;
}

bool WriteInstalledState(const InstalledState& state) {
    bool ok = true;
    const std::string key = ProductKeyPath(state.product);
    const std::string records = key + "\\InstalledFiles";
    for (std::size_t n = 0; n < state.records.size(); ++n) {
        const std::string& path = state.records[n];
        if (IsFullPath(path)) ok &= WriteWindowsFile(path, path);
        // The value's name is the record's position ("0", "1", ...), so the order survives and a
        // path listed twice gets two values. A path that is not full is still recorded, just
        // without a file.
        ok &= SetText(records, std::to_string(n).c_str(), path);
    }
    for (const std::string& path : state.unrecordedFiles)
        ok &= WriteWindowsFile(path, "the user's own " + path);
    for (std::size_t n = 0; n < state.madeFolders.size(); ++n) {
        const std::string& folder = state.madeFolders[n];
        // MakeFolders stops at the last "\", so one is added to have the folder itself made and
        // not only its parents.
        MakeFolders(folder + "\\");
        ok &= SetText(key + "\\InstalledFolders", std::to_string(n).c_str(), folder);
    }
    if (state.root) ok &= SetText(key, "Root", *state.root);
    if (state.major) ok &= SetNumber(key, "KalvMajor", *state.major);
    if (state.minor) ok &= SetNumber(key, "KalvMinor", *state.minor);
    ok &= SetText(key, "InstallType", "Maximum");
    if (state.uninstallEntry) {
        const std::string entry = UninstallEntryPath(state.product);
        ok &= SetText(entry, "DisplayName", "Kalvenor V1.4.0.5");
        ok &= SetText(entry, "UninstallString",
                      "C:\\WINDOWS\\kalv_rem.exe /regentry=" + state.product);
    }
    if (!state.shortcut.empty()) {
        MakeFolders(ShortcutPath(state));
        // Without a Root value the shortcut still needs a target, so the default folder stands in.
        ok &= SaveShortcut(ShortcutPath(state), state.root.value_or("C:\\GAMES\\KALVENOR"));
    }
    return ok;
}

} // namespace kalv::testkit
