// The fake Direct3D device's reference rasteriser. Coverage is decided at pixel centres with a
// top-left rule, so that two triangles sharing an edge never both draw a pixel of it and a
// test can name exactly the pixels a primitive covers. Everything is cut to the target.
#include "fake_d3d_raster.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>

namespace plat::detail::fakedd {

namespace {

constexpr std::size_t kVertexSize = sizeof(D3DTLVERTEX);
constexpr DWORD kMaxProcessed = 65536; // indices are 16-bit

struct Colour {
    double r = 0, g = 0, b = 0, a = 0; // 0 to 255
};

Colour ColourOfVertex(D3DCOLOR c) {
    return {static_cast<double>((c >> 16) & 0xFF), static_cast<double>((c >> 8) & 0xFF),
            static_cast<double>(c & 0xFF), static_cast<double>(c >> 24)};
}

// The lowest set bit of the mask (32 for none).
int ShiftOf(DWORD mask) {
    return std::countr_zero(static_cast<std::uint32_t>(mask));
}

// The length of the run of set bits from the lowest one.
int BitsOf(DWORD mask) {
    if (mask == 0) return 0;
    return std::countr_one(static_cast<std::uint32_t>(mask) >> ShiftOf(mask));
}

// A channel of a 16-bit value widened to 0..255 by repeating its bits.
int Channel(std::uint32_t value, DWORD mask) {
    if (mask == 0) return 0;
    const int bits = BitsOf(mask);
    const std::uint32_t v = (value & mask) >> ShiftOf(mask);
    if (bits >= 8) return static_cast<int>(v >> (bits - 8));
    std::uint32_t out = 0;
    int filled = 0;
    while (filled < 8) {
        out = out << bits | v;
        filled += bits;
    }
    return static_cast<int>(out >> (filled - 8));
}

// A channel's place in a 16-bit value and its widening to 0..255 by table (the same values
// Channel gives), so that a pixel costs no bit counting.
struct ChannelTable {
    DWORD mask = 0;
    int shift = 0;
    int bits = 0;
    std::array<std::uint8_t, 256> wide{};

    int Wide(std::uint32_t value) const {
        if (bits > 8) return Channel(value, mask);
        return wide[(value & mask) >> shift];
    }
};

struct FormatTables {
    ChannelTable red, green, blue;
    // Each 0..255 channel value narrowed into its place.
    std::array<std::uint32_t, 256> placedRed{}, placedGreen{}, placedBlue{};

