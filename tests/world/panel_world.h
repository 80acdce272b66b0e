// The panels' test world: sprite sheets 1..280 of set 0, a font with text box 1 over the HUD area,
// a SCHEMO.DAT written by the test kit, the machines' and nodes' items, the frame's primitive
// buffers and the HUD of a new game; a frame is latched from the keys, drawn by UpdateHud into
// one ordering-table entry, and what it printed and drew is read back and let go.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "crew/character.h"
#include "crew/crew_pending_record.h"
#include "port/graphics_glue.h"
#include "port/pad_words.h"
#include "port/prim_records.h"
#include "port/screen_text.h"
#include "port_fixture.h"
#include "screen_text_fixture.h"
#include "shell/game_config.h"
#include "support/resource_test_support.h"
#include "testkit/font_file.h"
#include "testkit/resource_data.h"
#include "testkit/station_systems.h"
#include "world/hud.h"
#include "world/items.h"
#include "world/station_systems.h"
#include "world/world_driver.h"
#include "world/world_state.h"

namespace world_test {

namespace tk = kalv::testkit;

// A text printed into the HUD's text box this frame: where, in which colour, and how many
// glyphs (its characters above the space).
struct PrintedText {
    std::int32_t x = 0;
    std::int32_t colour = 0;
    std::int32_t glyphs = 0;
};

inline std::int32_t Glyphs(const std::string& text) {
    std::int32_t n = 0;
    for (const char c : text)
        n += static_cast<unsigned char>(c) > 32 ? 1 : 0;
    return n;
}

// A primitive the frame added, in drawing order: its code, colour and first two points.
struct DrawnPrim {
    std::uint8_t code = 0;
    std::uint8_t r = 0, g = 0, b = 0;
    std::int16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0; // a quad's first and last corners
    std::uint16_t texture = 0;                   // a textured quad's id, low half
};

// What one frame of the HUD printed and drew.
struct PanelFrame {
    std::vector<PrintedText> texts;
    std::vector<DrawnPrim> prims;

    // The texts printed at x in the colour.
    std::vector<PrintedText> At(std::int32_t x, std::int32_t colour) const {
        std::vector<PrintedText> out;
        for (const PrintedText& t : texts)
            if (t.x == x && t.colour == colour) out.push_back(t);
        return out;
    }
    bool Shows(std::int32_t x, std::int32_t colour) const { return !At(x, colour).empty(); }
    std::vector<DrawnPrim> Of(std::uint8_t code) const {
        std::vector<DrawnPrim> out;
        for (const DrawnPrim& p : prims)
            if ((p.code & ~PrimCode::kSemiTransparent & ~PrimCode::kPlainTexture) == code)
                out.push_back(p);
        return out;
    }
};

// Grid entry 3 (the Medical Node's) at level 4, setting 0; the rest as the plain network.
inline tk::SystemsDescription PanelNetwork() {
    tk::SystemsDescription d;
    d.machines[28].output = 128;
    d.gridBytes[3] = 0x40;
    d.gridBytes[36] = 0x80;
    d.priorities = {36, 36, 36, 36, 36, 36, 36, 36, 36, 36, 36, 36};
    return d;
}

class PanelWorld {
public:
    static constexpr std::int32_t kEntry = 20;

    explicit PanelWorld(const tk::SystemsDescription& network = PanelNetwork())
        : files(0x31), sections(0x100000) {
        files.Child(0, {tk::FontFileBytes(port_test::TwoFonts()),
                        tk::WriteSystemsFile(network).bytes, tk::EmptySchematicFile()});
        tk::CtrWriter palettes;
        palettes.Add("TEXT", ResourceType::kPalette, tk::TextPaletteData({}));
        files.world.Save(palettes, "C1.CTR");
        tk::CtrWriter sheets;
        for (int e = 1; e <= 280; ++e)
            sheets.Add("S" + std::to_string(e), ResourceType::kTexture, tk::TextureData(8, 8, Grey),
                       tk::TextureHeader(8, 8, 0, 0));
        files.world.Save(sheets, "C48.CTR");
        ids[port_test::kFontFile] = MakeResourceId(1, 1);
        ids[kSystemsFile] = MakeResourceId(1, 2);
        ids[kSchematicFile] = MakeResourceId(1, 3);
        files.Open(ids);
        Qeb_RSRC::InitialiseResourceList();
        graphics = std::make_unique<kalv::test::CurrentDriver<kalv::test::FakeImageDriver>>(
            g_hPrimaryDriver);
        EXPECT_EQ(InitTextSystem(port_test::kFontFile, MakeResourceId(2, 1)), 1);
        AllocPrimitiveBuffers(51);
        g_ControlWords = kDefaultControlWords;
        g_Pad = PadWords();
        g_WorldState = WS_WALK;
        g_MachineDecay = 100;
        g_MachineSkillBase = 3;
        g_MachineSkillEffect = 3;
        for (std::int32_t i = 0; i < kItemInstanceCount; ++i) {
            g_ItemInstances[i] = ItemInstance();
            g_ItemInstances[i].SetKind(static_cast<std::uint16_t>(i < 221 ? i : 0));
            g_ItemInstances[i].SetQuantity(100);
            g_ItemInstances[i].SetWorking(i <= kLastMachineInstance);
        }
        crew_pending::ClearEventTrace();
        ResetProgramRunForTest();
        InitHud();
        g_SystemsRun.firstDamageDone = true;
        EXPECT_TRUE(SystemsOn()) << files.Errors();
    }
    ~PanelWorld() {
        SetHudMode(HUD_NONE);
        FreeOverloadSprites();
        if (g_ShipStatus.greetingLoaded) UnloadSpriteSheet(g_ShipStatus.greetingSheet);
        g_OverloadMachine = 0;
        g_Pad = PadWords();
        g_WorldState = WS_WALK;
        FreeSystemsData();
        ResetProgramRunForTest();
        g_ShipState = ShipState();
        for (ItemInstance& item : g_ItemInstances)
            item = ItemInstance();
        crew_pending::ClearEventTrace();
        FreePrimitiveBuffers();
        FreeOTag(g_OrderingTable, kOrderingTableSize);
        CloseTextSystem();
        graphics.reset();
    }
    PanelWorld(const PanelWorld&) = delete;
    PanelWorld& operator=(const PanelWorld&) = delete;

