// The planes of a decoded film frame and the block decoder of LZSS frames. A frame is one
// buffer: the luma plane Y, then the two colour-difference planes U and V. LZSS frames write
// 6-bit samples (0 to 63) in 8 x 8 blocks.
#pragma once

#include <cstdint>

// LZSS frame flags.
namespace FilmFrameFlag {
constexpr std::uint32_t kFullColour = 1; // U and V at full size (clear: half width and height)
constexpr std::uint32_t kHalfLuma = 2;   // Y at half width
constexpr std::uint32_t kDelta = 4;      // changes to the previous frame (clear: a key frame)
} // namespace FilmFrameFlag

// The block side, and what a block takes from the two streams: three bytes of values and one
// selector byte for each of its 16 quads of 2 x 2 pixels.
constexpr std::uint32_t kFilmBlockSide = 8;
constexpr std::uint32_t kFilmBlockHeaderBytes = 3;
constexpr std::uint32_t kFilmBlockSelectorBytes = 16;

// The largest width or height a film may have. The game's films are far smaller; the bound keeps
// the planes that a damaged header asks for within reason.
constexpr std::uint32_t kMaxFilmSide = 1024;

struct FilmGeometry {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t lumaWidth = 0;
    std::uint32_t lumaHeight = 0;
    std::uint32_t colourWidth = 0;
    std::uint32_t colourHeight = 0;

    static FilmGeometry Of(std::uint32_t width, std::uint32_t height, std::uint32_t flags);
    std::uint32_t LumaBytes() const { return lumaWidth * lumaHeight; }
    std::uint32_t ColourBytes() const { return colourWidth * colourHeight; }
    std::uint32_t TotalBytes() const { return LumaBytes() + 2 * ColourBytes(); }
    // The 8 x 8 blocks that cover the three planes (part blocks at the edges are left out).
    std::uint32_t BlockCount() const;
};

// A sum of a sample and a change, limited the way the frame's clamp table does it: 0 to 63
// stay, 64 to 127 become 63, and negative sums and those of 128 and more become 0 (so a sum
// that wrapped around in eight bits comes out as 0 too).
constexpr std::uint8_t ClampSample(std::int32_t sum) {
    return static_cast<std::uint8_t>(sum < 0 ? 0 : sum < 64 ? sum : sum < 128 ? 63 : 0);
}

// The four 6-bit values of a block from its three header bytes.
void FilmBlockValues(const std::uint8_t* header, std::uint8_t values[4]);

// Decodes the blocks of Y, U and V in that order, each plane's blocks in raster order. The
// quads of a block are visited in raster order; a selector's 2-bit fields, lowest first, pick
// the value of the quad's bottom-right, bottom-left, top-right and top-left pixel. A key frame
// writes the values; a delta frame adds (value - 32) x 2 to each pixel through the clamp.
// Answers null, or what is wrong (streams too short for the blocks); the planes are untouched
// then.
const char* DecodeFilmBlocks(const FilmGeometry& geometry, const std::uint8_t* header,
                             std::uint32_t headerBytes, const std::uint8_t* selectors,
                             std::uint32_t selectorBytes, bool delta, std::uint8_t* planes);
// The same pixels as the former decoder made them, one pixel at a time: kept as the reference
// the quicker one is checked and timed against.
const char* DecodeFilmBlocksByPixel(const FilmGeometry& geometry, const std::uint8_t* header,
                                    std::uint32_t headerBytes, const std::uint8_t* selectors,
                                    std::uint32_t selectorBytes, bool delta, std::uint8_t* planes);
