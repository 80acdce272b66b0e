// IMA ADPCM decoding.
#include "sound/adpcm.h"

// Turns 4-bit codes into 16-bit samples, each code a signed correction to the channel's last
// sample, scaled by a step from this table. The caller's state carries predictor and step index
// between AdpcmDecode calls, so blocks of one stream must be decoded in order. Stereo input takes
// one call per channel.
const std::int32_t kAdpcmStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,   253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,   876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749,  3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493,  10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Bit 3 is only the sign, so both halves match; larger corrections widen the step.
const std::int32_t kAdpcmIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

namespace {

std::int32_t Clamp(std::int32_t v, std::int32_t lo, std::int32_t hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// One nibble: the next predictor, with the channel state stepped on.
std::int16_t DecodeNibble(AdpcmChannelState& s, std::int32_t& step, unsigned nibble) {
    s.stepIndex = Clamp(s.stepIndex + kAdpcmIndexTable[nibble], 0, 88);
    // Uses the step from before this nibble: from index 0 and predictor 0, nibble 7 gives 0 + 7 +
    // 3 + 1 = 11 and leaves step 16.
    std::int32_t difference = step >> 3;
    if (nibble & 4) difference += step;
    if (nibble & 2) difference += step >> 1;
    if (nibble & 1) difference += step >> 2;
    s.predictor = Clamp((nibble & 8) ? s.predictor - difference : s.predictor + difference, -32768, 32767);
    step = kAdpcmStepTable[s.stepIndex];
    return static_cast<std::int16_t>(s.predictor);
}

} // namespace

void AdpcmReset(AdpcmState& state) { state = AdpcmState{}; }

void AdpcmDecode(AdpcmState& state, bool stereo, std::int16_t* output, const std::uint8_t* input,
                 int channel, std::uint32_t byteCount) {
    AdpcmChannelState& s = state.channel[channel & 1];
    // Keeps the first table lookup in range whatever index the state arrives with.
    s.stepIndex = Clamp(s.stepIndex, 0, 88);
    std::int32_t step = kAdpcmStepTable[s.stepIndex];
    if (stereo) {
        // Each byte holds one sample per channel, channel 0 in the high nibble.
        const unsigned shift = (channel & 1) ? 0 : 4;
        std::int16_t* out = output + (channel & 1);
        for (std::uint32_t i = 0; i < byteCount; ++i) {
            out[2 * i] = DecodeNibble(s, step, (input[i] >> shift) & 0xF);
        }
        return;
    }
    // The high nibble comes first; output needs room for 2 * byteCount samples.
    for (std::uint32_t i = 0; i < byteCount; ++i) {
        output[2 * i] = DecodeNibble(s, step, input[i] >> 4);
        output[2 * i + 1] = DecodeNibble(s, step, input[i] & 0xF);
    }
}
