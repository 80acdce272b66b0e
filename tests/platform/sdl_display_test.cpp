// The SDL host on a real display (a virtual X server in CI): a shown window appears with the
// picture drawn into it, and real key, mouse and close events reach the window's messages.
#include <SDL.h>

#include <cstdlib>
#include <string>

#include "gdi_fixture.h"
#include "plat/testing/host.h"

namespace gdi_test {
namespace {

constexpr const char* kTitle = "Kalvenor display test";

class SdlDisplay : public GdiTest {
protected:
    void SetUp() override {
        GdiTest::SetUp();
        std::string error;
        ASSERT_TRUE(plat::testing::UseHost(HostKind::Sdl, &error))
            << "this test needs a display (run it under xvfb-run): " << error;
    }
    void TearDown() override {
        plat::testing::UseHost(HostKind::Headless);
        GdiTest::TearDown();
    }

    // The first pump delivers the creation messages and lets the host show the window; clearing
    // the journal afterwards leaves each test only what it causes itself. WS_POPUP without a
    // border makes the client area exactly width by height.
    HWND MakeTitled(int width, int height, const char* windowClass) {
        HWND window =
            Make(WS_POPUP | WS_VISIBLE, 100, 100, width, height, nullptr, windowClass, kTitle);
        Pump();
        window_test::Journal().clear();
        return window;
    }

    // The real window that shows ours, found by its title.
    static Uint32 RealWindowId() {
        // The function returns a value, so it cannot use a fatal assertion: it records the failure
        // and returns 0, which callers must still check for.
        for (Uint32 id = 1; id < 64; ++id) {
            SDL_Window* real = SDL_GetWindowFromID(id);
            if (real && std::string(SDL_GetWindowTitle(real)) == kTitle) return id;
        }
        ADD_FAILURE() << "no real window shows the test's window";
        return 0;
    }

