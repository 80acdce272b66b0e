// The world's sound over a bank written by the test kit: nothing without a sound device, the
// install and its bounded wait, effects and their volumes, the decks' beds, emitters that start
// within reach of the player and stop at it, script emitters, and emitter data that lies about
// its lists. What the sample calls ask is seen by a recording driver; the pan of a playing
// emitter by the fake DirectSound buffer it plays in.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "crew/character.h"
#include "port/coord_frame.h"
#include "port/fixed_math.h"
#include "port/graphics_glue.h"
#include "port_fixture.h"
#include "shell/game_config.h"
#include "shell/shell_settings.h"
#include "support/sound_bank_world.h"
#include "support/sound_fixture.h"
#include "world/world_driver.h"
#include "world/world_sound.h"

namespace {

namespace tk = kalv::testkit;
using port_test::RecordingDriver;

constexpr ResourceId kBank = kSampleBankFirst;

// A recording driver whose Stop refuses one key, as a driver does for a sample it never played.
class RefusingDriver : public RecordingDriver {
public:
    std::int32_t Stop(ResourceId key) override {
        RecordingDriver::Stop(key);
        return key == refused ? 0 : 1;
    }
    ResourceId refused = 0;
};

// Puts the world's sound state back to a game's start.
void ResetWorldSound() {
    RemoveSampleBank();
    g_DynamicEmitters = DynamicEmitters();
    g_AmbiencePlaying = 0;
    g_EffectVolume = 4096;
    g_AmbienceVolume = 4096;
}

// The world's camera at the player's place, looking along +y of the deck (the depth axis), turned
// by the angle about the vertical.
void PlaceCamera(std::int32_t x, std::int32_t y, std::int32_t angle = 0) {
    CoordFrame* view = RootFrame();
    RotationY(angle, view->world.rotation);
    const LongVector eye{x, kEmitterHeight, y};
    LongVector turned;
    ApplyMatrix(view->world.rotation, eye, turned);
    view->world.translation = {-turned.x, -turned.y, -turned.z};
}

void PlacePlayer(std::int32_t x, std::int32_t y) {
    g_PlayerCharacter->position.x = static_cast<std::int16_t>(x);
    g_PlayerCharacter->position.y = static_cast<std::int16_t>(y);
    PlaceCamera(x, y);
}

class WorldSound : public ::testing::Test {
protected:
    WorldSound() {
        ResetWorldSound();
        ResetFrames();
        g_PlayerCharacter = &g_CrewState.characters[kPlayerCharacter];
        g_CurrentDeck = 3;
        resources.Save(kalv::test::RootReachingSoundBank());
    }
    ~WorldSound() override {
        ResetWorldSound();
        g_CurrentDeck = kStartDeck;
    }

    // Writes the bank and opens the files; the driver sizes its tables from them.
    void Open(const tk::SoundBankSpec& bank, const tk::Bytes* emitterData = nullptr) {
        kalv::test::SaveSoundBank(resources, bank, emitterData);
        ASSERT_TRUE(resources.Open());
        sound.driver->SizeFromResources();
    }
    // A bank whose deck 3 has the emitters.
    void OpenWithEmitters(const std::vector<tk::BankEmitter>& emitters) {
        tk::SoundBankSpec bank = tk::TestSoundBank();
        bank.decks[3] = emitters;
        Open(bank);
    }
    RefusingDriver& Driver() { return *sound.driver; }
    std::vector<ResourceId> PlayedSamples() const {
        std::vector<ResourceId> ids;
        for (const SoundRequest& r : sound.driver->plays)
            ids.push_back(r.sample);
        return ids;
    }
    void ClearDriver() {
        Driver().plays.clear();
        Driver().stops.clear();
        Driver().volumes.clear();
    }
    std::string Errors() { return resources.Errors(); }

