// The geometry unit: the console's current rotation and translation, projection distance and
// screen offset, and the transforms that load and use them, with the table of H x 65536 / z
// that goes with the projection distance.
#pragma once

#include <cstdint>

#include "port/fixed_math.h"

// A projected point on the screen.
struct ScreenXY {
    std::int16_t x = 0;
    std::int16_t y = 0;

    bool operator==(const ScreenXY&) const = default;
};

struct GeometryUnit {
    RotationMatrix rotation;
    LongVector translation;
    std::int32_t projection = 1000; // H
    std::int32_t offsetX = 0;       // the screen centre the projection adds
    std::int32_t offsetY = 0;
    // The current object's unscaled camera-space placement, which the cheap projection of
    // unclipped model vertices uses; null for none (the unit's own placement is used).
    const TransformMatrix* object = nullptr;
};

const GeometryUnit& GeomUnit();

// The Z table: entry z + 2048 is H x 65536 / z for z = -2048..2047 (entry 2048 is left alone).
constexpr std::int32_t kZTableEntries = 4096;
constexpr std::int32_t kZTableZero = 2048;
// The table, or null before InitGeometryUnit and after FreeZTable.
const std::int32_t* GeomZTable();

// Identity rotation, no translation, no screen offset, H = 1000; the Z table is allocated once,
// and the model renderer's statistics timers are made and attached once (they are never
// started).
void InitGeometryUnit();
void FreeZTable();
// Takes the model renderer's timers out of the statistics manager and deletes them, for a
// program that ends its use of the renderer long before the manager goes (the installer); the
// next InitGeometryUnit makes them again.
void FreeRendererTimers();
void SetGeomRotation(const RotationMatrix& rotation);
// Takes the translation part of the placement.
void SetGeomTranslation(const TransformMatrix& placement);
void SetGeomScreenOffset(std::int32_t x, std::int32_t y);
void SetGeomObjectTransform(const TransformMatrix* object);
// A new H is stored, written to cstrm and the Z table rebuilt; the same H changes nothing.
void SetZTableDistance(std::int32_t h);

// out = R v >> 12 + T; depth = out.z >> 2. Answer the pass-through value.
std::int32_t RotTrans(std::int32_t passThrough, const ShortVector& v, LongVector& out,
                      std::int32_t& depth);
// Z = (R v >> 12).z + T.z; when Z is not 0 the screen point is x H / Z + OFX (y likewise),
// else it stays as it was. depth = Z >> 2, flag = 0.
std::int32_t RotTransPers(std::int32_t passThrough, const ShortVector& v, ScreenXY& out,
                          std::int32_t& depth, std::int32_t& flag);
// RotTransPers of four vertices; depth is that of the last.
std::int32_t RotTransPers4(std::int32_t passThrough, const ShortVector v[4], ScreenXY out[4],
                           std::int32_t& depth, std::int32_t& flag);
// out = R x m.
void ApplyGeomToMatrix(const RotationMatrix& m, RotationMatrix& out);
// out = R v >> 12.
void ApplyGeomToVector(const ShortVector& v, LongVector& out);
