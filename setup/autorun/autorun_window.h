// The autorun program that the CD starts: its window over the background picture with the
// Play, Install, DirectX and Quit picture buttons, the greeting, the idle cycle of opening
// animation, film and closing animation in the central area, the installer in that area, the
// run-from-CD registry set-up and the test whether the system's DirectX is older than the
// CD's.
#pragma once

#include <cstdint>

#include "common/button.h"
#include "common/modeless_dialog.h"
#include "core/options.h"
#include "core/point_rect.h"
#include "core/resource_id.h"
#include "graphics/display_window.h"
#include "graphics/movie_window.h"
#include "graphics/pointer.h"
#include "install/installer_session.h"
#include "plat/process.h"
#include "sound/sound_driver.h"

class CAutorunWindow;

// ---- fixed tables and numbers -------------------------------------------------------------

namespace autorun {

constexpr std::int32_t kWindowWidth = 640;
constexpr std::int32_t kWindowHeight = 480;
constexpr ResourceId kWindowPalette = 14;
constexpr ResourceId kBackgroundTrueColour = 12; // desktops of 16, 24 and 32 bits
constexpr ResourceId kBackgroundPalette = 13;    // desktops of 8 and 4 bits
constexpr ResourceId kAnimationList = 0x60001;
constexpr ResourceId kAnimationPalette = 0x80001;
constexpr ResourceId kFirstCue = 0x70001;
constexpr std::uint32_t kCueCount = 17;
constexpr ResourceId kFirstButtonPicture = 16;
constexpr std::uint32_t kButtonPictureCount = 12;
constexpr ResourceId kFilm = 0x90001;

// The cues the autorun plays itself; the installer plays the others.
constexpr ResourceId kCueGreeting = 0x70001;
constexpr ResourceId kCueGreetingSecond = 0x70010;
constexpr ResourceId kCuePlay = 0x70002;
constexpr ResourceId kCueInstall = 0x70003;
constexpr ResourceId kCueDirectX = 0x70004;
constexpr ResourceId kCueQuit = 0x70005;

// The animation's frames a second, and the idle periods (milliseconds).
constexpr std::uint32_t kAnimationFramesPerSecond = 22;
constexpr std::int32_t kFirstIdlePeriod = 8000;
constexpr std::int32_t kIdlePeriod = 10000;

// The movie child: 320x240 at (89,100) in the window's client area.
constexpr CRect kMovieRect{320, 240, 89, 100};
constexpr std::uint32_t kMovieChildFlags = 0x80000001;

// The buttons' slots.
constexpr int kPlayButton = 0;
constexpr int kInstallButton = 1;
constexpr int kDirectXButton = 2;
constexpr int kQuitButton = 3;
// The window flags: with caption, system menu and minimise box on a desktop wider than the
// window, else a pop-up without caption; both of the pointer's window class.
constexpr std::uint32_t kFlagsCaption = 0x80002B83;
constexpr std::uint32_t kFlagsPopup = 0x80002A01;

// The DirectX question (a dialog of the program's resources) and the DirectX set-up's flags.
constexpr std::uint16_t kDirectXDialog = 113;
constexpr std::uint32_t kDirectXSetupFlags = 0xA3F;

// The window message the game posts when it starts.
constexpr std::uint32_t kShutdownMessage = 1024;

} // namespace autorun

// The states of the window's state machine.
enum class AutorunState : std::int32_t {
    kIdle = 0,         // the central area is closed, the idle countdown runs
    kOpening = 1,      // the opening animation plays forwards
    kClosing = 2,      // the closing animation plays backwards
    kFilm = 3,         // a film plays in the movie child
    kInstaller = 4,    // the installer occupies the central area
    kInstallWaits = 5, // an install request waits (for the DirectX question)
};

// ---- the picture buttons --------------------------------------------------------------------

class CAutorunButton : public CButton {
public:
    // The rectangle {width, height, x, y} in the parent's client area, the parent window's
    // memory handle, the command and parameter texts (either may be null). Opens the child
    // window "Button" unless the control is open, and attaches its region to the parent's.
    CAutorunButton(const CRect& rect, CMEM* parentHandle, const char* command,
                   const char* parameters);
    // Releases the three pictures when they were set.
    ~CAutorunButton() override;

