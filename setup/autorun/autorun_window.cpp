// The autorun window: its resources, the greeting, the state machine of the central area
// (idle, opening animation, film, closing animation, installer), the install request with
// the DirectX question, and the drawing of background, animation and area.
#include "autorun/autorun_window.h"

#include <strings.h>

#include "core/memory_broker.h"
#include "core/output_stream.h"
#include "core/poll_wait.h"
#include "core/registry.h"
#include "core/resource.h"
#include "core/resource_lists.h"
#include "core/resource_manager.h"
#include "core/resource_table.h"
#include "core/subsystem.h"
#include "graphics/graphics_device.h"
#include "graphics/primitives.h"
#include "graphics/screen_surface.h"
#include "graphics/win_cursor.h"
#include "install/installer.h"
#include "plat/kernel.h"
#include "plat/module.h"
#include "plat/window.h"
#include "sound/sound_selector.h"

namespace {

using namespace autorun;

// The film list, its count beside it.
constexpr ResourceId kFilmList[] = {kFilm};
// Must equal the number of entries in kFilmList, because NextFilm wraps its index by it.
constexpr std::uint32_t kFilmCount = 1;
// The greeting's cues, ended by 0.
constexpr ResourceId kSpeechCues[] = {kCueGreeting, kCueGreetingSecond, 0};

constexpr std::int32_t kLoaderHighest = 3;
constexpr plat::DWORD kIdleSleep = 50;

// Whether the resource of the handle has its data, or never will (missing, or its load
// failed): a wait for it can end.
bool ArrivedOrLost(CMEM* handle) {
    // A null handle counts as arrived, so that nobody waits for something that was never obtained.
    CResource* resource = handle ? ResourceOf(handle) : nullptr;
    return resource == nullptr || resource->IsReady() || resource->LoadFailed();
}

bool Loaded(CMEM* handle) {
    // Unlike ArrivedOrLost, a null handle or a failed load gives false here: the data must really
    // be usable.
    CResource* resource = handle ? ResourceOf(handle) : nullptr;
    return resource != nullptr && resource->IsReady() && !resource->LoadFailed();
}

// How long a cue whose sample is being read is waited for at most, in milliseconds.
constexpr std::uint32_t kCueReadWait = 10000;

// Why a cue the sound device refused cannot play now or later; null while it may still play,
// its sample being read or made ready for the device.
const char* WhyCueCannotPlay(ResourceId id) {
    // The tests go from the general to the particular, and the first that holds supplies the
    // reason for the log.
    if (g_pSoundSelector == nullptr || g_pSoundSelector->Device() == SoundDevice::kNone)
        return "there is no sound device";
    CResource* resource = g_pVezRes ? ResourceOf(g_pVezRes->Find(id)) : nullptr;
    if (resource == nullptr || !SameResourceType(resource->Type(), ResourceType::kEffect) ||
        resource->LoadFailed())
        return "its sample cannot be read";
    // The sample is already with the driver, so waiting longer would not change the refusal. The
    // type test above is what permits this cast.
    if (static_cast<CDriverResource*>(resource)->DriverLoaded())
        return "the sound device refused it";
    return nullptr;
}

void ReportCueNotPlayed(ResourceId id, const char* why) {
    if (cdebug == nullptr) return;
    *cdebug << "Cue ";
    cdebug->PutResourceId(id);
    *cdebug << " is not played: " << why << "\n";
}

// Blocks while the library keeps polling. It also returns when the library ends, so a caller that
// needs the data must still test Loaded.
void PollUntilArrived(CMEM* handle) {
    while (!ArrivedOrLost(handle) && SubSystemManager().LastPollResult() == 0) {
        POLL();
        WaitForPollWork(kPollWaitLookAgainMs);
    }
}

// The handle is cleared even when the resource manager is gone, which makes a second call
// harmless.
void Release(ResourceId id, CMEM*& handle) {
    if (handle && g_pVezRes) g_pVezRes->Release(id);
    handle = nullptr;
}

} // namespace

