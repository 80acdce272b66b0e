// The sample calls over a driver that records what it is asked: volumes, bank indices,
// priorities and modes of Play_Sample, the "Whoops!" refusals, the film volume, the calls
// without sound, installing and removing a bank with each sample's readiness, and the sample
// data held across calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/resource_manager.h"
#include "port_fixture.h"
#include "support/sound_fixture.h"

namespace {

using kalv::test::CurrentDriver;
using kalv::testkit::Bytes;
using port_test::RecordingDriver;

// The recording driver notes the id it is given without looking up a sample, so the request tests
// need nothing but the arithmetic: index 45 gives 0x00102D.
constexpr ResourceId kBank = 0x001000; // sample bank + index is the sample's id

class PortSound : public ::testing::Test {
protected:
    // The members are built before this body runs, so the recording driver is already in place
    // when sound is switched on with eight voices.
    PortSound() { SetPortSoundState(true, 8); }
    // The sound state outlives the fixture, so it is switched off for the next test. This body
    // runs before the members are destroyed, while the driver still exists.
    ~PortSound() override { SetPortSoundState(false, 0); }

    RecordingDriver& Driver() { return *sound.driver; }
    std::string Debug() { return world.resources.streams.debug.Text(); }
    std::string Errors() { return world.Errors(); }
    // The tests compare the whole text of a stream, so a loop must empty both streams before each
    // case or the lines of earlier cases would be counted again.
    void ClearText() {
        world.resources.streams.debug.Clear();
        world.resources.streams.error.Clear();
    }

