// The model renderer: box classes, the vertex transform, plane sides, the BSP walks, the raster
// hand-over and the near-plane clip.
#include "port/bsp_renderer.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "core/memory_handle.h"
#include "graphics/offscreen_page.h"
#include "graphics/primitives.h"
#include "graphics/span_buffer.h"
#include "port/coord_frame.h"
#include "port/geometry_unit.h"
#include "port/graphics_glue.h"
#include "port/models.h"
#include "port/prim_records.h"
#include "port/render_list.h"

namespace {

using namespace ModelHeader;

// Draws a model from its packed data. DrawModel loads the transforms, sorts the model's boxes into
// classes, transforms the vertices by the path their box's class calls for, works out which side
// of each plane the camera is on, and then walks the BSP tree. The walk skips culled boxes and
// polygons with a set plane bit, and sends the others to the raster classes, through the
// near-plane clip where the box is not wholly inside. The vertex buffer, box classes and plane
// bits are shared by these steps and reused by the next model, so the order of the steps matters.
ViewVertex g_vertices[kVertexBufferSize];
// ClassifyBoxes rewrites just the entries of the current model's boxes; later entries keep what an
// earlier model left.
std::uint8_t g_boxClasses[kModelMaxBoxes];
// One bit per plane, 32 to a word. A set bit means the camera is on the side from which the
// plane's polygons are skipped.
std::uint32_t g_planeBits[kPlaneBitWords];

// Polygon record fields, in bytes from the record's start.
constexpr std::uint32_t kCornerBytes = 12;
constexpr std::uint32_t kRecordTexture = 56;
constexpr std::uint32_t kRecordCount = 64;
constexpr std::uint32_t kRecordSpare = 66;
constexpr std::uint32_t kRecordMode = 67;
// 16-bit vertex indices, one per corner: a quad's four fill bytes 68 to 75.
constexpr std::uint32_t kRecordIndices = 68;

// Mode bits of a polygon record.
constexpr std::uint8_t kModeGouraud = 0x01;
constexpr std::uint8_t kModeTextured = 0x08;
// These bits include kModeGouraud but not kModeTextured, so clearing them turns mode 9 into 8:
// textured, without interpolated colours.
constexpr std::uint8_t kModeRasterBits = 0x07;
constexpr std::uint8_t kPageGrey = 248;

std::int16_t Cut16(std::int64_t value) {
    // Clamps before the cast: 40000 becomes 32767, where a bare cast would give -25536.
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

std::uint8_t Byte(const ModelReader& m, std::uint64_t at) {
    return static_cast<std::uint8_t>(m.U16(at) & 0xFF);
}

LongVector Transform(const RotationMatrix& r, const LongVector& t, const ShortVector& v) {
    LongVector out;
    ApplyMatrix(r, {v.x, v.y, v.z}, out);
    return {out.x + t.x, out.y + t.y, out.z + t.z};
}

// The screen-scaled transform into view space.
void FullTransform(const ShortVector& v, ViewVertex& out) {
    // Writes x, y and z alone. The buffer still holds an earlier model's values, so each caller
    // must set the code, and the screen point wherever it will be used.
    const GeometryUnit& unit = GeomUnit();
    const LongVector p = Transform(unit.rotation, unit.translation, v);
    out.x = p.x;
    out.y = p.y;
    out.z = p.z;
}

// The screen point of a transformed vertex (z not 0); saturated to 16 bits, where wrapping
// would turn a far-off corner into one on the other side of the screen.
void ProjectScaled(ViewVertex& out) {
    const FrameScreen& screen = FrameScreenSettings();
    // A point with x equal to z lands on the right edge. With width 320, x 100 and z 200 the
    // result is 100 * 320 / 400 + 160 = 240. The product is taken in 64 bits, as it can outgrow
    // 32.
    out.screenX =
        Cut16(std::int64_t{out.x} * screen.width / (2 * std::int64_t{out.z}) + screen.width / 2);
    out.screenY =
        Cut16(std::int64_t{out.y} * screen.height / (2 * std::int64_t{out.z}) + screen.height / 2);
}

// The screen point of an unclipped box's vertex, without clip codes. It goes through the same
// screen-scaled transform as the clipped boxes' vertices: the unscaled transform and H round
// differently and put a point a pixel off, which opens a line of background between the
// polygons of two boxes that meet there.
void FastProjection(const ShortVector& v, ViewVertex& out) {
    FullTransform(v, out);
    if (out.z != 0) {
        ProjectScaled(out);
    } else {
        // A depth of 0 cannot be divided by, so the point gets a fixed place instead.
        out.screenX = out.screenY = 0;
    }
    // The code must be cleared even though this path does no tests: a vertex shared with a clipped
    // box's polygon would otherwise show a stale one to ClipPolygonNear.
    out.code = 0;
}

// The full transform with the clip code of the screen point.
void TransformWithCode(const ShortVector& v, ViewVertex& out) {
    FullTransform(v, out);
    const FrameScreen& screen = FrameScreenSettings();
    const std::int32_t w = screen.width;
    const std::int32_t h = screen.height;
    std::uint32_t code = 0;
    if (out.z >= 1) {
        ProjectScaled(out);
        const std::int32_t x = out.screenX;
        const std::int32_t y = out.screenY;
        if (out.z <= kNearClipZ) code |= ClipCode::kNear;
        // Each side has two bits: one for leaving the screen and one for leaving a guard band, 256
        // pixels wide at the sides and 128 at top and bottom. With width 320, x = -300 sets 0x02
        // and 0x20, while x = 330 sets 0x10 alone.
        if (x <= -256) code |= 0x02;
        if (x < 0) code |= 0x20;
        if (x >= w) code |= 0x10;
        if (x >= w + 256) code |= 0x01;
        if (y <= -128) code |= 0x04;
        if (y < 0) code |= 0x40;
        if (y >= h) code |= 0x80;
        if (y >= h + 128) code |= 0x08;
    } else {
        // Behind the eye the projection mirrors the point through the screen centre, so each
        // edge test looks at the opposite side: a code says "beyond that edge" only when the
        // point truly lies beyond it, and the polygon cull of all-equal codes stays sound.
        if (out.z == 0) out.z = -1;
        ProjectScaled(out);
        const std::int32_t x = out.screenX;
        const std::int32_t y = out.screenY;
        code = ClipCode::kBehind;
        // With width 320, a point at x -200 and z -100 projects to 320 + 160 = 480. That is right
        // of the screen, yet it sets 0x20, the left bit, because the point itself lies to the
        // left.
        if (x >= w + 256) code |= 0x02;
        if (x > w) code |= 0x20;
        if (x <= 0) code |= 0x10;
        if (x <= -256) code |= 0x01;
        if (y >= h + 128) code |= 0x04;
        if (y > h) code |= 0x40;
        if (y <= 0) code |= 0x80;
        if (y <= -128) code |= 0x08;
    }
    out.code = code;
}

// The full transform with only the near test.
void TransformNearTest(const ShortVector& v, ViewVertex& out) {
    FullTransform(v, out);
    // The screen point is left unset here. That is harmless to the clip, since the kNear code
    // makes ClipPolygonNear drop the polygon or cut it from the view coordinates, without reading
    // this corner's screen point.
    if (out.z < 1) {
        out.code = ClipCode::kNear;
        return;
    }
    ProjectScaled(out);
    out.code = 0;
}

using VertexPath = void (*)(const ShortVector&, ViewVertex&);

void TransformRange(const ModelReader& model, std::uint32_t range, VertexPath path,
                    ViewVertex* buffer) {
    // The low half is the first vertex and the high half the count: 0x00080010 means 8 vertices
    // from number 16. Each vertex keeps its model number as its place in the buffer, which is what
    // the polygon records index by.
    const std::uint32_t first = range & 0xFFFF;
    const std::uint32_t count = range >> 16;
    for (std::uint32_t i = first; i < first + count && i < kVertexBufferSize; ++i)
        path(model.VertexAt(i), buffer[i]);
}

VertexPath PathOfClass(std::uint8_t boxClass) {
    switch (boxClass) {
    case kBoxInside:
        return FastProjection;
    case kBoxCulled:
        // Vertices that belong to a culled box alone are not transformed; their buffer slots keep
        // old values, and DrawGroups skips the box's polygons.
        return nullptr;
    case kBoxClipped:
        return TransformWithCode;
    default:
        return TransformNearTest;
    }
}

std::uint8_t ClassOf(std::uint32_t box) {
    // A box number past the table counts as culled, so its polygons are not drawn.
    return box < kModelMaxBoxes ? g_boxClasses[box] : kBoxCulled;
}

bool PlaneBit(std::uint32_t plane) {
    // A plane past the table counts as facing away, which skips its polygons. Otherwise plane 37,
    // for example, is bit 5 of word 1.
    if (plane >= kModelMaxPlanes) return true;
    return ((g_planeBits[plane >> 5] >> (plane & 31)) & 1) != 0;
}

// ---- the BSP walk ----

class ModelWalk {
public:
    explicit ModelWalk(const ModelReader& model)
        : m_model(model), m_tree(model.Dword(kBsp)), m_polygons(model.Dword(kPolygons)) {}

    // Draws the groups at `at` and answers where they end.
    std::uint64_t DrawGroups(std::uint64_t at, std::uint32_t count) const {
        for (std::uint32_t g = 0; g < count; ++g) {
            // A group is a 4-byte header, with the box number in its low byte and the entry count
            // in its second word, followed by 4-byte entries of plane and polygon.
            const std::uint8_t boxClass = ClassOf(m_model.U16(at) & 0xFF) & 3;
            const std::uint32_t entries = m_model.U16(at + 2);
            at += 4;
            if (boxClass != kBoxCulled) {
                for (std::uint32_t e = 0; e < entries; ++e) {
                    const std::uint64_t entry = at + 4ull * e;
                    if (PlaneBit(m_model.U16(entry))) continue;
                    // The polygon word counts in units of 4 bytes from the start of the polygon
                    // data, not in records.
                    const std::uint64_t record = m_polygons + 4ull * m_model.U16(entry + 2);
                    if (boxClass == kBoxInside) {
                        DrawModelPolygon(m_model, record);
                    } else {
                        ClipPolygonNear(m_model, record);
                    }
                }
            }
            // The step over the entries is taken for culled boxes too, otherwise the next header
            // would be read from the middle of this group.
            at += 4ull * entries;
        }
        return at;
    }

    // Where the node's groups lie.
    struct Node {
        std::uint32_t plane, front, back, firstCount, secondCount;
        std::uint64_t first, second;
    };
    Node Read(std::uint32_t node) const {
        // Node numbers count 4-byte units from the start of the tree, so they are offsets and not
        // consecutive indices.
        const std::uint64_t at = m_tree + 4ull * node;
        Node n{m_model.U16(at),
               m_model.U16(at + 2),
               m_model.U16(at + 4),
               m_model.U16(at + 6),
               0,
               at + 8,
               0};
        std::uint64_t past = n.first;
        // The length of the first groups is not stored, so their headers are stepped through to
        // find the second count. One group of 3 entries takes 4 + 12 = 16 bytes, which puts the
        // word holding that count at byte 26 of the node and the second groups at byte 28.
        for (std::uint32_t g = 0; g < n.firstCount; ++g)
            past += 4 + 4ull * m_model.U16(past + 2);
        n.secondCount = m_model.U16(past + 2);
        n.second = past + 4;
        return n;
    }

    // Back to front.
    void Walk(std::uint32_t node) const {
        for (;;) {
            const Node n = Read(node);
            DrawGroups(n.first, n.firstCount);
            // A clear bit draws the back child, the node's second groups, then the front child.
            // The front child is taken by the loop instead of a call, which saves stack depth
            // along chains of front nodes.
            if (!PlaneBit(n.plane)) {
                // A child of 0 means there is none; node 0 is the root, where both walks start.
                if (n.back) Walk(n.back);
                DrawGroups(n.second, n.secondCount);
                if (!n.front) return;
                node = n.front;
            } else {
                // With the bit set the second groups come after both children, not between them.
                if (n.front) Walk(n.front);
                if (n.back) Walk(n.back);
                DrawGroups(n.second, n.secondCount);
                return;
            }
        }
    }

    // Front to back; the first groups come last.
    void WalkWorld(std::uint32_t node) const {
        // The exact reverse of Walk in how children and group lists follow each other: front,
        // second, back, first for a clear bit, and second, back, front, first for a set one.
        // Inside a list, DrawGroups still runs forward.
        const Node n = Read(node);
        if (!PlaneBit(n.plane)) {
            if (n.front) WalkWorld(n.front);
            DrawGroups(n.second, n.secondCount);
            if (n.back) WalkWorld(n.back);
        } else {
            DrawGroups(n.second, n.secondCount);
            if (n.back) WalkWorld(n.back);
            if (n.front) WalkWorld(n.front);
        }
        DrawGroups(n.first, n.firstCount);
    }

private:
    // A reference, so the model reader must outlive the walk.
    const ModelReader& m_model;
    std::uint64_t m_tree;
    std::uint64_t m_polygons;
};

// ---- the near-plane clip ----

struct ClipVertex {
    std::int32_t x, y, z;
    std::int32_t red, green, blue, u, v;
    // True below the near plane, which includes points still in front of the eye.
    bool behind;
};

// The point of the edge from f (in front) towards o (behind) at z = 16.
ClipVertex CutAtNearPlane(const ClipVertex& f, const ClipVertex& o, std::uint8_t mode) {
    // The share of the way from f to o, with 4096 as the whole. From z 48 to z -16 it is (-32 *
    // 4096) / -64 = 2048, so x values of 100 and 200 give 150. f must be at or beyond the near
    // plane and o short of it, which keeps the divisor from being zero.
    const std::int64_t t = (std::int64_t{kNearClipZ - f.z} << 12) / (o.z - f.z);
    auto at = [t](std::int32_t a, std::int32_t b) {
        return static_cast<std::int32_t>(a + ((std::int64_t{b - a} * t) >> 12));
    };
    ClipVertex c = f;
    c.x = at(f.x, o.x);
    c.y = at(f.y, o.y);
    c.z = kNearClipZ;
    c.behind = false;
    if (mode & kModeGouraud) {
        c.red = at(f.red, o.red);
        c.green = at(f.green, o.green);
        c.blue = at(f.blue, o.blue);
    }
    if (mode & kModeTextured) {
        c.u = at(f.u, o.u);
        c.v = at(f.v, o.v);
    }
    return c;
}

// Three or four of the clipped outline's points as a raster record, on the model's record:
// the screen points always, the colours of a gouraud polygon and the u, v of a textured one.
void DrawClipped(const ModelReader& model, std::uint64_t record, const RasterPolygon& base,
                 const ClipVertex* outline, std::initializer_list<int> corners) {
    const FrameScreen& screen = FrameScreenSettings();
    // DrawPolygonPrim may change the kind, texture and colours of the polygon it is given, so each
    // piece gets its own copy and base stays fit for the next one.
    RasterPolygon polygon = base;
    polygon.count = static_cast<std::int16_t>(corners.size());
    const std::uint8_t mode = base.kind;
    int slot = 0;
    for (const int i : corners) {
        const ClipVertex& c = outline[i];
        RasterVertex& v = polygon.vertices[slot++];
        // The divisor cannot be zero: the outline holds corners at or beyond the near plane and
        // cut points exactly on it.
        v.x = Cut16(screen.centreX + std::int64_t{c.x} * screen.centreX / c.z);
        v.y = Cut16(screen.centreY + std::int64_t{c.y} * screen.centreY / c.z);
        if (mode & kModeGouraud) {
            v.red = static_cast<std::uint8_t>(c.red);
            v.green = static_cast<std::uint8_t>(c.green);
            v.blue = static_cast<std::uint8_t>(c.blue);
        }
        if (mode & kModeTextured) {
            v.u = static_cast<std::int16_t>(c.u);
            v.v = static_cast<std::int16_t>(c.v);
        }
    }
    DrawPolygonPrim(model, record, polygon);
}

} // namespace

// The surface of the game's off-screen page, or null while no page is installed. The page
// object lives in library memory, locked for good: its address stays.
CMEM* PageSurface() {
    CMEM* page = GetOffscreenPage();
    if (page == nullptr) return nullptr;
    const auto* object = static_cast<const COffscreenPage*>(page->Lock());
    page->Unlock();
    return object ? object->surface : nullptr;
}

CPolygon* RasterInterface(std::uint8_t mode) {
    // Mask 11 keeps bits 1, 2 and 8 and drops bit 4, so modes 8 and 12 share a raster class. The
    // default is reached by 11 alone.
    switch (mode & 11) {
    case 0:
        return g_pPolyF;
    case 1:
        return g_pPolyG;
    case 2:
        return g_pPolyFTrans;
    case 3:
        return g_pPolyGTrans;
    case 8:
        return g_pPolyT;
    case 9:
        return g_pPolyGT;
    case 10:
        return g_pPolyTTrans;
    default:
        return g_pPolyGTTrans;
    }
}

ViewVertex* ModelVertexBuffer() {
    return g_vertices;
}

const std::uint8_t* BoxClasses() {
    return g_boxClasses;
}

const std::uint32_t* PlaneBits() {
    return g_planeBits;
}

// Gives the clip code of a view-space point and changes the point on the way: in front of the eye
// x and y become absolute values, and a z of 0 becomes -1. Vertical bits are the other way round
// from TransformWithCode, positive y setting 0x40 and 0x04 here, so codes of the two must not be
// mixed.
std::uint32_t ViewClipCode(LongVector& v) {
    const FrameScreen& screen = FrameScreenSettings();
    // A screen size of zero or less is taken as 1, since the guard sums divide by it.
    const std::int64_t w = screen.width > 0 ? screen.width : 1;
    const std::int64_t h = screen.height > 0 ? screen.height : 1;
    std::int64_t z = v.z;
    std::uint32_t code = 0;
    if (z > 0) {
        // The guard lies 256 pixels past the screen edge, expressed in view units. With width 320
        // and z 100 it is 100 + 160 = 260, which projects to 416 pixels from the centre: 160 to
        // the edge and 256 more.
        const std::int64_t guardX = z + z * 512 / w;
        const std::int64_t guardY = z + z * 256 / h;
        if (z <= GeomUnit().projection / 2) {
            code = ClipCode::kNear;
        } else if (z > 30000) {
            code = ClipCode::kFar;
        }
        if (v.x < 0) {
            v.x = -v.x;
            if (v.x >= z) code |= 0x20;
            if (v.x >= guardX) code |= 0x02;
        } else {
            if (v.x >= z) code |= 0x10;
            if (v.x >= guardX) code |= 0x01;
        }
        if (v.y < 0) {
            v.y = -v.y;
            if (v.y >= z) code |= 0x80;
            if (v.y >= guardY) code |= 0x08;
        } else {
            if (v.y >= z) code |= 0x40;
            if (v.y >= guardY) code |= 0x04;
        }
        return code;
    }
    std::int64_t guardX = -1;
    std::int64_t guardY = -1;
    if (z == 0) {
        z = -1;
        v.z = -1;
    } else {
        guardX = z + z * 512 / w;
        guardY = z + z * 256 / h;
    }
    const std::int64_t x = v.x;
    const std::int64_t y = v.y;
    code = ClipCode::kBehind;
    // z and the guards are negative here, so a side's bit is set unless the point lies far enough
    // over to the opposite side. With z -100, x 50 sets both 0x10 and 0x20, while x -200 sets 0x20
    // but not 0x10.
    if (x >= z) code |= 0x10;
    if (x >= guardX) code |= 0x01;
    if (-x >= z) code |= 0x20;
    if (-x >= guardX) code |= 0x02;
    if (y >= z) code |= 0x40;
    if (y >= guardY) code |= 0x04;
    if (-y >= z) code |= 0x80;
    if (-y >= guardY) code |= 0x08;
    return code;
}

void ClassifyBoxes(const ModelReader& model) {
    const std::uint64_t table = model.Dword(kBoxes);
    const std::uint32_t count = std::min(model.U32(table), kModelMaxBoxes);
    for (std::uint32_t b = 0; b < count; ++b) {
        const std::uint64_t at = table + 4 + 12ull * b;
        // first x, first y, first z, second z, second x, second y
        const std::int16_t xs[2] = {static_cast<std::int16_t>(model.U16(at)),
                                    static_cast<std::int16_t>(model.U16(at + 8))};
        const std::int16_t ys[2] = {static_cast<std::int16_t>(model.U16(at + 2)),
                                    static_cast<std::int16_t>(model.U16(at + 10))};
        const std::int16_t zs[2] = {static_cast<std::int16_t>(model.U16(at + 4)),
                                    static_cast<std::int16_t>(model.U16(at + 6))};
        std::uint32_t orCodes = 0;
        std::uint32_t andCodes = ~0u;
        for (int corner = 0; corner < 8; ++corner) {
            // The bits of the corner number pick the coordinates: corner 5 takes the second x, the
            // first y and the second z.
            const ShortVector v{xs[corner & 1], ys[(corner >> 1) & 1], zs[corner >> 2], 0};
            LongVector p;
            std::int32_t depth = 0;
            // Goes through the geometry unit, so the model's transforms must be loaded before the
            // boxes are classified.
            RotTrans(0, v, p, depth);
            const std::uint32_t code = ViewClipCode(p);
            orCodes |= code;
            andCodes &= code;
        }
        std::uint8_t boxClass = kBoxInside;
        // The order of the tests is the priority. A bit common to the eight corners culls, except
        // 0x200, which the mask leaves out; then one guard bit is enough to clip, and a near
        // corner comes after that. A corner behind the eye always sets a guard bit, so such a box
        // ends as culled or clipped. Boxes that pass the screen edge but stay within the guard
        // band remain inside.
        if (orCodes == 0) {
            boxClass = kBoxInside;
        } else if (andCodes & 0x5FF) {
            boxClass = kBoxCulled;
        } else if (orCodes & 0x00F) {
            boxClass = kBoxClipped;
        } else if (orCodes & ClipCode::kNear) {
            boxClass = kBoxNearEye;
        }
        g_boxClasses[b] = boxClass;
    }
}

void RotTransPersVerts(const ModelReader& model, ViewVertex* buffer) {
    // The table holds a box count and one range per box, then a pair count and 8-byte pairs of a
    // range and its two box numbers, then one trailing range.
    const std::uint64_t table = model.Dword(kRanges);
    const std::uint32_t boxes = model.U32(table);
    for (std::uint32_t k = 0; k < boxes; ++k) {
        const std::uint32_t range = model.U32(table + 4 + 4ull * k);
        const VertexPath path = PathOfClass(ClassOf(k));
        if (range != 0 && path != nullptr) TransformRange(model, range, path, buffer);
    }
    const std::uint64_t pairsAt = table + 4 + 4ull * boxes;
    const std::uint32_t pairs = model.U32(pairsAt);
    for (std::uint32_t i = 0; i < pairs; ++i) {
        const std::uint32_t range = model.U32(pairsAt + 4 + 8ull * i);
        const std::uint32_t pair = model.U32(pairsAt + 8 + 8ull * i);
        const std::uint8_t a = ClassOf(pair & 0xFFFF);
        const std::uint8_t b = ClassOf(pair >> 16);
        VertexPath path = nullptr;
        // Vertices shared by two boxes take the path of the more demanding class, because the
        // clipped box's polygons will read their codes. If one box is inside and the other culled
        // they are still projected; if both are culled they are left alone.
        if (a == kBoxClipped || b == kBoxClipped) {
            path = TransformWithCode;
        } else if (a == kBoxNearEye || b == kBoxNearEye) {
            path = TransformNearTest;
        } else if (a == kBoxInside || b == kBoxInside) {
            path = FastProjection;
        }
        if (range != 0 && path != nullptr) TransformRange(model, range, path, buffer);
    }
    const std::uint32_t trailing = model.U32(pairsAt + 4 + 8ull * pairs);
    // The trailing range names no box, so no class can shorten its work and it gets the path with
    // the full clip code.
    if ((trailing >> 16) != 0) TransformRange(model, trailing, TransformWithCode, buffer);
}

void RotTransPersParticles(const ShortVector* points, std::int32_t count, ViewVertex* buffer) {
    // Points past kVertexBufferSize are dropped; the buffer needs room for the smaller of that and
    // count.
    for (std::int32_t i = 0; i < count && i < static_cast<std::int32_t>(kVertexBufferSize); ++i)
        TransformWithCode(points[i], buffer[i]);
}

void ClearPlaneBits() {
    // Ones mean skipped, so a plane that is not computed afterwards hides its polygons.
    std::fill(std::begin(g_planeBits), std::end(g_planeBits), ~0u);
}

void ComputePlaneSides(const ModelReader& model, const ShortVector& camera) {
    const std::uint64_t table = model.Dword(kPlanes);
    const std::uint32_t groups = model.U32(table);
    std::uint64_t distance = table + model.U32(table + 4);
    const std::uint64_t normals = model.Dword(kNormals);
    std::uint32_t plane = 0;
    for (std::uint32_t g = 0; g < groups; ++g) {
        const std::uint64_t at = table + 8 + 8ull * g;
        const std::uint32_t d = model.U16(at + 6);
        // The group's three normals as the rows of the geometry unit, the camera through it:
        // one transform gives the three dot products.
        RotationMatrix rows;
        std::uint32_t counts[3];
        for (int k = 0; k < 3; ++k) {
            // The word packs two things. Its upper 13 bits are the normal's byte offset, a
            // multiple of 8, and its low 3 bits are the low part of the plane count, whose upper 5
            // bits come from the group's last word. A word of 0x13 with a field of 2 gives offset
            // 0x10 and 2 * 8 + 3 = 19 planes.
            const std::uint32_t word = model.U16(at + 2ull * static_cast<unsigned>(k));
            const ShortVector n = model.Vector(normals + (word & 0xFFF8));
            rows.m[k][0] = n.x;
            rows.m[k][1] = n.y;
            rows.m[k][2] = n.z;
            counts[k] = (((d >> (5 * k)) & 0x1F) << 3) | (word & 7);
        }
        // This replaces the model's rotation in the geometry unit, so the boxes and vertices must
        // be finished before this function runs.
        SetGeomRotation(rows);
        SetGeomTranslation(TransformMatrix{});
        LongVector dots;
        std::int32_t depth = 0;
        RotTrans(0, camera, dots, depth);
        const std::int32_t side[3] = {dots.x, dots.y, dots.z};
        for (int k = 0; k < 3; ++k) {
            // Planes with the same normal share one dot product and differ by distance. The plane
            // number and distance pointer run on across normals and groups, so even a skipped
            // plane would shift those after it.
            for (std::uint32_t i = 0; i < counts[k]; ++i, ++plane, distance += 2) {
                if (plane >= kModelMaxPlanes) return;
                const auto limit = static_cast<std::int16_t>(model.U16(distance));
                const std::uint32_t bit = 1u << (plane & 31);
                // A camera exactly on the plane leaves the bit clear, and the polygons are drawn.
                if (side[k] < limit) {
                    g_planeBits[plane >> 5] |= bit;
                } else {
                    g_planeBits[plane >> 5] &= ~bit;
                }
            }
        }
    }
}

void DrawModelBSP(const ModelReader& model) {
    const ModelWalk walk(model);
    // The span buffer takes polygons front to back; without it they go back to front. Both walks
    // start at the root.
    if (SpanBufferActive) {
        walk.WalkWorld(0);
    } else {
        walk.Walk(0);
    }
}

RasterPolygon ModelRasterPolygon(const ModelReader& model, std::uint64_t record) {
    RasterPolygon p;
    // Four corners are read even for a triangle. Their x and y are the record's own values, which
    // DrawModelPolygon and DrawClipped replace for the corners they draw.
    for (std::uint32_t i = 0; i < 4; ++i) {
        const std::uint64_t at = record + kCornerBytes * i;
        RasterVertex& v = p.vertices[i];
        v.x = static_cast<std::int16_t>(model.U16(at));
        v.y = static_cast<std::int16_t>(model.U16(at + 2));
        v.red = Byte(model, at + 4);
        v.green = Byte(model, at + 5);
        v.blue = Byte(model, at + 6);
        v.spare = Byte(model, at + 7);
        v.u = static_cast<std::int16_t>(model.U16(at + 8));
        v.v = static_cast<std::int16_t>(model.U16(at + 10));
    }
    p.textureId = static_cast<ResourceId>(model.U32(record + kRecordTexture));
    p.count = static_cast<std::int16_t>(model.U16(record + kRecordCount));
    p.spare = Byte(model, record + kRecordSpare);
    p.kind = Byte(model, record + kRecordMode);
    return p;
}

void DrawModelPolygon(const ModelReader& model, std::uint64_t record) {
    RasterPolygon polygon = ModelRasterPolygon(model, record);
    const std::int32_t count = std::clamp<std::int32_t>(polygon.count, 0, kPolygonMaxVertices);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t index =
            model.U16(record + kRecordIndices + 2ull * static_cast<unsigned>(i));
        // An index outside the buffer falls back to vertex 0 instead of reading past the array.
        const ViewVertex& v = g_vertices[index < kVertexBufferSize ? index : 0];
        polygon.vertices[i].x = v.screenX;
        polygon.vertices[i].y = v.screenY;
    }
    DrawPolygonPrim(model, record, polygon);
}

