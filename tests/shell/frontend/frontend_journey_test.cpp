// The whole game on the demo set, played as a user plays it: the intro films and Escape, the
// main menu, every option screen with a change on the way, the load screen, a game started
// and left through the window's menu, the about box, and Quit confirmed. Every POLL moves the
// virtual clock on and runs the script, which waits for each screen to settle before it
// notes what the screen shows and presses the next keys. The notes are compared line by line
// with the committed journey text, and the picture of each settled screen with its golden
// checksum (KALV_UPDATE_GOLDEN=1 writes both anew). Rounds of about boxes at either zoom, and
// of games started and left for the front end, give back the library heap and its handles.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/options.h"
#include "core/output_stream.h"
#include "core/registry.h"
#include "core/statistics.h"
#include "core/subsystem.h"
#include "demo_world.h"
#include "menu/menu_items.h"
#include "menu/menu_scene.h"
#include "plat/testing/clock.h"
#include "plat/testing/dialogs.h"
#include "plat/testing/fake_display.h"
#include "plat/testing/message_boxes.h"
#include "plat/testing/sound.h"
#include "plat/testing/windows.h"
#include "plat/window.h"
#include "shell/frontend/frontend.h"
#include "shell/frontend/screens.h"
#include "shell/game_main.h"
#include "shell/game_menu_ids.h"
#include "shell/game_window.h"
#include "shell/main_loop.h"
#include "shell/processor.h"
#include "shell/save_panel.h"
#include "shell/shell_settings.h"
#include "shell_fixture.h"
#include "support/golden_image.h"
#include "support/library_heap.h"
#include "support/program_subsystem.h"
#include "support/raster_world.h"
#include "support/sound_subsystem.h"
#include "world/deck.h"
#include "world/game_clock.h"
#include "world/world_driver.h"

namespace {

namespace pt = plat::testing;

// Keys as the keyboard gives them: virtual key, scan code, extended.
struct Key {
    const char* name;
    plat::UINT virtualKey, scanCode;
    bool extended;
};
constexpr Key kEscape{"Escape", 0x1B, 0x01, false};
constexpr Key kEnter{"Enter", 0x0D, 0x1C, false};
constexpr Key kUp{"Up", 0x26, 0x48, true};
constexpr Key kDown{"Down", 0x28, 0x50, true};
constexpr Key kLeft{"Left", 0x25, 0x4B, true};
constexpr Key kRight{"Right", 0x27, 0x4D, true};
constexpr Key kK{"K", 'K', 0x25, false};

constexpr plat::DWORD kStepPerPoll = 10;
// Reads of the clock in a row without a POLL that make a spinning wait (a frame reads it a few
// times only), and how far the clock moves then. A fade draws a frame at every read, so a long
// step keeps each fade to some fifteen steps of its ramp.
constexpr int kSpinReads = 64;
constexpr plat::DWORD kSpinStep = 100;
// A key is held over this many main-loop passes, and the next comes after as many more.
constexpr int kHoldPasses = 2;
// A screen counts as settled once its move has ended and this many frames were drawn since.
constexpr int kSettledPasses = 3;
// The journey ends long before this many POLLs; past it the script gives up.
constexpr int kPollLimit = 200000;

std::string JourneyFile() {
    return std::string(KALV_FRONTEND_TEST_DIR) + "/frontend_journey.txt";
}

// The key Pause is bound to, as the controls screen names it.
std::string PauseKey() {
    const char* name = KeyName(g_KeyBindings[9]);
    return name ? name : "(none)";
}

std::string ScreenName() {
    const std::int32_t count = GetBuiltMenuItemCount();
    const std::int32_t image = count > 0 ? g_MenuTables.current[0].image : -1;
    if (g_Frontend.loadPanelOpen) return "load";
    switch (count) {
    case 7:
    case 6:
        return "main menu";
    case 3:
        return image == 15 ? "sound options" : "game options";
    case 4:
        return "display options";
    case 18:
        return "controls";
    case 2:
        return "quit confirmation";
    default:
        return "screen of " + std::to_string(count) + " items";
    }
}

using kalv::test::ProgramSubsystem;

class Journey {
public:
    Journey() {
        sounds.emplace();
        cd.emplace(world.drive.drives);
        saves.emplace(world.drive.drives);
        std::filesystem::copy_file(demo_test::SetFolder() + "/RAZIZIV.CTR",
                                   saves->Path() + "/RAZIZIV.CTR");
        EXPECT_TRUE(kalv::testkit::WriteRunFromCdRegistry());
        cd->registry.WriteProductKey();
        m_statistics = g_pStatisticsManager;
        g_pStatisticsManager = new CStatisticsManager;
        world.clock.SetStepPerPoll(kStepPerPoll);
        pt::SetPollHook([this] { Poll(); });
    }
    ~Journey() {
        pt::SetPollHook({});
        world.clock.SetStepPerPoll(0);
        delete g_pStatisticsManager;
        g_pStatisticsManager = m_statistics;
        g_QuitRequested = 0;
    }
    Journey(const Journey&) = delete;
    Journey& operator=(const Journey&) = delete;

