// IMA ADPCM decoding of single bytes, whole blocks, parts and stereo interleaving.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sound/adpcm.h"
#include "sound/sound_sample.h"
#include "testkit/adpcm_encoder.h"

namespace {

// Each byte holds two 4-bit codes, the high one decoded first. For 0x77 at index 0 the step is 7,
// so code 7 adds 0+7+3+1 = 11 and moves the index up 8; the step is then 16, adding 2+16+8+4 = 30,
// which gives 41 and index 16.
TEST(Adpcm, KnownBytesFromAFreshState) {
    struct Case {
        std::uint8_t byte;
        std::int16_t first, second;
        std::int32_t index;
    } cases[] = {
        {0x00, 0, 0, 0}, // step 7 gives a difference of 0
        {0x77, 11, 41, 16},
        {0x88, 0, 0, 0},    // negative zero difference, index floored at 0
        {0xF0, -11, -9, 7}, // a full negative step, then a zero code's small rise
    };
    for (const auto& c : cases) {
        AdpcmState state;
        // Filled with 99 so that a sample the decoder fails to write can't pass for an expected 0.
        std::int16_t out[2] = {99, 99};
        AdpcmDecode(state, false, out, &c.byte, 0, 1);
        EXPECT_EQ(out[0], c.first) << int(c.byte);
        EXPECT_EQ(out[1], c.second) << int(c.byte);
        EXPECT_EQ(state.channel[0].stepIndex, c.index) << int(c.byte);
    }
}

TEST(Adpcm, PredictorAndIndexStayInRange) {
    AdpcmState state;
    // Code 7 raises the index by 8, so eleven codes reach the table's end at 88; the other 117
    // would run past it, and past the 16-bit range, without the clamps.
    std::vector<std::uint8_t> loud(64, 0x77);
    std::vector<std::int16_t> out(128);
    AdpcmDecode(state, false, out.data(), loud.data(), 0, 64);
    EXPECT_EQ(out.back(), 32767);
    EXPECT_EQ(state.channel[0].stepIndex, 88);
}

TEST(Adpcm, TwoHalvesDecodeLikeTheWhole) {
    std::vector<std::uint8_t> data;
    for (int i = 0; i < 40; ++i)
        data.push_back(static_cast<std::uint8_t>(i * 37 + 11));
    AdpcmState whole, parts;
    std::vector<std::int16_t> a(80), b(80);
    AdpcmDecode(whole, false, a.data(), data.data(), 0, 40);
    AdpcmDecode(parts, false, b.data(), data.data(), 0, 20);
    // Twenty bytes made 40 samples, hence the output offset. Reusing the same state carries the
    // predictor and index across the cut; a fresh one would restart from 0.
    AdpcmDecode(parts, false, b.data() + 40, data.data() + 20, 0, 20);
    EXPECT_EQ(a, b);
}

TEST(SoundSample, StereoBlockInterleavesBothChannels) {
    std::uint8_t data[4] = {0x70, 0x07, 0x77, 0x00};
    SoundSample sample{data, 4, 1, 1, 1};
    std::vector<std::uint8_t> out(16, 0xEE);
    EXPECT_EQ(sample.DecodeTo(out.data()), 16u);
    const auto* s = reinterpret_cast<const std::int16_t*>(out.data());
    // Left from the high nibbles 7,0,7,0 (11, 13, 38, 41); right from the low nibbles
    // 0,7,7,0 (0, 11, 41, 45), each channel with its own predictor and step.
    EXPECT_EQ((std::vector<std::int16_t>(s, s + 8)),
              (std::vector<std::int16_t>{11, 0, 13, 11, 38, 41, 41, 45}));
}

TEST(SoundSample, PartsAndPlainBlocks) {
    std::vector<std::uint8_t> stored(200, 0x12);
    SoundSample packed{stored.data(), 200, 0, 1, 1};
    std::vector<std::uint8_t> out(400);
    AdpcmState state;
    // The result counts stored bytes used, not bytes written: 400 bytes of room hold 200 samples,
    // which take 100 packed bytes.
    EXPECT_EQ(packed.DecodePart(state, out.data(), 400, 0), 100u);
    EXPECT_EQ(packed.DecodePart(state, out.data(), 400, 150), 50u) << "never past the data";

    std::uint8_t pcm[6] = {1, 2, 3, 4, 5, 6};
    SoundSample plain{pcm, 6, 0, 0, 0};
    std::uint8_t copy[6] = {};
    EXPECT_EQ(plain.DecodeTo(copy), 6u);
    EXPECT_EQ(copy[5], 6);
    EXPECT_EQ(plain.DecodePart(state, copy, 4, 4), 2u);
    EXPECT_EQ(copy[0], 5);
    // Here pcm is a local array, so decoding a plain block in place must not free it.
    EXPECT_EQ(plain.DecodeInPlace(), 6u);
}

TEST(SoundSample, DecodeInPlaceReplacesTheData) {
    // Two packed bytes grow to four 16-bit samples, 8 bytes, so the result needs a new buffer,
    // which the test releases through sample.data.
    auto* stored = new std::uint8_t[2]{0x77, 0x00};
    SoundSample sample{stored, 2, 0, 1, 1};
    EXPECT_EQ(sample.DecodeInPlace(), 8u);
    EXPECT_EQ(sample.packed, 0);
    const auto* s = reinterpret_cast<const std::int16_t*>(sample.data);
    EXPECT_EQ(s[0], 11);
    EXPECT_EQ(s[1], 41);
    delete[] sample.data;
}

TEST(Adpcm, EncodeDecodeRoundTripFollowsTheSignal) {
    for (bool stereo : {false, true}) {
        std::vector<std::int16_t> signal;
        for (int i = 0; i < 2000; ++i) {
            // Halving i for stereo gives each channel the mono pitch; the 3000 offset on odd
            // samples would expose swapped or mixed channels.
            const double t = i / (stereo ? 2.0 : 1.0);
            signal.push_back(static_cast<std::int16_t>(8000 * std::sin(t / 9.0) +
                                                       ((i & 1) && stereo ? 3000 : 0)));
        }
        const auto encoded = testkit::EncodeAdpcm(signal, stereo);
        SoundSample sample{const_cast<std::uint8_t*>(encoded.data()),
                           static_cast<std::uint32_t>(encoded.size()), stereo, 1, 1};
        std::vector<std::uint8_t> out(encoded.size() * 4);
        sample.DecodeTo(out.data());
        const auto* s = reinterpret_cast<const std::int16_t*>(out.data());
        double error = 0;
        // The first 200 values are left out because the step starts at 7 and needs time to grow to
        // the signal's slope.
        for (std::size_t i = 200; i < signal.size(); ++i)
            error += std::abs(s[i] - signal[i]);
        EXPECT_LT(error / (signal.size() - 200), 300.0) << "stereo " << stereo;
    }
}

} // namespace