ResourceId DrawPolygonPrim(const ModelReader& model, std::uint64_t record, RasterPolygon& polygon) {
    std::uint8_t mode = polygon.kind;
    if (mode & kModeTextured) {
        if (polygon.textureId == 0) {
            // The page drawn this frame is the texture; the model itself remembers that the
            // polygon draws plain (the one write the renderer makes into model data, which
            // lies in the model cache's writable section).
            mode = static_cast<std::uint8_t>(mode & ~kModeRasterBits);
            // Written only if the record lies within the model's data. The texture id there stays
            // 0, so later draws come through this branch again.
            if (model.Holds(record + kRecordMode, 1))
                const_cast<std::uint8_t*>(model.Header())[record + kRecordMode] = mode;
            polygon.kind = mode;
            polygon.textureHandle = PageSurface();
            for (RasterVertex& v : polygon.vertices)
                v.red = v.green = v.blue = kPageGrey;
        } else {
            // A subtexture draws as its slot's current variant; the model keeps its own id.
            polygon.textureId = RemapSubTexture(polygon.textureId);
        }
    } else {
        polygon.textureId = 0;
    }
    // The bounds are taken from the final corner positions, so this has to come after the callers
    // have set them and before the draw.
    CPolygon::CalcBounds(polygon);
    if (CPolygon* raster = RasterInterface(mode)) raster->Draw(&polygon);
    return polygon.textureId;
}

