// The installer's copy engine: the checks of the source and destination folders, the size of
// what the copy list names, the destination's medium and space, and the helpers of the copy.
#pragma once

#include <cstdint>

#include "install/copy_script.h"
#include "install/install_screen.h"
#include "install/installer_session.h"
#include "port/fixed_math.h"
#include "sound/sound_driver.h"

// Install types and their start sections in the copy list.
enum : std::uint8_t { kInstallMinimum = 0, kInstallMedium = 1, kInstallMaximum = 2 };

// Screens of the installer.
enum : std::uint8_t {
    kScreenMain = 0,
    kScreenCopying = 1,
    kScreenCompleted = 2,
    kScreenCancelled = 3,
    kScreenError = 4,
    kScreenOptions = 5,
    kScreenNone = 255,
};

// The copy list's start section for an install type: "WIN_Minimum", "WIN_Medium" or
// "WIN_Maximum".
const char* StartSectionName(std::uint8_t installType);

class CDrive;
// Makes every missing folder of the path with the drive object (its MakePath, which resolves a
// relative path against drive C:'s current folder) and records each folder made, by its full
// path, under the product key's subkey InstalledFolders, after the records already there: the
// uninstaller takes away the empty folders the installation made and keeps those that were
// there before it. Answers MakePath's result.
std::int32_t MakeRecordedPath(CDrive& drive, const char* path);

// Set with the installer's own flag when an installation completes; the autorun reads it.
extern bool g_installationCompleted;

// The size of the installer's path buffers.
constexpr int kInstallPathSize = 256;

// A file's version as its version block gives it; present false when it has none.
struct FileVersion {
    bool present = false;
    std::uint32_t ms = 0; // major and minor
    std::uint32_t ls = 0; // the third and fourth parts
};

// 0 when the file does not exist, 1 when it exists with the extension ".DLL" (any case), 255
// when it exists with another.
std::uint8_t GetDllFileKind(const char* path);
// Whether the target's version is newer than the source's: the whole 64-bit version, high
// half first. Files without versions are never newer.
bool IsNewerVersion(const FileVersion& source, const FileVersion& target);
// Appends "\" unless the path already ends with one; false (the path unchanged) when there is
// no room for it in size bytes.
bool AddTrailingBackslash(char* path, int size);
// Shortens a path for a line of width characters: folders are dropped from the end and
// replaced by "\..\" until it fits or no folder is left. The result (at most width - 1
// characters) goes to out, which holds width bytes.
void CompactFileName(const char* path, char* out, int width);
// Whether a name from the copy list stays inside the folder it is joined to: no drive letter
// or ":", no leading "\" or "/", no ".." component.
bool IsRelativeListName(const char* name);

// Whether the target file's version is newer than the source's (see IsNewerVersion); files
// without a version block are never newer.
bool IsNewerDllVersion(const char* source, const char* target);
// Makes the shortcut file at linkPath to target, and tells the shell; the last result code.
std::int32_t CreateShortcut(const char* target, const char* linkPath, const char* description,
                            const char* workingFolder);

class COffscreenPage;

class CInstaller : public CInstallerSession {
public:
    explicit CInstaller(CInstallScreen& screen);

    // ---- the screens and their flow ----
    // Opens the screen window in the parent, the port layer, the scene and the six screens,
    // and starts the flight to screen 0.
    void Init(COptionStore& options, CMEM* parentHandle);
    // Builds the screens in their order, records where the camera stands for each and starts
    // the backdrop's move.
    void BuildScreens();
    // One frame: the scene, then the copy and the clicked item once the camera has arrived.
    // Non-zero when the installer is to be closed.
    std::int32_t Step() override;
    // Stops a running copy and waits for it, then gives back the scene, the window and the
    // port layer.
    void Shutdown() override;
    bool IsCameraAtScreen() const;
    void HandleItem(std::int32_t id);
    void Confirm();
    void Back();
    void PlayScreenCue();
    void PlayCue(ResourceId id);
    bool CameraArrived() const { return m_cameraArrived; }
    CInstallScreen& Screen() { return m_screen; }
    std::uint8_t InstallType() const { return m_installType; }

    // The four lines of the error screen.
    void ReportInstallError(const char* line1, const char* line2, const char* line3,
                            const char* line4);
    // Records the screen shown and the one before it.
    void SetScreen(std::uint8_t screen);