    kalv::test::ResourceWorld resources;
    kalv::test::SoundSubsystem subsystem;
    kalv::test::CurrentDriver<RefusingDriver> sound{g_hSoundDriver};
};

TEST_F(WorldSound, WithoutASoundDeviceNothingIsInstalledAndEveryOperationDoesNothing) {
    tk::SoundBankSpec bank = tk::TestSoundBank();
    bank.decks[3] = {{100, 100, 0, 2048, 0}};
    Open(bank);
    InstallSampleBank();
    EXPECT_EQ(WorldSoundBank().first, 0u);
    EXPECT_EQ(resources.Loaded(kBank), nullptr);
    EXPECT_EQ(resources.Loaded(kEmitterDataId), nullptr);
    PlacePlayer(100, 100);
    EXPECT_EQ(PlaySoundEffect(5, 1000), 0);
    EXPECT_EQ(PlaySamplePitched(43, 1000, 20), 0);
    StopSoundEffect(5, 3);
    StartAmbience();
    EXPECT_EQ(AddSoundEmitter(2, 100, 100), 0);
    UpdateAmbience();
    RemoveSoundEmitter(2, 100, 100);
    StopAmbience();
    RemoveSampleBank();
    EXPECT_TRUE(Driver().RecordedNothing());
    EXPECT_EQ(Errors(), "");
}

TEST_F(WorldSound, TheBankIsInstalledOnceItsLastSampleIsReadyAndRemovedAgain) {
    kalv::test::PortSoundOn on;
    Open(tk::TestSoundBank());
    {
        // The reads on the file thread are waited for themselves: the last sample is ready at
        // the first question, however long they took, and the start polls no more.
        resources.manager->SetAsync(1);
        port_test::TraceRecorder trace;
        InstallSampleBank();
        resources.manager->SetAsync(0);
        EXPECT_EQ(trace.Names(),
                  (std::vector<std::string>{"SamplePointer", "Install_Samples", "IsSampleReady"}));
    }
    EXPECT_EQ(WorldSoundBank().first, kBank);
    for (ResourceId id = kBank; id < kBank + kSampleBankCount; ++id) {
        CResource* sample = resources.Loaded(id);
        ASSERT_NE(sample, nullptr) << std::hex << id;
        EXPECT_TRUE(sample->IsResident()) << std::hex << id;
    }
    ASSERT_NE(resources.Loaded(kEmitterDataId), nullptr);
    EXPECT_EQ(Errors(), "");

    RemoveSampleBank();
    EXPECT_EQ(WorldSoundBank().first, 0u);
    EXPECT_EQ(Driver().resets, 1) << "every voice stopped";
    const CResource* data = resources.Loaded(kEmitterDataId);
    EXPECT_TRUE(data == nullptr || data->ReferenceCount() == 0u);
    EXPECT_EQ(PlaySoundEffect(5, 1000), 0);
    EXPECT_TRUE(Driver().plays.empty());
}

TEST_F(WorldSound, ABankWhoseLastSampleNeverComesIsGivenUpAndPlaysNothing) {
    kalv::test::PortSoundOn on;
    tk::SoundBankSpec bank = tk::TestSoundBank();
    bank.samples.pop_back();
    Open(bank);
    InstallSampleBank();
    EXPECT_EQ(Errors(), "InstallSampleBank : the bank's last sample did not come within 600 "
                        "polls: the world plays no sound\n");
    EXPECT_EQ(WorldSoundBank().first, 0u);
    const CResource* first = resources.Loaded(kBank);
    EXPECT_TRUE(first == nullptr || first->ReferenceCount() == 0u) << "what came is given back";
    StartAmbience();
    EXPECT_EQ(PlaySoundEffect(5, 1000), 0);
    StopAmbience();
    EXPECT_TRUE(Driver().plays.empty());
    EXPECT_TRUE(Driver().stops.empty());
    // The scene's own sounds still reach the driver, which queues those it cannot start: the
    // world that goes takes them along rather than leaving them to play later.
    const std::int32_t resets = Driver().resets;
    RemoveSampleBank();
    EXPECT_EQ(Driver().resets, resets + 1) << "the world's queued and playing sounds dropped";
}

// Without a bank nothing plays, yet the ambience is still turned on and off as the world asks:
// a menu or a film that stops it leaves it off, and the next start is a start again.
TEST_F(WorldSound, WithoutABankTheAmbienceStillTurnsOnAndOff) {
    tk::SoundBankSpec bank = tk::TestSoundBank();
    bank.samples.pop_back(); // with a device, the bank is given up
    Open(bank);
    const auto startStopStart = [] {
        StartAmbience();
        EXPECT_EQ(g_AmbiencePlaying, 1);
        StopAmbience();
        EXPECT_EQ(g_AmbiencePlaying, 0) << "stopped";
        StopAmbience();
        EXPECT_EQ(g_AmbiencePlaying, 0);
        StartAmbience();
        EXPECT_EQ(g_AmbiencePlaying, 1) << "started again";
        StopAmbience();
    };
    {
        SCOPED_TRACE("no sound device");
        InstallSampleBank();
        startStopStart();
    }
    {
        SCOPED_TRACE("a bank that never came");
        kalv::test::PortSoundOn on;
        InstallSampleBank();
        ASSERT_EQ(WorldSoundBank().first, 0u);
        startStopStart();
    }
    EXPECT_TRUE(Driver().plays.empty());
    EXPECT_TRUE(Driver().stops.empty());
}

TEST_F(WorldSound, EffectsTakeTheEffectVolumeAndOnlyTheDevicesLoopsLoop) {
    kalv::test::PortSoundOn on;
    Open(tk::TestSoundBank());
    InstallSampleBank();
    const struct {
        std::int32_t sample, volume, effectVolume;
        std::uint16_t driverVolume; // the console volume x 15
        std::int32_t loop;
    } cases[] = {
        {5, 1000, 4096, 2000 * 15, 0},
        {23, 1000, 4096, 2000 * 15, 1},
        {24, 300, 4096, 600 * 15, 1},
        {36, 1000, 1024, 500 * 15, 1},
        {22, 1000, 4096, 2000 * 15, 0},
        {37, 2048, 2048, 2048 * 15, 0},
        {4, 100, 0, 0, 0},
        {9, 3000, 4096, 0xF000, 0}, // 6000 is too loud
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sample);
        ClearDriver();
        g_EffectVolume = c.effectVolume;
        port_test::TraceRecorder trace;
        EXPECT_EQ(PlaySoundEffect(c.sample, c.volume), Driver().channel);
        EXPECT_EQ(trace.Names(), (std::vector<std::string>{"RelNote2Pitch", "Play_Sample"}));
        ASSERT_EQ(Driver().plays.size(), 1u);
        const SoundRequest& r = Driver().plays[0];
        EXPECT_EQ(r.sample, kBank + static_cast<ResourceId>(c.sample));
        EXPECT_EQ(r.left, c.driverVolume);
        EXPECT_EQ(r.right, c.driverVolume);
        EXPECT_EQ(r.loop, c.loop);
    }
    // A pitched sample never loops; a stop needs a channel above 0.
    ClearDriver();
    g_EffectVolume = 4096;
    PlaySamplePitched(23, 1000, 40);
    ASSERT_EQ(Driver().plays.size(), 1u);
    EXPECT_EQ(Driver().plays[0].loop, 0);
    EXPECT_EQ(Driver().plays[0].left, 2000 * 15);
    StopSoundEffect(23, 0);
    EXPECT_TRUE(Driver().stops.empty());
    StopSoundEffect(23, 2);
    EXPECT_EQ(Driver().stops, (std::vector<ResourceId>{kBank + 23}));
}

