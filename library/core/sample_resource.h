// CSampleResource: a sound effect (EFF) held by the current sound driver. It decompresses IMA
// ADPCM data and converts samples to another rate, width or channel count for the driver, and
// waits for its plays to end before it unloads.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/resource_table.h"

// A sample format: 16-bit flag, stereo flag and rate in Hz.
struct SampleFormat {
    std::int32_t is16Bit = 0;
    std::int32_t stereo = 0;
    std::uint32_t rate = 0;
    friend bool operator==(const SampleFormat&, const SampleFormat&) = default;
};

class CSampleResource : public CDriverResource {
public:
    CSampleResource() { CSampleResource::SetType(); }
    void SetType() override { m_type = ResourceType::kEffect; }
    // Rate (u32 at 0), 16-bit flag (byte 4), stereo flag (byte 5), IMA ADPCM flag (byte 6).
    void TakeHeader(const std::uint8_t* header) override;
    CMEM* DriverHandle() const override { return g_hSoundDriver.load(); }
    // The driver road; then, when plays of the sample wait, the sound driver tries its queue.
    void OnLoaded(const ResourceData& source, std::uint32_t ignored, std::uint32_t length) override;
    // Waits for the plays to end (nothing without a sound driver), unloads, and a sample that
    // was decompressed or converted takes its stored size and format again, so that the next
    // load reads its entry as stored.
    void Unload() override;
    void DriverUnload(CResourceTable* driver) override;

    // Bytes of the sample in another format: frames = size / (source bytes per frame x source
    // rate) x target rate, truncated; times the target's bytes per frame.
    std::uint32_t ConvertedSize(const SampleFormat& target) const;
    // Decodes the whole sample into a new block charged to this id (a packed sample to four
    // times its size, an unpacked one copied), each decode from a fresh decoder state. With
    // replace the new block becomes the sample's data and its size the decoded length;
    // otherwise the caller owns the block (and lowers the bytes used when it frees it).
    // Null when there is no data.
    CMEM* Decompress(std::int32_t replace);
    // The new block becomes the data; the old one is freed and its size given back.
    void ReplaceData(CMEM* block, std::uint32_t oldSize);
    // Converts the sample into output (newSize bytes) and takes the target as its format and
    // newSize as its size; the target equal to the sample's format changes nothing. 1 on
    // success, 0 without data or with a rate of 0.
    std::int32_t Convert(const SampleFormat& target, std::uint8_t* output, std::uint32_t newSize);

    SampleFormat Format() const { return {m_is16Bit, m_stereo, m_rate}; }
    bool IsAdpcm() const { return m_adpcm != 0; }
    bool IsStillPacked() const { return m_stillPacked != 0; }
    bool HeaderTaken() const { return m_headerTaken != 0; }
    std::uint8_t Byte7() const { return m_byte7; }

    // The sound driver's bookkeeping: a voice playing the sample counts here, and a sample
    // whose stop flag is set is not played.
    std::uint32_t PlayCount() const { return m_lastUsed.load(); }
    void RaisePlayCount() { m_lastUsed.fetch_add(1); }
    void LowerPlayCount() { m_lastUsed.fetch_sub(1); }
    bool StopFlag() const { return m_stop.load() != 0; }

private:
    std::uint32_t m_rate = 0;
    std::int32_t m_is16Bit = 0;
    std::int32_t m_stereo = 0;
    std::int32_t m_adpcm = 0;
    std::uint8_t m_byte7 = 0;
    std::int32_t m_headerTaken = 0;
    // The entry's size and format as stored.
    std::uint32_t m_storedSize = 0;
    SampleFormat m_storedFormat;
    // The data is still IMA ADPCM (it was not decompressed since it was loaded).
    std::int32_t m_stillPacked = 0;
    std::atomic<std::int32_t> m_stop{0};
};
