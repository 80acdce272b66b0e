// DirectSound's null device: DSOUND.DLL with DirectSoundCreate, the device object, its primary
// buffer and secondary buffers whose play positions move at their sample rate.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "host_memory.h"
#include "modules.h"
#include "plat/dsound.h"
#include "plat/windows_folders.h"
#include "sound_engine.h"

namespace plat::detail {

namespace {

// Plays sound without hardware: a program gets a device from DirectSoundCreate, and the device
// makes buffers that hold PCM bytes and a play position. Secondary buffers register with the sound
// engine, which calls Advance with the milliseconds gone by; that moves the position and, when
// asked, mixes the frames played. A device and its buffers share one DeviceShared block, through
// which the primary buffer's volume and pan reach the mix of the secondary ones. The interface
// methods take the engine's lock, and live objects are listed so that a snapshot can read them.
constexpr int kFirstBufferId = 1;

class DsBuffer;

// What a device's buffers share with it.
struct DeviceShared {
    HWND window = nullptr;
    // Zero until SetCooperativeLevel succeeds, which is below DSSCL_PRIORITY, so SetFormat refuses
    // until then.
    DWORD level = 0;
    // Not owned: the primary buffer clears this pointer as it is destroyed.
    DsBuffer* primary = nullptr;
    LONG primaryVolume = 0;
    LONG primaryPan = 0;
};

// The list is never destroyed, so a buffer released while the process shuts down can still remove
// itself.
std::vector<DsBuffer*>& LiveBuffers() {
    static auto* list = new std::vector<DsBuffer*>;
    return *list;
}

// The header must agree with itself: 16-bit stereo at 22050 Hz needs 2 * 16 / 8 = 4 bytes a frame
// and 22050 * 4 = 88200 bytes a second. Null is refused, so callers may dereference the pointer
// once this passes, and divide by the block size.
bool ValidPcm(const WAVEFORMATEX* f) {
    return f && f->wFormatTag == WAVE_FORMAT_PCM && (f->nChannels == 1 || f->nChannels == 2) &&
           (f->wBitsPerSample == 8 || f->wBitsPerSample == 16) && f->nSamplesPerSec >= 100 &&
           f->nSamplesPerSec <= 200000 && f->nBlockAlign == f->nChannels * f->wBitsPerSample / 8 &&
           f->nAvgBytesPerSec == f->nSamplesPerSec * f->nBlockAlign;
}

bool SameFormat(const WAVEFORMATEX& a, const WAVEFORMATEX& b) {
    return a.nChannels == b.nChannels && a.nSamplesPerSec == b.nSamplesPerSec &&
           a.wBitsPerSample == b.wBitsPerSample;
}

// An empty list admits the three rates below in each channel count and width that ValidPcm allows;
// a filled list replaces that rule altogether.
bool AcceptedPrimary(const WAVEFORMATEX& f) {
    const auto& list = AcceptedPrimaryFormats();
    if (list.empty()) {
        return f.nSamplesPerSec == 11025 || f.nSamplesPerSec == 22050 || f.nSamplesPerSec == 44100;
    }
    return std::any_of(list.begin(), list.end(),
                       [&](const WAVEFORMATEX& a) { return SameFormat(a, f); });
}

// Hundredths of a decibel to a linear factor: 0 gives 1.0, -600 about 0.5 and -2000 gives 0.1.
float Decibels(LONG hundredths) {
    return static_cast<float>(std::pow(10.0, hundredths / 2000.0));
}

// An error the test asked for, else none.
#define DS_FAULT(call)                                                                             \
    if (auto fault = TakeSoundFault(call)) return static_cast<HRESULT>(*fault)

// The lock has to be recursive: CreateSoundBuffer holds it while calling AddRef on the primary
// buffer, which takes it again.
std::recursive_mutex& EngineLock() {
    return Engine().mutex;
}

// Serves as both kinds of buffer. A primary has no sample bytes and carries the format, volume and
// pan; a secondary has bytes and is driven by the engine through MsToNextEvent and Advance.
class DsBuffer final : public IDirectSoundBuffer, public PacedSource {
public:
    // A dataId of 0 means fresh bytes, named after the buffer's own id. A duplicate passes the
    // original's dataId, so a snapshot shows which buffers share their bytes.
    DsBuffer(std::shared_ptr<DeviceShared> device, bool primary, DWORD flags,
             const WAVEFORMATEX& format, std::shared_ptr<std::vector<std::uint8_t>> data,
             int dataId)
        : m_device(std::move(device)), m_primary(primary), m_flags(flags), m_format(format),
          m_data(std::move(data)), id(NextId()), dataId(dataId ? dataId : id) {
        LiveBuffers().push_back(this);
        if (!m_primary) AddSoundSource(this);
    }
    ~DsBuffer() override {
        RemoveSoundSource(this);
        auto& live = LiveBuffers();
        live.erase(std::remove(live.begin(), live.end(), this), live.end());
        // Without this the next request for a primary would add a reference to a destroyed object.
        if (m_device->primary == this) m_device->primary = nullptr;
    }

