// Wave output's null devices: handles that take their queued buffers at the sample rate and
// give each back done, on the wave callback thread when it played to its end and on the
// caller's thread when waveOutReset took it back.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "host_memory.h"
#include "plat/mmsystem.h"
#include "sound_engine.h"

namespace plat::detail {

namespace {

// Handles are numbers well above the device numbers that the volume calls also take.
constexpr std::uintptr_t kFirstWaveHandle = 0x10000;
constexpr DWORD kEveryFormat = 0xFFF;
constexpr char kNullDeviceName[] = "Null Wave Device";

// The derived fields must agree with the rest: 44100 Hz stereo at 16 bits needs a block of 4 bytes
// and 176400 bytes a second. A block is thus never 0, and WaveHandle can divide by nBlockAlign.
bool ValidPcm(const WAVEFORMATEX* f) {
    return f && f->wFormatTag == WAVE_FORMAT_PCM && (f->nChannels == 1 || f->nChannels == 2) &&
           (f->wBitsPerSample == 8 || f->wBitsPerSample == 16) && f->nSamplesPerSec >= 100 &&
           f->nSamplesPerSec <= 200000 && f->nBlockAlign == f->nChannels * f->wBitsPerSample / 8 &&
           f->nAvgBytesPerSec == f->nSamplesPerSec * f->nBlockAlign;
}

// The format bit of a PCM format, or 0 for a rate that has none.
DWORD FormatBit(const WAVEFORMATEX& f) {
    int rate;
    switch (f.nSamplesPerSec) {
    case 11025:
        rate = 0;
        break;
    case 22050:
        rate = 1;
        break;
    case 44100:
        rate = 2;
        break;
    default:
        return 0;
    }
    // Stereo adds 1 and 16 bits add 2, so each rate owns four neighbouring bits: 44100 Hz stereo
    // at 16 bits is bit 2 * 4 + 3 = 11, or 0x800. With three rates that makes the twelve bits of
    // kEveryFormat.
    const int index = (f.nChannels == 2 ? 1 : 0) + (f.wBitsPerSample == 16 ? 2 : 0);
    return DWORD{1} << (rate * 4 + index);
}

// A rate without a bit, such as 8000 Hz, cannot be looked up in the mask and passes on any device.
bool DeviceOffers(const WaveDeviceState& device, const WAVEFORMATEX& f) {
    const DWORD bit = FormatBit(f);
    return bit == 0 || (device.formats & bit) != 0;
}

class WaveHandle;

// The open handles by number. Users of the table hold the engine's mutex, since completions on the
// wave thread look handles up too.
std::map<std::uintptr_t, std::unique_ptr<WaveHandle>>& Handles() {
    static auto* table = new std::map<std::uintptr_t, std::unique_ptr<WaveHandle>>;
    return *table;
}

// One open output: a queue of buffers played front to back. The sound engine asks MsToNextEvent
// when the front buffer ends and moves time on with Advance. position and loopsLeft describe the
// front buffer alone, so StartHead must run whenever the front changes.
class WaveHandle final : public PacedSource {
public:
    WaveHandle(std::uintptr_t id, UINT device, const WAVEFORMATEX& format, WAVEOUTPROC callback,
               DWORD_PTR instance)
        : id(id), device(device), format(format), callback(callback), instance(instance) {}
    // Takes back the raw pointer that waveOutOpen registered, so erasing a handle from the table
    // also removes it from the engine.
    ~WaveHandle() override { RemoveSoundSource(this); }

    HWAVEOUT Handle() const { return reinterpret_cast<HWAVEOUT>(id); }

    DWORD MsToNextEvent() const override {
        if (queue.empty()) return kNoSoundEvent;
        return MsFor(RemainingFrames(), format.nSamplesPerSec, phase);
    }

    // Turns the milliseconds into frames and spends them along the queue, so one call may finish
    // several buffers. With 100 frames to spend and 30 left in the front buffer, that one is
    // completed and the next starts 70 frames in.
    void Advance(DWORD ms, SoundMix* mix) override {
        if (queue.empty()) {
            phase = 0;
            return;
        }
        DWORD frames = FramesIn(ms, format.nSamplesPerSec, phase);
        // Mix reads from position, so it has to come before the loop that moves position.
        if (mix) Mix(frames, *mix);
        while (!queue.empty()) {
            const DWORD remaining = RemainingFrames();
            // Strictly less: when the frames reach the end exactly, the buffer is completed now.
            // An empty buffer has 0 frames remaining and is completed even when frames is 0.
            if (frames < remaining) {
                position += frames * format.nBlockAlign;
                break;
            }
            frames -= remaining;
            WAVEHDR* head = queue.front();
            // loopsLeft includes the pass just ended, so a count of 3 rewinds twice and then
            // completes. A buffer without one whole frame would use up no frames at each rewind,
            // so it is completed at once whatever its count.
            if (loopsLeft > 1 && Usable(head) != 0) {
                --loopsLeft;
                position = 0;
                continue;
            }
            queue.pop_front();
            Complete(head, true);
            StartHead();
        }
    }

