// The rasteriser tests' world: the graphics world with the "Primitives" subsystem started and
// the driver's primitives bound, surfaces drawn in frames, the span-routine test tables on an
// 8-bit surface, and helpers that read pixels back and build polygon records.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/graphics_memory.h"
#include "graphics/palette.h"
#include "graphics/polygon_rasteriser.h"
#include "graphics/primitives.h"
#include "graphics/span_buffer.h"
#include "support/graphics_fixture.h"
#include "support/raster_fixture.h"

namespace graphics_test {

// A desktop of 32 bits draws in 16-bit 5:5:5 pixels, one of 8 bits in palette indices.
constexpr int kDesktop16 = 32;
constexpr int kDesktop8 = 8;

// The "Primitives" subsystem started over a world and the driver's primitives bound to its
// renderers, for the object's life. A program run in a world needs it: the program starts its
// own before the graphics driver, which the world has started already, so the driver would
// keep the renderer that draws nothing.
class WorldRenderers {
public:
    explicit WorldRenderers(GraphicsWorld& world) : m_world(world) {
        m_primitives.Initialise(*cerr, world.manager->Options());
        world.Driver().BindPrimitives();
    }
    ~WorldRenderers() {
        m_primitives.Quit(*cerr);
        m_world.manager->Remove(&m_primitives);
        BindSoftwarePrimitives();
    }
    WorldRenderers(const WorldRenderers&) = delete;
    WorldRenderers& operator=(const WorldRenderers&) = delete;

private:
    GraphicsWorld& m_world;
    CPrimitivesInit m_primitives;
};

class RasterWorld : public GraphicsWorld {
public:
    explicit RasterWorld(int desktopBits = kDesktop16) : RasterWorld(WorldOptions(desktopBits)) {}
    explicit RasterWorld(const WorldOptions& options) : GraphicsWorld(options) {
        primitives = std::make_unique<CPrimitivesInit>();
        primitives->Initialise(*cerr, manager->Options());
        Driver().BindPrimitives();
    }
    ~RasterWorld() override {
        for (auto it = m_surfaces.rbegin(); it != m_surfaces.rend(); ++it)
            Device().DeleteSurface(*it);
        SpanBufferActive = 0;
        primitives->Quit(*cerr);
        manager->Remove(primitives.get());
        primitives.reset();
        BindSoftwarePrimitives();
    }

    // A surface of its own pixels (a child of the screen), or a child drawing into parent's
    // rows at position; the world deletes it.
    CRawSurface& MakeSurface(CSize size, CRawSurface* parent = nullptr, CPoint position = {}) {
        CMEM* h =
            Device().CreateSurface(size, parent ? parent->Handle() : g_pScreenSurface->Handle());
        m_surfaces.push_back(h);
        CRawSurface& s = *CRawSurface::FromHandle(h);
        if (parent) s.Move(position);
        return s;
    }

