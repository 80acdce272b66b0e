// The ship that follows the machines' outputs once a cycle: the tanks every eleventh cycle, the
// crew's tiredness and vitality from the life support, the hull, the wear and the orbit; and the
// machines' saved-game section, written, read into a fresh world and written again.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/world_checksum.h"
#include "systems_world.h"
#include "world/save_stream.h"

namespace world_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct ShipCase {
    const char* name;
    std::vector<std::pair<std::int32_t, std::uint8_t>> outputs;
    std::int32_t decay;
    std::int32_t altitude;
    // What one call gives.
    std::int32_t hull;
    std::int32_t wear;
    std::int32_t newAltitude;
    std::int32_t velocity;
    std::int32_t floor;
};

// E = ((altitude / -1000) + 90) / 6 - thrusters / 16 - machine 10 / 8 + 48, halved at decay
// 100; the altitude moves by (-116554 / (altitude + 58277)) * E.
TEST(ShipModel, TheHullWearAndOrbitFollowTheOutputs) {
    // Shields, coolers, thrusters and the floor's machine up.
    const std::vector<std::pair<std::int32_t, std::uint8_t>> kAllUp = {
        {23, 128}, {24, 128}, {25, 128}, {27, 128}, {30, 128},
        {10, 128}, {11, 144}, {12, 144}, {13, 144}, {14, 144}};
    const ShipCase cases[] = {
        {"every machine off but the floor's: the ship sinks by E = 53 / 2",
         {{28, 128}},
         100,
         58277,
         467,
         200,
         58251,
         71373,
         0},
        {"shields, coolers and thrusters up: E = 1 halves to 0, the orbit holds", kAllUp, 100,
         58277, 247, 192, 58277, 71374, 160},
        {"the same at decay 300: E = 1 is not halved", kAllUp, 300, 58277, 247, 192, 58276, 71374,
         160},
        {"at -58277 the orbit's factor has no value: the altitude stays",
         {{28, 128}},
         100,
         -58277,
         1632,
         200,
         -58277,
         67731,
         0},
    };
    for (const ShipCase& c : cases) {
        SCOPED_TRACE(c.name);
        SystemsWorld w(PlainNetwork());
        SetMachineOutput(28, 0);
        for (const auto& [machine, output] : c.outputs)
            SetMachineOutput(machine, output);
        g_MachineDecay = c.decay;
        g_ShipState.altitude = c.altitude;
        UpdateShip();
        EXPECT_EQ(g_ShipState.hullTemperature, c.hull);
        for (const std::int32_t wear : g_ShipState.wear)
            EXPECT_EQ(wear, c.wear);
        EXPECT_EQ(g_ShipState.altitude, c.newAltitude);
        EXPECT_EQ(g_ShipState.orbitalVelocity, c.velocity);
        EXPECT_EQ(g_ShipState.breakdownFloor, c.floor);
    }
}

TEST(ShipModel, TheTanksMoveOnEveryEleventhCallAndStayWithinTheirBounds) {
    SystemsWorld w(PlainNetwork());
    SetMachineOutput(84, 255);
    SetMachineOutput(85, 0);
    SetMachineOutput(89, 80);
    for (int call = 1; call <= 10; ++call)
        UpdateShip();
    EXPECT_EQ(g_ShipState.tanks[0], 255);
    UpdateShip();
    EXPECT_EQ(g_ShipState.tanks[0], 265) << "255 / 16 - 5";
    EXPECT_EQ(g_ShipState.tanks[1], 250);
    EXPECT_EQ(g_ShipState.tanks[2], 255) << "80 / 16 - 5";
    for (int call = 1; call <= 10; ++call)
        UpdateShip();
    EXPECT_EQ(g_ShipState.tanks[0], 265);
    UpdateShip();
    EXPECT_EQ(g_ShipState.tanks[0], 275);
    g_ShipState.tanks[0] = 995;
    g_ShipState.tanks[1] = 3;
    for (int call = 1; call <= 11; ++call)
        UpdateShip();
    EXPECT_EQ(g_ShipState.tanks[0], 1000);
    EXPECT_EQ(g_ShipState.tanks[1], 0);
    g_ShipState.wear[0] = 3;
    SetMachineOutput(30, 255);
    UpdateShip();
    EXPECT_EQ(g_ShipState.wear[0], 0) << "wear stops at 0";
}

