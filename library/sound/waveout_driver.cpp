// The waveOut driver: choosing the device and its format, the wave objects of the samples, the
// single effect voice and its callback. The stream is in waveout_stream.cpp.
#include "sound/waveout_driver.h"

#include <cstring>

#include "core/memory_broker.h"
#include "core/output_stream.h"
#include "core/resource_manager.h"
#include "plat/kernel.h"
#include "sound/waveout_shared.h"

using namespace plat;

namespace {

// Upper bound, in milliseconds, on the destructor's wait for m_busy to clear.
constexpr DWORD kRestoreWaitMs = 2000;
constexpr std::uint32_t kFirstObjectPriority = 0x7FFFFFFF;

// The order is a ranking, best first, and code relies on it: the constructor takes the lowest
// matching index as the best, and PlayFormat walks up for better rows and down for worse ones. The
// last column starts at 0 and is filled in only in each driver's own copy.
constexpr CWaveOutDriver::FormatRow kRows[CWaveOutDriver::kFormatRows] = {
    {WAVE_FORMAT_4S16, 3, 1, 1, 0}, {WAVE_FORMAT_4M16, 3, 0, 1, 0}, {WAVE_FORMAT_4S08, 3, 1, 0, 0},
    {WAVE_FORMAT_4M08, 3, 0, 0, 0}, {WAVE_FORMAT_2S16, 2, 1, 1, 0}, {WAVE_FORMAT_2M16, 2, 0, 1, 0},
    {WAVE_FORMAT_2S08, 2, 1, 0, 0}, {WAVE_FORMAT_2M08, 2, 0, 0, 0}, {WAVE_FORMAT_1S16, 1, 1, 1, 0},
    {WAVE_FORMAT_1M16, 1, 0, 1, 0}, {WAVE_FORMAT_1S08, 1, 1, 0, 0}, {WAVE_FORMAT_1M08, 1, 0, 0, 0},
};
// The rows a sample of no table rate falls back to.
constexpr int kRow11025Mono8 = 11;
constexpr int kRow44100Stereo16 = 0;

// An index other than 3 or 2 counts as 11025 Hz.
std::uint32_t RateOf(std::int32_t rateIndex) {
    return rateIndex == 3 ? 44100 : (rateIndex == 2 ? 22050 : 11025);
}

// The member order differs from the row's: SampleFormat takes the sample width first, then stereo,
// then the rate.
SampleFormat FormatOf(const CWaveOutDriver::FormatRow& row) {
    return {row.is16Bit, row.stereo, RateOf(row.rateIndex)};
}

// A queued request holds a play of its sample, so that the sample is not unloaded under it.
class CWaveQueuedRequest : public CQueuedRequest {
public:
    // Without a resource manager, or when the key names no effect sample, m_resource stays null
    // and the destructor has nothing to give back.
    explicit CWaveQueuedRequest(const SoundRequest& r) : CQueuedRequest(r) {
        if (g_pVezRes == nullptr) return;
        if (auto* sample = SampleOf(g_pVezRes->Find(r.sample))) {
            m_resource = sample->Handle();
            sample->RaisePlayCount();
        }
    }
    // Gives back the play raised by the constructor, whether the request was played or dropped.
    // The test for zero keeps the count from going below it.
    ~CWaveQueuedRequest() override {
        if (auto* sample = SampleOf(m_resource); sample && sample->PlayCount() != 0) {
            sample->LowerPlayCount();
        }
    }
    CMEM* Resource() const { return m_resource; }

private:
    CMEM* m_resource = nullptr;
};

// Runs for each message of an effect's wave handle; opening and closing the handle send messages
// too, and those are ignored. The instance value is the wave object's handle, as PlayEffect gave
// it to waveOutOpen. The CSoundDriverRef is held until the function ends, which is what the
// driver's destructor waits for.
void EffectCallback(HWAVEOUT wave, UINT message, DWORD_PTR instance, DWORD_PTR, DWORD_PTR) {
    if (message != WOM_DONE) return;
    auto* object = reinterpret_cast<CMEM*>(instance);
    CSoundDriverRef driver;
    if (auto* wo = dynamic_cast<CWaveOutDriver*>(driver.get())) {
        wo->EffectDone(wave, object);
    } else {
        // The driver went: the handle and the sample are still let go.
        CWaveObject* o = WaveObjectAt(object);
        FinishEffect(o, wave);
        if (auto* sample = o ? SampleOf(o->resource) : nullptr; sample && sample->PlayCount()) {
            sample->LowerPlayCount();
        }
    }
}

// Widening first keeps the product in 32 bits: 65535 * 65535 / 65536 gives 65534. The result fits
// 16 bits, so two of them can be packed into one volume word. Half volume 0x8000 under master
// 0x8000 gives 0x4000.
std::uint32_t Scaled(std::uint16_t volume, std::uint16_t master) {
    return std::uint32_t{volume} * master / 65536;
}

} // namespace

