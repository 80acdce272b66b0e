// What the screen text suites share: a font file and its text palette as numbered files with
// the text system started on them, and a fixture of three fonts with box 1 placed.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "port/prim_records.h"
#include "port/screen_text.h"
#include "port_fixture.h"
#include "testkit/font_file.h"

namespace port_test {

constexpr std::int32_t kFontFile = 0;
// Where FontWorld puts the glyph images of characters 33 to 127.
constexpr ResourceId kFirstGlyphImage = MakeResourceId(2, 2);
constexpr ResourceId kLastGlyphImage = kFirstGlyphImage + 94;

// A font file as numbered file 0 and the text palette in a second file, the palette's rows
// 11 and up being the extra rows given; the text system is closed at the end.
// The glyph images, when asked for, follow the palette as ZRLE entries of font 0's sizes.
struct FontWorld {
    FontWorld() : files(3) {}
    // The text system reads the font in the sections freed after this, so it closes first.
    ~FontWorld() { CloseTextSystem(); }

    // Writes the files and starts the text system; answers what InitTextSystem answered.
    std::int32_t Start(const Bytes& font, const std::vector<kalv::testkit::Rgb>& extraRows = {},
                       const kalv::testkit::GlyphTable* glyphImages = nullptr) {
        files.Child(0, {font});
        kalv::testkit::CtrWriter palettes;
        palettes.Add("TEXT", ResourceType::kPalette, kalv::testkit::TextPaletteData(extraRows));
        if (glyphImages) kalv::testkit::AddGlyphImages(palettes, *glyphImages);
        files.world.Save(palettes, "C1.CTR");
        files.Open({MakeResourceId(1, 1)});
        Qeb_RSRC::InitialiseResourceList();
        return InitTextSystem(kFontFile, MakeResourceId(2, 1));
    }

    AsyncSwitch sync{false};
    NumberedFiles files;
    SectionsMemory memory;
};

// Two fonts: 0 glyphs 5 x 8 with spaces of 4, 1 glyphs 3 x 6 with spaces of 2.
inline kalv::testkit::FontFileSpec TwoFonts() {
    kalv::testkit::FontFileSpec spec;
    spec.textureId = 0x1234;
    spec.boxTemplate = 3;
    spec.fonts = {kalv::testkit::UniformFont(5, 8, 4), kalv::testkit::UniformFont(3, 6, 2)};
    spec.colours[0] = {200, 40, 0, 0x77};
    spec.colours[1] = {0, 255, 255, 0};
    return spec;
}

// TwoFonts and a font 2 of glyphs 4 x 10 (drawn without the pixel between glyphs).
inline kalv::testkit::FontFileSpec ThreeFonts() {
    kalv::testkit::FontFileSpec spec = TwoFonts();
    spec.fonts.push_back(kalv::testkit::UniformFont(4, 10, 3));
    return spec;
}

class ScreenText : public ::testing::Test {
protected:
    std::int32_t Start(const Bytes& font, const std::vector<kalv::testkit::Rgb>& extraRows = {}) {
        return w.Start(font, extraRows);
    }
    FontWorld w;
    NumberedFiles& files = w.files;
};

// Three fonts; box 1 placed at (40, 50), 200 x 100.
class TextLayout : public ScreenText {
protected:
    void SetUp() override {
        ASSERT_EQ(Start(kalv::testkit::FontFileBytes(ThreeFonts())), 1) << files.Errors();
        DefineTextBox(1, 1, {40, 50, 200, 100});
    }

    struct Glyph {
        std::int16_t x, y;
        std::int32_t font, glyph, colour;
        bool operator==(const Glyph&) const = default;
    };
    // The glyphs of an item's chain in a buffer (this one by default), in chain order.
    static std::vector<Glyph> Chain(std::int32_t item, std::int32_t buffer = -1) {
        std::vector<Glyph> out;
        const TextItem* it = TextItemAt(item);
        if (buffer < 0) buffer = TextBufferIndex();
        const std::int16_t chain = it ? it->chain[buffer] : kNoGlyphChain;
        for (std::int32_t s = chain == kNoGlyphChain ? -1 : chain & 0x7FFF; s >= 0;) {
            const GlyphSprite* sprite = GlyphSpriteAt(s);
            out.push_back({sprite->prim.x, sprite->prim.y, sprite->prim.font, sprite->prim.glyph,
                           sprite->prim.colour});
            s = sprite->next;
        }
        return out;
    }
};

} // namespace port_test