TEST_F(WorldSound, VolumesComeFromTheRecordOrElseFromTheSettings) {
    std::uint8_t bytes[kGameConfigSize] = {};
    GameConfig config{};
    config.magic = kGameConfigMagic;
    config.ambienceVolume = 1234;
    config.effectsVolume = 4000;
    WriteGameConfig(config, bytes);
    SetWorldVolumes(bytes);
    EXPECT_EQ(g_AmbienceVolume, 1234);
    EXPECT_EQ(g_EffectVolume, 4000);
    const std::int32_t env = g_VolumeEnv, sfx = g_VolumeSFX;
    g_VolumeEnv = 0;
    g_VolumeSFX = 900;
    SetWorldVolumes(nullptr);
    EXPECT_EQ(g_AmbienceVolume, 2048);
    EXPECT_EQ(g_EffectVolume, 4096);
    g_VolumeEnv = env;
    g_VolumeSFX = sfx;
}

TEST_F(WorldSound, TheAmbienceStartsOnceAndStopsOnce) {
    kalv::test::PortSoundOn on;
    Open(tk::TestSoundBank());
    InstallSampleBank();
    StartAmbience();
    StartAmbience();
    EXPECT_EQ(PlayedSamples(), (std::vector<ResourceId>{kBank + 1, kBank + 2}));
    EXPECT_EQ(g_AmbiencePlaying, 1);
    StopAmbience();
    StopAmbience();
    EXPECT_EQ(Driver().stops, (std::vector<ResourceId>{kBank + 1, kBank + 2}));
    EXPECT_EQ(g_AmbiencePlaying, 0);
}

