// The fake Direct3D device: execute buffers drawn into a small 5:6:5 surface and read back as
// pixel values (coverage at pixel centres with the top-left rule, flat and Gouraud colour,
// modulated and keyed textures, blending, stipple, the Z test), malformed buffers refused
// whole, video memory shared by a budget, and the adapters and drivers a test offers.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "plat/d3d.h"
#include "plat/ddraw.h"
#include "plat/module.h"
#include "plat/testing/fake_display.h"

namespace {

using namespace plat;
namespace t = plat::testing;

// Side of the default target in pixels. Coordinates run 0 to 7, which the line test counts on when
// it reads column 7 as the last one.
constexpr int kSize = 8;

// Describes a 16-bit 5:6:5 surface where only the caps and sides vary. The masks settle what the
// tests read back: red takes the top 5 bits, so full red is 0xF800, full green 0x07E0 and full
// blue 0x001F.
DDSURFACEDESC SurfaceDesc(DWORD caps, int width, int height) {
    DDSURFACEDESC d;
    d.dwSize = kSurfaceDescSize;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    d.dwWidth = static_cast<DWORD>(width);
    d.dwHeight = static_cast<DWORD>(height);
    d.ddsCaps.dwCaps = caps;
    d.ddpfPixelFormat.dwSize = kPixelFormatSize;
    d.ddpfPixelFormat.dwFlags = DDPF_RGB;
    d.ddpfPixelFormat.dwRGBBitCount = 16;
    d.ddpfPixelFormat.dwRBitMask = 0xF800;
    d.ddpfPixelFormat.dwGBitMask = 0x07E0;
    d.ddpfPixelFormat.dwBBitMask = 0x001F;
    return d;
}

// Takes positions in target pixels, already transformed, so nothing is projected before drawing.
// The default depth of 0.5 is nearer than a Z-buffer cleared to far, so a primitive drawn right
// after Background passes the Z test.
D3DTLVERTEX Vertex(float x, float y, D3DCOLOR colour, float z = 0.5f, float u = 0, float v = 0) {
    return {x, y, z, 1.0f, colour, 0, u, v};
}

// Writes vertices and instructions into an execute buffer the way a program lays them out.
class Program {
public:
    // Stores the vertices without writing an instruction; Run copies them ahead of the code. A
    // second call replaces the first list, and the call must come before Process, which takes its
    // count from here.
    Program& Vertices(std::vector<D3DTLVERTEX> v) {
        vertices = std::move(v);
        return *this;
    }
    // Writes only the 4-byte header: opcode, bytes per record, number of records. The caller must
    // append size x count bytes after it. Nothing checks that here, which lets the malformed cases
    // announce records they do not supply.
    Program& Op(BYTE opcode, BYTE size, WORD count) {
        const D3DINSTRUCTION i{opcode, size, count};
        Put(&i, sizeof i);
        return *this;
    }
    // Gives each state a header of its own, 12 bytes in all. A state affects the primitives that
    // follow it in the code, so it must be added before the triangles it is meant for.
    Program& State(DWORD state, DWORD value) {
        Op(D3DOP_STATERENDER, 8, 1);
        const D3DSTATE s{state, value};
        Put(&s, sizeof s);
        return *this;
    }
    // One record covers every vertex held at the moment of the call, from index 0 to index 0.
    // Vertices added later are not counted, so a program that gains some needs its code written
    // again, as the Z test does.
    Program& Process() {
        Op(D3DOP_PROCESSVERTICES, 16, 1);
        const D3DPROCESSVERTICES p{D3DPROCESSVERTICES_COPY, 0, 0,
                                   static_cast<DWORD>(vertices.size()), 0};
        Put(&p, sizeof p);
        return *this;
    }
    // Each 8-byte record is three vertex indices and a flags word. The indices are not checked
    // here, so a test can name a vertex that does not exist. The count is cast to 16 bits, so a
    // list must stay below 65536 triangles.
    Program& Triangles(std::vector<D3DTRIANGLE> list) {
        Op(D3DOP_TRIANGLE, 8, static_cast<WORD>(list.size()));
        for (const auto& tri : list)
            Put(&tri, sizeof tri);
        return *this;
    }
    Program& Line(WORD a, WORD b) {
        Op(D3DOP_LINE, 4, 1);
        const D3DLINE l{a, b};
        Put(&l, sizeof l);
        return *this;
    }
    // The arguments come as first and count, but the record stores the count ahead of the first
    // index. Keep the swap when changing either.
    Program& Point(WORD first, WORD count) {
        Op(D3DOP_POINT, 4, 1);
        const D3DPOINT p{count, first};
        Put(&p, sizeof p);
        return *this;
    }
    Program& Exit() { return Op(D3DOP_EXIT, 0, 0); }