    // Stores the ids and asks the resource manager for each (type BTMP, loaded).
    void SetPictures(ResourceId normal, ResourceId hover, ResourceId pressedPicture);
    void Enable();
    void Disable();
    bool IsEnabled() const { return enabled != 0; }

    // The face differs from the window's background only while hovered or pressed.
    void DrawFace() override;
    void OnEnter() override;
    void OnLeave() override;
    void Draw() override;
    void OnClick(std::int32_t button) override;

    // The autorun window the click reaches, or null.
    CAutorunWindow* Owner() const;

    const char* parameterText = nullptr;
    const char* commandText = nullptr;
    CMEM* ownerHandle = nullptr;
    std::int32_t enabled = 1;
    ResourceId normalPicture = 0;
    ResourceId hoverPicture = 0;
    ResourceId pressedPicture = 0;
    std::int32_t hover = 0; // the pressed state is the control's
    std::int32_t needsRedraw = 0;
    CPoint facePosition;
    ResourceId faceId = 0;

    // The place, pictures and texts of one of the four buttons.
    struct Layout {
        CRect rect; // width, height, x, y in the window's client area
        ResourceId normal, hover, pressed;
        const char* command;
        const char* parameters;
    };

protected:
    // The button laid out as given, with its pictures asked for.
    CAutorunButton(const Layout& layout, CMEM* parentHandle);

    // What the button does when clicked.
    virtual void Clicked() = 0;
};

class CPlayButton : public CAutorunButton {
public:
    explicit CPlayButton(CMEM* parentHandle);

protected:
    void Clicked() override; // LaunchGame
};

class CInstallButton : public CAutorunButton {
public:
    explicit CInstallButton(CMEM* parentHandle);

protected:
    void Clicked() override; // RequestInstallClicked
};

class CDirectXButton : public CAutorunButton {
public:
    explicit CDirectXButton(CMEM* parentHandle);

protected:
    void Clicked() override; // RunDirectXSetup
};

class CQuitButton : public CAutorunButton {
public:
    explicit CQuitButton(CMEM* parentHandle);

protected:
    void Clicked() override; // QuitClicked
};

// The clicks. LaunchGame starts the game (from the CD when InstallType reads "NONE", else the
// installed copy), lets the Play cue finish and ends the autorun; RunDirectXSetup runs
// DirectXSetupA from DSETUP.DLL and marks DirectX as up to date whatever it answers.
void LaunchGame(CAutorunButton& button);
void RequestInstallClicked(CAutorunButton& button);
void RunDirectXSetup(CAutorunButton& button);
void QuitClicked(CAutorunButton& button);

// The process launcher: a record (allocated, zeroed, filled by CreateProcessA) or null when
// the program could not start; the record is freed, with its handles, without waiting for
// the process.
plat::PROCESS_INFORMATION* LaunchProcess(const char* application, const char* commandLine);
void FreeProcessInfo(plat::PROCESS_INFORMATION* info);

// Centres the rectangle {width, height, x, y} on the desktop, keeping it on the screen.
void CenterOnDesktop(CRect& rect);

// ---- the window -----------------------------------------------------------------------------

// The movie child: a film window that draws the film's frame only while it has a player.
class CMovieChild : public CMovieWindow {
public:
    std::uint32_t GetFlags() override { return autorun::kMovieChildFlags; }
    void DrawMovieFrame(const CRect& rect) override;
};

class CAutorunWindow : public CDisplayWindow {
public:
    // Builds the window and the movie child, raises the loader's priority and asks for the
    // palette 0x80001 and the first cue (loaded), the 17 cues (attached only) and the
    // animation list.
    CAutorunWindow();
    // Deletes the installer, the buttons and the dialog, releases every resource it asked for,
    // restores the loader's priority and destroys the movie child.
    ~CAutorunWindow() override;