    // The drive types of C: to Z:.
    void ReadDriveTypes();
    // Fills the source field with the root of the game's CD (the first CD-ROM drive when its
    // label is not found, else C:) and the destination field with "C:\GAMES\KALVENOR".
    void InitSourceAndDest();
    // Takes the source and destination folders from fields 20 and 21, checks that the source
    // can be reached and makes the destination: 0, 2 (source) or 3 (destination).
    int CheckFolders();
    // Adds up the sizes of the files the start section of the install type names: 0, or 4
    // with the error lines set.
    int SizePass();
    // The destination's medium and free space against the bytes required: true when the copy
    // can go ahead, else the error lines are set.
    bool CheckDestination();

    // The checks of the options screen and the start of the copy, as OK there does them: on
    // success the copy runs and the copying screen shows, else the error screen.
    bool ConfirmOptions();
    // Raises the file thread, opens the list at the start section and readies the records.
    void StartCopy();
    // One frame of the copy: progress, the next statement of the list, the end, a cancel.
    // 0 after an error, 1 otherwise.
    int CopyStep();
    void EndCopy();
    // Asks the running copy to stop (Back on the copying screen).
    void RequestCancel() { m_cancelRequested = true; }
    // Renames an installed file in the install folder and its record. False when a name is
    // refused (it would leave the install folder, or the path does not fit) or the move fails;
    // a missing old file leaves nothing to rename and answers true.
    bool RenameInstalled(const char* oldName, const char* newName);

    bool IsCopying() const { return m_copying; }
    bool IsInstalled() const { return m_installed; }
    std::uint8_t ScreenBeforeError() const { return m_screenBeforeError; }
    std::uint8_t CurrentScreen() const { return m_currentScreen; }
    std::uint8_t PreviousScreen() const { return m_previousScreen; }
    std::uint32_t BytesRequired() const { return m_bytesRequired; }
    const char* SourcePath() const { return m_sourcePath; }
    const char* DestinationPath() const { return m_destinationPath; }
    const char* ScriptPath() const { return m_scriptPath; }
    void SetInstallType(std::uint8_t type) { m_installType = type; }
    std::uint32_t DriveTypeOf(char letter) const;

private:
    // Joins folder and name into out (kInstallPathSize bytes); false when it would not fit.
    static bool JoinPath(char* out, const char* folder, const char* name);
    // The size pass's answer for a file that cannot be opened (or may not be).
    int SizeFailure(const char* path);
    // Ends the copy on the error screen with the lines given: 0.
    int CopyFailure(const char* line1, const char* line2, const char* line3, const char* line4);
    // Starts the copy of one file and records it when asked: 0 after an error, 1 otherwise.
    int CopyOneFile(const char* source, const char* target, bool fromCopyFile, bool record);
    // The copy list's next statement: 0 after an error, 1 otherwise.
    int NextStatement();
    void ShowPercentage(std::uint64_t bytesDone);
    void CompleteInstallation();

    CInstallScreen& m_screen;
    // The window the installer made itself (Init), closed and deleted by Shutdown.
    CInstallScreen* m_ownScreen = nullptr;
    COffscreenPage* m_page = nullptr;
    bool m_portUp = false;
    bool m_cameraArrived = false;
    std::int32_t m_result = 0;
    // Per screen where the camera looks and stands; set by BuildScreens.
    LongVector m_lookAt[10] = {};
    LongVector m_cameraAt[10] = {};
    bool m_placesKnown = false;
    COptionStore* m_options = nullptr;
    CMEM* m_parentHandle = nullptr;
    SoundRequest m_cue;
    char m_sourcePath[kInstallPathSize] = {};
    char m_destinationPath[kInstallPathSize] = {};
    std::uint8_t m_currentScreen = kScreenNone;
    std::uint8_t m_previousScreen = kScreenNone;
    std::uint8_t m_installType = kInstallMinimum;
    std::uint32_t m_driveTypes[26] = {};
    CCopyScript m_script;
    std::uint32_t m_bytesRequired = 0;
    char m_scriptPath[kInstallPathSize] = {};
    std::int32_t m_savedPriority = 0;
    bool m_copying = false;
    bool m_copyFinished = false;
    bool m_cancelRequested = false;
    bool m_cancelPassedOn = false;
    bool m_installed = false;
    std::uint8_t m_screenBeforeError = kScreenOptions;
    double m_bytesCopied = 0;
    std::uint32_t m_recordCounter = 0;
};
