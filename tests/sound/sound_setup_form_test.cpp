// The sound drivers in the set-up programs' form: a sample is entered in the driver's table
// although the driver answers no, is read into resource-manager memory, and plays.
#include <gtest/gtest.h>

#include "support/lib_form.h"
#include "support/sound_fixture.h"

namespace {

using namespace kalv::test;

TEST(SoundDriverSetUpForm, ASampleIsEnteredAnsweredNoReadAndPlayed) {
    struct Case {
        const char* name;
        std::int32_t device;
    } cases[] = {{"DirectSound", SoundDevice::kDirectSound}, {"waveOut", SoundDevice::kWaveOut}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The form is declared before the world, so it is in force while the driver is made and,
        // as locals are destroyed in reverse order, still in force when the world goes.
        LibFormScope form(LibForm::kSetup);
        SoundWorld w;
        // Both kinds of device are on offer in each round; only the number passed to Make decides
        // which driver is tested.
        w.devices.OfferDirectSound(4, 5);
        w.devices.SetWaveDevices({{"Card", 0xFFF, plat::WAVECAPS_VOLUME, 0x80008000}});
        w.Samples({Pcm16Mono(2205)});
        ASSERT_EQ(w.Make(c.device), 1);
        auto* driver = SoundDriverAt(g_hSoundDriver.load()->Address());
        CResourcePage* page = driver->Page(0);
        ASSERT_NE(page, nullptr);

        // Loading sample 1 fills entry 0 of the first page. The state of 7 is the 3 of a
        // registered sample with one more bit, 4, added when its data is prepared.
        CSampleResource& sample = w.Sample(1);
        EXPECT_TRUE(sample.IsResident()) << "read although the driver answered no";
        EXPECT_TRUE(sample.DriverLoaded());
        EXPECT_EQ(page->StateOf(0), 7u) << "entered, then prepared from the data read";

        ResourceData out{};
        // Registering again answers no and hands out no memory, yet it rewrites the entry and
        // drops the prepared bit: 7 becomes 3. The play below must work from that state.
        EXPECT_FALSE(driver->RegisterResource(sample, out));
        EXPECT_EQ(page->StateOf(0), 3u) << "entered again with the state of a registered sample";
        EXPECT_EQ(out.handle, nullptr);

        const SoundRequest request = Request(w.Id(1));
        EXPECT_EQ(g_pEffectPlayer->Play(&request), 1);
        // Only 10 of the sample's 100 ms pass, so it is still playing when the device is examined.
        w.Pass(10);
        if (c.device == SoundDevice::kDirectSound) {
            const auto buffers = w.devices.DirectSound().Secondary();
            ASSERT_FALSE(buffers.empty());
            EXPECT_EQ(buffers[0].data, Pcm16Mono(2205).data);
            EXPECT_TRUE(buffers[0].playing);
        } else {
            const auto waves = w.devices.WaveOuts();
            ASSERT_EQ(waves.size(), 1u);
            ASSERT_FALSE(waves[0].queued.empty());
            // 2205 frames of 2 bytes, so the sample is queued whole.
            EXPECT_EQ(waves[0].queued[0]->dwBufferLength, 2205u * 2);
        }
    }
}

} // namespace
