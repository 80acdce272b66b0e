// The about box: the version block's values and the version line, the system information
// text, how the box ends, and where it stands beside its owner.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "plat/keys.h"
#include "plat/system_info.h"
#include "plat/testing/dialogs.h"
#include "plat/testing/gdi.h"
#include "plat/testing/modules.h"
#include "plat/testing/windows.h"
#include "plat/text.h"
#include "shell/about_box.h"
#include "shell/main_loop.h"
#include "support/library_heap.h"
#include "support/sound_fixture.h"

namespace {

using namespace plat;
namespace pt = plat::testing;

// Held in 64 bits, so sizes such as 512 * kMiB (536870912) and sums of them are computed without
// wrapping.
constexpr std::uint64_t kMiB = 1ull << 20;

// The members below are built before SetUp runs and go after TearDown, so the window system,
// drives and program file are already there when the box is registered.
class AboutBox : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterAboutBox();
        // The averages are global and appear in the system text, so figures left by an earlier
        // test would change the texts compared here.
        g_FrameStatistics = FrameStatistics();
    }
    void TearDown() override { g_FrameStatistics = FrameStatistics(); }

    // Runs the box owned by `owner` with the script's steps; answers its result.
    INT_PTR Run(HWND owner = nullptr) {
        return DialogBoxParamA(nullptr, "AboutBox", owner, AboutBoxProc, 0);
    }
    // The controls' texts while the box is up, then OK.
    std::map<int, std::string> Texts() {
        // The steps are queued first and run while DialogBoxParamA is inside its modal loop. It
        // returns after the box has ended, so the lambda's references to these locals stay good.
        pt::DialogScript script;
        std::map<int, std::string> texts;
        script
            .Then("AboutBox",
                  [&](HWND dialog) {
                      const auto state = pt::ReadDialog(dialog);
                      // A failed ASSERT leaves just this lambda: the OK step still ends the box,
                      // and the caller gets an empty map.
                      ASSERT_TRUE(state.has_value());
                      for (const auto& control : state->controls)
                          texts[control.id] = control.text;
                  })
            .Press("AboutBox", IDOK);
        EXPECT_EQ(Run(), 1);
        return texts;
    }

    pt::WindowSystemScope windows_;
    pt::TestDrives drives_;
    pt::ProgramFileOverride program_{"/games/kalv/winkalv"};
};

TEST_F(AboutBox, ShowsTheVersionBlocksValuesAndTheVersionLine) {
    // Indexing the map with the id of a control that was not found gives an empty text, so a
    // missing control fails its comparison instead of crashing.
    auto texts = Texts();
    EXPECT_EQ(texts[1024], "Kalvenor Development Team");
    EXPECT_EQ(texts[1025], "Kalvenor for Windows 95");
    EXPECT_EQ(texts[1026], "Master 1.4");
    EXPECT_EQ(texts[1027], "Made for Windows 95 and DirectX"); // names no value: kept
    EXPECT_EQ(texts[1028], "Kalvenor is a trademark of its makers");
    // The text is built a second time after the box has closed. The two agree because nothing in
    // between changes the statistics, the heap or the sound driver.
    EXPECT_EQ(texts[kAboutSystemInfo], BuildSystemInfoText());
}

TEST_F(AboutBox, WithoutAVersionBlockTheResourceTextsStayAndNoVersionLineIsWritten) {
    pt::ClearProgramVersion();
    auto texts = Texts();
    // Each control keeps the text from its resource, which is the name of the version value that
    // would have replaced it. 1027 is left out because it reads the same with or without a version
    // block.
    EXPECT_EQ(texts[1024], "CompanyName");
    EXPECT_EQ(texts[1025], "FileDescription");
    EXPECT_EQ(texts[1026], "ProductVersion");
    EXPECT_EQ(texts[1028], "LegalTrademarks");
    EXPECT_EQ(texts[kAboutSystemInfo], BuildSystemInfoText());
}

