// A small IMA ADPCM encoder, for building compressed sample and film-audio fixtures.
#pragma once

#include <cstdint>
#include <vector>

namespace testkit {

// Encodes 16-bit samples into 4-bit codes from a fresh state, the way the decoder reads
// them back. Mono: two samples a byte, the first in the high nibble. Stereo (interleaved
// left, right samples): each byte holds one left code (high nibble) and one right code.
std::vector<std::uint8_t> EncodeAdpcm(const std::vector<std::int16_t>& samples, bool stereo);

} // namespace testkit
