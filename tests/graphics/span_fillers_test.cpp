// The whole-span fillers against the run routines they replace: seeded random spans of every
// kind in every bank, whole and through random coverage, and seeded random polygons of every
// renderer drawn through the span buffer on the fast and on the former path, into the frame's
// surface and into a child of it, with the uncovered pixels filled to the line's end or short
// of it. Both must leave exactly the same pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "graphics/span_dispatch.h"
#include "support/random15.h"
#include "support/raster_fixture.h"
#include "support/raster_world.h"
#include "support/span_path_frames.h"

namespace {

using kalv::test::Random15;
using namespace raster_test;

// Rows are short, but now and then as wide as a span whose steps the fillers divide for.
constexpr std::int32_t kRowPixels = 160;
constexpr std::int32_t kWideRowPixels = 4800;

std::uint16_t RandomWord(Random15& r) {
    return static_cast<std::uint16_t>(r.Next() << 1 ^ r.Next());
}

// Ends with any colours and texture coordinates, so that the steps cross every byte and run
// both ways.
SpanNode RandomNode(Random15& r, const void* texture) {
    SpanNode node{};
    for (SpanEnd* end : {&node.left, &node.right}) {
        end->red = RandomWord(r);
        end->green = RandomWord(r);
        end->blue = RandomWord(r);
        end->u = RandomWord(r);
        end->v = RandomWord(r);
    }
    node.colour = RandomWord(r);
    node.texture = texture;
    return node;
}

// Texels with many zeros, so that the keyed kinds leave some out.
template <class Texel> std::vector<Texel> RandomTexture(Random15& r) {
    std::vector<Texel> texture(kTextureEntries);
    for (Texel& t : texture)
        t = r.Between(0, 5) == 0 ? 0 : static_cast<Texel>(RandomWord(r) & 0x7FFF);
    return texture;
}

// Coverage words of runs of every length: whole words clear or set, and mixed ones.
std::vector<std::uint32_t> RandomMask(Random15& r, std::int32_t pixels) {
    std::vector<std::uint32_t> mask(static_cast<std::size_t>(pixels) / 32);
    for (std::uint32_t& word : mask) {
        const std::int32_t pick = r.Between(0, 3);
        word = pick == 0   ? 0
               : pick == 1 ? 0xFFFFFFFFu
                           : (r.Next() << 17) ^ (r.Next() << 2) ^ r.Next();
    }
    return mask;
}

struct BankCase {
    const char* name;
    RasterBank bank;
    std::size_t bytes;
};

const BankCase kBanks[] = {
    {"8-bit", kRasterBank8, 1},
    {"5:5:5", kRasterBank555, 2},
    {"pixel table", kRasterBankPixelTable, 2},
};

// Spans of any ends, and spans along one texture row (v alike at both ends, as a sprite's rows
// are), which the short spans of the keyed and semi-transparent kinds are drawn by vectors.
struct SpanShape {
    const char* name;
    bool alongRow;
};

const SpanShape kShapes[] = {{"any ends", false}, {"along a texture row", true}};

// 300 random spans of every kind drawn by the bank's fillers and by its run routines.
void DrawSpansOfEveryKind(Random15& random, const BankCase& b, const SpanShape& shape,
                          const std::vector<std::uint8_t>& texture8,
                          const std::vector<std::uint16_t>& texture16) {
    RasterDispatch = RasterBanks[b.bank];
    const SpanFillerBank& fillers = RasterFillerBanks[b.bank];
    const void* texture = b.bytes == 1 ? static_cast<const void*>(texture8.data())
                                       : static_cast<const void*>(texture16.data());
    for (std::uint32_t kind = 0; kind < kSpanKindCount; ++kind) {
        for (int trial = 0; trial < 300; ++trial) {
            SpanNode node = RandomNode(random, texture);
            if (shape.alongRow) node.right.v = node.left.v;
            const std::int32_t pixels = trial % 50 == 0 ? kWideRowPixels : kRowPixels;
            // Mostly short spans, now and then one pixel or most of the row.
            const std::int32_t xl = random.Between(0, pixels - 1);
            const std::int32_t longest = pixels - 1 - xl;
            const std::int32_t pick = random.Between(0, 9);
            const std::int32_t n = pick == 0  ? 0
                                   : pick < 7 ? random.Between(0, std::min(longest, 20))
                                              : random.Between(0, longest);
            const std::int32_t xr = std::min(xl + n, pixels - 1);
            const bool masked = random.Between(0, 1) == 1;
            const std::vector<std::uint32_t> mask = RandomMask(random, pixels);
            std::vector<std::uint8_t> former(static_cast<std::size_t>(pixels) * b.bytes);
            for (std::uint8_t& byte : former)
                byte = static_cast<std::uint8_t>(random.Next());
            std::vector<std::uint8_t> fast = former;
            const std::uint32_t* words = mask.data() + xl / 32;
            if (masked) {
                RasterDrawMaskedSpan(former.data(), node, xl, xr, kind, words);
                fillers.fillMasked[kind](fast.data(), node, xl, xr, words);
            } else {
                RasterDrawSpan(former.data(), node, xl, xr, kind);
                fillers.fill[kind](fast.data(), node, xl, xr);
            }
            ASSERT_EQ(fast, former)
                << b.name << " bank, " << shape.name << ", kind " << kind << ", pixels " << xl
                << " to " << xr << (masked ? " through a mask" : "");
        }
    }
}

TEST(SpanFillers, DrawWhatTheRunRoutinesDrawOverRandomSpans) {
    PublishedTables tables;
    DispatchGuard guard;
    BlendMask = 0xF7DE;
    Random15 random{1997};
    const std::vector<std::uint8_t> texture8 = RandomTexture<std::uint8_t>(random);
    const std::vector<std::uint16_t> texture16 = RandomTexture<std::uint16_t>(random);
    for (const SpanShape& shape : kShapes) {
        for (const BankCase& b : kBanks)
            DrawSpansOfEveryKind(random, b, shape, texture8, texture16);
    }
}

// ---- whole polygons through the span buffer -------------------------------------------------

using graphics_test::kDesktop16;
using graphics_test::kDesktop8;
using graphics_test::RasterWorld;

// Spread: the largest distance of a corner from the centre, or 0 for small and large ones.
// anyKind: the record asks for any kind, which the renderer keeps to what its nodes carry.
RasterPolygon RandomPolygon(Random15& r, CMEM* texture, std::int32_t spread, bool anyKind = false) {
    RasterPolygon p;
    p.count = static_cast<std::int16_t>(r.Between(3, 4));
    // Small and large, some crossing the edges.
    const std::int32_t cx = r.Between(-20, 340), cy = r.Between(-20, 260);
    if (spread != 0)
        spread = r.Between(1, spread);
    else
        spread = r.Between(0, 3) == 0 ? r.Between(40, 200) : r.Between(2, 16);
    for (int i = 0; i < p.count; ++i) {
        RasterVertex& v = p.vertices[i];
        v.x = static_cast<std::int16_t>(cx + r.Between(-spread, spread));
        v.y = static_cast<std::int16_t>(cy + r.Between(-spread, spread));
        v.red = static_cast<std::uint8_t>(r.Next());
        v.green = static_cast<std::uint8_t>(r.Next());
        v.blue = static_cast<std::uint8_t>(r.Next());
        v.u = static_cast<std::int16_t>(r.Between(-40, 300));
        v.v = static_cast<std::int16_t>(r.Between(-40, 300));
    }
    // Mostly the renderer's own kind; any other reaches the kinds a renderer draws besides its
    // own (a shaded textured one's shaded or textured spans, another's flat ones).
    p.kind = anyKind ? static_cast<std::uint8_t>(r.Between(0, 15)) : 0;
    p.textureHandle = texture;
    CPolygon::CalcBounds(p);
    return p;
}

struct PathCase {
    const char* name;
    int desktop;
    std::uint32_t seed;
    std::int32_t spans; // the node pool: small enough to run short now and then
    // See RandomPolygon: tiny polygons put corners on one line and on the top or bottom line.
    std::int32_t spread = 0;
    // 16-bit pixels through the pixel table and the blend mask, as at another brightness.
    bool pixelTable = false;
    bool anyKind = false;
    // The fast path's portable span routines where the processor has vector ones.
    bool portable = false;
};

// The 16-bit bank through the pixel table for the guard's life, then the 5:5:5 one again.
class PixelTableBank {
public:
    explicit PixelTableBank(bool on) : m_on(on) {
        if (m_on) RasterSelectBank(kRasterBankPixelTable, 0x7BDF);
    }
    ~PixelTableBank() {
        if (m_on) RasterSelectBank(kRasterBank555, 0);
    }
    PixelTableBank(const PixelTableBank&) = delete;
    PixelTableBank& operator=(const PixelTableBank&) = delete;

private:
    bool m_on;
};

class SpanPaths : public ::testing::TestWithParam<PathCase> {};

// Draws the same frames on either path over the same starting pixels, then compares them.
TEST_P(SpanPaths, TheFastAndTheFormerPathDrawTheSamePixels) {
    const PathCase& c = GetParam();
    RasterWorld world(c.desktop);
    CRawSurface& surface = world.MakeSurface({320, 240});
    if (c.desktop == kDesktop8) graphics_test::UseTestTables(surface);
    CRawSurface& page = world.MakeSurface({256, 256});
    const bool wide = c.desktop == kDesktop16;
    graphics_test::Paint(page, CRect(256, 256, 0, 0), [wide](int x, int y, std::uint8_t* p) {
        p[0] = static_cast<std::uint8_t>((x ^ y) & 0x1F ? x + 3 * y : 0);
        if (wide) p[1] = static_cast<std::uint8_t>(y & 0x7F);
    });
    surface.spanCapacity = c.spans;
    CRawSurface& child = world.MakeSurface({200, 150}, &surface, {37, 23});
    const PixelTableBank bank(c.pixelTable);
    CPolygon* const renderers[] = {g_pPolyF,      g_pPolyG,      g_pPolyT,      g_pPolyGT,
                                   g_pPolyFTrans, g_pPolyGTrans, g_pPolyTTrans, g_pPolyGTTrans};
    // The portable cases draw the fast path without the vector walks.
    RasterUseSpanVectors = !c.portable;
    raster_test::ExpectPathsDrawAlike(surface, c.seed, 12, [&](Random15& random) {
        if (c.pixelTable) {
            ASSERT_EQ(RasterBankInUse, kRasterBankPixelTable);
        }
        const bool active = random.Between(0, 2) != 0;
        SpanBufferActive = active ? 1 : 0;
        const std::int32_t count = random.Between(20, 400);
        for (std::int32_t i = 0; i < count; ++i) {
            RasterPolygon p = RandomPolygon(random, page.Handle(), c.spread, c.anyKind);
            renderers[random.Between(0, 7)]->Draw(&p);
        }
        // Some into a child drawing at its place in the frame, through the drawing origin.
        child.LockPixels(0);
        child.BeginFrame();
        const std::int32_t inChild = random.Between(0, 60);
        for (std::int32_t i = 0; i < inChild; ++i) {
            RasterPolygon p = RandomPolygon(random, page.Handle(), c.spread, c.anyKind);
            renderers[random.Between(0, 7)]->Draw(&p);
        }
        child.EndFrame();
        child.UnlockPixels(0);
        SpanBufferActive = 0;
        // Now and then the fill of the uncovered pixels stops short of the line's end, inside a
        // coverage word.
        const bool partial = random.Between(0, 3) == 0;
        const std::int32_t width = partial ? random.Between(1, 320) : 320;
        const std::int32_t lines = partial ? random.Between(1, 240) : 240;
        if (active) RasterFlushLines(width, lines);
    });
    RasterUseSpanVectors = true;
}

const PathCase kPaths[] = {
    {"Palette8", kDesktop8, 1997, 12000},
    {"Pixels16", kDesktop16, 1997, 12000},
    {"Palette8ShortPool", kDesktop8, 4242, 300},
    {"Pixels16ShortPool", kDesktop16, 31337, 300},
    {"Palette8Tiny", kDesktop8, 2718, 12000, 5},
    {"Pixels16Tiny", kDesktop16, 1414, 12000, 5},
    {"PixelTable16", kDesktop16, 2024, 12000, 0, true},
    {"PixelTable16Tiny", kDesktop16, 1732, 12000, 5, true},
    {"Palette8AnyKind", kDesktop8, 1123, 12000, 0, false, true},
    {"Pixels16AnyKind", kDesktop16, 5813, 12000, 0, false, true},
    {"PixelTable16AnyKind", kDesktop16, 2113, 12000, 0, true, true},
    {"Palette8Portable", kDesktop8, 1997, 12000, 0, false, false, true},
    {"Pixels16Portable", kDesktop16, 1997, 12000, 0, false, false, true},
    {"PixelTable16Portable", kDesktop16, 2024, 12000, 0, true, false, true},
};

// Polygons taller than the reciprocal table reaches, on a surface of more lines than it holds:
// their edge steps are divided, and the spans must still be those of the former path.
TEST(SpanPathsTall, PolygonsOfMoreLinesThanTheTableHoldsDrawTheSamePixels) {
    constexpr std::int32_t kWidth = 48, kLines = 4400;
    RasterWorld world(kDesktop16);
    CRawSurface& surface = world.MakeSurface({kWidth, kLines});
    CRawSurface& page = world.MakeSurface({256, 256});
    graphics_test::Paint(page, CRect(256, 256, 0, 0), [](int x, int y, std::uint8_t* p) {
        p[0] = static_cast<std::uint8_t>(x + 3 * y);
        p[1] = static_cast<std::uint8_t>(y & 0x7F);
    });
    CPolygon* const renderers[] = {g_pPolyF, g_pPolyG, g_pPolyT, g_pPolyGT};
    const std::size_t rowBytes = std::size_t{kWidth} * surface.lines.bytesPerPixel;
    auto draw = [&](bool former) {
        Random15 random{4096};
        surface.LockPixels(0);
        for (int y = 0; y < kLines; ++y)
            std::memset(surface.lines.Row(y), 0, rowBytes);
        RasterUseFormerSpans = former;
        surface.BeginFrame();
        for (int i = 0; i < 24; ++i) {
            RasterPolygon p = RandomPolygon(random, page.Handle(), 0);
            // From near the top to near the bottom, so that a side spans over 4096 lines.
            for (int k = 0; k < p.count; ++k) {
                RasterVertex& v = p.vertices[k];
                v.x = static_cast<std::int16_t>(random.Between(0, kWidth - 1));
                v.y = static_cast<std::int16_t>(k == 0   ? random.Between(0, 100)
                                                : k == 1 ? random.Between(kLines - 100, kLines - 1)
                                                         : random.Between(0, kLines - 1));
            }
            CPolygon::CalcBounds(p);
            renderers[i % 4]->Draw(&p);
        }
        surface.EndFrame();
        RasterUseFormerSpans = false;
        std::vector<std::uint8_t> pixels(rowBytes * kLines);
        for (int y = 0; y < kLines; ++y)
            std::memcpy(pixels.data() + y * rowBytes, surface.lines.Row(y), rowBytes);
        surface.UnlockPixels(0);
        return pixels;
    };
    const std::vector<std::uint8_t> former = draw(true);
    EXPECT_TRUE(draw(false) == former);
}

// On a tall flat sliver the two sides, stepped by truncated divisions and taken to the nearest
// pixel, can cross: a right end one pixel left of its left end is set onto it, so that the line
// still draws its one pixel. Random polygons do not find such lines; these were searched out.
TEST(SpanPathsTall, AFlatSliversCrossedEndsDrawTheLeftEndsPixel) {
    struct Case {
        RasterVertex corners[3];
        std::vector<std::pair<int, int>> crossed; // line, left end
    };
    const Case cases[] = {
        {{{60, 0}, {48, 517}, {8, 2222}}, {{2116, 11}}},
        {{{67, 0}, {26, 1015}, {1, 1633}}, {{1423, 10}, {1522, 6}, {1596, 3}}},
    };
    constexpr std::int32_t kWidth = 72, kLines = 2240;
    RasterWorld world(kDesktop16);
    CRawSurface& surface = world.MakeSurface({kWidth, kLines});
    for (const Case& c : cases) {
        for (const bool former : {true, false}) {
            SCOPED_TRACE(former ? "former path" : "fast path");
            surface.LockPixels(0);
            for (int y = 0; y < kLines; ++y)
                std::memset(surface.lines.Row(y), 0, std::size_t{kWidth} * 2);
            RasterUseFormerSpans = former;
            surface.BeginFrame();
            RasterPolygon p;
            p.count = 3;
            for (int k = 0; k < 3; ++k) {
                p.vertices[k] = c.corners[k];
                p.vertices[k].red = 255;
            }
            CPolygon::CalcBounds(p);
            g_pPolyF->Draw(&p);
            surface.EndFrame();
            RasterUseFormerSpans = false;
            auto pixel = [&](int x, int y) {
                return reinterpret_cast<const std::uint16_t*>(surface.lines.Row(y))[x];
            };
            const std::uint16_t drawn = pixel(c.corners[0].x, 0);
            EXPECT_NE(drawn, 0);
            for (const auto& [line, left] : c.crossed) {
                EXPECT_EQ(pixel(left, line), drawn) << "line " << line;
                EXPECT_EQ(pixel(left - 1, line), 0) << "line " << line;
                EXPECT_EQ(pixel(left + 1, line), 0) << "line " << line;
            }
            surface.UnlockPixels(0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeded, SpanPaths, ::testing::ValuesIn(kPaths),
                         [](const ::testing::TestParamInfo<PathCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
