// The uninstaller: removes what an installation left on the machine (the recorded files, the
// install folder's empty folders, the start-menu shortcut, the Windows uninstall entry and the
// product key), with or without asking first, behind a progress dialog.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/modeless_dialog.h"
#include "core/message_queue.h"
#include "core/options.h"
#include "core/subsystem.h"
#include "core/window.h"

// The progress dialog and its controls.
constexpr plat::WORD kUninstallDialogId = 111;
constexpr plat::WORD kUninstallBitmapId = 112;
constexpr int kFilesBox = 1009;
constexpr int kFoldersBox = 1011;
constexpr int kRegistryBox = 1012;
constexpr int kResultText = 1017;

// The program-wide values of the uninstaller, set by its start-up object.
struct UninstallState {
    // The product key's name and the uninstall entry's (the regentry option).
    char regEntry[256] = "Kalvenor";
    // A regentry that names no single key: nothing is removed.
    bool refused = false;
    const char* displayName = "Kalvenor";
    // Set by OK in the progress dialog, or at once in the immediate mode.
    std::int32_t quit = 0;
    // Ends the loop over the recorded files.
    std::int32_t filesDone = 0;
};
extern UninstallState g_Uninstall;

// Whether a regentry value names one key below the registry root: 1 to 255 characters and no
// "\" (an empty one would name the root itself, and with it the whole Uninstall key).
bool IsValidRegEntry(const char* value);

// The uninstaller's start-up object: reads its options, names the product key and sets the
// library's form and memory before any other subsystem starts.
class CUninstallInit : public CSubSystemInit {
public:
    CUninstallInit() : CSubSystemInit("UnInstaller Initialisation", 5, 10000) {}

    int _Initialise(COutputStream& messages, COptionStore& options) override;
    void _Help(COutputStream&) override {}
};

// Declares the progress dialog 111 and its picture, bitmap 112, among the program's resources.
void RegisterUninstallDialog();
// Declares bitmap 112 alone (uninstall_picture.cpp).
void RegisterUninstallPicture();

// The install folder as the removal may walk it: Root with "." and ".." folded away, a full
// path below a drive's root, holding no macro, and neither the Windows folder, the system
// folder nor a folder above either. Existing folders are named by their long names, so a
// short alias compares as the folder it stands for. False when Root is none of these (or out does
// not hold it).
bool SafeInstallRoot(const char* root, char* out, std::size_t outSize);

// After the product key went: removes each key above it, up to but not including the top key
// (SOFTWARE), that is now empty (no values, no sub keys). The first key that holds anything
// stops the walk, so another product of the same vendor keeps its keys. False when an empty
// key could not be deleted.
bool RemoveEmptyParentKeys(const char* keyPath);

// Removes the empty folders of the tree, deepest first, never through a link; 1 when the
// folder itself went.
int RemoveFolderTree(const char* folder);
// Deletes the shortcut "<display name> V<major>.<minor>.LNK" in the folder below the Windows
// folder; 1 when it was deleted.
int DeleteStartMenuShortcut(const char* folder);

plat::INT_PTR UninstallDialogProc(plat::HWND dialog, plat::UINT message, plat::WPARAM wParam,
                                  plat::LPARAM lParam);

// The uninstaller's window: a 2x2 window with a caption that holds the progress dialog and
// runs the removal.
class CUninstallWindow : public CWindow, public CMessageHandler {
public:
    explicit CUninstallWindow(COptionStore& options);
    ~CUninstallWindow() override;

    std::uint32_t GetFlags() override { return kWinCaption | kWinStandardFrame; }
    int HandleMessage(CMessage&) override { return 0; }
    using CWindow::HandleMessage;

    // Asks (unless immediate), removes, shows the result and waits for OK (or 1000 ms).
    void Uninstall();

private:
    std::int32_t m_immediate = 0;
    CModelessDialog* m_dialog = nullptr;
    std::uint32_t m_fileCounter = 0;
};

// The application main: makes the window, runs the removal and deletes the window. 0, or 1
// when the regentry option was refused and nothing was done.
int UninstallMain(COptionStore& options);
