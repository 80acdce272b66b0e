// What each hand-held device shows: the clock, the medical scanner, the radiation detector, the
// temporal tracker, the tachyon and repair reports, printouts, notes, documents, pictures, and
// the goggles' and the suit's tints.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "crew/character.h"
#include "crew/talk_menus.h"
#include "port/fixed_math.h"
#include "port/graphics_glue.h"
#include "port/prim_records.h"
#include "port/sections.h"
#include "world/devices.h"
#include "world/game_clock.h"
#include "world/items.h"
#include "world/locations.h"
#include "world/overlay_sprites.h"
#include "world/position.h"
#include "world/screen_prims.h"
#include "world/world_driver.h"
#include "world/world_pending.h"

using namespace device_parts;

namespace {

// Supplies the start, frame and stop functions that the device driver reaches through its table. A
// start function typically asks for a picture and sets its counters; the frame function waits
// until WaitPicture answers 1, then draws the picture and its readings, while the goggles and the
// suit have no picture and tint the screen at once. What must last between frames sits in the
// shared g_Device, where value[0] and value[1] change meaning from device to device. Readings are
// printed afresh in each frame, but boxed texts are opened once, guarded by value[0].
constexpr std::int32_t kReportColour = 2;
constexpr std::uint8_t kReportStyle = 48;
constexpr std::uint8_t kDocumentStyle = 50;

const char* Text(std::int32_t n) {
    return kDeviceTexts[n];
}

DeviceState& D() {
    return g_Device;
}

// A second sheet a device draws beside its picture, kept in the state's last value.
void LoadSecondSheet(std::int32_t sheet) {
    // The driver's StopDevice unloads only the main sheet, so a device that calls this in its
    // start needs a stop function that calls ReleaseSecondSheet, and must keep no counter in
    // value[2].
    D().value[2] = LoadSpriteSheet(sheet, 0);
}

void ReleaseSecondSheet() {
    UnloadSpriteSheet(static_cast<std::uint16_t>(D().value[2]));
    D().value[2] = 0;
}

// The sheet's picture as a quad with its top left at (x, y), of the given size and texture
// offset, in a colour (128 grey draws the picture as it is).
PrimPolyFT4* SheetQuad(std::int32_t sheet, std::int32_t x, std::int32_t y, std::int32_t w,
                       std::int32_t h, std::int32_t u) {
    PrimPolyFT4* q = SpriteQuad(static_cast<std::uint16_t>(sheet));
    if (q == nullptr) return nullptr;
    const auto left = static_cast<std::int16_t>(x), right = static_cast<std::int16_t>(x + w);
    const auto top = static_cast<std::int16_t>(y), bottom = static_cast<std::int16_t>(y + h);
    q->x0 = left, q->y0 = top, q->x1 = right, q->y1 = top;
    q->x2 = left, q->y2 = bottom, q->x3 = right, q->y3 = bottom;
    // The last column is u + w - 1, since u + w would already lie outside the picture; with u 0
    // and a width of 256 it is 255, the largest value the byte can hold. The vertical texture
    // coordinates stay as SpriteQuad left them.
    const auto u0 = static_cast<std::uint8_t>(u), u1 = static_cast<std::uint8_t>(u + w - 1);
    q->u0 = q->u2 = u0;
    q->u1 = q->u3 = u1;
    return q;
}

// Four gouraud triangles from the screen's centre to its edges, blended with the screen by
// adding (1) or subtracting (2) their colour.
void ScreenTint(OTagCell* entry, PrimColour edge, PrimColour centre, std::uint32_t blend) {
    constexpr std::int16_t corners[5][2] = {{0, 0}, {320, 0}, {320, 240}, {0, 240}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        auto* t = static_cast<PrimPolyG3*>(AllocPrim(sizeof(PrimPolyG3)));
        if (t == nullptr) return;
        *t = PrimPolyG3{};
        InitPolyG3(t);
        SetSemiTrans(t, 1);
        t->head.r = centre.r, t->head.g = centre.g, t->head.b = centre.b;
        t->x0 = 160, t->y0 = 120;
        t->c1 = edge;
        t->x1 = corners[i][0], t->y1 = corners[i][1];
        t->c2 = edge;
        t->x2 = corners[i + 1][0], t->y2 = corners[i + 1][1];
        AddPrim(entry, t);
    }
    auto* mode = static_cast<PrimHeader*>(AllocPrim(sizeof(PrimHeader)));
    if (mode == nullptr) return;
    *mode = PrimHeader{};
    InitDrawModePrim(mode, blend);
    // Added after the triangles, so it is drawn before them.
    AddPrim(entry, mode);
}

PrimColour Rgb(std::int32_t r, std::int32_t g, std::int32_t b) {
    return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
            static_cast<std::uint8_t>(b), 0};
}

