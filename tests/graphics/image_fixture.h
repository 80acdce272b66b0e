// The image renderers' tests' world: a raster world of either pixel mode with one surface of a
// background value that no image index uses, image resources written for the test, and
// palette conversion tables whose entries name the index they came from.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/resource_lists.h"
#include "graphics/palette.h"
#include "graphics/soft_image.h"
#include "support/raster_world.h"

namespace graphics_test {

using kalv::testkit::Bytes;

// What an index becomes in a surface made without a parent (15-bit) and in any other (device).
constexpr std::uint16_t Key15(std::uint32_t index) {
    return static_cast<std::uint16_t>(0x2000 | index);
}
constexpr std::uint16_t Device16(std::uint32_t index) {
    return static_cast<std::uint16_t>(0x4000 | (index * 3));
}

// What a 15-bit colour becomes through the pixel table.
constexpr std::uint16_t Table16(std::uint32_t colour) {
    return static_cast<std::uint16_t>(0x8000 | colour);
}

// The palette conversion tables replaced by Key15 and Device16, and the pixel table by
// Table16, for the object's life.
class ConversionTables {
public:
    ConversionTables() : m_working(kColourKeys) {
        std::copy_n(g_Colours.paletteKeys, kPaletteEntries, m_keys);
        std::copy_n(g_Colours.palettePixels, kPaletteEntries, m_pixels);
        std::copy_n(g_Colours.workingPixels, kColourKeys, m_working.begin());
        for (std::uint32_t i = 0; i < kPaletteEntries; ++i) {
            g_Colours.paletteKeys[i] = Key15(i);
            g_Colours.palettePixels[i] = Device16(i);
        }
        for (std::uint32_t c = 0; c < kColourKeys; ++c)
            g_Colours.workingPixels[c] = Table16(c);
    }
    ~ConversionTables() {
        std::copy_n(m_keys, kPaletteEntries, g_Colours.paletteKeys);
        std::copy_n(m_pixels, kPaletteEntries, g_Colours.palettePixels);
        std::copy_n(m_working.begin(), kColourKeys, g_Colours.workingPixels);
    }
    ConversionTables(const ConversionTables&) = delete;
    ConversionTables& operator=(const ConversionTables&) = delete;

private:
    std::uint16_t m_keys[kPaletteEntries];
    std::uint16_t m_pixels[kPaletteEntries];
    std::vector<std::uint16_t> m_working;
};

constexpr std::uint8_t kBackground8 = 0xEE;
constexpr std::uint16_t kBackground16 = 0x0842;

// A world of the mode with a surface of the background (32 x 24 unless told); images are added
// with Add and become resources at Open.
class ImageWorld {
public:
    explicit ImageWorld(int desktop, CSize size = {32, 24})
        : world(desktop), surface(world.MakeSurface(size)), eight(desktop == kDesktop8) {
        FillSurface(surface, Back());
    }

    std::uint32_t Back() const { return eight ? kBackground8 : kBackground16; }
    // What a palette index drawn into the surface becomes.
    std::uint32_t Index(std::uint32_t index) const { return eight ? index : Device16(index); }
    // What a bitmap's palette index becomes: itself, or its 15-bit colour through the pixel
    // table.
    std::uint32_t BitmapIndex(std::uint32_t index) const {
        return eight ? index : Table16(Key15(index));
    }
    // A row of expected values: -1 for the background, else an index.
    std::vector<std::uint32_t> Expect(std::initializer_list<int> values) const {
        std::vector<std::uint32_t> out;
        for (int v : values)
            out.push_back(v < 0 ? Back() : Index(static_cast<std::uint32_t>(v)));
        return out;
    }

    // A run-length image of coded rows; answers its id once opened.
    ResourceId AddRle(std::uint16_t width, std::uint16_t height, const Bytes& coded,
                      std::int16_t x = 0, std::int16_t y = 0) {
        return Id(writer.Add("Z" + std::to_string(m_count++), ResourceType::kZrle, coded,
                             kalv::testkit::ZrleHeader(x, y, width, height)),
                  ResourceType::kZrle);
    }
    // A run-length image of pixels (0 transparent).
    ResourceId AddPixels(std::uint16_t width, std::uint16_t height, const Bytes& pixels,
                         std::int16_t x = 0, std::int16_t y = 0) {
        return AddRle(width, height, kalv::testkit::EncodeRle(width, height, pixels), x, y);
    }
    ResourceId AddBitmap(std::uint16_t width, std::uint16_t height, std::uint8_t bits,
                         const Bytes& data, std::uint8_t flags = 0) {
        return Id(writer.Add("B" + std::to_string(m_count++), ResourceType::kBitmap, data,
                             kalv::testkit::BitmapHeader(width, height, bits, flags)),
                  ResourceType::kBitmap);
    }
    ResourceId AddFont(const std::vector<kalv::testkit::GlyphSpec>& glyphs) {
        const auto elements = kalv::testkit::FontElements(glyphs);
        return Id(writer.Add("F" + std::to_string(m_count++), ResourceType::kFont,
                             kalv::testkit::ListData(elements),
                             kalv::testkit::ListHeader(elements)),
                  ResourceType::kFont);
    }

    // Opens the file, loads every entry, and puts the conversion tables in place.
    void Open() {
        ASSERT_TRUE(world.OpenResources(writer));
        for (const auto& [id, type] : m_entries)
            ASSERT_NE(g_pVezRes->Get(id, type, 1), nullptr);
        tables.emplace();
    }
    template <typename T> T& Resource(ResourceId id) {
        return *dynamic_cast<T*>(ResourceOf(g_pVezRes->Find(id)));
    }

    // Draws through the interfaces inside one frame of the surface.
    std::int32_t Draw(const ImageCommand& command) {
        Frame frame(surface);
        return g_pImage->Draw(command);
    }
    void Draw(const BitmapCommand& command) {
        Frame frame(surface);
        g_pBitmapImage->DrawBitmapResource(command);
    }
    std::vector<std::uint32_t> Row(int x, int y, int count) { return Line(surface, x, y, count); }

    RasterWorld world;
    CRawSurface& surface;
    kalv::testkit::CtrWriter writer;
    bool eight;
    std::optional<ConversionTables> tables;

private:
    ResourceId Id(std::uint16_t entry, std::uint32_t type) {
        const ResourceId id = MakeResourceId(0, entry);
        m_entries.emplace_back(id, type);
        return id;
    }
    int m_count = 0;
    std::vector<std::pair<ResourceId, std::uint32_t>> m_entries;
};

} // namespace graphics_test
