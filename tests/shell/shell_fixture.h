// The shell tests' world: the graphics tests' world with the game window, the shell's state put
// back to its start values around each test, and processors and views that record what is
// done to them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crew/character.h"
#include "crew/crew_pending_record.h"
#include "crew/talk_menu.h"
#include "crew/talk_menus.h"
#include "plat/testing/dialogs.h"
#include "plat/testing/help.h"
#include "shell/frontend/screens.h"
#include "shell/game_main.h"
#include "shell/game_menu_ids.h"
#include "shell/game_window.h"
#include "shell/main_loop.h"
#include "shell/processor.h"
#include "shell/save_panel.h"
#include "shell/shell_settings.h"
#include "support/graphics_fixture.h"
#include "world/items.h"
#include "world/player_motion.h"
#include "world/world_pending.h"
#include "world/world_sound.h"
#include "world/world_state.h"

namespace shell_test {

// Every shell global the tests touch, at its start value.
inline void ResetShellState() {
    g_ZoomShift = 0;
    g_DisplayModeIndex = 0;
    g_FadeSet = 0;
    g_FadeSetToggleRequest = 0;
    g_FadePictureSets[0] = {0x4A000F, 0x4A0020};
    g_FadePictureSets[1] = {0x4A000E, 0x4A001F};
    g_nGamma = 128;
    g_GammaApplied = 128;
    g_GammaSlider = 0;
    g_SoundAvailable = 1;
    g_SoundOn = 1;
    g_FilmsEnabled = 1;
    g_VolumeXA = 900;
    g_ForwardInertia = 1;
    g_RotationInertia = 1;
    g_GameMenuUp = 0;
    g_GameOptionsOpen = 0;
    g_GameOptionsMenu = GameOptionsMenu();
    g_EndingNumber = 0;
    g_ExitAllowed = 1;
    g_DisplayChanged = 0;
    g_SavePanelOpen = 0;
    g_PixelModeCode = 0;
    g_FrameTimer = FrameTimer();
    g_AmbiencePlaying = 0;
    g_TalkState = TalkMenuState{};
    g_WorldHold = kWorldRuns;
    // The game menu's records are the program's own tables, which a window's UpdateMenus marks:
    // as a fresh program has them, every item enabled and none ticked, so that the first window
    // of a test sees the sound mark change and sets the film volume as a game's start does.
    for (const std::uint32_t id :
         {MenuId::kQuitToFrontend, MenuId::kExit, MenuId::kModeX, MenuId::kDirectDraw,
          MenuId::kZoom1, MenuId::kZoom2, MenuId::kPauseInBackground, MenuId::kMovies,
          MenuId::kInertia, MenuId::kRotation, MenuId::kSound, MenuId::kContents,
          MenuId::kSearchTopic, MenuId::kHelpOnHelp, MenuId::kAbout})
        if (CMenuCommand* record = GameMenuRecord(id)) {
            record->enabled = 1;
            record->checked = 0;
        }
}

// The calls made on recording processors and views, as "<id>:<call>".
inline std::vector<std::string>& CallLog() {
    static std::vector<std::string> log;
    return log;
}

// A view that records its calls. Plain data only: it moves with its processor's block.
class RecordingView : public CView {
public:
    explicit RecordingView(int owner) : id(owner) {}
    void Activate() override {
        Log("view Activate");
        CView::Activate();
    }
    void Deactivate() override {
        Log("view Deactivate");
        CView::Deactivate();
    }
    void Attach() override {
        Log("view Attach");
        CView::Attach();
    }
    void Detach() override {
        Log("view Detach");
        CView::Detach();
    }
    void Render(CBaseWindow&, const CRect&) override { Log("view Render"); }

    int id;

private:
    void Log(const char* call) const { CallLog().push_back(std::to_string(id) + ":" + call); }
};

// A processor that records its life and calls the base operations as the game's processors do.
// It keeps the base ProcessMsg.
class RecordingProcessor : public CProcessor {
public:
    explicit RecordingProcessor(int processorId) : id(processorId), view(processorId) {
        Log("construct");
    }
    ~RecordingProcessor() override { Log("destroy"); }
    void Start() override {
        Log("Start");
        view.Activate();
        CProcessor::Start();
    }
    void Stop() override {
        Log("Stop");
        view.Deactivate();
        CProcessor::Stop();
    }
    std::int32_t Process() override {
        Log("Process");
        return 1;
    }
    void Activate() override {
        Log("Activate");
        CProcessor::Activate();
        view.Attach();
    }
    void Deactivate() override {
        Log("Deactivate");
        CProcessor::Deactivate();
        view.Detach();
    }

    int id;
    RecordingView view;

private:
    void Log(const char* call) const { CallLog().push_back(std::to_string(id) + ":" + call); }
};

template <int kId> CProcessor* MakeRecording() {
    return new RecordingProcessor(kId);
}

// Recording makers for the four processor ids while it lives; the makers before come back.
class RecordingMakers {
public:
    RecordingMakers() {
        m_saved[0] = SetProcessorMaker(PROC_INTRO, &MakeRecording<PROC_INTRO>);
        m_saved[1] = SetProcessorMaker(PROC_FRONTEND, &MakeRecording<PROC_FRONTEND>);
        m_saved[2] = SetProcessorMaker(PROC_GAME, &MakeRecording<PROC_GAME>);
        m_saved[3] = SetProcessorMaker(PROC_ENDING, &MakeRecording<PROC_ENDING>);
        CallLog().clear();
    }
    ~RecordingMakers() {
        SetProcessorMaker(PROC_INTRO, m_saved[0]);
        SetProcessorMaker(PROC_FRONTEND, m_saved[1]);
        SetProcessorMaker(PROC_GAME, m_saved[2]);
        SetProcessorMaker(PROC_ENDING, m_saved[3]);
    }
    RecordingMakers(const RecordingMakers&) = delete;
    RecordingMakers& operator=(const RecordingMakers&) = delete;

private:
    ProcessorMaker m_saved[4] = {};
};

// The world with a game window of the test's class; the switch is back at none and the window
// gone before the subsystems stop.
class ShellWorld : public graphics_test::GraphicsWorld {
public:
    explicit ShellWorld(const graphics_test::WorldOptions& options = {}) : GraphicsWorld(options) {
        ResetShellState();
    }
    ~ShellWorld() override {
        g_ProcessorSwitch.Switch(PROC_NONE);
        delete window;
        ResetShellState();
    }

    // Opens the game window at the top-left of the screen.
    template <typename Window = CGameWindow> Window* OpenWindow() {
        auto* w = new Window;
        window = w;
        w->InitSurfaceWindow(CRect(kGameViewWidth, kGameViewHeight, 0, 0), nullptr, "Kalvenor", 0);
        return w;
    }

    // Offers the message to the Master Input Queue's handlers at once; whether one consumed it.
    int Send(std::uint16_t type, std::uint32_t param) {
        CMessage message;
        message.type = type;
        message.param = param;
        return g_pMasterInputQueue->Dispatch(message);
    }

    CGameWindow* window = nullptr;
    // Every help request the window makes while the world lives.
    plat::testing::HelpRecorder help;
    // Every modal dialog the window shows while the world lives, answered as nobody answers.
    plat::testing::DialogScript dialogs;
};

// Runs the current processor's Process once: its result (-1 without a processor), with the
// processor it names next left in next.
inline std::int32_t ProcessCurrent(ProcessorId& next) {
    std::int32_t result = -1;
    g_ProcessorSwitch.WithProcessor([&](CProcessor& p) {
        result = p.Process();
        next = p.next;
    });
    return result;
}

} // namespace shell_test