PrimPolyG4* GouraudQuad(const std::int32_t (&v)[4][2]) {
    auto* q = static_cast<PrimPolyG4*>(AllocPrim(sizeof(PrimPolyG4)));
    if (q == nullptr) return nullptr;
    *q = PrimPolyG4{};
    InitPolyG4(q);
    q->x0 = static_cast<std::int16_t>(v[0][0]), q->y0 = static_cast<std::int16_t>(v[0][1]);
    q->x1 = static_cast<std::int16_t>(v[1][0]), q->y1 = static_cast<std::int16_t>(v[1][1]);
    q->x2 = static_cast<std::int16_t>(v[2][0]), q->y2 = static_cast<std::int16_t>(v[2][1]);
    q->x3 = static_cast<std::int16_t>(v[3][0]), q->y3 = static_cast<std::int16_t>(v[3][1]);
    return q;
}

bool OnMazeDeck() {
    return g_CurrentDeck >= kFirstMazeDeck;
}

// ---- the medical scanner's state: the beat, and the three shown meter values in ten bits each
// ----

std::int32_t ShownValue(std::int32_t n) {
    return (D().value[1] >> (10 * n)) & 0x3FF;
}

// Clears the ten bits of value n, then puts in the new ones, so the other two values stay as they
// are. With n 1 and v 150 the mask is 0xFFC00 and 150 << 10 = 153600 goes in. n may be 0 to 2, and
// v is cut to at most 1023.
void SetShownValue(std::int32_t n, std::int32_t v) {
    const std::uint32_t mask = 0x3FFu << (10 * n);
    D().value[1] = static_cast<std::int32_t>((static_cast<std::uint32_t>(D().value[1]) & ~mask) |
                                             (static_cast<std::uint32_t>(v & 0x3FF) << (10 * n)));
}

// The heart's size at the second trace's beat: it swells over 0..9 and shrinks over 10..19.
std::int32_t HeartSwell(std::int32_t c) {
    // Whole division makes steps of three: 0 to 2 give 0, 3 to 5 give 1, and 9 gives 3. On the way
    // back 10 gives 10 / 3 = 3 and 19 gives 0, so the size does not jump at either end.
    if (c >= 0 && c <= 9) return c / 3;
    if (c >= 10 && c <= 19) return (20 - c) / 3;
    return 0;
}

// Two mirrored quads share the notch and the tip on x 120. A larger k pushes the outer points
// away: with k 3 the sides move from 104 and 136 to 101 and 139, and the tip from 80 to 83.
void DrawHeart(OTagCell* entry, std::int32_t k) {
    const std::int32_t left[4][2] = {
        {112, 45 - k}, {120, 55 - k / 2}, {104 - k, 58}, {120, 80 + k}};
    const std::int32_t right[4][2] = {
        {128, 45 - k}, {120, 55 - k / 2}, {136 + k, 58}, {120, 80 + k}};
    for (const auto* v : {&left, &right}) {
        PrimPolyG4* q = GouraudQuad(*v);
        if (q == nullptr) return;
        q->head.r = 255;
        q->c1 = Rgb(220, 0, 0);
        q->c2 = Rgb(200, 0, 0);
        q->c3 = Rgb(120, 0, 0);
        AddPrim(entry, q);
    }
}

// ---- the temporal tracker ----

constexpr std::int32_t kDeckHeights[13] = {9000, 9800, 9400, 9000, 6800, 6400, 6000,
                                           3800, 3400, 3000, 800,  400,  0};
constexpr std::int32_t kTrackedCharacter = 17;

std::int32_t DeckHeight(std::int32_t deck) {
    return deck >= 0 && deck < 13 ? kDeckHeights[deck] : 0;
}

// The root of a sum of squares taken in 64 bits and kept within what the root can take, so
// that decks far apart never wrap to a short distance.
std::int32_t RootOfSquares(std::int64_t a, std::int64_t b, std::int64_t c) {
    // With 3000, 4000 and 0 the sum is 25000000 and the root 5000. A sum past 0xFFFFFFFF is cut to
    // that value, so distances level off near 65535.
    const std::int64_t sum = a * a + b * b + c * c;
    return IntSqrt(static_cast<std::uint32_t>(std::min<std::int64_t>(sum, 0xFFFFFFFF)));
}

