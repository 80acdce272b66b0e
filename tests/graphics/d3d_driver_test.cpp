// The Direct3D driver over the fake Direct3D: the device it settles on (stretch mode on the
// default device, the flipping primary of an add-on 3D adapter), every construction step
// failing at its call with the device falling back, the choice among Direct3D drivers, the
// options and card presets, and one execute buffer drawn by ExecuteScene.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fullscreen_fixture.h"
#include "graphics/d3d_driver.h"

namespace graphics_test {
namespace {

using plat::testing::FakeDisplayDevices;
namespace t = plat::testing;

// A failing step writes its own message first and this line follows it, so the fall-back cases
// compare against their message plus this text. A case with an empty message expects this line
// alone.
const std::string kFallBack =
    "CGDIInit::_Initialise - Unable to create requested driver. Defaulting to CDS driver.\n";

// Builds the text for a result code: the low 12 bits, in decimal. DDERR_GENERIC is 0x80004005, so
// it ends in "5"; DDERR_INVALIDPARAMS is 0x80070057 and ends in "87". The cast to unsigned comes
// first because failure codes are negative as HRESULT.
std::string Code(plat::HRESULT code) {
    return "UNKNOWN DIRECT DRAW ERROR: " +
           std::to_string(static_cast<std::uint32_t>(code) & 0xFFF) + "\n";
}

// Options of the program's own store for one scope, where the driver reads them.
class ScopedOptions {
public:
    // Has to be constructed before the driver under test, which reads the options while it is
    // being made. The returned records are kept so that the destructor takes out exactly these and
    // the next case starts without them.
    explicit ScopedOptions(const std::vector<const char*>& texts) {
        for (const char* text : texts)
            records.push_back(SubSystemManager().Options().Add(text, 900));
    }
    ~ScopedOptions() {
        for (COptionRecord* r : records)
            SubSystemManager().Options().Remove(r);
    }
    std::vector<COptionRecord*> records;
};

// The cast is unchecked, so the world must really have ended up with the Direct3D driver. After a
// fall-back this would treat another driver class as CD3DDriver; a test that could fall back
// asserts the device type first.
CD3DDriver& Direct3DOf(DisplayWorld& world) {
    return static_cast<CD3DDriver&>(world.Driver());
}

// Starts from a default description, entry 0 for hardware or entry 1 for software, and changes
// just the half that matches: a hardware driver keeps its emulation half as it was, and the other
// way round.
t::Direct3DDriver Driver(const char* name, plat::DWORD model, bool hardware,
                         plat::DWORD depths = plat::DDBD_16) {
    t::Direct3DDriver d = t::DefaultDirect3DDrivers()[hardware ? 0 : 1];
    d.name = name;
    // The first letter of the name goes into the last GUID byte ('H' is 0x48 and gives 0x88), so
    // drivers offered together need names with different first letters to have different GUIDs.
    d.guid.Data4[7] = static_cast<std::uint8_t>(0x40 + name[0]);
    (hardware ? d.hardware : d.emulation).dcmColorModel = model;
    (hardware ? d.hardware : d.emulation).dwDeviceRenderBitDepth = depths;
    return d;
}

TEST(Direct3D, OnTheDefaultDeviceTheImageIsRenderedAt320x240AndStretched) {
    FullScreenWorld world(16, "d3d");
    EXPECT_EQ(world->streams.stream.Text().find(
                  "Initialising graphics device driver: Direct 3D (Full Screen 640*480)...\n"),
              0u);
    EXPECT_EQ(world->streams.error.Text(), "");
    // The masks are those of a 5-6-5 surface in decimal: 63488 is 0xF800, 2016 is 0x07E0 and 31 is
    // 0x001F.
    EXPECT_NE(world->streams.debug.Text().find("RGB Masks:63488 2016 31 \n"), std::string::npos);
    EXPECT_EQ(world->Device().type, DriverType::kDirect3DFull640);
    CD3DDriver& d3d = Direct3DOf(*world);
    EXPECT_EQ(d3d.Type(), DriverType::kDirect3DFull640);
    EXPECT_EQ(d3d.stretch, 1);
    // The shifts move an 8-bit colour component to its mask, and a negative one goes right. Red
    // 0xFF shifted left by 8 has its top five bits under 0xF800, green shifted left by 3 falls
    // under 0x07E0, and blue shifted right by 3 becomes 0x1F.
    EXPECT_EQ(d3d.shifts[0], 8);
    EXPECT_EQ(d3d.shifts[1], 3);
    EXPECT_EQ(d3d.shifts[2], -3);
    ASSERT_NE(d3d.Chosen(), nullptr);
    EXPECT_EQ(d3d.Chosen()->hardware, 1);
    EXPECT_EQ(d3d.renderInVideo, 1);
    EXPECT_EQ(d3d.zbufferInVideo, 1);
    const auto target = t::ReadRenderSurface();
    EXPECT_EQ(target.width, 320);
    EXPECT_EQ(target.height, 240);
    const auto z = t::ReadZBuffer();
    EXPECT_EQ(z.width, 320);
    EXPECT_EQ(z.height, 240);
    EXPECT_EQ(z.At(319, 239), 0xFFFFu) << "cleared to far";
    // The display mode stays 640 wide while the driver reports a 320x240 screen: callers draw in
    // the small size and the stretch doubles it in both directions.
    EXPECT_EQ(t::ReadDirectDraw().width, 640);
    EXPECT_EQ(d3d.GetScreenSize().width, 320);
    EXPECT_EQ(d3d.GetScreenSize().height, 240);
    // The same question gets 0 the first time and 1 the second, so the order matters: another
    // HasPalette call before this line would break both expectations.
    EXPECT_EQ(d3d.HasPalette(), 0);
    EXPECT_EQ(d3d.HasPalette(), 1);
    EXPECT_EQ(d3d.SetPixelMode(PixelMode::k8Bit), 0) << "its surfaces belong to its own mode";
    EXPECT_EQ(d3d.SetPixelMode(PixelMode::k16Bit), 1);
    // The trial texture is gone again.
    EXPECT_TRUE(t::ReadTextures().empty());
}

// Two adapters are offered and just the second has 3D capability. With that card nothing is
// stretched: the scene goes straight into the back buffer at 640x480, and the Z-buffer has to have
// the same size as the surface it serves.
TEST(Direct3D, AnAddOn3DCardWithoutStretchingRendersIntoTheFlippingBackBuffer) {
    FullScreenWorld world(16, "d3d", true, true, [](FakeDisplayDevices&) {
        t::OfferDisplayAdapter("Plain", 0);
        t::OfferDisplayAdapter("Card", plat::DDCAPS_3D);
    });
    EXPECT_EQ(world->streams.error.Text(), "");
    CD3DDriver& d3d = Direct3DOf(*world);
    EXPECT_EQ(d3d.stretch, 0);
    EXPECT_NE(d3d.BackBuffer(), nullptr);
    EXPECT_EQ(t::ReadRenderSurface().width, 640);
    EXPECT_EQ(t::ReadZBuffer().width, 640);
    EXPECT_EQ(t::ReadZBuffer().height, 480);
    EXPECT_TRUE(t::ReadDirectDraw().primary);
}

// Breaks the construction of the driver at one call per case and checks the message, the driver
// that takes over and that nothing stays allocated.
TEST(Direct3DFallBack, EachFailingStepLeavesTheWindowedDriverInCharge) {
    using Setup = std::function<void(FakeDisplayDevices&)>;
    // The number picks which call of that name fails, counted from the start of the construction.
    // CreateSurface makes the primary (1), the render surface (2), the Z-buffer (3) and the two
    // trial textures (4 and 5). A new call of the same name in the driver's construction shifts
    // the later numbers, and these cases then fail at another step.
    auto fail = [](const char* operation, int nth = 1, plat::HRESULT code = plat::DDERR_GENERIC) {
        return Setup(
            [=](FakeDisplayDevices&) { plat::testing::FailDisplayCall(operation, nth, code); });
    };
    auto drivers = [](std::vector<t::Direct3DDriver> list) {
        return Setup([=](FakeDisplayDevices&) { t::SetDirect3DDrivers(list); });
    };
    const std::string generic = Code(plat::DDERR_GENERIC);
    // The error here leaves out the fall-back line, which the loop appends. In the case where the
    // Z-buffer does not fit, the budget is exactly the primary (640*480*2 = 614400 bytes) plus the
    // render surface (320*240*2 = 153600), so the third surface finds no memory left.
    struct Case {
        const char* what;
        Setup setup;
        std::string error;
    } cases[] = {
        {"no DirectDrawEnumerateA",
         [](FakeDisplayDevices& d) { d.OfferDirectDraw(true, {"DirectDrawEnumerateA"}); }, ""},
        {"the enumeration fails", fail("DirectDrawEnumerateA"),
         "DirectDrawEnumerate failed. :" + generic},
        {"no default object", fail("DirectDrawCreate"),
         "Direct Draw Create Driver failed : " + generic},
        {"no Direct3D", fail("QueryInterface"), "D3D Create failed: " + generic},
        {"no driver list", fail("EnumDevices"), "Enumerate drivers failed: " + generic},
        {"no display mode", fail("GetDisplayMode"), "Get Display Mode failed: " + generic},
        {"no driver at the depth",
         drivers({Driver("Deep", plat::D3DCOLOR_RGB, true, plat::DDBD_32)}),
         "No valid drivers for this bit depth.\n"},
        {"only software drivers", drivers({t::DefaultDirect3DDrivers()[1]}), ""},
        {"no primary", fail("CreateSurface", 1),
         "Direct Draw Create Primary Surface failed : " + generic},
        {"no render surface", fail("CreateSurface", 2),
         "Direct Draw Create Back Buffer failed : " + generic},
        {"no render surface description", fail("GetSurfaceDesc", 1),
         "Failed to get surface description of back buffer.\n"},
        {"no palette", fail("CreatePalette"), "CreatePalette failed :" + generic},
        {"no Z-buffer", fail("CreateSurface", 3), "CreateSurface for Z-Buffer failed :" + generic},
        {"the Z-buffer does not attach", fail("AddAttachedSurface"),
         "AddAttachedSurface for Z-Buffer failed :" + generic},
        {"no Z-buffer description", fail("GetSurfaceDesc", 2),
         "GetSurfaceDesc for Z-Buffer failed :" + generic},
        {"the Z-buffer does not fit",
         [](FakeDisplayDevices&) { t::SetVideoMemoryBudget(640 * 480 * 2 + 320 * 240 * 2); },
         "CreateSurface for Z-Buffer failed :" + Code(plat::DDERR_OUTOFVIDEOMEMORY)},
        {"no device", fail("QueryInterface", 2), "Create D3D device failed : " + generic},
        {"no device caps", fail("GetCaps"), "Failed to get device caps " + generic},
        {"no trial texture", fail("CreateSurface", 4),
         "Failed on CreateSurface for texture test: " + generic},
        {"no trial texture interface", fail("QueryInterface", 3),
         "failed to get D3D texture interface for texture test: " + generic},
        {"no trial texture description", fail("GetSurfaceDesc", 3),
         "failed to get D3D texture surface description for texture test: " + generic},
        {"no trial destination", fail("CreateSurface", 5),
         "failed to get create destination texture surface  for texture test: " + generic},
        {"no trial destination interface", fail("QueryInterface", 4),
         "Failed to obtain D3D texture interface for destination texture  for texture test: " +
             generic},
        {"the trial load fails", fail("Load"),
         "Could not load source texture into destination texture  for texture test: " + generic},
        {"no trial handle", fail("GetHandle"),
         "Could not get handle to loaded texture  for texture test: " + generic},
        {"no viewport", fail("CreateViewport"), "Create D3D viewport failed : " + generic},
        {"the viewport is not added", fail("AddViewport"), "Add D3D viewport failed : " + generic},
        {"the viewport is refused", fail("SetViewport"), "SetViewport failed : " + generic},
        {"no background material", fail("CreateMaterial"),
         "Create Background Material : " + generic},
    };
    for (const Case& c : cases) {
        FullScreenWorld world(16, "d3d", true, true, c.setup);
        // The whole error text is compared, so a step that reported twice, or a later step that
        // still ran and complained, would fail the case.
        EXPECT_EQ(world->streams.error.Text(), c.error + kFallBack) << c.what;
        EXPECT_EQ(world->Device().type, DriverType::kCds) << c.what;
        // The driver that could not be made gave everything back.
        const auto dd = t::ReadDirectDraw();
        // The sum is zero just when no object, surface or palette is left, so the driver that took
        // over must not hold DirectDraw objects of its own here either.
        EXPECT_EQ(dd.objects + dd.surfaces + dd.palettes, 0) << c.what;
        EXPECT_FALSE(dd.exclusive) << c.what;
        EXPECT_EQ(t::VideoMemoryUsed(), 0u) << c.what;
        EXPECT_EQ(g_OpenWindowCount, 0) << c.what << ": no background window is left";
    }
}

// Each list puts a single rule to the test. Hardware wins although software is listed first; the
// mono model wins over RGB; a mono driver named as ramp emulation loses to an RGB card even when
// listed first; between equals the first one stays. The last case shows that 29 of 40 characters
// of a name are kept.
TEST(Direct3D, TheChoiceTakesHardwareThenTheMonoModelAndNeverRampFirst) {
    const plat::DWORD rgb = plat::D3DCOLOR_RGB, mono = plat::D3DCOLOR_MONO;
    const std::string longName(40, 'L');
    struct Case {
        std::vector<t::Direct3DDriver> drivers;
        std::string chosen;
    } cases[] = {
        {{Driver("Soft", rgb, false), Driver("Hard", rgb, true)}, "Hard"},
        {{Driver("Colour", rgb, true), Driver("Mono", mono, true)}, "Mono"},
        {{Driver("Ramp Emulation", mono, true), Driver("Card", rgb, true)}, "Card"},
        {{Driver("First", rgb, true), Driver("Second", rgb, true)}, "First"},
        {{Driver(longName.c_str(), rgb, true)}, std::string(29, 'L')},
    };
    for (const Case& c : cases) {
        FullScreenWorld world(16, "d3d", true, true,
                              [&](FakeDisplayDevices&) { t::SetDirect3DDrivers(c.drivers); });
        // Must stop the test on failure, since Direct3DOf below casts without a check.
        ASSERT_EQ(world->Device().type, DriverType::kDirect3DFull640) << c.chosen;
        const DriverRecord* chosen = Direct3DOf(*world).Chosen();
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(std::string(chosen->name), c.chosen);
    }
}

// The table gives the texture side for an image side: sides up to the smallest width get that
// width, larger ones the next power of two. With the default of 4, side 3 gives 4, 5 gives 8 and
// 100 gives 128. Widths are held between 1 and 256, so 0 becomes 1 and 999 becomes 256. A known
// card's preset overrides the separate options, while an unknown card name leaves them in force.
TEST(Direct3D, OptionsAndCardPresetsShapeTheTextureSizes) {
    struct Case {
        std::vector<const char*> arguments;
        std::int32_t width, stipple, noZWrite;
        std::vector<std::pair<int, int>> sizes; // image side, texture side
    } cases[] = {
        {{}, 4, 0, 0, {{0, 4}, {3, 4}, {5, 8}, {100, 128}, {200, 256}, {256, 256}}},
        {{"d3d_width=16"}, 16, 0, 0, {{5, 16}, {16, 16}, {20, 32}, {256, 256}}},
        // A smallest side that is not a power of two is kept for the sides up to it.
        {{"d3d_width=5"}, 5, 0, 0, {{0, 5}, {4, 5}, {5, 5}, {6, 8}, {100, 128}, {256, 256}}},
        {{"d3d_width=100"}, 100, 0, 0, {{3, 100}, {100, 100}, {101, 128}, {200, 256}}},
        {{"d3d_card=MYSTIQUE", "d3d_width=2", "+d3d_nozwrite"}, 8, 1, 0, {{3, 8}}},
        {{"d3d_card=3dBlaster", "+d3d_stipple"}, 16, 0, 1, {{3, 16}}},
        {{"d3d_card=other", "+d3d_stipple"}, 4, 1, 0, {{3, 4}}},
        {{"d3d_width=0"}, 1, 0, 0, {{0, 1}, {1, 1}, {3, 4}}},
        {{"d3d_width=999"}, 256, 0, 0, {{3, 256}}},
    };
    for (const Case& c : cases) {
        // This world is made without asking for Direct3D. The driver under test is built by hand
        // below, after the options are in the store, and is destroyed before they are removed.
        FullScreenWorld world(16);
        ScopedOptions options(c.arguments);
        CD3DDriver d3d(PixelMode::k16Bit, CSize(640, 480), 1);
        ASSERT_EQ(d3d.IsReady(), 1) << world->streams.error.Text();
        const std::string what = c.arguments.empty() ? "defaults" : c.arguments[0];
        EXPECT_EQ(d3d.textureWidth, c.width) << what;
        EXPECT_EQ(d3d.stipple, c.stipple) << what;
        EXPECT_EQ(d3d.noZWrite, c.noZWrite) << what;
        // The table is indexed by the image side itself, from 0 up to and including 256, so it
        // needs at least 257 entries.
        for (const auto& [image, texture] : c.sizes)
            EXPECT_EQ(d3d.TextureSizeTable[image], texture) << what << " side " << image;
    }
}

TEST(Direct3D, ImagesAreMadeAgainForAnotherModeOrANonDirect3DDriver) {
    FullScreenWorld world(16, "d3d");
    CD3DDriver& d3d = Direct3DOf(*world);
    CCDSDriver cds(PixelMode::k16Bit, DriverType::kCds);
    // The same driver in the same mode keeps its images. A change of either is enough for new
    // ones: the second line changes just the mode, the third just the driver, at an unchanged 16
    // bits.
    EXPECT_EQ(d3d.NeedsReconversion(d3d, PixelMode::k16Bit), 0);
    EXPECT_EQ(d3d.NeedsReconversion(d3d, PixelMode::k8Bit), 1);
    EXPECT_EQ(d3d.NeedsReconversion(cds, PixelMode::k16Bit), 1);
}

// Writes a flat triangle (or the records given) into a Direct3D buffer of the driver's device.
class SceneBuffer {
public:
    // The flag says that the size field is the one filled in. Write needs 132 of the 1024 bytes. A
    // failure is reported with EXPECT because the ASSERT macros return from the function, which a
    // constructor does not allow.
    explicit SceneBuffer(CD3DDriver& driver) {
        plat::D3DEXECUTEBUFFERDESC d;
        d.dwSize = plat::kExecuteBufferDescSize;
        d.dwFlags = plat::D3DDEB_BUFSIZE;
        d.dwBufferSize = 1024;
        EXPECT_EQ(driver.Device()->CreateExecuteBuffer(&d, &buffer, nullptr), plat::DD_OK);
    }
    ~SceneBuffer() { buffer->Release(); }

