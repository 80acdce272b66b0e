// The player's eye: the camera frame that walks the deck (its x and depth the player's
// position, its height the eye height) and the port's view frame hung under it; the heading,
// pitch and roll that turn it.
#pragma once

#include <cstdint>

struct CoordFrame;

// The player's view: pitch (-750..750 by the keys) and roll (2048 upside down); the heading is
// the world driver's. The snap request asks the next tick to rebuild the view.
extern std::int32_t g_PlayerPitch;
extern std::int32_t g_PlayerRoll;
extern std::int32_t g_ViewSnapRequest;

// The camera frame (null before the first new game).
CoordFrame* PlayerCameraFrame();
// At a new game: the camera frame under the root, the view frame under it.
void CreateCameraFrame();
// Hangs the port's view frame under the camera frame, turned half a turn about the depth axis,
// so that the world's height runs up the screen. Also after a save or a load.
void AttachWorldToCamera();
// Puts the camera frame at the player's x, eye height and y, turned by the heading, pitch and
// roll.
void PlaceCameraFrame();
// Puts the camera frame at (x, eye height, y).
void PlaceCameraAt(std::int32_t x, std::int32_t y);
// Turns the camera frame: yaw about the vertical axis, then pitch, then roll (4096 to the turn).
void TurnCameraFrame(std::int32_t yaw, std::int32_t pitch, std::int32_t roll);
// The head's rest above the camera frame, and the view frame's place under it (the head bob).
constexpr std::int32_t kHeadRest = 30;
void PlaceHead(std::int32_t x, std::int32_t height);
