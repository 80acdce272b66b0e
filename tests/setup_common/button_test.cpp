// Picture button controls over a parent display window: pressing, dragging out and back in,
// the button map, the hit rule at the right and bottom edges, the refresh marks, and a
// control outliving its parent.
#include <gtest/gtest.h>

#include <string>

#include "common/button.h"
#include "core/message.h"
#include "core/message_queue.h"
#include "graphics/display_fixture.h"
#include "graphics/raw_surface.h"

namespace {

using graphics_test::DisplayWorld;
using graphics_test::TestDisplayWindow;

// Writes down what the button reports and how often its face is drawn.
class TestButton : public CButton {
public:
    using CButton::CButton;
    void OnButtonDown(std::int32_t button) override {
        CButton::OnButtonDown(button);
        log += "down" + std::to_string(button) + " ";
    }
    void OnClick(std::int32_t button) override {
        CButton::OnClick(button);
        log += "click" + std::to_string(button) + " ";
    }
    void OnEnter() override {
        CButton::OnEnter();
        log += "enter ";
    }
    void OnLeave() override {
        CButton::OnLeave();
        log += "leave ";
    }
    void DrawFace() override { ++faces; }
    std::string log;
    int faces = 0;
};

class ButtonControl : public ::testing::Test {
protected:
    void SetUp() override {
        parent = world.Open(CRect(160, 120, 0, 0), nullptr, 0, kWinShowOnCreate | kWinInputRegion);
        button = new TestButton(CRect(40, 20, 10, 10), parent->Handle());
        button->Create();
        ASSERT_TRUE(button->IsOpen());
        // The new windows' own messages, and the pointer put away from the button.
        world.Poll();
        MoveTo(150, 110);
        world.Poll();
    }
    void TearDown() override { delete button; }

    // A pointer message at a point of the parent's client area, dispatched by one POLL.
    void Send(std::uint16_t type, int x, int y) {
        CMessage m;
        m.type = type;
        m.channel = type == kMsgPointerMove ? 0 : kChannelLeft;
        m.param = PackPoint(static_cast<std::int16_t>(parent->position.x + x),
                            static_cast<std::int16_t>(parent->position.y + y));
        g_pMasterInputQueue->Post(m);
        world.Poll();
    }
    void MoveTo(int x, int y) { Send(kMsgPointerMove, x, y); }
    void Press(int x, int y) { Send(kMsgButtonDown, x, y); }
    void Release(int x, int y) { Send(kMsgButtonUp, x, y); }

    DisplayWorld world;
    TestDisplayWindow* parent = nullptr;
    TestButton* button = nullptr;
};

TEST_F(ButtonControl, ADragOutAndBackInClicksOnlyWhenReleasedInside) {
    MoveTo(20, 15);
    Press(20, 15);
    EXPECT_EQ(button->held, 1);
    EXPECT_EQ(button->pressed, 1);
    MoveTo(100, 90);
    EXPECT_EQ(button->held, 0) << "left";
    EXPECT_EQ(button->pressed, 0);
    Release(100, 90);
    EXPECT_EQ(button->log, "enter down0 leave ") << "released outside: no click";
    EXPECT_EQ(button->relative, CPoint(100 - 10, 90 - 10)) << "where the release was";

    button->log.clear();
    MoveTo(20, 15);
    Press(20, 15);
    MoveTo(100, 90);
    MoveTo(30, 20);
    EXPECT_EQ(button->held, 1) << "back in with the button still down";
    EXPECT_EQ(button->pressed, 1);
    Release(30, 20);
    EXPECT_EQ(button->log, "enter down0 leave enter click0 ");
    EXPECT_EQ(button->held, 0);
    EXPECT_EQ(button->pressed, 0);
    EXPECT_EQ(button->relative, CPoint(20, 10));

    // A press that began elsewhere holds nothing and clicks nothing.
    button->log.clear();
    MoveTo(100, 90);
    Press(100, 90);
    Release(100, 90);
    MoveTo(20, 15);
    Release(20, 15);
    EXPECT_EQ(button->log, "leave enter ");
}

TEST_F(ButtonControl, TheLastColumnAndRowAreOutside) {
    // The control covers x 10..49 and y 10..29 of the parent; the hit rule stops one short.
    struct Case {
        int x, y;
        std::int32_t inside;
    } cases[] = {
        {10, 10, 1}, {48, 10, 1}, {49, 10, 0}, {10, 28, 1}, {10, 29, 0}, {9, 15, 0}, {48, 28, 1},
    };
    for (const Case& c : cases) {
        MoveTo(150, 110);
        MoveTo(c.x, c.y);
        EXPECT_EQ(button->region.hovered, c.inside) << c.x << "," << c.y;
    }
}

TEST(ButtonMap, RegionButtonsToControlButtons) {
    const std::pair<std::int32_t, std::int32_t> cases[] = {{0, 0}, {3, 0}, {1, 1}, {4, 1},
                                                           {2, 2}, {5, 2}, {6, 6}, {-1, 6}};
    for (const auto& [region, control] : cases)
        EXPECT_EQ(CControl::MapButton(region), control) << region;
}

TEST_F(ButtonControl, RefreshMarksAFullCopyWhenHeldChangesAndOpensTheClipForARedraw) {
    CRawSurface& s = *button->Surface();
    struct Case {
        const char* name;
        std::int32_t held, heldAsDrawn, redraws;
        std::int32_t fullCopy, redrawsAfter;
        CRect clip;
    } cases[] = {
        {"nothing changed", 0, 0, 0, 0, 0, CRect()},
        {"held changed", 1, 0, 0, 1, 0, CRect()},
        {"a redraw pending", 0, 0, 2, 1, 1, CRect(40, 20, 0, 0)},
    };
    for (const Case& c : cases) {
        button->held = c.held;
        button->heldAsDrawn = c.heldAsDrawn;
        button->redrawCount = c.redraws;
        s.fullRefresh = 0;
        button->Refresh();
        EXPECT_EQ(s.fullRefresh, c.fullCopy) << c.name;
        EXPECT_EQ(button->redrawCount, c.redrawsAfter) << c.name;
        EXPECT_EQ(button->heldAsDrawn, c.held) << c.name;
        EXPECT_EQ(s.clip.width, c.clip.width) << c.name;
        EXPECT_EQ(s.clip.height, c.clip.height) << c.name;
    }

    // Without the redraw-always flag the face is drawn only when something is to show.
    button->held = button->heldAsDrawn = 0;
    button->redrawCount = 0;
    button->redrawAlways = 0;
    button->faces = 0;
    button->Draw();
    EXPECT_EQ(button->faces, 0);
    MoveTo(20, 15);
    Press(20, 15);
    EXPECT_EQ(button->redrawCount, 1) << "the press schedules a redraw";
    button->Draw();
    EXPECT_EQ(button->faces, 1);
    EXPECT_EQ(button->drawn, 1);
    EXPECT_EQ(s.fullRefresh, 1);
    EXPECT_EQ(s.dirty.MarkedArea(), 0u) << "the dirty map starts again";
}

TEST_F(ButtonControl, AControlWhoseParentClosedGoesWithoutTouchingIt) {
    parent->Close();
    EXPECT_FALSE(button->IsOpen()) << "closed with its parent";
    // The parent goes first; the control must not reach for it.
    world.windows.clear();
    delete button;
    button = nullptr;
}

} // namespace
