// The autorun's set as the demo CD carries it: the buttons' faces sit on the background where
// the autorun puts them and light up, both backgrounds show the same picture, and the
// installer's glyphs are letters rather than blocks.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "core/resource_id.h"
#include "menu/installer_layout.h"
#include "testkit/autorun_data.h"
#include "testkit/demo/demo_set.h"

namespace demo_test {
namespace {

namespace aid = kalv::testkit::autorun_id;
namespace il = kalv::installer_layout;
using kalv::testkit::Bytes;
using kalv::testkit::CtrEntry;

std::uint16_t Word(const CtrEntry& e, int at) {
    return static_cast<std::uint16_t>(e.header[static_cast<std::size_t>(at)] |
                                      e.header[static_cast<std::size_t>(at) + 1] << 8);
}

// The pixels of a run-length image (0 transparent), row by row.
Bytes DecodeRle(const Bytes& coded, int width, int height) {
    Bytes pixels(static_cast<std::size_t>(width * height), 0);
    std::size_t at = 0;
    for (int y = 0; y < height; ++y) {
        int x = 0;
        while (at < coded.size()) {
            const std::uint8_t code = coded[at++];
            if (code == 0x80) break;
            if (code < 0x80) {
                x += code;
                continue;
            }
            for (int n = code - 0x80; n > 0 && at < coded.size(); --n, ++x)
                if (x < width) pixels[static_cast<std::size_t>(y * width + x)] = coded[at++];
        }
    }
    return pixels;
}

class DemoAutorun : public ::testing::Test {
protected:
    static const std::map<std::uint32_t, CtrEntry>& Art() {
        static const auto art = kalv::testkit::demo::AutorunArt();
        return art;
    }
    static const CtrEntry& Entry(std::uint32_t id) { return Art().at(id); }
};

TEST_F(DemoAutorun, ButtonFacesSitOnTheBackgroundAndLightUp) {
    const CtrEntry& background = Entry(aid::kBackground8);
    ASSERT_EQ(background.type, ResourceType::kBitmap);
    ASSERT_EQ(Word(background, 0), 640);
    ASSERT_EQ(Word(background, 4), 480);
    for (int b = 0; b < 4; ++b) {
        SCOPED_TRACE(b);
        const auto place = kalv::testkit::kAutorunButtonPlaces[b];
        const auto size = kalv::testkit::kAutorunButtonSizes[b];
        const CtrEntry* faces[3];
        for (int f = 0; f < 3; ++f) {
            faces[f] = &Entry(aid::kFirstButtonPicture + static_cast<std::uint32_t>(3 * b + f));
            ASSERT_EQ(Word(*faces[f], 0), size.width);
            ASSERT_EQ(Word(*faces[f], 4), size.height);
            ASSERT_EQ(faces[f]->data.size(), std::size_t{size.width} * size.height);
        }
        // The normal face is the background's own; the hover and pressed faces change most of
        // the button and show a label (more than a plate's colours).
        std::size_t changed[3] = {};
        std::set<std::uint8_t> colours[3];
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x) {
                const std::uint8_t under =
                    background.data[static_cast<std::size_t>((place.y + y) * 640 + place.x + x)];
                for (int f = 0; f < 3; ++f) {
                    const std::uint8_t p =
                        faces[f]->data[static_cast<std::size_t>(y * size.width + x)];
                    changed[f] += p != under ? 1 : 0;
                    colours[f].insert(p);
                }
            }
        EXPECT_EQ(changed[0], 0u);
        const std::size_t area = std::size_t{size.width} * size.height;
        EXPECT_GT(changed[1], area / 2) << "hover";
        EXPECT_GT(changed[2], area / 4) << "pressed";
        for (int f = 0; f < 3; ++f)
            EXPECT_GE(colours[f].size(), 4u) << f;
    }
}

TEST_F(DemoAutorun, BothBackgroundsShowOnePictureThroughTheWindowPalette) {
    const Bytes& eight = Entry(aid::kBackground8).data;
    const Bytes& sixteen = Entry(aid::kBackground16).data;
    const Bytes& palette = Entry(aid::kWindowPalette).data;
    ASSERT_EQ(sixteen.size(), 2 * eight.size());
    for (std::size_t i = 0; i < eight.size(); i += 97) {
        const std::size_t row = 4u * eight[i];
        const auto expected = static_cast<std::uint16_t>(
            (palette[row] >> 3) << 10 | (palette[row + 1] >> 3) << 5 | palette[row + 2] >> 3);
        ASSERT_EQ(sixteen[2 * i] | sixteen[2 * i + 1] << 8, expected) << i;
    }
    EXPECT_EQ(Entry(aid::kAreaPalette).data, palette) << "the area and the text use it too";
}

TEST_F(DemoAutorun, TheInstallersGlyphsAreLettersNotBlocks) {
    for (char c : {'A', 'C', 'G', 'K', 'M', 'Z', 'a', 'g', '0', '9', ':', '\\', '.'}) {
        const CtrEntry& glyph = Entry(il::kFirstGlyph + static_cast<std::uint32_t>(c - 33));
        ASSERT_EQ(glyph.type, ResourceType::kZrle) << c;
        const Bytes pixels = DecodeRle(glyph.data, Word(glyph, 4), Word(glyph, 6));
        std::size_t drawn = 0;
        for (std::uint8_t p : pixels)
            drawn += p != 0 ? 1 : 0;
        EXPECT_GT(drawn, 2u) << c;
        // A letter with its drop shade covers at most about two thirds of its cell; a block, all.
        EXPECT_LE(drawn * 4, pixels.size() * 3) << c << ": a quarter of the cell is left clear";
    }
}

} // namespace
} // namespace demo_test