void ClipPolygonNear(const ModelReader& model, std::uint64_t record) {
    // A count other than 4 is handled as a triangle.
    const std::int32_t count = model.U16(record + kRecordCount) == 4 ? 4 : 3;
    std::uint32_t indices[4] = {};
    std::uint32_t andCodes = ~0u;
    std::uint32_t orCodes = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        indices[i] = model.U16(record + kRecordIndices + 2ull * static_cast<unsigned>(i));
        if (indices[i] >= kVertexBufferSize) indices[i] = 0;
        andCodes &= g_vertices[indices[i]].code;
        orCodes |= g_vertices[indices[i]].code;
    }
    // A bit shared by the corners means they lie beyond the same edge or plane, so nothing of the
    // polygon can be seen.
    if (andCodes != 0) return;
    if ((orCodes & (ClipCode::kBehind | ClipCode::kNear)) == 0) {
        DrawModelPolygon(model, record);
        return;
    }
    const RasterPolygon base = ModelRasterPolygon(model, record);
    // The outline: a quad's corners come in the raster order (0 top left, 1 top right,
    // 2 bottom left, 3 bottom right), so its outline runs 0, 1, 3, 2.
    static constexpr int kTriangle[3] = {0, 1, 2};
    static constexpr int kQuad[4] = {0, 1, 3, 2};
    const int* order = count == 4 ? kQuad : kTriangle;
    ClipVertex corners[4];
    for (std::int32_t i = 0; i < count; ++i) {
        // Position, colour and texture point are picked through the same order entry, so they stay
        // together when a quad's corners are rearranged.
        const ViewVertex& v = g_vertices[indices[order[i]]];
        const RasterVertex& r = base.vertices[order[i]];
        corners[i] = {v.x, v.y, v.z, r.red, r.green, r.blue, r.u, r.v, v.z < kNearClipZ};
    }
    // One plane cuts a flat polygon of n corners into at most n + 1: five for a quad. A quad
    // whose corners do not lie in one plane can cross it four times: six corners.
    ClipVertex outline[2 * kPolygonMaxVertices];
    int n = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const ClipVertex& a = corners[i];
        const ClipVertex& b = corners[(i + 1) % count];
        if (!a.behind) outline[n++] = a;
        // The corner in front is passed first whichever way the edge runs, so two clipped polygons
        // that share an edge are cut at the same point and leave no gap.
        if (a.behind != b.behind)
            outline[n++] =
                a.behind ? CutAtNearPlane(b, a, base.kind) : CutAtNearPlane(a, b, base.kind);
    }
    switch (n) {
    case 3:
        DrawClipped(model, record, base, outline, {0, 1, 2});
        break;
    case 4:
        // The last two points are swapped to go from outline order back to the raster order of a
        // quad.
        DrawClipped(model, record, base, outline, {0, 1, 3, 2});
        break;
    case 5:
        // Three triangles, 0 1 2, 0 2 4 and 2 3 4, cover the five-cornered outline without
        // overlap.
        DrawClipped(model, record, base, outline, {0, 1, 2});
        DrawClipped(model, record, base, outline, {0, 2, 4});
        DrawClipped(model, record, base, outline, {2, 3, 4});
        break;
    default:
        // Six corners of a twisted quad, as a fan; fewer than three leave nothing.
        for (int i = 1; i + 1 < n; ++i)
            DrawClipped(model, record, base, outline, {0, i, i + 1});
        break;
    }
}

