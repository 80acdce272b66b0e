// A demo sample's values as the game hears them: the resource's data, unpacked from IMA ADPCM
// when it is stored packed.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/sample_resource.h"
#include "sound/sound_sample.h"
#include "support/resource_test_support.h"

namespace demo_test {

// The sample's 16-bit values; `packed` tells whether it was stored packed.
inline std::vector<std::int16_t> SampleValues(CSampleResource& sample, bool& packed) {
    kalv::testkit::Bytes data = kalv::test::ResourceWorld::DataOf(sample);
    packed = sample.IsStillPacked();
    if (packed) {
        kalv::testkit::Bytes decoded(4 * data.size());
        SoundSample s;
        s.data = data.data();
        s.length = static_cast<std::uint32_t>(data.size());
        s.adpcm = s.packed = 1;
        EXPECT_EQ(s.DecodeTo(decoded.data()), decoded.size());
        data = decoded;
    }
    std::vector<std::int16_t> pcm(data.size() / 2);
    std::memcpy(pcm.data(), data.data(), pcm.size() * 2);
    return pcm;
}

} // namespace demo_test