    // A step waits until its condition holds, then acts.
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    void Then(std::function<bool()> ready, std::function<void()> act) {
        m_steps.push_back({std::move(ready), std::move(act)});
    }

    // The fades wait for the clock without a POLL: the clock moves on while the game's thread
    // reads it again and again between two POLLs, at the same read in every run. The frames,
    // which the script counts, come one a POLL.
    int Run() {
        COptionStore options;
        world.clock.SetStepWhileSpinning(kSpinStep, kSpinReads);
        return GameMain(options);
    }

    // ---- what the script does ----

    void Note(const std::string& line) { notes.push_back(line); }
    void Press(const Key& key, int times = 1) {
        for (int i = 0; i < times; ++i)
            m_keys.push_back({key, kHoldPasses});
    }
    // Held over the passes: a slider moves every frame its key is down.
    void Hold(const Key& key, int passes) { m_keys.push_back({key, passes}); }
    // Escape in a film: the film's own loop takes it, no main-loop pass comes meanwhile.
    void Tap(const Key& key) { m_keys.push_back({key, 0}); }

    // The menu screen that stands still, with the frames drawn since it came.
    bool Settled(const char* screen) const {
        return g_ProcessorSwitch.Current() == PROC_FRONTEND && ScreenName() == screen &&
               g_MenuScene.transition == kTransitionDone && m_settled >= kSettledPasses;
    }
    void NoteScreen() {
        std::ostringstream line;
        line << ScreenName() << ": " << GetBuiltMenuItemCount() << " items, highlight "
             << GetHighlightedItem();
        Note(line.str());
        // The picture the window shows of the settled screen, pinned by its checksum.
        CRawSurface* surface = GameWindow() ? GameWindow()->Surface() : nullptr;
        ASSERT_NE(surface, nullptr);
        std::string name = "frontend_journey_" + std::to_string(++m_screens) + "_" + ScreenName();
        std::replace(name.begin(), name.end(), ' ', '_');
        EXPECT_TRUE(
            kalv::test::MatchesGoldenChecksum(kalv::test::ReadSurfacePixels(*surface), name));
    }
    // The picture the window shows of the game's view, pinned by its checksum.
    void NoteGameView(const std::string& view) {
        CRawSurface* surface = GameWindow() ? GameWindow()->Surface() : nullptr;
        ASSERT_NE(surface, nullptr);
        EXPECT_TRUE(kalv::test::MatchesGoldenChecksum(kalv::test::ReadSurfacePixels(*surface),
                                                      "frontend_journey_game_" + view));
    }
    std::vector<std::string> notes;
    pt::FakeDisplayDevices devices;
    // Made once the world's virtual clock runs, so the devices start from its time.
    std::optional<pt::SoundDevices> sounds;
    shell_test::ShellWorld world;
    // The renderers the game draws its screens through.
    graphics_test::WorldRenderers renderers{world};
    std::optional<demo_test::DemoCd> cd;
    std::optional<demo_test::SavedGamesFolder> saves;
    kalv::test::SoundSubsystem sound;
    // The keys reach the processors as library key codes.
    ProgramSubsystem keys{"Input Translator"};

private:
    struct HeldKey {
        Key key;
        int passes;
    };

