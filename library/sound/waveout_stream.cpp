// The waveOut driver's stream: two wave buffers over one block of two chunks. Playback starts
// with the first block fed; each buffer that comes back (WOM_DONE, on the callback thread)
// asks the feed for the next block.
#include <algorithm>
#include <cstring>
#include <new>

#include "core/memory_broker.h"
#include "sound/waveout_driver.h"
#include "sound/waveout_shared.h"

using namespace plat;

namespace {

// Messages other than WOM_DONE, such as those for opening and closing, are dropped. The cast gives
// null when the current driver is of another kind, and the message then goes nowhere.
void StreamCallback(HWAVEOUT wave, UINT message, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    if (message != WOM_DONE) return;
    CSoundDriverRef driver;
    if (auto* wo = dynamic_cast<CWaveOutDriver*>(driver.get())) wo->StreamDone(wave);
}

} // namespace

// The old stream and its feed go before the arguments are checked, so a call that returns 0 still
// leaves no stream open. The new feed is stored only once the device has opened.
std::int32_t CWaveOutDriver::CreateStream(std::uint32_t chunkBytes, const SoundStreamFormat* format,
                                          CMEM* feed) {
    CLockGuard guard(*this);
    if (m_streamOpen || m_streamWave) CloseStream();
    ReleaseFeed();
    // Dividing the limit keeps the check itself from overflowing: with two headers, chunkBytes may
    // reach 0x1FFFFFF, and four times that for both chunks still fits in 32 bits.
    if (format == nullptr || chunkBytes == 0 || chunkBytes > 0x0FFFFFFFu / (4 * kHeaders)) {
        return 0;
    }
    const std::uint32_t chunk = format->compressed ? chunkBytes * 4 : chunkBytes;
    const WAVEFORMATEX pcm = WavePcm({format->is16Bit, format->stereo, format->rate});
    // Every effect and queued request goes.
    Reset();
    HWAVEOUT wave = nullptr;
    if (waveOutOpen(&wave, WAVE_MAPPER, &pcm, reinterpret_cast<DWORD_PTR>(&StreamCallback), 0,
                    CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
        // No stream without a device to play it.
        return 0;
    }
    m_streamWave = wave;
    m_streamData = static_cast<std::uint8_t*>(MemNew(std::size_t{chunk} * kHeaders));
    // Silence is 0x80 in 8-bit PCM, which is unsigned, and 0 in 16-bit PCM.
    std::memset(m_streamData, pcm.wBitsPerSample == 8 ? 0x80 : 0, std::size_t{chunk} * kHeaders);
    m_headers = static_cast<WAVEHDR*>(MemNew(sizeof(WAVEHDR) * kHeaders));
    for (int i = 0; i < kHeaders; ++i) {
        WAVEHDR* header = new (&m_headers[i]) WAVEHDR;
        header->lpData = reinterpret_cast<char*>(m_streamData + std::size_t{chunk} * i);
        header->dwBufferLength = chunk;
        header->dwUser = reinterpret_cast<DWORD_PTR>(feed);
        waveOutPrepareHeader(wave, header, sizeof(WAVEHDR));
    }
    m_feed = feed;
    m_format = *format;
    m_chunkBytes = chunk;
    m_streamOpen = 1;
    // This must follow m_streamOpen = 1, since SetStreamVolume does nothing on a closed stream. It
    // also takes the lock again, so the guard has to allow nesting.
    SetStreamVolume(m_streamVolume);
    m_queued = m_written = 0;
    m_writeIndex = m_playIndex = 0;
    m_streamActive = 0;
    AdpcmReset(m_adpcm);
    return 1;
}

// An empty block counts as taken but queues nothing. The result is 0 without a stream or block,
// when all headers are in use, or when the write fails.
std::int32_t CWaveOutDriver::FeedStream(const SoundSample* block) {
    CLockGuard guard(*this);
    if (!m_streamOpen || block == nullptr) return 0;
    if (block->length == 0) return 1;
    if (m_queued >= m_headerCount) return 0;
    std::uint8_t* out = m_streamData + std::size_t{m_writeIndex} * m_chunkBytes;
    // The whole block, decoded with the stream's own state, as far as a chunk holds it.
    std::uint32_t length;
    if (block->packed) {
        // Each packed byte becomes four output bytes. The product is 64-bit because a length of
        // 0x40000000 would wrap to 0 in 32 bits. The mask keeps whole groups of four: a chunk of
        // 3002 bytes takes 3000.
        const std::uint64_t wanted = std::uint64_t{block->length} * 4;
        const auto bytes =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(wanted, m_chunkBytes)) & ~3u;
        if (block->adpcm) {
            length = block->DecodePart(m_adpcm, out, bytes, 0) * 4;
        } else {
            length = bytes;
            std::memset(out, 0, length);
        }
    } else {
        length = block->DecodePart(m_adpcm, out, std::min(block->length, m_chunkBytes), 0);
    }
    WAVEHDR& header = m_headers[m_writeIndex];
    // A header is prepared for one length, so a block of another size, often a short last one,
    // needs it unprepared and prepared again.
    if (header.dwBufferLength != length) {
        waveOutUnprepareHeader(m_streamWave, &header, sizeof header);
        header.dwBufferLength = length;
        waveOutPrepareHeader(m_streamWave, &header, sizeof header);
    }
    m_writeIndex = static_cast<std::uint8_t>((m_writeIndex + 1) % m_wrap);
    ++m_queued;
    return WriteNextHeader();
}

