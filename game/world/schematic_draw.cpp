// The station schematic's frame: SCEMATIC.PSX read through its header's offsets (checked once),
// the selection nearest the panel's centre, the typed caption, OK opening the selected item's
// page, the pan and zoom keys, and the machines, markers, node pictures, pipes and labels drawn
// into the HUD area.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/output_stream.h"
#include "crew/talk_menus.h"
#include "port/game_random.h"
#include "port/numbered_data.h"
#include "port/screen_text.h"
#include "port/sections.h"
#include "world/hud.h"
#include "world/player_actions.h"
#include "world/player_motion.h"
#include "world/schematic.h"
#include "world/screen_prims.h"
#include "world/station_systems.h"
#include "world/terminal.h"
#include "world/world_driver.h"
#include "world/world_pending.h"
#include "world/world_sound.h"

namespace {

// Draws one frame of the schematic from a binary layout and the live machine and grid states. The
// layout is resolved anew for each frame, while the verdict of its check is remembered in
// g_Schematic, and nothing is drawn until that check has passed. A frame advances the pipe flow,
// picks the selection, handles OK, types the caption and applies the keys, in that order, before
// drawing from the resulting view. Selection, typing progress, bracket brightness and node angles
// live in g_Schematic between frames, so animation speed follows the number of frames drawn.
constexpr std::uint32_t kLayoutHeaderWords = 15;
constexpr std::int32_t kSchematicTextBox = 1;
constexpr std::int32_t kSchematicFont = 0;
constexpr std::int32_t kSchematicOkWord = 10;
constexpr std::int32_t kEnergyGridMachine = 1;
// Item kinds and page numbers share one range: 108 and up stand for power nodes, so grid entry 5
// is 113.
constexpr std::int32_t kFirstNodeKind = 108;
// Screen-sprite slots.
constexpr std::int32_t kQuarterSlot = 0;
constexpr std::int32_t kSheet166Slot = 4;
constexpr std::int32_t kMarkerSlot = 17;
constexpr std::int32_t kPipeSlot = 18;
constexpr std::int32_t kGenericPictureSlot = 19;
constexpr std::int32_t kSheet233Slot = 22;

// The layout's tables resolved against the section's address for this frame.
struct Layout {
    const std::uint8_t* bytes = nullptr;
    std::uint32_t size = 0;
    // Words 0 to 3 are the offsets of boxes, pipes, markers and nodes, 4 of the pipe sources and 7
    // of the labels; words 8, 9, 10 and 12 count boxes, pipes, markers and nodes.
    std::uint32_t words[kLayoutHeaderWords] = {};

    // Reads little-endian and gives 0 past the end. The 64-bit offset keeps at + 4 from wrapping
    // when a header word is near the 32-bit limit.
    std::uint32_t U32(std::uint64_t at) const {
        if (at + 4 > size) return 0;
        const std::uint8_t* p = bytes + at;
        return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16) |
               static_cast<std::uint32_t>(p[3]) << 24;
    }
    std::int32_t I16(std::uint64_t at) const {
        if (at + 2 > size) return 0;
        // The cast to 16 bits restores the sign, as world coordinates may be negative.
        return static_cast<std::int16_t>(bytes[at] | bytes[at + 1] << 8);
    }
    // A record is 8 bytes: x and y as 16-bit values, then a 32-bit number. The table argument is
    // the header word that holds the offset, not the offset itself.
    SchematicItemRecord Item(std::uint32_t table, std::int32_t i) const {
        const std::uint64_t at = std::uint64_t{words[table]} + 8 * static_cast<std::uint64_t>(i);
        return {I16(at), I16(at + 2), static_cast<std::int32_t>(U32(at + 4))};
    }
    std::int32_t Count(std::uint32_t word) const { return static_cast<std::int32_t>(words[word]); }
    // A pipe record is 24 bytes: five x values from byte 0, five y values from byte 10 and the
    // point count at byte 20.
    std::int32_t PipePoints(std::int32_t p) const {
        return static_cast<std::int32_t>(
            U32(std::uint64_t{words[1]} + 24 * static_cast<std::uint64_t>(p) + 20));
    }
    std::int32_t PipeX(std::int32_t p, std::int32_t k) const {
        return I16(std::uint64_t{words[1]} + 24 * static_cast<std::uint64_t>(p) +
                   2 * static_cast<std::uint64_t>(k));
    }
    std::int32_t PipeY(std::int32_t p, std::int32_t k) const {
        return I16(std::uint64_t{words[1]} + 24 * static_cast<std::uint64_t>(p) + 10 +
                   2 * static_cast<std::uint64_t>(k));
    }
    std::int32_t PipeSource(std::int32_t p) const {
        return static_cast<std::int32_t>(
            U32(std::uint64_t{words[4]} + 4 * static_cast<std::uint64_t>(p)));
    }
    SchematicItemRecord Label(std::int32_t i) const {
        const std::uint64_t at = std::uint64_t{words[7]} + 6 * static_cast<std::uint64_t>(i);
        return {I16(at), I16(at + 2), I16(at + 4)};
    }
};

