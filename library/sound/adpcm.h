// IMA ADPCM decoding: every stored byte holds two 4-bit codes that decode to two 16-bit
// samples, continuing from the decoder state of the sound it belongs to.
#pragma once

#include <cstdint>

struct AdpcmChannelState {
    std::int32_t predictor = 0;  // always within -32768..32767
    std::int32_t stepIndex = 0;  // 0..88
};

// The state of one sound (both channels). Each stream and each whole-sample decode keeps
// its own, so that the file thread, the sound thread and the main thread never share one.
struct AdpcmState {
    AdpcmChannelState channel[2];
};

void AdpcmReset(AdpcmState& state);

// Decodes one channel of byteCount stored bytes into 16-bit samples. Mono: two samples a
// byte, high nibble first. Stereo: channel 0 from the high nibbles into the even output
// positions, channel 1 from the low nibbles into the odd ones.
void AdpcmDecode(AdpcmState& state, bool stereo, std::int16_t* output, const std::uint8_t* input,
                 int channel, std::uint32_t byteCount);

// The standard tables.
extern const std::int32_t kAdpcmStepTable[89];
extern const std::int32_t kAdpcmIndexTable[16];
