// The model renderer against a recording polygon renderer: clip codes and box classes, which
// vertices are transformed, plane bits, the order of both BSP walks, the raster hand-over and
// the near-plane clip.
#include "port/bsp_renderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model_scene.h"
#include "port/prim_records.h"
#include "port_fixture.h"
#include "support/recording_renderer.h"

namespace {

using kalv::testkit::ModelBox;
using kalv::testkit::ModelBspNode;
using kalv::testkit::ModelPart;
using kalv::testkit::ModelPolygon;
using kalv::testkit::RangeWord;
using port_test::WrittenModel;

// ---- clip codes and box classes ----

struct CodeCase {
    LongVector in;
    std::uint32_t code;
    LongVector out;
};

class Renderer : public ::testing::Test, public port_test::ModelScene {
protected:
    // The geometry unit at identity: model coordinates are view coordinates.
    static void ViewSpaceUnit() {
        RotationMatrix identity;
        SetIdentityMatrix(identity);
        SetGeomRotation(identity);
        SetGeomTranslation(TransformMatrix{});
        SetGeomObjectTransform(nullptr);
    }
    static void FillVertexBuffer() {
        for (std::uint32_t i = 0; i < kVertexBufferSize; ++i) {
            ModelVertexBuffer()[i] = ViewVertex{};
            ModelVertexBuffer()[i].code = kUntouched;
        }
    }
    static constexpr std::uint32_t kUntouched = 0xDEAD;

