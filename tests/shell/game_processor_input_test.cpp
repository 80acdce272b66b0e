// The game processor's input: pad bits from the bound keys, the keys with a meaning of their
// own, the buttons by world state, the right-button drag of mouse-look, and messages while a
// film plays or the player is locked.
#include <gtest/gtest.h>

#include <string>

#include "graphics/film_fixture.h"
#include "graphics/pointer.h"
#include "port/pad_words.h"
#include "shell/game_processor.h"
#include "shell/pointer_ops.h"
#include "shell_fixture.h"
#include "support/file_test_support.h"
#include "world/world_driver.h"

namespace shell_test {
namespace {

// Fills in the three fields these tests use. The param carries a key code for keys and a packed
// point for buttons and moves, and the channel tells the buttons apart.
CMessage Message(std::uint16_t type, std::uint32_t param, std::uint32_t channel = 0) {
    CMessage m;
    m.type = type;
    m.param = param;
    m.channel = channel;
    return m;
}

// Sends messages straight to a game processor of its own, without the window's queue or the
// processor switch. The pointer, pad words, bindings and world state are globals, so Reset has to
// bring them to a known start before and after each test.
class GameInputTest : public ::testing::Test {
protected:
    GameInputTest() {
        // A film of four small plain frames, the one resource in the file, so that the film test
        // has something to play.
        kalv::testkit::MovieSpec spec;
        spec.width = 16;
        spec.height = 16;
        graphics_test::FilmWriter film(spec);
        for (int i = 0; i < 4; ++i)
            film.Movie().Frame(graphics_test::FlatFrame(16, 16, 32, 32, 32));
        film.End();
        kalv::testkit::CtrWriter ctr;
        ctr.Add("FILM", ResourceType::kMovie, film.Build(), film.Header());
        // A constructor cannot use ASSERT, which returns from its function, so a failure here is
        // recorded and the set-up goes on.
        EXPECT_TRUE(world.OpenResources(ctr));
        window = world.OpenWindow();
        processor = new CGameProcessor;
        // A view of 320 by 240 has its centre at (160, 120), the point where the mouse-look tests
        // expect the pointer to be held.
        processor->viewRect = {320, 240, 0, 0};
        Reset();
    }
    // The members outlive this body, so the window can still stop its film and Reset can still
    // write through g_pPointer.
    ~GameInputTest() override {
        if (window->IsPlaying()) window->StopMovie();
        delete processor;
        Reset();
    }
    // Leaves the pointer visible, following the mouse, with the normal image at (0, 0). The tables
    // below rely on these values to show that a message left the pointer alone.
    void Reset() {
        g_GameInput = GameInput();
        g_Pad = PadWords();
        g_WorldState = WS_WALK;
        g_GameMenuUp = 0;
        g_PointerPickMode = 0;
        g_PlayerLock = 0;
        g_OnScreenDebug = 0;
        std::copy(std::begin(kInitialKeyBindings), std::end(kInitialKeyBindings), g_KeyBindings);
        if (g_GameMenuUp) CloseGameMenu();
        g_TalkState = TalkMenuState{};
        g_WorldHold = kWorldRuns;
        g_FrameStatistics.pointerMoved = 0;
        g_pPointer->SetImage(kNormalPointerImage);
        g_pPointer->followMouse = 1;
        g_pPointer->imageVisible = 1;
        g_pPointer->SetPosition(CPoint(0, 0));
        // Cleared last, so that nothing written by the steps above counts as output of the test.
        streams.debug.Clear();
    }
    // Returns the handler's own result: 1 when the message was consumed, 0 when it was left for
    // others.
    int Send(std::uint16_t type, std::uint32_t param, std::uint32_t channel = 0) {
        CMessage m = Message(type, param, channel);
        return processor->HandleMessage(m);
    }

