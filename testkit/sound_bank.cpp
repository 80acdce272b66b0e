// The world's sample bank and emitter data, written as the game reads them.
#include "testkit/sound_bank.h"

#include <cmath>
#include <cstddef>
#include <numbers>
#include <string>

#include "core/resource_types.h"

namespace kalv::testkit {

namespace {

// Builds a sample bank as a resource file: test tones become sample entries, and emitter lists
// become one block of data behind a table of offsets. TestSoundBank makes the samples;
// SoundBankFile encodes them through BankSampleEntry and adds the block from EmitterData last,
// unless the caller passes bytes of its own.
constexpr std::uint32_t kDeckEntrySize = 4;

// A tone of n values at a pitch of its own, loud enough to hear.
std::vector<std::int16_t> TestTone(int index, std::size_t n) {
    std::vector<std::int16_t> values(n);
    // The + 2 keeps sample 0 from being a flat line: index 0 repeats every 32 values, index 2
    // every 16.
    const double step = 2.0 * std::numbers::pi * (index + 2) / 64.0;
    for (std::size_t i = 0; i < n; ++i)
        values[i] = static_cast<std::int16_t>(8000.0 * std::sin(step * static_cast<double>(i)));
    return values;
}

} // namespace

SoundBankSpec TestSoundBank() {
    SoundBankSpec bank;
    for (int i = 0; i < kBankSampleCount; ++i) {
        BankSample s;
        s.spec.adpcm = i % 3 == 2;
        s.values = TestTone(i, static_cast<std::size_t>(64 + 2 * i));
        // Of the looped samples, 2, 23 and 35 are ADPCM and the others PCM, so looping occurs with
        // both encodings.
        s.loop = i == 1 || i == 2 || i == 23 || i == 24 || i == 34 || i == 35 || i == 36;
        bank.samples.push_back(s);
    }
    return bank;
}

CtrEntry BankSampleEntry(int index, const BankSample& sample) {
    TypeHeader header = SampleHeader(sample.spec);
    header[7] = sample.loop ? 1 : 0;
    return {"SAMPLE" + std::to_string(index), ResourceType::kEffect,
            sample.spec.adpcm ? AdpcmData(sample.values, sample.spec.stereo) : Pcm16(sample.values),
            header};
}

Bytes EmitterData(const EmitterDecks& decks) {
    Bytes out(kDeckEntrySize * kBankEmitterDecks, 0);
    for (int d = 0; d < kBankEmitterDecks; ++d) {
        const auto& list = decks[static_cast<std::size_t>(d)];
        // out.size() is where this deck's 12-byte records will start, so the entry must be written
        // before they are appended. An empty deck gets count 0.
        SetEmitterDeckEntry(out, d, static_cast<std::uint8_t>(list.size()),
                            static_cast<std::uint16_t>(out.size()));
        for (const BankEmitter& e : list) {
            for (const std::int16_t field :
                 {e.x, e.y, e.sample, e.volume, std::int16_t{0}, e.pitch}) {
                const Bytes word = LE16(static_cast<std::uint16_t>(field));
                out.insert(out.end(), word.begin(), word.end());
            }
        }
    }
    return out;
}

void SetEmitterDeckEntry(Bytes& data, int deck, std::uint8_t count, std::uint16_t offset) {
    const std::size_t at = kDeckEntrySize * static_cast<std::size_t>(deck);
    data[at] = count;
    data[at + 1] = 0;
    PutLE16(data, at + 2, offset);
}

CtrWriter SoundBankFile(const SoundBankSpec& bank, const Bytes* emitterData) {
    CtrWriter file;
    for (int i = 0; i < kBankSampleCount; ++i) {
        // A short bank is filled up with one-byte entries, so EMITTERS still follows
        // kBankSampleCount entries. Samples beyond that count are left out.
        if (static_cast<std::size_t>(i) < bank.samples.size())
            file.Add(BankSampleEntry(i, bank.samples[static_cast<std::size_t>(i)]));
        else
            file.Add("FILLER" + std::to_string(i), ResourceType::kBinary, Bytes{0});
    }
    file.Add("EMITTERS", ResourceType::kBinary,
             emitterData != nullptr ? *emitterData : EmitterData(bank.decks));
    return file;
}

} // namespace kalv::testkit
