// The hook through which the display drivers hand their window to the sound device.
#include "core/sound_window.h"

#include <atomic>

namespace {

std::atomic<SoundWindowBinder> g_binder{nullptr};

} // namespace

void SetSoundWindowBinder(SoundWindowBinder binder) {
    g_binder = binder;
}

void BindSoundWindow(CWindow& window) {
    if (SoundWindowBinder binder = g_binder.load()) binder(window);
}