// An arrow about (cx, cy) pointing at the angle: its sides at +-1500 shortened by the side
// divisor, its tip by the tip divisor.
void DrawArrow(OTagCell* entry, std::int32_t cx, std::int32_t cy, std::int32_t angle,
               std::int32_t sideDivisor, std::int32_t tipDivisor, PrimColour tip, PrimColour body) {
    // The corners are one side, the tip, the centre and the other side. With 4096 steps to a turn,
    // 1500 puts the sides about 132 degrees from the tip, behind the centre, which gives the arrow
    // its notched back. rcos and rsin reach 4096, so a divisor of 225 makes an arm of 18 and 450
    // one of 9: the larger divisor gives the shorter arm.
    const std::int32_t v[4][2] = {
        {cx + rcos(angle - 1500) / sideDivisor, cy + rsin(angle - 1500) / sideDivisor},
        {cx + rcos(angle) / tipDivisor, cy + rsin(angle) / tipDivisor},
        {cx, cy},
        {cx + rcos(angle + 1500) / sideDivisor, cy + rsin(angle + 1500) / sideDivisor}};
    PrimPolyG4* q = GouraudQuad(v);
    if (q == nullptr) return;
    q->head.r = body.r, q->head.g = body.g, q->head.b = body.b;
    q->c1 = tip;
    q->c2 = body;
    q->c3 = body;
    AddPrim(entry, q);
}

// ---- the reports ----

// The tachyon tracer's fixed report, with the screen text's colour, wait and line bytes.
#define SOURCE_LINE(name, where, certainty)                                                        \
    "\x1E\x06"                                                                                     \
    "Source " name "\x01"                                                                          \
    " -"                                                                                           \
    "\x98"                                                                                         \
    " Location: " where " - Certainty"                                                             \
    "\x1E\x04"                                                                                     \
    " " certainty "%"                                                                              \
    "\x01\x0A"
constexpr char kTachyonReport[] =
    "\x1E\x02"
    "SCANNING"
    "\xE1."
    "\xE1."
    "\xE1."
    "\xE1."
    "\xE1."
    "\x01\x0A\x0B"
    "Three Tachyon sources detected."
    "\x0A" SOURCE_LINE("A", "Ridade Station", "97.6") SOURCE_LINE("B", "Ridade Station", "96.8")
        SOURCE_LINE("C", "Solar Orbit",
                    "70.2") "\x98"
                            "Proximity to Solar interference prohibits pinpoint scan."
                            "\x0A";
#undef SOURCE_LINE

} // namespace

namespace device_report {
// The repair kit's report on the instance into a bounded buffer; answers the buffer.
const char* RepairReport(char* out, std::size_t size, std::int32_t instance) {
    const ItemInstance* item = Instance(instance);
    const std::int32_t kind = item != nullptr ? item->Kind() : -1;
    // The text ends in \x1E and the next piece begins with the byte that belongs to it, \x04 for a
    // working item and \x02 otherwise, so nothing may come between the two. A missing instance is
    // reported as non-functional.
    std::int32_t n = std::snprintf(out, size, "%s: %s \n\n%s\n%s :\xE0\n\x1E",
                                   Text(DeviceText::kSubject), ItemKindName(kind),
                                   Text(DeviceText::kNoBreakdown), Text(DeviceText::kItemStatus));
    // snprintf answers the length the whole text would have had, so n >= size means the buffer is
    // full and already ends in a zero; going on would make size - n wrap to a huge count.
    if (n < 0 || static_cast<std::size_t>(n) >= size) return out;
    if (item != nullptr && item->Working())
        std::snprintf(out + n, size - static_cast<std::size_t>(n), "\x04%s - %d%%\x01\n",
                      Text(DeviceText::kOperational), item->Quantity());
    else
        std::snprintf(out + n, size - static_cast<std::size_t>(n), "\x02%s\x01\n",
                      Text(DeviceText::kNonFunctional));
    return out;
}
} // namespace device_report

namespace device_screens {

// ---- the clock ----

void StartClock() {
    ShowPicture(182, 210, 180);
}

void ClockReading(OTagCell* entry) {
    if (!WaitPicture(Text(DeviceText::kChronometer))) return;
    DrawPicture(entry);
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d", g_GameClock.hours % 100,
                  g_GameClock.minutes % 100);
    PrintFor1Frame(time, 243, 206, 3);
}

