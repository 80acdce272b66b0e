// Hot areas on the game window, driven by pointer input that a real POLL dispatches: the event
// numbers each kind reports, the hit test's edges, areas removed by their own callback or
// deleted while the pointer is over them, and the lists behind the window's forwarders.
#include <gtest/gtest.h>

#include <string>

#include "plat/testing/windows.h"
#include "shell/hot_areas.h"
#include "shell_fixture.h"

namespace shell_test {
namespace {

namespace pt = plat::testing;
using pt::Button;

// What the callbacks heard, as "event:item@x,y" and "event:value:data", space-separated.
std::string& Heard() {
    static std::string heard;
    return heard;
}
std::string Take() {
    std::string text = std::move(Heard());
    Heard().clear();
    return text;
}
void HearFrontend(std::int32_t event, std::uint8_t item, CPoint point) {
    Heard() += std::to_string(event) + ":" + std::to_string(item) + "@" + std::to_string(point.x) +
               "," + std::to_string(point.y) + " ";
}
void HearGame(std::int32_t event, std::int32_t value, std::uint32_t data) {
    Heard() +=
        std::to_string(event) + ":" + std::to_string(value) + ":" + std::to_string(data) + " ";
}

// The list that a game callback below changes.
CHotAreaList* g_rebuilt = nullptr;

class HotAreas : public ::testing::Test {
protected:
    HotAreas() {
        window = world.OpenWindow();
        g_pFrontendAreaCallback = &HearFrontend;
        g_pGameAreaCallback = &HearGame;
        Heard().clear();
        Settle(300, 200); // the pointer starts away from every area
    }
    ~HotAreas() override {
        g_rebuilt = nullptr;
        ClearAreas(list);
        g_pFrontendAreaCallback = nullptr;
        g_pGameAreaCallback = nullptr;
        g_GameHotAreasAdded = 0;
        g_FrontendHotAreasAdded = 0;
    }

    // The user's input goes through the next POLLs.
    void Dispatch() {
        world.clock.Advance(1000); // no two presses make a double click
        world.Poll();
        world.Poll();
    }
    // The pointer moves there. (A press is taken before the pointer move that the next POLL
    // finds, so the tests move the pointer first.)
    void At(int x, int y) {
        pt::MoveCursor(x, y);
        Dispatch();
    }
    // The pointer moves there and the left button is clicked.
    void ClickAt(int x, int y) {
        At(x, y);
        pt::Click(Button::Left, x, y);
        Dispatch();
    }
    void Settle(int x, int y) {
        At(x, y);
        Take();
    }
    // The game callback that changes the test's list.
    void Rebuild(GameAreaCallbackFn callback) {
        g_rebuilt = &list;
        g_pGameAreaCallback = callback;
    }
    std::int32_t Children() {
        std::int32_t n = 0;
        for (CMEM* h = window->InputRegion()->children.head; h; ++n) {
            auto* region = static_cast<CMouseRegion*>(static_cast<CHandleNode*>(h->Lock()));
            h->Unlock();
            h = region->next;
        }
        return n;
    }