// Fails while the section or its address is not there, or when the file is shorter than the
// 60-byte header.
bool ReadLayout(Layout& l) {
    const std::int32_t section = SchematicSection();
    if (section < 0) return false;
    l.bytes = static_cast<const std::uint8_t*>(SectionAddress(section));
    const std::int64_t size = Qeb_RSRC::FileSize(kSchematicFile);
    if (l.bytes == nullptr || size < 4 * kLayoutHeaderWords) return false;
    // Must be set before the words are read, since U32 returns 0 for anything beyond size.
    l.size = static_cast<std::uint32_t>(size);
    for (std::uint32_t k = 0; k < kLayoutHeaderWords; ++k)
        l.words[k] = l.U32(4 * k);
    return true;
}

// Returns the name of the first part that fails, or null. The table extents are tested before the
// loops walk the records.
const char* CheckLayout(const Layout& l) {
    const auto inside = [&](std::uint32_t offset, std::uint64_t count, std::uint64_t bytes) {
        // The limit on count also bounds the loops below; the sum is done in 64 bits, so a large
        // offset cannot wrap back into the file.
        return count <= 0x10000 && std::uint64_t{offset} + count * bytes <= l.size;
    };
    if (!inside(l.words[0], l.words[8], 8)) return "the machine boxes";
    // The pipe count is also held to kSchematicPipes because the flow arrays in the view have one
    // element per pipe.
    if (!inside(l.words[1], l.words[9], 24) || l.words[9] > kSchematicPipes) return "the pipes";
    if (!inside(l.words[2], l.words[10], 8)) return "the output markers";
    if (!inside(l.words[3], l.words[12], 8)) return "the node pictures";
    if (!inside(l.words[4], l.words[9], 4)) return "the pipe sources";
    if (!inside(l.words[7], kSchematicLabels, 6)) return "the labels";
    for (std::int32_t i = 0; i < l.Count(8); ++i)
        if (static_cast<std::uint32_t>(l.Item(0, i).number) >= kMachineCount)
            return "a box's machine";
    for (std::int32_t i = 0; i < l.Count(10); ++i)
        if (static_cast<std::uint32_t>(l.Item(2, i).number) >= kMachineCount)
            return "a marker's machine";
    for (std::int32_t i = 0; i < l.Count(12); ++i)
        if (static_cast<std::uint32_t>(l.Item(3, i).number) > kAlwaysOnEntry)
            return "a node's grid entry";
    for (std::int32_t p = 0; p < l.Count(9); ++p) {
        // Two points make the shortest segment, and five are what the record has room for.
        if (l.PipePoints(p) < 2 || l.PipePoints(p) > 5) return "a pipe's points";
        if (static_cast<std::uint32_t>(l.PipeSource(p)) >= kMachineCount) return "a pipe's source";
    }
    return nullptr;
}

// The screen point of a world point at the view.
std::int32_t ScreenX(std::int32_t x) {
    // The scale is a divisor and must not be 0. The result truncates towards zero: at the opening
    // view, world x 860 gives 5 + 133 = 138.
    return x / g_Schematic.scale + g_Schematic.originX;
}
std::int32_t ScreenY(std::int32_t y) {
    return y / g_Schematic.scale + g_Schematic.originY;
}
// The world point at the panel's centre, and the visible world rectangle.
std::int32_t CentreX() {
    // The inverse of ScreenX at pixel 128, half of the 256-pixel panel; the opening view gives
    // (128 - 133) * 170 = -850.
    return (128 - g_Schematic.originX) * g_Schematic.scale;
}
std::int32_t CentreY() {
    return (64 - g_Schematic.originY) * g_Schematic.scale;
}

