// The world a save panel runs in for a test: numbered files with the screen font (file 0), the
// sixteen button models (file 173) and the waiting image, the text system with box 0 over the
// screen, the render list, frames and model cache with primitive buffers, and an empty folder
// of saved games made current as drive F: (fixed) with the file system to search it.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "core/file_system.h"
#include "plat/crt.h"
#include "port/coord_frame.h"
#include "port/graphics_glue.h"
#include "port/models.h"
#include "port/pad_words.h"
#include "port/prim_records.h"
#include "port/render_list.h"
#include "port/screen_text.h"
#include "port_fixture.h"
#include "shell/save_panel.h"
#include "support/resource_test_support.h"
#include "testkit/font_file.h"
#include "testkit/model_writer.h"
#include "testkit/resource_data.h"

namespace kalv::test {

// The sixteen button models, each a box on its row of sectors (3 and 2 sectors in turn).
inline kalv::testkit::Bytes SavePanelModelFile() {
    constexpr std::size_t kSector = 2048;
    kalv::testkit::ModelFileWriter file;
    for (int d = 0; d < kPanelDrawRecords; ++d) {
        std::array<kalv::testkit::BoxFace, 6> faces{};
        for (auto& face : faces)
            face = {static_cast<std::uint8_t>(10 * d), 80, 120, 0};
        kalv::testkit::Bytes bytes =
            kalv::testkit::ModelBytes({{kalv::testkit::BoxModel(40, faces)}});
        bytes.resize((d % 2 == 0 ? 3 : 2) * kSector, 0);
        file.AddRaw(bytes);
    }
    return file.Build();
}

class SavePanelWorld {
public:
    SavePanelWorld() : files(0x34) {}
    ~SavePanelWorld() {
        CloseSavePanel();
        FreeSaveBuffer();
        ForgetSaveFolder();
        ResetModelCache();
        FreePrimitiveBuffers();
        FreeOTag(g_OrderingTable, kOrderingTableSize);
        CloseTextSystem();
        plat::_chdrive(0);
        g_pFileSystem = nullptr;
        g_Pad = PadWords();
    }
    SavePanelWorld(const SavePanelWorld&) = delete;
    SavePanelWorld& operator=(const SavePanelWorld&) = delete;

    // Writes and opens the files and starts the text system; false when that failed.
    bool Start() {
        kalv::testkit::FontFileSpec font;
        font.fonts = {kalv::testkit::UniformFont(5, 8, 4)};
        files.Child(0, {kalv::testkit::FontFileBytes(font)});
        kalv::testkit::CtrWriter palettes;
        palettes.Add("TEXT", ResourceType::kPalette, kalv::testkit::TextPaletteData());
        files.world.Save(palettes, "C1.CTR");
        files.Child(2, {SavePanelModelFile()});
        // The waiting image is entry 2 of the file of value 0x34.
        kalv::testkit::CtrWriter images;
        images.Add("OTHER", ResourceType::kBitmap, kalv::testkit::Bytes(16, 1),
                   kalv::testkit::BitmapHeader(4, 4, 8));
        images.Add("WAITING", ResourceType::kBitmap, kalv::testkit::Bytes(64, 2),
                   kalv::testkit::BitmapHeader(8, 8, 8));
        files.world.Save(images, "C51.CTR");
        std::vector<ResourceId> ids(kSavePanelModelFile + 1, 0);
        ids[0] = MakeResourceId(1, 1);
        ids[kSavePanelModelFile] = MakeResourceId(3, 1);
        files.Open(ids);
        Qeb_RSRC::InitialiseResourceList();
        graphics.emplace(g_hPrimaryDriver);
        if (InitTextSystem(0, MakeResourceId(2, 1)) != 1) return false;
        DefineTextBox(0, 0, {0, 0, 320, 240});

        SetScreenSize(320, 240);
        ResetRenderList();
        ResetFrames();
        ResetModelCache();
        AllocPrimitiveBuffers(51);
        // A frame of its own for the buttons, as the front end and the game give the panel.
        parent = NewFrame(RootFrame());

        g_pFileSystem = fileSystem.get();
        files.world.c.drives.Map('F', saves.Path());
        ForgetSaveFolder();
        g_Pad = PadWords();
        g_SavePanelOpen = 0;
        return plat::_chdir("F:\\") == 0;
    }

    port_test::AsyncSwitch sync{false};
    port_test::NumberedFiles files;
    port_test::SectionsMemory memory{0x100000};
    std::optional<CurrentDriver<FakeImageDriver>> graphics;
    std::unique_ptr<CFileSystem> fileSystem = std::make_unique<CFileSystem>();
    TempFolder saves;
    CoordFrame* parent = nullptr;
};

} // namespace kalv::test
