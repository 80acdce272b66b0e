// Type headers and data of the resource classes.
#include "testkit/resource_data.h"

#include "testkit/adpcm_encoder.h"

namespace kalv::testkit {

namespace {

// Builds type headers and matching data for several resource classes, little-endian throughout.
// The header functions start from a zeroed TypeHeader and store fields at fixed offsets, so bytes
// they do not set stay zero. The data functions append to a byte vector; palettes and colour
// tables share a nearest-colour search, and fonts and frames share the ZRLE header and the
// run-length form that EncodeRle writes.
void Put16(TypeHeader& h, std::size_t at, std::uint16_t v) {
    h[at] = static_cast<std::uint8_t>(v);
    h[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(TypeHeader& h, std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i)
        h[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The row nearest to a colour (the first of equals).
std::uint8_t Nearest(const std::vector<Rgb>& rows, int red, int green, int blue) {
    int best = 0;
    long bestDistance = -1;
    // Stops at 256 rows because the answer is one byte. With no rows the answer is 0.
    for (std::size_t i = 0; i < rows.size() && i < 256; ++i) {
        const long dr = rows[i].red - red, dg = rows[i].green - green, db = rows[i].blue - blue;
        const long d = dr * dr + dg * dg + db * db;
        // A negative distance means nothing has been found yet; the strict < keeps the earlier of
        // two equally near rows.
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return static_cast<std::uint8_t>(best);
}

void AppendRows(Bytes& out, const std::vector<Rgb>& rows) {
    for (const auto& r : rows) {
        out.push_back(r.red);
        out.push_back(r.green);
        out.push_back(r.blue);
        out.push_back(0);
    }
}

// Appends 32768 bytes, one row index for every 15-bit colour, with red in the top five bits and
// blue in the lowest. Shifting by 3 brings each part to 0..248: key 31744 is red 248 with no green
// or blue.
void AppendInverse(Bytes& out, const std::vector<Rgb>& rows) {
    for (int key = 0; key < 32768; ++key) {
        const int red = ((key >> 10) & 31) << 3, green = ((key >> 5) & 31) << 3;
        const int blue = (key & 31) << 3;
        out.push_back(Nearest(rows, red, green, blue));
    }
}

} // namespace

TypeHeader ImageHeader(std::uint16_t width, std::uint16_t height, std::uint8_t bitsPerPixel,
                       std::uint8_t flags, std::uint32_t tableCount, std::uint16_t word10) {
    TypeHeader h{};
    Put16(h, 0, width);
    Put16(h, 4, height);
    h[8] = bitsPerPixel;
    h[9] = flags;
    Put16(h, 10, word10);
    Put32(h, 12, tableCount);
    return h;
}

// The table words are written as given, without adding the table's own size, so the caller decides
// what they count from.
Bytes ImageData(const std::vector<std::uint32_t>& table, const Bytes& pixels) {
    Bytes out;
    for (std::uint32_t offset : table) {
        const Bytes word = LE32(offset);
        out.insert(out.end(), word.begin(), word.end());
    }
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

TypeHeader ZrleHeader(std::int16_t x, std::int16_t y, std::uint16_t width, std::uint16_t height,
                      std::uint16_t word8, std::uint16_t word10) {
    TypeHeader h{};
    // Negative positions keep their two's complement bits: -2 is stored as FE FF.
    Put16(h, 0, static_cast<std::uint16_t>(x));
    Put16(h, 2, static_cast<std::uint16_t>(y));
    Put16(h, 4, width);
    Put16(h, 6, height);
    Put16(h, 8, word8);
    Put16(h, 10, word10);
    return h;
}

// Pixel value 0 is transparent. A byte 1..127 skips that many pixels, 0x80 + n is followed by n
// pixels, and 0x80 alone ends the row. The row 0 0 5 6 0 becomes 02 82 05 06 80. `pixels` must
// hold at least width * height bytes, as the rows are read through a bare pointer.
Bytes EncodeRle(std::uint16_t width, std::uint16_t height, const Bytes& pixels) {
    Bytes out;
    for (std::size_t row = 0; row < height; ++row) {
        const std::uint8_t* p = pixels.data() + row * width;
        std::size_t x = 0;
        // The row without its transparent tail.
        std::size_t end = width;
        // Drops trailing zeros, since the row end already covers them; a wholly transparent row is
        // a single 0x80.
        while (end > 0 && p[end - 1] == 0)
            --end;
        while (x < end) {
            std::size_t run = 0;
            if (p[x] == 0) {
                // A run must fit in seven bits, so longer ones are split: 300 transparent pixels
                // before a visible one give 127 127 46.
                while (x + run < end && p[x + run] == 0 && run < 127)
                    ++run;
                out.push_back(static_cast<std::uint8_t>(run));
            } else {
                while (x + run < end && p[x + run] != 0 && run < 127)
                    ++run;
                // The run is at least 1 here, so this byte is 0x81 or more and cannot be taken for
                // the row end.
                out.push_back(static_cast<std::uint8_t>(0x80 + run));
                out.insert(out.end(), p + x, p + x + run);
            }
            x += run;
        }
        out.push_back(0x80);
    }
    return out;
}

TypeHeader BitmapHeader(std::uint16_t width, std::uint16_t height, std::uint8_t bitsPerPixel,
                        std::uint8_t flags, std::uint16_t word10) {
    TypeHeader h{};
    Put16(h, 0, width);
    Put16(h, 4, height);
    h[8] = bitsPerPixel;
    h[9] = flags;
    Put16(h, 10, word10);
    return h;
}

TypeHeader TextureHeader(std::uint16_t width, std::uint16_t height, std::uint16_t flags,
                         std::uint32_t clutEntry, std::uint16_t word10) {
    TypeHeader h{};
    Put16(h, 0, width);
    Put16(h, 4, height);
    // One 16-bit word in the place where ImageHeader and BitmapHeader store two separate bytes.
    Put16(h, 8, flags);
    Put16(h, 10, word10);
    Put32(h, 12, clutEntry);
    return h;
}

// Asks `texel` for the pixels row by row from the top left, three bytes each. It is a plain
// function pointer, so a lambda passed here cannot capture.
Bytes TextureData(std::uint16_t width, std::uint16_t height, Rgb (*texel)(int x, int y)) {
    Bytes out;
    out.reserve(std::size_t{width} * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb c = texel(x, y);
            out.insert(out.end(), {c.red, c.green, c.blue});
        }
    }
    return out;
}

TypeHeader ClutHeader(std::uint32_t word0) {
    TypeHeader h{};
    Put32(h, 0, word0);
    return h;
}

// The inverse table follows the rows directly, so its start depends on their number: 256 rows take
// 1024 bytes and the whole 33792.
Bytes PaletteData(const std::vector<Rgb>& rows) {
    Bytes out;
    AppendRows(out, rows);
    AppendInverse(out, rows);
    return out;
}

// Starts like PaletteData and adds two tables of 65536 bytes, indexed by a * 256 + b, holding the
// row nearest to the product and to the mean of rows a and b. With 256 rows that is 164864 bytes.
// Both tables search all the rows for each pair, about 33 million comparisons at full size, so
// tests with few colours run much faster.
Bytes ClutData(const std::vector<Rgb>& rows) {
    Bytes out;
    AppendRows(out, rows);
    AppendInverse(out, rows);
    // Zero-filled at full size, so with fewer than 256 rows the pairs without a colour name row 0
    // and the second table keeps its place.
    Bytes modulate(65536, 0), average(65536, 0);
    for (std::size_t a = 0; a < rows.size() && a < 256; ++a) {
        for (std::size_t b = 0; b < rows.size() && b < 256; ++b) {
            const Rgb& x = rows[a];
            const Rgb& y = rows[b];
            // Dividing by 255 makes white neutral: 255 * 128 / 255 is 128 again.
            modulate[a * 256 + b] =
                Nearest(rows, x.red * y.red / 255, x.green * y.green / 255, x.blue * y.blue / 255);
            average[a * 256 + b] =
                Nearest(rows, (x.red + y.red) / 2, (x.green + y.green) / 2, (x.blue + y.blue) / 2);
        }
    }
    out.insert(out.end(), modulate.begin(), modulate.end());
    out.insert(out.end(), average.begin(), average.end());
    return out;
}

TypeHeader SampleHeader(const SampleSpec& spec) {
    TypeHeader h{};
    Put32(h, 0, spec.rate);
    h[4] = spec.is16Bit ? 1 : 0;
    h[5] = spec.stereo ? 1 : 0;
    h[6] = spec.adpcm ? 1 : 0;
    return h;
}

Bytes Pcm16(const std::vector<std::int16_t>& samples) {
    Bytes out;
    for (std::int16_t s : samples) {
        const Bytes word = LE16(static_cast<std::uint16_t>(s));
        out.insert(out.end(), word.begin(), word.end());
    }
    return out;
}

Bytes AdpcmData(const std::vector<std::int16_t>& samples, bool stereo) {
    // The leading :: is needed: inside kalv::testkit a plain testkit:: would find this namespace
    // instead of the global one.
    return ::testkit::EncodeAdpcm(samples, stereo);
}

TypeHeader MovieHeader(const MovieSpec& spec) {
    TypeHeader h{};
    h[0] = spec.hasAudio;
    h[1] = spec.hasVideo;
    h[2] = spec.stereo;
    h[3] = spec.is16Bit;
    h[4] = spec.compressed;
    h[5] = spec.keyInterval;
    Put16(h, 6, spec.word6);
    Put16(h, 8, spec.width);
    Put16(h, 10, spec.height);
    Put16(h, 12, spec.rate);
    Put16(h, 14, spec.chunkSize);
    return h;
}

// Writes two elements per glyph, the character code and then its image, so the order within a pair
// must be kept.
std::vector<ListElement> FontElements(const std::vector<GlyphSpec>& glyphs) {
    std::vector<ListElement> elements;
    for (const auto& g : glyphs) {
        elements.push_back({Code("INT "), LE32(g.character), {}});
        // A glyph without data becomes fully transparent: one 0x80 row end for each of its rows,
        // which keeps the data in step with the height in the header.
        const Bytes rle = g.rle.empty() ? Bytes(g.height, 0x80) : g.rle;
        elements.push_back({Code("ZRLE"), rle, ZrleHeader(g.x, g.y, g.width, g.height)});
    }
    return elements;
}

// Like FontElements but without the code element, so a frame is identified by its place in the
// list alone.
std::vector<ListElement> FrameElements(const std::vector<GlyphSpec>& frames) {
    std::vector<ListElement> elements;
    for (const auto& f : frames) {
        const Bytes rle = f.rle.empty() ? Bytes(f.height, 0x80) : f.rle;
        elements.push_back({Code("ZRLE"), rle, ZrleHeader(f.x, f.y, f.width, f.height)});
    }
    return elements;
}

} // namespace kalv::testkit