struct WorldRect {
    std::int32_t x0, y0, x1, y1;
};
// The corners of the 256 by 128 panel in world units: the opening view spans x -22610 to 20910 and
// y -17680 to 4080.
WorldRect VisibleWorld() {
    const SchematicView& v = g_Schematic;
    return {(0 - v.originX) * v.scale, (0 - v.originY) * v.scale, (256 - v.originX) * v.scale,
            (128 - v.originY) * v.scale};
}
bool Reaches(const WorldRect& view, std::int32_t x0, std::int32_t y0, std::int32_t x1,
             std::int32_t y1) {
    // Touching edges count as reaching, so a box with equal corners works as a point test, which
    // the pipes and labels use.
    return x1 >= view.x0 && x0 <= view.x1 && y1 >= view.y0 && y0 <= view.y1;
}

// The world box of a selected item, as the selection tests it against the central square.
WorldRect ItemBox(std::int32_t kind, const SchematicItemRecord& r) {
    if (kind == 3) return {r.x - 1300, r.y - 1350, r.x + 1400, r.y + 1300};
    return {r.x, r.y, r.x + 860, r.y + 600};
}

SchematicItemRecord ItemOf(const Layout& l, const SchematicSelection& s) {
    // Kinds and header words differ, since word 1 belongs to the pipes: kind 1 reads table 0, kind
    // 2 table 2 and kind 3 table 3.
    const std::uint32_t table = s.kind == 1 ? 0 : s.kind == 2 ? 2 : 3;
    return l.Item(table, s.record);
}

// Distance is horizontal plus vertical pixels from (128, 64). The comparison is strict, so on a
// tie the item considered first stays: boxes, then markers, then nodes.
SchematicSelection Nearest(const Layout& l) {
    SchematicSelection best;
    std::int32_t bestDistance = 0;
    const auto consider = [&](std::int32_t kind, std::int32_t i, const SchematicItemRecord& r,
                              std::int32_t dx, std::int32_t dy) {
        std::int32_t d = std::abs(ScreenX(r.x + dx) - 128) + std::abs(ScreenY(r.y + dy) - 64);
        // The grid machine wins from up to three times as far away: 30 pixels off counts as 10.
        if (kind != 3 && r.number == kEnergyGridMachine) d /= 3;
        if (best.record == kNoSelection || d < bestDistance) {
            best = {kind, i};
            bestDistance = d;
        }
    };
    for (std::int32_t i = 0; i < l.Count(8); ++i)
        consider(1, i, l.Item(0, i), 430, 300);
    for (std::int32_t i = 0; i < l.Count(10); ++i)
        consider(2, i, l.Item(2, i), 430, 300);
    for (std::int32_t i = 0; i < l.Count(12); ++i)
        consider(3, i, l.Item(3, i), 730, 600);
    if (best.record == kNoSelection) return {};
    const WorldRect box = ItemBox(best.kind, ItemOf(l, best));
    // Only the nearest item is tested against the square of pixels 118 to 138 by 54 to 74; if it
    // misses, no other item is tried.
    if (ScreenX(box.x1) < 118 || ScreenX(box.x0) > 138 || ScreenY(box.y1) < 54 ||
        ScreenY(box.y0) > 74)
        return {};
    return best;
}

// The caption's name: machine m's item kind m - 1, a node's 108 + its grid entry.
const char* CaptionName(const Layout& l, const SchematicSelection& s) {
    const SchematicItemRecord r = ItemOf(l, s);
    return ItemKindName(s.kind == 3 ? kFirstNodeKind + r.number : r.number - 1);
}

