// The ship status screen: the orbit's values and the clock typed out over the status picture and
// typed again every 300 frames, the damage warnings that replace them for 120 frames with their
// diagrams, and the hidden greeting page behind four keys; and the flat lines and markers the
// panels share.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "port/game_random.h"
#include "port/graphics_glue.h"
#include "port/screen_text.h"
#include "world/game_clock.h"
#include "world/hud.h"
#include "world/overlay_sprites.h"
#include "world/station_systems.h"
#include "world/world_driver.h"
#include "world/world_pending.h"
#include "world/world_sound.h"

// DrawShipStatus runs one step of the screen per call, and nearly everything it does hangs on
// g_ShipStatus. It reads the hidden keys, advances the timer and the warning's countdown, then
// draws the current page, any warning and lastly the status picture. A warning is only recorded by
// ShowShipWarning; the next draws play it out and hold the timer back meanwhile. The sheets must
// be loaded and the first one resident, or the call returns before any counter moves.
ShipStatusScreen g_ShipStatus;
const char kStatusLabels[] = "Star system:\nOrbital velocity:\nAltitude:\nHull temp:\nTime:\n";
const char kGreetingText[] = "Hello from the crew\nof the RIDADE station!\n";

namespace {

constexpr std::int32_t kStatusSheet = 232;
constexpr std::int32_t kStatusSecondSheet = 221;
constexpr std::int32_t kGreetingSheet = 201;
constexpr std::int32_t kTextBox = 1;
constexpr std::int32_t kFont = 0;
constexpr std::int32_t kWarningFrames = 120;
// The timer runs up to 599 and then drops back to 300, so the status page restarts each time it
// reaches 300. Values below 300 are the lead-in that the greeting and the warnings use.
constexpr std::int32_t kTimerRestart = 300;
constexpr std::int32_t kTimerEnd = 599;
constexpr std::int32_t kWarningTimer = 5;
constexpr std::int32_t kGreetingEnd = 299;
constexpr std::int32_t kGreetingKeyFrames = 10;
// The frames each line's label takes before its value types.
constexpr std::int32_t kLabelFrames[5] = {12, 17, 14, 9, 5};
constexpr std::int32_t kTypingSample = 4;
constexpr std::int32_t kTypingVolume = 400;
constexpr std::int32_t kTypingPitch = 2700;

constexpr std::uint32_t Bgr(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return r | g << 8 | b << 16;
}

std::uint16_t g_statusSheets[2] = {};
bool g_statusSheetsLoaded = false;

// How one warning looks: `number` is matched with the code given to ShowShipWarning, and `limit`
// is the frame from which the whole text shows. Only the first `points` entries of xs and ys are
// used; the rest are zero filling. The diagram's lines start from the centre.
struct WarningLook {
    std::int32_t number;
    const char* text;
    std::int16_t textX, textY;
    std::int32_t limit;
    std::int16_t centreX, centreY;
    std::int32_t points;
    std::int16_t xs[4], ys[4];
};
constexpr WarningLook kWarnings[] = {
    {56, "Thruster Damage\n", 118, 59, 20, 116, 64, 4, {8, 47, 80, 47}, {102, 90, 102, 123}},
    {74, "Mining Equipment\nDamage\n", 122, 59, 38, 118, 71, 3, {30, 47, 64, 0}, {99, 116, 99, 0}},
    {78, "Computer Systems\nDamage\n", 122, 59, 38, 118, 71, 1, {46, 0, 0, 0}, {56, 0, 0, 0}},
    {98, "Magnetic Shielding\nDamage\n", 122, 59, 38, 118, 71, 2, {47, 47, 0, 0}, {5, 125, 0, 0}},
    {99, "Heat Shielding\nDamage\n", 122, 59, 38, 118, 71, 2, {47, 47, 0, 0}, {5, 125, 0, 0}},
};

// Prints the first `count` characters of the text (all of it when longer), when there are any.
void PrintCut(const char* text, std::int32_t count, std::int32_t x, std::int32_t y,
              std::int32_t colour) {
    char cut[160] = {};
    // At most 159 characters are copied, so the zeroed buffer keeps its terminator, which strncpy
    // does not add to a cut text. Negative counts become 0 and print nothing.
    const auto n = static_cast<std::size_t>(std::clamp<std::int32_t>(count, 0, sizeof(cut) - 1));
    std::strncpy(cut, text, n);
    if (cut[0] != 0) PrintText(cut, kTextBox, x, y, kFont, colour);
}

// The four keys in their turn within ten frames of the first bring the greeting page up; the
// first again disarms them and the last out of turn starts over.
void WatchGreetingKeys() {
    ShipStatusScreen& s = g_ShipStatus;
    // The countdown drops before the keys are read, so after the first key sets it to 10 the last
    // key still counts nine calls later, but not ten. Running out does not reset the step; that
    // waits for the first or the last key.
    if (s.greetingCountdown > 0) --s.greetingCountdown;
    if (ControlPressed(kGreetingKeys[0])) {
        if (s.greetingStep > 0) {
            s.greetingStep = 0;
        } else {
            s.greetingStep = 1;
            s.greetingCountdown = kGreetingKeyFrames;
        }
    } else if (s.greetingStep == 1 && ControlPressed(kGreetingKeys[1])) {
        // The second and third keys only count in their turn; pressed at another step they change
        // nothing. One call advances the sequence by one key at most.
        s.greetingStep = 2;
    } else if (s.greetingStep == 2 && ControlPressed(kGreetingKeys[2])) {
        s.greetingStep = 3;
    } else if (ControlPressed(kGreetingKeys[3])) {
        if (s.greetingStep == 3 && s.greetingCountdown > 0) {
            // DrawShipStatus adds one to the timer right after this, so the greeting's first drawn
            // frame has timer 1.
            s.timer = 0;
            s.page = kGreetingPage;
        }
        s.greetingStep = 0;
    }
}

void AddSheetQuad(OTagCell* entry, std::uint16_t sheet, std::int16_t x0, std::int16_t y0,
                  std::int16_t x1, std::int16_t y1) {
    PrimPolyFT4* q = SpriteQuad(sheet);
    if (q == nullptr) return;
    q->x0 = x0;
    q->y0 = y0;
    q->x1 = x1;
    q->y1 = y0;
    q->x2 = x0;
    q->y2 = y1;
    q->x3 = x1;
    q->y3 = y1;
    AddPrim(entry, q);
}

void DrawGreeting(OTagCell* entry) {
    ShipStatusScreen& s = g_ShipStatus;
    // The sheet is loaded on the page's first frame. The flag keeps it from being loaded again on
    // later frames, or when the keys restart the page while it is up.
    if (!s.greetingLoaded) {
        s.greetingSheet = LoadSpriteSheet(kGreetingSheet, 0);
        s.greetingLoaded = true;
    }
    // The sheet goes at 299, one frame before DrawShipStatus switches back to the status page at
    // 300.
    if (s.timer >= kGreetingEnd) {
        UnloadSpriteSheet(s.greetingSheet);
        s.greetingLoaded = false;
    } else {
        // The picture shrinks about (128, 64): half its side is 198 at timer 1 and loses 2 a frame
        // until it rests at 57 from timer 72 on.
        const auto half = static_cast<std::int16_t>(std::max(57, 200 - 2 * s.timer));
        AddSheetQuad(entry, s.greetingSheet, static_cast<std::int16_t>(128 - half),
                     static_cast<std::int16_t>(64 - half), static_cast<std::int16_t>(128 + half),
                     static_cast<std::int16_t>(64 + half));
    }
    if (s.timer < 101) return;
    // For the last frames the text takes a new random colour on each one.
    if (s.timer >= 281)
        SetTextColourValue(10, Bgr(GameRand() & 0xFF, GameRand() & 0xFF, GameRand() & 0xFF));
    else
        SetTextColourValue(10, Bgr(95, 255, 95));
    // One more character every three frames: the first at timer 101, the second at 104, and all 43
    // from 227.
    PrintCut(kGreetingText, (s.timer - 101) / 3 + 1, 70, 85, 10);
}

void DrawStatusPage() {
    ShipStatusScreen& s = g_ShipStatus;
    SetTextColourValue(10, Bgr(95, 255, 95));
    SetTextColourValue(11, Bgr(15, 255, 255));
    SetTextColourValue(12, Bgr(255, 51, 51));
    SetTextColourValue(9, Bgr(255, 51, 255));
    PrintText("RIDADE", kTextBox, 140, 4, kFont, 12);
    const GameClock& c = g_GameClock;
    char values[128] = {};
    // The five lines must match those of kStatusLabels in order, since CutStatusTexts walks both
    // texts line by line. Minutes and seconds are split into digits to keep the leading zero, as
    // in 7:05:09.
    std::snprintf(values, sizeof(values), "%s\n%d kms\n%dkm\n%d\n%d:%d%d:%d%d\n", "Xexor",
                  g_ShipState.orbitalVelocity, g_ShipState.altitude, g_ShipState.hullTemperature,
                  c.hours, c.minutes / 10, c.minutes % 10, c.seconds / 10, c.seconds % 10);
    // The count goes on while a warning hides the text, so the typing comes back further along, or
    // finished, when the warning ends.
    ++s.typed;
    if (s.warning != 0) return;
    // The values are rebuilt on each call and may grow by a digit. Once the typing is done,
    // typedAll keeps a longer value from bringing it back before the next restart.
    if (!s.typedAll) {
        const TypedTexts cut = CutStatusTexts(s.typed, values);
        if (cut.complete) {
            s.typedAll = true;
        } else {
            PrintCut(kStatusLabels, cut.labels, 95, 25, 10);
            PrintCut(values, cut.values, 193, 25, 11);
            // The small random change of pitch, 2700 to 2763, varies the sound from one typing
            // frame to the next.
            PlaySamplePitched(kTypingSample, kTypingVolume, kTypingPitch + (GameRand() & 63));
            return;
        }
    }
    PrintText(kStatusLabels, kTextBox, 95, 25, kFont, 10);
    PrintText(values, kTextBox, 193, 25, kFont, 11);
}

void DrawWarning(OTagCell* entry) {
    ShipStatusScreen& s = g_ShipStatus;
    const std::int32_t f = ++s.warningFrames;
    // Held at 5 for as long as the warning lasts, the timer needs another 295 frames to reach 300,
    // so the values stay readable for a while before they are typed again.
    s.timer = kWarningTimer;
    const WarningLook* w = nullptr;
    for (const WarningLook& look : kWarnings)
        if (look.number == s.warning) w = &look;
    // A number without an entry draws nothing, yet it still holds the timer and hides the status
    // text until its countdown ends.
    if (w == nullptr) return;
    // "WARNING!" has a colour index of its own: the damage text's colour 10 is another colour
    // in the same frame.
    SetTextColourValue(9, Bgr(255, 34, 119));
    SetTextColourValue(10, Bgr(95, 255, 95));
    // The word blinks in spans of 16 frames: shown up to frame 15, hidden from 16 to 31, shown
    // again from 32.
    if ((f & 16) == 0) PrintText("WARNING!\n", kTextBox, 138, 40, kFont, 9);
    if (f >= 9) {
        const auto whole = static_cast<std::int32_t>(std::strlen(w->text));
        // Frame 9 shows one character and each later frame one more, until the limit brings in
        // what is left. The thruster text has 11 of its 16 characters at frame 19 and all of them
        // at 20.
        PrintCut(w->text, f >= w->limit ? whole : f - 8, w->textX, w->textY, 10);
    }
    // The growth starts at frame 17 and is full at frame 32.
    if (f > 16 && s.growth < 16) ++s.growth;
    for (std::int32_t i = 0; i < w->points; ++i) {
        // Multiplying before dividing keeps the steps in between: for the thruster's first point
        // at growth 8, x is 116 + (8 - 116) * 8 / 16 = 62. At 16 the line ends exactly on the
        // point.
        const std::int32_t x = w->centreX + (w->xs[i] - w->centreX) * s.growth / 16;
        const std::int32_t y = w->centreY + (w->ys[i] - w->centreY) * s.growth / 16;
        if (s.growth > 0) DrawLine(entry, w->centreX, w->centreY, x, y, 0, 50, 150);
        // Markers wait for the full lines, then blink four frames on and four off, each point one
        // frame ahead of the one before it.
        if (s.growth == 16 && ((f + i) & 4) != 0) DrawMarker(entry, w->xs, w->ys, i, 255, 0, 100);
    }
}

} // namespace