TEST_F(WorldSound, EachDeckPlaysItsBedsAtItsOwnVolume) {
    kalv::test::PortSoundOn on;
    Open(tk::TestSoundBank());
    InstallSampleBank();
    const struct {
        std::int32_t deck, ambienceVolume;
        std::vector<ResourceId> beds;
        std::int32_t volume; // (deck x 200 + 400) x ambience volume >> 12
    } cases[] = {
        {0, 4096, {kBank + 1, kBank + 2}, 400},      {12, 4096, {kBank + 1, kBank + 2}, 2800},
        {12, 2048, {kBank + 1, kBank + 2}, 1400},    {13, 4096, {kBank + 34}, 3000},
        {15, 1000, {kBank + 34}, 3400 * 1000 >> 12}, {16, 4096, {kBank + 35}, 3600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deck);
        ClearDriver();
        g_CurrentDeck = c.deck;
        g_AmbienceVolume = c.ambienceVolume;
        StartAmbience();
        EXPECT_EQ(PlayedSamples(), c.beds);
        for (const SoundRequest& r : Driver().plays) {
            EXPECT_EQ(r.left, c.volume * 15);
            EXPECT_EQ(r.right, c.volume * 15);
            EXPECT_EQ(r.loop, 1);
        }
        StopAmbience();
        EXPECT_EQ(Driver().stops, c.beds);
    }
}

TEST_F(WorldSound, AnEmitterPlaysWithinReachAndStopsAtItOnEitherAxis) {
    kalv::test::PortSoundOn on;
    OpenWithEmitters({{10000, 10000, 4, 2048, 7}});
    InstallSampleBank();
    g_AmbiencePlaying = 1;
    const ResourceId sample = kBank + 12 + 4;
    // Where the player stands, and whether the emitter then plays.
    const struct {
        std::int32_t x, y;
        bool plays;
    } steps[] = {
        {12999, 10000, true}, {13000, 10000, false}, {10000, 7001, true},
        {10000, 7000, false}, {7001, 12999, true},   {10000, 13000, false},
    };
    bool playing = false;
    for (const auto& s : steps) {
        SCOPED_TRACE(std::to_string(s.x) + ", " + std::to_string(s.y));
        ClearDriver();
        PlacePlayer(s.x, s.y);
        UpdateAmbience();
        if (s.plays) {
            ASSERT_EQ(PlayedSamples(), std::vector<ResourceId>{sample});
            EXPECT_EQ(Driver().plays[0].loop, 1);
        } else {
            EXPECT_TRUE(Driver().plays.empty());
            EXPECT_EQ(Driver().stops, std::vector<ResourceId>{sample}) << "it was playing";
        }
        playing = s.plays;
    }
    EXPECT_FALSE(playing);
    // A driver that knows the emitter by its own index: the stop is asked again by it.
    PlacePlayer(10000, 10000);
    UpdateAmbience();
    ClearDriver();
    Driver().refused = sample;
    PlacePlayer(13000, 10000);
    UpdateAmbience();
    EXPECT_EQ(Driver().stops, (std::vector<ResourceId>{sample, kBank + 4}));
}

