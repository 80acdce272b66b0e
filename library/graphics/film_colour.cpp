// The conversion of film frames into palette indices or 16-bit pixels.
#include "graphics/film_colour.h"

#include <algorithm>
#include <cstring>

#include "graphics/palette.h"

namespace {

// Holds a colour part to one byte's range, since the conversion can overshoot: luma 128 with v at
// 120 gives a red of 296, which becomes 255.
std::int32_t Limit(std::int32_t v) {
    return std::clamp(v, 0, 255);
}

// Both modes produce one-byte palette indices, so this one test decides which inputs Build needs,
// how large its tables are and whether PixelBytes gives 1 or 2.
bool IsPaletteMode(std::int32_t mode) {
    return mode == PixelMode::k8Bit || mode == PixelMode::k4BitDesktop;
}

} // namespace

// Unpacks a 16-bit key: luma in bits 0 to 5, v in bits 6 to 10, u in bits 11 to 15. Luma is scaled
// by 4 to 0..252, and u and v by 8 and centred to -128..120. The factors are fixed point over
// 4096, so 5742 stands for about 1.402. Key 33824 (u 16, v 16, luma 32) has no colour difference
// and gives the grey 128, 128, 128.
FilmRgb FilmKeyColour(std::uint32_t k) {
    const std::int32_t y = static_cast<std::int32_t>(k & 63) * 4;
    const std::int32_t u = static_cast<std::int32_t>((k >> 11) & 31) * 8 - 128;
    const std::int32_t v = static_cast<std::int32_t>((k >> 6) & 31) * 8 - 128;
    FilmRgb c;
    c.red = Limit((4096 * y + 5742 * v) / 4096);
    c.green = Limit((4096 * y - 1408 * u - 2926 * v) / 4096);
    c.blue = Limit((4096 * y + 7258 * u) / 4096);
    return c;
}

// Works out the answer for every key in advance, so that converting a pixel is a single lookup.
// Palette modes need both palette and inverse, and other modes need pixels; when these are missing
// or memory is short the result is false and no tables are held.
bool CFilmColourTables::Build(std::int32_t mode, const PaletteEntry* palette,
                              const std::uint8_t* inverse, const std::uint16_t* pixels) {
    // The old tables go first, which also sets the mode to 0, so after a failure PixelBytes gives
    // 0 and the conversions do nothing.
    Free();
    const bool indexed = IsPaletteMode(mode);
    if (indexed ? (palette == nullptr || inverse == nullptr) : pixels == nullptr) return false;
    if (!m_table.Reserve(indexed ? kFilmKeys : kFilmKeys * 2)) return false;
    // Only palette modes have an error table. If it can't be had, the first table is given up too,
    // so the two are held together or not at all.
    if (indexed && !m_errors.Reserve(kFilmKeys)) {
        Free();
        return false;
    }
    for (std::uint32_t k = 0; k < kFilmKeys; ++k) {
        const FilmRgb c = FilmKeyColour(k);
        const std::uint32_t key15 = ColourKey(c.red, c.green, c.blue);
        if (indexed) {
            const std::uint8_t index = inverse[key15];
            const PaletteEntry& e = palette[index];
            // The luma of the palette colour actually chosen, again over 4096. The factors add up
            // to 4095, so pure white comes out as 254.
            const std::int32_t luma = (1224 * e.red + 2404 * e.green + 467 * e.blue) / 4096;
            const std::int32_t y = static_cast<std::int32_t>(k & 63) * 4;
            // The difference is kept as a signed byte, as the tables always have.
            const auto difference = static_cast<std::int8_t>(y - luma);
            m_table.Data()[k] = index;
            // Quartered because one step of the key's luma is worth 4: a wanted luma of 128
            // against a palette colour of 148 gives -20, stored as -5. A signed byte divided by 4
            // stays within -32..31.
            m_errors.Data()[k] =
                static_cast<std::uint8_t>(static_cast<std::int8_t>(difference / 4));
        } else {
            const std::uint16_t pixel = pixels[key15];
            std::memcpy(m_table.Data() + 2 * k, &pixel, 2);
        }
    }
    // Splits each possible error into 7, 3, 5 and 1 sixteenths. The cast makes the index from the
    // error's byte, so -1 is found at 255. The last share takes whatever rounding left over, so
    // the four always add up to the error: 5 splits into 2, 0, 1 and 2.
    for (std::int32_t e = -128; e < 128; ++e) {
        const auto i = static_cast<std::uint8_t>(e);
        m_weights[0][i] = e * 7 / 16;
        m_weights[1][i] = e * 3 / 16;
        m_weights[2][i] = e * 5 / 16;
        m_weights[3][i] = e - m_weights[0][i] - m_weights[1][i] - m_weights[2][i];
    }
    // Set last, as a mode other than 0 is what tells the other methods that the tables are
    // complete.
    m_mode = mode;
    return true;
}