// ---- the radiation detector: red where the player's Location is marked, else green ----

void StartRadiationDetector() {
    ShowPicture(180, 210, 127);
    LoadSecondSheet(185);
    D().value[0] = -1;
    D().value[1] = 0;
    StartDeviceSound(1);
}

void RadiationReading(OTagCell* entry) {
    if (!WaitPicture(Text(DeviceText::kRadiation))) return;
    DrawPicture(entry);
    // The Location is looked up again only when the deck or the cell changes; deck 2 and cell 5
    // make the key 0x205. The starting value of -1 forces the first lookup. A place with no
    // Location counts as unmarked and shows green.
    const std::int32_t key = g_CurrentDeck << 8 | g_CurrentCell;
    if (key != D().value[0]) {
        D().value[0] = key;
        const std::int32_t location = GetLocationAt(g_PlayerCharacter->position);
        D().value[1] = location >= 0 ? (g_Locations[location].flags >> 1) & 1 : 0;
    }
    const SpriteSheetSize* size = GetSpriteSheetSize(static_cast<std::uint16_t>(D().value[2]));
    const std::int32_t w = size != nullptr && size->width != 0 ? size->width : 256;
    const std::int32_t h = size != nullptr && size->height != 0 ? size->height : 256;
    if (PrimPolyFT4* q = SheetQuad(D().value[2], 271, 160, w, h, 0)) {
        SetPlainTexture(q, 0);
        q->head.r = D().value[1] ? 255 : 0;
        q->head.g = D().value[1] ? 0 : 255;
        q->head.b = 0;
        AddPrim(entry, q);
    }
}

void StopRadiationDetector() {
    ReleaseSecondSheet();
    StopDeviceSound(1);
}

// ---- the medical scanner ----

void StartMedicalScanner() {
    ShowPicture(176, 32, 20);
    LoadSecondSheet(193);
    D().value[0] = 0;
    D().value[1] = 0;
    StartDeviceSound(2);
}

void MedicalReadings(OTagCell* entry) {
    // A target that is no character stops at once instead of reading outside the table.
    if (D().target < 0 || D().target >= kCharacterCount) {
        StopDevice();
        return;
    }
    Character& ch = CrewMember(D().target);
    const Position& me = g_PlayerCharacter->position;
    if (ch.position.deck != g_CurrentDeck) {
        StopDevice();
        return;
    }
    // The distance is the sum of both axes, not the straight line: 1500 and 600 make 2100 and end
    // the scan, although the straight distance is about 1616.
    if (std::abs(ch.position.x - me.x) + std::abs(ch.position.y - me.y) > 2048) {
        StopDevice();
        // Must follow StopDevice, which takes away whatever message is showing; this one then runs
        // out by itself although no device is active.
        ShowMessage(Text(DeviceText::kOutOfRange));
        return;
    }
    if (!WaitPicture(Text(DeviceText::kMedical))) return;
    DrawPicture(entry);
    const char* names[3] = {ch.title, ch.firstName, ch.surname};
    for (int i = 0; i < 3; ++i)
        if (names[i] != nullptr && names[i][0] != 0) PrintFor1Frame(names[i], 90, 42 + 12 * i, 4);
    PrintFor1Frame("Fatigue", 90, 84, 6);
    PrintFor1Frame("Stamina", 90, 124, 6);
    PrintFor1Frame("Health", 90, 164, 6);
    // Writes to the character's own record, not to a copy, so scanning an inactive character
    // clears these values for other users of the record too.
    if (!ch.active) ch.tiredness = ch.resistance = ch.vitality = 0;
    const std::int32_t targets[3] = {ch.tiredness, ch.resistance, ch.vitality};
    for (int i = 0; i < 3; ++i) {
        // Only fatigue is inverted, so a high value turns red there, while high stamina or health
        // turns green. DrawMeter answers the value it has moved to, and storing it lets the bar
        // glide on from there in the next frame.
        const MeterShape shape{256, 150, 82 + 40 * i, 50, 15, 5, 2, i == 0};
        SetShownValue(i, DrawMeter(entry, targets[i], ShownValue(i), shape));
    }
    std::int32_t& beat = D().value[0];
    if (ch.active && !GamePaused()) {
        // The beat goes up by 2 to 40, and the next step, 42, becomes 4, so it repeats every 19
        // frames. It stands still in a pause or for an inactive character, which freezes the
        // traces and the heart.
        beat += 2;
        if (beat > 40) beat -= 38;
    }
    // The second trace runs 20 ahead of the first: a beat of 10 gives 30, and a beat of 30 gives
    // 50 - 40 = 10, where HeartSwell is at its largest.
    std::int32_t second = beat + 20;
    if (second > 40) second -= 40;
    if (PrimPolyFT4* q = SheetQuad(D().value[2], 162, 51, 20, 20, beat)) AddPrim(entry, q);
    if (PrimPolyFT4* q = SheetQuad(D().value[2], 182, 51, 20, 20, second)) AddPrim(entry, q);
    DrawHeart(entry, HeartSwell(second));
}

