// CDirectSoundDriver: the sound driver of device 3, over DirectSound (DSOUND.DLL, loaded at run
// time and used from version 4.2 on). Effects play on 8 voices, each a copy of a static buffer
// made once per sample; the one stream (film audio) plays from a looping buffer of 4 chunks
// that a periodic multimedia timer follows, on the timer thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "plat/dsound.h"
#include "plat/mmsystem.h"
#include "plat/module.h"
#include "sound/sound_driver.h"

// Option flags of the driver.
namespace SoundOption {
constexpr std::uint32_t kVolume = 0x1;
constexpr std::uint32_t kPan = 0x2;
constexpr std::uint32_t kFrequency = 0x4;
// Volume and pan together give the master and voice volume controls.
constexpr std::uint32_t kVolumeAndPan = kVolume | kPan;
} // namespace SoundOption

// The name of a DirectSound error: DirectSound's own codes by their low 12 bits, the general
// ones whole; otherwise "UNKNOWN DIRECT SOUND ERROR: " and the low 12 bits in decimal.
std::string DirectSoundErrorText(plat::HRESULT error);

// Hundredths of a decibel for a pair of volumes (0 at 0xFFFF, -4000 at 0), and the pan.
plat::LONG DirectSoundVolume(std::uint16_t left, std::uint16_t right);
plat::LONG DirectSoundPan(std::uint16_t left, std::uint16_t right);

class CDirectSoundDriver : public CSoundDriver {
public:
    static constexpr int kVoices = 8;
    static constexpr int kCopies = 8; // the static buffer and 7 duplicates
    static constexpr std::uint8_t kChunks = 4;

    CDirectSoundDriver(CWindow* window, std::uint32_t options);
    ~CDirectSoundDriver() override;

    bool ReleaseResource(ResourceId id, CMEM* data) override;
    void LoadEffect(ResourceData& out, CDriverResource& resource,
                    const ResourceData& data) override;

    std::int32_t SetVoiceVolumes(std::int32_t channel, std::uint16_t left,
                                 std::uint16_t right) override;
    std::int32_t SetMasterVolume(std::uint16_t left, std::uint16_t right) override;
    std::int32_t SetVoiceLeft(std::int32_t channel, std::uint16_t left) override;
    std::int32_t SetVoiceRight(std::int32_t channel, std::uint16_t right) override;
    std::int32_t SetStreamVolume(std::uint16_t volume) override;
    std::uint16_t GetVoiceLeft(std::int32_t channel) override;
    std::uint16_t GetVoiceRight(std::int32_t channel) override;
    const char* GetDeviceName() override { return m_description; }

    std::int32_t PlayQueued(CQueuedRequest& node) override;
    std::int32_t PlayEffect(const SoundRequest* request) override;
    std::int32_t IsPlaying(ResourceId key) override;
    std::int32_t Stop(ResourceId key) override;
    std::int32_t StopAll() override;
    std::int32_t Reset() override;
    std::int32_t AnyVoiceActive() override;
    std::int32_t VoiceCount() override { return kVoices; }
    void Service() override;

    std::int32_t CreateStream(std::uint32_t chunkBytes, const SoundStreamFormat* format,
                              CMEM* feed) override;
    std::int32_t FeedStream(const SoundSample* block) override;
    std::int32_t DestroyStream() override;
    std::int32_t StopStream() override;
    std::int32_t IsStreamPlaying() override { return m_streamActive.load(); }
    std::int32_t SetWindow(CWindow* window) override;

    // The stream timer's callback (the guard word held): UpdateStream under the lock, or
    // nothing when the timer is being ended meanwhile.
    void TimerTick();
    // Retires the chunks played and stops the stream when it ran dry; answers whether it
    // still plays.
    std::int32_t UpdateStream();

private:
    struct Voice {
        std::uint32_t volume = 0; // left low, right high
        CMEM* set = nullptr;      // the sample's effect-buffer set
        std::uint32_t priority = 0;
        std::int16_t copy = 0; // the buffer copy in use
        std::int32_t playing = 0;
        ResourceId key = 0;
    };

    bool LoadDirectSound();
    // Releases the effect-buffer set of a slot.
    void DropSet(CResourcePage* page, std::int32_t slot);
    bool CreatePrimaryBuffer(CWindow* window);
    std::uint32_t ControlFlags() const;
    // The voice of a channel, or null.
    Voice* VoiceOf(std::int32_t channel);
    void StopVoice(Voice& voice);
    // The buffer copy a voice plays (null when it has none).
    plat::IDirectSoundBuffer* CopyOf(const Voice& voice);
    std::int32_t ApplyVolumes(plat::IDirectSoundBuffer* buffer, std::uint16_t left,
                              std::uint16_t right);
    std::int32_t StartStream();
    void ResetStream();
    // Kills the stream timer and waits until no callback of it runs on.
    void EndTimer();
    std::int32_t FillChunk(const SoundSample* block);

    char m_description[256] = {};
    plat::HMODULE m_module = nullptr;
    plat::LPDIRECTSOUNDCREATE m_create = nullptr;
    plat::WAVEFORMATEX m_primaryFormat;
    std::uint32_t m_options = 0;
    std::int32_t m_hold = 0;
    std::int32_t m_idle = kVoices;
    CMEM* m_window = nullptr;
    plat::HWND m_hwnd = nullptr;
    Voice m_voices[kVoices];

    // The stream.
    std::uint8_t m_silence = 0;
    plat::UINT m_timer = 0;
    std::atomic<std::int32_t> m_timerEnding{0};
    std::uint32_t m_playBase = 0;
    plat::IDirectSoundBuffer* m_stream = nullptr;
    plat::WAVEFORMATEX m_streamFormat;
    std::uint8_t m_chunks = kChunks;
    std::uint8_t m_writeWrap = kChunks;
    std::uint8_t m_writeIndex = 0;
    std::uint8_t m_filled = 0;
    std::uint8_t m_playWrap = kChunks;
    std::uint8_t m_playIndex = 0;
    std::uint8_t m_started = 0;
    std::int32_t m_dataWanted = 0;
    std::int32_t m_endNotice = 0;
    AdpcmState m_adpcm;
};
