// The about box: the dialog template and version block the game registers, and the dialog
// procedure that fills the dialog from them and from the system's figures.
#include "shell/about_box.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory_broker.h"
#include "core/registry.h"
#include "plat/module.h"
#include "plat/system_info.h"
#include "plat/text.h"
#include "plat/version.h"
#include "shell/main_loop.h"
#include "sound/sound_selector.h"

namespace {

using plat::DialogControl;
using Kind = plat::DialogControlKind;

// The builds the box names: the library's version and build, and the game's build.
constexpr int kLibraryVersion[2] = {1, 5};
// Written out by TwoNumbers as "82.417"; the halves are joined as they are, without padding.
constexpr int kLibraryBuild[2] = {82, 417};
constexpr int kGameBuild[2] = {0, 47};
// The version line: the release state "Master" and the version 1.4.
constexpr int kReleaseState = 6;
// VersionBlock packs these two numbers into the file version and FillVersionTexts prints them in
// the version line. The "ProductVersion" string in VersionBlock spells the same 1.4 by hand, so a
// new version has to be entered in both places.
constexpr int kVersion[2] = {1, 4};
// The query path for a version string: the eight hex digits are a language and a code page (0809
// British English, 04b0 Unicode). The trailing backslash lets a string name follow directly, as in
// "\StringFileInfo\080904b0\CompanyName".
constexpr char kStringTable[] = "\\StringFileInfo\\080904b0\\";
constexpr std::size_t kDeviceNameLength = 64;

// Made when the dialog starts, deleted when it ends.
plat::HFONT g_aboutFont = nullptr;

// The texts of controls 1024, 1025, 1026 and 1028 are lookup keys as well as captions:
// FillVersionTexts reads each one back and asks the version block for the string of that name.
// Renaming one here without the matching entry in VersionBlock leaves the bare name on screen.
plat::DialogTemplate AboutTemplate() {
    plat::DialogTemplate t;
    t.caption = "About Kalvenor";
    t.x = 20;
    t.y = 20;
    t.width = 400;
    t.height = 300;
    t.controls = {
        {.kind = Kind::Icon, .text = "", .x = 8, .y = 10, .width = 21, .height = 20, .resource = 1},
        {.kind = Kind::GroupBox,
         .text = "Information",
         .x = 36,
         .y = 4,
         .width = 356,
         .height = 80},
        {.kind = Kind::Text,
         .id = 1024,
         .text = "CompanyName",
         .x = 44,
         .y = 16,
         .width = 340,
         .height = 10},
        {.kind = Kind::Text,
         .id = 1025,
         .text = "FileDescription",
         .x = 44,
         .y = 29,
         .width = 340,
         .height = 10},
        {.kind = Kind::Text,
         .id = 1026,
         .text = "ProductVersion",
         .x = 44,
         .y = 42,
         .width = 340,
         .height = 10},
        {.kind = Kind::Text,
         .id = 1027,
         .text = "Made for Windows 95 and DirectX",
         .x = 44,
         .y = 55,
         .width = 340,
         .height = 10},
        {.kind = Kind::Text,
         .id = 1028,
         .text = "LegalTrademarks",
         .x = 44,
         .y = 68,
         .width = 340,
         .height = 10},
        {.kind = Kind::GroupBox,
         .text = "Additional Information",
         .x = 8,
         .y = 88,
         .width = 384,
         .height = 186},
        {.kind = Kind::Text,
         .text = "Thank you for playing Kalvenor.",
         .x = 16,
         .y = 100,
         .width = 368,
         .height = 10},
        {.kind = Kind::TextBox,
         .id = kAboutSystemInfo,
         .text = "",
         .x = 16,
         .y = 114,
         .width = 368,
         .height = 156,
         .style = plat::ES_MULTILINE | plat::ES_AUTOVSCROLL | plat::ES_READONLY},
        {.kind = Kind::DefaultPushButton,
         .id = plat::IDOK,
         .text = "OK",
         .x = 175,
         .y = 280,
         .width = 50,
         .height = 14,
         .tabStop = true},
    };
    return t;
}

plat::VersionResource VersionBlock() {
    plat::VersionResource block;
    // The major number goes in the high word and the minor in the low word, so 1.4 becomes
    // 0x00010004.
    block.fileVersionMS =
        (static_cast<plat::DWORD>(kVersion[0]) << 16) | static_cast<plat::DWORD>(kVersion[1]);
    block.strings = {
        {"CompanyName", "Kalvenor Development Team"},
        {"FileDescription", "Kalvenor for Windows 95"},
        {"ProductVersion", "1.4"},
        {"LegalTrademarks", "Kalvenor is a trademark of its makers"},
    };
    return block;
}

// Taking a reference to an array of exactly two makes the compiler reject an array of any other
// length.
std::string TwoNumbers(const int (&numbers)[2]) {
    return std::to_string(numbers[0]) + "." + std::to_string(numbers[1]);
}

// A null font makes the control fall back to the system font, so a failed CreateFontA still leaves
// readable text. The final 0 asks for no immediate redraw.
void SetFontOn(plat::HWND dialog, int id) {
    plat::SendDlgItemMessageA(dialog, id, plat::WM_SETFONT,
                              reinterpret_cast<plat::WPARAM>(g_aboutFont), 0);
}

// The operating system's line from the version word: the major version in the low byte, the
// minor in the next, the build in the high word (the top bit set on Windows 95 and Win32s).
std::string SystemName(plat::DWORD version) {
    // For example, 0x05650004 gives major 4, minor 0 and a high word of 0x565, which prints as
    // "WindowsNT 4.0 (Build: 1381)".
    const unsigned major = version & 0xFF;
    const unsigned minor = (version >> 8) & 0xFF;
    const unsigned high = version >> 16;
    char text[64];
    // A clear top bit means the NT family, so this test comes before the major version is looked
    // at: NT 4.0 and Windows 95 both report 4.0 in the low word.
    if (version < 0x80000000u) {
        std::snprintf(text, sizeof text, "WindowsNT %u.%u (Build: %u)", major, minor, high);
    } else if (major < 4) {
        // The mask removes the platform bit, which would otherwise add 32768 to the build number.
        std::snprintf(text, sizeof text, "Win32s %u.%u (Build: %u)", major, minor, high & 0x7FFF);
    } else {
        std::snprintf(text, sizeof text, "Windows95 %u.%u", major, minor);
    }
    return text;
}

// Fills the texts 1024 to 1028 from the program's version block and writes the version line;
// a program without a block keeps the resource texts.
void FillVersionTexts(plat::HWND dialog) {
    char path[260];
    // A null module handle stands for the running executable, whose own version block is wanted.
    if (plat::GetModuleFileNameA(nullptr, path, sizeof path) == 0) return;
    plat::DWORD handle = 0;
    const plat::DWORD size = plat::GetFileVersionInfoSizeA(path, &handle);
    if (size == 0) return;
    std::vector<std::uint8_t> block(size);
    if (!plat::GetFileVersionInfoA(path, handle, size, block.data())) return;
    // The ids must stay consecutive from kAboutCompanyName to kAboutLastValue, because the loop
    // visits each number in between.
    for (int id = kAboutCompanyName; id <= kAboutLastValue; ++id) {
        char name[128];
        // The control still holds its template text at this point, and that text is the name of
        // the string to look up.
        plat::GetDlgItemTextA(dialog, id, name, sizeof name);
        const std::string query = std::string(kStringTable) + name;
        void* value = nullptr;
        plat::UINT length = 0;
        // A missing or empty value leaves the control's text and font alone. Control 1027 relies
        // on this: its sentence names no string in VersionBlock, so it stays as the template has
        // it.
        if (plat::VerQueryValueA(block.data(), query.c_str(), &value, &length) && length > 0 &&
            static_cast<const char*>(value)[0] != 0) {
            plat::SetDlgItemTextA(dialog, id, static_cast<const char*>(value));
            SetFontOn(dialog, id);
        }
    }
    // Control 1026 is also inside the loop's range, so this has to follow the loop: it replaces
    // the plain "1.4" found there with the release state and version together.
    const std::string line =
        std::string(CRegistry::kStateNames[kReleaseState]) + " " + TwoNumbers(kVersion);
    plat::SetDlgItemTextA(dialog, kAboutVersionLine, line.c_str());
    SetFontOn(dialog, kAboutVersionLine);
}

} // namespace

