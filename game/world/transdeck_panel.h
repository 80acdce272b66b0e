// The player at the deck transport: the station the player stands at, the panel's keys that
// choose a destination deck, and the panel's two texts in the HUD's text box.
#pragma once

#include <cstdint>

#include "port/prim_records.h"

// The control words of the panel's OK and of the Shift that holds its up and down keys.
constexpr std::int32_t kOkWord = 10;
constexpr std::int32_t kShiftWord = 15;

// Set while the player stands in a station cell; the deck the panel has chosen.
extern std::int32_t g_InTransDeckStation;
extern std::int32_t g_TransDeckChosen;

// The panel's texts (-1 when not shown), the status shown and the destination last shown.
struct TransDeckPanelState {
    std::int32_t title = -1;
    std::int32_t status = -1;
    std::int32_t statusIndex = 3;
    std::int32_t shown = -1;
};
extern TransDeckPanelState g_TransDeckPanel;
// A new game's panel and player: no station, nothing shown, the idle status.
void ResetTransDeckPanel();

// When the player's cell changed: a station cell of this deck makes its shaft the player's
// station and holds it while the player stands there (1); any other cell gives the station up.
std::int32_t UpdateTransDeckStation();
// The station the player stood in stays held for a use's time after the player left.
void ClearTransDeckStation();
// Chooses the deck on the panel of the player's station; answers the deck's access byte. A deck
// outside 0..12 is refused: 0, and nothing changes.
std::int32_t SelectTransDeckDestination(std::int32_t deck);
// The panel's keys while the player stands at it: 1 when it is left, by a confirmed transfer or
// by Cancel.
std::int32_t TransDeckInput();
// From the HUD while its mode is the deck transport: the title and the status, made again when
// the panel's destination changed.
void DrawTransDeckPanel(OTagCell* entry);
// Deletes the two texts.
void CloseTransDeckPanel();