    // The film index, the button pictures, the state and the countdowns, the movie child, the
    // four buttons, the "nochange" switch, the registry set-up and the DirectX test.
    void Setup();
    // One frame of the state machine.
    void Step();
    // How long the next step and draw change nothing but what input brings, in milliseconds:
    // until the animation's or the film's next frame, or a short look while a cue of the
    // greeting plays (its end sends no word) or a question waits for its answer. 0 where the
    // step keeps its own pace (the idle countdown sleeps) or moves every frame (the installer).
    std::uint32_t MsToNextChange();
    // Plays the cue (id 0: none), stopping every sound first; a non-zero clearSpeech ends the
    // greeting. A cue refused while its sample is being read waits for it and plays once it is
    // in; one that cannot play is dropped with a line in the log saying why.
    void PlayCue(ResourceId id, std::int32_t clearSpeech);
    // Whether the cue plays, or waits for its sample (which is then offered to the device
    // again): what the waits for a cue to be heard to its end ask.
    bool CueGoesOn(ResourceId id);
    // Stops a playing film and makes the next idle period end at once.
    void StopFilm();
    // The film-list entry at the film index, which then moves on (round).
    ResourceId NextFilm();
    void DisableButtons();
    // The Install button's click.
    void RequestInstall();
    // Goes on from the state saved by an install request towards the installer.
    void ResumeAfterRequest();
    // Deletes the installer and ends the install request.
    void CloseInstaller();
    // Polls the library until the palette 0x80001 and the first cue are loaded (or missing).
    void WaitForSounds();
    // Asks for the background picture of the desktop's pixel mode and polls the library
    // until it is loaded (or missing).
    void LoadBackground();
    void RaiseLoaderPriority();
    void RestoreLoaderPriority();
    // 1 when the animation list has loaded (its frame count read), 0 while it loads.
    std::int32_t IsAnimationReady();

    // ---- registry set-up and version detection ----
    // The run-from-CD set-up of the product key; nothing with "nochange".
    void InitRegistry();
    // The CD part of it: Root, the CD paths of the subkeys and the version numbers.
    void WriteCdPaths();
    // Offers, at most once a run, to remove an earlier installation with the uninstaller.
    void CheckInstalledVersion();
    // Whether the system's DirectX is older than the CD's; sets the DirectX-up-to-date flag.
    void TestDirectX();

    // ---- window operations ----
    // Shows the window once (its flush, which runs the draw operation below).
    void Draw();
    // The draw operation: the background when a redraw is asked for, the animation's frame
    // while it runs, the client area copied between the display's surfaces when needed, and
    // the buttons' faces.
    void DrawMovieFrame(const CRect& rect) override;
    plat::LRESULT HandleMessage(plat::UINT message, plat::WPARAM wParam,
                                plat::LPARAM lParam) override;
    // The surface is made: the whole client rectangle is the area to restore, and the window
    // keeps an off-screen buffer of its own.
    void OnCreated() override;
    // Waits until the set-up has finished before the window goes.
    void OnClose() override;
    std::uint32_t GetFlags() override;
    int GetMenu(std::uint32_t& id, CMenuCommand**& tables) override;

    // Starts the animation in the direction (1 forwards, -1 backwards) with a period of
    // frameCount * 1000 / 22 milliseconds.
    void StartAnimation(std::int32_t direction);
    // Whether the running animation has reached its last frame.
    bool AnimationFinished();
    // The background picture for the desktop's pixel mode (12 or 13).
    static ResourceId BackgroundFor(std::int32_t pixelMode);
    CAutorunButton* Button(int index) const { return buttons[index]; }

private:
    // Hands the request's cue to the effect player; false (the request taken back) when it is
    // refused.
    bool StartCue();
    // Offers the cue that waits for its sample to the device again; drops it, with the reason
    // in the log, once it cannot play.
    void RetryWaitingCue();
    // The greeting's next cue once the current one has ended.
    void StepGreeting();
    // The DirectX question and the installer while an install request lives.
    void StepInstallRequest();
    void AskAboutDirectX();
    // Play, DirectX and Quit, and Install unless an installation completed in this run.
    void EnableButtonsAfterInstaller();
    // Loads the animation list and reads its frame count.
    void ReloadAnimation();
    void DrawAnimationFrame();

public:
    // The movie child, a window of its own (windows live in library memory).
    CMovieChild* movieChild = nullptr;
    // Play, Install, DirectX, Quit; null where construction failed.
    CAutorunButton* buttons[4] = {};
    CInstallerSession* installer = nullptr;
    CModelessDialog* dialog = nullptr;