void CFilmColourTables::Free() {
    m_table.Free();
    m_errors.Free();
    m_mode = 0;
}

std::int32_t CFilmColourTables::PixelBytes() const {
    return m_mode == 0 ? 0 : IsPaletteMode(m_mode) ? 1 : 2;
}

// Gives 0 when there is no error table, which is the case in 16-bit modes as well as before a
// successful Build.
std::int8_t CFilmColourTables::ErrorOf(std::uint32_t key) const {
    return m_errors.Empty() ? 0 : static_cast<std::int8_t>(m_errors.Data()[key & 0xFFFF]);
}

// Gives 0 unless the tables hold 16-bit pixels. The copy goes through memcpy because the table is
// stored as plain bytes.
std::uint16_t CFilmColourTables::PixelOf(std::uint32_t key) const {
    std::uint16_t pixel = 0;
    if (PixelBytes() == 2) std::memcpy(&pixel, m_table.Data() + 2 * (key & 0xFFFF), 2);
    return pixel;
}

namespace {

// The part of the frame a conversion writes, limited to the frame; empty when there is
// nothing to do (no tables, a pixel size that is not the tables', a frame out of bounds).
struct ConvertArea {
    // The right and bottom edges are exclusive, and the default of all zeros counts as empty, so
    // AreaOf can return {} to mean nothing to do.
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

// The size checks come before any arithmetic: zero sizes would be divided by later, and sides
// above kMaxFilmSide would overrun the column arrays in Convert. An area at x -10 with width 50 in
// a frame 320 wide becomes columns 0 to 40.
ConvertArea AreaOf(const FilmPlaneView& view, const FilmTarget& target, std::int32_t bytes) {
    const FilmGeometry& g = view.geometry;
    if (bytes == 0 || bytes != target.bytesPerPixel || view.planes == nullptr) return {};
    if (g.width == 0 || g.height == 0 || g.width > kMaxFilmSide || g.height > kMaxFilmSide)
        return {};
    if (g.lumaWidth == 0 || g.colourWidth == 0 || g.colourHeight == 0) return {};
    if (target.rows == nullptr) return {};
    const auto w = static_cast<std::int32_t>(g.width);
    const auto h = static_cast<std::int32_t>(g.height);
    return {std::max<std::int32_t>(0, target.area.x), std::max<std::int32_t>(0, target.area.y),
            std::min<std::int32_t>(w, target.area.x + target.area.width),
            std::min<std::int32_t>(h, target.area.y + target.area.height)};
}

} // namespace

// Draws the area of the frame into the target's rows. Palette modes with a work buffer diffuse the
// error; everything else is looked up pixel by pixel. The work buffer must hold up to (width + 1)
// * (height + 1) bytes, and its former contents are overwritten.
void CFilmColourTables::Convert(const FilmPlaneView& view, const FilmTarget& target,
                                std::uint8_t* work) const {
    const std::int32_t bytes = PixelBytes();
    const ConvertArea area = AreaOf(view, target, bytes);
    if (area.Empty()) return;
    const FilmGeometry& g = view.geometry;
    const auto w = static_cast<std::int32_t>(g.width);
    const auto h = static_cast<std::int32_t>(g.height);

    // Where each output column finds its samples, and each sample value's part of the key.
    std::uint16_t lumaColumn[kMaxFilmSide];
    std::uint16_t colourColumn[kMaxFilmSide];
    for (std::uint32_t x = 0; x < g.width; ++x) {
        // Scales by rounding down to the nearest stored sample: with 160 colour samples for 320
        // columns, column 5 uses sample 2.
        lumaColumn[x] = static_cast<std::uint16_t>(x * g.lumaWidth / g.width);
        colourColumn[x] = static_cast<std::uint16_t>(x * g.colourWidth / g.width);
    }
    const std::uint32_t shift = view.sampleShift;
    std::uint8_t lumaKey[256];
    std::uint16_t uKey[256], vKey[256];
    // The three parts occupy separate bits of the key, so they can be prepared per sample value
    // and joined with a plain OR for each pixel.
    for (std::uint32_t sample = 0; sample < 256; ++sample) {
        lumaKey[sample] = static_cast<std::uint8_t>(FilmKey(sample >> shift, 0, 0));
        uKey[sample] = static_cast<std::uint16_t>(FilmKey(0, sample >> shift, 0));
        vKey[sample] = static_cast<std::uint16_t>(FilmKey(0, 0, sample >> shift));
    }
    const std::uint8_t* yPlane = view.planes;
    // The planes lie one after another, Y then U then V, without gaps.
    const std::uint8_t* uPlane = yPlane + g.LumaBytes();
    const std::uint8_t* vPlane = uPlane + g.ColourBytes();
    // The start of row y's colour samples within the U and V planes.
    const auto colourRow = [&](std::int32_t y) {
        // The division must come before the multiplication by colourWidth, so that the offset is
        // the start of a whole row. With heights 240 and 120 and a colour width of 160, row 5
        // gives 2 * 160 = 320; multiplying first would give 400, the middle of a row.
        return static_cast<std::uint32_t>(y) * g.colourHeight / g.height * g.colourWidth;
    };
    const std::uint8_t* table = m_table.Data();

    if (bytes == 2 || work == nullptr) {
        // No diffusion: each pixel of the area on its own, row by row. With full-width luma and
        // half-width colour (the usual layout), a pair of pixels from an even column shares its
        // colour samples, whose part of the key is found once for both.
        const bool pairs = g.lumaWidth == g.width && 2 * g.colourWidth == g.width;
        for (std::int32_t y = area.y0; y < area.y1; ++y) {
            std::uint8_t* row = target.rows[y];
            // A null row is simply left out, and the rest of the area is still drawn.
            if (row == nullptr) continue;
            const std::uint8_t* luma = yPlane + static_cast<std::uint32_t>(y) * g.lumaWidth;
            const std::uint8_t* u = uPlane + colourRow(y);
            const std::uint8_t* v = vPlane + colourRow(y);
            std::int32_t x = area.x0;
            if (pairs && bytes == 2) {
                // From the first even column; the odd one before it goes the common way.
                const std::int32_t even = x + (x & 1);
                // For an area of columns 3 to 9 (exclusive) this draws 4 to 7 and leaves x at 8
                // for the loop below. Halving x equals the colourColumn lookup here, because the
                // colour plane is exactly half as wide.
                for (x = even; x + 1 < area.x1; x += 2) {
                    const std::uint32_t x2 = static_cast<std::uint32_t>(x) / 2;
                    const std::uint32_t colour = uKey[u[x2]] | vKey[v[x2]];
                    std::memcpy(row + 2 * x, table + 2 * (colour | lumaKey[luma[x]]), 2);
                    std::memcpy(row + 2 * x + 2, table + 2 * (colour | lumaKey[luma[x + 1]]), 2);
                }
                // The skipped odd column is drawn separately, since x has already moved past it.
                if (even != area.x0) {
                    const std::uint32_t key = uKey[u[colourColumn[area.x0]]] |
                                              vKey[v[colourColumn[area.x0]]] |
                                              lumaKey[luma[lumaColumn[area.x0]]];
                    std::memcpy(row + 2 * area.x0, table + 2 * key, 2);
                }
            }
            // After the pairs at most one column is left; without them x is still at the left edge
            // and this loop draws the whole row.
            for (; x < area.x1; ++x) {
                const std::uint32_t key = uKey[u[colourColumn[x]]] | vKey[v[colourColumn[x]]] |
                                          lumaKey[luma[lumaColumn[x]]];
                if (bytes == 1) {
                    row[x] = table[key];
                } else {
                    std::memcpy(row + 2 * x, table + 2 * key, 2);
                }
            }
        }
        return;
    }

    // Diffusion: the luma goes through the work buffer, and every pixel above the area's
    // bottom is visited in the same order (2 x 2 quads) so that each error lands where it
    // always has; errors only travel right and down, so the rows below change nothing.
    const std::int32_t stride = w + 1;
    // Each line has one spare column, which takes the errors pushed past the right edge. The
    // lower-left share of column 0 also lands there, in its own line's spare column. That column
    // is never drawn.
    const std::int32_t rows = area.y1;
    for (std::int32_t y = 0; y <= std::min(h, rows + 1); ++y) {
        std::uint8_t* line = work + y * stride;
        // At y equal to the height there is no luma row, so the last one is addressed instead and
        // the line is filled with zeros. It only receives the errors of the bottom row.
        const std::uint8_t* luma =
            yPlane + static_cast<std::uint32_t>(std::min(y, h - 1)) * g.lumaWidth;
        for (std::int32_t x = 0; x < stride; ++x)
            line[x] = x < w && y < h ? lumaKey[luma[lumaColumn[x]]] : 0;
    }
    const std::uint8_t* errors = m_errors.Data();
    // The result is later ORed into a key, so it must stay within the six luma bits or it would
    // alter the colour bits beside them.
    const auto add = [](std::uint8_t& sample, std::int32_t part) {
        sample = ClampSample(sample + part);
    };
    // The order within a quad is top left, top right, bottom left, bottom right, then on to the
    // next quad. It shapes the picture: the lower-left share of pixel (2, 0) reaches (1, 1) only
    // after that pixel has been visited. A plain row-by-row loop would give a different result.
    for (std::int32_t y0 = 0; y0 < rows; y0 += 2) {
        const std::uint32_t colour[2] = {colourRow(y0), y0 + 1 < rows ? colourRow(y0 + 1) : 0};
        for (std::int32_t x0 = 0; x0 < w; x0 += 2) {
            for (std::int32_t i = 0; i < 4; ++i) {
                const std::int32_t x = x0 + (i & 1);
                const std::int32_t y = y0 + (i >> 1);
                // With an odd width or an odd number of rows the last quads are incomplete, and
                // their outside pixels are passed over.
                if (x >= w || y >= rows) continue;
                const std::uint32_t c = colour[i >> 1] + colourColumn[x];
                std::uint8_t* at = work + y * stride + x;
                // The luma is read from the work buffer, not the plane, so it includes the errors
                // of the pixels visited before.
                const std::uint32_t key = uKey[uPlane[c]] | vKey[vPlane[c]] | *at;
                const auto e = static_cast<std::int8_t>(errors[key]);
                add(at[1], Weight(0, e));
                add(at[stride - 1], Weight(1, e));
                add(at[stride], Weight(2, e));
                add(at[stride + 1], Weight(3, e));
                // Tested only after the errors are passed on: pixels outside the area still
                // influence those inside, so redrawing a part matches the same part of a whole
                // frame.
                if (x < area.x0 || x >= area.x1 || y < area.y0) continue;
                if (std::uint8_t* row = target.rows[y]) row[x] = table[key];
            }
        }
    }
}

// Does the conversion with a single loop for both pixel sizes, finding the samples of each pixel
// by its own calculation instead of through prepared key parts. Its limits and its demands on the
// work buffer are those of Convert.
void CFilmColourTables::ConvertByDivision(const FilmPlaneView& view, const FilmTarget& target,
                                          std::uint8_t* work) const {
    const FilmGeometry& g = view.geometry;
    const std::int32_t bytes = PixelBytes();
    if (bytes == 0 || bytes != target.bytesPerPixel || view.planes == nullptr) return;
    if (g.width == 0 || g.height == 0 || g.width > kMaxFilmSide || g.height > kMaxFilmSide) return;
    if (g.lumaWidth == 0 || g.colourWidth == 0 || g.colourHeight == 0) return;
    const auto w = static_cast<std::int32_t>(g.width);
    const auto h = static_cast<std::int32_t>(g.height);
    const std::int32_t ax0 = std::max<std::int32_t>(0, target.area.x);
    const std::int32_t ay0 = std::max<std::int32_t>(0, target.area.y);
    const std::int32_t ax1 = std::min<std::int32_t>(w, target.area.x + target.area.width);
    const std::int32_t ay1 = std::min<std::int32_t>(h, target.area.y + target.area.height);
    if (ax0 >= ax1 || ay0 >= ay1 || target.rows == nullptr) return;

    // Where each output column and row finds its samples, so that the loops only look up.
    std::uint16_t lumaColumn[kMaxFilmSide];
    std::uint16_t colourColumn[kMaxFilmSide];
    for (std::uint32_t x = 0; x < g.width; ++x) {
        lumaColumn[x] = static_cast<std::uint16_t>(x * g.lumaWidth / g.width);
        colourColumn[x] = static_cast<std::uint16_t>(x * g.colourWidth / g.width);
    }
    const std::uint8_t* yPlane = view.planes;
    const std::uint8_t* uPlane = yPlane + g.LumaBytes();
    const std::uint8_t* vPlane = uPlane + g.ColourBytes();
    const std::uint32_t shift = view.sampleShift;
    const auto luma = [&](std::int32_t x, std::int32_t y) -> std::uint32_t {
        return (yPlane[static_cast<std::uint32_t>(y) * g.lumaWidth + lumaColumn[x]] >> shift) & 63;
    };
    // The colour part of the key, with the luma bits left at 0 for the caller to fill in by OR.
    const auto colourKey = [&](std::int32_t x, std::int32_t y) -> std::uint32_t {
        const std::uint32_t i =
            static_cast<std::uint32_t>(y) * g.colourHeight / g.height * g.colourWidth +
            colourColumn[x];
        return FilmKey(0, uPlane[i] >> shift, vPlane[i] >> shift);
    };

    // Only palette tables come with errors to spread, so 16-bit pixels are converted directly even
    // when a work buffer is given.
    const bool dither = bytes == 1 && work != nullptr;
    const std::int32_t stride = w + 1;
    // Errors only travel right and down, so the rows below the area change nothing in it.
    const std::int32_t rows = ay1;
    if (dither) {
        for (std::int32_t y = 0; y <= std::min(h, rows + 1); ++y) {
            std::uint8_t* line = work + y * stride;
            for (std::int32_t x = 0; x < stride; ++x)
                line[x] = x < w && y < h ? static_cast<std::uint8_t>(luma(x, y)) : 0;
        }
    }
    const std::uint8_t* table = m_table.Data();
    const std::uint8_t* errors = m_errors.Data();
    // The quad order matters only for diffusion, but it is used for direct conversion too, where
    // each pixel stands alone and any order gives the same picture.
    for (std::int32_t y0 = 0; y0 < rows; y0 += 2) {
        for (std::int32_t x0 = 0; x0 < w; x0 += 2) {
            for (std::int32_t i = 0; i < 4; ++i) {
                const std::int32_t x = x0 + (i & 1);
                const std::int32_t y = y0 + (i >> 1);
                if (x >= w || y >= rows) continue;
                std::uint32_t key;
                if (dither) {
                    std::uint8_t* at = work + y * stride + x;
                    key = colourKey(x, y) | *at;
                    const auto e = static_cast<std::int8_t>(errors[key]);
                    const auto add = [](std::uint8_t& sample, std::int32_t part) {
                        sample = ClampSample(sample + part);
                    };
                    // Right, lower left, below and lower right, in the order of the weights. An
                    // error of 5 adds 2, 0, 1 and 2 to them.
                    add(at[1], Weight(0, e));
                    add(at[stride - 1], Weight(1, e));
                    add(at[stride], Weight(2, e));
                    add(at[stride + 1], Weight(3, e));
                } else {
                    key = colourKey(x, y) | luma(x, y);
                }
                // Skips only the drawing; the error of this pixel has already gone to its
                // neighbours.
                if (x < ax0 || x >= ax1 || y < ay0) continue;
                std::uint8_t* row = target.rows[y];
                if (row == nullptr) continue;
                if (bytes == 1) {
                    row[x] = table[key];
                } else {
                    std::memcpy(row + 2 * x, table + 2 * key, 2);
                }
            }
        }
    }
}