    kalv::test::RecordingRenderers raster;
};

TEST_F(Renderer, ViewClipCodes) {
    // Screen 320 x 240, H 240: the guard band reaches z + z x 512 / 320 across and
    // z + z x 256 / 240 down; near is z <= 120, far z > 30000.
    const CodeCase cases[] = {
        {{0, 0, 1000}, 0, {0, 0, 1000}},
        {{999, -999, 1000}, 0, {999, 999, 1000}},
        {{1000, 0, 1000}, 0x10, {1000, 0, 1000}},
        {{-2600, 0, 1000}, 0x22, {2600, 0, 1000}},
        {{0, 2066, 1000}, 0x44, {0, 2066, 1000}},
        {{0, 0, 120}, 0x200, {0, 0, 120}},
        {{0, 0, 30001}, 0x400, {0, 0, 30001}},
        {{0, 0, 0}, 0x100 | 0x10 | 0x01 | 0x20 | 0x02 | 0x40 | 0x04 | 0x80 | 0x08, {0, 0, -1}},
        {{5, -5, -100},
         0x100 | 0x10 | 0x01 | 0x20 | 0x02 | 0x40 | 0x04 | 0x80 | 0x08,
         {5, -5, -100}},
    };
    for (const CodeCase& c : cases) {
        LongVector v = c.in;
        EXPECT_EQ(ViewClipCode(v), c.code) << c.in.x << " " << c.in.y << " " << c.in.z;
        EXPECT_EQ(v, c.out) << c.in.x << " " << c.in.y << " " << c.in.z;
    }
}

// A model of boxes only, with one vertex range per box.
ModelPart BoxesOnly(const std::vector<ModelBox>& boxes) {
    ModelPart part;
    part.vertices.resize(boxes.size());
    part.normals = {{kFixedOne, 0, 0, 0}};
    part.boxes = boxes;
    for (std::uint16_t i = 0; i < boxes.size(); ++i) {
        const ModelBox& b = boxes[i];
        part.vertices[i] = {static_cast<std::int16_t>((b.x1 + b.x2) / 2),
                            static_cast<std::int16_t>((b.y1 + b.y2) / 2),
                            static_cast<std::int16_t>((b.z1 + b.z2) / 2), 0};
        part.ranges.perBox.push_back(RangeWord(i, 1));
    }
    part.bsp = {ModelBspNode{}};
    return part;
}

TEST_F(Renderer, BoxesAreClassifiedByTheirCorners) {
    ViewSpaceUnit();
    const WrittenModel model(BoxesOnly({
        {-50, -50, 950, 50, 50, 1050},     // inside
        {900, -50, 1000, 1100, 50, 1010},  // across the right edge, inside the guard band
        {0, -50, 1000, 3000, 50, 1010},    // beyond the guard band
        {-20, -20, 100, 20, 20, 200},      // near the eye
        {-50, -50, -200, 50, 50, -100},    // behind the eye
        {-50, -50, 31000, 50, 50, 32000},  // beyond the far distance
        {-50, -50, -100, 50, 50, 500},     // from behind the eye to in front
        {2000, -50, 1000, 2200, 50, 1010}, // wholly right of the screen
    }));
    ClassifyBoxes(model.reader);
    const std::vector<int> expected = {0, 0, 2, 4, 1, 1, 2, 1};
    EXPECT_EQ(std::vector<int>(BoxClasses(), BoxClasses() + expected.size()), expected);
}

TEST_F(Renderer, VerticesAreTransformedByTheirBoxesClasses) {
    ViewSpaceUnit();
    ModelPart part = BoxesOnly({
        {-50, -50, 950, 50, 50, 1050},  // 0: inside, the cheap projection
        {-50, -50, -200, 50, 50, -100}, // 1: culled
        {0, -50, 1000, 3000, 50, 1010}, // 2: clipped, with codes
        {-20, -20, 100, 20, 20, 200},   // 3: near the eye
    });
    part.vertices.push_back({400, 0, 1000, 0});  // 4: the pair of boxes 1 and 2
    part.vertices.push_back({0, 0, 1000, 0});    // 5: the pair of boxes 1 and 1
    part.vertices.push_back({-2000, 0, 500, 0}); // 6: the trailing range
    part.vertices.push_back({0, 0, 0, 0});       // 7: in a range of box 3 at z 0
    part.ranges.pairs = {{RangeWord(4, 1), kalv::testkit::BoxPairWord(1, 2)},
                         {RangeWord(5, 1), kalv::testkit::BoxPairWord(1, 1)},
                         {RangeWord(7, 1), kalv::testkit::BoxPairWord(1, 3)}};
    part.ranges.trailing = RangeWord(6, 1);
    const WrittenModel model(part);
    FillVertexBuffer();
    ClassifyBoxes(model.reader);
    RotTransPersVerts(model.reader, ModelVertexBuffer());
    const ViewVertex* v = ModelVertexBuffer();

    // Cheap projection: the screen point of the full transform, without a clip code.
    EXPECT_EQ(v[0].screenX, 160);
    EXPECT_EQ(v[0].screenY, 120);
    EXPECT_EQ(v[0].code, 0u);
    EXPECT_EQ(v[0].z, 1000);
    EXPECT_EQ(v[1].code, kUntouched);
    // Full transform: x = X x 320 / 2Z + 160, code of the screen point.
    EXPECT_EQ(v[2].z, 1005);
    EXPECT_EQ(v[2].screenX, 398); // 1500 x 320 / 2010 + 160
    EXPECT_EQ(v[2].code, 0x10u);
    EXPECT_EQ(v[3].z, 150);
    EXPECT_EQ(v[3].code, 0u);
    EXPECT_EQ(v[4].z, 1000);
    EXPECT_EQ(v[4].screenX, 224);
    EXPECT_EQ(v[4].code, 0u);
    EXPECT_EQ(v[5].code, kUntouched);
    EXPECT_EQ(v[6].code, 0x20u | 0x02u);
    EXPECT_EQ(v[7].code, 0x200u); // the near test only: z < 1
}

// Polygons of two boxes that meet share their corners' places, and each box projects its own
// copy of a shared corner by its class: the cheap path for a box wholly in view, the clipping
// path for one that reaches beyond the guard band. Both must put the corner on the same pixel,
// or the edge between the two polygons opens into a line of background.
TEST_F(Renderer, BothBoxClassesPutAPointOnTheSamePixel) {
    ModelPart part;
    part.normals = {{kFixedOne, 0, 0, 0}};
    part.boxes = {{-400, -300, -100, 400, 300, 100},  // wholly in view
                  {-400, -300, -100, 9000, 300, 100}}; // beyond the guard band
    for (std::int16_t y = -200; y <= 200; y += 57)
        for (std::int16_t x = -300; x <= 300; x += 61)
            part.vertices.push_back({x, y, static_cast<std::int16_t>((x + y) / 7), 0});
    const auto count = static_cast<std::uint16_t>(part.vertices.size());
    part.vertices.insert(part.vertices.end(), part.vertices.begin(), part.vertices.end());
    part.ranges.perBox = {RangeWord(0, count), RangeWord(count, count)};
    part.bsp = {ModelBspNode{}};
    const WrittenModel written(part);
    model = &written.reader;
    // Each placing turns the frame on from the one before.
    struct Placing {
        std::int32_t x, y, z, turn;
    };
    CoordFrame* frame = g_DrawSlots[Hang(0, 0, 700)].frame;
    for (const Placing& at : {Placing{0, 0, 700, 0}, Placing{37, -21, 733, 300},
                              Placing{-113, 45, 901, 811}, Placing{5, 90, 640, 2789}}) {
        SCOPED_TRACE(testing::Message() << "at " << at.x << ", " << at.y << ", " << at.z
                                        << " turned on by " << at.turn);
        SetFramePosition(frame, at.x, at.y, at.z);
        if (at.turn != 0) RotateFrameY(frame, at.turn);
        RenderScene();
        ASSERT_EQ(BoxClasses()[0], kBoxInside);
        ASSERT_EQ(BoxClasses()[1], kBoxClipped);
        const ViewVertex* v = ModelVertexBuffer();
        for (std::uint16_t i = 0; i < count; ++i) {
            EXPECT_EQ(v[i].screenX, v[count + i].screenX) << "point " << i;
            EXPECT_EQ(v[i].screenY, v[count + i].screenY) << "point " << i;
        }
    }
}

TEST_F(Renderer, ParticlesGetTheFullTransformWithClipCodes) {
    ViewSpaceUnit();
    FillVertexBuffer();
    // x, y, z and the remaining life, as a particle's position is kept.
    const ShortVector particles[3] = {{100, -60, 500, 9}, {0, 0, 10, 9}, {0, 0, -50, 9}};
    RotTransPersParticles(particles, 3, ModelVertexBuffer());
    const ViewVertex* v = ModelVertexBuffer();
    EXPECT_EQ(v[0].screenX, 192); // 100 x 320 / 1000 + 160
    EXPECT_EQ(v[0].screenY, 106); // -60 x 240 / 1000 + 120
    EXPECT_EQ(v[0].code, 0u);
    EXPECT_EQ(v[1].code & ClipCode::kNear, ClipCode::kNear);
    EXPECT_EQ(v[2].code & ClipCode::kBehind, ClipCode::kBehind);
    EXPECT_EQ(v[3].code, kUntouched);
}

TEST_F(Renderer, PlaneBitsOfThreeNormalGroupsThirtyTwoToAWord) {
    // Camera at (100, 200, 300): the dot products with +x, +y, +z are 100, 200, 300. Plane k
    // gets a distance above its dot product (camera behind, bit 1) when k is a multiple of 3.
    ModelPart part = BoxesOnly({{-1, -1, -1, 1, 1, 1}});
    part.normals = {{kFixedOne, 0, 0, 0}, {0, kFixedOne, 0, 0}, {0, 0, kFixedOne, 0}};
    const std::int16_t dots[3] = {100, 200, 300};
    const std::array<std::array<int, 3>, 3> counts = {{{20, 0, 0}, {0, 10, 5}, {3, 0, 2}}};
    int plane = 0;
    for (const auto& groupCounts : counts) {
        kalv::testkit::ModelPlaneGroup group;
        group.normals = {0, 1, 2};
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < groupCounts[static_cast<std::size_t>(k)]; ++i, ++plane)
                group.distances[static_cast<std::size_t>(k)].push_back(
                    static_cast<std::int16_t>(dots[k] + (plane % 3 == 0 ? 1 : 0)));
        part.planeGroups.push_back(group);
    }
    ASSERT_EQ(plane, 40);
    const WrittenModel model(part);
    ClearPlaneBits();
    ComputePlaneSides(model.reader, {100, 200, 300, 0});
    EXPECT_EQ(PlaneBits()[0], 0x49249249u);
    EXPECT_EQ(PlaneBits()[1], 0xFFFFFF92u); // planes 33, 36, 39; 40 on never written
    for (std::uint32_t w = 2; w < kPlaneBitWords; ++w)
        EXPECT_EQ(PlaneBits()[w], 0xFFFFFFFFu) << w;
}

