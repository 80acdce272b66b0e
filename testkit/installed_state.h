// The state an installation leaves on the machine, written for the uninstaller's tests: the
// installed files, their records under InstalledFiles, the folders it made and their records
// under InstalledFolders, the product key's Root, KalvMajor and KalvMinor, the Windows uninstall
// entry and the start-menu shortcut, as the installer's copy engine writes them. Paths are
// Windows paths on the drives the test has mapped.
//
//     kalv::testkit::InstalledState state;
//     state.records = {"C:\\GAMES\\KALVENOR\\KALVENOR.EXE", "C:\\WINDOWS\\KALV_REM.EXE"};
//     kalv::testkit::WriteInstalledState(state);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kalv::testkit {

// The registry root of the product keys and the folder of the Windows uninstall entries.
constexpr const char* kProductRootKey = "SOFTWARE\\Aldermoor\\Corbel Tinworks\\";
constexpr const char* kUninstallEntriesKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// The start-menu folder the installer puts its shortcut into.
constexpr const char* kStartMenuFolder = "C:\\WINDOWS\\START MENU\\PROGRAMS\\Aldermoor";

struct InstalledState {
    // The product key's name (and the uninstall entry's).
    std::string product = "Kalvenor";
    // Recorded under InstalledFiles in this order; each full path is also made as a file
    // (its folders with it) holding its own path as text. A path may be recorded twice.
    std::vector<std::string> records;
    // Files made without a record (a user's files, a saved game).
    std::vector<std::string> unrecordedFiles;
    // The folders the installation made, recorded under InstalledFolders in this order (from
    // the top down, as the installer makes them); each is made.
    std::vector<std::string> madeFolders;
    // Root as the installer writes it (no trailing "\"); none: no Root value.
    std::optional<std::string> root = std::string("C:\\GAMES\\KALVENOR");
    // KalvMajor and KalvMinor as DWORDs; none: the value is not written.
    std::optional<std::uint32_t> major = 1;
    std::optional<std::uint32_t> minor = 4;
    // HKEY_LOCAL_MACHINE\<uninstall entries>\<product> with DisplayName and UninstallString.
    bool uninstallEntry = true;
    // The shortcut file in the start-menu folder, by this name; empty: none.
    std::string shortcut = "Kalvenor V1.4.LNK";
};

// The shortcut's full path.
std::string ShortcutPath(const InstalledState& state);
// The product key's path below HKEY_LOCAL_MACHINE, and the uninstall entry's.
std::string ProductKeyPath(const std::string& product);
std::string UninstallEntryPath(const std::string& product);

// Writes the state; false when a file, folder or registry value could not be written.
bool WriteInstalledState(const InstalledState& state);

// Makes a file (and its folders) at a Windows path, holding the text; false on a failure.
bool WriteWindowsFile(const std::string& path, const std::string& text);

} // namespace kalv::testkit
