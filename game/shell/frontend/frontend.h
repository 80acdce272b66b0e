// The front end: its set-up, frame and tear-down around the menu engine, the main menu, the
// pointer callback of its hot areas, and the state the front-end processor shares with them.
#pragma once

#include <cstdint>

#include "core/point_rect.h"

struct CoordFrame;

struct FrontendState {
    // Set by the main menu's first item: FrontendFrame answers 0 from then on.
    std::int32_t startGame = 0;
    std::int32_t loadPanelOpen = 0;
    std::int32_t panelShown = 0;
    // The first frame restarts the main loop's frame timer.
    std::int32_t firstFrame = 0;
    CoordFrame* panelCamera = nullptr;
    // The 1-sector section saved settings are read into, and the load panel's work section;
    // both are freed when the front end stops, so repeated visits never run out of sections.
    std::int32_t settingsSection = -1;
    std::int32_t workSection = -1;
};
extern FrontendState g_Frontend;

// Cleared while the front end runs; the game and ending views read it.
extern std::int32_t g_ShellRenderFlag;

// The settings record's mailbox marker: the game leaves its record in the scratch area behind it.
constexpr std::int32_t kFrontendSamples = 8;
constexpr std::int32_t kWorkSectionSectors = 64;
constexpr std::int32_t kMainMenuIdleMilliseconds = 60000;

void FrontendStart();
// 1 while the front end stays, 0 when the game is to start.
std::int32_t FrontendFrame();
// Tears the scene down and answers the settings record, which the game takes at its start.
const std::uint8_t* FrontendStop();

// The main menu: the back action of every other screen.
void BuildMainMenu();
// The select action of the main menu's first item.
void StartGameFromMenu();

// The front end's hot-area callback: 1 enter, 4 left button down, 7 right button down.
void FrontendAreaCallback(std::int32_t event, std::uint8_t item, CPoint point);
// Points the menu engine at the shell: hot areas, waits, the effects volume.
void InstallFrontendHooks();