TEST_F(AboutBox, EscapeOkAndNobodyEndTheBoxAlikeAndItsFontGoes) {
    // Each row adds its own way of ending the box after the shared step that reads the font, since
    // the controls can be read just while the box is up.
    struct Case {
        const char* what;
        std::function<void(pt::DialogScript&)> answer;
    } cases[] = {
        {"OK", [](pt::DialogScript& s) { s.Press("AboutBox", IDOK); }},
        {"Escape", [](pt::DialogScript& s) { s.Key("AboutBox", VK_ESCAPE); }},
        {"nobody answers", [](pt::DialogScript&) {}},
    };
    for (const Case& c : cases) {
        pt::DialogScript script;
        HFONT font = nullptr;
        script.Then("AboutBox", [&](HWND dialog) {
            font = pt::ReadDialogControl(dialog, kAboutSystemInfo)->font;
            for (int id : {1024, 1025, 1026, 1028})
                EXPECT_EQ(pt::ReadDialogControl(dialog, id)->font, font) << c.what << id;
        });
        c.answer(script);
        EXPECT_EQ(Run(), 1) << c.what;
        // Checked before the delete below: deleting a null handle fails too, and would look like a
        // font the box had already deleted.
        ASSERT_NE(font, nullptr) << c.what;
        EXPECT_FALSE(DeleteObject(font)) << c.what << ": the box deleted its font";
    }
    // With no test script at all (the headless host asks nobody) the box ends at once too.
    EXPECT_EQ(Run(), 1);
}

TEST_F(AboutBox, TheSystemTextHoldsTheFiguresInItsFormat) {
    // The first two total lines add physical and page memory: 256 + 512 = 768 MiB is 805306368
    // bytes, and 100 + 500 = 600 MiB is 629145600.
    pt::HostMemoryOverride host({256 * kMiB, 100 * kMiB, 512 * kMiB, 500 * kMiB, 0});
    // The main loop keeps the windowed driver's average in slot 0, Mode X's in 1, DirectDraw's
    // in 2 and Direct3D's in 3; each line shows its own driver's figure.
    g_FrameStatistics.drawAverage[0] = 12;
    // Four different figures, so a line that reads the wrong slot shows. The text lists slots 0,
    // 2, 3, 1, hence 12, 7, 5, 31.
    g_FrameStatistics.drawAverage[1] = 31;
    g_FrameStatistics.drawAverage[2] = 7;
    g_FrameStatistics.drawAverage[3] = 5;
    const std::string expected = "Operating System : Windows95 4.0\n"
                                 "Obrix Version : 1.5\n"
                                 "Obrix Build : 82.417\n"
                                 "Kalvenor Build : 0.47\n"
                                 "Total Memory Size : 805306368 bytes\n"
                                 "Available Memory Size : 629145600 bytes\n"
                                 "Total Physical Memory Size : 268435456 bytes\n"
                                 "Available Physical Memory Size : 104857600 bytes\n"
                                 "Total Memory In Use : 0 bytes\n"
                                 "Total Memory Size : 0 bytes\n"
                                 "Avail Memory Free : 0 bytes\n"
                                 "Percent Used : 0%\n"
                                 "Windowed Drawing Average: 12ms\n"
                                 "DDraw Drawing Average: 7ms\n"
                                 "D3D Drawing Average: 5ms\n"
                                 "Mode X Drawing Average: 31ms\n"
                                 "Sound Driver : \n";
    // No library memory and no sound driver: zeros, no division by zero, an empty name.
    CMemBroker* broker = g_pMemBroker;
    g_pMemBroker = nullptr;
    // EXPECT rather than ASSERT: a mismatch must not leave the test before the broker is put back.
    EXPECT_EQ(BuildSystemInfoText(), expected);
    g_pMemBroker = broker;

    kalv::test::SoundWorld sound;
    ASSERT_EQ(sound.Make(SoundDevice::kWaveOut), 1);
    const std::string text = BuildSystemInfoText();
    // The line breaks on both sides make the search match the whole line, not a longer name that
    // merely contains this one.
    EXPECT_NE(text.find("\nSound Driver : Standard Windows Sound Device\n"), std::string::npos)
        << text;
}

