// The fake Direct3D device's span paths against its reference path: seeded scenes of triangles
// on the sixteenth grid (where the spans take over) drawn once through the spans and once by
// the plain centre test with every pixel shaded on its own, in every combination of shading,
// texturing, colour key, filtering, blending and Z-buffer use, over a background and depths
// that are not uniform. Pixels and depths must come out the same to the bit.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fake_d3d_raster.h"

namespace {

using namespace plat;
using namespace plat::detail::fakedd;

constexpr int kWidth = 64, kHeight = 48;
constexpr Format k565{16, 0xF800, 0x07E0, 0x001F};
constexpr Format k555{16, 0x7C00, 0x03E0, 0x001F};

struct Seeded {
    std::uint32_t seed;
    std::uint32_t Next() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    }
    // A value between lo and hi on the grid of wholes, halves or sixteenths, a third each:
    // the round values put pixel centres and attributes exactly on the boundaries of coverage
    // and rounding.
    float Grid(int lo, int hi) {
        const int steps[3] = {1, 2, 16};
        const int step = steps[Next() % 3];
        const auto range = static_cast<std::uint32_t>((hi - lo) * step);
        return static_cast<float>(static_cast<int>(Next() % range) + lo * step) /
               static_cast<float>(step);
    }
    float Between(float lo, float hi) {
        return lo + (hi - lo) * static_cast<float>(Next() % 10001) / 10000.0f;
    }
};

// An execute buffer of vertices, the states, one processing of every vertex and the triangles.
struct Buffer {
    std::vector<BYTE> bytes;
    D3DEXECUTEDATA data;

    template <typename T> void Put(const T& record) {
        const auto* b = reinterpret_cast<const BYTE*>(&record);
        bytes.insert(bytes.end(), b, b + sizeof record);
    }
    Buffer(const std::vector<D3DTLVERTEX>& vertices,
           const std::vector<std::pair<DWORD, DWORD>>& states,
           const std::vector<D3DTRIANGLE>& triangles) {
        for (const D3DTLVERTEX& v : vertices)
            Put(v);
        data.dwVertexCount = static_cast<DWORD>(vertices.size());
        data.dwInstructionOffset = static_cast<DWORD>(bytes.size());
        Put(D3DINSTRUCTION{D3DOP_STATERENDER, sizeof(D3DSTATE), static_cast<WORD>(states.size())});
        for (const auto& [state, value] : states)
            Put(D3DSTATE{state, value});
        Put(D3DINSTRUCTION{D3DOP_PROCESSVERTICES, sizeof(D3DPROCESSVERTICES), 1});
        Put(D3DPROCESSVERTICES{D3DPROCESSVERTICES_COPY, 0, 0, data.dwVertexCount, 0});
        Put(D3DINSTRUCTION{D3DOP_TRIANGLE, sizeof(D3DTRIANGLE),
                           static_cast<WORD>(triangles.size())});
        for (const D3DTRIANGLE& t : triangles)
            Put(t);
        Put(D3DINSTRUCTION{D3DOP_EXIT, 0, 0});
        data.dwInstructionLength = static_cast<DWORD>(bytes.size()) - data.dwInstructionOffset;
    }
};

// A target's pixels and depths, filled from a seed.
struct Picture {
    std::vector<BYTE> pixels, depths;
    explicit Picture(std::uint32_t seed)
        : pixels(kWidth * kHeight * 2), depths(kWidth * kHeight * 2) {
        Seeded s{seed};
        for (BYTE& b : pixels)
            b = static_cast<BYTE>(s.Next());
        // Depths mostly far, some near enough to hide what is drawn.
        for (std::size_t i = 0; i < depths.size(); i += 2) {
            const auto d = static_cast<std::uint16_t>(s.Next() % 4 ? 0xFFFF : s.Next());
            std::memcpy(&depths[i], &d, 2);
        }
    }
    RasterTarget Target(const Format& format, bool withDepths) {
        RasterTarget t;
        t.pixels = pixels.data();
        t.width = kWidth;
        t.height = kHeight;
        t.pitch = kWidth * 2;
        t.format = format;
        t.depths = withDepths ? depths.data() : nullptr;
        t.depthPitch = kWidth * 2;
        return t;
    }
};

