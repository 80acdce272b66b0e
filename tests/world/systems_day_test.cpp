// A game day of the demo station's systems: 2,592,000 frames counted by the test, a checksum of
// the simulation's state at each game hour against the committed table, the invariants at every
// cycle's end, and the same day again after a fresh program run.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

#include "support/golden_image.h"
#include "systems_world.h"

namespace world_test {
namespace {

// Both limits shape the committed table: a table line closes each run of 108,000 frames, and 24 of
// them make the 2,592,000 frames of the day.
constexpr std::int32_t kFramesPerHour = 108000;
constexpr std::int32_t kHours = 24;

// This is 64-bit FNV-1a, xor first and multiply after. The sum depends on the order of the Add
// calls as well as on their values.
class Checksum {
public:
    void Add(std::int64_t v) {
        // Eight bytes go in, lowest first, whatever the width of the caller's type: 1 gives the
        // byte 1 and seven zeros, -1 gives eight bytes of 0xFF.
        for (int i = 0; i < 8; ++i) {
            m_hash ^= static_cast<std::uint8_t>(v >> (8 * i));
            m_hash *= 0x100000001b3ull;
        }
    }
    std::uint64_t Value() const { return m_hash; }

private:
    std::uint64_t m_hash = 0xcbf29ce484222325ull;
};

// The jobs put out and not taken back.
std::set<std::int32_t> JobsOut() {
    // A set gives the jobs in ascending order, so that the first is the lowest, and lets the
    // invariants look one up by number.
    std::set<std::int32_t> out;
    for (const std::int32_t j : SystemsWorld::JobsOut())
        out.insert(j);
    return out;
}

// Adding, dropping or reordering a value here changes the checksum on all 24 lines, so the
// committed table must then be made anew.
std::uint64_t StateSum(const std::set<std::int32_t>& jobs) {
    Checksum sum;
    for (std::int32_t m = 0; m < kMachineCount; ++m) {
        sum.Add(MachineStateByte(m));
        sum.Add(MachineOutput(m));
        sum.Add(g_OperatorSkill[m]);
    }
    for (std::int32_t g = 0; g < kGridEntryCount; ++g) {
        sum.Add(GridByte(g));
        sum.Add(GridFlags(g));
    }
    for (std::int32_t c = 1; c <= kPowerConsumers; ++c)
        sum.Add(PowerPriority(c));
    const ShipState& s = g_ShipState;
    for (const std::int32_t v :
         {s.tanks[0], s.tanks[1], s.tanks[2], s.altitude, s.hullTemperature, s.wear[0], s.wear[1],
          s.wear[2], s.orbitalVelocity, s.breakdownFloor})
        sum.Add(v);
    // Machine m keeps its condition in item instance m - 1, so the instances start at 0 where the
    // machine numbers start at 1.
    for (std::int32_t i = 0; i <= kLastMachineInstance; ++i) {
        sum.Add(g_ItemInstances[i].Quantity());
        sum.Add(g_ItemInstances[i].Working() ? 1 : 0);
    }
    for (const std::int32_t j : jobs)
        sum.Add(j);
    for (std::int32_t c = 0; c < 20; ++c) {
        sum.Add(g_CrewState.characters[c].tiredness);
        sum.Add(g_CrewState.characters[c].vitality);
    }
    sum.Add(g_SystemsRun.totalDamage);
    return sum.Value();
}

// The machines in the processing order, which the day works.
std::set<std::int32_t> OrderedMachines() {
    // Positions count from 1. A machine that stands at more than one position is checked once.
    std::set<std::int32_t> ordered;
    for (std::int32_t i = 1; i <= kOrderPositions; ++i)
        ordered.insert(MachineAtOrder(i));
    return ordered;
}

// The invariants that hold at the end of every cycle; the first that fails, or empty.
std::string CycleFault(const std::set<std::int32_t>& ordered, const std::set<std::int32_t>& jobs) {
    for (std::int32_t m = 1; m <= kLastMachineInstance + 1; ++m) {
        const std::int32_t c = MachineCondition(m);
        if (c < 0 || c > 100) return "machine " + std::to_string(m) + "'s condition";
    }
    for (const std::int32_t t : g_ShipState.tanks)
        if (t < 0 || t > 1000) return "a tank";
    for (const std::int32_t w : g_ShipState.wear)
        if (w < 0 || w > 500) return "a wear value";
    for (const std::int32_t m : ordered) {
        // The bound is tested first, because a number at or past kMachineCount must not reach the
        // state and output reads. Grid-fed machines are passed over, since the rule of 0 or 128 is
        // for plain ones.
        if (m >= kMachineCount || (MachineStateByte(m) & MachineBit::kGridFed)) continue;
        if (MachineOutput(m) != 0 && MachineOutput(m) != 128)
            return "plain machine " + std::to_string(m) + "'s output";
    }
    if (GridByte(kAlwaysOnEntry) != 0x80) return "grid entry 36";
    for (std::int32_t m = 1; m <= kLastJobMachine; ++m) {
        // Job m - 1 belongs to machine m, and the two must agree both ways: an announced machine
        // has its item out, and an item out has its machine announced.
        if ((g_SystemsRun.announced[m] != 0) != (jobs.count(m - 1) != 0))
            return "machine " + std::to_string(m) + "'s job item";
    }
    return "";
}

std::string Day() {
    SystemsWorld w(tk::DemoStationNetwork());
    EXPECT_TRUE(SystemsOn()) << w.Errors();
    g_SystemsRun.firstDamageDone = false;
    // The world's constructor seeds with 1 and then loads, so the seed is set again here, after
    // it, for the day to start from a known point.
    SeedGameRand(0);
    // The crew work every machine at the skill base; at hour 9 a skilled operator takes over
    // the first machine that is down and repairs it.
    for (std::int32_t m = 1; m <= kLastOperatedMachine; ++m)
        ResetMachineOperator(m);
    const std::set<std::int32_t> ordered = OrderedMachines();
    std::string table;
    std::set<std::int32_t> jobs;
    // Both checks below share this count, so a broken run reports three failures at most instead
    // of one for each bad frame.
    std::int32_t faults = 0;
    std::int32_t repaired = -1;
    for (std::int32_t hour = 1; hour <= kHours; ++hour) {
        if (hour == 9 && !jobs.empty()) {
            // The set holds the jobs of the last cycle that ended in hour 8. Its lowest job plus 1
            // is the machine: job 4 would mean machine 5.
            repaired = *jobs.begin() + 1;
            SetMachineOperator(repaired, 7);
        }
        for (std::int32_t f = 0; f < kFramesPerHour; ++f) {
            // The frame and the power are read before the update, because UpdateSystems moves the
            // frame on and the shares must be held against the power it had to give out.
            const bool allocates = g_SystemsRun.frame % 4 == 0;
            const std::int32_t power = g_SystemsRun.powerAvailable;
            UpdateSystems();
            if (allocates) {
                std::set<std::int32_t> consumers;
                // Several priorities may name the same grid entry, so the set counts its level
                // once. The always-on entry is taken out of the sum.
                for (std::int32_t c = 1; c <= kPowerConsumers; ++c)
                    consumers.insert(PowerPriority(c));
                consumers.erase(kAlwaysOnEntry);
                std::int32_t shared = 0;
                for (const std::int32_t g : consumers)
                    shared += GridByte(g) >> 4;
                if (shared > power && faults++ < 3)
                    ADD_FAILURE() << "hour " << hour << ": " << shared << " shared of " << power;
            }
            // The frame is back at 0 when a cycle has ended, and the invariants are checked just
            // then.
            if (g_SystemsRun.frame != 0) continue;
            jobs = JobsOut();
            const std::string fault = CycleFault(ordered, jobs);
            if (!fault.empty() && faults++ < 3) ADD_FAILURE() << "hour " << hour << ": " << fault;
        }
        char line[96];
        // The longest line for a two-digit hour is 91 characters, with full-width numbers, so it
        // fits the 96 bytes with its terminator.
        std::snprintf(line, sizeof line, "hour %d %016llx altitude %d damage %d down %zu\n", hour,
                      static_cast<unsigned long long>(StateSum(jobs)), g_ShipState.altitude,
                      g_SystemsRun.totalDamage, jobs.size());
        table += line;
    }
    // EXPECT is used because gtest's ASSERT macros return without a value, which a function
    // returning a string cannot do. The test of repaired below then keeps -1 from being used as a
    // machine number.
    EXPECT_GT(repaired, 0) << "no machine was down at hour 9";
    if (repaired > 0) {
        EXPECT_EQ(MachineCondition(repaired), 100) << "machine " << repaired;
        EXPECT_EQ(jobs.count(repaired - 1), 0u) << "its job item taken back";
    }
    return table;
}

TEST(SystemsDay, TheDemoStationRunsAGameDayAsCommitted) {
    const std::string first = Day();
    EXPECT_TRUE(kalv::test::MatchesGoldenText(
        first, kalv::test::DefaultGoldenSettings().goldenFolder / "world" / "systems_day.txt"));
    // The two comparisons tell faults apart: a changed simulation differs from the table but
    // repeats itself, while state left over from the first run makes the second differ.
    EXPECT_EQ(Day(), first) << "the same day again in a fresh program run";
}

} // namespace
} // namespace world_test
