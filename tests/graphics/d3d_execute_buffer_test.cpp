// The execute buffers over the fake Direct3D device: how appended primitives become runs and
// texture states, when a full buffer is submitted, the state frames of submission, the state
// blocks that set the device up, the listing, and the pixels a submitted buffer draws.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fullscreen_fixture.h"
#include "graphics/d3d_driver.h"
#include "graphics/d3d_execute_buffer.h"

namespace graphics_test {
namespace {

namespace t = plat::testing;
using plat::D3DSTATE;

// A renderer's primitive: one triangle, line or point per record, at x, y with the colour.
class TestPrimitive : public CD3DPrimitive {
public:
    // The kind decides the shape: 0 is a point, 1 a line, 2 and above a triangle, with three
    // vertices and an 8-byte record instead of 4. The buffer relies on these counts to reserve
    // room before it calls Build, so they must match what Build writes.
    TestPrimitive(std::uint32_t primitiveKind, std::uint16_t span = 0, ResourceId id = 0,
                  float z = 0.5f, plat::D3DCOLOR c = 0xFFFF0000)
        : texture(id), depth(z), colour(c) {
        kind = primitiveKind;
        spanKind = span;
        vertexCount = kind >= 2 ? 3 : kind == 1 ? 2 : 1;
        recordCount = 1;
        instructionBytes = kind >= 2 ? 8 : 4;
    }
    // Writes its vertices and one record at the places given. The indices count from the start of
    // the whole buffer, not of this primitive: with first = 3 a triangle names 3, 4 and 5. Three
    // corners are prepared, but just vertexCount of them are copied, so a line or point does not
    // write past its share.
    void Build(void* vertices, void* instructions, std::uint32_t first) override {
        const plat::D3DTLVERTEX v[3] = {{x, y, depth, 1, colour, 0, 0, 0},
                                        {x + 8, y, depth, 1, colour, 0, 1, 0},
                                        {x, y + 8, depth, 1, colour, 0, 0, 1}};
        std::memcpy(vertices, v, vertexCount * sizeof(plat::D3DTLVERTEX));
        const auto i = static_cast<std::uint16_t>(first);
        if (kind >= 2) {
            const plat::D3DTRIANGLE tri{i, static_cast<std::uint16_t>(i + 1),
                                        static_cast<std::uint16_t>(i + 2), 0};
            std::memcpy(instructions, &tri, sizeof tri);
        } else if (kind == 1) {
            const plat::D3DLINE line{i, static_cast<std::uint16_t>(i + 1)};
            std::memcpy(instructions, &line, sizeof line);
        } else {
            // Here the count comes first and the vertex index second, unlike the triangle and line
            // records, which hold indices from the start.
            const plat::D3DPOINT point{1, i};
            std::memcpy(instructions, &point, sizeof point);
        }
    }
    ResourceId GetTexture() override { return texture; }

    ResourceId texture;
    float depth;
    plat::D3DCOLOR colour;
    float x = 20, y = 20;
};

// Goes into spanKind and marks a primitive as textured. Without it a primitive is drawn with
// texture handle 0, whatever GetTexture returns.
constexpr std::uint16_t kTextured = 0x8;

// The instructions of the last Execute as text: opcode x count, states as type=value.
std::string LastProgram() {
    const auto journal = t::ReadExecuteJournal();
    if (journal.empty()) return "none";
    std::string text;
    // The journal keeps the states of all instructions in one flat list, so this index runs on
    // from one state instruction to the next and must not start again inside the loop.
    std::size_t state = 0;
    for (const auto& i : journal.back().instructions) {
        text += std::to_string(i.bOpcode) + "x" + std::to_string(i.wCount);
        if (i.bOpcode == plat::D3DOP_STATERENDER) {
            text += "(";
            for (int n = 0; n < i.wCount; ++n, ++state) {
                const D3DSTATE& s = journal.back().states[state];
                text +=
                    (n ? "," : "") + std::to_string(s.dwState) + "=" + std::to_string(s.dwValue);
            }
            text += ")";
        }
        // A blank follows every instruction, the last one included, which is why the expected
        // programs end in "11x0 " with a blank.
        text += " ";
    }
    return text;
}

std::string State(plat::DWORD type, plat::DWORD value) {
    return std::to_string(type) + "=" + std::to_string(value);
}

// The world is made anew for each test, so changes to driver fields such as stipple or smooth do
// not reach the next one. Global variables such as D3DScenePass do, and tests that change them put
// them back.
class ExecuteBuffers : public ::testing::Test {
protected:
    CD3DDriver& Driver() { return static_cast<CD3DDriver&>(world->Driver()); }
    // The two flags are in the opposite order to the constructor's: Make takes semi first,
    // CD3DExecuteBuffer takes bitmap first.
    std::unique_ptr<CD3DExecuteBuffer> Make(std::int32_t semi = 0, std::int32_t bitmap = 0) {
        return std::make_unique<CD3DExecuteBuffer>(1024, Driver(), Driver().Device(), bitmap, semi);
    }
    // The journal already holds what the driver executed while it was made, so tests take this
    // number beforehand and compare with it.
    std::size_t Executes() { return t::ReadExecuteJournal().size(); }