// ---- the BSP walks ----

// A small triangle per polygon, each red value its name. The root's plane 0 is +z with the
// given distance; entries use plane 1 (-z at 0: the camera, in front, sees them) except one
// on plane 2 (-z at 5000: the camera is behind it), which is never drawn.
ModelPart WalkModel(std::int16_t rootDistance) {
    ModelPart part;
    part.vertices = {{0, 0, 0, 0}, {10, 0, 0, 0}, {0, 10, 0, 0}};
    part.normals = {{0, 0, kFixedOne, 0}, {0, 0, -kFixedOne, 0}};
    kalv::testkit::ModelPlaneGroup group;
    group.normals = {0, 1, 1};
    group.distances = {{{rootDistance}, {0, 5000}, {}}};
    part.planeGroups = {group};
    part.boxes = {{-20, -20, -20, 20, 20, 20}};
    part.ranges.perBox = {RangeWord(0, 3)};
    for (std::uint8_t red : {'A', 'B', 'F', 'K', 'X'}) {
        ModelPolygon p;
        p.vertexCount = 3;
        p.indices = {0, 1, 2, 0};
        for (auto& c : p.corners)
            c.red = red;
        part.polygons.push_back(p);
    }
    auto groupOf = [](std::uint16_t polygon, std::uint16_t planeNumber = 1) {
        return kalv::testkit::ModelBspGroup{0, {{planeNumber, polygon}}};
    };
    ModelBspNode root;
    root.plane = 0;
    root.front = 1;
    root.back = 2;
    root.first = {groupOf(0), groupOf(4, 2)};
    root.second = {groupOf(1)};
    ModelBspNode front;
    front.first = {groupOf(2)};
    ModelBspNode back;
    back.first = {groupOf(3)};
    part.bsp = {root, front, back};
    return part;
}