TEST(FakeDirect3DPaths, SpansDrawWhatTheReferenceDraws) {
    // A texture of runs of one texel (as pictures have) and single texels, some keyed.
    std::vector<std::uint16_t> texels(16 * 16);
    Seeded ts{77};
    for (std::size_t i = 0; i < texels.size(); ++i)
        texels[i] = i % 5 < 2 && i > 0 ? texels[i - 1] : static_cast<std::uint16_t>(ts.Next());
    for (std::size_t i = 0; i < texels.size(); i += 7)
        texels[i] = 0x0010;
    struct Texturing {
        const char* name;
        bool textured, keyed, filtered;
    };
    const Texturing texturings[] = {{"untextured", false, false, false},
                                    {"textured", true, false, false},
                                    {"keyed", true, true, false},
                                    {"filtered", true, false, true}};
    struct Blending {
        const char* name;
        DWORD blend, stipple;
    };
    const Blending blendings[] = {{"opaque", 0, 0}, {"blended", 1, 0}, {"stippled", 1, 1}};
    struct Depth {
        const char* name;
        bool buffer;
        DWORD enable, write;
    };
    const Depth depthUses[] = {{"z", true, 1, 1},
                               {"z kept", true, 1, 0},
                               {"z off", true, 0, 1},
                               {"no z-buffer", false, 1, 1}};
    const Format* formats[] = {&k565, &k555};
    std::uint32_t sceneSeed = 1;
    for (const DWORD shade : {DWORD{D3DSHADE_FLAT}, DWORD{D3DSHADE_GOURAUD}}) {
        for (const Texturing& texturing : texturings) {
            for (const Blending& blending : blendings) {
                for (const Depth& depth : depthUses) {
                    for (const Format* format : formats) {
                        const std::string name =
                            std::string(shade == D3DSHADE_FLAT ? "flat" : "gouraud") + " " +
                            texturing.name + " " + blending.name + " " + depth.name +
                            (format == &k565 ? " 5:6:5" : " 5:5:5");
                        RasterTexture texture;
                        texture.texels = reinterpret_cast<const BYTE*>(texels.data());
                        texture.width = texture.height = 16;
                        texture.pitch = 32;
                        texture.format = *format;
                        texture.keyed = texturing.keyed;
                        texture.key.dwColorSpaceLowValue = 0x0010;
                        texture.key.dwColorSpaceHighValue = 0x0013;
                        const TextureFinder textures = [&](DWORD handle) {
                            return handle == 1 ? &texture : nullptr;
                        };
                        // Vertices on whole, half and other sixteenths reaching past the
                        // target's edges, with two colours shared so that some triangles
                        // are of one colour; depths and texture positions past their ranges.
                        Seeded s{++sceneSeed * 7919u};
                        const D3DCOLOR shared[2] = {0x80FF8040u | (s.Next() & 0x7F7F7F7Fu),
                                                    s.Next() | 0xFF000000u};
                        // Every other scene has one depth throughout (as a layer of 2D
                        // drawing has), some on a rounding boundary of the Z-buffer's steps.
                        const float layers[] = {0.0f,
                                                1.0f,
                                                0.5f,
                                                0.3f,
                                                -0.2f,
                                                1.5f,
                                                static_cast<float>(1.5 / 65535),
                                                static_cast<float>(2.5 / 65535)};
                        const bool layered = sceneSeed % 2 == 0;
                        const float layer = layers[s.Next() % 8];
                        std::vector<D3DTLVERTEX> vertices;
                        for (int i = 0; i < 40; ++i) {
                            const float x = s.Grid(-8, kWidth + 8), y = s.Grid(-8, kHeight + 8);
                            const D3DCOLOR colour =
                                i % 3 ? shared[i % 2] : s.Next() | s.Next() << 24;
                            const float z = layered ? layer
                                            : i % 2 ? s.Between(-0.1f, 1.1f)
                                                    : static_cast<float>(s.Next() % 5) / 4;
                            vertices.push_back({x, y, z, 1.0f, colour, 0, s.Grid(-2, 3) / 4,
                                                s.Between(-1.5f, 2.5f)});
                        }
                        std::vector<D3DTRIANGLE> triangles;
                        for (int i = 0; i < 60; ++i) {
                            triangles.push_back({static_cast<WORD>(s.Next() % 40),
                                                 static_cast<WORD>(s.Next() % 40),
                                                 static_cast<WORD>(s.Next() % 40), 0});
                        }
                        const Buffer buffer(
                            vertices,
                            {{D3DRENDERSTATE_SHADEMODE, shade},
                             {D3DRENDERSTATE_TEXTUREHANDLE, texturing.textured ? 1u : 0u},
                             {D3DRENDERSTATE_TEXTUREMAG, texturing.filtered
                                                             ? DWORD{D3DFILTER_LINEAR}
                                                             : DWORD{D3DFILTER_NEAREST}},
                             {D3DRENDERSTATE_BLENDENABLE, blending.blend},
                             {D3DRENDERSTATE_STIPPLEDALPHA, blending.stipple},
                             {D3DRENDERSTATE_ZENABLE, depth.enable},
                             {D3DRENDERSTATE_ZWRITEENABLE, depth.write}},
                            triangles);
                        Picture pictures[2] = {Picture(sceneSeed), Picture(sceneSeed)};
                        for (int reference = 0; reference < 2; ++reference) {
                            UseReferenceTriangles(reference == 1);
                            DeviceStates states = InitialDeviceStates();
                            ExecuteEntry entry;
                            ASSERT_EQ(
                                RunExecuteBuffer(buffer.bytes, buffer.data, states,
                                                 pictures[reference].Target(*format, depth.buffer),
                                                 textures, entry),
                                DD_OK)
                                << name;
                        }
                        UseReferenceTriangles(false);
                        EXPECT_NE(pictures[0].pixels, Picture(sceneSeed).pixels)
                            << name << ": the scene draws something";
                        EXPECT_EQ(pictures[0].pixels, pictures[1].pixels) << name;
                        EXPECT_EQ(pictures[0].depths, pictures[1].depths) << name;
                    }
                }
            }
        }
    }
}

} // namespace