    // Marks the buffer done; one played to its end is given back on the wave thread.
    void Complete(WAVEHDR* header, bool played) {
        header->dwFlags = (header->dwFlags | WHDR_DONE) & ~WHDR_INQUEUE;
        if (!played || callback == nullptr) return;
        const std::uintptr_t handle = id;
        // Captures the handle's number rather than this, because the handle may be closed and
        // destroyed before the completion runs.
        Engine().waveCompletions.push_back([handle, header] {
            WAVEOUTPROC proc;
            DWORD_PTR user;
            {
                auto& e = Engine();
                std::lock_guard lock(e.mutex);
                auto it = Handles().find(handle);
                // A handle closed since: nobody waits for its buffers any more.
                if (it == Handles().end()) return;
                // Copied under the lock and called after its release, so that the callback can
                // call the waveOut functions, which take the same mutex.
                proc = it->second->callback;
                user = it->second->instance;
            }
            ProgramHeapScope program;
            proc(reinterpret_cast<HWAVEOUT>(handle), WOM_DONE, user,
                 reinterpret_cast<DWORD_PTR>(header), 0);
        });
    }

    void StartHead() {
        position = 0;
        if (queue.empty()) return;
        const WAVEHDR* head = queue.front();
        // Without WHDR_BEGINLOOP, or with a count of 0 or 1, the buffer plays once.
        loopsLeft = (head->dwFlags & WHDR_BEGINLOOP) && head->dwLoops > 1 ? head->dwLoops : 1;
    }

    const std::uintptr_t id;
    const UINT device;
    const WAVEFORMATEX format;
    const WAVEOUTPROC callback;
    const DWORD_PTR instance;
    // Not owned: the program must keep a header and its data alive until WHDR_DONE is set.
    std::deque<WAVEHDR*> queue;
    DWORD position = 0; // bytes into the first queued buffer
    DWORD phase = 0;
    DWORD loopsLeft = 1;

private:
    // Leaves out a broken frame at the end: with 4-byte frames, 1003 bytes count as 1000.
    DWORD Usable(const WAVEHDR* h) const {
        return h->dwBufferLength - h->dwBufferLength % format.nBlockAlign;
    }
    // Needs a non-empty queue. The comparison keeps the unsigned subtraction from wrapping.
    DWORD RemainingFrames() const {
        const DWORD length = Usable(queue.front());
        return position < length ? (length - position) / format.nBlockAlign : 0;
    }
    void Mix(DWORD frames, SoundMix& mix) {
        const WAVEHDR* head = queue.front();
        const DWORD available = std::min(frames, RemainingFrames());
        // The device table can be replaced while a handle is open; a device number that it no
        // longer holds plays as silence.
        const DWORD volume = device < WaveDevices().size() ? WaveDevices()[device].volume : 0;
        // The low word is the left volume and the high word the right: 0x8000FFFF gives 1.0 on the
        // left and about 0.5 on the right.
        const float left = static_cast<float>(volume & 0xFFFF) / 65535.0f;
        const float right = static_cast<float>(volume >> 16) / 65535.0f;
        const auto* data = reinterpret_cast<const std::uint8_t*>(head->lpData) + position;
        mix.Add(available, left, right, [&](DWORD k) {
            return ReadFrame(data + std::size_t(k) * format.nBlockAlign, format);
        });
    }
};

// Null for a number never given out or already closed. The pointer holds good only under the
// engine's mutex, as a close destroys the handle.
WaveHandle* Find(HWAVEOUT wave) {
    auto it = Handles().find(reinterpret_cast<std::uintptr_t>(wave));
    return it == Handles().end() ? nullptr : it->second.get();
}

// A handle, or a device number in the handle's place; null when neither.
WaveDeviceState* DeviceOf(HWAVEOUT wave) {
    auto& devices = WaveDevices();
    const auto number = reinterpret_cast<std::uintptr_t>(wave);
    // Handles start at 0x10000, so a smaller number that fits the table is a device. A null handle
    // therefore means device 0.
    if (number < devices.size()) return &devices[number];
    WaveHandle* handle = Find(wave);
    return handle && handle->device < devices.size() ? &devices[handle->device] : nullptr;
}

void Tell(WAVEOUTPROC callback, HWAVEOUT wave, UINT message, DWORD_PTR instance,
          DWORD_PTR header = 0) {
    if (callback) {
        ProgramHeapScope program;
        callback(wave, message, instance, header, 0);
    }
}

// Leaves the calling function with the fault's code. It stands before the argument checks, so a
// fault takes precedence over a bad handle or pointer.
#define WAVE_FAULT(call)                                                                           \
    if (auto fault = ::plat::detail::TakeSoundFault(call)) return static_cast<MMRESULT>(*fault)

} // namespace

std::vector<WaveDeviceState>& WaveDevices() {
    static auto* devices = new std::vector<WaveDeviceState>{
        {kNullDeviceName, kEveryFormat, WAVECAPS_VOLUME | WAVECAPS_LRVOLUME, 0xFFFFFFFF}};
    return *devices;
}

void ResetWaveDevices() {
    std::lock_guard lock(Engine().mutex);
    WaveDevices() = {
        {kNullDeviceName, kEveryFormat, WAVECAPS_VOLUME | WAVECAPS_LRVOLUME, 0xFFFFFFFF}};
}

// Buffers still queued are not marked done, and completions already waiting find no handle and
// call nothing.
void ForgetWaveHandles() {
    std::lock_guard lock(Engine().mutex);
    Handles().clear();
}

std::vector<WaveOutSnapshot> SnapshotWaveOuts() {
    std::lock_guard lock(Engine().mutex);
    std::vector<WaveOutSnapshot> list;
    for (auto& [id, h] : Handles()) {
        list.push_back({h->Handle(), h->device, h->format,
                        std::vector<WAVEHDR*>(h->queue.begin(), h->queue.end()), h->position});
    }
    return list;
}

} // namespace plat::detail

