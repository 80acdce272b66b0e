// The demo set as the game finds it: the built set mounted as the CD drive D: labelled
// KALV14M, the registry's run-from-CD layout written into a fresh store, and the registry
// object the path macros expand through (DemoCd); and a resource manager with the CD's root
// file open, fake graphics and sound drivers taking every resource (DemoWorld); the game's
// folder C:\KALVENOR made current, where the save panel finds its saved games
// (SavedGamesFolder).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/file_system.h"
#include "core/options.h"
#include "core/registry.h"
#include "core/subsystem.h"
#include "crew/script_machine.h"
#include "plat/crt.h"
#include "plat/testing/files.h"
#include "plat/testing/registry.h"
#include "port/geometry_unit.h"
#include "port/graphics_glue.h"
#include "port/numbered_data.h"
#include "port/screen_text.h"
#include "port/sections.h"
#include "graphics/span_buffer.h"
#include "port/render_list.h"
#include "support/golden_image.h"
#include "support/raster_world.h"
#include "support/resource_test_support.h"
#include "testkit/demo/demo_data.h"

namespace demo_test {

// Where the suite's set was built (by the demo-data tool, before the suite).
inline std::string SetFolder() {
    return KALV_DEMO_SET;
}

class DemoCd {
public:
    // Mounts the set in the test's drive table.
    explicit DemoCd(plat::testing::TestDrives& drives)
        : m_product(CRegistry::GetProductName()), m_root(CRegistry::GetRootKey()),
          m_saved(g_pRegistry) {
        CRegistry::SetProductName("Kalvenor");
        CRegistry::SetRootKey("SOFTWARE\\Aldermoor\\Corbel Tinworks\\");
        drives.Map('D', SetFolder(), plat::DRIVE_CDROM, kalv::testkit::kDemoCdLabel, false);
        g_pRegistry = &registry;
    }
    ~DemoCd() {
        g_pRegistry = m_saved;
        CRegistry::SetProductName(m_product);
        CRegistry::SetRootKey(m_root);
    }
    DemoCd(const DemoCd&) = delete;
    DemoCd& operator=(const DemoCd&) = delete;

    // Writes the registry layout and opens the root file on the CD.
    bool Open(CVezRes& manager) {
        return kalv::testkit::WriteRunFromCdRegistry() &&
               manager.Open({"D:\\RAZIZIV.CTR", 0}, 0, 0) != 0;
    }
    // Opens the CD as Open does, sizes the world's driver tables from its resources and
    // installs the port layer's resource list from them (183 on the demo CD).
    template <class World>::testing::AssertionResult OpenWithResourceList(World& world) {
        if (!Open(*world.vezRes))
            return ::testing::AssertionFailure() << world.streams.error.Text();
        world.Driver().SizeFromResources();
        Qeb_RSRC::InstallResourceList(nullptr);
        const int listed = Qeb_RSRC::InitialiseResourceList();
        if (listed != 183) return ::testing::AssertionFailure() << "resources listed: " << listed;
        return ::testing::AssertionSuccess();
    }
    // The expansion of a path macro, or "failed: <what was expanded>".
    std::string Expand(const char* text) {
        char out[CRegistry::kPathSize] = {};
        const int ok = registry.ExpandPath(text, out);
        return ok ? std::string(out) : "failed: " + std::string(out);
    }

    kalv::test::TempFolder data;
    plat::testing::DataFolder dataFolder{data.Path()};
    CWin32Registry registry;

private:
    const char* m_product;
    const char* m_root;
    CRegistry* m_saved;
};

// The game's folder on a fixed drive C:, current while the object lives, with the file system
// that the saved-games device searches it through.
class SavedGamesFolder {
public:
    explicit SavedGamesFolder(plat::testing::TestDrives& drives)
        : m_savedFileSystem(g_pFileSystem) {
        std::filesystem::create_directories(Path());
        drives.Map('C', m_root.Path());
        g_pFileSystem = m_fileSystem.get();
        EXPECT_EQ(plat::_chdir("C:\\KALVENOR"), 0);
    }
    ~SavedGamesFolder() {
        plat::_chdrive(0);
        g_pFileSystem = m_savedFileSystem;
    }
    SavedGamesFolder(const SavedGamesFolder&) = delete;
    SavedGamesFolder& operator=(const SavedGamesFolder&) = delete;

    // The folder on the host.
    std::string Path() const { return m_root.Path() + "/KALVENOR"; }

private:
    kalv::test::TempFolder m_root;
    std::unique_ptr<CFileSystem> m_fileSystem = std::make_unique<CFileSystem>();
    CFileSystem* m_savedFileSystem;
};

class DemoWorld {
public:
    bool Open() { return cd.Open(*resources.manager); }
    std::string Expand(const char* text) { return cd.Expand(text); }
    std::string Errors() { return resources.Errors(); }

    kalv::test::ResourceWorld resources;
    DemoCd cd{resources.c.drives};
    kalv::test::CurrentDriver<kalv::test::FakeImageDriver> graphics{g_hPrimaryDriver};
    kalv::test::CurrentDriver<kalv::test::FakeSoundDriver> sound{g_hSoundDriver};
};

// The numbered files of the game's list on the demo CD, read synchronously into sections.
class NumberedDemo : public ::testing::Test {
protected:
    NumberedDemo() {
        SubSystemManager().Options().AddSwitch("async", 0, 128);
        SetupMM(0x200000);
    }
    ~NumberedDemo() override {
        // The text system reads its font from a section: it closes before the sections go, or
        // the next test's text would be measured in freed memory.
        CloseTextSystem();
        // A started world's projection table and primitives live in the test's library heap:
        // they go with it, or the next world writes into freed memory.
        FreeZTable();
        FreePrimitiveBuffers();
        // A loaded story's SCRIPT.OUT lives in a section: its scripts are let go with it.
        ReleaseScriptFile();
        Qeb_RSRC::ReleaseAll();
        Qeb_RSRC::Shutdown();
        ResetBuffer();
        SubSystemManager().Options().RemoveSwitch("async");
    }
    void SetUp() override {
        ASSERT_TRUE(w.Open()) << w.Errors();
        Qeb_RSRC::InstallResourceList(nullptr);
        ASSERT_EQ(Qeb_RSRC::InitialiseResourceList(), 183);
    }
    DemoWorld w;
};

// The scene rendered into the 320 x 240 surface over black, as its pixels.
inline kalv::test::SurfacePixels RenderScenePixels(CRawSurface& surface) {
    graphics_test::FillSurface(surface, 0);
    {
        graphics_test::Frame frame(surface);
        RenderScene();
        RasterFlushLines(320, 240);
    }
    return kalv::test::ReadSurfacePixels(surface);
}

} // namespace demo_test
