// The uninstaller's test machine: drive C: over a temporary folder with its Windows and system
// folders, a user's files, another game and empty folders, a registry store of its own with
// another vendor's key and another program's uninstall entry; the uninstaller run in-process
// with the subsystems its window needs, on the virtual clock, and its progress dialog watched
// at every POLL.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/input_init.h"
#include "core/registry.h"
#include "core/subsystem.h"
#include "core/window_manager.h"
#include "plat/registry.h"
#include "plat/testing/clock.h"
#include "plat/testing/dialogs.h"
#include "plat/testing/files.h"
#include "plat/testing/message_boxes.h"
#include "plat/testing/registry.h"
#include "plat/testing/shell.h"
#include "plat/testing/windows.h"
#include "plat/user.h"
#include "support/child_process.h"
#include "support/file_test_support.h"
#include "support/lib_form.h"
#include "support/library_heap.h"
#include "support/snapshot.h"
#include "testkit/installed_state.h"
#include "uninstall/uninstaller.h"

namespace kalv::test {

using Changes = std::vector<std::string>;

constexpr const char* kShortText = "Uninstall completed.";
constexpr const char* kLongText = "Uninstall completed. Some components could not be removed. "
                                  "These should be removed manually.";

// An installation as the copy engine leaves one in C:\GAMES\KALVENOR.
inline testkit::InstalledState StandardInstallation() {
    testkit::InstalledState state;
    state.records = {"C:\\GAMES\\KALVENOR\\KALVENOR.EXE", "C:\\GAMES\\KALVENOR\\CTRS\\DATA.CTR",
                     "C:\\GAMES\\KALVENOR\\CTRS\\MOVIES\\INTRO.FLM", "C:\\WINDOWS\\KALV_REM.EXE",
                     "C:\\WINDOWS\\SYSTEM\\NEWLIB.DLL"};
    return state;
}

// What stays of a complete removal: the uninstaller itself and the start-menu folder.
inline Changes LeftAfterRemoval() {
    return {"added file WINDOWS/KALV_REM.EXE",
            "added folder WINDOWS/START MENU/PROGRAMS/Aldermoor"};
}

inline bool KeyExists(const std::string& path) {
    plat::HKEY key{};
    if (plat::RegOpenKeyExA(plat::HKEY_LOCAL_MACHINE, path.c_str(), 0, plat::KEY_ALL_ACCESS,
                            &key) != plat::ERROR_SUCCESS)
        return false;
    plat::RegCloseKey(key);
    return true;
}

class UninstallTest : public ::testing::Test {
protected:
    // One reading of the progress dialog at a POLL: the checked boxes, whether OK shows, the
    // result text, and the clock.
    struct Step {
        std::string state;
        plat::DWORD time = 0;
    };

    UninstallTest() {
        namespace fs = std::filesystem;
        for (const char* folder : {"WINDOWS/SYSTEM/IOSUBSYS", "WINDOWS/FONTS", "EMPTY"})
            fs::create_directories(c.Path() + "/" + folder);
        drives.Map('C', c.Path());
        testkit::WriteWindowsFile("C:\\MY FILES\\LETTER.TXT", "Dear ...");
        testkit::WriteWindowsFile("C:\\GAMES\\OTHER\\OTHER.EXE", "another game");
        testkit::WriteWindowsFile("C:\\WINDOWS\\START MENU\\PROGRAMS\\Other\\Other.LNK", "x");
        SetText(std::string(testkit::kProductRootKey) + "Other Game", "Root", "C:\\GAMES\\OTHER");
        SetText(std::string(testkit::kUninstallEntriesKey) + "Other Game", "UninstallString",
                "C:\\GAMES\\OTHER\\REMOVE.EXE");
        RegisterUninstallDialog();
    }

    static void SetText(const std::string& key, const char* name, const char* text) {
        plat::HKEY handle{};
        ASSERT_EQ(plat::RegCreateKeyExA(plat::HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr,
                                        plat::REG_OPTION_NON_VOLATILE, plat::KEY_ALL_ACCESS,
                                        nullptr, &handle, nullptr),
                  plat::ERROR_SUCCESS);
        plat::RegSetValueExA(handle, name, 0, plat::REG_SZ,
                             reinterpret_cast<const plat::BYTE*>(text),
                             static_cast<plat::DWORD>(std::string(text).size() + 1));
        plat::RegCloseKey(handle);
    }

    // Snapshots the machine as it was, then installs.
    void Install(const testkit::InstalledState& state = StandardInstallation()) {
        machineFiles = SnapshotFolder(c.Path());
        machineRegistry = SnapshotRegistry();
        ASSERT_TRUE(testkit::WriteInstalledState(state));
        installedFiles = SnapshotFolder(c.Path());
        installedRegistry = SnapshotRegistry();
    }
    // Puts the machine back as it was before the installation, for the next case of a table.
    void ForgetInstallation(const std::string& product = "Kalvenor") {
        namespace fs = std::filesystem;
        for (const char* path :
             {"WINDOWS/KALV_REM.EXE", "WINDOWS/START MENU/PROGRAMS/Aldermoor", "GAMES/KALVENOR"})
            fs::remove_all(c.File(path));
        for (const std::string& key :
             {testkit::ProductKeyPath(product), testkit::UninstallEntryPath(product)})
            plat::RegDeleteKeyA(plat::HKEY_LOCAL_MACHINE, key.c_str());
    }
    // The changes from the machine before the installation to now.
    Changes FileChanges() { return Differences(machineFiles, SnapshotFolder(c.Path())); }
    Changes RegistryChanges() { return Differences(machineRegistry, SnapshotRegistry()); }
    // The changes the uninstaller made to the installation.
    Changes FilesRemoved() { return Differences(installedFiles, SnapshotFolder(c.Path())); }
    Changes KeysRemoved() { return Differences(installedRegistry, SnapshotRegistry()); }

