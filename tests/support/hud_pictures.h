// The HUD's screens as a room's screen shows them, drawn by the software renderers in both pixel
// modes: the frame's ordering table into a 320 x 240 surface and the off-screen page, then the
// page's 256 x 128 HUD area on one textured quad without a texture id, 1:1 at (32, 56), or the
// whole screen as the world's tick draws it. Sprite sheets 0..279 of set 0 are small pictures
// each of its own look unless the test gives its own; the text is a font of plain blocks in
// greys or lettering of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "graphics/palette.h"
#include "graphics/polygon.h"
#include "pixel_world.h"
#include "port/bsp_renderer.h"
#include "port/graphics_glue.h"
#include "port/numbered_data.h"
#include "port/pad_words.h"
#include "port/prim_records.h"
#include "port/screen_text.h"
#include "support/golden_image.h"
#include "support/raster_world.h"
#include "support/text_pictures.h"
#include "testkit/ctr_writer.h"
#include "testkit/font_file.h"
#include "testkit/resource_data.h"
#include "world/game_clock.h"
#include "world/hud.h"
#include "world/station_systems.h"
#include "world/world_driver.h"
#include "world/world_state.h"

namespace kalv::test {

// How the screens' texts are lettered: the font file, its glyph images and the text palette.
// With `trueColours` the pictures show the colours asked for as the game's own palette would:
// the rows also give the 15-bit keys through which the 16-bit renderers show palette rows on the
// off-screen page, and the 8-bit surface's modulate and average tables are the palette's own
// products and means rather than the span tests' tables.
struct HudLettering {
    testkit::Bytes fontFile;
    std::function<void(testkit::CtrWriter&)> addGlyphs;
    std::vector<testkit::Rgb> rows;
    bool trueColours = false;
};

// Blocks of 5 x 8 in four greys: where the texts are and how long, not what they say.
inline HudLettering BlockLettering() {
    testkit::FontFileSpec spec;
    spec.fonts = {testkit::UniformFont(5, 8, 4)};
    return {testkit::FontFileBytes(spec),
            [font = spec.fonts[0]](testkit::CtrWriter& root) {
                testkit::AddGlyphImages(root, font);
            },
            testkit::TextPaletteRows(
                {{250, 250, 250}, {120, 120, 120}, {40, 60, 140}, {20, 30, 70}})};
}

// A text palette of the 3:3:2 colours the pictures' working palette has, so that a text colour
// finds its like in both pixel modes (the glyphs' body and shade rows left black).
inline std::vector<testkit::Rgb> ColourTextRows() {
    std::vector<testkit::Rgb> rows(256);
    for (std::uint32_t i = 0; i < rows.size(); ++i)
        rows[i] = {static_cast<std::uint8_t>(((i >> 5) & 7) * 255 / 7),
                   static_cast<std::uint8_t>(((i >> 2) & 7) * 255 / 7),
                   static_cast<std::uint8_t>((i & 3) * 255 / 3)};
    rows[testkit::kGlyphBodyRow] = {};
    rows[testkit::kGlyphShadeRow] = {};
    return rows;
}

// What the screens read: the lettering; the data of numbered files (file number, bytes), kept
// in child 0 of the root file and listed beside the font (file 0), read at once, not on the
// file thread; and sprite sheets of their own (sheet number, entry) in place of the plain ones.
struct HudPictureData {
    HudLettering lettering = BlockLettering();
    std::vector<std::pair<std::int32_t, testkit::Bytes>> numbered;
    std::map<int, testkit::CtrEntry> sheets;
};

class HudPictures : public graphics_test::RasterModeTest {
protected:
    static constexpr std::int32_t kHudEntry = 3;
    static constexpr std::int32_t kTextEntry = 13;
    static constexpr std::int32_t kSheetFile = 0x30; // child 48 holds resources 0x31xxxx