    // Public, as is the code, so that tests can take a shape apart: they copy its vertices, put
    // states first and then append its instructions.
    std::vector<D3DTLVERTEX> vertices;
    std::vector<BYTE> code;

private:
    // Appends the record's bytes as they lie in memory, so each struct passed must have the exact
    // layout the device reads, without padding of its own.
    void Put(const void* data, std::size_t size) {
        const auto* b = static_cast<const BYTE*>(data);
        code.insert(code.end(), b, b + size);
    }
};

// Holds one complete rendering chain, from the loaded library to an execute buffer. gtest makes a
// new fixture object for each test, so handles, textures and the expected count of unknown handles
// start afresh. Tests build a Program, pass it to Run and read the picture back through the
// testing functions.
class FakeDirect3D : public ::testing::Test {
protected:
    // Each step needs what an earlier one made: the library gives dd, dd gives d3d and the
    // surfaces, the target gives the device, and the device takes the viewport and makes the
    // buffer. A failed ASSERT leaves SetUp at once, and gtest then skips the test's body.
    void SetUp() override {
        module = LoadLibraryA("DDRAW.DLL");
        ASSERT_NE(module, nullptr);
        auto create =
            reinterpret_cast<DirectDrawCreateProc>(GetProcAddress(module, "DirectDrawCreate"));
        ASSERT_EQ(create(nullptr, &dd, nullptr), DD_OK);
        ASSERT_EQ(dd->QueryInterface(IID_IDirect3D, reinterpret_cast<void**>(&d3d)), DD_OK);
        DDSURFACEDESC d = SurfaceDesc(DDSCAPS_3DDEVICE, size, size);
        ASSERT_EQ(dd->CreateSurface(&d, &target, nullptr), DD_OK);
        // The Z-buffer states its depth in dwZBufferBitDepth instead of a pixel format. With 16
        // bits, depths 0 to 1 become 0 to 65535, which is how the Z test works out the values it
        // expects.
        DDSURFACEDESC z;
        z.dwSize = kSurfaceDescSize;
        z.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_ZBUFFERBITDEPTH;
        z.dwWidth = z.dwHeight = static_cast<DWORD>(size);
        z.dwZBufferBitDepth = 16;
        z.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
        ASSERT_EQ(dd->CreateSurface(&z, &zbuffer, nullptr), DD_OK);
        ASSERT_EQ(target->AddAttachedSurface(zbuffer), DD_OK);
        const GUID hardware = t::DefaultDirect3DDrivers()[0].guid;
        ASSERT_EQ(target->QueryInterface(hardware, reinterpret_cast<void**>(&device)), DD_OK);
        ASSERT_EQ(d3d->CreateViewport(&viewport, nullptr), DD_OK);
        ASSERT_EQ(device->AddViewport(viewport), DD_OK);
        D3DVIEWPORT vp;
        vp.dwSize = kViewportSize;
        vp.dwWidth = 640; // larger than the surface: cut to it
        vp.dwHeight = 480;
        ASSERT_EQ(viewport->SetViewport(&vp), DD_OK);
        ASSERT_EQ(d3d->CreateMaterial(&material, nullptr), DD_OK);
        D3DEXECUTEBUFFERDESC b;
        b.dwSize = kExecuteBufferDescSize;
        b.dwFlags = D3DDEB_BUFSIZE;
        // Vertices and instructions share these 4096 bytes. The largest seeded scene takes 48 x 32
        // for vertices, 10 x 12 for states, 20 for processing, 644 for 80 triangles and 4 for the
        // exit: 2324 in all. Raise this before adding much more, since Run copies without
        // checking.
        b.dwBufferSize = 4096;
        ASSERT_EQ(device->CreateExecuteBuffer(&b, &buffer, nullptr), DD_OK);
        // Comes last because it uses the material, the device and the viewport. It leaves a black
        // target and a far Z-buffer, so a test can draw at once and count with Covered(0).
        Background(0, 0, 0);
    }
    // Interfaces are released while the library is still loaded, since their code belongs to it;
    // FreeLibrary comes after the last one. The closing check applies to every test of this
    // fixture: a texture handle the device did not know fails the test unless unknownHandles
    // announced it.
    void TearDown() override {
        for (auto* texture : textures)
            texture->Release();
        buffer->Release();
        material->Release();
        viewport->Release();
        device->Release();
        zbuffer->Release();
        target->Release();
        d3d->Release();
        dd->Release();
        FreeLibrary(module);
        EXPECT_EQ(t::UnknownTextureHandleCount(), unknownHandles);
    }

    // Clears the whole target (far beyond it) to the colour and the Z-buffer to far.
    void Background(float r, float g, float b) {
        D3DMATERIAL m;
        m.dwSize = kMaterialSize;
        // The clear colour goes a roundabout way: the material's diffuse colour, then the
        // material's handle, which the viewport takes as its background and Clear paints with.
        m.diffuse = {r, g, b, 1};
        ASSERT_EQ(material->SetMaterial(&m), DD_OK);
        D3DMATERIALHANDLE handle = 0;
        ASSERT_EQ(material->GetHandle(device, &handle), DD_OK);
        ASSERT_EQ(viewport->SetBackground(handle), DD_OK);
        // One rectangle serves both the 8 and the 64 pixel targets, because the viewport is cut to
        // the surface. Clearing depth along with colour matters to tests that draw several
        // pictures: old depths would otherwise hide the next one.
        const D3DRECT all{0, 0, 640, 480};
        ASSERT_EQ(viewport->Clear(1, &all, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER), DD_OK);
    }

    // Writes the program into the buffer and executes it in a scene.
    HRESULT Run(const Program& p, std::size_t instructionSlack = 0) {
        // Lock fills in lpData, the memory both copies below write to. The checks around Execute
        // are EXPECTs because ASSERT cannot be used in a function that returns a value.
        D3DEXECUTEBUFFERDESC b;
        b.dwSize = kExecuteBufferDescSize;
        EXPECT_EQ(buffer->Lock(&b), DD_OK);
        // Vertices lie at offset 0 and the instructions start right behind them. Four vertices of
        // 32 bytes put the first instruction at 128, and the same number is handed over as
        // dwInstructionOffset below.
        const std::size_t vertexBytes = p.vertices.size() * sizeof(D3DTLVERTEX);
        std::memcpy(b.lpData, p.vertices.data(), vertexBytes);
        std::memcpy(static_cast<BYTE*>(b.lpData) + vertexBytes, p.code.data(), p.code.size());
        EXPECT_EQ(buffer->Unlock(), DD_OK);
        D3DEXECUTEDATA data;
        data.dwSize = kExecuteDataSize;
        data.dwVertexCount = static_cast<DWORD>(p.vertices.size());
        data.dwInstructionOffset = static_cast<DWORD>(vertexBytes);
        // The slack lengthens only the length that is declared; no bytes are written for it. With
        // 8192 the declared end lies beyond the 4096-byte buffer, which is what the malformed case
        // needs.
        data.dwInstructionLength = static_cast<DWORD>(p.code.size() + instructionSlack);
        EXPECT_EQ(buffer->SetExecuteData(&data), DD_OK);
        EXPECT_EQ(device->BeginScene(), DD_OK);
        // The result is kept until the scene has been closed. Returning early on a refused buffer
        // would leave the scene open for the next Run in the same test.
        const HRESULT result = device->Execute(buffer, viewport, D3DEXECUTE_UNCLIPPED);
        EXPECT_EQ(device->EndScene(), DD_OK);
        return result;
    }

