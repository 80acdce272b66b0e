// The library's pointer: movement and button keys with the virtual clock and real POLLs,
// following the mouse, the gates on the input dispatcher's mode word, where it is drawn into
// display windows (through a recording image renderer), the system cursor it hides and gives
// back, its frame clock, and its frame lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/input_init.h"
#include "core/resource_lists.h"
#include "display_fixture.h"
#include "graphics/primitives.h"
#include "graphics/win_cursor.h"
#include "plat/testing/windows.h"

namespace graphics_test {
namespace {

using kalv::testkit::CtrWriter;

// An image renderer that draws nothing and keeps what it was asked to draw.
class RecordingImage : public CImageRenderer {
public:
    // One recorded request. The point is taken from the command as the renderer receives it, so
    // the pointer has already subtracted its window's origin and hot spot. The frame is filled in
    // only by DrawResource; requests made through Draw leave it null.
    struct Call {
        bool fromList = false;
        CPoint at;
        ResourceId image = 0;
        std::uint32_t flags = 0;
        const CZrleResource* frame = nullptr;
    };
    void DrawSelf() override {}
    // The plain sprite path: the request names its image by id. The answer 1 is fixed, so a test
    // sees what was asked for and not whether pixels would have come out.
    std::int32_t Draw(const ImageCommand& c) override {
        calls.push_back({false, CPoint(c.x, c.y), c.image, c.flags, nullptr});
        return 1;
    }
    // The frame list path: the frame's own resource comes with the command. Only its address is
    // kept, so compare it while the list is still loaded.
    std::int32_t DrawResource(const ImageCommand& c, CZrleResource* image) override {
        calls.push_back({true, CPoint(c.x, c.y), c.image, c.flags, image});
        return 1;
    }
    std::vector<Call> calls;
};

// Keeps every message the Master Input Queue offers it, behind the pointer.
class MessageLog : public CMessageHandler {
public:
    // A copy is stored, so a test reads the message as it stood when it was offered, whatever
    // happens to it later.
    int HandleMessage(CMessage& message) override {
        seen.push_back(message);
        return 0;
    }
    // Answers copies in the order of arrival, so a result stays valid after the test clears the
    // log.
    std::vector<CMessage> Of(std::uint16_t type) const {
        std::vector<CMessage> out;
        for (const CMessage& m : seen)
            if (m.type == type) out.push_back(m);
        return out;
    }
    std::vector<CMessage> seen;
};

// Fixture for the pointer tests on the headless display world. Its renderer records instead of
// drawing, and its log sits in the input queue, so a test can check both what the pointer asks to
// be drawn and what it posts.
class PointerTest : public ::testing::Test {
protected:
    // The world is a member and is built before this body runs, so the global queue already exists
    // here. The old renderer is remembered first, because the next line overwrites the global.
    PointerTest() {
        m_saved = g_pImage;
        g_pImage = &recorder;
        log = new MessageLog;
        g_pMasterInputQueue->AttachHandler(log, 0);
    }
    // This body runs before the members go, so the global renderer stops pointing at the recorder,
    // and the queue at the log, while both still exist.
    ~PointerTest() override {
        // A test that ran QUIT has no queue any more; the log is still the test's to delete.
        if (g_pMasterInputQueue) g_pMasterInputQueue->DetachHandler(log);
        delete log;
        g_pImage = m_saved;
    }

    // Reads the global on each call, so it follows a change of pointer. After the manager's Quit
    // the global is null and this must not be called.
    CPointer& Pointer() { return *g_pPointer; }
    // Replaces the whole mode word; bits set by an earlier call do not stay on.
    void SetMode(std::uint32_t bits) { g_pInputDispatcher->mode = bits; }
    // Queues an input message stamped now; the next POLL dispatches it.
    void Post(std::uint16_t type, std::uint32_t param, std::uint32_t handled = 0) {
        CMessage m;
        m.type = type;
        m.time = world.clock.Now();
        m.param = param;
        m.handled = handled;
        g_pMasterInputQueue->Post(m);
    }
    // The clock does not move here, so the key's time is the present time and the next Frame
    // measures a full 33 ms. Messages the pointer posts in reply may still be queued afterwards;
    // Drain hands those out.
    void Key(bool down, std::uint32_t code) {
        Post(down ? kMsgKeyDown : kMsgKeyUp, code);
        world.Poll();
    }
    // POLLs until the input queue has handed out everything, what the pointer posted too.
    void Drain() {
        // The limit of ten rounds ends the loop even if handlers keep posting, so such a case
        // shows up as a failed expectation and not as a hang.
        for (int i = 0; i < 10 && g_pMasterInputQueue->Count() != 0; ++i)
            world.Poll();
    }
    // A pointer moved by the keys (bit 1 of the mode word), enabled at the point.
    void SteerFrom(CPoint point) {
        // The common start of the steering tests. A test that wants the keys or the pointer off
        // calls this first and then switches that one thing, so the other conditions for steering
        // still hold.
        SetMode(kInputModeBit1);
        Pointer().Enable(1);
        Pointer().EnableKeys(1);
        Pointer().SetPosition(point);
    }
    // One POLL every 33 ms.
    void Frame() {
        // The clock moves before the POLL, so the step taken in that POLL sees the 33 ms. In the
        // other order it would see the time of the frame before.
        world.clock.Advance(33);
        world.Poll();
    }
    CDisplayWindow* OpenWindow(const CRect& rect = CRect(64, 48, 100, 50)) {
        return world.Open(rect);
    }
    // A run-length sprite and a frame list of three frames, and the root file open.
    void OpenImages(std::uint32_t frames = 3) {
        CtrWriter w;
        sprite = MakeResourceId(0, w.Add("ARROW", ResourceType::kZrle,
                                         kalv::testkit::EncodeRle(2, 2, {1, 2, 3, 4}),
                                         kalv::testkit::ZrleHeader(0, 0, 2, 2)));
        std::vector<kalv::testkit::GlyphSpec> specs;
        // With a count of 0 no frame is added and the list resource is written empty, which
        // AnEmptyListDrawsNothing relies on.
        for (std::uint32_t i = 0; i < frames; ++i)
            specs.emplace_back(0, static_cast<std::int16_t>(i), 0, 2, 2);
        const auto elements = kalv::testkit::FrameElements(specs);
        list = MakeResourceId(0, w.Add("BUSY", ResourceType::kFrameList,
                                       kalv::testkit::ListData(elements),
                                       kalv::testkit::ListHeader(elements)));
        // A failed ASSERT leaves only this helper. The calling test would go on, with the ids
        // already set but the file not open.
        ASSERT_TRUE(world.OpenResources(w));
    }
    // An active window with the pointer enabled over it, drawn as with the key translator.
    CDisplayWindow* ShowOverWindow() {
        // The default window is 64 x 48 at (100, 50), so the pointer ends up at (10, 10) inside
        // it. The window must be active, since an inactive one is not given the pointer.
        SetMode(kInputTranslatedKeys);
        CDisplayWindow* w = OpenWindow();
        w->Activate();
        Pointer().Enable(1);
        Pointer().SetPosition(CPoint(110, 60));
        return w;
    }
    // The references held on a resource; 0 once it went.
    std::uint32_t References(ResourceId id) {
        // Looks the id up anew each time, so a resource that has been released is reported as 0
        // and no stale handle is touched.
        CMEM* handle = world.vezRes->Find(id);
        return handle ? ResourceOf(handle)->ReferenceCount() : 0;
    }
    // Call this only while the pointer holds the list, for instance after SetImageFrame, because
    // the result of the lookup is used directly.
    CFrameListResource& List() {
        return *static_cast<CFrameListResource*>(ResourceOf(world.vezRes->Find(list)));
    }

