// The station's systems each frame: three machines of the processing order, the power shared
// out by priority every fourth frame, and at the end of each 40-frame cycle the machines
// announced to the crew as jobs, the damage of the thrusters shaking the camera, and the ship.
#include "world/station_systems.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>

#include "core/output_stream.h"
#include "crew/character.h"
#include "port/game_random.h"
#include "shell/game_config.h"
#include "world/hud.h"
#include "world/items.h"
#include "world/job_items.h"
#include "world/world_pending.h"

ShipState g_ShipState;
std::uint8_t g_OperatorSkill[kMachineCount] = {};
SystemsRun g_SystemsRun;
std::int32_t g_DecayDivisor = 4;

namespace {

// As a supply byte this reads as grid entry 36 in the upper six bits (145 >> 2) and one required
// machine in the low two bits (145 & 3).
constexpr std::uint8_t kFirstSupplyByte = 0x91;
constexpr std::uint8_t kAlwaysOnByte = 0x80;
constexpr std::int32_t kNeverDamagedClass = 7;
// The first call of a program run wears these machines' items (instance, by how much).
constexpr std::int32_t kFirstDamage[23][2] = {
    {58, 88}, {62, 63}, {20, 18},  {21, 21}, {29, 31}, {79, 39}, {66, 83}, {33, 40},
    {36, 33}, {46, 40}, {71, 83},  {93, 30}, {92, 20}, {91, 20}, {95, 13}, {89, 20},
    {26, 44}, {28, 30}, {102, 66}, {98, 47}, {86, 14}, {87, 10}, {85, 14}};
// The utilities node's item follows its grid entry's setting.
constexpr std::int32_t kUtilitiesNodeItem = 112;
constexpr std::int32_t kUtilitiesEntry = 4;
// Output drops that warn, and the warnings.
constexpr std::int32_t kThrusterDamageWarning = 56;
constexpr std::int32_t kDownOutput = 44;
constexpr std::int32_t kDecaySwitchRate = 300;
constexpr std::int32_t kDecayRate = 100;
constexpr std::int32_t kMaxCondition = 100;
constexpr std::int32_t kTankFull = 1000;
constexpr std::int32_t kWearMost = 500;
constexpr std::int32_t kShipStepEnd = 20;
constexpr std::int32_t kLifeStepEnd = 350;
constexpr std::int32_t kLifeCharacters = 20;
constexpr std::int32_t kStartAltitude = 58277;

std::int32_t g_decaySwitch = 0;

// The upper four bits of a grid byte hold the level delivered, the lower four the setting asked
// for, both 0..15. AllocatePower writes the level and carries the setting over unchanged.
std::int32_t Level(std::int32_t entry) {
    return GridByte(entry) >> 4;
}

std::int32_t Setting(std::int32_t entry) {
    return GridByte(entry) & 15;
}

// Machine m is item instance m - 1, so machine 0 has nothing to change and returns early. Every
// change of condition here passes through this clamp, so callers may subtract without checking the
// range.
void SetCondition(std::int32_t machine, std::int32_t condition) {
    if (machine < 1) return;
    if (ItemInstance* item = Instance(machine - 1))
        item->SetQuantity(std::clamp(condition, 0, kMaxCondition));
}

void WarnMachineNumber(std::int32_t machine) {
    DebugPrintf("WARNING :: Quillet bug - machine number invalid: %d\n", machine);
}

std::int32_t Clamp32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::uint8_t Saturated(std::int32_t value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// Compares a machine's new output with the last cycle's: the thrusters' drops add to the
// cycle's damage, other machines' drops raise their warnings.
void CompareOutput(std::int32_t machine) {
    // A previous output of 0 can't reach the division below: the drop is then 0 or negative and
    // fails the test against p / 20. For the thrusters a fall from 100 to 80 is a drop of 20,
    // above 5, and adds 20 percent to the damage.
    const std::int32_t p = g_SystemsRun.previousOutput[machine];
    const std::int32_t drop = p - MachineOutput(machine);
    switch (machine) {
    case 11:
    case 12:
    case 13:
    case 14:
        if (drop > p / 20) g_SystemsRun.damage += drop * 100 / p;
        break;
    case 29:
        if (drop > p / 30) ShowShipWarning(0, 98);
        break;
    case 30:
        if (drop > p / 20) ShowShipWarning(0, 99);
        break;
    case 36:
        if (drop > p / 30) ShowShipWarning(0, 74);
        break;
    case 42:
        if (drop > p / 30) ShowShipWarning(0, 78);
        break;
    default:
        break;
    }
}

void EndCycle() {
    AnnounceMachines();
    SystemsRun& run = g_SystemsRun;
    // The damage is added to the total before it is cleared, and cleared so that the next cycle
    // counts only its own drops. A damage of 20 calls the shake with 30 and 48.
    run.totalDamage += run.damage;
    if (run.damage != 0) {
        ShakeCamera(run.damage * 3 / 2, run.damage + 28);
        ShowShipWarning(0, kThrusterDamageWarning);
    }
    run.damage = 0;
    UpdateShip();
}

// The tank step: the pumps fill the tanks and the life support's shortfall tires the crew.
void TankStep() {
    ShipState& ship = g_ShipState;
    SystemsRun& run = g_SystemsRun;
    constexpr std::int32_t kPumps[3] = {84, 85, 89};
    // A pump output of 80 just holds its tank (80 / 16 - 5 = 0). At 0 the tank loses 5 a step, at
    // 128 it gains 3.
    for (int t = 0; t < 3; ++t)
        ship.tanks[t] = std::clamp(ship.tanks[t] + MachineOutput(kPumps[t]) / 16 - 5, 0, kTankFull);
    // The counter runs 0..350, so the crew is touched once in 351 tank steps.
    if (++run.lifeCounter > kLifeStepEnd) run.lifeCounter = 0;
    if (run.lifeCounter == 0) {
        // Tiredness and vitality are 0..255: the changes stop at either end.
        const std::int32_t tiring =
            run.lifeAccumulator / 3500 + ship.wear[0] / 30 + (kTankFull - ship.tanks[0]) / 80;
        // This is zero or negative, since the tank never exceeds 1000 here: a full tank takes no
        // vitality, an empty one takes 12.
        const std::int32_t weakening = (ship.tanks[0] - kTankFull) / 80;
        for (std::int32_t c = 0; c < kLifeCharacters; ++c) {
            Character& ch = g_CrewState.characters[c];
            ch.tiredness = Saturated(ch.tiredness + tiring);
            ch.vitality = Saturated(ch.vitality + weakening);
        }
        run.lifeAccumulator = 0;
    }
    // Three outputs of 124 leave no shortfall, and higher ones make the term negative and pay back
    // earlier shortfall. Added after the reset, this step's share counts towards the next period.
    run.lifeAccumulator += (372 - MachineOutput(73) - MachineOutput(74) - MachineOutput(75)) >> 2;
}

// Steps 2 to 9 of a machine after the power and the required machines: its output from its
// suppliers or its grid level, its item's check, and the chance that it breaks or is repaired.
void WorkMachine(std::int32_t m, std::uint8_t state, std::int32_t last, std::int32_t first,
                 std::int32_t at, std::int32_t end) {
    // What remains of the list after the grid bytes and required machines are the suppliers; n may
    // be 0, which is why the mean below is guarded.
    const std::int32_t n = end - at;
    std::int32_t sum = 0;
    for (std::int32_t i = at; i < end; ++i)
        sum += MachineOutput(SupplyByte(i) & 0x7F);
    const std::int32_t level = Level(last);
    // Machine 88 drops its suppliers' sum for its grid level scaled by machine 81. Machines 77 and
    // 15 keep the sum but scale it by machine 22, where 128 leaves it unchanged. The cap of 240
    // equals the output of level 15.
    if (m == 88)
        sum = std::min(240, level * 16 * MachineOutput(81) / 128);
    else if (m == 77 || m == 15)
        sum = std::min(240, MachineOutput(22) * sum / 128);
    std::int32_t output = MachineOutput(m);
    if (n == 0 && (state & MachineBit::kGridFed)) output = level * 16;
    // Suppliers take precedence over the grid level: a grid-fed machine that has any works at
    // their mean.
    if (n > 0) output = sum / n;
    const std::int32_t k = state >> MachineBit::kClassShift;
    // With no state bit left the machine isn't grid-fed and is simply on (128) or off (0). A
    // higher class is less demanding: class 0 needs level 8 and, with a single supplier, an output
    // of 45; class 7 needs level 1 and 24.
    if ((state & MachineBit::kAnyState) == 0) {
        if (level < 8 - k || (n == 1 && sum < 3 * (15 - k))) {
            output = 0;
            state |= MachineBit::kFailed;
        } else {
            output = 128;
        }
    }
    // This comes before the random draws, so a machine that is out of place is neither worn nor
    // repaired here.
    if (!MachineInPlace(m)) {
        SetMachineStateByte(m, state | MachineBit::kMissing);
        SetMachineOutput(m, 0);
        return;
    }
    if (state & MachineBit::kGridFed) output = output * MachineCondition(m) / 100;
    SetMachineStateByte(m, state);
    SetMachineOutput(m, static_cast<std::uint8_t>(output));

    // At class 0 and a decay of 100 the threshold is 125 (10 * 100 / 8); at 300 it is 375. A first
    // grid entry above level 10 halves the range of the masked draw, which doubles the chance of
    // falling below it.
    const std::int32_t threshold = (10 - k) * g_MachineDecay / 8;
    const std::int32_t mask = (state & MachineBit::kGridFed) && Level(first) > 10 ? 0x3FFF : 0x7FFF;
    const std::int32_t r1 = GameRand();
    const std::int32_t r2 = GameRand();
    // Either draw is enough to go on: the masked one below the threshold, or r1 below the floor
    // that UpdateShip derives from machine 28. The output is already stored, so a changed
    // condition shows at the machine's next turn.
    if ((r2 & mask) >= threshold && r1 >= g_ShipState.breakdownFloor) return;
    const auto change = static_cast<std::int16_t>(
        (g_MachineSkillBase - g_OperatorSkill[m]) * g_MachineSkillEffect + (GameRand() & 7));
    // A positive change wears the item, a negative one, from an operator above the skill base,
    // repairs it. With divisor 4 a change of 12 costs 3 points and -12 gives 3 back, while -3
    // truncates to 0. Class 7 can gain here but never lose.
    const std::int32_t a = change / g_DecayDivisor;
    if (a < 0)
        SetCondition(m, MachineCondition(m) - a);
    else if (k != kNeverDamagedClass)
        SetCondition(m, MachineCondition(m) - a);
}

} // namespace

void ResetProgramRunForTest() {
    g_SystemsRun = SystemsRun();
    std::fill(std::begin(g_OperatorSkill), std::end(g_OperatorSkill), std::uint8_t{0});
    g_ShipStatus = ShipStatusScreen();
    g_OverloadPanel = OverloadPanel();
}

void UpdateSystems() {
    // The early return also leaves the frame counter alone, so the cycle pauses while the systems
    // are off.
    if (!FixSystemsPointers()) return;
    SystemsRun& run = g_SystemsRun;
    if (!run.firstDamageDone) {
        run.firstDamageDone = true;
        for (const auto& [instance, by] : kFirstDamage)
            SetCondition(instance + 1, MachineCondition(instance + 1) - by);
    }
    // Frame 0 only shares out power. Frame 1 works positions 1..3 and frame 39 positions 115..117,
    // so one cycle covers the whole order once.
    const std::int32_t t = run.frame;
    if (t % 4 == 0) AllocatePower();
    if (t > 0) {
        for (std::int32_t i = 3 * t - 2; i <= 3 * t; ++i) {
            const std::int32_t m = MachineAtOrder(i);
            UpdateMachine(m);
            // The order table holds raw bytes, which can reach 255; this keeps them from indexing
            // past previousOutput.
            if (m >= kMachineCount) continue;
            // The comparison must precede the store below, or each drop would be 0. During the
            // first cycle there are no earlier outputs to compare with.
            if (run.cycleComplete) CompareOutput(m);
            run.previousOutput[m] = MachineOutput(m);
        }
    }
    if (t == kCycleFrames - 1) run.cycleComplete = true;
    run.frame = t + 1;
    if (run.frame == kCycleFrames) {
        run.frame = 0;
        EndCycle();
    }
}

void UpdateMachine(std::int32_t m) {
    if (m < 0 || m > kLastOperatedMachine) {
        WarnMachineNumber(m);
        return;
    }
    if (!FixSystemsPointers()) return;
    // These three writes are renewed at every update, so entry 36 can't be switched off or
    // level-tested and delivers level 8.
    SetSupplyByte(0, kFirstSupplyByte);
    SetGridFlags(kAlwaysOnEntry, 0);
    SetGridByte(kAlwaysOnEntry, kAlwaysOnByte);
    // This takes the output machine 1 stored at its last turn, before the present update changes
    // it; AllocatePower spends it from the next fourth frame on.
    if (m == 1) g_SystemsRun.powerAvailable = MachineOutput(1);

    std::uint8_t state = MachineStateByte(m);
    // A list ends where the next machine's begins, so the highest machine that can be worked is
    // one below the last offset.
    const std::int32_t end = SupplyListStart(m + 1);
    std::int32_t at = SupplyListStart(m);
    const std::int32_t first = SupplyByte(at) >> 2;
    std::int32_t last = kAlwaysOnEntry;
    std::int32_t required = 0;
    // Each grid byte names an entry in its upper six bits. Low bits of 3 mean another grid byte
    // follows; 0..2 end the run and give the number of required machines that come next.
    while (at < end) {
        const std::uint8_t byte = SupplyByte(at++);
        const std::int32_t g = byte >> 2;
        const std::uint8_t flags = GridFlags(g);
        // One dead entry in the run stops the machine. It is marked unpowered rather than failed,
        // and its suppliers aren't looked at.
        if ((flags & GridBit::kOff) || ((flags & GridBit::kLevelTested) && Level(g) == 0)) {
            SetMachineStateByte(m, static_cast<std::uint8_t>((state | MachineBit::kUnpowered) &
                                                             ~MachineBit::kFailed));
            SetMachineOutput(m, 0);
            return;
        }
        last = g;
        if ((byte & 3) != 3) {
            required = byte & 3;
            break;
        }
    }
    // Both marks are judged afresh each turn; left set, they would outlast their cause and also
    // keep WorkMachine from its on-or-off test.
    state &= static_cast<std::uint8_t>(~(MachineBit::kFailed | MachineBit::kUnpowered));
    // A machine whose item is in place again (repaired and put back) is no longer missing: the
    // item check below marks it anew while it stays out. Kept, the mark would hold a repaired
    // machine down for good, its job item on the floor however whole it is.
    if (MachineInPlace(m)) state &= static_cast<std::uint8_t>(~MachineBit::kMissing);
    // The required machines' states are read as they stand: those earlier in the order are from
    // this cycle, later ones from the last. A failure can therefore take several cycles to travel
    // down a chain.
    for (std::int32_t r = 0; r < required && at < end; ++r) {
        const std::uint8_t needed = MachineStateByte(SupplyByte(at++) & 0x7F);
        if (needed & (MachineBit::kFailed | 0x04 | MachineBit::kUnpowered)) {
            SetMachineStateByte(m, state | MachineBit::kFailed);
            SetMachineOutput(m, 0);
            return;
        }
    }
    WorkMachine(m, state, last, first, at, end);
}

void AllocatePower() {
    if (!FixSystemsPointers()) return;
    // The setting 0..15 is stretched to a condition of 0..100: 15 gives 100, 7 gives 46.
    if (ItemInstance* node = Instance(kUtilitiesNodeItem))
        node->SetQuantity(Setting(kUtilitiesEntry) * 20 / 3);
    std::int32_t power = g_SystemsRun.powerAvailable;
    for (std::int32_t c = 1; c <= kPowerConsumers; ++c) {
        const std::int32_t entry = PowerPriority(c);
        const std::int32_t setting = Setting(entry);
        // The first consumer that can't be met gets what is left: power 5 for a setting of 9
        // writes 89, level 5 over setting 9. Later ones get level 0. A met setting of 9 writes
        // 153, the same value in both halves.
        if (power < setting) {
            SetGridByte(entry, static_cast<std::uint8_t>(power * 16 + setting));
            power = 0;
        } else {
            SetGridByte(entry, static_cast<std::uint8_t>(setting * 17));
            power -= setting;
        }
    }
    // The priority list may name entry 36, whose setting is 0; the loop would then leave it at
    // level 0, so its byte is put back.
    SetGridByte(kAlwaysOnEntry, kAlwaysOnByte);
}

void UpdateShip() {
    ShipState& ship = g_ShipState;
    SystemsRun& run = g_SystemsRun;
    const auto out = [](std::int32_t m) { return static_cast<std::int32_t>(MachineOutput(m)); };
    // The step passes 20 on the eleventh cycle, so the tanks move once in 11 cycles.
    run.shipStep += 2;
    if (run.shipStep > kShipStepEnd) {
        run.shipStep = 0;
        TankStep();
    }
    const std::int32_t d = 5 - ((out(23) + out(24) + out(25)) >> 6) - ((out(27) + out(30)) >> 4);
    // With d at 0 and an altitude of 58277 this gives 417; each point of d moves it by 10. The
    // 64-bit product and the clamp keep an extreme altitude set by a script from overflowing.
    ship.hullTemperature = Clamp32((200 * std::int64_t{5 * d + 500} - ship.altitude) / 100);
    ship.wear[0] = std::clamp(ship.wear[0] + ((5 - out(30) - out(23)) >> 5), 0, kWearMost);
    ship.wear[1] = std::clamp(ship.wear[1] + ((5 - out(30) - out(24)) >> 5), 0, kWearMost);
    ship.wear[2] = std::clamp(ship.wear[2] + ((5 - out(30) - out(25)) >> 5), 0, kWearMost);
    // A positive e lowers the altitude, a negative one raises it. At 58277 with machines 10 to 14
    // at 128 it is 5 - 32 - 16 + 48 = 5; with all of them at 0 it is 53.
    std::int32_t e = ((ship.altitude / -1000) + 90) / 6 -
                     ((out(11) + out(12) + out(13) + out(14)) >> 4) - (out(10) >> 3) + 48;
    if (g_MachineDecay == kDecayRate) e /= 2;
    // At an altitude of -58277 the orbit's factor has no value: the altitude stays this cycle.
    const std::int64_t below = std::int64_t{ship.altitude} + kStartAltitude;
    if (below != 0) {
        // The factor is a whole number: -1 at the starting altitude, -2 at altitude 0, and 0 above
        // the start, where the altitude holds.
        const std::int64_t change = Clamp32((-2 * std::int64_t{kStartAltitude} / below) * e);
        ship.altitude = Clamp32(ship.altitude + change);
    }
    ship.orbitalVelocity = (ship.altitude >> 5) + 69553;
    // Machine 28 at 0 gives a floor of 160, at 128 it gives 0. WorkMachine compares its first draw
    // with this until the next cycle.
    ship.breakdownFloor = ((130 - out(28)) >> 2) * kShipFactor;
}

void AnnounceMachines() {
    SystemsRun& run = g_SystemsRun;
    for (std::int32_t m = 1; m < kMachineCount; ++m) {
        const std::uint8_t state = MachineStateByte(m);
        // Grid-fed machines are judged by output, so a worn one counts as down at 44 or less even
        // without a fault mark; the others are judged by their marks alone.
        const bool down =
            (state & MachineBit::kGridFed)
                ? MachineOutput(m) <= kDownOutput
                : (state & (MachineBit::kFailed | MachineBit::kMissing | MachineBit::kUnpowered)) !=
                      0;
        // Only a change since the last announcement acts, so a machine that stays down doesn't put
        // out its job item again each cycle.
        if (down == (run.announced[m] != 0)) continue;
        run.announced[m] = down ? 1 : 0;
        // Only machines 1..121 have job items.
        if (m > kLastJobMachine) continue;
        if (down)
            PlaceJobItem(m - 1);
        else
            RemoveJobItem(m - 1);
    }
}

void SetMachineOperator(std::int32_t machine, std::int32_t skill) {
    if (machine < 0 || machine > kLastOperatedMachine) {
        WarnMachineNumber(machine);
        return;
    }
    g_OperatorSkill[machine] = static_cast<std::uint8_t>(skill);
    if (skill < 0 || skill > 7)
        DebugPrintf("Machine %d being used by idiot of skill %d\n", machine, skill);
}

void ResetMachineOperator(std::int32_t machine) {
    if (machine < 0 || machine > kLastOperatedMachine) {
        WarnMachineNumber(machine);
        return;
    }
    // At the base the skill term of WorkMachine vanishes and only the random 0..7 remains: at most
    // 1 point of wear with divisor 4, up to 7 with divisor 1.
    g_OperatorSkill[machine] = static_cast<std::uint8_t>(g_MachineSkillBase);
}

void SetMachineDecay(std::int32_t on) {
    // The three values must change together. UpdateShip also tests the decay rate: at 100 it
    // halves the orbit's change, at 300 it applies it in full.
    g_decaySwitch = on ? 1 : 0;
    g_DecayDivisor = on ? 1 : 4;
    g_MachineDecay = on ? kDecaySwitchRate : kDecayRate;
}

std::int32_t MachineDecaySwitch() {
    return g_decaySwitch;
}

std::int32_t ShipAltitude() {
    return g_ShipState.altitude;
}

void SetShipAltitude(std::int32_t altitude) {
    // The value is stored without a range check; UpdateShip copes with extremes and derives
    // temperature and velocity from it at the end of the cycle.
    g_ShipState.altitude = altitude;
}
