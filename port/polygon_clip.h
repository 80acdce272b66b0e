// The general clipper of view-space polygons against the five planes of the view volume: the
// near plane at Z = 16 and the four sides |X| = Z, |Y| = Z of the screen-scaled view space. The
// clipped polygon is drawn as a fan of triangles whose records lie in the frame's primitive
// buffer.
#pragma once

#include <cstdint>

// Clip codes: kClipAlways is set on every vertex; the others say on which side of a plane the
// vertex lies outside the view volume.
namespace ClipPlane {
constexpr std::uint16_t kRight = 0x01;  // X > Z
constexpr std::uint16_t kLeft = 0x02;   // -X > Z
constexpr std::uint16_t kBottom = 0x04; // Y > Z
constexpr std::uint16_t kTop = 0x08;    // -Y > Z
constexpr std::uint16_t kNear = 0x10;   // Z <= 15
constexpr std::uint16_t kPlanes = 0x1F;
constexpr std::uint16_t kClipAlways = 0x8000;
} // namespace ClipPlane

struct ClipVertex {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::int16_t screenX = 0;
    std::int16_t screenY = 0;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t spare = 0;
    std::uint16_t code = 0;
    std::uint8_t u = 0;
    std::uint8_t v = 0;
    std::uint16_t textureLow = 0; // the texture id: low | high << 16; 0 the off-screen page
    std::uint16_t textureHigh = 0;
};

// The polygon flags: bit 0 gouraud (colours are interpolated), bit 3 textured (u, v are); the
// low four bits choose the raster interface as a model polygon's mode does.
namespace ClipFlag {
constexpr std::uint32_t kGouraud = 0x01;
constexpr std::uint32_t kTextured = 0x08;
constexpr std::uint32_t kMode = 0x0F;
} // namespace ClipFlag

// The clipper's two vertex lists.
constexpr std::int32_t kClipListSize = 32;
// Each plane can add one vertex to a convex polygon, so that five passes stay within a list.
constexpr std::int32_t kClipMaxInput = kClipListSize - 5;

// The code of a view-space point (kClipAlways and the planes it lies outside).
std::uint16_t ClipCodeOf(const ClipVertex& v);

// Clips the polygon (its vertices' screen points already projected) and draws it as a
// triangle fan (0, i, i + 1). Fewer than 3 or more than kClipMaxInput vertices draw nothing;
// so does a polygon a pass would grow beyond a list, or a new vertex at Z = 0. A triangle whose
// record does not fit in the primitive buffer is skipped.
void ClipPolygon(const ClipVertex* const* vertices, std::int32_t count, std::uint32_t flags);
