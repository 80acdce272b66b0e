// The autorun's picture buttons and what their clicks do: start the game, ask for the
// installer, run the DirectX set-up, quit; the process launcher and the window's place on the
// desktop.
#include <cstring>
#include <strings.h>

#include "autorun/autorun_window.h"
#include "autorun/directx_check.h"
#include "core/output_stream.h"
#include "core/poll_wait.h"
#include "core/registry.h"
#include "core/resource_manager.h"
#include "core/subsystem.h"
#include "graphics/primitives.h"
#include "graphics/raw_surface.h"
#include "plat/gdi.h"
#include "plat/kernel.h"
#include "plat/window.h"
#include "sound/sound_selector.h"

namespace {

// A layout's rectangle is width, height, x, y: this button is 170 by 35 with its top-left corner
// at (464, 185).
constexpr CAutorunButton::Layout kPlayLayout{
    {170, 35, 464, 185}, 16, 17, 18, "<KALVENOR\\ROOT>\\kalvenor.exe", ""};
// RequestInstallClicked only tests that this command is not null; it then asks the window for the
// installer and does not start the command itself.
constexpr CAutorunButton::Layout kInstallLayout{{194, 35, 441, 237}, 19, 20, 21, "setup.exe", ""};
constexpr CAutorunButton::Layout kDirectXLayout{{179, 33, 458, 289}, 22, 23, 24, nullptr, nullptr};
constexpr CAutorunButton::Layout kQuitLayout{{60, 32, 511, 336}, 25, 26, 27, nullptr, nullptr};

// STARTUPINFOA's flag: wShowWindow counts.
constexpr plat::DWORD kStartfUseShowWindow = 0x00000001;

// The game on the CD, started while nothing is installed.
constexpr const char* kGameOnCd = "<Kalvenor\\Root>\\winkalv.exe";

// Ends the wait for a cue when the library shuts down, since the cue might then never finish.
bool LibraryEnds() {
    return SubSystemManager().LastPollResult() != 0;
}

} // namespace

// ---- the picture button ---------------------------------------------------------------------

CAutorunButton::CAutorunButton(const CRect& rect, CMEM* parent, const char* command,
                               const char* parameters)
    : CButton(rect, parent), parameterText(parameters), commandText(command), ownerHandle(parent) {
    Create();
}

CAutorunButton::~CAutorunButton() {
    // Matches the three one-picture requests of SetPictures. A button that was never given
    // pictures has id 0 here and releases nothing.
    if (normalPicture && g_pVezRes) {
        g_pVezRes->ReleaseRange(normalPicture, 1);
        g_pVezRes->ReleaseRange(hoverPicture, 1);
        g_pVezRes->ReleaseRange(pressedPicture, 1);
    }
}

// Meant to be called once per button: the ids held before are overwritten without being released.
void CAutorunButton::SetPictures(ResourceId normal, ResourceId hoverId, ResourceId pressedId) {
    normalPicture = normal;
    hoverPicture = hoverId;
    pressedPicture = pressedId;
    if (g_pVezRes == nullptr) return;
    for (ResourceId id : {normal, hoverId, pressedId})
        g_pVezRes->GetRange(id, ResourceType::kBitmap, 1, 1);
}

void CAutorunButton::Enable() {
    enabled = 1;
    region.Enable(1);
}

void CAutorunButton::Disable() {
    enabled = 0;
    region.Enable(0);
    // A button disabled under the pointer shows nothing of its own any more.
    if (hover) {
        // Draw does nothing when both flags are clear, so needsRedraw buys one last pass, in which
        // Refresh runs and DrawFace returns at once because the button is disabled.
        hover = 0;
        needsRedraw = 1;
    }
}

// The window is looked up by its handle at each call. The result is null when no window is found
// or it is of another class, so callers must test it.
CAutorunWindow* CAutorunButton::Owner() const {
    CBaseWindow* window = ownerHandle ? CBaseWindow::FromHandle(ownerHandle) : nullptr;
    return dynamic_cast<CAutorunWindow*>(window);
}