    std::unique_ptr<CPrimitivesInit> primitives;

private:
    std::vector<CMEM*> m_surfaces;
};

// The surface's own colour tables filled with the span-routine test tables (Inv, Avg, Mod).
inline void UseTestTables(CRawSurface& s) {
    s.ShareColourTables(nullptr);
    std::uint8_t* inverse = BlockBytes(s.inverse);
    std::uint8_t* average = BlockBytes(s.average);
    std::uint8_t* modulate = BlockBytes(s.modulate);
    for (std::uint32_t c = 0; c < kInverseTableEntries; ++c)
        inverse[c] = raster_test::Inv(c);
    for (std::uint32_t k = 0; k < kPairTableEntries; ++k) {
        average[k] = raster_test::Avg(k >> 8, k & 0xFF);
        modulate[k] = raster_test::Mod(k >> 8, k & 0xFF);
    }
}

// A palette of 3:3:2 colours with its inverse table, so that the 8-bit pictures show real
// colours and full black is black.
inline void Use332Palette(CRawSurface& surface) {
    for (std::uint32_t i = 0; i < 256; ++i) {
        PaletteEntry& e = g_Colours.workingPalette[i];
        e.red = static_cast<std::uint8_t>(((i >> 5) & 7) * 255 / 7);
        e.green = static_cast<std::uint8_t>(((i >> 2) & 7) * 255 / 7);
        e.blue = static_cast<std::uint8_t>((i & 3) * 255 / 3);
        e.flags = 0;
    }
    UseTestTables(surface);
    std::uint8_t* inverse = BlockBytes(surface.inverse);
    for (std::uint32_t c = 0; c < kInverseTableEntries; ++c) {
        const std::uint32_t r = (c >> 10) & 31, g = (c >> 5) & 31, b = c & 31;
        inverse[c] = static_cast<std::uint8_t>(((r * 7 + 15) / 31) << 5 | ((g * 7 + 15) / 31) << 2 |
                                               ((b * 3 + 15) / 31));
    }
}

// One frame of a surface for the scope: pixels locked, the frame begun (the span buffer's
// active flag as given) and ended.
class Frame {
public:
    explicit Frame(CRawSurface& s, bool active = false) : m_surface(s) {
        s.LockPixels(0);
        s.BeginFrame();
        SpanBufferActive = active ? 1 : 0;
    }
    ~Frame() { End(); }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    void End() {
        if (!m_open) return;
        m_open = false;
        SpanBufferActive = 0;
        m_surface.EndFrame();
        m_surface.UnlockPixels(0);
    }

private:
    CRawSurface& m_surface;
    bool m_open = true;
};

// Pixel values of the surface (bytes or 16-bit words).
inline std::uint32_t PixelAt(CRawSurface& s, int x, int y) {
    s.LockPixels(0);
    const std::uint8_t* row = s.lines.Row(y);
    std::uint32_t value = 0;
    if (row != nullptr) {
        if (s.lines.bytesPerPixel == 1) {
            value = row[x];
        } else {
            std::uint16_t word;
            std::memcpy(&word, row + 2 * x, 2);
            value = word;
        }
    }
    s.UnlockPixels(0);
    return value;
}

inline void FillSurface(CRawSurface& s, std::uint32_t value) {
    const CRect all(s.effective.width, s.effective.height, 0, 0);
    Paint(s, all, [&](int, int, std::uint8_t* p) {
        if (s.lines.bytesPerPixel == 1) {
            *p = static_cast<std::uint8_t>(value);
        } else {
            Put16(p, static_cast<std::uint16_t>(value));
        }
    });
}

// The rectangle {w, h, x, y} as a picture: '.' where the pixel is background, '#' elsewhere.
inline std::vector<std::string> Shape(CRawSurface& s, const CRect& r, std::uint32_t background) {
    std::vector<std::string> rows;
    for (int y = r.y; y < r.y + r.height; ++y) {
        std::string row;
        for (int x = r.x; x < r.x + r.width; ++x)
            row += PixelAt(s, x, y) == background ? '.' : '#';
        rows.push_back(row);
    }
    return rows;
}

// The values of one line of pixels.
inline std::vector<std::uint32_t> Line(CRawSurface& s, int x, int y, int count) {
    std::vector<std::uint32_t> values;
    for (int i = 0; i < count; ++i)
        values.push_back(PixelAt(s, x + i, y));
    return values;
}

struct Corner {
    int x, y;
    std::uint8_t red = 0, green = 0, blue = 0;
    int u = 0, v = 0;
};

// A record of three or four corners, its box computed.
inline RasterPolygon Polygon(std::initializer_list<Corner> corners, std::uint8_t kind = 0) {
    RasterPolygon p;
    int i = 0;
    for (const Corner& c : corners) {
        RasterVertex& v = p.vertices[i++];
        v.x = static_cast<std::int16_t>(c.x);
        v.y = static_cast<std::int16_t>(c.y);
        v.red = c.red;
        v.green = c.green;
        v.blue = c.blue;
        v.u = static_cast<std::int16_t>(c.u);
        v.v = static_cast<std::int16_t>(c.v);
    }
    p.count = static_cast<std::int16_t>(corners.size());
    p.kind = kind;
    CPolygon::CalcBounds(p);
    return p;
}

// The library's generator, so that a seed gives the same draws everywhere.
class Random {
public:
    explicit Random(std::uint32_t seed) : m_seed(seed) {}
    int Next() {
        m_seed = m_seed * 214013u + 2531011u;
        return static_cast<int>((m_seed >> 16) & 0x7FFF);
    }
    // lo to hi, both in.
    int Between(int lo, int hi) { return lo + Next() % (hi - lo + 1); }

private:
    std::uint32_t m_seed;
};

// ---- tests in both pixel modes ---------------------------------------------------------------

struct ModeCase {
    const char* name;
    int desktop;
    std::uint32_t background;
};
inline const ModeCase kModes[] = {{"8-bit", kDesktop8, 0x05}, {"16-bit", kDesktop16, 0x0842}};
inline void PrintTo(const ModeCase& mode, std::ostream* out) {
    *out << mode.name;
}
inline std::string ModeName(const ::testing::TestParamInfo<ModeCase>& info) {
    return info.param.desktop == kDesktop8 ? "Palette8" : "Pixels16";
}

// A world of either mode with one 32 x 24 surface filled with the background value; the 8-bit
// surface has the span-routine test tables.
class RasterModeTest : public ::testing::TestWithParam<ModeCase> {
protected:
    explicit RasterModeTest(CSize size = {32, 24})
        : world(GetParam().desktop), surface(world.MakeSurface(size)) {
        if (Is8Bit()) UseTestTables(surface);
        FillSurface(surface, GetParam().background);
    }
    bool Is8Bit() const { return GetParam().desktop == kDesktop8; }
    std::uint32_t Back() const { return GetParam().background; }
    // What a 15-bit colour drawn opaque becomes.
    std::uint32_t Opaque(std::uint32_t colour) const {
        return Is8Bit() ? raster_test::Inv(colour) : colour;
    }
    // What it becomes over the value old, semi-transparent. The flat kind looks the pair up
    // with its own colour first, the others with the old pixel first.
    std::uint32_t Blended(std::uint32_t colour, std::uint32_t old, bool flat = true) const {
        if (Is8Bit()) {
            const std::uint32_t mine = raster_test::Inv(colour);
            return flat ? raster_test::Avg(mine, old) : raster_test::Avg(old, mine);
        }
        return ((colour & 0x7BDE) + (old & 0x7BDE)) >> 1;
    }
    std::uint32_t Blended(std::uint32_t colour) const { return Blended(colour, Back()); }
    void Draw(CPolygon* renderer, RasterPolygon polygon, bool active = false) {
        Frame frame(surface, active);
        renderer->Draw(&polygon);
    }
    std::vector<std::string> ShapeOf(const CRect& r) { return Shape(surface, r, Back()); }

    RasterWorld world;
    CRawSurface& surface;
};

} // namespace graphics_test