    // A 2 x 2 texture loaded into video memory, texel value 0 keyed out; answers its handle.
    D3DTEXTUREHANDLE Texture(std::array<WORD, 4> texels) {
        return Texture(2, 2, std::vector<WORD>(texels.begin(), texels.end()));
    }
    // A square texture of the side given, rows of texels, loaded and keyed the same way.
    D3DTEXTUREHANDLE Texture(int side, int rows, const std::vector<WORD>& texels) {
        // Goes through two surfaces, as a program of the time would: the texels are written to one
        // in system memory, then loaded into one in video memory. The caller must supply at least
        // side x rows texels.
        IDirectDrawSurface* source = nullptr;
        DDSURFACEDESC d = SurfaceDesc(DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY, side, rows);
        EXPECT_EQ(dd->CreateSurface(&d, &source, nullptr), DD_OK);
        DDSURFACEDESC locked;
        locked.dwSize = kSurfaceDescSize;
        EXPECT_EQ(source->Lock(nullptr, &locked, 0, nullptr), DD_OK);
        // Copies row by row because lPitch, the distance between rows in the surface, may be
        // larger than the side x 2 bytes of a row of texels.
        for (int y = 0; y < rows; ++y)
            std::memcpy(static_cast<BYTE*>(locked.lpSurface) + y * locked.lPitch,
                        &texels[static_cast<std::size_t>(y * side)],
                        static_cast<std::size_t>(side) * 2);
        EXPECT_EQ(source->Unlock(nullptr), DD_OK);
        IDirectDrawSurface* dest = nullptr;
        // ALLOCONLOAD puts off taking video memory until Load, so a full budget would show at the
        // Load below and not at this creation.
        d.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY | DDSCAPS_ALLOCONLOAD;
        EXPECT_EQ(dd->CreateSurface(&d, &dest, nullptr), DD_OK);
        IDirect3DTexture* from = nullptr;
        IDirect3DTexture* to = nullptr;
        EXPECT_EQ(source->QueryInterface(IID_IDirect3DTexture, reinterpret_cast<void**>(&from)),
                  DD_OK);
        EXPECT_EQ(dest->QueryInterface(IID_IDirect3DTexture, reinterpret_cast<void**>(&to)), DD_OK);
        EXPECT_EQ(to->Load(from), DD_OK);
        // Low and high ends are both 0, so the key is that single value and not a range.
        const DDCOLORKEY key{0, 0};
        EXPECT_EQ(dest->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
        D3DTEXTUREHANDLE handle = 0;
        EXPECT_EQ(to->GetHandle(device, &handle), DD_OK);
        // Only the destination's texture interface is kept, in textures, and TearDown releases it.
        // That reference keeps the handle valid for the whole test after both surface pointers
        // have been given up.
        from->Release();
        source->Release();
        dest->Release();
        textures.push_back(to);
        return handle;
    }

    // Answers the raw value stored in the surface, so expectations are 5:6:5 numbers and not
    // 0xAARRGGBB colours.
    static std::uint32_t At(int x, int y) { return t::ReadRenderSurface().At(x, y); }
    // Counts pixels that differ from the given value. Something drawn in the background's own
    // value is not counted, so the background must differ from what the test draws.
    static int Covered(std::uint32_t background) {
        int n = 0;
        for (std::uint32_t v : t::ReadRenderSurface().values)
            n += v != background;
        return n;
    }

    // SetUp reads this when it makes the target and the Z-buffer, so a derived fixture has to
    // change it in its constructor; later has no effect.
    int size = kSize; // the side of the render target
    // As a member it is in place before SetUp loads DDRAW.DLL and lives until after TearDown has
    // released everything.
    t::FakeDisplayDevices devices{true, false};
    HMODULE module = nullptr;
    IDirectDraw* dd = nullptr;
    IDirect3D* d3d = nullptr;
    IDirectDrawSurface* target = nullptr;
    IDirectDrawSurface* zbuffer = nullptr;
    IDirect3DDevice* device = nullptr;
    IDirect3DViewport* viewport = nullptr;
    IDirect3DMaterial* material = nullptr;
    IDirect3DExecuteBuffer* buffer = nullptr;
    // Holds one reference for each texture made by Texture(); a test must not release these
    // itself.
    std::vector<IDirect3DTexture*> textures;
    int unknownHandles = 0; // texture states a test means to name no texture
};

// Colours are alpha, red, green, blue from the top byte down. Alpha is full here, so blending
// would leave them unchanged.
constexpr D3DCOLOR kRed = 0xFFFF0000;
constexpr D3DCOLOR kGreen = 0xFF00FF00;

// A 4 x 4 square at the origin as two triangles sharing the diagonal.
Program Square(std::array<D3DCOLOR, 4> colours, float z = 0.5f) {
    // No Exit is written, so callers can add more instructions, and must end the program
    // themselves. The corners go top left, top right, bottom left, bottom right, and the second
    // triangle starts at corner 1, on which the flat colour test depends.
    Program p;
    p.Vertices({Vertex(0, 0, colours[0], z, 0, 0), Vertex(4, 0, colours[1], z, 1, 0),
                Vertex(0, 4, colours[2], z, 0, 1), Vertex(4, 4, colours[3], z, 1, 1)})
        .Process()
        .Triangles({{0, 1, 2, 0}, {1, 3, 2, 0}});
    return p;
}

TEST_F(FakeDirect3D, TrianglesCoverPixelCentresByTheTopLeftRule) {
    Program p;
    p.Vertices({Vertex(0, 0, kRed), Vertex(4, 0, kRed), Vertex(0, 4, kRed)})
        .Process()
        .Triangles({{0, 1, 2, 0}})
        .Exit();
    ASSERT_EQ(Run(p), DD_OK);
    // Centres strictly inside, and none on the right-hand diagonal: x + y below 3.
    EXPECT_EQ(Covered(0), 6);
    EXPECT_EQ(At(2, 0), 0xF800u);
    // The centre (3.5, 0.5) lies exactly on the edge x + y = 4, as does (1.5, 2.5) below. It is a
    // right-hand edge, so neither belongs to this triangle. Rows of 3, 2 and 1 pixels make the 6
    // counted above.
    EXPECT_EQ(At(3, 0), 0u);
    EXPECT_EQ(At(1, 2), 0u);

    // Half-transparent black over white: a pixel drawn twice along the shared diagonal would
    // come out darker than the others.
    Background(1, 1, 1);
    // Alpha 128 leaves 255 x (1 - 128/255) = 127 of the white. In 5:6:5 that is 15, 31 and 15,
    // which packs to 0x7BEF.
    const D3DCOLOR half = 0x80000000;
    const Program square = Square({half, half, half, half});
    Program blended;
    blended.Vertices(square.vertices).State(D3DRENDERSTATE_BLENDENABLE, 1);
    // The square's instructions go in behind the blend state, since the state has to be read
    // before the triangles. The vertices were copied separately and keep their order, so the
    // indices still fit.
    blended.code.insert(blended.code.end(), square.code.begin(), square.code.end());
    blended.Exit();
    ASSERT_EQ(Run(blended), DD_OK);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(At(x, y), 0x7BEFu) << x << "," << y; // 127 of 255 in each channel
    EXPECT_EQ(At(4, 0), 0xFFFFu);
}

TEST_F(FakeDirect3D, FlatTakesTheFirstVertexColourAndGouraudBlends) {
    // Black on the left, red on the right: x = 0.5 gives 32, x = 3.5 gives 223.
    Program gouraud = Square({0xFF000000, kRed, 0xFF000000, kRed});
    gouraud.Exit();
    ASSERT_EQ(Run(gouraud), DD_OK);
    // Colour is taken at the pixel's centre: 255 x 0.5 / 4 is 31.9, rounded to 32, and its top
    // five bits are 4. At 3.5 it is 223, which gives 27.
    EXPECT_EQ(At(0, 1), 4u << 11);
    EXPECT_EQ(At(3, 1), 27u << 11);

    Program flat;
    flat.Vertices(gouraud.vertices).State(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT);
    const Program shape = Square({0xFF000000, kRed, 0xFF000000, kRed});
    flat.code.insert(flat.code.end(), shape.code.begin(), shape.code.end());
    flat.Exit();
    // Blue instead of black, so that the black of the first triangle can be told from pixels that
    // were not drawn.
    Background(0, 0, 1);
    ASSERT_EQ(Run(flat), DD_OK);
    EXPECT_EQ(At(0, 0), 0u);      // first triangle: its first vertex is black
    EXPECT_EQ(At(3, 3), 0xF800u); // second triangle starts at a red vertex
}

TEST_F(FakeDirect3D, TexelsAreModulatedByTheColourAndTheKeyedTexelIsNotDrawn) {
    // Two rows of two texels: the keyed 0 and white, then red and green. Stretched over the 4 x 4
    // square, each texel covers 2 x 2 pixels, so (0, 0), (2, 0), (0, 2) and (3, 3) each sample a
    // different one.
    const D3DTEXTUREHANDLE handle = Texture({0x0000, 0xFFFF, 0xF800, 0x07E0});
    ASSERT_NE(handle, 0u);
    Background(0, 0, 1);
    const D3DCOLOR grey = 0xFF808080;
    Program p;
    p.Vertices(Square({grey, grey, grey, grey}).vertices)
        .State(D3DRENDERSTATE_TEXTUREHANDLE, handle);
    const Program shape = Square({grey, grey, grey, grey});
    p.code.insert(p.code.end(), shape.code.begin(), shape.code.end());
    p.Exit();
    ASSERT_EQ(Run(p), DD_OK);
    EXPECT_EQ(At(0, 0), 0x001Fu); // keyed: the blue background stays
    // 255 x 128 / 255 is 128, which is 16 in five bits and 32 in six: 0x8000 + 0x0400 + 0x0010.
    EXPECT_EQ(At(2, 0), 0x8410u); // white x 128
    EXPECT_EQ(At(0, 2), 0x8000u); // red x 128
    EXPECT_EQ(At(3, 3), 0x0400u); // green x 128
    const auto live = t::ReadTextures();
    // Texture() has released its system memory source by now, so only the loaded copy is still
    // alive.
    ASSERT_EQ(live.size(), 1u);
    EXPECT_TRUE(live[0].videoMemory);
    EXPECT_TRUE(live[0].keyed);
}

TEST_F(FakeDirect3D, StippledAlphaShowsAFixedPatternInsteadOfBlending) {
    Background(1, 1, 1);
    const D3DCOLOR quarter = 0x40000000; // black at alpha 64
    const Program shape = Square({quarter, quarter, quarter, quarter});
    Program p;
    p.Vertices(shape.vertices)
        .State(D3DRENDERSTATE_BLENDENABLE, 1)
        .State(D3DRENDERSTATE_STIPPLEDALPHA, 1);
    p.code.insert(p.code.end(), shape.code.begin(), shape.code.end());
    p.Exit();
    ASSERT_EQ(Run(p), DD_OK);
    std::string rows;
    for (int y = 0; y < 4; ++y) {
        // A question mark stands for a value between black and white, so a pixel that was blended
        // instead of stippled shows up in the string. Alpha 64 is a quarter, and 4 of the 16
        // pixels are drawn.
        for (int x = 0; x < 4; ++x)
            rows += At(x, y) == 0 ? '#' : At(x, y) == 0xFFFF ? '.' : '?';
        rows += '/';
    }
    EXPECT_EQ(rows, "#.#./..../#.#./..../");
}

TEST_F(FakeDirect3D, TheZTestKeepsTheNearerOfTwoPrimitives) {
    struct Case {
        float first, second;
        std::uint32_t expected;
    };
    // The first two pairs differ by only a few steps of the 16-bit buffer: 0.1000 and 0.1001 are
    // stored as 6554 and 6560, 0.9999 and 0.9998 as 65528 and 65522. In the third pair the depths
    // are equal and the later primitive wins, so the test is nearer or equal.
    for (const Case c : {Case{0.1000f, 0.1001f, 0xF800u}, Case{0.9999f, 0.9998f, 0x07E0u},
                         Case{0.25f, 0.25f, 0x07E0u}}) {
        Background(0, 0, 0);
        Program p = Square({kRed, kRed, kRed, kRed}, c.first);
        const Program second = Square({kGreen, kGreen, kGreen, kGreen}, c.second);
        p.vertices.insert(p.vertices.end(), second.vertices.begin(), second.vertices.end());
        // Square wrote its instructions for 4 vertices. There are 8 now, so the code is thrown
        // away and Process called again to cover them all, with the second square at indices 4 to
        // 7.
        p.code.clear();
        p.Process().Triangles({{0, 1, 2, 0}, {1, 3, 2, 0}, {4, 5, 6, 0}, {5, 7, 6, 0}}).Exit();
        ASSERT_EQ(Run(p), DD_OK);
        EXPECT_EQ(At(1, 1), c.expected) << c.first << " then " << c.second;
        const std::uint32_t nearer =
            static_cast<std::uint32_t>(std::lround(std::min(c.first, c.second) * 65535.0));
        EXPECT_EQ(t::ReadZBuffer().At(1, 1), nearer);
        // Outside both squares the depth stays as cleared, so drawing writes depths only where it
        // covers.
        EXPECT_EQ(t::ReadZBuffer().At(6, 6), 0xFFFFu);
    }
}

TEST_F(FakeDirect3D, LinesAndPointsDrawTheirPixels) {
    Program p;
    p.Vertices({Vertex(0.2f, 1.7f, kRed), Vertex(3.9f, 1.2f, kRed), Vertex(5.7f, 6.2f, kGreen),
                Vertex(-3, -3, kGreen), Vertex(100, 6, kGreen)})
        .Process()
        .Line(0, 1)
        .Point(2, 2)
        .Line(2, 4) // runs off the surface: cut
        .Exit();
    ASSERT_EQ(Run(p), DD_OK);
    // Positions are cut down to whole pixels, not rounded: the ends (0.2, 1.7) and (3.9, 1.2) fall
    // in pixels (0, 1) and (3, 1), so the whole line lies in row 1.
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(At(x, 1), 0xF800u) << x;
    EXPECT_EQ(At(5, 6), 0x07E0u);
    EXPECT_EQ(At(7, 6), 0x07E0u);
    const auto journal = t::ReadExecuteJournal();
    ASSERT_FALSE(journal.empty());
    // One line, two points and another line. The single point instruction counts once for each of
    // its vertices, including the one at (-3, -3) that lies off the target.
    ASSERT_EQ(journal.back().primitives.size(), 4u);
    EXPECT_EQ(journal.back().primitives[1].opcode, D3DOP_POINT);
}

TEST_F(FakeDirect3D, MalformedBuffersAreRefusedWholeAndDrawNothing) {
    // Most cases put their fault behind this valid square. If the device drew while it was still
    // checking, red pixels would remain, so a count of 0 shows that the whole buffer is checked
    // first.
    const Program good = Square({kRed, kRed, kRed, kRed});
    struct Case {
        const char* name;
        Program program;
        std::size_t slack;
    };
    std::vector<Case> cases;
    {
        Program p = good;
        p.Triangles({{0, 1, 4, 0}}).Exit(); // vertex 4 of 4
        cases.push_back({"index past the vertices", p, 0});
    }
    {
        Program p = good;
        p.Op(D3DOP_TRIANGLE, 8, 3); // three records announced, none written
        // Three triangle records would need 24 bytes, but only 8 follow before the instructions
        // end.
        p.code.insert(p.code.end(), 8, BYTE{0});
        cases.push_back({"record past the instruction length", p, 0});
    }
    {
        Program p = good;
        p.Op(D3DOP_TRIANGLE, 6, 1).Exit(); // a record of the wrong size
        cases.push_back({"wrong record size", p, 0});
    }
    {
        Program p = good;
        p.Op(42, 4, 1).Exit();
        cases.push_back({"unknown instruction", p, 0});
    }
    {
        Program p = good;
        p.Exit();
        // The program itself is well formed; only the declared length is wrong.
        cases.push_back({"length past the buffer", p, 8192});
    }
    {
        Program p;
        p.Vertices(good.vertices);
        p.Op(D3DOP_PROCESSVERTICES, 16, 1);
        // Starts at vertex 2 and takes 3, so it would reach index 4 where the last is 3. Start and
        // count are each within range alone; only their sum is not.
        const D3DPROCESSVERTICES pv{D3DPROCESSVERTICES_COPY, 2, 0, 3, 0}; // 2 + 3 of 4
        const auto* b = reinterpret_cast<const BYTE*>(&pv);
        p.code.insert(p.code.end(), b, b + sizeof pv);
        p.Exit();
        cases.push_back({"vertices processed past the count", p, 0});
    }
    for (const Case& c : cases) {
        Background(0, 0, 0);
        EXPECT_EQ(Run(c.program, c.slack), DDERR_INVALIDPARAMS) << c.name;
        EXPECT_EQ(Covered(0), 0) << c.name;
    }
}

TEST_F(FakeDirect3D, ExecuteNeedsAScene) {
    // Run opens a scene by itself, so the device is called directly here. SetUp leaves no scene
    // open, which is also why EndScene has nothing to end and fails with a different error.
    EXPECT_EQ(device->Execute(buffer, viewport, D3DEXECUTE_UNCLIPPED), DDERR_INVALIDPARAMS);
    EXPECT_EQ(device->EndScene(), DDERR_GENERIC);
}

TEST_F(FakeDirect3D, AHandleOfNoTextureDrawsUntexturedAndIsCounted) {
    Program p;
    // This test loads no texture, so 999 cannot be the handle of one.
    p.Vertices(Square({kRed, kRed, kRed, kRed}).vertices).State(D3DRENDERSTATE_TEXTUREHANDLE, 999);
    const Program shape = Square({kRed, kRed, kRed, kRed});
    p.code.insert(p.code.end(), shape.code.begin(), shape.code.end());
    p.Exit();
    ASSERT_EQ(Run(p), DD_OK);
    EXPECT_EQ(At(0, 0), 0xF800u);
    // Tells TearDown to expect the count. It is 1 although two triangles were drawn with the
    // handle: the state is counted, not the primitives.
    unknownHandles = 1;
}

TEST_F(FakeDirect3D, TheJournalKeepsTheLatestExecutesOnly) {
    // A program drawing frame after frame for hours must not keep every execute it made.
    for (DWORD i = 0; i < 1500; ++i) {
        Program p;
        // The state's value serves as a serial number for the execute, so the journal's entries
        // can be told apart afterwards. No triangles are needed for an execute to be recorded.
        p.Vertices({Vertex(0, 0, 0)}).State(D3DRENDERSTATE_ZFUNC, i).Exit();
        ASSERT_EQ(Run(p), DD_OK);
    }
    const std::vector<t::ExecuteRecord> journal = t::ReadExecuteJournal();
    // The bounds leave room for the journal to drop old entries in blocks. The exact size does not
    // matter, only that it stays limited and keeps a useful stretch.
    EXPECT_LE(journal.size(), 1024u);
    EXPECT_GE(journal.size(), 512u);
    ASSERT_FALSE(journal.empty());
    ASSERT_EQ(journal.back().states.size(), 1u);
    EXPECT_EQ(journal.back().states[0].dwValue, 1499u) << "the newest is kept";
    // Ties the oldest entry to the size: with 1024 kept it must be number 476, with 512 number
    // 988. A gap between the oldest and the newest would break this.
    EXPECT_EQ(journal.front().states[0].dwValue, 1500u - journal.size()) << "in order";
}

// A larger target for scenes of many primitives.
class FakeDirect3DScene : public FakeDirect3D {
protected:
    // Set in the constructor because the base SetUp, which runs after it, makes the surfaces with
    // this side.
    FakeDirect3DScene() { size = 64; }