    static tk::Rgb Grey(int, int) { return {90, 90, 90}; }
    static std::uint32_t Word(std::int32_t word) { return g_ControlWords.words[word]; }

    // One frame: the keys held (raw) and those that went down since the last one, the HUD
    // into one entry, and what it printed and drew, let go again.
    static PanelFrame Frame(std::uint32_t held = 0, std::uint32_t wentDown = 0) {
        g_Pad.raw = held;
        g_Pad.wentDown = wentDown;
        BeginFrame();
        UpdateHud(&g_OrderingTable[kEntry]);
        PanelFrame seen;
        for (PrimHeader* p = g_OrderingTable[kEntry]; p != nullptr; p = p->next) {
            if ((p->code & PrimCode::kTypeMask) == PrimCode::kLink) break;
            seen.prims.push_back(Prim(p));
        }
        if (const TextBox* box = TextBoxAt(1)) {
            std::vector<std::int32_t> items;
            for (std::int32_t i = box->first; i != kNoTextItem; i = TextItemAt(i)->next)
                items.push_back(i);
            for (const std::int32_t i : items) {
                const TextItem* item = TextItemAt(i);
                seen.texts.push_back({item->x, item->colour, item->glyphCount});
                DeleteDrawnText(i);
            }
        }
        EndFrame();
        g_Pad.raw = 0;
        return seen;
    }
    // Frames with a key pressed on the first only.
    static void Frames(std::int32_t n) {
        for (std::int32_t i = 0; i < n; ++i)
            Frame();
    }
    // The events the scripts were told of, of the kind.
    static std::vector<crew_pending::FiredEvent> Events(std::int32_t event) {
        std::vector<crew_pending::FiredEvent> out;
        for (std::int32_t i = 0; i < crew_pending::g_EventTraceCount; ++i)
            if (crew_pending::g_EventTrace[i].event == event)
                out.push_back(crew_pending::g_EventTrace[i]);
        return out;
    }
    std::uint32_t References(std::int32_t sheet) {
        CResource* r = files.world.Loaded(SpriteSheetResource(static_cast<std::uint16_t>(sheet)));
        return r ? r->ReferenceCount() : 0;
    }

    port_test::AsyncSwitch sync{false};
    port_test::NumberedFiles files;
    port_test::SectionsMemory sections;
    std::vector<ResourceId> ids = std::vector<ResourceId>(kNumberedFileCount, 0);
    std::unique_ptr<kalv::test::CurrentDriver<kalv::test::FakeImageDriver>> graphics;

private:
    static DrawnPrim Prim(const PrimHeader* p) {
        DrawnPrim d{p->code, p->r, p->g, p->b};
        const std::uint8_t type = p->code & ~PrimCode::kSemiTransparent & ~PrimCode::kPlainTexture;
        if (type == PrimCode::kLineF2) {
            const auto* line = reinterpret_cast<const PrimLineF2*>(p);
            d = {line->code, line->r, line->g, line->b, line->x0, line->y0, line->x1, line->y1};
        } else if (type == PrimCode::kPolyF4) {
            const auto* quad = reinterpret_cast<const PrimPolyF4*>(p);
            d.x0 = quad->x0, d.y0 = quad->y0, d.x1 = quad->x3, d.y1 = quad->y3;
        } else if (type == PrimCode::kPolyFT4) {
            const auto* quad = reinterpret_cast<const PrimPolyFT4*>(p);
            d.x0 = quad->x0, d.y0 = quad->y0, d.x1 = quad->x3, d.y1 = quad->y3;
            d.texture = quad->textureLow;
        }
        return d;
    }
};

} // namespace world_test
