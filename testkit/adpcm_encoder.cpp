// A small IMA ADPCM encoder.
#include "testkit/adpcm_encoder.h"

namespace testkit {

namespace {

const int kSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,   253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,   876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749,  3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493,  10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
const int kIndexStep[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

struct Encoder {
    int predictor = 0;
    int index = 0;

    std::uint8_t Next(int sample) {
        const int step = kSteps[index];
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
        predictor += (code & 8) ? -delta : delta;
        if (predictor > 32767) predictor = 32767;
        if (predictor < -32768) predictor = -32768;
        index += kIndexStep[code];
        if (index < 0) index = 0;
        if (index > 88) index = 88;
        return code;
    }
};

} // namespace

std::vector<std::uint8_t> EncodeAdpcm(const std::vector<std::int16_t>& samples, bool stereo) {
    std::vector<std::uint8_t> out;
    Encoder left, right;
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
