// The installer's first screen as the autorun's window shows it once the camera has arrived:
// the star field, the backdrop and the OK and Back buttons, drawn with the game's random
// sequence seeded before the run and pinned by a golden checksum in both pixel modes.
//
// The picture is read from the window, not from the installer's surface: the autorun's window
// keeps a back buffer, and once a frame is shown the surface's shown rectangles are restored
// from it, so between two frames the surface holds only the background under the installer.
#include <gtest/gtest.h>

#include <string>

#include "autorun_fixture.h"
#include "install/installer.h"
#include "plat/testing/gdi.h"
#include "port/game_random.h"
#include "support/golden_image.h"

namespace autorun_test {
namespace {

namespace pt = plat::testing;

constexpr std::uint32_t kSeed = 1997;
// Frames after the arrival before the picture is read: the arrival shows the screen's items,
// and the frames after it have drawn and shown them.
constexpr int kSettledFrames = 3;

// The part of the picture at x, y of the given size.
pt::Picture Cut(const pt::Picture& picture, int x, int y, int width, int height) {
    pt::Picture part;
    part.width = width;
    part.height = height;
    for (int row = y; row < y + height; ++row)
        for (int column = x; column < x + width; ++column)
            part.pixels.push_back(picture.At(column, row));
    return part;
}

struct ModeCase {
    const char* name;
    int desktopBits;
};

TEST(InstallerPicture, TheFirstScreenAfterTheCamerasArrival) {
    const ModeCase modes[] = {{"8bit", 8}, {"16bit", 32}};
    for (const ModeCase& mode : modes) {
        SCOPED_TRACE(mode.name);
        SeedGameRand(kSeed);
        AutorunRun run({}, graphics_test::WorldOptions(mode.desktopBits));
        bool clicked = false;
        int settled = 0;
        pt::Picture shown;
        ASSERT_EQ(run.Run([&](CAutorunWindow* w) {
            if (!AutorunRun::InstallClicked(w, clicked)) return;
            CInstaller* installer = InstallerOf(w);
            if (installer == nullptr || !installer->CameraArrived() || ++settled < kSettledFrames)
                return;
            const CInstallScreen& screen = installer->Screen();
            shown = Cut(pt::ReadClientPicture(w->hwnd), screen.position.x - w->position.x,
                        screen.position.y - w->position.y, screen.width, screen.height);
            RequestAutorunQuit();
        }),
                  0);
        ASSERT_FALSE(run.timedOut);
        EXPECT_TRUE(kalv::test::MatchesGoldenChecksum(
            shown, std::string("installer_screen_0_seed1997_") + mode.name));
    }
}

} // namespace
} // namespace autorun_test