struct WalkCase {
    bool world;
    std::int16_t rootDistance; // -2000: camera in front of the root plane; 0: behind it
    const char* order;
};

TEST_F(Renderer, BothWalksVisitTheTreeInTheirOrder) {
    // The camera lies at z -1000 in the model's axes.
    const WalkCase cases[] = {
        {false, -2000, "AKBF"}, // first groups, back, second groups, front
        {false, 0, "AFKB"},     // first groups, front, back, second groups
        {true, -2000, "FBKA"},  // front, second groups, back, first groups last
        {true, 0, "BKFA"},      // second groups, back, front, first groups last
    };
    Hang(0, 0, 1000);
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(std::string(c.world ? "world " : "normal ") + std::to_string(c.rootDistance));
        const WrittenModel written(WalkModel(c.rootDistance));
        model = &written.reader;
        worldPass = c.world;
        raster.calls.clear();
        RenderScene();
        std::string order;
        for (const auto& call : raster.calls) {
            EXPECT_EQ(call.renderer, "PolyF");
            order += static_cast<char>(call.polygon.vertices[0].red);
        }
        EXPECT_EQ(order, c.order);
    }
}

TEST_F(Renderer, AModelWhoseBoxesAreAllCulledDrawsAndTransformsNothing) {
    const WrittenModel written(WalkModel(-2000));
    model = &written.reader;
    FillVertexBuffer();
    Hang(0, 0, -1000); // behind the camera
    RenderScene();
    EXPECT_EQ(BoxClasses()[0], kBoxCulled);
    EXPECT_TRUE(raster.calls.empty());
    for (std::uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(ModelVertexBuffer()[i].code, kUntouched) << i;
}

// ---- the raster hand-over ----

ModelPart OnePolygon(const ModelPolygon& polygon) {
    ModelPart part = BoxesOnly({{-1, -1, -1, 1, 1, 1}});
    part.vertices = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0}};
    part.polygons = {polygon};
    return part;
}

