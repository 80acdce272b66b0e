// Mouse regions: the point and rectangle records, the hit rule, enter, leave, move and the
// buttons through the Master Input Queue, zoom, and regions or windows going away.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "core/mouse_region.h"
#include "input_fixture.h"

namespace {

using kalv::test::InputTest;
using kalv::test::LogHandler;
using kalv::test::Message;

std::string At(CPoint p) {
    return "@" + std::to_string(p.x) + "," + std::to_string(p.y);
}

// Logs its reactions as "name:what ".
class Probe : public CMouseRegion {
public:
    // The probe keeps a reference to the log, so the string must outlive it.
    Probe(const char* regionName, std::string& regionLog, const CRect& rect)
        : CMouseRegion(rect), name(regionName), log(regionLog) {}
    void ButtonDown(CPoint p, std::int32_t b) override { Add("down" + std::to_string(b) + At(p)); }
    void Click(CPoint p, std::int32_t b) override {
        Add("click" + std::to_string(b) + At(p));
        // Must stay the last statement: a callback may delete this very probe, after which no
        // member may be touched.
        if (onClick) onClick();
    }
    void ReleasedOutside(CPoint p, std::int32_t b) override {
        Add("out" + std::to_string(b) + At(p));
        CMouseRegion::ReleasedOutside(p, b);
    }
    void Enter() override { Add("enter"); }
    // The base class still does its part and supplies the return value, so the override adds only
    // a log entry.
    std::int32_t Leave() override {
        Add("leave");
        return CMouseRegion::Leave();
    }
    void Move(CPoint p) override { Add("move" + At(p)); }

