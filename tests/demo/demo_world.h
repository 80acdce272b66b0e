// The demo set as the game finds it: the built set mounted as the CD drive D: labelled
// KALV14M, the registry's run-from-CD layout written into a fresh store, the registry object
// the path macros expand through, and a resource manager with its root file open, fake
// graphics and sound drivers taking every resource.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/registry.h"
#include "plat/testing/registry.h"
#include "support/resource_test_support.h"
#include "testkit/demo/demo_data.h"

namespace demo_test {

// Where the suite's set was built (by the demo-data tool, before the suite).
inline std::string SetFolder() {
    return KALV_DEMO_SET;
}

class DemoWorld {
public:
    DemoWorld() : m_product(CRegistry::GetProductName()), m_root(CRegistry::GetRootKey()) {
        CRegistry::SetProductName("Kalvenor");
        CRegistry::SetRootKey("SOFTWARE\\Aldermoor\\Corbel Tinworks\\");
        resources.c.drives.Map('D', SetFolder(), plat::DRIVE_CDROM, kalv::testkit::kDemoCdLabel,
                               false);
        m_saved = g_pRegistry;
        g_pRegistry = &registry;
    }
    ~DemoWorld() {
        g_pRegistry = m_saved;
        CRegistry::SetProductName(m_product);
        CRegistry::SetRootKey(m_root);
    }
    DemoWorld(const DemoWorld&) = delete;
    DemoWorld& operator=(const DemoWorld&) = delete;

    // Writes the registry layout and opens the root file on the CD.
    bool Open() {
        return kalv::testkit::WriteRunFromCdRegistry() &&
               resources.manager->Open({"D:\\RAZIZIV.CTR", 0}, 0, 0) != 0;
    }
    // The expansion of a path macro, or "failed: <what was expanded>".
    std::string Expand(const char* text) {
        char out[CRegistry::kPathSize] = {};
        const int ok = registry.ExpandPath(text, out);
        return ok ? std::string(out) : "failed: " + std::string(out);
    }
    std::string Errors() { return resources.Errors(); }

    kalv::test::ResourceWorld resources;
    kalv::test::TempFolder data;
    plat::testing::DataFolder dataFolder{data.Path()};
    CWin32Registry registry;
    kalv::test::CurrentDriver<kalv::test::FakeImageDriver> graphics{g_hPrimaryDriver};
    kalv::test::CurrentDriver<kalv::test::FakeSoundDriver> sound{g_hSoundDriver};

private:
    const char* m_product;
    const char* m_root;
    CRegistry* m_saved = nullptr;
};

} // namespace demo_test