TEST_F(WorldSound, AStartTheDriverRefusesIsTriedAgainNextFrame) {
    kalv::test::PortSoundOn on;
    OpenWithEmitters({{500, 500, 0, 1000, 0}});
    InstallSampleBank();
    g_AmbiencePlaying = 1;
    PlacePlayer(600, 600);
    Driver().channel = -1;
    UpdateAmbience();
    UpdateAmbience();
    EXPECT_EQ(Driver().plays.size(), 2u) << "not playing after the refusal";
    EXPECT_TRUE(Driver().volumes.empty());
    Driver().channel = 5;
    UpdateAmbience();
    UpdateAmbience();
    EXPECT_EQ(Driver().plays.size(), 3u) << "started once it was taken";
    ASSERT_EQ(Driver().volumes.size(), 1u) << "then panned";
    EXPECT_EQ(Driver().volumes[0].channel, 5);
}

// A driver of one busy voice: it refuses every start and, as the drivers do, queues the refused
// request to start later unless it is never to be queued.
class BusyVoiceDriver : public RecordingDriver {
public:
    std::int32_t PlayEffect(const SoundRequest* request) override {
        RecordingDriver::PlayEffect(request);
        if (request->mode != SoundMode::kNeverQueued) QueueRequest(new CQueuedRequest(*request));
        return -1;
    }
};

// The world starts its loops again itself (an emitter each frame, the beds at the ambience's
// next start, a device with its use): a refused loop leaves no queued copy behind, which would
// start later on a channel the world never learns and never stops.
TEST(WorldSoundOneVoice, RefusedLoopsLeaveNothingQueued) {
    ResetWorldSound();
    ResetFrames();
    g_PlayerCharacter = &g_CrewState.characters[kPlayerCharacter];
    g_CurrentDeck = 3;
    kalv::test::ResourceWorld resources;
    resources.Save(kalv::test::RootReachingSoundBank());
    tk::SoundBankSpec bank = tk::TestSoundBank();
    bank.decks[3] = {{500, 500, 0, 1000, 0}};
    kalv::test::SaveSoundBank(resources, bank);
    ASSERT_TRUE(resources.Open());
    {
        kalv::test::WorldSoundDevice<BusyVoiceDriver> sound;
        kalv::test::PortSoundOn one(1);
        sound.driver().SizeFromResources();
        InstallSampleBank();
        ASSERT_EQ(WorldSoundBank().first, kBank);
        StartAmbience();
        PlacePlayer(600, 600);
        for (int frame = 0; frame < 5; ++frame)
            UpdateAmbience();
        EXPECT_EQ(PlaySoundEffect(23, 1000), 0) << "a device's loop";
        // The two beds, the emitter at each frame and the device's loop were all asked for.
        EXPECT_EQ(sound.driver().plays.size(), 2u + 5u + 1u);
        EXPECT_EQ(sound.driver().QueuedCount(), 0u);
        // A one-shot that cannot start waits in the queue as the port layer asks.
        PlaySoundEffect(5, 1000);
        EXPECT_EQ(sound.driver().QueuedCount(), 1u);
        sound.driver().FlushQueue();
        StopAmbience();
        ResetWorldSound();
    }
    g_CurrentDeck = kStartDeck;
}

TEST_F(WorldSound, ScriptEmittersAreRefusedPastTenAndTheLastFillsAGap) {
    kalv::test::PortSoundOn on;
    Open(tk::TestSoundBank());
    InstallSampleBank();
    g_AmbiencePlaying = 1;
    for (std::int32_t i = 0; i < kDynamicEmitterLimit; ++i)
        EXPECT_EQ(AddSoundEmitter(i, 100 * i, 0), 0);
    EXPECT_EQ(AddSoundEmitter(20, 5000, 0), kDynamicEmitterLimit);
    EXPECT_EQ(g_DynamicEmitters.count, kDynamicEmitterLimit);
    PlacePlayer(0, 0);
    UpdateAmbience();
    ASSERT_EQ(Driver().plays.size(), 10u);
    // At the camera's eye, volume 400 is heard at 400 x 4 shared by both sides.
    EXPECT_EQ(Driver().plays[0].sample, kBank + 12);
    EXPECT_EQ(Driver().plays[0].left, 800 * 15);
    EXPECT_EQ(Driver().plays[0].right, 800 * 15);

    ClearDriver();
    RemoveSoundEmitter(3, 300, 1); // not there
    EXPECT_EQ(g_DynamicEmitters.count, 10);
    RemoveSoundEmitter(3, 300, 0);
    EXPECT_EQ(Driver().stops, std::vector<ResourceId>{kBank + 15});
    ASSERT_EQ(g_DynamicEmitters.count, 9);
    EXPECT_EQ(g_DynamicEmitters.emitters[3].sample, 9) << "the last moved into the gap";
    EXPECT_EQ(g_DynamicEmitters.emitters[8].sample, 8);
    RemoveSoundEmitter(9, 900, 0);
    ASSERT_EQ(g_DynamicEmitters.count, 8);
    EXPECT_EQ(g_DynamicEmitters.emitters[3].sample, 8);
}