    std::string name;
    std::string& log;
    std::function<void()> onClick;

private:
    void Add(const std::string& what) { log += name + ":" + what + " "; }
};

TEST(PointRect, DivisionTruncatesTowardsZero) {
    struct Case {
        CPoint source;
        std::int32_t divisor;
        CPoint expected;
    };
    // Halving -3 gives -1, not -2. Dividing -32768 by -1 gives 32768, which does not fit 16 bits
    // and comes back as -32768. A divisor of 0 leaves the point unchanged.
    const Case cases[] = {
        {{100, 60}, 2, {50, 30}},
        {{-3, 7}, 2, {-1, 3}},
        {{-32768, 5}, -1, {-32768, -5}},
        {{5, -5}, 0, {5, -5}},
    };
    for (const Case& c : cases) {
        CPoint out;
        EXPECT_EQ(CPoint::DivideBy(out, c.source, c.divisor), c.expected)
            << c.source.x << "/" << c.divisor;
    }
    // The second point is a size, not a corner; the four-number form takes width, height, left and
    // top.
    EXPECT_EQ(CRect(CPoint(3, 4), CPoint(30, 40)), CRect(30, 40, 3, 4));
}

TEST(MouseRegion, LastColumnAndRowAreOutside) {
    kalv::test::LibraryHeap heap;
    auto region = std::make_unique<CMouseRegion>(CRect(20, 10, 10, 5));
    struct Case {
        CPoint point;
        int inside;
    };
    // The region starts at 10,5 and is 20 by 10, so its last column is 10 + 20 - 1 = 29 and its
    // last row is 5 + 10 - 1 = 14. Both count as outside.
    const Case cases[] = {
        {{10, 5}, 1},  {{28, 5}, 1},  {{29, 5}, 0},  {{9, 5}, 0},
        {{10, 13}, 1}, {{10, 14}, 0}, {{28, 13}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(region->Contains(c.point), c.inside) << At(c.point);
    // A region made with a rectangle starts enabled, while one made without starts disabled.
    EXPECT_EQ(region->enabled, 1);
    EXPECT_EQ(std::make_unique<CMouseRegion>()->enabled, 0);
}

class RegionTest : public InputTest {
protected:
    RegionTest() {
        // This global outlives a single test. Adding a region under the remembered pointer makes
        // it enter at once, so a position left by an earlier test would add entries to the log.
        g_LastPointerPosition = CPoint();
        client = new CClientRegion(CRect(320, 240, 0, 0), CPoint(), CPoint());
    }
    // A test may delete the client region itself; it must then set the pointer to null, which
    // makes this delete do nothing.
    ~RegionTest() override { delete client; }

    // The caller owns the region, since the client region only links it. The newest child becomes
    // the head of the list and wins where regions overlap.
    Probe* Add(const char* name, const CRect& rect) {
        auto* region = new Probe(name, log, rect);
        client->AddChild(region);
        return region;
    }
    // Each call uses a later time and processes the queue at once, so the log is complete when
    // this returns.
    void Pointer(std::uint16_t type, std::int16_t x, std::int16_t y, std::uint32_t channel = 0) {
        PostAndProcess(Message(type, ++time, PackPoint(x, y), channel));
    }

    CClientRegion* client;
    std::uint32_t time = 0;
};

TEST_F(RegionTest, EnterLeaveAndMoveFollowThePointer) {
    std::unique_ptr<Probe> a(Add("A", CRect(50, 50, 10, 10)));
    std::unique_ptr<Probe> b(Add("B", CRect(50, 50, 40, 40))); // the head: wins where both lie
    // Only a tracking region reports moves, which is why B logs its enter and leave but no move.
    a->tracking = 1;
    struct Step {
        std::int16_t x, y;
        std::string seen;
    };
    // A covers 10 to 58 in both directions and B 40 to 88. The point 45,45 lies in both and goes
    // to B. B's entry comes first whether it is gaining the pointer or losing it.
    const Step steps[] = {
        {5, 5, ""},
        {20, 20, "A:enter A:move@20,20 "},
        {45, 45, "B:enter A:leave "},
        {50, 50, ""},
        {20, 20, "B:leave A:enter A:move@20,20 "},
        {100, 100, "A:leave "},
        {30, 30, "A:enter A:move@30,30 "},
        {319, 30, "A:leave "}, // the client's last column
    };
    for (const Step& s : steps) {
        log.clear();
        Pointer(kMsgPointerMove, s.x, s.y);
        EXPECT_EQ(log, s.seen) << At(CPoint(s.x, s.y));
    }
    // The position is recorded even though the client region does not contain it.
    EXPECT_EQ(g_LastPointerPosition, CPoint(319, 30));
}

TEST_F(RegionTest, ButtonsReportDownClickAndReleaseOutside) {
    struct Case {
        const char* what;
        int sticky;
        std::uint32_t channel;
        CPoint release;
        std::string seen;
    };
    const Case cases[] = {
        {"release inside", 0, kChannelLeft, {25, 22}, "A:down0@20,20 A:click0@25,22 "},
        {"right button", 0, kChannelRight, {25, 22}, "A:down1@20,20 A:click1@25,22 "},
        {"not sticky: the release is not heard",
         0,
         kChannelLeft,
         {100, 100},
         "A:down0@20,20 A:leave "},
        {"sticky: heard outside",
         1,
         kChannelLeft,
         {100, 100},
         "A:down0@20,20 A:leave A:out0@100,100 "},
        {"sticky: heard outside the window",
         1,
         kChannelLeft,
         {400, 300},
         "A:down0@20,20 A:leave A:out0@400,300 "},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Probe> a(Add("A", CRect(50, 50, 10, 10)));
        a->sticky = c.sticky;
        Pointer(kMsgPointerMove, 20, 20);
        // Drops the enter entry. In later rows the pointer may still lie where the last release
        // left it, so the region can enter as soon as it is added.
        log.clear();
        Pointer(kMsgButtonDown, 20, 20, c.channel);
        // The channels are consecutive from the left button, so left gives index 0 and right gives
        // index 1.
        const std::int32_t index = static_cast<std::int32_t>(c.channel - kChannelLeft);
        EXPECT_EQ(a->buttons[index], 1) << c.what;
        Pointer(kMsgPointerMove, c.release.x, c.release.y);
        // Leaving the region clears the pressed state unless the region is sticky. That is why a
        // region that is not sticky never hears the release at 100,100.
        EXPECT_EQ(a->buttons[index], c.sticky || a->Contains(c.release) ? 1 : 0) << c.what;
        Pointer(kMsgButtonUp, c.release.x, c.release.y, c.channel);
        EXPECT_EQ(log, c.seen) << c.what;
        EXPECT_EQ(a->buttons[index], 0) << c.what;
        client->RemoveChild(a.get());
    }
}

TEST_F(RegionTest, OnlyButtonChannelsHaveStates) {
    std::unique_ptr<Probe> a(Add("A", CRect(50, 50, 10, 10)));
    a->tracking = 1;
    a->sticky = 1;
    Pointer(kMsgPointerMove, 20, 20);
    struct Step {
        std::uint16_t type;
        std::uint32_t channel;
        std::string seen;
        // Indexes 0, 1 and 2 are the left, right and middle buttons, and the double-click channels
        // follow three places higher: left at 3, middle at 5.
        std::array<std::int32_t, 6> states;
    };
    // States carry over from step to step, so the middle button pressed in the second step stays 1
    // to the end. The releases that log click0 and click5 show that a release inside reports a
    // click even when that state was already 0.
    const Step steps[] = {
        {kMsgButtonDown, kChannelLeftDouble, "A:down3@20,20 ", {0, 0, 0, 1, 0, 0}},
        {kMsgButtonDown, kChannelMiddle, "A:down2@20,20 ", {0, 0, 1, 1, 0, 0}},
        // A double-click channel's release touches its own state only.
        {kMsgButtonUp, kChannelLeftDouble, "A:click3@20,20 ", {0, 0, 1, 0, 0, 0}},
        {kMsgButtonDown, kChannelLeftDouble, "A:down3@20,20 ", {0, 0, 1, 1, 0, 0}},
        // A single button's release ends its double click too.
        {kMsgButtonUp, kChannelLeft, "A:click0@20,20 ", {0, 0, 1, 0, 0, 0}},
        {kMsgButtonDown, kChannelMiddleDouble + 1, "", {0, 0, 1, 0, 0, 0}},
        {kMsgButtonUp, kChannelLeft - 1, "", {0, 0, 1, 0, 0, 0}},
        {kMsgButtonDown, 0, "", {0, 0, 1, 0, 0, 0}},
        {kMsgButtonUp, kChannelMiddleDouble, "A:click5@20,20 ", {0, 0, 1, 0, 0, 0}},
    };
    for (const Step& s : steps) {
        log.clear();
        Pointer(s.type, 20, 20, s.channel);
        EXPECT_EQ(log, s.seen) << s.type << " on " << s.channel;
        std::array<std::int32_t, 6> states;
        std::copy(std::begin(a->buttons), std::end(a->buttons), states.begin());
        EXPECT_EQ(states, s.states) << s.type << " on " << s.channel;
    }
    // Channels just below and above the range would give indexes -1 and 6. These fields confirm
    // that such messages changed nothing else in the region.
    EXPECT_EQ(a->tracking, 1);
    EXPECT_EQ(a->sticky, 1);
    EXPECT_EQ(a->width, 50);
}

TEST_F(RegionTest, ZoomDividesThePointerForTheChildren) {
    client->SetRect(CRect(320, 240, 10, 20), CPoint(), CPoint());
    client->SetZoom(2);
    std::unique_ptr<Probe> c(Add("C", CRect(20, 20, 40, 20)));
    std::unique_ptr<Probe> d(Add("D", CRect(20, 20, 290, 180)));
    c->tracking = 1;
    struct Step {
        std::int16_t x, y;
        std::string seen;
    };
    // The client's corner is subtracted before dividing: 110,80 becomes (110 - 10) / 2 = 50 and
    // (80 - 20) / 2 = 30. Likewise 600,400 becomes 295,190, which lies in D.
    const Step steps[] = {
        {110, 80, "C:enter C:move@50,30 "},
        {600, 400, "C:leave D:enter "}, // inside only because the window is twice the size
        {9, 80, "D:leave "},            // left of the client
        {110, 80, "C:enter C:move@50,30 "},
    };
    for (const Step& s : steps) {
        log.clear();
        Pointer(kMsgPointerMove, s.x, s.y);
        EXPECT_EQ(log, s.seen) << At(CPoint(s.x, s.y));
    }
}

TEST_F(RegionTest, RegionsIgnoreWhatIsNotTheirsAndNeverConsume) {
    std::unique_ptr<Probe> a(Add("A", CRect(50, 50, 10, 10)));
    std::string seenBehind;
    auto behind = std::make_unique<LogHandler>("g", seenBehind);
    master->AttachHandler(behind.get(), 0);
    struct Case {
        CMessage message;
        // A message already marked as handled is ignored, so the first two rows have no effect
        // even though their types concern regions. The other three are unhandled but of types that
        // regions do not use.
        std::uint32_t handled;
    };
    const Case cases[] = {
        {Message(kMsgPointerMove, 1, PackPoint(20, 20)), 1},
        {Message(kMsgButtonDown, 1, PackPoint(20, 20), kChannelLeft), 1},
        {Message(kMsgKeyDown, 1, PackPoint(20, 20)), 0},
        {Message(kMsgMenuCommand, 1, PackPoint(20, 20)), 0},
        {Message(11, 1, PackPoint(20, 20)), 0},
    };
    for (const Case& c : cases) {
        CMessage m = c.message;
        m.handled = c.handled;
        PostAndProcess(m);
    }
    EXPECT_EQ(log, "");
    // Ignored messages must not update the remembered pointer position either.
    EXPECT_EQ(g_LastPointerPosition, CPoint());
    Pointer(kMsgPointerMove, 20, 20);
    EXPECT_EQ(log, "A:enter ");
    // The handler behind saw all six messages, the handled ones included. The param packs y above
    // x: 20 * 65536 + 20 = 1310740.
    EXPECT_EQ(seenBehind,
              "g:7/1310740 g:6/1310740 g:4/1310740 g:15/1310740 g:11/1310740 g:7/1310740 ");
}

TEST_F(RegionTest, EmulatedButtonsAndKeyMovesWaitForTheTranslatorToBeAway) {
    struct Case {
        std::uint32_t mode;
        std::string seen;
    };
    const Case cases[] = {
        {kInputTranslatedKeys, ""},
        {0, "A:enter A:down0@20,20 A:click0@20,20 "},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Probe> a(Add("A", CRect(50, 50, 10, 10)));
        dispatcher->mode = c.mode;
        log.clear();
        Pointer(kMsgPointerKeyMove, 20, 20);
        Pointer(kMsgEmulatedDown, 20, 20, kChannelLeft);
        Pointer(kMsgEmulatedUp, 20, 20, kChannelLeft);
        EXPECT_EQ(log, c.seen) << "mode " << c.mode;
        // Moves the pointer off the rectangle, so that the next region does not enter while it is
        // being added, before the log is cleared.
        Pointer(kMsgPointerMove, 200, 200);
        client->RemoveChild(a.get());
    }
}

TEST_F(RegionTest, ARegionThatComesUnderAStillPointerEntersAtOnce) {
    Pointer(kMsgPointerMove, 20, 20);
    // No message follows the move: adding the region compares it with the remembered position and
    // enters straight away.
    std::unique_ptr<Probe> a(Add("A", CRect(50, 50, 10, 10)));
    EXPECT_EQ(log, "A:enter ");
    // Set by hand to show that disabling the region also drops a pressed button, along with the
    // leave.
    a->buttons[0] = 1;
    a->Enable(0);
    EXPECT_EQ(log, "A:enter A:leave ");
    EXPECT_EQ(a->buttons[0], 0);
    a->Enable(1);
    EXPECT_EQ(log, "A:enter A:leave A:enter ");
}

TEST_F(RegionTest, RegionsAndWindowsMayGoWhileTheyAreInUse) {
    std::string seenBehind;
    auto behind = std::make_unique<LogHandler>("g", seenBehind);
    master->AttachHandler(behind.get(), 0);

    // A region deleted while attached leaves its client region.
    delete Add("A", CRect(50, 50, 10, 10));
    std::unique_ptr<Probe> b(Add("B", CRect(50, 50, 100, 10)));
    Pointer(kMsgPointerMove, 20, 20);
    Pointer(kMsgPointerMove, 120, 20);
    // The move to 20,20 logs nothing because A has already gone; only the second move reaches B.
    EXPECT_EQ(log, "B:enter ");

    // A click that removes and deletes its own region.
    Probe* c = Add("C", CRect(50, 50, 10, 100));
    // The region disappears in the middle of its own click, so the code that called Click must not
    // use it afterwards.
    c->onClick = [&] { delete c; };
    Pointer(kMsgButtonDown, 20, 120, kChannelLeft);
    Pointer(kMsgButtonUp, 20, 120, kChannelLeft);
    // C is pressed without a move before it, so it logs no enter, while B loses the pointer as
    // usual.
    EXPECT_EQ(log, "B:enter B:leave C:down0@20,120 C:click0@20,120 ");

    // A click that closes the window: the region and its client region go; the handlers
    // behind still see the message, and the children are left without a parent.
    log.clear();
    seenBehind.clear();
    // Setting the pointer to null keeps the fixture's destructor from deleting the client region a
    // second time.
    b->onClick = [&] {
        delete client;
        client = nullptr;
    };
    Pointer(kMsgPointerMove, 120, 20);
    Pointer(kMsgButtonDown, 120, 20, kChannelLeft);
    Pointer(kMsgButtonUp, 120, 20, kChannelLeft);
    EXPECT_EQ(log, "B:enter B:down0@120,20 B:click0@120,20 ");
    // The last entry is the button release at 120,20: 20 * 65536 + 120 = 1310840. It shows that
    // the walk went on after the client region was deleted during it.
    EXPECT_EQ(seenBehind.substr(seenBehind.rfind("g:")), "g:5/1310840 ");
    EXPECT_EQ(b->parent, nullptr);
    // The callback is dropped first, and then Enable shows that a region without a parent can
    // still be used.
    b->onClick = nullptr;
    b->Enable(1);
    // Only the handler behind is left, so the deleted client region has taken itself off the
    // queue.
    EXPECT_EQ(master->HandlerCount(), 1u);
    EXPECT_EQ(heap.Manager().Validate(), 1);
}

} // namespace
