// What the window suites share: the library's memory with the "Input" and "WindowManager"
// subsystems started by a manager of the test's own, a clean window system on a virtual
// clock, a test window whose flags and menu the test chooses, and a handler that logs what
// the Master Input Queue dispatches.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/input_init.h"
#include "core/subsystem.h"
#include "core/window.h"
#include "core/window_manager.h"
#include "plat/testing/clock.h"
#include "plat/testing/windows.h"
#include "plat/user.h"
#include "support/library_heap.h"

namespace kalv::test {

// A library window whose flags and menu the test sets; its hooks write to `events`.
class TestWindow : public CWindow {
public:
    explicit TestWindow(std::uint32_t windowFlags = 0) : flags(windowFlags) {}

    std::uint32_t GetFlags() override { return flags; }
    int GetMenu(std::uint32_t& id, CMenuCommand**& tables) override {
        if (commandTables == nullptr) return 0;
        id = menuResource;
        tables = commandTables;
        return 1;
    }
    void OnCreated() override { events += "created "; }
    void OnClose() override { events += "close "; }
    void OnMinimised() override { events += "minimised "; }
    void OnMaximised() override { events += "maximised "; }
    void OnRestored() override { events += "restored "; }
    void OnZoomChanged(std::int32_t old) override { events += "zoom" + std::to_string(old) + " "; }
    void OnFocusLost() override { events += "lost "; }
    void OnActivated() override { events += "activated "; }

    std::uint32_t flags;
    std::uint32_t menuResource = 0;
    CMenuCommand** commandTables = nullptr;
    std::string events;
};

// Writes "type:x,y:channel " for pointer and button messages and "type:param " for the rest.
class InputLog : public CMessageHandler {
public:
    int HandleMessage(CMessage& m) override {
        text += std::to_string(m.type) + ":";
        if (m.type >= kMsgButtonUp && m.type <= kMsgPointerKeyMove) {
            text += std::to_string(PackedX(m.param)) + "," + std::to_string(PackedY(m.param));
            if (m.channel != 0) text += ":" + std::to_string(m.channel);
        } else {
            text += std::to_string(m.param);
        }
        text += " ";
        times.push_back(m.time);
        if (react) react(m);
        return 0;
    }
    std::string Take() {
        std::string t = text;
        text.clear();
        times.clear();
        return t;
    }

    std::string text;
    std::vector<std::uint32_t> times;
    std::function<void(CMessage&)> react;
};

class WindowTest : public ::testing::Test {
protected:
    WindowTest() {
        SubSystemManager(); // takes the program's own subsystems: the test's manager has these
        manager = std::make_unique<CSubSystemManager>();
        input = std::make_unique<CInputInit>();
        windowManager = std::make_unique<CWindowManagerInit>();
        manager->Init();
        log = new InputLog;
        g_pMasterInputQueue->AttachHandler(log, 0);
    }
    ~WindowTest() override {
        windows.clear();
        if (g_pMasterInputQueue) g_pMasterInputQueue->DetachHandler(log);
        delete log;
        manager->Quit();
        windowManager.reset();
        input.reset();
        manager.reset();
    }

    // A window made and opened; the fixture deletes it at the end.
    TestWindow* Open(std::uint32_t flags, const CRect& rect, CMEM* parentWindow = nullptr,
                     const char* windowTitle = "test") {
        return OpenAs(new TestWindow(flags), rect, parentWindow, windowTitle);
    }
    TestWindow* OpenAs(TestWindow* window, const CRect& rect, CMEM* parentWindow = nullptr,
                       const char* windowTitle = "test") {
        windows.emplace_back(window);
        window->Init(rect, parentWindow, windowTitle);
        return window;
    }
    void Delete(TestWindow* window) {
        std::erase_if(windows, [window](const auto& w) { return w.get() == window; });
    }

    int Poll() { return manager->Poll(); }
    // What is gathered in one POLL is dispatched in the next.
    std::string PollTwice() {
        Poll();
        Poll();
        return log->Take();
    }

    plat::testing::WindowSystemScope scope;
    plat::testing::VirtualClock clock{1000};
    LibraryHeap heap;
    std::unique_ptr<CSubSystemManager> manager;
    std::unique_ptr<CInputInit> input;
    std::unique_ptr<CWindowManagerInit> windowManager;
    InputLog* log = nullptr;
    std::vector<std::unique_ptr<TestWindow>> windows;
};

} // namespace kalv::test