// Null for a null resource and for one of another type, so callers test the result before each
// use.
CSampleResource* SampleOf(CMEM* resource) {
    CResource* r = ResourceOf(resource);
    return r && SameResourceType(r->Type(), ResourceType::kEffect)
               ? static_cast<CSampleResource*>(r)
               : nullptr;
}

CWaveObject* WaveObjectAt(CMEM* handle) {
    // Wave objects are made by operator new, whose blocks never move.
    return handle ? static_cast<CWaveObject*>(handle->Address()) : nullptr;
}

// Undoes what PlayEffect set up, in the order waveOut needs: the header is unprepared while the
// handle is still open, then the handle is closed, and only then may the sample data move again.
// Clearing object->wave marks the object as free for another play. The play count is not touched
// here; callers lower it themselves.
void FinishEffect(CWaveObject* object, HWAVEOUT wave) {
    if (object == nullptr) return;
    waveOutUnprepareHeader(wave, object->header, sizeof(WAVEHDR));
    waveOutClose(wave);
    if (object->wave == wave) object->wave = nullptr;
    if (object->data) {
        object->data->Unlock();
        object->data = nullptr;
    }
}

// Block and byte rates follow from the other fields: 16-bit stereo at 44100 Hz gives 2 * 16 / 8 =
// 4 bytes a block and 176400 bytes a second.
WAVEFORMATEX WavePcm(const SampleFormat& f) {
    WAVEFORMATEX w;
    w.wFormatTag = WAVE_FORMAT_PCM;
    w.nChannels = f.stereo ? 2 : 1;
    w.nSamplesPerSec = f.rate;
    w.wBitsPerSample = f.is16Bit ? 16 : 8;
    w.nBlockAlign = static_cast<WORD>(w.nChannels * w.wBitsPerSample / 8);
    w.nAvgBytesPerSec = f.rate * w.nBlockAlign;
    return w;
}

// ---- construction --------------------------------------------------------------------------

