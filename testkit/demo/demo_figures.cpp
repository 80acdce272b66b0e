// The demo's figures: ANIM.ASC with the walk, the stand with two idles, lying, facing, work and
// a waving gesture; MALE.SQS with all their sequences, FEMALE.SQS with its own walk borrowing
// the rest, DROID.SQS with its own stand and walk taking the positions from MALE.SQS; the limb
// pack of 15 grey base limbs; LIMBS.PCK dressing the five crew groups in their colours; and the
// limb texture database's two small files.
#include <stdexcept>
#include <string>

#include "port/numbered_data.h"
#include "testkit/demo/demo_set.h"
#include "testkit/figure_files.h"
#include "world/figure_tables.h"

namespace kalv::testkit::demo {

namespace {

namespace ft = figure_tables;

// Sequences and groups of the demo's animation table.
namespace seq {
constexpr std::uint8_t kWalkA = 0, kWalkB = 1, kStand = 2, kLookAround = 3, kStretch = 4,
                       kLying = 5, kFacing = 6, kWork = 7, kWave = 8, kToStand = 9, kToWalk = 10,
                       kToWork = 11, kToLie = 12, kToFace = 13, kCount = 14;
} // namespace seq

AnimTableWriter DemoAnimTable() {
    AnimTableWriter anim;
    // Groups 3 and 4 are not used by the demo: they stand.
    anim.groups = {{seq::kWalkA, {1, 2}}, {seq::kWalkB, {0, 2}}, {seq::kStand, {0, 5, 6, 7}},
                   {seq::kStand, {2}},    {seq::kStand, {2}},    {seq::kLying, {2}},
                   {seq::kFacing, {2}},   {seq::kWork, {2}}};
    using T = AnimTransition;
    anim.transitions = {
        {0, {{4, seq::kToStand}}},
        {1, {{4, seq::kToStand}}},
        {2,
         {{1, seq::kLookAround},
          {1, seq::kStretch},
          {0, seq::kWave},
          {4, seq::kToWalk},
          {4, seq::kToWork},
          {4, seq::kToLie},
          {4, seq::kToFace}}},
        T::Terminal(seq::kStand),
        T::Terminal(seq::kStand),
        {5, {{4, seq::kToStand}}},
        {6, {{4, seq::kToStand}, {4, seq::kToWalk}}},
        {7, {{4, seq::kToStand}}},
        T::Terminal(seq::kStand),
        T::Terminal(seq::kStand),
        T::Terminal(seq::kWalkA),
        T::Terminal(seq::kWork),
        T::Terminal(seq::kLying),
        T::Terminal(seq::kFacing),
    };
    return anim;
}

// A body's measures: the chains' roots standing, and the limb lengths (half of each limb's
// reach) by chain x 2 + limb.
struct Body {
    std::array<std::array<std::int32_t, 3>, 5> roots;
    std::array<std::int32_t, 10> lengths;
};
constexpr Body kMale = {{{{0, 300, 0}, {96, 546, 0}, {-96, 546, 0}, {46, 300, 0}, {-46, 300, 0}}},
                        {46, 84, 64, 60, 64, 60, 76, 70, 76, 70}};
constexpr Body kFemale = {{{{0, 290, 0}, {84, 520, 0}, {-84, 520, 0}, {42, 290, 0}, {-42, 290, 0}}},
                          {42, 78, 60, 56, 60, 56, 72, 68, 72, 68}};

// A pose by its joints, angles in 4096ths of a turn: a limb hanging down swung forward by the
// angle; the head turned about the body's upright axis.
struct Pose {
    std::int32_t head = 0;
    std::array<std::int32_t, 2> upperArm{}, foreArm{}; // chains 1 and 2
    std::array<std::int32_t, 2> thigh{}, shin{};       // chains 3 and 4
};

std::int32_t Turn(std::int32_t angle) {
    return ((angle % 4096) + 4096) % 4096 / 4 * 4;
}
// A limb hanging down and swung forward by the angle.
std::array<std::int32_t, 3> Hanging(std::int32_t swing) {
    return {0, Turn(-swing), 3072};
}
constexpr std::array<std::int32_t, 3> kForward = {0, 3072, 3072}; // a foot's axis ahead
std::array<std::int32_t, 3> Upright(std::int32_t turn) {
    return {Turn(turn), 0, 1024};
}

SequenceFrame Frame(const Body& body, const Pose& p) {
    SequenceFrame frame;
    for (std::size_t c = 0; c < 5; ++c)
        frame[c].root = body.roots[c];
    frame[0].angles = {Upright(0), Upright(0), Upright(p.head)};
    for (std::size_t side = 0; side < 2; ++side) {
        frame[1 + side].angles = {Hanging(p.upperArm[side]), Hanging(p.foreArm[side]),
                                  Hanging(p.foreArm[side])};
        frame[3 + side].angles = {Hanging(p.thigh[side]), Hanging(p.shin[side]), kForward};
    }
    return frame;
}

// Lying on the back: the trunk along -z from a low pelvis, arms and legs along +z.
SequenceFrame LyingFrame(const Body& body) {
    SequenceFrame frame;
    const std::int32_t low = 40;
    const std::int32_t trunk = 2 * (body.lengths[0] + body.lengths[1]) - 14;
    frame[0].root = {0, low, 0};
    frame[1].root = {body.roots[1][0], low, -trunk};
    frame[2].root = {body.roots[2][0], low, -trunk};
    frame[3].root = {body.roots[3][0], low, 0};
    frame[4].root = {body.roots[4][0], low, 0};
    const std::array<std::int32_t, 3> back = {0, 1024, 0}, ahead = {0, 3072, 0};
    frame[0].angles = {back, back, back};
    for (std::size_t c = 1; c < 5; ++c)
        frame[c].angles = {ahead, ahead, c >= 3 ? std::array<std::int32_t, 3>{0, 0, 1024} : ahead};
    return frame;
}

constexpr Pose kStandPose = {0, {0, 0}, {40, 40}, {0, 0}, {0, 0}};

// The walk's swing of the left thigh at step i of 8 (the first half 0..3, the second 4..7).
Pose WalkPose(int step, std::int32_t armScale) {
    static constexpr std::int32_t kSwing[8] = {280, 140, 0, -140, -280, -140, 0, 140};
    Pose p;
    for (int side = 0; side < 2; ++side) {
        const std::int32_t thigh = side == 0 ? kSwing[step] : -kSwing[step];
        p.thigh[static_cast<std::size_t>(side)] = thigh;
        // The leg going back bends its knee.
        p.shin[static_cast<std::size_t>(side)] = thigh - (thigh <= 0 ? 160 : 40);
        p.upperArm[static_cast<std::size_t>(side)] = -thigh * armScale / 4;
        p.foreArm[static_cast<std::size_t>(side)] = -thigh * armScale / 4 + 160;
    }
    return p;
}

SequenceDescription Sequence(std::uint8_t hold, std::uint32_t flags, std::vector<SequenceFrame> f) {
    return {hold, flags, std::move(f)};
}

SequenceDescription Walk(const Body& body, int half, std::int32_t armScale, std::uint32_t flags) {
    std::vector<SequenceFrame> frames;
    for (int i = 0; i < 4; ++i)
        frames.push_back(Frame(body, WalkPose(half * 4 + i, armScale)));
    return Sequence(1, flags, frames);
}

SequenceDescription Held(const Body& body, const Pose& pose, std::uint8_t hold, int count = 1,
                         std::uint32_t flags = 0) {
    return Sequence(hold, flags,
                    std::vector<SequenceFrame>(static_cast<std::size_t>(count), Frame(body, pose)));
}

SequenceFileDescription MaleSequences() {
    const Body& b = kMale;
    SequenceFileDescription file;
    file.lengths = b.lengths;
    file.sequences.resize(seq::kCount);
    auto& s = file.sequences;
    s[seq::kWalkA] = Walk(b, 0, 3, 1);
    s[seq::kWalkB] = Walk(b, 1, 3, 1);
    s[seq::kStand] = Held(b, kStandPose, 15, 4);
    std::vector<SequenceFrame> look;
    for (const std::int32_t head : {200, 400, 400, 200, 0, -200, -400, -400, -200, 0})
        look.push_back(Frame(b, {head, {0, 0}, {40, 40}, {0, 0}, {0, 0}}));
    s[seq::kLookAround] = Sequence(3, 0, look);
    std::vector<SequenceFrame> stretch;
    for (const std::int32_t arm : {600, 1200, 1800, 1800, 1200, 600})
        stretch.push_back(Frame(b, {0, {arm, arm}, {arm + 100, arm + 100}, {0, 0}, {0, 0}}));
    s[seq::kStretch] = Sequence(3, 0, stretch);
    s[seq::kLying] = Sequence(20, 0, {LyingFrame(b)});
    s[seq::kFacing] = Held(b, kStandPose, 4, 1, 2);
    std::vector<SequenceFrame> work;
    for (const std::int32_t fore : {900, 1000, 900, 800})
        work.push_back(Frame(b, {-100, {500, 500}, {fore, 1800 - fore}, {0, 0}, {0, 0}}));
    s[seq::kWork] = Sequence(4, 2, work);
    std::vector<SequenceFrame> wave;
    for (const std::int32_t fore : {1200, 1600, 2000, 1600, 2000, 1600, 1200})
        wave.push_back(Frame(b, {0, {1300, 0}, {fore, 40}, {0, 0}, {0, 0}}));
    s[seq::kWave] = Sequence(2, 0, wave);
    s[seq::kToStand] = Held(b, kStandPose, 2, 2);
    s[seq::kToWalk] = Sequence(2, 1, {Frame(b, WalkPose(2, 3))});
    s[seq::kToWork] = Held(b, {0, {250, 250}, {500, 500}, {0, 0}, {0, 0}}, 3);
    s[seq::kToLie] = Held(b, {0, {300, 300}, {300, 300}, {700, 700}, {-300, -300}}, 6);
    s[seq::kToFace] = Held(b, kStandPose, 1, 1, 2);
    return file;
}

// The female body walks with its own measures and borrows the rest from MALE.SQS, placed by
// its shared root offsets.
SequenceFileDescription FemaleSequences() {
    SequenceFileDescription file;
    file.lengths = kFemale.lengths;
    for (std::size_t c = 0; c < 5; ++c)
        for (std::size_t k = 0; k < 3; ++k)
            file.rootOffsets[c][k] = kFemale.roots[c][k] - kMale.roots[c][k];
    file.sequences.resize(seq::kCount);
    file.sequences[seq::kWalkA] = Walk(kFemale, 0, 2, 1);
    file.sequences[seq::kWalkB] = Walk(kFemale, 1, 2, 1);
    return file;
}

// The droid stands and walks stiffly with its own angles at MALE.SQS's positions (flag bit 2),
// and borrows the rest.
SequenceFileDescription DroidSequences() {
    SequenceFileDescription file;
    file.lengths = kMale.lengths;
    file.sequences.resize(seq::kCount);
    const Body none = {};
    for (int half = 0; half < 2; ++half) {
        std::vector<SequenceFrame> frames;
        for (int i = 0; i < 4; ++i) {
            Pose p = WalkPose(half * 4 + i, 0);
            p.shin = p.thigh;
            frames.push_back(Frame(none, p));
        }
        file.sequences[static_cast<std::size_t>(half)] = Sequence(1, 1 | 4, frames);
    }
    file.sequences[seq::kStand] =
        Sequence(15, 4, {Frame(none, {0, {0, 0}, {0, 0}, {0, 0}, {0, 0}})});
    return file;
}

// ---- Limb models ----

// A limb's block along its own x axis from 0 to `reach`, `width` across (its y) and `depth`
// deep (its z), in the colour; for a head or a foot a second block on its front or top.
struct LimbShape {
    std::int16_t from = 0, reach = 0, width = 0, depth = 0;
};
// Limbs 0..14: waist, chest, head; the arms' upper arm, forearm, hand; the legs' thigh, shin and
// foot (which lies along the ground ahead).
constexpr std::array<LimbShape, ft::kLimbCount> kShapes = {{
    {0, 92, 140, 84},
    {0, 168, 180, 92},
    {6, 96, 86, 90},
    {-10, 128, 50, 50},
    {0, 120, 42, 42},
    {0, 48, 34, 28},
    {-10, 128, 50, 50},
    {0, 120, 42, 42},
    {0, 48, 34, 28},
    {-16, 152, 62, 62},
    {0, 140, 54, 54},
    {-16, 72, 46, 24},
    {-16, 152, 62, 62},
    {0, 140, 54, 54},
    {-16, 72, 46, 24},
}};

// A box along its own x axis cut into bands, each with the colour of its sides and of its
// front (+z); the top takes the last band's colour, the bottom the first's. One convex box, so
// that its faces never hide one another wrongly. Each face is lit by its direction.
struct Band {
    std::int16_t to = 0; // the band's upper end on x
    Rgb sides, front;
};
ModelPart BandedBox(std::int16_t from, const std::vector<Band>& bands, std::int16_t width,
                    std::int16_t depth) {
    const std::int16_t y1 = static_cast<std::int16_t>(width / 2),
                       z1 = static_cast<std::int16_t>(depth / 2);
    const auto levels = static_cast<int>(bands.size()) + 1;
    ModelPart part;
    for (int l = 0; l < levels; ++l)
        for (int i = 0; i < 4; ++i)
            part.vertices.push_back({l == 0 ? from : bands[static_cast<std::size_t>(l - 1)].to,
                                     static_cast<std::int16_t>(i & 1 ? y1 : -y1),
                                     static_cast<std::int16_t>(i & 2 ? z1 : -z1), 0});
    part.normals = {{kFixedOne, 0, 0, 0},  {-kFixedOne, 0, 0, 0}, {0, kFixedOne, 0, 0},
                    {0, -kFixedOne, 0, 0}, {0, 0, kFixedOne, 0},  {0, 0, -kFixedOne, 0}};
    // The vertex of a level at the y and z sides (0 minus, 1 plus).
    const auto v = [](int level, int y, int z) {
        return static_cast<std::int16_t>(4 * level + y + 2 * z);
    };
    static constexpr int kLight[6] = {100, 55, 85, 85, 95, 70};
    ModelBspNode root;
    root.first.push_back({0, {}});
    const auto face = [&](std::uint16_t plane, std::array<std::int16_t, 4> corners, Rgb c) {
        ModelPolygon p;
        for (std::size_t k = 0; k < 4; ++k) {
            const auto lit = [&](std::uint8_t value) {
                return static_cast<std::uint8_t>(value * kLight[plane] / 100);
            };
            p.corners[k] = {0, 0, lit(c.red), lit(c.green), lit(c.blue), 0, 0, 0};
            p.indices[k] = corners[k];
        }
        root.first[0].entries.push_back({plane, static_cast<std::uint16_t>(part.polygons.size())});
        part.polygons.push_back(p);
    };
    // Corners in the order the test kit's cube gives each face, so that they run around it.
    const int top = levels - 1;
    face(0, {v(top, 0, 0), v(top, 1, 0), v(top, 0, 1), v(top, 1, 1)}, bands.back().sides);
    face(1, {v(0, 0, 0), v(0, 0, 1), v(0, 1, 0), v(0, 1, 1)}, bands.front().sides);
    for (int b = 0; b < levels - 1; ++b) {
        const Band& band = bands[static_cast<std::size_t>(b)];
        const int a = b, c = b + 1;
        face(2, {v(a, 1, 0), v(a, 1, 1), v(c, 1, 0), v(c, 1, 1)}, band.sides);
        face(3, {v(a, 0, 0), v(c, 0, 0), v(a, 0, 1), v(c, 0, 1)}, band.sides);
        face(4, {v(a, 0, 1), v(c, 0, 1), v(a, 1, 1), v(c, 1, 1)}, band.front);
        face(5, {v(a, 0, 0), v(a, 1, 0), v(c, 0, 0), v(c, 1, 0)}, band.sides);
    }
    const std::int16_t x0 = from, x1 = bands.back().to;
    part.planeGroups = {{{0, 1, 2}, {{{x1}, {static_cast<std::int16_t>(-x0)}, {y1}}}},
                        {{3, 4, 5}, {{{y1}, {z1}, {z1}}}}};
    part.boxes = {{x0, static_cast<std::int16_t>(-y1), static_cast<std::int16_t>(-z1), x1, y1, z1}};
    part.ranges.perBox = {RangeWord(0, static_cast<std::uint16_t>(part.vertices.size()))};
    part.bsp = {root};
    return part;
}

// A limb as one box (small enough for the limb pack's fixed places).
ModelPart LimbPart(int limb, Rgb colour) {
    const LimbShape& s = kShapes[static_cast<std::size_t>(limb)];
    return BandedBox(s.from, {{s.reach, colour, colour}}, s.width, s.depth);
}

// The head: a visor across its front between chin and brow, the hair on top.
ModelPart HeadPart(Rgb skin, Rgb hair) {
    const LimbShape& s = kShapes[2];
    const Rgb visor = {30, 30, 40};
    return BandedBox(s.from,
                     {{46, skin, skin}, {64, skin, visor}, {80, skin, skin}, {s.reach, hair, hair}},
                     s.width, s.depth);
}

// The five crew groups' colours: uniform, trousers, skin, hair and shoes.
struct Outfit {
    Rgb uniform, trousers, skin, hair, shoes;
};
constexpr std::array<Outfit, ft::kPackedChoices> kOutfits = {{
    {{50, 90, 210}, {30, 50, 120}, {230, 190, 150}, {90, 60, 30}, {30, 30, 35}},
    {{210, 60, 45}, {110, 35, 30}, {200, 150, 110}, {30, 25, 20}, {40, 30, 25}},
    {{45, 170, 80}, {30, 90, 45}, {165, 115, 80}, {20, 20, 20}, {35, 35, 30}},
    {{225, 175, 45}, {120, 95, 30}, {240, 210, 180}, {200, 160, 80}, {60, 45, 30}},
    {{165, 170, 180}, {120, 125, 135}, {190, 195, 205}, {90, 95, 110}, {70, 72, 80}},
}};

Bytes LimbPack() {
    LimbPackWriter pack;
    for (int limb = 0; limb < ft::kLimbCount; ++limb)
        pack.Set(limb, {{LimbPart(limb, {150, 150, 155})}});
    std::string error;
    const std::optional<Bytes> bytes = pack.Build(&error);
    if (!bytes) throw std::logic_error("the demo's limb pack does not fit: " + error);
    return *bytes;
}

Bytes CostumePack() {
    CostumePackWriter pack;
    for (int c = 0; c < ft::kPackedChoices; ++c) {
        const Outfit& o = kOutfits[static_cast<std::size_t>(c)];
        // Each group's colour: the head, the hands, the feet, the chest and arms, the waist
        // and thighs, the shins.
        const Rgb colours[ft::kCostumeGroupCount] = {o.skin,    o.skin,     o.shoes,
                                                     o.uniform, o.trousers, o.trousers};
        for (int g = 0; g < ft::kCostumeGroupCount; ++g) {
            const ft::CostumeGroup& group = ft::kCostumeGroups[static_cast<std::size_t>(g)];
            std::vector<ModelPart> parts;
            for (int p = 0; p < group.limbCount; ++p) {
                const int limb = group.limbs[static_cast<std::size_t>(p)];
                parts.push_back(g == 0 ? HeadPart(o.skin, o.hair) : LimbPart(limb, colours[g]));
            }
            pack.Set(g, c, parts);
        }
    }
    std::string error;
    const std::optional<Bytes> bytes = pack.Build(&error);
    if (!bytes) throw std::logic_error("the demo's costumes do not fit: " + error);
    return *bytes;
}

CtrEntry Binary(const char* name, Bytes data) {
    return {name, ResourceType::kBinary, std::move(data), {}};
}

Bytes Sequences(const SequenceFileDescription& file) {
    return SequenceFileWriter::Build(file).bytes;
}

} // namespace

void AddFigures(DemoSet& set) {
    const auto id = [](std::int32_t file) { return ResourceIdList[file]; };
    set.Put(id(ft::kAnimTableFile), Binary("ANIM.ASC", DemoAnimTable().Build()));
    set.Put(id(ft::kMaleSequenceFile), Binary("MALE.SQS", Sequences(MaleSequences())));
    set.Put(id(ft::kFemaleSequenceFile), Binary("FEMALE.SQS", Sequences(FemaleSequences())));
    set.Put(id(ft::kDroidSequenceFile), Binary("DROID.SQS", Sequences(DroidSequences())));
    set.Put(id(ft::kLimbPackFile), Binary("TOLMA.PCK", LimbPack()));
    set.Put(id(ft::kCostumePackFile), Binary("LIMBS.PCK", CostumePack()));
    // The limb texture database: the figures of the demo are untextured.
    set.Put(id(89), Binary("LIMBS.DB", Bytes(16, 0)));
    set.Put(id(90), Binary("LIMBS.DIR", Bytes(16, 0)));
}

} // namespace kalv::testkit::demo