// Turns a frame counter into how many characters of the labels and of the values to show. Each
// line spends its label frames first and then one frame per character of its value. With "Xexor"
// as the first value, counter 15 gives 12 label characters and 3 of the value; counter 18 is past
// that line's 17 frames and starts the second label.
TypedTexts CutStatusTexts(std::int32_t counter, const char* values) {
    TypedTexts cut;
    std::int32_t n = counter;
    std::int32_t labelStart = 0;
    std::int32_t valueStart = 0;
    const auto labelsLength = static_cast<std::int32_t>(std::strlen(kStatusLabels));
    const auto valuesLength = static_cast<std::int32_t>(std::strlen(values));
    for (std::int32_t line = 0; line < 5; ++line) {
        std::int32_t valueEnd = valueStart;
        while (valueEnd < valuesLength && values[valueEnd] != '\n')
            ++valueEnd;
        const std::int32_t total = kLabelFrames[line] + (valueEnd - valueStart);
        // The line's last frame still belongs to it; only a larger count moves on to the next.
        if (n <= total) {
            const std::int32_t a = kLabelFrames[line];
            cut.labels = std::min(labelsLength, labelStart + std::min(n, a));
            cut.values = std::min(valuesLength, valueStart + std::max(0, n - a));
            return cut;
        }
        n -= total;
        while (labelStart < labelsLength && kStatusLabels[labelStart] != '\n')
            ++labelStart;
        // The step over the newline costs no frame. Both starts are held at the text's length, so
        // values with fewer lines are not read past their end.
        labelStart = std::min(labelsLength, labelStart + 1);
        valueStart = std::min(valuesLength, valueEnd + 1);
    }
    cut.labels = labelsLength;
    cut.values = valuesLength;
    cut.complete = true;
    return cut;
}