// ---- the movie child ------------------------------------------------------------------------

void CMovieChild::DrawMovieFrame(const CRect& rect) {
    // Without a player there is no film frame to show, and the base class's drawing is skipped.
    if (Player()) CMovieWindow::DrawMovieFrame(rect);
}

// ---- life -----------------------------------------------------------------------------------

CAutorunWindow::CAutorunWindow() : movieChild(new CMovieChild) {
    cueRequest.priority = 0x7FFFFFFF;
    cueRequest.mode = SoundMode::kEqualOrLower;
    animationFrame.list = kAnimationList;
    animationFrame.frame = 0;
    animationClock.oneShot = 1;
    // No animation has been started yet, so the clock begins as finished and the first frames are
    // drawn without one.
    animationClock.finished = 1;
    animationClock.direction = 1;
    animationClock.realTime = 1;
    // The loader is raised before the requests below; IsAnimationReady lowers it again once the
    // frame list is no longer loading, or the destructor does.
    RaiseLoaderPriority();
    if (g_pVezRes) {
        animationPalette = g_pVezRes->Get(kAnimationPalette, ResourceType::kPalette, 1);
        firstCue = g_pVezRes->Get(kFirstCue, ResourceType::kEffect, 1);
        // One by one: a cue missing from the set leaves the others attached.
        for (std::uint32_t i = 0; i < kCueCount; ++i)
            g_pVezRes->GetRange(kFirstCue + i, ResourceType::kEffect, 1, 0);
        animationList = g_pVezRes->Get(kAnimationList, ResourceType::kFrameList, 1);
    }
}

CAutorunWindow::~CAutorunWindow() {
    // The installer, the buttons and the dialog go first, while the window's resources are still
    // held.
    if (installer) {
        installer->Shutdown();
        delete installer;
        installer = nullptr;
    }
    for (CAutorunButton*& button : buttons) {
        if (button == nullptr) continue;
        if (button->IsOpen()) button->Close();
        delete button;
        button = nullptr;
    }
    if (dialog) {
        dialog->End();
        delete dialog;
        dialog = nullptr;
    }
    if (g_pVezRes) {
        // Pairs with the one-by-one requests of the constructor. The first cue was also obtained
        // by a separate Get, which has its own release below.
        for (std::uint32_t i = 0; i < kCueCount; ++i)
            g_pVezRes->ReleaseRange(kFirstCue + i, 1);
        if (background) g_pVezRes->Release(background);
        // The window asked for the whole range of button pictures in Setup; this request is
        // separate from those each button made and released for itself. If Setup never ran, there
        // is nothing to give back.
        if (buttonsRequested) g_pVezRes->ReleaseRange(kFirstButtonPicture, kButtonPictureCount);
    }
    Release(kFirstCue, firstCue);
    Release(kAnimationPalette, animationPalette);
    Release(kAnimationList, animationList);
    backgroundPicture = nullptr;
    // Needed when the window goes before the frame list has finished loading, as the loader would
    // otherwise stay at the raised priority.
    RestoreLoaderPriority();
    if (movieChild) {
        if (movieChild->IsOpen()) movieChild->Close();
        delete movieChild;
        movieChild = nullptr;
    }
}

void CAutorunWindow::WaitForSounds() {
    PollUntilArrived(animationPalette);
    PollUntilArrived(firstCue);
    if (cdebug) *cdebug << (Loaded(firstCue) ? "Sound is loaded\n" : "Sound is not loaded\n");
}

// The three true-colour depths share one picture; every other mode gets the palette picture.
ResourceId CAutorunWindow::BackgroundFor(std::int32_t pixelMode) {
    switch (pixelMode) {
    case PixelMode::k32Bit:
    case PixelMode::k24Bit:
    case PixelMode::k16Bit:
        return kBackgroundTrueColour;
    default:
        return kBackgroundPalette;
    }
}