    ULONG AddRef() override {
        std::lock_guard lock(EngineLock());
        return ++m_refs;
    }
    ULONG Release() override {
        std::lock_guard lock(EngineLock());
        const ULONG left = --m_refs;
        // The lock belongs to the engine, not to the buffer, so the guard can still release it
        // after the delete; the count is returned from a local for the same reason.
        if (left == 0) delete this;
        return left;
    }
    HRESULT GetVolume(LONG* volume) override {
        std::lock_guard lock(EngineLock());
        // A requested error is answered ahead of the argument checks, whatever the arguments are.
        DS_FAULT("GetVolume");
        if (!volume) return DSERR_INVALIDPARAM;
        if (!(m_flags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
        *volume = m_volume;
        return DS_OK;
    }
    HRESULT GetPan(LONG* pan) override {
        std::lock_guard lock(EngineLock());
        DS_FAULT("GetPan");
        if (!pan) return DSERR_INVALIDPARAM;
        if (!(m_flags & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
        *pan = m_pan;
        return DS_OK;
    }
    HRESULT SetVolume(LONG volume) override {
        std::lock_guard lock(EngineLock());
        DS_FAULT("SetVolume");
        if (!(m_flags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
        // A value out of range is refused, not clamped, and the old volume stays.
        if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
        m_volume = volume;
        // Secondary buffers read the primary's volume from the shared block when they mix, so it
        // has to be written there too.
        if (m_primary) m_device->primaryVolume = volume;
        return DS_OK;
    }
    HRESULT SetPan(LONG pan) override {
        std::lock_guard lock(EngineLock());
        DS_FAULT("SetPan");
        if (!(m_flags & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
        if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
        m_pan = pan;
        if (m_primary) m_device->primaryPan = pan;
        return DS_OK;
    }
    // The order of the checks decides the answer: a secondary buffer gets DSERR_INVALIDCALL
    // whatever the level, a malformed header DSERR_INVALIDPARAM, and a sound header outside the
    // accepted formats DSERR_BADFORMAT.
    HRESULT SetFormat(const WAVEFORMATEX* format) override {
        std::lock_guard lock(EngineLock());
        DS_FAULT("SetFormat");
        if (!m_primary) return DSERR_INVALIDCALL;
        if (m_device->level < DSSCL_PRIORITY) return DSERR_PRIOLEVELNEEDED;
        if (!ValidPcm(format)) return DSERR_INVALIDPARAM;
        if (!AcceptedPrimary(*format)) return DSERR_BADFORMAT;
        m_format = *format;
        return DS_OK;
    }
    // Goes on from the current position without rewinding; on a buffer already playing it just
    // replaces the looping flag.
    HRESULT Play(DWORD, DWORD, DWORD flags) override {
        std::lock_guard lock(EngineLock());
        DS_FAULT("Play");
        m_playing = true;
        m_looping = (flags & DSBPLAY_LOOPING) != 0;
        return DS_OK;
    }
    HRESULT Stop() override {
        std::lock_guard lock(EngineLock());
        DS_FAULT("Stop");
        m_playing = false;
        return DS_OK;
    }
    // Looping is reported only along with playing, though m_looping keeps its value after a stop.
    HRESULT GetStatus(DWORD* status) override {
        std::lock_guard lock(EngineLock());
        DS_FAULT("GetStatus");
        if (!status) return DSERR_INVALIDPARAM;
        *status =
            (m_playing ? DSBSTATUS_PLAYING : 0) | (m_playing && m_looping ? DSBSTATUS_LOOPING : 0);
        return DS_OK;
    }
    // Both positions are the same, and either pointer may be null.
    HRESULT GetCurrentPosition(DWORD* play, DWORD* write) override {
        std::lock_guard lock(EngineLock());
        DS_FAULT("GetCurrentPosition");
        if (play) *play = m_position;
        if (write) *write = m_position;
        return DS_OK;
    }
    HRESULT SetCurrentPosition(DWORD position) override {
        std::lock_guard lock(EngineLock());
        DS_FAULT("SetCurrentPosition");
        if (m_primary) return DSERR_INVALIDCALL;
        if (position >= Size()) return DSERR_INVALIDPARAM;
        // Rounds down to a whole frame: with 4-byte frames, position 10 becomes 10 - 2 = 8.
        m_position = position - position % m_format.nBlockAlign;
        m_phase = 0;
        return DS_OK;
    }
    // Hands out pointers straight into the bytes, so Unlock has nothing to copy back and
    // duplicates see the writes too. A range past the end wraps: in 1000 bytes, 300 from offset
    // 900 become 100 bytes at 900 and 200 at the start.
    HRESULT Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2,
                 DWORD* bytes2, DWORD) override {
        std::lock_guard lock(EngineLock());
        DS_FAULT("Lock");
        if (m_primary) return DSERR_INVALIDCALL;
        if (!part1 || !bytes1 || offset >= Size() || bytes == 0 || bytes > Size()) {
            return DSERR_INVALIDPARAM;
        }
        const DWORD first = std::min(bytes, Size() - offset);
        *part1 = m_data->data() + offset;
        *bytes1 = first;
        if (part2) *part2 = bytes > first ? m_data->data() : nullptr;
        if (bytes2) *bytes2 = bytes - first;
        return DS_OK;
    }
    HRESULT Unlock(void*, DWORD, void*, DWORD) override {
        std::lock_guard lock(EngineLock());
        DS_FAULT("Unlock");
        return DS_OK;
    }

    // The one event a buffer has is reaching its end, so a stopped or looping buffer reports none.
    DWORD MsToNextEvent() const override {
        if (!m_playing || m_looping || m_format.nBlockAlign == 0) return kNoSoundEvent;
        return MsFor((Size() - m_position) / m_format.nBlockAlign, m_format.nSamplesPerSec,
                     m_phase);
    }
    // The position moves the same way with or without a mix, so timing does not depend on whether
    // sound is wanted.
    void Advance(DWORD ms, SoundMix* mix) override {
        if (!m_playing || m_primary || Size() == 0) return;
        const DWORD align = m_format.nBlockAlign;
        const DWORD frames = FramesIn(ms, m_format.nSamplesPerSec, m_phase);
        const DWORD sizeFrames = Size() / align;
        const DWORD start = m_position / align;
        DWORD played = frames;
        // A sound that does not loop is cut at its end: from frame 90 of 100 with 25 due, 10 are
        // played. A looping one plays all 25 and lands on frame 15.
        if (!m_looping) played = std::min(frames, sizeFrames - start);
        if (mix) {
            // Adding hundredths of a decibel multiplies the factors: -600 here and -600 on the
            // primary make -1200, about a quarter.
            float left = Decibels(m_volume + m_device->primaryVolume);
            float right = left;
            const LONG pan = m_pan + m_device->primaryPan;
            // Pan just lowers the far side: +1000 leaves the right alone and scales the left by
            // about 0.32.
            if (pan > 0) left *= Decibels(-pan);
            if (pan < 0) right *= Decibels(pan);
            mix->Add(played, left, right, [&](DWORD k) {
                return ReadFrame(m_data->data() + std::size_t((start + k) % sizeFrames) * align,
                                 m_format);
            });
        }
        if (m_looping) {
            // The sum is made in 64 bits so that it cannot overflow before the remainder is taken.
            m_position = static_cast<DWORD>((std::uint64_t{start} + frames) % sizeFrames) * align;
        } else if (start + played >= sizeFrames) {
            // A finished sound rewinds, so the next Play starts from its first frame.
            m_playing = false;
            m_position = 0;
            m_phase = 0;
        } else {
            m_position = (start + played) * align;
        }
    }

    // Takes no lock itself; the caller must hold the engine's, as SnapshotDirectSound does.
    DsBufferSnapshot State() const {
        return {id,        dataId,    m_primary,  m_flags,  m_format, Size(),
                m_playing, m_looping, m_position, m_volume, m_pan,    *m_data};
    }

private:
    // Ids start above 0, which the constructor reads as no dataId. The plain counter relies on
    // buffers being made under the engine's lock.
    static int NextId() {
        static int next = kFirstBufferId;
        return next++;
    }
    DWORD Size() const { return static_cast<DWORD>(m_data->size()); }

    // Keeps the shared block alive when the device is released before its buffers.
    std::shared_ptr<DeviceShared> m_device;
    bool m_primary;
    DWORD m_flags;
    WAVEFORMATEX m_format;
    // Shared among duplicates; position, volume and playing state are each buffer's own.
    std::shared_ptr<std::vector<std::uint8_t>> m_data;
    ULONG m_refs = 1;
    bool m_playing = false;
    bool m_looping = false;
    DWORD m_position = 0;
    DWORD m_phase = 0;
    LONG m_volume = 0;
    LONG m_pan = 0;

public:
    // Must be declared before dataId, which may copy it: members are initialised in the order of
    // declaration.
    const int id;
    const int dataId;
    friend class DsDevice;
};

class DsDevice final : public IDirectSound {
public:
    DsDevice() : m_shared(std::make_shared<DeviceShared>()) { LiveDevices().push_back(this); }
    ~DsDevice() override {
        auto& live = LiveDevices();
        live.erase(std::remove(live.begin(), live.end(), this), live.end());
    }
    static std::vector<DsDevice*>& LiveDevices() {
        static auto* list = new std::vector<DsDevice*>;
        return *list;
    }
    ULONG AddRef() override {
        std::lock_guard lock(EngineLock());
        return ++m_refs;
    }
    ULONG Release() override {
        std::lock_guard lock(EngineLock());
        const ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }
    HRESULT SetCooperativeLevel(HWND window, DWORD level) override {
        std::lock_guard lock(EngineLock());
        DS_FAULT("SetCooperativeLevel");
        if (window == nullptr || level < DSSCL_NORMAL || level > 4) return DSERR_INVALIDPARAM;
        m_shared->window = window;
        m_shared->level = level;
        return DS_OK;
    }
    HRESULT CreateSoundBuffer(const DSBUFFERDESC* d, IDirectSoundBuffer** buffer,
                              void* outer) override {
        HostHeapScope hostHeap;
        std::lock_guard lock(EngineLock());
        DS_FAULT("CreateSoundBuffer");
        if (!d || !buffer || d->dwSize != kDirectSoundBufferDescSize) return DSERR_INVALIDPARAM;
        if (outer) return DSERR_NOAGGREGATION;
        if (d->dwFlags & DSBCAPS_PRIMARYBUFFER) {
            if (d->dwBufferBytes != 0 || d->lpwfxFormat) return DSERR_INVALIDPARAM;
            // A device has one primary at a time: a further request gets the same object with one
            // more reference, and its own flags are not applied.
            if (m_shared->primary) {
                m_shared->primary->AddRef();
            } else {
                // The device starts at 22050 Hz, 8 bits, stereo.
                const WAVEFORMATEX start{WAVE_FORMAT_PCM, 2, 22050, 44100, 2, 8, 0};
                m_shared->primary = new DsBuffer(m_shared, true, d->dwFlags, start,
                                                 std::make_shared<std::vector<std::uint8_t>>(), 0);
            }
            *buffer = m_shared->primary;
            return DS_OK;
        }
        if (!ValidPcm(d->lpwfxFormat)) return DSERR_BADFORMAT;
        if (d->dwBufferBytes < DSBSIZE_MIN || d->dwBufferBytes > DSBSIZE_MAX) {
            return DSERR_INVALIDPARAM;
        }
        // Unsigned 8-bit samples rest at 0x80, signed 16-bit ones at 0.
        const std::uint8_t silence = d->lpwfxFormat->wBitsPerSample == 8 ? 0x80 : 0;
        auto data = std::make_shared<std::vector<std::uint8_t>>(d->dwBufferBytes, silence);
        *buffer = new DsBuffer(m_shared, false, d->dwFlags, *d->lpwfxFormat, std::move(data), 0);
        return DS_OK;
    }
    HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* original,
                                 IDirectSoundBuffer** duplicate) override {
        HostHeapScope hostHeap;
        std::lock_guard lock(EngineLock());
        DS_FAULT("DuplicateSoundBuffer");
        auto* from = static_cast<DsBuffer*>(original);
        if (!from || !duplicate) return DSERR_INVALIDPARAM;
        if (from->m_primary) return DSERR_INVALIDCALL;
        // The duplicate shares the original's bytes but starts stopped at position 0; volume and
        // pan are carried over below.
        auto* copy = new DsBuffer(m_shared, false, from->m_flags, from->m_format, from->m_data,
                                  from->dataId);
        copy->m_volume = from->m_volume;
        copy->m_pan = from->m_pan;
        *duplicate = copy;
        return DS_OK;
    }

    DsDeviceSnapshot State() const {
        return {m_shared->window, m_shared->level, m_shared->primary != nullptr};
    }

private:
    std::shared_ptr<DeviceShared> m_shared;
    ULONG m_refs = 1;
};

HRESULT DirectSoundCreate(const void* device, IDirectSound** object, void* outer) {
    HostHeapScope hostHeap;
    std::lock_guard lock(EngineLock());
    DS_FAULT("DirectSoundCreate");
    if (!object) return DSERR_INVALIDPARAM;
    if (outer) return DSERR_NOAGGREGATION;
    // Only the default device exists, which the program asks for with null.
    if (device) return DSERR_NODRIVER;
    *object = new DsDevice;
    return DS_OK;
}

std::string SystemDsound() {
    char folder[260];
    GetSystemDirectoryA(folder, sizeof folder);
    return std::string(folder) + "\\DSOUND.DLL";
}

} // namespace

std::vector<WAVEFORMATEX>& AcceptedPrimaryFormats() {
    static auto* list = new std::vector<WAVEFORMATEX>;
    return *list;
}

void OfferDirectSound(DWORD versionMS, DWORD versionLS) {
    RegisterModule("DSOUND.DLL",
                   {{"DirectSoundCreate", reinterpret_cast<FARPROC>(&DirectSoundCreate)}});
    SetFileVersion(SystemDsound(), versionMS, versionLS);
}

// Undoes both steps of OfferDirectSound; devices and buffers already made stay listed.
void WithdrawDirectSound() {
    UnregisterModule("DSOUND.DLL");
    ClearFileVersion(SystemDsound());
}

DirectSoundSnapshot SnapshotDirectSound() {
    // One lock over both loops, so devices and buffers are seen at the same moment.
    std::lock_guard lock(EngineLock());
    DirectSoundSnapshot s;
    for (DsDevice* d : DsDevice::LiveDevices())
        s.devices.push_back(d->State());
    for (DsBuffer* b : LiveBuffers())
        s.buffers.push_back(b->State());
    return s;
}

} // namespace plat::detail
