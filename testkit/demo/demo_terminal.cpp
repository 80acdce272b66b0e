// The demo station's database (VAZID.HYP, numbered file 113), the schematic's layout of the demo
// network (SCEMATIC.PSX, numbered file 103) and the sprite sheets of the terminal's screens.
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "core/resource_id.h"

#include "testkit/demo/canvas.h"
#include "testkit/demo/demo_data.h"
#include "testkit/demo/demo_set.h"
#include "testkit/hypertext.h"
#include "testkit/resource_data.h"
#include "testkit/schematic_layout.h"

namespace kalv::testkit::demo {

namespace {

constexpr std::uint32_t kDatabase = 0x3D0012; // numbered file 113, VAZID.HYP
constexpr std::uint16_t kFirstMachinePage = 200;
constexpr std::uint16_t kLogPage = 190;

std::array<std::uint16_t, 4> To(std::uint16_t page) {
    return {page, page, page, page};
}

// Appends a link's words to the text and the link to the page.
void AddLink(HypertextPage& p, const std::string& words, std::uint16_t target) {
    p.links.push_back({static_cast<std::uint32_t>(p.text.size() + 1), To(target)});
    p.text += LinkText(words);
}

// The place pages of the Locations, as the terminal's table gives them.
struct PlaceRange {
    int first, last, page;
    bool same;
};
constexpr PlaceRange kPlaceRanges[] = {
    {1, 17, 17, false},     {18, 18, 20, false},    {19, 26, 34, false},    {27, 30, 41, true},
    {31, 42, 42, false},    {43, 43, 20, false},    {44, 110, 54, false},   {111, 111, 20, false},
    {112, 128, 121, false}, {129, 129, 20, false},  {130, 139, 138, false}, {140, 178, 150, false},
    {179, 179, 148, false}, {180, 180, 149, false}, {181, 181, 189, false}};

HypertextDescription Database() {
    HypertextDescription d;
    HypertextPage& index = d.pages[0];
    index.text = "STATION DATABASE\n\nWelcome to the station's records. Choose a subject:\n\n";
    AddLink(index, "Station schematic", 1);
    index.text += "\n";
    AddLink(index, "Power priorities", 2);
    index.text += "\n";
    AddLink(index, "The Energy Grid", kFirstMachinePage + 1);
    index.text += "\n";
    AddLink(index, "Engineering water pump", kFirstMachinePage + 84);
    index.text += "\n";
    AddLink(index, "Station log", kLogPage);
    index.text += "\n";
    AddLink(index, "Visitors Quarters", 17);
    index.text += "\n";
    AddLink(index, "Life Support Center", 18);
    index.text += "\n";
    // The schematic's page: no text; link m - 1 opens machine m's page (nodes: 108 + entry).
    d.pages[1] = {};
    for (std::uint16_t m = 1; m <= 118; ++m)
        d.pages[1].links.push_back({0, To(static_cast<std::uint16_t>(kFirstMachinePage + m))});
    d.pages[1].text = " ";
    d.pages[2] = {};
    for (std::uint16_t m = 1; m <= 118; ++m) {
        HypertextPage& p = d.pages[kFirstMachinePage + m];
        p.machine = m;
        if (m >= 109)
            p.text = "POWER NODE " + std::to_string(m - 108) +
                     "\n\nShares the Energy Grid's power among its machines.\n\n";
        else
            p.text = "MACHINE " + std::to_string(m) + "\n\nStatus beside.\n\n";
        AddLink(p, "Index", 0);
    }
    d.pages[kFirstMachinePage + 1].text.clear();
    d.pages[kFirstMachinePage + 1].links.clear();
    d.pages[kFirstMachinePage + 1].text =
        "ENERGY GRID\n\nThe station's power. The priority list shares it among the consumers.\n\n";
    AddLink(d.pages[kFirstMachinePage + 1], "Power priorities", 2);
    d.pages[kFirstMachinePage + 1].text += "  ";
    AddLink(d.pages[kFirstMachinePage + 1], "Index", 0);
    HypertextPage& log = d.pages[kLogPage];
    log.text = "STATION LOG\n\nThe crew's records name the chief and the doctor, the repair kit "
               "and the Life Support Node Room.\n\n";
    log.filmRow = 1;
    log.knowledge = {2, 3, 0x4000 | 30, 0x8000 | 3};
    AddLink(log, "Index", 0);
    for (const PlaceRange& r : kPlaceRanges)
        for (int l = r.first; l <= r.last; ++l) {
            const int page = r.same ? r.page : r.page + l - r.first;
            HypertextPage& p = d.pages[page];
            if (!p.text.empty()) continue;
            p.text = "PLACE " + std::to_string(l) + "\n\nA place aboard the station.\n\n";
            AddLink(p, "Index", 0);
        }
    return d;
}

// The demo network laid out as a systems diagram: 16 machines a row, the Energy Grid in the
// middle, the node pictures in a row below, pipes from suppliers to consumers.
SchematicLayout Layout() {
    SchematicLayout l;
    const auto at = [](int m) {
        return std::pair<std::int16_t, std::int16_t>(
            static_cast<std::int16_t>(-28000 + (m % 16) * 3600),
            static_cast<std::int16_t>(-20000 + (m / 16) * 4200));
    };
    for (int m = 2; m <= 117; ++m) {
        const auto [x, y] = at(m);
        l.boxes.push_back({x, y, m});
    }
    l.boxes.push_back({-600, 12500, 1});
    const int pipes[][2] = {{22, 15}, {22, 77}, {22, 24}, {22, 25}, {89, 23},
                            {81, 89}, {81, 84}, {81, 85}, {81, 88}};
    for (const auto& p : pipes) {
        const auto [x0, y0] = at(p[0]);
        const auto [x1, y1] = at(p[1]);
        SchematicPipe pipe;
        pipe.xs = {static_cast<std::int16_t>(x0 + 430), static_cast<std::int16_t>(x0 + 430),
                   static_cast<std::int16_t>(x1 + 430)};
        pipe.ys = {static_cast<std::int16_t>(y0 + 600), static_cast<std::int16_t>(y1 - 300),
                   static_cast<std::int16_t>(y1)};
        pipe.source = p[0];
        l.pipes.push_back(pipe);
    }
    for (int m : {11, 12, 13, 14, 84, 85, 89}) {
        const auto [x, y] = at(m);
        l.markers.push_back(
            {static_cast<std::int16_t>(x + 430), static_cast<std::int16_t>(y - 900), m});
    }
    for (int e = 1; e <= 10; ++e)
        l.nodes.push_back({static_cast<std::int16_t>(-24000 + e * 4000), 17500, e});
    for (int k = 0; k < 20; ++k)
        l.labels[static_cast<std::size_t>(k)] = {
            static_cast<std::int16_t>(k < 10 ? -24000 + (k + 1) * 4000 + 730
                                             : -26000 + (k - 10) * 5200),
            static_cast<std::int16_t>(k < 10 ? 16000 : -21500), static_cast<std::int16_t>(k + 1)};
    return l;
}

CtrEntry Sheet(const std::string& name, const Canvas& c) {
    return {name, ResourceType::kTexture, c.Texels(),
            TextureHeader(static_cast<std::uint16_t>(c.Width()),
                          static_cast<std::uint16_t>(c.Height()), 0, 0)};
}

// A machine drawn in grey lines that the machine colour tints.
Canvas MachinePicture(int kind) {
    Canvas c(64, 64);
    const std::uint32_t edge = RgbValue(230, 230, 230), body = RgbValue(120, 120, 130);
    c.Rect(8, 14, 48, 40, body);
    c.Frame(8, 14, 48, 40, edge);
    for (int i = 0; i < 3 + kind % 3; ++i)
        c.Rect(14 + 12 * i, 22, 6, 24, edge);
    c.Line(32, 2, 32, 14, edge);
    return c;
}

// A quarter of the Energy Grid's round picture.
Canvas GridQuarter(int q) {
    Canvas c(64, 64);
    const int cx = q % 2 == 0 ? 63 : 0, cy = q < 2 ? 63 : 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int d = static_cast<int>(std::hypot(x - cx, y - cy));
            if (d < 60) c.Set(x, y, (d / 6) % 2 ? RgbValue(200, 200, 220) : RgbValue(90, 90, 140));
        }
    return c;
}

// A node picture: a cross of spokes in a ring, different for each node.
Canvas NodePicture(int n) {
    Canvas c(32, 32);
    const std::uint32_t v = RgbValue(220, 220, 220);
    for (int a = 0; a < 360; a += 4) {
        const double r = a * 3.14159265 / 180.0;
        c.Set(16 + static_cast<int>(13 * std::cos(r)), 16 + static_cast<int>(13 * std::sin(r)), v);
    }
    for (int s = 0; s < 2 + n % 4; ++s) {
        const double r = s * 3.14159265 / (2 + n % 4);
        c.Line(16 - static_cast<int>(12 * std::cos(r)), 16 - static_cast<int>(12 * std::sin(r)),
               16 + static_cast<int>(12 * std::cos(r)), 16 + static_cast<int>(12 * std::sin(r)), v);
    }
    return c;
}

Canvas PipeTexture() {
    Canvas c(256, 4);
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 4; ++y)
            c.Set(x, y, (x / 8) % 2 ? RgbValue(60, 160, 255) : RgbValue(20, 60, 120));
    return c;
}

