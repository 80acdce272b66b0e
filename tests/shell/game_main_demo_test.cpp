// The whole game main on the demo set (the CD mounted, the registry written, the root file in
// the current folder): the display and sound drivers it chooses, the options it reads, the
// first processor, the off-screen page, and its start-up and shutdown in order. The first
// processor looks at what start-up made when it first runs, and ends the game.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/statistics.h"
#include "demo_game_run.h"
#include "demo_world.h"
#include "graphics/offscreen_page.h"
#include "graphics/raw_surface.h"
#include "plat/testing/fake_display.h"
#include "plat/testing/message_boxes.h"
#include "plat/testing/sound.h"
#include "port/numbered_data.h"
#include "port/port_calls.h"
#include "port/prim_records.h"
#include "shell/game_main.h"
#include "shell_fixture.h"
#include "sound/sound_selector.h"
#include "support/child_process.h"
#include "support/sound_subsystem.h"

namespace shell_test {
namespace {

// What the game had made when its first processor first ran.
struct Made {
    ProcessorId processor = PROC_NONE;
    std::int32_t driverType = 0;
    std::int32_t pixelMode = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t zoom = 0;
    std::int32_t modeIndex = 0;
    std::int32_t soundOn = 0;
    std::int32_t soundAvailable = 0;
    std::int32_t voices = 0;
    bool portSound = false;
    std::int32_t portVoices = 0;
    std::string soundDevice;
    std::int32_t noSync = 0;
    std::int32_t films = 0;
    std::int32_t portals = 0;
    StartPositionOverride start;
    ResourceId film101 = 0;
    ResourceId film102 = 0;
    std::string title;
    std::int32_t pageWidth = 0;
    std::int32_t pageHeight = 0;
};

std::optional<Made>& Seen() {
    static std::optional<Made> made;
    return made;
}

Made Look(ProcessorId processor) {
    Made m;
    m.processor = processor;
    CGameWindow* window = GameWindow();
    if (g_pGraphicsDevice) {
        m.driverType = g_pGraphicsDevice->type;
        m.pixelMode = g_pGraphicsDevice->GetPixelMode();
    }
    if (window) {
        m.x = window->position.x;
        m.y = window->position.y;
        m.zoom = window->zoom;
        char title[100] = {};
        plat::GetWindowTextA(window->hwnd, title, sizeof title);
        m.title = title;
    }
    m.modeIndex = g_DisplayModeIndex;
    m.soundOn = g_SoundOn;
    m.soundAvailable = g_SoundAvailable;
    m.voices = g_VoiceCount;
    m.portSound = PortSoundAvailable();
    m.portVoices = PortSoundVoices();
    const char* device = SoundGetDeviceName();
    m.soundDevice = device ? device : "";
    m.noSync = g_NoSync;
    m.films = g_FilmsEnabled;
    m.portals = g_PortalsVisible;
    m.start = g_StartOverride;
    m.film101 = g_FilmList[101];
    m.film102 = g_FilmList[102];
    if (CMEM* handle = GetOffscreenPage()) {
        const auto* page = static_cast<const COffscreenPage*>(handle->Lock());
        handle->Unlock();
        if (page && page->surface) {
            const CRect area = CRawSurface::FromHandle(page->surface)->effective;
            m.pageWidth = area.width;
            m.pageHeight = area.height;
        }
    }
    return m;
}

// Looks at what the game made, then asks the game to end.
class FirstProcessor : public RecordingProcessor {
public:
    explicit FirstProcessor(ProcessorId processor) : RecordingProcessor(processor) {}
    std::int32_t Process() override {
        if (!Seen()) Seen() = Look(static_cast<ProcessorId>(id));
        g_QuitRequested = 1;
        return RecordingProcessor::Process();
    }
};

template <int kId> CProcessor* MakeFirst() {
    return new FirstProcessor(static_cast<ProcessorId>(kId));
}

// The port layer's set-up calls and the sections' reset, into the call log.
void RecordPortCall(int, const char* name, int) {
    const std::string call = name;
    if (call.rfind("Setup", 0) == 0 || call == "ReserveTextureSpace" || call == "ResetBuffer")
        CallLog().push_back("port " + call);
}

class GameRun : public DemoGameRun {
public:
    explicit GameRun(bool layoutWritten = true) : DemoGameRun(layoutWritten) {
        m_makers[0] = SetProcessorMaker(PROC_INTRO, &MakeFirst<PROC_INTRO>);
        m_makers[1] = SetProcessorMaker(PROC_FRONTEND, &MakeFirst<PROC_FRONTEND>);
        m_makers[2] = SetProcessorMaker(PROC_GAME, &MakeFirst<PROC_GAME>);
        m_trace = g_pPortTraceHook;
        g_pPortTraceHook = &RecordPortCall;
        CallLog().clear();
        Seen().reset();
    }
    ~GameRun() override {
        g_pPortTraceHook = m_trace;
        for (int id = 0; id < 3; ++id)
            SetProcessorMaker(static_cast<ProcessorId>(id), m_makers[id]);
    }

