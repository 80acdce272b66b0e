// The waveOut driver: the device and format it chooses, the format each sample plays in, its
// one voice with the queue replayed from the callback, volumes through the device, and samples
// that unload while they play.
#include <gtest/gtest.h>

#include "support/sound_fixture.h"

namespace {

using namespace kalv::test;
using plat::testing::WaveDeviceSpec;

// The flags are 1 or 0 and the order is depth, channels, rate, so Format(0, 1, 22050) is 8-bit
// stereo at 22050 Hz.
SampleFormat Format(int is16, int stereo, std::uint32_t rate) {
    return {is16, stereo, rate};
}

TEST(WaveOutChoice, TheBestRowOfTheFirstDeviceThatOffersItAndTheNearestRowForEachSample) {
    using namespace plat;
    // Each row checks two choices: the device and format the driver opens, and the format one
    // sample then plays in. In the third row B's 8-bit 44100 Hz beats A's 16-bit 22050 Hz, since
    // rate goes first. In the second the 8-bit 11025 Hz sample has no row of its own on A and
    // moves up to 16-bit 22050 Hz.
    struct Case {
        const char* what;
        std::vector<WaveDeviceSpec> devices;
        UINT device;         // the one opened
        SampleFormat opened; // its format
        SampleFormat sample; // a sample's format
        SampleFormat plays;  // what it plays in
    } cases[] = {
        {"rate before depth",
         {{"A", WAVE_FORMAT_2S08 | WAVE_FORMAT_1M16}},
         0,
         Format(0, 1, 22050),
         Format(0, 1, 22050),
         Format(0, 1, 22050)},
        {"a tie keeps the first device",
         {{"A", WAVE_FORMAT_2M16}, {"B", WAVE_FORMAT_2M16 | WAVE_FORMAT_1M08}},
         0,
         Format(1, 0, 22050),
         Format(0, 0, 11025),
         Format(1, 0, 22050)},
        {"a strictly better row takes a later device",
         {{"A", WAVE_FORMAT_2M16}, {"B", WAVE_FORMAT_4M08}},
         1,
         Format(0, 0, 44100),
         Format(1, 0, 22050),
         Format(0, 0, 44100)},
        {"no better row supported: the nearest worse",
         {{"A", WAVE_FORMAT_2S08 | WAVE_FORMAT_2M08}},
         0,
         Format(0, 1, 22050),
         Format(1, 0, 22050),
         Format(0, 1, 22050)},
        {"a rate of no row below 11025 Hz",
         {{"A", WAVE_FORMAT_1M08 | WAVE_FORMAT_4S16}},
         0,
         Format(1, 1, 44100),
         Format(0, 0, 8000),
         Format(0, 0, 11025)},
        {"a rate of no row above it",
         {{"A", WAVE_FORMAT_1M08 | WAVE_FORMAT_4S16}},
         0,
         Format(1, 1, 44100),
         Format(1, 0, 32000),
         Format(1, 1, 44100)},
        {"the fallback row unsupported: the nearest supported",
         {{"A", WAVE_FORMAT_2M08}},
         0,
         Format(0, 0, 22050),
         Format(1, 1, 48000),
         Format(0, 0, 22050)},
    };
    for (const auto& c : cases) {
        SoundWorld w;
        w.devices.SetWaveDevices(c.devices);
        // The driver is built directly, without the selector, because it makes its choice when it
        // is constructed. The devices must therefore be set first.
        auto* driver = new CWaveOutDriver;
        ASSERT_TRUE(driver->IsReady()) << c.what;
        const WAVEFORMATEX& f = driver->DeviceFormat();
        EXPECT_EQ(driver->DeviceId(), c.device) << c.what;
        EXPECT_EQ(Format(f.wBitsPerSample == 16, f.nChannels == 2, f.nSamplesPerSec), c.opened)
            << c.what;
        // A rate that no row has is placed first: 8000 Hz plays at 11025, and 32000 Hz at 44100.
        // For 48000 Hz stereo the wanted row is not offered, so the nearest that is, 8-bit mono at
        // 22050 Hz, is used.
        EXPECT_EQ(driver->PlayFormat(c.sample), c.plays) << c.what;
        delete driver;
    }
}

class WaveOutEffects : public ::testing::Test {
protected:
    void SetUp() override {
        // The mask 0xFFF offers all twelve standard formats from 11025 to 44100 Hz, so these
        // samples play as stored unless a test sets another device. The starting volume of 0x8000
        // a side is also where the driver's master volume begins.
        w.devices.SetWaveDevices(
            {{"Card", 0xFFF, plat::WAVECAPS_VOLUME | plat::WAVECAPS_LRVOLUME, 0x80008000}});
        w.Samples({Pcm16Mono(2205),                                     // 1: 100 ms
                   Pcm16Mono(4410),                                     // 2: 200 ms
                   Pcm16Mono(2205, true),                               // 3: loops
                   {{11025, false, false, false}, Bytes(1100, 0x90)}}); // 4: 100 ms, 8-bit
        ASSERT_EQ(w.Make(SoundDevice::kWaveOut), 1);
    }
    CWaveOutDriver& Driver() {
        // The driver lives in memory that may move between calls, so fetch it anew each time and
        // keep no reference. The cast holds only while a waveOut driver is selected, as SetUp
        // makes sure.
        return *static_cast<CWaveOutDriver*>(SoundDriverAt(g_hSoundDriver.load()->Address()));
    }
    std::int32_t Play(const SoundRequest& r) { return g_pEffectPlayer->Play(&r); }
    // The format of the one effect handle open, as {16-bit, stereo, rate}.
    SampleFormat Playing() {
        const auto waves = w.devices.WaveOuts();
        // With no handle or several there is no single answer, so an empty format is returned,
        // which matches none of the formats compared.
        if (waves.size() != 1) return {};
        const auto& f = waves[0].format;
        return Format(f.wBitsPerSample == 16, f.nChannels == 2, f.nSamplesPerSec);
    }

