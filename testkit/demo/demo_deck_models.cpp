// The demo decks' models: rooms from their cells' edges, doors and scenery made of lit blocks,
// and the decks' own textures (wall panels, floor grating, doors, crates, screens, hull).
#include "testkit/demo/demo_deck_models.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/resource_id.h"
#include "testkit/demo/canvas.h"
#include "testkit/demo/demo_data.h"
#include "testkit/resource_data.h"

namespace kalv::testkit::demo {

namespace {

constexpr int kTextureSize = 64;
constexpr std::int16_t kTexelMax = kTextureSize - 1;
constexpr std::int16_t kPageAreaU = 255;
constexpr std::int16_t kPageAreaV = 127;
constexpr std::int16_t kWallPiece = 1000;
constexpr std::int16_t kFloorTile = 1000;
// The walls stand this far outside the cell's edges: the collision lets the player's point come
// up to an edge, the head bob sways the eye 32 to each side and the view clips what lies
// nearer than 16 in front of it, so a wall on the edge itself would be seen through.
constexpr int kWallClearance = 64;

// Textures of the decks.
enum DeckTex { kWall, kFloor, kDoor, kCrate, kScreen, kHull, kHatch, kSickbaySign, kTexCount };

// Stands for the texture of a face that shows the page the HUD draws in.
constexpr std::int32_t kPageFace = -1;

std::int32_t Tex(DeckTex t) {
    return static_cast<std::int32_t>(demo_id::DeckTexture(t));
}

// The six axis normals; a model's planes are numbered normal by normal.
enum Axis { kPosX, kNegX, kPosY, kNegY, kPosZ, kNegZ };
const ShortVector kNormals[6] = {{kFixedOne, 0, 0, 0}, {-kFixedOne, 0, 0, 0},
                                 {0, kFixedOne, 0, 0}, {0, -kFixedOne, 0, 0},
                                 {0, 0, kFixedOne, 0}, {0, 0, -kFixedOne, 0}};

struct Corner {
    std::int16_t x, y, z, u, v;
};

// Builds one model part of quads, each with its own bounding box and its plane, all in the root
// node of the tree.
class QuadModel {
public:
    // `page`: a textured face without a texture id, which shows the HUD's off-screen page.
    void Add(const std::array<Corner, 4>& c, Axis facing, std::int16_t distance, Rgb colour,
             std::int32_t texture, bool page = false) {
        ModelPolygon p;
        const auto first = static_cast<std::int16_t>(m_part.vertices.size());
        ModelBox box{c[0].x, c[0].y, c[0].z, c[0].x, c[0].y, c[0].z};
        for (int i = 0; i < 4; ++i) {
            const Corner& k = c[static_cast<std::size_t>(i)];
            m_part.vertices.push_back({k.x, k.y, k.z, 0});
            ModelPolygonVertex& v = p.corners[static_cast<std::size_t>(i)];
            v.red = colour.red;
            v.green = colour.green;
            v.blue = colour.blue;
            v.u = k.u;
            v.v = k.v;
            p.indices[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(first + i);
            box.x1 = std::min(box.x1, k.x);
            box.y1 = std::min(box.y1, k.y);
            box.z1 = std::min(box.z1, k.z);
            box.x2 = std::max(box.x2, k.x);
            box.y2 = std::max(box.y2, k.y);
            box.z2 = std::max(box.z2, k.z);
        }
        // A face of the page (a screen's, or one marked by kPageFace) takes the textured mode
        // without a texture.
        p.texture = texture == kPageFace ? 0 : texture;
        p.mode = texture != 0 || page ? 8 : 0;
        texture = p.texture;
        if (texture != 0 && std::find(m_part.textures.begin(), m_part.textures.end(), texture) ==
                                m_part.textures.end())
            m_part.textures.push_back(texture);
        m_part.polygons.push_back(p);
        m_part.boxes.push_back(box);
        m_part.ranges.perBox.push_back(RangeWord(static_cast<std::uint16_t>(first), 4));
        auto& list = m_distances[facing];
        auto at = std::find(list.begin(), list.end(), distance);
        if (at == list.end()) at = list.insert(list.end(), distance);
        m_planes.push_back({facing, static_cast<std::uint16_t>(at - list.begin())});
    }

    ModelDescription Build() {
        m_part.normals.assign(std::begin(kNormals), std::end(kNormals));
        m_part.planeGroups = {{{0, 1, 2}, {m_distances[0], m_distances[1], m_distances[2]}},
                              {{3, 4, 5}, {m_distances[3], m_distances[4], m_distances[5]}}};
        std::uint16_t base[6] = {};
        for (int a = 1; a < 6; ++a)
            base[a] = static_cast<std::uint16_t>(base[a - 1] + m_distances[a - 1].size());
        ModelBspNode root;
        for (std::size_t i = 0; i < m_planes.size(); ++i)
            root.first.push_back(
                {static_cast<std::uint16_t>(i),
                 {{static_cast<std::uint16_t>(base[m_planes[i].axis] + m_planes[i].index),
                   static_cast<std::uint16_t>(i)}}});
        m_part.bsp = {root};
        return {{m_part}};
    }

private:
    struct Plane {
        Axis axis;
        std::uint16_t index;
    };
    ModelPart m_part;
    std::vector<std::int16_t> m_distances[6];
    std::vector<Plane> m_planes;
};

Rgb Lit(Rgb c, int percent) {
    return {static_cast<std::uint8_t>(std::min(255, c.red * percent / 100)),
            static_cast<std::uint8_t>(std::min(255, c.green * percent / 100)),
            static_cast<std::uint8_t>(std::min(255, c.blue * percent / 100))};
}

// A textured surface is tinted around the neutral 128.
Rgb Tint(Rgb c) {
    return {static_cast<std::uint8_t>(c.red / 2 + 40), static_cast<std::uint8_t>(c.green / 2 + 40),
            static_cast<std::uint8_t>(c.blue / 2 + 40)};
}

// A vertical wall piece from a to b (the room on its left), from height y0 to y1.
void WallQuad(QuadModel& m, DeckPoint a, DeckPoint b, std::int16_t y0, std::int16_t y1, Rgb colour,
              std::int32_t texture) {
    if (y1 <= y0 || a == b) return;
    const int dx = b.x - a.x, dy = b.y - a.y;
    // The inside lies on the left normal (-dy, dx).
    Axis facing = kPosX;
    std::int16_t distance = 0;
    int light = 100;
    if (dx > 0) {
        facing = kPosZ, distance = a.y, light = 95;
    } else if (dx < 0) {
        facing = kNegZ, distance = static_cast<std::int16_t>(-a.y), light = 80;
    } else if (dy > 0) {
        facing = kNegX, distance = static_cast<std::int16_t>(-a.x), light = 88;
    } else {
        facing = kPosX, distance = a.x, light = 72;
    }
    // A wall texture runs a piece's length and the room's height; a face of the page shows the
    // whole HUD area, 256 x 128 texels, from its first end to its second, top to bottom.
    const bool page = texture == kPageFace;
    const int length = std::abs(dx) + std::abs(dy);
    const auto u = page ? kPageAreaU
                        : static_cast<std::int16_t>(
                              std::min<int>(kTexelMax, kTexelMax * length / kWallPiece));
    const auto v0 =
        page ? kPageAreaV : static_cast<std::int16_t>(kTexelMax - kTexelMax * y0 / kRoomHeight);
    const auto v1 =
        page ? std::int16_t{0} : static_cast<std::int16_t>(kTexelMax - kTexelMax * y1 / kRoomHeight);
    m.Add({{{a.x, y1, a.y, 0, v1},
            {b.x, y1, b.y, u, v1},
            {a.x, y0, a.y, 0, v0},
            {b.x, y0, b.y, u, v0}}},
          facing, distance, texture ? Tint(Lit(colour, light)) : Lit(colour, light), texture);
}

DeckPoint Along(DeckPoint a, DeckPoint b, int t, int length) {
    return {static_cast<std::int16_t>(a.x + (b.x - a.x) * t / length),
            static_cast<std::int16_t>(a.y + (b.y - a.y) * t / length)};
}

// Distance of p from a along the axis-aligned side a-b.
int Offset(DeckPoint a, DeckPoint p) {
    return std::abs(p.x - a.x) + std::abs(p.y - a.y);
}

bool OnSide(const WallOpening& o, DeckPoint a, DeckPoint b) {
    const bool sameX = a.x == b.x && o.a.x == a.x && o.b.x == a.x;
    const bool sameY = a.y == b.y && o.a.y == a.y && o.b.y == a.y;
    if (!sameX && !sameY) return false;
    const int lo = std::min(a.x == b.x ? a.y : a.x, b.x == a.x ? b.y : b.x);
    const int hi = std::max(a.x == b.x ? a.y : a.x, b.x == a.x ? b.y : b.x);
    const int p = a.x == b.x ? o.a.y : o.a.x;
    return p >= lo && p <= hi;
}

// The point moved by (dx, dy).
DeckPoint Shifted(DeckPoint p, int dx, int dy) {
    return {static_cast<std::int16_t>(p.x + dx), static_cast<std::int16_t>(p.y + dy)};
}

// The unit step of an axis-aligned side, and whether two sides lie on one line.
DeckPoint Step(const DeckEdge& e) {
    return {static_cast<std::int16_t>((e.b.x > e.a.x) - (e.b.x < e.a.x)),
            static_cast<std::int16_t>((e.b.y > e.a.y) - (e.b.y < e.a.y))};
}
bool OnOneLine(const DeckEdge& e, const DeckEdge& f) {
    return Step(e) == Step(f);
}

// A wall side of the cell, drawn kWallClearance outside the cell's edge: corners with the walls
// beside it closed, and a jamb where it meets a doorway on its own line.
void Wall(QuadModel& m, const DeckEdge& e, const DeckEdge& before, const DeckEdge& after,
          const std::vector<WallOpening>& openings, const RoomLook& look) {
    const int length = Offset(e.a, e.b);
    if (e.neighbour >= 0) {
        WallQuad(m, e.a, e.b, kDoorwayHeight, kRoomHeight, look.wall, Tex(kWall));
        return;
    }
    const DeckPoint d = Step(e);
    // Outwards is the right normal (dy, -dx).
    const int ox = d.y * kWallClearance, oy = -d.x * kWallClearance;
    // Cut points: the openings' ends and every kWallPiece.
    std::vector<int> cuts{0, length};
    for (int t = kWallPiece; t < length; t += kWallPiece)
        cuts.push_back(t);
    std::vector<std::pair<std::pair<int, int>, const WallOpening*>> holes;
    for (const WallOpening& o : openings) {
        if (!OnSide(o, e.a, e.b)) continue;
        const int s = std::clamp(std::min(Offset(e.a, o.a), Offset(e.a, o.b)), 0, length);
        const int f = std::clamp(std::max(Offset(e.a, o.a), Offset(e.a, o.b)), 0, length);
        cuts.push_back(s);
        cuts.push_back(f);
        holes.push_back({{s, f}, &o});
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    // At a corner with another wall the side reaches on to the other's outer line.
    const bool openBefore = before.neighbour >= 0 && OnOneLine(before, e);
    const bool openAfter = after.neighbour >= 0 && OnOneLine(e, after);
    const int reachBefore = before.neighbour < 0 && !OnOneLine(before, e) ? kWallClearance : 0;
    const int reachAfter = after.neighbour < 0 && !OnOneLine(e, after) ? kWallClearance : 0;
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        DeckPoint p = Shifted(Along(e.a, e.b, cuts[i], length), ox, oy),
                  q = Shifted(Along(e.a, e.b, cuts[i + 1], length), ox, oy);
        if (i == 0) p = Shifted(p, -d.x * reachBefore, -d.y * reachBefore);
        if (i + 2 == cuts.size()) q = Shifted(q, d.x * reachAfter, d.y * reachAfter);
        const WallOpening* hole = nullptr;
        for (const auto& h : holes)
            if (cuts[i] >= h.first.first && cuts[i + 1] <= h.first.second) hole = h.second;
        if (hole == nullptr) {
            WallQuad(m, p, q, 0, kRoomHeight, look.wall, Tex(kWall));
        } else {
            WallQuad(m, p, q, 0, hole->bottom, look.wall, Tex(kWall));
            WallQuad(m, p, q, hole->top, kRoomHeight, look.wall, Tex(kWall));
        }
    }
    // The jambs face the doorway beside them.
    if (openBefore) WallQuad(m, Shifted(e.a, ox, oy), e.a, 0, kRoomHeight, look.wall, Tex(kWall));
    if (openAfter) WallQuad(m, e.b, Shifted(e.b, ox, oy), 0, kRoomHeight, look.wall, Tex(kWall));
}

} // namespace

ModelDescription SceneryBlocks(const std::vector<SceneryBlock>& blocks) {
    QuadModel m;
    for (const SceneryBlock& b : blocks) {
        const std::int16_t x0 = static_cast<std::int16_t>(b.cx - b.hx),
                           x1 = static_cast<std::int16_t>(b.cx + b.hx);
        const std::int16_t y0 = b.y, y1 = static_cast<std::int16_t>(b.y + b.height);
        const std::int16_t z0 = static_cast<std::int16_t>(b.cz - b.hz),
                           z1 = static_cast<std::int16_t>(b.cz + b.hz);
        const Rgb c = b.texture ? Tint(b.colour) : b.colour;
        const std::int16_t t = kTexelMax;
        if (b.page) {
            // A screen's face: the page's HUD area, 256 x 128 texels, across the whole face, its
            // columns running against z so that the panel reads from the front.
            m.Add({{{x1, y1, z0, kPageAreaU, 0},
                    {x1, y1, z1, 0, 0},
                    {x1, y0, z0, kPageAreaU, kPageAreaV},
                    {x1, y0, z1, 0, kPageAreaV}}},
                  kPosX, x1, c, 0, true);
        } else {
            m.Add(
                {{{x1, y1, z0, 0, 0}, {x1, y1, z1, t, 0}, {x1, y0, z0, 0, t}, {x1, y0, z1, t, t}}},
                kPosX, x1, Lit(c, 80), b.texture);
        }
        m.Add({{{x0, y1, z1, 0, 0}, {x0, y1, z0, t, 0}, {x0, y0, z1, 0, t}, {x0, y0, z0, t, t}}},
              kNegX, static_cast<std::int16_t>(-x0), Lit(c, 70), b.texture);
        m.Add({{{x0, y1, z1, 0, 0}, {x1, y1, z1, t, 0}, {x0, y1, z0, 0, t}, {x1, y1, z0, t, t}}},
              kPosY, y1, Lit(c, 100), b.texture);
        m.Add({{{x0, y0, z0, 0, 0}, {x1, y0, z0, t, 0}, {x0, y0, z1, 0, t}, {x1, y0, z1, t, t}}},
              kNegY, static_cast<std::int16_t>(-y0), Lit(c, 45), b.texture);
        m.Add({{{x1, y1, z1, 0, 0}, {x0, y1, z1, t, 0}, {x1, y0, z1, 0, t}, {x0, y0, z1, t, t}}},
              kPosZ, z1, Lit(c, 90), b.texture);
        m.Add({{{x0, y1, z0, 0, 0}, {x1, y1, z0, t, 0}, {x0, y0, z0, 0, t}, {x1, y0, z0, t, t}}},
              kNegZ, static_cast<std::int16_t>(-z0), Lit(c, 60), b.texture);
    }
    return m.Build();
}

namespace {

CtrEntry TextureEntry(const std::string& name, const Canvas& c) {
    return {name, ResourceType::kTexture, c.Texels(),
            TextureHeader(static_cast<std::uint16_t>(c.Width()),
                          static_cast<std::uint16_t>(c.Height()), 0, 0)};
}

} // namespace

ModelDescription RoomModel(const DeckCell& cell, const std::vector<WallOpening>& openings,
                           const RoomLook& look, const std::vector<DeckEdge>& screens,
                           const RoomLook& screenLook, const std::vector<WallOpening>& pageFaces) {
    QuadModel m;
    // The screens come first: a model's polygons are drawn in their order, and the renderer keeps
    // the first colour drawn on each pixel.
    for (const DeckEdge& screen : screens) {
        const int length = Offset(screen.a, screen.b);
        std::vector<int> cuts{0, length};
        for (int t = kWallPiece; t < length; t += kWallPiece)
            cuts.push_back(t);
        std::vector<std::pair<int, int>> holes;
        for (const WallOpening& o : openings) {
            if (!OnSide(o, screen.a, screen.b)) continue;
            const int from =
                std::clamp(std::min(Offset(screen.a, o.a), Offset(screen.a, o.b)), 0, length);
            const int to =
                std::clamp(std::max(Offset(screen.a, o.a), Offset(screen.a, o.b)), 0, length);
            cuts.push_back(from);
            cuts.push_back(to);
            holes.push_back({from, to});
        }
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
            const bool hole = std::any_of(holes.begin(), holes.end(), [&](const auto& h) {
                return cuts[i] >= h.first && cuts[i + 1] <= h.second;
            });
            WallQuad(m, Along(screen.a, screen.b, cuts[i], length),
                     Along(screen.a, screen.b, cuts[i + 1], length), hole ? kDoorwayHeight : 0,
                     kRoomHeight, screenLook.wall, Tex(kWall));
        }
    }
    // The faces that show the page come before the walls they stand on.
    for (const WallOpening& face : pageFaces)
        WallQuad(m, face.a, face.b, face.bottom, face.top, {128, 128, 128}, kPageFace);
    DeckPoint lo{32767, 32767}, hi{-32768, -32768};
    const std::size_t n = cell.edges.size();
    for (std::size_t i = 0; i < n; ++i) {
        const DeckEdge& e = cell.edges[i];
        Wall(m, e, cell.edges[(i + n - 1) % n], cell.edges[(i + 1) % n], openings, look);
        lo = {std::min(lo.x, e.a.x), std::min(lo.y, e.a.y)};
        hi = {std::max(hi.x, e.a.x), std::max(hi.y, e.a.y)};
    }
    // The floor and ceiling reach under the walls drawn outside the edges.
    lo = Shifted(lo, -kWallClearance, -kWallClearance);
    hi = Shifted(hi, kWallClearance, kWallClearance);
    const std::int16_t t = kTexelMax;
    for (int x = lo.x; x < hi.x; x += kFloorTile) {
        for (int z = lo.y; z < hi.y; z += kFloorTile) {
            const auto x0 = static_cast<std::int16_t>(x), z0 = static_cast<std::int16_t>(z);
            const auto x1 = static_cast<std::int16_t>(std::min<int>(x + kFloorTile, hi.x));
            const auto z1 = static_cast<std::int16_t>(std::min<int>(z + kFloorTile, hi.y));
            const auto u = static_cast<std::int16_t>(kTexelMax * (x1 - x0) / kFloorTile);
            const auto v = static_cast<std::int16_t>(kTexelMax * (z1 - z0) / kFloorTile);
            m.Add({{{x0, 0, z1, 0, 0}, {x1, 0, z1, u, 0}, {x0, 0, z0, 0, v}, {x1, 0, z0, u, v}}},
                  kPosY, 0, Tint(look.floor), Tex(kFloor));
            m.Add({{{x0, kRoomHeight, z0, 0, 0},
                    {x1, kRoomHeight, z0, t, 0},
                    {x0, kRoomHeight, z1, 0, t},
                    {x1, kRoomHeight, z1, t, t}}},
                  kNegY, static_cast<std::int16_t>(-kRoomHeight), look.ceiling, 0);
        }
    }
    return m.Build();
}

std::vector<ModelDescription> DoorModels() {
    // The panel spans the local depth axis (-400..400), 800 high, 60 thick.
    return {
        SceneryBlocks({{0, 0, 0, 30, kDoorwayHeight, 400, {150, 170, 200}, Tex(kDoor)}}),
        SceneryBlocks({{0, 0, 0, 40, kDoorwayHeight, 400, {230, 150, 40}, Tex(kHatch)}}),
        SceneryBlocks({{0, 0, 0, 30, kDoorwayHeight, 400, {90, 95, 105}, Tex(kDoor)}}),
        SceneryBlocks({{0, 0, 0, 30, kDoorwayHeight, 400, {200, 230, 210}, Tex(kDoor)}}),
        SceneryBlocks({{0, 0, 0, 20, 200, 200, {60, 200, 120}, 0}}),
    };
}

namespace {

// The blocks of each scenery model, by model number.
std::vector<std::vector<SceneryBlock>> SceneryBlockLists() {
    return {
        {{0, 0, 0, 160, 320, 160, {200, 140, 70}, Tex(kCrate)}},
        {{0, 0, 0, 25, 560, 25, {120, 125, 135}, 0},
         {0, 560, 0, 60, 60, 60, {70, 75, 85}, 0},
         {0, 590, 0, 460, 20, 50, {220, 60, 50}, 0},
         {0, 590, 0, 50, 20, 460, {240, 210, 60}, 0}},
        {{0, 0, 0, 90, 110, 90, {90, 200, 230}, 0},
         {0, 40, 0, 200, 20, 30, {200, 210, 220}, 0},
         {0, 110, 0, 20, 60, 20, {255, 90, 90}, 0}},
        {{0, 0, 0, 300, 420, 160, {110, 120, 140}, 0},
         {0, 420, -60, 260, 300, 20, {40, 70, 60}, Tex(kScreen)}},
        {{0, 0, 0, 100, kRoomHeight, 100, {170, 175, 185}, 0}},
        {{0, 0, 0, 350, 450, 1200, {220, 225, 235}, Tex(kHull)},
         {0, 120, 200, 1100, 40, 350, {180, 185, 200}, 0},
         {0, 450, -700, 120, 260, 180, {200, 60, 50}, 0}},
        {{0, 0, 0, 260, 260, 500, {210, 225, 230}, 0},
         {0, 260, -380, 220, 80, 100, {240, 240, 245}, 0}},
        // A machine's terminal: a screen on a post, its screen about the height where the
        // pointer picks a machine.
        {{0, 0, 0, 20, 380, 20, {110, 120, 140}, 0},
         {0, 380, 0, 70, 200, 12, {40, 70, 60}, Tex(kScreen)}},
        // The Sickbay's sign: a plate hung flat against a wall, its face on the model's +x side.
        {{0, 0, 0, 8, kSignHeight, kSignHalfWidth, {255, 255, 255}, Tex(kSickbaySign)}},
        // A wall screen: the face that shows the room's HUD panel, on the model's +x side, and
        // behind it a dark frame (the face comes first: the renderer keeps the first colour
        // drawn on each pixel).
        {{4, 250, 0, 4, 600, 600, {255, 255, 255}, 0, true},
         {-10, 220, 0, 10, 660, 650, {50, 55, 65}, 0}},
    };
}

} // namespace

std::vector<ModelDescription> SceneryModels() {
    std::vector<ModelDescription> models;
    for (const std::vector<SceneryBlock>& blocks : SceneryBlockLists())
        models.push_back(SceneryBlocks(blocks));
    return models;
}

std::int32_t SceneryReach(std::int16_t model) {
    const auto lists = SceneryBlockLists();
    if (model < 0 || static_cast<std::size_t>(model) >= lists.size()) return 0;
    double reach = 0;
    for (const SceneryBlock& b : lists[static_cast<std::size_t>(model)])
        reach = std::max(reach, std::hypot(std::abs(b.cx) + b.hx, std::abs(b.cz) + b.hz));
    return static_cast<std::int32_t>(std::ceil(reach));
}

void AddDeckTextures(DemoSet& set) {
    const std::uint32_t metal = RgbValue(150, 158, 172), dark = RgbValue(70, 76, 88);
    Canvas wall(kTextureSize, kTextureSize, metal);
    wall.Frame(0, 0, kTextureSize, kTextureSize, dark);
    wall.Rect(0, 40, kTextureSize, 6, RgbValue(60, 110, 170));
    for (const int x : {4, 59})
        for (const int y : {4, 30, 59})
            wall.Rect(x - 1, y - 1, 3, 3, dark);
    set.Put(demo_id::DeckTexture(kWall), TextureEntry("DKWALL", wall));

    Canvas floor(kTextureSize, kTextureSize, RgbValue(95, 100, 104));
    for (int i = 0; i < kTextureSize; i += 8) {
        floor.Rect(i, 0, 2, kTextureSize, RgbValue(55, 58, 62));
        floor.Rect(0, i, kTextureSize, 2, RgbValue(55, 58, 62));
    }
    set.Put(demo_id::DeckTexture(kFloor), TextureEntry("DKFLOOR", floor));

    Canvas door(kTextureSize, kTextureSize, RgbValue(160, 170, 185));
    door.Frame(0, 0, kTextureSize, kTextureSize, dark);
    door.Rect(30, 0, 4, kTextureSize, dark);
    for (int x = -kTextureSize; x < kTextureSize; x += 12)
        for (int y = 52; y < kTextureSize; ++y)
            door.Rect(x + (y - 52), y, 6, 1, RgbValue(230, 190, 30));
    set.Put(demo_id::DeckTexture(kDoor), TextureEntry("DKDOOR", door));

    Canvas crate(kTextureSize, kTextureSize, RgbValue(190, 130, 60));
    crate.Frame(0, 0, kTextureSize, kTextureSize, RgbValue(110, 70, 30));
    crate.Frame(1, 1, kTextureSize - 2, kTextureSize - 2, RgbValue(110, 70, 30));
    crate.Line(2, 2, 61, 61, RgbValue(120, 80, 35));
    crate.Line(61, 2, 2, 61, RgbValue(120, 80, 35));
    set.Put(demo_id::DeckTexture(kCrate), TextureEntry("DKCRATE", crate));

    Canvas screen(kTextureSize, kTextureSize, RgbValue(10, 30, 20));
    for (int y = 8; y < 56; y += 8)
        screen.Rect(6, y, 20 + (y * 7) % 32, 3, RgbValue(60, 230, 120));
    set.Put(demo_id::DeckTexture(kScreen), TextureEntry("DKSCREEN", screen));

    Canvas hull(kTextureSize, kTextureSize, RgbValue(225, 228, 235));
    hull.Frame(0, 0, kTextureSize, 32, RgbValue(160, 165, 175));
    hull.Frame(0, 32, kTextureSize, 32, RgbValue(160, 165, 175));
    hull.Rect(8, 12, 48, 8, RgbValue(40, 60, 110));
    set.Put(demo_id::DeckTexture(kHull), TextureEntry("DKHULL", hull));

    Canvas hatch(kTextureSize, kTextureSize, RgbValue(40, 40, 40));
    for (int x = -kTextureSize; x < kTextureSize; x += 16)
        for (int y = 0; y < kTextureSize; ++y)
            hatch.Rect(x + y, y, 8, 1, RgbValue(235, 170, 30));
    set.Put(demo_id::DeckTexture(kHatch), TextureEntry("DKHATCH", hatch));

    // The plate is kSignHalfWidth * 2 wide and kSignHeight high, so a texel of its face is about
    // three times as wide as it is high: the letters and the crosses are drawn three texels high
    // to the dot, and look square on the wall. The plate's face shows the texture's columns from
    // right to left, so the word is written mirrored to read aright.
    const std::uint32_t red = RgbValue(200, 30, 30);
    Canvas sign(kTextureSize, kTextureSize, RgbValue(240, 240, 235));
    sign.Frame(0, 0, kTextureSize, kTextureSize, red);
    sign.Frame(1, 3, kTextureSize - 2, kTextureSize - 6, red);
    const std::string word = "SICKBAY";
    Canvas line(kTextureSize, 7);
    line.CentredText(kTextureSize / 2, 0, word, 1, 1);
    constexpr int kDotRows = 3, kTextTop = 22;
    for (int y = 0; y < 7 * kDotRows; ++y)
        for (int x = 0; x < kTextureSize; ++x)
            if (line.At(x, y / kDotRows) != 0)
                sign.Set(kTextureSize - 1 - x, kTextTop + y, RgbValue(30, 40, 60));
    for (const int cx : {5, kTextureSize - 6}) {
        sign.Rect(cx - 1, kTextTop - 2, 3, 7 * kDotRows + 4, red);
        sign.Rect(cx - 3, kTextTop + 7, 7, 7, red);
    }
    set.Put(demo_id::DeckTexture(kSickbaySign), TextureEntry("DKSIGN", sign));
    static_assert(kTexCount == 8);
}

} // namespace kalv::testkit::demo
