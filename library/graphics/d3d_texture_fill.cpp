// The texture fills of the Direct3D driver.
#include "graphics/d3d_texture_fill.h"

#include <algorithm>
#include <cstring>

namespace {

// For example, 0xFF with shift 7 becomes 0xF8 << 7 = 0x7C00, and with shift -3 becomes 0x1F.
std::uint32_t Moved(std::uint8_t component, std::int32_t shift) {
    const std::uint32_t top = component & 0xF8u;
    return shift >= 0 ? top << shift : top >> -shift;
}

// Checks no bounds: the fills keep x and y inside the target. The pitch is in bytes, so only x is
// doubled.
void Put(const TextureTarget& t, std::int32_t x, std::int32_t y, std::uint16_t texel) {
    std::memcpy(t.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(t.pitch) +
                    static_cast<std::size_t>(x) * 2,
                &texel, 2);
}

} // namespace

std::uint16_t PackTexel(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                        const std::int32_t shifts[3]) {
    // With shifts 7, 2 and -3, the cleared low bits keep green out of blue's field.
    return static_cast<std::uint16_t>(Moved(red, shifts[0]) | Moved(green, shifts[1]) |
                                      Moved(blue, shifts[2]));
}

void FillTxtr(const TextureTarget& target, const std::uint8_t* data, std::size_t size,
              const std::int32_t shifts[3]) {
    // A 300-texel image cut to 256 still steps 900 bytes a row; a dataWidth of 0 falls back to
    // width.
    const std::size_t row = static_cast<std::size_t>(std::max(target.width, target.dataWidth)) * 3;
    for (std::int32_t y = 0; y < target.height; ++y) {
        std::size_t at = static_cast<std::size_t>(y) * row;
        for (std::int32_t x = 0; x < target.width; ++x, at += 3) {
            // The min stops the unsigned subtraction wrapping once at has passed size.
            if (size - std::min(size, at) < 3) return; // a short resource ends here
            Put(target, x, y, PackTexel(data[at], data[at + 1], data[at + 2], shifts));
        }
    }
}

void FillZrle(const TextureTarget& target, const std::uint8_t* data, std::size_t size,
              const std::uint16_t pixels[256]) {
    // Rows vary in length, so one position runs through them all, and a cut row must still be read
    // to its 0x80.
    std::size_t at = 0;
    for (std::int32_t y = 0; y < target.height && at < size; ++y) {
        std::int32_t x = 0;
        while (at < size) {
            const std::uint8_t control = data[at++];
            if (control == 0x80) break; // the row ends
            if (control < 0x80) {
                for (std::int32_t n = 0; n < control && x < target.width; ++n)
                    Put(target, x++, y, 0);
                continue;
            }
            // Control 0x85 with three bytes left gives three indices, not five.
            const std::size_t count = std::min<std::size_t>(control - 0x80u, size - at);
            for (std::size_t n = 0; n < count; ++n, ++at) {
                // Indices beyond the row's width are read past, never written.
                if (x < target.width) Put(target, x++, y, pixels[data[at]]);
            }
        }
    }
}
