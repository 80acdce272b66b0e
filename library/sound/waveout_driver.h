// CWaveOutDriver: the sound driver of devices 1 and 2, "Standard Windows Sound Device", over the
// waveOut functions; the fallback when DirectSound is missing, too old or fails. One effect
// voice plays each sample on a wave handle of its own; the one stream plays two wave buffers
// that the WOM_DONE callback (on the system's callback thread) refills. While the stream plays
// no effect can start.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/sample_resource.h"
#include "plat/mmsystem.h"
#include "sound/sound_driver.h"

class CWaveOutDriver : public CSoundDriver {
public:
    static constexpr int kFormatRows = 12;
    static constexpr std::uint8_t kHeaders = 2;

    // A row of the format table, best first.
    struct FormatRow {
        plat::DWORD bit;
        std::int32_t rateIndex; // 1: 11025 Hz, 2: 22050 Hz, 3: 44100 Hz
        std::int32_t stereo;
        std::int32_t is16Bit;
        std::int32_t supported; // by the chosen device
    };

    CWaveOutDriver();
    ~CWaveOutDriver() override;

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
    const char* GetDeviceName() override { return "Standard Windows Sound Device"; }

    // With an active stream: a stream buffer came back; otherwise the voice is idle and the
    // queue is replayed.
    std::int32_t ProcessQueue() override;
    std::int32_t PlayQueued(CQueuedRequest& node) override;
    std::int32_t PlayEffect(const SoundRequest* request) override;
    std::int32_t IsPlaying(ResourceId key) override;
    std::int32_t Stop(ResourceId key) override;
    std::int32_t StopAll() override;
    std::int32_t Reset() override;
    std::int32_t AnyVoiceActive() override { return m_busy.load(); }
    std::int32_t VoiceCount() override { return 1; }
    // Lets go of a sample that is unloading (its voice and queued plays) and runs a queue
    // replay that the sample loader left for later.
    void Service() override;

    std::int32_t CreateStream(std::uint32_t chunkBytes, const SoundStreamFormat* format,
                              CMEM* feed) override;
    std::int32_t FeedStream(const SoundSample* block) override;
    std::int32_t DestroyStream() override;
    std::int32_t StopStream() override;
    std::int32_t IsStreamPlaying() override;

    // The play format of a sample format: its row when the device supports it, else the
    // nearest supported better row, else the nearest worse one.
    SampleFormat PlayFormat(const SampleFormat& sample) const;
    // The device chosen and the format it was opened with.
    plat::UINT DeviceId() const { return m_deviceId; }
    const plat::WAVEFORMATEX& DeviceFormat() const { return m_deviceFormat; }

    // The callbacks of the effect and stream handles (WOM_DONE; other messages are ignored).
    void EffectDone(plat::HWAVEOUT wave, CMEM* object);
    void StreamDone(plat::HWAVEOUT wave);

protected:
    std::int32_t RetryNow() override;

private:
    std::int32_t WriteNextHeader();
    // Resets the voice's wave handle (the stop flag set meanwhile); keepLoop false keeps a
    // looping effect from being queued again.
    std::int32_t ResetVoice(bool keepLoop);
    void ApplyEffectVolume();
    void CloseStream();

    // The voice.
    std::atomic<std::int32_t> m_busy{0};
    CMEM* m_object = nullptr; // the playing sample's wave object
    ResourceId m_key = 0;
    std::uint32_t m_priority = 0;

    plat::WAVEFORMATEX m_deviceFormat;
    FormatRow m_rows[kFormatRows];
    int m_bestRow = kFormatRows;
    plat::WAVEOUTCAPSA m_caps;
    plat::UINT m_deviceId = 0;
    plat::DWORD m_savedVolume = 0;
    // Set while the driver resets a wave handle itself.
    std::atomic<std::int32_t> m_stop{0};

    // The stream.
    plat::HWAVEOUT m_streamWave = nullptr;
    plat::WAVEHDR* m_headers = nullptr;
    std::uint8_t* m_streamData = nullptr;
    std::int32_t m_streamOpen = 0;
    std::uint8_t m_headerCount = kHeaders;
    std::uint8_t m_queued = 0;
    std::uint8_t m_writeIndex = 0;
    std::uint8_t m_written = 0;
    std::uint8_t m_playIndex = 0;
    std::uint8_t m_wrap = kHeaders;
    AdpcmState m_adpcm;
};
