// The compressed-picture tests' world: the graphics world switched to one pixel mode, a CTR
// file of compressed entries, their converted pixels, and small fixtures of the format (flat
// pictures made of one value per block, palettes for the 8-bit mode).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/graphics_memory.h"
#include "graphics/palette.h"
#include "support/graphics_fixture.h"
#include "testkit/dct_encoder.h"

namespace graphics_test {

using kalv::testkit::Bytes;
using kalv::testkit::CtrWriter;
using kalv::testkit::DctBlocks;

// A bitmap or picture header with compression bit 1, and a texture's.
inline kalv::testkit::TypeHeader CompressedBitmap(std::uint16_t w, std::uint16_t h) {
    return kalv::testkit::BitmapHeader(w, h, 8, 2);
}
inline kalv::testkit::TypeHeader CompressedTexture(std::uint16_t w, std::uint16_t h) {
    return kalv::testkit::TextureHeader(w, h, 2, 0);
}

// A picture whose every block has only its first coefficient: y for the luminance, cb and cr
// for the colour differences, coded at quality q.
inline Bytes FlatPicture(std::uint16_t w, std::uint16_t h, std::int16_t y, std::int16_t cb,
                         std::int16_t cr, std::uint8_t q) {
    DctBlocks blocks = kalv::testkit::EmptyDctBlocks(w, h);
    for (auto& b : blocks.luma)
        b[0] = y;
    for (auto& b : blocks.blue)
        b[0] = cb;
    for (auto& b : blocks.red)
        b[0] = cr;
    return kalv::testkit::DctData(
        kalv::testkit::DctWords(kalv::testkit::DctSequence(w, h, blocks), q));
}

// The 256 entries of a palette whose first entries are the given colours and the rest black.
inline std::vector<std::uint8_t> InverseTableOf(const std::vector<kalv::testkit::Rgb>& colours) {
    PaletteEntry palette[kPaletteEntries] = {};
    for (std::size_t i = 0; i < colours.size() && i < kPaletteEntries; ++i)
        palette[i] = {colours[i].red, colours[i].green, colours[i].blue, 0};
    std::vector<std::uint8_t> inverse(kInverseTableBytes);
    ComputeInverseTable(palette, inverse.data());
    return inverse;
}

class DctWorld : public GraphicsWorld {
public:
    explicit DctWorld(std::int32_t mode)
        : GraphicsWorld(WorldOptions(mode >= PixelMode::k8Bit ? 8 : 32)) {
        if (Driver().GetPixelMode() != mode) Device().SetPixelMode(mode);
        streams.error.Clear();
    }

    // Opens a file of the writer's entries.
    void Open(const CtrWriter& w) { ASSERT_TRUE(OpenResources(w)); }

    CDriverResource& Load(std::uint16_t entry, std::uint32_t type) {
        CMEM* h = vezRes->Get(MakeResourceId(0, entry), type, 1);
        EXPECT_NE(h, nullptr) << "entry " << entry;
        return *static_cast<CDriverResource*>(ResourceOf(h));
    }

    // The converted image's bytes, n of them.
    static std::vector<std::uint8_t> Pixels(CDriverResource& r, std::size_t n) {
        const ResourceData* d = r.GetData();
        if (d == nullptr || d->handle == nullptr) return {};
        const std::uint8_t* p = BlockBytes(d->handle) + d->offset;
        return {p, p + n};
    }
};

inline std::uint16_t Word16(const std::vector<std::uint8_t>& bytes, std::size_t i) {
    return static_cast<std::uint16_t>(bytes.at(2 * i) | bytes.at(2 * i + 1) << 8);
}

} // namespace graphics_test
