// The world's driver: the game processor starts a new world, runs one world tick per frame and
// tears the world down; and the control words through which game code reads its keys.
#pragma once

#include <cstdint>

#include "port/screen_text.h"

// The 25 control words: each holds the pad bit of the key that performs one control, so a word
// whose bit is 0 never fires. The configuration record's 21 control codes overwrite 21 of
// them at the world's start.
constexpr int kControlWordCount = 25;
struct ControlWords {
    std::uint16_t words[kControlWordCount];
};
extern ControlWords g_ControlWords;
extern const ControlWords kDefaultControlWords;
// The control word that each of the record's control codes sets, in the record's order.
extern const std::int32_t kControlCodeWords[21];
// Whether the key of a control word went down this frame, and whether it is held.
bool ControlPressed(std::int32_t word);
bool ControlHeld(std::int32_t word);
constexpr int kCancelWord = 11;
constexpr int kPauseWord = 12;

// World globals the new game sets.
// Set while a HUD screen reads the keys itself.
extern std::int32_t g_HudCapture;
// Set by the scripts: the player may not move and pointer buttons are ignored.
extern std::int32_t g_PlayerLock;
// The deck (0..16) and cell the player is in, the camera's position on the deck and the
// player's heading (4096 to the turn).
extern std::int32_t g_CurrentDeck;
extern std::int32_t g_CurrentCell;
extern std::int32_t g_CameraX;
extern std::int32_t g_CameraY;
extern std::int32_t g_PlayerHeading;
// The deck-transport station the player stands at (-1 none).
extern std::int32_t g_TransDeckStation;
// The limb texture bank's handle.
extern std::int32_t g_LimbTextureBank;
// The draw context of the screen text the world adds to the ordering table each frame.
extern FrameDrawContext g_WorldTextContext;
// Set by the game menu's Load Game and Save Game with the open save panel, together with its
// own word for the panel; while set only the panel runs. The panel's result of the last frame:
// non-zero closes it at the next tick.
extern std::int32_t g_SavePanelRunning;
extern std::int32_t g_SavePanelMenuWord;
extern std::int32_t g_SavePanelResult;
// The pick highlight's sprite sheet, loaded at a new game.
extern std::uint16_t g_PickHighlightSheet;

// Where a new game puts the player.
constexpr std::int32_t kStartDeck = 3;
constexpr std::int32_t kStartCell = 16;
constexpr std::int32_t kStartCameraX = 2113;
constexpr std::int32_t kStartCameraY = 10910;
constexpr std::int32_t kStartHeading = 16;

// The game processor's Start and Stop.
void StartWorld();
void StopWorld();
// One frame of the world; answers 1.
std::int32_t WorldTick();
void NewGame();
// The world's share of the game processor's Stop.
void ShutdownWorld();
// Sets the control words from the record's control codes; a code of 0 leaves the default.
void TakeControlCodes(const std::uint16_t* codes);
