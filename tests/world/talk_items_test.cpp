// The menus of items and of the game: the inventory's Examine, Use, Use on and Drop, the
// pointer's pick in the room, the in-game menu over the held world, and the script command
// that uses a held item.
#include <gtest/gtest.h>

#include "crew/character.h"
#include "menu_world.h"
#include "shell/game_window.h"
#include "world/camera.h"
#include "world/devices.h"
#include "world/game_clock.h"
#include "world/item_models.h"
#include "world/items.h"
#include "world/player_actions.h"
#include "world/player_motion.h"
#include "world/world_pending.h"

namespace world_test {
namespace {

using ItemMenus = MenuWorld;

// The items' script events (examined 18, used 24) fired since the trace was cleared; the crew
// standing about fire their own (seeing, hearing) meanwhile, which these tests leave aside.
bool ItemEvent(const crew_pending::FiredEvent& e) {
    return e.event == 18 || e.event == 24;
}

// The pointers lead into the trace itself, in firing order, so they must not be used after the
// trace is cleared or written again.
std::vector<const crew_pending::FiredEvent*> ItemEvents() {
    std::vector<const crew_pending::FiredEvent*> events;
    for (std::int32_t i = 0; i < crew_pending::g_EventTraceCount; ++i)
        if (ItemEvent(crew_pending::g_EventTrace[i]))
            events.push_back(&crew_pending::g_EventTrace[i]);
    return events;
}

std::vector<int> Events() {
    std::vector<int> numbers;
    for (const crew_pending::FiredEvent* e : ItemEvents())
        numbers.push_back(e->event);
    return numbers;
}

const crew_pending::FiredEvent& LastEvent() {
    // There must be an item event in the trace, since back() on an empty vector is undefined; the
    // tests assert the events first. The reference outlives the temporary vector because it refers
    // to the trace.
    return *ItemEvents().back();
}

// A kind's name as a list row shows it.
std::string Shown(std::int32_t kind) {
    std::string name = ItemKindName(kind);
    // The empty name is left alone, as it has no first letter to change. Rows are chosen by their
    // text, so this must match the list's spelling exactly.
    if (!name.empty()) name[0] = static_cast<char>(std::toupper(name[0]));
    return name;
}

// Open starts from the walking world and OpenItem goes on from the list it brings up. A failed
// ASSERT in either returns from that helper alone: the test is marked as failed but still runs its
// next lines.
class Inventory : public ItemMenus {
protected:
    // The Inventory key in the world; the held item's menu of the row.
    void Open() {
        Tap(kInventoryWord);
        Frame();
        ASSERT_EQ(g_WorldState, WS_INVENTORY);
        ASSERT_EQ(g_TalkState.menu, TalkMenuId::kList);
    }
    void OpenItem(std::int32_t instance) {
        Open();
        Choose(Shown(g_ItemInstances[instance].Kind()));
        ASSERT_EQ(g_TalkState.menu, TalkMenuId::kHeldItem);
    }
};

TEST_F(Inventory, ListsTheHeldItemsAndRelabelsUseForTheHighlightedOne) {
    Start();
    Open();
    EXPECT_EQ(g_TalkMenus[TalkMenuId::kList].count, 4);
    struct Case {
        std::int32_t instance;
        const char* second;
    } cases[] = {{kToolHeld, "Use"}, {kDetectorHeld, "Use on"}, {kDocumentHeld, "Read"}};
    for (const Case& c : cases) {
        // The relabelling is called directly for each instance, without moving the highlight. Row
        // 1 is the menu's second row, whose text depends on the item.
        RelabelHeldItemMenu(c.instance);
        EXPECT_STREQ(MenuRowText(TalkMenuId::kHeldItem, 1), c.second) << c.instance;
    }
    EXPECT_EQ(g_TalkState.shown[1], TalkMenuId::kHeldItem) << "previewed beside the list";
}

TEST_F(Inventory, ExamineFiresItsEventAgainAtNoLocationWhenNoScriptTakesIt) {
    Start();
    OpenItem(kToolHeld);
    // Cleared after the menu is open, so that the trace holds what Examine itself fires.
    crew_pending::ClearEventTrace();
    Choose("Examine");
    // The event fires first with the player's location in values[1], then again with 0 there. In
    // both cases the test looks for nothing but 18s, so a stray use event would fail it too.
    EXPECT_EQ(Events(), std::vector<int>({18, 18}));
    ASSERT_EQ(ItemEvents().size(), 2u);
    EXPECT_EQ(ItemEvents()[0]->values[1].value, kStartLocation);
    EXPECT_EQ(ItemEvents()[1]->values[1].value, 0);
    EXPECT_EQ(LastEvent().values[3].value, kToolHeld);
    EXPECT_EQ(g_WorldState, WS_WALK) << "the menus close";
}

TEST_F(Inventory, DropTellsWhatHappenedAndGoesBackToTheList) {
    Start();
    OpenItem(kToolHeld);
    Choose("Drop");
    EXPECT_EQ(Message(), "- DROPPED");
    EXPECT_EQ(g_TalkState.menu, TalkMenuId::kList);
    // One fewer than the four rows the list has at the start.
    EXPECT_EQ(g_TalkMenus[TalkMenuId::kList].count, 3);
    EXPECT_FALSE(g_ItemInstances[kToolHeld].Held());
}

TEST_F(Inventory, UseFiresItsEventWithEachKindOfTarget) {
    Start();
    struct Case {
        const char* source;
        std::int32_t kind;
        // The target is told by a tag and a number: a location's number for the room, and for an
        // item its kind, not the held instance.
        std::int32_t value;
    } cases[] = {
        {"This room", TaggedKind::kLocation, kStartLocation},
        {"Inventory", TaggedKind::kItem, kTool},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        OpenItem(kDeviceHeld);
        Choose("Use on");
        EXPECT_EQ(Rows(), "Inventory|Item in Room|Person in Room|This room")
            << "the masks 32 + 9 + 256";
        EXPECT_EQ(Message(), "use ___ on ___");
        crew_pending::ClearEventTrace();
        Choose(c.source);
        // "This room" completes the sentence at once, while "Inventory" leads to the list, where
        // the tool must still be chosen.
        if (std::string(c.source) == "Inventory") Choose(Shown(kTool));
        // One event and no more: unlike Examine, the use is not fired a second time here.
        ASSERT_EQ(Events(), std::vector<int>({24})) << Rows();
        EXPECT_EQ(LastEvent().values[0].value, kDevice);
        EXPECT_EQ(LastEvent().values[3].kind, c.kind);
        EXPECT_EQ(LastEvent().values[3].value, c.value);
        EXPECT_EQ(g_WorldState, WS_WALK) << "a use on closes the menus";
    }
    // A plain Use that starts no device and no script: the menu stays.
    OpenItem(kToolHeld);
    Choose("Use");
    EXPECT_EQ(Message(), "- CANNOT USE");
    EXPECT_EQ(g_TalkState.menu, TalkMenuId::kHeldItem);
    Tap(MenuKey::kCancel);
    // The same item as the goggles, a kind with a device: the device runs on the instance.
    constexpr std::uint16_t kGoggles = 0x89;
    // The goggles' entry is copied from the tool's, and its number is then corrected. The instance
    // takes the new kind before the menu opens, because OpenItem finds the row by the kind's name.
    g_ItemKinds[kGoggles] = g_ItemKinds[kTool];
    g_ItemKinds[kGoggles].number = kGoggles;
    g_ItemInstances[kToolHeld].SetKind(kGoggles);
    OpenItem(kToolHeld);
    Choose("Use");
    EXPECT_EQ(g_WorldState, WS_WALK) << "the device started";
    // The active device is told by the kind, 0x89, and the device in use by the held instance.
    EXPECT_EQ(ActiveDevice(), kGoggles);
    EXPECT_EQ(DeviceInUse(), kToolHeld);
    EXPECT_EQ(g_Device.target, 0) << "no target";
    StopDevice();
}

TEST_F(ItemMenus, ThePointerSpeedsUpClampsAndPicksTheItemsMenu) {
    Start();
    Tap(kCursorWord);
    Frame();
    ASSERT_EQ(g_WorldState, WS_POINTER);
    ASSERT_EQ(g_TalkState.pointerMode, 1);
    EXPECT_EQ(g_TalkState.pointerX, 153);
    // The first step is 1 and the second 2, so from 153 the pointer stands at 154 and then 156.
    // Thirty frames are enough to reach the right edge, where the position stops at 307 though the
    // speed still reads 24.
    std::vector<int> xs;
    for (int frame = 0; frame < 30; ++frame) {
        Frame({MenuKey::kRight});
        xs.push_back(g_TalkState.pointerX);
    }
    EXPECT_EQ(xs[0], 154);
    EXPECT_EQ(xs[1], 156) << "faster each frame";
    EXPECT_EQ(xs.back(), 307) << "clamped";
    EXPECT_EQ(g_TalkState.pointerSpeedX, 24);
    for (int frame = 0; frame < 20; ++frame)
        Frame({MenuKey::kUp});
    EXPECT_EQ(g_TalkState.pointerY, 0);
    // A frame without keys lets go of Up before OK is tapped.
    Frame();
    Tap(MenuKey::kOk);
    EXPECT_EQ(g_WorldState, WS_WALK) << "nothing under the pointer ends the mode";
    EXPECT_EQ(g_TalkState.pointerMode, 0);
}

TEST_F(ItemMenus, APickedItemOpensTheMenuOfItsWeight) {
    Start();
    // Looking along the room at the food with the eye low.
    g_PlayerHeading = 1024;
    g_CameraHeight = kLowEyeHeight;
    // The heading and the eye height are set before the camera is placed, and a tick and the frame
    // tree follow, so that the picks below are made in this view.
    PlaceCameraFrame();
    w.Tick();
    ResolveFrameTree();
    struct Case {
        std::uint16_t kind;
        std::int32_t menu;
        const char* rows;
    } cases[] = {
        {kFood, TalkMenuId::kRoomItemTake, "Examine|Pick up"},
        {kFixture, TalkMenuId::kRoomItemUse, "Examine"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The same instance changes its kind from case to case. It keeps its place in the view,
        // and the difference in the menus comes from the kind alone.
        g_ItemInstances[kFoodOnFloor].SetKind(c.kind);
        g_WorldState = WS_POINTER;
        OpenCursorMode();
        // The pointer over the item, as the item's pick reports it.
        g_TalkState.pointerMode = 1;
        g_PointerPickMode = 3;
        g_TalkState.menu = TalkMenuId::kList;
        std::int32_t picked = -1;
        // The search tries every third pixel over the pointer's range, at most 76 rows of 103
        // points, and both loops end at the first hit. An item less than 3 pixels across could be
        // missed.
        for (std::int32_t y = 0; y <= 227 && picked < 0; y += 3)
            for (std::int32_t x = 0; x <= 307 && picked < 0; x += 3)
                if (PickObjectAt(x, y) == kFoodOnFloor) {
                    // The pointer is left on the hit, so the OK below picks at a spot known to be
                    // the food.
                    g_TalkState.pointerX = x;
                    g_TalkState.pointerY = y;
                    picked = kFoodOnFloor;
                }
        ASSERT_EQ(picked, kFoodOnFloor) << "the food is in view";
        Tap(MenuKey::kOk);
        EXPECT_EQ(g_TalkState.menu, c.menu);
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_EQ(Message(), ItemKindName(c.kind));
        // The menu is closed before the next case opens the pointer mode again.
        Tap(MenuKey::kCancel);
    }
}

TEST_F(ItemMenus, PickingUpWithNoRoomSaysSoAndKeepsTheMenu) {
    // The added tools alone number kMaxHeldItems, on top of what is held already. They go into the
    // world's description before Start puts it in place.
    for (std::int32_t i = 0; i < kMaxHeldItems; ++i)
        w.items.instances[220 + i] = {.kind = kTool, .held = true, .holder = 0};
    Start();
    g_WorldState = WS_POINTER;
    OpenCursorMode();
    g_TalkMenus[TalkMenuId::kList].count = 1;
    // A list row made by hand names the food as 0x4000 with its instance number.
    // ApplyMenuChoice(0) then takes that row, so this test needs no camera and no search for the
    // item on the screen.
    g_TalkMenus[TalkMenuId::kList].items[0].code = 0x4000 | kFoodOnFloor;
    g_TalkMenus[TalkMenuId::kList].items[0].op = -8;
    EndPointerMode();
    ApplyMenuChoice(0);
    ASSERT_EQ(g_TalkState.menu, TalkMenuId::kRoomItemTake);
    Choose("Pick up");
    EXPECT_EQ(Message(), "food - CAN'T CARRY MORE");
    // The refusal leaves the item's menu open, where a successful action could have closed it.
    EXPECT_EQ(g_TalkState.menu, TalkMenuId::kRoomItemTake);
}

TEST_F(ItemMenus, PauseHoldsTheWorldUnderTheGameMenuAndQuitYesLeavesForTheFrontEnd) {
    Start();
    Tap(kPauseWord);
    EXPECT_EQ(g_WorldHold, kWorldHeldByMenu);
    EXPECT_EQ(g_GameMenuUp, 1);
    EXPECT_EQ(g_TalkState.menu, TalkMenuId::kPauseTitle);
    EXPECT_EQ(TextBoxAt(8)->width, g_TalkMenus[TalkMenuId::kPauseTitle].width);
    // The clock and the frame counter are noted once the menu is up, so the two frames that follow
    // are the ones that must not count.
    const GameClock before = g_GameClock;
    const std::uint32_t frames = g_GameFrameCounter;
    Frame();
    Frame();
    EXPECT_EQ(g_GameFrameCounter, frames) << "the clock stands while the menu is up";
    EXPECT_EQ(g_GameClock.seconds, before.seconds);
    // The title stands before the game menu, so OK is needed to get from one to the other.
    Tap(MenuKey::kOk);
    EXPECT_EQ(g_TalkState.menu, TalkMenuId::kGameMenu);
    Choose("Continue");
    EXPECT_EQ(g_WorldHold, kWorldRuns);
    EXPECT_EQ(g_GameMenuUp, 0);
    // The world runs again after Continue, so the menu is opened afresh to try the way out through
    // Quit.
    Tap(kPauseWord);
    Tap(MenuKey::kOk);
    ChooseAll({"Quit", "Yes"});
    EXPECT_EQ(g_EndingNumber, -1);
    EXPECT_EQ(g_GameMenuUp, 0);
}

TEST_F(ItemMenus, OptionLinesArePerformedAndTheMenuRebuiltOnTheSameLine) {
    Start();
    BuildGameOptionsMenu();
    Tap(kPauseWord);
    Tap(MenuKey::kOk);
    Choose("Options");
    ASSERT_EQ(g_TalkState.menu, TalkMenuId::kGameOptions);
    ASSERT_EQ(g_GameOptionsOpen, 1);
    // The value is noted so that the test can ask for a change without relying on how the setting
    // is stored.
    const std::int32_t inertia = g_ForwardInertia;
    const std::string line = "Turn off forward inertia";
    const std::int32_t row = RowOf(line);
    // RowOf gives a negative number for a line that is not there, so this also stops the test when
    // the label is missing.
    ASSERT_GE(row, 3) << Rows();
    Choose(line);
    EXPECT_NE(g_ForwardInertia, inertia);
    EXPECT_EQ(g_TalkState.menu, TalkMenuId::kGameOptions);
    EXPECT_EQ(g_TalkState.highlight, row);
    // The label names what choosing the line will do, not the present setting, so "Turn off"
    // becomes "Turn on" in the same row once the inertia is off.
    EXPECT_STREQ(MenuRowText(TalkMenuId::kGameOptions, row), "Turn on forward inertia");
    Choose("Continue");
    EXPECT_EQ(g_TalkState.menu, TalkMenuId::kGameMenu);
    EXPECT_EQ(g_GameOptionsOpen, 0);
    // Leaving the options leads back to the game menu, and one more step, Cancel, closes that.
    Tap(MenuKey::kCancel);
    EXPECT_EQ(g_GameMenuUp, 0);
}

} // namespace
} // namespace world_test
