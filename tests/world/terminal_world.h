// The terminal's test world: VAZID.HYP written by the test kit as numbered file 113 beside a
// font, the station systems' files and the HUD of a new game, the speech display, and the
// player; reads done at once or on the file thread. Each test writes the pages of its case.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cleared_records.h"
#include "crew/character.h"
#include "crew/speech_display.h"
#include "port/graphics_glue.h"
#include "port/numbered_data.h"
#include "port/pad_state.h"
#include "port/screen_text.h"
#include "port_fixture.h"
#include "screen_text_fixture.h"
#include "sound_calls.h"
#include "shell/game_config.h"
#include "testkit/ctr_writer.h"
#include "testkit/font_file.h"
#include "testkit/hypertext.h"
#include "testkit/resource_data.h"
#include "testkit/schematic_layout.h"
#include "testkit/sound_bank.h"
#include "testkit/station_systems.h"
#include "world/hud.h"
#include "world/schematic.h"
#include "world/station_systems.h"
#include "world/terminal.h"
#include "world/world_driver.h"
#include "world/world_sound.h"
#include "world/world_state.h"

namespace world_test {

namespace tk = kalv::testkit;

// Page 0 links to pages 1 (the schematic), 2 (the priority list) and 3; page 3 links back to 0.
inline tk::HypertextDescription IndexPages() {
    tk::HypertextDescription d;
    const std::string index = "Index " + tk::LinkText("Schematic") + " " + tk::LinkText("Power") +
                              " " + tk::LinkText("Reactor");
    d.pages[0].text = index;
    d.pages[0].links = {{7, {1, 1, 1, 1}}, {21, {2, 2, 2, 2}}, {31, {3, 3, 3, 3}}};
    d.pages[1] = {};
    d.pages[2] = {};
    d.pages[3].text = "Reactor page " + tk::LinkText("Index");
    d.pages[3].links = {{14, {0, 0, 0, 0}}};
    return d;
}

class TerminalWorld {
public:
    static constexpr std::uint32_t kVazidEntry = 2;
    // Sprite sheet n is entry n + 1 of child 0x30 (resources 0x31xxxx).
    static constexpr std::uint32_t kSheetChild = 0x30;
    static constexpr int kSheetCount = 280;

    explicit TerminalWorld(const tk::HypertextFile& hyp, bool async = false,
                           const tk::Bytes& schematic = tk::WriteSchematicLayout({}),
                           std::int32_t memory = 0x100000,
                           const std::vector<std::pair<std::int32_t, tk::Bytes>>& more = {})
        : sync(async), files(tk::kSoundBankChild + 1), sections(memory) {
        std::vector<tk::Bytes> first = {tk::FontFileBytes(port_test::TwoFonts()), hyp.bytes,
                                        tk::WriteSystemsFile(Network()).bytes, schematic};
        // Further numbered files (the station maps' places and models) follow in the same child.
        for (const auto& [number, bytes] : more) {
            first.push_back(bytes);
            ids[static_cast<std::size_t>(number)] =
                MakeResourceId(1, static_cast<std::uint16_t>(first.size()));
        }
        files.Child(0, first);
        tk::CtrWriter palettes;
        palettes.Add("TEXT", ResourceType::kPalette, tk::TextPaletteData({}));
        files.world.Save(palettes, "C1.CTR");
        // The screens' sprite sheets, the speech display's among them, small and plain: a sheet
        // the world asks for and does not find would have the library ask for the CD.
        tk::CtrWriter sheets;
        for (int s = 0; s < kSheetCount; ++s)
            sheets.Add("S" + std::to_string(s), ResourceType::kTexture,
                       tk::TextureData(8, 8, [](int, int) { return tk::Rgb{128, 128, 128}; }),
                       tk::TextureHeader(8, 8, 0, 0));
        files.world.Save(sheets, "C" + std::to_string(kSheetChild) + ".CTR");
        ids[port_test::kFontFile] = MakeResourceId(1, 1);
        ids[kDatabaseFile] = MakeResourceId(1, kVazidEntry);
        ids[kSystemsFile] = MakeResourceId(1, 3);
        ids[kSchematicFile] = MakeResourceId(1, 4);
        // The world's bank, for the screens' sounds: played at their own volumes.
        kalv::test::SaveSoundBank(files.world, tk::TestSoundBank());
        files.Open(ids);
        Qeb_RSRC::InitialiseResourceList();
        InstallSampleBank();
        EXPECT_NE(WorldSoundBank().first, 0u);
        g_EffectVolume = 2048;
        EXPECT_EQ(InitTextSystem(port_test::kFontFile, MakeResourceId(2, 1)), 1);
        for (std::int32_t c = 0; c < kCharacterCount; ++c)
            ClearCharacter(g_CrewState.characters[c], c);
        g_PlayerCharacter = &g_CrewState.characters[0];
        g_WorldState = WS_WALK;
        g_WorldHold = kWorldRuns;
        g_ControlWords = kDefaultControlWords;
        g_Pad = PadWords();
        ResetProgramRunForTest();
        ResetTerminal();
        ResetSchematic();
        InitSpeech();
        InitHud();
        SetHudMode(HUD_FRAME);
    }
    ~TerminalWorld() {
        SetHudMode(HUD_NONE);
        ResetTerminal();
        ReleaseSpeech();
        FreeSystemsData();
        ResetProgramRunForTest();
        g_SchematicActive = 0;
        ResetSchematic();
        g_WorldState = WS_WALK;
        g_Pad = PadWords();
        CloseTextSystem();
    }
    TerminalWorld(const TerminalWorld&) = delete;
    TerminalWorld& operator=(const TerminalWorld&) = delete;

    // The demo's consumers: grid entries 1..10 then 11 and 12.
    static tk::SystemsDescription Network() {
        tk::SystemsDescription d;
        d.machines[28].output = 128;
        d.gridBytes[36] = 0x80;
        d.priorities = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        return d;
    }

    // A frame of the HUD, as the world's tick runs it, and of the speech display.
    static void Frame() {
        UpdateHud(g_OrderingTable);
        UpdateSpeech(nullptr);
        g_Pad.pressed = 0;
    }
    static void Frames(std::int32_t n) {
        for (std::int32_t i = 0; i < n; ++i)
            Frame();
    }
    // The control word's key goes down for one frame.
    static void Press(std::int32_t word) {
        g_Pad.held = g_Pad.pressed = g_ControlWords.words[word];
        Frame();
        g_Pad = PadWords();
    }
    // The terminal at its mode's first frame: open, and page 0 shown (reads done at once).
    static void Open() {
        SetHudMode(HUD_TERMINAL);
        Frames(3);
    }
    static PageWindow& Window() {
        return g_PageWindows[g_TerminalWindow < 0 ? 0 : g_TerminalWindow];
    }
    // The text of the page the terminal shows ("" none).
    static std::string Shown() {
        SpeechView v;
        if (g_TerminalWindow < 0 || !ViewSpeech(Window().Slot(), v)) return "";
        return v.whole;
    }
    static SpeechView View() {
        SpeechView v;
        EXPECT_TRUE(ViewSpeech(Window().Slot(), v));
        return v;
    }
    static bool AccessingShown() { return Window().accessingText != kNoTextItem8; }
    std::string Errors() { return files.Errors(); }

    port_test::AsyncSwitch sync;
    port_test::NumberedFiles files;
    port_test::SectionsMemory sections;
    std::vector<ResourceId> ids = std::vector<ResourceId>(kNumberedFileCount, 0);
    // The sounds go before the files they were read from.
    kalv::test::WorldSoundDevice<SoundCallDriver> sound;
};

} // namespace world_test