void CAutorunWindow::LoadBackground() {
    const std::int32_t mode = g_pGraphicsDevice ? g_pGraphicsDevice->GetPixelMode() : 0;
    background = BackgroundFor(mode);
    if (g_pVezRes) backgroundPicture = g_pVezRes->Get(background, ResourceType::kBitmap, 1);
    PollUntilArrived(backgroundPicture);
    // A null picture makes DrawMovieFrame skip the background. The id in background is kept, since
    // the destructor releases by it.
    if (!Loaded(backgroundPicture)) backgroundPicture = nullptr;
}

// Needs the window to be open already, because the film child and the buttons are created with its
// handle.
void CAutorunWindow::Setup() {
    filmIndex = 0;
    installRequested = 0;
    if (g_pVezRes) {
        g_pVezRes->GetRange(kFirstButtonPicture, ResourceType::kBitmap, kButtonPictureCount, 1);
        buttonsRequested = 1;
    }
    state = AutorunState::kIdle;
    idleReset = kIdlePeriod;
    // The first wait has a length of its own; later ones start from idleReset.
    idleCountdown = kFirstIdlePeriod;
    movieChild->SetMovieType(MovieType::kFilm);
    movieChild->InitSurfaceWindow(kMovieRect, Handle(), "Movie Child", 0);

    // The order is relied on elsewhere: kPlayButton, kInstallButton and kDirectXButton are used as
    // indices into this array.
    buttons[0] = new CPlayButton(Handle());
    buttons[1] = new CInstallButton(Handle());
    buttons[2] = new CDirectXButton(Handle());
    buttons[3] = new CQuitButton(Handle());

    animationFrame.command.x = 0;
    animationFrame.command.y = 0;
    animationFrame.list = kAnimationList;

    // The switch has to be read before InitRegistry, which passes nochange on to the registry
    // set-up.
    std::int32_t keep = 0;
    if (COptionStore* options = AutorunOptions()) options->GetSwitch("nochange", keep);
    if (keep) {
        nochange = 1;
        if (cdebug) *cdebug << "Registry will stay intact.\n";
    }
    InitRegistry();
    TestDirectX();
    // Taken last, so that the time spent in Setup is not counted as idle time by the first Step.
    lastTick = plat::GetTickCount();
}

// ---- the loader's priority and the animation ------------------------------------------------

void CAutorunWindow::RaiseLoaderPriority() {
    // IsAnimationReady calls this on every turn while the list loads. Without the guard, the
    // second call would save the raised priority as the one to restore.
    if (loaderRaised || g_pVezRes == nullptr) return;
    savedLoaderPriority = g_pVezRes->GetThreadPriority();
    g_pVezRes->SetThreadPriority(kLoaderHighest);
    loaderRaised = 1;
    if (cdebug) *cdebug << "Vez is now on a fast thread.\n";
}

void CAutorunWindow::RestoreLoaderPriority() {
    if (!loaderRaised) return;
    if (g_pVezRes) g_pVezRes->SetThreadPriority(savedLoaderPriority);
    loaderRaised = 0;
    if (cdebug) *cdebug << "Vez is now on it's normal thread.\n";
}

std::int32_t CAutorunWindow::IsAnimationReady() {
    // While the list is loading, frameCount keeps its earlier value and the caller is expected to
    // ask again on a later turn.
    if (g_pVezRes && g_pVezRes->AnyLoadingRange(kAnimationList, 1)) {
        RaiseLoaderPriority();
        return 0;
    }
    // A list that is missing, or has no frames, makes an animation that is over at once.
    frameCount = 0;
    if (g_pVezRes) {
        if (CMEM* handle = g_pVezRes->Find(kAnimationList)) {
            auto* list = static_cast<CFrameListResource*>(ResourceOf(handle));
            // The count is taken only from a built list; otherwise it stays 0, which gives an
            // animation of no length and nothing to draw.
            if (list && list->IsBuilt()) frameCount = list->FrameCount();
        }
    }
    RestoreLoaderPriority();
    return 1;
}

