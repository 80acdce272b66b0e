// The station systems over small SCHEMO.DAT fixtures: a machine's output from its grid level, its
// suppliers and its item; the power shared by priority; repairs and damage by the operator's
// skill; the machines announced as jobs; the drops that shake the camera and warn; the warning
// lines; and the files that are refused.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "systems_world.h"
#include "world/screen_effects.h"

namespace world_test {
namespace {

// The machine that several tests work on directly. A machine's item is the instance numbered one
// lower, so the item of machine 5 is g_ItemInstances[4].
constexpr std::int32_t kMachine = 5;

TEST(StationSystems, AMachinesOutputFollowsItsGridItsSuppliersAndItsItem) {
    const struct Case {
        const char* name;
        // Edits the description before the world is built from it, so it sets what is loaded: the
        // grid bytes, the suppliers, the old state and the old output.
        std::function<void(tk::SystemsDescription&)> network;
        // Runs once the world is up and before the machine is worked, because it changes live item
        // data such as the condition.
        std::function<void()> world;
        std::int32_t output;
        // Compared after masking with kAnyState, so the class held in the higher bits of the same
        // byte does not matter here.
        std::uint8_t state; // the low five bits
    } cases[] = {
        {"grid-fed without suppliers: its level scaled by condition",
         [](tk::SystemsDescription& d) {
             d.machines[kMachine] = {true, 0, 0, 0, {2}, {}, {}};
             // The high four bits of a grid byte are its level. Level 9 gives 9 x 16 = 144, and a
             // condition of 50 halves that to 72.
             d.gridBytes[2] = 0x90;
         },
         [] { SystemsWorld::SetCondition(kMachine, 50); }, 72, MachineBit::kGridFed},
        {"grid-fed on a level-tested entry at level 0: unpowered",
         [](tk::SystemsDescription& d) {
             // Entry 3 has level 9 and comes first in the list, yet the machine gets nothing: one
             // level-tested entry at level 0 is enough. The old output of 99 must be replaced by
             // 0, so an update that did nothing would be noticed.
             d.machines[kMachine] = {true, 0, 0, 99, {3, 2}, {}, {}};
             d.gridBytes[2] = 0x09;
             d.gridBytes[3] = 0x90;
             d.gridFlags[2] = 0x04;
         },
         [] {}, 0, MachineBit::kGridFed | MachineBit::kUnpowered},
        {"grid-fed on an entry switched off: unpowered, no longer failed",
         [](tk::SystemsDescription& d) {
             // Level 15 does not help when flag 0x02 is set on the entry. The machine starts as
             // failed so that the test sees the old bit give way to kUnpowered.
             d.machines[kMachine] = {true, 0, MachineBit::kFailed, 99, {2}, {}, {}};
             d.gridBytes[2] = 0xF0;
             d.gridFlags[2] = 0x02;
         },
         [] {}, 0, MachineBit::kGridFed | MachineBit::kUnpowered},
        {"plain, class 0, one supplier at 44: fails (needs 45)",
         [](tk::SystemsDescription& d) {
             // The old output of 128 is the opposite of the expected 0. A plain machine has no
             // scale in between: in these cases it gives either 128 or 0.
             d.machines[kMachine] = {false, 0, 0, 128, {}, {}, {6}};
             d.machines[6].output = 44;
         },
         [] {}, 0, MachineBit::kFailed},
        {"plain, class 1, one supplier at 44: works (needs 42)",
         [](tk::SystemsDescription& d) {
             // The same supplier at 44 as in the case before, but class 1 asks for less. The
             // machine starts failed at 0, so both the bit and the output have to change.
             d.machines[kMachine] = {false, 1, MachineBit::kFailed, 0, {}, {}, {6}};
             d.machines[6].output = 44;
         },
         [] {}, 128, 0},
        {"plain, class 1, on level 6: fails (needs 7)",
         [](tk::SystemsDescription& d) {
             d.machines[kMachine] = {false, 1, 0, 128, {2}, {}, {}};
             d.gridBytes[2] = 0x60;
         },
         [] {}, 0, MachineBit::kFailed},
        {"a required machine unpowered",
         [](tk::SystemsDescription& d) {
             // Machine 7 is in order and stands first in the list, so a single bad machine
             // anywhere among the required ones makes this one fail. The result is kFailed, not
             // the kUnpowered of the machine it depends on.
             d.machines[kMachine] = {true, 0, 0, 99, {}, {7, 6}, {}};
             d.machines[6].otherBits = MachineBit::kUnpowered;
         },
         [] {}, 0, MachineBit::kGridFed | MachineBit::kFailed},
        {"its item not in place: missing",
         [](tk::SystemsDescription& d) { d.machines[kMachine] = {true, 0, 0, 99, {}, {}, {}}; },
         [] { g_ItemInstances[kMachine - 1].SetWorking(false); }, 0,
         MachineBit::kGridFed | MachineBit::kMissing},
        {"plain and missing, its item back in place: works again",
         [](tk::SystemsDescription& d) {
             d.machines[kMachine] = {false, 0, MachineBit::kMissing, 0, {}, {}, {}};
         },
         [] {}, 128, 0},
        {"grid-fed with two suppliers: their average scaled by condition",
         [](tk::SystemsDescription& d) {
             // The average of 100 and 50 is 75, and 80 per cent of that is 60. With no grid entry
             // listed, the level plays no part.
             d.machines[kMachine] = {true, 0, 0, 0, {}, {}, {6, 7}};
             d.machines[6].output = 100;
             d.machines[7].output = 50;
         },
         [] { SystemsWorld::SetCondition(kMachine, 80); }, 60, MachineBit::kGridFed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tk::SystemsDescription d = PlainNetwork();
        c.network(d);
        SystemsWorld w(d);
        ASSERT_TRUE(SystemsOn()) << w.Errors();
        c.world();
        UpdateMachine(kMachine);
        EXPECT_EQ(MachineOutput(kMachine), c.output);
        EXPECT_EQ(MachineStateByte(kMachine) & MachineBit::kAnyState, c.state);
        // Entry kAlwaysOnEntry must still be at level 8 after every case, whatever the network did
        // to the other entries.
        EXPECT_EQ(GridByte(kAlwaysOnEntry), 0x80);
    }
}

TEST(StationSystems, TheSpecialMachinesTakeTheirInputsFromOthers) {
    tk::SystemsDescription d = PlainNetwork();
    d.gridBytes[2] = 0x90;
    d.machines[88] = {true, 0, 0, 0, {2}, {}, {6}};
    // Machines 81 and 22 stand in no supplier list here, yet their output of 64 scales the results
    // below: 128 counts as full, so 64 halves the value.
    d.machines[81].output = 64;
    d.machines[15] = {true, 0, 0, 0, {}, {}, {6}};
    d.machines[77] = {true, 0, 0, 0, {}, {}, {6, 7}};
    d.machines[22].output = 64;
    d.machines[6].output = 200;
    d.machines[7].output = 250;
    SystemsWorld w(d);
    for (const std::int32_t m : {88, 15, 77})
        UpdateMachine(m);
    EXPECT_EQ(MachineOutput(88), 72) << "level 9 x 16 x 64 / 128";
    EXPECT_EQ(MachineOutput(15), 100) << "64 x 200 / 128";
    // The division by the number of suppliers comes last, and 225 / 2 is cut to 112.
    EXPECT_EQ(MachineOutput(77), 112) << "64 x 450 / 128 = 225, over two suppliers";
}

TEST(StationSystems, PowerGoesToTheConsumersByPriority) {
    tk::SystemsDescription d = PlainNetwork();
    // Entry 3 is served first, then 1, 2 and 4. In the order of their numbers, entry 3 would be
    // the one left with 4, so the results below tell the two orders apart.
    d.priorities = {3, 1, 2, 4, 36, 36, 36, 36, 36, 36, 36, 36};
    // The low four bits are what the entry asks for and the high four what it is given. From 20,
    // entries 3 and 1 take 8 each, entry 2 gets the last 4, and entry 4, which asks for 12, loses
    // its old level 9.
    d.gridBytes[3] = 0x08;
    d.gridBytes[1] = 0xF8;
    d.gridBytes[2] = 0x08;
    d.gridBytes[4] = 0x9C;
    SystemsWorld w(d);
    g_SystemsRun.powerAvailable = 20;
    AllocatePower();
    EXPECT_EQ(GridByte(3), 0x88);
    EXPECT_EQ(GridByte(1), 0x88);
    EXPECT_EQ(GridByte(2), 0x48) << "the 4 that is left";
    EXPECT_EQ(GridByte(4), 0x0C) << "nothing left";
    EXPECT_EQ(GridByte(kAlwaysOnEntry), 0x80);
    // This comes to 80, worked out from the whole 20, although the consumers have used all of it.
    EXPECT_EQ(g_ItemInstances[112].Quantity(), 12 * 20 / 3) << "the utilities node's setting";

    // Machine 1's output is the power available when it is worked.
    g_SystemsRun.powerAvailable = 0;
    // The power was set to 0 just before, so the 100 can only have come from updating machine 1.
    SetMachineOutput(1, 100);
    UpdateMachine(1);
    EXPECT_EQ(g_SystemsRun.powerAvailable, 100);
}

// With the breakdown floor above every draw, each update of the machine changes its condition.
TEST(StationSystems, TheOperatorsSkillRepairsOrDamagesOnEveryBreakdown) {
    tk::SystemsDescription d = PlainNetwork();
    d.machines[kMachine] = {true, 0, 0, 0, {}, {}, {}};
    SystemsWorld w(d);
    // Without this a breakdown would depend on the draw, and the condition would often stay as it
    // was.
    g_ShipState.breakdownFloor = 32768;
    const struct {
        std::int32_t skill;
        std::set<std::int32_t> changes;
    } cases[] = {{7, {1, 2, 3}}, {0, {-2, -3, -4}}, {3, {0, -1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.skill);
        SetMachineOperator(kMachine, c.skill);
        std::set<std::int32_t> seen;
        // The seeds are fixed, so the test gives the same result on each run. The set must match
        // exactly: each listed change has to turn up and no other may.
        for (std::uint32_t seed = 1; seed <= 300; ++seed) {
            SeedGameRand(seed);
            // Put back before each update, so that the changes of different seeds do not add up.
            SystemsWorld::SetCondition(kMachine, 50);
            UpdateMachine(kMachine);
            seen.insert(MachineCondition(kMachine) - 50);
        }
        EXPECT_EQ(seen, c.changes);
    }
    // The strongest class is never damaged; repairs stop at 100 and damage at 0.
    SetMachineOperator(kMachine, 0);
    SystemsWorld::SetCondition(kMachine, 50);
    // This replaces the whole byte, class and state together, so kGridFed has to be given again
    // along with class 7.
    SetMachineStateByte(kMachine, 7 << MachineBit::kClassShift | MachineBit::kGridFed);
    UpdateMachine(kMachine);
    EXPECT_EQ(MachineCondition(kMachine), 50);
    SetMachineStateByte(kMachine, MachineBit::kGridFed);
    // Skill 0 takes off at least 2, so a condition of 1 would go below zero without the limit.
    SystemsWorld::SetCondition(kMachine, 1);
    UpdateMachine(kMachine);
    EXPECT_EQ(MachineCondition(kMachine), 0);
    SetMachineOperator(kMachine, 7);
    SystemsWorld::SetCondition(kMachine, 99);
    UpdateMachine(kMachine);
    EXPECT_EQ(MachineCondition(kMachine), 100);
    // While the decay switch is on the divisor is 1: skill 7 repairs by 5 to 12.
    SetMachineDecay(1);
    std::set<std::int32_t> seen;
    // With the divisor at 4 the same 5 to 12 come out as 1 to 3, which is the row for skill 7
    // above.
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        SeedGameRand(seed);
        SystemsWorld::SetCondition(kMachine, 50);
        UpdateMachine(kMachine);
        seen.insert(MachineCondition(kMachine) - 50);
    }
    // The switch is global and outlives this test, so it is put back to off.
    SetMachineDecay(0);
    EXPECT_EQ(*seen.begin(), 5);
    EXPECT_EQ(*seen.rbegin(), 12);
}

// The two values move in opposite directions: switching decay on triples the rate from 100 to 300
// and drops the divisor from 4 to 1. The test ends with the switch off.
TEST(StationSystems, TheDecaySwitchSetsTheRateAndTheDivisor) {
    SetMachineDecay(1);
    EXPECT_EQ(MachineDecaySwitch(), 1);
    EXPECT_EQ(g_MachineDecay, 300);
    EXPECT_EQ(g_DecayDivisor, 1);
    SetMachineDecay(0);
    EXPECT_EQ(MachineDecaySwitch(), 0);
    EXPECT_EQ(g_MachineDecay, 100);
    EXPECT_EQ(g_DecayDivisor, 4);
}

// Machine 6 feeds the machine under test, so that each cycle's output is set by the test.
class DropWorld {
public:
    explicit DropWorld(std::int32_t machine) : m(machine), w(Network(machine)) {
        // With a decay rate of 0 wear does not blur the results, so the exact numbers in the tests
        // below hold.
        g_MachineDecay = 0;
    }
    // Whether the camera was asked to shake, and for how long and how hard.
    static bool Shaken() { return g_Effects.state[ScreenEffect::kShake] != 0; }
    // Static because the constructor calls it to build w, before the object is complete.
    static tk::SystemsDescription Network(std::int32_t machine) {
        tk::SystemsDescription d = PlainNetwork();
        d.machines[machine] = {true, 0, 0, 0, {}, {}, {6}};
        // Machine 6 is left out of the order, so a cycle does not replace the output that Cycle
        // gave it.
        d.order = {static_cast<std::uint8_t>(machine)};
        return d;
    }
    // One whole cycle with the supplier at `output`.
    void Cycle(std::int32_t output) {
        SetMachineOutput(6, static_cast<std::uint8_t>(output));
        SystemsWorld::Frames(kCycleFrames);
    }
    std::int32_t m;
    SystemsWorld w;
};

TEST(StationSystems, AThrustersDropShakesTheCameraAndWarnsOnlyAfterTheFirstCycle) {
    DropWorld drop(11);
    // A made-up earlier output: against 250 the first cycle's 128 would be a large drop, so this
    // shows that the first cycle really is skipped.
    g_SystemsRun.previousOutput[11] = 250;
    drop.Cycle(128);
    EXPECT_EQ(g_SystemsRun.totalDamage, 0) << "no drops in the run's first cycle";
    EXPECT_FALSE(DropWorld::Shaken());
    EXPECT_EQ(g_ShipStatus.warning, 0);
    drop.Cycle(128);
    EXPECT_EQ(g_SystemsRun.totalDamage, 0);
    // The second cycle left 128 as the value to compare with, so this one is a drop of 28, and 28
    // x 100 / 128 = 21.875 is cut to 21.
    drop.Cycle(100);
    EXPECT_EQ(g_SystemsRun.totalDamage, 21) << "28 x 100 / 128";
    EXPECT_EQ(g_SystemsRun.damage, 0) << "the accumulator is cleared at the cycle's end";
    EXPECT_TRUE(DropWorld::Shaken());
    EXPECT_EQ(g_Effects.shakeDuration, 31);
    EXPECT_EQ(g_Effects.shakeStrength, 49);
    EXPECT_EQ(g_ShipStatus.warning, 56);
    // The drop is taken from the last cycle's 100, not from the earlier 128, so it is 4 and not
    // 32.
    drop.Cycle(96);
    EXPECT_EQ(g_SystemsRun.totalDamage, 21) << "a drop of 4 is below 100 / 20";
}

TEST(StationSystems, TheShieldMiningAndComputerWarningsRiseAtTheirThresholds) {
    // The rows come in pairs, one on each side of a threshold: machines 29, 36 and 42 warn from
    // 123 down, machine 30 only from 121 down.
    const struct {
        std::int32_t machine, output, warning;
    } cases[] = {
        {29, 124, 0}, {29, 123, 98}, {30, 122, 0}, {30, 121, 99},
        {36, 124, 0}, {36, 123, 74}, {42, 124, 0}, {42, 123, 78},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "machine " << c.machine << " to " << c.output);
        DropWorld drop(c.machine);
        // Two cycles at full output come first: the first of a run counts no drops, and the second
        // shows that a steady output raises no warning.
        drop.Cycle(128);
        drop.Cycle(128);
        EXPECT_EQ(g_ShipStatus.warning, 0);
        drop.Cycle(c.output);
        EXPECT_EQ(g_ShipStatus.warning, c.warning);
        // Unlike machine 11, these machines warn without shaking the camera.
        EXPECT_FALSE(DropWorld::Shaken());
    }
}

TEST(StationSystems, MachinesThatGoDownAndComeUpAreAnnouncedOnce) {
    tk::SystemsDescription d = PlainNetwork();
    d.machines[10] = {true, 0, 0, 0, {2}, {}, {}};
    d.gridBytes[2] = 0x30;
    d.machines[20].otherBits = MachineBit::kFailed;
    d.machines[122].otherBits = MachineBit::kUnpowered;
    d.machines[127].otherBits = MachineBit::kUnpowered;
    // Machine 20 is not in the order, so its failed bit stays until the test clears it.
    d.order = {10};
    SystemsWorld w(d);
    g_MachineDecay = 0;
    SystemsWorld::Frames(kCycleFrames);
    // Machine 10 at level 3 gives 48, then 44 at condition 92.
    // Machine 20's job item lies in its room (job 19 at place 1 of deck 3, cell 6).
    EXPECT_EQ(SystemsWorld::JobsOut(), std::vector<std::int32_t>{19})
        << "machines 122..127 put out no job item";
    // The holder packs the deck into the high byte and the cell into the low one: 3 << 8 | 6 is
    // 774.
    EXPECT_EQ(g_ItemInstances[kFirstJobItem + 19].Holder(), 3 << 8 | 6);
    // At 92 per cent, 48 becomes 44.16, cut to 44, and this small fall is enough to bring machine
    // 10's job out. Job numbers are one below the machine's.
    SystemsWorld::SetCondition(10, 92);
    SystemsWorld::Frames(2 * kCycleFrames);
    EXPECT_EQ(SystemsWorld::JobsOut(), (std::vector<std::int32_t>{9, 19}));
    EXPECT_EQ(g_ItemInstances[kFirstJobItem + 9].Holder(), 3 << 8 | 6);
    SetMachineStateByte(20, 0);
    SystemsWorld::SetCondition(10, 100);
    SystemsWorld::Frames(kCycleFrames);
    EXPECT_EQ(SystemsWorld::JobsOut(), std::vector<std::int32_t>{}) << "both taken away";
    EXPECT_EQ(w.Errors(), "");
    // Machines without a job item are still marked as announced.
    EXPECT_EQ(g_SystemsRun.announced[122], 1);
    EXPECT_EQ(g_SystemsRun.announced[127], 1);
}

TEST(StationSystems, MachineNumbersAndSkillsOutOfRangeAreReported) {
    tk::SystemsDescription d = PlainNetwork();
    SystemsWorld w(d);
    UpdateMachine(127);
    SetMachineOperator(127, 5);
    ResetMachineOperator(200);
    EXPECT_EQ(g_OperatorSkill[127], 0) << "nothing is stored for machine 127";
    SetMachineOperator(4, 9);
    EXPECT_EQ(g_OperatorSkill[4], 9) << "the skill is kept, and reported";
    // Skill 7 is in range, so neither this call nor the reset adds a line to the output checked
    // below.
    SetMachineOperator(6, 7);
    ResetMachineOperator(6);
    EXPECT_EQ(g_OperatorSkill[6], 3) << "back to the skill base";
    EXPECT_EQ(w.Output(), ">>WARNING :: Quillet bug - machine number invalid: 127\n"
                          ">>WARNING :: Quillet bug - machine number invalid: 127\n"
                          ">>WARNING :: Quillet bug - machine number invalid: 200\n"
                          ">>Machine 4 being used by idiot of skill 9\n");
}

// Machine 0 has no item instance: it counts as in place and its condition never changes.
TEST(StationSystems, MachineZeroHasNoItem) {
    tk::SystemsDescription d = PlainNetwork();
    d.machines[0] = {true, 0, 0, 0, {}, {}, {}};
    SystemsWorld w(d);
    g_ShipState.breakdownFloor = 32768;
    // Instance 0 is the item of machine 1. An update of machine 0, with a breakdown forced, must
    // not write its change there.
    const ItemInstance before = g_ItemInstances[0];
    UpdateMachine(0);
    EXPECT_EQ(MachineStateByte(0) & MachineBit::kMissing, 0);
    EXPECT_EQ(g_ItemInstances[0].words[0], before.words[0]);
    EXPECT_EQ(MachineOutput(0), 128) << "grid-fed at level 8, and whole";
}

TEST(StationSystems, TheFirstCallOfARunWearsTwentyThreeMachinesOnce) {
    SystemsWorld w(PlainNetwork());
    // Clearing the flag lets the wear happen in the next frame.
    g_SystemsRun.firstDamageDone = false;
    // Machine 59 starts below the amount it will lose, to test the lower limit. Machine 63 goes
    // from 100 to 37, and machine 60 is not among those worn.
    SystemsWorld::SetCondition(59, 50);
    SystemsWorld::Frames(1);
    EXPECT_EQ(MachineCondition(59), 0) << "58 worn by 88 stops at 0";
    EXPECT_EQ(MachineCondition(63), 37);
    EXPECT_EQ(MachineCondition(86), 86);
    EXPECT_EQ(MachineCondition(60), 100);
    // Had the wear been applied again, machine 63 would have dropped below 37.
    SystemsWorld::Frames(100);
    EXPECT_EQ(MachineCondition(63), 37);
}

TEST(StationSystems, ADamagedFileIsRefusedAndTheSystemsStayOff) {
    const tk::SystemsFile good = tk::WriteSystemsFile(tk::DemoStationNetwork());
    using F = tk::SystemsFile;
    // Finds the first byte of a machine's supply list in the file. That byte carries a grid entry
    // in its upper six bits, hence the shifts by 2 in the cases below: 37 << 2 is 148.
    const auto list = [&](std::int32_t m) {
        return good.offsets[F::kSupplyData] + good.supplyLists[static_cast<std::size_t>(m)];
    };
    // Each supply offset takes two bytes and is read as signed, so 0xFFFF counts as negative and
    // 0x7FFF is the largest that can be written.
    const auto offset = [&](std::int32_t m) {
        return good.offsets[F::kSupplyOffsets] + 2 * static_cast<std::uint32_t>(m);
    };
    // Used to place a table just too near the end: starting at size - 117 leaves one byte fewer
    // than the 118 of the order. The offset 0xFFFFFFF0 is so high that adding a length in 32 bits
    // could wrap round to a small number.
    const std::uint32_t size = static_cast<std::uint32_t>(good.bytes.size());
    const struct Case {
        const char* name;
        std::function<void(F&)> damage;
        const char* line;
    } cases[] = {
        {"the machine table runs past the end", [&](F& f) { f.PutU32(0, size - 100); },
         "a table lies outside the file"},
        {"the order is shorter than 118 bytes", [&](F& f) { f.PutU32(4, size - 117); },
         "a table lies outside the file"},
        {"the priority list's offset past the end", [&](F& f) { f.PutU32(24, 0xFFFFFFF0u); },
         "a table lies outside the file"},
        {"supply offsets fall", [&](F& f) { f.PutU16(offset(6), 1); },
         "supply offsets do not rise"},
        {"a negative supply offset", [&](F& f) { f.PutU16(offset(0), 0xFFFF); },
         "supply offsets do not rise"},
        {"machine 127's list past the end", [&](F& f) { f.PutU16(offset(127), 0x7FFF); },
         "a supply list lies outside the file"},
        {"machine 9's list past the end",
         [&](F& f) {
             // A list ends where the next one begins, so machine 10's offset has to move to
             // stretch machine 9's list. All later offsets move with it, because a fall after it
             // would be refused first for not rising. Equal offsets pass that check.
             for (std::int32_t m = 10; m < 128; ++m)
                 f.PutU16(offset(m), 0x7FFF);
         },
         "a supply list lies outside the file"},
        {"a list of grid bytes that never ends", [&](F& f) { f.PutU8(list(1), 0x03); },
         "a supply list without its grid bytes"},
        {"a grid entry above 36", [&](F& f) { f.PutU8(list(2), 37 << 2); },
         "a grid entry above 36"},
        {"required machines beyond the list", [&](F& f) { f.PutU8(list(2), 36 << 2 | 2); },
         "a supply list without its required machines"},
        {"a power consumer above 36", [&](F& f) { f.PutU8(good.offsets[F::kPriorities] + 5, 40); },
         "a power consumer above entry 36"},
        {"a file shorter than its header", [&](F& f) { f.bytes.resize(20); },
         "a table lies outside the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages its own copy. The positions come from the good file and stay valid
        // because the cases change only the bytes.
        F damaged = good;
        c.damage(damaged);
        SystemsWorld w(damaged.bytes);
        EXPECT_FALSE(SystemsOn());
        EXPECT_EQ(w.Errors(), std::string("LoadSystemsData : SCHEMO.DAT refused (") + c.line +
                                  "): the systems are off\n");
        // Two whole cycles, to show that a refused file leaves the frame count, the outputs and
        // the altitude untouched.
        SystemsWorld::Frames(2 * kCycleFrames);
        EXPECT_EQ(g_SystemsRun.frame, 0) << "nothing runs";
        EXPECT_EQ(MachineOutput(1), 0);
        EXPECT_EQ(g_ShipState.altitude, 58277);
        // While the systems are off a write to the grid is dropped, and reading gives 0.
        SetGridByte(1, 0x55);
        EXPECT_EQ(GridByte(1), 0);
    }
    // The file that is not there at all.
    SystemsWorld missing(good.bytes, false);
    EXPECT_FALSE(SystemsOn());
    EXPECT_NE(missing.Errors().find("SCHEMO.DAT (file 104) cannot be loaded: the systems are off"),
              std::string::npos)
        << missing.Errors();
}

} // namespace
} // namespace world_test