    ShellWorld world;
    RecordingMakers makers;
    kalv::test::LibraryStreams streams;
    CGameWindow* window = nullptr;
    // Owned by the fixture, whose destructor deletes it.
    CGameProcessor* processor = nullptr;
};

// A bound key is consumed and changes its pad bit in each state tried, but hiding the pointer
// depends on the key and the state. Up hides it while walking or in pointer mode, and not while
// talking, in the inventory, picking or with the menu up. Return, Space and H leave it visible
// even while walking.
TEST_F(GameInputTest, KeysSetAndClearPadBitsAndMovementKeysHideThePointer) {
    struct Case {
        const char* what;
        std::uint16_t type;
        std::uint32_t key;
        WorldState state;
        std::int32_t menuUp, pickMode;
        int consumed;
        std::uint32_t raw;
        std::int32_t visible;
    } cases[] = {
        {"Up walking", kMsgKeyDown, 1, WS_WALK, 0, 0, 1, 0x1000, 0},
        {"Up goes up", kMsgKeyUp, 1, WS_WALK, 0, 0, 1, 0, 1},
        {"Page Down", kMsgKeyDown, 83, WS_WALK, 0, 0, 1, 0x200, 0},
        {"full stop", kMsgKeyDown, 103, WS_WALK, 0, 0, 1, 0x2, 0},
        {"Up talking", kMsgKeyDown, 1, WS_TALK, 0, 0, 1, 0x1000, 1},
        {"Up in the inventory", kMsgKeyDown, 1, WS_INVENTORY, 0, 0, 1, 0x1000, 1},
        {"Up with the menu up", kMsgKeyDown, 1, WS_WALK, 1, 0, 1, 0x1000, 1},
        {"Up picking", kMsgKeyDown, 1, WS_POINTER, 0, 1, 1, 0x1000, 1},
        {"Up in pointer mode", kMsgKeyDown, 1, WS_POINTER, 0, 0, 1, 0x1000, 0},
        {"Return", kMsgKeyDown, 76, WS_WALK, 0, 0, 1, 0x40, 1},
        {"Space", kMsgKeyDown, 106, WS_WALK, 0, 0, 1, 0x8, 1},
        {"H", kMsgKeyDown, 12, WS_WALK, 0, 0, 1, 0x1, 1},
        {"an unbound key", kMsgKeyDown, 50, WS_WALK, 0, 0, 0, 0, 1},
        {"an unbound key up", kMsgKeyUp, 50, WS_WALK, 0, 0, 0, 0x1000, 1},
    };
    for (const Case& c : cases) {
        Reset();
        g_WorldState = c.state;
        g_GameMenuUp = c.menuUp;
        g_PointerPickMode = c.pickMode;
        // A release needs a bit to clear: Up takes 0x1000 to 0, while the unbound key has to leave
        // it at 0x1000.
        if (c.type == kMsgKeyUp) g_Pad.raw = 0x1000;
        EXPECT_EQ(Send(c.type, c.key), c.consumed) << c.what;
        EXPECT_EQ(g_Pad.raw, c.raw) << c.what;
        EXPECT_EQ(g_pPointer->imageVisible, c.visible) << c.what;
    }
}

// The handler keeps no record of which key set a bit and looks the key up in the present bindings
// on release. Releasing key 1 therefore clears the bit of entry 2, which was not set, and 0x1000
// stays until key 60, now in entry 0, goes up.
TEST_F(GameInputTest, AKeyReboundWhileDownLeavesTheOldBitUntilThatActionsKeyGoesUp) {
    Send(kMsgKeyDown, 1); // Up: Forwards
    g_KeyBindings[0] = 60;
    g_KeyBindings[2] = 1; // Up now turns left
    Send(kMsgKeyUp, 1);
    EXPECT_EQ(g_Pad.raw, 0x1000u) << "Forwards stays set";
    Send(kMsgKeyUp, 60);
    EXPECT_EQ(g_Pad.raw, 0u);
}

TEST_F(GameInputTest, KeysWithAMeaningOfTheirOwn) {
    // The dump key writes the memory broker's dump and is otherwise an unbound key.
    EXPECT_EQ(Send(kMsgKeyDown, 90), 0);
    EXPECT_FALSE(streams.stream.Text().empty());
    // I, once no action is bound to it, switches the debug display.
    EXPECT_EQ(Send(kMsgKeyDown, 13), 1);
    EXPECT_EQ(g_Pad.raw, 0x10u) << "bound to Inventory";
    // Entry 7 held key 13. Moving it to 61 frees the key, as a binding comes before the key's own
    // meaning.
    g_KeyBindings[7] = 61;
    streams.debug.Clear();
    EXPECT_EQ(Send(kMsgKeyDown, 13), 1);
    EXPECT_EQ(Send(kMsgKeyDown, 13), 1);
    EXPECT_EQ(streams.debug.Text(),
              "Kalvenor : CGameProcessor::ProcessMsg (ctgame) - Enabling on-screen debug info\n"
              "Kalvenor : CGameProcessor::ProcessMsg (ctgame) - Disabling on-screen debug info\n");
    EXPECT_EQ(g_OnScreenDebug, 0);
    // Z is a button press at the position of its key code.
    g_pPointer->imageVisible = 0;
    EXPECT_EQ(Send(kMsgKeyDown, 30), 1);
    // The key goes through the code for a button press, which takes the message's param as a
    // packed position, so the key code 30 ends up there unchanged.
    EXPECT_EQ(g_GameInput.pressPosition, 30u);
    EXPECT_EQ(g_pPointer->imageVisible, 1);
    EXPECT_EQ(g_FrameStatistics.pointerMoved, 1);
    // Of the five messages sent, the four that returned 1 are counted here, and the one for key
    // 90, which returned 0, is in messageCount.
    EXPECT_EQ(processor->consumedCount, 4u);
    EXPECT_EQ(processor->messageCount, 1u);
}

// Runs each button message from a fresh state and checks the held and released flags, the debug
// line, the step back through menus and the pointer. A right press takes hold of the pointer in
// some states and leaves it following in others, so the state matters as much as the button.
TEST_F(GameInputTest, ButtonsByWorldState) {
    const std::uint32_t at = PackPoint(500, 400);
    // An expected normal image, follow 1 and position (0, 0) is what Reset leaves, so for a press
    // it means the pointer was not touched. The right press while walking differs in all three:
    // look image, no following, and the view centre (160, 120).
    struct Case {
        const char* what;
        std::uint16_t type;
        std::uint32_t channel;
        WorldState state;
        std::int32_t menuUp, pickMode, skip;
        const char* debug;
        std::int32_t leftHeld, rightHeld, skipAfter, talkBacks;
        ResourceId image;
        std::int32_t follow;
        CPoint pointer;
    };
    const std::uint16_t down = kMsgButtonDown, up = kMsgButtonUp;
    const ResourceId normal = kNormalPointerImage, look = kMouseLookPointer;
    const char* const leftDown = "Setting Left Pressed.\n";
    const char* const rightDown = "Setting Right Pressed.\n";
    const char* const leftUp = "Setting Left Released.\n";
    const char* const rightUp = "Setting Right Released.\n";
    // clang-format off
    const Case cases[] = {
        // what, type, channel, state, menu up, pick mode, skip; debug line; left, right, skip
        // after, the menus went back (closing at their top); pointer image, following, position
        {"left", down, 67, WS_WALK, 0, 0, 0, leftDown, 1, 0, 0, 0, normal, 1, {0, 0}},
        {"left skipped once", down, 67, WS_WALK, 0, 0, 1, leftDown, 0, 0, 0, 0, normal, 1, {0, 0}},
        {"right walking", down, 68, WS_WALK, 0, 0, 0, rightDown, 0, 1, 0, 0, look, 0, {160, 120}},
        {"right, menu up", down, 68, WS_WALK, 1, 0, 0, rightDown, 0, 1, 0, 1, normal, 1, {0, 0}},
        {"right talking", down, 68, WS_TALK, 0, 0, 0, rightDown, 0, 1, 0, 1, look, 0, {0, 0}},
        {"right picking", down, 68, WS_INVENTORY, 0, 1, 0, rightDown, 0, 1, 0, 0, normal, 0, {0, 0}},
        {"right, pointer mode", down, 68, WS_POINTER, 0, 0, 0, rightDown, 0, 1, 0, 0, normal, 0, {0, 0}},
        {"right, transport", down, 68, WS_TRANSDECK, 0, 0, 0, rightDown, 0, 1, 0, 0, normal, 1, {0, 0}},
        {"middle", down, 69, WS_WALK, 0, 0, 0, "", 0, 0, 0, 0, normal, 1, {0, 0}},
        {"left up", up, 67, WS_WALK, 0, 0, 0, leftUp, 0, 0, 0, 0, look, 1, {0, 0}},
        {"right up on the map", up, 68, WS_MAP, 0, 0, 0, rightUp, 0, 0, 0, 0, normal, 1, {0, 0}},
        {"right up, transport", up, 68, WS_TRANSDECK, 0, 0, 0, rightUp, 0, 0, 0, 0, look, 0, {0, 0}},
    };
    // clang-format on
    for (const Case& c : cases) {
        Reset();
        g_WorldState = c.state;
        g_PointerPickMode = c.pickMode;
        if (c.menuUp) {
            // The game menu's lines are up, below its title.
            ResetMenuTables();
            // The menu is really opened, not just flagged as up, because the right press has to
            // step back through it from its lines to its title.
            OpenGameMenu();
            ApplyMenuChoice(0);
        }
        // The skip is used up by one press: it goes from 1 to 0 and leaves leftHeld at 0, though
        // the press is still logged and its position stored.
        g_GameInput.skipNextLeftPress = c.skip;
        if (c.type == kMsgButtonUp) {
            // As left by a right press while walking.
            g_GameInput.pressPosition = 0;
            // Both buttons count as held and the pointer is in its look state, so the rows show
            // what a release undoes. The left one while walking restores following but not the
            // image, the right one on the map restores both, and the right one in transport
            // restores neither.
            g_GameInput.leftHeld = g_GameInput.rightHeld = 1;
            g_pPointer->SetImage(kMouseLookPointer);
            g_pPointer->followMouse = 0;
        }
        // Hidden first, so that a visible pointer afterwards must come from the message. This
        // holds for the middle button too, which has no other effect checked here.
        g_pPointer->imageVisible = 0;
        EXPECT_EQ(Send(c.type, at, c.channel), 1) << c.what;
        EXPECT_EQ(streams.debug.Text(), c.debug) << c.what;
        EXPECT_EQ(g_pPointer->imageVisible, 1) << c.what;
        EXPECT_EQ(g_FrameStatistics.pointerMoved, 1) << c.what;
        if (c.type == kMsgButtonDown) {
            EXPECT_EQ(g_GameInput.leftHeld, c.leftHeld) << c.what;
            EXPECT_EQ(g_GameInput.rightHeld, c.rightHeld) << c.what;
            // The position is stored whatever the button, even for the skipped left press.
            EXPECT_EQ(g_GameInput.pressPosition, at) << c.what;
        } else {
            // The release rows use channels 67 and 68 only, so a channel other than 67 means the
            // right button here.
            EXPECT_EQ(c.channel == 67 ? g_GameInput.leftReleased : g_GameInput.rightReleased, 1)
                << c.what;
            EXPECT_EQ(c.channel == 67 ? g_GameInput.leftHeld : g_GameInput.rightHeld, 0) << c.what;
        }
        EXPECT_EQ(g_GameInput.skipNextLeftPress, c.skipAfter) << c.what;
        // One step back has two outcomes. From the game menu's lines it reaches the title with the
        // menu still up; from a talk already at its top it ends the talk, and the state returns to
        // walking.
        if (c.talkBacks && c.menuUp) {
            EXPECT_EQ(g_TalkState.menu, TalkMenuId::kPauseTitle) << c.what << ": back to the title";
            EXPECT_EQ(g_GameMenuUp, 1) << c.what;
        } else if (c.talkBacks) {
            EXPECT_EQ(g_WorldState, WS_WALK) << c.what << ": the talk ended at its top";
        } else {
            EXPECT_EQ(g_GameMenuUp, c.menuUp) << c.what;
            EXPECT_EQ(g_WorldState, c.state) << c.what;
        }
        EXPECT_EQ(g_pPointer->imageId, c.image) << c.what;
        EXPECT_EQ(g_pPointer->followMouse, c.follow) << c.what;
        if (c.type == kMsgButtonDown) {
            EXPECT_EQ(g_pPointer->position, c.pointer) << c.what;
        } else {
            EXPECT_EQ(g_pPointer->position, CPoint(0, 0)) << c.what << ": back at the press";
        }
    }
}

TEST_F(GameInputTest, ARightDragReportsDeltasAndKeepsThePointerStill) {
    const CPoint press(200, 150);
    Send(kMsgButtonDown, PackPoint(press.x, press.y), kChannelRight);
    EXPECT_EQ(g_pPointer->position, CPoint(160, 120)) << "the view centre";
    EXPECT_EQ(g_MouseLookCurrent, CPoint(160, 120));
    struct Move {
        CPoint to;
        std::int32_t dx, dy;
    } moves[] = {{{170, 125}, 10, 5}, {{150, 100}, -10, -20}, {{160, 120}, 0, 0}};
    // Deltas are measured from the centre, where the pointer is put back after a move, and not
    // from the move before. So (150, 100) gives -10, -20, although the previous point was (170,
    // 125).
    for (const Move& m : moves) {
        EXPECT_EQ(Send(kMsgPointerMove, PackPoint(m.to.x, m.to.y)), 1);
        EXPECT_EQ(g_GameInput.lookDeltaX, m.dx);
        EXPECT_EQ(g_GameInput.lookDeltaY, m.dy);
        EXPECT_EQ(g_GameInput.lookActive, 1);
        EXPECT_EQ(g_pPointer->position, CPoint(160, 120));
        EXPECT_EQ(g_MouseLookCurrent, CPoint(160, 120));
    }
    Send(kMsgButtonUp, PackPoint(170, 125), kChannelRight);
    EXPECT_EQ(g_pPointer->position, press) << "the pointer reappears where the button went down";
    EXPECT_EQ(g_pPointer->imageId, kNormalPointerImage);
    EXPECT_EQ(g_pPointer->followMouse, 1);
    // The release point is kept here, while the visible pointer goes back to the press at (200,
    // 150).
    EXPECT_EQ(g_MouseLookCurrent, CPoint(170, 125)) << "relative to the client area";
    // Without the right button held, or while talking, a move is only a move.
    g_GameInput.lookDeltaX = 0;
    Send(kMsgPointerMove, PackPoint(10, 10));
    EXPECT_EQ(g_GameInput.lookDeltaX, 0);
    // Set directly, without a press, so that the talking state is the one thing left to stop the
    // look.
    g_GameInput.rightHeld = 1;
    g_WorldState = WS_TALK;
    Send(kMsgPointerMove, PackPoint(20, 10));
    EXPECT_EQ(g_GameInput.lookDeltaX, 0);
    g_PointerPickMode = 1;
    Send(kMsgPointerMove, PackPoint(30, 10));
    EXPECT_NE(g_GameInput.lookDeltaX, 0) << "picking looks around in any state";
}

// The first round locks the player and the second plays the film. Both swallow the buttons without
// setting a flag, writing a debug line or showing the hidden pointer, which a button press
// otherwise does.
TEST_F(GameInputTest, DuringAFilmOrALockButtonsOnlyConsumeAndMovesHideThePointer) {
    for (int film = 0; film < 2; ++film) {
        Reset();
        SCOPED_TRACE(film ? "film" : "locked");
        if (film) {
            window->SetMovieType(MovieType::kFilm);
            window->PlayMovie(MakeResourceId(0, 1));
            // If the film did not start, the checks below would be testing ordinary play.
            ASSERT_EQ(window->IsPlaying(), 1);
        } else {
            g_PlayerLock = 1;
        }
        g_pPointer->imageVisible = 0;
        EXPECT_EQ(Send(kMsgButtonDown, PackPoint(5, 5), kChannelRight), 1);
        EXPECT_EQ(Send(kMsgButtonUp, PackPoint(5, 5), kChannelLeft), 1);
        EXPECT_EQ(g_GameInput.rightHeld, 0);
        EXPECT_EQ(g_GameInput.leftReleased, 0);
        EXPECT_EQ(g_pPointer->imageVisible, 0);
        EXPECT_TRUE(streams.debug.Text().empty());
        // Made visible again so that hiding can be seen. The film hides the pointer on a move,
        // while the lock leaves it as it was.
        g_pPointer->imageVisible = 1;
        EXPECT_EQ(Send(kMsgPointerMove, PackPoint(5, 5)), 1);
        EXPECT_EQ(g_pPointer->imageVisible, film ? 0 : 1);
        if (film) window->StopMovie();
    }
}

} // namespace
} // namespace shell_test