CWaveOutDriver::CWaveOutDriver() {
    // The driver works on its own copy because the supported column depends on the device. Each
    // early return below leaves m_ready unset.
    std::memcpy(m_rows, kRows, sizeof m_rows);
    const UINT count = waveOutGetNumDevs();
    if (count == 0) return;
    // One past the last device number, until a device with a usable format is found.
    m_deviceId = count;
    for (UINT device = 0; device < count; ++device) {
        WAVEOUTCAPSA caps;
        if (waveOutGetDevCapsA(device, &caps, sizeof caps) != MMSYSERR_NOERROR) continue;
        // Only a strictly better row takes a later device.
        for (int row = 0; row < m_bestRow; ++row) {
            // The first match is the device's best row, hence the break. With m_bestRow at 4, a
            // later device is tested on rows 0 to 3 only, so one that is merely as good does not
            // replace the earlier device.
            if (caps.dwFormats & m_rows[row].bit) {
                m_bestRow = row;
                m_deviceId = device;
                m_caps = caps;
                break;
            }
        }
    }
    // No device offers any of the twelve formats.
    if (m_bestRow == kFormatRows) return;
    for (FormatRow& row : m_rows)
        row.supported = (m_caps.dwFormats & row.bit) ? 1 : 0;
    m_deviceFormat = WavePcm(FormatOf(m_rows[m_bestRow]));
    // A trial opening shows whether the device is free. It needs no callback, serves to read the
    // volume, and is closed again before the driver is declared ready.
    HWAVEOUT test = nullptr;
    if (waveOutOpen(&test, m_deviceId, &m_deviceFormat, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
        if (cerr) {
            *cerr << "Standard Wave device in use by another application - no sound device "
                     "available\n";
        }
        return;
    }
    // The volume found on the device becomes the master volume, so creating the driver changes
    // nothing audible. m_savedVolume keeps it for the destructor.
    if (m_caps.dwSupport & WAVECAPS_VOLUME) {
        m_masterControl = 1;
        m_voiceControl = 1;
        DWORD volume = 0;
        waveOutGetVolume(test, &volume);
        m_savedVolume = volume;
        m_masterLeft = LeftVolume(volume);
        m_masterRight = RightVolume(volume);
        m_streamVolume = 0xFFFF;
    }
    waveOutClose(test);
    m_ready = 1;
}

CWaveOutDriver::~CWaveOutDriver() {
    {
        CLockGuard guard(*this);
        m_ready = 0;
        if (m_busy) {
            Reset();
            // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to
            // 0x00000100 it gives 512.
            const DWORD start = GetTickCount();
            while (m_busy && GetTickCount() - start < kRestoreWaitMs)
                SwitchToThread();
            if (m_busy && cerr) *cerr << "Failed to stop playback on wave device\n";
            if (m_masterControl) {
                // Setting the volume needs an open handle, so one is opened briefly for that
                // alone.
                HWAVEOUT wave = nullptr;
                if (waveOutOpen(&wave, m_deviceId, &m_deviceFormat, 0, 0, CALLBACK_NULL) ==
                    MMSYSERR_NOERROR) {
                    waveOutSetVolume(wave, m_savedVolume);
                    waveOutClose(wave);
                }
            }
        }
        // A stream left open goes with the driver.
        CloseStream();
        FlushQueue();
    }
    // Not under the lock: a sample waits for the plays that a callback still has to end.
    UnloadAll();
    // A callback that ended the last play may still hold the driver's handle: it lets go
    // before the driver's memory does (the one who deletes the driver holds one count).
    if (CMEM* handle = OwnHandle()) {
        while (handle->LockCount() > 1)
            SwitchToThread();
    }
}

SampleFormat CWaveOutDriver::PlayFormat(const SampleFormat& sample) const {
    int index = -1;
    for (int row = 0; row < kFormatRows && index < 0; ++row) {
        const SampleFormat f = FormatOf(m_rows[row]);
        if (f.rate == sample.rate && (f.stereo != 0) == (sample.stereo != 0) &&
            (f.is16Bit != 0) == (sample.is16Bit != 0)) {
            index = row;
        }
    }
    // A rate of no row: 8-bit mono 11025 Hz below 11025 Hz, else 16-bit stereo 44100 Hz, or the
    // nearest the device supports.
    if (index < 0) index = sample.rate < 11025 ? kRow11025Mono8 : kRow44100Stereo16;
    // For 22050 Hz 8-bit mono, row 7, the search tries rows 6 down to 0 and then 8 up to 11, so a
    // better format wins over a worse one.
    if (m_rows[index].supported) return FormatOf(m_rows[index]);
    for (int row = index - 1; row >= 0; --row) {
        if (m_rows[row].supported) return FormatOf(m_rows[row]);
    }
    for (int row = index + 1; row < kFormatRows; ++row) {
        if (m_rows[row].supported) return FormatOf(m_rows[row]);
    }
    // Reached only when no row is supported, which cannot be so once the constructor has chosen a
    // device.
    return FormatOf(m_rows[index]);
}

// ---- samples -------------------------------------------------------------------------------

void CWaveOutDriver::LoadEffect(ResourceData& out, CDriverResource& resource,
                                const ResourceData& data) {
    // The answer for a resource that is not a sample: its data unchanged.
    out = data;
    auto* sample = dynamic_cast<CSampleResource*>(&resource);
    if (sample == nullptr) return;
    // Unpacking comes first, since the data is fetched and its format compared only afterwards.
    if (sample->IsAdpcm() && sample->IsStillPacked()) sample->Decompress(1);
    out = *sample->GetData();
    std::int32_t slot;
    CResourcePage* page = SlotOf(resource.Id(), slot);
    const SampleFormat target = PlayFormat(sample->Format());
    // The sample counts as loaded but gets no wave object here.
    if (page == nullptr || out.handle == nullptr || g_pVezRes == nullptr) {
        resource.SetDataState(DriverDataState::kLoaded);
        resource.SetDriverPending(0);
        return;
    }
    if (!(target == sample->Format())) {
        // The old size is read before the conversion, because ReplaceData needs it after the new
        // block is filled.
        const std::uint32_t oldSize = sample->GetSize();
        const std::uint32_t newSize = sample->ConvertedSize(target);
        // At least one byte is asked for, so an empty sample still gets a block. It is filled
        // before the Unlock, after which its address could change.
        CMEM* block = g_pVezRes->Allocate(newSize ? newSize : 1, resource.Id());
        sample->Convert(target, static_cast<std::uint8_t*>(block->Address()), newSize);
        block->Unlock();
        sample->ReplaceData(block, oldSize);
        out = *sample->GetData();
    }
    // A sample loaded again still has the object of its earlier load in the slot; it is deleted
    // before the new one takes its place.
    if (CWaveObject* old = WaveObjectAt(reinterpret_cast<CMEM*>(page->WordOf(slot)))) {
        MemDelete(old->header);
        delete old;
    }
    auto* object = new CWaveObject;
    object->resource = resource.Handle();
    // The header is built in memory from MemNew, so it must go through MemDelete and never through
    // delete. It is separate from the object and has to be freed before it.
    object->header = new (MemNew(sizeof(WAVEHDR))) WAVEHDR;
    object->format = WavePcm(target);
    object->rowFormat = target;
    object->request.priority = kFirstObjectPriority;
    object->request.mode = SoundMode::kEqualOrLower;
    // The page keeps the object's handle as a plain word, and 0 means no object. PlayEffect and
    // ReleaseResource turn it back with WaveObjectAt.
    page->SetWord(slot, reinterpret_cast<std::uintptr_t>(CMemBroker::HandleOf(object)));
    resource.SetDriverLoaded(1);
    resource.SetDriverPending(0);
    resource.SetDataState(DriverDataState::kConverted);
}

// Takes apart what LoadEffect made for the sample. The data block is freed even when the id has no
// page.
bool CWaveOutDriver::ReleaseResource(ResourceId id, CMEM* data) {
    std::int32_t slot;
    CResourcePage* page = SlotOf(id, slot);
    if (page) {
        if (CWaveObject* object = WaveObjectAt(reinterpret_cast<CMEM*>(page->WordOf(slot)))) {
            MemDelete(object->header);
            delete object;
        }
        // With the slot cleared, PlayEffect finds no wave object and refuses the sample.
        page->SetWord(slot, 0);
        Remove(id);
    }
    if (data && g_pVezRes) g_pVezRes->Free(data);
    return true;
}

// ---- the effect voice ----------------------------------------------------------------------

std::int32_t CWaveOutDriver::PlayQueued(CQueuedRequest& node) {
    // A refused request may already be back in the queue as a new node, since PlayEffect queues it
    // again unless its mode forbids that.
    return PlayEffect(&node.request) != -1 ? 1 : 0;
}

// Decides whether the request may have the one voice, then opens a wave handle for the sample and
// writes its whole data as one buffer. From there EffectDone takes over: it closes the handle,
// unlocks the data and lowers the play count. Each failure on the way must undo exactly the steps
// taken so far.
std::int32_t CWaveOutDriver::PlayEffect(const SoundRequest* request) {
    if (request == nullptr) return -1;
    CLockGuard guard(*this);
    // While the stream plays, effects are neither played nor queued.
    if (m_streamActive) return -1;
    // The answer is -1 even when the request was queued to be played later.
    auto refuse = [&] {
        if (request->mode != SoundMode::kNeverQueued) {
            QueueRequest(new CWaveQueuedRequest(*request));
        }
        return -1;
    };
    if (m_busy) {
        // With a sound of priority 5 playing, a request of 6 cuts it off, one of 4 does not, and
        // one of 5 does so only in mode kEqualOrLower. It is the new request's mode that counts,
        // not the playing one's.
        if (!(m_priority < request->priority ||
              (m_priority == request->priority && request->mode == SoundMode::kEqualOrLower))) {
            return refuse();
        }
        // A looping sound cut off here is queued again by its callback.
        ResetVoice(true);
        m_key = 0;
    }
    // The voice may have been cut off just above with m_busy and m_object still set for the old
    // sound, so a failure has to mark the voice idle before refusing.
    auto failed = [&] {
        m_busy = 0;
        m_object = nullptr;
        m_key = 0;
        return refuse();
    };
    CSampleResource* sample = FindSample(request->sample);
    if (sample == nullptr || !sample->IsReadySound() || sample->StopFlag()) return failed();
    std::int32_t slot;
    CResourcePage* page = SlotOf(request->sample, slot);
    CMEM* objectHandle = page ? reinterpret_cast<CMEM*>(page->WordOf(slot)) : nullptr;
    CWaveObject* object = WaveObjectAt(objectHandle);
    const ResourceData data = *sample->GetData();
    // A sample has a single wave object and header. While object->wave is set, an earlier play has
    // not been finished by FinishEffect, and its header must not be reused.
    if (object == nullptr || data.handle == nullptr || object->wave != nullptr) return failed();

    m_priority = request->priority;
    m_object = objectHandle;
    m_busy = 1;
    // The data stays where it is while the device reads it.
    auto* address = static_cast<std::uint8_t*>(data.handle->Lock()) + data.offset;
    object->data = data.handle;
    // This play is counted from here on, so that the sample is not unloaded under the device.
    // EffectDone lowers the count, or the failure paths below do.
    sample->RaisePlayCount();
    // The copy outlives the caller's request: EffectDone queues a cut-off loop again from it, and
    // volume changes read its volumes.
    object->request = *request;
    HWAVEOUT wave = nullptr;
    // Uses the format the sample was converted to at loading. The object's handle goes along as
    // the instance value that EffectCallback receives.
    if (waveOutOpen(
            &wave, WAVE_MAPPER, &object->format, reinterpret_cast<DWORD_PTR>(&EffectCallback),
            reinterpret_cast<DWORD_PTR>(objectHandle), CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
        object->data->Unlock();
        object->data = nullptr;
        sample->LowerPlayCount();
        return failed();
    }
    object->wave = wave;
    WAVEHDR& header = *object->header;
    // Clears the flags left by the previous play; a header must be fresh before it is prepared.
    header = WAVEHDR{};
    header.lpData = reinterpret_cast<char*>(address);
    header.dwBufferLength = sample->GetSize();
    // A loop setting in the request overrides the sample's own.
    const bool loop = request->loopGiven ? request->loop != 0 : sample->Byte7() != 0;
    object->loop = loop ? 1 : 0;
    if (loop) {
        // Both flags on the same buffer make it the whole loop. The count is the largest possible,
        // so in practice the loop ends by a reset.
        header.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
        header.dwLoops = 0xFFFFFFFF;
    }
    // Left goes into the low word and right into the high word. The volume is set before the write
    // so that the sound does not start at another level.
    if (m_masterControl && request->volumesGiven) {
        object->volume =
            Scaled(request->left, m_masterLeft) | (Scaled(request->right, m_masterRight) << 16);
        waveOutSetVolume(wave, object->volume);
    } else {
        // Only noted for GetVoiceLeft and GetVoiceRight; nothing is set on the handle here.
        object->volume = PackVolumes(m_masterLeft, m_masterRight);
    }
    waveOutPrepareHeader(wave, &header, sizeof header);
    if (waveOutWrite(wave, &header, sizeof header) != MMSYSERR_NOERROR) {
        // FinishEffect unprepares, closes and unlocks; the play count is the one thing left to
        // undo.
        FinishEffect(object, wave);
        sample->LowerPlayCount();
        return failed();
    }
    // Set only once the device has accepted the buffer, so IsPlaying does not report a sound that
    // failed to start.
    m_key = request->sample;
    return 1;
}

// Ends a play in one of two ways. After a natural end m_stop is clear, and ProcessQueue frees the
// voice and replays the queue. During a reset by the driver m_stop is set, and the voice is left
// to the method that asked for the reset.
void CWaveOutDriver::EffectDone(HWAVEOUT wave, CMEM* objectHandle) {
    CLockGuard guard(*this);
    CWaveObject* object = WaveObjectAt(objectHandle);
    if (object == nullptr) return;
    // Comes before the queue is replayed: with object->wave cleared, the same sample can start
    // again at once.
    FinishEffect(object, wave);
    CSampleResource* sample = SampleOf(object->resource);
    if (!m_stop) {
        // A buffer that a reset from elsewhere overtook may come back after the voice moved on.
        if (m_object == objectHandle) ProcessQueue();
    } else if (object->loop && sample && !sample->StopFlag()) {
        // A looping sound cut off by a more important one comes back later.
        QueueRequest(new CWaveQueuedRequest(object->request));
    }
    // Lowered last. If the sample was queued or started again above, that has already raised the
    // count, so it does not drop to zero in between.
    if (sample && sample->PlayCount() != 0) sample->LowerPlayCount();
}

// Leaves m_busy, m_key and m_object as they are; the caller sets or clears them. Answers 0 when
// there is no open handle to reset.
std::int32_t CWaveOutDriver::ResetVoice(bool keepLoop) {
    CWaveObject* object = WaveObjectAt(m_object);
    if (object == nullptr || object->wave == nullptr) return 0;
    // EffectDone queues a cut-off sound again only while this flag is set.
    if (!keepLoop) object->loop = 0;
    // The reset makes the device return its buffer as done, and the flag lets EffectDone tell that
    // from a natural end.
    m_stop = 1;
    const MMRESULT r = waveOutReset(object->wave);
    m_stop = 0;
    return r == MMSYSERR_NOERROR ? 1 : 0;
}

std::int32_t CWaveOutDriver::ProcessQueue() {
    CLockGuard guard(*this);
    if (m_streamActive) {
        // Compared before the counts change, since a count already at 0 stays there: 1 and 0
        // differ but become 0 and 0. With 2 and 1 another header is written; with 1 and 1 there is
        // none to write.
        const bool differed = m_queued != m_written;
        if (m_queued) --m_queued;
        if (m_written) --m_written;
        if (differed) WriteNextHeader();
        return 1;
    }
    // The voice must be idle before the replay, or PlayEffect would weigh each queued request
    // against the sound that has just ended.
    m_object = nullptr;
    m_busy = 0;
    m_key = 0;
    return CSoundDriver::ProcessQueue();
}

std::int32_t CWaveOutDriver::RetryNow() {
    CLockGuard guard(*this);
    // While the voice is busy nothing needs doing: the end of the sound replays the queue.
    return m_busy ? 1 : ProcessQueue();
}

std::int32_t CWaveOutDriver::Stop(ResourceId key) {
    // The lock must allow nesting: StopAll and ProcessQueue take it again while it is held here.
    CLockGuard guard(*this);
    if (!m_streamActive && key == m_key) {
        // StopAll frees the voice without replaying the queue, so that is done here.
        if (StopAll()) ProcessQueue();
    }
    return RemoveQueued(key);
}

std::int32_t CWaveOutDriver::StopAll() {
    CLockGuard guard(*this);
    // An idle voice counts as stopped.
    if (!m_busy) return 1;
    if (m_streamActive) {
        StopStream();
        return 1;
    }
    // Asks that a loop not be queued again. The fields are cleared afterwards because the reset
    // finds its wave object through m_object.
    const std::int32_t reset = ResetVoice(false);
    m_key = 0;
    m_busy = 0;
    m_object = nullptr;
    return reset;
}

std::int32_t CWaveOutDriver::Reset() {
    CLockGuard guard(*this);
    // The queue is emptied first, so no waiting request can start when the voice falls idle. Both
    // results are kept in variables so that StopAll runs whatever FlushQueue answers.
    const std::int32_t dropped = FlushQueue();
    const std::int32_t stopped = StopAll();
    return dropped || stopped ? 1 : 0;
}

std::int32_t CWaveOutDriver::IsPlaying(ResourceId key) {
    CLockGuard guard(*this);
    // Key 0 asks about any sound. A voice in the middle of a reset does not count, but a request
    // still queued does.
    const bool voice = key == 0 ? m_key != 0 : m_key == key;
    if (voice && !m_stop && !m_streamActive) return 1;
    return IsQueued(key);
}

void CWaveOutDriver::Service() {
    CLockGuard guard(*this);
    // A sample that unloads waits for its plays: they end here rather than at their end.
    if (m_busy && !m_streamActive) {
        CWaveObject* object = WaveObjectAt(m_object);
        CSampleResource* sample = object ? SampleOf(object->resource) : nullptr;
        if (sample && sample->StopFlag()) StopAll();
    }
    // Dropping a request also gives back the play it holds, which the unloading sample waits for.
    // The cast relies on each node being a CWaveQueuedRequest, the type both PlayEffect and
    // EffectDone queue.
    RemoveQueuedIf([](const CQueuedRequest& node) {
        CSampleResource* sample = SampleOf(static_cast<const CWaveQueuedRequest&>(node).Resource());
        return sample && sample->StopFlag();
    });
    // Comes last, when requests for unloading samples are gone from the queue.
    RunDeferredRetry();
}

// ---- volumes -------------------------------------------------------------------------------

void CWaveOutDriver::ApplyEffectVolume() {
    // Starts from the request's unscaled volumes, not from object->volume, so that repeated master
    // changes do not add up. A request of 0x8000 gives 0x4000 under master 0x8000 and 0x7FFF once
    // the master is 0xFFFF.
    CWaveObject* object = WaveObjectAt(m_object);
    if (object == nullptr || object->wave == nullptr) return;
    // An effect started without volumes plays at the master volumes.
    object->volume = object->request.volumesGiven
                         ? Scaled(object->request.left, m_masterLeft) |
                               (Scaled(object->request.right, m_masterRight) << 16)
                         : PackVolumes(m_masterLeft, m_masterRight);
    waveOutSetVolume(object->wave, object->volume);
}

std::int32_t CWaveOutDriver::SetMasterVolume(std::uint16_t left, std::uint16_t right) {
    CLockGuard guard(*this);
    if (!m_masterControl) return 0;
    m_masterLeft = left;
    m_masterRight = right;
    if (m_busy) {
        if (m_streamActive) {
            // The stream's own volume is unchanged; it is passed again so that the new master
            // volume is applied.
            SetStreamVolume(m_streamVolume);
        } else {
            ApplyEffectVolume();
        }
    }
    return 1;
}

std::int32_t CWaveOutDriver::SetVoiceVolumes(std::int32_t, std::uint16_t left,
                                             std::uint16_t right) {
    CLockGuard guard(*this);
    CWaveObject* object = WaveObjectAt(m_object);
    // Needs a device with volume control and an effect whose wave handle is open. The channel is
    // ignored, as there is only one voice.
    if (!m_voiceControl || !m_busy || m_streamActive || object == nullptr ||
        object->wave == nullptr) {
        return 0;
    }
    object->volume = Scaled(left, m_masterLeft) | (Scaled(right, m_masterRight) << 16);
    waveOutSetVolume(object->wave, object->volume);
    return 1;
}

std::int32_t CWaveOutDriver::SetVoiceLeft(std::int32_t channel, std::uint16_t left) {
    CLockGuard guard(*this);
    CWaveObject* object = WaveObjectAt(m_object);
    // The other side comes from the request because object->volume is already scaled and would be
    // scaled a second time.
    return object ? SetVoiceVolumes(channel, left, object->request.right) : 0;
}

std::int32_t CWaveOutDriver::SetVoiceRight(std::int32_t channel, std::uint16_t right) {
    CLockGuard guard(*this);
    CWaveObject* object = WaveObjectAt(m_object);
    return object ? SetVoiceVolumes(channel, object->request.left, right) : 0;
}

std::uint16_t CWaveOutDriver::GetVoiceLeft(std::int32_t) {
    CLockGuard guard(*this);
    CWaveObject* object = WaveObjectAt(m_object);
    // Answers the volume after master scaling, not the one asked for: 0xFFFF under master 0x8000
    // reads back as 0x7FFF. It is 0 when no effect plays.
    return m_busy && !m_streamActive && object ? LeftVolume(object->volume) : 0;
}

std::uint16_t CWaveOutDriver::GetVoiceRight(std::int32_t) {
    CLockGuard guard(*this);
    CWaveObject* object = WaveObjectAt(m_object);
    return m_busy && !m_streamActive && object ? RightVolume(object->volume) : 0;
}
