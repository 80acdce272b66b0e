// The console's sound-sample and film-volume calls over the sound library (the effect player,
// the forwarders and the current driver), and the sample-data operations of the game sound
// over the resource manager.
#include <cstdint>

#include "core/output_stream.h"
#include "core/resource.h"
#include "core/resource_manager.h"
#include "core/resource_types.h"
#include "port/port_calls.h"
#include "sound/sound_driver.h"
#include "sound/sound_selector.h"

namespace {

// Carries the console's sample and film-volume calls over to the sound library, and hands out
// sample data from the resource manager. SetPortSoundState fills the shared state, and until it
// reports sound as available the calls that install, play, stop or change samples answer 0.
// Samples are installed first, then Play_Sample turns its arguments into a request for the effect
// player, while volume changes go straight to the current driver. The data calls at the end ignore
// that state and need only the resource manager; each successful LockSoundData is paired with an
// UnlockSoundData.
struct PortSoundState {
    bool available = false;
    std::int32_t voices = 0;
};
PortSoundState g_soundState;

// The console's sample bank has 46 samples; a larger index plays the last.
constexpr std::int32_t kLastSampleIndex = 45;
// Console volumes run 0..4096; the drivers' run 0..0xFFFF.
constexpr std::int32_t kMaxConsoleVolume = 4096;
// The largest factor that keeps full volume within 16 bits: 4096 * 15 = 61440, while 4096 * 16 =
// 65536 would wrap to 0.
constexpr std::int32_t kVolumeScale = 15;
// Equal to 4096 * 15, so an excessive volume in Play_Sample plays as loud as the highest valid
// one.
constexpr std::uint16_t kExcessivePlayVolume = 0xF000;
constexpr std::uint32_t kNormalPriority = 0x7FFFFFFF;
// Ten below kNormalPriority.
constexpr std::uint32_t kLowPriority = 0x7FFFFFF5;

// A console volume scaled to the driver's range; a volume above 4096 is written to cdebug
// and becomes the given replacement. Below 0 is silence rather than a wrapped loud value.
std::uint16_t DriverVolume(std::int32_t volume, const char* side, std::uint16_t excessive) {
    // Testing before scaling also bounds the product below. 4096 itself passes and scales to
    // 61440; 4097 is reported and replaced.
    if (volume > kMaxConsoleVolume) {
        if (cdebug) *cdebug << "Excessive volume : " << side << " = " << volume << "\n";
        return excessive;
    }
    return static_cast<std::uint16_t>(volume < 0 ? 0 : volume * kVolumeScale);
}

// The bank and channel checks of the calls that reach a playing voice.
bool ValidVoice(ResourceId bank, std::int32_t channel) {
    // The bank is tested first, so a call with both arguments bad writes one message.
    if (bank == 0) {
        if (cerr) *cerr << "Whoops! Trying to stop an invalid sample\n";
        return false;
    }
    // -1 is what Play_Sample answers when there is no effect player. Other values pass, as no
    // range check is made here.
    if (channel == -1) {
        if (cerr) *cerr << "Whoops! Trying to stop a sample with a bollocks channel\n";
        return false;
    }
    return true;
}

} // namespace

void SetPortSoundState(bool available, std::int32_t voiceCount) {
    g_soundState = {available, voiceCount};
}

bool PortSoundAvailable() {
    return g_soundState.available;
}

std::int32_t PortSoundVoices() {
    return g_soundState.voices;
}

// ---- FILM volume ----

std::int32_t SetupPlayer(std::int32_t, std::int32_t value) {
    PortTrace(PortGroup::kFilm, "SetupPlayer", PortStatus::kPartial);
    CSoundDriverRef driver;
    // Only the low 16 bits of the value reach the driver: 0x10000 arrives as 0.
    return driver ? driver->SetStreamVolume(static_cast<std::uint16_t>(value)) : 0;
}

