// The player's actions: the point ahead that the action keys test against, the hotspots that
// start a screen, the keys turned into world modes each tick, and the turn towards a speaker.
#pragma once

#include <cstdint>

struct Character;

// The control words of the action keys.
constexpr std::int32_t kOpenDoorWord = 0;
constexpr std::int32_t kTalkWord = 1;
constexpr std::int32_t kAccessScreenWord = 2;
constexpr std::int32_t kCursorWord = 3;
constexpr std::int32_t kInventoryWord = 4;
// The inventory and the pointer are offered on the station decks up to this one.
constexpr std::int32_t kLastMenuDeck = 12;
// The reach of the point ahead, and the distance under which a speaker makes the player back
// away, and the angle within which the player does not turn to one.
constexpr std::int32_t kAheadReach = 600;
constexpr std::int32_t kSpeakerTooClose = 300;
constexpr std::int32_t kSpeakerInView = 256;

// The point ahead: the camera's x, y plus twice the step vector.
void UpdatePointAhead();
// The city-block distance of (x, y) from the point ahead when below 600, else 0.
std::int32_t DistanceFromPointAhead(std::int32_t x, std::int32_t y);
// Starts the screen of the first hotspot within reach of the point ahead; 1 when one fired.
std::int32_t CheckHotspots();
// The player's action keys of one tick.
void PlayerInput();
// Latches the turn (or the step back) that brings the speaking character into view.
void TurnPlayerToSpeaker(const Character& character);
