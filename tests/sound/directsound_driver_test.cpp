// The DirectSound driver's effects: one static buffer and its duplicates per sample, voices taken
// and stolen by priority and mode, volumes, loop flags, stop and play state by sample, samples
// that unload while they play, and the error names.
#include <gtest/gtest.h>

#include <cmath>

#include "support/sound_fixture.h"

namespace {

using namespace kalv::test;

// Runs against a faked DirectSound 4.5 device with four samples registered but not loaded. A test
// loads the samples it needs with w.Sample, plays them through g_pEffectPlayer, lets time pass
// with w.Pass and then compares the driver's answers with the buffers the device reports.
class DirectSoundEffects : public ::testing::Test {
protected:
    void SetUp() override {
        // DirectSound has to be offered before Make, since DSOUND.DLL cannot be loaded until then.
        w.devices.OfferDirectSound(4, 5);
        std::vector<std::int16_t> signal(800);
        for (std::size_t i = 0; i < signal.size(); ++i)
            signal[i] = static_cast<std::int16_t>(5000 * std::sin(i / 9.0));
        // The place in this list gives the id, from 1. At 22050 Hz, 2205 frames last 100 ms, a
        // length the tests below count on when they let time pass.
        w.Samples({Pcm16Mono(2205),       // 1: 100 ms
                   Pcm16Mono(4410),       // 2: 200 ms
                   Pcm16Mono(2205, true), // 3: loops
                   {{22050, true, false, true}, kalv::testkit::AdpcmData(signal, false)}});
        // Creating the driver may leave messages, and the tests compare the whole error text, so
        // the log is emptied afterwards.
        ASSERT_EQ(w.Make(SoundDevice::kDirectSound), 1);
        w.ClearMessages();
    }
    // The cast is unchecked. It holds because SetUp asserts that a DirectSound driver was made.
    CDirectSoundDriver& Driver() {
        return *static_cast<CDirectSoundDriver*>(SoundDriverAt(g_hSoundDriver.load()->Address()));
    }
    std::int32_t Play(const SoundRequest& r) { return g_pEffectPlayer->Play(&r); }
    // The buffers of a sample's set: the static one first.
    std::vector<plat::testing::SoundBufferInfo> SetOf(int firstId) {
        std::vector<plat::testing::SoundBufferInfo> set;
        for (const auto& b : w.devices.DirectSound().Secondary()) {
            // The static buffer carries its own id as dataId, so it matches here along with its
            // duplicates.
            if (b.dataId == firstId) set.push_back(b);
        }
        return set;
    }
    // Counts the device's running buffers, not the driver's voices, so a test can catch the two
    // disagreeing.
    int Playing() {
        int n = 0;
        for (const auto& b : w.devices.DirectSound().Secondary())
            n += b.playing ? 1 : 0;
        return n;
    }

