// Window pictures written as files for a person to look at: binary PPM, and PNG with the
// image data stored uncompressed (deflate's stored blocks), so that no library is needed.
#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "plat/testing/gdi.h"

namespace plat::testing {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Turns a picture into file bytes in memory and writes them out in one go. The PNG path builds the
// scan lines, wraps them in a zlib stream, and puts that stream into chunks that each carry a
// length and a CRC. The PPM path needs only a text header and the raw colour bytes.
const std::array<std::uint32_t, 256>& CrcTable() {
    static const auto table = [] {
        std::array<std::uint32_t, 256> made{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            // Each step handles one bit, lowest first. For n = 128, seven shifts bring the set bit
            // to the bottom, and the eighth turns the value into 0xEDB88320.
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            made[n] = c;
        }
        return made;
    }();
    return table;
}

// The start offset lets a chunk be summed where it lies in the output, leaving out what comes
// before it.
std::uint32_t Crc(const Bytes& bytes, std::size_t from) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = from; i < bytes.size(); ++i)
        c = CrcTable()[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void PutBig32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The type must have four characters. The length counts the data alone, while the CRC covers type
// and data, which is why the start is noted after the length is written.
void Chunk(Bytes& out, const char* type, const Bytes& data) {
    PutBig32(out, static_cast<std::uint32_t>(data.size()));
    std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBig32(out, Crc(out, start));
}

bool Write(const std::string& path, const Bytes& bytes) {
    // Binary mode keeps bytes of value 10 from being turned into line ends on Windows. If the file
    // can't be opened, the write does nothing and the result is false.
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

} // namespace

bool WritePpm(const Picture& picture, const std::string& path) {
    std::string header =
        "P6\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n255\n";
    Bytes bytes(header.begin(), header.end());
    for (std::uint32_t pixel : picture.pixels) {
        // Pixels hold red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0x112233 is
        // written as 11 22 33.
        bytes.push_back(static_cast<std::uint8_t>(pixel >> 16));
        bytes.push_back(static_cast<std::uint8_t>(pixel >> 8));
        bytes.push_back(static_cast<std::uint8_t>(pixel));
    }
    return Write(path, bytes);
}

bool WritePng(const Picture& picture, const std::string& path) {
    // Scan lines: filter byte 0, then red, green and blue of each pixel.
    Bytes raw;
    for (int y = 0; y < picture.height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < picture.width; ++x) {
            std::uint32_t pixel = picture.At(x, y);
            raw.push_back(static_cast<std::uint8_t>(pixel >> 16));
            raw.push_back(static_cast<std::uint8_t>(pixel >> 8));
            raw.push_back(static_cast<std::uint8_t>(pixel));
        }
    }
    // A zlib stream of stored blocks, at most 65535 bytes each, with its Adler-32.
    Bytes zlib{0x78, 0x01};
    constexpr std::size_t kBlock = 65535;
    std::size_t at = 0;
    do {
        // For 200000 bytes this gives three full blocks and a last one of 3395. The loop tests at
        // its end, so an empty picture still gets the one final block the stream needs.
        std::size_t length = std::min(kBlock, raw.size() - at);
        bool last = at + length == raw.size();
        zlib.push_back(last ? 1 : 0);
        // The length goes in low byte first, followed by its complement as a check: a length of 5
        // becomes 05 00 FA FF.
        zlib.push_back(static_cast<std::uint8_t>(length));
        zlib.push_back(static_cast<std::uint8_t>(length >> 8));
        zlib.push_back(static_cast<std::uint8_t>(~length));
        zlib.push_back(static_cast<std::uint8_t>(~length >> 8));
        zlib.insert(zlib.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                    raw.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    } while (at < raw.size());
    // The first sum starts at 1 and the second adds up the first after each byte. A single byte of
    // value 1 gives 2 and 2, stored as 0x00020002.
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    // Unlike the block lengths, the checksum is stored high byte first.
    PutBig32(zlib, (b << 16) | a);

    Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    PutBig32(header, static_cast<std::uint32_t>(picture.width));
    PutBig32(header, static_cast<std::uint32_t>(picture.height));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8 bits, truecolour, no interlace
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", zlib);
    Chunk(png, "IEND", {});
    return Write(path, png);
}

} // namespace plat::testing
