// The Direct3D polygon, line and pixel renderers, and the Liang-Barsky clipper that cuts the
// polygons crossing the clip rectangle into single triangles.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/output_stream.h"
#include "graphics/d3d_driver.h"
#include "graphics/d3d_renderers.h"
#include "graphics/raw_surface.h"
#include "graphics/screen_surface.h"

namespace {

constexpr std::uint16_t kSemiTransparent = 0x2;
constexpr std::uint16_t kTextured = 0x8;
constexpr std::uint16_t kTriangleFlags = 0x700; // the three edges and the strip's start
constexpr std::uint16_t kEvenFlags = 0x71F;     // the three edges, the even strip member
constexpr float kDepthUnit = 0.0001f;
constexpr float kLineDepth = 0.00001f;

std::uint32_t Alpha(std::uint16_t spanKind, const CD3DDriver* driver) {
    if (!(spanKind & kSemiTransparent)) return 0xFF;
    return driver && driver->stipple ? 64 : 128;
}

std::uint32_t Colour(std::uint32_t alpha, std::uint32_t red, std::uint32_t green,
                     std::uint32_t blue) {
    return alpha << 24 | red << 16 | green << 8 | blue;
}

// The vertex colour of a polygon of this span kind. A textured kind's colour lights its texels
// as the console's colours do, 128 leaving a texel as it is (as in the software spans' modulate
// table, colour times texel / 128, and their 16-bit shade's mid grey); the device multiplies a
// texel by colour / 255, so the colour goes to it doubled, up to 255. Untextured kinds show the
// colour itself.
std::uint32_t VertexColour(std::uint16_t spanKind, std::uint32_t alpha, std::uint8_t red,
                           std::uint8_t green, std::uint8_t blue) {
    if (!(spanKind & kTextured)) return Colour(alpha, red, green, blue);
    const auto lit = [](std::uint8_t c) { return std::min<std::uint32_t>(2u * c, 255u); };
    return Colour(alpha, lit(red), lit(green), lit(blue));
}

std::uint16_t U16(std::uint32_t value) {
    return static_cast<std::uint16_t>(value);
}

// Both buffers are published while a surface's pixels are locked.
bool BuffersPublished() {
    return D3DOpaqueBuffer != nullptr && D3DTransparentBuffer != nullptr;
}

// Whether segments a-b and c-d cross at a point inside both.
bool Cross(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
           const RasterVertex& d) {
    auto side = [](const RasterVertex& p, const RasterVertex& q, const RasterVertex& r) {
        const std::int64_t s =
            std::int64_t{q.x - p.x} * (r.y - p.y) - std::int64_t{q.y - p.y} * (r.x - p.x);
        return (s > 0) - (s < 0);
    };
    return side(a, b, c) * side(a, b, d) < 0 && side(c, d, a) * side(c, d, b) < 0;
}

// The fallback texture of textured polygons without a texture id: the surface the record
// names, when it is a Direct3D bitmap whose texture handle was taken.
void SetFallback(const RasterPolygon* record) {
    plat::D3DTEXTUREHANDLE handle = 0;
    if (record && record->textureHandle) {
        CRawSurface* surface = CRawSurface::FromHandle(record->textureHandle);
        if (auto* bitmap = surface ? dynamic_cast<CD3DBitmap*>(surface->bitmap) : nullptr)
            handle = bitmap->textureHandle;
    }
    // Set on both buffers: a semi-transparent polygon sampling the page needs it as much as
    // an opaque one.
    for (CD3DExecuteBuffer* buffer : {D3DOpaqueBuffer, D3DTransparentBuffer}) {
        if (buffer == nullptr) continue;
        buffer->hasFallback = handle != 0 ? 1 : 0;
        buffer->fallbackHandle = handle;
    }
}

// ---- the clipper's attribute rules ----

// A value at p on the edge from a (value va) to b (value vb), in the edge's integer steps.
std::int32_t Along(std::int32_t va, std::int32_t vb, std::int32_t a, std::int32_t b,
                   std::int32_t p) {
    if (a == b) return va;
    return va + (p - a) * (va - vb) / (a - b);
}

// A point of the edge from A to B takes A's and B's values in proportion: texels along the
// longer axis (y on a tie), colours along x unless the edge is vertical.
void OnEdge(ClipVertex& point, const ClipVertex& a, const ClipVertex& b) {
    const bool texelsByY = std::abs(b.y - a.y) >= std::abs(b.x - a.x);
    const std::int32_t ta = texelsByY ? a.y : a.x, tb = texelsByY ? b.y : b.x;
    const std::int32_t tp = texelsByY ? point.y : point.x;
    point.u = Along(a.u, b.u, ta, tb, tp);
    point.v = Along(a.v, b.v, ta, tb, tp);
    const bool coloursByY = a.x == b.x;
    const std::int32_t ca = coloursByY ? a.y : a.x, cb = coloursByY ? b.y : b.x;
    const std::int32_t cp = coloursByY ? point.y : point.x;
    point.red = Along(a.red, b.red, ca, cb, cp);
    point.green = Along(a.green, b.green, ca, cb, cp);
    point.blue = Along(a.blue, b.blue, ca, cb, cp);
}

// Every value of the point between A and B, in proportion along one coordinate (a, b, p).
void AllAlong(ClipVertex& point, const ClipVertex& a, const ClipVertex& b, std::int32_t ca,
              std::int32_t cb, std::int32_t p) {
    point.u = Along(a.u, b.u, ca, cb, p);
    point.v = Along(a.v, b.v, ca, cb, p);
    point.red = Along(a.red, b.red, ca, cb, p);
    point.green = Along(a.green, b.green, ca, cb, p);
    point.blue = Along(a.blue, b.blue, ca, cb, p);
}

// A rectangle corner inside the outline: the values of the outline's scan line at the corner.
void AtCorner(ClipVertex& corner, const ClipVertex* in, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
        if (in[i].x == corner.x && in[i].y == corner.y) {
            corner = in[i];
            return;
        }
    }
    bool found = false;
    ClipVertex left, right;
    for (std::int32_t i = 0; i < count; ++i) {
        const ClipVertex& a = in[i];
        const ClipVertex& b = in[(i + 1) % count];
        if (corner.y < std::min(a.y, b.y) || corner.y > std::max(a.y, b.y)) continue;
        ClipVertex crossing;
        crossing.y = corner.y;
        if (a.y != b.y) {
            crossing.x = Along(a.x, b.x, a.y, b.y, corner.y);
            AllAlong(crossing, a, b, a.y, b.y, corner.y);
        } else {
            crossing.x = std::clamp(corner.x, std::min(a.x, b.x), std::max(a.x, b.x));
            AllAlong(crossing, a, b, a.x, b.x, crossing.x);
        }
        if (!found) {
            left = right = crossing;
            found = true;
        } else if (crossing.x < left.x) {
            left = crossing;
        } else if (crossing.x > right.x) {
            right = crossing;
        }
    }
    if (found) AllAlong(corner, left, right, left.x, right.x, corner.x);
}

} // namespace

