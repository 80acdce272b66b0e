// CFilmFrameCommand: the raster command that puts the film decoder's current frame into the
// current drawing surface's rows, and the film frame interface through which it is drawn. The
// film player arms the command for each frame (its decoder and frame size); a drawn command
// disarms itself.
#pragma once

#include <cstdint>

#include "graphics/primitives.h"

class CMovieDecoder;

// A surface's clip rectangle cut to a frame of width x height at the origin: a negative x or y
// moves into the size and becomes 0, an edge past the frame is cut to it, and a negative size
// makes both sizes 0.
CRect CutToFrame(const CRect& clip, std::int32_t width, std::int32_t height);

class CFilmFrameCommand : public CRasterCommand {
public:
    // When armed: the surface's clip rectangle cut to the frame (a negative x or y moves into
    // the size and becomes 0, an edge past the frame is cut to it, a negative size becomes 0),
    // the decoder converts its frame into the surface's rows there, and the surface reports
    // the rectangle changed; then the command disarms. Not armed: 0, nothing happens.
    virtual std::int32_t Draw();

    std::int16_t frameWidth = 0;
    std::int16_t frameHeight = 0;
    CMovieDecoder* decoder = nullptr;
    std::int32_t armed = 0;
};

// The one film frame command, and the film frame interface (set by the film player).
extern CFilmFrameCommand* g_pFilmFrameCommand;
extern CFilmFrameCommand* g_pFilmFrame;
