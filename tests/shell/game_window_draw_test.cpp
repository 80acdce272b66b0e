// The game window's drawing, read back from its surface and the screen: nothing while it is not
// shown, the whole window copied while the processors switch, the fade picture drawn once with
// its palette and the game palette put back, and the view's frame otherwise.
#include <gtest/gtest.h>

#include <string>

#include "core/resource.h"
#include "graphics/palette.h"
#include "graphics/primitives.h"
#include "picture_fixture.h"
#include "plat/testing/gdi.h"
#include "shell_fixture.h"
#include "testkit/ctr_writer.h"
#include "testkit/resource_data.h"

namespace shell_test {
namespace {

using kalv::testkit::CtrWriter;
using kalv::testkit::Rgb;

// A palette whose row i is (i, 2i, 3i) but for the few rows the test names.
std::vector<Rgb> PaletteWith(std::uint8_t marker) {
    std::vector<Rgb> rows(256);
    // The casts keep the low eight bits, so the rows wrap past 255: row 100 is (100, 200, 44),
    // since 300 - 256 = 44.
    for (int i = 0; i < 256; ++i)
        rows[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(2 * i),
                   static_cast<std::uint8_t>(3 * i)};
    // Row 1 tells the palettes apart. Its red would be 1 by the formula; the marker makes it 200
    // for the game palette, 100 and 110 for the fade palettes and 50 for the texture's, so a test
    // needs to read just one colour to know which palette is in place.
    rows[1] = {marker, 0, 0};
    return rows;
}

// The game's resource files: the game palette (file 0x45), the two fade pictures and their
// palettes (file 0x4A) and the window's texture (file 0x4D); the other child files are named
// but never opened.
void WriteGameResources(ShellWorld& world) {
    CtrWriter root;
    // Children are numbered from 1, so child 0 becomes F1.CTR and the last, 0x4C, becomes F77.CTR.
    // File 0x45 is therefore F69.CTR, 0x4A is F74.CTR and 0x4D is F77.CTR, the names saved below.
    for (int child = 0; child < 0x4D; ++child)
        root.AddChild("C:\\F" + std::to_string(child + 1) + ".CTR");
    CtrWriter palettes;
    palettes.Add("GAMEPAL", ResourceType::kPalette, kalv::testkit::PaletteData(PaletteWith(200)));
    palettes.Save(world.drive.folder.File("F69.CTR")); // file 0x45
    CtrWriter fades;
    // An entry's number is its place in the file, so the order of the Add calls matters and the
    // gaps must be filled with spare entries. FADE1 has to be the 14th entry (0x0E) to answer to
    // the id 0x4A000E. Dropping a spare would shift the entries after it.
    for (int entry = 1; entry <= 0x20; ++entry) {
        switch (entry) {
        case 0x0E:
            fades.Add("FADE1", ResourceType::kBitmap, PicturePixels(40),
                      kalv::testkit::BitmapHeader(kPictureWidth, kPictureHeight, 8));
            break;
        case 0x0F:
            fades.Add("FADE0", ResourceType::kBitmap, PicturePixels(20),
                      kalv::testkit::BitmapHeader(kPictureWidth, kPictureHeight, 8));
            break;
        case 0x1F:
            fades.Add("FADEPAL1", ResourceType::kPalette,
                      kalv::testkit::PaletteData(PaletteWith(110)));
            break;
        case 0x20:
            fades.Add("FADEPAL0", ResourceType::kPalette,
                      kalv::testkit::PaletteData(PaletteWith(100)));
            break;
        default:
            fades.Add("SPARE" + std::to_string(entry), ResourceType::kBinary, {0});
        }
    }
    fades.Save(world.drive.folder.File("F74.CTR")); // file 0x4A
    CtrWriter textures;
    textures.Add("TEXTURE", ResourceType::kTexture,
                 kalv::testkit::TextureData(2, 2,
                                            [](int, int) {
                                                return Rgb{1, 2, 3};
                                            }),
                 kalv::testkit::TextureHeader(2, 2, 0, 1));
    textures.Add("TEXTURECLUT", ResourceType::kClut, kalv::testkit::ClutData(PaletteWith(50)),
                 kalv::testkit::ClutHeader(0));
    textures.Save(world.drive.folder.File("F77.CTR")); // file 0x4D
    // A fatal assertion needs a function that returns void, which the fixture's constructor is
    // not. If it fails, it leaves only this function.
    ASSERT_TRUE(world.OpenResources(root));
}

class Draw : public ::testing::Test {
protected:
    Draw() : world(graphics_test::WorldOptions(8)) {
        // The software renderers draw the fade picture.
        primitives.Initialise(*cerr, world.manager->Options());
        world.Driver().BindPrimitives();
        // The resource files are in place before the window opens, and SetBrightness comes last
        // because it looks up the palette and pictures in them. The first test checks the state
        // that this call leaves.
        WriteGameResources(world);
        window = world.OpenWindow();
        window->SetBrightness(128);
    }

    // Writes the index into the surface without reporting the change.
    void Scribble(std::uint8_t index) { shell_test::Scribble(*window, index); }
    std::uint8_t SurfaceAt(int x, int y) { return shell_test::SurfaceAt(*window, x, y); }
    std::uint32_t ScreenAt(int x, int y) {
        return plat::testing::ReadClientPicture(window->hwnd).At(x, y);
    }
    // The argument is the number that PicturePixels was given when the picture was written: 20 for
    // set 0, 40 for set 1.
    bool ShowsPicture(std::uint8_t first) { return shell_test::ShowsPicture(*window, first); }

