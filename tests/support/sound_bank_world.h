// The world's sample bank in a test's resource files: a root whose child table reaches the
// bank's child file (C0.CTR to C70.CTR on drive C:, only those a test writes existing), the test
// kit's bank written as C70.CTR, the port layer's sound on and a driver of the test's class
// current while an object lives.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/resource_types.h"
#include "port/port_calls.h"
#include "support/resource_test_support.h"
#include "support/sound_subsystem.h"
#include "testkit/sound_bank.h"
#include "world/world_sound.h"

namespace kalv::test {

// A root of one binary entry whose children run up to the bank's.
inline kalv::testkit::CtrWriter RootReachingSoundBank() {
    kalv::testkit::CtrWriter root;
    root.Add("ROOT", ResourceType::kBinary, kalv::testkit::Bytes{0});
    for (std::uint32_t c = 0; c <= kalv::testkit::kSoundBankChild; ++c)
        root.AddChild("C:\\C" + std::to_string(c) + ".CTR");
    return root;
}

// The bank's child file's name on drive C:.
inline std::string SoundBankChildName() {
    return "C" + std::to_string(kalv::testkit::kSoundBankChild) + ".CTR";
}

// Writes the bank (with these emitter bytes, or those its description builds) as the bank's child.
inline void SaveSoundBank(ResourceWorld& world, const kalv::testkit::SoundBankSpec& bank,
                          const kalv::testkit::Bytes* emitterData = nullptr) {
    world.Save(kalv::testkit::SoundBankFile(bank, emitterData), SoundBankChildName());
}
// The same into a drive's folder.
template <typename Folder>
void SaveSoundBankIn(const Folder& folder, const kalv::testkit::SoundBankSpec& bank) {
    kalv::testkit::SoundBankFile(bank).Save(folder.File(SoundBankChildName()));
}

// While it lives, the port layer has sound with the given number of voices.
class PortSoundOn {
public:
    explicit PortSoundOn(std::int32_t voices = 8) { SetPortSoundState(true, voices); }
    ~PortSoundOn() { SetPortSoundState(false, 0); }
    PortSoundOn(const PortSoundOn&) = delete;
    PortSoundOn& operator=(const PortSoundOn&) = delete;
};

// While it lives, the "Sound" subsystem runs (its effect player plays through the current
// driver), the port layer has sound and a driver of the test's class is current; at its end the
// world's bank (installed by the test or by the world's start) is removed first.
template <typename Driver> class WorldSoundDevice {
public:
    WorldSoundDevice() = default;
    ~WorldSoundDevice() { RemoveSampleBank(); }
    WorldSoundDevice(const WorldSoundDevice&) = delete;
    WorldSoundDevice& operator=(const WorldSoundDevice&) = delete;

    Driver& driver() { return *current.driver; }

    SoundSubsystem subsystem;
    PortSoundOn on;
    CurrentDriver<Driver> current{g_hSoundDriver};
};

// For a test without the world's files: a resource world of only the bank, opened and installed
// over a driver of the test's class while an object lives; the effects play at their own
// volumes (the effect volume 2048).
template <typename Driver> class InstalledSoundBank {
public:
    InstalledSoundBank() {
        resources.Save(RootReachingSoundBank());
        SaveSoundBank(resources, kalv::testkit::TestSoundBank());
        EXPECT_TRUE(resources.Open());
        sound.driver().SizeFromResources();
        InstallSampleBank();
        EXPECT_NE(WorldSoundBank().first, 0u);
        g_EffectVolume = 2048;
    }
    InstalledSoundBank(const InstalledSoundBank&) = delete;
    InstalledSoundBank& operator=(const InstalledSoundBank&) = delete;

    Driver& driver() { return sound.driver(); }

    ResourceWorld resources;
    WorldSoundDevice<Driver> sound;
};

} // namespace kalv::test