void CAutorunWindow::ReloadAnimation() {
    if (CResource* list = animationList ? ResourceOf(animationList) : nullptr) list->Load();
    // Called for its side effect: it takes over the frame count if the list is there, or raises
    // the loader if it is still loading.
    IsAnimationReady();
}

void CAutorunWindow::StartAnimation(std::int32_t direction) {
    animationClock.frameCount = frameCount;
    animationClock.direction = direction;
    // The length is in milliseconds. Multiplying first keeps the precision: 25 frames at 15 per
    // second would give 25000 / 15 = 1666, not 25 times 66 = 1650.
    animationClock.Start(frameCount * 1000 / kAnimationFramesPerSecond);
}

bool CAutorunWindow::AnimationFinished() {
    return animationClock.Finished() != 0;
}

// ---- cues and films -------------------------------------------------------------------------

bool CAutorunWindow::StartCue() {
    if (g_pEffectPlayer == nullptr) return false;
    if (g_pEffectPlayer->Play(&cueRequest) >= 0) return true;
    // A refused cue is not left in the device's queue, where it would count as playing for
    // ever: it waits here for its sample, or is dropped.
    SoundStop(cueRequest.sample);
    return false;
}

void CAutorunWindow::PlayCue(ResourceId id, std::int32_t clearSpeech) {
    // Ends the greeting's sequence, so that StepGreeting does not follow this cue with the next
    // spoken one. An id of 0 does only this.
    if (clearSpeech) speechActive = 0;
    if (id == 0) return;
    // Cues replace one another: whatever sounds is stopped, and a cue still waiting for its sample
    // is forgotten.
    if (SoundAnyVoiceActive()) SoundReset();
    waitingCue = 0;
    cueRequest.sample = id;
    if (StartCue()) return;
    // The cues are only attached with the window, and the resource manager may have let a
    // loaded one go since: the device refuses a cue until its sample has been read in.
    if (const char* why = WhyCueCannotPlay(id)) {
        ReportCueNotPlayed(id, why);
        return;
    }
    // From here on RetryWaitingCue, reached through Step and CueGoesOn, tries to start the cue
    // until it plays or is given up.
    waitingCue = id;
    waitingSince = plat::timeGetTime();
}

void CAutorunWindow::RetryWaitingCue() {
    if (waitingCue == 0) return;
    cueRequest.sample = waitingCue;
    if (StartCue()) {
        waitingCue = 0;
        return;
    }
    const char* why = WhyCueCannotPlay(waitingCue);
    // The unsigned difference stays right when the millisecond counter wraps: from 0xFFFFFF00 to
    // 0x100 it is 0x200, or 512 ms.
    if (why == nullptr && plat::timeGetTime() - waitingSince >= kCueReadWait)
        why = "its sample was not read in time";
    if (why == nullptr) return;
    ReportCueNotPlayed(waitingCue, why);
    waitingCue = 0;
}

bool CAutorunWindow::CueGoesOn(ResourceId id) {
    RetryWaitingCue();
    // A cue waiting for its sample counts as going on, so that a loop waiting for its end does not
    // leave before it has begun. Since waitingCue is 0 when none waits, id 0 must not match it.
    return SoundIsPlaying(id) != 0 || (id != 0 && waitingCue == id);
}

void CAutorunWindow::StopFilm() {
    if (!movieChild->IsPlaying()) return;
    movieChild->StopMovie();
    redraw = 1;
    // With a negative countdown the next idle step opens the area as soon as the animation is
    // ready, without a new idle period.
    idleCountdown = -1;
}

ResourceId CAutorunWindow::NextFilm() {
    const ResourceId film = kFilmList[filmIndex];
    // The index wraps at the count: with one film it goes from 0 to 1 and back to 0, so the same
    // film is given each time.
    if (++filmIndex >= kFilmCount) filmIndex = 0;
    return film;
}

void CAutorunWindow::DisableButtons() {
    for (CAutorunButton* button : buttons)
        if (button) button->Disable();
}

