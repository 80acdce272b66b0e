// The demo set's world sounds read back as the game reads them: each of the 46 samples of the
// bank decoded to audible sound (the loops without a click at their seam), the bank installed by
// the world with its emitter data read without a line on cerr, the emitters standing in rooms of
// the two demo decks, and the marker sprite.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/resource_types.h"
#include "core/sample_resource.h"
#include "demo_samples.h"
#include "demo_world.h"
#include "port/port_calls.h"
#include "port_fixture.h"
#include "support/sound_bank_world.h"
#include "testkit/demo/demo_station_layout.h"
#include "world/world_sound.h"

namespace demo_test {
namespace {

namespace dl = demo_layout;
using kalv::testkit::Bytes;

// The samples that loop: the beds, the emitters' sounds, the devices' and the map's hums.
bool Loops(int i) {
    return i == 1 || i == 2 || (i >= 12 && i <= 24) || i == 34 || i == 35 || i == 36 || i == 41;
}

TEST(DemoWorldSounds, EachOfTheBanksSamplesDecodesToSoundAndTheLoopsHaveNoClick) {
    DemoWorld w;
    ASSERT_TRUE(w.Open()) << w.Errors();
    int packed = 0;
    for (int i = 0; i < kSampleBankCount; ++i) {
        SCOPED_TRACE(i);
        const ResourceId id = kSampleBankFirst + static_cast<ResourceId>(i);
        CMEM* handle = w.resources.manager->Get(id, ResourceType::kEffect, 1);
        ASSERT_NE(handle, nullptr);
        auto* sample = static_cast<CSampleResource*>(ResourceOf(handle));
        EXPECT_EQ(sample->Format(), (SampleFormat{1, 0, 22050}));
        bool wasPacked = false;
        const std::vector<std::int16_t> pcm = SampleValues(*sample, wasPacked);
        if (wasPacked) ++packed;
        ASSERT_GT(pcm.size(), 100u);
        int peak = 0, step = 0;
        for (std::size_t k = 0; k < pcm.size(); ++k) {
            peak = std::max(peak, std::abs(int{pcm[k]}));
            if (k > 0) step = std::max(step, std::abs(pcm[k] - pcm[k - 1]));
        }
        EXPECT_GT(peak, 4000) << "audible";
        if (Loops(i)) {
            // From its last value into its first no larger a step than it takes inside.
            EXPECT_LE(std::abs(pcm.back() - pcm.front()), std::max(600, step * 3 / 2));
        }
        w.resources.manager->Release(id);
    }
    EXPECT_GE(packed, 1) << "some samples are stored packed";
    EXPECT_LT(packed, kSampleBankCount) << "some are plain";
    EXPECT_NE(w.resources.manager->Get(kalv::testkit::demo_id::SpriteSheet(164),
                                       ResourceType::kTexture, 1),
              nullptr)
        << "the marker sprite";
}

TEST(DemoWorldSounds, TheWorldInstallsTheBankAndReadsItsEmittersWithoutALineOnCerr) {
    kalv::test::ResourceWorld resources;
    DemoCd cd{resources.c.drives};
    kalv::test::CurrentDriver<kalv::test::FakeImageDriver> graphics{g_hPrimaryDriver};
    ASSERT_TRUE(cd.Open(*resources.manager)) << resources.Errors();
    kalv::test::WorldSoundDevice<port_test::RecordingDriver> sound;
    InstallSampleBank();
    EXPECT_EQ(resources.Errors(), "");
    ASSERT_EQ(WorldSoundBank().first, kSampleBankFirst);
    for (std::int32_t deck = 0; deck < kEmitterDecks; ++deck)
        EXPECT_TRUE(WorldSoundBank().deckListValid[deck]) << deck;

    // Three to five emitters in rooms of each demo deck, none on the others.
    const auto* data = static_cast<const std::uint8_t*>(LockSoundData(kEmitterDataId));
    ASSERT_NE(data, nullptr);
    const std::uint32_t size = SoundDataSize(kEmitterDataId);
    const auto u16 = [&](std::uint32_t at) {
        return at + 2 <= size ? static_cast<std::uint16_t>(data[at] | data[at + 1] << 8) : 0;
    };
    for (std::int32_t deck = 0; deck < kEmitterDecks; ++deck) {
        SCOPED_TRACE(deck);
        const std::uint32_t count = data[4 * deck], start = u16(4 * deck + 2);
        const dl::DemoDeckPlan* plan = nullptr;
        for (const dl::DemoDeckPlan& p : dl::kDemoDecks)
            if (p.deck == deck) plan = &p;
        if (plan == nullptr) {
            EXPECT_EQ(count, 0u);
            continue;
        }
        EXPECT_GE(count, 3u);
        EXPECT_LE(count, 5u);
        for (std::uint32_t e = 0; e < count; ++e) {
            const auto x = static_cast<std::int16_t>(u16(start + 12 * e));
            const auto y = static_cast<std::int16_t>(u16(start + 12 * e + 2));
            const bool inRoom =
                std::any_of(plan->rooms, plan->rooms + plan->roomCount, [&](const dl::DemoRoom& r) {
                    return x > r.x0 && x < r.x1 && y > r.y0 && y < r.y1;
                });
            EXPECT_TRUE(inRoom) << "emitter " << e << " at " << x << ", " << y;
            EXPECT_LE(u16(start + 12 * e + 4) + 12, kSampleBankCount - 1) << "a bank sample";
        }
    }
    UnlockSoundData(kEmitterDataId);
}

} // namespace
} // namespace demo_test