    // A hash of every pixel of the target, to pin a scene's picture exactly.
    static std::uint64_t PictureHash() {
        std::uint64_t h = 1469598103934665603ull;
        // The exclusive or comes before the multiplication, which wraps modulo 2 to the 64th. Both
        // the value of a pixel and its place in the sequence therefore affect the result.
        for (std::uint32_t v : t::ReadRenderSurface().values)
            h = (h ^ v) * 1099511628211ull;
        return h;
    }
};

// Seeded scenes of overlapping triangles, some sharing vertices, with coordinates on whole,
// half and arbitrary positions reaching past every edge of the target, drawn in each of the
// device's modes. The pictures are pinned: any change to coverage, interpolation, texturing,
// blending or the Z test changes them.
TEST_F(FakeDirect3DScene, SeededScenesKeepTheirExactPictures) {
    std::vector<WORD> texels(16 * 16);
    // Texels 0, 7, 14 and so on to 252 are 0, which Texture() keys out, so textured scenes have
    // holes as well. The others are scattered values cut to 16 bits.
    for (std::size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<WORD>(i % 7 == 0 ? 0 : i * 2654435761u >> 7);
    const D3DTEXTUREHANDLE texture = Texture(16, 16, texels);
    // The states are laid over the defaults below, so a mode lists only what it changes. The hash
    // belongs to the scene as well as to the mode, since each mode draws triangles of its own.
    struct Mode {
        const char* name;
        std::vector<std::pair<DWORD, DWORD>> states;
        std::uint64_t hash;
        D3DCOLOR oneColour = 0; // every vertex of this colour (0: colours of their own)
    };
    const Mode modes[] = {
        {"flat", {{D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT}}, 5904210015998422036ull},
        {"gouraud", {}, 4193149611368645392ull},
        {"textured", {{D3DRENDERSTATE_TEXTUREHANDLE, texture}}, 14823115104337044436ull},
        {"filtered",
         {{D3DRENDERSTATE_TEXTUREHANDLE, texture}, {D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_LINEAR}},
         14665073479380479906ull},
        {"blended", {{D3DRENDERSTATE_BLENDENABLE, 1}}, 16725720918961812057ull},
        {"textured blended",
         {{D3DRENDERSTATE_TEXTUREHANDLE, texture}, {D3DRENDERSTATE_BLENDENABLE, 1}},
         12164477726912335477ull},
        {"stippled",
         {{D3DRENDERSTATE_BLENDENABLE, 1}, {D3DRENDERSTATE_STIPPLEDALPHA, 1}},
         17188013541918110227ull},
        {"no z", {{D3DRENDERSTATE_ZENABLE, 0}}, 13125847636128457794ull},
        {"z kept", {{D3DRENDERSTATE_ZWRITEENABLE, 0}}, 4056239308712280024ull},
        {"flat textured",
         {{D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT}, {D3DRENDERSTATE_TEXTUREHANDLE, texture}},
         8080840344203457664ull},
        {"flat textured blended",
         {{D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT},
          {D3DRENDERSTATE_TEXTUREHANDLE, texture},
          {D3DRENDERSTATE_BLENDENABLE, 1}},
         7022780151535274408ull},
        {"flat stippled",
         {{D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT},
          {D3DRENDERSTATE_BLENDENABLE, 1},
          {D3DRENDERSTATE_STIPPLEDALPHA, 1}},
         6876414479728692746ull},
        {"one colour blended",
         {{D3DRENDERSTATE_BLENDENABLE, 1}},
         3572756737115806394ull,
         0x5AC8641Eu},
        {"one colour textured blended",
         {{D3DRENDERSTATE_TEXTUREHANDLE, texture}, {D3DRENDERSTATE_BLENDENABLE, 1}},
         4219710035642468441ull,
         0xB4FF0080u},
        {"one colour textured",
         {{D3DRENDERSTATE_TEXTUREHANDLE, texture}},
         15949734691717471237ull,
         0x33D2A51Bu},
        {"one colour flat blended",
         {{D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT}, {D3DRENDERSTATE_BLENDENABLE, 1}},
         2110113956989418393ull,
         0x7F10E0C4u},
    };
    // The sequence runs on from one mode to the next. Each mode takes 7 numbers for each of 48
    // vertices and 3 for each of 80 triangles, 576 in all, so inserting, removing or moving a mode
    // changes the scenes, and with them the hashes, of all modes after it.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (const Mode& mode : modes) {
        std::vector<D3DTLVERTEX> vertices;
        for (int i = 0; i < 48; ++i) {
            // Gives -16 to 79.99, so vertices reach up to 16 pixels past each edge of the 64 pixel
            // target.
            float x = static_cast<float>(next() % 9600) / 100.0f - 16.0f;
            float y = static_cast<float>(next() % 9600) / 100.0f - 16.0f;
            // A third of the vertices go to whole positions and the next third to pixel centres.
            // There, edges can pass exactly through centres, and the top-left rule decides.
            if (i % 3 == 0) x = std::floor(x), y = std::floor(y);
            if (i % 3 == 1) x = std::floor(x) + 0.5f, y = std::floor(y) + 0.5f;
            // The generator answers 24 bits, so alpha is 0 unless it is set here: vertices are
            // either fully clear or fully opaque, and blending sees values between them only
            // through interpolation.
            D3DCOLOR colour = next() | (next() % 2 ? 0xFF000000u : 0);
            // Replaces the colour after its numbers have been drawn, so the sequence advances
            // equally in every mode.
            if (mode.oneColour) colour = mode.oneColour;
            // Depths cover 0 to 1 with both ends included. Texture positions run from -1 to 1.99,
            // so texturing outside 0 to 1 is part of the pinned pictures.
            vertices.push_back(Vertex(x, y, colour, static_cast<float>(next() % 1000) / 999.0f,
                                      static_cast<float>(next() % 300) / 100.0f - 1.0f,
                                      static_cast<float>(next() % 300) / 100.0f - 1.0f));
        }
        std::vector<D3DTRIANGLE> triangles;
        // The three indices are drawn independently, so a triangle may name the same vertex twice
        // and have no area.
        for (int i = 0; i < 80; ++i)
            triangles.push_back({static_cast<WORD>(next() % 48), static_cast<WORD>(next() % 48),
                                 static_cast<WORD>(next() % 48), 0});
        Program p;
        p.Vertices(vertices);
        // The device keeps its states from one buffer to the next: start each from the same.
        const std::pair<DWORD, DWORD> defaults[] = {{D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD},
                                                    {D3DRENDERSTATE_TEXTUREHANDLE, 0},
                                                    {D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_NEAREST},
                                                    {D3DRENDERSTATE_BLENDENABLE, 0},
                                                    {D3DRENDERSTATE_STIPPLEDALPHA, 0},
                                                    {D3DRENDERSTATE_ZENABLE, 1},
                                                    {D3DRENDERSTATE_ZWRITEENABLE, 1}};
        for (const auto& [state, value] : defaults)
            p.State(state, value);
        // Comes after the defaults, so a state set in both places ends with the mode's value.
        for (const auto& [state, value] : mode.states)
            p.State(state, value);
        p.Process().Triangles(triangles).Exit();
        Background(0.25f, 0.5f, 0.75f);
        ASSERT_EQ(Run(p), DD_OK) << mode.name;
        EXPECT_EQ(PictureHash(), mode.hash) << mode.name;
    }
}

TEST_F(FakeDirect3D, RecordsOfAnotherSizeAreRefused) {
    D3DDEVICEDESC hw, hel;
    hw.dwSize = hel.dwSize = kDeviceDescSize;
    EXPECT_EQ(device->GetCaps(&hw, &hel), DD_OK);
    EXPECT_EQ(hw.dwDeviceRenderBitDepth, DDBD_16);
    // The second record still has its right size, so one wrong size of the two is enough for a
    // refusal.
    hw.dwSize = 168;
    EXPECT_EQ(device->GetCaps(&hw, &hel), DDERR_INVALIDPARAMS);
    DDCAPS caps;
    caps.dwSize = kCapsSize - 4;
    EXPECT_EQ(dd->GetCaps(&caps, nullptr), DDERR_INVALIDPARAMS);
    D3DVIEWPORT vp;
    vp.dwSize = 40;
    EXPECT_EQ(viewport->SetViewport(&vp), DDERR_INVALIDPARAMS);
    D3DMATERIAL m;
    m.dwSize = 76;
    EXPECT_EQ(material->SetMaterial(&m), DDERR_INVALIDPARAMS);
    D3DEXECUTEDATA data;
    data.dwSize = 44;
    EXPECT_EQ(buffer->SetExecuteData(&data), DDERR_INVALIDPARAMS);
    D3DEXECUTEBUFFERDESC b;
    b.dwSize = 16;
    // The refused Lock leaves the buffer unlocked, so there is no Unlock to match it.
    EXPECT_EQ(buffer->Lock(&b), DDERR_INVALIDPARAMS);
}

// ---- adapters, drivers and video memory -----------------------------------------------------

class FakeDirectDrawAdapters : public ::testing::Test {
protected:
    // Fetches just the two entry points. Tests make their own DirectDraw objects, so they can set
    // up adapters, drivers or budgets first.
    void SetUp() override {
        module = LoadLibraryA("DDRAW.DLL");
        ASSERT_NE(module, nullptr);
        create = reinterpret_cast<DirectDrawCreateProc>(GetProcAddress(module, "DirectDrawCreate"));
        enumerate = reinterpret_cast<DirectDrawEnumerateProc>(
            GetProcAddress(module, "DirectDrawEnumerateA"));
        ASSERT_NE(enumerate, nullptr);
    }
    // Frees only the library; each test must have released its own interfaces by then.
    void TearDown() override { FreeLibrary(module); }

