// The main loop's pass, its frame timer and statistics, and films in the game window.
#include "shell/main_loop.h"

#include <cmath>

#include "core/poll_wait.h"
#include "core/subsystem.h"
#include "crew/talk_menu.h"
#include "graphics/graphics_device.h"
#include "graphics/pointer.h"
#include "plat/host.h"
#include "plat/kernel.h"
#include "port/numbered_data.h"
#include "shell/game_window.h"
#include "shell/processor.h"
#include "shell/shell_settings.h"
#include "world/world_setup.h"
#include "world/world_state.h"

FrameTimer g_FrameTimer;
FrameStatistics g_FrameStatistics;
std::int32_t g_NoSync = 0;
std::int32_t g_QuitRequested = 0;
std::int32_t g_QueuedFilm = 0;
std::int32_t g_QueuedFilmMode = 0;
const ResourceId* g_FilmList = ResourceIdList;

namespace {

constexpr std::uint32_t kDrawWindowMilliseconds = 5000;
constexpr std::uint32_t kStatisticsFrames = 100;

// The draw-time window of a driver type, or -1 for a type that has none.
int DrawWindowOf(std::int32_t type) {
    switch (type) {
    case DriverType::kCds:
        return kDrawTimeWindowed;
    case DriverType::kModeX:
        return kDrawTimeModeX;
    case DriverType::kDirectDrawFull640:
        return kDrawTimeDirectDraw;
    case DriverType::kDirect3DFull640:
        return kDrawTimeDirect3D;
    default:
        return -1;
    }
}

bool PointerMayHide() {
    if (g_GameMenuUp) return false;
    if (g_WorldState == WS_TALK || g_WorldState == WS_INVENTORY || g_WorldState == WS_POINTER)
        return false;
    return g_ProcessorSwitch.Current() != PROC_FRONTEND;
}

// Waits until the time the lag account says was gained, polling all the while. Between two
// POLLs the processor is given up until that time, or until input or a finished file request
// gives the next POLL something to do. A POLL may reset the frame timer (a menu command, a
// display switch), which clears the time gained: the wait after it is then none, where the
// time gained less the time passed before the reset came out negative and, as an unsigned
// wait, would have lasted until the next input.
void KeepPace() {
    if (g_FrameTimer.lag > kLagResetMilliseconds) ResetFrameTimer();
    for (;;) {
        const auto elapsed = static_cast<double>(plat::GetTickCount() - g_FrameTimer.lastPassEnd);
        if (!(elapsed < -g_FrameTimer.lag)) break;
        POLL();
        // The elapsed time is whole milliseconds: the wait ends at the first one that is not
        // short of the time gained.
        const double left = -g_FrameTimer.lag - elapsed;
        if (!(left > 0)) break;
        WaitForPollWork(static_cast<std::uint32_t>(std::ceil(left)));
    }
}

void SwitchProcessor(CGameWindow& window) {
    window.switching = 1;
    SetPointerVisible(0);
    window.fade = 1;
    window.SetPalette(kGamePalette);
    if (window.IsOpen()) window.Flush(nullptr);
    ProcessorId next = PROC_NONE;
    g_ProcessorSwitch.WithProcessor([&](CProcessor& p) { next = p.next; });
    g_ProcessorSwitch.Switch(next);
    window.FadeOut();
    window.switching = 0;
    SetPointerVisible(1);
    window.SetPalette(kGamePalette);
    window.fade = 0;
    window.FadeIn();
    RefreshGameMenus();
}

void Update() {
    std::int32_t result = 1;
    g_ProcessorSwitch.WithProcessor([&](CProcessor& p) { result = p.Process(); });
    g_FrameTimer.switchPending = result == 0 ? 1 : 0;
}

void TrackPointerIdle(std::uint32_t now) {
    FrameStatistics& s = g_FrameStatistics;
    if (s.pointerMoved) {
        s.pointerMoved = 0;
        s.pointerIdleStart = now;
    } else if (now - s.pointerIdleStart >= kPointerIdleMilliseconds && PointerMayHide()) {
        SetPointerVisible(0);
    }
}

void DrawFrame(CGameWindow& window) {
    FrameStatistics& s = g_FrameStatistics;
    g_FrameTimer.drawNext = 0;
    std::uint32_t now = plat::GetTickCount();
    ++s.frameCounter;
    if (now != s.start) s.framesPerSecond = s.frameCounter * 1000 / (now - s.start);
    if (!s.firstFrameDrawn) {
        s.firstFrameDrawn = 1;
        s.pointerIdleStart = now;
        s.windowStart = now;
    }
    TrackPointerIdle(now);

    const int slot = DrawWindowOf(g_pGraphicsDevice ? g_pGraphicsDevice->type : 0);
    if (now - s.windowStart >= kDrawWindowMilliseconds) {
        if (slot >= 0) s.drawTotal[slot] = 0;
        s.sampleCount = 1;
        s.windowStart = now;
    }
    const std::uint32_t t = plat::GetTickCount();
    window.Flush(nullptr);
    plat::CountFrameDrawn();
    now = plat::GetTickCount();
    if (slot >= 0) {
        s.drawTotal[slot] += now - t;
        s.drawAverage[slot] = s.drawTotal[slot] / s.sampleCount;
    }
    ++s.sampleCount;

    if (s.frameCounter > kStatisticsFrames) {
        s.frameCounter = 0;
        s.start = now;
    }
}

} // namespace