    FullScreenWorld world{16, "d3d"};
};

TEST_F(ExecuteBuffers, PrimitivesBecomeRunsWithTextureStatesBetweenThem) {
    // As LastProgram prints it: one state instruction (opcode 8) that sets the texture handle to
    // 0, meaning no texture. Triangle runs are preceded by it, while lines and points are not.
    const std::string none = "8x1(" + State(plat::D3DRENDERSTATE_TEXTUREHANDLE, 0) + ") ";
    const std::string process = "9x1 ";
    // Triangles of kind 2 close the run after each one, so two of them give two runs and the
    // texture state twice; kind 3 lets neighbours share a run. Kind 4 is neither point, line nor
    // triangle to the buffer, so it leaves no trace and the line behind it is drawn as usual.
    struct Case {
        const char* what;
        std::vector<TestPrimitive> primitives;
        std::string program;
    } cases[] = {
        {"two flat untextured triangles",
         {TestPrimitive(2), TestPrimitive(2)},
         process + none + "3x1 " + none + "3x1 11x0 "},
        {"ten lines", std::vector<TestPrimitive>(10, TestPrimitive(1)), process + "2x10 11x0 "},
        {"a textured triangle without a texture shares the run before it",
         {TestPrimitive(3), TestPrimitive(3, kTextured, 0)},
         process + none + "3x2 11x0 "},
        {"points after lines",
         {TestPrimitive(1), TestPrimitive(0), TestPrimitive(0)},
         process + "2x1 1x2 11x0 "},
        {"a source without a kind gives nothing",
         {TestPrimitive(4), TestPrimitive(1)},
         process + "2x1 11x0 "},
    };
    for (Case& c : cases) {
        auto buffer = Make();
        for (auto& p : c.primitives)
            buffer->AddPrimitive(p);
        buffer->Submit(1);
        EXPECT_EQ(LastProgram(), c.program) << c.what;
        EXPECT_EQ(t::ReadExecuteJournal().back().result, plat::DD_OK) << c.what;
    }
    // A fallback texture is set by handle for the one append.
    auto buffer = Make();
    TestPrimitive fallback(2, kTextured, 0);
    // The primitive is textured but has resource 0, so the handle can come just from the fallback
    // set here. 77 is an arbitrary value that the program text must repeat.
    buffer->hasFallback = 1;
    buffer->fallbackHandle = 77;
    buffer->AddPrimitive(fallback);
    buffer->Submit(1);
    EXPECT_EQ(LastProgram(),
              process + "8x1(" + State(plat::D3DRENDERSTATE_TEXTUREHANDLE, 77) + ") 3x1 11x0 ");
    t::ClearExecuteJournal();
    // Read after the journal was cleared: the count of unknown handles is kept apart from it.
    EXPECT_EQ(t::UnknownTextureHandleCount(), 1) << "77 names no texture of the device";
    EXPECT_EQ(world->streams.error.Text(), "");
}

TEST_F(ExecuteBuffers, TrianglesOfOneTextureShareARunAndDrawItsTexels) {
    // Four rows of two blue texels and two of 0, which is transparent.
    kalv::testkit::Bytes texels;
    // Three bytes per texel in a 4x4 image: columns 0 and 1 are blue, columns 2 and 3 zero.
    for (int n = 0; n < 16; ++n)
        texels.insert(texels.end(), {0, 0, static_cast<std::uint8_t>(n % 4 < 2 ? 255 : 0)});
    kalv::testkit::CtrWriter w;
    const ResourceId id = MakeResourceId(
        0, w.Add("TXTR", ResourceType::kTexture, texels, kalv::testkit::TextureHeader(4, 4, 0, 0)));
    ASSERT_TRUE(world->OpenResources(w));
    ASSERT_NE(g_pVezRes->Get(id, ResourceType::kTexture, 1), nullptr);
    // The device hands out the value, so the expected state is built from it and not written as a
    // fixed number.
    const plat::D3DTEXTUREHANDLE handle = Driver().TextureHandleFor(id);
    ASSERT_NE(handle, 0u);

    const std::string none = "8x1(" + State(plat::D3DRENDERSTATE_TEXTUREHANDLE, 0) + ") ";
    const std::string state = "8x1(" + State(plat::D3DRENDERSTATE_TEXTUREHANDLE, handle) + ") ";
    // White vertices, so that the pixel read at the end shows the texel's own colour.
    const TestPrimitive textured(2, kTextured, id, 0.5f, 0xFFFFFFFF);
    // The same three triangles give two different programs, depending on what came before. After a
    // line the kind changes, one texture state is written and all three share a run ("3x3"); after
    // a triangle of the same kind each gets its own state and run.
    struct Case {
        const char* what;
        TestPrimitive first;
        std::string program;
    } cases[] = {
        {"after a line", TestPrimitive(1), "9x1 2x1 " + state + "3x3 11x0 "},
        // A run closed in the same kind forgets its texture, so each triangle sets it again.
        {"after another triangle", TestPrimitive(2),
         "9x1 " + none + "3x1 " + state + "3x1 " + state + "3x1 " + state + "3x1 11x0 "},
    };
    for (Case& c : cases) {
        auto buffer = Make();
        buffer->AddPrimitive(c.first);
        for (int n = 0; n < 3; ++n) {
            TestPrimitive p = textured;
            buffer->AddPrimitive(p);
        }
        buffer->Submit(1);
        EXPECT_EQ(LastProgram(), c.program) << c.what;
    }

    // Over a green triangle: the blue texels show, the transparent ones leave the green.
    auto buffer = Make();
    // Both triangles have depth 0.5, as did those drawn by the cases above, so this also relies on
    // the depth test letting an equal depth through.
    TestPrimitive green(2, 0, 0, 0.5f, 0xFF00FF00);
    TestPrimitive p = textured;
    buffer->AddPrimitive(green);
    buffer->AddPrimitive(p);
    buffer->Submit(1);
    const auto target = t::ReadRenderSurface();
    // The triangle is 8 pixels wide for the 4 texels of a row. Pixel 21 is 1/8 across, in blue
    // column 0; pixel 26 is 6/8 across, in transparent column 3, where the green below must
    // remain.
    EXPECT_EQ(target.At(21, 21), 0x001Fu);
    EXPECT_EQ(target.At(26, 20), 0x07E0u);
    t::ClearExecuteJournal();
    EXPECT_EQ(t::UnknownTextureHandleCount(), 0);
    EXPECT_EQ(world->streams.error.Text(), "");
}

TEST_F(ExecuteBuffers, AFullBufferIsSubmittedBeforeThePrimitiveThatWouldOverfillIt) {
    // Lines of 68 bytes each fill the 20480 bytes: the one that would overfill them goes to
    // an emptied buffer, after some three hundred were submitted together.
    auto buffer = Make();
    const std::size_t before = Executes();
    TestPrimitive line(1);
    int added = 0;
    // The limit of 1000 ends the loop if the buffer never submits on its own; the count then fails
    // the checks below.
    while (Executes() == before && added < 1000) {
        buffer->AddPrimitive(line);
        ++added;
    }
    EXPECT_GT(added, 250);
    // The line that caused the submission is staged in the emptied buffer, so its two vertices are
    // here and the submitted program holds one line fewer than were added.
    EXPECT_EQ(buffer->VertexCount(), 2u);
    EXPECT_EQ(t::ReadExecuteJournal().back().primitives.size(),
              static_cast<std::size_t>(added - 1));
}

// A world whose hardware driver takes the limits given.
std::unique_ptr<FullScreenWorld> WorldWithLimits(plat::DWORD bufferSize, plat::DWORD vertices) {
    // Changes the hardware half of the first default driver, the one the world settles on, and
    // leaves the rest of the list alone. A limit of 0 means that the device states none, and the
    // buffer then uses its own.
    return std::make_unique<FullScreenWorld>(16, "d3d", true, true,
                                             [=](plat::testing::FakeDisplayDevices&) {
                                                 auto drivers = t::DefaultDirect3DDrivers();
                                                 drivers[0].hardware.dwMaxBufferSize = bufferSize;
                                                 drivers[0].hardware.dwMaxVertexCount = vertices;
                                                 t::SetDirect3DDrivers(drivers);
                                             });
}

TEST(ExecuteBufferLimits, WhatIsSubmittedFitsASmallDevicesBuffer) {
    // 1000 bytes and no vertex limit (the capacity asked for); the longest state frames of a
    // semi-transparent overlay with smoothing and without Z writes.
    auto world = WorldWithLimits(1000, 0);
    auto& d3d = static_cast<CD3DDriver&>((*world)->Driver());
    // Set before the buffer is made, so that every optional state is in play and the room kept for
    // the frame around the primitives is at its largest.
    d3d.noZWrite = d3d.smooth = 1;
    D3DScenePass = 0;
    CD3DExecuteBuffer semi(1024, d3d, d3d.Device(), 0, 1);
    EXPECT_EQ(semi.BufferSize(), 1000u);
    EXPECT_EQ(semi.MaxVertices(), 1024u);
    t::ClearExecuteJournal();
    TestPrimitive tri(3), textured(2, kTextured, 5);
    // Alternating the two kinds breaks up the runs and adds texture states. The vertices alone
    // take 100 * 3 * 32 = 9600 bytes, so a 1000-byte buffer has to be submitted at least ten
    // times.
    for (int i = 0; i < 100; ++i)
        semi.AddPrimitive(i % 2 ? tri : textured);
    semi.Submit(1);
    const auto journal = t::ReadExecuteJournal();
    EXPECT_GT(journal.size(), 5u);
    for (const auto& e : journal)
        EXPECT_EQ(e.result, plat::DD_OK);
    EXPECT_EQ((*world)->streams.error.Text(), "");
    // This global outlives the world, and other tests expect 1. Since EXPECT does not leave the
    // function, the line is reached even after a failed check.
    D3DScenePass = 1;
}

// Ten triangles use exactly the 30 vertices, which still fits, so nothing is submitted yet. The
// eleventh would make 33: the buffer is submitted first and then holds that triangle's 3.
TEST(ExecuteBufferLimits, TheDevicesVertexLimitTriggersTheSubmission) {
    auto world = WorldWithLimits(0, 30);
    auto& d3d = static_cast<CD3DDriver&>((*world)->Driver());
    CD3DExecuteBuffer buffer(1024, d3d, d3d.Device(), 0, 0);
    EXPECT_EQ(buffer.MaxVertices(), 30u);
    t::ClearExecuteJournal();
    TestPrimitive tri(2);
    for (int i = 0; i < 10; ++i)
        buffer.AddPrimitive(tri);
    EXPECT_TRUE(t::ReadExecuteJournal().empty());
    buffer.AddPrimitive(tri);
    EXPECT_EQ(t::ReadExecuteJournal().size(), 1u);
    EXPECT_EQ(buffer.VertexCount(), 3u);
}

TEST_F(ExecuteBuffers, SubmittingWithoutWritingThrowsTheStagingAway) {
    auto buffer = Make();
    const std::size_t before = Executes();
    buffer->Submit(1);
    EXPECT_EQ(Executes(), before) << "nothing staged: nothing executed";
    TestPrimitive tri(2);
    buffer->AddPrimitive(tri);
    // With 0 the staged triangle is not written to the Direct3D buffer. The buffer is executed all
    // the same, and the staging is empty afterwards.
    buffer->Submit(0);
    EXPECT_EQ(Executes(), before + 1);
    EXPECT_EQ(buffer->VertexCount(), 0u);
    EXPECT_EQ(buffer->InstructionLength(), 4u) << "one open run slot";

    // A buffer that cannot be locked keeps its staging for the next submission.
    buffer->AddPrimitive(tri);
    // Just the next lock fails. Submit then reports it, executes nothing and leaves the three
    // vertices staged, so a repeated call can still draw them.
    t::FailDisplayCall("ExecuteBufferLock", 1);
    buffer->Submit(1);
    EXPECT_EQ(world->streams.error.Text(),
              "failed to lock Execute Buffer : UNKNOWN DIRECT DRAW ERROR: 5\n");
    EXPECT_EQ(Executes(), before + 1);
    EXPECT_EQ(buffer->VertexCount(), 3u);
    buffer->Submit(1);
    EXPECT_EQ(Executes(), before + 2);
    // One primitive: the triangle kept over the failed lock is drawn once, and the one thrown away
    // earlier does not come back.
    EXPECT_EQ(t::ReadExecuteJournal().back().primitives.size(), 1u);
}

TEST_F(ExecuteBuffers, SubmissionFramesTheBuffersStates) {
    using plat::D3DRENDERSTATE_BLENDENABLE;
    using plat::D3DRENDERSTATE_TEXTUREMAG;
    using plat::D3DRENDERSTATE_ZWRITEENABLE;
    // The states before the primitives are undone by those after them, in the same order: Z
    // writes, blending, magnification filter. Smoothing adds its pair just when the scene pass is
    // 0, where an overlay goes to nearest (1) and back to linear (2).
    struct Case {
        const char* what;
        std::int32_t semi, noZWrite, smooth, scenePass;
        std::string before, after;
    } cases[] = {
        {"semi-transparent", 1, 0, 0, 1, State(D3DRENDERSTATE_BLENDENABLE, 1),
         State(D3DRENDERSTATE_BLENDENABLE, 0)},
        {"semi-transparent without Z writes", 1, 1, 0, 1,
         State(D3DRENDERSTATE_ZWRITEENABLE, 0) + "," + State(D3DRENDERSTATE_BLENDENABLE, 1),
         State(D3DRENDERSTATE_ZWRITEENABLE, 1) + "," + State(D3DRENDERSTATE_BLENDENABLE, 0)},
        {"an overlay with smoothing", 0, 0, 1, 0, State(D3DRENDERSTATE_TEXTUREMAG, 1),
         State(D3DRENDERSTATE_TEXTUREMAG, 2)},
        {"the scene with smoothing", 0, 0, 1, 1, "", ""},
        {"everything", 1, 1, 1, 0,
         State(D3DRENDERSTATE_ZWRITEENABLE, 0) + "," + State(D3DRENDERSTATE_BLENDENABLE, 1) + "," +
             State(D3DRENDERSTATE_TEXTUREMAG, 1),
         State(D3DRENDERSTATE_ZWRITEENABLE, 1) + "," + State(D3DRENDERSTATE_BLENDENABLE, 0) + "," +
             State(D3DRENDERSTATE_TEXTUREMAG, 2)},
    };
    for (const Case& c : cases) {
        Driver().noZWrite = c.noZWrite;
        Driver().smooth = c.smooth;
        auto buffer = Make(c.semi);
        // Set after the buffer was made and before anything is added, so the buffer must look at
        // the pass while it is in use, not when it is constructed.
        D3DScenePass = c.scenePass;
        TestPrimitive line(1);
        buffer->AddPrimitive(line);
        buffer->Submit(1);
        // Counts the equals signs to get the number of states for the instruction's count. Without
        // states there must be no state instruction at all, not one with count 0.
        auto frame = [](const std::string& states) {
            return states.empty()
                       ? std::string()
                       : "8x" + std::to_string(std::count(states.begin(), states.end(), '=')) +
                             "(" + states + ") ";
        };
        EXPECT_EQ(LastProgram(), frame(c.before) + "9x1 2x1 " + frame(c.after) + "11x0 ") << c.what;
    }
    D3DScenePass = 1;
}

TEST_F(ExecuteBuffers, StateBlocksSetTheDeviceUp) {
    // The driver's two buffers were executed once each when it was made.
    const auto journal = t::ReadExecuteJournal();
    ASSERT_GE(journal.size(), 2u);
    EXPECT_EQ(journal[0].states.size(), 17u);
    EXPECT_EQ(journal[0].instructions.front().bOpcode, plat::D3DOP_SETSTATUS);
    EXPECT_EQ(D3DScenePass, 1);

    // Has to come before Make, because the state block is written while the buffer is constructed.
    // ExecuteScene then runs that block directly, without a Submit, and finds one state more than
    // the 17 of a plain buffer.
    Driver().stipple = 1;
    auto stippled = Make();
    Driver().ExecuteScene(stippled->Direct3DBuffer());
    EXPECT_EQ(t::ReadExecuteJournal().back().states.size(), 18u);
    EXPECT_EQ(t::ReadExecuteJournal().back().states.back().dwState,
              static_cast<plat::DWORD>(plat::D3DRENDERSTATE_STIPPLEDALPHA));

    auto bitmap = Make(0, 1);
    Driver().ExecuteScene(bitmap->Direct3DBuffer());
    const auto last = t::ReadExecuteJournal().back();
    EXPECT_EQ(last.states.size(), 15u);
    std::size_t length = 0;
    // Adds up the block from its own headers: 4 bytes for each instruction plus its records. The
    // 15 states at 8 bytes make 120 of the 156 bytes; headers and the remaining records make up
    // the other 36.
    for (const auto& i : last.instructions)
        length += 4 + std::size_t{i.bSize} * i.wCount;
    EXPECT_EQ(length, 156u);
}

TEST_F(ExecuteBuffers, ABufferWithoutDeviceCapsTakesNothing) {
    // Set after the driver is complete, so it hits the caps query of the new buffer and not one of
    // the driver's own.
    t::FailDisplayCall("GetCaps", 1);
    auto buffer = Make();
    EXPECT_EQ(world->streams.error.Text(),
              "Failed to get device caps UNKNOWN DIRECT DRAW ERROR: 5\n");
    EXPECT_FALSE(buffer->Usable());
    const std::size_t before = Executes();
    TestPrimitive tri(2);
    buffer->AddPrimitive(tri);
    buffer->Submit(1);
    // On a usable buffer Submit(0) still executes once; here neither form may reach the device.
    buffer->Submit(0);
    EXPECT_EQ(Executes(), before);
}

// Depth is a counter times 0.0001 and the smaller one is nearer. One step is about 6.5 units of a
// 16-bit Z-buffer, enough to tell neighbours apart: red at 0.1 hides blue at 0.1001, while blue at
// 0.9998 covers red at 0.9999.
TEST_F(ExecuteBuffers, DepthCountersDecideWhichPrimitiveShows) {
    struct Case {
        int first, second;
        std::uint32_t shown;
    } cases[] = {{1000, 1001, 0xF800u}, {9999, 9998, 0x001Fu}};
    for (const Case& c : cases) {
        // Without this the depth of about 0.1 left by the first case would hide both triangles of
        // the second, which lie close to 1.
        Driver().ClearZBuffer();
        auto buffer = Make();
        TestPrimitive red(2, 0, 0, c.first * 0.0001f, 0xFFFF0000);
        TestPrimitive blue(2, 0, 0, c.second * 0.0001f, 0xFF0000FF);
        buffer->AddPrimitive(red);
        buffer->AddPrimitive(blue);
        buffer->Submit(1);
        EXPECT_EQ(t::ReadRenderSurface().At(21, 21), c.shown) << c.first;
    }
}

TEST_F(ExecuteBuffers, DumpListsTheVerticesAndInstructions) {
    // The layout by hand: the vertex in bytes 0 to 31, the point's header at 32, its record at 36
    // and the exit at 40. The instructions thus take 12 bytes from offset 32, as the execute data
    // says below.
    std::vector<std::uint8_t> memory(64, 0);
    const plat::D3DTLVERTEX v{1.5f, 2, 0.25f, 1, 0xFF00FF00, 0, 0.5f, 1};
    std::memcpy(memory.data(), &v, sizeof v);
    const plat::D3DINSTRUCTION point{plat::D3DOP_POINT, 4, 1};
    const plat::D3DPOINT p{1, 0};
    const plat::D3DINSTRUCTION exit{plat::D3DOP_EXIT, 0, 0};
    std::memcpy(memory.data() + 32, &point, 4);
    std::memcpy(memory.data() + 36, &p, 4);
    std::memcpy(memory.data() + 40, &exit, 4);
    plat::D3DEXECUTEDATA data;
    data.dwVertexCount = 1;
    data.dwInstructionOffset = 32;
    data.dwInstructionLength = 12;
    // The stream already holds what was printed while the world started, so the comparison begins
    // here.
    const std::size_t start = world->streams.stream.Text().size();
    CD3DExecuteBuffer::Dump(data, memory.data());
    // The listing has to be flushed before the text is read back. In it a header shows as one
    // little-endian number: 00010401 is count 1, size 4 and opcode 1.
    cstrm->Flush();
    EXPECT_EQ(world->streams.stream.Text().substr(start),
              // The stream turns tabs into blanks up to the next multiple of eight columns.
              "Number of Vertices = 1\n"
              "0       x=1.500000      y=2.000000      z=0.250000      c=ff00ff00      "
              "u=0.500000      v=1.000000\n"
              "\nInstruction list: \n\n"
              "Ins: Point * 1  : size :4  00010401\n"
              "0 00000001\n"
              "\n"
              "Ins: Exit * 0   : size :0  0000000b\n"
              "\n");
}

} // namespace
} // namespace graphics_test