// While one warning is up another is dropped, not queued. The first argument is ignored.
void ShowShipWarning(std::int32_t, std::int32_t warning) {
    ShipStatusScreen& s = g_ShipStatus;
    if (s.warning != 0) return;
    s.warning = warning;
    s.countdown = kWarningFrames;
    s.warningFrames = 0;
    s.growth = 0;
}

void LoadShipStatusSprites() {
    // Each load needs its own free: loading again without one would overwrite the sheet numbers
    // that the free hands back.
    g_statusSheets[0] = LoadSpriteSheet(kStatusSheet, 0);
    g_statusSheets[1] = LoadSpriteSheet(kStatusSecondSheet, 0);
    g_statusSheetsLoaded = true;
}

void FreeShipStatusSprites() {
    // The flag makes a second call, or one before any load, do nothing.
    if (!g_statusSheetsLoaded) return;
    g_statusSheetsLoaded = false;
    UnloadSpriteSheet(g_statusSheets[0]);
    UnloadSpriteSheet(g_statusSheets[1]);
}

void DrawShipStatus(OTagCell* entry) {
    ShipStatusScreen& s = g_ShipStatus;
    if (!g_statusSheetsLoaded || !IsSpriteSheetResident(g_statusSheets[0])) return;
    WatchGreetingKeys();
    if (++s.timer > kTimerEnd) s.timer = kTimerRestart;
    if (s.countdown > 0) --s.countdown;
    // The test follows the decrement, so a countdown of 120 draws on 119 calls and the next one
    // clears the warning before the page is drawn, which brings the text back on that same call.
    if (s.countdown == 0) s.warning = 0;
    // Both ways to 300 lead here: counting up from the greeting or a warning, and dropping back
    // after 599.
    if (s.timer == kTimerRestart) {
        s.page = kStatusPage;
        s.typed = 0;
        s.typedAll = false;
    }
    if (s.page == kGreetingPage) DrawGreeting(entry);
    if (s.page == kStatusPage) DrawStatusPage();
    if (s.warning != 0) DrawWarning(entry);
    // The picture goes in last, so that it lies under everything the page drew.
    if (s.page == kStatusPage) AddSheetQuad(entry, g_statusSheets[0], 0, 0, 127, 127);
}