void CAutorunButton::DrawFace() {
    if (normalPicture == 0 || !enabled) return;
    // Pressed wins over hover, and hover over normal: with the pictures 16, 17, 18 a button that
    // is both hovered and pressed shows 18.
    faceId = pressed ? pressedPicture : hover ? hoverPicture : normalPicture;
    // The normal face is part of the window's background picture; the others are drawn at
    // the button's place in the window, into the surface the window's draw operation has
    // made current, whose back buffer gives the background back once they are not drawn.
    if (faceId == normalPicture || g_pBitmapImage == nullptr) return;
    facePosition = CPoint(x, y);
    BitmapCommand command;
    command.x = facePosition.x;
    command.y = facePosition.y;
    command.bitmap = faceId;
    g_pBitmapImage->DrawBitmapResource(command);
    // The picture went into the parent's surface, not the button's own, so it is the parent that
    // must be told which rectangle changed. The cast requires the parent to be a CDisplayWindow.
    if (CBaseWindow* owner = ParentWindow()) {
        if (CRawSurface* s = static_cast<CDisplayWindow*>(owner)->Surface())
            s->UpdateRect(CRect(width, height, x, y));
    }
}

void CAutorunButton::OnEnter() {
    CButton::OnEnter();
    hover = 1;
}

void CAutorunButton::OnLeave() {
    CButton::OnLeave();
    hover = 0;
    // OnEnter needs no such flag because Draw runs while hover is set; after leaving, only this
    // flag gets the highlighted face removed.
    needsRedraw = 1;
}

void CAutorunButton::Draw() {
    // A hovered button is drawn again in every frame, because the window may have repainted the
    // area beneath it.
    if (!hover && !needsRedraw) return;
    if (IsOpen()) {
        Refresh();
        DrawFace();
    }
    if (CRawSurface* s = Surface()) s->dirty.Reset();
    needsRedraw = 0;
}

void CAutorunButton::OnClick(std::int32_t button) {
    CButton::OnClick(button);
    needsRedraw = 1;
    // Only button 0 on an enabled button acts. Clicked comes last, as it may disable this button
    // or wait for a whole cue.
    if (button == 0 && enabled) Clicked();
}

CAutorunButton::CAutorunButton(const Layout& layout, CMEM* parent)
    : CAutorunButton(layout.rect, parent, layout.command, layout.parameters) {
    SetPictures(layout.normal, layout.hover, layout.pressed);
}

CPlayButton::CPlayButton(CMEM* parent) : CAutorunButton(kPlayLayout, parent) {}

void CPlayButton::Clicked() {
    LaunchGame(*this);
}

CInstallButton::CInstallButton(CMEM* parent) : CAutorunButton(kInstallLayout, parent) {}

void CInstallButton::Clicked() {
    RequestInstallClicked(*this);
}

CDirectXButton::CDirectXButton(CMEM* parent) : CAutorunButton(kDirectXLayout, parent) {}

void CDirectXButton::Clicked() {
    RunDirectXSetup(*this);
}

CQuitButton::CQuitButton(CMEM* parent) : CAutorunButton(kQuitLayout, parent) {}

void CQuitButton::Clicked() {
    QuitClicked(*this);
}

// ---- the clicks -----------------------------------------------------------------------------

