// Sound-effect samples: their header, the driver road with the wait for plays before
// unloading, IMA ADPCM decompression and conversion between formats.
#include "core/sample_resource.h"

#include <algorithm>
#include <cstring>

#include "core/memory_handle.h"
#include "core/resource_manager.h"
#include "core/subsystem.h"
#include "sound/sound_sample.h"

namespace {

std::uint32_t BytesPerFrame(const SampleFormat& format) {
    return (format.is16Bit ? 2u : 1u) * (format.stereo ? 2u : 1u);
}

// One sample value in its own units: signed 16-bit, or an unsigned byte.
std::int32_t ReadValue(const std::uint8_t* p, bool is16Bit) {
    return is16Bit ? static_cast<std::int16_t>(ReadLE16(p)) : p[0];
}

std::int32_t ToWidth(std::int32_t value, bool from16, bool to16) {
    if (from16 == to16) return value;
    return from16 ? (value + 0x8000) / 256 : (value - 128) * 256;
}

void WriteValue(std::uint8_t* p, std::int32_t value, bool is16Bit) {
    if (is16Bit) {
        const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
        p[0] = static_cast<std::uint8_t>(v);
        p[1] = static_cast<std::uint8_t>(v >> 8);
    } else {
        p[0] = static_cast<std::uint8_t>(value);
    }
}

} // namespace

void CSampleResource::TakeHeader(const std::uint8_t* header) {
    m_rate = ReadLE32(header);
    m_is16Bit = header[4];
    m_stereo = header[5];
    m_adpcm = header[6];
    m_byte7 = header[7];
    m_headerTaken = 1;
    m_stillPacked = m_adpcm;
    m_storedSize = m_size;
    m_storedFormat = Format();
}

void CSampleResource::OnLoaded(const ResourceData& source, std::uint32_t ignored,
                               std::uint32_t length) {
    // Loaded again, the sample may be played again.
    m_stop = 0;
    CDriverResource::OnLoaded(source, ignored, length);
    if (PlayCount() == 0) return;
    if (CMEM* handle = g_hSoundDriver.load()) {
        CMemLock driver(handle);
        static_cast<CSampleTable*>(driver.get<CResourceTable>())->RetryQueue();
    }
}

void CSampleResource::DriverUnload(CResourceTable* driver) {
    if (driver == nullptr) return;
    m_stop = 1;
    while (PlayCount() != 0)
        SubSystemManager().Poll();
    CDriverResource::DriverUnload(driver);
}

void CSampleResource::Unload() {
    // Not under the lock: the unload waits for loads and plays that other threads end.
    WaitLoaded();
    const bool wasResident = IsResident();
    CDriverResource::Unload();
    CLockGuard guard(*this);
    // Decompressed or converted data had another size and format; the next load reads the
    // entry's data as stored.
    if (wasResident && !IsResident() && m_headerTaken) {
        m_size = m_storedSize;
        m_is16Bit = m_storedFormat.is16Bit;
        m_stereo = m_storedFormat.stereo;
        m_rate = m_storedFormat.rate;
        m_stillPacked = m_adpcm;
    }
}

// ---- decompression and conversion ----------------------------------------------------------

std::uint32_t CSampleResource::ConvertedSize(const SampleFormat& target) const {
    const SampleFormat source = Format();
    if (source.rate == 0) return 0;
    // The exact quotient, truncated: dividing first and multiplying after, even in extended
    // precision, falls just short of whole numbers (a 22050 Hz sample halved lost its last
    // frame).
    const std::uint64_t frames = std::uint64_t{m_size.load()} * target.rate /
                                 (std::uint64_t{BytesPerFrame(source)} * source.rate);
    const std::uint64_t bytes = frames * BytesPerFrame(target);
    return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(bytes);
}

CMEM* CSampleResource::Decompress(std::int32_t replace) {
    CLockGuard guard(*this);
    if (m_data.handle == nullptr || g_pVezRes == nullptr) return nullptr;
    const std::uint32_t size = m_size;
    const bool packed = m_adpcm && m_stillPacked;
    if (packed && size > 0xFFFFFFFFu / 4) return nullptr;
    const std::uint32_t outSize = packed ? size * 4 : size;
    CMEM* block = g_pVezRes->Allocate(outSize, m_id);
    std::uint32_t length = outSize;
    {
        CMemLock source(m_data.handle);
        auto* out = static_cast<std::uint8_t*>(block->Address());
        if (packed && !m_is16Bit) {
            // IMA ADPCM decodes to 16-bit samples only; an 8-bit sample marked packed has
            // nothing to decode to, and gets silence rather than stale memory.
            std::memset(out, 0, outSize);
        } else {
            SoundSample sample{source.get<std::uint8_t>() + m_data.offset, size, m_stereo, m_adpcm,
                               packed ? 1 : 0};
            length = sample.DecodeTo(out);
        }
    }
    block->Unlock();
    if (replace) {
        ReplaceData(block, size);
        m_size = length;
        m_stillPacked = 0;
    }
    return block;
}