    kalv::test::SoundWorld world;
    // Declared after world, so it is destroyed first and the driver goes while the resource world
    // is still there.
    CurrentDriver<RecordingDriver> sound{g_hSoundDriver};
};

// The first numbers are what Play_Sample is given, with voices going to SetPortSoundState; the
// fields from sample on are what the driver's request and the debug stream must then hold.
struct PlayCase {
    const char* what;
    std::int32_t index, left, right, loop, voices;
    ResourceId sample;
    std::uint16_t playLeft, playRight;
    std::int32_t mode;
    std::uint32_t priority;
    std::int32_t loopFlags; // loop and loopGiven
    const char* debug;
};

TEST_F(PortSound, PlaySampleBuildsTheRequest) {
    // Volumes are multiplied by 15, so 100 gives 1500 and the limit 4096 gives 61440, or 0xF000; a
    // louder one is logged and capped there, and a negative one becomes 0. An index outside the
    // bank, 50 or -1, becomes 45. Mode is 3 for a single play on eight voices and 1 when looping
    // or on one voice. Priority drops by 10, to 0x7FFFFFF5, for single plays of 4, 5 and 7 and for
    // a loop on one voice.
    const PlayCase cases[] = {
        {"index past the bank", 50, 100, 100, 0, 8, kBank + 45, 1500, 1500, 3, 0x7FFFFFFF, 0, ""},
        {"negative index", -1, 0, 4096, 0, 8, kBank + 45, 0, 61440, 3, 0x7FFFFFFF, 0, ""},
        {"left too loud", 2, 5000, 10, 0, 8, kBank + 2, 0xF000, 150, 3, 0x7FFFFFFF, 0,
         "Excessive volume : lvolume = 5000\n"},
        {"right too loud", 2, 10, 4097, 0, 8, kBank + 2, 150, 0xF000, 3, 0x7FFFFFFF, 0,
         "Excessive volume : rvolume = 4097\n"},
        {"negative volume is silence", 2, -30, 10, 0, 8, kBank + 2, 0, 150, 3, 0x7FFFFFFF, 0, ""},
        {"index 3", 3, 1, 1, 0, 8, kBank + 3, 15, 15, 3, 0x7FFFFFFF, 0, ""},
        {"index 4", 4, 1, 1, 0, 8, kBank + 4, 15, 15, 3, 0x7FFFFFF5, 0, ""},
        {"index 5", 5, 1, 1, 0, 8, kBank + 5, 15, 15, 3, 0x7FFFFFF5, 0, ""},
        {"index 7", 7, 1, 1, 0, 8, kBank + 7, 15, 15, 3, 0x7FFFFFF5, 0, ""},
        {"index 8", 8, 1, 1, 0, 8, kBank + 8, 15, 15, 3, 0x7FFFFFFF, 0, ""},
        {"looping", 5, 1, 1, 1, 8, kBank + 5, 15, 15, 1, 0x7FFFFFFF, 1, ""},
        {"looping on one voice", 8, 1, 1, 7, 1, kBank + 8, 15, 15, 1, 0x7FFFFFF5, 1, ""},
        {"once on one voice", 8, 1, 1, 0, 1, kBank + 8, 15, 15, 1, 0x7FFFFFFF, 0, ""},
        {"index 5 once on one voice", 5, 1, 1, 0, 1, kBank + 5, 15, 15, 1, 0x7FFFFFF5, 0, ""},
    };
    for (const PlayCase& c : cases) {
        SCOPED_TRACE(c.what);
        ClearText();
        // The driver lives for the whole test, so its list is emptied to let the size check below
        // see this row's request alone.
        Driver().plays.clear();
        SetPortSoundState(true, c.voices);
        // The answer is the channel the driver chose, 3 by default, handed back unchanged.
        EXPECT_EQ(Play_Sample(kBank, c.index, 0, c.left, c.right, c.loop), Driver().channel);
        ASSERT_EQ(Driver().plays.size(), 1u);
        const SoundRequest& r = Driver().plays[0];
        EXPECT_EQ(r.sample, c.sample);
        EXPECT_EQ(r.left, c.playLeft);
        EXPECT_EQ(r.right, c.playRight);
        EXPECT_EQ(r.volumesGiven, 1);
        EXPECT_EQ(r.mode, c.mode);
        EXPECT_EQ(r.priority, c.priority);
        // Both loop fields are normalised to 0 or 1: the row that passes 7 expects 1 in each.
        EXPECT_EQ(r.loop, c.loopFlags);
        EXPECT_EQ(r.loopGiven, c.loopFlags);
        EXPECT_EQ(Debug(), c.debug);
    }
}

TEST_F(PortSound, BankZeroPlaysNothingAfterTheVolumeCheck) {
    // 5000 is over 4096, so the line is logged even though bank 0 then turns the call away. That
    // fixes the order: volume check first, bank check second.
    EXPECT_EQ(Play_Sample(0, 3, 0, 5000, 1, 0), 0);
    EXPECT_TRUE(Driver().plays.empty());
    EXPECT_EQ(Debug(), "Excessive volume : lvolume = 5000\n");
}

TEST_F(PortSound, StopAndVolumeRefuseBankZeroAndChannelMinusOne) {
    const std::string invalid = "Whoops! Trying to stop an invalid sample\n";
    const std::string badChannel = "Whoops! Trying to stop a sample with a bollocks channel\n";
    struct Case {
        ResourceId bank;
        std::int32_t channel;
        std::string line;
    };
    // Each case breaks one rule and keeps the other argument valid, so the line shows which check
    // fired. Both calls share the wording, including "stop" for a volume change, which is why the
    // line is expected twice.
    for (const Case& c : {Case{0, 2, invalid}, Case{kBank, -1, badChannel}}) {
        ClearText();
        EXPECT_EQ(Stop_Sample(c.bank, 3, c.channel, 0), 0);
        EXPECT_EQ(ChangeSampleVolume(c.bank, 3, c.channel, 100, 100, 0), 0);
        EXPECT_EQ(Errors(), c.line + c.line);
    }
    EXPECT_TRUE(Driver().RecordedNothing());

    ClearText();
    // The driver is asked to stop by sample id, bank plus index, and not by channel 2. The 1 is
    // the driver's own answer.
    EXPECT_EQ(Stop_Sample(kBank, 3, 2, 0), 1);
    EXPECT_EQ(Driver().stops, (std::vector<ResourceId>{kBank + 3}));
    EXPECT_EQ(Errors(), "");
}

TEST_F(PortSound, ChangeSampleVolumeCapsAtFourThousandNinetySix) {
    EXPECT_EQ(ChangeSampleVolume(kBank, 0, 2, 5000, 100, 0), 1);
    EXPECT_EQ(ChangeSampleVolume(kBank, 0, 4, 4096, 4097, 0), 1);
    // A volume within the limit is multiplied by 15, as 100 gives 1500 and 4096 gives 61440. One
    // above the limit goes on as 4096 itself, without the factor, which differs from Play_Sample.
    // The channel is passed through as given.
    EXPECT_EQ(Driver().volumes,
              (std::vector<RecordingDriver::VolumeCall>{{2, 4096, 1500}, {4, 61440, 4096}}));
    EXPECT_EQ(Debug(), "Excessive volume : lvolume = 5000\nExcessive volume : rvolume = 4097\n");
}

TEST_F(PortSound, FilmVolumeGoesToTheDriversStream) {
    // A value the driver would not give by default, so the answers below can be seen to come from
    // it.
    Driver().streamAnswer = 7;
    EXPECT_EQ(SetupXAPlayer(16383), 7);
    SetPortSoundState(false, 0);
    EXPECT_EQ(SetupXAPlayer(16383), 7);
    EXPECT_EQ(SetupPlayer(0, 1234), 7);
    // SetupXAPlayer doubles its volume, 16383 to 32766, and sends 0 once sound is off. SetupPlayer
    // passes 1234 on unchanged even with sound off. The driver is asked in all three cases.
    EXPECT_EQ(Driver().streamVolumes, (std::vector<std::uint16_t>{32766, 0, 1234}));
}

TEST_F(PortSound, WithoutSoundEverySampleCallAnswersZero) {
    // A real sample is on file, so the null check on Loaded below shows that Install_Samples held
    // back, not that there was nothing to load.
    world.Samples({kalv::test::Pcm16Mono(100)});
    SetPortSoundState(false, 0);
    const ResourceId first = kalv::test::SoundWorld::Id(1);
    EXPECT_EQ(Play_Sample(kBank, 1, 0, 100, 100, 0), 0);
    EXPECT_EQ(Play_Sample(kBank, 1, 0, 100, 100, 1), 0);
    EXPECT_EQ(Stop_Sample(kBank, 1, 2, 0), 0);
    // Bank 0 and channel -1 would each bring a "Whoops!" line with sound on. The empty streams at
    // the end show that the sound check comes before those refusals.
    EXPECT_EQ(Stop_Sample(0, 1, -1, 0), 0);
    EXPECT_EQ(ChangeSampleVolume(kBank, 1, 2, 100, 100, 0), 0);
    EXPECT_EQ(Install_Samples(first, 0, 1), 0);
    EXPECT_EQ(UnInstall_Samples(first, 0, 1), 0);
    EXPECT_TRUE(Driver().RecordedNothing());
    EXPECT_EQ(world.resources.Loaded(first), nullptr);
    EXPECT_EQ(Errors() + Debug(), "");
}

TEST_F(PortSound, TheBankIsInstalledAndRemoved) {
    std::vector<kalv::test::SampleEntry> samples;
    // Four samples are written and three are installed, which leaves the last as a control for
    // reading past the count.
    for (int i = 0; i < 4; ++i)
        samples.push_back(kalv::test::Pcm16Mono(50 + i));
    world.Samples(samples);
    sound.driver->SizeFromResources();
    const ResourceId first = kalv::test::SoundWorld::Id(1);

    EXPECT_EQ(Install_Samples(0, 0, 4), 0);
    // Here -1 is the answer of an install that worked, while bank 0 above and a call without sound
    // answer 0.
    EXPECT_EQ(Install_Samples(first, 0, 3), -1);
    for (ResourceId id = first; id < first + 3; ++id) {
        CResource* sample = world.resources.Loaded(id);
        ASSERT_NE(sample, nullptr) << id;
        EXPECT_TRUE(sample->IsResident()) << id;
        EXPECT_EQ(sample->Type(), ResourceType::kEffect);
    }
    EXPECT_EQ(world.resources.Loaded(first + 3), nullptr);
    // The recording driver marks a sample loaded and not pending in LoadEffect, so it is ready
    // straight after the install with no waiting.
    EXPECT_EQ(IsSampleReady(first + 2), 1) << "installed";
    EXPECT_EQ(IsSampleReady(first + 3), 0) << "never installed";

    // Offset 1 and count 2 cover first + 1 and first + 2, leaving the first sample resident.
    EXPECT_EQ(UnInstall_Samples(first, 1, 2), 1);
    EXPECT_EQ(Driver().resets, 1) << "every voice stopped first";
    EXPECT_TRUE(world.resources.Loaded(first)->IsResident()) << "before the offset";
    for (ResourceId id = first + 1; id < first + 3; ++id) {
        CResource* sample = world.resources.Loaded(id);
        // The manager may already have dropped the sample, so null is accepted; if it is still
        // listed, nothing may refer to it.
        if (sample) {
            EXPECT_EQ(sample->ReferenceCount(), 0u) << id;
        }
    }
}

TEST_F(PortSound, SampleDataStaysInPlaceWhileHeld) {
    kalv::testkit::CtrWriter w;
    w.Add("EMIT", ResourceType::kBinary, kalv::test::Counting(64, 9));
    w.Add("MORE", ResourceType::kBinary, kalv::test::Counting(64, 1));
    world.resources.Save(w);
    // A budget for one of the two: the second asks the manager to unload what it can.
    ASSERT_TRUE(world.resources.Open(100));
    const ResourceId id = MakeResourceId(0, 1);

    EXPECT_EQ(LockSoundData(id), nullptr) << "not known yet";
    EXPECT_EQ(SoundDataSize(id), 0u);
    EXPECT_EQ(LoadDataResource(id), 1);
    CResource* data = world.resources.Loaded(id);
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->IsResident());
    EXPECT_EQ(SoundDataSize(id), 64u);
    CMEM* block = data->GetData()->handle;
    // Taken as a baseline because the block may already be locked by loading; the checks below
    // compare against it and not against zero.
    const std::int32_t locks = block->LockCount();