// Sends the header at m_playIndex, which starts level with m_writeIndex, so buffers play in the
// order they were filled.
std::int32_t CWaveOutDriver::WriteNextHeader() {
    m_streamActive = 1;
    m_busy = 1;
    const std::uint8_t index = m_playIndex;
    m_playIndex = static_cast<std::uint8_t>((m_playIndex + 1) % m_wrap);
    ++m_written;
    return waveOutWrite(m_streamWave, &m_headers[index], sizeof(WAVEHDR)) == MMSYSERR_NOERROR ? 1
                                                                                              : 0;
}

void CWaveOutDriver::StreamDone(HWAVEOUT wave) {
    CLockGuard guard(*this);
    // A message for a handle that is no longer the stream's is ignored.
    if (!m_streamOpen || wave != m_streamWave) return;
    if (!m_stop) ProcessQueue();
    TellFeed(kFeedDataWanted);
}

std::int32_t CWaveOutDriver::StopStream() {
    CLockGuard guard(*this);
    // waveOutReset returns every pending buffer as done; while m_stop is set, StreamDone does not
    // go on to ProcessQueue.
    m_stop = 1;
    m_streamActive = 0;
    m_busy = 0;
    const MMRESULT r = m_streamWave ? waveOutReset(m_streamWave) : MMSYSERR_INVALHANDLE;
    m_stop = 0;
    return r == MMSYSERR_NOERROR ? 1 : 0;
}

std::int32_t CWaveOutDriver::IsStreamPlaying() {
    CLockGuard guard(*this);
    return m_streamActive && (m_queued || m_written) ? 1 : 0;
}

// Takes no lock itself, so callers hold it. The order matters: the reset gets the buffers back,
// unpreparing needs the device still open, and the memory goes last because the headers point into
// it.
void CWaveOutDriver::CloseStream() {
    m_streamOpen = 0;
    if (m_streamActive) StopStream();
    if (m_streamWave) {
        for (int i = 0; m_headers && i < kHeaders; ++i)
            waveOutUnprepareHeader(m_streamWave, &m_headers[i], sizeof(WAVEHDR));
        waveOutClose(m_streamWave);
        m_streamWave = nullptr;
    }
    MemDelete(m_headers);
    MemDelete(m_streamData);
    m_headers = nullptr;
    m_streamData = nullptr;
    m_queued = m_written = 0;
}

std::int32_t CWaveOutDriver::DestroyStream() {
    {
        CLockGuard guard(*this);
        CloseStream();
    }
    ReleaseFeed();
    return 1;
}

std::int32_t CWaveOutDriver::SetStreamVolume(std::uint16_t volume) {
    CLockGuard guard(*this);
    if (!m_masterControl || !m_streamOpen) return 0;
    m_streamVolume = volume;
    // Scales by the master level: 32768 with a master of 65535 gives 32767. Even 65535 times 65535
    // fits in 32 bits, and the quotient fits the 16 bits each side has, left low and right high.
    const std::uint32_t left = std::uint32_t{volume} * m_masterLeft / 65536;
    const std::uint32_t right = std::uint32_t{volume} * m_masterRight / 65536;
    waveOutSetVolume(m_streamWave, left | (right << 16));
    return 1;
}
