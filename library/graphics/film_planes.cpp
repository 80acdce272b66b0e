// Film frame planes and the block decoder of LZSS frames.
#include "graphics/film_planes.h"

#include <cstring>

// Lays out a frame as one luma and two colour planes and fills them block by block. The sizes set
// here decide how many blocks are read, and DecodeBlocks checks both input streams against that
// count before a plane decoder runs. Each block takes four 6-bit values from the header stream,
// and two-bit picks from the selector stream choose one for each pixel, either as the sample
// itself or as a change to the sample already there.
FilmGeometry FilmGeometry::Of(std::uint32_t width, std::uint32_t height, std::uint32_t flags) {
    FilmGeometry g;
    g.width = width;
    g.height = height;
    g.lumaWidth = (flags & FilmFrameFlag::kHalfLuma) ? width / 2 : width;
    g.lumaHeight = height;
    const bool full = (flags & FilmFrameFlag::kFullColour) != 0;
    g.colourWidth = full ? width : width / 2;
    g.colourHeight = full ? height : height / 2;
    return g;
}

// Each division drops a partial block, just as the plane decoders' loops stop at the last whole
// one. The two must agree, because the stream length checks rest on this count.
std::uint32_t FilmGeometry::BlockCount() const {
    const std::uint32_t s = kFilmBlockSide;
    return (lumaWidth / s) * (lumaHeight / s) + 2 * (colourWidth / s) * (colourHeight / s);
}

// Unpacks three bytes, most significant bits first: 0x12 0x34 0x56 gives 4, 35, 17, 22.
void FilmBlockValues(const std::uint8_t* h, std::uint8_t values[4]) {
    values[0] = static_cast<std::uint8_t>(h[0] >> 2);
    values[1] = static_cast<std::uint8_t>(((h[0] & 3) << 4) | (h[1] >> 4));
    values[2] = static_cast<std::uint8_t>(((h[1] & 15) << 2) | (h[2] >> 6));
    values[3] = static_cast<std::uint8_t>(h[2] & 63);
}

