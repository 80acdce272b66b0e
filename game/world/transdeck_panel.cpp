// The player at the deck transport: the station the player stands at and its hold, the panel's
// keys that choose and confirm a destination deck, and the panel's title and status texts.
#include "world/transdeck_panel.h"

#include "port/pad_state.h"
#include "port/screen_text.h"
#include "world/deck_tables.h"
#include "world/player_motion.h"
#include "world/transdeck.h"
#include "world/transdeck_panel_texts.h"
#include "world/world_driver.h"

// Ties the player's cell, the shaft station it belongs to and the panel's choice together.
// UpdateTransDeckStation sets the station and its hold, and TransDeckInput moves g_TransDeckChosen
// and writes it into the station's entry of g_StationDestinations. DrawTransDeckPanel knows of a
// new choice only by comparing that entry with panel.shown, so a change of status alone needs
// shown set to kRedraw to reach the screen.
std::int32_t g_InTransDeckStation = 0;
std::int32_t g_TransDeckChosen = -1;
TransDeckPanelState g_TransDeckPanel;

namespace {

// A destination no panel shows: the next drawing makes the texts again.
constexpr std::int32_t kRedraw = -2;

bool IsStationDeck(std::int32_t deck) {
    return deck >= 0 && deck < kTransDecks;
}

// The player's station on the current deck, or null.
std::int16_t* PlayerStationDestination() {
    // Both indices are tested because either may lie outside the table, so callers must expect
    // null.
    if (!IsStationDeck(g_CurrentDeck) || g_TransDeckStation < 0 || g_TransDeckStation >= kShafts)
        return nullptr;
    return &g_StationDestinations[g_CurrentDeck][g_TransDeckStation];
}

// The nearest deck from `from` on in the step's direction with a station on the player's shaft,
// or -1.
std::int32_t NextStationDeck(std::int32_t from, std::int32_t step) {
    // The search includes `from` itself, so callers pass the deck beside the chosen one. It does
    // not wrap: past deck 0 or 12 the answer is -1.
    for (std::int32_t deck = from; IsStationDeck(deck); deck += step)
        if (StationCell(deck, g_TransDeckStation) >= 0) return deck;
    return -1;
}

void DeleteTexts() {
    DeleteText(g_TransDeckPanel.title);
    DeleteText(g_TransDeckPanel.status);
    g_TransDeckPanel.title = g_TransDeckPanel.status = -1;
}

std::int32_t CentredText(const char* text, std::int32_t y, std::int32_t colour) {
    // The left edge follows from the measured width: a text 50 wide starts at 63 - 25 = 38.
    TextSize size;
    MeasureText(text, kTransDeckFont, size);
    return CreateText(text, kTransDeckTextBox, kTransDeckCentreX - size.width / 2, y,
                      kTransDeckFont, colour);
}

} // namespace

void ResetTransDeckPanel() {
    g_InTransDeckStation = 0;
    g_TransDeckChosen = -1;
    g_TransDeckPanel = TransDeckPanelState();
}

std::int32_t UpdateTransDeckStation() {
    const std::int32_t deck = g_CurrentDeck;
    // The cell must not be negative, since -1 in kStationCells means no station and would match a
    // current cell of -1.
    if (IsStationDeck(deck) && g_CurrentCell >= 0) {
        for (std::int32_t shaft = 0; shaft < kShafts; ++shaft) {
            if (kStationCells[deck][shaft] != g_CurrentCell) continue;
            g_TransDeckStation = shaft;
            g_InTransDeckStation = 1;
            HoldStationsForPlayer(shaft, deck, deck);
            return 1;
        }
    }
    // This has to come before the flag is cleared, because ClearTransDeckStation returns at once
    // when the flag is 0.
    ClearTransDeckStation();
    g_InTransDeckStation = 0;
    return 0;
}

void ClearTransDeckStation() {
    if (!g_InTransDeckStation || g_TransDeckStation < 0) return;
    // Replaces the player's negative hold with 180 frames, which can run out and so clear the
    // destination.
    HoldStations(g_TransDeckStation, g_CurrentDeck, g_CurrentDeck);
}

std::int32_t SelectTransDeckDestination(std::int32_t deck) {
    if (!IsStationDeck(deck)) return 0;
    g_TransDeckChosen = deck;
    // A deck without access is chosen and shown as well; only the status and the answer tell it
    // apart.
    if (std::int16_t* destination = PlayerStationDestination())
        *destination = static_cast<std::int16_t>(deck);
    const std::int32_t access = g_TransDeckAccess[deck];
    g_TransDeckPanel.statusIndex = access ? kTransDeckGranted : kTransDeckDenied;
    return access;
}

std::int32_t TransDeckInput() {
    if (!ControlHeld(kShiftWord)) {
        std::int32_t deck = -1;
        if (ControlPressed(kForwardsWord))
            deck = NextStationDeck(g_TransDeckChosen - 1, -1);
        else if (ControlPressed(kBackwardsWord))
            deck = NextStationDeck(g_TransDeckChosen + 1, 1);
        // With no further station that way deck is -1 and the choice stays as it was.
        if (deck >= 0) SelectTransDeckDestination(deck);
    }
    if (ControlPressed(kOkWord)) {
        PadClear(g_ControlWords.words[kOkWord]);
        if (!IsStationDeck(g_TransDeckChosen) || !g_TransDeckAccess[g_TransDeckChosen]) return 0;
        g_TransDeckPanel.statusIndex = kTransDeckConfirmed;
        SetStationDestination(g_TransDeckChosen, g_TransDeckStation, g_TransDeckChosen);
        // The destination was already written when the deck was chosen, so without this the
        // confirmed status would not be drawn.
        g_TransDeckPanel.shown = kRedraw;
        return 1;
    }
    if (ControlPressed(kCancelWord)) {
        PadClear(g_ControlWords.words[kCancelWord]);
        g_TransDeckChosen = g_CurrentDeck;
        g_TransDeckPanel.statusIndex = kTransDeckIdle;
        if (std::int16_t* destination = PlayerStationDestination()) *destination = -1;
        g_TransDeckPanel.shown = kRedraw;
        return 1;
    }
    return 0;
}

void DrawTransDeckPanel(OTagCell*) {
    TransDeckPanelState& panel = g_TransDeckPanel;
    const std::int16_t* destination = PlayerStationDestination();
    const std::int32_t d = destination ? *destination : -1;
    const bool texts = panel.title >= 0 || panel.status >= 0;
    if (d != panel.shown && texts) {
        DeleteTexts();
        // Granted and Denied are kept through the redraw, while the other two follow whether a
        // destination is set.
        if (panel.statusIndex == kTransDeckConfirmed || panel.statusIndex == kTransDeckIdle)
            panel.statusIndex = d < 0 ? kTransDeckIdle : kTransDeckConfirmed;
    }
    if (panel.title >= 0 || panel.status >= 0) return;
    const char* title = d < 0 || d >= kDeckCount ? kTransDeckTitle : kDeckInfo[d].name;
    panel.title = CentredText(title, kTransDeckTitleY, kTransDeckTitleColour);
    // The mask keeps the index within the four status texts.
    const TransDeckStatusText& status = kTransDeckStatus[panel.statusIndex & 3];
    panel.status = CentredText(status.text, kTransDeckStatusY, status.colour);
    panel.shown = d;
}

void CloseTransDeckPanel() {
    DeleteTexts();
}
