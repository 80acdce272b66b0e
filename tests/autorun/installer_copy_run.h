// The autorun run in-process with an installation on its CD: a copy list that names a large
// file first (its copy takes many blocks) and small ones after it, the screens the installer
// arrives at, keys and clicks for its screens, the file thread held while a copy runs, and what
// the copy left on drive C: and under InstalledFiles.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "autorun_fixture.h"
#include "core/file_copier.h"
#include "core/file_requests.h"
#include "core/file_system.h"
#include "core/key_translator.h"
#include "install/installer.h"

namespace autorun_test {

constexpr const char* kInstallFolder = "C:\\GAMES\\KALVENOR\\";

// The files of the CD's installation, in the order the copy list names them.
struct CopyCdFile {
    const char* name;
    std::size_t size;
};
inline const std::vector<CopyCdFile>& CopyCdFiles() {
    static const std::vector<CopyCdFile> files = {
        {"BIG.DAT", 6 * 0x40000 + 321},
        {"CTRS\\KALV_01.CTR", 70000},
        {"CTRS\\KALV_02.CTR", 0x40000},
        {"README.TXT", 900},
    };
    return files;
}

// The CD: its Minimum section takes BIG.DAT and README.TXT and pulls in the data section.
// With a remover (a built uninstaller), the list also puts it into the Windows folder as
// KALV_REM.EXE, where the uninstall entry looks for it. With a game (a built program), the
// section also takes it as KALVENOR.EXE, the copy that Play starts once installed.
inline kalv::testkit::FakeCd CopyCd(const std::string& remover = "", const std::string& game = "") {
    kalv::testkit::FakeCd cd;
    for (const CopyCdFile& file : CopyCdFiles())
        cd.dataFiles.push_back({file.name, file.size});
    kalv::testkit::CopyListWriter list;
    list.Begin("WIN_Minimum").File("BIG.DAT").Copy("DATA").File("README.TXT");
    if (!game.empty()) {
        cd.installedGame = game;
        list.File("KALVENOR.EXE");
    }
    if (!remover.empty()) list.CopyToWindows("WINDOWS");
    list.End();
    list.Begin("DATA").File("CTRS\\KALV_01.CTR").File("CTRS\\KALV_02.CTR").End();
    if (!remover.empty()) {
        cd.remover = remover;
        list.Begin("WINDOWS").File("KALV_REM.EXE").End();
    }
    cd.copyList = list;
    return cd;
}

// The autorun on the copy CD, with room on C: for the installation and the library's file
// system (its file thread and copier), which the test's world does not start by itself.
class InstallRun : public AutorunRun {
public:
    explicit InstallRun(const kalv::testkit::FakeCd& cd = CopyCd())
        : AutorunRun(cd), fileSystem(std::make_unique<CFileSystem>()) {
        world.drive.drives.SetSpace('C', 1ull << 30, 4ull << 30);
        g_pFileSystem = fileSystem.get();
    }
    ~InstallRun() { g_pFileSystem = nullptr; }

    // The InstalledFiles records, in their order.
    std::vector<std::string> Records() {
        std::vector<std::string> records;
        for (int n = 0;; ++n) {
            char value[CRegistry::kPathSize] = {};
            if (!registry.GetSubValue("InstalledFiles", std::to_string(n).c_str(), value))
                return records;
            records.push_back(value);
        }
    }
    std::string Value(const char* name) {
        char value[CRegistry::kPathSize] = {};
        return registry.GetSubValue(nullptr, name, value) ? value : "<none>";
    }
    // A file of the install folder, by its name in the copy list.
    static std::string InInstallFolder(std::string name) {
        for (char& c : name)
            if (c == '\\') c = '/';
        return "GAMES/KALVENOR/" + name;
    }
    std::unique_ptr<CFileSystem> fileSystem;

