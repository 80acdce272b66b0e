// The world's sample bank for the shell's tests: written beside the world's resource files and
// installed, the ambience playing on the start deck, a recording driver seeing what the sound
// asks.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "port_fixture.h"
#include "support/sound_bank_world.h"
#include "world/world_driver.h"
#include "world/world_sound.h"

namespace shell_test {

// Opens the world's resources with the bank beside them and installs it.
class ShellSoundBank {
public:
    template <typename World> explicit ShellSoundBank(World& world) {
        g_CurrentDeck = kStartDeck;
        kalv::test::SaveSoundBankIn(world.drive.folder, kalv::testkit::TestSoundBank());
        EXPECT_TRUE(world.OpenResources(kalv::test::RootReachingSoundBank()));
        InstallSampleBank();
        EXPECT_NE(WorldSoundBank().first, 0u);
        StartAmbience();
        sound.driver().plays.clear();
    }
    std::vector<ResourceId> Stops() { return sound.driver().stops; }
    static std::vector<ResourceId> Beds() { return {kSampleBankFirst + 1, kSampleBankFirst + 2}; }

    kalv::test::WorldSoundDevice<port_test::RecordingDriver> sound;
};

} // namespace shell_test