Canvas MarkerPicture() {
    Canvas c(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 16 - y / 2; x <= 16 + y / 2; ++x)
            c.Set(x, y, RgbValue(240, 240, 240));
    return c;
}

} // namespace

Bytes DemoSchematicLayout() {
    return WriteSchematicLayout(Layout());
}

void AddTerminal(DemoSet& set) {
    set.Put(kDatabase,
            {"VAZIDHYP", ResourceType::kBinary, WriteHypertextFile(Database()).bytes, {}});
    for (int q = 0; q < 4; ++q)
        set.Put(demo_id::SpriteSheet(217 + q), Sheet("GRID" + std::to_string(q), GridQuarter(q)));
    set.Put(demo_id::SpriteSheet(166), Sheet("BIGMACH", MachinePicture(1)));
    set.Put(demo_id::SpriteSheet(233), Sheet("MACH42", MachinePicture(2)));
    set.Put(demo_id::SpriteSheet(234), Sheet("MACHINE2", MachinePicture(4)));
    set.Put(demo_id::SpriteSheet(238), Sheet("MACHINE", MachinePicture(0)));
    set.Put(demo_id::SpriteSheet(278), Sheet("PIPE", PipeTexture()));
    set.Put(demo_id::SpriteSheet(279), Sheet("OUTPUT", MarkerPicture()));
    const int nodes[] = {187, 223, 224, 225, 226, 227, 228, 229, 230, 231};
    for (int n = 0; n < 10; ++n)
        set.Put(demo_id::SpriteSheet(nodes[n]),
                Sheet("NODE" + std::to_string(n + 1), NodePicture(n)));
}

} // namespace kalv::testkit::demo
