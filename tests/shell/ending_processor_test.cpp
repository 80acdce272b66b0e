// The ending: the picture, palette and score panel of each ending (an ending above 13 shows
// 13), the score text's place, the panel only from five seconds on, keys counting only after
// five seconds, the closing film, and the game palette put back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/resource.h"
#include "crew/end_score.h"
#include "graphics/film_fixture.h"
#include "graphics/movie_player.h"
#include "graphics/movie_stream.h"
#include "graphics/primitives.h"
#include "picture_fixture.h"
#include "port/graphics_glue.h"
#include "port/numbered_data.h"
#include "shell/ending_processor.h"
#include "shell_fixture.h"
#include "testkit/ctr_writer.h"
#include "testkit/resource_data.h"

namespace shell_test {
namespace {

using kalv::testkit::CtrWriter;
using kalv::testkit::Rgb;

// The pictures of endings 1 to 13 start at 10 to 130, so a panel starting at 200 can't be mistaken
// for one of them.
constexpr std::uint8_t kPanelFirst = 200;

std::uint8_t PictureFirst(std::int32_t ending) {
    return static_cast<std::uint8_t>(10 * ending);
}

// Entry 1 tells the palettes apart: the game palette is marked 7, and those of the endings 101 to
// 113.
std::vector<Rgb> PaletteMarked(std::uint8_t marker) {
    std::vector<Rgb> rows(256, Rgb{1, 1, 1});
    rows[1] = {marker, 0, 0};
    return rows;
}

// The constructor builds everything an ending needs. Each test then sets g_EndingNumber before it
// switches to PROC_ENDING, as the switch is what reads the number and corrects it.
class Ending : public ::testing::Test {
protected:
    Ending() : world(graphics_test::WorldOptions(8)) {
        primitives.Initialise(*cerr, world.manager->Options());
        world.Driver().BindPrimitives();
        WriteResources();
        window = world.OpenWindow();
        list[kClosingFilm] = MakeResourceId(0, 1);
        g_FilmList = list;
        world.clock.SetStepPerPoll(10);
        SetProcessorMaker(PROC_ENDING, &MakeEndingProcessor);
        // The hook runs at every poll, many times in one film, so the empty check notes the film
        // once. Only the first film played is kept.
        plat::testing::SetPollHook([this] {
            if (window->IsOpen() && window->IsPlaying() && played.empty())
                played.push_back(window->Player()->Ring()->Film());
        });
    }
    // The hook holds this and g_FilmList points into a member, so both are let go first. The
    // ending is then switched away while its window and primitives still exist.
    ~Ending() override {
        plat::testing::SetPollHook({});
        world.clock.SetStepPerPoll(0);
        g_FilmList = ResourceIdList;
        g_ProcessorSwitch.Switch(PROC_NONE);
        // The ordering table's link nodes live in the test's library heap.
        FreeOTag(g_OrderingTable, kOrderingTableSize);
        delete world.window;
        world.window = nullptr;
        primitives.Quit(*cerr);
        // The primitives are declared after the world and so destroyed before it; the manager must
        // not keep a pointer to them.
        world.manager->Remove(&primitives);
        BindSoftwarePrimitives();
    }

    // The closing film in the root file; the game palette in file 0x45; the pictures, the
    // panel and the palettes in file 0x4A.
    void WriteResources() {
        // The film is the first entry of the root file, numbered 0, which gives the id
        // MakeResourceId(0, 1) used in the film list.
        CtrWriter root;
        kalv::testkit::MovieSpec spec;
        spec.width = 16;
        spec.height = 16;
        graphics_test::FilmWriter film(spec);
        for (int f = 0; f < 4; ++f)
            film.Movie().Frame(graphics_test::FlatFrame(16, 16, 32, 32, 32));
        film.End();
        root.Add("CLOSING", ResourceType::kMovie, film.Build(), film.Header());
        // Child n is named Fn.CTR: file 0x45 is F69.CTR and file 0x4A is F74.CTR. The others are
        // only named, to bring these two to their numbers.
        for (int child = 0; child < 0x4A; ++child)
            root.AddChild("C:\\F" + std::to_string(child + 1) + ".CTR");
        CtrWriter palettes;
        palettes.Add("GAMEPAL", ResourceType::kPalette,
                     kalv::testkit::PaletteData(PaletteMarked(7)));
        palettes.Save(world.drive.folder.File("F69.CTR"));
        CtrWriter endings;
        // An entry is found by its place: 1 to 13 are pictures, 0x10 is the panel, and 0x12 to
        // 0x1E are the palettes of endings 1 to 13. Entries 0x0E, 0x0F and 0x11 are fillers that
        // keep the later ones in place.
        for (int entry = 1; entry <= 0x1E; ++entry) {
            const std::string name = "E" + std::to_string(entry);
            if (entry <= kLastEnding) {
                endings.Add(name, ResourceType::kBitmap, PicturePixels(PictureFirst(entry)),
                            kalv::testkit::BitmapHeader(kPictureWidth, kPictureHeight, 8));
            } else if (entry == 0x10) {
                endings.Add(name, ResourceType::kBitmap, PicturePixels(kPanelFirst),
                            kalv::testkit::BitmapHeader(kPictureWidth, kPictureHeight, 8));
            } else if (entry >= 0x12) {
                endings.Add(name, ResourceType::kPalette,
                            kalv::testkit::PaletteData(
                                PaletteMarked(static_cast<std::uint8_t>(100 + entry - 0x11))));
            } else {
                endings.Add(name, ResourceType::kBinary, {0});
            }
        }
        endings.Save(world.drive.folder.File("F74.CTR"));
        // ASSERT_TRUE needs a function returning void, so it can't stand in the constructor
        // itself.
        ASSERT_TRUE(world.OpenResources(root));
    }