    // Runs the game with the options ("/+name", "/-name", "/name=value") on the test clock:
    // every POLL moves it on by a frame's share, a wait with a time-out takes its time, and a
    // fade that spins on the clock sees it move, so the run takes the same steps however fast
    // the machine is.
    int Run(const std::vector<const char*>& arguments) {
        COptionStore options;
        options.AddArgs(static_cast<std::int32_t>(arguments.size()), arguments.data(), 128);
        world.clock.SetStepPerPoll(10);
        world.clock.SetWaitsTakeTime(true);
        world.clock.SetStepWhileSpinning(10, 64);
        const int result = GameMain(options);
        world.clock.SetStepPerPoll(0);
        world.clock.SetWaitsTakeTime(false);
        world.clock.SetStepWhileSpinning(0, 0);
        return result;
    }

    // The registry store as it stands.
    std::string Registry() const {
        std::ifstream in(cd->data.File("registry.txt"));
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    ProcessorMaker m_makers[3] = {};
    PortTraceHook m_trace = nullptr;
};

TEST(GameMainRun, StartsAndStopsInOrder) {
    GameRun game;
    ASSERT_EQ(game.Run({}), 0);
    ASSERT_TRUE(Seen());
    // The film volume comes with the saved settings; the console units start before the first
    // processor is made; the processor is stopped
    // and deleted before the sections go.
    EXPECT_EQ(CallLog(), (std::vector<std::string>{
                             "port SetupXAPlayer", "port SetupVR",    "port ReserveTextureSpace",
                             "port SetupSPU",      "port SetupGPU",   "port SetupMM",
                             "port SetupCD",       "0:construct",     "0:Start",
                             "0:view Activate",    "0:Activate",      "0:view Attach",
                             "0:Process",          "0:view Render",   "0:Stop",
                             "0:view Deactivate",  "0:Deactivate",    "0:view Detach",
                             "0:destroy",          "port ResetBuffer"}));
    // Everything start-up made has gone again.
    EXPECT_EQ(GameWindow(), nullptr);
    EXPECT_EQ(GetOffscreenPage(), nullptr);
    EXPECT_EQ(g_ProcessorSwitch.Current(), PROC_NONE);
}

TEST(GameMainRun, ThePlayersSettingsAreWrittenAtTheEndOfARunOnly) {
    {
        GameRun game(false);
        plat::testing::MessageBoxScript boxes;
        boxes.Answer(plat::IDCANCEL);
        ASSERT_EQ(game.Run({}), 0);
        EXPECT_EQ(boxes.Shown().size(), 1u);
        EXPECT_FALSE(Seen()) << "no processor was made";
        EXPECT_EQ(game.Registry().find("Config"), std::string::npos) << game.Registry();
    }
    GameRun game;
    ASSERT_EQ(game.Run({}), 0);
    EXPECT_NE(game.Registry().find("Config"), std::string::npos) << game.Registry();
}

// The player puts the CD in while the box is up: OK then finds it and the game goes on.
TEST(GameMainRun, OkAfterTheCdWasFoundGoesOn) {
    GameRun game(false);
    plat::testing::MessageBoxScript boxes;
    boxes.Answer(plat::IDOK);
    boxes.Answer(plat::IDOK, [] { EXPECT_TRUE(kalv::testkit::WriteRunFromCdRegistry()); });
    ASSERT_EQ(game.Run({}), 0);
    EXPECT_EQ(boxes.Shown().size(), 2u) << "the box comes back until the CD is found";
    EXPECT_TRUE(Seen()) << "the game started after the second OK";
    EXPECT_NE(game.Registry().find("Config"), std::string::npos) << game.Registry();
}

TEST(GameMainRun, TheDisplayDriverFollowsTheWishesAndWhatTheDevicesAllow) {
    constexpr std::int32_t kWindowed = DriverType::kCds;
    constexpr std::int32_t kDirectDraw = DriverType::kDirectDrawFull640;
    constexpr std::int32_t kDirect3D = DriverType::kDirect3DFull640;
    constexpr std::int32_t k16 = PixelMode::k16Bit;
    constexpr std::int32_t k8 = PixelMode::k8Bit;
    struct Case {
        const char* name;
        std::vector<const char*> options;
        int refusals; // of DirectDrawCreate, from the first
        std::int32_t type, pixelMode, x, y, zoom, modeIndex;
        std::int32_t typeAfter;
        // The library's option "driver" made DirectDraw's full screen before the game began.
        bool directDrawFirst = false;
    } const cases[] = {
        // Centred on the 1024 x 768 desktop.
        {"Windowed", {}, 0, kWindowed, k16, 352, 264, 1, 0, kWindowed},
        {"WindowedEightBit", {"/-16bit"}, 0, kWindowed, k8, 352, 264, 1, 0, kWindowed},
        {"DirectDraw", {"/+ddraw"}, 0, kDirectDraw, k16, 0, 0, 2, 2, kWindowed},
        {"DirectDrawEightBit", {"/+ddraw", "/-16bit"}, 0, kDirectDraw, k8, 0, 0, 2, 2, kWindowed},
        // The 8-bit try follows a refused 16-bit one.
        {"DirectDrawAfterARefusal", {"/+ddraw"}, 1, kDirectDraw, k8, 0, 0, 2, 2, kWindowed},
        {"DirectDrawRefusedTwice", {"/+ddraw"}, 2, kWindowed, k16, 352, 264, 1, 0, kWindowed},
        // The full-screen driver lays the window out itself, whatever position it was given.
        {"Direct3D", {"/+d3d"}, 0, kDirect3D, k16, 0, 0, 2, 3, kDirect3D},
        // DirectDraw replaces Direct3D; the way back to Direct3D in 8 bits at shutdown is
        // refused by a 3D card that renders in 16 bits only, so DirectDraw stays.
        {"Direct3DThenDirectDraw",
         {"/+d3d", "/+ddraw"},
         0,
         kDirectDraw,
         k16,
         0,
         0,
         2,
         2,
         kDirectDraw},
        // The 320 x 240 view fills the 640 x 480 screen as with the switch "ddraw"; the game
        // leaves the driver it did not choose as it is at the end.
        {"DirectDrawByTheDriverOption", {}, 0, kDirectDraw, k8, 0, 0, 2, 2, kDirectDraw, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameRun game;
        if (c.directDrawFirst) {
            ASSERT_NE(g_pGraphicsDevice, nullptr);
            ASSERT_TRUE(g_pGraphicsDevice->SwitchDriver(kDirectDraw, k8));
        }
        for (int n = 1; n <= c.refusals; ++n)
            plat::testing::FailDisplayCall("DirectDrawCreate", n);
        ASSERT_EQ(game.Run(c.options), 0);
        ASSERT_TRUE(Seen());
        const Made& m = *Seen();
        EXPECT_EQ(m.driverType, c.type);
        EXPECT_EQ(m.pixelMode, c.pixelMode);
        EXPECT_EQ(m.x, c.x);
        EXPECT_EQ(m.y, c.y);
        EXPECT_EQ(m.zoom, c.zoom);
        EXPECT_EQ(m.modeIndex, c.modeIndex);
        ASSERT_NE(g_pGraphicsDevice, nullptr);
        EXPECT_EQ(g_pGraphicsDevice->type, c.typeAfter);
        if (c.type == kDirectDraw && c.typeAfter != kDirectDraw) {
            EXPECT_EQ(g_pGraphicsDevice->GetPixelMode(), k8) << "back to the window in 8 bits";
        }
    }
}

TEST(GameMainRun, SoundFallsBackToWaveOutAndTellsThePortLayer) {
    enum class Driver { kNone, kWaveOut, kDirectSound };
    const std::string kWaveOutName = "Standard Windows Sound Device";
    struct Case {
        const char* name;
        std::vector<const char*> options;
        bool directSoundOffered;
        std::vector<const char*> refused; // first calls that fail
        Driver driver;
    } const cases[] = {
        {"DirectSound", {}, true, {}, Driver::kDirectSound},
        {"NoDirectSoundLibrary", {}, false, {}, Driver::kWaveOut},
        {"DirectSoundRefused", {}, true, {"DirectSoundCreate"}, Driver::kWaveOut},
        {"DirectSoundSwitchedOff", {"/-dsound"}, true, {}, Driver::kWaveOut},
        {"BothRefused", {}, true, {"DirectSoundCreate", "waveOutOpen"}, Driver::kNone},
        {"SoundSwitchedOff", {"/-sound"}, true, {}, Driver::kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameRun game;
        if (c.directSoundOffered) game.sounds.OfferDirectSound(4, 5);
        for (const char* call : c.refused)
            game.sounds.Fail(call, 1,
                             std::string(call) == "waveOutOpen"
                                 ? static_cast<std::int32_t>(plat::MMSYSERR_ALLOCATED)
                                 : static_cast<std::int32_t>(plat::DSERR_GENERIC));
        ASSERT_EQ(game.Run(c.options), 0);
        ASSERT_TRUE(Seen());
        const Made& m = *Seen();
        const Driver made = m.soundDevice.empty()           ? Driver::kNone
                            : m.soundDevice == kWaveOutName ? Driver::kWaveOut
                                                            : Driver::kDirectSound;
        EXPECT_EQ(made, c.driver) << m.soundDevice;
        const std::int32_t on = c.driver == Driver::kNone ? 0 : 1;
        EXPECT_EQ(m.soundOn, on);
        EXPECT_EQ(m.soundAvailable, on);
        EXPECT_EQ(m.portSound, on != 0);
        EXPECT_EQ(m.portVoices, m.voices);
        EXPECT_EQ(m.voices > 0, on != 0) << m.voices;
    }
}

TEST(GameMainRun, OptionsChooseTheStartAndTheGamesSwitches) {
    // Only all four of "deck", "room", "x" and "y" set the start position.
    const auto noStart = [](const Made& m) { EXPECT_EQ(m.start.active, 0); };
    struct Case {
        const char* name;
        std::vector<const char*> options;
        std::function<void(const Made&)> check;
    } const cases[] = {
        {"Defaults",
         {},
         [](const Made& m) {
             EXPECT_EQ(m.processor, PROC_INTRO);
             EXPECT_EQ(m.start.active, 0);
             EXPECT_EQ(m.noSync, 0);
             EXPECT_EQ(m.films, 1);
             EXPECT_EQ(m.portals, 1);
             EXPECT_EQ(m.film101, ResourceIdList[101]);
             EXPECT_EQ(m.film102, ResourceIdList[102]);
             EXPECT_EQ(m.title, "Kalvenor");
             EXPECT_EQ(m.pageWidth, 256);
             EXPECT_EQ(m.pageHeight, 256);
         }},
        {"NoIntro", {"/-intro"}, [](const Made& m) { EXPECT_EQ(m.processor, PROC_FRONTEND); }},
        {"NoIntroNoFrontEnd",
         {"/-intro", "/-frontend"},
         [](const Made& m) { EXPECT_EQ(m.processor, PROC_GAME); }},
        {"NoFrontEndOnly",
         {"/-frontend"},
         [](const Made& m) { EXPECT_EQ(m.processor, PROC_INTRO); }},
        {"StartPosition",
         {"/deck=3", "/room=12", "/x=-40", "/y=900"},
         [](const Made& m) {
             EXPECT_EQ(m.start.active, 1);
             EXPECT_EQ(m.start.deck, 3);
             EXPECT_EQ(m.start.room, 12);
             EXPECT_EQ(m.start.x, -40);
             EXPECT_EQ(m.start.y, 900);
         }},
        {"NoDeck", {"/room=12", "/x=1", "/y=2"}, noStart},
        {"NoRoom", {"/deck=3", "/x=1", "/y=2"}, noStart},
        {"NoX", {"/deck=3", "/room=12", "/y=2"}, noStart},
        {"NoY", {"/deck=3", "/room=12", "/x=1"}, noStart},
        {"Blank",
         {"/+blank"},
         [](const Made& m) {
             EXPECT_EQ(m.film101, 0x460001u);
             EXPECT_EQ(m.film102, 0x460002u);
         }},
        {"NoMovies", {"/-movies"}, [](const Made& m) { EXPECT_EQ(m.films, 0); }},
        {"NoSync", {"/+nosync"}, [](const Made& m) { EXPECT_EQ(m.noSync, 1); }},
        {"NoPortals", {"/-portals"}, [](const Made& m) { EXPECT_EQ(m.portals, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameRun game;
        ASSERT_EQ(game.Run(c.options), 0);
        ASSERT_TRUE(Seen());
        c.check(*Seen());
    }
}

} // namespace
} // namespace shell_test
