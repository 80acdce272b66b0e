// The paths that the journeys take through the programs, shared by the headless journeys and
// those on a display: the front end's screens as the keys reach them, the autorun window's
// buttons, and how long each step runs on the program's clock.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/journey.h"

namespace journey_paths {

using kalv::test::Journey;
using kalv::test::JourneyKey;
using kalv::test::JourneyProgram;
namespace keys = kalv::test::journey_keys;

// On the programs' clocks: the intro films up to the main menu, a flight of the autorun's or the
// installer's screens, a move of the front end to a screen or back (the load screen reads its
// slots' models before the camera moves, and leaving it takes as long), the way back from the
// game to the main menu (the front end reads its data again), a key's or a menu item's effect,
// a change of the display with its fades, and the game's start.
constexpr unsigned kIntro = 55000;
constexpr unsigned kFlight = 6000;
constexpr unsigned kScreenChange = 9000;
constexpr unsigned kBackToFrontEnd = 10000;
constexpr unsigned kSettle = 500;
constexpr unsigned kDisplayChange = 4000;
constexpr unsigned kGameStart = 6000;
// A new game in the Docking Bay opens with Chief Jurell's welcome, which holds the player (keys
// for the player and its menus do nothing) until its three lines have been shown, some 25 to 35
// seconds on the game's clock after its start (the later with "nosync"). The player is then
// turned back to the cargo door, and he walks off to work past the player's place; he may greet
// the medic in passing as he comes near (a roll of the game's random numbers), which turns the
// player to him again.
constexpr unsigned kWelcome = 60000;

// A key held for a few frames, less than the menus' key repeat's first delay, and the settle
// after it.
constexpr unsigned kKeyHold = 150;
inline void PressKey(JourneyProgram& game, const JourneyKey& key) {
    game.Hold(key, kKeyHold);
    game.Run(kSettle);
}

// A start on Geodome 2 in the room (option room = cell + 1) at the point, facing north as a start
// does. Without the sound, as the lift's journey: the sound's own journeys pin what it keeps.
inline std::vector<std::string> GeodomeStart(int room, int x, int y) {
    return {"/-intro",
            "/-frontend",
            "/+nosync",
            "/deck=5",
            "/room=" + std::to_string(room),
            "/x=" + std::to_string(x),
            "/y=" + std::to_string(y),
            "/-sound"};
}
// Runs the game's start; true when the player then stands on Geodome 2 in the cell.
inline bool StartsOnGeodome(JourneyProgram& game, int cell) {
    game.Run(kGameStart);
    const kalv::test::JourneyPlace start = game.Place();
    EXPECT_TRUE(start.valid);
    EXPECT_EQ(start.deck, 5);
    EXPECT_EQ(start.cell, cell);
    return start.valid && start.deck == 5 && start.cell == cell;
}
// At the database terminal: a single frame's hold for a step along a page's links, a page read
// from the database and typed, and Up held long enough to pass every link of the index back to
// the first.
constexpr unsigned kOneFrame = 40;
constexpr unsigned kPage = 2500;
constexpr unsigned kToFirstLink = 1500;

// Steps along the open page's links to the one numbered `link` (0 the first): Up held goes to the
// first, each short press of Down one link on.
inline void GoToLink(JourneyProgram& game, int link) {
    game.Hold(keys::kUp, kToFirstLink);
    game.Run(kSettle);
    for (int step = 0; step < link; ++step) {
        game.Hold(keys::kDown, kOneFrame);
        game.Run(kSettle);
    }
}

// The pixels, red, green and blue, of the picture's part from (left, top) up to (right, bottom),
// given in thousandths of its width and height, for which the test holds.
template <typename Test>
int CountPixels(const plat::testing::Picture& picture, int left, int top, int right, int bottom,
                const Test& test) {
    int n = 0;
    const int w = picture.width, h = picture.height;
    for (int y = h * top / 1000; y < h * bottom / 1000; ++y)
        for (int x = w * left / 1000; x < w * right / 1000; ++x) {
            const std::uint32_t p = picture.pixels[static_cast<std::size_t>(y * w + x)];
            if (test(static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                     static_cast<int>(p & 0xFF)))
                ++n;
        }
    return n;
}

// Plays the rounds (numbered from 1), the heap after each from the third on as the round before
// left it; then closes the game, which must end with code 0, and finishes the journey.
template <typename Round>
void PlayRoundsAndClose(Journey& journey, JourneyProgram& game, int rounds, const Round& round) {
    kalv::test::HeapState before;
    for (int r = 1; r <= rounds && !game.Ended(); ++r) {
        round(r);
        const kalv::test::HeapState now = game.Heap();
        if (r > 2) journey.ExpectHeapAsBefore(before, now, "round " + std::to_string(r));
        before = now;
    }
    game.Close();
    EXPECT_EQ(game.WaitForExit(), 0);
    journey.Finish();
}

// The screens of the main menu, as the arrow keys reach them from Start Game, which the main
// menu highlights whenever it is built again.
struct FrontEndScreen {
    const char* step;
    std::vector<JourneyKey> path;
};
inline const FrontEndScreen kScreens[] = {
    {"load", {keys::kDown}},
    {"sound", {keys::kDown, keys::kDown}},
    {"controls", {keys::kDown, keys::kDown, keys::kDown}},
    {"options", {keys::kDown, keys::kDown, keys::kDown, keys::kDown}},
    {"display", {keys::kRight}},
    {"quit", {keys::kLeft}},
};

// A screen of the main menu in and out; the pictures are steps of the journey when the round
// has a name.
inline void VisitScreen(Journey& journey, JourneyProgram& game, const FrontEndScreen& screen,
                        const std::string& round) {
    for (const JourneyKey& key : screen.path) {
        game.Press(key);
        game.Run(kSettle);
    }
    game.Press(keys::kEnter);
    game.Run(kScreenChange);
    if (!round.empty()) journey.Step(game, round + "_" + screen.step);
    game.Press(keys::kEscape);
    game.Run(kScreenChange);
    if (!round.empty()) journey.Step(game, round + "_" + screen.step + "_left");
}

// The autorun window's buttons: a point inside each.
struct Button {
    const char* step;
    int x, y;
};
constexpr Button kPlay{"play", 549, 202};
constexpr Button kInstall{"install", 538, 254};
constexpr Button kDirectX{"directx", 547, 305};
constexpr Button kQuit{"quit", 541, 352};

// Each button of the autorun's window lit under the mouse, a step each; a click on Quit ends
// the autorun.
inline void HoverEachButtonAndQuit(Journey& journey, JourneyProgram& autorun) {
    for (const Button& button : {kPlay, kInstall, kDirectX, kQuit}) {
        autorun.Move(button.x, button.y);
        autorun.Run(kSettle);
        journey.Step(autorun, std::string("hover_") + button.step);
    }
    autorun.Click(kQuit.x, kQuit.y);
    EXPECT_EQ(autorun.WaitForExit(), 0);
}

// On the autorun's clock: the window's start.
constexpr unsigned kAutorunStart = 2000;

inline std::string CdProgram(const char* name) {
    return Journey::DemoCd() + "/" + name;
}

} // namespace journey_paths