    t::FakeDisplayDevices devices{true, false};
    HMODULE module = nullptr;
    DirectDrawCreateProc create = nullptr;
    DirectDrawEnumerateProc enumerate = nullptr;
};

TEST_F(FakeDirectDrawAdapters, EnumerationReportsThePrimaryThenEachAdapterWithItsCaps) {
    const GUID card = t::OfferDisplayAdapter("Card", DDCAPS_3D);
    struct Seen {
        std::vector<std::string> names;
        std::vector<GUID> guids;
    } seen;
    // The lambda captures nothing, because only then does it convert to the plain function pointer
    // the call takes. The results go through the context pointer instead. Returning 1 asks for the
    // next adapter.
    ASSERT_EQ(enumerate(
                  [](GUID* guid, char*, char* name, void* context) -> BOOL {
                      auto* s = static_cast<Seen*>(context);
                      s->names.push_back(name);
                      // The primary display comes with a null GUID pointer, recorded here as an
                      // all-zero GUID so that both lists keep the same length.
                      s->guids.push_back(guid ? *guid : GUID{});
                      return 1;
                  },
                  &seen),
              DD_OK);
    ASSERT_EQ(seen.names.size(), 2u);
    EXPECT_EQ(seen.guids[0], GUID{});
    EXPECT_EQ(seen.guids[1], card);

    IDirectDraw* dd = nullptr;
    GUID wanted = card;
    ASSERT_EQ(create(&wanted, &dd, nullptr), DD_OK);
    DDCAPS caps, emulation;
    caps.dwSize = emulation.dwSize = kCapsSize;
    ASSERT_EQ(dd->GetCaps(&caps, &emulation), DD_OK);
    EXPECT_EQ(caps.dwCaps, DDCAPS_3D); // no stretching on this card
    dd->Release();
    // A GUID that was not offered must be refused, not answered with the primary display.
    GUID unknown{7};
    EXPECT_EQ(create(&unknown, &dd, nullptr), DDERR_INVALIDPARAMS);

    // Makes the enumeration that succeeded above fail, so that programs can be tested against a
    // DirectDraw that cannot list its adapters.
    t::FailDisplayCall("DirectDrawEnumerateA", 1);
    EXPECT_EQ(enumerate([](GUID*, char*, char*, void*) -> BOOL { return 1; }, nullptr),
              DDERR_GENERIC);
}

TEST_F(FakeDirectDrawAdapters, TheDisplayModeGivesItsMasks) {
    IDirectDraw* dd = nullptr;
    ASSERT_EQ(create(nullptr, &dd, nullptr), DD_OK);
    // The masks read back are the ones SurfaceDesc asks for, so surfaces made with it have the
    // same layout as this mode.
    ASSERT_EQ(dd->SetDisplayMode(640, 480, 16), DD_OK);
    DDSURFACEDESC mode;
    mode.dwSize = kSurfaceDescSize;
    ASSERT_EQ(dd->GetDisplayMode(&mode), DD_OK);
    EXPECT_EQ(mode.dwWidth, 640u);
    EXPECT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, 16u);
    EXPECT_EQ(mode.ddpfPixelFormat.dwRBitMask, 0xF800u);
    EXPECT_EQ(mode.ddpfPixelFormat.dwGBitMask, 0x07E0u);
    EXPECT_EQ(mode.ddpfPixelFormat.dwBBitMask, 0x001Fu);
    dd->Release();
}

TEST_F(FakeDirectDrawAdapters, VideoMemoryIsSharedByABudget) {
    IDirectDraw* dd = nullptr;
    ASSERT_EQ(create(nullptr, &dd, nullptr), DD_OK);
    // A 32 x 32 texture takes 2048 bytes; the budget holds two.
    t::SetVideoMemoryBudget(4096);
    auto make = [&](DWORD caps, IDirectDrawSurface** s) {
        DDSURFACEDESC d = SurfaceDesc(caps, 32, 32);
        return dd->CreateSurface(&d, s, nullptr);
    };
    IDirectDrawSurface* source = nullptr;
    // The source lies in system memory and takes nothing from the budget: the total below is
    // exactly the two textures that were loaded.
    ASSERT_EQ(make(DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY, &source), DD_OK);
    IDirect3DTexture* from = nullptr;
    ASSERT_EQ(source->QueryInterface(IID_IDirect3DTexture, reinterpret_cast<void**>(&from)), DD_OK);
    std::vector<IDirectDrawSurface*> made(3, nullptr);
    std::vector<HRESULT> loads;
    for (auto*& s : made) {
        // All three creations succeed, because with ALLOCONLOAD the memory is taken at Load. The
        // third texture finds 4096 bytes already in use and fails there.
        EXPECT_EQ(make(DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY | DDSCAPS_ALLOCONLOAD, &s), DD_OK);
        IDirect3DTexture* to = nullptr;
        EXPECT_EQ(s->QueryInterface(IID_IDirect3DTexture, reinterpret_cast<void**>(&to)), DD_OK);
        loads.push_back(to->Load(from));
        // Gives up only the texture interface. The surface in made keeps its memory until it is
        // released itself.
        to->Release();
    }
    EXPECT_EQ(loads, (std::vector<HRESULT>{DD_OK, DD_OK, DDERR_OUTOFVIDEOMEMORY}));
    EXPECT_EQ(t::VideoMemoryUsed(), 4096u);
    IDirectDrawSurface* plain = nullptr;
    // A render target has no later load, so it needs its memory at creation and fails right here.
    EXPECT_EQ(make(DDSCAPS_3DDEVICE, &plain), DDERR_OUTOFVIDEOMEMORY);
    made[0]->Release(); // gives its memory back
    EXPECT_EQ(t::VideoMemoryUsed(), 2048u);
    made[1]->Release();
    made[2]->Release();

    // From here on a texture asked for in video memory is made in system memory. Creation still
    // succeeds, so a program learns of it only by reading the caps back.
    t::PlaceTexturesInSystemMemory(true);
    IDirectDrawSurface* placed = nullptr;
    ASSERT_EQ(make(DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY | DDSCAPS_ALLOCONLOAD, &placed), DD_OK);
    DDSURFACEDESC d;
    d.dwSize = kSurfaceDescSize;
    ASSERT_EQ(placed->GetSurfaceDesc(&d), DD_OK);
    EXPECT_EQ(d.ddsCaps.dwCaps & (DDSCAPS_VIDEOMEMORY | DDSCAPS_SYSTEMMEMORY),
              DDSCAPS_SYSTEMMEMORY);
    placed->Release();
    from->Release();
    source->Release();
    dd->Release();
}

TEST_F(FakeDirectDrawAdapters, TheDefaultDriversAreOneHardwareAndTwoEmulations) {
    IDirectDraw* dd = nullptr;
    ASSERT_EQ(create(nullptr, &dd, nullptr), DD_OK);
    IDirect3D* d3d = nullptr;
    ASSERT_EQ(dd->QueryInterface(IID_IDirect3D, reinterpret_cast<void**>(&d3d)), DD_OK);
    std::vector<std::pair<std::string, DWORD>> seen;
    // Notes the colour model from the hardware description. It is nonzero for a driver backed by
    // hardware and 0 for the two emulations, which is how a program tells them apart.
    ASSERT_EQ(d3d->EnumDevices(
                  [](GUID*, char*, char* name, D3DDEVICEDESC* hw, D3DDEVICEDESC*,
                     void* context) -> HRESULT {
                      static_cast<std::vector<std::pair<std::string, DWORD>>*>(context)->push_back(
                          {name, hw->dcmColorModel});
                      return D3DENUMRET_OK;
                  },
                  &seen),
              DD_OK);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NE(seen[0].second, 0u);
    EXPECT_EQ(seen[1], (std::pair<std::string, DWORD>{"RGB Emulation", 0}));
    EXPECT_EQ(seen[2], (std::pair<std::string, DWORD>{"Ramp Emulation", 0}));
    d3d->Release();
    dd->Release();
}

TEST_F(FakeDirectDrawAdapters, AnEightBitSurfaceTakesThePalettesNearestEntry) {
    // A changed copy of the default drivers, put in place before the device is asked for, so that
    // the first one also accepts 8-bit targets.
    auto drivers = t::DefaultDirect3DDrivers();
    drivers[0].hardware.dwDeviceRenderBitDepth = DDBD_8 | DDBD_16;
    t::SetDirect3DDrivers(drivers);
    IDirectDraw* dd = nullptr;
    ASSERT_EQ(create(nullptr, &dd, nullptr), DD_OK);
    IDirect3D* d3d = nullptr;
    ASSERT_EQ(dd->QueryInterface(IID_IDirect3D, reinterpret_cast<void**>(&d3d)), DD_OK);
    DDSURFACEDESC d = SurfaceDesc(DDSCAPS_3DDEVICE, 4, 4);
    // Replaces the RGB flag, so a pixel is now an index into the palette and not a colour.
    d.ddpfPixelFormat.dwFlags = DDPF_PALETTEINDEXED8;
    IDirectDrawSurface* target = nullptr;
    ASSERT_EQ(dd->CreateSurface(&d, &target, nullptr), DD_OK);
    PALETTEENTRY entries[256] = {};
    // Pure red misses this entry by 5 and 10. It misses the grey by 135, 120 and 120, and the
    // black of the unset entries by 255, so 7 is the expected index.
    entries[7] = {250, 10, 0, 0};    // nearly red
    entries[9] = {120, 120, 120, 0}; // grey
    IDirectDrawPalette* palette = nullptr;
    ASSERT_EQ(dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_INITIALIZE, entries, &palette, nullptr),
              DD_OK);
    ASSERT_EQ(target->SetPalette(palette), DD_OK);
    IDirect3DDevice* device = nullptr;
    ASSERT_EQ(target->QueryInterface(drivers[0].guid, reinterpret_cast<void**>(&device)), DD_OK);
    IDirect3DViewport* viewport = nullptr;
    ASSERT_EQ(d3d->CreateViewport(&viewport, nullptr), DD_OK);
    ASSERT_EQ(device->AddViewport(viewport), DD_OK);
    IDirect3DExecuteBuffer* buffer = nullptr;
    D3DEXECUTEBUFFERDESC b;
    b.dwSize = kExecuteBufferDescSize;
    b.dwFlags = D3DDEB_BUFSIZE;
    // Enough for this one triangle: 96 bytes of vertices and 36 of instructions.
    b.dwBufferSize = 256;
    ASSERT_EQ(device->CreateExecuteBuffer(&b, &buffer, nullptr), DD_OK);
    ASSERT_EQ(buffer->Lock(&b), DD_OK);
    Program p;
    p.Vertices({Vertex(0, 0, kRed), Vertex(4, 0, kRed), Vertex(0, 4, kRed)})
        .Process()
        .Triangles({{0, 1, 2, 0}})
        .Exit();
    // Three vertices of 32 bytes. The 96 appears again as the place of the code and as
    // dwInstructionOffset, and the three must agree.
    std::memcpy(b.lpData, p.vertices.data(), 96);
    std::memcpy(static_cast<BYTE*>(b.lpData) + 96, p.code.data(), p.code.size());
    ASSERT_EQ(buffer->Unlock(), DD_OK);
    D3DEXECUTEDATA data;
    data.dwSize = kExecuteDataSize;
    data.dwVertexCount = 3;
    data.dwInstructionOffset = 96;
    data.dwInstructionLength = static_cast<DWORD>(p.code.size());
    ASSERT_EQ(buffer->SetExecuteData(&data), DD_OK);
    ASSERT_EQ(device->BeginScene(), DD_OK);
    EXPECT_EQ(device->Execute(buffer, viewport, D3DEXECUTE_UNCLIPPED), DD_OK);
    ASSERT_EQ(device->EndScene(), DD_OK);
    const auto pixels = t::ReadRenderSurface();
    // The value read back is the palette index itself. Nothing was cleared beforehand, so the 0
    // below is what the new surface held.
    EXPECT_EQ(pixels.At(0, 0), 7u);
    EXPECT_EQ(pixels.At(3, 3), 0u) << "outside the triangle";
    buffer->Release();
    viewport->Release();
    device->Release();
    palette->Release();
    target->Release();
    d3d->Release();
    dd->Release();
}

} // namespace
