// The DirectX set-up module: present by default, answering the result it is given, recording
// each call; or taken away whole or without its entry point.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "plat/dsetup.h"
#include "plat/module.h"
#include "plat/testing/dsetup.h"
#include "plat/testing/files.h"
#include "plat/testing/message_boxes.h"
#include "plat/user.h"
#include "support/child_process.h"

namespace {

using plat::testing::DirectXSetupOffer;

int RunSetup(plat::HWND window, const char* root, plat::DWORD flags) {
    plat::HMODULE module = plat::LoadLibraryA("dsetup");
    if (module == nullptr) return 1000;
    auto setup =
        reinterpret_cast<plat::LPDIRECTXSETUPA>(plat::GetProcAddress(module, "DirectXSetupA"));
    const int result = setup ? setup(window, root, flags) : 2000;
    plat::FreeLibrary(module);
    return result;
}

// Each set-up says to the user how it ended, in a box of its own: there is nothing to install
// here, or the error it answers.
TEST(DirectXSetup, OfferedAsTheTestAsksAndCallsRecorded) {
    struct Case {
        DirectXSetupOffer offer;
        int result;
        int expected; // 1000: no module; 2000: no entry point
        const char* box;
        plat::UINT icon;
    };
    const Case cases[] = {
        {DirectXSetupOffer::Present, 0, 0,
         "DirectX is installed on this computer: there is nothing to set up.",
         plat::MB_ICONINFORMATION},
        {DirectXSetupOffer::Present, plat::DSETUPERR_NOCOPY, plat::DSETUPERR_NOCOPY,
         "DirectX could not be set up (error -5).", plat::MB_ICONEXCLAMATION},
        {DirectXSetupOffer::WithoutEntryPoint, 0, 2000, nullptr, 0},
        {DirectXSetupOffer::Absent, 0, 1000, nullptr, 0},
    };
    for (const Case& c : cases) {
        plat::testing::DirectXSetupModule module(c.offer, c.result);
        plat::testing::MessageBoxScript boxes;
        const auto window = reinterpret_cast<plat::HWND>(std::uintptr_t{0x1234});
        EXPECT_EQ(RunSetup(window, "D:\\DIRECTX", 0xA3F), c.expected);
        const auto calls = module.Calls();
        const auto shown = boxes.Shown();
        if (c.expected >= 1000) {
            EXPECT_TRUE(calls.empty());
            EXPECT_TRUE(shown.empty());
            continue;
        }
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].caption, "DirectX Setup");
        EXPECT_EQ(shown[0].text, c.box);
        EXPECT_EQ(shown[0].type, plat::MB_OK | c.icon);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].window, window);
        EXPECT_EQ(calls[0].rootPath, "D:\\DIRECTX");
        EXPECT_EQ(calls[0].flags, 0xA3Fu);
    }
}

// Once a test's offer has gone the module is there as at the start of a run: where a CD is.
TEST(DirectXSetup, ARunHasItWhereACdIs) {
    const kalv::test::TempFolder cd;
    for (const bool withCd : {false, true}) {
        plat::testing::TestDrives drives;
        drives.Map('C', cd.Path());
        if (withCd) drives.Map('D', cd.Path(), plat::DRIVE_CDROM, "KALV14M", false);
        { plat::testing::DirectXSetupModule offer(DirectXSetupOffer::Absent); }
        EXPECT_EQ(RunSetup(nullptr, "D:\\", 0), withCd ? 0 : 1000) << withCd;
    }
}

TEST(DirectXSetup, TheEnvironmentSetsTheResultOfARealRun) {
    const std::pair<const char*, int> cases[] = {{"-9", -9}, {"", 0}, {"3x", 0}, {"12", 12}};
    for (const auto& [value, expected] : cases) {
        const auto result = kalv::test::RunInChild([value = value] {
            ::setenv("KALV_TEST_DSETUP_RESULT", value, 1);
            const plat::testing::TestDrives noCd;
            // Offered again as a run starting now has it.
            { plat::testing::DirectXSetupModule offer(DirectXSetupOffer::Absent); }
            std::printf("%d", RunSetup(nullptr, "D:\\DIRECTX", 1));
            std::fflush(stdout);
            return 0;
        });
        EXPECT_EQ(result.output, std::to_string(expected)) << value;
    }
}

} // namespace