    bool IsInstalled(const std::string& name) const {
        return world.drive.folder.Exists(InInstallFolder(name));
    }
    std::string InstalledBytes(const std::string& name) const {
        return world.drive.folder.Read(InInstallFolder(name));
    }
};

// The buttons' enabled flags, Play, Install, DirectX, Quit: "1011" and so on.
inline std::string ButtonsEnabled(const CAutorunWindow& window) {
    std::string flags;
    for (int i = 0; i < 4; ++i)
        flags += window.Button(i) && window.Button(i)->IsEnabled() ? '1' : '0';
    return flags;
}

// A key as the installer's screen gets it, dispatched at the next POLL.
inline void PostInstallerKey(std::uint32_t key) {
    CMessage m;
    m.type = kMsgKeyDown;
    m.param = key;
    g_pMasterInputQueue->Post(m);
}

// Clicks Install once the greeting has ended (DirectX taken as up to date); true from then on.
inline bool StartInstaller(CAutorunWindow* w, bool& clicked) {
    if (clicked) return true;
    if (w == nullptr || !w->setupFinished || w->speechActive) return false;
    clicked = true;
    g_directXUpToDate = 1;
    AutorunRun::Click(*w, autorun::kInstallButton);
    return true;
}

// The screens the installer's camera arrives at, one digit each.
class ScreenArrivals {
public:
    // The screen the camera has just arrived at (once an arrival), else kScreenNone.
    std::uint8_t Look(const CInstaller* installer) {
        if (installer == nullptr || !installer->CameraArrived()) {
            m_arrived = false;
            return kScreenNone;
        }
        if (m_arrived) return kScreenNone;
        m_arrived = true;
        screens += static_cast<char>('0' + installer->CurrentScreen());
        return installer->CurrentScreen();
    }
    std::string screens;

private:
    bool m_arrived = false;
};

// Once the installer has closed: the buttons the autorun offers as its area closes again, and
// the end of the run when the area is idle.
inline void FollowAreaAfterInstaller(const CAutorunWindow* w, const ScreenArrivals& arrivals,
                                     std::string& buttonsAfter) {
    if (arrivals.screens.empty() || w == nullptr || w->state == AutorunState::kInstaller) return;
    if (w->state == AutorunState::kClosing && buttonsAfter.empty())
        buttonsAfter = ButtonsEnabled(*w);
    if (w->state == AutorunState::kIdle) RequestAutorunQuit();
}

// The key a completed installation's road presses on the screen just arrived at: Return on
// screen 0, on the options as offered and on the completed screen, then Escape on screen 0.
inline void PressOnCompletingRoad(std::uint8_t arrived, const ScreenArrivals& arrivals) {
    if (arrived == kScreenMain)
        PostInstallerKey(arrivals.screens.size() == 1 ? kKeyEnter : kKeyEscape);
    if (arrived == kScreenOptions || arrived == kScreenCompleted) PostInstallerKey(kKeyEnter);
}

// The whole road of a completed installation, up to the end of the autorun.
inline void FollowCompletingRoad(const CAutorunWindow* w, const CInstaller* installer,
                                 ScreenArrivals& arrivals, std::string& buttonsAfter) {
    PressOnCompletingRoad(arrivals.Look(installer), arrivals);
    FollowAreaAfterInstaller(w, arrivals, buttonsAfter);
}

// Holds the file thread: while held it takes no new request, so a copy that has begun stays
// running until the hold ends. Ended by its destructor too, so that no test leaves the thread
// held.
class FileThreadHold {
public:
    FileThreadHold() = default;
    FileThreadHold(const FileThreadHold&) = delete;
    FileThreadHold& operator=(const FileThreadHold&) = delete;
    ~FileThreadHold() { Release(); }
    void Hold() {
        if (m_held || g_pFileSystem == nullptr) return;
        g_pFileSystem->Requests().Pause(true);
        m_held = true;
    }
    void Release() {
        if (!m_held) return;
        g_pFileSystem->Requests().Pause(false);
        m_held = false;
    }
    bool Held() const { return m_held; }

private:
    bool m_held = false;
};

// The copying screen's text, or "" when there is none.
inline std::string CopyingText(CInstaller& installer, int id) {
    const CInstItem* item = installer.Screen().FindItem(id, kInstText, kScreenCopying);
    return item ? item->text : "";
}

} // namespace autorun_test
