// The frames of the speech balloons and framed boxes (their outline, a balloon's tail, a framed
// box's trail), the speech icons and the windows' scroll arrows.
#pragma once

#include <cstdint>

#include "crew/speech_boxes.h"
#include "port/coord_frame.h"
#include "port/prim_records.h"

// Adds the outline of the slot's rectangle (and for a balloon the tail to the speaker's point
// when it is on the screen) to the cell; the records of the two buffers take turns.
void DrawSpeechFrame(std::int32_t slot, const SpeechRect& rect, const ScreenPlace& point,
                     bool balloon, std::int32_t speaker, OTagCell* cell);
// The speech icon of a hidden speaker whose point is on the screen, above the point.
void DrawSpeechIcon(std::int32_t slot, const ScreenPlace& point, OTagCell* cell);
// The icon over a dark tile in the corner that tells that someone talks out of view (red when
// the station's computer finds no room).
void DrawOutOfViewIcon(bool red, OTagCell* cell);
// A scroll arrow, a flat triangle pointing up or down filling the rectangle, in the colour
// (0xBBGGRR); each slot has four arrows (0..3) of its own.
void DrawScrollArrow(std::int32_t slot, std::int32_t arrow, bool up, const SpeechRect& rect,
                     std::uint32_t bgr, OTagCell* cell);
// The frame is drawn once a frame: the next frame uses the other buffer's records.
void NextSpeechFrameBuffer();