void CAutorunWindow::EnableButtonsAfterInstaller() {
    for (int i = 0; i < 4; ++i) {
        if (buttons[i] == nullptr) continue;
        // After a completed installation the Install button stays disabled for the rest of this
        // run.
        if (i == kInstallButton && g_installationCompleted) continue;
        buttons[i]->Enable();
    }
}

// ---- the install request --------------------------------------------------------------------

void CAutorunWindow::RequestInstall() {
    char type[CRegistry::kPathSize] = {};
    // Only a type that is present and not NONE means an earlier installation. Its check comes
    // first, and then the run-from-CD values are set up again.
    if (g_pRegistry && g_pRegistry->QuerySubValue(nullptr, "InstallType", type, sizeof type - 1) &&
        strcasecmp(type, "NONE") != 0) {
        CheckInstalledVersion();
        InitRegistry();
    }
    installRequested = 1;
    // The Quit button is left enabled, so the user can still leave during the request.
    for (int i : {kPlayButton, kInstallButton, kDirectXButton})
        if (buttons[i]) buttons[i]->Disable();
    // The state is parked while the DirectX question is open, and Step leaves the central area
    // alone. If no question is needed, ResumeAfterRequest takes the saved state up again at once.
    savedState = state;
    state = AutorunState::kInstallWaits;
    if (g_directXUpToDate) ResumeAfterRequest();
}

void CAutorunWindow::ResumeAfterRequest() {
    state = savedState;
    // Each state takes its shortest way to an open area: a film leaves it open already, idle must
    // play the opening, and a closing animation is turned round. An opening simply runs on, and
    // Step enters the installer at its end because installRequested is set.
    switch (state) {
    case AutorunState::kFilm:
        StopFilm();
        state = AutorunState::kInstaller;
        break;
    case AutorunState::kIdle:
        ReloadAnimation();
        StartAnimation(1);
        areaRestored = 0;
        state = AutorunState::kOpening;
        break;
    case AutorunState::kClosing:
        animationClock.SetDirection(1);
        state = AutorunState::kOpening;
        break;
    default:
        break;
    }
    PlayCue(kCueInstall, 1);
}

// Also called with no installer, when creating one failed. Clearing installRequested is what lets
// Step leave the installer state and close the area.
void CAutorunWindow::CloseInstaller() {
    if (installer) {
        installer->Shutdown();
        delete installer;
        installer = nullptr;
    }
    installRequested = 0;
    idleCountdown = idleReset;
}

// The DirectX question while an install request waits for it: opened once, answered once.
void CAutorunWindow::AskAboutDirectX() {
    // Runs on every Step while the request waits: the first call opens the dialog, and later ones
    // return until Yes or No has been chosen.
    if (dialog == nullptr) {
        StopFilm();
        animationClock.Pause();
        dialog = new CModelessDialog(plat::GetModuleHandleA(nullptr), kDirectXDialog, 1);
        if (dialog->window) plat::ShowWindow(dialog->window, plat::SW_SHOW);
        return;
    }
    if (!dialog->yes && !dialog->no) return;
    const bool runSetup = dialog->yes != 0;
    // Set for either answer, since it is the flag that keeps StepInstallRequest from asking. The
    // answer itself was copied above because the dialog is deleted next.
    g_directXUpToDate = 1;
    dialog->End();
    delete dialog;
    dialog = nullptr;
    if (hwnd) plat::SetFocus(hwnd);
    POLL();
    if (runSetup && buttons[kDirectXButton]) RunDirectXSetup(*buttons[kDirectXButton]);
    animationClock.Resume();
    ResumeAfterRequest();
}

// ---- one frame ------------------------------------------------------------------------------