    // A 0..255 channel narrowed into its place, as Pack does.
    static std::uint32_t Narrow(int value, const ChannelTable& c) {
        if (c.mask == 0) return 0;
        const auto v = static_cast<std::uint32_t>(std::clamp(value, 0, 255));
        const std::uint32_t narrowed = c.bits >= 8 ? v << (c.bits - 8) : v >> (8 - c.bits);
        return (narrowed << c.shift) & c.mask;
    }
    std::uint32_t Pack(int r, int g, int b) const {
        return PackWhole(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
    }
    // Pack of channels already within 0..255.
    std::uint32_t PackWhole(int r, int g, int b) const {
        return placedRed[static_cast<std::size_t>(r)] | placedGreen[static_cast<std::size_t>(g)] |
               placedBlue[static_cast<std::size_t>(b)];
    }
};

ChannelTable MakeChannelTable(DWORD mask) {
    ChannelTable t;
    t.mask = mask;
    if (mask == 0) return t;
    t.shift = ShiftOf(mask);
    t.bits = BitsOf(mask);
    if (t.bits <= 8)
        for (std::uint32_t v = 0; v < (1u << t.bits); ++v)
            t.wide[v] = static_cast<std::uint8_t>(Channel(v << t.shift, mask));
    return t;
}

// The tables of a format, kept for the few formats a thread draws with.
const FormatTables& TablesOf(const Format& format) {
    struct Kept {
        DWORD red, green, blue;
        FormatTables tables;
    };
    thread_local std::vector<Kept> kept;
    for (const Kept& k : kept)
        if (k.red == format.red && k.green == format.green && k.blue == format.blue)
            return k.tables;
    if (kept.size() >= 8) kept.erase(kept.begin());
    FormatTables tables{MakeChannelTable(format.red), MakeChannelTable(format.green),
                        MakeChannelTable(format.blue)};
    for (int v = 0; v < 256; ++v) {
        const auto at = static_cast<std::size_t>(v);
        tables.placedRed[at] = FormatTables::Narrow(v, tables.red);
        tables.placedGreen[at] = FormatTables::Narrow(v, tables.green);
        tables.placedBlue[at] = FormatTables::Narrow(v, tables.blue);
    }
    kept.push_back({format.red, format.green, format.blue, tables});
    return kept.back().tables;
}

std::uint32_t Pack(int value, DWORD mask) {
    if (mask == 0) return 0;
    const int bits = BitsOf(mask);
    const auto v = static_cast<std::uint32_t>(std::clamp(value, 0, 255));
    const std::uint32_t narrowed = bits >= 8 ? v << (bits - 8) : v >> (8 - bits);
    return (narrowed << ShiftOf(mask)) & mask;
}

// To the nearest whole value, halves up (the value is never negative here).
int Round(double v) {
    return static_cast<int>(std::clamp(v, 0.0, 255.0) + 0.5);
}

// A colour whose channels are whole numbers, 0 to 255.
struct WholeColour {
    int r = 0, g = 0, b = 0, a = 0;
};

bool SameColour(const Colour& a, const Colour& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

std::uint32_t Read16(const BYTE* at) {
    std::uint16_t v;
    std::memcpy(&v, at, 2);
    return v;
}

void Write16(BYTE* at, std::uint32_t value) {
    const auto v = static_cast<std::uint16_t>(value);
    std::memcpy(at, &v, 2);
}

BYTE NearestEntry(const std::vector<PALETTEENTRY>& palette, int r, int g, int b) {
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < static_cast<int>(palette.size()) && i < 256; ++i) {
        const PALETTEENTRY& e = palette[static_cast<std::size_t>(i)];
        const long dr = e.peRed - r, dg = e.peGreen - g, db = e.peBlue - b;
        const long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return static_cast<BYTE>(best);
}

// One pixel of the target as 0..255 channels.
Colour ReadPixel(const RasterTarget& t, int x, int y) {
    const BYTE* at = t.pixels + static_cast<std::size_t>(y) * t.pitch;
    if (t.format.bits == 8) {
        const BYTE index = at[x];
        if (t.palette == nullptr || index >= t.palette->size()) return {};
        const PALETTEENTRY& e = (*t.palette)[index];
        return {static_cast<double>(e.peRed), static_cast<double>(e.peGreen),
                static_cast<double>(e.peBlue), 255};
    }
    const std::uint32_t v = Read16(at + static_cast<std::size_t>(x) * 2);
    const FormatTables& f = TablesOf(t.format);
    return {static_cast<double>(f.red.Wide(v)), static_cast<double>(f.green.Wide(v)),
            static_cast<double>(f.blue.Wide(v)), 255};
}

void WritePixel(const RasterTarget& t, int x, int y, int r, int g, int b) {
    BYTE* at = t.pixels + static_cast<std::size_t>(y) * t.pitch;
    if (t.format.bits == 8) {
        at[x] = t.palette ? NearestEntry(*t.palette, r, g, b) : BYTE{0};
        return;
    }
    Write16(at + static_cast<std::size_t>(x) * 2,
            Pack(r, t.format.red) | Pack(g, t.format.green) | Pack(b, t.format.blue));
}

// What a primitive carries to each pixel it covers.
struct Attributes {
    double z = 0, u = 0, v = 0;
    Colour colour;
};

Attributes AttributesOf(const D3DTLVERTEX& v) {
    return {v.sz, v.tu, v.tv, ColourOfVertex(v.color)};
}

// Which attributes a pixel needs; the others are left at 0.
struct Needs {
    bool z = true, uv = true, colour = true, alpha = true;
};

[[gnu::always_inline]] inline Attributes Mix(const Attributes* a, const double* weight, int count,
                                             Needs needs = {}) {
    Attributes out;
    for (int i = 0; i < count; ++i) {
        if (needs.z) out.z += a[i].z * weight[i];
        if (needs.uv) {
            out.u += a[i].u * weight[i];
            out.v += a[i].v * weight[i];
        }
        if (needs.colour) {
            out.colour.r += a[i].colour.r * weight[i];
            out.colour.g += a[i].colour.g * weight[i];
            out.colour.b += a[i].colour.b * weight[i];
            if (needs.alpha) out.colour.a += a[i].colour.a * weight[i];
        }
    }
    return out;
}

// The depth a pixel of mixed depth z writes and tests, 0 to 65535.
[[gnu::always_inline]] inline std::uint32_t DepthOf(double z) {
    const double clamped = std::isfinite(z) ? std::clamp(z, 0.0, 1.0) : 1.0;
    return static_cast<std::uint32_t>(clamped * 65535.0 + 0.5);
}

// The depth of every covered pixel of a triangle whose three vertices have one finite depth, or
// -1. A covered pixel's weights are none below 0 and sum to 1 within a few units in the last
// place, so its mixed depth is the vertices' within a few units in the last place too: less
// than 1e-10 of a depth step. Unless the vertices' depth lies within 1e-6 of a step's rounding
// boundary, every pixel rounds to the same depth; near one the pixels mix their own.
int ConstantDepth(const Attributes (&at)[3]) {
    const double z = at[0].z;
    if (at[1].z != z || at[2].z != z || !std::isfinite(z)) return -1;
    const double scaled = std::clamp(z, 0.0, 1.0) * 65535.0 + 0.5;
    const double fraction = scaled - std::floor(scaled);
    if (fraction < 1e-6 || fraction > 1 - 1e-6) return -1;
    return static_cast<int>(scaled);
}

// Whether a triangle's texture positions are all within -4 to 4. A covered pixel's mixed
// position then stays within 4 but for a few units in the last place, where the clamp to -4..4
// of TexelIndex changes nothing after the clamp to the texture, and is always finite.
bool PlainTexturePositions(const Attributes (&at)[3]) {
    for (const Attributes& a : at)
        if (!(std::fabs(a.u) <= 4 && std::fabs(a.v) <= 4)) return false;
    return true;
}

// The column (or row) of the nearest texel to texture position u on a side of size texels,
// last the side's last texel: the position is cut to -4..4 of the texture (0 when it is not a
// number) and the texel to the texture. Cut towards zero instead of down: the two differ only
// below 0, where the cut to the texture makes both 0. plain: the triangle's positions are
// plain (see PlainTexturePositions).
[[gnu::always_inline]] inline int TexelIndex(double u, double size, int last, bool plain) {
    const double f = plain ? u * size : std::isfinite(u) ? std::clamp(u, -4.0, 4.0) * size : 0;
    return std::clamp(static_cast<int>(f), 0, last);
}

// The ordered 4 x 4 pattern of stippled alpha: a pixel shows when its threshold lies below
// alpha / 16, so alpha 64 shows 4 pixels of 16.
constexpr int kStipple[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Whether triangles take the reference path only (see UseReferenceTriangles).
thread_local bool referenceTriangles = false;

class Rasteriser {
public:
    Rasteriser(const DeviceStates& s, const RasterTarget& t, const RasterTexture* tex)
        : states(s), target(t), texture(tex), textureTables(tex ? &TablesOf(tex->format) : nullptr),
          targetTables(t.format.bits == 16 ? &TablesOf(t.format) : nullptr),
          zTest(s.value[D3DRENDERSTATE_ZENABLE] != 0 && t.depths != nullptr),
          zWrite(s.value[D3DRENDERSTATE_ZWRITEENABLE] != 0),
          flatShade(s.value[D3DRENDERSTATE_SHADEMODE] == D3DSHADE_FLAT),
          blend(s.value[D3DRENDERSTATE_BLENDENABLE] != 0),
          stipple(s.value[D3DRENDERSTATE_STIPPLEDALPHA] != 0),
          filtered(s.value[D3DRENDERSTATE_TEXTUREMAG] == D3DFILTER_LINEAR) {}

    void Triangle(const D3DTLVERTEX& a, const D3DTLVERTEX& b, const D3DTLVERTEX& c) {
        const D3DTLVERTEX* v[3] = {&a, &b, &c};
        for (const auto* p : v)
            if (!std::isfinite(p->sx) || !std::isfinite(p->sy)) return;
        double x[3] = {a.sx, b.sx, c.sx}, y[3] = {a.sy, b.sy, c.sy};
        Attributes at[3] = {AttributesOf(a), AttributesOf(b), AttributesOf(c)};
        double area = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
        if (area == 0) return;
        if (area < 0) { // one winding for the edge rule; nothing is culled
            std::swap(x[1], x[2]);
            std::swap(y[1], y[2]);
            std::swap(at[1], at[2]);
            area = -area;
        }
        const Colour flat = ColourOfVertex(a.color);
        const double inverse = 1.0 / area;
        auto span = [](double lo, double hi, int limit) {
            const double first = std::clamp(std::floor(lo), 0.0, static_cast<double>(limit));
            const double last = std::clamp(std::ceil(hi), 0.0, static_cast<double>(limit));
            return std::pair<int, int>{static_cast<int>(first), static_cast<int>(last)};
        };
        const auto [x0, x1] =
            span(std::min({x[0], x[1], x[2]}), std::max({x[0], x[1], x[2]}), target.width);
        const auto [y0, y1] =
            span(std::min({y[0], y[1], y[2]}), std::max({y[0], y[1], y[2]}), target.height);
        // Edge i runs from vertex i + 1 to vertex i + 2; it owns its pixels when it is a top
        // edge (horizontal, interior below) or a left edge.
        bool owns[3];
        for (int i = 0; i < 3; ++i) {
            const int p = (i + 1) % 3, q = (i + 2) % 3;
            const double dx = x[q] - x[p], dy = y[q] - y[p];
            owns[i] = (dy == 0 && dx > 0) || dy < 0;
        }
        if (!referenceTriangles && OnGrid(x) && OnGrid(y)) {
            GridTriangle(x, y, at, owns, flat, inverse, x0, x1, y0, y1);
            return;
        }
        for (int py = y0; py < y1; ++py) {
            // The row's candidates: where every edge can hold the centre, widened by a pixel
            // on each side so that rounding in this estimate never drops a pixel the exact
            // test below would draw.
            double lo = x0, hi = x1;
            const double cyRow = py + 0.5;
            for (int i = 0; i < 3; ++i) {
                const int p = (i + 1) % 3, q = (i + 2) % 3;
                const double dy = y[q] - y[p];
                if (dy == 0) continue;
                const double at = x[p] + (x[q] - x[p]) * (cyRow - y[p]) / dy - 0.5;
                if (dy < 0) {
                    lo = std::max(lo, std::floor(at) - 1);
                } else {
                    hi = std::min(hi, std::ceil(at) + 2);
                }
            }
            const int first = static_cast<int>(std::max(lo, static_cast<double>(x0)));
            const int last = static_cast<int>(std::min(hi, static_cast<double>(x1)));
            for (int px = first; px < last; ++px) {
                const double cx = px + 0.5, cy = py + 0.5;
                double w[3];
                bool inside = true;
                for (int i = 0; i < 3 && inside; ++i) {
                    const int p = (i + 1) % 3, q = (i + 2) % 3;
                    w[i] = (x[q] - x[p]) * (cy - y[p]) - (y[q] - y[p]) * (cx - x[p]);
                    inside = w[i] > 0 || (w[i] == 0 && owns[i]);
                }
                if (!inside) continue;
                const double weight[3] = {w[0] * inverse, w[1] * inverse, w[2] * inverse};
                Attributes mixed = Mix(at, weight, 3);
                if (Flat()) mixed.colour = flat;
                Shade(px, py, mixed);
            }
        }
    }

    void Line(const D3DTLVERTEX& a, const D3DTLVERTEX& b) {
        if (!std::isfinite(a.sx) || !std::isfinite(a.sy) || !std::isfinite(b.sx) ||
            !std::isfinite(b.sy)) {
            return;
        }
        // Both end pixels are drawn; the steps between follow the longer axis. Only the
        // stretch of the line that can reach the target is walked.
        const double ax = std::floor(a.sx), ay = std::floor(a.sy);
        const double bx = std::floor(b.sx), by = std::floor(b.sy);
        const double n = std::max(std::fabs(bx - ax), std::fabs(by - ay));
        double first = 0, last = 1;
        const double start[2] = {ax, ay}, delta[2] = {bx - ax, by - ay};
        const double limit[2] = {static_cast<double>(target.width),
                                 static_cast<double>(target.height)};
        for (int axis = 0; axis < 2; ++axis) {
            if (delta[axis] == 0) {
                if (start[axis] < -1 || start[axis] > limit[axis]) return;
                continue;
            }
            const double t1 = (-1 - start[axis]) / delta[axis];
            const double t2 = (limit[axis] - start[axis]) / delta[axis];
            first = std::max(first, std::min(t1, t2));
            last = std::min(last, std::max(t1, t2));
        }
        if (first > last) return;
        const Attributes at[2] = {AttributesOf(a), AttributesOf(b)};
        const Colour flat = ColourOfVertex(a.color);
        const double from = std::floor(first * n), to = std::ceil(last * n);
        for (double i = from; i <= to; ++i) {
            const double t = n == 0 ? 0.0 : i / n;
            const double weight[2] = {1 - t, t};
            Attributes mixed = Mix(at, weight, 2);
            if (Flat()) mixed.colour = flat;
            Plot(std::floor(ax + (bx - ax) * t + 0.5), std::floor(ay + (by - ay) * t + 0.5), mixed);
        }
    }

    void Point(const D3DTLVERTEX& a) {
        if (!std::isfinite(a.sx) || !std::isfinite(a.sy)) return;
        Plot(std::floor(a.sx), std::floor(a.sy), AttributesOf(a));
    }

private:
    // Vertices on a grid of sixteenths (whole screen positions among them) within this reach
    // give edge values that are whole numbers of 1/256: exact in 64-bit integers and in doubles.
    static constexpr double kGrid = 16;
    static constexpr double kGridReach = 1 << 20;

    static bool OnGrid(const double (&c)[3]) {
        for (double v : c)
            if (!(std::fabs(v) <= kGridReach) || std::floor(v * kGrid) != v * kGrid) return false;
        return true;
    }

    // Floor and ceiling of n / d for a positive d.
    static std::int64_t FloorDiv(std::int64_t n, std::int64_t d) {
        return n >= 0 ? n / d : -((-n + d - 1) / d);
    }
    static std::int64_t CeilDiv(std::int64_t n, std::int64_t d) { return -FloorDiv(-n, d); }

    // n / d for a positive d as a floor q and a remainder 0 <= r < d, stepped by a constant
    // change of n without dividing again. An edge without a slope is never started or asked.
    struct SteppedQuotient {
        std::int64_t q = 0, r = 0, d = 1, dq = 0, dr = 0;
        void Start(std::int64_t n, std::int64_t divisor, std::int64_t change) {
            d = divisor;
            q = FloorDiv(n, d);
            r = n - q * d;
            dq = FloorDiv(change, d);
            dr = change - dq * d;
        }
        void Step() {
            q += dq;
            r += dr;
            if (r >= d) {
                r -= d;
                ++q;
            }
        }
        std::int64_t Floor() const { return q; }
        std::int64_t Ceil() const { return q + (r != 0 ? 1 : 0); }
    };

    // A triangle's edges on the grid: edge i at pixel (px, py) is
    // a[i] * (16 * py + 8 - gy[p]) - b[i] * (8 - gx[p]) - step[i] * px, and the rows and columns
    // its bounding box holds on the target.
    struct GridEdges {
        std::int64_t gx[3], gy[3], a[3], b[3], step[3];
        bool owns[3];
        int x0, x1, y0, y1;

        std::int64_t RowValue(int i, int py) const {
            const int p = (i + 1) % 3;
            return a[i] * (16 * py + 8 - gy[p]) - b[i] * (8 - gx[p]);
        }
    };

    // Calls span(py, first, last, w) for each row holding covered pixels, with w the edge
    // values at its first pixel (each steps down by step[i] a pixel).
    template <typename Span> static void ForEachSpan(const GridEdges& e, Span&& span) {
        // Each sloped edge's bound on the row, the edge value over the step, is found by one
        // division at the first row and then stepped row by row, exactly.
        SteppedQuotient bound[3];
        for (int i = 0; i < 3; ++i) {
            const std::int64_t c0 = e.RowValue(i, e.y0);
            if (e.step[i] < 0) bound[i].Start(-c0, -e.step[i], -16 * e.a[i]);
            if (e.step[i] > 0) bound[i].Start(c0, e.step[i], 16 * e.a[i]);
        }
        for (int py = e.y0; py < e.y1; ++py, bound[0].Step(), bound[1].Step(), bound[2].Step()) {
            std::int64_t c[3];
            std::int64_t first = e.x0, last = e.x1 - 1;
            for (int i = 0; i < 3; ++i) {
                c[i] = e.RowValue(i, py);
                // Inside: the edge value above 0, or at 0 on an edge that owns its pixels.
                if (e.step[i] == 0) {
                    if (c[i] < 0 || (c[i] == 0 && !e.owns[i])) first = last + 1;
                } else if (e.step[i] < 0) {
                    first = std::max(first, e.owns[i] ? bound[i].Ceil() : bound[i].Floor() + 1);
                } else {
                    last = std::min(last, e.owns[i] ? bound[i].Floor() : bound[i].Ceil() - 1);
                }
            }
            if (first > last) continue;
            const std::int64_t w[3] = {c[0] - e.step[0] * first, c[1] - e.step[1] * first,
                                       c[2] - e.step[2] * first};
            span(py, first, last, w);
        }
    }

    // The same coverage as the centre test of Triangle, found as spans: each row's first and
    // last covered pixels come from the edge values in whole 1/256ths, which then step along
    // the span by a whole number. The weights of each pixel are the exact values the centre
    // test would give, so the pixels come out the same.
    void GridTriangle(const double (&x)[3], const double (&y)[3], const Attributes (&at)[3],
                      const bool (&owns)[3], const Colour& flat, double inverse, int x0, int x1,
                      int y0, int y1) {
        GridEdges e;
        for (int i = 0; i < 3; ++i) {
            e.gx[i] = static_cast<std::int64_t>(x[i] * kGrid);
            e.gy[i] = static_cast<std::int64_t>(y[i] * kGrid);
            e.owns[i] = owns[i];
        }
        for (int i = 0; i < 3; ++i) {
            const int p = (i + 1) % 3, q = (i + 2) % 3;
            e.a[i] = e.gx[q] - e.gx[p];
            e.b[i] = e.gy[q] - e.gy[p];
            e.step[i] = e.b[i] * 16;
        }
        e.x0 = x0, e.x1 = x1, e.y0 = y0, e.y1 = y1;
        const bool flatShade = Flat();
        // One colour over the whole triangle (flat shading, or three vertices of one colour)
        // shaded into a 16-bit target without filtering: its channels are whole numbers and
        // every pixel is shaded in exact integers.
        const bool oneColour = flatShade || (SameColour(at[0].colour, at[1].colour) &&
                                             SameColour(at[0].colour, at[2].colour));
        if (oneColour && targetTables != nullptr && !(texture && filtered)) {
            const Colour& only = flatShade ? flat : at[0].colour;
            const WholeColour whole{static_cast<int>(only.r), static_cast<int>(only.g),
                                    static_cast<int>(only.b), static_cast<int>(only.a)};
            (this->*PickWholeTriangle())(e, at, inverse, whole);
            return;
        }
        (this->*PickShadedTriangle())(e, at, flat, inverse);
    }

    using ShadedTriangleRoutine = void (Rasteriser::*)(const GridEdges&, const Attributes (&)[3],
                                                       const Colour&, double);

    // The general triangle routine: fixed for the states of a Gouraud triangle in a 16-bit
    // target without filtering, read at each pixel otherwise.
    ShadedTriangleRoutine PickShadedTriangle() const {
        if (flatShade || targetTables == nullptr || (texture && filtered))
            return &Rasteriser::ShadedTriangle<-1, -1, -1>;
        const int mode = blend ? (stipple ? 2 : 1) : 0;
        static constexpr ShadedTriangleRoutine kRoutines[2][2][3] = {
            {{&Rasteriser::ShadedTriangle<0, 0, 0>, &Rasteriser::ShadedTriangle<0, 0, 1>,
              &Rasteriser::ShadedTriangle<0, 0, 2>},
             {&Rasteriser::ShadedTriangle<0, 1, 0>, &Rasteriser::ShadedTriangle<0, 1, 1>,
              &Rasteriser::ShadedTriangle<0, 1, 2>}},
            {{&Rasteriser::ShadedTriangle<1, 0, 0>, &Rasteriser::ShadedTriangle<1, 0, 1>,
              &Rasteriser::ShadedTriangle<1, 0, 2>},
             {&Rasteriser::ShadedTriangle<1, 1, 0>, &Rasteriser::ShadedTriangle<1, 1, 1>,
              &Rasteriser::ShadedTriangle<1, 1, 2>}}};
        return kRoutines[zTest][texture != nullptr][mode];
    }

    // The rows of a triangle, each pixel's attributes mixed and shaded as Shade does; each
    // template argument fixes a state (the Z test, a texture, the blend mode of Shade) or, at
    // -1, leaves it to the primitive's states.
    template <int kDepth, int kTextured, int kBlend>
    void ShadedTriangle(const GridEdges& e, const Attributes (&at)[3], const Colour& flat,
                        double inverse) {
        const bool flatShade = kTextured < 0 && Flat();
        const bool depthTest = kDepth < 0 ? ZTest() : kDepth == 1;
        const int constantDepth = depthTest ? ConstantDepth(at) : -1;
        const bool plain = PlainTexturePositions(at);
        const ShadeContext context = Context();
        const Needs needs{depthTest && constantDepth < 0,
                          kTextured < 0 ? texture != nullptr : kTextured == 1, !flatShade,
                          kBlend < 0 ? blend : kBlend > 0};
        // As in WholeTriangle: w / 256 * inverse is w times inverse / 256 to the last bit.
        const double scale = inverse / 256;
        const double step[3] = {static_cast<double>(e.step[0]), static_cast<double>(e.step[1]),
                                static_cast<double>(e.step[2])};
        ForEachSpan(
            e, [&](int py, std::int64_t first, std::int64_t last, const std::int64_t(&start)[3]) {
                double w[3] = {static_cast<double>(start[0]), static_cast<double>(start[1]),
                               static_cast<double>(start[2])};
                for (std::int64_t px = first; px <= last; ++px) {
                    const double weight[3] = {w[0] * scale, w[1] * scale, w[2] * scale};
                    Attributes mixed = Mix(at, weight, 3, needs);
                    if (flatShade) mixed.colour = flat;
                    ShadeAs<kDepth, kTextured, kBlend>(context, static_cast<int>(px), py, mixed,
                                                       constantDepth, plain);
                    for (int i = 0; i < 3; ++i)
                        w[i] -= step[i];
                }
            });
    }

    bool ZTest() const { return zTest; }

    bool Flat() const { return flatShade; }

    void Plot(double x, double y, const Attributes& a) {
        if (x < 0 || y < 0 || x >= target.width || y >= target.height) return;
        Shade(static_cast<int>(x), static_cast<int>(y), a);
    }

    // The texel of the texture at tx, ty (each clamped to the texture).
    [[gnu::always_inline]] std::uint32_t TexelAt(int tx, int ty) const {
        const RasterTexture& t = *texture;
        tx = std::clamp(tx, 0, t.width - 1);
        ty = std::clamp(ty, 0, t.height - 1);
        return Read16(t.texels + static_cast<std::size_t>(ty) * t.pitch +
                      static_cast<std::size_t>(tx) * 2);
    }

    // The texel nearest u, v and the texture positions fu, fv of u and v; false when it is
    // keyed out.
    [[gnu::always_inline]] bool Nearest(double u, double v, double& fu, double& fv,
                                        std::uint32_t& nearest) const {
        const RasterTexture& t = *texture;
        fu = std::isfinite(u) ? std::clamp(u, -4.0, 4.0) * t.width : 0;
        fv = std::isfinite(v) ? std::clamp(v, -4.0, 4.0) * t.height : 0;
        nearest = TexelAt(static_cast<int>(std::floor(fu)), static_cast<int>(std::floor(fv)));
        return !(t.keyed && nearest >= t.key.dwColorSpaceLowValue &&
                 nearest <= t.key.dwColorSpaceHighValue);
    }

    // The texel at u, v (clamped to the texture); false when it is keyed out.
    [[gnu::always_inline]] bool Texel(double u, double v, Colour& out) const {
        auto value = [this](int tx, int ty) { return TexelAt(tx, ty); };
        const FormatTables& f = *textureTables;
        auto colour = [&f](std::uint32_t texel) {
            return Colour{static_cast<double>(f.red.Wide(texel)),
                          static_cast<double>(f.green.Wide(texel)),
                          static_cast<double>(f.blue.Wide(texel)), 255};
        };
        double fu, fv;
        std::uint32_t nearest;
        if (!Nearest(u, v, fu, fv, nearest)) return false;
        if (!filtered) {
            out = colour(nearest);
            return true;
        }
        const double su = fu - 0.5, sv = fv - 0.5;
        const int tx = static_cast<int>(std::floor(su)), ty = static_cast<int>(std::floor(sv));
        const double du = su - tx, dv = sv - ty;
        const Colour c[4] = {colour(value(tx, ty)), colour(value(tx + 1, ty)),
                             colour(value(tx, ty + 1)), colour(value(tx + 1, ty + 1))};
        const double w[4] = {(1 - du) * (1 - dv), du * (1 - dv), (1 - du) * dv, du * dv};
        out = {};
        for (int i = 0; i < 4; ++i) {
            out.r += c[i].r * w[i];
            out.g += c[i].g * w[i];
            out.b += c[i].b * w[i];
        }
        out.a = 255;
        return true;
    }

    using WholeTriangleRoutine = void (Rasteriser::*)(const GridEdges&, const Attributes (&)[3],
                                                      double, const WholeColour&);

    // The triangle routine for this primitive's states.
    WholeTriangleRoutine PickWholeTriangle() const {
        const int mode = blend ? (stipple ? 2 : 1) : 0;
        static constexpr WholeTriangleRoutine kRoutines[2][2][3] = {
            {{&Rasteriser::WholeTriangle<false, false, 0>,
              &Rasteriser::WholeTriangle<false, false, 1>,
              &Rasteriser::WholeTriangle<false, false, 2>},
             {&Rasteriser::WholeTriangle<false, true, 0>,
              &Rasteriser::WholeTriangle<false, true, 1>,
              &Rasteriser::WholeTriangle<false, true, 2>}},
            {{&Rasteriser::WholeTriangle<true, false, 0>,
              &Rasteriser::WholeTriangle<true, false, 1>,
              &Rasteriser::WholeTriangle<true, false, 2>},
             {&Rasteriser::WholeTriangle<true, true, 0>, &Rasteriser::WholeTriangle<true, true, 1>,
              &Rasteriser::WholeTriangle<true, true, 2>}}};
        return kRoutines[zTest][texture != nullptr][mode];
    }

    // The rows of a triangle of one colour of whole channels, shaded into a 16-bit target
    // without filtering, in integers (see RoundShade and RoundBlend); z, u and v are mixed in
    // doubles exactly as Mix does. Every state and address is read into locals once for the
    // triangle, since the pixel stores could otherwise change any of them. kBlend: 0 none,
    // 1 source alpha over inverse source alpha, 2 stippled.
    template <bool kDepth, bool kTextured, int kBlend>
    void WholeTriangle(const GridEdges& e, const Attributes (&at)[3], double inverse,
                       const WholeColour& c) {
        BYTE* const pixels = target.pixels;
        const std::size_t pitch = static_cast<std::size_t>(target.pitch);
        BYTE* const depthRows = kDepth ? target.depths : nullptr;
        const std::size_t depthPitch = static_cast<std::size_t>(target.depthPitch);
        const bool writeDepth = zWrite;
        const FormatTables& out = *targetTables;
        const RasterTexture none;
        const RasterTexture& t = kTextured ? *texture : none;
        const FormatTables* texelTables = textureTables;
        const BYTE* const texels = t.texels;
        const std::size_t texelPitch = static_cast<std::size_t>(t.pitch);
        const int lastColumn = t.width - 1, lastRow = t.height - 1;
        const double tw = t.width, th = t.height;
        // A texel is keyed out when texel - low, unsigned, is at most high - low; without a
        // key no texel reaches the low bound past every 16-bit value.
        const bool keyed = t.keyed && t.key.dwColorSpaceLowValue <= t.key.dwColorSpaceHighValue;
        const std::uint32_t low = keyed ? t.key.dwColorSpaceLowValue : 0x10000;
        const std::uint32_t keyRange =
            keyed ? t.key.dwColorSpaceHighValue - t.key.dwColorSpaceLowValue : 0;
        const double z[3] = {at[0].z, at[1].z, at[2].z};
        const int constantDepth = ConstantDepth(at);
        const bool plain = PlainTexturePositions(at);
        const double u[3] = {at[0].u, at[1].u, at[2].u};
        const double v[3] = {at[0].v, at[1].v, at[2].v};
        const int cr = c.r, cg = c.g, cb = c.b, alpha = c.a;
        // The edge values and their steps are whole numbers well inside a double's exact range,
        // and dividing by 256 only moves the exponent, so w / 256 * inverse is w times
        // inverse / 256 to the last bit.
        const double s0 = static_cast<double>(e.step[0]), s1 = static_cast<double>(e.step[1]),
                     s2 = static_cast<double>(e.step[2]);
        const double scale = inverse / 256;
        // Each channel times 255: the colour alone, or (below) the last texel times the colour.
        // Neighbouring pixels mostly read one texel, whose shading is then kept: the shaded
        // channels, and for a pixel that does not depend on the one under it its packed value.
        int r = cr * 255, g = cg * 255, b = cb * 255;
        std::uint32_t shadedTexel = 0x10000; // no texel
        // The last blend: the pixel under, the texel shaded and the pixel they gave.
        std::uint32_t blendedUnder = 0x10000, blendedTexel = 0x10000, blended = 0;
        std::uint32_t packed =
            kBlend == 1 ? 0 : out.PackWhole(RoundShade(r), RoundShade(g), RoundShade(b));
        ForEachSpan(
            e, [&](int py, std::int64_t first, std::int64_t last, const std::int64_t(&start)[3]) {
                BYTE* const row = pixels + static_cast<std::size_t>(py) * pitch;
                BYTE* const depths =
                    kDepth ? depthRows + static_cast<std::size_t>(py) * depthPitch : nullptr;
                double w0 = static_cast<double>(start[0]), w1 = static_cast<double>(start[1]),
                       w2 = static_cast<double>(start[2]);
                for (std::int64_t px = first; px <= last; ++px, w0 -= s0, w1 -= s1, w2 -= s2) {
                    const double weight[3] = {w0 * scale, w1 * scale, w2 * scale};
                    bool keyedOut = false;
                    if constexpr (kTextured) {
                        double mu = 0, mv = 0;
                        for (int i = 0; i < 3; ++i) {
                            mu += u[i] * weight[i];
                            mv += v[i] * weight[i];
                        }
                        const int tx = TexelIndex(mu, tw, lastColumn, plain);
                        const int ty = TexelIndex(mv, th, lastRow, plain);
                        const std::uint32_t texel =
                            Read16(texels + static_cast<std::size_t>(ty) * texelPitch +
                                   static_cast<std::size_t>(tx) * 2);
                        // A keyed texel leaves the pixel as it is. Which pixels of a
                        // picture are keyed follows no pattern a branch could learn, so the
                        // pixel is computed anyway and then written back unchanged.
                        keyedOut = texel - low <= keyRange;
                        if ((keyedOut ? shadedTexel : texel) != shadedTexel) {
                            shadedTexel = texel;
                            r = texelTables->red.Wide(texel) * cr;
                            g = texelTables->green.Wide(texel) * cg;
                            b = texelTables->blue.Wide(texel) * cb;
                            if constexpr (kBlend != 1)
                                packed = out.PackWhole(RoundShade(r), RoundShade(g), RoundShade(b));
                        }
                    }
                    if constexpr (kBlend == 1) {
                        if (keyedOut) continue;
                    }
                    std::uint32_t depth = 0;
                    if constexpr (kDepth) {
                        if (constantDepth >= 0) {
                            depth = static_cast<std::uint32_t>(constantDepth);
                        } else {
                            double mz = 0;
                            for (int i = 0; i < 3; ++i)
                                mz += z[i] * weight[i];
                            depth = DepthOf(mz);
                        }
                        if constexpr (kBlend == 1 || !kTextured) {
                            if (depth > Read16(depths + px * 2)) continue; // less or equal pass
                        }
                    }
                    BYTE* const pixel = row + px * 2;
                    if constexpr (kBlend == 1) {
                        // Shaded channels are 0..255, and so are their blends. Neighbouring
                        // pixels mostly lie over one colour, whose blend is then kept.
                        const std::uint32_t under = Read16(pixel);
                        if (under != blendedUnder || shadedTexel != blendedTexel) {
                            blendedUnder = under;
                            blendedTexel = shadedTexel;
                            blended = out.PackWhole(RoundBlend(r, out.red.Wide(under), alpha),
                                                    RoundBlend(g, out.green.Wide(under), alpha),
                                                    RoundBlend(b, out.blue.Wide(under), alpha));
                        }
                        Write16(pixel, blended);
                    } else if constexpr (kTextured) {
                        // Less or equal depths pass.
                        const std::uint32_t under = Read16(pixel);
                        bool kept = keyedOut;
                        if constexpr (kDepth) kept = kept || depth > Read16(depths + px * 2);
                        if constexpr (kBlend == 2)
                            kept = kept || kStipple[py & 3][px & 3] >= alpha / 16;
                        const std::uint32_t keep = 0u - static_cast<std::uint32_t>(kept);
                        Write16(pixel, (under & keep) | (packed & ~keep));
                        if constexpr (kDepth) {
                            const std::uint32_t keepDepth =
                                keep | (0u - static_cast<std::uint32_t>(!writeDepth));
                            Write16(depths + px * 2,
                                    (Read16(depths + px * 2) & keepDepth) | (depth & ~keepDepth));
                        }
                        continue;
                    } else {
                        if constexpr (kBlend == 2) {
                            if (kStipple[py & 3][px & 3] >= alpha / 16) continue;
                        }
                        Write16(pixel, packed);
                    }
                    if constexpr (kDepth) {
                        if (writeDepth) Write16(depths + px * 2, depth);
                    }
                }
            });
    }

    [[gnu::always_inline]] void Shade(int x, int y, const Attributes& a) {
        ShadeAs<-1, -1, -1>(Context(), x, y, a);
    }

    // What shading reads of the target and the texture, copied out of the rasteriser: a pixel
    // store (bytes, which may alias anything) would otherwise make every field read again.
    struct ShadeContext {
        BYTE* pixels;
        std::size_t pitch;
        BYTE* depths;
        std::size_t depthPitch;
        bool zWrite;
        const FormatTables* targetTables; // of a 16-bit target
        const FormatTables* textureTables;
        RasterTexture texture; // the texture's fields, when there is one
    };
    ShadeContext Context() const {
        return {target.pixels, static_cast<std::size_t>(target.pitch),
                target.depths, static_cast<std::size_t>(target.depthPitch),
                zWrite,        targetTables,
                textureTables, texture ? *texture : RasterTexture{}};
    }

    // Shade with the Z test, the texture and the blend mode (0 none, 1 source alpha over
    // inverse source alpha, 2 stippled) fixed where an argument is not -1. With all three fixed
    // (a Gouraud triangle's pixel in a 16-bit target, unfiltered), every channel is mixed from
    // channels of 0..255 by weights of none below 0 summing to 1 within a few units in the
    // last place, and stays below 255.5: rounding needs no clamp.
    template <int kDepth, int kTextured, int kBlend>
    [[gnu::always_inline]] void ShadeAs(const ShadeContext& k, int x, int y, const Attributes& a,
                                        int fixedDepth = -1, bool plain = false) {
        constexpr bool kFixed = kDepth >= 0 && kTextured >= 0 && kBlend >= 0;
        const auto round = [](double v) { return kFixed ? static_cast<int>(v + 0.5) : Round(v); };
        const bool textured = kTextured < 0 ? texture != nullptr : kTextured == 1;
        const bool depthTest = kDepth < 0 ? zTest : kDepth == 1;
        const bool blended = kBlend < 0 ? blend : kBlend > 0;
        const bool stippled = kBlend < 0 ? stipple : kBlend == 2;
        Colour c = a.colour;
        if (textured) {
            Colour t;
            if (kTextured == 1) {
                // The texel nearest, as Texel finds it unfiltered.
                const RasterTexture& tex = k.texture;
                const int tx = TexelIndex(a.u, tex.width, tex.width - 1, plain);
                const int ty = TexelIndex(a.v, tex.height, tex.height - 1, plain);
                const std::uint32_t texel =
                    Read16(tex.texels + static_cast<std::size_t>(ty) * tex.pitch +
                           static_cast<std::size_t>(tx) * 2);
                if (tex.keyed && texel >= tex.key.dwColorSpaceLowValue &&
                    texel <= tex.key.dwColorSpaceHighValue) {
                    return;
                }
                t = {static_cast<double>(k.textureTables->red.Wide(texel)),
                     static_cast<double>(k.textureTables->green.Wide(texel)),
                     static_cast<double>(k.textureTables->blue.Wide(texel)), 255};
            } else if (!Texel(a.u, a.v, t)) {
                return;
            }
            // Modulation: the texel times the vertex colour.
            c.r = t.r * c.r / 255.0;
            c.g = t.g * c.g / 255.0;
            c.b = t.b * c.b / 255.0;
        }
        BYTE* depth = nullptr;
        std::uint32_t z = 0;
        if (depthTest) {
            depth = k.depths + static_cast<std::size_t>(y) * k.depthPitch +
                    static_cast<std::size_t>(x) * 2;
            z = fixedDepth >= 0 ? static_cast<std::uint32_t>(fixedDepth) : DepthOf(a.z);
            if (z > Read16(depth)) return; // less or equal passes
        }
        BYTE* const pixel =
            k.pixels + static_cast<std::size_t>(y) * k.pitch + static_cast<std::size_t>(x) * 2;
        int r = round(c.r), g = round(c.g), b = round(c.b);
        if (blended) {
            const int alpha = round(c.a);
            if (stippled) {
                if (kStipple[y & 3][x & 3] >= alpha / 16) return;
            } else {
                // Source alpha over inverse source alpha.
                Colour under;
                if (k.targetTables) {
                    const std::uint32_t v = Read16(pixel);
                    under = {static_cast<double>(k.targetTables->red.Wide(v)),
                             static_cast<double>(k.targetTables->green.Wide(v)),
                             static_cast<double>(k.targetTables->blue.Wide(v)), 255};
                } else {
                    under = ReadPixel(target, x, y);
                }
                const double s = alpha / 255.0;
                r = round(c.r * s + under.r * (1 - s));
                g = round(c.g * s + under.g * (1 - s));
                b = round(c.b * s + under.b * (1 - s));
            }
        }
        if (k.targetTables) {
            Write16(pixel,
                    kFixed ? k.targetTables->PackWhole(r, g, b) : k.targetTables->Pack(r, g, b));
        } else {
            WritePixel(target, x, y, r, g, b);
        }
        if (depthTest && k.zWrite) Write16(depth, z);
    }

    const DeviceStates& states;
    const RasterTarget& target;
    const RasterTexture* texture;
    const FormatTables* textureTables;
    const FormatTables* targetTables; // of a 16-bit target
    // The states of the primitive, read once.
    const bool zTest;
    const bool zWrite;
    const bool flatShade;
    const bool blend;
    const bool stipple;
    const bool filtered;
};

template <typename T> T ReadRecord(const std::vector<BYTE>& buffer, std::size_t at) {
    T record;
    std::memcpy(&record, buffer.data() + at, sizeof(T));
    return record;
}

// The record size each instruction must have.
int RecordSize(BYTE opcode) {
    switch (opcode) {
    case D3DOP_POINT:
        return sizeof(D3DPOINT);
    case D3DOP_LINE:
        return sizeof(D3DLINE);
    case D3DOP_TRIANGLE:
        return sizeof(D3DTRIANGLE);
    case D3DOP_STATERENDER:
        return sizeof(D3DSTATE);
    case D3DOP_PROCESSVERTICES:
        return sizeof(D3DPROCESSVERTICES);
    case D3DOP_SETSTATUS:
        return sizeof(D3DSTATUS);
    default:
        return -1;
    }
}

// One walk of the instructions: checking only (draw false), or drawing. Both walks follow the
// processed vertex count the same way, so whatever the drawing walk reads was checked.
bool Walk(const std::vector<BYTE>& buffer, const D3DEXECUTEDATA& data, DeviceStates& states,
          const RasterTarget& target, const TextureFinder& textures, ExecuteEntry* entry) {
    const std::size_t vertexBase = data.dwVertexOffset;
    const std::size_t end = std::size_t{data.dwInstructionOffset} + data.dwInstructionLength;
    std::size_t at = data.dwInstructionOffset;
    std::size_t processed = states.processed.size();
    const RasterTexture* texture = nullptr;
    if (entry) texture = textures(states.value[D3DRENDERSTATE_TEXTUREHANDLE]);
    // The primitives' rasteriser, made for the states at the first primitive after a change of
    // state and kept for the primitives that follow.
    std::optional<Rasteriser> rasteriser;
    auto drawing = [&]() -> Rasteriser& {
        if (!rasteriser) rasteriser.emplace(states, target, texture);
        return *rasteriser;
    };
    while (at < end) {
        if (end - at < sizeof(D3DINSTRUCTION)) return false;
        const auto header = ReadRecord<D3DINSTRUCTION>(buffer, at);
        at += sizeof(D3DINSTRUCTION);
        if (entry) entry->instructions.push_back({header.bOpcode, header.bSize, header.wCount});
        if (header.bOpcode == D3DOP_EXIT) return true;
        const int size = RecordSize(header.bOpcode);
        if (size < 0 || header.bSize != size) return false;
        const std::size_t body = std::size_t{header.bSize} * header.wCount;
        if (end - at < body) return false;
        for (std::size_t r = 0; r < header.wCount; ++r, at += header.bSize) {
            switch (header.bOpcode) {
            case D3DOP_STATERENDER: {
                const auto s = ReadRecord<D3DSTATE>(buffer, at);
                if (!entry) break;
                entry->states.push_back(s);
                if (s.dwState < states.value.size()) states.value[s.dwState] = s.dwValue;
                if (s.dwState == D3DRENDERSTATE_TEXTUREHANDLE) texture = textures(s.dwValue);
                rasteriser.reset();
                break;
            }
            case D3DOP_PROCESSVERTICES: {
                const auto p = ReadRecord<D3DPROCESSVERTICES>(buffer, at);
                if (!(p.dwFlags & D3DPROCESSVERTICES_COPY)) return false;
                if (std::size_t{p.wStart} + p.dwCount > data.dwVertexCount) return false;
                if (std::size_t{p.wDest} + p.dwCount > kMaxProcessed) return false;
                processed = std::max(processed, std::size_t{p.wDest} + p.dwCount);
                if (!entry) break;
                if (states.processed.size() < processed) states.processed.resize(processed);
                for (DWORD i = 0; i < p.dwCount; ++i) {
                    states.processed[p.wDest + i] = ReadRecord<D3DTLVERTEX>(
                        buffer, vertexBase + (std::size_t{p.wStart} + i) * kVertexSize);
                }
                break;
            }
            case D3DOP_TRIANGLE: {
                const auto t = ReadRecord<D3DTRIANGLE>(buffer, at);
                if (t.v1 >= processed || t.v2 >= processed || t.v3 >= processed) return false;
                if (!entry) break;
                entry->primitives.push_back({D3DOP_TRIANGLE, {t.v1, t.v2, t.v3}});
                drawing().Triangle(states.processed[t.v1], states.processed[t.v2],
                                   states.processed[t.v3]);
                break;
            }
            case D3DOP_LINE: {
                const auto l = ReadRecord<D3DLINE>(buffer, at);
                if (l.v1 >= processed || l.v2 >= processed) return false;
                if (!entry) break;
                entry->primitives.push_back({D3DOP_LINE, {l.v1, l.v2, 0}});
                drawing().Line(states.processed[l.v1], states.processed[l.v2]);
                break;
            }
            case D3DOP_POINT: {
                const auto p = ReadRecord<D3DPOINT>(buffer, at);
                if (std::size_t{p.wFirst} + p.wCount > processed) return false;
                if (!entry) break;
                for (WORD i = 0; i < p.wCount; ++i) {
                    const WORD index = static_cast<WORD>(p.wFirst + i);
                    entry->primitives.push_back({D3DOP_POINT, {index, 0, 0}});
                    drawing().Point(states.processed[index]);
                }
                break;
            }
            default: // SETSTATUS: the status is not kept
                break;
            }
        }
    }
    return true;
}

} // namespace

void UseReferenceTriangles(bool on) {
    referenceTriangles = on;
}

DeviceStates InitialDeviceStates() {
    DeviceStates s;
    s.value[D3DRENDERSTATE_SHADEMODE] = D3DSHADE_GOURAUD;
    s.value[D3DRENDERSTATE_CULLMODE] = D3DCULL_NONE;
    s.value[D3DRENDERSTATE_ZENABLE] = 1;
    s.value[D3DRENDERSTATE_ZWRITEENABLE] = 1;
    s.value[D3DRENDERSTATE_ZFUNC] = D3DCMP_LESSEQUAL;
    s.value[D3DRENDERSTATE_TEXTUREMAPBLEND] = D3DTBLEND_MODULATE;
    s.value[D3DRENDERSTATE_FILLMODE] = D3DFILL_SOLID;
    s.value[D3DRENDERSTATE_TEXTUREMAG] = D3DFILTER_NEAREST;
    s.value[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_SRCALPHA;
    s.value[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_INVSRCALPHA;
    return s;
}

HRESULT RunExecuteBuffer(const std::vector<BYTE>& buffer, const D3DEXECUTEDATA& data,
                         DeviceStates& states, const RasterTarget& target,
                         const TextureFinder& textures, ExecuteEntry& entry) {
    const std::size_t size = buffer.size();
    const std::size_t vertexEnd =
        std::size_t{data.dwVertexOffset} + std::size_t{data.dwVertexCount} * kVertexSize;
    const std::size_t instructionEnd =
        std::size_t{data.dwInstructionOffset} + data.dwInstructionLength;
    if (vertexEnd > size || instructionEnd > size ||
        !Walk(buffer, data, states, target, textures, nullptr)) {
        entry.result = DDERR_INVALIDPARAMS;
        return DDERR_INVALIDPARAMS;
    }
    Walk(buffer, data, states, target, textures, &entry);
    entry.result = DD_OK;
    return DD_OK;
}

void ClearTarget(const RasterTarget& target, const D3DRECT& rect, const D3DCOLORVALUE* colour,
                 bool depths) {
    const LONG x1 = std::max<LONG>(rect.x1, 0), y1 = std::max<LONG>(rect.y1, 0);
    const LONG x2 = std::min<LONG>(rect.x2, target.width);
    const LONG y2 = std::min<LONG>(rect.y2, target.height);
    if (x1 >= x2 || y1 >= y2) return;
    // The first pixel of the rectangle is written as any pixel is; the rest copy its value.
    if (colour) {
        WritePixel(target, x1, y1, Round(colour->r * 255.0), Round(colour->g * 255.0),
                   Round(colour->b * 255.0));
        const int bytes = target.format.bits == 8 ? 1 : 2;
        const std::size_t left = static_cast<std::size_t>(x1) * bytes;
        const std::size_t length = static_cast<std::size_t>(x2 - x1) * bytes;
        BYTE* first = target.pixels + static_cast<std::size_t>(y1) * target.pitch + left;
        // The first row doubles its filled stretch; the other rows copy the first.
        for (std::size_t filled = static_cast<std::size_t>(bytes); filled < length;) {
            const std::size_t more = std::min(filled, length - filled);
            std::memcpy(first + filled, first, more);
            filled += more;
        }
        for (LONG y = y1 + 1; y < y2; ++y)
            std::memcpy(target.pixels + static_cast<std::size_t>(y) * target.pitch + left, first,
                        length);
    }
    if (depths && target.depths) {
        for (LONG y = y1; y < y2; ++y) {
            BYTE* row = target.depths + static_cast<std::size_t>(y) * target.depthPitch;
            std::memset(row + static_cast<std::size_t>(x1) * 2, 0xFF,
                        static_cast<std::size_t>(x2 - x1) * 2);
        }
    }
}

} // namespace plat::detail::fakedd
