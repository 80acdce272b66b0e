// Window classes, icons and cursor shapes.
#include "plat/kernel.h"
#include "window_fixture.h"

namespace window_test {
namespace {

// The first test follows one window class from registration through lookup, a duplicate and a live
// window to its removal, and the order matters, since each step relies on the state the last one
// left. The others try records that must be refused, and the icons and the cursor. Failures are
// mostly checked twice, by the return value and by GetLastError, which has to be read before
// another call can change it.
constexpr DWORD kInvalidParameter = 87;

using WindowClasses = WindowTest;

TEST_F(WindowClasses, RegisterLookUpAndUnregister) {
    WNDCLASSA base;
    base.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    base.lpfnWndProc = RecordingProc;
    base.cbWndExtra = 4;
    base.lpszClassName = "CT_Base_Window_Class";
    ATOM atom = RegisterClassA(&base);
    ASSERT_NE(atom, 0);

    WNDCLASSA found;
    ASSERT_TRUE(GetClassInfoA(nullptr, "ct_base_window_CLASS", &found)) << "names have no case";
    // The lookup ignores case, but the name handed back keeps the spelling it was registered with.
    EXPECT_STREQ(found.lpszClassName, "CT_Base_Window_Class");
    // The three style bits are 1, 2 and 8, which make 11.
    EXPECT_EQ(found.style, 11u);
    EXPECT_EQ(found.lpfnWndProc, &RecordingProc);

    WNDCLASSA again = base;
    again.lpszClassName = "CT_BASE_WINDOW_CLASS";
    // Duplicates are also found without regard to case, though the two strings differ.
    EXPECT_EQ(RegisterClassA(&again), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);

    // A window made through the atom belongs to the class and keeps it registered.
    HWND window = CreateWindowExA(0, MAKEINTRESOURCEA(atom), "", WS_POPUP, 0, 0, 10, 10, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // Eight bytes hold seven letters and the closing zero; the call returns the 7 letters copied.
    char name[8];
    EXPECT_EQ(GetClassNameA(window, name, sizeof name), 7);
    EXPECT_STREQ(name, "CT_Base") << "the name is cut to the buffer";
    EXPECT_FALSE(UnregisterClassA("CT_Base_Window_Class", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);

    // With its last window gone the class can be unregistered, again under a name in another case.
    DestroyWindow(window);
    EXPECT_TRUE(UnregisterClassA("ct_base_window_class", nullptr));
    EXPECT_FALSE(GetClassInfoA(nullptr, "CT_Base_Window_Class", &found));
    EXPECT_FALSE(UnregisterClassA("CT_Base_Window_Class", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
    EXPECT_EQ(CreateWindowExA(0, "CT_Base_Window_Class", "", WS_POPUP, 0, 0, 10, 10, nullptr,
                              nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
}

TEST_F(WindowClasses, IncompleteRecordsAreRefused) {
    struct Case {
        const char* what;
        WNDPROC proc;
        const char* name;
        int extra;
    } cases[] = {
        {"no procedure", nullptr, "A", 0},
        {"no name", RecordingProc, nullptr, 0},
        {"empty name", RecordingProc, "", 0},
        {"negative extra bytes", RecordingProc, "A", -4},
    };
    for (const Case& c : cases) {
        // Each case spoils one field and keeps the others valid, so the refusal can only come from
        // that field.
        WNDCLASSA windowClass;
        windowClass.lpfnWndProc = c.proc;
        windowClass.lpszClassName = c.name;
        windowClass.cbWndExtra = c.extra;
        EXPECT_EQ(RegisterClassA(&windowClass), 0) << c.what;
        EXPECT_EQ(GetLastError(), kInvalidParameter) << c.what;
    }
    EXPECT_EQ(RegisterClassA(nullptr), 0);
}

TEST_F(WindowClasses, IconsAndCursorShapes) {
    const auto instance = GetModuleHandleA(nullptr);
    HICON application = LoadIconA(nullptr, IDI_APPLICATION);
    EXPECT_NE(application, nullptr);
    EXPECT_EQ(LoadIconA(nullptr, IDI_APPLICATION), application) << "the same icon each time";

    // A program's icon is found once the program has declared it.
    EXPECT_EQ(LoadIconA(instance, MAKEINTRESOURCEA(111)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    // Declares number 111 alone, so number 5 is still not found below.
    RegisterIconResource(111);
    HICON own = LoadIconA(instance, MAKEINTRESOURCEA(111));
    EXPECT_NE(own, nullptr);
    EXPECT_NE(own, application);
    EXPECT_EQ(LoadIconA(instance, MAKEINTRESOURCEA(5)), nullptr);

    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(plat::testing::CursorShape(), arrow) << "the desktop starts with the arrow";
    // SetCursor returns the shape it replaces: first the arrow, then null for no cursor. The last
    // call puts the arrow back.
    EXPECT_EQ(SetCursor(nullptr), arrow);
    EXPECT_EQ(plat::testing::CursorShape(), nullptr);
    EXPECT_EQ(SetCursor(arrow), nullptr);
}

} // namespace
} // namespace window_test