TEST_F(Renderer, EachModeGoesToItsRasterInterface) {
    const char* names[8] = {"PolyF", "PolyG",  "PolyFTrans", "PolyGTrans",
                            "PolyT", "PolyGT", "PolyTTrans", "PolyGTTrans"};
    for (std::uint8_t mode = 0; mode < 16; ++mode) {
        ModelPolygon p;
        p.mode = mode;
        p.texture = 0x123456;
        const WrittenModel written(OnePolygon(p));
        raster.calls.clear();
        DrawModelPolygon(written.reader, written.reader.Dword(ModelHeader::kPolygons));
        ASSERT_EQ(raster.calls.size(), 1u);
        const int expected = (mode & 3) | (mode & 8 ? 4 : 0);
        EXPECT_EQ(raster.calls[0].renderer, names[expected]) << int{mode};
        EXPECT_EQ(raster.calls[0].polygon.kind, mode);
        EXPECT_EQ(raster.calls[0].polygon.textureId, mode & 8 ? 0x123456 : 0) << int{mode};
    }
}

// ---- the near-plane clip ----

struct ClipCorner {
    std::int32_t x, y, z;
    std::uint8_t red;
    std::int16_t u;
};
struct Drawn {
    std::int16_t x, y;
    std::uint8_t red;
    std::int16_t u;
    bool operator==(const Drawn&) const = default;
};
void PrintTo(const Drawn& d, std::ostream* out) {
    *out << "(" << d.x << ", " << d.y << " r" << int{d.red} << " u" << d.u << ")";
}

struct ClipCase {
    const char* name;
    std::vector<ClipCorner> corners; // in the record's order
    std::vector<std::vector<Drawn>> polygons;
};

TEST_F(Renderer, TheNearClipCutsAtZSixteen) {
    // Screen centre (160, 120): a point at z = 16 lands at 160 + 10 X, 120 + 7.5 Y.
    const ClipCase cases[] = {
        {"triangle, one corner behind: a quad in raster order",
         {{-100, -50, 116, 0, 0}, {100, -50, 116, 200, 64}, {0, 100, -84, 100, 32}},
         {{{23, 69, 0, 0}, {297, 69, 200, 64}, {-340, 307, 50, 16}, {660, 307, 150, 48}}}},
        {"triangle, two corners behind: a triangle",
         {{0, 0, 116, 0, 0}, {100, 0, -84, 200, 64}, {0, 100, -84, 100, 32}},
         {{{160, 120, 0, 0}, {660, 120, 100, 32}, {160, 495, 50, 16}}}},
        {"quad, one corner behind: a pentagon as three triangles",
         {{-100, -100, 116, 0, 0},
          {100, -100, 116, 40, 8},
          {-100, 100, 116, 80, 16},
          {100, 100, -84, 120, 24}},
         {{{23, 17, 0, 0}, {297, 17, 40, 8}, {1160, 120, 80, 16}},
          {{23, 17, 0, 0}, {1160, 120, 80, 16}, {23, 223, 80, 16}},
          {{1160, 120, 80, 16}, {160, 870, 100, 20}, {23, 223, 80, 16}}}},
        {"twisted quad, two opposite corners of its outline behind: six corners as a fan",
         {{-100, -100, 116, 0, 0},
          {100, -100, -84, 40, 8},
          {-100, 100, -84, 80, 16},
          {100, 100, 116, 120, 24}},
         {{{23, 17, 0, 0}, {160, -630, 20, 4}, {1160, 120, 80, 16}},
          {{23, 17, 0, 0}, {1160, 120, 80, 16}, {297, 223, 120, 24}},
          {{23, 17, 0, 0}, {297, 223, 120, 24}, {160, 870, 100, 20}},
          {{23, 17, 0, 0}, {160, 870, 100, 20}, {-840, 120, 40, 8}}}},
        {"all corners behind: nothing", {{0, 0, 10, 0, 0}, {5, 0, 10, 0, 0}, {0, 5, 12, 0, 0}}, {}},
    };
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.name);
        ModelPolygon p;
        p.mode = 9; // gouraud-textured
        p.texture = 0x123456;
        p.vertexCount = static_cast<std::int16_t>(c.corners.size());
        for (std::size_t i = 0; i < c.corners.size(); ++i) {
            p.indices[i] = static_cast<std::int16_t>(10 + i);
            p.corners[i].red = c.corners[i].red;
            p.corners[i].u = c.corners[i].u;
            ViewVertex& v = ModelVertexBuffer()[10 + i];
            v = {c.corners[i].x,
                 c.corners[i].y,
                 c.corners[i].z,
                 0,
                 0,
                 c.corners[i].z < 1     ? 0x100u
                 : c.corners[i].z <= 16 ? 0x200u
                                        : 0u};
        }
        const WrittenModel written(OnePolygon(p));
        raster.calls.clear();
        ClipPolygonNear(written.reader, written.reader.Dword(ModelHeader::kPolygons));
        std::vector<std::vector<Drawn>> drawn;
        for (const auto& call : raster.calls) {
            EXPECT_EQ(call.renderer, "PolyGT");
            std::vector<Drawn> corners;
            for (int i = 0; i < call.polygon.count; ++i) {
                const RasterVertex& v = call.polygon.vertices[i];
                corners.push_back({v.x, v.y, v.red, v.u});
            }
            drawn.push_back(corners);
        }
        EXPECT_EQ(drawn, c.polygons);
    }
}

