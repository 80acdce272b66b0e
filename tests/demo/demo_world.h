// The demo set as the game finds it: the built set mounted as the CD drive D: labelled
// KALV14M, the registry's run-from-CD layout written into a fresh store, and the registry
// object the path macros expand through (DemoCd); and a resource manager with the CD's root
// file open, fake graphics and sound drivers taking every resource (DemoWorld).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/registry.h"
#include "plat/testing/files.h"
#include "plat/testing/registry.h"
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

} // namespace demo_test
