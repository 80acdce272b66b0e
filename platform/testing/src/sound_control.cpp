// The test control surface over the sound devices.
#include "plat/kernel.h"
#include "plat/testing/sound.h"
#include "sound_engine.h"

namespace plat::testing {

namespace {

// Puts the sound engine under a test's control and copies its state out as plain values.
// Constructing SoundDevices switches the engine to manual time from the current tick count, clears
// planned faults and sets up one default wave device; Step then moves time on, and the destructor
// ends manual mode. The setters and Fail shape what the engine meets, while DirectSound, WaveOuts
// and Timers return copies. The engine is shared state, so direct access to it here holds its
// mutex.
SoundBufferInfo Convert(const detail::DsBufferSnapshot& b) {
    // The braces fill SoundBufferInfo by position, so this order must follow the order of its
    // members.
    return {b.id,      b.dataId,  b.primary,  b.flags,  b.format, b.bytes,
            b.playing, b.looping, b.position, b.volume, b.pan,    b.data};
}

} // namespace

std::optional<SoundBufferInfo> DirectSoundInfo::Primary() const {
    for (const auto& b : buffers) {
        if (b.primary) return b;
    }
    return std::nullopt;
}

std::vector<SoundBufferInfo> DirectSoundInfo::Secondary() const {
    std::vector<SoundBufferInfo> list;
    for (const auto& b : buffers) {
        if (!b.primary) list.push_back(b);
    }
    return list;
}

SoundDevices::SoundDevices() {
    // Taken between two of the pacing thread's steps.
    std::lock_guard serial(detail::SoundAdvanceMutex());
    auto& e = detail::Engine();
    std::lock_guard lock(e.mutex);
    e.manual = true;
    e.now = GetTickCount();
    e.clockSet = true;
    e.faults.clear();
    detail::WaveDevices() = {};
    // The engine mutex is held here and SetWaveDevices locks it again, so it has to be a mutex
    // that one thread can take twice.
    SetWaveDevices({WaveDeviceSpec{}});
    detail::AcceptedPrimaryFormats().clear();
    detail::WithdrawDirectSound();
}

SoundDevices::~SoundDevices() {
    detail::ForgetWaveHandles();
    detail::ForgetTimers();
    detail::WithdrawDirectSound();
    detail::ResetWaveDevices();
    // The locks come in the constructor's order, advance mutex before engine mutex; opposite
    // orders in two threads could deadlock.
    std::lock_guard serial(detail::SoundAdvanceMutex());
    auto& e = detail::Engine();
    std::lock_guard lock(e.mutex);
    e.faults.clear();
    detail::AcceptedPrimaryFormats().clear();
    e.output = false;
    e.mixed.clear();
    e.manual = false;
    e.clockSet = false;
}

void SoundDevices::Step() {
    detail::AdvanceSoundTo(GetTickCount());
}

void SoundDevices::SetWaveDevices(const std::vector<WaveDeviceSpec>& devices) {
    std::lock_guard lock(detail::Engine().mutex);
    auto& list = detail::WaveDevices();
    list.clear();
    for (const auto& d : devices)
        list.push_back({d.name, d.formats, d.support, d.volume});
}

DWORD SoundDevices::WaveDeviceVolume(UINT device) const {
    std::lock_guard lock(detail::Engine().mutex);
    const auto& list = detail::WaveDevices();
    // An index past the list reads as 0, the same answer as a device whose volume is 0.
    return device < list.size() ? list[device].volume : 0;
}

void SoundDevices::OfferDirectSound(WORD major, WORD minor, DWORD versionLS) {
    // The major number takes the high 16 bits: 4 and 7 give 0x00040007.
    detail::OfferDirectSound((DWORD{major} << 16) | minor, versionLS);
}

void SoundDevices::WithdrawDirectSound() {
    detail::WithdrawDirectSound();
}

void SoundDevices::SetPrimaryFormats(const std::vector<WAVEFORMATEX>& formats) {
    std::lock_guard lock(detail::Engine().mutex);
    detail::AcceptedPrimaryFormats() = formats;
}

void SoundDevices::Fail(const std::string& call, unsigned nth, std::int32_t error) {
    std::lock_guard lock(detail::Engine().mutex);
    // Entries for one call name are kept in the order given, and an nth of 0 is stored as 1.
    detail::Engine().faults[call].push_back({nth == 0 ? 1 : nth, error});
}

DirectSoundInfo SoundDevices::DirectSound() const {
    const detail::DirectSoundSnapshot s = detail::SnapshotDirectSound();
    DirectSoundInfo info;
    info.devices = static_cast<int>(s.devices.size());
    // Without a device, window and level keep the defaults of DirectSoundInfo; with several, the
    // last one in the snapshot is reported.
    if (!s.devices.empty()) {
        info.window = s.devices.back().window;
        info.level = s.devices.back().level;
    }
    for (const auto& b : s.buffers)
        info.buffers.push_back(Convert(b));
    return info;
}

std::vector<WaveOutInfo> SoundDevices::WaveOuts() const {
    std::vector<WaveOutInfo> list;
    for (const auto& w : detail::SnapshotWaveOuts())
        list.push_back({w.handle, w.device, w.format, w.queued, w.position});
    return list;
}

std::vector<SoundDevices::TimerInfo> SoundDevices::Timers() const {
    auto& e = detail::Engine();
    std::lock_guard lock(e.mutex);
    std::vector<TimerInfo> list;
    for (const auto& [id, t] : e.timers)
        list.push_back({t.delay, t.resolution, t.periodic});
    return list;
}

void SoundDevices::StartOutput() {
    detail::SetSoundOutput(true);
}

std::vector<std::int16_t> SoundDevices::TakeOutput(std::size_t frames) {
    // Two samples per frame, so 480 frames need 960 values; the pull is given the count in frames,
    // not samples.
    std::vector<std::int16_t> out(frames * 2);
    detail::PullMixedSound(out.data(), frames);
    return out;
}

std::size_t SoundDevices::LargestMix() const {
    return detail::LargestSoundMix();
}

DWORD SoundDevices::TimerThreadId() const {
    return detail::TimerThreadId();
}
DWORD SoundDevices::WaveThreadId() const {
    return detail::WaveThreadId();
}

} // namespace plat::testing