void Caption(OTagCell* entry, const Layout& l, const SchematicSelection& s) {
    SchematicView& v = g_Schematic;
    v.caption[0] = '\0';
    if (s.record == kNoSelection) return;
    const std::string name = CaptionName(l, s);
    const auto whole = static_cast<std::int32_t>(name.size());
    bool underscore = true;
    // One more character appears per frame, each with its own slightly varied pitch, until the
    // whole name is shown.
    if (v.captionLength < whole) {
        ++v.captionLength;
        PlaySamplePitched(4, 1220, 2700 + (GameRand() & 63));
    } else {
        // The countdown runs through 9 values once the name is complete; the underscore shows for
        // 9 to 5 and is hidden for 4 to 1.
        if (--v.underscoreCountdown < 1) v.underscoreCountdown = 9;
        underscore = v.underscoreCountdown >= 5;
    }
    std::string shown = name.substr(0, static_cast<std::size_t>(v.captionLength));
    // Measured before the underscore is appended, which then counts as a single pixel.
    const std::int32_t width = SchematicTextWidth(shown.c_str()) + 9 + (underscore ? 1 : 0);
    if (underscore) shown += '_';
    // The kept copy is cut to the 40-byte buffer, while the printed text is not.
    std::snprintf(v.caption, sizeof(v.caption), "%s", shown.c_str());
    SetTextColourValue(11, ScreenBgr(0, 255, 0));
    PrintText(shown.c_str(), kSchematicTextBox, 2, 2, kSchematicFont, 11);
    AddScreenTile(entry, 1, 2, width, 11, {0, 50, 0}, true);
}

// Panning moves the origin by 10 pixels, so the world distance grows with the scale: 1700 units at
// scale 170. Each limit is tested before its move, so the centre may pass it by up to one step.
void PanAndZoom() {
    SchematicView& v = g_Schematic;
    // Holding either of these keys suspends both panning and zooming.
    if (ControlHeld(kStepRightWord) || ControlHeld(kOpenDoorWord)) return;
    if (ControlHeld(kLeftWord) && CentreX() >= -33099) v.originX += 10;
    if (ControlHeld(kRightWord) && CentreX() <= 33099) v.originX -= 10;
    if (ControlHeld(kBackwardsWord) && CentreY() <= 16399) v.originY -= 10;
    if (ControlHeld(kForwardsWord) && CentreY() >= -25999) v.originY += 10;
    if (ControlHeld(kInventoryWord)) ZoomSchematic(-2);
    if (ControlHeld(kCursorWord)) ZoomSchematic(2);
}

void CornerMarks(OTagCell* entry) {
    const ScreenColour end{255, 0, 0}, corner{0, 25, 255};
    // The same square that Nearest tests the selection against, so these numbers must change
    // together.
    const std::int32_t xs[2] = {118, 138}, ys[2] = {54, 74};
    for (std::int32_t cx : xs)
        for (std::int32_t cy : ys) {
            // Each arm runs 4 pixels inwards from its corner.
            const std::int32_t dx = cx == 118 ? 4 : -4, dy = cy == 54 ? 4 : -4;
            AddScreenLine(entry, cx, cy + dy, cx, cy, end, corner);
            AddScreenLine(entry, cx, cy, cx + dx, cy, corner, end);
        }
}

// Two uprights with 3-pixel feet, set 2 pixels outside the box. StepBracket keeps the green level
// between 14 and 241, so the cast loses nothing.
void Brackets(OTagCell* entry, const WorldRect& box) {
    const std::uint8_t g = static_cast<std::uint8_t>(g_Schematic.bracket);
    const ScreenColour c{0, g, 0};
    const std::int32_t x0 = ScreenX(box.x0) - 2, y0 = ScreenY(box.y0) - 2;
    const std::int32_t x1 = ScreenX(box.x1) + 2, y1 = ScreenY(box.y1) + 2;
    AddScreenLine(entry, x0 + 3, y0, x0, y0, c, c);
    AddScreenLine(entry, x0, y0, x0, y1, c, c);
    AddScreenLine(entry, x0, y1, x0 + 3, y1, c, c);
    AddScreenLine(entry, x1 - 3, y0, x1, y0, c, c);
    AddScreenLine(entry, x1, y0, x1, y1, c, c);
    AddScreenLine(entry, x1, y1, x1 - 3, y1, c, c);
}

void Picture(OTagCell* entry, std::int32_t slot, std::int32_t x0, std::int32_t y0, std::int32_t x1,
             std::int32_t y1, const Rgb& c) {
    AddScreenPicture(entry, slot, ScreenX(x0), ScreenY(y0), ScreenX(x1), ScreenY(y1),
                     {c.r, c.g, c.b});
}