std::int32_t SetupXAPlayer(std::int32_t volume) {
    PortTrace(PortGroup::kFilm, "SetupXAPlayer", PortStatus::kPartial);
    CSoundDriverRef driver;
    if (!driver) return 0;
    // The top of the range, 32767, doubles to 65534 and still fits in 16 bits. Without sound the
    // driver is set to 0 rather than left at its former volume.
    const auto stream = static_cast<std::uint16_t>(g_soundState.available ? 2 * volume : 0);
    return driver->SetStreamVolume(stream);
}

// ---- samples ----

std::int32_t OpenSampleBank(std::int32_t bank) {
    PortTrace(PortGroup::kSound, "OpenSampleBank", PortStatus::kPartial);
    return bank;
}

// The result of GetRange is not examined, so -1 says that the samples were asked for;
// IsSampleReady tells whether one has arrived. The count must not be negative, since -1 would
// become 4294967295.
std::int32_t Install_Samples(ResourceId firstId, std::int32_t, std::int32_t count) {
    PortTrace(PortGroup::kSound, "Install_Samples", PortStatus::kPartial);
    if (!g_soundState.available || firstId == 0 || g_pVezRes == nullptr) return 0;
    g_pVezRes->GetRange(firstId, ResourceType::kEffect, static_cast<std::uint32_t>(count), 1);
    return -1;
}

std::int32_t UnInstall_Samples(ResourceId firstId, std::int32_t offset, std::int32_t count) {
    PortTrace(PortGroup::kSound, "UnInstall_Samples", PortStatus::kPartial);
    if (!g_soundState.available || firstId == 0) return 0;
    // Voices are stopped before the release, so none is still playing from data about to be given
    // up.
    SoundReset();
    if (g_pVezRes) g_pVezRes->ReleaseRange(firstId + offset, static_cast<std::uint32_t>(count));
    return 1;
}

// The pitch is ignored. Both volumes are converted before the bank is tested, so an excessive one
// is reported even for bank 0.
std::int32_t Play_Sample(ResourceId bank, std::int32_t index, std::int32_t, std::int32_t left,
                         std::int32_t right, std::int32_t loop) {
    PortTrace(PortGroup::kSound, "Play_Sample", PortStatus::kPartial);
    if (!g_soundState.available) return 0;
    SoundRequest request;
    request.left = DriverVolume(left, "lvolume", kExcessivePlayVolume);
    request.right = DriverVolume(right, "rvolume", kExcessivePlayVolume);
    if (bank == 0) return 0;
    // A negative index also becomes 45. With bank 100, both -1 and 50 play resource 145.
    if (index < 0 || index > kLastSampleIndex) index = kLastSampleIndex;

    // The sample is also the request's key, by which Stop_Sample finds its voices.
    request.sample = bank + static_cast<ResourceId>(index);
    request.volumesGiven = 1;
    // A count of 0 is treated like a single voice.
    const bool oneVoice = g_soundState.voices <= 1;
    if (loop != 0) {
        request.mode = SoundMode::kEqualOrLower;
        request.priority = oneVoice ? kLowPriority : kNormalPriority;
        request.loop = 1;
        request.loopGiven = 1;
    } else {
        request.mode = oneVoice ? SoundMode::kEqualOrLower : SoundMode::kNeverQueued;
        // Tests the index after the clamp above. One-shot samples 4 to 7 get the low priority
        // whatever the number of voices; for loops it depends on the voice count alone.
        request.priority = index >= 4 && index <= 7 ? kLowPriority : kNormalPriority;
    }
    return g_pEffectPlayer ? g_pEffectPlayer->Play(&request) : -1;
}

std::int32_t Stop_Sample(ResourceId bank, std::int32_t index, std::int32_t channel, std::int32_t) {
    PortTrace(PortGroup::kSound, "Stop_Sample", PortStatus::kPartial);
    // Availability is tested first, so without sound a bad bank or channel writes no message.
    if (!g_soundState.available || !ValidVoice(bank, channel)) return 0;
    // The channel has served its purpose in the check; what to stop is chosen by resource id.
    return SoundStop(bank + static_cast<ResourceId>(index));
}

