// The Windows folder, the desktop window and sleeping on the platform clock.
#include <gtest/gtest.h>

#include "plat/kernel.h"
#include "plat/testing/clock.h"
#include "plat/window.h"
#include "plat/windows_folders.h"

namespace {

using plat::DWORD;

// Each test checks platform calls against one another: the Windows folder against the system
// folder, the desktop window against the screen metrics, and Sleep against GetTickCount. Sleep is
// tried both ways, with a VirtualClock object alive, where it moves that clock by the exact
// amount, and without one, where real time has to pass.
TEST(WindowsFolders, WindowsFolderBesideTheSystemFolder) {
    char buffer[32] = "untouched";
    // The path has 10 characters. A buffer that is too small gets the size with the closing zero,
    // 11; a successful call returns the length without it, 10.
    EXPECT_EQ(plat::GetWindowsDirectoryA(buffer, 10), 11u) << "too small: the size it needs";
    EXPECT_STREQ(buffer, "untouched");
    EXPECT_EQ(plat::GetWindowsDirectoryA(buffer, 11), 10u);
    EXPECT_STREQ(buffer, "C:\\WINDOWS");
    char system[32] = {};
    plat::GetSystemDirectoryA(system, sizeof system);
    EXPECT_EQ(std::string(system), std::string(buffer) + "\\SYSTEM");
}

TEST(DesktopWindow, ItsRectangleIsTheScreen) {
    const plat::HWND desktop = plat::GetDesktopWindow();
    ASSERT_NE(desktop, nullptr);
    EXPECT_EQ(plat::GetDesktopWindow(), desktop);
    plat::RECT window{}, client{};
    ASSERT_TRUE(plat::GetWindowRect(desktop, &window));
    ASSERT_TRUE(plat::GetClientRect(desktop, &client));
    EXPECT_EQ(window.left, 0);
    EXPECT_EQ(window.top, 0);
    EXPECT_EQ(window.right, plat::GetSystemMetrics(plat::SM_CXSCREEN));
    EXPECT_EQ(window.bottom, plat::GetSystemMetrics(plat::SM_CYSCREEN));
    EXPECT_EQ(client.right, window.right);
    EXPECT_EQ(client.bottom, window.bottom);
    EXPECT_FALSE(plat::GetWindowRect(desktop, nullptr));
}

TEST(Sleep, UnderTheVirtualClockItMovesTheClockOn) {
    plat::testing::VirtualClock clock(1000);
    plat::Sleep(700);
    EXPECT_EQ(plat::GetTickCount(), 1700u);
    plat::Sleep(0);
    EXPECT_EQ(plat::GetTickCount(), 1700u);
}

TEST(Sleep, OnTheRealClockItWaits) {
    const DWORD start = plat::GetTickCount();
    plat::Sleep(30);
    // Unsigned subtraction gives the right span even if the tick count wraps past zero in between.
    EXPECT_GE(plat::GetTickCount() - start, 30u);
}

} // namespace