void DrawBoxes(OTagCell* entry, const Layout& l, const WorldRect& view,
               const SchematicSelection& s) {
    for (std::int32_t i = 0; i < l.Count(8); ++i) {
        const SchematicItemRecord r = l.Item(0, i);
        const std::int32_t m = r.number;
        const std::uint8_t o = MachineOutput(m);
        const Rgb colour = MachineColour(m, MachineStateByte(m), o);
        // The common size; some machines replace it below with the extent of their larger picture,
        // so that the visibility test fits what is drawn.
        WorldRect box{r.x, r.y, r.x + 860, r.y + 600};
        if (m >= 43 && m <= 45) {
            box.y1 = r.y + 960;
            if (!Reaches(view, box.x0, box.y0, box.x1, box.y1)) continue;
            Picture(entry, kSheet166Slot, box.x0, box.y0, box.x1, box.y1, colour);
        } else if (m == 42) {
            box = {r.x - 500, r.y - 700, r.x + 1620, r.y + 1520};
            if (!Reaches(view, box.x0, box.y0, box.x1, box.y1)) continue;
            Picture(entry, kSheet233Slot, box.x0, box.y0, box.x1, box.y1, colour);
        } else if (m == kEnergyGridMachine) {
            const std::int32_t x = r.x + 600, y = r.y + 400;
            box = {x - 1280, y - 1470, x + 1280, y + 1470};
            if (!Reaches(view, box.x0, box.y0, box.x1, box.y1)) continue;
            // The gauge stands on y + 958 and rises 16 world units per unit of output: 60 puts its
            // top at y - 2, and 0 leaves it no height.
            const std::int32_t gaugeTop = y - 16 * o + 958;
            AddScreenTile(entry, ScreenX(x - 285), ScreenY(gaugeTop),
                          ScreenX(x + 575) - ScreenX(x - 285), ScreenY(y + 958) - ScreenY(gaugeTop),
                          {255, 0, 255}, false);
            // The picture is split into four quarters that meet at (x, y), held in consecutive
            // slots.
            Picture(entry, kQuarterSlot, x - 1280, y - 1470, x, y, colour);
            Picture(entry, kQuarterSlot + 1, x, y - 1470, x + 1280, y, colour);
            Picture(entry, kQuarterSlot + 2, x - 1280, y, x, y + 1470, colour);
            Picture(entry, kQuarterSlot + 3, x, y, x + 1280, y + 1470, colour);
        } else {
            if (!Reaches(view, box.x0, box.y0, box.x1, box.y1)) continue;
            Picture(entry, kGenericPictureSlot, box.x0, box.y0, box.x1, box.y1, colour);
        }
        // The brackets follow the 860 by 600 box that the selection tests, even where the picture
        // is larger.
        if (s.kind == 1 && s.record == i) Brackets(entry, {r.x, r.y, r.x + 860, r.y + 600});
    }
}

void DrawMarkers(OTagCell* entry, const Layout& l, const WorldRect& view,
                 const SchematicSelection& s) {
    for (std::int32_t i = 0; i < l.Count(10); ++i) {
        const SchematicItemRecord r = l.Item(2, i);
        if (!Reaches(view, r.x - 400, r.y, r.x + 400, r.y + 700)) continue;
        const std::int32_t o = MachineOutput(r.number);
        // Red falls and green rises with output: 100 gives (80, 190, 0).
        Picture(entry, kMarkerSlot, r.x - 400, r.y, r.x + 400, r.y + 700,
                {static_cast<std::uint8_t>(180 - o), static_cast<std::uint8_t>((o + 90) & 255),
                 static_cast<std::uint8_t>(o + 90 > 255 ? 1 : 0)});
        if (s.kind == 2 && s.record == i) Brackets(entry, {r.x, r.y, r.x + 860, r.y + 600});
    }
}