CD3DDriver* PrimaryDirect3D() {
    CMEM* handle = g_hPrimaryDriver.load();
    return handle ? dynamic_cast<CD3DDriver*>(DriverOf(handle)) : nullptr;
}

std::uint32_t D3DColour15(std::uint16_t c, std::uint32_t alpha) {
    return Colour(alpha, (c >> 7) & 0xF8u, (c >> 2) & 0xF8u, (c << 3) & 0xFFu);
}

// ---- the clipper ----------------------------------------------------------------------------

std::int32_t ClipOutline(const ClipVertex* in, std::int32_t count, std::int32_t left,
                         std::int32_t top, std::int32_t right, std::int32_t bottom,
                         ClipVertex* out) {
    constexpr double kFar = 1e200;
    std::int32_t m = 0;
    auto corner = [&](double x, double y) {
        ClipVertex c;
        c.x = static_cast<std::int32_t>(x);
        c.y = static_cast<std::int32_t>(y);
        AtCorner(c, in, count);
        out[m++] = c;
    };
    auto point = [&](double x, double y, const ClipVertex& a, const ClipVertex& b) {
        ClipVertex p;
        p.x = static_cast<std::int32_t>(x);
        p.y = static_cast<std::int32_t>(y);
        OnEdge(p, a, b);
        out[m++] = p;
    };
    for (std::int32_t i = 0; i < count; ++i) {
        const ClipVertex& a = in[i];
        const ClipVertex& b = in[(i + 1) % count];
        const double x0 = a.x, y0 = a.y;
        const double dx = b.x - x0, dy = b.y - y0;
        const bool xBack = dx < 0 || (dx == 0 && x0 <= right);
        const bool yBack = dy < 0 || (dy == 0 && y0 <= bottom);
        const double xIn = xBack ? right : left, xOut = xBack ? left : right;
        const double yIn = yBack ? bottom : top, yOut = yBack ? top : bottom;
        const double toutX =
            dx != 0 ? (xOut - x0) / dx : (x0 >= left && x0 <= right ? kFar : -kFar);
        const double toutY =
            dy != 0 ? (yOut - y0) / dy : (y0 >= top && y0 <= bottom ? kFar : -kFar);
        const double tinX = dx != 0 ? (xIn - x0) / dx : -kFar;
        const double tinY = dy != 0 ? (yIn - y0) / dy : -kFar;
        const double tout1 = std::min(toutX, toutY), tout2 = std::max(toutX, toutY);
        const double tin2 = std::max(tinX, tinY);
        if (tout2 <= 0) continue;
        if (tin2 > tout1) {
            if (tout1 > 0 && tout1 <= 1) {
                if (tinX < tinY) {
                    corner(xOut, yIn);
                } else {
                    corner(xIn, yOut);
                }
            }
        } else if (tout1 > 0 && tin2 <= 1) {
            if (tin2 > 0) {
                if (tinY >= tinX) {
                    point(x0 + tinY * dx, yIn, a, b);
                } else {
                    point(xIn, y0 + tinX * dy, a, b);
                }
            }
            if (tout1 < 1) {
                if (toutY > toutX) {
                    point(xOut, y0 + toutX * dy, a, b);
                } else {
                    point(x0 + toutY * dx, yOut, a, b);
                }
            } else {
                out[m++] = b;
            }
        }
        if (tout2 <= 1) corner(xOut, yOut);
    }
    // A rectangle corner between two corners of one side of the rectangle adds nothing.
    auto onCorner = [&](const ClipVertex& c) {
        return (c.x == left || c.x == right) && (c.y == top || c.y == bottom);
    };
    for (std::int32_t k = 0; m >= 3 && k < m;) {
        const ClipVertex& before = out[(k + m - 1) % m];
        const ClipVertex& after = out[(k + 1) % m];
        const ClipVertex& c = out[k];
        if (onCorner(c) &&
            ((before.x == c.x && after.x == c.x) || (before.y == c.y && after.y == c.y))) {
            std::copy(out + k + 1, out + m, out + k);
            --m;
        } else {
            ++k;
        }
    }
    return m;
}

