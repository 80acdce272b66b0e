// The sound selector, the effect player, the forwarders to the current driver and the "Sound"
// subsystem.
#include "sound/sound_selector.h"

#include "core/memory_broker.h"
#include "core/output_stream.h"
#include "core/sound_window.h"
#include "core/subsystem.h"
#include "sound/directsound_driver.h"
#include "sound/waveout_driver.h"

CSoundSelector* g_pSoundSelector = nullptr;
CEffectPlayer* g_pEffectPlayer = nullptr;

// ---- the selector --------------------------------------------------------------------------

void CSoundSelector::Service() {
    if (CSoundDriverRef driver{}) driver->Service();
}

std::int32_t CSoundSelector::SetWindow(CWindow* window) {
    CSoundDriverRef driver;
    return driver ? driver->SetWindow(window) : 1;
}

void CSoundSelector::DeleteDriver() {
    CMEM* handle = g_hSoundDriver.load();
    if (handle == nullptr) return;
    // The driver's block may have moved since it was made: its address is read under a lock
    // count, which its deletion gives back with the block.
    CSoundDriver* driver = SoundDriverAt(handle->Lock());
    delete driver;
    g_hSoundDriver = nullptr;
}

std::int32_t CSoundSelector::CreateDriver(std::int32_t device, CWindow* window,
                                          std::uint32_t options) {
    // A driver replaced is deleted, not left playing.
    DeleteDriver();
    CSoundDriver* driver = nullptr;
    std::int32_t result = 1;
    if (device < SoundDevice::kNone || device > SoundDevice::kDirectSound) {
        if (cerr) *cerr << "Invalid Sound device driver specified : " << device << "\n";
        result = 0;
    } else if (device == SoundDevice::kDirectSound) {
        driver = new CDirectSoundDriver(window, options);
    } else if (device != SoundDevice::kNone) {
        driver = new CWaveOutDriver;
    }
    CMEM* handle = driver ? CMemBroker::HandleOf(driver) : nullptr;
    if (driver == nullptr) {
        g_hSoundDriver = nullptr;
        m_device = SoundDevice::kNone;
        return result;
    }
    if (!driver->IsReady() || handle == nullptr) {
        delete driver;
        m_device = SoundDevice::kNone;
        return 0;
    }
    driver->SizeFromResources();
    g_hSoundDriver = handle;
    // The block came locked from operator new; between calls the driver may move.
    handle->Unlock();
    m_device = device;
    return 1;
}

std::int32_t CSoundSelector::SelectDevice(std::int32_t device, CWindow*, std::uint32_t) {
    if (device == m_device) return 1;
    return CreateDriver(device, nullptr, 0);
}

// ---- effects and forwarders ----------------------------------------------------------------

std::int32_t CEffectPlayer::Play(const SoundRequest* request) {
    CSoundDriverRef driver;
    return driver ? driver->PlayEffect(request) : -1;
}

void SoundReset() {
    if (CSoundDriverRef driver{}) driver->Reset();
}

std::int32_t SoundStop(ResourceId key) {
    CSoundDriverRef driver;
    return driver ? driver->Stop(key) : 0;
}

std::int32_t SoundRemoveQueued(ResourceId key) {
    CSoundDriverRef driver;
    return driver ? driver->RemoveQueued(key) : 0;
}

std::int32_t SoundIsPlaying(ResourceId key) {
    CSoundDriverRef driver;
    return driver ? driver->IsPlaying(key) : 0;
}

std::int32_t SoundAnyVoiceActive() {
    CSoundDriverRef driver;
    return driver ? driver->AnyVoiceActive() : 0;
}

std::int32_t SoundVoiceCount() {
    CSoundDriverRef driver;
    return driver ? driver->VoiceCount() : 0;
}

const char* SoundGetDeviceName() {
    CSoundDriverRef driver;
    return driver ? driver->GetDeviceName() : nullptr;
}

// ---- the "Sound" subsystem -----------------------------------------------------------------

namespace {

class CSoundInit : public CSubSystemInit {
public:
    CSoundInit() : CSubSystemInit("Sound", 170, 170) {}

    int _Initialise(COutputStream&, COptionStore&) override {
        g_pEffectPlayer = new CEffectPlayer;
        g_pSoundSelector = new CSoundSelector;
        // From now on a display driver that takes the screen tells the selector its window.
        SetSoundWindowBinder(BindToWindow);
        return g_pSoundSelector != nullptr;
    }
    int _Quit(COutputStream&) override {
        DeleteObjects();
        return 1;
    }
    // Sound never ends a POLL.
    int _Poll() override {
        if (g_pSoundSelector) g_pSoundSelector->Service();
        return 0;
    }

private:
    // Set only while the selector exists.
    static void BindToWindow(CWindow& window) { g_pSoundSelector->SetWindow(&window); }

    static void DeleteObjects() {
        SetSoundWindowBinder(nullptr);
        delete g_pEffectPlayer;
        g_pEffectPlayer = nullptr;
        delete g_pSoundSelector;
        g_pSoundSelector = nullptr;
    }
};

CSoundInit g_SoundInit;

} // namespace
