// Display windows for the graphics tests: a world that opens display windows of the test's
// flags and deletes them before the subsystems stop.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "graphics/display_window.h"
#include "graphics/movie_window.h"
#include "support/graphics_fixture.h"

namespace graphics_test {

// A display window whose flags the test chooses (shown at once by default).
class TestDisplayWindow : public CDisplayWindow {
public:
    explicit TestDisplayWindow(std::uint32_t extraFlags = kWinShowOnCreate) : flags(extraFlags) {}
    std::uint32_t GetFlags() override { return kWinSurface | flags; }
    std::uint32_t flags;
};

// Display windows over a world of the graphics tests (GraphicsWorld or one derived from it).
template <typename World> class DisplayWorldOver : public World {
public:
    template <typename... Args>
    explicit DisplayWorldOver(Args&&... args) : World(std::forward<Args>(args)...) {}
    ~DisplayWorldOver() override { windows.clear(); }

    // Opens a display window of the client rectangle {w, h, x, y}; the world deletes it.
    template <typename Window = TestDisplayWindow, typename... Args>
    Window* Open(const CRect& rect, CMEM* parentWindow = nullptr, ResourceId palette = 0,
                 Args&&... args) {
        auto window = std::make_unique<Window>(std::forward<Args>(args)...);
        Window* w = window.get();
        windows.push_back(std::move(window));
        w->InitSurfaceWindow(rect, parentWindow, "Kalvenor graphics test", palette);
        return w;
    }

    std::vector<std::unique_ptr<CDisplayWindow>> windows;
};

using DisplayWorld = DisplayWorldOver<GraphicsWorld>;

} // namespace graphics_test