void DrawLine(OTagCell* entry, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
              std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    auto* line = static_cast<PrimLineF2*>(AllocPrim(sizeof(PrimLineF2)));
    if (line == nullptr) return;
    InitLineF2(line);
    line->r = r;
    line->g = g;
    line->b = b;
    // These casts do not clamp, so callers must keep the ends within 16 bits.
    line->x0 = static_cast<std::int16_t>(x0);
    line->y0 = static_cast<std::int16_t>(y0);
    line->x1 = static_cast<std::int16_t>(x1);
    line->y1 = static_cast<std::int16_t>(y1);
    AddPrim(entry, line);
}

// Draws a small square with its top left corner on the point. `index` picks from both arrays and
// is not checked, so the caller keeps it within them.
void DrawMarker(OTagCell* entry, const std::int16_t* xs, const std::int16_t* ys, std::int32_t index,
                std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    auto* quad = static_cast<PrimPolyF4*>(AllocPrim(sizeof(PrimPolyF4)));
    if (quad == nullptr) return;
    InitPolyF4(quad);
    quad->head.r = r;
    quad->head.g = g;
    quad->head.b = b;
    const std::int16_t x = xs[index], y = ys[index];
    quad->x0 = x;
    quad->y0 = y;
    quad->x1 = static_cast<std::int16_t>(x + 2);
    quad->y1 = y;
    quad->x2 = x;
    quad->y2 = static_cast<std::int16_t>(y + 2);
    quad->x3 = static_cast<std::int16_t>(x + 2);
    quad->y3 = static_cast<std::int16_t>(y + 2);
    AddPrim(entry, quad);
}
