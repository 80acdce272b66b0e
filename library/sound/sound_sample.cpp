// Sample blocks: copying or decoding them whole or in parts.
#include "sound/sound_sample.h"

#include <cstring>

namespace {

// Decodes both channels of a packed block over the same stored bytes.
void DecodePacked(AdpcmState& state, bool stereo, std::uint8_t* output, const std::uint8_t* input,
                  std::uint32_t bytes) {
    auto* samples = reinterpret_cast<std::int16_t*>(output);
    AdpcmDecode(state, stereo, samples, input, 0, bytes);
    if (stereo) AdpcmDecode(state, stereo, samples, input, 1, bytes);
}

} // namespace

std::uint32_t SoundSample::DecodeInPlace() {
    if (!packed) return length;
    packed = 0;
    const std::uint32_t newLength = length * 4;
    auto* decoded = new std::uint8_t[newLength];
    // A packed block without the ADPCM flag has no decoder: its samples are silence.
    std::memset(decoded, 0, newLength);
    if (adpcm && data) {
        AdpcmState state;
        DecodePacked(state, stereo != 0, decoded, data, length);
    }
    delete[] data;
    data = decoded;
    length = newLength;
    return length;
}

std::uint32_t SoundSample::DecodeTo(std::uint8_t* output) const {
    if (!packed) {
        if (data) std::memcpy(output, data, length);
        return length;
    }
    if (adpcm && data) {
        AdpcmState state;
        DecodePacked(state, stereo != 0, output, data, length);
    }
    return length * 4;
}

std::uint32_t SoundSample::DecodePart(AdpcmState& state, std::uint8_t* output,
                                      std::uint32_t outputBytes, std::uint32_t offset) const {
    const std::uint32_t remaining = offset < length ? length - offset : 0;
    if (!packed) {
        const std::uint32_t n = outputBytes < remaining ? outputBytes : remaining;
        if (n && data) std::memcpy(output, data + offset, n);
        return n;
    }
    std::uint32_t stored = outputBytes / 4;
    if (stored > remaining) stored = remaining;
    if (adpcm && data && stored) DecodePacked(state, stereo != 0, output, data + offset, stored);
    return stored;
}
