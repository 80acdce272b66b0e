// The frame pool and tree, frame rotations, the world-matrix passes and frame projection.
#include "port/coord_frame.h"

#include <cstdint>

#include "core/output_stream.h"

namespace {

CoordFrame g_framePool[kFramePoolSize];
CoordFrame g_rootFrame;
FrameScreen g_frameScreen;

constexpr std::int16_t Cut16(std::int64_t value) {
    return static_cast<std::int16_t>(value);
}
constexpr std::int32_t Cut32(std::int64_t value) {
    return static_cast<std::int32_t>(value);
}

void Report(const char* line) {
    if (cerr != nullptr) {
        *cerr << line;
    }
}

void ClearPlacement(TransformMatrix& placement) {
    SetIdentityMatrix(placement.rotation);
    placement.translation = LongVector{};
}

// Takes the frame out of the parent's children; the entries after it move down one place.
void RemoveChild(CoordFrame* parent, const CoordFrame* frame) {
    for (int i = 0; i < parent->childCount; ++i) {
        if (parent->children[i] != frame) {
            continue;
        }
        for (int j = i + 1; j < parent->childCount; ++j) {
            parent->children[j - 1] = parent->children[j];
        }
        --parent->childCount;
        parent->children[parent->childCount] = nullptr;
        return;
    }
}

// A list counts each frame once in the ordinary run, so it has room for every pool frame; but
// ResetFrames puts the camera back under the root while an old parent may still list it, and
// attaching it there again lists it twice. The test keeps such a list inside its array.
bool HasRoomForChild(const CoordFrame* parent) {
    return parent->childCount < kFrameChildren;
}

// Whether the frame is the candidate or one of its ancestors. The walk is bounded: a freed
// frame taken again can leave old parent pointers that run in a circle.
bool IsAncestorOrSelf(const CoordFrame* frame, const CoordFrame* candidate) {
    for (int steps = 0; candidate != nullptr && steps <= kFramePoolSize + 1; ++steps) {
        if (candidate == frame) {
            return true;
        }
        candidate = candidate->parent;
    }
    return false;
}

// Rotation counting: every 33rd rotation of a frame makes its rows orthonormal again, so that
// the truncation of each 4.12 product cannot pile up into a skew or a scale.
void CountRotation(CoordFrame* frame) {
    ++frame->rotationCount;
    if (frame->rotationCount > kRotationsBeforeOrthonormalize) {
        OrthonormalizeMatrix(frame->local.rotation);
        frame->rotationCount = 0;
    }
}

void Turn(CoordFrame* frame, const RotationMatrix& rotation) {
    MatrixMulInPlace(frame->local.rotation, rotation);
    CountRotation(frame);
}

LongVector Add(const LongVector& a, const LongVector& b) {
    LongVector sum;
    AddVector(a, b, sum);
    return sum;
}

} // namespace

FrameScreen& FrameScreenSettings() {
    return g_frameScreen;
}

CoordFrame* FrameAt(int index) {
    return &g_framePool[index];
}
CoordFrame* CameraFrame() {
    return &g_framePool[kCameraFrameIndex];
}
CoordFrame* RootFrame() {
    return &g_rootFrame;
}

// ---- The tree ----

void ResetFrames() {
    for (CoordFrame* frame : {CameraFrame(), RootFrame()}) {
        *frame = CoordFrame{};
        frame->inUse = 1;
        ClearPlacement(frame->local);
        ClearPlacement(frame->world);
    }
    RootFrame()->childCount = 1;
    RootFrame()->children[0] = CameraFrame();
    CameraFrame()->parent = RootFrame();
}

// Neither limit was tested by the console's call: a full pool or a full child list would have
// written past the pool or the list. Here both refuse with a line on cerr.
CoordFrame* NewFrame(CoordFrame* parent) {
    CoordFrame* frame = nullptr;
    for (CoordFrame& candidate : g_framePool) {
        if (candidate.inUse == 0) {
            frame = &candidate;
            break;
        }
    }
    if (frame == nullptr) {
        Report("NewFrame: all 256 frames are in use\n");
        return nullptr;
    }
    if (parent != nullptr && !HasRoomForChild(parent)) {
        Report("NewFrame: the parent frame's child list is full\n");
        return nullptr;
    }
    frame->inUse = 1;
    frame->parent = parent;
    if (parent != nullptr) {
        parent->children[parent->childCount++] = frame;
    }
    frame->childCount = 0;
    frame->rotationCount = 0;
    frame->worldDone = 0;
    ClearPlacement(frame->local);
    return frame;
}

CoordFrame* FreeFrame(CoordFrame* frame) {
    frame->inUse = 0;
    if (frame->parent != nullptr) {
        RemoveChild(frame->parent, frame);
    }
    return frame;
}

void DetachFrame(CoordFrame* frame) {
    if (frame->parent != nullptr) {
        RemoveChild(frame->parent, frame);
    }
    frame->parent = nullptr;
}