void DrawNodes(OTagCell* entry, const Layout& l, const WorldRect& view,
               const SchematicSelection& s) {
    for (std::int32_t i = 0; i < l.Count(12); ++i) {
        const SchematicItemRecord r = l.Item(3, i);
        const std::int32_t gridEntry = r.number;
        const std::uint8_t grid = GridByte(gridEntry);
        const std::int32_t level = grid >> 4;
        std::int32_t& angle = g_Schematic.nodeAngles[gridEntry];
        // The turn is taken before the visibility test, so nodes out of view keep turning. The
        // mask wraps the angle at 4096, also below zero; level 8 takes 32 a frame and comes round
        // in 128 frames.
        angle = (angle - level * 4) & 4095;
        const WorldRect box = ItemBox(3, r);
        if (!Reaches(view, box.x0, box.y0, box.x1, box.y1)) continue;
        ScreenColour tint{128, 128, 128};
        // Above 143 means level 9 or more. The tint then goes from (153, 102, 102) at level 9 to
        // (255, 0, 0) at 15, where 15 * 17 just fits a byte.
        if (grid > 143) {
            const auto red = static_cast<std::uint8_t>(level * 17);
            tint = {red, static_cast<std::uint8_t>(255 - red),
                    static_cast<std::uint8_t>(255 - red)};
        }
        // The half size is in pixels and so shrinks as the scale grows: 7 at scale 170.
        const std::int32_t half = 1350 / g_Schematic.scale;
        AddTurningPicture(entry, NodeSlot(gridEntry), ScreenX((box.x0 + box.x1) / 2),
                          ScreenY((box.y0 + box.y1) / 2), half, angle, tint);
        if (s.kind == 3 && s.record == i) Brackets(entry, box);
    }
}

void DrawPipes(OTagCell* entry, const Layout& l, const WorldRect& view) {
    for (std::int32_t p = 0; p < l.Count(9); ++p) {
        const std::int32_t points = l.PipePoints(p);
        // Consecutive points are joined, so n points give n - 1 segments, each its own picture.
        for (std::int32_t k = 0; k + 1 < points; ++k) {
            const std::int32_t x0 = l.PipeX(p, k), y0 = l.PipeY(p, k);
            const std::int32_t x1 = l.PipeX(p, k + 1), y1 = l.PipeY(p, k + 1);
            // From scale 91 up no segment is culled; closer in, one is skipped when both its ends
            // lie outside the view.
            if (g_Schematic.scale < 91 && !Reaches(view, x0, y0, x0, y0) &&
                !Reaches(view, x1, y1, x1, y1))
                continue;
            // Texture length grows by 16 for each 256 world units, so a straight run of 2560 takes
            // 160. The upper limit of 240 leaves room for the phase of up to 15 within a byte.
            const std::int32_t span = std::clamp((std::abs(x1 - x0 + y1 - y0) / 256) * 16, 16, 240);
            // Created with empty corners because a pipe may slope; the four corners are filled in
            // below.
            PrimPolyFT4* q = AddScreenPicture(entry, kPipeSlot, 0, 0, 0, 0, {128, 128, 128});
            if (q == nullptr) continue;
            // The strip is one pixel thick, widened downwards when it runs mostly sideways and to
            // the right otherwise, so that it does not collapse to nothing.
            const bool across = std::abs(x1 - x0) >= std::abs(y1 - y0);
            const std::int32_t sx0 = ScreenX(x0), sy0 = ScreenY(y0), sx1 = ScreenX(x1),
                               sy1 = ScreenY(y1);
            q->x0 = static_cast<std::int16_t>(sx0);
            q->y0 = static_cast<std::int16_t>(sy0);
            q->x1 = static_cast<std::int16_t>(sx1);
            q->y1 = static_cast<std::int16_t>(sy1);
            q->x2 = static_cast<std::int16_t>(sx0 + (across ? 0 : 1));
            q->y2 = static_cast<std::int16_t>(sy0 + (across ? 1 : 0));
            q->x3 = static_cast<std::int16_t>(sx1 + (across ? 0 : 1));
            q->y3 = static_cast<std::int16_t>(sy1 + (across ? 1 : 0));
            const auto u = static_cast<std::uint8_t>(g_Schematic.flowPhase[p]);
            // The phase shifts both ends of the texture alike, which makes the flow move without
            // changing its length.
            q->u0 = q->u2 = u;
            q->u1 = q->u3 = static_cast<std::uint8_t>(std::min(255, u + span));
        }
    }
}

