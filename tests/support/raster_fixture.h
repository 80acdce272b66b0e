// Small colour tables and textures for the span routine tests. Each table entry is a simple
// function of its index, different for every table, so that the expected pixels name the
// lookups that make them: Inv(c), Avg(old, new), Mod(shade, texel), Pix(c), Shade(k).
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/raster_state.h"
#include "graphics/span_banks.h"

namespace raster_test {

// Every one of a colour's 15 bits changes the entry, so a lookup that drops or moves a bit of
// the colour shows.
constexpr std::uint8_t Inv(std::uint32_t colour) {
    return static_cast<std::uint8_t>((colour >> 7) ^ (colour & 0x1F) ^ ((colour & 0x60) << 1));
}
// Entry i * 256 + j of the average table.
constexpr std::uint8_t Avg(std::uint32_t i, std::uint32_t j) {
    return static_cast<std::uint8_t>((i << 4) ^ j);
}
// Entry i * 256 + j of the modulate table.
constexpr std::uint8_t Mod(std::uint32_t i, std::uint32_t j) {
    return static_cast<std::uint8_t>(i ^ (j << 2) ^ 0x80);
}
constexpr std::uint16_t Pix(std::uint32_t colour) {
    return static_cast<std::uint16_t>((colour << 1) | 1);
}
// Entry k of the shade table.
constexpr std::uint16_t Shade(std::uint32_t k) {
    return static_cast<std::uint16_t>((k + 1) & 0x7FFF);
}

// The tables above, published as the current surface's for the life of the object.
class PublishedTables {
public:
    PublishedTables()
        : inverse_(kInverseTableEntries), average_(kPairTableEntries), modulate_(kPairTableEntries),
          pixel_(kPixelTableEntries), shade_(65536) {
        for (std::uint32_t c = 0; c < kInverseTableEntries; ++c) {
            inverse_[c] = Inv(c);
            pixel_[c] = Pix(c);
        }
        for (std::uint32_t k = 0; k < kPairTableEntries; ++k) {
            average_[k] = Avg(k >> 8, k & 0xFF);
            modulate_[k] = Mod(k >> 8, k & 0xFF);
            shade_[k] = Shade(k);
        }
        InverseColourTable = inverse_.data();
        AverageTable = average_.data();
        ModulateTable = modulate_.data();
        PixelTable = pixel_.data();
        ShadeTable16 = shade_.data();
    }
    ~PublishedTables() {
        InverseColourTable = nullptr;
        AverageTable = nullptr;
        ModulateTable = nullptr;
        PixelTable = nullptr;
        ShadeTable16 = nullptr;
    }
    PublishedTables(const PublishedTables&) = delete;
    PublishedTables& operator=(const PublishedTables&) = delete;

private:
    std::vector<std::uint8_t> inverse_, average_, modulate_;
    std::vector<std::uint16_t> pixel_, shade_;
};

// Keeps the live dispatch table and blend mask of the test's start and puts them back.
class DispatchGuard {
public:
    DispatchGuard() : saved_(RasterDispatch), mask_(BlendMask) {}
    ~DispatchGuard() {
        RasterDispatch = saved_;
        BlendMask = mask_;
    }
    DispatchGuard(const DispatchGuard&) = delete;
    DispatchGuard& operator=(const DispatchGuard&) = delete;

private:
    SpanRoutineBank saved_;
    std::uint32_t mask_;
};

// A span node with both ends at whole pixels.
inline SpanNode MakeNode(std::int32_t leftX, std::int32_t rightX) {
    SpanNode node{};
    node.left.x = leftX * 65536;
    node.right.x = rightX * 65536;
    return node;
}

} // namespace raster_test