    // Declared first, so it is built before the other members and destroyed after them. The queue,
    // the pointer and the resource file therefore outlast the recorder.
    DisplayWorld world;
    RecordingImage recorder;
    // Owned by the fixture and not by the queue: the destructor detaches it and then deletes it.
    MessageLog* log = nullptr;
    // Both ids stay 0 until OpenImages has run.
    ResourceId sprite = 0;
    ResourceId list = 0;

private:
    // The renderer that was installed before the test, put back by the destructor.
    CImageRenderer* m_saved = nullptr;
};

// ---- keys -----------------------------------------------------------------------------------

TEST_F(PointerTest, AHeldKeyAcceleratesToTheSpeedLimitAndItsReleaseStopsThePointer) {
    // Places and speeds are in 1/4096 of a pixel. Each 33 ms adds 409 x 33 / 20 = 674 to the
    // speed, the fraction being cut off. After 48 frames it is 32352; the next would give 33026,
    // so it stops at 0x8000 = 32768, which is 8 pixels.
    SteerFrom(CPoint(100, 100));
    Key(true, 4); // right
    std::vector<std::int32_t> speeds;
    std::int32_t travelled = 0;
    for (int i = 0; i < 60; ++i) {
        Frame();
        speeds.push_back(Pointer().xSpeed);
        // Each step moves by the speed it has just set, so the sum of the speeds must be exactly
        // the distance: 674 x 1176 over the first 48 frames and 12 x 32768 after them, 1185840 in
        // all. That takes the pointer from column 100 to 389.
        travelled += Pointer().xSpeed;
    }
    EXPECT_EQ(speeds[0], 674) << "409 x 33 / 20";
    EXPECT_EQ(speeds[1], 1348);
    EXPECT_EQ(speeds[2], 2022);
    EXPECT_EQ(speeds[47], 48 * 674);
    EXPECT_EQ(speeds[48], 0x8000) << "8 pixels a step at most";
    EXPECT_EQ(speeds.back(), 0x8000);
    EXPECT_EQ(Pointer().x20_12, 100 * 4096 + travelled);
    EXPECT_EQ(Pointer().position.x, (100 * 4096 + travelled) >> 12);
    EXPECT_EQ(Pointer().position.y, 100) << "the other axis stays";

    Key(false, 4);
    // Read after the POLL that delivered the release, so two more frames must leave this value
    // unchanged.
    const CPoint stopped = Pointer().position;
    Frame();
    Frame();
    EXPECT_EQ(Pointer().position, stopped);
    EXPECT_EQ(Pointer().xSpeed, 0);
}

TEST_F(PointerTest, TheSpeedStepHoldsAcrossTheTickCountersWrapAndALongPause) {
    // The speed depends on the unsigned difference of two tick values, which stays right across
    // the wrap: from 0xFFFFFFF0, 40 ms later is still 40, and 409 x 40 / 20 = 818. In the long
    // cases the product is 2454000000, above the signed 32-bit maximum of 2147483647, and a
    // negative speed would come out if it were kept in that type.
    struct Case {
        std::uint32_t pressedAt;
        std::uint32_t heldFor;
        std::int32_t speed;
    } cases[] = {
        {0xFFFFFFF0u, 40, 818},        // the counter wraps while the key is held
        {1000, 6000000, 0x8000},       // 409 x 6000000 does not fit 32 bits
        {0xFFFFF000u, 6000000, 0x8000} // both
    };
    for (const Case& c : cases) {
        SteerFrom(CPoint(10, 10));
        // Set before the press, because the key message is stamped with this time and the held
        // time is counted from it.
        world.clock.Set(c.pressedAt);
        Key(true, 4);
        world.clock.Advance(c.heldFor);
        world.Poll();
        EXPECT_EQ(Pointer().xSpeed, c.speed) << c.pressedAt << " + " << c.heldFor;
        // The release brings the pointer to rest, so the next case again measures a single step
        // from speed 0.
        Key(false, 4);
    }
}

TEST_F(PointerTest, TheLimitRectangleKeepsThePointerAndWhatItTellsInside) {
    SteerFrom(CPoint(300, 220));
    // The rectangle is given as width, height, left, top. It has columns 0 to 319, and the pointer
    // may go as far as 318, one short of the last; rows work alike, up to 238.
    Pointer().limit = CRect(320, 240, 0, 0);
    Key(true, 4);
    Key(true, 2); // down
    // Twenty frames are enough to run into the edge: 674 x 210 units is about 34 pixels, while
    // only 18 are left in either direction.
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_EQ(Pointer().position, CPoint(318, 238)) << "the last column and row are outside";
    Key(false, 4);
    Key(false, 2);
    Key(true, 3); // left
    Key(true, 1); // up
    // The way back is up to 318 pixels. The first 48 frames cover about 193 of them and the other
    // 32 could cover 8 each, so the pointer surely reaches the corner.
    for (int i = 0; i < 80; ++i)
        Frame();
    EXPECT_EQ(Pointer().position, CPoint(0, 0));
    // The messages are checked as well as the final place, so a step that overshot and was only
    // pulled back after being posted would be caught here.
    for (const CMessage& m : log->Of(kMsgPointerKeyMove)) {
        EXPECT_GE(PackedX(m.param), 0);
        EXPECT_LE(PackedX(m.param), 318);
        EXPECT_GE(PackedY(m.param), 0);
        EXPECT_LE(PackedY(m.param), 238);
    }
}

TEST_F(PointerTest, ButtonKeysPostEmulatedButtonsAtThePointer) {
    SteerFrom(CPoint(12, 34));
    PointerKeys keys;
    // Only the middle button's key is set. The keys 31 and 73 used below are the left and right
    // ones that PointerKeys starts with.
    keys.middleButton = 50;
    Pointer().SetKeys(keys);
    ASSERT_EQ(Pointer().buttonEmulation, 1);
    const struct {
        std::uint32_t key;
        std::uint32_t channel;
    } cases[] = {{31, kChannelLeft}, {73, kChannelRight}, {50, kChannelMiddle}};
    for (const auto& c : cases) {
        log->seen.clear();
        world.clock.Advance(7);
        // Both key messages are queued before the first POLL, which then runs at pressed + 5. A
        // press reported at the earlier time therefore proves that the time was copied from the
        // key message and not read from the clock.
        const std::uint32_t pressed = world.clock.Now();
        Post(kMsgKeyDown, c.key);
        world.clock.Advance(5);
        Post(kMsgKeyUp, c.key);
        // One POLL is not enough: the pointer answers a key by posting a new message, which has to
        // travel through the queue to the log.
        Drain();
        const auto down = log->Of(kMsgEmulatedDown);
        const auto up = log->Of(kMsgEmulatedUp);
        ASSERT_EQ(down.size(), 1u) << c.key;
        ASSERT_EQ(up.size(), 1u) << c.key;
        EXPECT_EQ(down[0].channel, c.channel);
        EXPECT_EQ(down[0].param, PackPoint(12, 34));
        EXPECT_EQ(down[0].time, pressed) << "the key's time";
        EXPECT_EQ(down[0].handled, 0u);
        EXPECT_EQ(up[0].channel, c.channel);
        EXPECT_EQ(up[0].time, pressed + 5);
        EXPECT_EQ(Pointer().xAcceleration, 0) << "a button key does not steer";
    }
}

TEST_F(PointerTest, KeyMovesAreToldWithTheMultimediaTime) {
    SteerFrom(CPoint(40, 40));
    Key(true, 2); // down
    log->seen.clear();
    // The first three steps add 674 x (1 + 2 + 3) = 4044 units, just under the 4096 of a pixel.
    // The fourth brings the sum to 6740, so row 41 is reached there and the loop ends after a
    // single reported move.
    for (int i = 0; i < 10 && Pointer().position.y == 40; ++i)
        Frame();
    const auto moves = log->Of(kMsgPointerKeyMove);
    ASSERT_EQ(moves.size(), 1u) << "steps that move no whole pixel tell nothing";
    EXPECT_EQ(moves[0].time, world.clock.Now());
    EXPECT_EQ(moves[0].param, PackPoint(40, Pointer().position.y));
    EXPECT_EQ(moves[0].channel, 0u);
    EXPECT_GT(Pointer().position.y, 40);

    // Followed by the mouse alone, the pointer tells nothing of its moves.
    Pointer().EnableKeys(0);
    Pointer().followMouse = 1;
    SetMode(kInputTranslatedKeys);
    log->seen.clear();
    Post(kMsgPointerMove, PackPoint(5, 6));
    world.Poll();
    // The second POLL would hand out a message that the pointer had posted during the first, so
    // the log's silence below means something.
    world.Poll();
    EXPECT_EQ(Pointer().position, CPoint(5, 6));
    EXPECT_TRUE(log->Of(kMsgPointerKeyMove).empty());
}

TEST_F(PointerTest, ButtonKeysAndSteeringNeedKeyEmulationAndAnEnabledPointer) {
    // Each case takes away one of the two conditions and leaves the other in place, so neither can
    // stand in for the other.
    struct Case {
        const char* what;
        std::int32_t enabled;
        std::int32_t keys;
    } cases[] = {{"disabled", 0, 1}, {"keys off", 1, 0}};
    for (const Case& c : cases) {
        SteerFrom(CPoint(20, 20));
        Pointer().EnableKeys(c.keys);
        Pointer().Enable(c.enabled);
        log->seen.clear();
        Key(true, 31);
        Key(true, 4);
        Frame();
        Frame();
        // One more POLL, so that a button message posted in the last frame would have reached the
        // log before it is checked.
        world.Poll();
        EXPECT_TRUE(log->Of(kMsgEmulatedDown).empty()) << c.what;
        EXPECT_EQ(Pointer().position, CPoint(20, 20)) << c.what;
        Key(false, 4);
        Key(false, 31);
    }
}

// ---- following the mouse ---------------------------------------------------------------------

TEST_F(PointerTest, FollowsTheCursorThroughTheWindowManagersMoves) {
    Pointer().Enable(1);
    Pointer().followMouse = 1;
    SetMode(kInputTranslatedKeys);
    plat::testing::MoveCursor(200, 150);
    world.Poll(); // the window manager posts the move
    world.Poll(); // and the input queue hands it out
    EXPECT_EQ(Pointer().position, CPoint(200, 150));
    // The fixed-point place follows the mouse too. If it kept its old value, later steering by
    // keys would start from the wrong spot.
    EXPECT_EQ(Pointer().x20_12, 200 * 4096);

    // A move someone marked as handled leaves the pointer where it is.
    Post(kMsgPointerMove, PackPoint(7, 8), 1);
    world.Poll();
    EXPECT_EQ(Pointer().position, CPoint(200, 150));
    Post(kMsgPointerMove, PackPoint(7, 8));
    world.Poll();
    EXPECT_EQ(Pointer().position, CPoint(7, 8));

    // The pointer stays enabled and the mode unchanged, so this flag alone makes it ignore the
    // next move.
    Pointer().followMouse = 0;
    Post(kMsgPointerMove, PackPoint(9, 9));
    world.Poll();
    EXPECT_EQ(Pointer().position, CPoint(7, 8)) << "not following";
}

// ---- the mode word ---------------------------------------------------------------------------

TEST_F(PointerTest, UpdateAndDrawObeyTheDispatchersModeWord) {
    OpenImages();
    CDisplayWindow* w = OpenWindow();
    w->Activate();
    Pointer().SetImage(sprite);
    // The cursor stands where the pointer is put, so that following it moves nothing.
    plat::testing::MoveCursor(120, 70);
    // Bit 1 lets the keys steer and the pointer be drawn; bit 2 lets it be steered but not drawn.
    // With translated keys it is drawn in each case, but moves only when both following and key
    // emulation are on. With no bits set nothing happens, even with both switches on.
    struct Case {
        std::uint32_t mode;
        std::int32_t follow;
        std::int32_t keys;
        bool moves;
        bool draws;
    } cases[] = {
        {0, 1, 1, false, false},
        {kInputModeBit1, 0, 1, true, true},
        {kInputModeBit2, 0, 1, true, false},
        {kInputModeBit1, 0, 0, false, false},
        {kInputTranslatedKeys, 0, 1, false, true},
        {kInputTranslatedKeys, 1, 1, true, true},
        {kInputTranslatedKeys, 1, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "mode " << c.mode << " follow " << c.follow << " keys " << c.keys);
        Pointer().Enable(1);
        Pointer().SetPosition(CPoint(120, 70));
        Pointer().EnableKeys(c.keys);
        Pointer().followMouse = c.follow;
        if (c.keys) {
            // The right key is held.
            Pointer().xAcceleration = CPointer::kAcceleration;
            // The first step's speed grows with the time since this stamp, so it is set to the
            // present; an old value would turn the first frame into a leap.
            Pointer().xKeyTime = world.clock.Now();
        }
        SetMode(c.mode);
        // Ten frames of steering come to about 674 x 55 = 37070 units, roughly 9 pixels, so a
        // pointer that moves at all is clearly away from column 120.
        for (int i = 0; i < 10; ++i)
            Frame();
        EXPECT_EQ(Pointer().position.x != 120, c.moves);

        // Put back over the window, so whether it is drawn depends on the mode alone and not on
        // where the steering took it.
        Pointer().SetPosition(CPoint(120, 70));
        recorder.calls.clear();
        w->Flush(nullptr);
        EXPECT_EQ(recorder.calls.size(), c.draws ? 1u : 0u);
        EXPECT_EQ(Pointer().drawn, c.draws ? 1 : 0);
        Pointer().EnableKeys(0);
        Pointer().Enable(0);
    }
}

// ---- drawing into windows --------------------------------------------------------------------

TEST_F(PointerTest, IsOverWindowLeavesOutTheLastColumnAndRowAndWhatTheViewHides) {
    CDisplayWindow* w = OpenWindow(CRect(64, 48, 100, 50));
    // The window covers columns 100 to 163 and rows 50 to 97, so the last point that counts is
    // (162, 96). The view is 32 x 24 at (8, 4) in the window, on screen columns 108 to 139 and
    // rows 54 to 77, where the last point is (138, 76).
    const struct {
        CPoint at;
        bool whole;
        bool viewed;
    } cases[] = {
        {{100, 50}, true, false},  {{162, 96}, true, false}, {{163, 60}, false, false},
        {{120, 97}, false, false}, {{99, 60}, false, false}, {{120, 49}, false, false},
        {{108, 54}, true, true},   {{138, 76}, true, true},  {{139, 60}, true, false},
        {{120, 77}, true, false},  {{107, 60}, true, false},
    };
    for (const auto& c : cases) {
        Pointer().SetPosition(c.at);
        // An empty rectangle means that there is no view and the whole window counts.
        w->viewRect = CRect();
        EXPECT_EQ(Pointer().IsOverWindow(*w), c.whole ? 1 : 0) << c.at.x << "," << c.at.y;
        w->viewRect = CRect(32, 24, 8, 4);
        EXPECT_EQ(Pointer().IsOverWindow(*w), c.viewed ? 1 : 0)
            << c.at.x << "," << c.at.y << " in the view";
    }
}

TEST_F(PointerTest, ThePointerIsDrawnAtItsWindowPointLessTheHotSpot) {
    OpenImages();
    SetMode(kInputTranslatedKeys);
    Pointer().Enable(1);
    Pointer().SetImage(sprite);
    Pointer().hotSpot = CPoint(3, 2);
    // The expected place is the distance from the window's corner, divided by the zoom, less the
    // hot spot. At zoom 2, (226, 144) gives 126 / 2 - 3 = 60 and 94 / 2 - 2 = 45. A view does not
    // shift the result, it only decides whether anything is drawn: (104, 52) is (4, 2) in the
    // window, outside a view that begins at (8, 4).
    const struct {
        std::int32_t zoom;
        CRect view;
        CPoint at;
        bool drawn;
        CPoint where;
    } cases[] = {
        {1, {}, {120, 70}, true, {17, 18}},
        {1, {}, {100, 50}, true, {-3, -2}},
        {2, {}, {120, 70}, true, {7, 8}},
        {2, {}, {226, 144}, true, {60, 45}},
        {1, {32, 24, 8, 4}, {120, 70}, true, {17, 18}},
        {1, {32, 24, 8, 4}, {104, 52}, false, {}},
    };
    for (const auto& c : cases) {
        CDisplayWindow* w = OpenWindow(CRect(64, 48, 100, 50));
        w->SetZoom(c.zoom);
        w->SetViewRect(c.view);
        // Windows of earlier cases may still be open at the same place, so the new one has to be
        // made active before its Flush can draw the pointer.
        w->Activate();
        Pointer().SetPosition(c.at);
        recorder.calls.clear();
        w->Flush(nullptr);
        if (!c.drawn) {
            EXPECT_TRUE(recorder.calls.empty()) << c.at.x << "," << c.at.y;
            continue;
        }
        ASSERT_EQ(recorder.calls.size(), 1u) << c.zoom << " " << c.at.x << "," << c.at.y;
        EXPECT_FALSE(recorder.calls[0].fromList);
        EXPECT_EQ(recorder.calls[0].image, sprite);
        EXPECT_EQ(recorder.calls[0].at, c.where) << c.zoom << " " << c.at.x << "," << c.at.y;
        EXPECT_EQ(Pointer().drawPosition, c.where);
    }
}

TEST_F(PointerTest, TheImageIsDrawnWithoutDepthFlagsAndOnlyWhileVisible) {
    OpenImages();
    CDisplayWindow* w = ShowOverWindow();
    // Flags are put into the command beforehand to show which survive: the two high ones are
    // dropped on drawing, while the low one passes through SetImage and the draw unchanged.
    Pointer().record.command.flags = 0x40000 | 0x80000 | 0x1;
    Pointer().SetImage(sprite);
    w->Flush(nullptr);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].flags, 0x1u);