void StopMedicalScanner() {
    ReleaseSecondSheet();
    StopDeviceSound(2);
}

// ---- the goggles and the suit ----

void StartGoggles() {
    ShowMessage(Text(DeviceText::kGogglesOn));
}

void GogglesTint(OTagCell* entry) {
    ScreenTint(entry, Rgb(255, 50, 255), Rgb(255, 0, 255), kBlendSubtract);
}

void StopGoggles() {
    if (!OnMazeDeck()) ShowMessage(Text(DeviceText::kGogglesOff));
}

namespace {
// Read both when the suit goes on and when it comes off, so a change of coverName in between
// changes the wording of the second message.
bool SuitHidden() {
    return g_ItemKinds[DeviceItem::kSuit].coverName != 0;
}
} // namespace

void StartSuit() {
    ShowMessage(Text(SuitHidden() ? DeviceText::kClothingOn : DeviceText::kSuitOn));
    StartDeviceSound(0);
}

void SuitTint(OTagCell* entry) {
    ScreenTint(entry, Rgb(120, 0, 0), Rgb(20, 0, 0), kBlendAdd);
}

void StopSuit() {
    StopDeviceSound(0);
    if (!OnMazeDeck())
        ShowMessage(Text(SuitHidden() ? DeviceText::kClothingOff : DeviceText::kSuitOff));
}

// ---- the tachyon tracer ----

void StartTachyonTracer() {
    ShowPicture(177, 32, 21);
    D().value[0] = 0;
}

void TachyonReport(OTagCell* entry) {
    if (!WaitPicture(Text(DeviceText::kTachyon))) return;
    DrawPicture(entry);
    if (D().value[0] != 0) return;
    // Set before the text is opened, so the report is asked for once and later frames draw only
    // the picture. The box has no countdown and stays until the device stops or another message
    // replaces it.
    D().value[0] = 1;
    OpenDeviceText(kTachyonReport, ScreenBgr(255, 255, 255), 86, 74, 148, 74, kReportStyle);
}

// ---- the temporal tracker: where character 17 is ----

void StartTemporalTracker() {
    ShowPicture(178, 10, 127);
    LoadSecondSheet(184);
    D().value[0] = 0;
}

void TrackerReading(OTagCell* entry) {
    if (!WaitPicture(Text(DeviceText::kTemporal))) return;
    DrawPicture(entry);
    const Position& me = g_PlayerCharacter->position;
    const Position& it = CrewMember(kTrackedCharacter).position;
    const std::int64_t dx = it.x - me.x, dy = it.y - me.y;
    // Taken as the player's height less the tracked one's, so it is positive when the player is
    // higher; as screen y grows downwards, the second arrow then points down.
    const std::int64_t dh = DeckHeight(g_CurrentDeck) - DeckHeight(it.deck);
    const std::int32_t h = RootOfSquares(dx, dy, 0);
    const std::int32_t d = RootOfSquares(dx, dy, dh);
    // The mask brings the sum into one turn, 0 to 4095, and adding 2048 turns it by half. With dy
    // 0, dx positive and a heading of 0 the angle is 2048, and the arrow points left.
    const std::int32_t t =
        ((ratan2(static_cast<std::int32_t>(dy), static_cast<std::int32_t>(dx)) + g_PlayerHeading) &
         4095) +
        2048;
    const std::int32_t e = ratan2(static_cast<std::int32_t>(dh), h) & 4095;
    DrawArrow(entry, 40, 147, t, 450, 225, Rgb(255, 250, 0), Rgb(255, 120, 0));
    DrawArrow(entry, 100, 168, e, 800, 225, Rgb(255, 0, 250), Rgb(255, 0, 120));
    // Nearness out of 100: each 200 of distance takes off 1, so 5000 gives 100 - 25 = 75. From
    // 19600 on it stays at 2, so the target never reaches 0.
    const std::int32_t target = d / 200 >= 99 ? 2 : 100 - d / 200;
    const MeterShape shape{100, 28, 206, 92, 16, 5, 0, true};
    D().value[0] = DrawMeter(entry, target, D().value[0], shape);
}