TEST_F(AboutBox, PercentUsedOfALargeLibraryHeapDoesNotWrap) {
    // About 48 MB free: free x 100 no longer fits in 32 bits.
    kalv::test::LibraryHeap heap(64 * kMiB);
    // 16 of 64 MiB taken leaves about 48 free, and 48 MiB x 100 is 5033164800, above the 32-bit
    // limit of 4294967295.
    CMEM* block = nullptr;
    ASSERT_TRUE(g_pMemBroker->Allocate(block, 16 * kMiB, 0, 0, "about"));
    const std::string text = BuildSystemInfoText();
    long inUse = 0;
    long total = 0;
    long free = 0;
    int percent = -1;
    // Scanning starts at the library heap's figures, because "Total Memory Size" also appears
    // earlier in the text, for the host's memory.
    const char* at = std::strstr(text.c_str(), "Total Memory In Use");
    ASSERT_NE(at, nullptr);
    ASSERT_EQ(std::sscanf(at,
                          "Total Memory In Use : %ld bytes\nTotal Memory Size : %ld bytes\n"
                          "Avail Memory Free : %ld bytes\nPercent Used : %d%%",
                          &inUse, &total, &free, &percent),
              4)
        << text;
    EXPECT_EQ(total, inUse + free);
    // Guards the test itself: with a smaller heap the product would fit in 32 bits and a wrap
    // could not show.
    EXPECT_GT(static_cast<std::uint64_t>(free) * 100, 0xFFFFFFFFull);
    // The division drops the fraction of the free share, so the used share rounds up: 74.9% free
    // counts as 74 and gives 26% used.
    EXPECT_EQ(percent, static_cast<int>(100 - static_cast<std::uint64_t>(free) * 100 / total));
    // The plain sum is 100 - 75 = 25; the margin leaves room for the heap's own overhead.
    EXPECT_GE(percent, 24);
    EXPECT_LE(percent, 27);
    // Given back while the heap still exists; it goes at the end of the test.
    g_pMemBroker->Free(block);
}

TEST_F(AboutBox, StandsCentredOnItsOwnerAndInsideTheScreen) {
    // The edge checks below, 1024 and 768, rest on this desktop size.
    pt::SetDesktop(1024, 768, 32);
    WNDCLASSA record;
    record.lpfnWndProc = DefWindowProcA;
    record.lpszClassName = "AboutOwner";
    ASSERT_TRUE(RegisterClassA(&record));
    // How the box must stand for each owner (box and owner in screen coordinates).
    using Check = std::function<void(const RECT& box, const RECT& owner)>;
    // Halving whole numbers drops a half pixel, so the centres are compared with a tolerance of 1.
    auto centreX = [](const RECT& r) { return (r.left + r.right) / 2; };
    auto centreY = [](const RECT& r) { return (r.top + r.bottom) / 2; };
    struct Case {
        const char* what;
        RECT owner;
        Check check;
    } cases[] = {
        {"centred",
         {100, 60, 900, 700},
         [&](const RECT& box, const RECT& owner) {
             EXPECT_LE(std::abs(centreX(box) - centreX(owner)), 1);
             EXPECT_LE(std::abs(centreY(box) - centreY(owner)), 1);
         }},
        {"owner at the right edge",
         {700, 100, 1024, 700},
         [&](const RECT& box, const RECT& owner) {
             // The owner's centre is at x = 862, leaving 162 pixels to the screen's edge, less
             // than half the box's width. Vertically there is room, so that centre is kept.
             EXPECT_EQ(box.right, 1024); // moved left so that it fits
             EXPECT_LE(std::abs(centreY(box) - centreY(owner)), 1);
         }},
        {"owner at the bottom right",
         {600, 600, 1024, 768},
         [&](const RECT& box, const RECT&) {
             // Here the owner's centre is (812, 684), too near both edges, so the box is pushed
             // back in both directions.
             EXPECT_EQ(box.right, 1024);
             EXPECT_EQ(box.bottom, 768);
         }},
        {"owner off the top left",
         {-900, -900, -100, -100},
         [&](const RECT& box, const RECT&) {
             // The owner's centre is (-500, -500); the box stops at the screen's corner and does
             // not follow it.
             EXPECT_EQ(box.left, 0);
             EXPECT_EQ(box.top, 0);
         }},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND owner =
            CreateWindowExA(0, "AboutOwner", "", WS_POPUP | WS_VISIBLE, c.owner.left, c.owner.top,
                            c.owner.right - c.owner.left, c.owner.bottom - c.owner.top, nullptr,
                            nullptr, nullptr, nullptr);
        pt::DialogScript script;
        RECT box{};
        // The rectangle has to be taken before OK is pressed, as the window is gone once Run
        // returns.
        script.Then("AboutBox", [&](HWND dialog) { GetWindowRect(dialog, &box); })
            .Press("AboutBox", IDOK);
        Run(owner);
        // A box as wide as the screen would touch both side edges wherever it was put, and the
        // edge checks would prove nothing.
        ASSERT_LT(box.right - box.left, 1024);
        c.check(box, c.owner);
        DestroyWindow(owner);
    }
}

} // namespace