void CAutorunWindow::StepGreeting() {
    if (!speechActive) return;
    // The index counts from 1: the cue that plays is the entry before it.
    while (speechActive && !CueGoesOn(kSpeechCues[speechIndex - 1])) {
        // The trace: index 1 waits for the first cue, then plays entry 1 and moves to 2; when that
        // cue is over, entry 2 is the closing 0 and the greeting ends.
        const ResourceId next = kSpeechCues[speechIndex];
        ++speechIndex;
        if (next == 0) {
            speechActive = 0;
            break;
        }
        if (cdebug) *cdebug << "Playing speech\n";
        PlayCue(next, 0);
    }
    // The idle time counts from the greeting's end.
    lastTick = plat::GetTickCount();
}

void CAutorunWindow::StepInstallRequest() {
    if (!installRequested) return;
    speechActive = 0;
    if (!g_directXUpToDate) {
        AskAboutDirectX();
        return;
    }
    // The installer is not created before the opening animation has finished and Step has entered
    // this state.
    if (state != AutorunState::kInstaller) return;
    if (installer == nullptr) {
        // Static, so that the reference handed to the installer stays valid after this call.
        static COptionStore noOptions;
        COptionStore* options = AutorunOptions();
        installer = CreateInstaller(options ? *options : noOptions, Handle());
        // An installer that cannot open ends the request as a finished one would.
        if (installer == nullptr) CloseInstaller();
    } else if (installer->Step() != 0) {
        CloseInstaller();
    }
}

void CAutorunWindow::Step() {
    // Cues and the install request come before the state switch, so a request resumed in this call
    // is already acted on below.
    RetryWaitingCue();
    StepGreeting();
    StepInstallRequest();

    const std::uint32_t now = plat::GetTickCount();
    const auto elapsed = static_cast<std::int32_t>(now - lastTick);
    lastTick = now;

    switch (state) {
    case AutorunState::kIdle:
        if (speechActive) break;
        idleCountdown -= elapsed;
        // The animation is asked for only once the countdown has run out; until it is loaded, the
        // else branch sleeps and the next step tries again.
        if (idleCountdown < 0 && IsAnimationReady()) {
            StartAnimation(1);
            areaRestored = 0;
            state = AutorunState::kOpening;
        } else {
            plat::Sleep(kIdleSleep);
        }
        break;
    case AutorunState::kOpening:
        if (!AnimationFinished()) break;
        if (installRequested) {
            state = AutorunState::kInstaller;
        } else {
            // Any cue, playing or waiting, is dropped so that it does not sound over the film.
            SoundReset();
            waitingCue = 0;
            movieChild->PlayMovie(NextFilm());
            movieChild->SetPlacement(kMovieRect);
            state = AutorunState::kFilm;
            idleCountdown = idleReset;
        }
        // With the area open, a full redraw must include the animation's frame on top of the
        // background; the closing steps clear this flag again.
        animationShown = 1;
        redraw = 1;
        break;
    case AutorunState::kFilm:
        if (movieChild->IsPlaying()) break;
        // The empty rectangle takes the film child off the area before the closing animation is
        // drawn there.
        movieChild->SetPlacement(CRect());
        state = AutorunState::kClosing;
        StartAnimation(-1);
        animationShown = 0;
        redraw = 1;
        break;
    case AutorunState::kClosing:
        if (!AnimationFinished()) break;
        state = AutorunState::kIdle;
        animationShown = 0;
        redraw = 1;
        break;
    case AutorunState::kInstaller:
        // Stays here until CloseInstaller has cleared the request and the frame list is available
        // for the closing animation.
        if (installRequested || !IsAnimationReady()) break;
        ReloadAnimation();
        EnableButtonsAfterInstaller();
        state = AutorunState::kClosing;
        StartAnimation(-1);
        animationShown = 0;
        redraw = 1;
        break;
    case AutorunState::kInstallWaits:
        break;
    }
}

