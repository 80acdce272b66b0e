// The power priority list: the first ten consumers of the live priority table by name, a cursor
// the player moves, and with OK held the cursor's consumer moved up or down past its neighbour,
// which reorders the table that the power sharing reads.
#include "crew/talk_menus.h"
#include "port/screen_text.h"
#include "world/hud.h"
#include "world/player_motion.h"
#include "world/schematic.h"
#include "world/screen_prims.h"
#include "world/station_systems.h"
#include "world/world_driver.h"
#include "world/world_state.h"

PriorityList g_PriorityList;

namespace {

constexpr std::int32_t kTextBoxList = 1;
constexpr std::int32_t kFontList = 0;
constexpr std::int32_t kListColourList = 11;
constexpr std::int32_t kCursorColourList = 12;
constexpr std::int32_t kGrabbedColourList = 9;
constexpr std::int32_t kFirstNodeKindList = 108;
constexpr std::int32_t kLineHeightList = 12;
constexpr std::int32_t kOkWordList = 10;

std::int32_t LineY(std::int32_t position) {
    return kLineHeightList * position + 1;
}

const char* ConsumerName(std::int32_t position) {
    return ItemKindName(kFirstNodeKindList + PowerPriority(position + 1));
}

void DeleteTexts(PriorityList& p) {
    for (std::int32_t& item : p.texts) {
        if (item >= 0) DeleteText(item);
        item = -1;
    }
}

// Every position's name but the cursor's, which is printed each frame.
void MakeTexts(PriorityList& p) {
    DeleteTexts(p);
    for (std::int32_t i = 0; i < kPriorityShown; ++i)
        if (i != p.cursor)
            p.texts[i] =
                CreateText(ConsumerName(i), kTextBoxList, 10, LineY(i), kFontList, kListColourList);
}

void SwapEntries(std::int32_t a, std::int32_t b) {
    const std::uint8_t first = PowerPriority(a + 1);
    SetPowerPriority(a + 1, PowerPriority(b + 1));
    SetPowerPriority(b + 1, first);
}

// Starts a move in the direction the held key asks, when the cursor can go there.
void StartMove(PriorityList& p, bool down, bool up) {
    if (down && p.cursor < kPriorityShown - 1)
        p.direction = 1;
    else if (up && p.cursor > 0)
        p.direction = -1;
    else
        return;
    p.moveFrames = kPriorityMoveFrames;
    p.reversed = false;
}

// One frame of the move; at its end the two entries change places (unless it was turned back)
// and the cursor follows its consumer.
void StepMove(PriorityList& p, bool down, bool up) {
    const bool backwards = p.direction > 0 ? up : down;
    const bool forwards = p.direction > 0 ? down : up;
    if ((!p.reversed && backwards) || (p.reversed && forwards)) {
        p.reversed = !p.reversed;
        p.moveFrames = kPriorityMoveFrames - p.moveFrames;
    }
    if (--p.moveFrames > 0) return;
    if (!p.reversed) {
        SwapEntries(p.cursor, p.cursor + p.direction);
        p.cursor += p.direction;
    }
    p.moveFrames = 0;
    p.direction = 0;
    p.reversed = false;
    MakeTexts(p);
    if (p.grabbed) StartMove(p, down, up);
}

// How far the cursor's line stands from its place (the neighbour's stands as far the other way).
std::int32_t MoveOffset(const PriorityList& p) {
    if (p.direction == 0) return 0;
    const std::int32_t done = p.reversed ? p.moveFrames : kPriorityMoveFrames - p.moveFrames;
    return p.direction * done;
}

} // namespace

void DrawPriorityList(OTagCell* entry, std::int32_t leave) {
    PriorityList& p = g_PriorityList;
    if (!p.active) {
        SetTextColourValue(kListColourList, ScreenBgr(100, 100, 200));
        SetTextColourValue(10, ScreenBgr(255, 0, 100));
        p.active = true;
        p.moveFrames = 0;
        p.direction = 0;
        p.reversed = false;
        MakeTexts(p);
        g_WorldState = WS_PRIORITY;
    }
    if (leave) {
        DeleteTexts(p);
        p.active = false;
        p.moveFrames = 0;
        p.direction = 0;
        g_WorldState = WS_WALK;
        return;
    }
    const std::int32_t node = PowerPriority(p.cursor + 1);
    p.nodeAngle = (p.nodeAngle - (GridByte(node) >> 4) * 4) & 4095;
    AddScreenTile(entry, 0, 0, 256, 256, {0, 0, 0}, true);
    AddTurningPicture(entry, NodeSlot(node), 200, 55, 24, p.nodeAngle, {128, 128, 128});

    const bool down = ControlHeld(kBackwardsWord);
    const bool up = ControlHeld(kForwardsWord);
    p.grabbed = ControlHeld(kOkWordList);
    if (p.direction == 0 && p.grabbed) StartMove(p, down, up);
    if (p.direction != 0) {
        StepMove(p, down, up);
    } else if (!p.grabbed) {
        if (ControlPressed(kBackwardsWord)) p.cursor = (p.cursor + 1) % kPriorityShown;
        if (ControlPressed(kForwardsWord))
            p.cursor = (p.cursor + kPriorityShown - 1) % kPriorityShown;
        if (ControlPressed(kBackwardsWord) || ControlPressed(kForwardsWord)) MakeTexts(p);
    }
    const std::int32_t offset = MoveOffset(p);
    if (p.direction != 0) {
        const std::int32_t neighbour = p.cursor + p.direction;
        if (p.texts[neighbour] >= 0) MoveText(p.texts[neighbour], 10, LineY(neighbour) - offset);
    }
    SetTextColourValue(kCursorColourList, ScreenBgr(0, 0, 255));
    SetTextColourValue(kGrabbedColourList, ScreenBgr(255, 0, 255));
    PrintText(ConsumerName(p.cursor), kTextBoxList, 10, LineY(p.cursor) + offset, kFontList,
              p.grabbed ? kGrabbedColourList : kCursorColourList);
}
