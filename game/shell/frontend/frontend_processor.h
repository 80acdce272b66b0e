// The front-end processor (id 1): runs the menu scene once a main-loop pass, turns bound keys
// into pad bits, applies the gamma slider to the display, and hands over to the game, or back
// to the intro films after a minute without activity on the main menu.
#pragma once

#include <cstdint>

#include "shell/hot_areas.h"
#include "shell/processor.h"

class CFrontendView : public CView {
public:
    void Activate() override;
    void Deactivate() override;
    void Render(CBaseWindow& window, const CRect& argument) override;

    // The view's screen rectangle.
    CRect rect;
    // The game palette has been set as the window's base palette.
    std::int32_t paletteSet = 0;
};

// The steps of the view's frame, in drawing order; tests record them.
struct FrontendRenderSteps {
    void (*fill)() = nullptr;
    void (*panelBackground)() = nullptr;
    void (*drawOrderingTable)() = nullptr;
    void (*renderScene)() = nullptr;
};
extern FrontendRenderSteps g_FrontendRenderSteps;
// Whether the save panel is open and shown, so that its background is drawn.
extern bool (*g_FrontendPanelShown)();

class CFrontendProcessor : public CProcessor {
public:
    CFrontendProcessor() = default;
    ~CFrontendProcessor() override = default;

    int ProcessMsg(CMessage& message) override;
    void Start() override;
    void Stop() override;
    std::int32_t Process() override;
    void Activate() override;
    void Deactivate() override;
    std::int32_t AddFrontendArea(const CRect& rect, std::int32_t value, std::uint8_t item) override;
    std::int32_t RemoveArea(std::int32_t index) override;
    std::int32_t ClearAreas() override;

    CFrontendView view;
    // The front end's hot areas, made at Start and deleted at Stop.
    CHotAreaList* areas = nullptr;
    // The idle deadline (GetTickCount), and the menu activity tick it was last set from.
    std::uint32_t deadline = 0;
    std::uint32_t activitySeen = 0;
    // When set, the next frame on the main menu falls back to the films at once.
    std::int32_t forcedIdle = 0;
};

CProcessor* MakeFrontendProcessor();
