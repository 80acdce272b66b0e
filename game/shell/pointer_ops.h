// The pointer operations of the world and the talk menus: the pointer placed and read in view
// pixels at either zoom, its two game shapes, keeping a pointer that lies outside the view
// while the game moves it, and its keyboard emulation.
#pragma once

#include <cstdint>

#include "core/point_rect.h"
#include "core/resource_id.h"

// The pointer images: the normal pointer and the pick pointer.
constexpr ResourceId kNormalPointerImage = 0x4C0001;
constexpr ResourceId kPickPointerImage = 0x4C0002;

// The mouse-look current position, in screen pixels: where the game's pointer handling takes
// the next pointer move from.
extern CPoint g_MouseLookCurrent;
// The pointer position SavePointerPos kept; -1, -1 when none.
extern CPoint g_SavedPointerPos;

// Moves the pointer to the view pixel (x, y) and makes that the mouse-look current position.
void SetCursorCell(std::int32_t x, std::int32_t y);
// The view pixel under the pointer, each axis truncated toward zero; 0, 0 without a window or
// a pointer.
void GetCursorCell(std::int32_t& x, std::int32_t& y);
// While the game window is open: shape 1 is the pick pointer, shape 2 the normal pointer;
// other shapes change nothing.
void SetCursorShape(std::int32_t shape);
// Keeps the pointer position when the pointer lies outside the view, else keeps none.
void SavePointerPos();
// Moves the pointer back to the kept position, when one is kept.
void RestorePointerPos();
// The pointer's keyboard emulation on, unless the key translator runs; and off.
void ShowGameCursor();
void HideGameCursor();
// Whether the pointer's image is drawn.
void SetPointerEnabled(std::int32_t flag);