    Pointer().imageVisible = 0;
    recorder.calls.clear();
    w->Flush(nullptr);
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(Pointer().drawn, 1) << "an invisible image still stands for the cursor";
    EXPECT_LT(plat::testing::CursorShowCount(), 0);
}

TEST_F(PointerTest, ListFramesAreDrawnFromTheirListAndFramesOutsideItDrawNothing) {
    OpenImages();
    CDisplayWindow* w = ShowOverWindow();
    const struct {
        std::int32_t frame;
        bool drawn;
    } cases[] = {{0, true}, {2, true}, {3, false}, {100, false}, {-1, false}};
    for (const auto& c : cases) {
        // A frame number outside the list is accepted here with the answer 1, provided the list
        // exists. The range is checked when drawing, which then draws nothing.
        ASSERT_EQ(Pointer().SetImageFrame(list, c.frame), 1);
        recorder.calls.clear();
        w->Flush(nullptr);
        if (!c.drawn) {
            EXPECT_TRUE(recorder.calls.empty()) << c.frame;
            continue;
        }
        ASSERT_EQ(recorder.calls.size(), 1u) << c.frame;
        EXPECT_TRUE(recorder.calls[0].fromList);
        EXPECT_EQ(recorder.calls[0].frame, List().Frame(static_cast<std::uint32_t>(c.frame)));
        EXPECT_EQ(recorder.calls[0].at, CPoint(10, 10));
        EXPECT_EQ(Pointer().ImageHandle(),
                  List().Frame(static_cast<std::uint32_t>(c.frame))->Handle());
    }
    EXPECT_EQ(Pointer().SetImageFrame(MakeResourceId(0, 99), 0), 0) << "no such list";
    // The failed call also let go of the image set before it, so no handle of the old list is
    // left.
    EXPECT_EQ(Pointer().ImageHandle(), nullptr);
    Pointer().SetImage(sprite);
    EXPECT_EQ(Pointer().ImageHandle(), world.vezRes->Find(sprite));
}

