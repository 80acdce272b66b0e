// The five-plane clipper: Sutherland-Hodgman passes between two fixed vertex lists, then a fan
// of raster records from the primitive buffer.
#include "port/polygon_clip.h"

#include <algorithm>
#include <limits>
#include <new>

#include "graphics/polygon.h"
#include "port/bsp_renderer.h"
#include "port/coord_frame.h"
#include "port/graphics_glue.h"

namespace {

constexpr std::int32_t kNearZ = 16;
// Marks a vertex of the lists whose screen point is known: the caller's vertices and new ones
// once projected. A new vertex carries kClipAlways alone until then.
constexpr std::uint16_t kProjected = 0x0020;

// The passes in their order: near, then x = Z, -x = Z, y = Z, -y = Z.
constexpr std::uint16_t kPassOrder[5] = {ClipPlane::kNear, ClipPlane::kRight, ClipPlane::kLeft,
                                         ClipPlane::kBottom, ClipPlane::kTop};

// How far inside the plane the vertex lies: 0 or more inside, negative outside.
std::int64_t Distance(const ClipVertex& v, std::uint16_t plane) {
    switch (plane) {
    case ClipPlane::kNear:
        return std::int64_t{v.z} - kNearZ;
    case ClipPlane::kRight:
        return std::int64_t{v.z} - v.x;
    case ClipPlane::kLeft:
        return std::int64_t{v.z} + v.x;
    case ClipPlane::kBottom:
        return std::int64_t{v.z} - v.y;
    default:
        return std::int64_t{v.z} + v.y;
    }
}

bool Inside(const ClipVertex& v, std::uint16_t plane) {
    // A vertex exactly on a side plane is inside; the near plane's inside starts at Z = 16.
    return Distance(v, plane) >= 0;
}

std::int16_t Cut16(std::int64_t value) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

std::int32_t Cut32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The point where the edge from the inside vertex a to the outside vertex b meets the plane,
// with t in 16.16 taken from a.
ClipVertex Cut(const ClipVertex& a, const ClipVertex& b, std::uint16_t plane, std::uint32_t flags) {
    const std::int64_t da = Distance(a, plane);
    const std::int64_t db = Distance(b, plane);
    const std::int64_t t = (da << 16) / (da - db);
    auto at = [t](std::int64_t from, std::int64_t to) { return from + (((to - from) * t) >> 16); };
    ClipVertex c = a;
    c.x = Cut32(at(a.x, b.x));
    c.y = Cut32(at(a.y, b.y));
    c.z = Cut32(at(a.z, b.z));
    if (flags & ClipFlag::kGouraud) {
        c.red = static_cast<std::uint8_t>(at(a.red, b.red));
        c.green = static_cast<std::uint8_t>(at(a.green, b.green));
        c.blue = static_cast<std::uint8_t>(at(a.blue, b.blue));
    }
    if (flags & ClipFlag::kTextured) {
        c.u = static_cast<std::uint8_t>(at(a.u, b.u));
        c.v = static_cast<std::uint8_t>(at(a.v, b.v));
    }
    // Rounding must not leave the new vertex outside: on the near plane Z is exactly 16, on a
    // side plane the vertex moves inside by Z / 128 along the clipped axis.
    const std::int32_t push = c.z >> 7;
    switch (plane) {
    case ClipPlane::kNear:
        c.z = kNearZ;
        break;
    case ClipPlane::kRight:
        c.x -= push;
        break;
    case ClipPlane::kLeft:
        c.x += push;
        break;
    case ClipPlane::kBottom:
        c.y -= push;
        break;
    default:
        c.y += push;
        break;
    }
    c.code = ClipPlane::kClipAlways;
    return c;
}

// One plane pass from `in` into `out`; false when the output would not fit in a list.
bool Pass(const ClipVertex* in, std::int32_t count, ClipVertex* out, std::int32_t& outCount,
          std::uint16_t plane, std::uint32_t flags) {
    outCount = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const ClipVertex& a = in[i];
        const ClipVertex& b = in[(i + 1) % count];
        const bool aInside = Inside(a, plane);
        const bool bInside = Inside(b, plane);
        if (aInside) {
            if (outCount == kClipListSize) return false;
            out[outCount++] = a;
        }
        if (aInside != bInside) {
            if (outCount == kClipListSize) return false;
            out[outCount++] = aInside ? Cut(a, b, plane, flags) : Cut(b, a, plane, flags);
        }
    }
    return true;
}