    void Poll() {
        sounds->Step();
        const int polls = ++m_polls;
        if (polls > kPollLimit) {
            if (polls == kPollLimit + 1) {
                ADD_FAILURE() << "the journey stopped after: "
                              << (notes.empty() ? std::string("nothing") : notes.back());
            }
            g_QuitRequested = 1;
            return;
        }
        const bool newPass = g_FrameTimer.passStart != m_passStart;
        m_passStart = g_FrameTimer.passStart;
        if (newPass) {
            const bool still = g_MenuScene.transition == kTransitionDone;
            m_settled = still ? m_settled + 1 : 0;
        }
        if (RunKeys(newPass)) return;
        if (m_step < m_steps.size() && m_steps[m_step].ready()) {
            const std::function<void()> act = m_steps[m_step].act;
            ++m_step;
            act();
        }
    }

    // Presses and releases the queued keys one after another; true while one is under way.
    bool RunKeys(bool newPass) {
        if (m_keys.empty()) return false;
        HeldKey& held = m_keys.front();
        if (m_keyState == KeyState::kIdle) {
            pt::KeyDown(held.key.virtualKey, held.key.scanCode, held.key.extended);
            m_keyState = KeyState::kDown;
            m_keyCount = 0;
            return true;
        }
        if (newPass || held.passes == 0) ++m_keyCount;
        if (m_keyState == KeyState::kDown && m_keyCount >= std::max(held.passes, 2)) {
            pt::KeyUp(held.key.virtualKey, held.key.scanCode, held.key.extended);
            m_keyState = KeyState::kUp;
            m_keyCount = 0;
        } else if (m_keyState == KeyState::kUp && m_keyCount >= std::max(held.passes, 2)) {
            m_keyState = KeyState::kIdle;
            m_keys.pop_front();
            m_settled = 0;
        }
        return true;
    }