TEST_F(WorldSound, MazeDecksPlayTheirBedAndNoEmitters) {
    kalv::test::PortSoundOn on;
    Open(tk::TestSoundBank());
    InstallSampleBank();
    g_CurrentDeck = 14;
    AddSoundEmitter(1, 0, 0);
    StartAmbience();
    PlacePlayer(0, 0);
    UpdateAmbience();
    EXPECT_EQ(PlayedSamples(), std::vector<ResourceId>{kBank + 34});
}

TEST_F(WorldSound, ScriptEmittersStayAcrossADeckChangeUntilRemovedOrTheWorldGoes) {
    kalv::test::PortSoundOn on;
    OpenWithEmitters({{0, 200, 2, 1000, 0}});
    InstallSampleBank();
    AddSoundEmitter(1, 0, 100);
    StartAmbience();
    PlacePlayer(0, 0);
    UpdateAmbience();
    EXPECT_EQ(PlayedSamples(),
              (std::vector<ResourceId>{kBank + 1, kBank + 2, kBank + 14, kBank + 13}));
    ClearDriver();
    // The deck changes: its loader stops the ambience, the new deck starts it.
    StopAmbience();
    EXPECT_EQ(Driver().stops,
              (std::vector<ResourceId>{kBank + 1, kBank + 2, kBank + 13, kBank + 14}));
    g_CurrentDeck = 2;
    StartAmbience();
    UpdateAmbience();
    EXPECT_EQ(g_DynamicEmitters.count, 1);
    EXPECT_EQ(PlayedSamples(), (std::vector<ResourceId>{kBank + 1, kBank + 2, kBank + 13}));
    RemoveSoundEmitter(1, 0, 100);
    ClearDriver();
    UpdateAmbience();
    EXPECT_TRUE(Driver().plays.empty());
    AddSoundEmitter(1, 0, 100);
    RemoveSampleBank();
    EXPECT_EQ(g_DynamicEmitters.count, 0) << "the next game's scripts place their own";
    EXPECT_EQ(g_AmbiencePlaying, 0);
}