    const auto* p = static_cast<const std::uint8_t*>(LockSoundData(id));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Bytes(p, p + 64), kalv::test::Counting(64, 9));
    // One hold raises two counts: the memory block's lock and the resource's container use.
    EXPECT_EQ(block->LockCount(), locks + 1);
    EXPECT_EQ(data->ContainerUses(), 1u);
    EXPECT_EQ(LoadDataResource(MakeResourceId(0, 2)), 1);
    EXPECT_TRUE(data->IsResident()) << "held against unloading for memory";
    EXPECT_EQ(Bytes(p, p + 64), kalv::test::Counting(64, 9));
    EXPECT_EQ(LockSoundData(id), p) << "a second hold, the same place";
    // Three unlocks answer two holds. The third must not take the lock count below the baseline or
    // the use count below zero.
    UnlockSoundData(id);
    UnlockSoundData(id);
    UnlockSoundData(id);
    EXPECT_EQ(block->LockCount(), locks) << "an extra unlock changes nothing";
    EXPECT_EQ(data->ContainerUses(), 0u);

    EXPECT_EQ(UnloadDataResource(id), 1);
    // The object is still read after the unload, so this relies on the call giving up the
    // reference without destroying the resource at once.
    EXPECT_EQ(data->ReferenceCount(), 0u);
}

} // namespace