// ---- polygons -------------------------------------------------------------------------------

std::int32_t CD3DPolygon::SetVertices(std::int32_t count, const PolygonPoint* points,
                                      std::uint32_t colour) {
    const std::int32_t top = CPolygon::SetVertices(count, points, colour);
    vertexCount = static_cast<std::uint32_t>(count);
    recordCount = static_cast<std::uint32_t>(std::max(count - 2, 0));
    instructionBytes = recordCount * sizeof(plat::D3DTRIANGLE);
    return top;
}

void CD3DPolygon::Render() {
    const RasterPolygon* record = current;
    CRawSurface* surface = g_pDrawSurface;
    if (record == nullptr || surface == nullptr || !BuffersPublished()) return;
    const std::int32_t n = record->count;
    if (n < 3 || n > kPolygonMaxVertices) return;
    m_driver = PrimaryDirect3D();
    kind = m_shaded ? 3 : 2;
    spanKind = record->kind & 0xF ? record->kind & 0xF : defaultKind;
    m_textureId = record->textureId;
    m_flat = {record->vertices[0].red, record->vertices[0].green, record->vertices[0].blue, 0};
    clip = {surface->clip.width, surface->clip.height, surface->clip.x, surface->clip.y, 0};
    const std::int32_t ox = surface->drawOffset.x, oy = surface->drawOffset.y;

    // The corners moved by the draw offset; the record may be the own one.
    RasterVertex moved[kPolygonMaxVertices];
    std::int32_t minX = record->vertices[0].x, maxX = minX;
    std::int32_t minY = record->vertices[0].y, maxY = minY;
    for (std::int32_t i = 0; i < n; ++i) {
        moved[i] = record->vertices[i];
        moved[i].x = static_cast<std::int16_t>(moved[i].x + ox);
        moved[i].y = static_cast<std::int16_t>(moved[i].y + oy);
        minX = std::min<std::int32_t>(minX, record->vertices[i].x);
        maxX = std::max<std::int32_t>(maxX, record->vertices[i].x);
        minY = std::min<std::int32_t>(minY, record->vertices[i].y);
        maxY = std::max<std::int32_t>(maxY, record->vertices[i].y);
    }
    const std::int32_t left = minX + ox, right = maxX + ox, top = minY + oy, bottom = maxY + oy;
    const std::int32_t cx = clip.x, cy = clip.y, lastX = clip.x + clip.width - 1,
                       lastY = clip.y + clip.height - 1;
    // The shaded family also rejects a box that only touches the clip rectangle.
    const bool outside = m_shaded ? right <= cx || lastX <= left || bottom <= cy || lastY <= top
                                  : right < cx || lastX < left || bottom < cy || lastY < top;
    if (outside) return;
    SetFallback(record);
    if (n == 4 && Cross(moved[1], moved[2], moved[3], moved[0])) {
        std::swap(moved[2], moved[3]);
    } else if (n == 4 && Cross(moved[0], moved[1], moved[2], moved[3])) {
        std::swap(moved[1], moved[2]);
    }
    // A polygon on the clip rectangle's last column or row is clipped too.
    const bool inside = left >= cx && right <= lastX - 1 && top >= cy && bottom <= lastY - 1;
    if (!inside) {
        Clip(moved, n);
    } else {
        std::copy(moved, moved + n, own.vertices);
        own.count = static_cast<std::int16_t>(n);
        vertexCount = static_cast<std::uint32_t>(n);
        recordCount = static_cast<std::uint32_t>(n - 2);
        instructionBytes = recordCount * sizeof(plat::D3DTRIANGLE);
        RasterVertex* v = own.vertices;
        const bool rectangle =
            n == 4 &&
            ((v[0].y == v[1].y && v[1].x == v[2].x && v[2].y == v[3].y && v[3].x == v[0].x) ||
             (v[0].x == v[1].x && v[1].y == v[2].y && v[2].x == v[3].x && v[3].y == v[0].y));
        if (rectangle && !m_shaded) {
            // The rectangle covers its last column and row.
            for (std::int32_t i = 0; i < 4; ++i) {
                if (v[i].x == right) ++v[i].x;
                if (v[i].y == bottom) ++v[i].y;
            }
        }
        CalcBounds(own);
        Append();
    }
    SetFallback(nullptr);
}