void SetPointerVisible(std::int32_t visible) {
    if (g_pPointer) g_pPointer->imageVisible = visible;
}

void ResetFrameTimer() {
    g_FrameTimer.lag = 0.0;
    g_FrameTimer.passStart = plat::GetTickCount();
    g_FrameTimer.lastPassEnd = g_FrameTimer.passStart;
    g_FrameTimer.passTime = 0;
    g_FrameTimer.drawNext = 1;
}

std::int32_t RunMainLoopPass() {
    g_FrameTimer.passStart = plat::GetTickCount();
    CGameWindow* const window = GameWindow();
    if ((window && window->ShouldStop()) || SubSystemManager().LastPollResult() != 0) return 1;
    POLL();
    if (!g_NoSync) KeepPace();

    if (g_FrameTimer.switchPending && window) SwitchProcessor(*window);
    Update();

    if (window && window->IsOpen() &&
        (g_FrameTimer.lag < kFrameMilliseconds || g_NoSync || g_FrameTimer.drawNext))
        DrawFrame(*window);

    const std::uint32_t now = plat::GetTickCount();
    g_FrameTimer.lastPassEnd = now;
    g_FrameTimer.passTime = now - g_FrameTimer.passStart;
    g_FrameTimer.lag = g_FrameTimer.lag + g_FrameTimer.passTime - kFrameMilliseconds;

    if (g_QueuedFilm != 0) {
        PlayFilm(g_QueuedFilm, 1, 0, g_QueuedFilmMode);
        g_QueuedFilm = 0;
    }
    return 0;
}

// A film number outside the list, or one whose entry names no resource, plays nothing.
void PlayFilmInWindow(std::int32_t film, std::int32_t, std::int32_t, std::int32_t) {
    CGameWindow* const window = GameWindow();
    if (!g_FilmsEnabled || window == nullptr) return;
    if (film < 0 || film >= kFilmCount || g_FilmList[film] == 0) return;
    SetPointerVisible(0);
    window->SetMovieType(MovieType::kFilm);
    const bool direct3D = UsesDirect3D() != 0;
    if (direct3D) {
        g_pGraphicsDevice->Set2DMode(1);
        window->SetZoomLayout(2);
    }
    window->PlayMovie(g_FilmList[film]);
    while (window->IsPlaying() && SubSystemManager().LastPollResult() == 0) {
        POLL();
        if (!window->IsOpen()) break;
        window->Flush(nullptr);
        // Until the film's next frame is due, only input can change anything.
        WaitForPollWork(window->MsToNextFilmFrame());
    }
    if (direct3D) g_pGraphicsDevice->Set2DMode(0);
    window->SetMovieType(MovieType::kNone);
    SetPointerVisible(1);
    ResetFrameTimer();
}

void PumpGameMessages() {
    POLL();
}
