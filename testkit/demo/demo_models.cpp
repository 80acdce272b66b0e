// The front end's models: the 59 menu images (numbered file 169) and the 16 save-panel
// buttons (numbered file 173), each a single part made of lit boxes, and their label
// textures. Buttons are plates about 300 x 110 units with their label on the two large faces.
// The boxes, the labels and the station serve the installer's images too (demo_autorun.cpp).
// The screens write a slider's or a toggle's label just below the item's origin, so those
// models stand above it, with a rail below the label that keeps their extent (and so their
// hot area) centred on the origin.
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/resource_id.h"
#include "testkit/demo/canvas.h"
#include "testkit/demo/demo_set.h"
#include "testkit/demo/menu_layout.h"
#include "testkit/model_writer.h"
#include "testkit/resource_data.h"

namespace kalv::testkit::demo {

namespace {

namespace ml = kalv::menu_layout;

// Brightness of each face, in the face order +x, -x, +y, -y, +z, -z: lit from above (-y)
// and from the front (-z), where the camera looks from.
constexpr int kFaceLight[6] = {80, 80, 55, 100, 70, 100};
// Corners of each face (vertex bit 0: +x, bit 1: +y, bit 2: +z), as the box model has them.
constexpr std::int16_t kFaceCorners[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3},
                                             {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
// The save panel's buttons show about 58 x 22 pixels on the 320 x 240 screen, from the front
// end and in the game alike: their labels are a little smaller, so that each texel shows.
constexpr LabelSize kPanelLabel = {56, 20};

std::array<std::int16_t, 2> LabelUv(int face, int corner, LabelSize size) {
    const std::int16_t x = static_cast<std::int16_t>(kFaceCorners[face][corner] & 1);
    const std::int16_t y = static_cast<std::int16_t>((kFaceCorners[face][corner] >> 1) & 1);
    // The front face (+z, towards the camera) reads left to right; the back face is its
    // mirror, so it reads from behind. The texture's first row is its top, at the plate's
    // upper (+y) edge.
    const std::int16_t u = face == 5 ? static_cast<std::int16_t>(1 - x) : x;
    return {static_cast<std::int16_t>(u * (size.width - 1)),
            static_cast<std::int16_t>((1 - y) * (size.height - 1))};
}

} // namespace

ModelPart Blocks(const std::vector<Block>& blocks) {
    ModelPart part;
    const auto k = static_cast<std::uint16_t>(blocks.size());
    part.normals = {{kFixedOne, 0, 0, 0},  {-kFixedOne, 0, 0, 0}, {0, kFixedOne, 0, 0},
                    {0, -kFixedOne, 0, 0}, {0, 0, kFixedOne, 0},  {0, 0, -kFixedOne, 0}};
    part.planeGroups = {{{0, 1, 2}, {}}, {{3, 4, 5}, {}}};
    ModelBspNode root;
    for (std::uint16_t j = 0; j < k; ++j) {
        const Block& b = blocks[j];
        for (int i = 0; i < 8; ++i)
            part.vertices.push_back({static_cast<std::int16_t>(b.cx + (i & 1 ? b.hx : -b.hx)),
                                     static_cast<std::int16_t>(b.cy + (i & 2 ? b.hy : -b.hy)),
                                     static_cast<std::int16_t>(b.cz + (i & 4 ? b.hz : -b.hz)), 0});
        const std::int16_t distance[6] = {
            static_cast<std::int16_t>(b.cx + b.hx), static_cast<std::int16_t>(b.hx - b.cx),
            static_cast<std::int16_t>(b.cy + b.hy), static_cast<std::int16_t>(b.hy - b.cy),
            static_cast<std::int16_t>(b.cz + b.hz), static_cast<std::int16_t>(b.hz - b.cz)};
        for (int f = 0; f < 6; ++f)
            part.planeGroups[static_cast<std::size_t>(f / 3)]
                .distances[static_cast<std::size_t>(f % 3)]
                .push_back(distance[f]);
        ModelBspGroup group{j, {}};
        for (int f = 0; f < 6; ++f) {
            ModelPolygon p;
            const bool labelled = b.label != 0 && f >= 4;
            for (int c = 0; c < 4; ++c) {
                ModelPolygonVertex& v = p.corners[static_cast<std::size_t>(c)];
                if (labelled) {
                    // Textured faces are lit neutrally, as the label shows its own colours.
                    v.red = v.green = v.blue = 128;
                    const auto uv = LabelUv(f, c, b.labelSize);
                    v.u = uv[0];
                    v.v = uv[1];
                } else {
                    v.red = static_cast<std::uint8_t>(b.colour.red * kFaceLight[f] / 100);
                    v.green = static_cast<std::uint8_t>(b.colour.green * kFaceLight[f] / 100);
                    v.blue = static_cast<std::uint8_t>(b.colour.blue * kFaceLight[f] / 100);
                }
                p.indices[static_cast<std::size_t>(c)] =
                    static_cast<std::int16_t>(8 * j + kFaceCorners[f][c]);
            }
            p.texture = labelled ? b.label : 0;
            p.mode = labelled ? 8 : 0;
            part.polygons.push_back(p);
            group.entries.push_back(
                {static_cast<std::uint16_t>(f * k + j), static_cast<std::uint16_t>(6 * j + f)});
        }
        root.first.push_back(group);
        part.boxes.push_back(
            {static_cast<std::int16_t>(b.cx - b.hx), static_cast<std::int16_t>(b.cy - b.hy),
             static_cast<std::int16_t>(b.cz - b.hz), static_cast<std::int16_t>(b.cx + b.hx),
             static_cast<std::int16_t>(b.cy + b.hy), static_cast<std::int16_t>(b.cz + b.hz)});
        part.ranges.perBox.push_back(RangeWord(static_cast<std::uint16_t>(8 * j), 8));
        if (b.label != 0) part.textures.push_back(b.label);
    }
    part.bsp = {root};
    return part;
}

CtrEntry Label(const std::string& name, const std::string& text, std::uint32_t plate,
               bool highlight, LabelSize size) {
    const int w = size.width, h = size.height;
    Canvas c(w, h, highlight ? plate : Scaled(plate, 2, 3));
    if (highlight) {
        c.Frame(2, 2, w - 4, h - 4, RgbValue(255, 230, 150));
        c.Frame(3, 3, w - 6, h - 6, RgbValue(255, 230, 150));
    }
    // Letters are 7 texels high; double size needs room across and down inside the frame.
    const int scale = DemoTextWidth(text, 2) <= w - 12 && 7 * 2 <= h - 12 ? 2 : 1;
    c.CentredText(w / 2, h / 2 - 7 * scale / 2, text, scale,
                  highlight ? RgbValue(255, 255, 255) : RgbValue(225, 230, 240),
                  RgbValue(10, 14, 30));
    return {name, ResourceType::kTexture, c.Texels(), TextureHeader(size.width, size.height, 0, 0)};
}

std::vector<Block> StationBlocks(std::int16_t z) {
    std::vector<Block> b;
    b.push_back({0, 0, z, 220, 220, 220, {150, 150, 165}, 0});
    b.push_back({0, 0, z, 900, 24, 24, {95, 105, 125}, 0});
    b.push_back({0, 0, z, 24, 900, 24, {95, 105, 125}, 0});
    constexpr std::int16_t kRing[8][2] = {{900, 0},  {636, 636},   {0, 900},  {-636, 636},
                                          {-900, 0}, {-636, -636}, {0, -900}, {636, -636}};
    for (int i = 0; i < 8; ++i)
        b.push_back({kRing[i][0], kRing[i][1], z, 170, 170, 110,
                     i % 2 == 0 ? Rgb{70, 110, 170} : Rgb{185, 125, 60}, 0});
    b.push_back({-1750, 0, z, 520, 8, 260, {35, 55, 125}, 0});
    b.push_back({1750, 0, z, 520, 8, 260, {35, 55, 125}, 0});
    b.push_back({0, -300, z, 40, 80, 40, {200, 200, 210}, 0});
    return b;
}

namespace {

// ---- menu images --------------------------------------------------------------------------

enum class Look { kButton, kToggle, kBar, kMarker, kSpinner, kPlain, kBackdrop };

struct MenuImage {
    Look look = Look::kPlain;
    const char* text = nullptr;
    bool highlight = false;
};

std::array<MenuImage, ml::kMenuImageCount> MenuImages() {
    std::array<MenuImage, ml::kMenuImageCount> images{};
    images[0].look = Look::kBackdrop;
    const struct {
        int image, highlight;
        const char* text;
    } buttons[] = {
        {8, 7, "START GAME"}, {6, 5, "LOAD GAME"},    {2, 1, "SOUND"},
        {4, 3, "CONTROLS"},   {10, 9, "OPTIONS"},     {45, 44, "DISPLAY"},
        {27, 26, "QUIT"},     {37, 36, "ZOOM X1"},    {39, 38, "ZOOM X2"},
        {43, 42, "NO ZOOM"},  {47, 46, "FILMS ON"},   {49, 48, "FILMS OFF"},
        {35, 34, "WINDOW"},   {29, 28, "MODE X"},     {31, 30, "DIRECTDRAW"},
        {33, 32, "DIRECT3D"}, {18, 20, "BUBBLES ON"}, {19, 21, "BUBBLES OFF"},
        {56, 55, "YES"},      {58, 57, "NO"},
    };
    for (const auto& b : buttons) {
        // The speech-bubble toggle's four images carry the screen's label below them.
        const Look look = b.image == 18 || b.image == 19 ? Look::kToggle : Look::kButton;
        images[static_cast<std::size_t>(b.image)] = {look, b.text, false};
        images[static_cast<std::size_t>(b.highlight)] = {look, b.text, true};
    }
    images[15] = {Look::kBar, nullptr, false};
    images[16] = {Look::kBar, nullptr, true};
    images[12] = {Look::kBar, nullptr, false};
    images[13] = {Look::kBar, nullptr, true};
    images[11] = {Look::kMarker, nullptr, false};
    images[17] = {Look::kMarker, nullptr, true};
    images[40] = {Look::kSpinner, "KEY LAYOUT", false};
    return images;
}

constexpr Rgb kPlateBlue{60, 90, 140};
constexpr Rgb kPlateBright{120, 170, 230};

// The backdrop: a slender station of the demo's own design, a mast with modules, a dish and a
// pair of wings, standing on its origin and turning about its own vertical axis. Every screen
// moves the backdrop's origin to its own place; from the main menu the station rises between
// the plates, from every other screen it stands above and beside the view, clear of the items
// and of the texts, which the scene would otherwise cover. A wider station would turn into the
// view of the option screens, whose backdrop stands near the camera.
std::vector<Block> Backdrop() {
    // The model's boxes are drawn in this order and the first drawn keeps its pixels, so each
    // box comes before those it encloses: the mast, which runs through the others, is last.
    return {
        {0, 280, 0, 62, 50, 62, {70, 110, 170}, 0},   // the lower module
        {0, 470, 0, 80, 12, 80, {120, 125, 140}, 0},  // the deck between the modules
        {0, 620, 0, 55, 60, 55, {185, 125, 60}, 0},   // the upper module
        {0, 770, 0, 45, 10, 45, {200, 200, 210}, 0},  // the dish
        {0, 400, 0, 95, 24, 4, {35, 55, 125}, 0},     // the wings
        {0, 480, 0, 18, 290, 18, {150, 150, 165}, 0}, // the mast
    };
}

// Above the origin: a slider's bar (the rail its marker rides on, 1800 units long as the
// marker moves from -900 to 900) and a toggle's plate; below it, past the label, a thin rail.
constexpr std::int16_t kBarHalfLength = 900;
constexpr std::int16_t kBarY = 40, kBarHalfHeight = 6;
constexpr std::int16_t kLowerRailY = -86, kLowerRailHalfHeight = 4;
constexpr std::int16_t kMarkerY = 68, kMarkerHalfHeight = 20;
constexpr std::int16_t kTogglePlateY = 75, kToggleRailY = -95;

Rgb Dimmed(const Rgb& c) {
    return {static_cast<std::uint8_t>(c.red * 2 / 3), static_cast<std::uint8_t>(c.green * 2 / 3),
            static_cast<std::uint8_t>(c.blue * 2 / 3)};
}

std::vector<Block> MenuBlocks(const MenuImage& image, std::int32_t label) {
    const Rgb plate = image.highlight ? kPlateBright : kPlateBlue;
    const Rgb rail = image.highlight ? Rgb{230, 200, 120} : Rgb{150, 150, 160};
    switch (image.look) {
    case Look::kButton:
    case Look::kSpinner:
        return {{0, 0, 0, 150, 55, 12, plate, label}};
    case Look::kToggle:
        return {{0, kTogglePlateY, 0, 150, 50, 12, plate, label},
                {0, kToggleRailY, 0, 150, 3, 3, Dimmed(rail), 0}};
    case Look::kBar:
        return {{0, kBarY, 0, kBarHalfLength, kBarHalfHeight, 6, rail, 0},
                {0, kLowerRailY, 0, kBarHalfLength, kLowerRailHalfHeight, 4, Dimmed(rail), 0}};
    case Look::kMarker:
        // It sits on the bar without overlapping it: the bar and its marker stand at one
        // depth, so either may be drawn first.
        return {{0, kMarkerY, 0, 22, kMarkerHalfHeight, 22,
                 image.highlight ? Rgb{255, 200, 80} : Rgb{200, 120, 40}, 0}};
    default:
        return {{0, 0, 0, 100, 40, 10, {110, 110, 120}, 0}};
    }
}

// Places a model's bytes on its row of sectors; throws when they do not fit.
void Place(ModelFileWriter& file, const ModelDescription& model, ml::SectorRange row) {
    Bytes bytes = ModelBytes(model);
    const std::size_t room = static_cast<std::size_t>(row.sectorCount) * kModelSectorSize;
    if (bytes.size() > room) throw std::logic_error("a demo model outgrows its sectors");
    bytes.resize(room, 0);
    const PlacedModel placed = file.AddRaw(bytes);
    if (placed.firstSector != row.firstSector)
        throw std::logic_error("a demo model is not at its table row");
}

std::uint32_t PlateColour(const Rgb& c) {
    return RgbValue(c.red, c.green, c.blue);
}

void AddMenuModels(DemoSet& set) {
    const auto images = MenuImages();
    ModelFileWriter file;
    for (int i = 0; i < ml::kMenuImageCount; ++i) {
        const MenuImage& image = images[static_cast<std::size_t>(i)];
        std::int32_t label = 0;
        if (image.text != nullptr) {
            label = static_cast<std::int32_t>(demo_id::MenuLabel(i));
            set.Put(demo_id::MenuLabel(i),
                    Label("MENU" + std::to_string(i), image.text,
                          PlateColour(image.highlight ? kPlateBright : kPlateBlue),
                          image.highlight));
        }
        const std::vector<Block> blocks =
            image.look == Look::kBackdrop ? Backdrop() : MenuBlocks(image, label);
        Place(file, {{Blocks(blocks)}}, ml::kMenuImageTable[static_cast<std::size_t>(i)]);
    }
    set.Put(demo_id::kMenuModels, {"MENUMODELS", ResourceType::kBinary, file.Build(), {}});
}

void AddPanelModels(DemoSet& set) {
    const char* const names[4] = {"LOAD", "SAVE", "UP", "DOWN"};
    ModelFileWriter file;
    for (int m = 0; m < ml::kPanelModelCount; ++m) {
        const auto look = static_cast<ml::PanelLook>(m % 4);
        const bool focused =
            look == ml::PanelLook::kFocusedEnabled || look == ml::PanelLook::kFocusedDisabled;
        const bool enabled =
            look == ml::PanelLook::kFocusedEnabled || look == ml::PanelLook::kUnfocusedEnabled;
        const Rgb plate = enabled ? (focused ? kPlateBright : kPlateBlue)
                                  : (focused ? Rgb{120, 120, 125} : Rgb{70, 70, 75});
        set.Put(demo_id::PanelLabel(m), Label("PANEL" + std::to_string(m), names[m / 4],
                                              PlateColour(plate), focused, kPanelLabel));
        Block block{0, 0, 0, 110, 40, 10, plate, static_cast<std::int32_t>(demo_id::PanelLabel(m))};
        block.labelSize = kPanelLabel;
        Place(file, {{Blocks({block})}}, ml::PanelModelRange(m));
    }
    set.Put(demo_id::kPanelModels, {"PANELMODELS", ResourceType::kBinary, file.Build(), {}});
}

} // namespace

void AddModels(DemoSet& set) {
    AddMenuModels(set);
    AddPanelModels(set);
}

} // namespace kalv::testkit::demo

namespace kalv::testkit {

std::vector<DemoBox> DemoBackdropBoxes() {
    std::vector<DemoBox> boxes;
    for (const demo::Block& b : demo::Backdrop())
        boxes.push_back({b.cx, b.cy, b.cz, b.hx, b.hy, b.hz});
    return boxes;
}

} // namespace kalv::testkit