// The life step comes on the tank step that brings the life counter round to 0. Tiredness and
// vitality stop at 255 and 0 rather than wrapping.
TEST(ShipModel, TheLifeStepTiresTheCrewAndStopsAtTheBounds) {
    SystemsWorld w(PlainNetwork());
    g_SystemsRun.shipStep = 20;
    g_SystemsRun.lifeCounter = 350;
    g_SystemsRun.lifeAccumulator = 3500 * 100;
    g_ShipState.tanks[0] = 0;
    g_ShipState.wear[0] = 500;
    g_CrewState.characters[0].tiredness = 200;
    g_CrewState.characters[0].vitality = 5;
    g_CrewState.characters[19].tiredness = 10;
    g_CrewState.characters[19].vitality = 100;
    g_CrewState.characters[20].tiredness = 10;
    UpdateShip();
    EXPECT_EQ(g_SystemsRun.lifeCounter, 0);
    EXPECT_EQ(g_CrewState.characters[0].tiredness, 255) << "200 + 100 + 16 + 12";
    EXPECT_EQ(g_CrewState.characters[0].vitality, 0) << "5 - 12";
    EXPECT_EQ(g_CrewState.characters[19].tiredness, 138);
    EXPECT_EQ(g_CrewState.characters[19].vitality, 88);
    EXPECT_EQ(g_CrewState.characters[20].tiredness, 10) << "only records 0..19";
    EXPECT_EQ(g_SystemsRun.lifeAccumulator, 372 >> 2)
        << "cleared, then the life support's shortfall added";
}

Bytes SystemsSection() {
    return kalv::test::SectionBytes(SaveStationSystems, 0xAA);
}

// A game's machines, grid, skills, status page and ship saved, read into a fresh world and
// saved again: the same 480 bytes, and the priority list is the file's again.
TEST(ShipModel, TheMachinesSectionComesBackWhole) {
    const tk::SystemsDescription demo = tk::DemoStationNetwork();
    Bytes saved;
    {
        SystemsWorld w(demo);
        ASSERT_TRUE(SystemsOn()) << w.Errors();
        SystemsWorld::Frames(5 * kCycleFrames + 7);
        SetMachineOperator(12, 6);
        SetGridFlags(3, 0x03);
        SetPowerPriority(1, 9);
        g_ShipState.tanks[1] = 1000;
        g_ShipState.hullTemperature = -40;
        g_ShipState.wear[0] = 17;
        g_ShipState.wear[1] = 300;
        g_ShipState.wear[2] = 499;
        g_ShipState.altitude = -70000;
        g_ShipStatus.timer = 431;
        saved = SystemsSection();
        ASSERT_EQ(saved.size(), kMachinesSectionBytes);
    }
    const auto i16 = [&](std::size_t at) {
        return static_cast<std::int16_t>(saved[at] | saved[at + 1] << 8);
    };
    EXPECT_EQ(saved[12 * 3 + 2], 6) << "machine 12's skill";
    EXPECT_EQ(saved[384 + 3 * 2], 0x03) << "grid entry 3's flags";
    EXPECT_EQ(saved[456], kStatusPage);
    EXPECT_EQ(saved[457] | saved[458] | saved[459], 0);
    EXPECT_EQ(i16(462), 1000);
    EXPECT_EQ(i16(466), -40);
    EXPECT_EQ(i16(468), 300) << "W1 before W2 and W0";
    EXPECT_EQ(i16(470), 499);
    EXPECT_EQ(i16(472), 17);
    EXPECT_EQ(i16(474), 431);
    EXPECT_EQ(static_cast<std::int32_t>(saved[476] | saved[477] << 8 | saved[478] << 16 |
                                        static_cast<std::uint32_t>(saved[479]) << 24),
              -70000);

    SystemsWorld fresh(demo);
    SetPowerPriority(2, 11);
    Bytes buffer = saved;
    g_SaveStream.Open(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
    ASSERT_TRUE(LoadStationSystems());
    EXPECT_EQ(g_SaveStream.Cursor(), kMachinesSectionBytes);
    for (std::int32_t c = 1; c <= kPowerConsumers; ++c)
        EXPECT_EQ(PowerPriority(c), demo.priorities[static_cast<std::size_t>(c - 1)])
            << "consumer " << c;
    EXPECT_EQ(g_OperatorSkill[12], 6);
    EXPECT_EQ(g_ShipState.altitude, -70000);
    EXPECT_EQ(g_ShipStatus.timer, 431);
    EXPECT_EQ(SystemsSection(), saved);

    // A stream that ends inside the section is a failed read.
    Bytes shortBuffer(saved.begin(), saved.begin() + 400);
    g_SaveStream.Open(shortBuffer.data(), static_cast<std::uint32_t>(shortBuffer.size()));
    EXPECT_FALSE(LoadStationSystems());
}

} // namespace
} // namespace world_test
