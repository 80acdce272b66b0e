// The DirectX button's set-up: the window stops its film and plays the DirectX cue, then the
// set-up of DSETUP.DLL runs.
#include "autorun/autorun_window.h"
#include "autorun/directx_check.h"

bool RunDirectXSetupFromCd(CAutorunWindow* window) {
    auto starting = [](void* context) {
        auto* owner = static_cast<CAutorunWindow*>(context);
        owner->StopFilm();
        owner->PlayCue(autorun::kCueDirectX, 1);
    };
    if (!RunDirectXSetupLibrary(window ? +starting : nullptr, window)) return false;
    if (window) window->idleCountdown = window->idleReset;
    return true;
}