    // SDL copies the event into its queue, so a caller may change the same event and push it
    // again.
    static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
};

TEST_F(SdlDisplay, TheRealWindowShowsWhatWasDrawn) {
    HWND window = MakeTitled(64, 48, window_test::kRecorder);
    MemoryBitmap bitmap = MakeBitmap16(32, 24);
    // Red follows the column and green the row, so no two source pixels are alike and a shifted or
    // mirrored picture cannot match.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x)
            bitmap.Set16(x, y, Pixel555(x % 32, y, (x + y) % 32));
    HDC dc = GetDC(window);
    ASSERT_TRUE(StretchBlt(dc, 0, 0, 64, 48, bitmap.dc, 0, 0, 32, 24, SRCCOPY));
    ReleaseDC(window, dc);
    Pump(); // nothing waits, so the host shows the changed picture

    auto real = plat::testing::ReadHostWindow(window);
    ASSERT_TRUE(real.has_value());
    Picture drawn = plat::testing::ReadShownPicture(window);
    ASSERT_EQ(real->width, 64);
    ASSERT_EQ(real->height, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(real->At(x, y), drawn.At(x, y)) << x << "," << y;
    // The two pictures could agree and both be wrong, so one colour is checked by value. Doubled
    // in size, (63, 47) comes from source pixel (31, 23), whose blue is 54 % 32 = 22. Widening
    // repeats the top bits: 23 gives 184 + 5 = 189 and 22 gives 176 + 5 = 181.
    EXPECT_EQ(real->At(63, 47), Rgb(255, 189, 181)) << "5:5:5 (31, 23, 22) widened";
    bitmap.Release();
}

TEST_F(SdlDisplay, TheRealWindowFollowsTheProgramsMoves) {
    HWND window = MakeTitled(64, 48, window_test::kRecorder);
    // The pointer is kept through the moves below, so the host must move this real window and not
    // replace it. An id of 0 gives null and stops the test at the next line.
    SDL_Window* real = SDL_GetWindowFromID(RealWindowId());
    ASSERT_NE(real, nullptr);
    int x = 0;
    int y = 0;
    SDL_GetWindowPosition(real, &x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 100);
    ASSERT_TRUE(MoveWindow(window, 300, 200, 128, 96, 1));
    Pump();
    SDL_GetWindowPosition(real, &x, &y);
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 200);
    // Where the user put it stays until the program moves the window again.
    SDL_SetWindowPosition(real, 40, 30);
    Pump();
    // A host that set its own position again on each pump would give 300, 200 here.
    SDL_GetWindowPosition(real, &x, &y);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 30);
}

TEST_F(SdlDisplay, RealKeysClicksAndTheCloseBoxReachTheWindow) {
    // Windows sends WM_LBUTTONDBLCLK only to windows whose class has CS_DBLCLKS, so the class
    // matters for the clicks below.
    HWND window = MakeTitled(64, 48, window_test::kDoubleClicker);
    Uint32 id = RealWindowId();
    ASSERT_NE(id, 0u);

    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.windowID = id;
    // Only the scan code is filled in, not SDL's key symbol, so the virtual key 'A' expected later
    // has to be worked out from it.
    key.key.keysym.scancode = SDL_SCANCODE_A;
    Push(key);
    key.type = SDL_KEYUP;
    Push(key);
    // The left arrow is pressed and not released, which is why three key messages are expected and
    // not four.
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_LEFT;
    Push(key);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = id;
    motion.motion.x = 10;
    motion.motion.y = 5;
    Push(motion);
    // SDL's own click count stays 0 in these events, so the double click must be found from two
    // presses close together at the same place.
    for (int i = 0; i < 2; ++i) {
        SDL_Event button{};
        button.type = SDL_MOUSEBUTTONDOWN;
        button.button.windowID = id;
        button.button.button = SDL_BUTTON_LEFT;
        button.button.x = 10;
        button.button.y = 5;
        Push(button);
        button.type = SDL_MOUSEBUTTONUP;
        Push(button);
    }
    Pump();

    EXPECT_EQ(MessagesOf(window, {WM_KEYDOWN, WM_KEYUP}),
              (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP, WM_KEYDOWN}));
    auto seen = window_test::Journal();
    std::vector<std::pair<WPARAM, LPARAM>> keys;
    for (const auto& s : seen) {
        if (s.window == window && (s.message == WM_KEYDOWN || s.message == WM_KEYUP)) {
            keys.emplace_back(s.wParam, s.lParam);
        }
    }
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].first, static_cast<WPARAM>('A'));
    // Bits 16 to 23 of a key message's lParam hold the scan code, and bit 24 marks an extended key
    // such as the arrows.
    EXPECT_EQ((keys[0].second >> 16) & 0xFF, 0x1E) << "the PC keyboard's scan code";
    EXPECT_EQ(keys[2].first, 0x25u) << "the left arrow";
    EXPECT_NE(keys[2].second & (1 << 24), 0) << "an extended key";
    EXPECT_EQ(MessagesOf(window, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK}),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}))
        << "the second click is a double click by the platform's own rule";
    // The second press came as WM_LBUTTONDBLCLK, so this is the first one, with x in the low word
    // and y in the high word.
    EXPECT_EQ(Last(window, WM_LBUTTONDOWN).lParam, MAKELPARAM(10, 5));

    // The close event arrives as WM_SYSCOMMAND with SC_CLOSE, whose default handling goes on to
    // WM_CLOSE and destroys the window. The journal can still be asked about the old handle
    // afterwards.
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.windowID = id;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    Push(close);
    Pump();
    EXPECT_EQ(Last(window, WM_SYSCOMMAND).wParam, static_cast<WPARAM>(SC_CLOSE));
    EXPECT_FALSE(IsWindow(window)) << "the default handling closed it";
    Pump();
    EXPECT_EQ(SDL_GetWindowFromID(id), nullptr) << "and the real window went with it";
}

} // namespace
} // namespace gdi_test
