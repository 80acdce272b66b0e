// Screen text for the picture tests: a font file, its text palette and its glyph images in the
// graphics world's root file, the text system started on them with synchronous reads, and the
// working palette's pixels shown as the text palette's colours, all given back at the end.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "../port/port_fixture.h"
#include "graphics/palette.h"
#include "port/numbered_data.h"
#include "port/screen_text.h"
#include "support/graphics_fixture.h"
#include "testkit/ctr_writer.h"
#include "testkit/font_file.h"

namespace kalv::test {

class TextPictureFont {
public:
    // The root file: the font file, the text palette, then the glyph images of characters
    // 33..127 in font 0's sizes.
    static constexpr ResourceId kFontId = MakeResourceId(0, 1);
    static constexpr ResourceId kPaletteId = MakeResourceId(0, 2);
    static constexpr ResourceId kFirstGlyph = MakeResourceId(0, 3);
    static constexpr ResourceId kLastGlyph = kFirstGlyph + 94;

    // `addToRoot`, when given, adds more to the root file (children, further entries after the
    // glyphs) before it is opened.
    TextPictureFont(graphics_test::GraphicsWorld& world, const kalv::testkit::FontFileSpec& spec,
                    const std::vector<kalv::testkit::Rgb>& rows,
                    const std::function<void(kalv::testkit::CtrWriter&)>& addToRoot = {})
        : TextPictureFont(
              world, kalv::testkit::FontFileBytes(spec), rows,
              [&spec](kalv::testkit::CtrWriter& root) {
                  kalv::testkit::AddGlyphImages(root, spec.fonts[0]);
              },
              addToRoot) {}
    // A font file of its own with its glyph images, which `addGlyphs` adds for characters
    // 33..127 in turn.
    TextPictureFont(graphics_test::GraphicsWorld& world, const kalv::testkit::Bytes& fontFile,
                    const std::vector<kalv::testkit::Rgb>& rows,
                    const std::function<void(kalv::testkit::CtrWriter&)>& addGlyphs,
                    const std::function<void(kalv::testkit::CtrWriter&)>& addToRoot) {
        kalv::testkit::CtrWriter root;
        root.Add("FONT", ResourceType::kBinary, fontFile);
        root.Add("TEXT", ResourceType::kPalette, kalv::testkit::PaletteData(rows));
        addGlyphs(root);
        if (addToRoot) addToRoot(root);
        EXPECT_TRUE(world.OpenResources(root));
        m_list = {kFontId, kResourceListEnd};
        Qeb_RSRC::InstallResourceList(m_list.data());
        Qeb_RSRC::InitialiseResourceList();
        EXPECT_EQ(InitTextSystem(0, kPaletteId), 1) << world.streams.error.Text();
        LoadFontGlyphs(kFirstGlyph, kLastGlyph);
        // The 16-bit renderers show a palette row as the working palette's pixel: the text
        // palette's colours here, as when the game shows its own palette.
        std::copy_n(g_Colours.palettePixels, kPaletteEntries, m_savedPixels);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const kalv::testkit::Rgb& c = rows[i];
            g_Colours.palettePixels[i] =
                static_cast<std::uint16_t>((c.red >> 3) << 10 | (c.green >> 3) << 5 | c.blue >> 3);
        }
    }
    ~TextPictureFont() {
        std::copy_n(m_savedPixels, kPaletteEntries, g_Colours.palettePixels);
        UnloadFontGlyphs(kFirstGlyph, kLastGlyph);
        FreeTextColours();
        port_test::ReleaseNumberedData();
    }
    TextPictureFont(const TextPictureFont&) = delete;
    TextPictureFont& operator=(const TextPictureFont&) = delete;

private:
    port_test::AsyncSwitch m_sync{false};
    port_test::SectionsMemory m_sections;
    std::vector<ResourceId> m_list;
    std::uint16_t m_savedPixels[kPaletteEntries] = {};
};

} // namespace kalv::test
