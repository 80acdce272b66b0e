// The player's action keys: the point ahead, the hotspots of terminals, machine panels and
// deck-transport panels, the doors, and the turn towards a character who speaks to the player.
#include "world/hud.h"
#include "world/player_actions.h"

#include <cstdlib>

#include "crew/character.h"
#include "crew/conversation.h"
#include "crew/talk_menu.h"
#include "port/fixed_math.h"
#include "port/pad_state.h"
#include "shell/game_processor.h"
#include "world/camera.h"
#include "world/deck_tables.h"
#include "world/figure.h"
#include "world/game_clock.h"
#include "world/hotspots.h"
#include "world/player_motion.h"
#include "world/scene_cells.h"
#include "world/transdeck_panel.h"
#include "world/walking.h"
#include "world/world_driver.h"
#include "world/world_pending.h"
#include "world/world_state.h"

namespace {

// Starts the screen of a hotspot of the kind.
void StartHotspot(std::int32_t kind) {
    if (kind == kHotspotTerminal) {
        g_WorldState = WS_SCREEN;
        SetHudMode(HUD_TERMINAL);
    } else if (kind == kHotspotMachine) {
        // Unlike the other two kinds, a machine panel leaves the HUD mode as it was.
        g_WorldState = WS_MACHINE;
    } else if (kind == kHotspotTransDeck) {
        g_WorldState = WS_TRANSDECK;
        SetHudMode(HUD_TRANSDECK);
        // The panel opens with the deck the player is on as the chosen destination.
        SelectTransDeckDestination(g_CurrentDeck);
    }
}

} // namespace

void UpdatePointAhead() {
    PlayerMotion& m = g_PlayerMotion;
    // The point lies two movement steps from the camera. It has to be brought up to date before
    // distances are measured from it.
    m.aheadX = g_CameraX + 2 * m.stepX;
    m.aheadY = g_CameraY + 2 * m.stepY;
}

std::int32_t DistanceFromPointAhead(std::int32_t x, std::int32_t y) {
    const std::int32_t d =
        std::abs(x - g_PlayerMotion.aheadX) + std::abs(y - g_PlayerMotion.aheadY);
    // The distance is the sum of both axis offsets, so 30 and 40 count as 70 and not 50. Callers
    // read 0 as out of reach.
    return d < kAheadReach ? d : 0;
}

std::int32_t CheckHotspots() {
    UpdatePointAhead();
    // This also guards the table lookups below, which read the start of the following deck as
    // well.
    if (g_CurrentDeck < 0 || g_CurrentDeck > kLastStationDeck) return 0;
    const Hotspot* first = kHotspots + kHotspotStart[g_CurrentDeck];
    // A deck's hotspots end where the next deck's begin, so two equal starts mean a deck without
    // hotspots.
    const Hotspot* last = kHotspots + kHotspotStart[g_CurrentDeck + 1];
    if (g_InTransDeckStation) {
        // Inside a transport station its own four hotspots replace the deck's list.
        first = kStationHotspots;
        last = kStationHotspots + 4;
    }
    for (const Hotspot* h = first; h < last; ++h) {
        if (DistanceFromPointAhead(h->x, h->y) == 0) continue;
        // The first hotspot within reach in table order wins, even if a later one is nearer.
        StartHotspot(h->kind);
        return 1;
    }
    return 0;
}

void PlayerInput() {
    const std::uint16_t doorKey = g_ControlWords.words[kOpenDoorWord];
    if (IsPlayerBusy()) {
        // A busy player can do one thing here: work the door ahead while the map is up.
        if (g_WorldState == WS_MAP && PadPressed(doorKey)) ToggleDoorAhead();
        return;
    }
    UpdatePointAhead();
    // The order sets the priority: a hotspot comes before a door, and a door before talking. An
    // access key press that finds no hotspot still lets the door be tried.
    const bool acted = (ControlPressed(kAccessScreenWord) && CheckHotspots()) ||
                       ((PadPressed(doorKey) || g_GameInput.leftHeld) && ToggleDoorAhead());
    if (!acted) {
        // While the screen effects' first effect runs nothing more is read.
        if (!IsEffectIdle(0)) return;
        const std::int32_t partner = ControlPressed(kTalkWord) ? FindCharacterAhead() : -1;
        if (partner < 0) {
            if (g_CurrentDeck > kLastMenuDeck) return;
            if (ControlPressed(kInventoryWord)) {
                g_WorldState = WS_INVENTORY;
                // Cleared before the menu opens, so that the same press is not taken again as
                // input there.
                PadClear(g_ControlWords.words[kInventoryWord]);
                OpenInventoryMenu();
            } else if (ControlPressed(kCursorWord)) {
                g_WorldState = WS_POINTER;
                PadClear(g_ControlWords.words[kCursorWord]);
                OpenCursorMode();
            }
            return;
        }
        g_WorldState = WS_TALK;
        StartPlayerTalk(0, partner);
        ConversationBlock& talk = g_CrewState.characters[0].conversation;
        // Only the low 15 bits are kept, so 40000 units are stored as 7232. A comparison with this
        // value must allow for the wrap at 32768.
        talk.lastLineClock = static_cast<std::uint16_t>(g_GameClock.units & 0x7FFF);
    }
    PadClear(static_cast<std::uint16_t>(g_ControlWords.words[kAccessScreenWord] |
                                        g_ControlWords.words[kTalkWord] | doorKey));
}

void TurnPlayerToSpeaker(const Character& character) {
    // The player's own movement keys take precedence over the automatic turn.
    for (const std::int32_t word : {kForwardsWord, kBackwardsWord, kLeftWord, kRightWord})
        if (ControlHeld(word)) return;
    std::int32_t tx = character.position.x, ty = character.position.y;
    // For a figure that is shown, its root position replaces the one in the character's record.
    if (FigureShown(character)) GetFigureRootPosition(character.figure, tx, ty);
    // Turns the angle from the x axis into a heading from the y axis: a speaker straight along +y
    // gives 0 and one along +x gives 1024, a quarter turn.
    std::int32_t d = (1024 - ratan2(ty - g_CameraY, tx - g_CameraX)) & (kFixedOne - 1);
    PlayerMotion& m = g_PlayerMotion;
    if (std::abs(tx - g_CameraX) + std::abs(ty - g_CameraY) < kSpeakerTooClose)
        m.keys |= MoveKey::kBackwards;
    if (g_PlayerRoll == kUpsideDown) {
        // Upside down, left and right change places, so the difference changes sign: heading 1000
        // and target 1500 give -500 instead of 500.
        d = kFixedOne - (-g_PlayerHeading & (kFixedOne - 1)) - d;
    } else {
        d -= g_PlayerHeading & (kFixedOne - 1);
    }
    // Folding into half a turn either way picks the shorter side: 3000 becomes -1096.
    while (d > kFixedOne / 2)
        d -= kFixedOne;
    while (d < -kFixedOne / 2)
        d += kFixedOne;
    if (std::abs(d) <= kSpeakerInView) return;
    // Only a movement key is set, so the turn itself is left to the player's motion.
    m.keys |= d < 0 ? MoveKey::kRight : MoveKey::kLeft;
}
