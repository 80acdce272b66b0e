// The about box through the SDL host on a real display (a virtual X server in CI): it shows as
// a window of its own with the texts the procedure filled, drawn in the box's font, and Escape
// ends it. With KALV_SCREENSHOT_DIR set, the real window is written there as about_box.png.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "plat/keys.h"
#include "plat/testing/dialogs.h"
#include "plat/testing/files.h"
#include "plat/testing/gdi.h"
#include "plat/testing/host.h"
#include "plat/testing/modules.h"
#include "plat/testing/windows.h"
#include "shell/about_box.h"

namespace {

namespace pt = plat::testing;

TEST(AboutBoxOnScreen, ShowsItsTextsInARealWindowAndEscapeEndsIt) {
    pt::WindowSystemScope windows;
    pt::TestDrives drives;
    pt::ProgramFileOverride program("/games/kalv/winkalv");
    pt::SdlHostScope sdl;
    ASSERT_TRUE(sdl.started) << "this test needs a display (run it under xvfb-run): " << sdl.error;
    RegisterAboutBox();
    pt::DialogScript script;
    bool seen = false;
    script.Then("AboutBox", [&](plat::HWND dialog) {
        // Pumps until the box shows, however long the X server and SDL take on a busy
        // machine; a minute bounds only a wait for a window that never comes.
        std::optional<pt::Picture> shown;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!shown && std::chrono::steady_clock::now() < end) {
            plat::MSG msg;
            while (plat::PeekMessageA(&msg, nullptr, 0, 0, plat::PM_REMOVE))
                plat::DispatchMessageA(&msg);
            shown = pt::ReadHostWindow(dialog);
            if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(shown.has_value()) << "the about box shows as a window of its own";
        EXPECT_EQ(pt::Checksum(*shown), pt::Checksum(pt::ReadShownPicture(dialog)));
        if (const char* folder = std::getenv("KALV_SCREENSHOT_DIR"))
            pt::WritePng(*shown, std::string(folder) + "/about_box.png");
        // The version line is written in black on the dialog's face, in the box's font.
        const auto line = pt::ReadDialogControl(dialog, kAboutVersionLine);
        ASSERT_TRUE(line.has_value());
        EXPECT_EQ(line->text, "Master 1.4");
        int ink = 0;
        for (int y = line->rect.top; y < line->rect.bottom; ++y)
            for (int x = line->rect.left; x < line->rect.right; ++x)
                ink += shown->At(x, y) == 0x000000;
        EXPECT_GT(ink, 40);
        seen = true;
    });
    script.Key("AboutBox", plat::VK_ESCAPE);
    EXPECT_EQ(plat::DialogBoxParamA(nullptr, "AboutBox", nullptr, AboutBoxProc, 0), 1);
    EXPECT_TRUE(seen);
}

} // namespace