    // Lays out three vertices (96 bytes) followed by 36 bytes of instructions. The parameter is
    // the third corner of the triangle: 2 makes it valid, 3 points past the vertices.
    void Write(std::uint16_t lastIndex) {
        plat::D3DEXECUTEBUFFERDESC d;
        d.dwSize = plat::kExecuteBufferDescSize;
        ASSERT_EQ(buffer->Lock(&d), plat::DD_OK);
        auto* bytes = static_cast<std::uint8_t*>(d.lpData);
        const plat::D3DTLVERTEX v[3] = {{10, 10, 0.1f, 1, 0xFF0000FF, 0, 0, 0},
                                        {20, 10, 0.1f, 1, 0xFF0000FF, 0, 0, 0},
                                        {10, 20, 0.1f, 1, 0xFF0000FF, 0, 0, 0}};
        std::memcpy(bytes, v, sizeof v);
        std::size_t at = sizeof v;
        // Appends a record as raw bytes and moves the write position on, so the records end up in
        // the order of the calls, without gaps.
        auto put = [&](const auto& record) {
            std::memcpy(bytes + at, &record, sizeof record);
            at += sizeof record;
        };
        put(plat::D3DINSTRUCTION{plat::D3DOP_PROCESSVERTICES, 16, 1});
        // The vertices are already in screen coordinates, so they are copied, not transformed:
        // three of them, from index 0 to index 0.
        put(plat::D3DPROCESSVERTICES{plat::D3DPROCESSVERTICES_COPY, 0, 0, 3, 0});
        put(plat::D3DINSTRUCTION{plat::D3DOP_TRIANGLE, 8, 1});
        put(plat::D3DTRIANGLE{0, 1, lastIndex, 0});
        put(plat::D3DINSTRUCTION{plat::D3DOP_EXIT, 0, 0});
        ASSERT_EQ(buffer->Unlock(), plat::DD_OK);
        plat::D3DEXECUTEDATA data;
        data.dwSize = plat::kExecuteDataSize;
        data.dwVertexCount = 3;
        // Both values are in bytes: the instructions begin right behind the vertices, and the
        // length leaves the vertices out.
        data.dwInstructionOffset = sizeof v;
        data.dwInstructionLength = static_cast<plat::DWORD>(at - sizeof v);
        ASSERT_EQ(buffer->SetExecuteData(&data), plat::DD_OK);
    }

