// The front-end view's depth state for the Direct3D driver: the counter, step and buffer order
// each of its passes draws with, read from the driver's globals as the pass starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend_fixture.h"
#include "graphics/d3d_driver.h"
#include "shell/frontend/frontend_processor.h"

using frontend_test::Frontend;

namespace {

std::vector<std::string> g_passes;

void Note(const char* pass) {
    g_passes.push_back(std::string(pass) + " " + std::to_string(D3DDepthCounter) + " " +
                       std::to_string(D3DDepthStep) + " " + std::to_string(D3DSubmitOrder));
}

TEST_F(Frontend, TheViewSetsTheDepthBeforeEachPass) {
    const FrontendRenderSteps saved = g_FrontendRenderSteps;
    auto* savedShown = g_FrontendPanelShown;
    g_FrontendRenderSteps = {[] { Note("fill"); }, [] { Note("panel background"); },
                             [] { Note("DrawOTag"); }, [] { Note("RenderScene"); }};
    g_FrontendPanelShown = +[] { return true; };
    // Whatever the driver's frame left behind.
    D3DDepthCounter = 257;
    D3DDepthStep = 7;
    D3DSubmitOrder = 0; // as the game's 2D layer leaves it
    CFrontendView view;
    view.Activate();
    CGameWindow* window = world.OpenWindow();
    view.Render(*window, CRect());
    // The opaque buffer is executed first in every pass (the last number).
    EXPECT_EQ(g_passes,
              (std::vector<std::string>{"fill 9999 0 1", "panel background 9999 0 1",
                                        "DrawOTag 9999 -1 1", "RenderScene 1000 1 1"}));
    EXPECT_EQ(D3DDepthCounter, 1) << "left for the next frame";
    EXPECT_EQ(D3DDepthStep, 0);
    g_FrontendRenderSteps = saved;
    g_FrontendPanelShown = savedShown;
}

} // namespace