void CSampleResource::ReplaceData(CMEM* block, std::uint32_t oldSize) {
    CLockGuard guard(*this);
    if (m_data.handle && g_pVezRes) {
        g_pVezRes->ReleaseBytes(oldSize);
        g_pVezRes->Free(m_data.handle);
    }
    m_data = {block, 0};
    m_inManagerMemory = 1;
}

std::int32_t CSampleResource::Convert(const SampleFormat& target, std::uint8_t* output,
                                      std::uint32_t newSize) {
    CLockGuard guard(*this);
    const SampleFormat source = Format();
    if (target == source) return 1;
    if (m_data.handle == nullptr || output == nullptr || source.rate == 0 || target.rate == 0) {
        return 0;
    }
    const bool from16 = source.is16Bit != 0, to16 = target.is16Bit != 0;
    const std::uint32_t inFrameSize = BytesPerFrame(source);
    const std::uint32_t outFrameSize = BytesPerFrame(target);
    const std::uint32_t inFrames = m_size / inFrameSize;
    const std::uint32_t outFrames = newSize / outFrameSize;
    const std::uint32_t sampleBytes = from16 ? 2 : 1;

    CMemLock data(m_data.handle);
    const std::uint8_t* in = data.get<std::uint8_t>() + m_data.offset;
    // A source frame as left and right values; a mono source feeds both.
    auto readFrame = [&](std::uint32_t k, std::int64_t(&sum)[2]) {
        const std::uint8_t* p = in + std::size_t(k) * inFrameSize;
        const std::int32_t left = ReadValue(p, from16);
        sum[0] += left;
        sum[1] += source.stereo ? ReadValue(p + sampleBytes, from16) : left;
    };
    // A mono target takes the left channel.
    auto writeFrame = [&](std::uint32_t k, std::int32_t left, std::int32_t right) {
        std::uint8_t* p = output + std::size_t(k) * outFrameSize;
        WriteValue(p, ToWidth(left, from16, to16), to16);
        if (target.stereo) WriteValue(p + (to16 ? 2 : 1), ToWidth(right, from16, to16), to16);
    };

    std::uint32_t written = 0;
    if (target.rate < source.rate) {
        // Each output frame averages the source frames it covers.
        const std::uint32_t frames = std::min(outFrames, ConvertedSize(target) / outFrameSize);
        const double step = static_cast<double>(target.rate) / source.rate;
        double accumulator = 0;
        std::uint32_t next = 0;
        for (; written < frames; ++written) {
            std::int64_t sum[2] = {0, 0};
            std::uint32_t summed = 0;
            while (accumulator < 1 && next < inFrames) {
                readFrame(next++, sum);
                ++summed;
                accumulator += step;
            }
            if (summed == 0) break;
            writeFrame(written, static_cast<std::int32_t>(sum[0] / summed),
                       static_cast<std::int32_t>(sum[1] / summed));
            accumulator -= 1;
        }
    } else {
        // Each source frame is written as often as the higher rate needs.
        const double step = static_cast<double>(source.rate) / target.rate;
        double accumulator = 0;
        for (std::uint32_t k = 0; k < inFrames && written < outFrames; ++k) {
            std::int64_t value[2] = {0, 0};
            readFrame(k, value);
            while (accumulator < 1 && written < outFrames) {
                writeFrame(written++, static_cast<std::int32_t>(value[0]),
                           static_cast<std::int32_t>(value[1]));
                accumulator += step;
            }
            accumulator -= 1;
        }
    }
    // Frames the source could not fill are silence.
    const std::int32_t silence = to16 ? 0 : 128;
    for (; written < outFrames; ++written) {
        std::uint8_t* p = output + std::size_t(written) * outFrameSize;
        WriteValue(p, silence, to16);
        if (target.stereo) WriteValue(p + (to16 ? 2 : 1), silence, to16);
    }
    m_is16Bit = target.is16Bit;
    m_stereo = target.stereo;
    m_rate = target.rate;
    m_size = newSize;
    return 1;
}