TEST_F(PointerTest, TheImagesReferencesAreGivenBack) {
    OpenImages();
    Pointer().SetImage(sprite);
    // Setting the same image again must give back the earlier reference, or the count below would
    // be 2.
    Pointer().SetImage(sprite);
    EXPECT_EQ(References(sprite), 1u);
    ASSERT_EQ(Pointer().SetImageFrame(list, 1), 1);
    EXPECT_EQ(Pointer().SetImageFrame(list, 2), 1);
    EXPECT_EQ(References(list), 1u);
    // The animation takes a reference of its own beside the image's, hence 2. Reset has to release
    // both of them.
    Pointer().StartAnimation(list, 10);
    EXPECT_EQ(References(list), 2u);
    Pointer().Reset();
    EXPECT_EQ(Pointer().animated, 0);
    EXPECT_EQ(Pointer().imageId, 0u);
    EXPECT_EQ(References(list), 0u);
    EXPECT_EQ(References(sprite), 0u);
}

TEST_F(PointerTest, AnAnimatedListShowsTheClocksFrame) {
    OpenImages(4);
    CDisplayWindow* w = ShowOverWindow();
    Pointer().SetImageFrame(list, 0);
    // The frame follows from the absolute time and not from when StartAnimation was called. A
    // round is 4 x 1000 / 8 = 500 ms, so at 2125 the remainder is 125 and the frame 125 x 4 / 500
    // = 1. A rate of 256 has low 8 bits of 0 and behaves like no rate.
    struct Case {
        std::uint32_t rate;
        std::uint32_t time;
        std::uint32_t frame;
    } cases[] = {
        // 4 frames at 8 a second: 500 ms a round.
        {8, 2000, 0},
        {8, 2125, 1},
        {8, 2499, 3},
        {8, 2500, 0},
        // No rate: frame 0, never moving; only the low 8 bits count.
        {0, 2375, 0},
        {256, 2375, 0},
    };
    for (const Case& c : cases) {
        Pointer().StartAnimation(list, c.rate);
        world.clock.Set(c.time);
        recorder.calls.clear();
        w->Flush(nullptr);
        ASSERT_EQ(recorder.calls.size(), 1u) << c.rate << " at " << c.time;
        EXPECT_EQ(recorder.calls[0].frame, List().Frame(c.frame)) << c.rate << " at " << c.time;
    }
    // A clock with more frames than the list draws nothing past the list's end.
    Pointer().StartAnimation(list, 8);
    // The round stays at 500 ms, so at 2400 the remainder is 400 and the clock says frame 400 x 8
    // / 500 = 6, while the list ends at frame 3.
    Pointer().clock.frameCount = 8;
    world.clock.Set(2000 + 400);
    recorder.calls.clear();
    w->Flush(nullptr);
    EXPECT_TRUE(recorder.calls.empty());
    // The frame chosen by SetImageFrame stayed in place under the animation, so there is something
    // to return to.
    Pointer().StopAnimation();
    recorder.calls.clear();
    w->Flush(nullptr);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].frame, List().Frame(0)) << "the image's own frame again";
}

