// The autorun's DirectX test (the system's DirectDraw against the one in the CD's DirectX
// folder beside the autorun) and the DirectX set-up run from DSETUP.DLL.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include "autorun/directx_check.h"
#include "autorun_registry_fixture.h"
#include "plat/dsetup.h"
#include "plat/testing/dsetup.h"
#include "plat/testing/fake_display.h"
#include "plat/testing/modules.h"
#include "testkit/versioned_file.h"

namespace {

using AutorunDirectX = kalv::test::AutorunRegistryFixture;
using kalv::testkit::FileVersion;
using plat::testing::DirectXSetupOffer;

// Compares DirectDraw versions and runs the DirectX set-up, both against simulated modules, drives
// and files. Each case rebuilds its surroundings first, then calls the function under test, then
// looks at its answer, at the global g_directXUpToDate and at the module load count. The global
// outlives a case, so it is set beforehand to a value that the call has to change wherever a
// change is expected.
TEST_F(AutorunDirectX, TheSystemsDirectDrawAgainstTheCds) {
    const std::optional<FileVersion> platformOwn; // the platform's own, 4.5.0.155
    const FileVersion newer{4, 6, 0, 318};
    struct Case {
        const char* what;
        std::optional<FileVersion> onCd; // none: the CD has no DirectX folder
        const char* folder;              // the autorun's folder on the CD
        std::optional<FileVersion> system;
        bool directDraw; // the system offers DDRAW.DLL
        const char* label;
        const char* cdFile; // the CD's DirectDraw as the autorun names it
        bool upToDate;
    };
    const char* setupFile = "D:SETUP\\DirectX\\DDRAW.DLL";
    const Case cases[] = {
        {"the system's is newer", newer, "SETUP", FileVersion{4, 6, 0, 400}, true, "KALV14M",
         setupFile, true},
        {"both are equal", FileVersion{4, 5, 0, 155}, "SETUP", platformOwn, true, "KALV14M",
         setupFile, true},
        {"the system's is older", newer, "SETUP", platformOwn, true, "KALV14M", setupFile, false},
        {"no CD with the label", newer, "SETUP", platformOwn, true, "OTHERCD", "", true},
        {"no DirectX on the CD", std::nullopt, "SETUP", platformOwn, true, "KALV14M", setupFile,
         true},
        {"DDRAW.DLL cannot be loaded", FileVersion{4, 4, 0, 0}, "SETUP", platformOwn, false,
         "KALV14M", setupFile, false},
        {"the CD's root", newer, "", platformOwn, true, "KALV14M", "D:.\\DirectX\\DDRAW.DLL",
         false},
        {"a deeper folder", newer, "SETUP/DISK1", platformOwn, true, "KALV14M",
         "D:SETUP\\DISK1\\DirectX\\DDRAW.DLL", false},
        {"newer in the high half alone", FileVersion{4, 6, 0, 155}, "SETUP", platformOwn, true,
         "KALV14M", setupFile, false},
        {"older in the high half, greater low half", FileVersion{4, 4, 9, 999}, "SETUP",
         platformOwn, true, "KALV14M", setupFile, true},
        {"equal high halves, greater low half", FileVersion{4, 5, 0, 156}, "SETUP", platformOwn,
         true, "KALV14M", setupFile, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ClearCd();
        const std::string systemFile = c.File("WINDOWS/SYSTEM/DDRAW.DLL");
        std::filesystem::remove(systemFile);
        if (k.system) {
            ASSERT_TRUE(kalv::testkit::WriteVersionedLibrary(systemFile, *k.system));
        }
        // The CD is found by its label: under OTHERCD the drive is there, yet the file name comes
        // back empty.
        drives.Map('D', cd.Path(), plat::DRIVE_CDROM, k.label, false);
        plat::testing::FakeDisplayDevices devices(k.directDraw, false);
        auto disc = Disc(k.folder);
        disc.directDraw = k.onCd;
        StartFrom(disc);
        // Starts as the opposite of the expected answer, so a test that forgot to store its result
        // would fail.
        g_directXUpToDate = k.upToDate ? 0 : 1;

        EXPECT_EQ(CdDirectDrawFile(), k.cdFile);
        EXPECT_EQ(TestDirectXVersion(), k.upToDate);
        EXPECT_EQ(g_directXUpToDate != 0, k.upToDate);
        // Whatever was loaded for the comparison must have been released by now, on the failing
        // paths too.
        EXPECT_EQ(plat::testing::ModuleLoadCount("DDRAW.DLL"), 0) << "loaded only to look";
    }
}

TEST_F(AutorunDirectX, TheSetUpRunsFromDsetupAndMarksDirectXUpToDate) {
    struct Case {
        DirectXSetupOffer offer;
        int result;
        const char* log;
        // Tells whether the set-up function was reached, not whether it succeeded: the case
        // returning -5 has it true.
        bool ran;
    } cases[] = {
        {DirectXSetupOffer::Present, plat::DSETUPERR_SUCCESS, "DSETUP returned 0\n", true},
        // A failed set-up is not offered again either.
        {DirectXSetupOffer::Present, plat::DSETUPERR_NOCOPY, "DSETUP returned -5\n", true},
        {DirectXSetupOffer::Absent, 0, "Unable to Load library DSETUP.DLL\n", false},
        {DirectXSetupOffer::WithoutEntryPoint, 0, "Unable to find proc address\n", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.log);
        plat::testing::DirectXSetupModule module(k.offer, k.result);
        g_directXUpToDate = 0;
        // The log is compared whole below, so text from the case before must be gone.
        streams.error.Clear();
        struct Seen {
            plat::testing::DirectXSetupModule* module;
            int starts = 0;
            bool beforeTheCall = false;
        } seen{&module};
        // The lambda captures nothing; what it needs comes through the context pointer, which is
        // seen. That object and the module it points to both outlive the call.
        auto starting = [](void* context) {
            auto* s = static_cast<Seen*>(context);
            ++s->starts;
            // An empty call list at this moment shows that the notice came before the set-up call.
            s->beforeTheCall = s->module->Calls().empty();
        };

        EXPECT_EQ(RunDirectXSetupLibrary(starting, &seen), k.ran);
        EXPECT_EQ(streams.error.Text(), k.log);
        EXPECT_EQ(g_directXUpToDate != 0, k.ran) << "stays out of date when nothing ran";
        EXPECT_EQ(seen.starts, k.ran ? 1 : 0);
        // This also covers the library that loads but lacks the entry point, where an early return
        // could leave it loaded.
        EXPECT_EQ(plat::testing::ModuleLoadCount("DSETUP.DLL"), 0) << "the library is freed";
        const auto calls = module.Calls();
        if (!k.ran) {
            EXPECT_TRUE(calls.empty());
            // The checks below index the first call, which exists only when the set-up ran.
            continue;
        }
        // The field starts false, so this fails as well if the callback never came.
        EXPECT_TRUE(seen.beforeTheCall) << "the film and the cue come first";
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].window, nullptr);
        EXPECT_EQ(calls[0].rootPath, "");
        EXPECT_EQ(calls[0].flags, 0xA3Fu);
    }
}

} // namespace