    // Runs the uninstaller's start-up object, its window's subsystems and its main with the
    // options given; the confirmation box takes `answer`, and OK is pressed once it shows.
    int Run(std::vector<const char*> arguments, int answer = plat::IDOK) {
        kalv::test::LibFormScope form(LibForm::kGame);
        const LibMemorySettings memory = g_LibMemorySettings;
        const LibSubSystemList subsystems = g_LibSubSystemList;
        plat::testing::MessageBoxScript boxes;
        boxes.Answer(answer);
        SubSystemManager(); // the program's own subsystems stay with the program's manager
        auto manager = std::make_unique<CSubSystemManager>();
        auto init = std::make_unique<CUninstallInit>();
        auto input = std::make_unique<CInputInit>();
        auto windowManager = std::make_unique<CWindowManagerInit>();
        manager->Options().AddArgs(static_cast<std::int32_t>(arguments.size()), arguments.data(),
                                   128);
        manager->Init();
        // As the "Registry" subsystem starts.
        auto registry = std::make_unique<CWin32Registry>();
        g_pRegistry = registry.get();
        registry->WriteProductKey();
        steps.clear();
        int polls = 0;
        plat::testing::SetPollHook([this, &polls] {
            // A run that never ends fails its test instead of hanging.
            if (++polls > 100000) g_Uninstall.quit = 1;
            Watch();
        });
        const int code = UninstallMain(manager->Options());
        plat::testing::SetPollHook({});
        shownBoxes = boxes.Shown();
        g_pRegistry = nullptr;
        registry.reset();
        manager->Quit();
        windowManager.reset();
        input.reset();
        init.reset();
        manager.reset();
        CRegistry::SetProductName(nullptr);
        g_LibMemorySettings = memory;
        g_LibSubSystemList = subsystems;
        return code;
    }

    // Records the dialog's state when it changed, and presses OK (which does nothing while it
    // is hidden).
    void Watch() {
        const auto dialog = plat::testing::FindDialog(kUninstallDialogId);
        if (!dialog || !dialog->shown) return;
        std::string state;
        bool okShown = false;
        for (const auto& control : dialog->controls) {
            if (control.kind == plat::DialogControlKind::CheckBox && control.checked)
                state += std::to_string(control.id) + " ";
            if (control.id == plat::IDOK) okShown = control.shown;
            if (control.id == kResultText && !control.text.empty()) state += control.text + " ";
        }
        if (okShown) state += "OK";
        if (steps.empty() || steps.back().state != state) steps.push_back({state, clock.Now()});
        plat::testing::PressDialogControl(dialog->window, plat::IDOK);
    }

    std::vector<std::string> States() const {
        std::vector<std::string> states;
        for (const Step& step : steps)
            states.push_back(step.state);
        return states;
    }

    // The progress as a run that asks first shows it, ending with the result text.
    static std::vector<std::string> ProgressEndingWith(const char* result) {
        return {"", "1009 ", "1009 1011 ", "1009 1011 1012 " + std::string(result) + " OK"};
    }
    // The same when not everything went: a box is ticked only for what was all removed (the
    // files, the folders with the shortcut, the registry keys), so a state that does not change
    // is not seen twice.
    static std::vector<std::string> ProgressOf(bool files, bool folders, bool registry) {
        const std::string a = files ? "1009 " : "";
        const std::string b = a + (folders ? "1011 " : "");
        std::vector<std::string> states{""};
        for (const std::string& state : {a, b})
            if (state != states.back()) states.push_back(state);
        states.push_back(b + (registry ? "1012 " : "") + kLongText + " OK");
        return states;
    }
    // The lines of the log that name what the removal left.
    std::vector<std::string> KeptLines() {
        std::vector<std::string> lines;
        const std::string log = streams.debug.Text();
        const std::string marker = "Not removed: ";
        for (auto at = log.find(marker); at != std::string::npos; at = log.find(marker, at + 1))
            lines.push_back(
                log.substr(at + marker.size(), log.find('\n', at) - at - marker.size()));
        return lines;
    }

    TempFolder c, data;
    plat::testing::TestDrives drives;
    plat::testing::DataFolder dataFolder{data.Path()};
    plat::testing::WindowSystemScope scope;
    plat::testing::VirtualClock clock{1000};
    plat::testing::ShellRecorder shell;
    LibraryHeap heap;
    LibraryStreams streams;
    std::vector<Step> steps;
    std::vector<plat::testing::ShownBox> shownBoxes;
    Snapshot machineFiles, machineRegistry, installedFiles, installedRegistry;
};

} // namespace kalv::test
