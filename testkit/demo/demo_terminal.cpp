// The demo station's database (VAZID.HYP, numbered file 113), the schematic's layout of the demo
// network (SCEMATIC.PSX, numbered file 103), the sprite sheets of the terminal's screens, and the
// station maps: MAPDATA.FUK (numbered file 143) and the map models (numbered files 132..142).
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "core/resource_id.h"

#include "testkit/demo/canvas.h"
#include "testkit/demo/demo_data.h"
#include "testkit/demo/demo_set.h"
#include "testkit/demo/demo_station_layout.h"
#include "testkit/hypertext.h"
#include "testkit/model_writer.h"
#include "testkit/resource_data.h"
#include "testkit/schematic_layout.h"
#include "testkit/station_maps.h"

namespace kalv::testkit::demo {

namespace {

constexpr std::uint32_t kDatabase = 0x3D0012; // numbered file 113, VAZID.HYP
constexpr std::uint16_t kFirstMachinePage = 200;
// Geodome 2's comms relay (machine 95, kind 94), down when a new game starts: its page teaches
// the reader its name, so that a crew member can be ordered to fix it.
constexpr std::uint16_t kRelayMachine = 95;
constexpr std::uint16_t kRelayKind = 94;
constexpr std::uint16_t kLogPage = 190;
// The page that shows the Dock's station map (map 10).
constexpr std::uint16_t kDockMapPage = 191;
constexpr std::int32_t kDockMap = 10;
constexpr std::uint32_t kMapData = 0x3C0008; // numbered file 143, MAPDATA.FUK
// The map models' ids, maps 0..10 (numbered files 132..142).
constexpr std::uint32_t kMapModels[11] = {0x3C0002, 0x3C0003, 0x3C0004, 0x3C000B,
                                          0x3C000C, 0x3C000D, 0x3C0005, 0x3C0006,
                                          0x3C0007, 0x3C000A, 0x3C0001};
// The Dock's map model: a slab per room, 1 map unit to 50 world units, around the deck's middle.
constexpr int kMapScale = 50;
constexpr int kDockMiddleX = 1000, kDockMiddleY = 4500;
// The angle about X that tips the map's deck towards the viewer (4096 a turn).
constexpr std::int32_t kMapTilt = 300;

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
    // The map third, within the first lines the terminal's screen shows.
    AddLink(index, "Map of the Dock", kDockMapPage);
    index.text += "\n";
    AddLink(index, "Geodome comms relay", kFirstMachinePage + kRelayMachine);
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
    HypertextPage& relay = d.pages[kFirstMachinePage + kRelayMachine];
    relay.text = "GEODOME COMMS RELAY\n\nCarries Geodome 2's calls. Status beside.\n\n";
    relay.links.clear();
    AddLink(relay, "Index", 0);
    relay.knowledge = {static_cast<std::uint16_t>(0x4000 | kRelayKind)};
    HypertextPage& log = d.pages[kLogPage];
    log.text = "STATION LOG\n\nThe crew's records name the chief and the doctor, the repair kit "
               "and the Life Support Node Room.\n\n";
    log.filmRow = 1;
    log.knowledge = {2, 3, 0x4000 | 30, 0x8000 | 3};
    AddLink(log, "Index", 0);
    HypertextPage& dock = d.pages[kDockMapPage];
    dock.text = "THE DOCK\n\nThe deck's rooms. Step Left and Step Right choose a marked place, OK "
                "reads its page, Inventory folds the map back to the index and Cancel leaves the "
                "terminal.\n";
    dock.stationMap = kDockMap;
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

// The Dock's places: a point on each room that has a Location, each seen with the deck tipped
// towards the player; the other maps one point each.
StationMapsDescription DockMaps() {
    StationMapsDescription d;
    std::vector<StationMapPoint>& points = d.maps[kDockMap].points;
    for (const demo_layout::DemoRoom& r : demo_layout::kDockRooms) {
        if (r.location == 255) continue;
        const int x = ((r.x0 + r.x1) / 2 - kDockMiddleX) / kMapScale;
        const int z = ((r.y0 + r.y1) / 2 - kDockMiddleY) / kMapScale;
        points.push_back({x, z, r.location, 0, kMapTilt, 0});
    }
    for (int m = 0; m < kDockMap; ++m)
        d.maps[static_cast<std::size_t>(m)].points = {{0, 0, 0, 0, kMapTilt, 0}};
    return d;
}

ModelDescription DockMapModel() {
    std::vector<Block> blocks;
    for (const demo_layout::DemoRoom& r : demo_layout::kDockRooms) {
        const bool place = r.location != 255;
        blocks.push_back({static_cast<std::int16_t>(((r.x0 + r.x1) / 2 - kDockMiddleX) / kMapScale),
                          0,
                          static_cast<std::int16_t>(((r.y0 + r.y1) / 2 - kDockMiddleY) / kMapScale),
                          static_cast<std::int16_t>((r.x1 - r.x0) / 2 / kMapScale - 1),
                          static_cast<std::int16_t>(place ? 8 : 4),
                          static_cast<std::int16_t>((r.y1 - r.y0) / 2 / kMapScale - 1),
                          place ? Rgb{70, 150, 220} : Rgb{60, 90, 110}, 0});
    }
    // The lift hub in the middle.
    blocks.push_back({static_cast<std::int16_t>(-kDockMiddleX / kMapScale), 0,
                      static_cast<std::int16_t>(-kDockMiddleY / kMapScale), 19, 14, 19,
                      Rgb{200, 170, 80}, 0});
    return {{Blocks(blocks)}};
}

// A stand-in for a deck the demo does not have: one slab.
ModelDescription PlaceholderMapModel(int map) {
    const auto shade = static_cast<std::uint8_t>(80 + 10 * map);
    return {{Blocks({{0, 0, 0, 120, 6, 120, Rgb{shade, shade, 120}, 0}})}};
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
    set.Put(kMapData, {"MAPDATA", ResourceType::kBinary, WriteStationMaps(DockMaps()), {}});
    for (int m = 0; m < 11; ++m) {
        ModelFileWriter file;
        file.Add(m == kDockMap ? DockMapModel() : PlaceholderMapModel(m));
        set.Put(kMapModels[m],
                {"MAP" + std::to_string(m), ResourceType::kBinary, file.Build(), {}});
    }
    const int nodes[] = {187, 223, 224, 225, 226, 227, 228, 229, 230, 231};
    for (int n = 0; n < 10; ++n)
        set.Put(demo_id::SpriteSheet(nodes[n]),
                Sheet("NODE" + std::to_string(n + 1), NodePicture(n)));
}

} // namespace kalv::testkit::demo
