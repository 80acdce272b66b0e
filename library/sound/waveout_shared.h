// What the waveOut driver's two files share: the wave object that plays one sample, and the
// helpers around it.
#pragma once

#include <cstdint>

#include "core/memory_broker.h"
#include "core/sample_resource.h"
#include "plat/mmsystem.h"
#include "sound/sound_driver.h"

// One per loaded sample, kept (by handle) in the sample's table slot.
struct CWaveObject {
    static void* operator new(std::size_t size) { return MemNew(size); }
    static void operator delete(void* pointer) { MemDelete(pointer); }

    CMEM* resource = nullptr;        // the sample
    plat::WAVEHDR* header = nullptr; // a block of its own
    plat::WAVEFORMATEX format;       // what it plays in
    SampleFormat rowFormat;          // the format table's row of that
    SoundRequest request;            // the request it plays
    std::int32_t loop = 0;
    plat::HWAVEOUT wave = nullptr; // its own handle while it plays
    std::uint32_t volume = 0;      // left low, right high
    CMEM* data = nullptr;          // the sample's data, locked while it plays
};

// The sample resource of a handle (null for none or another type).
CSampleResource* SampleOf(CMEM* resource);
CWaveObject* WaveObjectAt(CMEM* handle);
// The end of an effect's play: its header and handle go, its data may move again.
void FinishEffect(CWaveObject* object, plat::HWAVEOUT wave);
plat::WAVEFORMATEX WavePcm(const SampleFormat& format);