void LaunchGame(CAutorunButton& button) {
    if (button.commandText == nullptr) return;
    char type[CRegistry::kPathSize] = {};
    char path[CRegistry::kPathSize] = {};
    const char* program = button.commandText;
    if (g_pRegistry) {
        g_pRegistry->ExpandPath("<Kalvenor\\InstallType>", type);
        // An install type of NONE, in either case of letters, means there is no installed copy, so
        // the copy under the Root path is started instead of the button's command.
        if (strcasecmp(type, "NONE") == 0) program = kGameOnCd;
        g_pRegistry->ExpandPath(program, path);
    }
    // The result is null when the process could not be started; FreeProcessInfo accepts that.
    plat::PROCESS_INFORMATION* info = LaunchProcess(path, path);
    CAutorunWindow* window = button.Owner();
    if (window) {
        window->StopFilm();
        window->PlayCue(autorun::kCuePlay, 1);
    }
    // The main loop stands still during this wait, so POLL has to be called here. CueGoesOn also
    // retries a cue whose sample is still being read, which would otherwise not start before the
    // quit.
    while ((window ? window->CueGoesOn(autorun::kCuePlay) : SoundIsPlaying(autorun::kCuePlay)) &&
           !LibraryEnds()) {
        POLL();
        WaitForPollWork(kPollWaitLookAgainMs);
    }
    RequestAutorunQuit();
    FreeProcessInfo(info);
}

void RequestInstallClicked(CAutorunButton& button) {
    if (button.commandText == nullptr) return;
    if (CAutorunWindow* window = button.Owner()) window->RequestInstall();
}

void RunDirectXSetup(CAutorunButton& button) {
    RunDirectXSetupFromCd(button.Owner());
}

void QuitClicked(CAutorunButton& button) {
    if (CAutorunWindow* window = button.Owner()) {
        window->StopFilm();
        window->PlayCue(autorun::kCueQuit, 1);
    }
    // This only sets a flag. AutorunMain leaves its loop after the current turn and then keeps the
    // window alive until the Quit cue is over.
    RequestAutorunQuit();
}

// ---- processes and the window's place -------------------------------------------------------

plat::PROCESS_INFORMATION* LaunchProcess(const char* application, const char* commandLine) {
    // The caller owns the returned record and gives it back through FreeProcessInfo; on failure it
    // is deleted here.
    auto* info = new plat::PROCESS_INFORMATION{};
    plat::STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = kStartfUseShowWindow;
    startup.wShowWindow = plat::SW_SHOW;
    // CreateProcessA takes a writable command line, hence the local copy. The zeroed buffer and
    // the size less one keep it terminated; a longer line is cut.
    char line[CRegistry::kPathSize] = {};
    std::strncpy(line, commandLine ? commandLine : "", sizeof line - 1);
    if (!plat::CreateProcessA(application, line, nullptr, nullptr, 0, 0, nullptr, nullptr, &startup,
                              info)) {
        delete info;
        return nullptr;
    }
    return info;
}

void FreeProcessInfo(plat::PROCESS_INFORMATION* info) {
    if (info == nullptr) return;
    // The game runs on by itself: its handles are given back without waiting for it.
    plat::CloseHandle(info->hThread);
    // Closing the handles does not end the process.
    plat::CloseHandle(info->hProcess);
    delete info;
}

// Reads only the width and height of the rectangle and fills in its x and y.
void CenterOnDesktop(CRect& rect) {
    plat::RECT desktop{};
    plat::GetWindowRect(plat::GetDesktopWindow(), &desktop);
    const int desktopWidth = desktop.right - desktop.left;
    const int desktopHeight = desktop.bottom - desktop.top;
    // On a desktop 1024 wide starting at 0, a window 640 wide gets x = (1024 - 640) / 2 = 192.
    int x = desktop.left + (desktopWidth - rect.width) / 2;
    int y = desktop.top + (desktopHeight - rect.height) / 2;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    plat::HDC dc = plat::GetDC(nullptr);
    const int screenWidth = plat::GetDeviceCaps(dc, plat::HORZRES);
    const int screenHeight = plat::GetDeviceCaps(dc, plat::VERTRES);
    plat::ReleaseDC(nullptr, dc);
    // For a window 700 wide on a screen 640 wide, x is 0 by now, becomes 640 - 700 = -60 here, and
    // is set back to 0 below.
    if (x + rect.width > screenWidth) x = screenWidth - rect.width;
    if (y + rect.height > screenHeight) y = screenHeight - rect.height;
    // A window larger than the screen keeps its top-left corner, caption and all, on it.
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    rect.x = static_cast<std::int16_t>(x);
    rect.y = static_cast<std::int16_t>(y);
}
