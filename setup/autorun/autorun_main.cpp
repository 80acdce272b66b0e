// The autorun's application main: the checks for a running game or autorun and for a patch
// that replaces the autorun, the resource set, the window and the sound device, the loop, and
// the shutdown that lets the Quit cue finish.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "autorun/autorun_window.h"
#include "core/memory_broker.h"
#include "core/output_stream.h"
#include "core/poll_wait.h"
#include "core/registry.h"
#include "core/resource_manager.h"
#include "core/subsystem.h"
#include "install/installer.h"
#include "plat/files.h"
#include "plat/find.h"
#include "plat/host.h"
#include "plat/module.h"
#include "plat/process.h"
#include "plat/window.h"
#include "sound/sound_selector.h"

namespace {

constexpr const char* kAutorunClass = "CT_Base_Window_Class_wCursor";
constexpr const char* kGameClass = "CT_Base_Window_Class";
constexpr const char* kRootFile = "RAREDUV.CTR";
constexpr std::uint32_t kResourceBudget = 0x380000;
constexpr std::size_t kStringSize = 256;

std::int32_t g_quitRequested = 0;
CAutorunWindow* g_pAutorunWindow = nullptr;
COptionStore* g_autorunOptions = nullptr;

char* g_windowTitle = nullptr;
char* g_productVersionName = nullptr;
char* g_shortcutFileName = nullptr;

// A string of kStringSize bytes in library memory.
char* NewString(const char* text) {
    auto* s = static_cast<char*>(MemNew(kStringSize));
    std::snprintf(s, kStringSize, "%s", text);
    return s;
}

void FreeString(char*& s) {
    if (s) MemDelete(s);
    s = nullptr;
}

// Whether the Windows path names a file (not a folder) that exists.
bool FileExists(const char* path) {
    plat::WIN32_FIND_DATAA data;
    plat::HANDLE find = plat::FindFirstFileA(path, &data);
    if (find == plat::INVALID_HANDLE_VALUE) return false;
    plat::FindClose(find);
    return (data.dwFileAttributes & plat::FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Whether the registered patch may replace the autorun: a program that exists and is not the
// autorun itself, which would start itself again for ever.
bool IsUsablePatch(const char* path) {
    if (path[0] == '\0' || !FileExists(path)) return false;
    char self[CRegistry::kPathSize] = {};
    plat::GetModuleFileNameA(nullptr, self, sizeof self);
    return strcasecmp(self, path) != 0;
}

// Hands the process over to a registered patch; returns when there is none or it could not
// start.
void RunPatch() {
    char patch[CRegistry::kPathSize] = {};
    if (g_pRegistry == nullptr ||
        !g_pRegistry->QuerySubValue("Patches", "Autorun", patch, sizeof patch - 1)) {
        if (cdebug) *cdebug << "Could not find a patch.\n";
        return;
    }
    if (cdebug) *cdebug << "Found patch -- " << patch << "\n";
    if (!IsUsablePatch(patch)) {
        if (cerr) *cerr << "The patch " << patch << " is not a program to run; it is ignored.\n";
        return;
    }
    plat::_execl(patch, patch, nullptr);
    if (cerr) *cerr << "The patch " << patch << " could not be started; it is ignored.\n";
}

std::int32_t Switch(COptionStore& options, const char* name) {
    std::int32_t value = 0;
    options.GetSwitch(name, value);
    return value;
}

// DirectSound when it was asked for with +dsound and its driver can be made, else waveOut;
// no sound when neither can.
void ChooseSound(COptionStore& options, CAutorunWindow& window) {
    if (g_pSoundSelector == nullptr) return;
    std::int32_t made = 0;
    if (Switch(options, "dsound"))
        made = g_pSoundSelector->CreateDriver(SoundDevice::kDirectSound, &window, 0);
    if (!made) made = g_pSoundSelector->CreateDriver(SoundDevice::kWaveOut, &window, 0);
    if (made) g_pSoundSelector->SetWindow(&window);
}

bool LibraryEnds() {
    return SubSystemManager().LastPollResult() != 0;
}

// The longest wait between two turns of the loop: what else may change meanwhile is looked at
// this often.
constexpr std::uint32_t kLongestTurnWait = 100;

// After a turn of the loop: the processor is given up until the window's next change is due
// (at most `longest` milliseconds), or until input comes.
void WaitForNextChange(CAutorunWindow& window, std::uint32_t longest = kLongestTurnWait) {
    const std::uint32_t quiet = window.IsOpen() ? window.MsToNextChange() : kPollWaitLookAgainMs;
    WaitForPollWork(std::min(quiet, longest));
}

} // namespace

// ---- program-wide state ---------------------------------------------------------------------

void RequestAutorunQuit() {
    g_quitRequested = 1;
}

bool AutorunQuitRequested() {
    return g_quitRequested != 0;
}

CAutorunWindow* AutorunWindow() {
    return g_pAutorunWindow;
}

COptionStore* AutorunOptions() {
    return g_autorunOptions;
}

std::int32_t FindRunningInstance(const char* className) {
    for (plat::HWND w = plat::GetTopWindow(nullptr); w != nullptr;
         w = plat::GetWindow(w, plat::GW_HWNDNEXT)) {
        char text[kStringSize] = {};
        plat::GetClassNameA(w, text, sizeof text);
        if (strcasecmp(text, className) != 0) continue;
        std::memset(text, 0, sizeof text);
        plat::GetWindowTextA(w, text, sizeof text);
        if (std::strstr(text, "Kalvenor") == nullptr) continue;
        plat::SetForegroundWindow(w);
        return 1;
    }
    return 0;
}

void BuildVersionStrings() {
    FreeVersionStrings();
    g_windowTitle = NewString("Welcome to Kalvenor V1.4.0.5");
    g_productVersionName = NewString("Kalvenor V1.4.0.5");
    g_shortcutFileName = NewString("Kalvenor V1.4.LNK");
}

void FreeVersionStrings() {
    FreeString(g_windowTitle);
    FreeString(g_productVersionName);
    FreeString(g_shortcutFileName);
}

const char* AutorunWindowTitle() {
    return g_windowTitle ? g_windowTitle : "";
}

const char* ProductVersionName() {
    return g_productVersionName ? g_productVersionName : "";
}

const char* ShortcutFileName() {
    return g_shortcutFileName ? g_shortcutFileName : "";
}

// ---- the application main -------------------------------------------------------------------

int AutorunMain(COptionStore& options) {
    g_quitRequested = 0;
    // Install is offered again at every start: an installation completed by an earlier run
    // of the program in this process does not count.
    g_installationCompleted = false;
    if (FindRunningInstance(kAutorunClass) || FindRunningInstance(kGameClass)) return 0;
    RunPatch();

    BuildVersionStrings();
    g_autorunOptions = &options;
    BuildCdPaths();

    if (g_pVezRes) {
        g_pVezRes->Open({kRootFile, 0}, kResourceBudget, 0);
        g_pVezRes->SetAutoRemove(1);
    }

    RegisterAutorunDialogs();
    auto* window = new CAutorunWindow;
    g_pAutorunWindow = window;
    window->WaitForSounds();
    CRect rect(autorun::kWindowWidth, autorun::kWindowHeight, 0, 0);
    CenterOnDesktop(rect);
    window->InitSurfaceWindow(rect, nullptr, AutorunWindowTitle(), autorun::kWindowPalette);
    window->SetPalette(autorun::kWindowPalette);
    window->LoadBackground();

    ChooseSound(options, *window);

    window->redraw = 1;
    window->Draw();
    window->PlayCue(autorun::kCueGreeting, 0);
    window->Setup();
    window->setupFinished = 1;

    for (;;) {
        if (window->shutdownRequested) g_quitRequested = 1;
        POLL();
        if (window->IsOpen()) {
            window->Step();
            window->Draw();
            plat::CountFrameDrawn();
        }
        if (LibraryEnds() || g_quitRequested) break;
        WaitForNextChange(*window);
    }

    window->DisableButtons();
    // The Quit cue is heard to its end.
    while (window->CueGoesOn(autorun::kCueQuit) && !LibraryEnds()) {
        POLL();
        if (window->IsOpen()) {
            window->Step();
            window->Draw();
        }
        WaitForNextChange(*window, kPollWaitLookAgainMs);
    }
    if (window->IsOpen()) window->Close();
    g_pAutorunWindow = nullptr;
    delete window;
    FreeVersionStrings();
    FreeCdPaths();
    SoundReset();
    if (g_pSoundSelector) g_pSoundSelector->SelectDevice(SoundDevice::kNone, nullptr, 0);
    if (g_pVezRes) g_pVezRes->Close();
    g_autorunOptions = nullptr;
    return 0;
}
