// Film frame planes and the block decoder of LZSS frames.
#include "graphics/film_planes.h"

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

std::uint32_t FilmGeometry::BlockCount() const {
    const std::uint32_t s = kFilmBlockSide;
    return (lumaWidth / s) * (lumaHeight / s) + 2 * (colourWidth / s) * (colourHeight / s);
}

void FilmBlockValues(const std::uint8_t* h, std::uint8_t values[4]) {
    values[0] = static_cast<std::uint8_t>(h[0] >> 2);
    values[1] = static_cast<std::uint8_t>(((h[0] & 3) << 4) | (h[1] >> 4));
    values[2] = static_cast<std::uint8_t>(((h[1] & 15) << 2) | (h[2] >> 6));
    values[3] = static_cast<std::uint8_t>(h[2] & 63);
}

namespace {

// The quad's pixels in the order of a selector's fields, lowest first.
constexpr std::uint32_t kQuadX[4] = {1, 0, 1, 0};
constexpr std::uint32_t kQuadY[4] = {1, 1, 0, 0};

void DecodePlane(std::uint8_t* plane, std::uint32_t width, std::uint32_t height,
                 const std::uint8_t*& header, const std::uint8_t*& selectors, bool delta) {
    const std::uint32_t s = kFilmBlockSide;
    for (std::uint32_t by = 0; by + s <= height; by += s) {
        for (std::uint32_t bx = 0; bx + s <= width; bx += s) {
            std::uint8_t values[4];
            FilmBlockValues(header, values);
            header += kFilmBlockHeaderBytes;
            std::int32_t change[4];
            for (int i = 0; i < 4; ++i)
                change[i] = (values[i] - 32) * 2;
            for (std::uint32_t qy = 0; qy < s; qy += 2) {
                for (std::uint32_t qx = 0; qx < s; qx += 2) {
                    std::uint32_t selector = *selectors++;
                    for (int field = 0; field < 4; ++field, selector >>= 2) {
                        const std::uint32_t pick = selector & 3;
                        std::uint8_t& pixel =
                            plane[(by + qy + kQuadY[field]) * width + bx + qx + kQuadX[field]];
                        pixel = delta ? ClampSample(pixel + change[pick]) : values[pick];
                    }
                }
            }
        }
    }
}

} // namespace

const char* DecodeFilmBlocks(const FilmGeometry& g, const std::uint8_t* header,
                             std::uint32_t headerBytes, const std::uint8_t* selectors,
                             std::uint32_t selectorBytes, bool delta, std::uint8_t* planes) {
    const std::uint64_t blocks = g.BlockCount();
    if (blocks * kFilmBlockHeaderBytes > headerBytes) return "the block values run out";
    if (blocks * kFilmBlockSelectorBytes > selectorBytes) return "the block selectors run out";
    std::uint8_t* y = planes;
    std::uint8_t* u = y + g.LumaBytes();
    std::uint8_t* v = u + g.ColourBytes();
    DecodePlane(y, g.lumaWidth, g.lumaHeight, header, selectors, delta);
    DecodePlane(u, g.colourWidth, g.colourHeight, header, selectors, delta);
    DecodePlane(v, g.colourWidth, g.colourHeight, header, selectors, delta);
    return nullptr;
}
