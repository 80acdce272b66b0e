// The menu inputs on each kind of item: links and their sound, slider steps and snapping,
// spinner turns, toggles and their one-sided sound, the actions, the pad's pressed and held
// bits, and the pointer on an item's hot area.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu_fixture.h"

namespace menu_test {
namespace {

using Events = std::vector<std::string>;

// A screen of one item of each kind: 0 button, 1 slider, 2 spinner, 3 toggle.
class MenuInputs : public MenuFixture {
protected:
    // The tests below rest on this wiring. In the button's call the numbers after the two images
    // are its up, down, left and right links, so 3, 1, -1, 2 sends up to the toggle, down to the
    // slider and right to the spinner, while left stays put.
    MenuInputs() {
        const MenuAction select = [] { Note("select"); };
        const MenuAction back = [] { Note("back"); };
        AddMenuButton(0, 20, 21, 3, 1, -1, 2, back, select);
        // The slider has a marker of its own, drawn with images 24 and 25. The menu keeps the
        // address of the fixture's value, so the fixture must outlive the items.
        AddMenuSlider(1, 22, 23, 24, 25, 0, 2, &slider, back, nullptr);
        AddMenuSpinner(2, 26, 27, 1, 3, -1, -1, nullptr, nullptr);
        // Images 30 and 31 show the toggle at 1, plain and highlighted; 32 and 33 show it at 0.
        AddMenuToggle(3, 30, 31, 32, 33, 2, 0, &toggle, back, nullptr);
        SetMenuItemCount(4);
        SetMenuHighlight(0);
        // Drops whatever building the screen recorded, so each test sees just the events it
        // causes.
        g_events.clear();
    }
    std::int32_t Node(std::int32_t item) const { return g_DrawSlots[GetMenuItemID(item)].node; }