    // 1 means the ending goes on; 0 means it is over, with next naming the processor to follow.
    std::int32_t Process() { return ProcessCurrent(next); }
    // A key down and up, dispatched at once.
    void PressAndRelease(std::uint32_t key) {
        world.Send(kMsgKeyDown, key);
        world.Send(kMsgKeyUp, key);
    }
    // The cast is unchecked, so PROC_ENDING must be current. The reference is good only until the
    // next switch.
    CEndingProcessor& Processor() {
        CEndingProcessor* ending = nullptr;
        g_ProcessorSwitch.WithProcessor(
            [&](CProcessor& p) { ending = static_cast<CEndingProcessor*>(&p); });
        return *ending;
    }

    ShellWorld world;
    CPrimitivesInit primitives;
    CGameWindow* window = nullptr;
    RecordingMakers makers;
    // Entries other than the closing film stay zero.
    ResourceId list[kFilmCount + 1] = {};
    std::vector<ResourceId> played;
    ProcessorId next = PROC_NONE;
};

// Ending 20 is shown as 13, and g_EndingNumber itself is changed to 13.
TEST_F(Ending, EachEndingShowsItsPictureWithItsPaletteAndThePanelAfterFiveSeconds) {
    struct Case {
        std::int32_t number, shown;
        CPoint score, panel;
    } cases[] = {
        {1, 1, {63, 21}, {80, 218}},   {2, 2, {269, 204}, {80, 4}},   {8, 8, {269, 204}, {80, 218}},
        {13, 13, {63, 21}, {80, 218}}, {20, 13, {63, 21}, {80, 218}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        g_EndingNumber = c.number;
        g_ProcessorSwitch.Switch(PROC_ENDING);
        EXPECT_EQ(g_EndingNumber, c.shown);
        EXPECT_EQ(window->palette, kEndingPaletteBase + c.shown);
        EXPECT_EQ(Processor().scoreX, c.score.x);
        EXPECT_EQ(Processor().scoreY, c.score.y);
        EXPECT_EQ(Processor().view.scoreText, std::to_string(EndScore())) << "the crew's score";
        EXPECT_EQ(Process(), 1);
        // Overwrites the surface, so the picture found afterwards must come from this Flush.
        Scribble(*window, 9);
        window->Flush(nullptr);
        EXPECT_TRUE(ShowsPicture(*window, PictureFirst(c.shown), CPoint(0, 0)));
        EXPECT_FALSE(ShowsPicture(*window, kPanelFirst, c.panel)) << "no panel before five seconds";
        // Process isn't called again before the next Flush: the view itself decides by the clock
        // whether to draw the panel.
        world.clock.Advance(kEndingWaitMilliseconds + 1);
        window->Flush(nullptr);
        EXPECT_TRUE(ShowsPicture(*window, kPanelFirst, c.panel));
        g_ProcessorSwitch.Switch(PROC_NONE);
        EXPECT_EQ(window->palette, kGamePalette) << "put back as the ending goes";
    }
}

// Keys go up at the start and 100 ms before the wait ends, and neither counts, even once the clock
// is 100 ms past it. Only the release sent after that ends the ending.
TEST_F(Ending, OnlyAKeyReleasedAfterFiveSecondsPlaysTheClosingFilm) {
    g_EndingNumber = 3;
    g_ProcessorSwitch.Switch(PROC_ENDING);
    EXPECT_EQ(Processor().view.firstFrame, 1);
    EXPECT_EQ(Process(), 1);
    EXPECT_EQ(Processor().view.firstFrame, 0);
    PressAndRelease(200);
    world.clock.Advance(kEndingWaitMilliseconds - 100);
    PressAndRelease(1);
    EXPECT_EQ(Process(), 1) << "released within the first five seconds";
    world.clock.Advance(200);
    EXPECT_EQ(Process(), 1) << "waited, but no key went up since";
    world.Send(kMsgKeyDown, 200);
    EXPECT_EQ(Process(), 1) << "a key down is not enough";
    EXPECT_TRUE(played.empty());
    world.Send(kMsgKeyUp, 200);
    EXPECT_EQ(Process(), 0);
    EXPECT_EQ(next, PROC_FRONTEND);
    EXPECT_EQ(played, std::vector<ResourceId>{MakeResourceId(0, 1)});
}

// Number 0 stands for no ending: the first Process call already returns 0, with no wait and no
// key.
TEST_F(Ending, WithoutAnEndingItGoesBackToTheFrontEnd) {
    g_EndingNumber = 0;
    g_ProcessorSwitch.Switch(PROC_ENDING);
    EXPECT_EQ(Process(), 0);
    EXPECT_EQ(next, PROC_FRONTEND);
}

} // namespace
} // namespace shell_test