// A frame hung below itself would make the world passes run in a circle for ever.
bool AttachFrame(CoordFrame* frame, CoordFrame* newParent) {
    if (IsAncestorOrSelf(frame, newParent)) {
        Report("AttachFrame: the new parent lies below the frame\n");
        return false;
    }
    if (frame->parent != newParent && !HasRoomForChild(newParent)) {
        Report("AttachFrame: the new parent's child list is full\n");
        return false;
    }
    if (frame->parent != nullptr) {
        RemoveChild(frame->parent, frame);
    }
    newParent->children[newParent->childCount++] = frame;
    frame->parent = newParent;
    ClearPlacement(frame->local);
    return true;
}

// ---- Placement ----

void SetFramePosition(CoordFrame* frame, std::int32_t x, std::int32_t y, std::int32_t z) {
    frame->local.translation = LongVector{x, y, z};
}

void LookAtMatrix(CoordFrame* frame, const LongVector& forward, const LongVector& up) {
    auto& m = frame->local.rotation.m;
    m[0][2] = Cut16(forward.x);
    m[1][2] = Cut16(forward.y);
    m[2][2] = Cut16(forward.z);
    m[0][1] = Cut16(-std::int64_t{up.x});
    m[1][1] = Cut16(-std::int64_t{up.y});
    m[2][1] = Cut16(-std::int64_t{up.z});
    m[0][0] = Cut16((std::int64_t{up.z} * forward.y - std::int64_t{up.y} * forward.z) >> 12);
    m[1][0] = Cut16((std::int64_t{forward.z} * up.x - std::int64_t{up.z} * forward.x) >> 12);
    m[2][0] = Cut16((std::int64_t{up.y} * forward.x - std::int64_t{forward.y} * up.x) >> 12);
}

void RotateFrameX(CoordFrame* frame, std::int32_t angle) {
    RotationMatrix rotation;
    Turn(frame, RotationX(angle, rotation));
}

void RotateFrameY(CoordFrame* frame, std::int32_t angle) {
    RotationMatrix rotation;
    Turn(frame, RotationY(angle, rotation));
}

void RotateFrameZ(CoordFrame* frame, std::int32_t angle) {
    RotationMatrix rotation;
    Turn(frame, RotationZ(angle, rotation));
}

// The rotation about the axis a (taken into the frame's own axes), every product shifted:
// diagonal a_i^2 + (1 - a_i^2) c, off the diagonal a_i a_j (1 - c) -/+ s a_k.
CoordFrame* RotateFrameAxis(CoordFrame* frame, std::int32_t angle, const LongVector& axis) {
    LongVector a;
    ApplyTranspose(frame->local.rotation, axis, a);
    const std::int64_t c = rcos(angle);
    const std::int64_t s = rsin(angle);
    const std::int64_t ax = a.x;
    const std::int64_t ay = a.y;
    const std::int64_t az = a.z;
    const auto diagonal = [c](std::int64_t ai) {
        const std::int64_t square = ai * ai >> 12;
        return Cut16(square + ((kFixedOne - square) * c >> 12));
    };
    const auto shared = [c](std::int64_t ai, std::int64_t aj) {
        return (ai * aj >> 12) * (kFixedOne - c) >> 12;
    };
    const std::int64_t uxy = shared(ax, ay);
    const std::int64_t uxz = shared(ax, az);
    const std::int64_t uyz = shared(ay, az);
    const std::int64_t sx = s * ax >> 12;
    const std::int64_t sy = s * ay >> 12;
    const std::int64_t sz = s * az >> 12;

    RotationMatrix rotation;
    rotation.m[0][0] = diagonal(ax);
    rotation.m[1][1] = diagonal(ay);
    rotation.m[2][2] = diagonal(az);
    rotation.m[0][1] = Cut16(uxy - sz);
    rotation.m[1][0] = Cut16(uxy + sz);
    rotation.m[0][2] = Cut16(uxz + sy);
    rotation.m[2][0] = Cut16(uxz - sy);
    rotation.m[1][2] = Cut16(uyz - sx);
    rotation.m[2][1] = Cut16(uyz + sx);
    Turn(frame, rotation);
    return frame;
}

void MoveFrameAlongAxis(CoordFrame* frame, int axis, std::int32_t distance) {
    const auto& m = frame->local.rotation.m;
    LongVector step{Cut32(std::int64_t{distance} * m[0][axis] >> 12),
                    Cut32(std::int64_t{distance} * m[1][axis] >> 12),
                    Cut32(std::int64_t{distance} * m[2][axis] >> 12)};
    frame->local.translation = Add(frame->local.translation, step);
}

// ---- World passes ----

void ClearDoneFlags(CoordFrame* frame) {
    frame->worldDone = 0;
    for (int i = 0; i < frame->childCount; ++i) {
        ClearDoneFlags(frame->children[i]);
    }
}

