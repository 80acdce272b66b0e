// The machine status panel beside a machine's database page: a power node's setting and
// throughput, or a machine's picture, efficiency and damage bars and, for the tanks, fill level.
#include <cstdio>

#include "port/screen_text.h"
#include "world/hud.h"
#include "world/schematic.h"
#include "world/screen_prims.h"
#include "world/station_systems.h"

namespace {

// Draws one status panel per call into the ordering-table entry it is given. DrawMachineStatus
// sets the two text colours the panels print with, then sends numbers from 108 up to the node
// panel and 1 to 107 to the machine panel; 0 and below draw nothing. Both panels build their bars
// from small tiles coloured by BarColour. The values are read afresh at each call, and the one
// thing kept between calls is the angle of the turning node picture.
constexpr std::int32_t kTextBoxStatus = 1;
constexpr std::int32_t kFontStatus = 0;
// Numbers from here up are power nodes, counted from 0: status number 110 is node 2.
constexpr std::int32_t kFirstNodeStatus = 108;
constexpr std::int32_t kEnergyGridStatus = 1;
// Screen-sprite slots (the load order of the screens' sheets).
constexpr std::int32_t kGridQuarterSlot = 0;
constexpr std::int32_t kBigMachineSlot = 4;
constexpr std::int32_t kGenericSlot = 19;
constexpr std::int32_t kMachine42Slot = 22;
// Shared by all nodes, so a change of node carries on from the angle the last one reached.
std::int32_t g_nodeAngle = 0;

// Bar tiles shade from green at the bottom to red at the top.
ScreenColour BarColour(std::int32_t i) {
    // Tile 0 is (0, 255, 40) and tile 15 is (240, 15, 40). From tile 16 on, i * 16 no longer fits
    // a byte, so the colour is held at full red instead of wrapping back to green.
    return {static_cast<std::uint8_t>(i * 16 > 255 ? 255 : i * 16),
            static_cast<std::uint8_t>(i * 16 > 255 ? 0 : 255 - i * 16), 40};
}

void PrintPanelText(const char* text, std::int32_t x, std::int32_t y, std::int32_t colour) {
    PrintText(text, kTextBoxStatus, x, y, kFontStatus, colour);
}

void DrawNodePanel(OTagCell* entry, std::int32_t node) {
    const std::uint8_t grid = GridByte(node);
    // One byte holds both values: 0x5A is a throughput of 5 and a setting of 10.
    const std::int32_t level = grid >> 4, setting = grid & 15;
    PrintPanelText("Power\n", 149, 0, 11);
    PrintPanelText("Set\n", 133, 13, 10);
    PrintPanelText("T'put\n", 188, 13, 10);
    // The picture turns by 4 units of 4096 per throughput step at each draw, so its speed follows
    // both the throughput and the draw rate. At 15 a full turn takes about 68 draws, and at 0 it
    // stands still. The mask also wraps negative angles: 0 - 60 becomes 4036.
    g_nodeAngle = (g_nodeAngle - level * 4) & 4095;
    AddTurningPicture(entry, NodeSlot(node), 180, 87, 24, g_nodeAngle, {128, 128, 128});
    // Tiles 2 high at steps of 3 leave a gap of one line. These bars run towards larger y, while
    // those of the machine panel run towards smaller y.
    for (std::int32_t i = 0; i < setting; ++i)
        AddScreenTile(entry, 140, 30 + 3 * i, 24, 2, BarColour(i), false);
    for (std::int32_t i = 0; i < level; ++i)
        AddScreenTile(entry, 195, 30 + 3 * i, 24, 2, BarColour(i), false);
}

void DrawMachinePanel(OTagCell* entry, std::int32_t machine) {
    const std::uint8_t output = MachineOutput(machine);
    const Rgb rgb = MachineColour(machine, MachineStateByte(machine), output);
    const ScreenColour colour{rgb.r, rgb.g, rgb.b};
    // StatusPanelTank gives -1 for a machine without a tank, and no fill line is printed then.
    if (const std::int32_t tank = StatusPanelTank(machine); tank >= 0) {
        char text[32];
        std::snprintf(text, sizeof(text), "Fill Level:%d",
                      static_cast<int>(g_ShipState.tanks[tank]));
        PrintPanelText(text, 136, 17, 10);
    }
    // One tile for each full 16 of output: 128 gives 8 tiles, and anything below 16 shows none.
    for (std::int32_t i = 0; i < output / 16; ++i)
        AddScreenTile(entry, 149, 82 - 5 * i, 24, 4, BarColour(i), false);
    AddScreenLine(entry, 182, 86, 194, 86, {255, 0, 0}, {255, 0, 0});
    // Scales condition 0 to 100 onto the same 8 tiles, upside down. Condition 100 gives (128 -
    // 127) / 16 = 0 tiles, 50 gives (128 - 63) / 16 = 4, and 0 gives 8. Starting from 128 and not
    // 127 is what lets a condition of 0 reach the eighth tile.
    const std::int32_t damage = (128 - MachineCondition(machine) * 127 / 100) / 16;
    for (std::int32_t i = 0; i < damage; ++i)
        AddScreenTile(entry, 195, 82 - 5 * i, 24, 4, BarColour(i), false);
    PrintPanelText("Eff\n", 144, 85, 11);
    PrintPanelText("Damage\n", 181, 85, 11);
    // The fixed machine numbers are tested before the schematic's kind, so these machines keep
    // their own pictures whatever kind is set.
    if (machine == kEnergyGridStatus) {
        // The column stands on y 78 and grows upwards with output: 0 gives no height, 64 gives a
        // top of 51, and 128 a top of 23.
        const std::int32_t top = 78 - output * 55 / 128;
        AddScreenTile(entry, 183, top, 4, 78 - top, {255, 0, 255}, false);
        // The four quarters around (185, 51).
        AddScreenPicture(entry, kGridQuarterSlot, 147, 16, 185, 51, colour);
        AddScreenPicture(entry, kGridQuarterSlot + 1, 185, 16, 223, 51, colour);
        AddScreenPicture(entry, kGridQuarterSlot + 2, 147, 51, 185, 86, colour);
        AddScreenPicture(entry, kGridQuarterSlot + 3, 185, 51, 223, 86, colour);
    } else if (machine == 42) {
        AddScreenPicture(entry, kMachine42Slot, 147, 19, 220, 84, colour);
    } else if (machine >= 43 && machine <= 45) {
        AddScreenPicture(entry, kBigMachineSlot, 135, 19, 225, 88, colour);
    } else if (g_Schematic.kind == 2) {
        // Three x, y pairs: the apex at (185, 25) and a base along y 85. The fill turns greener as
        // output rises, from (180, 90, 0) at 0 to (52, 218, 0) at 128.
        const std::int16_t xy[6] = {185, 25, 150, 85, 220, 85};
        const std::int32_t o = output;
        AddScreenTriangle(entry, xy,
                          {static_cast<std::uint8_t>(180 - o),
                           static_cast<std::uint8_t>((o + 90) & 255),
                           static_cast<std::uint8_t>(o + 90 > 255 ? 1 : 0)});
    } else {
        AddScreenPicture(entry, kGenericSlot, 140, 35, 235, 88, colour);
    }
}

} // namespace

void DrawMachineStatus(OTagCell* entry, std::int32_t machine) {
    // Colours 10 and 11 are the ones the panels pass to PrintPanelText, so they are set before
    // either panel prints.
    SetTextColourValue(10, ScreenBgr(100, 100, 200));
    SetTextColourValue(11, ScreenBgr(0, 255, 0));
    if (machine >= kFirstNodeStatus)
        DrawNodePanel(entry, machine - kFirstNodeStatus);
    else if (machine > 0)
        DrawMachinePanel(entry, machine);
}

// The tank that the ship's update fills from each machine.
std::int32_t StatusPanelTank(std::int32_t machine) {
    // The result is an index into g_ShipState.tanks, so a new case here must match the tank that
    // the ship's update fills for that machine.
    switch (machine) {
    case 84:
        return 0;
    case 85:
        return 1;
    case 89:
        return 2;
    default:
        return -1;
    }
}