// ---- the model nodes ----

struct NodeCase {
    const char* name;
    std::uint8_t flags;
    bool aliased;
    std::uint8_t aliasFlags;
    std::int32_t drawn; // the node value drawn: 'N' the node, 'A' its alias, 0 nothing
};

TEST_F(Renderer, ANodeDrawsItsModelItsAliasOrNothing) {
    kalv::test::LibraryHeap heap{0x800000, 1024};
    port_test::SectionsMemory sections{0x100000};
    const port_test::ModelInSection node(kalv::testkit::BoxModel(50, [] {
        std::array<kalv::testkit::BoxFace, 6> faces;
        faces.fill({'N', 0, 0, 0});
        return faces;
    }()));
    const port_test::ModelInSection alias(kalv::testkit::BoxModel(50, [] {
        std::array<kalv::testkit::BoxFace, 6> faces;
        faces.fill({'A', 0, 0, 0});
        return faces;
    }()));
    const NodeCase cases[] = {
        {"ready", ModelFlag::kReady, false, 0, 'N'},
        {"damaged", ModelFlag::kReady | ModelFlag::kDamaged, false, 0, 0},
        {"loading, its alias ready", ModelFlag::kQueued, true, ModelFlag::kReady, 'A'},
        {"loading, its alias loading", ModelFlag::kQueued, true, ModelFlag::kQueued, 0},
        {"loading, its alias drawable only", 0, true, ModelFlag::kDrawable, 0},
        {"not ready but drawable", ModelFlag::kDrawable, false, 0, 'N'},
        {"not ready", ModelFlag::kNotRelocated, false, 0, 0},
    };
    const std::int32_t slot = Hang(0, 0, 1000, 0, DrawModelNode, node.Index());
    for (const NodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        node.Node().flags = c.flags;
        node.Node().alias = c.aliased ? alias.Index() : -1;
        alias.Node().flags = c.aliasFlags;
        raster.calls.clear();
        RenderScene();
        std::string drawn;
        for (const auto& call : raster.calls)
            drawn += static_cast<char>(call.polygon.vertices[0].red);
        EXPECT_EQ(drawn, c.drawn ? std::string(1, static_cast<char>(c.drawn)) : "");
    }
    // A model the cache found damaged is never drawn.
    kalv::testkit::ModelPart broken = kalv::testkit::BoxModel(50, {});
    broken.polygons[5].vertexCount = 7;
    const port_test::ModelInSection damaged(broken);
    EXPECT_NE(damaged.Node().flags & ModelFlag::kDamaged, 0);
    g_DrawSlots[slot].node = damaged.Index();
    raster.calls.clear();
    RenderScene();
    EXPECT_TRUE(raster.calls.empty());

    // Values that name no node draw nothing.
    node.Node().flags = ModelFlag::kReady;
    node.Node().alias = -1;
    alias.Node().flags = ModelFlag::kReady;
    for (std::int16_t value : {-1, 255, 300, -200}) {
        g_DrawSlots[slot].node = value;
        raster.calls.clear();
        RenderScene();
        EXPECT_TRUE(raster.calls.empty()) << value;
    }
}

} // namespace
