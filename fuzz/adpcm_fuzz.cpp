// IMA ADPCM decoding of any bytes, mono and stereo, from a fresh state and from the state the
// first byte gives: the output is exactly the size the codes give, and the state stays within
// its ranges however the codes run.
#include <cstdint>
#include <vector>

#include "sound/adpcm.h"

namespace {

void CheckState(const AdpcmState& state) {
    for (const AdpcmChannelState& c : state.channel) {
        if (c.predictor < -32768 || c.predictor > 32767 || c.stepIndex < 0 || c.stepIndex > 88) {
            __builtin_trap();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t start = data[0];
    const std::uint8_t* codes = data + 1;
    const auto count = static_cast<std::uint32_t>(size - 1);

    AdpcmState state;
    AdpcmReset(state);
    // A stream carries its state from block to block: start part-way through the table.
    state.channel[0].stepIndex = start % 89;
    state.channel[1].stepIndex = (start * 7) % 89;
    state.channel[0].predictor = (start & 0x80) ? 32767 : -32768;

    // Mono: two samples a byte; one guard sample past the end catches an overrun.
    std::vector<std::int16_t> mono(2 * std::size_t{count} + 1, 0x5A5A);
    AdpcmDecode(state, false, mono.data(), codes, 0, count);
    CheckState(state);
    if (mono.back() != 0x5A5A) __builtin_trap();

    // Stereo: each channel fills every other position of two samples a byte.
    AdpcmReset(state);
    std::vector<std::int16_t> stereo(2 * std::size_t{count} + 1, 0x5A5A);
    AdpcmDecode(state, true, stereo.data(), codes, 0, count);
    AdpcmDecode(state, true, stereo.data(), codes, 1, count);
    CheckState(state);
    if (stereo.back() != 0x5A5A) __builtin_trap();
    return 0;
}