    SoundWorld w;
};

TEST_F(WaveOutEffects, ASampleIsConvertedOnceToTheFormatItPlaysIn) {
    // A device that offers the sample's format plays it as it is; one without it converts.
    CSampleResource& sample = w.Sample(4);
    EXPECT_EQ(sample.Format(), Format(0, 0, 11025));
    // A driver settles its device and formats when it is made, so the old one has to go before the
    // new list of devices can count.
    g_pSoundSelector->SelectDevice(SoundDevice::kNone, nullptr, 0);
    w.devices.SetWaveDevices({{"Card", plat::WAVE_FORMAT_2S16}});
    ASSERT_EQ(w.Make(SoundDevice::kWaveOut), 1);
    CSampleResource& converted = w.Sample(4);
    EXPECT_EQ(converted.Format(), Format(1, 1, 22050));
    // 1100 frames at 11025 Hz become 2200 at 22050, each of 2 channels x 2 bytes, so 1100 stored
    // bytes grow to 8800.
    EXPECT_EQ(converted.GetSize(), 2200u * 4);
    EXPECT_EQ(w.resources.manager->BytesUsed(), 2200u * 4) << "the converted data only";
    ASSERT_EQ(Play(Request(w.Id(4))), 1);
    EXPECT_EQ(Playing(), Format(1, 1, 22050));
    const auto& h = *w.devices.WaveOuts()[0].queued[0];
    EXPECT_EQ(h.dwBufferLength, 2200u * 4);
    // An 8-bit sample has its middle at 128. 0x90 is 144, which is 16 above it, and 16 x 256 gives
    // 4096 in 16 bits.
    EXPECT_EQ(static_cast<std::int16_t>(h.lpData[0] | (h.lpData[1] << 8)), (0x90 - 128) * 256);
    // Unloaded after its play, the data goes back and the sample is as stored again: loaded
    // anew, it reads its entry and is converted again.
    w.Pass(100);
    w.resources.manager->Release(w.Id(4));
    w.resources.manager->Release(w.Id(4)); // both references
    EXPECT_EQ(w.resources.manager->BytesUsed(), 0u);
    EXPECT_EQ(converted.Format(), Format(0, 0, 11025));
    EXPECT_EQ(converted.GetSize(), 1100u);
    CSampleResource& again = w.Sample(4);
    EXPECT_EQ(again.GetSize(), 2200u * 4);
    ASSERT_EQ(Play(Request(w.Id(4))), 1);
    const auto& h2 = *w.devices.WaveOuts()[0].queued[0];
    // Bytes 2 and 3 are the right channel of the first frame. A mono sample goes to both sides, so
    // the value equals the left one checked before.
    EXPECT_EQ(static_cast<std::int16_t>(h2.lpData[2] | (h2.lpData[3] << 8)), (0x90 - 128) * 256);
}

TEST_F(WaveOutEffects, ARequestThatCannotStartWaitsForTheCallback) {
    w.Sample(1);
    w.Sample(2);
    ASSERT_EQ(Play(Request(w.Id(2))), 1);
    // Both requests get -1, but only the second may wait. The count of 1 shows that kNeverQueued
    // left nothing behind.
    EXPECT_EQ(Play(Request(w.Id(1), 0x7FFFFFF5, SoundMode::kNeverQueued)), -1);
    EXPECT_EQ(Play(Request(w.Id(1), 0x7FFFFFF5)), -1);
    EXPECT_EQ(Driver().QueuedCount(), 1u);
    EXPECT_EQ(SoundIsPlaying(w.Id(2)), 1);
    EXPECT_EQ(SoundIsPlaying(w.Id(1)), 1) << "waiting counts";
    EXPECT_EQ(SoundAnyVoiceActive(), 1);
    // The playing sound ends; its callback starts the waiting one.
    w.Pass(200);
    EXPECT_EQ(Driver().QueuedCount(), 0u);
    EXPECT_EQ(SoundIsPlaying(w.Id(2)), 0);
    EXPECT_EQ(SoundIsPlaying(w.Id(1)), 1);
    ASSERT_EQ(w.devices.WaveOuts().size(), 1u);
    w.Pass(100);
    EXPECT_EQ(SoundAnyVoiceActive(), 0);
    EXPECT_TRUE(w.devices.WaveOuts().empty()) << "each effect closes its handle";
}

TEST_F(WaveOutEffects, AnEqualRequestOfMode1TakesTheVoiceAndALoopComesBackAfterIt) {
    CSampleResource& loop = w.Sample(3);
    w.Sample(1);
    ASSERT_EQ(Play(Request(w.Id(3), 0x7FFFFFF5)), 1);
    // Five times the sample's length, so a sound that did not loop would have ended long ago.
    w.Pass(500);
    EXPECT_EQ(SoundIsPlaying(w.Id(3)), 1);
    ASSERT_EQ(Play(Request(w.Id(1))), 1);
    EXPECT_EQ(SoundIsPlaying(w.Id(1)), 1);
    EXPECT_EQ(Driver().QueuedCount(), 1u) << "the loop that was cut off waits";
    // The count is 1 both while the loop plays and while it waits: the voice's hold is dropped and
    // the queued request takes one of its own.
    EXPECT_EQ(loop.PlayCount(), 1u) << "held by its queued request";
    // The effect that took the voice lasts 100 ms. When it ends the callback starts the loop
    // again, which empties the queue.
    w.Pass(100);
    EXPECT_EQ(SoundIsPlaying(w.Id(3)), 1);
    EXPECT_EQ(Driver().QueuedCount(), 0u);
    // Stopped by key, it does not come back.
    EXPECT_EQ(SoundStop(w.Id(3)), 0) << "nothing of it was queued";
    EXPECT_EQ(SoundIsPlaying(w.Id(3)), 0);
    EXPECT_EQ(Driver().QueuedCount(), 0u);
    EXPECT_EQ(loop.PlayCount(), 0u);
}

TEST_F(WaveOutEffects, VolumesGoThroughTheDeviceScaledByTheMaster) {
    w.Sample(1);
    CSoundDriverRef driver;
    SoundRequest r = Request(w.Id(1));
    r.volumesGiven = 1;
    r.left = 0xFFFF;
    r.right = 0x4000;
    ASSERT_EQ(Play(r), 1);
    // The low word is the left side: 0xFFFF x 0x8000 / 65536 is 0x7FFF. The high word is the
    // right: 0x4000 x 0x8000 / 65536 is 0x2000.
    EXPECT_EQ(w.devices.WaveDeviceVolume(0), 0x20007FFFu) << "request x master (0x8000) / 65536";
    EXPECT_EQ(driver->GetVoiceLeft(1), 0x7FFF);
    EXPECT_EQ(driver->SetMasterVolume(0xFFFF, 0xFFFF), 1);
    // The playing voice is scaled anew from the volumes of its request: the left becomes 0xFFFE
    // and the right 0x3FFF. Scaling the earlier results instead would have kept them at half.
    EXPECT_EQ(w.devices.WaveDeviceVolume(0), 0x3FFFFFFEu);
    EXPECT_EQ(driver->SetVoiceLeft(1, 0), 1);
    EXPECT_EQ(w.devices.WaveDeviceVolume(0), 0x3FFF0000u) << "the right from the request";
    // A sound without volumes plays at the master volumes.
    ASSERT_EQ(Play(Request(w.Id(1))), 1);
    EXPECT_EQ(driver->GetVoiceRight(1), 0xFFFF);
    EXPECT_EQ(driver->SetMasterVolume(0x1000, 0x2000), 1);
    // A sound without volumes follows the master directly, with no scaling: left 0x1000 in the low
    // word, right 0x2000 in the high one.
    EXPECT_EQ(w.devices.WaveDeviceVolume(0), 0x20001000u);
}

TEST_F(WaveOutEffects, TheDeviceVolumeComesBackWhenTheDriverGoesWhilePlaying) {
    w.Sample(1);
    CSoundDriverRef()->SetMasterVolume(0x1000, 0x1000);
    SoundRequest r = Request(w.Id(1));
    r.volumesGiven = 1;
    r.left = r.right = 0xFFFF;
    ASSERT_EQ(Play(r), 1);
    // This proves that the play did change the device's volume, without which the check after the
    // driver has gone would say nothing.
    EXPECT_NE(w.devices.WaveDeviceVolume(0), 0x80008000u);
    g_pSoundSelector->SelectDevice(SoundDevice::kNone, nullptr, 0);
    // The device's volume outlives the driver, so the driver has to put back the value it found,
    // even when it goes in the middle of a sound.
    EXPECT_EQ(w.devices.WaveDeviceVolume(0), 0x80008000u);
    EXPECT_TRUE(w.devices.WaveOuts().empty());
}

TEST_F(WaveOutEffects, ASampleUnloadingWhilePlayingOrWaitingIsLetGo) {
    CSampleResource& playing = w.Sample(2);
    CSampleResource& waiting = w.Sample(1);
    ASSERT_EQ(Play(Request(w.Id(2))), 1);
    ASSERT_EQ(Play(Request(w.Id(1), 0x7FFFFFF5)), -1);
    EXPECT_EQ(waiting.PlayCount(), 1u);
    // This is the only reference, so the sample unloads at once. Its queued request goes with it,
    // or the callback would later start a sound whose data is gone.
    w.resources.manager->Release(w.Id(1));
    EXPECT_FALSE(waiting.IsResident());
    EXPECT_EQ(Driver().QueuedCount(), 0u);
    // The data is being played by the device, so the voice has to be stopped and its handle closed
    // before the memory is given back.
    w.resources.manager->Release(w.Id(2));
    EXPECT_FALSE(playing.IsResident());
    EXPECT_EQ(playing.PlayCount(), 0u);
    EXPECT_EQ(SoundAnyVoiceActive(), 0);
    EXPECT_TRUE(w.devices.WaveOuts().empty());
}

TEST_F(WaveOutEffects, AFailedWriteQueuesTheRequest) {
    CSampleResource& sample = w.Sample(1);
    // The write is the last step of a play, so the handle is already open when it fails. It must
    // be closed again and the voice's hold on the sample dropped, which leaves the one hold of the
    // queued request.
    w.devices.Fail("waveOutWrite", 1, plat::MMSYSERR_NOMEM);
    EXPECT_EQ(Play(Request(w.Id(1))), -1);
    EXPECT_EQ(Driver().QueuedCount(), 1u);
    EXPECT_EQ(sample.PlayCount(), 1u) << "only the queued request's";
    EXPECT_TRUE(w.devices.WaveOuts().empty());
    // A request that only waits is no active voice, so this is 0 although the queue holds one.
    EXPECT_EQ(SoundAnyVoiceActive(), 0);
}

} // namespace