void CD3DPolygon::Append() {
    CD3DExecuteBuffer* buffer =
        spanKind & kSemiTransparent ? D3DTransparentBuffer : D3DOpaqueBuffer;
    buffer->AddPrimitive(*this);
}

void CD3DPolygon::Clip(const RasterVertex* vertices, std::int32_t count) {
    ClipVertex in[kPolygonMaxVertices];
    for (std::int32_t i = 0; i < count; ++i) {
        const RasterVertex& r = vertices[i];
        in[i] = {r.x, r.y, r.red, r.green, r.blue, r.u, r.v};
    }
    ClipVertex out[16];
    const std::int32_t m = ClipOutline(in, count, clip.x, clip.y, clip.x + clip.width - 1,
                                       clip.y + clip.height - 1, out);
    vertexCount = 3;
    recordCount = 1;
    instructionBytes = sizeof(plat::D3DTRIANGLE);
    for (std::int32_t k = 1; k + 1 < m; ++k) {
        const ClipVertex* fan[3] = {&out[0], &out[k], &out[k + 1]};
        for (std::int32_t i = 0; i < 3; ++i) {
            RasterVertex& v = own.vertices[i];
            v.x = static_cast<std::int16_t>(fan[i]->x);
            v.y = static_cast<std::int16_t>(fan[i]->y);
            v.red = static_cast<std::uint8_t>(fan[i]->red);
            v.green = static_cast<std::uint8_t>(fan[i]->green);
            v.blue = static_cast<std::uint8_t>(fan[i]->blue);
            v.u = static_cast<std::int16_t>(fan[i]->u);
            v.v = static_cast<std::int16_t>(fan[i]->v);
        }
        own.count = 3;
        CalcBounds(own);
        Append();
    }
}