void DrawModelNode(std::int32_t node) {
    if (node < 0 || node >= kModelNodeCount) return;
    std::int32_t drawn = node;
    const ModelNode& n = ModelNodeAt(node);
    if ((n.flags & ModelFlag::kReady) == 0) {
        // A node that is not ready draws its alias if that one is ready. The alias is followed one
        // step, not through a further alias. Without an alias the drawable flag is enough.
        if (n.alias >= 0) {
            if (n.alias >= kModelNodeCount || (ModelNodeAt(n.alias).flags & ModelFlag::kReady) == 0)
                return;
            drawn = n.alias;
        } else if ((n.flags & ModelFlag::kDrawable) == 0) {
            return;
        }
    }
    if (const std::optional<ModelReader> model = DrawableModel(drawn)) DrawModel(*model);
}

void DrawModel(const ModelReader& model) {
    const PrimitiveBuffers& prims = PrimBuffers();
    if (model.Dword(kNeedsPrimitiveSpace) != 0 && prims.next > prims.end) return;

    const SlotDrawContext& context = CurrentDrawContext();
    // The transforms come first because the box classes and vertices are computed through them.
    // The classes then choose the vertex paths, and the plane sides follow last of the three,
    // since they overwrite the unit's rotation and translation.
    SetGeomRotation(context.screen.rotation);
    SetGeomTranslation(context.screen);
    SetGeomObjectTransform(context.object);
    ClassifyBoxes(model);
    RotTransPersVerts(model, g_vertices);
    ClearPlaneBits();
    const ShortVector camera{static_cast<std::int16_t>(context.camera.x),
                             static_cast<std::int16_t>(context.camera.y),
                             static_cast<std::int16_t>(context.camera.z), 0};
    ComputePlaneSides(model, camera);
    SetSortOverride(static_cast<std::int32_t>(model.Dword(kSortGroup)), 1);
    DrawModelBSP(model);
}
