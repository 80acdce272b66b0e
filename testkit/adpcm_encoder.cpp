// A small IMA ADPCM encoder.
#include "testkit/adpcm_encoder.h"

#include "sound/adpcm.h"

namespace testkit {

namespace {

// The state a decoder would hold after the same codes; each channel needs its own.
struct Encoder {
    int predictor = 0;
    int index = 0;

    // Codes the difference as a sign bit and three bits worth a step, a half and a quarter. With
    // step 16 and difference 21, the code is 5 and delta is 2 + 16 + 4 = 22.
    std::uint8_t Next(int sample) {
        const int step = kAdpcmStepTable[index];
        int diff = sample - predictor;
        std::uint8_t code = 0;
        if (diff < 0) {
            code = 8;
            diff = -diff;
        }
        int delta = step >> 3;
        if (diff >= step) {
            code |= 4;
            diff -= step;
            delta += step;
        }
        if (diff >= step >> 1) {
            code |= 2;
            diff -= step >> 1;
            delta += step >> 1;
        }
        if (diff >= step >> 2) {
            code |= 1;
            delta += step >> 2;
        }
        // Moves by the decoded delta, not to the true sample, so rounding errors are corrected by
        // later codes instead of piling up.
        predictor += (code & 8) ? -delta : delta;
        if (predictor > 32767) predictor = 32767;
        if (predictor < -32768) predictor = -32768;
        index += kAdpcmIndexTable[code];
        if (index < 0) index = 0;
        if (index > 88) index = 88;
        return code;
    }
};

} // namespace

std::vector<std::uint8_t> EncodeAdpcm(const std::vector<std::int16_t>& samples, bool stereo) {
    std::vector<std::uint8_t> out;
    Encoder left, right;
    // The condition amounts to i < size: an odd last sample is paired with itself, and empty input
    // gives no bytes.
    for (std::size_t i = 0; i + 1 < samples.size() + 1; i += 2) {
        const int first = samples[i];
        const int second = i + 1 < samples.size() ? samples[i + 1] : samples[i];
        const std::uint8_t high = left.Next(first);
        const std::uint8_t low = stereo ? right.Next(second) : left.Next(second);
        out.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return out;
}

} // namespace testkit