std::int32_t ChangeSampleVolume(ResourceId bank, std::int32_t, std::int32_t channel,
                                std::int32_t left, std::int32_t right, std::int32_t) {
    PortTrace(PortGroup::kSound, "ChangeSampleVolume", PortStatus::kPartial);
    if (!g_soundState.available || !ValidVoice(bank, channel)) return 0;
    // Unlike Play_Sample, an excessive volume here becomes 4096, unscaled.
    const std::uint16_t l = DriverVolume(left, "lvolume", kMaxConsoleVolume);
    const std::uint16_t r = DriverVolume(right, "rvolume", kMaxConsoleVolume);
    // The channel alone picks the voice, and the answer is 1 even when no driver is there to take
    // the volumes.
    if (CSoundDriverRef driver{}) driver->SetVoiceVolumes(channel, l, r);
    return 1;
}

std::int32_t IsSampleReady(ResourceId sample) {
    PortTrace(PortGroup::kSound, "IsSampleReady", PortStatus::kPartial);
    if (sample == 0) return 1;
    // An unknown id, or no resource manager, leads to the answer 0.
    CResource* resource = g_pVezRes ? ResourceOf(g_pVezRes->Find(sample)) : nullptr;
    return resource != nullptr && resource->IsReady() != 0 ? 1 : 0;
}

void WaitForSampleReads(ResourceId first, std::int32_t count) {
    if (g_pVezRes == nullptr || first == 0) return;
    for (std::int32_t i = 0; i < count; ++i) {
        CResource* resource = ResourceOf(g_pVezRes->Find(first + static_cast<ResourceId>(i)));
        // Resources that nobody holds or that have no read outstanding are passed over, so the
        // loop blocks only on reads under way.
        if (resource != nullptr && resource->ReferenceCount() != 0 &&
            resource->PendingLength() != 0)
            resource->WaitLoaded();
    }
}

std::int32_t SamplePointer() {
    PortTrace(PortGroup::kSound, "SamplePointer", PortStatus::kPartial);
    return 0xABCDEF;
}

// The note's pitch comes back unconverted, and Play_Sample ignores the pitch it is given.
std::int32_t RelNote2Pitch(std::int32_t, std::int32_t, std::int32_t pitch) {
    PortTrace(PortGroup::kSound, "RelNote2Pitch", PortStatus::kPartial);
    return pitch;
}

// ---- sample data ----

void* LockSoundData(ResourceId id) {
    CResource* resource = g_pVezRes ? ResourceOf(g_pVezRes->Find(id)) : nullptr;
    if (resource == nullptr) return nullptr;
    // Load makes it resident (after a pending load, or at once); resident data only has its
    // use stamp renewed by the hold.
    resource->Load();
    const ResourceData* data = resource->GetData();
    // This exit comes before the use count is raised, so a null result leaves nothing to unlock.
    if (data->handle == nullptr) return nullptr;
    resource->RaiseUses();
    // The data may begin inside its memory block: with an offset of 64 the caller gets the block's
    // address plus 64.
    return static_cast<std::uint8_t*>(data->handle->Lock()) + data->offset;
}

void UnlockSoundData(ResourceId id) {
    CResource* resource = g_pVezRes ? ResourceOf(g_pVezRes->Find(id)) : nullptr;
    // A resource with no uses is left alone, so a surplus unlock cannot take the count below zero.
    if (resource == nullptr || resource->ContainerUses() == 0) return;
    // The block is unlocked while the use is still counted, the reverse of the order in
    // LockSoundData.
    if (CMEM* block = resource->GetData()->handle) block->Unlock();
    resource->LowerUses();
}

std::uint32_t SoundDataSize(ResourceId id) {
    CResource* resource = g_pVezRes ? ResourceOf(g_pVezRes->Find(id)) : nullptr;
    return resource != nullptr ? resource->GetSize() : 0;
}

// Asks for a range of one and passes on the manager's own answer, where Install_Samples returns a
// fixed value.
std::int32_t LoadDataResource(ResourceId id) {
    return g_pVezRes ? g_pVezRes->GetRange(id, ResourceType::kBinary, 1, 1) : 0;
}

std::int32_t UnloadDataResource(ResourceId id) {
    return g_pVezRes ? g_pVezRes->ReleaseRange(id, 1) : 0;
}