    // The body runs before the members are destroyed, so the world and its manager can still be
    // used. The processor goes first, then the window, then the primitives. Clearing world.window
    // leaves no pointer to the deleted window behind.
    ~Draw() override {
        g_ProcessorSwitch.Switch(PROC_NONE);
        delete world.window;
        world.window = nullptr;
        primitives.Quit(*cerr);
        world.manager->Remove(&primitives);
        BindSoftwarePrimitives();
    }

    // The world is declared first because members are destroyed in reverse order: the primitives
    // go while the manager they were registered with still exists.
    ShellWorld world;
    CPrimitivesInit primitives;
    CGameWindow* window = nullptr;
    RecordingMakers makers;
};

TEST_F(Draw, SetBrightnessLeavesTheGamePaletteAndHoldsTheResources) {
    EXPECT_EQ(window->menusReady, 1);
    EXPECT_EQ(g_Colours.basePalette[1].red, 200) << "the game palette";
    // A resource that Find does not turn up counts as 0 references, so a result of 0 covers both
    // an unloaded resource and one that nobody holds.
    auto references = [](ResourceId id) {
        CResource* r = ResourceOf(g_pVezRes->Find(id));
        return r ? r->ReferenceCount() : 0u;
    };
    EXPECT_EQ(references(kGameWindowTexture), 1u);
    EXPECT_EQ(references(g_FadePictureSets[0].picture), 1u);
    EXPECT_EQ(references(g_FadePictureSets[1].picture), 1u);
    window->SetBrightness(100);
    EXPECT_EQ(references(kGameWindowTexture), 1u) << "held once";
    window->Close();
    EXPECT_EQ(references(kGameWindowTexture), 0u) << "given back on close";
    delete world.window;
    // The fixture's destructor deletes world.window again, which does nothing on null. From here
    // on the test's own window pointer must not be used.
    world.window = nullptr;
    EXPECT_EQ(references(g_FadePictureSets[0].picture), 0u) << "given back with the window";
}

TEST_F(Draw, TheFadePictureIsDrawnOnceWithItsPalette) {
    window->fade = 1;
    // The index 9 is a background that the picture must cover. The second Scribble uses it the
    // other way round: the 9 would be gone if Flush drew the picture again.
    Scribble(9);
    window->Flush(nullptr);
    EXPECT_TRUE(ShowsPicture(20));
    EXPECT_EQ(window->palette, g_FadePictureSets[0].palette);
    EXPECT_EQ(g_Colours.basePalette[1].red, 200) << "the game palette is put back";
    Scribble(9);
    window->Flush(nullptr);
    EXPECT_EQ(SurfaceAt(0, 0), 9) << "drawn once";
    // The fade flag is still 1 and the set number alone changes, which is enough to have a picture
    // drawn once more.
    g_FadeSet = 1;
    window->Flush(nullptr);
    EXPECT_TRUE(ShowsPicture(40)) << "the other set";
    EXPECT_EQ(window->palette, g_FadePictureSets[1].palette);
}

TEST_F(Draw, TheViewRendersOnlyWhenNeitherSwitchingNorFading) {
    g_ProcessorSwitch.Switch(PROC_GAME);
    struct Case {
        std::int32_t switching, fade, shown;
        bool renders;
    } cases[] = {
        {0, 0, 1, true}, {1, 0, 1, false}, {0, 1, 1, false}, {1, 1, 1, false}, {0, 0, 0, false},
    };
    for (const Case& c : cases) {
        window->switching = c.switching;
        window->fade = c.fade;
        window->contentFlag = c.shown;
        // The log is emptied for each case, so a Render left by the case before cannot count for
        // this one. The check below asks for an empty log first, because back() needs at least one
        // entry.
        CallLog().clear();
        window->DrawMovieFrame(CRect());
        EXPECT_EQ(!CallLog().empty() && CallLog().back() == "2:view Render", c.renders)
            << c.switching << c.fade << c.shown;
    }
    // The last case leaves the flag at 0, so it is set back to shown before the fixture tears the
    // window down.
    window->contentFlag = 1;
}

TEST_F(Draw, WhileSwitchingTheWholeWindowIsMarkedToBeShown) {
    CRawSurface* s = window->Surface();
    // Each comparison adds 1 for a cell that holds the current mark value, so a fully marked
    // surface gives rows times columns.
    auto markedCells = [s] {
        int marked = 0;
        for (int r = 0; r < s->dirty.Rows(); ++r)
            for (int c = 0; c < s->dirty.Columns(); ++c)
                marked += s->dirty.Cell(c, r) == s->dirty.MarkValue();
        return marked;
    };
    s->dirty.Reset();
    ASSERT_EQ(markedCells(), 0);
    // No processor has been switched to in this test, so there is no view to draw and the marks
    // must stay at 0.
    window->DrawMovieFrame(CRect());
    EXPECT_EQ(markedCells(), 0) << "no view, nothing to show";
    window->switching = 1;
    window->DrawMovieFrame(CRect());
    EXPECT_EQ(markedCells(), s->dirty.Rows() * s->dirty.Columns());
    // Guards the check above, which would also hold as 0 == 0 if the grid had no cells.
    EXPECT_GT(markedCells(), 0);
}

TEST_F(Draw, WithADirect3DDriverTheFadeDrawsIn2DAtZoomTwo) {
    window->fade = 1;
    // Only the type field changes; the device stays the one the fixture made. It is put back
    // before the check, so teardown runs with the former type whatever the result.
    g_pGraphicsDevice->type = DriverType::kDirect3DFull640;
    window->DrawMovieFrame(CRect());
    g_pGraphicsDevice->type = DriverType::kCds;
    EXPECT_EQ(window->zoom, 2);
}

} // namespace
} // namespace shell_test