    plat::IDirect3DExecuteBuffer* buffer = nullptr;
};

TEST(Direct3D, ExecuteSceneDrawsOneBufferInAScene) {
    FullScreenWorld world(16, "d3d");
    CD3DDriver& d3d = Direct3DOf(*world);
    SceneBuffer scene(d3d);
    scene.Write(2);
    // The counters are global and already moved by earlier drawing, so the test compares
    // differences.
    const std::uint32_t uses = g_ImageUseCounter, draws = g_DrawCounter;
    EXPECT_EQ(d3d.ExecuteScene(scene.buffer), 1);
    EXPECT_EQ(g_ImageUseCounter, uses + 1);
    EXPECT_EQ(g_DrawCounter, draws + 1);
    const auto target = t::ReadRenderSurface();
    EXPECT_EQ(target.At(11, 11), 0x001Fu);
    // Still black because it lies beyond the slanted edge, where x + y is 30; 11 + 11 is inside
    // and 19 + 19 is not.
    EXPECT_EQ(target.At(19, 19), 0u);
    // The depth 0.1 in a 16-bit buffer: 0.1 * 65535 = 6553.5, rounded up.
    EXPECT_EQ(t::ReadZBuffer().At(11, 11), 6554u);

    // The device refuses the index at execution, so ExecuteScene returns 0, yet the draw counter
    // below goes up as for a good buffer.
    scene.Write(3); // one vertex past the three
    EXPECT_EQ(d3d.ExecuteScene(scene.buffer), 0);
    EXPECT_EQ(world->streams.error.Text(),
              "Failed on Execute : " + Code(plat::DDERR_INVALIDPARAMS));
    EXPECT_EQ(g_DrawCounter, draws + 2) << "the scene ends all the same";
}

} // namespace
} // namespace graphics_test