TEST_F(PointerTest, AnEmptyListDrawsNothing) {
    OpenImages(0);
    CDisplayWindow* w = ShowOverWindow();
    Pointer().SetImageFrame(list, 0);
    // A list without frames gives the clock a count of 0. The clock must then answer frame 0,
    // which is itself outside the list, so the draw is skipped.
    Pointer().StartAnimation(list, 10);
    EXPECT_EQ(Pointer().clock.frameCount, 0u);
    EXPECT_EQ(Pointer().clock.CurrentFrame(), 0u);
    w->Flush(nullptr);
    EXPECT_TRUE(recorder.calls.empty());
}

// ---- the system cursor -----------------------------------------------------------------------

TEST_F(PointerTest, TheSystemCursorHidesWhileThePointerIsDrawnAndComesBackAfterwards) {
    CDisplayWindow* w = ShowOverWindow();
    // The system shows its cursor while this count is 0 or more. Comparing with the value from
    // before the first draw reveals a hide or show that was not matched by its opposite.
    const int shown = plat::testing::CursorShowCount();
    ASSERT_GE(shown, 0);
    w->Flush(nullptr);
    EXPECT_LT(plat::testing::CursorShowCount(), 0);
    EXPECT_EQ(plat::testing::CursorShape(), nullptr);
    EXPECT_EQ(Pointer().systemCursor, 0);

    world.Poll(); // drawn since the last Update: stays hidden
    EXPECT_LT(plat::testing::CursorShowCount(), 0);
    world.Poll(); // drawn nowhere since: the cursor comes back
    EXPECT_EQ(plat::testing::CursorShowCount(), shown);
    world.Poll();
    EXPECT_EQ(plat::testing::CursorShowCount(), shown) << "and only once";
    EXPECT_EQ(plat::testing::CursorShape(), plat::LoadCursorA(nullptr, plat::IDC_ARROW));

    w->Flush(nullptr);
    EXPECT_LT(plat::testing::CursorShowCount(), 0);
    Pointer().Enable(0);
    EXPECT_EQ(plat::testing::CursorShowCount(), shown) << "disabled";
    Pointer().Enable(0);
    // Enabled and disabled again without a draw between, so nothing was hidden and the count must
    // not rise.
    Pointer().Enable(1);
    Pointer().Enable(0);
    EXPECT_EQ(plat::testing::CursorShowCount(), shown) << "given back once only";

    Pointer().Enable(1);
    w->Flush(nullptr);
    Pointer().SetPosition(CPoint(10, 10));
    // Nothing is drawn by this Flush, but the one before it did draw, so the first POLL still
    // keeps the cursor hidden and only the second gives it back.
    w->Flush(nullptr);
    world.Poll();
    EXPECT_LT(plat::testing::CursorShowCount(), 0) << "drawn since the last Update";
    world.Poll();
    EXPECT_EQ(plat::testing::CursorShowCount(), shown) << "away from the window";

    Pointer().SetPosition(CPoint(110, 60));
    w->Flush(nullptr);
    ASSERT_LT(plat::testing::CursorShowCount(), 0);
    // No POLL follows: Reset itself must give the cursor back, since it clears the state that a
    // later Update would go by.
    Pointer().Reset();
    EXPECT_EQ(plat::testing::CursorShowCount(), shown) << "a reset pointer hides nothing";
    EXPECT_EQ(Pointer().systemCursor, 1);
}