namespace plat {

using detail::Engine;

UINT waveOutGetNumDevs() {
    detail::HostHeapScope hostHeap;
    std::lock_guard lock(Engine().mutex);
    return static_cast<UINT>(detail::WaveDevices().size());
}

MMRESULT waveOutGetDevCapsA(UINT_PTR device, WAVEOUTCAPSA* caps, UINT size) {
    detail::HostHeapScope hostHeap;
    std::lock_guard lock(Engine().mutex);
    WAVE_FAULT("waveOutGetDevCapsA");
    const auto& devices = detail::WaveDevices();
    if (device >= devices.size()) return MMSYSERR_BADDEVICEID;
    if (caps == nullptr || size < sizeof(WAVEOUTCAPSA)) return MMSYSERR_INVALPARAM;
    *caps = WAVEOUTCAPSA{};
    std::strncpy(caps->szPname, devices[device].name.c_str(), sizeof caps->szPname - 1);
    caps->dwFormats = devices[device].formats;
    caps->wChannels = 2;
    caps->dwSupport = devices[device].support;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutOpen(HWAVEOUT* wave, UINT device, const WAVEFORMATEX* format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags) {
    detail::HostHeapScope hostHeap;
    WAVEOUTPROC proc = nullptr;
    HWAVEOUT opened;
    {
        std::lock_guard lock(Engine().mutex);
        WAVE_FAULT("waveOutOpen");
        if (wave == nullptr) return MMSYSERR_INVALPARAM;
        if (!detail::ValidPcm(format)) return WAVERR_BADFORMAT;
        const auto& devices = detail::WaveDevices();
        UINT chosen = device;
        if (device == WAVE_MAPPER) {
            // The table's size stands for "none found" and lets the loop end at the first device
            // that offers the format. An empty table gives the same value, so it is told apart
            // first.
            chosen = static_cast<UINT>(devices.size());
            for (UINT d = 0; d < devices.size() && chosen == devices.size(); ++d) {
                if (detail::DeviceOffers(devices[d], *format)) chosen = d;
            }
            if (devices.empty()) return MMSYSERR_NODRIVER;
            if (chosen == devices.size()) return WAVERR_BADFORMAT;
        } else if (device >= devices.size()) {
            return MMSYSERR_BADDEVICEID;
        } else if (!detail::DeviceOffers(devices[device], *format)) {
            return WAVERR_BADFORMAT;
        }
        if ((flags & 0x70000) == CALLBACK_FUNCTION) {
            proc = reinterpret_cast<WAVEOUTPROC>(callback);
        } else if ((flags & 0x70000) != CALLBACK_NULL) {
            return MMSYSERR_INVALFLAG;
        }
        // Counts up under the mutex and is not set back by ForgetWaveHandles, so a stale handle
        // does not come to name a newer one.
        static std::uintptr_t next = detail::kFirstWaveHandle;
        const std::uintptr_t id = next++;
        auto handle = std::make_unique<detail::WaveHandle>(id, chosen, *format, proc, instance);
        opened = handle->Handle();
        detail::AddSoundSource(handle.get());
        detail::Handles()[id] = std::move(handle);
        *wave = opened;
    }
    detail::Tell(proc, opened, WOM_OPEN, instance);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT wave) {
    detail::HostHeapScope hostHeap;
    WAVEOUTPROC proc;
    DWORD_PTR instance;
    {
        std::lock_guard lock(Engine().mutex);
        WAVE_FAULT("waveOutClose");
        detail::WaveHandle* h = detail::Find(wave);
        if (h == nullptr) return MMSYSERR_INVALHANDLE;
        if (!h->queue.empty()) return WAVERR_STILLPLAYING;
        // Copied now because erase destroys the handle, and WOM_CLOSE goes out after that.
        proc = h->callback;
        instance = h->instance;
        detail::Handles().erase(h->id);
    }
    detail::Tell(proc, wave, WOM_CLOSE, instance);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT wave, WAVEHDR* header, UINT size) {
    detail::HostHeapScope hostHeap;
    std::lock_guard lock(Engine().mutex);
    WAVE_FAULT("waveOutPrepareHeader");
    if (detail::Find(wave) == nullptr) return MMSYSERR_INVALHANDLE;
    if (header == nullptr || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
    if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    header->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT wave, WAVEHDR* header, UINT size) {
    detail::HostHeapScope hostHeap;
    std::lock_guard lock(Engine().mutex);
    WAVE_FAULT("waveOutUnprepareHeader");
    if (detail::Find(wave) == nullptr) return MMSYSERR_INVALHANDLE;
    if (header == nullptr || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
    if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    header->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT wave, WAVEHDR* header, UINT size) {
    detail::HostHeapScope hostHeap;
    std::lock_guard lock(Engine().mutex);
    WAVE_FAULT("waveOutWrite");
    detail::WaveHandle* h = detail::Find(wave);
    if (h == nullptr) return MMSYSERR_INVALHANDLE;
    if (header == nullptr || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
    if (!(header->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
    if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    h->queue.push_back(header);
    // Only a buffer that finds the queue empty starts here. One queued behind another is started
    // by Advance in its turn; resetting now would rewind the one playing.
    if (h->queue.size() == 1) {
        h->phase = 0;
        h->StartHead();
    }
    detail::StartSoundPacing();
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT wave) {
    detail::HostHeapScope hostHeap;
    std::vector<WAVEHDR*> taken;
    WAVEOUTPROC proc;
    DWORD_PTR instance;
    {
        std::lock_guard lock(Engine().mutex);
        WAVE_FAULT("waveOutReset");
        detail::WaveHandle* h = detail::Find(wave);
        if (h == nullptr) return MMSYSERR_INVALHANDLE;
        taken.assign(h->queue.begin(), h->queue.end());
        h->queue.clear();
        for (WAVEHDR* header : taken)
            h->Complete(header, false);
        h->StartHead();
        proc = h->callback;
        instance = h->instance;
    }
    // Called without the lock and before waveOutReset returns, in queue order. An empty queue
    // gives no message and still succeeds.
    for (WAVEHDR* header : taken)
        detail::Tell(proc, wave, WOM_DONE, instance, reinterpret_cast<DWORD_PTR>(header));
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetVolume(HWAVEOUT wave, DWORD* volume) {
    detail::HostHeapScope hostHeap;
    std::lock_guard lock(Engine().mutex);
    WAVE_FAULT("waveOutGetVolume");
    // Through an open handle this is still the volume of its device, shared with the other handles
    // on it.
    detail::WaveDeviceState* device = detail::DeviceOf(wave);
    if (device == nullptr) return MMSYSERR_INVALHANDLE;
    if (volume == nullptr) return MMSYSERR_INVALPARAM;
    if (!(device->support & WAVECAPS_VOLUME)) return MMSYSERR_NOTSUPPORTED;
    *volume = device->volume;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutSetVolume(HWAVEOUT wave, DWORD volume) {
    detail::HostHeapScope hostHeap;
    std::lock_guard lock(Engine().mutex);
    WAVE_FAULT("waveOutSetVolume");
    // Mix reads the volume at each step, so a change reaches buffers already playing. On a device
    // with one volume, 0x00008000 is stored as 0x80008000.
    detail::WaveDeviceState* device = detail::DeviceOf(wave);
    if (device == nullptr) return MMSYSERR_INVALHANDLE;
    if (!(device->support & WAVECAPS_VOLUME)) return MMSYSERR_NOTSUPPORTED;
    // A device without separate left and right volumes takes the left for both.
    device->volume =
        (device->support & WAVECAPS_LRVOLUME) ? volume : (volume & 0xFFFF) | (volume << 16);
    return MMSYSERR_NOERROR;
}

} // namespace plat
