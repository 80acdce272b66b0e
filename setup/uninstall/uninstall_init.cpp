// The uninstaller's start-up object, its options and its progress dialog's template.
#include <cstring>
#include <iterator>

#include "core/output_stream.h"
#include "core/registry.h"
#include "core/string_functions.h"
#include "plat/console.h"
#include "plat/dialog.h"
#include "uninstall/uninstaller.h"

UninstallState g_Uninstall;

bool IsValidRegEntry(const char* value) {
    const std::size_t length = std::strlen(value);
    return length >= 1 && length < sizeof g_Uninstall.regEntry &&
           std::strchr(value, '\\') == nullptr;
}

namespace {

// The only library subsystems the uninstaller starts.
constexpr const char* kStartedSubSystems[] = {
    "MainMemoryManager", "Debug Window",  "OutputStream", "Input",
    "Input Translator",  "WindowManager", "FileSystem",   "File",
    "FileSystemDevices", "Registry"};

} // namespace

int CUninstallInit::_Initialise(COutputStream&, COptionStore& options) {
    g_Uninstall = UninstallState{};
    // Read into a larger buffer than the key name's, so that a value that does not fit is
    // seen and refused instead of cut to the name of another key.
    char value[2 * sizeof g_Uninstall.regEntry] = {};
    // The store does not answer for an empty value ("/regentry="); that one is refused too
    // instead of falling back to the default key.
    bool given = options.GetString("regentry", value, sizeof value) != 0;
    for (const CListNode* node = options.Records().head; node != nullptr && !given;
         node = node->next)
        given = CompareNoCase(static_cast<const COptionRecord*>(node)->text, "regentry=") == 0;
    if (given) {
        if (IsValidRegEntry(value)) {
            std::strcpy(g_Uninstall.regEntry, value);
            if (CompareNoCase(value, "Zovedodi") == 0) g_Uninstall.displayName = "Kalvenor Demo";
        } else {
            g_Uninstall.refused = true;
            // Said on standard error too: the log's streams do not exist yet at this start.
            constexpr const char* kRefused =
                "regentry must be 1 to 255 characters without \"\\\": nothing is removed\n";
            if (cerr) *cerr << kRefused;
            plat::ErrorWrite(kRefused);
        }
    }
    // A refused entry leaves the product unnamed, so that the registry's start-up writes no
    // key either.
    CRegistry::SetProductName(g_Uninstall.refused ? nullptr : g_Uninstall.regEntry);
    CRegistry::SetVersion(6, 1, 4);
    CRegistry::SetRootKey("SOFTWARE\\Aldermoor\\Corbel Tinworks\\");
    g_LibFormSetting.form = LibForm::kSetup;
    g_LibSubSystemList.names = kStartedSubSystems;
    g_LibSubSystemList.count = std::size(kStartedSubSystems);
    g_LibSubSystemList.allowList = true;
    g_LibMemorySettings.optionsAllowed = 1;
    g_LibMemorySettings.cmemCountGiven = 1;
    g_LibMemorySettings.cmemCount = 10000;
    g_LibMemorySettings.memorySizeGiven = 1;
    g_LibMemorySettings.memorySize = 0x400000;
    return 1;
}

namespace {

plat::DialogTemplate UninstallTemplate() {
    using Kind = plat::DialogControlKind;
    plat::DialogTemplate dialog;
    dialog.caption = "Kalvenor Uninstaller";
    dialog.width = 188;
    dialog.height = 159;
    dialog.pointSize = 9;
    dialog.centred = true;
    // A label stays on its line, its dots running under the box's edge: the platform's one face
    // is wider than the dialog's own, and a label broken at its blank would show only its first
    // word.
    const auto row = [&dialog](const char* label, int box, int y) {
        dialog.controls.push_back({.kind = Kind::Text,
                                   .text = label,
                                   .x = 14,
                                   .y = y,
                                   .width = 144,
                                   .height = 8,
                                   .style = plat::SS_LEFTNOWORDWRAP});
        dialog.controls.push_back({.kind = Kind::CheckBox,
                                   .id = box,
                                   .text = "",
                                   .x = 160,
                                   .y = y,
                                   .width = 12,
                                   .height = 8});
    };
    dialog.controls = {
        {.kind = Kind::Picture,
         .text = "",
         .x = 7,
         .y = 7,
         .width = 174,
         .height = 30,
         .resource = kUninstallBitmapId},
        {.kind = Kind::Separator, .text = "", .x = 7, .y = 41, .width = 174, .height = 2},
        {.kind = Kind::Text,
         .text = "This will remove the various Kalvenor components from your computer. Please "
                 "wait while these program components are removed..",
         .x = 14,
         .y = 47,
         .width = 160,
         .height = 26},
    };
    row("Program Files........................................", kFilesBox, 78);
    row("Program Directory structure..................", kFoldersBox, 90);
    row("Program Registry entries.......................", kRegistryBox, 102);
    dialog.controls.push_back({.kind = Kind::Text,
                               .id = kResultText,
                               .text = "",
                               .x = 14,
                               .y = 116,
                               .width = 160,
                               .height = 16});
    dialog.controls.push_back(
        {.kind = Kind::Separator, .text = "", .x = 7, .y = 134, .width = 174, .height = 2});
    dialog.controls.push_back({.kind = Kind::DefaultPushButton,
                               .id = plat::IDOK,
                               .text = "OK",
                               .x = 69,
                               .y = 140,
                               .width = 50,
                               .height = 14,
                               .hidden = true,
                               .tabStop = true});
    return dialog;
}

} // namespace

void RegisterUninstallDialog() {
    plat::RegisterDialogResource(kUninstallDialogId, UninstallTemplate());
    RegisterUninstallPicture();
}