TEST_F(PointerTest, TheArrowIsShownAfterTheGraphicsSubsystemQuits) {
    CDisplayWindow* w = ShowOverWindow();
    w->Flush(nullptr);
    ASSERT_LT(plat::testing::CursorShowCount(), 0);
    // The windows go before the manager quits, while the subsystem they belong to still exists.
    // After Quit the checks use the global directly, because Pointer() would dereference null.
    world.windows.clear();
    world.manager->Quit();
    EXPECT_EQ(g_pPointer, nullptr);
    EXPECT_GE(plat::testing::CursorShowCount(), 0);
    EXPECT_EQ(plat::testing::CursorShape(), plat::LoadCursorA(nullptr, plat::IDC_ARROW));
}

TEST_F(PointerTest, TheFirstWindowDrawnIntoIsThePointersAndAnInactiveOneGivesTheCursorBack) {
    SetMode(kInputTranslatedKeys);
    CDisplayWindow* a = OpenWindow(CRect(64, 48, 100, 50));
    CDisplayWindow* b = OpenWindow(CRect(64, 48, 300, 50));
    // The active window is deliberately not the one under the pointer, which separates the two
    // conditions: b becomes the pointer's window below without the pointer being over it.
    b->Activate();
    Pointer().Enable(1);
    Pointer().SetPosition(CPoint(110, 60)); // over a
    const int shown = plat::testing::CursorShowCount();

    a->Flush(nullptr);
    EXPECT_EQ(Pointer().PointerWindow(), nullptr) << "a was the first, but is inactive";
    b->Flush(nullptr);
    EXPECT_EQ(Pointer().PointerWindow(), b->Handle());
    a->Activate();
    a->Flush(nullptr);
    EXPECT_EQ(Pointer().PointerWindow(), a->Handle());
    EXPECT_LT(plat::testing::CursorShowCount(), 0);

    // Drawn into again while inactive, the pointer's window gives the cursor back at once.
    Pointer().SetPosition(CPoint(10, 10));
    // The pointer's window is still a. Its next Flush finds it inactive and must let go within
    // that call, so no POLL comes before the checks.
    b->Activate();
    a->Flush(nullptr);
    EXPECT_EQ(Pointer().PointerWindow(), nullptr);
    EXPECT_EQ(plat::testing::CursorShowCount(), shown);
}