    enum class KeyState { kIdle, kDown, kUp };
    std::vector<Step> m_steps;
    std::size_t m_step = 0;
    std::deque<HeldKey> m_keys;
    KeyState m_keyState = KeyState::kIdle;
    int m_keyCount = 0;
    int m_polls = 0;
    int m_settled = 0;
    int m_screens = 0; // settled screens noted so far
    std::uint32_t m_passStart = 0;
    CStatisticsManager* m_statistics = nullptr;
};

// A Config value of the registry as the game left it; -1 when it is missing.
std::int64_t ConfigValue(const char* name) {
    alignas(4) unsigned char buffer[CRegistry::kPathSize] = {};
    plat::DWORD type = 0;
    plat::DWORD length = 0;
    if (!g_pRegistry->GetSubValue("Config", name, buffer, &type, &length) || length != 4) return -1;
    std::uint32_t value = 0;
    std::memcpy(&value, buffer, 4);
    return value;
}

TEST(FrontendJourney, FromTheFilmsThroughEveryScreenToQuit) {
    Journey j;
    const auto settled = [&j](const char* screen) {
        return [&j, screen] { return j.Settled(screen); };
    };

    j.Then([] { return GameWindow() && GameWindow()->IsPlaying(); },
           [&] {
               j.Note("an intro film plays; Escape");
               pt::ActivateWindow(GameWindow()->hwnd);
               j.Tap(kEscape);
           });
    j.Then(settled("main menu"), [&] {
        j.NoteScreen();
        j.Note("Down, Down, Enter");
        j.Press(kDown, 2);
        j.Press(kEnter);
    });
    j.Then(settled("sound options"), [&] {
        j.NoteScreen();
        j.Note("background effects volume at " + std::to_string(g_VolumeEnv));
        j.Note("Left held for 10 frames");
        j.Hold(kLeft, 10);
    });
    j.Then(settled("sound options"), [&] {
        j.Note("background effects volume at " + std::to_string(g_VolumeEnv) + "; Escape");
        j.Press(kEscape);
    });
    j.Then(settled("main menu"), [&] {
        j.NoteScreen();
        j.Note("Down 4 times, Enter");
        j.Press(kDown, 4);
        j.Press(kEnter);
    });
    j.Then(settled("game options"), [&] {
        j.NoteScreen();
        j.Note("Escape");
        j.Press(kEscape);
    });
    j.Then(settled("main menu"), [&] {
        j.NoteScreen();
        j.Note("Right, Enter");
        j.Press(kRight);
        j.Press(kEnter);
    });
    j.Then(settled("display options"), [&] {
        j.NoteScreen();
        j.Note("films " + std::string(g_FilmsEnabled ? "on" : "off"));
        j.Note("Right, Enter");
        j.Press(kRight);
        j.Press(kEnter);
    });
    j.Then(settled("display options"), [&] {
        j.Note("films " + std::string(g_FilmsEnabled ? "on" : "off") + "; Escape");
        j.Press(kEscape);
    });
    j.Then(settled("main menu"), [&] {
        j.NoteScreen();
        j.Note("Down 3 times, Enter");
        j.Press(kDown, 3);
        j.Press(kEnter);
    });
    j.Then(settled("controls"), [&] {
        j.NoteScreen();
        j.Note("Pause is bound to " + PauseKey() + "; Down 10 times, Enter, K");
        j.Press(kDown, 10);
        j.Press(kEnter);
        j.Press(kK);
    });
    j.Then(settled("controls"), [&] {
        j.Note("Pause is bound to " + PauseKey() + "; Escape");
        j.Press(kEscape);
    });
    j.Then(settled("main menu"), [&] {
        j.NoteScreen();
        j.Note("Down, Enter");
        j.Press(kDown);
        j.Press(kEnter);
    });
    j.Then([] { return g_Frontend.panelShown != 0; },
           [&] {
               std::int32_t saved = 0;
               for (std::int32_t r = 0; r < kSavePanelRows; ++r)
                   saved += SavePanel()->Row(r).empty ? 0 : 1;
               j.Note("load screen: the save panel with " + std::to_string(saved) +
                      " saved games; Escape");
               j.Press(kEscape);
           });
    j.Then(settled("main menu"), [&] {
        j.NoteScreen();
        j.Note("Enter");
        j.Press(kEnter);
    });
    j.Then([] { return g_ProcessorSwitch.Current() == PROC_GAME; },
           [&] {
               j.Note("the game runs; Quit To Frontend from the window's menu");
               pt::ChooseMenuItem(GameWindow()->hwnd, MenuId::kQuitToFrontend);
           });
    j.Then(settled("main menu"), [&] {
        j.NoteScreen();
        j.Note("Help > About");
        j.world.dialogs.Then("AboutBox", [&](plat::HWND dialog) {
            char version[64] = {};
            plat::GetDlgItemTextA(dialog, 1026, version, sizeof version);
            j.Note(std::string("the about box shows \"") + version + "\"; OK");
        });
        j.world.dialogs.Press("AboutBox", plat::IDOK);
        pt::ChooseMenuItem(GameWindow()->hwnd, MenuId::kAbout);
    });
    j.Then([&j] { return j.world.dialogs.Ended().size() == 1 && j.Settled("main menu"); },
           [&] {
               j.NoteScreen();
               j.Note("Right, Right, Enter");
               j.Press(kRight, 2);
               j.Press(kEnter);
           });
    j.Then(settled("quit confirmation"), [&] {
        j.NoteScreen();
        j.Note("Enter");
        j.Press(kEnter);
    });

    const int code = j.Run();
    j.Note("the game ended with code " + std::to_string(code));
    for (const char* name : {"VolumeEnv", "Pause", "Movies"})
        j.Note(std::string("Config ") + name + " = " + std::to_string(ConfigValue(name)));

    if (kalv::test::DefaultGoldenSettings().update) {
        std::ofstream out(JourneyFile());
        for (const std::string& line : j.notes)
            out << line << "\n";
    }
    std::ifstream in(JourneyFile());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_FALSE(lines.empty()) << "the journey text is missing: " << JourneyFile();
    for (std::size_t i = 0; i < std::max(lines.size(), j.notes.size()); ++i) {
        EXPECT_EQ(i < j.notes.size() ? j.notes[i] : "(nothing)",
                  i < lines.size() ? lines[i] : "(nothing)")
            << "line " << i + 1;
    }
    EXPECT_EQ(code, 0);
}

// The library heap's own figures: the main heap's bytes in use and free, and the handles taken
// from its pool; with the heap's short report to tell what changed.
// The heap's bytes in use and free, and the handles its blocks hold. A free block holds a handle
// too; how many free blocks the free space falls into follows the order in which the file
// thread's and the main thread's blocks came and went, so the figures count the handles of the
// blocks in use only.
struct HeapFigures {
    std::uint32_t used = 0;
    std::uint32_t free = 0;
    std::uint32_t handles = 0;
    std::string report;
    bool operator==(const HeapFigures& other) const {
        return used == other.used && free == other.free && handles == other.handles;
    }
};

HeapFigures FiguresOf(kalv::test::LibraryHeap& heap) {
    CMemoryManager& manager = heap.Manager();
    CHandlePool& pool = heap.Pool();
    kalv::test::ReportCapture report;
    manager.ShortReport(report.stream);
    const std::string map = manager.GetBlockMap();
    const auto freeBlocks = static_cast<std::uint32_t>(std::count(map.begin(), map.end(), 'f'));
    return {manager.GetUsed(), manager.GetFree(),
            pool.GetCapacity() - pool.GetFreeCount() - freeBlocks, report.Text()};
}

std::ostream& operator<<(std::ostream& out, const HeapFigures& f) {
    return out << f.used << " bytes used, " << f.free << " free, " << f.handles << " handles\n"
               << f.report;
}

// From the main menu, Quit confirmed.
void QuitFromTheMainMenu(Journey& j) {
    j.Then([&j] { return j.Settled("main menu"); },
           [&j] {
               j.Press(kRight, 2);
               j.Press(kEnter);
           });
    j.Then([&j] { return j.Settled("quit confirmation"); }, [&j] { j.Press(kEnter); });
}

// The about box opened from the main menu and closed with OK, again and again, at Zoom x1 and
// at Zoom x2: each round gives back the heap and the handles the box and its text took.
TEST(FrontendJourney, AboutBoxesAtEitherZoomGiveBackTheirHeapAndHandles) {
    Journey j;
    constexpr int kBoxes = 4;
    std::vector<std::pair<std::string, HeapFigures>> figures;
    auto measure = [&](std::string when) {
        figures.emplace_back(std::move(when), FiguresOf(j.world.heap));
    };
    std::size_t boxes = 0;
    auto mainMenuAfterTheBoxes = [&j, &boxes] {
        return j.world.dialogs.Ended().size() == boxes && j.Settled("main menu");
    };
    auto openTheBox = [&j, &boxes] {
        ++boxes;
        j.world.dialogs.Press("AboutBox", plat::IDOK);
        pt::ChooseMenuItem(GameWindow()->hwnd, MenuId::kAbout);
    };

    j.Then([] { return GameWindow() && GameWindow()->IsPlaying(); },
           [&] {
               pt::ActivateWindow(GameWindow()->hwnd);
               j.Tap(kEscape);
           });
    // A first box, so that whatever the first one keeps for good is kept before the count.
    j.Then(mainMenuAfterTheBoxes, openTheBox);
    for (const std::int32_t factor : {1, 2}) {
        const std::string name = "Zoom x" + std::to_string(factor);
        j.Then(mainMenuAfterTheBoxes, [factor] {
            pt::ChooseMenuItem(GameWindow()->hwnd, factor == 1 ? MenuId::kZoom1 : MenuId::kZoom2);
        });
        // The window takes the command in its next pass.
        j.Then([&, factor] { return GameWindow()->zoom == factor && mainMenuAfterTheBoxes(); },
               [&, name] {
                   measure("at " + name + " before the boxes");
                   openTheBox();
               });
        for (int i = 1; i < kBoxes; ++i)
            j.Then(mainMenuAfterTheBoxes, openTheBox);
        j.Then(mainMenuAfterTheBoxes, [&, name] { measure("at " + name + " after the boxes"); });
    }
    j.Then(mainMenuAfterTheBoxes, [&j] { pt::ChooseMenuItem(GameWindow()->hwnd, MenuId::kZoom1); });
    QuitFromTheMainMenu(j);

    EXPECT_EQ(j.Run(), 0);
    EXPECT_EQ(j.world.dialogs.Ended().size(), 1 + 2 * kBoxes);
    ASSERT_EQ(figures.size(), 4u);
    for (std::size_t i = 0; i < figures.size(); i += 2) {
        EXPECT_EQ(figures[i + 1].second, figures[i].second)
            << figures[i + 1].first << " against " << figures[i].first;
    }
}

// Twenty games started from the main menu and left through the window's Quit To Frontend, one
// of them left at Zoom x2 chosen while it ran: back on the main menu after each (at Zoom x1),
// the heap and its handles are where they were before the first game.
// The first game opens the file of the decks' textures and makes the library's records of the
// files and textures a game reads; the resource manager keeps both for the rest of the run, as
// it keeps the front end's. Every game after it gives back all it took. The first game's view
// of the Dock, a second after its start, is pinned by its checksum; no message box comes.
TEST(FrontendJourney, GamesLeftForTheFrontEndGiveBackTheirHeapAndHandles) {
    Journey j;
    pt::MessageBoxScript boxes;
    constexpr int kGames = 20;
    constexpr int kZoomedGame = 7;
    constexpr std::uint32_t kDockShownAfterTicks = 30;
    std::optional<HeapFigures> before;
    std::vector<HeapFigures> after;

    j.Then([] { return GameWindow() && GameWindow()->IsPlaying(); },
           [&] {
               pt::ActivateWindow(GameWindow()->hwnd);
               j.Tap(kEscape);
           });
    for (int game = 0; game < kGames; ++game) {
        j.Then([&j] { return j.Settled("main menu"); },
               [&, game] {
                   if (game == 1) {
                       before = FiguresOf(j.world.heap);
                   } else if (game > 1) {
                       after.push_back(FiguresOf(j.world.heap));
                   }
                   EXPECT_EQ(GetHighlightedItem(), 0) << "Start Game is highlighted";
                   j.Press(kEnter);
               });
        const auto playing = [] { return g_ProcessorSwitch.Current() == PROC_GAME; };
        const auto quit = [] { pt::ChooseMenuItem(GameWindow()->hwnd, MenuId::kQuitToFrontend); };
        if (game == 0) {
            j.Then([playing] { return playing() && g_GameFrameCounter >= kDockShownAfterTicks; },
                   [&j, quit] {
                       EXPECT_EQ(g_CurrentDeck, 3);
                       EXPECT_NE(g_DeckLoaded, 0);
                       j.NoteGameView("dock");
                       quit();
                   });
            continue;
        }
        if (game != kZoomedGame) {
            j.Then(playing, quit);
            continue;
        }
        // Zoom x2 in the game, left at Zoom x2; the front end goes back to Zoom x1.
        j.Then(playing, [] { pt::ChooseMenuItem(GameWindow()->hwnd, MenuId::kZoom2); });
        j.Then([playing] { return playing() && GameWindow()->zoom == 2; }, quit);
        j.Then([&j] { return j.Settled("main menu"); },
               [] { pt::ChooseMenuItem(GameWindow()->hwnd, MenuId::kZoom1); });
        j.Then([] { return GameWindow()->zoom == 1; }, [] {});
    }
    j.Then([&j] { return j.Settled("main menu"); },
           [&] { after.push_back(FiguresOf(j.world.heap)); });
    QuitFromTheMainMenu(j);

    EXPECT_EQ(j.Run(), 0);
    for (const pt::ShownBox& box : boxes.Shown())
        ADD_FAILURE() << "a message box: " << box.caption << ": " << box.text;
    ASSERT_TRUE(before.has_value());
    ASSERT_EQ(after.size(), std::size_t{kGames - 1});
    // The first game that kept something, if any.
    const auto kept = std::find_if(after.begin(), after.end(),
                                   [&before](const HeapFigures& f) { return !(f == *before); });
    if (kept != after.end()) {
        EXPECT_EQ(*kept, *before) << "back from game " << kept - after.begin() + 2;
    }
}

} // namespace