    ShellWorld world;
    CGameWindow* window = nullptr;
    CHotAreaList list;
};

TEST_F(HotAreas, EachKindReportsItsEvents) {
    ASSERT_EQ(AddFrontendArea(list, CRect(40, 20, 10, 10), 77, 5), 0);
    ASSERT_EQ(AddGameArea(list, CRect(40, 20, 100, 10), 9, 0xABCD, 1), 1);
    struct Case {
        const char* what;
        void (*act)();
        const char* heard;
    };
    // The points are the view's pixels, as the areas' rectangles are.
    const Case cases[] = {
        {"enter and move a front-end area", [] { pt::MoveCursor(20, 15); }, "1:5@0,0 3:5@20,15 "},
        {"move inside it", [] { pt::MoveCursor(21, 16); }, "3:5@21,16 "},
        {"left press and click", [] { pt::Click(Button::Left, 21, 16); }, "4:5@21,16 5:5@21,16 "},
        {"right press and click", [] { pt::Click(Button::Right, 21, 16); }, "7:5@21,16 8:5@21,16 "},
        {"middle buttons report nothing", [] { pt::Click(Button::Middle, 21, 16); }, ""},
        {"leave", [] { pt::MoveCursor(70, 15); }, "2:5@0,0 "},
        {"enter a game area: only the enter", [] { pt::MoveCursor(110, 15); }, "1:9:43981 "},
        {"and its presses, not its clicks",
         [] {
             pt::Click(Button::Left, 110, 15);
             pt::Click(Button::Right, 110, 15);
             pt::Click(Button::Middle, 110, 15);
         },
         "4:9:43981 7:9:43981 "},
        {"leaving a game area reports nothing", [] { pt::MoveCursor(200, 15); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        Dispatch();
        EXPECT_EQ(Take(), c.heard);
    }
}

TEST_F(HotAreas, OnlyAStickyFrontEndAreaReportsTheReleaseOutside) {
    AddFrontendArea(list, CRect(40, 20, 10, 10), 0, 3);
    AddGameArea(list, CRect(40, 20, 10, 40), 2, 0, 0);
    struct Case {
        std::int32_t sticky; // the index of the area that hears releases anywhere
        int y;               // where the press is
        const char* heard;
    };
    const Case cases[] = {{0, 15, "1:3@0,0 3:3@20,15 4:3@20,15 2:3@0,0 6:3@100,100 "},
                          {1, 45, "1:2:0 4:2:0 "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        for (std::int32_t i = 0; i < 2; ++i)
            HotAreaAt(list, i)->sticky = i == c.sticky ? 1 : 0;
        At(20, c.y);
        pt::PressButton(Button::Left, 20, c.y);
        Dispatch();
        pt::ReleaseButton(Button::Left, 100, 100);
        Dispatch();
        EXPECT_EQ(Take(), c.heard);
    }
}

TEST_F(HotAreas, TheLastColumnAndRowAreOutside) {
    struct Case {
        CRect rect;
        int x, y; // where the pointer goes
        bool inside;
    };
    const Case cases[] = {
        {CRect(1, 10, 50, 50), 50, 52, false}, {CRect(10, 1, 50, 50), 52, 50, false},
        {CRect(2, 2, 50, 50), 50, 50, true},   {CRect(2, 2, 50, 50), 51, 50, false},
        {CRect(10, 10, 50, 50), 58, 58, true}, {CRect(10, 10, 50, 50), 59, 52, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.rect.width << "x" << c.rect.height << " at " << c.x << "," << c.y);
        AddGameArea(list, c.rect, 1, 0, 0);
        pt::MoveCursor(c.x, c.y);
        Dispatch();
        EXPECT_EQ(Take(), c.inside ? "1:1:0 " : "");
        ClearAreas(list);
        Settle(300, 200);
    }
}

// A talk menu that rebuilds its box when a row is pressed: the areas of its key go, the
// pressed one among them.
void RebuildOnPress(std::int32_t event, std::int32_t value, std::uint32_t data) {
    HearGame(event, value, data);
    if (event == kAreaLeftDown) RemoveAreaFor(*g_rebuilt, 7);
}

TEST_F(HotAreas, AnAreaRemovedByItsOwnCallbackGoesAtTheNextUpdate) {
    Rebuild(&RebuildOnPress);
    AddGameArea(list, CRect(40, 20, 10, 10), 1, 0, 7);
    AddGameArea(list, CRect(40, 20, 10, 40), 2, 0, 7);
    AddGameArea(list, CRect(40, 20, 10, 70), 3, 0, 8);
    ClickAt(20, 15);
    EXPECT_EQ(Take(), "1:1:0 4:1:0 ");
    EXPECT_EQ(list.count, 2) << "the other area of the key went at once, the pressed one stays";
    EXPECT_EQ(Children(), 2);
    pt::Click(Button::Right, 21, 16);
    pt::Click(Button::Left, 21, 16);
    Dispatch();
    EXPECT_EQ(Take(), "") << "until then it reports nothing";
    EXPECT_EQ(UpdateAreas(list), 1);
    EXPECT_EQ(list.count, 1);
    EXPECT_EQ(Children(), 1);
    pt::Click(Button::Left, 20, 15);
    ClickAt(20, 75);
    EXPECT_EQ(Take(), "1:3:0 4:3:0 ") << "only the area of the other key is left";
    EXPECT_EQ(UpdateAreas(list), 1);
    EXPECT_EQ(list.count, 1);
}

// A callback that takes the first area away by its index, busy or not.
void RemoveFirstOnPress(std::int32_t event, std::int32_t value, std::uint32_t data) {
    HearGame(event, value, data);
    if (event == kAreaLeftDown) RemoveArea(*g_rebuilt, 0);
}

TEST_F(HotAreas, AnAreaDeletedByItsOwnCallbackIsLeftAlone) {
    Rebuild(&RemoveFirstOnPress);
    AddGameArea(list, CRect(40, 20, 10, 10), 1, 0, 7);
    ClickAt(20, 15);
    EXPECT_EQ(Take(), "1:1:0 4:1:0 ");
    EXPECT_EQ(list.count, 0) << "by index an area goes at once";
    EXPECT_EQ(Children(), 0);
    pt::Click(Button::Left, 20, 15);
    Dispatch();
    EXPECT_EQ(Take(), "");
}

TEST_F(HotAreas, RemovingByIndexAndClearing) {
    for (std::uint8_t item = 0; item < 3; ++item)
        EXPECT_EQ(AddFrontendArea(list, CRect(20, 20, 10 + 30 * item, 10), 0, item), item);
    for (std::int32_t index : {3, 4, -1}) {
        EXPECT_EQ(RemoveArea(list, index), 0) << index;
        EXPECT_EQ(list.count, 3);
    }
    EXPECT_EQ(RemoveArea(list, 1), 1);
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(Children(), 2);
    for (int x : {15, 45, 75}) {
        ClickAt(x, 15);
    }
    EXPECT_EQ(Take(), "1:0@0,0 3:0@15,15 4:0@15,15 5:0@15,15 2:0@0,0 "
                      "1:2@0,0 3:2@75,15 4:2@75,15 5:2@75,15 ")
        << "the middle area is gone";
    EXPECT_EQ(ClearAreas(list), 1);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(Children(), 0);
    EXPECT_EQ(RemoveArea(list, 0), 0);
}

TEST_F(HotAreas, ADeletedAreaHearsNothingMore) {
    AddFrontendArea(list, CRect(40, 20, 10, 10), 0, 1);
    AddGameArea(list, CRect(40, 20, 10, 40), 1, 0, 0);
    At(20, 15);
    pt::PressButton(Button::Left, 20, 15);
    Dispatch();
    EXPECT_EQ(Take(), "1:1@0,0 3:1@20,15 4:1@20,15 ");
    // Deleted under the pointer with a button held: the leave is not announced.
    ClearAreas(list);
    EXPECT_EQ(Take(), "");
    EXPECT_EQ(Children(), 0);
    pt::ReleaseButton(Button::Left, 20, 15);
    pt::MoveCursor(20, 45);
    pt::Click(Button::Left, 20, 45);
    Dispatch();
    EXPECT_EQ(Take(), "");
    {
        CHotAreaList going;
        AddGameArea(going, CRect(40, 20, 10, 40), 4, 0, 0);
        Dispatch();
        EXPECT_EQ(Take(), "1:4:0 ") << "an area under a still pointer is entered at once";
    }
    EXPECT_EQ(Children(), 0) << "a list takes its areas with it";
    pt::Click(Button::Left, 21, 45);
    Dispatch();
    EXPECT_EQ(Take(), "");
}

// A processor with a hot-area list from Start to Stop, as the front end's and the game's.
class AreaProcessor : public CProcessor {
public:
    void Start() override {
        areas = new CHotAreaList;
        CProcessor::Start();
    }
    void Stop() override {
        delete areas;
        areas = nullptr;
        CProcessor::Stop();
    }
    std::int32_t AddGameArea(const CRect& rect, std::int32_t value, std::uint32_t data,
                             std::uintptr_t owner) override {
        return ::AddGameArea(*areas, rect, value, data, owner);
    }
    std::int32_t AddFrontendArea(const CRect& rect, std::int32_t value,
                                 std::uint8_t item) override {
        return ::AddFrontendArea(*areas, rect, value, item);
    }
    std::int32_t RemoveArea(std::int32_t index) override { return ::RemoveArea(*areas, index); }
    std::int32_t RemoveAreaFor(std::uintptr_t owner) override {
        return ::RemoveAreaFor(*areas, owner);
    }
    std::int32_t ClearAreas() override { return ::ClearAreas(*areas); }

    CHotAreaList* areas = nullptr;
};

CProcessor* MakeAreaProcessor() {
    return new AreaProcessor;
}

TEST_F(HotAreas, TheShellReachesTheCurrentProcessorsList) {
    EXPECT_EQ(RemoveMenuHotArea(5), 0) << "no game areas were added";
    EXPECT_EQ(ClearFrontendMenuHotAreas(), 0) << "no front-end areas were added";
    EXPECT_EQ(AddMenuHotArea(CRect(40, 20, 10, 10), 1, 2, 5), -1) << "no processor";

    const ProcessorMaker saved = SetProcessorMaker(PROC_GAME, &MakeAreaProcessor);
    g_ProcessorSwitch.Switch(PROC_GAME);
    EXPECT_EQ(AddMenuHotArea(CRect(40, 20, 10, 10), 1, 2, 5), 0);
    EXPECT_EQ(AddMenuHotArea(CRect(40, 20, 10, 40), 3, 4, 6), 1);
    EXPECT_EQ(AddFrontendMenuHotArea(CRect(40, 20, 10, 70), 0, 9), 2);
    EXPECT_EQ(Children(), 3);
    EXPECT_EQ(RemoveMenuHotArea(5), 1);
    EXPECT_EQ(Children(), 2);
    pt::MoveCursor(20, 15);
    pt::MoveCursor(20, 45);
    Dispatch();
    EXPECT_EQ(Take(), "1:3:4 ");
    EXPECT_EQ(ClearFrontendMenuHotAreas(), 1);
    EXPECT_EQ(Children(), 0);
    EXPECT_EQ(ClearFrontendMenuHotAreas(), 0) << "until front-end areas are added again";

    AddMenuHotArea(CRect(40, 20, 10, 10), 1, 2, 5);
    g_ProcessorSwitch.Switch(PROC_NONE);
    EXPECT_EQ(Children(), 0) << "the processor's Stop takes its areas with the list";
    SetProcessorMaker(PROC_GAME, saved);
}

} // namespace
} // namespace shell_test
