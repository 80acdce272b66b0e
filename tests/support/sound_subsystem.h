// The program's "Sound" subsystem started for one test and stopped after it, its driver first.
#pragma once

#include "sound/sound_selector.h"
#include "support/program_subsystem.h"

namespace kalv::test {

class SoundSubsystem : public ProgramSubsystem {
public:
    SoundSubsystem() : ProgramSubsystem("Sound", false) {}
    ~SoundSubsystem() { Stop(); }
    SoundSubsystem(const SoundSubsystem&) = delete;
    SoundSubsystem& operator=(const SoundSubsystem&) = delete;

    // The driver goes (before the window it may be bound to), then the subsystem stops; once.
    void Stop() {
        if (g_pSoundSelector) g_pSoundSelector->SelectDevice(SoundDevice::kNone, nullptr, 0);
        ProgramSubsystem::Stop();
    }
};

} // namespace kalv::test