void DrawLabels(const Layout& l, const WorldRect& view) {
    // Cleared before the early return, so a view too wide for labels reports none.
    g_Schematic.labelsShown = 0;
    if (g_Schematic.scale >= 100) return;
    SetTextColourValue(12, ScreenBgr(80, 0, 40));
    // A label is tested by its anchor point alone, so the view is widened to keep text that
    // reaches in from outside.
    const WorldRect grown{view.x0 - 6500, view.y0 - 1000, view.x1 + 6500, view.y1 + 1000};
    for (std::int32_t i = 0; i < kSchematicLabels; ++i) {
        const SchematicItemRecord r = l.Label(i);
        if (!Reaches(grown, r.x, r.y, r.x, r.y)) continue;
        std::string name = ItemKindName(kFirstNodeKind + r.number);
        if (name.size() > 5) name.resize(5);
        // Centres the shortened name on its anchor, so the width must be taken after the cut to 5
        // characters.
        const std::int32_t x = ScreenX(r.x) - SchematicTextWidth(name.c_str()) / 2;
        PrintText(name.c_str(), kSchematicTextBox, x, ScreenY(r.y) - 6, kSchematicFont, 12);
        ++g_Schematic.labelsShown;
    }
}

// Bounces the brightness between 14 and 241 in steps of 14. The last step each way is clamped, so
// a fall takes 17 frames and a rise another 17.
void StepBracket() {
    SchematicView& v = g_Schematic;
    v.bracket += v.bracketFalling ? -14 : 14;
    if (v.bracket >= 241) {
        v.bracket = 241;
        v.bracketFalling = true;
    } else if (v.bracket <= 14) {
        v.bracket = 14;
        v.bracketFalling = false;
    }
}

} // namespace

bool CheckSchematicLayout() {
    SchematicView& v = g_Schematic;
    if (v.checked) return v.valid;
    Layout l;
    // A failed read leaves checked unset, so the next call tries again; only a verdict on the
    // contents is remembered.
    if (!ReadLayout(l)) return false;
    v.checked = true;
    const char* why = CheckLayout(l);
    v.valid = why == nullptr;
    if (why != nullptr && cerr) *cerr << "DrawSchematic : SCEMATIC.PSX refused (" << why << ")\n";
    return v.valid;
}

SchematicSelection SelectNearest() {
    Layout l;
    if (!CheckSchematicLayout() || !ReadLayout(l)) return {};
    return Nearest(l);
}

void ResetSchematic() {
    g_Schematic = SchematicView();
}

void DrawSchematic(OTagCell* entry) {
    Layout l;
    if (!CheckSchematicLayout() || !ReadLayout(l)) return;
    SchematicView& v = g_Schematic;
    // Runs for each pipe whether seen or not, so the flow is not held up by panning away.
    for (std::int32_t p = 0; p < l.Count(9); ++p)
        AdvancePipeFlow(p, MachineOutput(l.PipeSource(p)));
    const SchematicSelection s = Nearest(l);
    // Both parts are compared, because the same record index can occur in different tables.
    const bool changed = s.kind != v.previousKind || s.record != v.previousRecord;
    if (changed) {
        // Losing the selection is silent; only a new item sounds and restarts the brackets at
        // their brightest.
        if (s.record != kNoSelection) {
            PlaySoundEffect(5, 790);
            v.bracket = 241;
            v.bracketFalling = true;
        }
        // Starts the typing again from nothing, with the underscore's countdown at its beginning.
        v.captionLength = 0;
        v.underscoreCountdown = 9;
    }
    v.kind = s.kind;
    v.record = s.record;
    v.previousKind = s.kind;
    v.previousRecord = s.record;
    if (ControlPressed(kSchematicOkWord)) {
        PlaySoundEffect(7, 2500);
        // OK sounds even with nothing selected, but then opens no page and leaves chosen as it
        // was.
        if (s.record != kNoSelection) {
            const SchematicItemRecord r = ItemOf(l, s);
            v.chosen = s.kind == 3 ? kFirstNodeKind + r.number : r.number;
            ShowMachinePage(v.chosen);
        }
    }
    Caption(entry, l, s);
    PanAndZoom();
    StepBracket();
    CornerMarks(entry);
    SetTextColourValue(10, ScreenBgr(100, 100, 200));
    // Taken after the keys so that the pictures follow this frame's pan and zoom; the selection
    // still comes from the view before them and catches up next frame.
    const WorldRect view = VisibleWorld();
    DrawBoxes(entry, l, view, s);
    DrawMarkers(entry, l, view, s);
    DrawNodes(entry, l, view, s);
    DrawPipes(entry, l, view);
    DrawLabels(l, view);
}
