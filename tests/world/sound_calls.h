// The world's sounds as a test sees them: a recording driver over the world's bank that answers
// each start with a channel of its own (one more than the last) and lists the starts and stops
// by their sample of the bank, each stop with the channel the sample last started on.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "port_fixture.h"
#include "support/sound_bank_world.h"
#include "world/world_sound.h"

namespace world_test {

struct SoundCall {
    bool play = false;
    std::int32_t sample = 0;
    std::int32_t channel = 0;
    bool operator==(const SoundCall&) const = default;
};

class SoundCallDriver : public port_test::RecordingDriver {
public:
    std::int32_t PlayEffect(const SoundRequest* request) override {
        RecordingDriver::PlayEffect(request);
        const std::int32_t answer = ++lastChannel;
        m_channels[request->sample] = answer;
        calls.push_back({true, SampleOf(request->sample), answer});
        return answer;
    }
    std::int32_t Stop(ResourceId key) override {
        RecordingDriver::Stop(key);
        calls.push_back({false, SampleOf(key), m_channels[key]});
        return 1;
    }

    // The calls of one sample only.
    std::vector<SoundCall> CallsOf(std::int32_t sample) const {
        std::vector<SoundCall> out;
        for (const SoundCall& c : calls)
            if (c.sample == sample) out.push_back(c);
        return out;
    }

    std::vector<SoundCall> calls;
    std::int32_t lastChannel = 0;

private:
    static std::int32_t SampleOf(ResourceId key) {
        return static_cast<std::int32_t>(key - kSampleBankFirst);
    }
    std::map<ResourceId, std::int32_t> m_channels;
};

} // namespace world_test
