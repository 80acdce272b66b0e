// The game window on the demo CD with the game's modules started as the game starts them (the
// screen font and its glyph images among them), over an 8-bit desktop with the software
// primitives bound: where a view of the game draws its frames headless.
#pragma once

#include <optional>

#include "demo_world.h"
#include "graphics/primitives.h"
#include "port/graphics_glue.h"
#include "port/numbered_data.h"
#include "shell/game_main.h"
#include "shell_fixture.h"

namespace shell_test {

class DemoGameWindow {
public:
    DemoGameWindow() : world(graphics_test::WorldOptions(8)) {
        primitives.Initialise(*cerr, world.manager->Options());
        world.Driver().BindPrimitives();
        SubSystemManager().Options().AddSwitch("async", 0, 128);
        cd.emplace(world.drive.drives);
        if (!cd->Open(*world.vezRes)) return;
        world.Driver().SizeFromResources();
        window = world.OpenWindow();
        Qeb_RSRC::InstallResourceList(nullptr);
        StartGameModules();
        started = true;
    }
    ~DemoGameWindow() {
        g_ProcessorSwitch.Switch(PROC_NONE);
        if (started) StopGameModules();
        Qeb_RSRC::InstallResourceList(nullptr);
        SubSystemManager().Options().RemoveSwitch("async");
        delete world.window;
        world.window = nullptr;
        primitives.Quit(*cerr);
        world.manager->Remove(&primitives);
        BindSoftwarePrimitives();
    }
    DemoGameWindow(const DemoGameWindow&) = delete;
    DemoGameWindow& operator=(const DemoGameWindow&) = delete;

    ShellWorld world;
    CPrimitivesInit primitives;
    std::optional<demo_test::DemoCd> cd;
    CGameWindow* window = nullptr;
    bool started = false; // the CD opened and the modules started
};

} // namespace shell_test
