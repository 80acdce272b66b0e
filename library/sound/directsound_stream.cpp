// The DirectSound driver's stream: a looping buffer of 4 chunks, filled chunk by chunk from the
// feed's blocks, started once all 4 are filled and followed by a periodic multimedia timer
// (half a chunk's playing time) that retires the chunks played and stops the stream when it
// runs dry.
//
// Threads: the timer callback runs on the timer thread and holds the guard word while it works;
// it takes the guard, then the driver's lock. Ending the timer goes the other way (a stop holds
// the lock and waits for the guard), so the callback waits for the lock only until it sees
// that the timer is ending, and then leaves without its work.
#include <algorithm>
#include <cstring>

#include "core/output_stream.h"
#include "core/subsystem.h"
#include "plat/kernel.h"
#include "sound/directsound_driver.h"
#include "sound/directsound_shared.h"

using namespace plat;

namespace {

// A chunk that cannot be locked is tried this often, the stream being reset in between.
constexpr int kLockTries = 3;

void StreamTimer(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    if (g_StreamTimerGuard.exchange(1) != 0) return;
    CSoundDriverRef driver(reinterpret_cast<CMEM*>(user));
    if (auto* ds = static_cast<CDirectSoundDriver*>(driver.get())) {
        ds->TimerTick();
    } else {
        g_StreamTimerGuard.exchange(0);
    }
}

} // namespace

std::int32_t CDirectSoundDriver::CreateStream(std::uint32_t chunkBytes,
                                              const SoundStreamFormat* format, CMEM* feed) {
    CLockGuard guard(*this);
    if (m_stream) DestroyStream();
    if (g_pDirectSound == nullptr || format == nullptr) return 0;
    const std::uint32_t chunk = format->compressed ? chunkBytes * 4 : chunkBytes;
    // Four chunks must fit a buffer.
    if (chunkBytes == 0 || chunkBytes > DSBSIZE_MAX / (4 * kChunks)) return 0;
    WAVEFORMATEX pcm = PcmFormat(format->is16Bit, format->stereo, format->rate);
    DSBUFFERDESC description;
    description.dwSize = kDirectSoundBufferDescSize;
    description.dwFlags = ControlFlags();
    description.dwBufferBytes = chunk * kChunks;
    description.lpwfxFormat = &pcm;
    if (const HRESULT r = g_pDirectSound->CreateSoundBuffer(&description, &m_stream, nullptr);
        r != DS_OK) {
        m_stream = nullptr;
        ReportDirectSoundError("Stream Buffer Create failed: ", r);
        return 0;
    }
    m_stream->SetCurrentPosition(0);
    m_feed = feed;
    m_format = *format;
    m_chunkBytes = chunk;
    m_streamFormat = pcm;
    m_silence = format->is16Bit ? 0 : 0x80;
    m_filled = m_started = 0;
    m_playBase = 0;
    m_writeWrap = m_playWrap = kChunks;
    m_writeIndex = m_playIndex = 0;
    m_timer = 0;
    m_dataWanted = 0;
    m_endNotice = 1;
    AdpcmReset(m_adpcm);
    return 1;
}

void CDirectSoundDriver::ResetStream() {
    m_writeIndex = m_playIndex = 0;
    m_filled = m_started = 0;
    m_streamActive = 0;
    m_dataWanted = m_hold ? 0 : 1;
}