    SoundWorld w;
};

TEST_F(DirectSoundEffects, EachSampleIsCopiedOnceIntoAStaticBufferAndItsDuplicates) {
    CSampleResource& sample = w.Sample(1);
    const auto buffers = w.devices.DirectSound().Secondary();
    // One static buffer and seven duplicates: a copy for each of the eight voices.
    ASSERT_EQ(buffers.size(), 8u);
    EXPECT_EQ(buffers[0].flags,
              plat::DSBCAPS_STATIC | plat::DSBCAPS_CTRLVOLUME | plat::DSBCAPS_CTRLPAN);
    EXPECT_EQ(buffers[0].format.nSamplesPerSec, 22050u);
    EXPECT_EQ(buffers[0].data, Pcm16Mono(2205).data);
    for (const auto& b : buffers)
        EXPECT_EQ(b.dataId, buffers[0].id);
    EXPECT_TRUE(sample.DriverLoaded());
    EXPECT_EQ(w.resources.manager->BytesUsed(), 0u) << "the buffers hold the sound";

    // A packed sample is decoded first: its buffer holds four times the packed size.
    CSampleResource& packed = w.Sample(4);
    const auto all = w.devices.DirectSound().Secondary();
    // Two sets of eight now exist, so index 8 is the static buffer of sample 4. Its 800 signal
    // values take 400 bytes packed and 800 * 2 = 1600 bytes decoded.
    ASSERT_EQ(all.size(), 16u);
    EXPECT_EQ(all[8].bytes, 1600u);
    EXPECT_EQ(w.resources.manager->BytesUsed(), 0u);

    // Unloaded, the sample gives its buffers back and takes its packed size again.
    w.resources.manager->Release(w.Id(4));
    EXPECT_FALSE(packed.IsResident());
    EXPECT_EQ(packed.GetSize(), 400u);
    EXPECT_EQ(w.devices.DirectSound().Secondary().size(), 8u);
}

TEST_F(DirectSoundEffects, ADuplicateThatCannotBeMadeLeavesFewerCopies) {
    // The first of the seven duplicates fails and the loading goes on with the other six, which
    // with the static buffer makes seven.
    w.devices.Fail("DuplicateSoundBuffer", 1, plat::DSERR_OUTOFMEMORY);
    w.Sample(1);
    EXPECT_EQ(w.Errors(), "Duplicate Effect Buffer Create failed: DSERR_OUTOFMEMORY\n");
    EXPECT_EQ(w.devices.DirectSound().Secondary().size(), 7u);
    // Seven copies play seven voices; the eighth request finds no free copy and waits.
    for (int i = 1; i <= 7; ++i)
        EXPECT_EQ(Play(Request(w.Id(1))), i);
    // The eighth voice is free, but no copy of this sample is. The request is queued, while the
    // same request with kNeverQueued is dropped and leaves the count at 1.
    EXPECT_EQ(Play(Request(w.Id(1))), -1);
    EXPECT_EQ(Driver().QueuedCount(), 1u);
    EXPECT_EQ(Play(Request(w.Id(1), 0x7FFFFFFF, SoundMode::kNeverQueued)), -1);
    EXPECT_EQ(Driver().QueuedCount(), 1u);
    // When the sounds end, the waiting one starts.
    w.Pass(100);
    // Called for its effect: it lets the finished voices go and replays the queue. The sample
    // lasts 100 ms, so the seven sounds have just ended.
    SoundAnyVoiceActive();
    EXPECT_EQ(Driver().QueuedCount(), 0u);
    EXPECT_EQ(Playing(), 1);
}

TEST_F(DirectSoundEffects, VoicesAreTakenInOrderAndStolenByPriorityAndMode) {
    w.Sample(1);
    w.Sample(2);
    // Sample 2 fills the eight voices, which leaves the copies of sample 1 free for the requests
    // that follow.
    for (int i = 1; i <= 8; ++i)
        ASSERT_EQ(Play(Request(w.Id(2))), i);
    // The cases share one driver and run in order, so queued is a running total: the third case
    // adds the first waiting request and the fourth the second.
    struct Case {
        const char* what;
        std::uint32_t priority;
        std::int32_t mode;
        std::int32_t channel;
        std::uint32_t queued;
    } cases[] = {
        {"equal, mode 1: voice 1", 0x7FFFFFFF, SoundMode::kEqualOrLower, 1, 0},
        {"equal, mode 3: dropped", 0x7FFFFFFF, SoundMode::kNeverQueued, -1, 0},
        {"equal, other mode: queued", 0x7FFFFFFF, 0, -1, 1},
        {"lower: queued", 0x7FFFFFF5, SoundMode::kEqualOrLower, -1, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Play(Request(w.Id(1), c.priority, c.mode)), c.channel) << c.what;
        EXPECT_EQ(Driver().QueuedCount(), c.queued) << c.what;
    }
    EXPECT_EQ(Playing(), 8) << "a stolen voice's copy stops and another copy plays";
}

TEST_F(DirectSoundEffects, TheFirstLessImportantVoiceIsStolen) {
    w.Sample(1);
    w.Sample(2);
    for (int i = 1; i <= 8; ++i) {
        // Voices 3 and 6 get a lower priority than the rest.
        const std::uint32_t priority = i == 3 || i == 6 ? 0x7FFFFFF5 : 0x7FFFFFFF;
        ASSERT_EQ(Play(Request(w.Id(2), priority)), i);
    }
    // A strictly lower voice may be stolen in any mode, and voice 3 comes first. It then holds the
    // higher priority, so the next steal of this kind finds voice 6. The mode 1 request between
    // them stops at voice 1, since the search takes the first voice that qualifies and not the
    // least important one.
    EXPECT_EQ(Play(Request(w.Id(1), 0x7FFFFFFF, SoundMode::kNeverQueued)), 3);
    EXPECT_EQ(Play(Request(w.Id(1), 0x7FFFFFFF, SoundMode::kEqualOrLower)), 1)
        << "mode 1 takes an equal voice, the first in order";
    EXPECT_EQ(Play(Request(w.Id(1), 0x7FFFFFFF, SoundMode::kNeverQueued)), 6);
}

TEST_F(DirectSoundEffects, VolumesAndPanFollowTheLouderSide) {
    // The volumes fit the louder side's distance from 0xFFFF, scaled to 4000 and cut to a whole
    // number. For 0xC000 that is 16383 * 4000 / 65535 = 999.9, so -999; for 0x8000 it is 1999.97,
    // so -1999.
    struct Case {
        std::uint16_t left, right;
        plat::LONG volume, pan;
    } cases[] = {
        {0xFFFF, 0, 0, 4000},  {0, 0, -4000, 0},           {0xFFFF, 0xFFFF, 0, 0},
        {0, 0xFFFF, 0, -4000}, {0x8000, 0x8000, -1999, 0}, {0x4000, 0xC000, -999, -2000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DirectSoundVolume(c.left, c.right), c.volume) << c.left << "," << c.right;
        EXPECT_EQ(DirectSoundPan(c.left, c.right), c.pan) << c.left << "," << c.right;
    }
    EXPECT_EQ(CSoundDriverRef()->SetMasterVolume(0xFFFF, 0), 1);
    const auto primary = w.devices.DirectSound().Primary();
    EXPECT_EQ(primary->volume, 0);
    EXPECT_EQ(primary->pan, 4000);
    // The right side is still 0 from the call before, so both sides are now silent and the volume
    // falls to its floor of -4000.
    EXPECT_EQ(CSoundDriverRef()->SetMasterLeft(0), 1);
    EXPECT_EQ(w.devices.DirectSound().Primary()->volume, -4000);
}

TEST_F(DirectSoundEffects, AVoicePlaysAtItsRequestsVolumesOrTheMasterVolumes) {
    w.Sample(1);
    // Master values that differ from each other and from the request's show below which source a
    // voice reports.
    CSoundDriverRef()->SetMasterVolume(0x1000, 0x2000);
    SoundRequest loud = Request(w.Id(1));
    loud.volumesGiven = 1;
    loud.left = 0xFFFF;
    loud.right = 0x8000;
    ASSERT_EQ(Play(loud), 1);
    ASSERT_EQ(Play(Request(w.Id(1))), 2);
    const auto copies = SetOf(w.devices.DirectSound().Secondary()[0].id);
    EXPECT_EQ(copies[0].volume, 0);
    EXPECT_EQ(copies[0].pan, DirectSoundPan(0xFFFF, 0x8000));
    EXPECT_EQ(copies[1].volume, 0) << "a request without volumes leaves the copy as it was";
    CSoundDriverRef driver;
    EXPECT_EQ(driver->GetVoiceLeft(1), 0xFFFF);
    EXPECT_EQ(driver->GetVoiceRight(1), 0x8000);
    // Voice 2 reports the master volumes although its copy's own volume was never set.
    EXPECT_EQ(driver->GetVoiceLeft(2), 0x1000);
    EXPECT_EQ(driver->GetVoiceRight(2), 0x2000);
    EXPECT_EQ(driver->SetVoiceRight(1, 0), 1);
    // The set is read again because copies is a snapshot taken before the change. The pair is now
    // 0xFFFF and 0, which gives the pan of 4000.
    EXPECT_EQ(SetOf(copies[0].id)[0].pan, 4000) << "the voice's left is kept";
    EXPECT_EQ(driver->SetVoiceVolumes(5, 1, 1), 0) << "no sound on channel 5";
    EXPECT_EQ(driver->SetVoiceVolumes(9, 1, 1), 0);
}

TEST_F(DirectSoundEffects, LoopingFollowsTheRequestOrTheSample) {
    w.Sample(1);
    w.Sample(3);
    SoundRequest once = Request(w.Id(3));
    // With loopGiven set, the request's own loop value overrides the looping flag of sample 3, so
    // this voice ends after 100 ms.
    once.loopGiven = 1;
    ASSERT_EQ(Play(once), 1);
    ASSERT_EQ(Play(Request(w.Id(3))), 2) << "the sample's own loop flag";
    SoundRequest loop = Request(w.Id(1));
    loop.loopGiven = 1;
    loop.loop = 1;
    ASSERT_EQ(Play(loop), 3);
    // Ten times the length of either sample: whatever still plays afterwards must be looping.
    w.Pass(1000);
    SoundAnyVoiceActive();
    EXPECT_EQ(SoundIsPlaying(w.Id(3)), 1);
    EXPECT_EQ(SoundIsPlaying(w.Id(1)), 1);
    EXPECT_EQ(Playing(), 2);
    EXPECT_EQ(SoundStop(w.Id(3)), 1);
    EXPECT_EQ(SoundIsPlaying(w.Id(3)), 0);
    EXPECT_EQ(SoundIsPlaying(0), 1) << "any voice";
    SoundReset();
    EXPECT_EQ(SoundIsPlaying(0), 0);
    EXPECT_EQ(Playing(), 0);
}

TEST_F(DirectSoundEffects, StopByKeyTakesVoicesOrElseAWaitingRequest) {
    w.Sample(1);
    w.Sample(2);
    ASSERT_EQ(Play(Request(w.Id(1))), 1);
    ASSERT_EQ(Play(Request(w.Id(1))), 2);
    ASSERT_EQ(Play(Request(w.Id(2))), 3);
    // One call stops both voices of the sample. The second call further down returns 0 because
    // nothing with that key is left.
    EXPECT_EQ(SoundStop(w.Id(1)), 1);
    EXPECT_EQ(SoundIsPlaying(w.Id(1)), 0);
    EXPECT_EQ(SoundIsPlaying(w.Id(2)), 1);
    EXPECT_EQ(Playing(), 1);
    EXPECT_EQ(SoundStop(w.Id(1)), 0);
    // A request for a sample that is not loaded waits; Stop takes it away.
    EXPECT_EQ(Play(Request(w.Id(4))), -1);
    // A waiting request counts as playing, though no voice has it.
    EXPECT_EQ(SoundIsPlaying(w.Id(4)), 1);
    EXPECT_EQ(SoundStop(w.Id(4)), 1);
    EXPECT_EQ(SoundIsPlaying(w.Id(4)), 0);
}

TEST_F(DirectSoundEffects, ASampleUnloadingWhilePlayingStopsItsVoicesFirst) {
    CSampleResource& sample = w.Sample(2);
    ASSERT_EQ(Play(Request(w.Id(2))), 1);
    ASSERT_EQ(Play(Request(w.Id(2))), 2);
    // Each voice holds one play on the sample, and the unload has to wait for the count to reach
    // 0.
    EXPECT_EQ(sample.PlayCount(), 2u);
    // The unload waits, running POLL, until the plays are over: the service lets them go.
    w.resources.manager->Release(w.Id(2));
    EXPECT_FALSE(sample.IsResident());
    EXPECT_EQ(sample.PlayCount(), 0u);
    EXPECT_EQ(SoundAnyVoiceActive(), 0);
    EXPECT_TRUE(w.devices.DirectSound().Secondary().empty());
    // Loaded again, it plays again.
    w.Sample(2);
    EXPECT_EQ(Play(Request(w.Id(2))), 1);
}

TEST_F(DirectSoundEffects, FailedCallsAreReportedAndTheRequestWaits) {
    CSampleResource& sample = w.Sample(1);
    w.devices.Fail("Play", 1, plat::DSERR_BUFFERLOST);
    EXPECT_EQ(Play(Request(w.Id(1))), -1);
    EXPECT_EQ(w.Errors(), "Effect Play failed: DSERR_BUFFERLOST\n");
    // The failed start gives its play back. Otherwise the sample could never be unloaded.
    EXPECT_EQ(sample.PlayCount(), 0u);
    EXPECT_EQ(Driver().QueuedCount(), 1u);
    // No voice ended here, so the waiting request is not replayed and voice 1 is still free for
    // the next Play.
    EXPECT_EQ(SoundAnyVoiceActive(), 0);
    w.ClearMessages();
    // A copy whose state cannot be read has finished.
    ASSERT_EQ(Play(Request(w.Id(1), 0x7FFFFFFF, SoundMode::kNeverQueued)), 1);
    w.devices.Fail("GetStatus", 1, plat::DSERR_GENERIC);
    EXPECT_EQ(SoundAnyVoiceActive(), 1) << "the queued request took the voice at once";
    EXPECT_EQ(w.Errors(), "Effect Buffer Status Request failed: DSERR_GENERIC\n");
    EXPECT_EQ(Driver().QueuedCount(), 0u);
}

// An unknown code is printed as its low 12 bits in decimal: 0x80070058 keeps 0x058, which is 88.
TEST(DirectSoundErrorText, NamesAndUnknownCodes) {
    const std::pair<plat::HRESULT, const char*> cases[] = {
        {plat::DSERR_BUFFERLOST, "DSERR_BUFFERLOST"},
        {plat::DSERR_INVALIDPARAM, "DSERR_INVALIDPARAM"},
        {plat::DSERR_NOAGGREGATION, "DSERR_NOAGGREGATION"},
        {plat::MakeDirectSoundError(70), "DSERR_PRIOLEVELNEEDED"},
        // DirectSound's own codes are told by their low 12 bits, whatever the rest says.
        {static_cast<plat::HRESULT>(0x8000000Au), "DSERR_ALLOCATED"},
        {plat::MakeDirectSoundError(11), "UNKNOWN DIRECT SOUND ERROR: 11"},
        {static_cast<plat::HRESULT>(0x80070058u), "UNKNOWN DIRECT SOUND ERROR: 88"},
    };
    for (const auto& [error, text] : cases)
        EXPECT_EQ(DirectSoundErrorText(error), text);
}

} // namespace
