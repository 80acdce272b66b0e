// Golden pictures: reading a surface's pixels, the golden file formats, and the comparison.
//
// A golden image file holds "KALVGOLD", the width and height (16 bits each, little-endian), the
// depth (8 or 16), for 8 bits the 256 palette colours (red, green, blue), then runs of equal
// pixels: a 16-bit count and the value (one byte for 8 bits, two for 16). A golden checksum file
// is one line of text: width, height, depth and the checksum in hex.
#include "support/golden_image.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <optional>
#include <sstream>

#include "graphics/graphics_device.h"
#include "graphics/palette.h"
#include "graphics/raw_surface.h"

namespace kalv::test {

namespace {

// Turns surfaces and shown pictures into comparable values and checks them against golden files by
// exact pixels, by checksum or by a coarse grid of colours; plain text is compared line by line.
// Each picture check encodes the actual picture, then either writes it as the golden file when
// settings.update is set, or compares it with the stored one. A failed comparison goes through
// Mismatch, which leaves a PNG in the output folder. ReadSurfacePixels is the way in from a
// CRawSurface; it takes the palette or pixel format from global state, so it must run while the
// state that belongs to the drawing is still in place.
constexpr char kMagic[8] = {'K', 'A', 'L', 'V', 'G', 'O', 'L', 'D'};

using Bytes = std::vector<std::uint8_t>;

// Appends the low 16 bits, low byte first: 0x1234 becomes 0x34, 0x12. Higher bits are dropped, so
// the value has to fit in 16 bits.
void Put16(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

Bytes EncodeImage(const SurfacePixels& p) {
    Bytes out(std::begin(kMagic), std::end(kMagic));
    Put16(out, static_cast<std::uint32_t>(p.width));
    Put16(out, static_cast<std::uint32_t>(p.height));
    out.push_back(static_cast<std::uint8_t>(p.bits));
    if (p.bits == 8) {
        for (const PaletteEntry& e : p.palette)
            out.insert(out.end(), {e.red, e.green, e.blue});
    }
    for (std::size_t i = 0; i < p.values.size();) {
        std::size_t run = 1;
        // The limit keeps the count within its 16 bits, and a longer stretch simply goes on in the
        // next run: 70000 equal pixels become runs of 65535 and 4465. Runs pay no heed to row
        // ends, since the values are one flat list.
        while (i + run < p.values.size() && run < 0xFFFF && p.values[i + run] == p.values[i])
            ++run;
        Put16(out, static_cast<std::uint32_t>(run));
        if (p.bits == 8) {
            out.push_back(static_cast<std::uint8_t>(p.values[i]));
        } else {
            Put16(out, p.values[i]);
        }
        i += run;
    }
    return out;
}

// Reads a golden image; empty when the file is damaged.
std::optional<SurfacePixels> DecodeImage(const Bytes& in) {
    std::size_t at = 0;
    auto take = [&](std::size_t n) -> const std::uint8_t* {
        // The offset never passes the end of the input, so this subtraction cannot wrap. On a
        // short input nothing is consumed and the null result makes the decoder give up.
        if (in.size() - at < n) return nullptr;
        const std::uint8_t* p = in.data() + at;
        at += n;
        return p;
    };
    auto take16 = [&](std::uint32_t& value) {
        const std::uint8_t* p = take(2);
        if (p) value = static_cast<std::uint32_t>(p[0] | (p[1] << 8));
        return p != nullptr;
    };
    const std::uint8_t* magic = take(sizeof kMagic);
    if (!magic || !std::equal(std::begin(kMagic), std::end(kMagic), magic)) return std::nullopt;
    SurfacePixels p;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    const std::uint8_t* bits = nullptr;
    if (!take16(width) || !take16(height) || !(bits = take(1))) return std::nullopt;
    if (*bits != 8 && *bits != 16) return std::nullopt;
    p.width = static_cast<int>(width);
    p.height = static_cast<int>(height);
    p.bits = *bits;
    if (p.bits == 8) {
        for (PaletteEntry& e : p.palette) {
            const std::uint8_t* rgb = take(3);
            if (!rgb) return std::nullopt;
            // The file keeps three bytes a colour. Flags are zero here and in ReadSurfacePixels,
            // so palettes from both sources can be compared whole.
            e = {rgb[0], rgb[1], rgb[2], 0};
        }
    }
    const std::size_t total = std::size_t{width} * height;
    while (p.values.size() < total) {
        std::uint32_t run = 0;
        std::uint32_t value = 0;
        // A run of zero would never bring the loop nearer its end, and a run longer than the
        // pixels still wanted would overfill the picture. With 10 pixels wanted and 8 read, a run
        // of 3 marks the file as damaged.
        if (!take16(run) || run == 0 || run > total - p.values.size()) return std::nullopt;
        if (p.bits == 8) {
            const std::uint8_t* b = take(1);
            if (!b) return std::nullopt;
            value = *b;
        } else if (!take16(value)) {
            return std::nullopt;
        }
        p.values.insert(p.values.end(), run, static_cast<std::uint16_t>(value));
    }
    // Bytes left over after the last pixel also count as damage.
    if (at != in.size()) return std::nullopt;
    return p;
}

// Empty only when the file cannot be opened; a file of no bytes gives an empty vector, so callers
// can tell a missing golden file from a wrong one.
std::optional<Bytes> ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::error_code ignored;
    // The error can be ignored because a folder that could not be made shows up when the file in
    // it fails to open.
    std::filesystem::create_directories(path.parent_path(), ignored);
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

bool WritePicture(const plat::testing::Picture& picture, const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    return plat::testing::WritePng(picture, path.string());
}

bool WritePicture(const SurfacePixels& pixels, const std::filesystem::path& path) {
    return WritePicture(ToPicture(pixels), path);
}

std::string ChecksumLine(const SurfacePixels& p) {
    std::ostringstream line;
    // Hex is switched on after the sizes, so those stay decimal. The checksum is padded to 16
    // digits, the full width of 64 bits, so that equal pictures give equal text.
    line << p.width << ' ' << p.height << ' ' << p.bits << ' ' << std::hex << std::setw(16)
         << std::setfill('0') << PixelChecksum(p) << '\n';
    return line.str();
}

// A shown picture keeps colours, not pixel values: its depth is written as 24.
std::string ChecksumLine(const plat::testing::Picture& p) {
    std::ostringstream line;
    line << p.width << ' ' << p.height << " 24 " << std::hex << std::setw(16) << std::setfill('0')
         << plat::testing::Checksum(p) << '\n';
    return line.str();
}

// The first difference of two pictures of one shape, and how many pixels differ.
std::string Differences(const SurfacePixels& expected, const SurfacePixels& actual) {
    std::ostringstream out;
    // The pixel loop below uses one index for both pictures, so a difference in shape has to end
    // the comparison here.
    if (expected.width != actual.width || expected.height != actual.height ||
        expected.bits != actual.bits) {
        out << "the golden picture is " << expected.width << " x " << expected.height << " in "
            << expected.bits << " bits, this one " << actual.width << " x " << actual.height
            << " in " << actual.bits << " bits";
        return out.str();
    }
    // Equal indexes can still show other colours, so the palette is reported on its own; the
    // message may then end with 0 pixels differing.
    if (expected.bits == 8 && expected.palette != actual.palette) out << "the palette differs; ";
    std::size_t count = 0;
    for (std::size_t i = 0; i < actual.values.size(); ++i) {
        if (expected.values[i] == actual.values[i]) continue;
        // Only the first difference is spelled out, the rest are counted. In a picture 320 wide,
        // index 645 is reported as (5, 2). Decimal output is restored afterwards for the final
        // count.
        if (count++ == 0) {
            out << "first at (" << i % static_cast<std::size_t>(actual.width) << ", "
                << i / static_cast<std::size_t>(actual.width) << "): expected 0x" << std::hex
                << expected.values[i] << ", got 0x" << actual.values[i] << std::dec << "; ";
        }
    }
    out << count << " pixels differ";
    return out.str();
}

::testing::AssertionResult Mismatch(const plat::testing::Picture& actual, const std::string& name,
                                    const GoldenSettings& settings, const std::string& why) {
    // The result of writing the PNG is not looked at, because the check fails either way.
    const std::filesystem::path png = settings.outputFolder / (name + ".png");
    WritePicture(actual, png);
    return ::testing::AssertionFailure()
           << "golden picture " << name << ": " << why << "; this picture is in " << png.string()
           << " (KALV_UPDATE_GOLDEN=1 makes it the golden one)";
}

// Writes a golden text anew, and its picture into the output folder for the look it needs.
::testing::AssertionResult RenewGolden(const std::filesystem::path& golden, const std::string& text,
                                       const plat::testing::Picture& picture,
                                       const std::string& name, const GoldenSettings& settings) {
    if (!WriteFile(golden, text) || !WritePicture(picture, settings.outputFolder / (name + ".png")))
        return ::testing::AssertionFailure() << "cannot write " << golden.string();
    return ::testing::AssertionSuccess();
}

// Compares a checksum line with the golden <name>.sum, or writes it when updating; the picture
// goes into the output folder when it differs or is written anew.
::testing::AssertionResult MatchesChecksumLine(const std::string& line,
                                               const plat::testing::Picture& picture,
                                               const std::string& name,
                                               const GoldenSettings& settings) {
    const std::filesystem::path golden = settings.goldenFolder / (name + ".sum");
    // Updating comes before the golden file is read, so that a file that does not exist yet can be
    // created.
    if (settings.update) return RenewGolden(golden, line, picture, name, settings);
    const std::optional<Bytes> bytes = ReadFile(golden);
    if (!bytes) return Mismatch(picture, name, settings, "there is no " + golden.string());
    const std::string expected(bytes->begin(), bytes->end());
    if (expected == line) return ::testing::AssertionSuccess();
    // The whole text was compared, newline included; the message shows only the first golden line
    // and this line without its newline.
    return Mismatch(picture, name, settings,
                    "the golden checksum is \"" + expected.substr(0, expected.find('\n')) +
                        "\", this picture's \"" + line.substr(0, line.size() - 1) + "\"");
}

constexpr int kLayoutColumns = 16;
constexpr int kLayoutRows = 12;
constexpr int kLayoutSteps = 2;                                    // a cell's colour may be off by
// Of the 16 x 12 = 192 cells, 192 / 16 = 12 may differ.
constexpr int kLayoutCellsOff = kLayoutColumns * kLayoutRows / 16; // cells that may differ

// The size, then a row of cells a line: each cell's mean red, green and blue in sixteen steps.
std::string LayoutText(const plat::testing::Picture& p) {
    std::ostringstream text;
    text << p.width << ' ' << p.height << '\n';
    for (int row = 0; row < kLayoutRows; ++row) {
        for (int column = 0; column < kLayoutColumns; ++column) {
            // Multiplying before dividing spreads the remainder over the cells: a width of 100
            // puts the borders at 0, 6, 12, 18, 25 and so on to 100. Each cell begins where the
            // one before it ends, so no pixel is skipped or counted twice.
            const int x0 = p.width * column / kLayoutColumns,
                      x1 = p.width * (column + 1) / kLayoutColumns;
            const int y0 = p.height * row / kLayoutRows, y1 = p.height * (row + 1) / kLayoutRows;
            // One sum for each of red, green and blue, taken from bits 16 to 23, 8 to 15 and 0 to
            // 7 of the pixel.
            std::uint64_t sum[3] = {};
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += (p.At(x, y) >> (16 - 8 * c)) & 0xFF;
            // A picture narrower than 16 or lower than 12 pixels has cells without pixels; the
            // count of at least 1 avoids a division by zero and gives them 000.
            const std::uint64_t count =
                std::max<std::uint64_t>(1, std::uint64_t(x1 - x0) * std::uint64_t(y1 - y0));
            // The mean lies in 0 to 255, so dividing by 16 gives one hex digit: a mean of 200
            // gives 12, written as c.
            for (const std::uint64_t channel : sum)
                text << "0123456789abcdef"[channel / count / 16];
            text << (column + 1 < kLayoutColumns ? " " : "\n");
        }
    }
    return text.str();
}

// How many cells of two layouts of one size differ by more than the steps allowed; -1 when the
// sizes or the shapes differ.
int CellsOff(const std::string& expected, const std::string& actual) {
    // Equal lengths let one index serve both texts below, and equal first lines mean that the
    // pictures have the same width and height.
    if (expected.size() != actual.size() ||
        expected.substr(0, expected.find('\n')) != actual.substr(0, actual.find('\n')))
        return -1;
    int off = 0;
    // Turns a digit written by LayoutText back into its step: 7 gives 7, c gives 12.
    const auto step = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    // A cell takes four characters, three digits and then a space or the newline that ends its
    // row, so steps of four run on across the rows.
    for (std::size_t i = expected.find('\n') + 1; i + 2 < expected.size(); i += 4) {
        for (std::size_t c = 0; c < 3; ++c) {
            // Against a golden 4 a 6 still passes and a 7 does not. The cell counts once, however
            // many of its channels are off.
            if (std::abs(step(expected[i + c]) - step(actual[i + c])) > kLayoutSteps) {
                ++off;
                break;
            }
        }
    }
    return off;
}

} // namespace

::testing::AssertionResult MatchesGoldenLayout(const plat::testing::Picture& picture,
                                               const std::string& name,
                                               const GoldenSettings& settings) {
    const std::filesystem::path golden = settings.goldenFolder / (name + ".layout");
    const std::string layout = LayoutText(picture);
    if (settings.update) return RenewGolden(golden, layout, picture, name, settings);
    const std::optional<Bytes> bytes = ReadFile(golden);
    if (!bytes) return Mismatch(picture, name, settings, "there is no " + golden.string());
    const int off = CellsOff(std::string(bytes->begin(), bytes->end()), layout);
    // The tolerance lets small changes in drawing pass: 12 cells off succeed, 13 fail. The test
    // for zero keeps the -1 of differing sizes from passing as a small count.
    if (off >= 0 && off <= kLayoutCellsOff) return ::testing::AssertionSuccess();
    return Mismatch(picture, name, settings,
                    off < 0 ? std::string("the golden layout is of another size")
                            : std::to_string(off) + " of its " +
                                  std::to_string(kLayoutColumns * kLayoutRows) +
                                  " cells differ from the golden layout's");
}

SurfacePixels ReadSurfacePixels(CRawSurface& surface) {
    SurfacePixels p;
    p.width = surface.effective.width;
    p.height = surface.effective.height;
    // Any pixel size other than one byte is read as 16-bit words.
    p.bits = surface.lines.bytesPerPixel == 1 ? 8 : 16;
    p.values.reserve(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height));
    // The row pointers are fetched and read only between this lock and the unlock below.
    surface.LockPixels(0);
    for (int y = 0; y < p.height; ++y) {
        const std::uint8_t* row = surface.lines.Row(y);
        for (int x = 0; x < p.width; ++x) {
            // A row without memory is filled with zeros, so that the values still number width
            // times height and the index arithmetic elsewhere holds.
            if (row == nullptr) {
                p.values.push_back(0);
            } else if (p.bits == 8) {
                p.values.push_back(row[x]);
            } else {
                // The word is put together low byte first, whatever the byte order of the host.
                p.values.push_back(static_cast<std::uint16_t>(row[2 * x] | (row[2 * x + 1] << 8)));
            }
        }
    }
    surface.UnlockPixels(0);
    if (p.bits == 8) {
        // The colours come from the global working palette, not from the surface, so a palette
        // changed between drawing and reading changes the result.
        std::copy(std::begin(g_Colours.workingPalette), std::end(g_Colours.workingPalette),
                  p.palette.begin());
        // Flags are not part of the golden file, so they are cleared to keep them from making
        // equal colours differ.
        for (PaletteEntry& e : p.palette)
            e.flags = 0;
    } else {
        const PixelFormat* format =
            g_pGraphicsDevice ? g_pGraphicsDevice->GetPixelFormat() : nullptr;
        // Without a device, or without a format from it, the words are taken as five bits each of
        // red, green and blue.
        p.format = format ? *format : PixelFormat::FromMasks(0x7C00, 0x03E0, 0x001F);
    }
    return p;
}

plat::testing::Picture ToPicture(const SurfacePixels& p) {
    plat::testing::Picture picture;
    picture.width = p.width;
    picture.height = p.height;
    // A component of a 16-bit word, its bits widened to eight by repeating the top ones.
    auto component = [](std::uint32_t word, std::uint32_t mask, std::int32_t shift) {
        const std::uint32_t placed = PixelFormat::Place(mask, shift);
        // The sign of the shift gives the direction: zero or more moves the component down, a
        // negative one moves it up by that many bits.
        const std::uint32_t value =
            shift >= 0 ? (word & placed) >> shift : (word & placed) << -shift;
        const int bits = std::popcount(mask);
        // With five bits, 0xF8 becomes 0xF8 | 0x07 = 0xFF and 0x80 becomes 0x84, so full intensity
        // reaches 255 and zero stays zero.
        return static_cast<int>((value | (bits > 0 ? value >> bits : 0)) & 0xFF);
    };
    for (std::uint16_t v : p.values) {
        if (p.bits == 8) {
            // The mask keeps the index within the 256 palette colours.
            const PaletteEntry& e = p.palette[v & 0xFF];
            picture.pixels.push_back(plat::testing::Rgb(e.red, e.green, e.blue));
        } else {
            const PixelFormat& f = p.format;
            picture.pixels.push_back(plat::testing::Rgb(component(v, f.redMask, f.redShift),
                                                        component(v, f.greenMask, f.greenShift),
                                                        component(v, f.blueMask, f.blueShift)));
        }
    }
    return picture;
}

// The order and number of the bytes mixed in are part of the stored checksums: changing either
// makes the existing .sum files of surfaces mismatch. The size goes in first, so that the same
// values laid out as 2 x 8 and 4 x 4 are hashed from different input.
std::uint64_t PixelChecksum(const SurfacePixels& p) {
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a
    auto mix = [&hash](std::uint32_t byte) {
        hash ^= byte & 0xFF;
        hash *= 1099511628211ull;
    };
    for (std::uint32_t v :
         {static_cast<std::uint32_t>(p.width), static_cast<std::uint32_t>(p.height),
          static_cast<std::uint32_t>(p.bits)}) {
        mix(v);
        mix(v >> 8);
    }
    // The palette is mixed in so that a change of colours alone is noticed; the flags are left
    // out.
    if (p.bits == 8) {
        for (const PaletteEntry& e : p.palette) {
            mix(e.red);
            mix(e.green);
            mix(e.blue);
        }
    }
    for (std::uint16_t v : p.values) {
        mix(v);
        // The high byte is mixed in only for 16 bits, since 8-bit values have nothing there.
        if (p.bits == 16) mix(static_cast<std::uint32_t>(v >> 8));
    }
    return hash;
}

GoldenSettings DefaultGoldenSettings() {
    GoldenSettings settings;
    settings.goldenFolder = KALV_GOLDEN_DIR;
    settings.outputFolder = KALV_GOLDEN_OUTPUT_DIR;
    const char* update = std::getenv("KALV_UPDATE_GOLDEN");
    // Only the exact value 1 turns updating on; an unset variable, 0 or any other text leaves the
    // golden files alone.
    settings.update = update != nullptr && std::string(update) == "1";
    return settings;
}

::testing::AssertionResult MatchesGoldenImage(const SurfacePixels& pixels, const std::string& name,
                                              const GoldenSettings& settings) {
    const std::filesystem::path golden = settings.goldenFolder / (name + ".golden");
    // Updating writes a PNG beside the golden file for people to look at; later comparisons read
    // only the .golden file.
    if (settings.update) {
        const Bytes bytes = EncodeImage(pixels);
        if (!WriteFile(golden, std::string(bytes.begin(), bytes.end())) ||
            !WritePicture(pixels, settings.goldenFolder / (name + ".png")))
            return ::testing::AssertionFailure() << "cannot write " << golden.string();
        return ::testing::AssertionSuccess();
    }
    const std::optional<Bytes> bytes = ReadFile(golden);
    if (!bytes)
        return Mismatch(ToPicture(pixels), name, settings, "there is no " + golden.string());
    const std::optional<SurfacePixels> expected = DecodeImage(*bytes);
    if (!expected)
        return Mismatch(ToPicture(pixels), name, settings, golden.string() + " is damaged");
    // The palette counts only for 8 bits. Pixels of 16 bits are compared as raw words, because the
    // file does not hold their colour format.
    if (expected->width == pixels.width && expected->height == pixels.height &&
        expected->bits == pixels.bits && expected->values == pixels.values &&
        (pixels.bits != 8 || expected->palette == pixels.palette))
        return ::testing::AssertionSuccess();
    // The expected picture is saved next to the actual one, so that the two can be viewed side by
    // side.
    WritePicture(*expected, settings.outputFolder / (name + ".expected.png"));
    return Mismatch(ToPicture(pixels), name, settings, Differences(*expected, pixels));
}

::testing::AssertionResult MatchesGoldenChecksum(const SurfacePixels& pixels,
                                                 const std::string& name,
                                                 const GoldenSettings& settings) {
    return MatchesChecksumLine(ChecksumLine(pixels), ToPicture(pixels), name, settings);
}

::testing::AssertionResult MatchesGoldenChecksum(const plat::testing::Picture& picture,
                                                 const std::string& name,
                                                 const GoldenSettings& settings) {
    return MatchesChecksumLine(ChecksumLine(picture), picture, name, settings);
}

::testing::AssertionResult MatchesGoldenText(const std::string& text,
                                             const std::filesystem::path& file,
                                             const GoldenSettings& settings) {
    // The path is used as given, without the golden folder; of the settings only the update flag
    // matters here.
    if (settings.update) {
        if (!WriteFile(file, text)) return ::testing::AssertionFailure() << "cannot write " << file;
        return ::testing::AssertionSuccess();
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return ::testing::AssertionFailure()
               << file << " is missing (KALV_UPDATE_GOLDEN=1 writes it)";
    }
    // Both texts are split by getline, so a missing newline at the very end is no difference. The
    // file is read in binary, so a carriage return before a newline stays in the line and does
    // count.
    std::istringstream want(std::string(std::istreambuf_iterator<char>(in), {})), got(text);
    for (int line = 1;; ++line) {
        std::string expected, actual;
        const bool hasExpected = static_cast<bool>(std::getline(want, expected));
        const bool hasActual = static_cast<bool>(std::getline(got, actual));
        // Both texts ending together, which includes two empty ones, is the only way to succeed.
        if (!hasExpected && !hasActual) return ::testing::AssertionSuccess();
        // When one text ends first its string is empty, so the flags are compared too; otherwise
        // an extra blank line would pass for a match.
        if (hasExpected != hasActual || expected != actual) {
            return ::testing::AssertionFailure()
                   << file << ", line " << line << ": \""
                   << (hasActual ? actual : "(no more lines)") << "\" where the file has \""
                   << (hasExpected ? expected : "(no more lines)") << "\"";
        }
    }
}

} // namespace kalv::test
