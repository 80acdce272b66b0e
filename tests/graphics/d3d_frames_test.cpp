// The Direct3D driver's frames over the fake device: one clear per shown frame, the order in
// which the buffers execute, 2D mode, bitmap mode, the loss and restoration of the surfaces
// with their textures, and the bitmaps the driver makes.
#include <gtest/gtest.h>

#include <string>

#include "d3d_fixture.h"

namespace graphics_test {
namespace {

namespace t = plat::testing;

// Drives whole frames through the driver and judges them by what the fake device recorded: display
// calls counted by name, the journal of executes and the pixels of its surfaces. Points are added
// to the opaque and semi-transparent buffers; EndFrame executes what they hold, and FlushFrame
// does so and shows the result. Every test gets a world of its own, but the driver's switches and
// its depth counter are globals that outlive it. Call counts are therefore compared with a value
// taken beforehand, and the journal is cleared ahead of the step under test.
class D3DFrames : public ::testing::Test {
protected:
    CD3DDriver& D3D() { return Direct3DOf(*world); }
    std::size_t Executes() { return t::ReadExecuteJournal().size(); }

    FullScreenWorld world{16, "d3d"};
};

TEST_F(D3DFrames, TheTargetIsClearedOnceBetweenTwoCopiesToTheDisplay) {
    CD3DDriver& d3d = D3D();
    // Starts from a frame just shown, so the target is due for a clear whatever the world's setup
    // did before.
    d3d.CopyToDisplay();
    const int before = t::DisplayCallCount("Clear");
    d3d.BeginFrame();
    d3d.BeginFrame();
    EXPECT_EQ(t::DisplayCallCount("Clear"), before + 1);
    d3d.CopyToDisplay(); // clears the Z-buffer
    EXPECT_EQ(t::DisplayCallCount("Clear"), before + 2);
    d3d.BeginFrame();
    EXPECT_EQ(t::DisplayCallCount("Clear"), before + 3);

    // With the switch at 0 the copy still makes its one clear, taking the count from 3 to 4, while
    // BeginFrame adds no call and yet marks the target as cleared.
    D3DClearTarget = 0;
    d3d.CopyToDisplay();
    d3d.BeginFrame();
    EXPECT_EQ(t::DisplayCallCount("Clear"), before + 4) << "only the Z-buffer's clear";
    EXPECT_EQ(D3DTargetCleared, 1);
    // The switch is global: left at 0, it would turn off the target's clear for the tests that run
    // after this one.
    D3DClearTarget = 1;
}

TEST_F(D3DFrames, FlushFrameExecutesBothBuffersInTheSubmissionOrderAndShowsTheFrame) {
    CD3DDriver& d3d = D3D();
    for (const std::int32_t order : {1, 0}) {
        // Order 0 executes the semi-transparent buffer first and order 1 the opaque one, so the
        // blending execute is journal[0] for 0 and journal[1] for 1.
        D3DSubmitOrder = order;
        // Any value other than 257 would do; it lets the check after the flush show that the
        // counter went back to its start.
        D3DDepthCounter = 4000;
        PointPrimitive point;
        d3d.OpaqueBuffer()->AddPrimitive(point);
        d3d.TransparentBuffer()->AddPrimitive(point);
        t::ClearExecuteJournal();
        const int blits = t::DisplayCallCount("Blt");
        d3d.FlushFrame();
        const auto journal = t::ReadExecuteJournal();
        ASSERT_EQ(journal.size(), 2u) << order;
        EXPECT_EQ(Blends(journal[0]), order == 0) << "order " << order;
        EXPECT_EQ(Blends(journal[1]), order == 1) << "order " << order;
        EXPECT_EQ(t::DisplayCallCount("Blt"), blits + 1) << "the doubling copy";
        EXPECT_EQ(D3DDepthCounter, 257);
    }
    D3DSubmitOrder = 0;
}

TEST_F(D3DFrames, In2DModeTheFrameEmptiesBothBuffersAndShowsNothing) {
    CD3DDriver& d3d = D3D();
    d3d.Set2DMode(1);
    EXPECT_EQ(d3d.Is2DMode(), 1);
    PointPrimitive point;
    d3d.OpaqueBuffer()->AddPrimitive(point);
    d3d.TransparentBuffer()->AddPrimitive(point);
    D3DDepthCounter = 1234;
    t::ClearExecuteJournal();
    // Both blit calls are summed, so a copy to the display by either route would be noticed.
    const int blits = t::DisplayCallCount("Blt") + t::DisplayCallCount("BltFast");
    d3d.FlushFrame();
    EXPECT_EQ(d3d.OpaqueBuffer()->VertexCount(), 0u);
    EXPECT_EQ(d3d.TransparentBuffer()->VertexCount(), 0u);
    EXPECT_EQ(Executes(), 0u) << "nothing drawn in 2D mode";
    EXPECT_EQ(t::DisplayCallCount("Blt") + t::DisplayCallCount("BltFast"), blits);
    // The depth counter starts again even though the frame's primitives were thrown away.
    EXPECT_EQ(D3DDepthCounter, 257);

    d3d.OpaqueBuffer()->AddPrimitive(point);
    d3d.EndFrame();
    EXPECT_EQ(d3d.OpaqueBuffer()->VertexCount(), 0u) << "EndFrame discards as well";
    d3d.Set2DMode(0);
    d3d.OpaqueBuffer()->AddPrimitive(point);
    d3d.EndFrame();
    // The semi-transparent buffer is empty and makes no execute. The journal was last cleared
    // before the 2D frames, so a count of 1 also proves that neither of them executed anything.
    EXPECT_EQ(Executes(), 1u) << "out of 2D mode the opaque buffer executes again";
}

TEST_F(D3DFrames, WhileTheSurfacesAreLostNothingIsTakenOrExecuted) {
    CD3DDriver& d3d = D3D();
    PointPrimitive point;
    // Staged before the loss: this vertex must be neither executed nor dropped while the surfaces
    // are away.
    d3d.OpaqueBuffer()->AddPrimitive(point);
    d3d.LoseSurfaces();
    EXPECT_EQ(D3DAppendsSuspended, 1);
    d3d.TransparentBuffer()->AddPrimitive(point);
    EXPECT_EQ(d3d.TransparentBuffer()->VertexCount(), 0u);
    t::ClearExecuteJournal();
    // This value survives because EndFrame and FlushFrame leave the counter alone during a loss,
    // unlike in 2D mode, where a discarded frame puts it back to 257.
    D3DDepthCounter = 999;
    d3d.EndFrame();
    d3d.FlushFrame();
    EXPECT_EQ(Executes(), 0u);
    EXPECT_EQ(d3d.OpaqueBuffer()->VertexCount(), 1u) << "the buffers stay as they were";
    EXPECT_EQ(D3DDepthCounter, 999);
    d3d.RestoreSurfaces();
    EXPECT_EQ(D3DAppendsSuspended, 0);
    EXPECT_EQ(d3d.SurfacesLost(), 0);
    d3d.TransparentBuffer()->AddPrimitive(point);
    EXPECT_EQ(d3d.TransparentBuffer()->VertexCount(), 1u);
}

TEST_F(D3DFrames, LostTexturesAreReloadedWhenTheSurfacesComeBack) {
    CD3DDriver& d3d = D3D();
    kalv::testkit::CtrWriter w;
    const ResourceId first = AddUniformTexture(w, 8, 8);
    const ResourceId second = AddUniformTexture(w, 16, 4);
    ASSERT_TRUE(world->OpenResources(w));
    ASSERT_NE(LoadResource(first, ResourceType::kTexture), nullptr);
    ASSERT_NE(LoadResource(second, ResourceType::kTexture), nullptr);
    ASSERT_EQ(t::ReadTextures().size(), 2u);

    // The fake's surfaces are lost first and the driver is told afterwards. LoseSurfaces then
    // marks the slots kLost and gives up their textures, so the device holds none until the
    // restoration.
    t::LoseDirectDrawSurfaces();
    d3d.LoseSurfaces();
    for (const ResourceId id : {first, second})
        EXPECT_EQ(SlotState(d3d, id), TextureState::kLost);
    EXPECT_TRUE(t::ReadTextures().empty()) << "lost textures are unloaded";

    d3d.RestoreSurfaces();
    // Nothing is drawn or fetched in between, so RestoreSurfaces alone must have reloaded the
    // slots; the state is read before the handle is asked for.
    for (const ResourceId id : {first, second}) {
        EXPECT_EQ(SlotState(d3d, id), TextureState::kLoaded);
        EXPECT_NE(d3d.TextureHandleFor(id), 0u);
    }
    EXPECT_EQ(t::ReadTextures().size(), 2u);
    EXPECT_EQ(t::ReadRenderSurface().width, 320) << "the render surface is back";
    EXPECT_EQ(world->streams.error.Text(), "");
}

TEST_F(D3DFrames, BitmapsShareTheRenderSurfaceOrHaveADeviceOfTheirOwn) {
    CD3DDriver& d3d = D3D();
    BitmapFormat format;
    format.header.biWidth = 256;
    // A negative biHeight is how a Windows bitmap header says that its rows run top-down; the size
    // of the surface made further down is the magnitude, 256.
    format.header.biHeight = -256;
    world->streams.error.Clear();
    // With 0 as the last argument the bitmap wraps the driver's back buffer. It is then no
    // CD3DBitmap, and deleting it must leave that surface in place.
    CDeviceBitmap* shared = d3d.CreateBitmap(nullptr, format, 0);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(static_cast<CDDBitmap*>(shared)->surface, d3d.BackBuffer());
    EXPECT_EQ(dynamic_cast<CD3DBitmap*>(shared), nullptr);
    EXPECT_EQ(world->streams.error.Text(), "Create Bitmap\nD3D :: Create Bitmap\n");
    d3d.DeleteBitmap(shared);
    EXPECT_EQ(t::ReadRenderSurface().width, 320) << "the render surface outlives its bitmaps";

    t::ClearExecuteJournal();
    // With 1 as the last argument the bitmap gets a surface usable as a texture and a device of
    // its own. Creating it executes one buffer with 15 states, and the driver must come out of it
    // with its own device selected and bitmap mode off.
    auto* own = dynamic_cast<CD3DBitmap*>(d3d.CreateBitmap(nullptr, format, 1));
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own->device, d3d.Device());
    EXPECT_EQ(own->description.dwWidth, 256u);
    EXPECT_EQ(own->description.dwHeight, 256u);
    EXPECT_EQ(own->description.ddsCaps.dwCaps & plat::DDSCAPS_TEXTURE, plat::DDSCAPS_TEXTURE);
    const auto journal = t::ReadExecuteJournal();
    ASSERT_EQ(journal.size(), 1u) << "the bitmap's states reach its device";
    EXPECT_EQ(journal[0].states.size(), 15u);
    EXPECT_EQ(t::ReadTextureTarget().width, 256);
    EXPECT_EQ(d3d.BitmapMode(), 0);
    EXPECT_NE(d3d.Device(), own->device) << "the driver's device is back";
    d3d.DeleteBitmap(own);
    EXPECT_EQ(t::ReadTextureTarget().width, 0) << "its device and surface went with it";
}

TEST_F(D3DFrames, EveryFailingStepOfABitmapLeavesNothingBehind) {
    CD3DDriver& d3d = D3D();
    struct Case {
        const char* call;
        const char* message;
    } cases[] = {
        {"CreateSurface", "Direct Draw Surface create in CD3DBitmap failed: "},
        {"QueryInterface", "Create D3D device in CD3DBitmap failed : "},
        {"CreateViewport", "Create D3D viewport in CD3DBitmap failed : "},
        {"AddViewport", "Add D3D viewport in CD3DBitmap failed : "},
        {"SetViewport", "SetViewport in CD3DBitmapfailed : "},
        {"CreateExecuteBuffer", "Failed to create execute buffer"},
    };
    BitmapFormat format;
    format.header.biWidth = 64;
    format.header.biHeight = 64;
    for (const Case& c : cases) {
        const int objects = t::ReadDirectDraw().all;
        world->streams.error.Clear();
        // Makes the named call fail, so creation stops there, answers null and has to release
        // whatever it had already made: the fake's object count must return to the value taken
        // above.
        t::FailDisplayCall(c.call, 1);
        EXPECT_EQ(d3d.CreateBitmap(nullptr, format, 1), nullptr) << c.call;
        const std::string error = world->streams.error.Text();
        // The message must come directly after the "Create Bitmap" line; what follows the message
        // is not compared.
        EXPECT_NE(error.find(std::string("Create Bitmap\n") + c.message), std::string::npos)
            << c.call << ": " << error;
        EXPECT_EQ(t::ReadDirectDraw().all, objects) << c.call;
    }
}

TEST_F(D3DFrames, InBitmapModeEveryPrimitiveGoesToTheBitmapsOneBuffer) {
    CD3DDriver& d3d = D3D();
    BitmapFormat format;
    format.header.biWidth = 32;
    format.header.biHeight = 32;
    auto* bitmap = static_cast<CD3DBitmap*>(d3d.CreateBitmap(nullptr, format, 1));
    ASSERT_NE(bitmap, nullptr);
    // Publishes the driver's two buffers through the globals; this fixture, unlike D3DDrawing,
    // does not do so in its set-up.
    d3d.BeginPrimitives();
    EXPECT_EQ(D3DOpaqueBuffer, d3d.OpaqueBuffer());
    EXPECT_EQ(D3DTransparentBuffer, d3d.TransparentBuffer());
    PointPrimitive point;
    // Left waiting in the driver's own buffer, to show that a frame ended in bitmap mode does not
    // touch it.
    d3d.TransparentBuffer()->AddPrimitive(point);

    d3d.SelectBitmapDevice(*bitmap);
    EXPECT_EQ(D3DOpaqueBuffer, bitmap->buffer);
    EXPECT_EQ(D3DTransparentBuffer, bitmap->buffer);
    EXPECT_EQ(d3d.Device(), bitmap->device);
    D3DTransparentBuffer->AddPrimitive(point);
    t::ClearExecuteJournal();
    // Both globals now name the same buffer, so EndFrame must take it once and not once for each
    // role.
    d3d.EndFrame();
    EXPECT_EQ(Executes(), 1u) << "the bitmap's buffer once, the semi-transparent one left out";
    EXPECT_EQ(bitmap->buffer->VertexCount(), 0u);
    EXPECT_EQ(d3d.TransparentBuffer()->VertexCount(), 1u);
    EXPECT_EQ(t::ReadTextureTarget().At(10, 10), 0xFFFFu) << "the white point in the bitmap";

    d3d.RestoreDevice(*bitmap);
    EXPECT_EQ(D3DOpaqueBuffer, d3d.OpaqueBuffer());
    EXPECT_NE(d3d.Device(), bitmap->device);
    // Asking twice must give the same handle, and asking must not hold on to the surface: a
    // reference kept here would leave the texture target alive after DeleteBitmap.
    const plat::D3DTEXTUREHANDLE handle = d3d.GetOffscreenTextureHandle(bitmap->surface);
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(d3d.LastOffscreenHandle(), handle);
    EXPECT_EQ(d3d.GetOffscreenTextureHandle(bitmap->surface), handle) << "the same texture";
    d3d.EndPrimitives();
    EXPECT_EQ(D3DOpaqueBuffer, nullptr) << "outside a surface lock no buffer is published";
    EXPECT_EQ(D3DTransparentBuffer, nullptr);
    d3d.DeleteBitmap(bitmap);
    EXPECT_EQ(t::ReadTextureTarget().width, 0) << "no reference was kept by the handle's query";
}

} // namespace
} // namespace graphics_test
