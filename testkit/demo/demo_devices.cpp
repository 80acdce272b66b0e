// The hand-held devices' pictures (the clock, the scanners, the trackers, the repair kit, paper
// and the demo's one picture) and MOCKUP.PCK, the documents that printouts and notes show.
#include <cstdlib>
#include <string>
#include <vector>

#include "core/resource_id.h"
#include "testkit/demo/canvas.h"
#include "testkit/demo/demo_data.h"
#include "testkit/demo/demo_set.h"
#include "testkit/documents.h"
#include "testkit/resource_data.h"

namespace kalv::testkit::demo {

namespace {

constexpr std::uint32_t kDocumentsFile = 0x3D000B; // numbered file 109, MOCKUP.PCK

const std::uint32_t kCase = RgbValue(70, 76, 92);
const std::uint32_t kEdge = RgbValue(170, 178, 196);
const std::uint32_t kGlass = RgbValue(12, 28, 22);
const std::uint32_t kLabel = RgbValue(220, 220, 200);

CtrEntry Sheet(const std::string& name, const Canvas& c) {
    return {name, ResourceType::kTexture, c.Texels(),
            TextureHeader(static_cast<std::uint16_t>(c.Width()),
                          static_cast<std::uint16_t>(c.Height()), 0, 0)};
}

// A hand-held case: a rounded-looking frame, a name plate and a dark glass where the readings
// show.
Canvas Device(int w, int h, const std::string& name, int gx, int gy, int gw, int gh) {
    Canvas c(w, h, kCase);
    c.Frame(0, 0, w, h, kEdge);
    c.Frame(1, 1, w - 2, h - 2, RgbValue(40, 44, 56));
    c.Rect(gx, gy, gw, gh, kGlass);
    c.Frame(gx - 1, gy - 1, gw + 2, gh + 2, RgbValue(120, 130, 150));
    c.Text(6, 4, name, 1, kLabel);
    return c;
}

Canvas Clock() {
    Canvas c = Device(100, 50, "CHRONO", 26, 20, 54, 22);
    c.Disc(88, 8, 3, [](int, int) { return RgbValue(90, 220, 120); });
    return c;
}

Canvas RadiationDetector() {
    Canvas c = Device(100, 100, "RAD DET", 10, 20, 80, 70);
    for (int i = 0; i < 5; ++i)
        c.Line(16, 30 + 12 * i, 40, 30 + 12 * i, RgbValue(60, 120, 90));
    c.Frame(59, 31, 20, 20, kEdge);
    return c;
}

// The detector's lamp, white so that the device tints it red or green.
Canvas Lamp() {
    Canvas c(16, 16);
    c.Disc(8, 8, 7, [](int x, int y) {
        const int d2 = x * x + y * y;
        return RgbValue(255 - 3 * d2, 255 - 3 * d2, 255 - 3 * d2);
    });
    return c;
}

Canvas MedicalScanner() {
    Canvas c = Device(240, 176, "MEDICAL SCANNER", 8, 16, 224, 152);
    c.Frame(128, 30, 44, 24, RgbValue(120, 130, 150));
    return c;
}

// The scanner's trace: a beat line along a strip that the device slides.
Canvas TraceStrip() {
    Canvas c(64, 20, kGlass);
    static const int kBeat[] = {10, 10, 10, 9, 4, 17, 2, 12, 10, 10, 10, 11, 10};
    for (int x = 0; x + 1 < 64; ++x) {
        const int a = kBeat[x % 13], b = kBeat[(x + 1) % 13];
        c.Line(x, a, x + 1, b, RgbValue(80, 255, 120));
    }
    return c;
}

Canvas TachyonTracer() {
    Canvas c = Device(256, 160, "TACHYON TRACER", 48, 48, 160, 84);
    c.Disc(28, 100, 14, [](int x, int y) {
        return (std::abs(x) + std::abs(y)) % 6 < 2 ? RgbValue(60, 180, 240) : kCase;
    });
    return c;
}

// The tracker's glass is clear (texel 0 is not drawn): its arrows are drawn before the case, so
// they show through it.
Canvas TemporalTracker() {
    Canvas c = Device(128, 108, "TRACKER", 6, 12, 116, 92);
    c.Rect(6, 12, 116, 92, 0);
    c.Frame(18, 68, 96, 22, RgbValue(120, 130, 150));
    return c;
}

Canvas SmallMark() {
    Canvas c(16, 16, kGlass);
    c.Disc(8, 8, 5, [](int, int) { return RgbValue(250, 200, 60); });
    return c;
}

Canvas RepairKit() {
    Canvas c = Device(256, 200, "REPAIR KIT SCANNER", 10, 44, 236, 104);
    for (int i = 0; i < 4; ++i)
        c.Rect(20 + 56 * i, 160, 40, 24, RgbValue(200, 120, 40));
    return c;
}

// Paper: a pale sheet with a few ruled lines, and a header band.
Canvas Paper(int w, int h, std::uint32_t tint, bool ruled) {
    Canvas c(w, h, tint);
    c.Frame(0, 0, w, h, Scaled(tint, 3, 4));
    if (ruled)
        for (int y = 14; y < h - 6; y += 12)
            c.Line(6, y, w - 7, y, Scaled(tint, 7, 8));
    return c;
}

Canvas Readings() {
    return Device(64, 64, "READ", 6, 16, 52, 42);
}

// The picture on the wall of the demo: a planet over a star field, 256 wide.
Canvas Picture() {
    Canvas c(256, 160, RgbValue(4, 6, 20));
    for (int i = 0; i < 90; ++i)
        c.Set((i * 97) % 256, (i * 53) % 160, RgbValue(200, 200, 220));
    c.Disc(150, 96, 50, [](int x, int y) {
        const int shade = std::max(0, 200 - (x + 50) * 2 - y);
        return RgbValue(40 + shade / 3, 90 + shade / 2, 150 + shade / 4);
    });
    c.Frame(0, 0, 256, 160, RgbValue(150, 120, 60));
    c.Text(8, 146, "RIDADE FROM THE DOCK", 1, kLabel);
    return c;
}

// The documents, by sector: printouts, notes and letters of the station's people.
std::vector<std::string> Documents() {
    return {
        "\x1E\x06"
        "DUTY ROSTER"
        "\x01\n\nFirst watch: Engineering, Dock Control.\nSecond watch: Launch Control.\n"
        "Third watch: the Sickbay and the Stores.\n\nSwap watches only with the chief's word.",
        "MAINTENANCE NOTE\n\nThe Workshop's coolant pump rattles again. Check its seals before "
        "the next shift and log the parts taken from the Stores.",
        "Dear Sela,\n\nThe station is quiet tonight. The sun fills half the window and the hull "
        "ticks as it warms. I will write again when the supply ship docks.\n\nYours, Tam",
        "MESS MENU\n\nWunday: bean stew\nTooday: noodles\nTeeday: bean stew\nForday: surprise",
        "Gone to the Sickbay with a sprained wrist. Back by second watch.\n- R.",
        "Remember: the airlock stays sealed until Dock Control says otherwise.",
        "INVENTORY\n\nFirst Aid kits: 2\nRepair kits: 3\nRation packs: 40\nSpare seals: 12",
        "SAFETY NOTICE\n\nIn a power dip stay where you are until the lights come back.",
        "LAUNCH CHECKLIST\n\n1. Seal the bay.\n2. Clear the crew.\n3. Vent the airlock.\n"
        "4. Release the clamps.",
        "MEMO\n\nThe telemetry readings drift by night. Log every reading until we know why.",
        "Whoever keeps taking the last ration pack from Quarters D: we know.",
        "PASSENGER LIST\n\nNone this week. The supply ship is late again.",
    };
}

} // namespace

void AddDevices(DemoSet& set) {
    set.Put(demo_id::SpriteSheet(176), Sheet("MEDSCAN", MedicalScanner()));
    set.Put(demo_id::SpriteSheet(177), Sheet("TACHYON", TachyonTracer()));
    set.Put(demo_id::SpriteSheet(178), Sheet("TRACKER", TemporalTracker()));
    set.Put(demo_id::SpriteSheet(180), Sheet("RADDET", RadiationDetector()));
    set.Put(demo_id::SpriteSheet(182), Sheet("CLOCK", Clock()));
    set.Put(demo_id::SpriteSheet(184), Sheet("TRACKMARK", SmallMark()));
    set.Put(demo_id::SpriteSheet(185), Sheet("RADLAMP", Lamp()));
    set.Put(demo_id::SpriteSheet(186), Sheet("REPAIR", RepairKit()));
    set.Put(demo_id::SpriteSheet(189),
            Sheet("PRINTOUT", Paper(240, 156, RgbValue(236, 236, 226), false)));
    set.Put(demo_id::SpriteSheet(190),
            Sheet("NOTE", Paper(192, 192, RgbValue(246, 232, 150), true)));
    set.Put(demo_id::SpriteSheet(191), Sheet("READINGS", Readings()));
    set.Put(demo_id::SpriteSheet(193), Sheet("TRACE", TraceStrip()));
    set.Put(demo_id::SpriteSheet(200), Sheet("PICTURE", Picture()));
    set.Put(demo_id::SpriteSheet(237),
            Sheet("DOCUMENT", Paper(184, 196, RgbValue(228, 222, 206), true)));
    set.Put(kDocumentsFile, {"MOCKUP.PCK", ResourceType::kBinary, WriteDocuments(Documents()), {}});
}

} // namespace kalv::testkit::demo