// Down the tree a child's offset goes through the geometry unit as a 16-bit vector, so only
// the low 16 bits of each local position component count there (offsets stay within
// -32768..32767). Up the tree the full 32-bit offset is used.
//
// Going up, the parent's world rotation is the child's world rotation times the transpose of
// the child's local rotation, the inverse of the downward step. (Taking the product the other
// way round, transpose first, gives the same only while the child's own rotation or its world
// rotation is the identity, as for the camera just below the root; a turned camera two levels
// down would have put the world askew.)
void UpdateWorldMatrices(CoordFrame* frame) {
    CoordFrame* p = frame;
    for (;;) {
        for (int i = 0; i < p->childCount; ++i) {
            CoordFrame* q = p->children[i];
            if (q->worldDone != 0) {
                continue;
            }
            MatrixMul(p->world.rotation, q->local.rotation, q->world.rotation);
            const LongVector offset{Cut16(q->local.translation.x), Cut16(q->local.translation.y),
                                    Cut16(q->local.translation.z)};
            LongVector turned;
            ApplyMatrix(p->world.rotation, offset, turned);
            q->world.translation = Add(turned, p->world.translation);
            q->worldDone = 1;
        }
        for (int i = 0; i < p->childCount; ++i) {
            UpdateWorldMatrices(p->children[i]);
        }

        CoordFrame* n = p->parent;
        if (n == nullptr || n->worldDone != 0) {
            return;
        }
        RotationMatrix inverse;
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                inverse.m[row][column] = p->local.rotation.m[column][row];
            }
        }
        MatrixMul(p->world.rotation, inverse, n->world.rotation);
        LongVector turned;
        ApplyMatrix(n->world.rotation, p->local.translation, turned);
        SubVector(p->world.translation, turned, n->world.translation);
        n->worldDone = 1;
        p = n;
    }
}

void TransformFrameTree(CoordFrame* frame) {
    LongVector t;
    ApplyTranspose(frame->world.rotation, frame->world.translation, t);
    frame->viewX = Cut16(-std::int64_t{t.x});
    frame->viewY = Cut16(-std::int64_t{t.y});
    frame->viewZ = Cut16(-std::int64_t{t.z});

    const std::int64_t aspect = g_frameScreen.aspect;
    frame->world.translation.y = Cut32(frame->world.translation.y * aspect >> 12);
    for (std::int16_t& element : frame->world.rotation.m[1]) {
        element = Cut16(element * aspect >> 12);
    }
    for (int i = 0; i < frame->childCount; ++i) {
        TransformFrameTree(frame->children[i]);
    }
}

// ---- Screen positions ----

namespace {

// centre + value x H / depth, clamped to 16 bits. The console took the product in 32 bits and
// kept the origin's x and y as their low 16 bits, so a frame far to the side (a product past
// 2^31, or a coordinate past 65535) could wrap back onto the screen and count as visible;
// taken in 64 bits and clamped, it stays off to its side.
std::int16_t ScreenCoordinate(std::int32_t centre, std::int32_t value, std::int32_t projection,
                              std::int64_t depth) {
    std::int64_t coordinate = centre + std::int64_t{value} * projection / depth;
    if (coordinate < -32768) {
        coordinate = -32768;
    } else if (coordinate > 32767) {
        coordinate = 32767;
    }
    return static_cast<std::int16_t>(coordinate);
}

} // namespace

ScreenPlace& ProjectFrameOrigin(ScreenPlace& out, const CoordFrame* frame) {
    const FrameScreen& screen = g_frameScreen;
    const LongVector& position = frame->world.translation;
    out.depth = Cut16(position.z);
    if (out.depth == 0) {
        out.code = 0;
        return out;
    }
    out.x = ScreenCoordinate(screen.centreX, position.x, screen.projection, position.z);
    out.y = ScreenCoordinate(screen.centreY, position.y, screen.projection, position.z);
    const bool inside = out.depth > 64 && static_cast<std::uint16_t>(out.x) < screen.width &&
                        static_cast<std::uint16_t>(out.y) < screen.height;
    out.code = inside ? 1 : 0;
    return out;
}

void ProjectFramePoint(const CoordFrame* frame, ScreenPlace& out, LongVector& point) {
    const FrameScreen& screen = g_frameScreen;
    LongVector turned;
    ApplyMatrix(frame->world.rotation, point, turned);
    point = Add(turned, frame->world.translation);

    std::int64_t distance = point.z < 0 ? -std::int64_t{point.z} : std::int64_t{point.z};
    if (distance == 0) {
        distance = 1;
    }
    out.x = ScreenCoordinate(screen.centreX, point.x, screen.projection, distance);
    out.y = ScreenCoordinate(screen.centreY, point.y, screen.projection, distance);
    out.depth = Cut16(point.z);

    const bool inX = out.x >= 0 && out.x < screen.width;
    const bool inY = out.y >= 0 && out.y < screen.height;
    if (out.depth < 64) {
        out.code = kPlaceNowhere;
        out.y = Cut16(screen.height);
    } else if (inX && inY) {
        out.code = kPlaceOnScreen;
    } else if (out.x >= -900 && out.x <= 900 && out.y >= -500 && out.y <= 500) {
        if (inX) {
            out.code = out.y < screen.height ? kPlaceAbove : kPlaceBelow;
        } else {
            out.code = out.x < screen.width ? kPlaceLeft : kPlaceRight;
        }
    } else {
        out.code = kPlaceNowhere;
    }
}
