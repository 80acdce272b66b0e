// The engine behind the null sound devices: one lock over every device's state, the devices'
// own clock, the multimedia timers, the calls that tests make fail, the threads that the
// timer and wave callbacks run on, and the mix of what plays for a host that outputs sound.
//
// The devices move in time order: the engine goes from event to event (a timer due, a wave
// buffer played to its end, a buffer that stops at its end) and, at each, runs the callbacks
// that fall due on their threads and waits for them before it goes on. A pacing thread moves
// them to the platform clock; a test moves them itself (plat/testing/sound.h).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "plat/mmsystem.h"

namespace plat::detail {

constexpr DWORD kNoSoundEvent = 0xFFFFFFFF;

// The output that a host takes: 16-bit stereo at this rate.
constexpr DWORD kSoundOutputRate = 22050;
// The output kept for a host that is slow to take it; also the most that one piece of the mix
// covers, so that a long step (the devices idle for a while, then a sound) is mixed a piece at
// a time instead of into one buffer as long as the step.
constexpr DWORD kSoundOutputKeptMilliseconds = 250;

// What one step of the devices adds to the output: frames of left and right sums.
class SoundMix {
public:
    explicit SoundMix(std::size_t frames) : sums(frames * 2, 0) {}
    std::size_t Frames() const { return sums.size() / 2; }
    // Adds `consumed` source frames spread over the output frames; frameAt(k) gives the k-th
    // frame consumed as left and right values of 16-bit range.
    template <typename FrameAt>
    void Add(DWORD consumed, float leftGain, float rightGain, FrameAt&& frameAt) {
        const std::size_t n = Frames();
        if (consumed == 0 || n == 0) return;
        for (std::size_t j = 0; j < n; ++j) {
            const auto k = static_cast<DWORD>(std::uint64_t{j} * consumed / n);
            const auto [left, right] = frameAt(k);
            sums[2 * j] += static_cast<std::int32_t>(static_cast<float>(left) * leftGain);
            sums[2 * j + 1] += static_cast<std::int32_t>(static_cast<float>(right) * rightGain);
        }
    }
    std::vector<std::int32_t> sums;
};

// Reads frame k of PCM data (8-bit unsigned or 16-bit signed, mono or stereo) as two values
// of 16-bit range.
std::pair<std::int32_t, std::int32_t> ReadFrame(const std::uint8_t* data,
                                                const WAVEFORMATEX& format);

// A device the engine moves: a playing DirectSound buffer or an open wave output handle.
class PacedSource {
public:
    virtual ~PacedSource() = default;
    // Milliseconds until the source's next event from where it is, or kNoSoundEvent.
    virtual DWORD MsToNextEvent() const = 0;
    // Moves on by ms (never past the next event); adds to the mix when there is one.
    virtual void Advance(DWORD ms, SoundMix* mix) = 0;
};

// The frames that `ms` milliseconds play at `rate`, carrying the part of a frame in `phase`.
DWORD FramesIn(DWORD ms, DWORD rate, DWORD& phase);
// The milliseconds until `frames` more frames have played.
DWORD MsFor(DWORD frames, DWORD rate, DWORD phase);

struct SoundTimer {
    UINT delay = 0;
    UINT resolution = 0;
    LPTIMECALLBACK callback = nullptr;
    DWORD_PTR user = 0;
    bool periodic = false;
    DWORD due = 0;
};

struct SoundFault {
    unsigned countdown = 0;
    std::int32_t error = 0;
};

struct SoundEngine {
    std::recursive_mutex mutex; // every device's state, and everything below
    std::vector<PacedSource*> sources;
    std::map<UINT, SoundTimer> timers;
    UINT nextTimerId = 1;
    DWORD now = 0;         // the devices' clock
    bool clockSet = false; // now has been read from the platform clock
    bool manual = false;   // a test moves the devices
    std::map<std::string, std::vector<SoundFault>> faults;
    // Wave buffers played to their end, for the wave callback thread.
    std::vector<std::function<void()>> waveCompletions;
    // The host's output: mixing on, and the frames mixed and not yet taken.
    bool output = false;
    DWORD outputPhase = 0;
    std::deque<std::int16_t> mixed;
    // The most frames mixed in one piece since the output went on.
    std::size_t largestMix = 0;
};

SoundEngine& Engine();

// The devices' time (read from the platform clock the first time). Lock held.
DWORD SoundNow();
// Counts one call of that name; answers the error a test asked for when this call is the one
// to fail. Lock held.
std::optional<std::int32_t> TakeSoundFault(const char* call);
// Adds and takes away a source (lock held), starting the pacing thread on first use.
void AddSoundSource(PacedSource* source);
void RemoveSoundSource(PacedSource* source);
// Moves every device to `target` in time order, running due callbacks on their threads (the
// pacing thread's advance gives way to a test that moves the devices itself).
void AdvanceSoundTo(DWORD target, bool pacing = false);
// Serialises advances with a test taking the devices over.
std::mutex& SoundAdvanceMutex();
// The ids of the threads that timer and wave callbacks run on.
DWORD TimerThreadId();
DWORD WaveThreadId();
// Starts the pacing thread, which moves the devices to the platform clock unless a test moves
// them itself.
void StartSoundPacing();

// The wave devices: their capabilities and their volumes.
struct WaveDeviceState {
    std::string name;
    DWORD formats = 0;
    DWORD support = 0;
    DWORD volume = 0xFFFFFFFF;
};
std::vector<WaveDeviceState>& WaveDevices(); // lock held
void ResetWaveDevices();                     // one device with every format and volume
// Closes every wave handle and forgets every timer (a test's devices going away).
void ForgetWaveHandles();
void ForgetTimers();

// DSOUND.DLL offered with a file version in the system folder, or taken away.
void OfferDirectSound(DWORD versionMS, DWORD versionLS);
void WithdrawDirectSound();
// The formats the primary buffer accepts; empty: every PCM format of 8 or 16 bits, mono or
// stereo, at 11025, 22050 or 44100 Hz.
std::vector<WAVEFORMATEX>& AcceptedPrimaryFormats(); // lock held

// What tests read of the devices.
struct DsBufferSnapshot {
    int id = 0;
    int dataId = 0; // the id of the buffer whose data it plays (its own, or a duplicate's original)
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
struct DsDeviceSnapshot {
    HWND window = nullptr;
    DWORD level = 0;
    bool primary = false;
};
struct DirectSoundSnapshot {
    std::vector<DsDeviceSnapshot> devices;
    std::vector<DsBufferSnapshot> buffers;
};
DirectSoundSnapshot SnapshotDirectSound();
struct WaveOutSnapshot {
    HWAVEOUT handle = nullptr;
    UINT device = 0;
    WAVEFORMATEX format;
    std::vector<WAVEHDR*> queued;
    DWORD position = 0; // bytes into the first queued buffer
};
std::vector<WaveOutSnapshot> SnapshotWaveOuts();

// The file version table behind GetFileVersionInfoA (Windows paths, any case).
void SetFileVersion(const std::string& path, DWORD versionMS, DWORD versionLS);
void ClearFileVersion(const std::string& path);

// Whether the program has a sound device open or a timer running.
bool SoundDevicesInUse();
// The host's sound output: while on, the devices' sound is mixed at kSoundOutputRate and
// PullMixedSound takes it (silence where nothing was mixed).
void SetSoundOutput(bool on);
void PullMixedSound(std::int16_t* frames, std::size_t count);
// The most frames mixed in one piece since the output went on.
std::size_t LargestSoundMix();

} // namespace plat::detail
