// The station's systems: the machines of SCHEMO.DAT with their power grid and supply network,
// worked a few machines a frame, broken and repaired by chance and by who operates them, and the
// ship's tanks, hull, wear and orbit that follow the machines' outputs.
#pragma once

#include <cstdint>

constexpr std::int32_t kSchematicFile = 103;
constexpr std::int32_t kSystemsFile = 104;

constexpr std::int32_t kMachineCount = 128;
constexpr std::int32_t kGridEntryCount = 37;
// Entry 36 is always on at level 8; the saved game keeps entries 0..35.
constexpr std::int32_t kAlwaysOnEntry = 36;
constexpr std::int32_t kSavedGridEntries = 36;
constexpr std::int32_t kOrderPositions = 117;
constexpr std::int32_t kPowerConsumers = 12;
constexpr std::int32_t kCycleFrames = 40;
// Machines above this number only print their warning.
constexpr std::int32_t kLastOperatedMachine = 126;
// Machines 1..121 have job items (instances 240..360).
constexpr std::int32_t kLastJobMachine = 121;

// The state byte of a machine.
namespace MachineBit {
constexpr std::uint8_t kFailed = 0x01;
constexpr std::uint8_t kGridFed = 0x02;
constexpr std::uint8_t kMissing = 0x14; // bits 2 and 4, always together
constexpr std::uint8_t kUnpowered = 0x08;
constexpr std::uint8_t kAnyState = 0x1F;
constexpr int kClassShift = 5;
} // namespace MachineBit

// A grid entry's flags: switched off, or level-tested (level 0 counts as no power).
namespace GridBit {
constexpr std::uint8_t kOff = 0x03;
constexpr std::uint8_t kLevelTested = 0x0C;
} // namespace GridBit

// The ship, saved with the machines: the three tanks (0..1000), the altitude in km, the hull
// temperature, the three wear values (0..500), and the orbital velocity and breakdown floor that
// each cycle works out again.
struct ShipState {
    std::int32_t tanks[3] = {255, 255, 255};
    std::int32_t altitude = 58277;
    std::int32_t hullTemperature = 200;
    std::int32_t wear[3] = {200, 200, 200};
    std::int32_t orbitalVelocity = 0;
    std::int32_t breakdownFloor = 0;
};
extern ShipState g_ShipState;

// The skill (0..7, or the crew's raw skill) of whoever operates each machine.
extern std::uint8_t g_OperatorSkill[kMachineCount];

// What belongs to the program run and neither a new game nor a loaded game resets: the frame of
// the 40-frame cycle, each machine's previous output, whether a whole cycle has run, the damage
// of this cycle and in all, the power available, the ship's step and life counters with the life
// accumulator, whether the first run's damage was done, what each machine was last announced
// as (1 down), the overload panel's trace colours and blips, and whether the schematic was
// opened before.
struct SystemsRun {
    std::int32_t frame = 0;
    std::int32_t previousOutput[kMachineCount] = {};
    bool cycleComplete = false;
    std::int32_t damage = 0;
    std::int32_t totalDamage = 0;
    std::int16_t powerAvailable = 100;
    std::int32_t shipStep = 0;
    std::int32_t lifeCounter = 0;
    std::int32_t lifeAccumulator = 0;
    bool firstDamageDone = false;
    std::uint8_t announced[kMachineCount] = {};
    bool traceColoursMade = false;
    std::uint8_t traceColours[3][256] = {};
    bool blipsPlaced = false;
    std::int32_t blips[3] = {};
    bool schematicOpened = false;
};
extern SystemsRun g_SystemsRun;
// The game never starts a new program run; tests do, through this one call: the run record, the
// operators' skills (0 at a program's start), the status screen and the overload panel afresh.
void ResetProgramRunForTest();

// Loads SCEMATIC.PSX and SCHEMO.DAT into their sections (at a new game, from InitHud) and checks
// SCHEMO.DAT once. A file that cannot be loaded or fails the checks is refused with one line on
// cerr, and the systems stay off: nothing updates and the panels draw without them.
void LoadSystemsData();
// Lets go of both sections (the world's end).
void FreeSystemsData();
// Whether a checked SCHEMO.DAT is loaded.
bool SystemsOn();
// The section that holds SCEMATIC.PSX (-1 none), for the schematic screens.
std::int32_t SchematicSection();

// Takes the tables' places from the file's header again, against the section's address; false
// while the systems are off.
bool FixSystemsPointers();

// Once a frame: a few machines, the power every fourth frame, the ship once a cycle.
void UpdateSystems();
void UpdateMachine(std::int32_t machine);
void AllocatePower();
void UpdateShip();
// At the end of a cycle: each machine that went down puts out its job item, each that came up
// takes it back.
void AnnounceMachines();

// The live tables, read and written through checked accessors (outside the file or while the
// systems are off they read 0 and write nothing).
std::uint8_t MachineStateByte(std::int32_t machine);
std::uint8_t MachineOutput(std::int32_t machine);
void SetMachineStateByte(std::int32_t machine, std::uint8_t state);
void SetMachineOutput(std::int32_t machine, std::uint8_t output);
std::uint8_t GridByte(std::int32_t entry);
void SetGridByte(std::int32_t entry, std::uint8_t value);
std::uint8_t GridFlags(std::int32_t entry);
void SetGridFlags(std::int32_t entry, std::uint8_t flags);
// Consumer 1..12 of the priority list: its grid entry.
std::uint8_t PowerPriority(std::int32_t consumer);
void SetPowerPriority(std::int32_t consumer, std::uint8_t entry);
// Position 1..117 of the processing order: its machine.
std::uint8_t MachineAtOrder(std::int32_t position);
// The supply network: where machine m's list starts in the supply data (-1 outside the file;
// a list ends where the next machine's starts), and the data's bytes.
std::int32_t SupplyListStart(std::int32_t machine);
std::uint8_t SupplyByte(std::int32_t index);
void SetSupplyByte(std::int32_t index, std::uint8_t value);
// The priority list as the file holds it, put back after a game is loaded.
void RestoreFilePriorities();

// A machine's condition (0..100) and whether it is in place: its item instance's (machine m is
// instance m - 1; machine 0 has none and counts as in place).
std::int32_t MachineCondition(std::int32_t machine);
bool MachineInPlace(std::int32_t machine);

// The operator of a machine: the skill of whoever works it; a machine above 126 only prints the
// warning, a skill outside 0..7 is kept and reported. The reset gives the skill base back.
void SetMachineOperator(std::int32_t machine, std::int32_t skill);
void ResetMachineOperator(std::int32_t machine);
// The scripts' decay switch: on wears the machines three times as fast, four times as hard.
void SetMachineDecay(std::int32_t on);
std::int32_t MachineDecaySwitch();
// The divisor of a breakdown's change (4, or 1 while the decay switch is on).
extern std::int32_t g_DecayDivisor;
constexpr std::int32_t kShipFactor = 5;

// The ship's altitude, read and set by the scripts.
std::int32_t ShipAltitude();
void SetShipAltitude(std::int32_t altitude);

// Starts a warning of the ship status screen (nothing while one runs).
void ShowShipWarning(std::int32_t ignored, std::int32_t warning);

// Section 11 of the saved game: the machines, the grid, the ship and the status screen's page
// and timer, 480 bytes through the save stream. Loading puts the priority list back to the
// file's; it answers false when the stream failed.
constexpr std::uint32_t kMachinesSectionBytes = 480;
void SaveStationSystems();
bool LoadStationSystems();