    std::int32_t areaRestored = 1;
    std::int32_t animationShown = 0;
    std::int32_t installRequested = 0;
    std::int32_t shutdownRequested = 0;
    std::int32_t nochange = 0;
    std::int32_t setupFinished = 0;
    std::int32_t redraw = 0;

    SoundRequest cueRequest;
    // The cue refused while its sample is read (0: none), and when it was first asked for.
    ResourceId waitingCue = 0;
    std::uint32_t waitingSince = 0;
    PointerDrawRecord animationFrame;

    std::int32_t speechIndex = 1;
    std::int32_t speechActive = 1;

    CFrameTimer animationClock;

    std::int32_t idleCountdown = autorun::kFirstIdlePeriod;
    std::int32_t idleReset = autorun::kIdlePeriod;
    std::uint32_t lastTick = 0;

    AutorunState state = AutorunState::kIdle;
    AutorunState savedState = AutorunState::kIdle;

    std::uint32_t filmIndex = 0;
    std::uint32_t frameCount = 0;

    CMEM* animationList = nullptr;
    CMEM* animationPalette = nullptr;
    CMEM* firstCue = nullptr;
    ResourceId background = 0;
    CMEM* backgroundPicture = nullptr;

    std::int32_t savedLoaderPriority = 0;
    std::int32_t loaderRaised = 0;
    // Whether the twelve button pictures were asked for (and must be given back).
    std::int32_t buttonsRequested = 0;

    // The client rectangle that the draw operation copies between the display's surfaces.
    CRect restoreRect;
};

// ---- program-wide state ---------------------------------------------------------------------

// Sets the program's quit flag.
void RequestAutorunQuit();
bool AutorunQuitRequested();

// 1 when a top-level window of the class whose title contains "Kalvenor" exists (it is
// brought to the front), else 0.
std::int32_t FindRunningInstance(const char* className);

// The window title, the product version name and the shortcut file name; made once at start
// and freed at exit.
void BuildVersionStrings();
void FreeVersionStrings();
const char* AutorunWindowTitle(); // "Welcome to Kalvenor V1.4.0.5"
const char* ProductVersionName(); // "Kalvenor V1.4.0.5"
const char* ShortcutFileName();   // "Kalvenor V1.4.LNK"

// The CD macro "<CDROM::KALV14M>" and the autorun's folder relative to its drive ("." for
// the drive's root); made once at start and freed at exit.
void BuildCdPaths();
void FreeCdPaths();
const char* CdMacro();
const char* AutorunFolder();

// The question whether to remove an installed copy: kind 1 an older version, 0 the current
// one; 1 when the user pressed OK. Any other kind answers 0 without a box.
std::int32_t AskRemoveInstalled(std::int32_t kind);
// 1 when fileB's file version is greater than fileA's; 0 when either has none.
std::int32_t IsNewerFileVersion(const char* fileA, const char* fileB);

// Whether the system's DirectX is as new as the CD's: read by the Install request and set by
// the DirectX test and the DirectX set-up.
extern std::int32_t g_directXUpToDate;
// Whether the removal question has been dealt with in this run.
extern std::int32_t g_installedVersionChecked;

// Declares the program's dialog templates (the DirectX question).
void RegisterAutorunDialogs();
// The autorun window while AutorunMain runs, else null.
CAutorunWindow* AutorunWindow();

// The application main that the library start-up calls: 0 in every case.
int AutorunMain(COptionStore& options);
// The option store AutorunMain was given (the "nochange" switch, the installer's options).
COptionStore* AutorunOptions();
