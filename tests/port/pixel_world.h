// What the port layer's pixel suites share on top of the rasteriser tests' world: the
// span-routine test tables in both pixel modes, and the game's off-screen page.
#pragma once

#include <cstdint>
#include <vector>

#include "core/memory_broker.h"
#include "graphics/offscreen_page.h"
#include "port/prim_records.h"
#include "support/raster_world.h"

namespace port_test {

// Both modes take the test tables: flat colours reduce to the palette through them, and the
// 8-bit driver converts textures through the same inverse table.
class TestColourTables {
public:
    TestColourTables(graphics_test::RasterWorld& world, CRawSurface& surface, bool is8Bit) {
        if (!is8Bit) graphics_test::UseTestTables(surface);
        for (std::uint32_t c = 0; c < m_inverse.size(); ++c)
            m_inverse[c] = raster_test::Inv(c);
        if (is8Bit) world.Driver().SetColourTables(m_inverse.data(), nullptr);
    }

private:
    std::vector<std::uint8_t> m_inverse = std::vector<std::uint8_t>(32768);
};

// The page, made and let go as the game's main function does.
struct GamePage {
    GamePage() : page(new COffscreenPage) { SetOffscreenPage(CMemBroker::HandleOf(page)); }
    ~GamePage() {
        SetOffscreenPage(nullptr);
        delete page;
    }
    GamePage(const GamePage&) = delete;
    GamePage& operator=(const GamePage&) = delete;
    CRawSurface& Surface() const { return *CRawSurface::FromHandle(page->surface); }
    COffscreenPage* page;
};

} // namespace port_test