void SetVertex(RasterVertex& out, const ClipVertex& in, const ClipVertex& first,
               std::uint32_t flags) {
    out.x = in.screenX;
    out.y = in.screenY;
    const ClipVertex& colour = (flags & ClipFlag::kGouraud) ? in : first;
    out.red = colour.red;
    out.green = colour.green;
    out.blue = colour.blue;
}

void DrawFan(const ClipVertex* list, std::int32_t count, std::uint32_t flags) {
    const std::uint8_t mode = static_cast<std::uint8_t>(flags & ClipFlag::kMode);
    CPolygon* raster = RasterInterface(mode);
    if (raster == nullptr) return;
    const ClipVertex& first = list[0];
    const ResourceId texture = static_cast<ResourceId>(first.textureLow) |
                               static_cast<ResourceId>(first.textureHigh) << 16;
    for (std::int32_t i = 1; i + 1 < count; ++i) {
        void* space = AllocPrim(sizeof(RasterPolygon));
        if (space == nullptr) continue;
        auto* record = new (space) RasterPolygon;
        record->count = 3;
        record->kind = mode;
        const ClipVertex* corners[3] = {&first, &list[i], &list[i + 1]};
        for (int c = 0; c < 3; ++c)
            SetVertex(record->vertices[c], *corners[c], first, flags);
        if (flags & ClipFlag::kTextured) {
            auto packed = [](const ClipVertex& v) {
                return static_cast<std::uint32_t>(v.u) | static_cast<std::uint32_t>(v.v) << 16;
            };
            CPolygon::SetTexCoord0(*record, packed(*corners[0]));
            CPolygon::SetTexCoord1(*record, packed(*corners[1]));
            CPolygon::SetTexCoord2(*record, packed(*corners[2]));
            record->textureId = texture;
            if (texture == 0) record->textureHandle = PageSurface();
        }
        CPolygon::CalcBounds(*record);
        raster->Draw(record);
    }
}

} // namespace

std::uint16_t ClipCodeOf(const ClipVertex& v) {
    std::uint16_t code = ClipPlane::kClipAlways;
    if (v.z <= kNearZ - 1) code |= ClipPlane::kNear;
    if (v.x > v.z) code |= ClipPlane::kRight;
    if (-std::int64_t{v.x} > v.z) code |= ClipPlane::kLeft;
    if (v.y > v.z) code |= ClipPlane::kBottom;
    if (-std::int64_t{v.y} > v.z) code |= ClipPlane::kTop;
    return code;
}

void ClipPolygon(const ClipVertex* const* vertices, std::int32_t count, std::uint32_t flags) {
    if (vertices == nullptr || count < 3 || count > kClipMaxInput) return;
    ClipVertex lists[2][kClipListSize];
    std::uint16_t andCodes = ClipPlane::kPlanes;
    std::uint16_t orCodes = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        lists[0][i] = *vertices[i];
        const std::uint16_t code = ClipCodeOf(lists[0][i]);
        lists[0][i].code = code | kProjected;
        andCodes &= code;
        orCodes |= code;
    }
    if (andCodes != 0) return;

    std::int32_t current = 0;
    std::int32_t n = count;
    for (const std::uint16_t plane : kPassOrder) {
        if ((orCodes & plane) == 0) continue;
        std::int32_t out = 0;
        // Whether a vertex is inside is measured again at each pass, so that a vertex made by
        // an earlier pass is clipped by the later planes as well.
        if (!Pass(lists[current], n, lists[1 - current], out, plane, flags)) return;
        current = 1 - current;
        n = out;
        if (n < 3) return;
    }

    const FrameScreen& screen = FrameScreenSettings();
    for (std::int32_t i = 0; i < n; ++i) {
        ClipVertex& v = lists[current][i];
        if (v.code != ClipPlane::kClipAlways) continue;
        if (v.z == 0) return;
        v.screenX = Cut16(screen.centreX + std::int64_t{v.x} * screen.centreX / v.z);
        v.screenY = Cut16(screen.centreY + std::int64_t{v.y} * screen.centreY / v.z);
        v.code = ClipCodeOf(v) | kProjected;
    }
    DrawFan(lists[current], n, flags);
}