    explicit HudPictures(HudPictureData data = {})
        : RasterModeTest({320, 240}), m_numbered(std::move(data.numbered)),
          m_sheets(std::move(data.sheets)),
          m_font(world, data.lettering.fontFile, data.lettering.rows, data.lettering.addGlyphs,
                 [this](testkit::CtrWriter& root) { AddChildren(root); }) {
        graphics_test::Use332Palette(surface);
        std::copy_n(g_Colours.paletteKeys, kPaletteEntries, m_savedKeys);
        if (data.lettering.trueColours) {
            ComputeBlendTables(g_Colours.workingPalette, BlockBytes(surface.inverse),
                               BlockBytes(surface.modulate), BlockBytes(surface.average));
            for (std::size_t i = 0; i < data.lettering.rows.size() && i < kPaletteEntries; ++i) {
                const testkit::Rgb& c = data.lettering.rows[i];
                g_Colours.paletteKeys[i] = static_cast<std::uint16_t>(
                    (c.red >> 3) << 10 | (c.green >> 3) << 5 | c.blue >> 3);
            }
        }
        // The 8-bit driver converts the sheets' texels through the same inverse table.
        if (Is8Bit())
            world.Driver().SetColourTables(
                BlockBytes(surface.inverse),
                data.lettering.trueColours ? BlockBytes(surface.modulate) : nullptr);
        if (!m_numbered.empty()) {
            m_list.assign(kNumberedFileCount, 0);
            m_list[0] = TextPictureFont::kFontId;
            for (std::size_t e = 0; e < m_numbered.size(); ++e)
                m_list[static_cast<std::size_t>(m_numbered[e].first)] =
                    MakeResourceId(1, static_cast<std::uint16_t>(e + 1));
            m_list.push_back(kResourceListEnd);
            Qeb_RSRC::InstallResourceList(m_list.data());
            Qeb_RSRC::InitialiseResourceList();
        }
        AllocPrimitiveBuffers(51);
        g_ControlWords = kDefaultControlWords;
        g_Pad = PadWords();
        g_WorldState = WS_WALK;
        g_GameClock = GameClock();
        g_GameClock.hours = 3;
        g_GameClock.minutes = 47;
        g_GameClock.seconds = 5;
        g_ShipState.orbitalVelocity = 7;
        g_ShipState.altitude = 58211;
        g_ShipState.hullTemperature = 207;
        ResetProgramRunForTest();
        InitHud();
    }
    ~HudPictures() override {
        SetHudMode(HUD_NONE);
        FreeOverloadSprites();
        if (g_ShipStatus.greetingLoaded) UnloadSpriteSheet(g_ShipStatus.greetingSheet);
        g_OverloadMachine = 0;
        FreeSystemsData();
        ResetProgramRunForTest();
        g_ShipState = ShipState();
        g_GameClock = GameClock();
        g_Pad = PadWords();
        g_WorldState = WS_WALK;
        FreePrimitiveBuffers();
        FreeOTag(g_OrderingTable, kOrderingTableSize);
        std::copy_n(m_savedKeys, kPaletteEntries, g_Colours.paletteKeys);
    }

    // Frames of the HUD as the world's tick runs them, its text after it; the last one drawn
    // and shown on the screen model. `draw` stands in for UpdateHud where a screen is drawn
    // without the systems behind it, or with more beside it.
    // Without `hudArea` the frame is the whole screen as the world's tick draws it.
    template <typename Draw> void Frames(std::int32_t n, Draw draw, bool hudArea = true) {
        for (std::int32_t i = 1; i <= n; ++i) {
            BeginFrame();
            draw(g_OrderingTable + kHudEntry);
            AddTextToOTag(m_context, g_OrderingTable, kTextEntry, nullptr, 0);
            if (i == n) {
                graphics_test::FillSurface(surface, Back());
                graphics_test::Frame frame(surface);
                DrawOTag(g_OrderingTable);
                if (hudArea) ShowHudArea();
            }
            EndFrame();
        }
    }
    void Frames(std::int32_t n) {
        Frames(n, [](OTagCell* entry) { UpdateHud(entry); });
    }
    // The room's screen: the page's HUD area as a texture, 1:1 at (32, 56).
    static void ShowHudArea() {
        RasterPolygon quad;
        quad.count = 4;
        quad.textureHandle = PageSurface();
        // The raster order of a quad's corners: top left, top right, bottom left, bottom right;
        // the texels of the HUD area's last column and row at its right and bottom edges.
        const std::int16_t corners[4][4] = {
            {32, 56, 0, 0}, {288, 56, 255, 0}, {32, 184, 0, 127}, {288, 184, 255, 127}};
        for (int k = 0; k < 4; ++k) {
            RasterVertex& v = quad.vertices[k];
            v.x = corners[k][0];
            v.y = corners[k][1];
            v.u = corners[k][2];
            v.v = corners[k][3];
            v.red = v.green = v.blue = 248;
        }
        CPolygon::CalcBounds(quad);
        RasterInterface(8)->Draw(&quad);
    }
    // The surface against the golden picture world/<name>_8 or _16.
    ::testing::AssertionResult Matches(const std::string& name) {
        return MatchesGoldenImage(ReadSurfacePixels(surface),
                                  "world/" + name + (Is8Bit() ? "_8" : "_16"));
    }