void CD3DPolygon::TextureSize(float& width, float& height) const {
    width = height = 256;
    const bool wanted = m_textureId != 0 && (!m_shaded || (spanKind & kTextured));
    if (!wanted || m_driver == nullptr) return;
    std::int32_t w = 0, h = 0;
    const bool found = m_driver->RecordedTextureSize(m_textureId, w, h);
    if (w) width = static_cast<float>(w);
    if (h) height = static_cast<float>(h);
    if (!found && m_shaded && cerr) *cerr << "Texture missing: " << m_textureId << "\n";
    // A side of one texel counts as two: u and v never divide by zero.
    width = std::max(width, 2.0f);
    height = std::max(height, 2.0f);
}

void CD3DPolygon::Build(void* vertices, void* instructions, std::uint32_t first) {
    float tw, th;
    TextureSize(tw, th);
    const std::uint32_t alpha = Alpha(spanKind, m_driver);
    const float z = static_cast<float>(D3DDepthCounter) * kDepthUnit;
    auto* out = static_cast<std::uint8_t*>(vertices);
    for (std::uint32_t i = 0; i < vertexCount; ++i) {
        const RasterVertex& r = own.vertices[i];
        const std::uint32_t colour =
            m_shaded ? VertexColour(spanKind, alpha, r.red, r.green, r.blue)
                     : VertexColour(spanKind, alpha, m_flat.red, m_flat.green, m_flat.blue);
        const plat::D3DTLVERTEX v{static_cast<float>(r.x), static_cast<float>(r.y), z, 0, colour, 0,
                                  r.u / (tw - 1),          r.v / (th - 1)};
        std::memcpy(out + i * sizeof v, &v, sizeof v);
    }
    D3DDepthCounter += D3DDepthStep;
    auto* records = static_cast<std::uint8_t*>(instructions);
    const plat::D3DTRIANGLE first3{U16(first), U16(first + 1), U16(first + 2), kTriangleFlags};
    std::memcpy(records, &first3, sizeof first3);
    if (vertexCount == 4) {
        const plat::D3DTRIANGLE second{U16(first), U16(first + 2), U16(first + 3), kEvenFlags};
        std::memcpy(records + sizeof first3, &second, sizeof second);
    }
}

// ---- lines ----------------------------------------------------------------------------------

