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
// The player's motion of one tick, as far as it exists: on deck 16 the roll follows the
// heading, and the camera takes the player's position and view.
void MovePlayerTick();