    // The sheets the screens use, each of its own look; the others small and plain.
    static testkit::Rgb SheetTexel(int sheet, int u, int v) {
        switch (sheet) {
        case 232: { // the status picture: a station's outline on dark blue
            const int dx = u - 64, dy = v - 64;
            const int d2 = dx * dx + dy * dy;
            if (d2 > 44 * 44 && d2 < 48 * 48) return {90, 200, 255};
            if ((u > 58 && u < 70 && v > 8 && v < 120) || (v > 60 && v < 68 && u > 16 && u < 112))
                return {60, 140, 200};
            return {8, 16, 40};
        }
        case 201: // the greeting picture: rings
            return {static_cast<std::uint8_t>(((u ^ v) & 8) ? 240 : 120),
                    static_cast<std::uint8_t>(4 * u), static_cast<std::uint8_t>(4 * v)};
        case 238: // the bar segment
            return {255, 255, static_cast<std::uint8_t>(160 + 5 * v)};
        default: // the node pictures and the rest
            return {static_cast<std::uint8_t>(100 + 4 * u), 140,
                    static_cast<std::uint8_t>(100 + 4 * v)};
        }
    }
    static int SheetSize(int sheet) {
        switch (sheet) {
        case 232:
            return 128;
        case 201:
            return 64;
        default:
            return sheet == 224 || sheet == 238 ? 16 : 8;
        }
    }

    FrameDrawContext m_context;

private:
    // The root's children C0 .. C48: the numbered files' data in the first, sprite sheets
    // 0..279 in the last.
    void AddChildren(testkit::CtrWriter& root) {
        for (int c = 0; c <= kSheetFile; ++c)
            root.AddChild("C:\\C" + std::to_string(c) + ".CTR");
        if (!m_numbered.empty()) {
            testkit::CtrWriter files;
            for (std::size_t e = 0; e < m_numbered.size(); ++e)
                files.Add("N" + std::to_string(m_numbered[e].first), ResourceType::kBinary,
                          m_numbered[e].second);
            files.Save(world.drive.folder.File("C0.CTR"));
        }
        testkit::CtrWriter sheets;
        // Sheet n is the set's entry n + 1.
        for (int s = 0; s < 280; ++s) {
            if (const auto own = m_sheets.find(s); own != m_sheets.end()) {
                sheets.Add(own->second);
                continue;
            }
            const auto n = static_cast<std::uint16_t>(SheetSize(s));
            testkit::Rgb (*texel)(int, int) = [](int u, int v) { return SheetTexel(0, u, v); };
            if (s == 232) texel = [](int u, int v) { return SheetTexel(232, u, v); };
            if (s == 201) texel = [](int u, int v) { return SheetTexel(201, u, v); };
            if (s == 238) texel = [](int u, int v) { return SheetTexel(238, u, v); };
            sheets.Add("S" + std::to_string(s), ResourceType::kTexture,
                       testkit::TextureData(n, n, texel), testkit::TextureHeader(n, n, 0, 0));
        }
        sheets.Save(world.drive.folder.File("C" + std::to_string(kSheetFile) + ".CTR"));
    }

    std::vector<std::pair<std::int32_t, testkit::Bytes>> m_numbered;
    std::map<int, testkit::CtrEntry> m_sheets;
    std::vector<ResourceId> m_list;
    std::uint16_t m_savedKeys[kPaletteEntries] = {};
    TextPictureFont m_font;
    port_test::GamePage m_page;
};

} // namespace kalv::test
