// Keyboard accelerators: a key press with exactly the entry's Shift, Ctrl and Alt becomes the
// entry's command.
#include "plat/accelerators.h"
#include "plat/keys.h"
#include "window_fixture.h"

namespace window_test {
namespace {

using Accelerator = WindowTest;

constexpr UINT kCopy = 1057;
// Sent with C, D and Insert alike, since the table's entries name virtual keys and not scan codes.
constexpr UINT kScanC = 0x2E;
constexpr UINT kScanControl = 0x1D;
constexpr UINT kScanShift = 0x2A;

// Takes the next key press the window got, after the keys have been routed.
MSG NextKeyDown() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // Ctrl and Shift arrive as key presses of their own ahead of the key under test, so they
        // are dispatched and passed over.
        if (msg.message == WM_KEYDOWN && msg.wParam != VK_CONTROL && msg.wParam != VK_SHIFT) {
            return msg;
        }
        DispatchMessageA(&msg);
    }
    ADD_FAILURE() << "no key press arrived";
    return msg;
}

TEST_F(Accelerator, KeysWithTheirModifiersBecomeCommands) {
    HWND window = MakeShown(0, 0, 100, 100);
    const ACCEL entries[] = {{FVIRTKEY | FCONTROL, VK_INSERT, kCopy},
                             {FVIRTKEY | FCONTROL, 'C', kCopy}};
    HACCEL table = CreateAcceleratorTableA(entries, 2);
    ASSERT_NE(table, nullptr);
    struct Case {
        const char* what;
        bool control, shift;
        UINT key;
        bool translated;
    } cases[] = {
        {"Ctrl+C", true, false, 'C', true},    {"Ctrl+Insert", true, false, VK_INSERT, true},
        {"C alone", false, false, 'C', false}, {"Ctrl+Shift+C", true, true, 'C', false},
        {"Ctrl+D", true, false, 'D', false},
    };
    for (const Case& c : cases) {
        // The modifiers go down before the key, so they count as held when its press is
        // translated.
        if (c.control) plat::testing::KeyDown(VK_CONTROL, kScanControl);
        if (c.shift) plat::testing::KeyDown(VK_SHIFT, kScanShift);
        plat::testing::KeyDown(c.key, kScanC);
        MSG msg = NextKeyDown();
        // Cleared after the keys were routed, so a WM_COMMAND found below can only come from the
        // translation.
        Journal().clear();
        EXPECT_EQ(TranslateAcceleratorA(window, table, &msg), c.translated ? 1 : 0) << c.what;
        const auto commands = MessagesOf(window, {WM_COMMAND});
        ASSERT_EQ(commands.size(), c.translated ? 1u : 0u) << c.what;
        if (c.translated) {
            // The low word is the command and the high word 1 marks an accelerator as its source:
            // 1057 + 65536 = 66593.
            EXPECT_EQ(Last(window, WM_COMMAND).wParam, MAKEWPARAM(kCopy, 1));
        }
        // Releases everything and empties the queue, so no held modifier or leftover message
        // reaches the next case.
        plat::testing::KeyUp(c.key, kScanC);
        if (c.shift) plat::testing::KeyUp(VK_SHIFT, kScanShift);
        if (c.control) plat::testing::KeyUp(VK_CONTROL, kScanControl);
        Pump();
    }
    // Only key presses are translated.
    MSG up;
    // Built by hand with Ctrl really held, so it differs from a matching Ctrl+C only in being a
    // release.
    up.hwnd = window;
    up.message = WM_KEYUP;
    up.wParam = 'C';
    plat::testing::KeyDown(VK_CONTROL, kScanControl);
    Pump();
    EXPECT_EQ(TranslateAcceleratorA(window, table, &up), 0);
    EXPECT_TRUE(DestroyAcceleratorTable(table));
    // The same message as a press would match the Ctrl+C entry, so the 0 shows that a destroyed
    // table translates nothing. Destroying it a second time fails.
    MSG press = up;
    press.message = WM_KEYDOWN;
    EXPECT_EQ(TranslateAcceleratorA(window, table, &press), 0);
    EXPECT_FALSE(DestroyAcceleratorTable(table));
}

TEST_F(Accelerator, TablesNeedVirtualKeyEntries) {
    // Without FVIRTKEY an entry names a character, and a table holding one is refused as a whole.
    // A null list and a count of 0 are refused too.
    const ACCEL byCharacter[] = {{FCONTROL, 'c', kCopy}};
    EXPECT_EQ(CreateAcceleratorTableA(byCharacter, 1), nullptr);
    EXPECT_EQ(CreateAcceleratorTableA(nullptr, 1), nullptr);
    const ACCEL one[] = {{FVIRTKEY, 'C', kCopy}};
    EXPECT_EQ(CreateAcceleratorTableA(one, 0), nullptr);
}

} // namespace
} // namespace window_test
