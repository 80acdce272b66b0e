// The geometry unit and its Z table.
#include "port/geometry_unit.h"

#include <algorithm>
#include <iterator>

#include "core/memory_broker.h"
#include "core/memory_handle.h"
#include "core/output_stream.h"
#include "core/statistics.h"
#include "core/string_functions.h"

namespace {

// Holds one shared rotation, translation, projection distance and screen offset, which the setters
// load and the transforms read, so a transform answers for whatever was set last. Vertices are
// rotated in 64-bit sums, moved by the translation and, for screen points, divided by their z. The
// Z table follows the projection distance and is rebuilt when that changes. InitGeometryUnit has
// to come first, since it allocates the table and puts the unit in its starting state.
GeometryUnit g_unit;
std::int32_t* g_zTable = nullptr;

LongVector Widen(const ShortVector& v) {
    return {v.x, v.y, v.z};
}

// R v >> 12, in 64-bit sums.
LongVector Rotate(const ShortVector& v) {
    LongVector out;
    ApplyMatrix(g_unit.rotation, Widen(v), out);
    return out;
}

// The caller must rule out z = 0. With H = 240, a coordinate of 100 at z = 400 and an offset of
// 160 give 24000 / 400 + 160 = 220. The cast keeps the low 16 bits and does not clamp.
std::int16_t Project(std::int32_t coordinate, std::int32_t z, std::int32_t offset) {
    const std::int64_t screen = std::int64_t{coordinate} * g_unit.projection / z + offset;
    return static_cast<std::int16_t>(screen);
}

// Needs the table allocated and the new H already stored. With H = 240, z = 2 fills entry 2050
// with 7864320; z = 0 is skipped because it would divide by zero.
void BuildZTable() {
    for (std::int32_t z = -kZTableZero; z < kZTableEntries - kZTableZero; ++z) {
        if (z != 0) g_zTable[z + kZTableZero] = MulDivS(g_unit.projection, 65536, z);
    }
}

// The model renderer's timers: made once for the statistics manager they were made for, which
// owns them; never started.
constexpr const char* kRendererTimers[] = {"RotTransPersVerts", "BSP Traversal + primitive start",
                                           "BACK CULL", "EXTENT"};
const CStatisticsManager* g_timersFor = nullptr;
CStatistic* g_timers[std::size(kRendererTimers)] = {};

void MakeRendererTimers() {
    // A different manager gets a new set, and the old pointers are overwritten without a delete
    // because their own manager owns them.
    if (g_pStatisticsManager == nullptr || g_pStatisticsManager == g_timersFor) return;
    g_timersFor = g_pStatisticsManager;
    for (std::size_t i = 0; i < std::size(kRendererTimers); ++i) {
        g_timers[i] = new CTimerStatistic(kRendererTimers[i]);
        g_pStatisticsManager->Attach(g_timers[i]);
    }
}

bool IsRendererTimer(const CStatistic* statistic) {
    // Compares addresses only, so a pointer left in g_timers is never followed here.
    return std::find(std::begin(g_timers), std::end(g_timers), statistic) != std::end(g_timers);
}

} // namespace

const GeometryUnit& GeomUnit() {
    return g_unit;
}

const std::int32_t* GeomZTable() {
    return g_zTable;
}

void InitGeometryUnit() {
    SetIdentityMatrix(g_unit.rotation);
    g_unit.translation = {};
    g_unit.offsetX = g_unit.offsetY = 0;
    // Stored directly, so the table is not built here; it fills at the next SetZTableDistance
    // whose distance differs from 1000.
    g_unit.projection = 1000;
    g_unit.object = nullptr;
    MakeRendererTimers();
    if (g_zTable == nullptr) {
        g_zTable = static_cast<std::int32_t*>(MemNew(kZTableEntries * sizeof(std::int32_t)));
        for (std::int32_t i = 0; i < kZTableEntries; ++i)
            g_zTable[i] = 0;
    }
}

void FreeZTable() {
    MemDelete(g_zTable);
    // The null lets InitGeometryUnit allocate again and makes SetZTableDistance skip the rebuild.
    g_zTable = nullptr;
}

void FreeRendererTimers() {
    // A manager that went has deleted them with itself; the one they were made for still
    // holds them in its list, from which they are taken before they go.
    if (g_timersFor != nullptr && g_timersFor == g_pStatisticsManager) {
        CHandleList& list = g_pStatisticsManager->list;
        for (CMEM* handle = list.head; handle;) {
            CStatistic* statistic;
            {
                CMemLock lock(handle);
                statistic = lock.get<CStatistic>();
                // The successor is read before the node can be removed and deleted below, after
                // which its link would be gone.
                handle = statistic->next;
            }
            if (!IsRendererTimer(statistic)) continue;
            list.RemoveNode(statistic);
            delete statistic;
        }
    }
    g_timersFor = nullptr;
    std::fill(std::begin(g_timers), std::end(g_timers), nullptr);
}

void SetGeomRotation(const RotationMatrix& rotation) {
    g_unit.rotation = rotation;
}

void SetGeomTranslation(const TransformMatrix& placement) {
    g_unit.translation = placement.translation;
}

void SetGeomScreenOffset(std::int32_t x, std::int32_t y) {
    g_unit.offsetX = x;
    g_unit.offsetY = y;
}

void SetGeomObjectTransform(const TransformMatrix* object) {
    // Only the pointer is kept, so the object must outlive its use here or be replaced, by null if
    // need be.
    g_unit.object = object;
}

void SetZTableDistance(std::int32_t h) {
    if (h == g_unit.projection) return;
    // Must precede the rebuild, because BuildZTable reads the distance from the unit.
    g_unit.projection = h;
    if (cstrm) *cstrm << "Creating Z Table array\n";
    if (g_zTable) BuildZTable();
}

std::int32_t RotTrans(std::int32_t passThrough, const ShortVector& v, LongVector& out,
                      std::int32_t& depth) {
    const LongVector turned = Rotate(v);
    AddVector(turned, g_unit.translation, out);
    // The shift rounds down, not towards zero: a z of -5 gives -2.
    depth = out.z >> 2;
    return passThrough;
}

std::int32_t RotTransPers(std::int32_t passThrough, const ShortVector& v, ScreenXY& out,
                          std::int32_t& depth, std::int32_t& flag) {
    LongVector p;
    AddVector(Rotate(v), g_unit.translation, p);
    const std::int32_t z = p.z;
    if (z != 0) {
        out.x = Project(p.x, z, g_unit.offsetX);
        out.y = Project(p.y, z, g_unit.offsetY);
    }
    depth = z >> 2;
    flag = 0;
    return passThrough;
}

std::int32_t RotTransPers4(std::int32_t passThrough, const ShortVector v[4], ScreenXY out[4],
                           std::int32_t& depth, std::int32_t& flag) {
    for (int i = 0; i < 4; ++i)
        RotTransPers(passThrough, v[i], out[i], depth, flag);
    return passThrough;
}

void ApplyGeomToMatrix(const RotationMatrix& m, RotationMatrix& out) {
    MatrixMul(g_unit.rotation, m, out);
}

void ApplyGeomToVector(const ShortVector& v, LongVector& out) {
    out = Rotate(v);
}