std::int32_t CDirectSoundDriver::FillChunk(const SoundSample* block) {
    const std::uint32_t offset = m_writeIndex * m_chunkBytes;
    void* part1 = nullptr;
    void* part2 = nullptr;
    DWORD bytes1 = 0;
    DWORD bytes2 = 0;
    if (block->length == 0) {
        // An empty block leaves the chunk silent and is not counted.
        if (m_stream->Lock(offset, m_chunkBytes, &part1, &bytes1, &part2, &bytes2, 0) != DS_OK) {
            if (cerr) *cerr << "Cannot lock, still playing...\n";
            return 0;
        }
        std::memset(part1, m_silence, bytes1);
        if (const HRESULT r = m_stream->Unlock(part1, bytes1, part2, bytes2); r != DS_OK) {
            ReportDirectSoundError("Stream Buffer Unlock failed: ", r);
            return 0;
        }
        return 1;
    }
    HRESULT locked = m_stream->Lock(offset, m_chunkBytes, &part1, &bytes1, &part2, &bytes2, 0);
    for (int tries = 1; locked != DS_OK && tries < kLockTries; ++tries) {
        if (cerr) {
            *cerr << "Cannot lock, still playing [" << DirectSoundErrorText(locked).c_str()
                  << "]...\n";
        }
        m_stream->Stop();
        ResetStream();
        locked = m_stream->Lock(0, m_chunkBytes, &part1, &bytes1, &part2, &bytes2, 0);
    }
    if (locked != DS_OK) return 0;
    auto* out = static_cast<std::uint8_t*>(part1);
    std::uint32_t written;
    if (block->packed) {
        // Packed data decodes to four times its length, continuing the stream's own state.
        const std::uint64_t wanted = std::uint64_t{block->length} * 4;
        const auto bytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(wanted, bytes1));
        if (block->adpcm) {
            written = block->DecodePart(m_adpcm, out, bytes & ~3u, 0) * 4;
        } else {
            // No decoder for it: silence of the length it would have had.
            written = bytes & ~3u;
            std::memset(out, 0, written);
        }
    } else {
        written =
            block->DecodePart(m_adpcm, out, std::min<std::uint32_t>(block->length, bytes1), 0);
    }
    std::memset(out + written, m_silence, bytes1 - written);
    if (const HRESULT r = m_stream->Unlock(part1, bytes1, part2, bytes2); r != DS_OK) {
        ReportDirectSoundError("Stream Buffer Unlock failed: ", r);
        return 0;
    }
    ++m_filled;
    m_writeIndex = static_cast<std::uint8_t>((m_writeIndex + 1) % m_writeWrap);
    return StartStream();
}

std::int32_t CDirectSoundDriver::FeedStream(const SoundSample* block) {
    CLockGuard guard(*this);
    if (m_stream == nullptr || block == nullptr || m_filled >= m_chunks) return 0;
    return FillChunk(block);
}

std::int32_t CDirectSoundDriver::StartStream() {
    CLockGuard guard(*this);
    std::int32_t result = 1;
    TIMECAPS caps;
    timeGetDevCaps(&caps, sizeof caps);
    if (!m_streamActive && m_filled == m_chunks) {
        m_playBase = 0;
        m_streamActive = 1;
        if (const HRESULT r = m_stream->SetCurrentPosition(0); r != DS_OK) {
            ReportDirectSoundError("Stream Set Position failed: ", r);
            result = 0;
        }
        if ((m_options & SoundOption::kVolumeAndPan) == SoundOption::kVolumeAndPan) {
            SetStreamVolume(m_streamVolume);
        }
        if (const HRESULT r = m_stream->Play(0, 0, DSBPLAY_LOOPING); r != DS_OK) {
            ReportDirectSoundError("Stream Play failed: ", r);
            result = 0;
        }
    }
    if (result && m_timer == 0 && m_streamFormat.nAvgBytesPerSec != 0) {
        // Half a chunk's playing time.
        UINT period = static_cast<UINT>(std::uint64_t{4} * m_chunkBytes * 1000 /
                                        m_streamFormat.nAvgBytesPerSec) /
                      8;
        UINT resolution = period / 2;
        period = std::clamp(period, caps.wPeriodMin, caps.wPeriodMax);
        resolution = std::clamp(resolution, caps.wPeriodMin, caps.wPeriodMax);
        g_StreamTimerGuard.exchange(0);
        m_timer = timeSetEvent(period, resolution, &StreamTimer,
                               reinterpret_cast<DWORD_PTR>(OwnHandle()), TIME_PERIODIC);
    }
    m_playIndex = static_cast<std::uint8_t>((m_playIndex + 1) % m_playWrap);
    ++m_started;
    return result;
}

