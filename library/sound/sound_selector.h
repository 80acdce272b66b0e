// The front door of the sound library: CSoundSelector makes, owns and replaces the one current
// sound driver by device number; CEffectPlayer starts sound effects; the forwarders call the
// current driver without holding it; the "Sound" subsystem (init 170, poll 170) makes both
// objects, services the driver at every POLL and takes them away at QUIT.
#pragma once

#include <cstdint>

#include "core/resource_id.h"
#include "sound/sound_driver.h"

class CWindow;

// Device numbers: none, the waveOut driver (1 and 2), the DirectSound driver.
namespace SoundDevice {
constexpr std::int32_t kNone = 0;
constexpr std::int32_t kWaveOut = 1;
constexpr std::int32_t kWaveOutToo = 2;
constexpr std::int32_t kDirectSound = 3;
} // namespace SoundDevice

class CSoundSelector {
public:
    // Deleting the selector leaves a current driver alone.
    virtual ~CSoundSelector() = default;
    // The current driver's Service; nothing without a driver.
    virtual void Service();
    // The current driver's SetWindow (the window that owns the display changed); 1 without a
    // driver.
    virtual std::int32_t SetWindow(CWindow* window);

    // Makes the driver of a device number current in place of the current one (1), or leaves
    // none (0, after an invalid number or a driver that could not open its device). The
    // window is the one DirectSound binds to; the options are SoundOption flags.
    std::int32_t CreateDriver(std::int32_t device, CWindow* window, std::uint32_t options);
    // 1 at once for the current device number; otherwise the driver of that number, made with
    // no window and no options (the DirectSound driver cannot be made so and fails).
    std::int32_t SelectDevice(std::int32_t device, CWindow* window, std::uint32_t options);
    std::int32_t Device() const { return m_device; }

private:
    void DeleteDriver();

    std::int32_t m_device = SoundDevice::kNone;
};

class CEffectPlayer {
public:
    virtual ~CEffectPlayer() = default;
    // The current driver's PlayEffect: a channel from 1, or -1 when refused or without a driver.
    virtual std::int32_t Play(const SoundRequest* request);
};

// The selector and the effect player; null outside the "Sound" subsystem's life.
extern CSoundSelector* g_pSoundSelector;
extern CEffectPlayer* g_pEffectPlayer;

// The current driver's operations, with their results when there is no driver.
void SoundReset();                           // nothing
std::int32_t SoundStop(ResourceId key);      // 0
std::int32_t SoundIsPlaying(ResourceId key); // 0
// Drops the first request queued for the key, leaving its playing voices alone: 1 when one was.
std::int32_t SoundRemoveQueued(ResourceId key); // 0
std::int32_t SoundAnyVoiceActive();          // 0
std::int32_t SoundVoiceCount();              // 0
const char* SoundGetDeviceName();            // null