namespace {

// The quad's pixels in the order of a selector's fields, lowest first.
constexpr std::uint32_t kQuadX[4] = {1, 0, 1, 0};
// Field 0, the lowest two bits, is the bottom right pixel and field 3 the top left.
constexpr std::uint32_t kQuadY[4] = {1, 1, 0, 0};

using PlaneDecoder = void (*)(std::uint8_t* plane, std::uint32_t width, std::uint32_t height,
                              const std::uint8_t*& header, const std::uint8_t*& selectors,
                              bool delta);

// The former decoder: every pixel found from its field's place in the quad.
void DecodePlaneByPixel(std::uint8_t* plane, std::uint32_t width, std::uint32_t height,
                        const std::uint8_t*& header, const std::uint8_t*& selectors, bool delta) {
    const std::uint32_t s = kFilmBlockSide;
    for (std::uint32_t by = 0; by + s <= height; by += s) {
        for (std::uint32_t bx = 0; bx + s <= width; bx += s) {
            std::uint8_t values[4];
            FilmBlockValues(header, values);
            header += kFilmBlockHeaderBytes;
            // Values 0 to 63 become even changes from -64 to 62, and 32 leaves a pixel as it was.
            std::int32_t change[4];
            for (int i = 0; i < 4; ++i)
                change[i] = (values[i] - 32) * 2;
            for (std::uint32_t qy = 0; qy < s; qy += 2) {
                for (std::uint32_t qx = 0; qx < s; qx += 2) {
                    // Selector 0xB4 holds the picks 0, 1, 3, 2 from the lowest field up, so the
                    // top row takes values 2 and 3 and the bottom row values 1 and 0.
                    std::uint32_t selector = *selectors++;
                    for (int field = 0; field < 4; ++field, selector >>= 2) {
                        const std::uint32_t pick = selector & 3;
                        std::uint8_t& pixel =
                            plane[(by + qy + kQuadY[field]) * width + bx + qx + kQuadX[field]];
                        // A delta reads the old sample in place, so the plane must still hold the
                        // frame it builds on; a key frame ignores the old contents.
                        pixel = delta ? ClampSample(pixel + change[pick]) : values[pick];
                    }
                }
            }
        }
    }
}

// The same by quads: a selector's upper four bits are its quad's top row, left pixel first, and
// its lower four bits the bottom row. A key frame writes each row's two pixels from the block's
// sixteen pairs of values; a delta frame adds the two changes.
void DecodePlaneByQuad(std::uint8_t* plane, std::uint32_t width, std::uint32_t height,
                       const std::uint8_t*& header, const std::uint8_t*& selectors, bool delta) {
    const std::uint32_t s = kFilmBlockSide;
    for (std::uint32_t by = 0; by + s <= height; by += s) {
        for (std::uint32_t bx = 0; bx + s <= width; bx += s) {
            std::uint8_t values[4];
            FilmBlockValues(header, values);
            header += kFilmBlockHeaderBytes;
            // Points at the block's top left pixel and moves down two rows after each row of
            // quads.
            std::uint8_t* top = plane + by * width + bx;
            if (!delta) {
                // The index is the left pick times 4 plus the right pick, the same layout as half
                // a selector. For 0xB4 the top row uses pair 11, values 2 and 3, and the bottom
                // row pair 4, values 1 and 0.
                std::uint8_t pairs[16][2];
                for (std::uint32_t i = 0; i < 16; ++i) {
                    pairs[i][0] = values[i >> 2];
                    pairs[i][1] = values[i & 3];
                }
                for (std::uint32_t qy = 0; qy < s; qy += 2, top += 2 * width) {
                    for (std::uint32_t qx = 0; qx < s; qx += 2) {
                        // One byte is taken for each quad, so a block uses a quarter as many
                        // selector bytes as it has pixels; kFilmBlockSelectorBytes has to match
                        // this.
                        const std::uint32_t selector = *selectors++;
                        std::memcpy(top + qx, pairs[selector >> 4], 2);
                        std::memcpy(top + width + qx, pairs[selector & 15], 2);
                    }
                }
                continue;
            }
            std::int32_t change[4];
            for (int i = 0; i < 4; ++i)
                change[i] = (values[i] - 32) * 2;
            for (std::uint32_t qy = 0; qy < s; qy += 2, top += 2 * width) {
                std::uint8_t* bottom = top + width;
                for (std::uint32_t qx = 0; qx < s; qx += 2) {
                    const std::uint32_t selector = *selectors++;
                    // The picks run from the top two bits down: top left, top right, bottom left,
                    // bottom right. This must stay the reverse of the field order in kQuadX and
                    // kQuadY for both decoders to agree.
                    top[qx] = ClampSample(top[qx] + change[selector >> 6]);
                    top[qx + 1] = ClampSample(top[qx + 1] + change[(selector >> 4) & 3]);
                    bottom[qx] = ClampSample(bottom[qx] + change[(selector >> 2) & 3]);
                    bottom[qx + 1] = ClampSample(bottom[qx + 1] + change[selector & 3]);
                }
            }
        }
    }
}

// Both public decoders come through here and differ just in the plane decoder passed in. The plane
// decoders do no length checks of their own, so both streams are measured first, and a frame
// refused here leaves the planes untouched.
const char* DecodeBlocks(PlaneDecoder decode, const FilmGeometry& g, const std::uint8_t* header,
                         std::uint32_t headerBytes, const std::uint8_t* selectors,
                         std::uint32_t selectorBytes, bool delta, std::uint8_t* planes) {
    // Held in 64 bits so that the products below cannot wrap and let a short stream pass.
    const std::uint64_t blocks = g.BlockCount();
    if (blocks * kFilmBlockHeaderBytes > headerBytes) return "the block values run out";
    if (blocks * kFilmBlockSelectorBytes > selectorBytes) return "the block selectors run out";
    std::uint8_t* y = planes;
    std::uint8_t* u = y + g.LumaBytes();
    std::uint8_t* v = u + g.ColourBytes();
    // The header and selector pointers are passed by reference and advance, so each plane starts
    // reading where the one before it stopped. The order luma, first colour, second colour is
    // therefore part of the format.
    decode(y, g.lumaWidth, g.lumaHeight, header, selectors, delta);
    decode(u, g.colourWidth, g.colourHeight, header, selectors, delta);
    decode(v, g.colourWidth, g.colourHeight, header, selectors, delta);
    return nullptr;
}

} // namespace

const char* DecodeFilmBlocks(const FilmGeometry& g, const std::uint8_t* header,
                             std::uint32_t headerBytes, const std::uint8_t* selectors,
                             std::uint32_t selectorBytes, bool delta, std::uint8_t* planes) {
    return DecodeBlocks(&DecodePlaneByQuad, g, header, headerBytes, selectors, selectorBytes, delta,
                        planes);
}

// Takes the same input and gives the same planes and answers as DecodeFilmBlocks, so a change to
// one plane decoder needs its match in the other.
const char* DecodeFilmBlocksByPixel(const FilmGeometry& g, const std::uint8_t* header,
                                    std::uint32_t headerBytes, const std::uint8_t* selectors,
                                    std::uint32_t selectorBytes, bool delta, std::uint8_t* planes) {
    return DecodeBlocks(&DecodePlaneByPixel, g, header, headerBytes, selectors, selectorBytes,
                        delta, planes);
}