std::uint32_t CAutorunWindow::MsToNextChange() {
    if (speechActive || dialog != nullptr) return kPollWaitLookAgainMs;
    switch (state) {
    case AutorunState::kOpening:
    case AutorunState::kClosing:
        // Zero for a finished animation lets the main loop go straight on to the Step that changes
        // the state.
        return AnimationFinished() ? 0 : animationClock.MsToNextFrame();
    case AutorunState::kFilm:
        return movieChild->IsPlaying() ? movieChild->MsToNextFilmFrame() : 0;
    default:
        // An idle window needs no wait from the caller, because Step sleeps by itself in that
        // state.
        return 0;
    }
}

// ---- drawing --------------------------------------------------------------------------------

void CAutorunWindow::DrawAnimationFrame() {
    animationFrame.frame = static_cast<std::int32_t>(animationClock.CurrentFrame());
    if (frameCount != 0) DrawListFrame(animationFrame);
}

void CAutorunWindow::Draw() {
    if (IsOpen()) Flush(nullptr);
}

void CAutorunWindow::DrawMovieFrame(const CRect&) {
    CRawSurface* s = Surface();
    if (!IsOpen() || s == nullptr) return;
    s->LockPixels(0);
    s->dirty.Reset();
    if (redraw) {
        if (backgroundPicture && g_pBitmapImage) {
            BitmapCommand command;
            command.bitmap = background;
            g_pBitmapImage->DrawBitmapResource(command);
        }
        if (cerr) *cerr << "Drawing background\n";
        if (animationShown) DrawAnimationFrame();
        s->UpdateRect(restoreRect);
    }
    const bool finished = AnimationFinished();
    // Besides full redraws, the area is copied once after an animation ends. Starting the opening
    // clears areaRestored, which arms this copy again.
    if (redraw || (finished && !areaRestored)) {
        RectLinesRecord all;
        all.sourceX = restoreRect.x;
        all.sourceY = restoreRect.y;
        all.width = restoreRect.width;
        all.height = restoreRect.height;
        all.targetX = restoreRect.x;
        all.targetY = restoreRect.y;
        CopyRectLines(all);
        areaRestored = 1;
    }
    if (!finished) DrawAnimationFrame();
    s->UnlockPixels(0);
    redraw = 0;
    // The buttons come last, after the pixels are unlocked, so that their hover and pressed faces
    // lie over the freshly drawn background.
    for (CAutorunButton* button : buttons)
        if (button) button->Draw();
}

// ---- window operations ----------------------------------------------------------------------

void CAutorunWindow::OnCreated() {
    // The rectangle is kept in unzoomed units: a width of 1280 at zoom 2 gives 640. A zoom of 0 or
    // less counts as 1, which also avoids dividing by zero.
    const std::int32_t z = zoom > 0 ? zoom : 1;
    restoreRect =
        CRect(static_cast<std::int16_t>(width / z), static_cast<std::int16_t>(height / z), 0, 0);
    UseBackBuffer(1);
}

void CAutorunWindow::OnClose() {
    while (!setupFinished && SubSystemManager().LastPollResult() == 0) {
        POLL();
        WaitForPollWork(kPollWaitLookAgainMs);
    }
}

std::uint32_t CAutorunWindow::GetFlags() {
    plat::RECT desktop{};
    plat::GetWindowRect(plat::GetDesktopWindow(), &desktop);
    // A desktop no wider than the window gets the popup style, leaving the whole width to the
    // picture; a wider one gets a caption.
    return desktop.right - desktop.left > kWindowWidth ? kFlagsCaption : kFlagsPopup;
}

int CAutorunWindow::GetMenu(std::uint32_t&, CMenuCommand**&) {
    return 0;
}

plat::LRESULT CAutorunWindow::HandleMessage(plat::UINT message, plat::WPARAM wParam,
                                            plat::LPARAM lParam) {
    if (message == kShutdownMessage) {
        // Only noted here: AutorunMain turns it into a quit request on its next turn and shuts
        // down in its usual order.
        shutdownRequested = 1;
        if (cdebug) *cdebug << "Shutdown Requested.\n";
        return 0;
    }
    return CDisplayWindow::HandleMessage(message, wParam, lParam);
}