void CDirectSoundDriver::TimerTick() {
    for (;;) {
        if (TryLock()) {
            UpdateStream();
            // The guard goes before the lock: letting the lock go may call the feed, which
            // may wait for a stop that waits for the guard.
            g_StreamTimerGuard.exchange(0);
            Unlock();
            return;
        }
        if (m_timerEnding.load()) {
            g_StreamTimerGuard.exchange(0);
            return;
        }
        plat::SwitchToThread();
    }
}

std::int32_t CDirectSoundDriver::UpdateStream() {
    CLockGuard guard(*this);
    if (!m_streamActive || m_stream == nullptr) return 0;
    DWORD play = 0;
    DWORD write = 0;
    if (const HRESULT r = m_stream->GetCurrentPosition(&play, &write); r != DS_OK) {
        ReportDirectSoundError("Stream Buffer GetCurrentPosition failed: ", r);
        return m_streamActive;
    }
    const std::uint32_t total = m_chunkBytes * m_chunks;
    while (m_streamActive) {
        const std::uint32_t elapsed =
            m_playBase > play ? total - m_playBase + play : play - m_playBase;
        if (elapsed < m_chunkBytes) break;
        // A whole chunk has played.
        m_playBase = m_chunkBytes * ((m_playBase / m_chunkBytes + 1) % m_chunks);
        if (m_filled) --m_filled;
        if (m_started) --m_started;
        if (m_filled != m_started) StartStream();
        if (m_filled == 0) {
            // Underrun: the stream stops until 4 chunks are filled again.
            if (const HRESULT r = m_stream->Stop(); r != DS_OK) {
                ReportDirectSoundError("Stream Buffer Stop failed: ", r);
            }
            if (m_endNotice) TellFeed(kFeedStreamEnded);
            m_filled = m_started = 0;
            m_streamActive = 0;
            m_writeIndex = m_playIndex = 0;
            m_dataWanted = m_hold ? 0 : 1;
        }
    }
    return m_streamActive;
}

void CDirectSoundDriver::EndTimer() {
    if (m_timer == 0) return;
    m_timerEnding = 1;
    timeKillEvent(m_timer);
    // A callback that already runs ends first; the guard stays claimed until the next start.
    while (g_StreamTimerGuard.exchange(1) != 0) {
        POLL();
        plat::SwitchToThread();
    }
    m_timer = 0;
    m_timerEnding = 0;
}

std::int32_t CDirectSoundDriver::StopStream() {
    CLockGuard guard(*this);
    m_streamActive = 0;
    m_endNotice = 0;
    m_hold = 1;
    EndTimer();
    std::int32_t result = 1;
    if (m_stream) {
        if (const HRESULT r = m_stream->Stop(); r != DS_OK) {
            ReportDirectSoundError("Stream Stop failed: ", r);
            result = 0;
        }
    }
    m_filled = m_started = 0;
    m_writeIndex = m_playIndex = 0;
    m_dataWanted = 0;
    m_hold = 0;
    return result;
}

std::int32_t CDirectSoundDriver::DestroyStream() {
    {
        CLockGuard guard(*this);
        if (m_streamActive) StopStream();
        m_endNotice = 0;
        EndTimer();
        if (m_stream) {
            m_stream->Release();
            m_stream = nullptr;
        }
    }
    ReleaseFeed();
    return 1;
}

std::int32_t CDirectSoundDriver::SetStreamVolume(std::uint16_t volume) {
    CLockGuard guard(*this);
    m_streamVolume = volume;
    if (!m_masterControl || m_stream == nullptr) return 0;
    if (const HRESULT r = m_stream->SetVolume(DirectSoundVolume(volume, volume)); r != DS_OK) {
        ReportDirectSoundError("Stream Buffer Set Volume Request failed: ", r);
        return 0;
    }
    return 1;
}