TEST(WorldSoundData, EmitterListsOutsideTheDataAreRefusedAndTheScriptsEmittersStillPlay) {
    kalv::test::PortSoundOn on;
    ResetWorldSound();
    ResetFrames();
    g_PlayerCharacter = &g_CrewState.characters[kPlayerCharacter];
    tk::EmitterDecks decks;
    decks[3] = {{0, 100, 0, 1000, 0}, {0, 200, 1, 1000, 0}};
    decks[4] = {{0, 100, 0, 1000, 0}};
    const tk::Bytes good = tk::EmitterData(decks);
    const auto size = static_cast<std::uint16_t>(good.size());
    const struct {
        const char* what;
        std::uint8_t count;
        std::uint16_t offset;
        std::string error;
    } cases[] = {
        {"a count past the end", 4, 52,
         "InstallSampleBank : deck 3's 4 sound emitters at 52 lie outside the 88 bytes of the "
         "emitter data: the deck has none\n"},
        {"an offset past the end", 2, static_cast<std::uint16_t>(size - 12),
         "InstallSampleBank : deck 3's 2 sound emitters at 76 lie outside the 88 bytes of the "
         "emitter data: the deck has none\n"},
        {"an offset at the end", 1, size,
         "InstallSampleBank : deck 3's 1 sound emitters at 88 lie outside the 88 bytes of the "
         "emitter data: the deck has none\n"},
        {"an empty list at the end", 0, size, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_CurrentDeck = 3;
        tk::Bytes data = good;
        tk::SetEmitterDeckEntry(data, 3, c.count, c.offset);
        kalv::test::ResourceWorld files;
        kalv::test::SoundSubsystem subsystem;
        kalv::test::CurrentDriver<RecordingDriver> driver{g_hSoundDriver};
        files.Save(kalv::test::RootReachingSoundBank());
        kalv::test::SaveSoundBank(files, tk::TestSoundBank(), &data);
        ASSERT_TRUE(files.Open());
        InstallSampleBank();
        EXPECT_EQ(files.Errors(), c.error);
        g_AmbiencePlaying = 1;
        AddSoundEmitter(5, 0, 300);
        PlacePlayer(0, 0);
        UpdateAmbience();
        std::vector<ResourceId> played;
        for (const SoundRequest& r : driver.driver->plays)
            played.push_back(r.sample);
        EXPECT_EQ(played, std::vector<ResourceId>{kBank + 17}) << "the script's emitter only";
        g_CurrentDeck = 4;
        UpdateAmbience();
        EXPECT_TRUE(!driver.driver->plays.empty() &&
                    driver.driver->plays.back().sample == kBank + 12)
            << "the next deck's is sound";
        ResetWorldSound();
    }
    g_CurrentDeck = kStartDeck;
}

// The fake DirectSound device: a playing emitter's buffer carries the volume and pan of its
// camera-space place as the camera turns.
class WorldSoundOnDirectSound : public ::testing::Test {
protected:
    WorldSoundOnDirectSound() {
        ResetWorldSound();
        ResetFrames();
        g_PlayerCharacter = &g_CrewState.characters[kPlayerCharacter];
        g_CurrentDeck = 3;
        w.devices.OfferDirectSound(4, 5);
        w.resources.Save(kalv::test::RootReachingSoundBank());
        tk::SoundBankSpec bank = tk::TestSoundBank();
        bank.decks[3] = {{1500, 2600, 6, 1500, 0}};
        kalv::test::SaveSoundBank(w.resources, bank);
        EXPECT_TRUE(w.resources.Open());
        EXPECT_EQ(w.Make(SoundDevice::kDirectSound), 1);
    }
    ~WorldSoundOnDirectSound() override {
        ResetWorldSound();
        g_CurrentDeck = kStartDeck;
    }
    std::vector<plat::testing::SoundBufferInfo> Playing() {
        std::vector<plat::testing::SoundBufferInfo> playing;
        for (const auto& b : w.devices.DirectSound().Secondary())
            if (b.playing) playing.push_back(b);
        return playing;
    }

    kalv::test::SoundWorld w;
    kalv::test::PortSoundOn on;
};

TEST_F(WorldSoundOnDirectSound, APlayingEmittersVolumesFollowTheCameraAsItTurns) {
    InstallSampleBank();
    ASSERT_EQ(WorldSoundBank().first, kBank);
    g_AmbiencePlaying = 1;
    g_EffectVolume = 4096;
    g_PlayerCharacter->position.x = 1000;
    g_PlayerCharacter->position.y = 1000;
    for (const std::int32_t angle : {0, 512, 1024, 2048, 3072, 3500}) {
        SCOPED_TRACE(angle);
        PlaceCamera(1000, 1000, angle);
        UpdateAmbience();
        const auto playing = Playing();
        ASSERT_EQ(playing.size(), 1u);
        EXPECT_TRUE(playing[0].looping);
        // The emitter's place in camera space, heard at volume 1500 x 4096 >> 12.
        const CoordFrame* view = RootFrame();
        const LongVector world{1500, kEmitterHeight, 2600};
        LongVector at;
        ApplyMatrix(view->world.rotation, world, at);
        at = {at.x + view->world.translation.x, at.y + view->world.translation.y,
              at.z + view->world.translation.z};
        CalcPositionalVolume(1500, at);
        const std::int32_t l = PositionalSound().left * 15, r = PositionalSound().right * 15;
        EXPECT_EQ(playing[0].volume, (std::max(l, r) * 4000 - 262140000) / 65535);
        EXPECT_EQ(playing[0].pan, (l - r) * 4000 / 65535);
    }
    StopAmbience();
    EXPECT_TRUE(Playing().empty());
}

} // namespace