TEST_F(PointerTest, ASecondResetAttachesThePointerOnce) {
    const std::uint32_t handlers = g_pMasterInputQueue->HandlerCount();
    // Read before the resets, which leave the counter alone. Were the pointer attached twice, the
    // one message posted below would raise it by 2.
    const std::uint32_t offered = Pointer().messageCount;
    Pointer().Reset();
    Pointer().Reset();
    EXPECT_EQ(g_pMasterInputQueue->HandlerCount(), handlers);
    EXPECT_EQ(Pointer().Queue(), g_pMasterInputQueue);
    EXPECT_EQ(Pointer().Priority(), CPointer::kPriority);
    Pointer().Enable(1);
    Pointer().followMouse = 1;
    Post(kMsgPointerMove, PackPoint(3, 4));
    world.Poll();
    EXPECT_EQ(Pointer().messageCount, offered + 1) << "offered each message once";
}

TEST_F(PointerTest, TheCursorsPlaceIsTakenAtStartAndSetThroughThePlatform) {
    plat::testing::MoveCursor(321, 123);
    // A separate cursor object and not the global pointer. The mouse is moved first because the
    // constructor reads its place, and the test deletes the object itself.
    auto* cursor = new CWinCursor;
    EXPECT_EQ(cursor->position, CPoint(321, 123));
    EXPECT_EQ(cursor->x20_12, 321 * 4096) << "key moves start from there";
    cursor->SetSystemPos(40, 50);
    plat::POINT p{};
    plat::GetCursorPos(&p);
    EXPECT_EQ(p.x, 40);
    EXPECT_EQ(p.y, 50);
    delete cursor;
}

// ---- the frame clock -------------------------------------------------------------------------

TEST(FrameTimer, TheFrameComesFromTheTimeWithinTheRound) {
    plat::testing::VirtualClock clock(10000);
    // The frame is the time within the round x frames / period, rounded down: 300 x 8 / 800 = 3,
    // and 850 counts as 50, which gives 0. Direction -1 counts from the last frame, so that 0
    // becomes 7, and direction 0 answers frame 0. Zero frames or a zero period also give 0, with
    // no division by them.
    const struct {
        std::uint32_t frames;
        std::uint32_t period;
        std::uint32_t elapsed;
        std::int32_t direction;
        std::uint32_t frame;
    } cases[] = {
        {8, 800, 850, 1, 0}, {8, 800, 850, -1, 7}, {8, 800, 799, 1, 7}, {8, 800, 799, 0, 0},
        {8, 800, 300, 1, 3}, {3, 1000, 999, 1, 2}, {8, 0, 850, 1, 0},   {0, 800, 850, 1, 0},
    };
    for (const auto& c : cases) {
        CFrameTimer timer;
        timer.frameCount = c.frames;
        timer.direction = c.direction;
        timer.Start(c.period);
        clock.Advance(c.elapsed);
        EXPECT_EQ(timer.CurrentFrame(), c.frame) << c.frames << " frames, " << c.period << " ms, "
                                                 << c.elapsed << " ms, direction " << c.direction;
        // Put back so that each case starts its timer at the same tick.
        clock.Set(10000);
    }
}

// The time the frame shown stays: up to then the frame does not change, and then it does (or
// a round ends), for periods that split evenly among the frames and for those that do not.
TEST(FrameTimer, TheFrameShownStaysForTheTimeItSays) {
    plat::testing::VirtualClock clock(7000);
    // The uneven periods matter because of rounding. For 3 frames in 1000 ms, 333 x 3 is still
    // below 1000 and 334 x 3 is above it, so the first frame must be said to stay 334 ms.
    const struct {
        std::uint32_t frames, period;
        std::int32_t oneShot, direction;
    } cases[] = {
        {8, 800, 0, 1}, {3, 1000, 0, -1}, {12, 545, 1, 1}, {12, 545, 1, -1}, {7, 181, 0, 1},
    };
    for (const auto& c : cases) {
        CFrameTimer timer;
        timer.frameCount = c.frames;
        timer.oneShot = c.oneShot;
        timer.direction = c.direction;
        const std::uint32_t start = timer.Start(c.period);
        // Goes through two rounds one millisecond at a time, so repeating timers are checked past
        // their wrap and one-shot timers after they have run out.
        for (std::uint32_t elapsed = 0; elapsed < c.period * 2; ++elapsed) {
            const std::string label = std::to_string(c.frames) + " frames in " +
                                      std::to_string(c.period) + " ms, at " +
                                      std::to_string(elapsed);
            clock.Set(start + elapsed);
            const std::uint32_t stays = timer.MsToNextFrame();
            if (c.oneShot && elapsed >= c.period) {
                ASSERT_EQ(stays, CFrameTimer::kFrameNeverChanges) << label << ": run out";
                continue;
            }
            ASSERT_GE(stays, 1u) << label;
            const std::uint32_t frame = timer.CurrentFrame();
            clock.Set(start + elapsed + stays - 1);
            ASSERT_EQ(timer.CurrentFrame(), frame) << label;
            clock.Set(start + elapsed + stays);
            // A one-shot timer keeps its last frame when the round ends, so there the announced
            // time passes without a change of frame.
            const bool roundEnds = (elapsed + stays) % c.period == 0;
            ASSERT_TRUE(timer.CurrentFrame() != frame || roundEnds) << label;
        }
    }
    CFrameTimer idle;
    EXPECT_EQ(idle.MsToNextFrame(), CFrameTimer::kFrameNeverChanges) << "no frames";
    idle.frameCount = 4;
    idle.Start(400);
    idle.Pause();
    EXPECT_EQ(idle.MsToNextFrame(), CFrameTimer::kFrameNeverChanges) << "paused";
}

