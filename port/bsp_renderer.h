// The model renderer: one cached model drawn under the object matrix the render list loaded.
// Its bounding boxes are classified against the view, only the vertices of boxes that can be
// seen are transformed and projected, one bit per model plane says on which side the camera
// lies, and the BSP tree is walked back to front (or front to back in the world pass, where the
// rasteriser's span coverage hides what lies behind). Every polygon that faces the camera goes
// to the raster interface of its mode, through a clip at z = 16 when its box crosses the near
// plane.
#pragma once

#include <cstdint>

#include "graphics/polygon.h"
#include "port/fixed_math.h"
#include "port/model_reader.h"

// A transformed vertex: view-space X, Y, Z (screen-scaled, so that the screen edges lie at
// |X| = Z and |Y| = Z), the screen point and the clip code.
struct ViewVertex {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::int16_t screenX = 0;
    std::int16_t screenY = 0;
    std::uint32_t code = 0;
};

constexpr std::uint32_t kVertexBufferSize = kModelMaxVertices;
constexpr std::uint32_t kPlaneBitWords = kModelMaxPlanes / 32;
// The near plane the clip cuts polygons at.
constexpr std::int32_t kNearClipZ = 16;

// Box classes.
constexpr std::uint8_t kBoxInside = 0;  // drawn without clipping
constexpr std::uint8_t kBoxCulled = 1;  // nothing of it is drawn
constexpr std::uint8_t kBoxClipped = 2; // some corner beyond the guard band or behind the eye
constexpr std::uint8_t kBoxNearEye = 4; // some corner near the eye; drawn as class 0

// Clip codes of ViewClipCode and of the vertex buffer.
namespace ClipCode {
constexpr std::uint32_t kBehind = 0x100; // at or behind the eye
constexpr std::uint32_t kNear = 0x200;   // near the eye
constexpr std::uint32_t kFar = 0x400;
} // namespace ClipCode

// The raster interface of a polygon mode: bit 0 gouraud, bit 1 translucent, bit 3 textured.
CPolygon* RasterInterface(std::uint8_t mode);
// The surface of the game's off-screen page, which textured polygons without a texture id
// take; null while no page is installed.
CMEM* PageSurface();

// The renderer's buffers, valid while one model is drawn.
ViewVertex* ModelVertexBuffer();
const std::uint8_t* BoxClasses();
const std::uint32_t* PlaneBits();

// The code of a view-space point against the screen edges, the guard band, the eye and the far
// distance. A point at z = 0 gets z = -1; a negative x or y in front of the eye is stored back
// as its magnitude.
std::uint32_t ViewClipCode(LongVector& v);
// The class of every box of the model's box table, from its eight corners transformed by the
// geometry unit.
void ClassifyBoxes(const ModelReader& model);
// Transforms the vertices of the model's vertex ranges into the buffer by the classes of their
// boxes: class 0 by the cheap projection, class 1 not at all, class 2 with clip codes, class 4
// with the near test; each pair of boxes by the costlier of its two; the trailing range always
// with clip codes.
void RotTransPersVerts(const ModelReader& model, ViewVertex* buffer);
// The full transform with clip codes of `count` points (a particle's position has the layout of
// a ShortVector).
void RotTransPersParticles(const ShortVector* points, std::int32_t count, ViewVertex* buffer);
// Every plane bit set: a plane not written counts as having the camera behind it.
void ClearPlaneBits();
// The plane bits of the model's split planes for the camera (in the model's axes).
void ComputePlaneSides(const ModelReader& model, const ShortVector& camera);
// Walks the model's BSP tree and draws its polygons: front to back while the rasteriser's
// world-pass flag is set, else back to front.
void DrawModelBSP(const ModelReader& model);

// The polygon record at byte `record` of the model as the raster record: its colours, u, v,
// texture id, vertex count and mode, with no screen points yet.
RasterPolygon ModelRasterPolygon(const ModelReader& model, std::uint64_t record);
// Draws the model's polygon at byte `record` with its screen points from the vertex buffer.
void DrawModelPolygon(const ModelReader& model, std::uint64_t record);
// Draws a raster record of the model's polygon at byte `record` through the interface of its
// mode. A textured polygon without a texture id takes the off-screen page and grey 248, and
// its mode bits 0-2 are cleared in the model. Answers the texture id drawn with.
ResourceId DrawPolygonPrim(const ModelReader& model, std::uint64_t record, RasterPolygon& polygon);
// Draws the polygon cut at z = 16 where it reaches behind the near plane.
void ClipPolygonNear(const ModelReader& model, std::uint64_t record);

// Draws the model under the current slot's object matrix: nothing when it needs primitive
// space and the frame's primitive buffer is past its end.
void DrawModel(const ModelReader& model);
// The default draw callback of a slot: the node's model (its alias while it is not ready)
// under the slot's object matrix. Nothing for -1, an index outside 0..254 or a damaged node.
void DrawModelNode(std::int32_t node);