    // Bound to the items by address: a test sets them to prepare a state and reads them to see
    // what the menu wrote.
    std::int32_t slider = 0;
    std::int32_t toggle = 0;
};

// One input on one item. For the button and the spinner, which have no value here, valueAfter is
// checked against the slider, which must stay 0.
struct InputCase {
    const char* what;
    std::int32_t item;  // highlighted
    std::int32_t value; // the slider's or the toggle's value before
    std::int32_t input;
    std::int32_t valueAfter;
    std::int32_t highlightAfter;
    Events events;
};

// A slider steps by 20 and is held within -900 to 900: 100 goes to 120, while 890 would reach 910
// and stops at 900. Slider steps make no sound. A toggle sounds on one side only, the side it was
// moved to, and only when its value changes.
TEST_F(MenuInputs, EachKindAnswersEachInput) {
    const InputCase cases[] = {
        {"up follows the link", 0, 0, kMenuUp, 0, 3, {"sound 0 1800 1800"}},
        {"down follows the link", 0, 0, kMenuDown, 0, 1, {"sound 0 1800 1800"}},
        {"a link of -1 keeps the highlight", 0, 0, kMenuLeft, 0, 0, {"sound 0 1800 1800"}},
        {"right on a button follows its link", 0, 0, kMenuRight, 0, 2, {"sound 0 1800 1800"}},
        {"select runs the action", 0, 0, kMenuSelect, 0, 0, {"select"}},
        {"back runs the action", 0, 0, kMenuBack, 0, 0, {"back"}},
        {"slider left", 1, 0, kMenuLeft, -20, 1, {}},
        {"slider right", 1, 100, kMenuRight, 120, 1, {}},
        {"slider snaps to its left end", 1, -880, kMenuLeft, -900, 1, {}},
        {"slider snaps to its right end", 1, 890, kMenuRight, 900, 1, {}},
        {"slider at its left end stays", 1, -900, kMenuLeft, -900, 1, {}},
        {"a slider without a select action", 1, 0, kMenuSelect, 0, 1, {}},
        {"spinner left", 2, 0, kMenuLeft, 0, 2, {"sound 1 1800 1800", "previous layout"}},
        {"spinner right", 2, 0, kMenuRight, 0, 2, {"sound 1 1800 1800", "next layout"}},
        {"toggle 0 left sets it", 3, 0, kMenuLeft, 1, 3, {"sound 5 1800 0"}},
        {"toggle 1 left does nothing", 3, 1, kMenuLeft, 1, 3, {}},
        {"toggle 1 right clears it", 3, 1, kMenuRight, 0, 3, {"sound 5 0 1800"}},
        {"toggle 0 right does nothing", 3, 0, kMenuRight, 0, 3, {}},
    };
    for (const InputCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case sets its whole starting state, because the cases before it moved the
        // highlight and changed the values. The events are cleared last, just before the input.
        SetMenuHighlight(c.item);
        slider = c.item == 1 ? c.value : 0;
        toggle = c.item == 3 ? c.value : 0;
        g_events.clear();
        MenuInput(c.input);
        EXPECT_EQ(c.item == 3 ? toggle : slider, c.valueAfter);
        EXPECT_EQ(GetHighlightedItem(), c.highlightAfter);
        EXPECT_EQ(g_events, c.events);
    }
}

// The expected volume is twice the slider's distance from its left end: (900 + 900) * 2 = 3600 and
// (-900 + 900) * 2 = 0. At -950 that would give -100, so 0 is expected instead.
TEST_F(MenuInputs, TheVolumeFollowsTheEffectsSliderAndIsNeverNegative) {
    const std::pair<std::int32_t, const char*> cases[] = {
        {900, "sound 0 3600 3600"}, {-900, "sound 0 0 0"}, {-950, "sound 0 0 0"}};
    // The highlight is not reset between levels. It walks down from 0 to 1, 2 and 3, and each of
    // these links plays sample 0.
    for (const auto& [level, line] : cases) {
        effects = level;
        g_events.clear();
        MenuInput(kMenuDown);
        EXPECT_EQ(g_events, Events{line}) << level;
    }
}

TEST_F(MenuInputs, TheSlotShowsTheImageOfTheHighlightAndTheToggleValue) {
    EXPECT_EQ(Node(0), 21) << "highlighted button";
    EXPECT_EQ(Node(3), 32) << "toggle at 0, not highlighted: its second image";
    SetMenuHighlight(3);
    EXPECT_EQ(Node(0), 20);
    EXPECT_EQ(Node(3), 33);
    // Left on a toggle at 0 sets it to 1, and the slot's image must change at once, with no move
    // of the highlight.
    MenuInput(kMenuLeft);
    EXPECT_EQ(Node(3), 31) << "toggle at 1, highlighted";
    SetMenuHighlight(1);
    EXPECT_EQ(Node(3), 30);
    EXPECT_EQ(Node(1), 23);
    EXPECT_EQ(g_DrawSlots[GetMarkerID(1)].node, 25) << "the marker's highlight image";
}

// The low eight bits of the angle stay 0 on the grid, so a sixteenth is 256 and a whole turn 4096.
// A turn to the right takes 16 updates to come back to 0, one to the left 15.
TEST_F(MenuInputs, ASpinnerTurnsOnceRoundInSixteenthsUpOrDown) {
    SetItemSpin(2);
    const std::int32_t slot = GetMenuItemID(2);
    SetMenuHighlight(2);
    for (const auto& [input, frames] : {std::pair{kMenuRight, 16}, std::pair{kMenuLeft, 15}}) {
        MenuInput(input);
        // A reference, so the loop sees the angle that each update writes. The input itself must
        // leave the angle non-zero, or the loop ends with 0 steps and the count fails. The limit
        // of 100 ends a turn that never comes to rest.
        const MenuItem& spinner = g_MenuTables.current[2];
        int steps = 0;
        while ((spinner.spin & kSpinAngleMask) != 0 && steps < 100) {
            // Calls the slot's update by hand, one call standing for one frame.
            g_DrawSlots[slot].update(slot);
            ++steps;
            EXPECT_EQ(spinner.spin & 0xFF, 0) << "on the 1/16 grid";
        }
        EXPECT_EQ(steps, frames) << "input " << input;
    }
    // A spinner at rest stays.
    g_DrawSlots[slot].update(slot);
    EXPECT_EQ(g_MenuTables.current[2].spin & kSpinAngleMask, 0);
}

TEST_F(MenuInputs, TheSliderFollowsAHeldKeyEveryFrameOtherItemsOnlyThePress) {
    SetMenuHighlight(1);
    // Only the held bits are set here, no press. Three frames of 20 to the left give -60.
    g_Pad.held = kPadMenuLeft;
    for (int frame = 0; frame < 3; ++frame)
        MenuPadInput();
    EXPECT_EQ(slider, -60);

    SetMenuHighlight(0);
    g_Pad.held = kPadMenuRight;
    MenuPadInput();
    EXPECT_EQ(GetHighlightedItem(), 0) << "held without a press";
    // The key is still held; the press bit is what makes the button follow its link to 2.
    g_Pad.pressed = kPadMenuRight;
    MenuPadInput();
    EXPECT_EQ(GetHighlightedItem(), 2);

    // Also clears the held bits left from above, so that down is the only key in play.
    g_Pad = {};
    g_Pad.pressed = kPadMenuDown;
    g_MenuWaitingForKey = 1;
    MenuPadInput();
    EXPECT_EQ(GetHighlightedItem(), 2) << "paused while a key binding waits";
    // The press is still in the pad words, so the same press that was passed over now moves the
    // highlight from 2 to 3.
    g_MenuWaitingForKey = 0;
    MenuPadInput();
    EXPECT_EQ(GetHighlightedItem(), 3);
}

TEST_F(MenuInputs, ThePadBitsAreTheMenuInputs) {
    const std::pair<std::uint32_t, const char*> cases[] = {
        {kPadMenuSelect, "select"}, {kPadMenuBack, "back"}, {kPadMenuUp, "sound 0 1800 1800"}};
    for (const auto& [bit, line] : cases) {
        // The up case moves the highlight to 3, so each case starts again from the button, which
        // has both actions.
        SetMenuHighlight(0);
        g_events.clear();
        g_Pad.pressed = bit;
        MenuPadInput();
        EXPECT_EQ(g_events, Events{line}) << bit;
    }
}

TEST_F(MenuInputs, ThePointerHighlightsSelectsAndSetsValues) {
    // The rectangle is given by its centre and half its size, not by its corners.
    const CRect rect(100, 20, 50, 10); // x 50..150, centre 100
    // Event 1 is the pointer entering. Its x of 0 lies outside the rectangle and makes no
    // difference.
    MenuPointerInput(1, 2, 0, rect);
    EXPECT_EQ(GetHighlightedItem(), 2) << "enter highlights";

    g_events.clear();
    // Event 4 is a left press. It acts on the item it names although the spinner has the
    // highlight, and no link sound is recorded.
    MenuPointerInput(4, 0, 60, rect);
    EXPECT_EQ(g_events, Events{"select"}) << "a left press on a button selects";

    // The half width of 50 spans 900, so each unit of x is worth 18: x 75 is 25 left of the
    // centre, which gives -450. Points beyond either end, 20 and 400, give the end's value.
    const std::pair<std::int32_t, std::int32_t> sliderPoints[] = {
        {50, -900}, {100, 0}, {150, 900}, {20, -900}, {400, 900}, {75, -450}};
    for (const auto& [x, value] : sliderPoints) {
        MenuPointerInput(4, 1, x, rect);
        EXPECT_EQ(slider, value) << "at x " << x;
    }

    g_events.clear();
    MenuPointerInput(4, 3, 70, rect);
    EXPECT_EQ(toggle, 1) << "the left half of a toggle is left";
    MenuPointerInput(4, 3, 130, rect);
    EXPECT_EQ(toggle, 0) << "the right half is right";
    EXPECT_EQ(g_events, (Events{"sound 5 1800 0", "sound 5 0 1800"}));

    g_events.clear();
    MenuPointerInput(7, 0, 0, rect);
    MenuPointerInput(2, 0, 0, rect);
    EXPECT_EQ(g_events, Events{"back"}) << "a right press is back; other events are ignored";
}

TEST_F(MenuInputs, TheKindCheckingAccessorsWarnOnOtherKinds) {
    EXPECT_EQ(GetSliderID(1), GetMenuItemID(1));
    EXPECT_EQ(GetSliderID(0), -1);
    EXPECT_EQ(GetMarkerID(3), -1);
    slider = 300;
    EXPECT_EQ(GetSliderValue(1), 300);
    EXPECT_EQ(GetSliderValue(2), 0);
    // The three failed queries above each write one line, in the order of the calls; the queries
    // on the right kind write nothing.
    EXPECT_EQ(streams.out.Text(), ">>Warning: attempted to get Slider ID of a non-slider.\n"
                                  ">>Warning: attempted to get Marker ID of a non-slider.\n"
                                  ">>Tried to find slider value of a non-slider.\n");
    // A value set directly is held to the same range as a stepped one, so 5000 becomes 900.
    SetHighlightedSliderValue(1, 5000);
    EXPECT_EQ(slider, 900);
    SetHighlightedSliderValue(0, 5);
    EXPECT_EQ(slider, 900) << "not a slider";
    EXPECT_TRUE(IsButton(0) && IsSlider(1) && IsToggle(3));
    // Item 9 lies beyond the four items of the screen and is answered with false.
    EXPECT_FALSE(IsSlider(0) || IsToggle(2) || IsButton(9));
}

} // namespace
} // namespace menu_test