void RegisterAboutBox() {
    plat::RegisterDialogResource("AboutBox", AboutTemplate());
    plat::RegisterVersionResource(VersionBlock());
}

// With a 640 x 480 screen as the owner, a 400 x 300 window goes to x = (640 - 400) / 2 = 120 and y
// = (480 - 300) / 2 = 90.
void CentreWindowOnOwner(plat::HWND window, plat::HWND owner) {
    plat::RECT rect;
    if (!plat::GetWindowRect(window, &rect)) return;
    plat::HDC dc = plat::GetDC(window);
    const int screenWidth = plat::GetDeviceCaps(dc, plat::HORZRES);
    const int screenHeight = plat::GetDeviceCaps(dc, plat::VERTRES);
    plat::ReleaseDC(window, dc);
    plat::RECT ownerRect{0, 0, screenWidth, screenHeight};
    if (owner) plat::GetWindowRect(owner, &ownerRect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    int x = ownerRect.left + (ownerRect.right - ownerRect.left - width) / 2;
    int y = ownerRect.top + (ownerRect.bottom - ownerRect.top - height) / 2;
    // The right and bottom limits come before the tests against 0, so a window larger than the
    // screen ends with its top left corner visible. At 800 wide on a 640 screen, x goes from -80
    // to -160 and then to 0.
    if (x + width > screenWidth) x = screenWidth - width;
    if (y + height > screenHeight) y = screenHeight - height;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    plat::SetWindowPos(window, nullptr, x, y, 0, 0, plat::SWP_NOSIZE | plat::SWP_NOZORDER);
}

const char* BuildSystemInfoText() {
    static char text[1024];
    // The library's memory managers: what each has in use and free, summed.
    std::uint64_t inUse = 0;
    std::uint64_t free = 0;
    // Without a broker both sums stay 0, and the percentage below is then 0 as well.
    if (g_pMemBroker) {
        for (std::uint32_t i = 0; i < g_pMemBroker->GetManagerCount(); ++i) {
            inUse += g_pMemBroker->GetManagerUsed(i);
            free += g_pMemBroker->GetManagerFree(i);
        }
    }
    const std::uint64_t total = inUse + free;
    // In 64 bits, and 0 without memory: free x 100 wraps in 32 bits from 43 MB on.
    const int percentUsed = total == 0 ? 0 : static_cast<int>(100 - free * 100 / total);

    // strncpy writes no terminator when the name has 64 characters or more; the extra zeroed byte
    // supplies it.
    char deviceName[kDeviceNameLength + 1] = {};
    if (const char* name = SoundGetDeviceName()) std::strncpy(deviceName, name, kDeviceNameLength);

    plat::MEMORYSTATUS status;
    plat::GlobalMemoryStatus(&status);
    const std::uint32_t* average = g_FrameStatistics.drawAverage;
    // The strings made by SystemName and TwoNumbers are temporaries that live until this call
    // ends, so their c_str() pointers must not be stored beforehand. "Total Memory Size" appears
    // twice: first the page file's total, later the total of the library's managers. Output longer
    // than the buffer is cut off and still terminated.
    std::snprintf(
        text, sizeof text,
        "Operating System : %s\nObrix Version : %s\nObrix Build : %s\nKalvenor Build : %s\n"
        "Total Memory Size : %ld bytes\nAvailable Memory Size : %ld bytes\n"
        "Total Physical Memory Size : %ld bytes\nAvailable Physical Memory Size : %ld bytes\n"
        "Total Memory In Use : %ld bytes\nTotal Memory Size : %ld bytes\n"
        "Avail Memory Free : %ld bytes\nPercent Used : %d%%\n"
        "Windowed Drawing Average: %dms\nDDraw Drawing Average: %dms\n"
        "D3D Drawing Average: %dms\nMode X Drawing Average: %dms\nSound Driver : %s\n",
        SystemName(plat::GetVersion()).c_str(), TwoNumbers(kLibraryVersion).c_str(),
        TwoNumbers(kLibraryBuild).c_str(), TwoNumbers(kGameBuild).c_str(),
        static_cast<long>(status.dwTotalPageFile), static_cast<long>(status.dwAvailPageFile),
        static_cast<long>(status.dwTotalPhys), static_cast<long>(status.dwAvailPhys),
        static_cast<long>(inUse), static_cast<long>(total), static_cast<long>(free), percentUsed,
        static_cast<int>(average[kDrawTimeWindowed]),
        static_cast<int>(average[kDrawTimeDirectDraw]),
        static_cast<int>(average[kDrawTimeDirect3D]), static_cast<int>(average[kDrawTimeModeX]),
        deviceName);
    return text;
}

plat::INT_PTR AboutBoxProc(plat::HWND dialog, plat::UINT message, plat::WPARAM wParam,
                           plat::LPARAM) {
    switch (message) {
    case plat::WM_INITDIALOG:
        // The font is made before the texts are filled, because SetFontOn sends whatever
        // g_aboutFont holds at that moment.
        g_aboutFont = plat::CreateFontA(14, 0, 0, 0, plat::FW_DONTCARE, 0, 0, 0, plat::ANSI_CHARSET,
                                        plat::OUT_DEFAULT_PRECIS, plat::CLIP_DEFAULT_PRECIS,
                                        plat::DEFAULT_QUALITY,
                                        plat::VARIABLE_PITCH | plat::FF_SWISS, nullptr);
        CentreWindowOnOwner(dialog, plat::GetParent(dialog));
        plat::SetDlgItemTextA(dialog, kAboutSystemInfo, BuildSystemInfoText());
        SetFontOn(dialog, kAboutSystemInfo);
        FillVersionTexts(dialog);
        // Answering 1 lets the system give the keyboard focus to the first control that can take
        // it.
        return 1;
    case plat::WM_COMMAND: {
        const int id = plat::LOWORD(wParam);
        // IDCANCEL has no button in the template; the system sends it for the Escape key or the
        // close box.
        if (id != plat::IDOK && id != plat::IDCANCEL) return 0;
        plat::EndDialog(dialog, 1);
        if (g_aboutFont) plat::DeleteObject(g_aboutFont);
        // Cleared so that the deleted handle cannot be sent to a control or deleted a second time.
        g_aboutFont = nullptr;
        return 1;
    }
    default:
        return 0;
    }
}
