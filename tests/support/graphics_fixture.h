// The graphics tests' world: a fresh window system and desktop of the test's depth, the
// library's memory and streams, a resource manager over a test drive C:, and the "Input",
// "WindowManager", "Windows GDI SubSystem" and "Palette Manager Load SubSystem" started by a
// subsystem manager of the test's own; and helpers that draw into a surface's rows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/file_test_support.h"
#include "core/input_init.h"
#include "core/resource_manager.h"
#include "core/resource_types.h"
#include "core/subsystem.h"
#include "core/window_manager.h"
#include "graphics/graphics_device.h"
#include "graphics/remap_table.h"
#include "graphics/screen_surface.h"
#include "graphics/span_dispatch.h"
#include "plat/testing/clock.h"
#include "plat/testing/gdi.h"
#include "support/library_heap.h"
#include "testkit/ctr_writer.h"
#include "testkit/resource_data.h"

namespace graphics_test {

using plat::testing::Picture;
using plat::testing::Rgb;

struct WorldOptions {
    WorldOptions(int bits = 32, const char* driverOption = nullptr,
                 std::vector<std::pair<std::int32_t, DriverMaker>> driverMakers = {})
        : desktopBits(bits), driver(driverOption), makers(std::move(driverMakers)) {}
    int desktopBits;
    int width = 1024;
    int height = 768;
    const char* driver; // the option "driver"; none when null
    // Driver makers in force for the world's life, by kind.
    std::vector<std::pair<std::int32_t, DriverMaker>> makers;
};

class GraphicsWorld {
public:
    explicit GraphicsWorld(const WorldOptions& options = {}) {
        plat::testing::SetDesktop(options.width, options.height, options.desktopBits);
        for (const auto& [kind, maker] : options.makers) {
            m_savedMakers.emplace_back(kind, GetDriverMaker(kind));
            SetDriverMaker(kind, maker);
        }
        vezRes = new CVezRes;
        m_holder = std::make_unique<CVezResHolder>(CMemBroker::HandleOf(vezRes));
        RegisterResourceClasses();
        m_holder->SetCurrent(nullptr);
        vezRes->SetAsync(0);
        SubSystemManager(); // the program's own subsystems stay with the program's manager
        manager = std::make_unique<CSubSystemManager>();
        input = std::make_unique<CInputInit>();
        windowManager = std::make_unique<CWindowManagerInit>();
        gdiInit = std::make_unique<CGDIInit>();
        paletteInit = std::make_unique<CPaletteManagerInit>();
        if (options.driver) {
            const std::string argument = std::string("/driver=") + options.driver;
            const char* arguments[] = {argument.c_str()};
            manager->Options().AddArgs(1, arguments, 128);
        }
        manager->Init();
    }
    virtual ~GraphicsWorld() {
        // Resources give their converted images back while the driver is still there.
        vezRes->Close();
        manager->Quit();
        paletteInit.reset();
        gdiInit.reset();
        windowManager.reset();
        input.reset();
        manager.reset();
        m_holder->Drop();
        delete vezRes;
        UnregisterResourceClasses();
        for (const auto& [kind, maker] : m_savedMakers)
            SetDriverMaker(kind, maker);
        // The span bank is the process's: the next test starts with the 8-bit one again.
        RasterSelectBank(kRasterBank8, 0);
    }
    GraphicsWorld(const GraphicsWorld&) = delete;
    GraphicsWorld& operator=(const GraphicsWorld&) = delete;

    CGraphicsDevice& Device() { return *g_pGraphicsDevice; }
    CGraphicsDriver& Driver() { return *DriverOf(g_hPrimaryDriver.load()); }

    // Writes the CTR file as C:\ROOT.CTR and opens it.
    bool OpenResources(const kalv::testkit::CtrWriter& writer) {
        writer.Save(drive.folder.File("ROOT.CTR"));
        if (!vezRes->Open({"C:\\ROOT.CTR", 0}, 0, 0)) return false;
        if (g_hPrimaryDriver.load()) Driver().SizeFromResources();
        return true;
    }

    void Poll() { manager->Poll(); }

    plat::testing::GdiScope gdiScope;
    plat::testing::VirtualClock clock{1000};
    kalv::test::LibraryHeap heap{0x2000000, 4096};
    kalv::test::LibraryStreams streams;
    kalv::test::TestDriveC drive;
    CVezRes* vezRes = nullptr;
    std::unique_ptr<CSubSystemManager> manager;
    std::unique_ptr<CInputInit> input;
    std::unique_ptr<CWindowManagerInit> windowManager;
    std::unique_ptr<CGDIInit> gdiInit;
    std::unique_ptr<CPaletteManagerInit> paletteInit;

private:
    std::unique_ptr<CVezResHolder> m_holder;
    std::vector<std::pair<std::int32_t, DriverMaker>> m_savedMakers;
};

// Draws into the surface: the function gets each pixel of the rectangle {w, h, x, y} and the
// bytes a pixel; the rectangle is reported as changed.
inline void Paint(CRawSurface& s, const CRect& r,
                  const std::function<void(int x, int y, std::uint8_t* pixel)>& draw) {
    s.LockPixels(0);
    const int bytes = s.lines.bytesPerPixel;
    for (int y = r.y; y < r.y + r.height; ++y) {
        std::uint8_t* row = s.lines.Row(y);
        ASSERT_NE(row, nullptr) << "row " << y;
        for (int x = r.x; x < r.x + r.width; ++x)
            draw(x, y, row + x * bytes);
    }
    s.UpdateRect(r);
    s.UnlockPixels(0);
}

inline void Put16(std::uint8_t* pixel, std::uint16_t value) {
    std::memcpy(pixel, &value, 2);
}

constexpr std::uint16_t Pixel555(int r5, int g5, int b5) {
    return static_cast<std::uint16_t>((r5 << 10) | (g5 << 5) | b5);
}

// What the desktop shows of a 5-bit component.
constexpr int Widen5(int v) {
    return (v << 3) | (v >> 2);
}

constexpr std::uint32_t Shown555(int r5, int g5, int b5) {
    return Rgb(Widen5(r5), Widen5(g5), Widen5(b5));
}

} // namespace graphics_test
