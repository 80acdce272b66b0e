// The sound devices for tests: wave devices of the test's choice, DSOUND.DLL offered at a given
// version, calls that fail when the test says so, what the devices hold, and the devices moved
// step by step on the platform clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plat/dsound.h"
#include "plat/mmsystem.h"

namespace plat::testing {

struct WaveDeviceSpec {
    std::string name = "Test Wave Device";
    DWORD formats = 0xFFF; // WAVE_FORMAT_ bits
    DWORD support = WAVECAPS_VOLUME | WAVECAPS_LRVOLUME;
    DWORD volume = 0xFFFFFFFF;
};

struct SoundBufferInfo {
    int id = 0;
    int dataId = 0; // the buffer whose data it plays: its own id, or its original's
    bool primary = false;
    DWORD flags = 0;
    WAVEFORMATEX format;
    DWORD bytes = 0;
    bool playing = false;
    bool looping = false;
    DWORD position = 0;
    LONG volume = 0;
    LONG pan = 0;
    std::vector<std::uint8_t> data;
};

struct DirectSoundInfo {
    int devices = 0;       // device objects alive
    HWND window = nullptr; // the last device's cooperative window and level
    DWORD level = 0;
    std::vector<SoundBufferInfo> buffers; // every buffer alive, the primary among them
    // The primary buffer, or none.
    std::optional<SoundBufferInfo> Primary() const;
    // The secondary buffers.
    std::vector<SoundBufferInfo> Secondary() const;
};

struct WaveOutInfo {
    HWAVEOUT handle = nullptr;
    UINT device = 0;
    WAVEFORMATEX format;
    std::vector<WAVEHDR*> queued;
    DWORD position = 0; // bytes into the first queued buffer
};

// While an object lives the sound devices move only when the test steps them, there is one
// wave device with every format and volume control (unless the test sets others), DSOUND.DLL
// is not there (unless the test offers it), and no call fails (unless the test says so). When
// it goes, open wave handles and timers are forgotten and the defaults come back.
class SoundDevices {
public:
    SoundDevices();
    ~SoundDevices();
    SoundDevices(const SoundDevices&) = delete;
    SoundDevices& operator=(const SoundDevices&) = delete;

    // Moves every device to the platform clock's time (a virtual clock's, in a test), event
    // by event, running each callback that falls due on its thread and waiting for it.
    void Step();

    void SetWaveDevices(const std::vector<WaveDeviceSpec>& devices);
    DWORD WaveDeviceVolume(UINT device) const;
    // DSOUND.DLL with DirectSoundCreate, its file version in the system folder.
    void OfferDirectSound(WORD major, WORD minor, DWORD versionLS = 0);
    void WithdrawDirectSound();
    // The formats the primary buffer accepts (channels, rate and bits compared).
    void SetPrimaryFormats(const std::vector<WAVEFORMATEX>& formats);
    // The n-th call from now (1: the next) of the named function fails with the error: the
    // DirectSound calls by their method names ("CreateSoundBuffer", "Lock" ...) or
    // "DirectSoundCreate", the wave calls by theirs ("waveOutOpen" ...), "timeSetEvent".
    void Fail(const std::string& call, unsigned nth, std::int32_t error);

    // The mix a host takes (16-bit stereo at 22050 Hz): on from now, and the frames mixed so
    // far (silence where nothing was mixed).
    void StartOutput();
    std::vector<std::int16_t> TakeOutput(std::size_t frames);
    // The most frames mixed in one piece since the output started.
    std::size_t LargestMix() const;

    DirectSoundInfo DirectSound() const;
    std::vector<WaveOutInfo> WaveOuts() const;
    struct TimerInfo {
        UINT delay = 0;
        UINT resolution = 0;
        bool periodic = false;
    };
    // The timers running.
    std::vector<TimerInfo> Timers() const;
    // The threads that the timer and the wave callbacks run on.
    DWORD TimerThreadId() const;
    DWORD WaveThreadId() const;
};

} // namespace plat::testing
