// A writer of the world's sample bank: the 46 samples (EFF entries 1 to 46 of the bank's child
// file, resources 0x470001 on) and the emitter data (entry 47, resource 0x47002F) built from a
// list of emitters per station deck. The built emitter bytes can be damaged for a test.
//
//     SoundBankSpec bank = TestSoundBank();
//     bank.decks[3] = {{1000, 2000, 0, 2048, 0}};
//     SoundBankFile(bank).Save(folder.File("C70.CTR"));   // child 0x46 of the root
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "testkit/ctr_writer.h"
#include "testkit/resource_data.h"

namespace kalv::testkit {

constexpr int kBankSampleCount = 46;
constexpr int kBankEmitterDecks = 13;
// The bank's child file is child 0x46 of the root (file value 0x47 in its ids); the emitter
// data is its entry 47.
constexpr std::uint32_t kSoundBankChild = 0x46;
constexpr std::uint16_t kEmitterDataEntry = 47;

// A sample: its format, its 16-bit values (packed as IMA ADPCM when the format says so) and
// its own loop flag.
struct BankSample {
    SampleSpec spec;
    std::vector<std::int16_t> values;
    bool loop = false;
};

// An emitter: where it stands, its sample (bank index - 12), volume and pitch note.
struct BankEmitter {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t sample = 0;
    std::int16_t volume = 0;
    std::int16_t pitch = 0;
};
using EmitterDecks = std::array<std::vector<BankEmitter>, kBankEmitterDecks>;

struct SoundBankSpec {
    // Samples 0, 1 ...; entries past the last given are binary fillers, so that the emitter
    // data stays at entry 47 (and such a sample never comes).
    std::vector<BankSample> samples;
    EmitterDecks decks;
};

// 46 short distinct samples (sample i a tone of 64 + 2i values), the beds and the devices'
// loops looped, every third one packed; no emitters.
SoundBankSpec TestSoundBank();

// A sample's entry.
CtrEntry BankSampleEntry(int index, const BankSample& sample);
// The emitter data: per deck 0..12 a 4-byte entry {count, 0, u16 offset of its list}, then the
// lists of 12-byte emitters {x, y, sample, volume, channel 0, pitch}, little-endian.
Bytes EmitterData(const EmitterDecks& decks);
// Overwrites a deck's entry in built emitter data (a count and offset of the test's choosing).
void SetEmitterDeckEntry(Bytes& data, int deck, std::uint8_t count, std::uint16_t offset);
// The bank's child file, with the emitter data given (built from the bank's description when
// null).
CtrWriter SoundBankFile(const SoundBankSpec& bank, const Bytes* emitterData = nullptr);

} // namespace kalv::testkit