TEST(FrameTimer, TurningRoundRunsBackFromTheFrameShown) {
    plat::testing::VirtualClock clock(5000);
    // Turning mirrors the time within the round: 250 of 800 becomes 550. Forward, 250 shows frame
    // 2; backward, 550 shows 7 - 5 = 2. The answer is how far the start time moved, -300 here,
    // because an earlier start means more time elapsed.
    const struct {
        std::uint32_t elapsed;
        std::int32_t move;
        std::uint32_t elapsedAfter; // within the round
    } cases[] = {
        {200, -400, 600},
        {250, -300, 550},
        {1050, -300, 550}, // a later round: only the time within it counts
    };
    for (const auto& c : cases) {
        CFrameTimer timer;
        timer.frameCount = 8;
        timer.Start(800);
        clock.Advance(c.elapsed);
        const std::uint32_t before = timer.CurrentFrame();
        // For the direction already set, the answer is the whole elapsed time, not reduced to the
        // round, and nothing moves.
        EXPECT_EQ(timer.SetDirection(1), static_cast<std::int32_t>(c.elapsed)) << "unchanged";
        EXPECT_EQ(timer.SetDirection(-1), c.move) << c.elapsed;
        EXPECT_EQ(timer.Elapsed() % 800, c.elapsedAfter) << c.elapsed;
        // Away from a frame's first millisecond the same frame shows.
        if (c.elapsed % 100 != 0) {
            EXPECT_EQ(timer.CurrentFrame(), before) << c.elapsed;
        }
        clock.Set(5000);
    }
}

TEST(FrameTimer, PauseKeepsTheFrameUntilResume) {
    plat::testing::VirtualClock clock(100);
    CFrameTimer timer;
    timer.frameCount = 4;
    EXPECT_EQ(timer.Resume(), 0u) << "not paused";
    EXPECT_EQ(timer.Start(400), 100u);
    clock.Advance(150);
    EXPECT_EQ(timer.Pause(), 150u);
    EXPECT_EQ(timer.Pause(), 1u) << "already paused";
    clock.Advance(1000);
    EXPECT_EQ(timer.CurrentFrame(), 1u);
    // Resume answers the new start time: now less the 150 ms already shown. The 1000 ms spent
    // paused are thereby left out, and 100 ms later the timer stands at 250.
    EXPECT_EQ(timer.Resume(), 1250u - 150u);
    clock.Advance(100);
    EXPECT_EQ(timer.CurrentFrame(), 2u) << "250 ms into the round";

    // With real time off the timer reads fixedTime in place of the clock: 399 x 4 / 400 gives
    // frame 3.
    timer.realTime = 0;
    timer.fixedTime = timer.startTime + 399;
    EXPECT_EQ(timer.CurrentFrame(), 3u) << "a clock of its own time";
}

TEST(FrameTimer, AOneShotRoundStopsOnItsLastFrameAndRaisesTheFlag) {
    plat::testing::VirtualClock clock(2000);
    // A round of 181 ms is finished at 181 and not at 180. From then on the last frame in the
    // running direction stays, 3 forward and 0 backward, where a repeating timer would begin
    // again.
    const struct {
        std::uint32_t frames, period, elapsed;
        std::int32_t direction;
        std::uint32_t frame;
        std::int32_t finished;
    } cases[] = {
        {4, 181, 180, 1, 3, 0},  {4, 181, 181, 1, 3, 1},  {4, 181, 5000, 1, 3, 1},
        {4, 181, 180, -1, 0, 0}, {4, 181, 400, -1, 0, 1}, {4, 181, 90, 1, 1, 0},
        {0, 0, 0, 1, 0, 1},      {4, 0, 0, 1, 0, 1}, // nothing to show: finished at once
    };
    for (const auto& c : cases) {
        CFrameTimer timer;
        timer.oneShot = 1;
        // Raised beforehand to show that Start clears it; the cases that have not run out expect
        // 0.
        timer.finished = 1;
        timer.frameCount = c.frames;
        timer.direction = c.direction;
        timer.Start(c.period);
        clock.Advance(c.elapsed);
        const std::string label = std::to_string(c.frames) + " frames, " +
                                  std::to_string(c.elapsed) + " ms, direction " +
                                  std::to_string(c.direction);
        EXPECT_EQ(timer.CurrentFrame(), c.frame) << label;
        EXPECT_EQ(timer.Finished(), c.finished) << label;
        clock.Set(2000);
    }
}

TEST(FrameTimer, TurningAOneShotRoundRunsBackOverTheTimeShown) {
    plat::testing::VirtualClock clock(2000);
    for (const std::uint32_t elapsed : {100u, 800u, 3000u}) {
        CFrameTimer timer;
        timer.oneShot = 1;
        timer.frameCount = 8;
        timer.direction = -1;
        timer.Start(800);
        clock.Advance(elapsed);
        // Called for its effect: on a round that has run out it raises the flag, which
        // SetDirection must then clear again.
        timer.Finished();
        timer.SetDirection(1);
        EXPECT_EQ(timer.finished, 0) << elapsed;
        // Closed for 100 ms: open for 100 ms more; a round run out turns from its end.
        const std::uint32_t back = elapsed < 800 ? elapsed : 800;
        // After 100 ms the turned timer stands at 700 and needs 100 more. After 3000 ms only the
        // 800 of the round count, so it stands at 0 and needs all 800.
        EXPECT_EQ(timer.Elapsed(), 800 - back) << elapsed;
        // Stops one millisecond short, so the two checks fix the exact moment at which the flag
        // goes up.
        clock.Advance(back - 1);
        EXPECT_EQ(timer.Finished(), 0) << elapsed;
        clock.Advance(1);
        EXPECT_EQ(timer.Finished(), 1) << elapsed;
        EXPECT_EQ(timer.CurrentFrame(), 7u) << elapsed;
        clock.Set(2000);
    }
}

} // namespace
} // namespace graphics_test
