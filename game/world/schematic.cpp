// The station schematic: the view's scale and origin, the zoom and pan limits, the machines'
// colours, the pipes' flow and the caption's text width.
#include "world/schematic.h"

#include <cstring>

#include "world/hud.h"
#include "world/station_systems.h"

// Holds the view state that the drawing code reads and changes each frame, with the arithmetic
// that needs no layout data. Opening sets the scale and origin, and zooming later rewrites the
// same three fields together. The flow step turns a machine's output into a phase kept per pipe,
// which the drawing uses as a texture offset. Text width and machine colour depend on their
// arguments alone.
SchematicView g_Schematic;

namespace {

// Pixel widths of the caption font's characters 40 ('(') to 122 ('z').
constexpr std::uint8_t kTextWidths[] = {
    3, 3, 4, 6, 3, 4, 3, 5, 6, 4, 6, 6, 6, 6, 6, 6, 6, 6, 2, 3,  5, 6, 5, 6, 11, 8, 6, 7,
    7, 6, 6, 7, 7, 2, 5, 7, 6, 8, 7, 7, 7, 7, 7, 6, 6, 7, 8, 12, 8, 8, 8, 3, 5,  3, 6, 7,
    2, 6, 6, 6, 6, 6, 3, 6, 6, 2, 3, 6, 2, 8, 6, 6, 6, 6, 3, 5,  3, 6, 6, 8, 5,  6, 4};
// Ties the table to the range test in SchematicTextWidth, so code - 40 stays inside it up to 'z'.
static_assert(sizeof(kTextWidths) == 122 - 40 + 1);
constexpr std::int32_t kSpaceWidth = 4;

// World units per pixel, so a smaller scale is closer; a zoom must end strictly between the two
// limits.
constexpr std::int32_t kMinScale = 16;
constexpr std::int32_t kMaxScale = 170;

} // namespace

// Only scale and origin are put back; the selection, node angles and pipe phases carry over from
// the last visit.
void OpenSchematic() {
    LoadScreenSprites();
    g_Schematic.scale = 170;
    g_Schematic.originX = 133;
    g_Schematic.originY = 104;
    // The flag keeps a later opening from overwriting skills that have changed since.
    if (!g_SystemsRun.schematicOpened) {
        g_SystemsRun.schematicOpened = true;
        for (std::int32_t m = 1; m < kMachineCount; ++m)
            g_OperatorSkill[m] = 3;
    }
}

std::int32_t ZoomSchematic(std::int32_t step) {
    SchematicView& v = g_Schematic;
    if ((step < 0 && v.scale + step <= kMinScale) || (step > 0 && v.scale + step >= kMaxScale))
        return 0;
    // World coordinates of pixel (128, 64) are taken at the old scale, before it changes, then the
    // origin is solved again at the new one. From 170 to 168, worldX is -850 and originX stays 128
    // + 5 = 133; the division truncates, so the point holds to within a pixel.
    const std::int32_t worldX = (128 - v.originX) * v.scale;
    const std::int32_t worldY = (64 - v.originY) * v.scale;
    v.scale += step;
    v.originX = 128 - worldX / v.scale;
    v.originY = 64 - worldY / v.scale;
    return 1;
}

std::int32_t SchematicTextWidth(const char* text) {
    if (text == nullptr || *text == '\0') return 0;
    std::int32_t width = 0, length = 0;
    for (const char* c = text; *c != '\0'; ++c, ++length) {
        const auto code = static_cast<unsigned char>(*c);
        if (code == '#')
            width += 5;
        else if (code >= 40 && code <= 122)
            width += kTextWidths[code - 40];
        else
            // A space, and any character the font has no width for, takes a space's width.
            width += kSpaceWidth;
    }
    // One pixel separates neighbouring characters: "AB" is 8 + 6 + 1 = 15.
    return width + length - 1;
}

// The tests run in order of priority, so a state bit hides the output. Otherwise red gives way to
// blue as output rises: 64 gives (127, 15, 128), and 127 and 128 nearly meet at (1, 15, 254) and
// (0, 15, 255).
Rgb MachineColour(std::int32_t machine, std::uint8_t state, std::uint8_t output) {
    const std::int32_t o = output;
    if (state & 0x04) return {255, 0, 0};
    if (state & MachineBit::kUnpowered) return {50, 10, 0};
    if ((state & MachineBit::kFailed) || o == 0) return {150, 50, 0};
    if (machine >= 42 && machine <= 45) {
        if (o < 128) return {static_cast<std::uint8_t>(255 - 2 * o), 15, 128};
        return {128, 128, 128};
    }
    if (o < 128)
        return {static_cast<std::uint8_t>(255 - 2 * o), 15, static_cast<std::uint8_t>(2 * o)};
    return {0, static_cast<std::uint8_t>(2 * o - 241),
            static_cast<std::uint8_t>(o / 2 - 2 * o + 447)};
}

// Output adds 0 to 4 units a frame and four units move the phase one step of 16. Output 100 adds
// 3, so the phase moves three steps in four frames; 25 or less stands still.
void AdvancePipeFlow(std::int32_t pipe, std::uint8_t output) {
    if (pipe < 0 || pipe >= kSchematicPipes) return;
    std::uint8_t& acc = g_Schematic.flowAccumulator[pipe];
    acc = static_cast<std::uint8_t>(acc + (output > 180) + (output >= 96) + (output > 48) +
                                    (output > 25));
    while (acc >= 4) {
        acc = static_cast<std::uint8_t>(acc - 4);
        g_Schematic.flowPhase[pipe] =
            static_cast<std::uint8_t>((g_Schematic.flowPhase[pipe] + 1) & 15);
    }
}
