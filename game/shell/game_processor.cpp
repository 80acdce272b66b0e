// The game processor: the world's start, tick and stop, and the game's input.
#include "shell/game_processor.h"

#include "core/memory_broker.h"
#include "core/output_stream.h"
#include "crew/talk_menu.h"
#include "graphics/pointer.h"
#include "port/pad_words.h"
#include "shell/game_window.h"
#include "shell/hot_areas.h"
#include "shell/key_pad.h"
#include "shell/main_loop.h"
#include "shell/pointer_ops.h"
#include "world/world_driver.h"
#include "world/world_state.h"

GameInput g_GameInput;
std::int32_t g_OnScreenDebug = 0;

namespace {

// The key the library names "FLT" writes the memory dump; Z stands in for a button press.
constexpr std::uint32_t kKeyDump = 90;
// This key and the next act only when FindKeyBinding finds no action for them, so a player's
// binding takes precedence.
constexpr std::uint32_t kKeyDebug = 13;
constexpr std::uint32_t kKeyButton = 30;

// Without a game window no film counts as playing, and input is handled as usual.
bool FilmPlaying() {
    CGameWindow* const window = GameWindow();
    return window && window->IsPlaying();
}

// The movement, look and step actions, whose keys hide the pointer.
bool IsMovementAction(std::int32_t action) {
    return (action >= 0 && action <= 3) || (action >= 10 && action <= 13);
}

bool InTalkOrInventory() {
    return g_WorldState == WS_TALK || g_WorldState == WS_INVENTORY;
}

void SetPointerImage(ResourceId id) {
    if (g_pPointer) g_pPointer->SetImage(id);
}

void FollowMouse(std::int32_t follow) {
    if (g_pPointer) g_pPointer->followMouse = follow;
}

void MovePointer(CPoint point) {
    if (g_pPointer) g_pPointer->SetPosition(point);
}

CPoint PointOf(std::uint32_t packed) {
    return CPoint(PackedX(packed), PackedY(packed));
}

// A button or a pointer move shows the pointer and keeps it from hiding for a while.
void PointerStirred() {
    SetPointerVisible(1);
    g_FrameStatistics.pointerMoved = 1;
}

// Makes the point the new origin of mouse-look with no movement pending, so the distance to an
// older position is not taken for a turn.
void LookFrom(CPoint point) {
    g_MouseLookCurrent = point;
    g_GameInput.lookPrevious = point;
    g_GameInput.lookDeltaX = 0;
    g_GameInput.lookDeltaY = 0;
}

} // namespace

CGameProcessor::~CGameProcessor() {
    g_FadeSetToggleRequest = 1;
}

void CGameProcessor::TakeViewRect() {
    CGameWindow* const window = GameWindow();
    if (window == nullptr) return;
    // A zoom of zero or less counts as 1, which keeps the divisions below valid. A 640 by 480
    // window at zoom 2 gives a 320 by 240 view; the position is not divided.
    const std::int32_t zoom = window->zoom > 0 ? window->zoom : 1;
    viewRect.width = static_cast<std::int16_t>(window->width / zoom);
    viewRect.height = static_cast<std::int16_t>(window->height / zoom);
    viewRect.x = window->position.x;
    viewRect.y = window->position.y;
}

// Works from the rectangle TakeViewRect last stored and includes the window's position: with x 100
// and width 320 the centre is at x 260.
CPoint CGameProcessor::ViewCentre() const {
    // Signed 16-bit halves, truncated toward zero.
    return CPoint(static_cast<std::int16_t>(viewRect.x + viewRect.width / 2),
                  static_cast<std::int16_t>(viewRect.y + viewRect.height / 2));
}

// Returns 1 for a message that was used and 0 for one that was not. The button and pointer
// handlers also return 1 for input they swallow.
int CGameProcessor::ProcessMsg(CMessage& message) {
    switch (message.type) {
    case kMsgKeyUp:
        return ReleaseBoundKey(message.param) ? 1 : 0;
    case kMsgKeyDown:
        return KeyDown(message);
    case kMsgButtonDown:
        return ButtonDown(message);
    case kMsgButtonUp:
        return ButtonUp(message);
    case kMsgPointerMove:
        return PointerMove(message);
    default:
        return 0;
    }
}

