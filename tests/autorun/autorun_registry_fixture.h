// The autorun's registry and version tests: C: a fixed disk with a Windows system folder, D:
// the CD labelled KALV14M over a fake CD folder, current at its root as at a start from the
// CD; the registry store in a folder of the test; the autorun's program file on the CD.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "autorun/autorun_window.h"
#include "autorun/directx_check.h"
#include "autorun/run_from_cd.h"
#include "core/registry.h"
#include "plat/crt.h"
#include "plat/drives.h"
#include "plat/testing/files.h"
#include "plat/testing/message_boxes.h"
#include "plat/testing/modules.h"
#include "plat/testing/registry.h"
#include "support/child_process.h"
#include "support/file_test_support.h"
#include "testkit/fake_cd.h"

namespace kalv::test {

class AutorunRegistryFixture : public ::testing::Test {
protected:
    static constexpr const char* kRoot = "SOFTWARE\\Aldermoor\\Corbel Tinworks\\";
    static constexpr const char* kProductKey = "SOFTWARE\\Aldermoor\\Corbel Tinworks\\Kalvenor";

    AutorunRegistryFixture() {
        std::filesystem::create_directories(c.Path() + "/WINDOWS/SYSTEM");
        drives.Map('C', c.Path());
        drives.Map('D', cd.Path(), plat::DRIVE_CDROM, "KALV14M", false);
        CRegistry::SetProductName("Kalvenor");
        CRegistry::SetRootKey(kRoot);
        CRegistry::SetVersion(6, 4, 1);
        registry = std::make_unique<CWin32Registry>();
        g_pRegistry = registry.get();
        registry->WriteProductKey();
        g_installedVersionChecked = 0;
        g_directXUpToDate = 1;
    }
    ~AutorunRegistryFixture() override {
        FreeCdPaths();
        g_pRegistry = nullptr;
        registry.reset();
        CRegistry::SetProductName(nullptr);
        CRegistry::SetRootKey(nullptr);
        g_installedVersionChecked = 0;
        g_directXUpToDate = 1;
    }
    void SetUp() override {
        ASSERT_EQ(plat::_chdir("D:\\"), 0) << "the CD is the current drive, as at a start from it";
    }

    // Writes the CD and starts the autorun from its folder: the program's file is AUTORUN.EXE
    // there, and the CD paths are made from it.
    void StartFrom(const kalv::testkit::FakeCd& disc) {
        ASSERT_TRUE(kalv::testkit::WriteFakeCd(cd.Path(), disc));
        const std::string folder = disc.folder.empty() ? cd.Path() : cd.File(disc.folder);
        program.reset();
        program.emplace(folder + "/AUTORUN.EXE");
        BuildCdPaths();
    }
    // Empties the CD folder for the next case.
    void ClearCd() {
        for (const auto& entry : std::filesystem::directory_iterator(cd.Path()))
            std::filesystem::remove_all(entry.path());
    }
    static kalv::testkit::FakeCd Disc(const std::string& folder = "SETUP") {
        kalv::testkit::FakeCd disc;
        disc.folder = folder;
        disc.autorunData = false;
        return disc;
    }

    // A value of the product key or one of its subkeys as text ("dword 4" for numbers),
    // "<none>" when it cannot be read.
    std::string Value(const char* sub, const char* name) {
        registry->SetKeyPath(kRoot, "Kalvenor");
        char text[CRegistry::kPathSize] = {};
        plat::DWORD type = plat::REG_NONE;
        plat::DWORD length = 0;
        if (!registry->GetSubValue(sub, name, text, &type, &length)) return "<none>";
        if (type != plat::REG_DWORD) return text;
        std::uint32_t number = 0;
        std::memcpy(&number, text, sizeof number);
        return "dword " + std::to_string(number);
    }
    void Set(const char* sub, const char* name, const char* text) {
        registry->SetKeyPath(kRoot, "Kalvenor");
        registry->CreateSubKey(sub);
        ASSERT_TRUE(registry->SetSubString(sub, name, text)) << sub << "\\" << name;
    }
    void SetNumber(const char* name, std::uint32_t number) {
        registry->SetKeyPath(kRoot, "Kalvenor");
        ASSERT_TRUE(registry->SetSubInt("", name, number)) << name;
    }
    // What an installation of that type records of this version.
    void RecordInstallation(const char* type) {
        Set("", "InstallType", type);
        Set("", "Root", "C:\\GAMES\\KALVENOR");
        Set("Minimum", "General", "<CDROM::KALV14M>\\CTRS");
        Set(type, "General", "<Kalvenor\\Root>\\CTRS");
        SetNumber("KalvMinor", 4);
        SetNumber("KalvMajor", 1);
    }
    // Removes the product key with everything in it, as the uninstaller does.
    void RemoveProductKey() { registry->DeleteKey(registry->RootKey(), kProductKey); }

    TempFolder c, cd, data;
    plat::testing::DataFolder dataFolder{data.Path()};
    plat::testing::TestDrives drives;
    LibraryStreams streams;
    plat::testing::MessageBoxScript boxes;
    std::unique_ptr<CRegistry> registry;
    std::optional<plat::testing::ProgramFileOverride> program;
};

} // namespace kalv::test