void CD3DLine::Draw(const LineRecord& line) {
    CRawSurface* surface = g_pDrawSurface;
    if (surface == nullptr || !BuffersPublished()) return;
    const CRect& c = surface->clip;
    const std::int32_t lastX = c.x + c.width - 1, lastY = c.y + c.height - 1;
    // A line wholly beyond one edge is not drawn; the clamps below would pull it onto the
    // rectangle's border.
    if ((line.x0 < c.x && line.x1 < c.x) || (line.x0 > lastX && line.x1 > lastX) ||
        (line.y0 < c.y && line.y1 < c.y) || (line.y0 > lastY && line.y1 > lastY)) {
        return;
    }
    own = line;
    if (own.x0 < c.x) own.x0 = c.x;
    if (own.y0 < c.y) own.y0 = c.y;
    if (own.x1 > lastX) own.x1 = static_cast<std::int16_t>(lastX);
    if (own.y1 > lastY) own.y1 = static_cast<std::int16_t>(lastY);
    auto cut = [](LineColour colour) {
        colour.red &= 0xF8;
        colour.green &= 0xF8;
        colour.blue &= 0xF8;
        return colour;
    };
    // A shaded line keeps both its colours, clamped or not.
    own.colour0 = cut(line.colour0);
    own.colour1 = (line.shaded & 1) ? cut(line.colour1) : own.colour0;
    kind = 1;
    vertexCount = 2;
    recordCount = 1;
    instructionBytes = sizeof(plat::D3DLINE);
    spanKind = (line.shaded & 2) ? kSemiTransparent : 0;
    (spanKind ? D3DTransparentBuffer : D3DOpaqueBuffer)->AddPrimitive(*this);
}

void CD3DLine::Build(void* vertices, void* instructions, std::uint32_t first) {
    const std::uint32_t alpha = Alpha(spanKind, PrimaryDirect3D());
    const bool point = own.x0 == own.x1 && own.y0 == own.y1;
    const float x1 = point ? own.x0 + 1.0f : own.x1, y1 = point ? own.y0 + 1.0f : own.y1;
    const LineColour& a = own.colour0;
    const LineColour& b = own.colour1;
    const plat::D3DTLVERTEX v[2] = {
        {static_cast<float>(own.x0), static_cast<float>(own.y0), kLineDepth, 0,
         Colour(alpha, a.red, a.green, a.blue), 0, 0, 0},
        {x1, y1, kLineDepth, 0, Colour(alpha, b.red, b.green, b.blue), 0, 0, 0}};
    std::memcpy(vertices, v, sizeof v);
    const plat::D3DLINE record{U16(first), U16(first + 1)};
    std::memcpy(instructions, &record, sizeof record);
    D3DDepthCounter += D3DDepthStep;
}

// ---- pixels ---------------------------------------------------------------------------------

void CD3DPixel::DrawPixel(const PixelCommand& command) {
    CRawSurface* surface = g_pDrawSurface;
    if (surface == nullptr || !BuffersPublished()) return;
    const std::int32_t px = command.x + surface->drawOffset.x;
    const std::int32_t py = command.y + surface->drawOffset.y;
    const CRect& c = surface->clip;
    // The clip rectangle's last column and row stay untouched.
    if (px < c.x || px >= c.x + c.width - 1 || py < c.y || py >= c.y + c.height - 1) return;
    x = static_cast<std::int16_t>(px);
    y = static_cast<std::int16_t>(py);
    colour = command.use15 ? command.colour15 : 0;
    kind = 0;
    vertexCount = 1;
    recordCount = 1;
    instructionBytes = sizeof(plat::D3DPOINT);
    spanKind = 0;
    D3DOpaqueBuffer->AddPrimitive(*this);
}

void CD3DPixel::DrawOwnPixel() {
    PixelCommand command;
    command.x = x;
    command.y = y;
    command.colour15 = colour;
    command.use15 = 1;
    // The own pixel is already moved: the offset is taken back out.
    if (const CRawSurface* surface = g_pDrawSurface) {
        command.x = static_cast<std::int16_t>(x - surface->drawOffset.x);
        command.y = static_cast<std::int16_t>(y - surface->drawOffset.y);
    }
    DrawPixel(command);
}

void CD3DPixel::Build(void* vertices, void* instructions, std::uint32_t first) {
    const plat::D3DTLVERTEX v{static_cast<float>(x),
                              static_cast<float>(y),
                              static_cast<float>(D3DDepthCounter) * kDepthUnit,
                              0,
                              D3DColour15(colour, 0xFF),
                              0,
                              0,
                              0};
    std::memcpy(vertices, &v, sizeof v);
    const plat::D3DPOINT record{1, U16(first)};
    std::memcpy(instructions, &record, sizeof record);
    D3DDepthCounter += D3DDepthStep;
}