int CGameProcessor::KeyDown(CMessage& message) {
    const std::uint32_t key = message.param;
    // Tested before the bindings and without returning, so the same key can still carry out a
    // bound action.
    if (key == kKeyDump && g_pMemBroker && cstrm) g_pMemBroker->Dump(*cstrm);
    const std::int32_t action = FindKeyBinding(key);
    if (action >= 0) {
        // The pointer stays visible where it is still needed: in pick mode, under a game menu, and
        // in talk or inventory.
        if (IsMovementAction(action) && !g_PointerPickMode && !g_GameMenuUp && !InTalkOrInventory())
            SetPointerVisible(0);
        PressBoundKey(key);
        return 1;
    }
    if (key == kKeyDebug) {
        g_OnScreenDebug = !g_OnScreenDebug;
        if (cdebug)
            *cdebug << "Kalvenor : CGameProcessor::ProcessMsg (ctgame) - "
                    << (g_OnScreenDebug ? "Enabling" : "Disabling") << " on-screen debug info\n";
        return 1;
    }
    if (key == kKeyButton) {
        // The copy leaves the caller's key message as it was and keeps its channel, by which
        // ButtonDown tells left from right.
        CMessage button = message;
        button.type = kMsgButtonDown;
        button.param = key;
        return ButtonDown(button);
    }
    return 0;
}

int CGameProcessor::ButtonDown(const CMessage& message) {
    // During a film or while the player is locked, the press is swallowed before any input state
    // changes.
    if (FilmPlaying() || g_PlayerLock) return 1;
    PointerStirred();
    // Kept in packed form, since ButtonUp puts the pointer back at this position after a drag.
    g_GameInput.pressPosition = message.param;
    LookFrom(PointOf(message.param));
    if (message.channel == kChannelLeft) {
        if (cdebug) *cdebug << "Setting Left Pressed.\n";
        // Only leftHeld is withheld from a skipped press; the press position and the look origin
        // have already been taken.
        if (g_GameInput.skipNextLeftPress) {
            g_GameInput.skipNextLeftPress = 0;
        } else {
            g_GameInput.leftHeld = 1;
        }
    } else if (message.channel == kChannelRight) {
        if (cdebug) *cdebug << "Setting Right Pressed.\n";
        // Comes before the switch, so that the world state is read as TalkMenuBack leaves it.
        if (g_GameMenuUp) TalkMenuBack();
        switch (g_WorldState) {
        case WS_TRANSDECK:
            break;
        case WS_TALK:
        case WS_INVENTORY:
            // In pick mode the right button does not step back in the menu; it only stops the
            // pointer following the mouse.
            if (!g_PointerPickMode) {
                TalkMenuBack();
                // The state is read again because TalkMenuBack may have changed it; the look
                // pointer is shown only if the game is now walking.
                if (g_WorldState == WS_WALK) SetPointerImage(kMouseLookPointer);
            }
            FollowMouse(0);
            break;
        case WS_POINTER:
            FollowMouse(0);
            break;
        default:
            // Mouse-look starts from the view's centre. This replaces the origin LookFrom set at
            // the press point, so the first move is measured from where the pointer now stands.
            if (!g_GameMenuUp) {
                SetPointerImage(kMouseLookPointer);
                FollowMouse(0);
                const CPoint centre = ViewCentre();
                MovePointer(centre);
                g_MouseLookCurrent = centre;
                g_GameInput.lookPrevious = centre;
            }
            break;
        }
        g_GameInput.rightHeld = 1;
    }
    return 1;
}

int CGameProcessor::ButtonUp(const CMessage& message) {
    if (FilmPlaying() || g_PlayerLock) return 1;
    PointerStirred();
    CPoint client;
    if (CGameWindow* window = GameWindow()) client = window->position;
    // The release position is made relative to the window's position before it becomes the look
    // origin.
    LookFrom(CPoint(static_cast<std::int16_t>(PackedX(message.param) - client.x),
                    static_cast<std::int16_t>(PackedY(message.param) - client.y)));
    if (message.channel == kChannelLeft) {
        if (cdebug) *cdebug << "Setting Left Released.\n";
        FollowMouse(1);
        g_GameInput.leftHeld = 0;
        g_GameInput.leftReleased = 1;
    } else if (message.channel == kChannelRight) {
        if (cdebug) *cdebug << "Setting Right Released.\n";
        switch (g_WorldState) {
        case WS_TRANSDECK:
            break;
        case WS_TALK:
        case WS_INVENTORY:
        case WS_POINTER:
            FollowMouse(1);
            break;
        // Undoes what the right press did in the same states: the normal image returns and the
        // pointer follows the mouse again.
        default:
            SetPointerImage(kNormalPointerImage);
            FollowMouse(1);
            break;
        }
        g_GameInput.rightHeld = 0;
        g_GameInput.rightReleased = 1;
    }
    // A drag never moves the visible pointer: it comes back where the button went down.
    MovePointer(PointOf(g_GameInput.pressPosition));
    return 1;
}

