// The display drivers in the set-up programs' form: the DirectDraw background window's
// activation, which leaves the library's windows alone, and the Direct3D driver's loss and
// restore of its surfaces and its texture release.
#include <gtest/gtest.h>

#include <string>

#include "d3d_fixture.h"
#include "support/lib_form.h"

namespace graphics_test {
namespace {

namespace t = plat::testing;
using kalv::test::FormName;
using kalv::test::LibFormScope;

// A display window that writes down the activation operations the library calls on it.
class RecordingWindow : public TestDisplayWindow {
public:
    void Activate() override {
        calls += "activate ";
        // The base operation still runs here, while the other three overrides only note their
        // names.
        TestDisplayWindow::Activate();
    }
    void OnActivated() override { calls += "activated "; }
    void OnFocusLost() override { calls += "focus lost "; }
    void OnFocusLost2() override { calls += "focus lost 2 "; }
    // Names are appended in call order, each with a trailing space, so one string comparison
    // checks which operations ran, how often and in what order.
    std::string calls;
};

TEST(SetUpFormDisplay, ActivationTellsTheLibraryWindowsOnlyInTheGamesForm) {
    struct Case {
        LibForm form;
        const char* deactivated;
        const char* activated;
    } cases[] = {
        {LibForm::kGame, "focus lost focus lost 2 ", "activate activated "},
        {LibForm::kSetup, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(FormName(c.form));
        // The form is set before the world is built and, being destroyed in reverse order,
        // outlives it. The driver therefore sees one form from start to end.
        LibFormScope form(c.form);
        FullScreenWorld world(8, "ddf640");
        auto& dd = static_cast<CDDrawDriver&>(world->Driver());
        auto* w = world->Open<RecordingWindow>(CRect(640, 480, 0, 0));
        // Opening the window may already have recorded calls; only those caused by the message
        // below should count.
        w->calls.clear();

        // The background window's own handling, without the focus messages of a real switch.
        CDDrawWindow& background = *dd.BackgroundWindow();
        // A first parameter of 0 tells the window that the application is losing activation. Both
        // forms must then mark the surfaces lost and free the cursor; only the calls on the
        // library's window differ.
        background.HandleMessage(plat::WM_ACTIVATEAPP, 0, 0);
        EXPECT_EQ(w->calls, c.deactivated);
        EXPECT_EQ(dd.SurfacesLost(), 1);
        EXPECT_FALSE(t::CursorClip().has_value()) << "the capture ended";

        w->calls.clear();
        // A first parameter of 1 is the return of activation, which undoes both effects in either
        // form.
        background.HandleMessage(plat::WM_ACTIVATEAPP, 1, 0);
        EXPECT_EQ(w->calls, c.activated);
        EXPECT_EQ(dd.SurfacesLost(), 0);
        EXPECT_TRUE(t::CursorClip().has_value()) << "the capture began";
    }
}

class SetUpFormDirect3D : public ::testing::Test {
protected:
    void SetUp() override {
        kalv::testkit::CtrWriter w;
        first = AddUniformTexture(w, 8, 8);
        second = AddUniformTexture(w, 16, 4);
        // Add answers the entry number, from which the full id is made. This image also takes a
        // texture, but as a ZRLE resource it follows other rules on a loss than the two above.
        zrle = MakeResourceId(0, w.Add("Z", ResourceType::kZrle,
                                       kalv::testkit::EncodeRle(2, 1, {0, 7}),
                                       kalv::testkit::ZrleHeader(0, 0, 2, 1)));
        ASSERT_TRUE(world->OpenResources(w));
        ASSERT_NE(LoadResource(first, ResourceType::kTexture), nullptr);
        ASSERT_NE(LoadResource(second, ResourceType::kTexture), nullptr);
        ASSERT_NE(LoadResource(zrle, ResourceType::kZrle), nullptr);
        // The tests below count down from these three textures, so a failed load has to stop them
        // here.
        ASSERT_EQ(t::ReadTextures().size(), 3u);
    }
    CD3DDriver& D3D() { return Direct3DOf(*world); }

    // The form must stay declared ahead of the world, so that it is in force while the world is
    // constructed and until it is destroyed.
    LibFormScope form{LibForm::kSetup};
    FullScreenWorld world{16, "d3d"};
    ResourceId first = 0;
    ResourceId second = 0;
    ResourceId zrle = 0;
};

TEST_F(SetUpFormDirect3D, PrimitivesBetweenLossAndRestoreAreDroppedAndTheNextSceneRestores) {
    CD3DDriver& d3d = D3D();
    PointPrimitive point;
    d3d.LoseSurfaces();
    d3d.OpaqueBuffer()->AddPrimitive(point);
    d3d.TransparentBuffer()->AddPrimitive(point);
    // This ends the lost state, so the buffers take primitives again, but it only notes that a
    // restore is due. The surfaces themselves are restored by the next ExecuteScene.
    d3d.RestoreSurfaces();
    EXPECT_EQ(d3d.OpaqueBuffer()->VertexCount(), 0u) << "dropped while lost";
    EXPECT_EQ(d3d.TransparentBuffer()->VertexCount(), 0u);
    EXPECT_EQ(d3d.RestorePending(), 1);

    // The counters run on from the set-up, so the checks below compare with these values and not
    // with zero.
    const int restores = t::DisplayCallCount("Restore");
    const int clears = t::DisplayCallCount("Clear");
    d3d.OpaqueBuffer()->AddPrimitive(point);
    EXPECT_EQ(d3d.OpaqueBuffer()->VertexCount(), 1u) << "taken again after the restore";
    // Emptied so that the journal sizes below, 1 and then 2, count only the scenes of this test.
    t::ClearExecuteJournal();
    d3d.ExecuteScene(d3d.OpaqueBuffer()->Direct3DBuffer());
    EXPECT_EQ(t::ReadExecuteJournal().size(), 1u);
    EXPECT_EQ(t::DisplayCallCount("Restore"), restores + 2) << "the primary and the Z-buffer";
    EXPECT_EQ(t::DisplayCallCount("Clear"), clears + 1) << "the Z-buffer cleared once";
    EXPECT_EQ(d3d.RestorePending(), 0);

    // The same buffer is run a second time. The scene is journalled again, but with no restore
    // pending the surfaces are neither restored nor cleared.
    d3d.ExecuteScene(d3d.OpaqueBuffer()->Direct3DBuffer());
    EXPECT_EQ(t::ReadExecuteJournal().size(), 2u);
    EXPECT_EQ(t::DisplayCallCount("Restore"), restores + 2) << "only the first scene restores";
    EXPECT_EQ(t::DisplayCallCount("Clear"), clears + 1);
}

TEST_F(SetUpFormDirect3D, OnlyTxtrTexturesAreLostOnceAndRestoringWithoutALossDoesNothing) {
    CD3DDriver& d3d = D3D();
    const int restores = t::DisplayCallCount("Restore");
    // Without a loss before it the call must not leave a restore pending, or the next scene would
    // restore and clear for nothing.
    d3d.RestoreSurfaces();
    EXPECT_EQ(d3d.RestorePending(), 0) << "not lost: nothing to do";
    EXPECT_EQ(t::DisplayCallCount("Restore"), restores);

    d3d.LoseSurfaces();
    // Of the three textures loaded in SetUp the two TXTR ones are released, which leaves 3 - 2 =
    // 1.
    EXPECT_EQ(t::ReadTextures().size(), 1u) << "both TXTR textures went, the ZRLE one stays";
    EXPECT_EQ(SlotState(d3d, zrle), TextureState::kLoaded);
    // The debug text is kept to show that a second loss writes nothing more, as a repeated release
    // would.
    const std::string debug = world->streams.debug.Text();
    d3d.LoseSurfaces();
    EXPECT_EQ(t::ReadTextures().size(), 1u);
    EXPECT_EQ(world->streams.debug.Text(), debug) << "released once";
    EXPECT_EQ(debug.find("Freeing tex handle"), std::string::npos)
        << "a lost texture is released as an image";

    d3d.RestoreSurfaces();
    EXPECT_EQ(t::DisplayCallCount("Restore"), restores) << "no surface restored before a scene";
    // Drawing a texture again loads it again.
    EXPECT_NE(d3d.TextureHandleFor(first), 0u);
    // The loss released the texture but not the means to make it again: asking for its handle
    // loads it on demand, without a scene having run.
    EXPECT_EQ(SlotState(d3d, first), TextureState::kLoaded);
    EXPECT_EQ(world->streams.error.Text(), "");
}

TEST_F(SetUpFormDirect3D, ReleasingALoadedTextureWritesItsHandleAndId) {
    CD3DDriver& d3d = D3D();
    // The handle is read before the unload, because the message must name it and the slot is empty
    // afterwards.
    const auto handle = d3d.TextureHandleFor(second);
    ASSERT_NE(handle, 0u);
    // Unloading the resource itself releases its texture with a message, unlike a loss of the
    // surfaces, which writes none. The handle appears in decimal, and the id ends in 0002 because
    // this was the second entry added.
    LoadResource(second, ResourceType::kTexture)->Unload();
    EXPECT_NE(world->streams.debug.Text().find("Freeing tex handle : " + std::to_string(handle) +
                                               " for RESID : [0000:0002]\n"),
              std::string::npos)
        << world->streams.debug.Text();
    EXPECT_EQ(SlotState(d3d, second), ImageState::kEmpty);
    // Only the unloaded texture goes, 3 - 1 = 2; the other TXTR texture and the ZRLE one stay.
    EXPECT_EQ(t::ReadTextures().size(), 2u);
}

} // namespace
} // namespace graphics_test