void StopTemporalTracker() {
    ReleaseSecondSheet();
}

// ---- the repair kit ----

void StartRepairKit() {
    ShowPicture(186, 32, 10);
    // The count falls only once the picture is there, so the scanning text shows for 99 frames,
    // from 100 down to 2; at 1 the report opens, and 0 marks it as done.
    D().value[0] = 100;
}

void RepairReport(OTagCell* entry) {
    if (!WaitPicture(Text(DeviceText::kRepairKit))) return;
    DrawPicture(entry);
    std::int32_t& countdown = D().value[0];
    if (countdown > 1) {
        PrintFor1Frame(Text(DeviceText::kScanningItem), 45, 60, kReportColour);
        --countdown;
        return;
    }
    if (countdown != 1) return;
    countdown = 0;
    // The instance's working state is refreshed from its condition first.
    UpdateWorkingBit(D().target - g_ItemMachineBase);
    char report[512];
    device_report::RepairReport(report, sizeof report, D().target);
    OpenDeviceText(report, ScreenBgr(255, 255, 255), 47, 60, 228, 91, kReportStyle);
}

// ---- printouts, documents and notes ----

namespace {
struct Paper {
    std::int32_t sheet, x, y;
    std::int32_t text;
    std::int32_t boxX, boxY, boxW, boxH;
};
constexpr Paper kPrintout = {189, 32, 80, DeviceText::kPrintout, 50, 85, 200, 144};
constexpr Paper kNote = {190, 64, 40, DeviceText::kNote, 84, 55, 160, 168};
constexpr Paper kDocument = {237, 68, 40, DeviceText::kDocument, 72, 78, 175, 156};

const Paper& PaperOf(std::int32_t kind) {
    const std::int32_t row = DeviceRow(kind);
    const DeviceKind device = row >= 0 ? kDeviceEntries[row].device : DeviceKind::kDocument;
    return device == DeviceKind::kPrintout ? kPrintout
           : device == DeviceKind::kNote   ? kNote
                                           : kDocument;
}

void StartPaper(const Paper& p) {
    ShowPicture(p.sheet, p.x, p.y);
    D().value[0] = 0;
}
} // namespace

void StartPrintout() {
    StartPaper(kPrintout);
}

void StartDocument() {
    StartPaper(kDocument);
}

void StartNote() {
    StartPaper(kNote);
}

void DocumentText(OTagCell* entry) {
    const Paper& p = PaperOf(D().kind);
    // Returning here keeps the two waits apart, so one waiting line is printed in a frame, not two
    // on top of each other.
    if (!LoadDocument(Text(p.text))) return;
    if (!WaitPicture(Text(p.text))) return;
    DrawPicture(entry);
    if (D().value[0] != 0) return;
    D().value[0] = 1;
    char text[kDocumentSectorBytes + 1];
    if (DocumentBytes(text, sizeof text) != nullptr)
        OpenDeviceText(text, 0, p.boxX, p.boxY, p.boxW, p.boxH, kDocumentStyle);
    // The section is done with after the copy into text. The -1 keeps StopDevice from freeing it a
    // second time, and documentLoaded stays set, so LoadDocument goes on answering 1 and does not
    // read the sector again.
    if (D().documentSection >= 0) DeAllocate(D().documentSection);
    D().documentSection = -1;
}

// ---- pictures: the row's sheet in the middle of the screen ----

void StartPicture() {
    ShowPicture(D().parameter, 0, 0);
    // Comes after ShowPicture, which sets the sheet number read here. A size of 200 by 100 gives
    // (60, 70); an unknown size counts as 256 by 256 and gives (32, -8).
    const SpriteSheetSize* size = GetSpriteSheetSize(static_cast<std::uint16_t>(D().sheet));
    const std::int32_t w = size != nullptr && size->width != 0 ? size->width : 256;
    const std::int32_t h = size != nullptr && size->height != 0 ? size->height : 256;
    D().pictureX = static_cast<std::int16_t>((320 - w) / 2);
    D().pictureY = static_cast<std::int16_t>((240 - h) / 2);
}

void PictureFrame(OTagCell* entry) {
    if (!WaitPicture(Text(DeviceText::kPicture))) return;
    DrawPicture(entry);
}

} // namespace device_screens