int CGameProcessor::PointerMove(const CMessage& message) {
    if (FilmPlaying()) {
        SetPointerVisible(0);
        return 1;
    }
    PointerStirred();
    // Looking needs the right button held and no game menu; in talk or inventory it works only in
    // pick mode.
    if (g_GameInput.rightHeld && !g_GameMenuUp && (!InTalkOrInventory() || g_PointerPickMode)) {
        // Taken afresh for each look movement, so the centre is right after the window has moved
        // or changed size.
        TakeViewRect();
        GameInput& in = g_GameInput;
        in.lookActive = 1;
        // The movement is measured from the last origin, then the pointer goes back to the centre,
        // which becomes the next origin. With the centre at (160, 120), a message at (170, 115)
        // gives deltas of 10 and -5. Without the return, the pointer would run into the edge and
        // the turning would stop.
        in.lookPrevious = g_MouseLookCurrent;
        const CPoint current = PointOf(message.param);
        in.lookDeltaX = current.x - in.lookPrevious.x;
        in.lookDeltaY = current.y - in.lookPrevious.y;
        const CPoint centre = ViewCentre();
        MovePointer(centre);
        g_MouseLookCurrent = centre;
    }
    return 1;
}

// Keeps the list locked just while the function runs, and gives 0 when there is no list, as before
// Start and after Stop.
template <typename F> std::int32_t CGameProcessor::WithAreas(F&& function) {
    if (hotAreas.Empty()) return 0;
    CHeldObject::Lock<CHotAreaList> list(hotAreas);
    return function(*list.get());
}

void CGameProcessor::Start() {
    // The list exists before StartWorld runs, so areas can already be added while the world
    // starts.
    auto* list = new CHotAreaList;
    hotAreas = CHeldObject(list);
    // Gives back a lock, so that between calls the list is held by its handle alone and WithAreas
    // locks it when needed.
    if (CMEM* block = hotAreas.Handle()) block->Unlock();
    view.Activate();
    StartWorld();
    CProcessor::Start();
    TakeViewRect();
}

void CGameProcessor::Stop() {
    if (!hotAreas.Empty()) {
        // Locked once more for the delete, which gives that lock back as it frees the block.
        CHotAreaList* list = nullptr;
        {
            CHeldObject::Lock<CHotAreaList> lock(hotAreas);
            list = lock.get();
            // This second lock outlasts the scoped one, so the plain pointer is still valid at the
            // delete.
            if (CMEM* block = hotAreas.Handle()) block->Lock();
        }
        // Emptied before the delete, so the handle never refers to a freed block. Area calls made
        // during StopWorld then find no list and do nothing.
        hotAreas = CHeldObject();
        delete list;
    }
    view.Deactivate();
    StopWorld();
    CProcessor::Stop();
}

std::int32_t CGameProcessor::Process() {
    const std::int32_t result = WorldTick();
    // Areas whose callback removed them during the tick go now.
    WithAreas([](CHotAreaList& list) { return UpdateAreas(list); });
    // A tick result of 0 leads to the ending whatever the ending number is, so this test comes
    // before the one for the front end. A negative number leaves for the front end only when the
    // tick itself gave a nonzero result.
    if (result == 0 || g_EndingNumber > 0) {
        next = PROC_ENDING;
        return 0;
    }
    if (g_EndingNumber < 0) {
        next = PROC_FRONTEND;
        return 0;
    }
    return result;
}

std::int32_t CGameProcessor::AddGameArea(const CRect& rect, std::int32_t value, std::uint32_t data,
                                         std::uintptr_t owner) {
    // The leading colons pick the free function of the same name, which works on the locked list;
    // without them the method would be found instead.
    return WithAreas(
        [&](CHotAreaList& list) { return ::AddGameArea(list, rect, value, data, owner); });
}

// Returns 1 whether or not an area was removed, unlike RemoveAreaFor, which passes on the list's
// own result.
std::int32_t CGameProcessor::RemoveArea(std::int32_t index) {
    WithAreas([&](CHotAreaList& list) { return ::RemoveArea(list, index); });
    return 1;
}

std::int32_t CGameProcessor::RemoveAreaFor(std::uintptr_t owner) {
    return WithAreas([&](CHotAreaList& list) { return ::RemoveAreaFor(list, owner); });
}

CProcessor* MakeGameProcessor() {
    return new CGameProcessor;
}
