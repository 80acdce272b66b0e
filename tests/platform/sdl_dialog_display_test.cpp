// A modal dialog through the SDL host on a real display (a virtual X server in CI): the dialog
// shows as a real window of its own with its controls as they were drawn, a click on its check
// box turns the mark over in the real window, and a click on OK ends the dialog.
#include <SDL.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "display_wait.h"
#include "gdi_fixture.h"
#include "plat/testing/dialogs.h"
#include "plat/testing/host.h"

namespace gdi_test {
namespace {

using window_test::PumpUntil;

// Ties together the registered template, the script's step and the DialogBoxParamA call.
constexpr WORD kDialog = 113;
constexpr int kBox = 1009;
// RealWindowId knows the dialog's real window by this title, so no other window open during the
// test should carry it.
constexpr const char* kCaption = "Kalvenor dialog test";

// The dialog's procedure: 1 says a message was handled, 0 leaves it to the dialog's default
// handling. Cancel ends the dialog as OK does, but with IDCANCEL as the result, which the test's
// check for IDOK would then report.
INT_PTR EndOnOk(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) return 1;
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        // The value given here is what DialogBoxParamA returns to the test.
        EndDialog(dialog, LOWORD(wParam));
        return 1;
    }
    return 0;
}

class SdlDialog : public GdiTest {
protected:
    void SetUp() override {
        GdiTest::SetUp();
        std::string error;
        // A failed assertion leaves SetUp at once and the test body does not run, but TearDown
        // still does, so the host is put back to headless in either case.
        ASSERT_TRUE(plat::testing::UseHost(HostKind::Sdl, &error))
            << "this test needs a display (run it under xvfb-run): " << error;
        DialogTemplate t;
        t.caption = kCaption;
        t.x = 40;
        t.y = 40;
        t.width = 200;
        t.height = 100;
        using Kind = DialogControlKind;
        // The clicks do not rely on these coordinates: ClickControl asks for the rectangle the
        // control really got. Controls that are clicked or answer with a command need an id of
        // their own; the picture, text, separator and group box are only drawn.
        t.controls = {
            {.kind = Kind::Picture, .text = "", .x = 6, .y = 6, .width = 30, .height = 24},
            {.kind = Kind::Text,
             .text = "Do you want to install DirectX first?",
             .x = 44,
             .y = 6,
             .width = 150,
             .height = 18},
            {.kind = Kind::Separator, .text = "", .x = 6, .y = 36, .width = 188, .height = 2},
            {.kind = Kind::AutoCheckBox,
             .id = kBox,
             .text = "Remember",
             .x = 6,
             .y = 44,
             .width = 90,
             .height = 12},
            {.kind = Kind::GroupBox, .text = "Notes", .x = 100, .y = 40, .width = 94, .height = 36},
            {.kind = Kind::TextBox,
             .id = 1010,
             .text = "Line one\nLine two",
             .x = 106,
             .y = 50,
             .width = 82,
             .height = 22,
             .style = ES_MULTILINE | ES_READONLY},
            {.kind = Kind::DefaultPushButton,
             .id = IDOK,
             .text = "&Yes",
             .x = 40,
             .y = 80,
             .width = 50,
             .height = 14},
            {.kind = Kind::PushButton,
             .id = IDCANCEL,
             .text = "&No",
             .x = 110,
             .y = 80,
             .width = 50,
             .height = 14},
        };
        RegisterDialogResource(kDialog, t);
    }
    void TearDown() override {
        // The host goes back before the base fixture is torn down, the reverse of the order in
        // SetUp, so later tests do not run on the display.
        plat::testing::UseHost(HostKind::Headless);
        GdiTest::TearDown();
    }

    // Tries the ids 1 to 63 and compares titles, since SDL gives null for an id that names no
    // window. SDL never uses 0 as a window's id, so 0 can mean that none was found.
    static Uint32 RealWindowId() {
        for (Uint32 id = 1; id < 64; ++id) {
            SDL_Window* real = SDL_GetWindowFromID(id);
            if (real && std::string(SDL_GetWindowTitle(real)) == kCaption) return id;
        }
        return 0;
    }

    // A click of the left button at the middle of the control, through the real window.
    static void ClickControl(HWND dialog, int id) {
        // The rectangle's middle goes into the events as it stands, and SDL counts mouse positions
        // from the window's top left corner. A failed assertion in here leaves only this helper;
        // the caller carries on and fails at its own wait.
        const auto control = plat::testing::ReadDialogControl(dialog, id);
        ASSERT_TRUE(control.has_value());
        const Uint32 window = RealWindowId();
        ASSERT_NE(window, 0u);
        // The pointer has to arrive before the button goes down, and down comes before up. The
        // three events are only queued here, so the caller must pump before anything comes of
        // them.
        for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event event{};
            event.type = type;
            const int x = (control->rect.left + control->rect.right) / 2;
            const int y = (control->rect.top + control->rect.bottom) / 2;
            // Motion and button are members of one union, so only the one that belongs to the
            // event's type may be filled in.
            if (type == SDL_MOUSEMOTION) {
                event.motion.windowID = window;
                event.motion.x = x;
                event.motion.y = y;
            } else {
                event.button.windowID = window;
                event.button.button = SDL_BUTTON_LEFT;
                event.button.x = x;
                event.button.y = y;
            }
            ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        }
    }
};

TEST_F(SdlDialog, ShowsAsARealWindowAndAnswersClicks) {
    plat::testing::DialogScript script;
    bool checked = false;
    // DialogBoxParamA does not return until the dialog ends, so everything done to the open dialog
    // has to sit in a script step registered before that call. A failed assertion inside leaves
    // just this step, not the test.
    script.Then(kDialog, [&](HWND dialog) {
        ASSERT_TRUE(PumpUntil([&] { return plat::testing::ReadHostWindow(dialog).has_value(); }))
            << "the dialog shows as a window of its own";
        auto shown = plat::testing::ReadHostWindow(dialog);
        const Picture drawn = plat::testing::ReadShownPicture(dialog);
        ASSERT_EQ(shown->width, drawn.width);
        ASSERT_EQ(shown->height, drawn.height);
        EXPECT_EQ(plat::testing::Checksum(*shown), plat::testing::Checksum(drawn));
        if (const char* folder = std::getenv("KALV_SCREENSHOT_DIR"))
            plat::testing::WritePng(*shown, std::string(folder) + "/dialog.png");

        // Taken before the click, as the picture that the marked box must differ from.
        const auto unchecked = plat::testing::Checksum(*shown);
        ClickControl(dialog, kBox);
        // The control's state can change before the host has shown the new picture, so the wait
        // needs both: the box checked and a checksum other than the earlier one.
        ASSERT_TRUE(PumpUntil([&] {
            return plat::testing::ReadDialogControl(dialog, kBox)->checked &&
                   plat::testing::ReadHostWindow(dialog) &&
                   plat::testing::Checksum(*plat::testing::ReadHostWindow(dialog)) != unchecked;
        })) << "the click marks the box and the real window shows the mark";
        checked = true;

        ClickControl(dialog, IDOK);
        // EndDialog hides the dialog at once, but the modal call cannot return while this step
        // still runs, so the wait is for the window to be hidden.
        EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(dialog); }))
            << "a click on OK ends the dialog";
    });
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kDialog), nullptr, EndOnOk, 0), IDOK);
    // Set only after the check box passed its wait, so an assertion that cut the step short shows
    // here as well.
    EXPECT_TRUE(checked);
    EXPECT_EQ(script.Pending(), 0u);
}

} // namespace
} // namespace gdi_test
