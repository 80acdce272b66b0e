// The pointer of the sentence menus: picking an item or a person in the room with the mouse or
// the keys, handing an item's use to the hand-held devices, and the player's face beside the
// menus.
#include <algorithm>
#include <cstdio>

#include "crew/talk_menu.h"
#include "crew/talk_menus.h"
#include "port/graphics_glue.h"
#include "port/pad_state.h"
#include "port/screen_text.h"
#include "shell/game_processor.h"
#include "shell/pointer_ops.h"
#include "world/item_models.h"
#include "world/items.h"
#include "world/player_motion.h"
#include "world/world_driver.h"
#include "world/walking.h"
#include "world/world_pending.h"
#include "world/world_state.h"

namespace {

// Runs the pointer that picks an item or a person in the room for a sentence, and also passes item
// use to UseDevice and draws the player's face. StartPointerMode hides the menu boxes and centres
// the pointer; PickInRoom then moves it step by step and, on OK, a click or cancel, hands over to
// ChoosePicked or LeaveWithoutPick. Both call EndPointerMode first, which brings back the boxes
// and the old pointer position. g_PointerPickMode has to be set beforehand, as it decides whether
// characters or objects are picked.
constexpr std::int32_t kFastest = 24;
constexpr std::int32_t kRightmost = 307;
constexpr std::int32_t kLowest = 227;
// Half of kRightmost and kLowest, rounded down, so the pointer starts in the middle of its range.
constexpr std::int32_t kStartX = 153;
constexpr std::int32_t kStartY = 113;
constexpr std::int32_t kPickPointer = 1;
constexpr std::int32_t kNormalPointer = 2;
constexpr std::int32_t kPickItem = 3;
constexpr std::int32_t kPickPerson = 5;

using MenuKey::Held;
using MenuKey::Pressed;

// One axis of the keys' movement: the speed grows by 1 a frame held up to 24, and a reversal
// starts again at 1.
std::int32_t Speed(std::int32_t speed, bool less, bool more) {
    // From speed 5, holding more gives 6, switching to less gives -1 at once, and releasing both
    // gives 0. When both are held, less wins.
    if (less) return speed < 0 ? std::max(speed - 1, -kFastest) : -1;
    if (more) return speed > 0 ? std::min(speed + 1, kFastest) : 1;
    return 0;
}

void ShowBoxes(bool shown) {
    for (const std::int32_t box : {ColumnBox(0), ColumnBox(1), MessageBox()}) {
        if (shown)
            ShowTextBox(box);
        else
            HideTextBox(box);
    }
}

// What the pointer picked becomes the current row's value, which is then chosen.
void ChoosePicked(std::int32_t picked) {
    TalkMenuState& s = g_TalkState;
    const bool person = g_PointerPickMode == kPickPerson;
    EndPointerMode();
    if (person) {
        CopyWord(s.pickedLabel, LabelText(picked));
    } else {
        // Source 6 marks the value as an item instance; KindOfValue and PrepareSource look up its
        // kind because of it.
        s.gapSource = 6;
        CopyWord(s.pickedLabel, ItemKindName(g_ItemInstances[picked].Kind()));
    }
    // A person is stored as the bare character index, an item with the 0x4000 tag: instance 37
    // becomes 0x4025.
    const auto value = static_cast<std::uint16_t>(person ? picked : 0x4000 | picked);
    TalkMenu& menu = g_TalkMenus[s.menu];
    if (s.menu == TalkMenuId::kList) {
        // The cursor's own pick: the item's menu opens.
        menu.count = 1;
        menu.items[0] = TalkMenuItem{};
        menu.items[0].label = MenuText::kFirstListRow;
        menu.items[0].op = -8;
        menu.items[0].code = value;
        s.highlight = 0;
        ApplyMenuChoice(0);
        return;
    }
    if (s.highlight >= menu.count) return;
    TalkMenuItem& row = menu.items[s.highlight];
    row.code = value;
    // useOnHeld is set while a held item waits for its target, and the pick then takes op -13
    // instead of 0.
    row.op = s.useOnHeld >= 0 ? -13 : 0;
    ApplyMenuChoice(s.highlight);
}

// The pointer leaves without a pick: the source menu again, or back a level.
void LeaveWithoutPick() {
    TalkMenuState& s = g_TalkState;
    EndPointerMode();
    g_PointerPickMode = 0;
    s.pickedLabel[0] = '\0';
    // A source menu with other rows stays open, and the "item" or "person" that PrepareSource
    // pushed comes off the line. In the other cases control goes back a level.
    if (s.menu == TalkMenuId::kSource && g_TalkMenus[s.menu].count >= 2 &&
        g_WorldState != WS_POINTER) {
        if (s.wordCount > 0) PopMessageWord();
        RefreshTalkMenus();
        return;
    }
    TalkMenuBack();
}

} // namespace

void StartPointerMode() {
    TalkMenuState& s = g_TalkState;
    s.pointerMode = 1;
    s.pointerSpeedX = s.pointerSpeedY = 0;
    // A button still down from choosing the menu row is noted here, so PickInRoom does not count
    // it as a new click.
    s.leftWasHeld = g_GameInput.leftHeld;
    SavePointerPos();
    SetCursorCell(kStartX, kStartY);
    s.pointerX = kStartX;
    s.pointerY = kStartY;
    GetCursorCell(s.pointerReadX, s.pointerReadY);
    ShowBoxes(false);
    SetCursorShape(kPickPointer);
    SetPointerEnabled(1);
    ShowGameCursor();
}

void EndPointerMode() {
    TalkMenuState& s = g_TalkState;
    if (!s.pointerMode) return;
    s.pointerMode = 0;
    RestorePointerPos();
    SetCursorShape(kNormalPointer);
    ShowBoxes(true);
}

std::int32_t PickInRoom() {
    TalkMenuState& s = g_TalkState;
    s.pointerSpeedX = Speed(s.pointerSpeedX, Held(MenuKey::kLeft), Held(MenuKey::kRight));
    s.pointerSpeedY = Speed(s.pointerSpeedY, Held(MenuKey::kUp), Held(MenuKey::kDown));
    // The mouse moved the pointer when it is no longer where it was read last.
    std::int32_t x = 0;
    std::int32_t y = 0;
    GetCursorCell(x, y);
    if (x != s.pointerReadX || y != s.pointerReadY) {
        s.pointerX = x;
        s.pointerY = y;
    }
    x = s.pointerX + s.pointerSpeedX;
    y = s.pointerY + s.pointerSpeedY;
    // At an edge the view turns that way.
    std::uint32_t& keys = g_PlayerMotion.keys;
    // Tested before clamping, while the overshoot still shows: x 300 at speed 10 gives 310, past
    // 307, so the view turns right and x becomes 307.
    if (x < 0) keys |= MoveKey::kLeft;
    if (x > kRightmost) keys |= MoveKey::kRight;
    if (y < 0) keys |= MoveKey::kLookUp;
    if (y > kLowest) keys |= MoveKey::kLookDown;
    x = std::clamp(x, 0, kRightmost);
    y = std::clamp(y, 0, kLowest);
    s.pointerX = x;
    s.pointerY = y;
    // The cursor is set only when keys move it, which leaves mouse movement alone. Reading it back
    // afterwards keeps this move from passing as the mouse's on the next call.
    if (s.pointerSpeedX != 0 || s.pointerSpeedY != 0) SetCursorCell(x, y);
    GetCursorCell(s.pointerReadX, s.pointerReadY);
    const std::int32_t picked =
        g_PointerPickMode == kPickPerson ? PickCharacterAt(x, y, s.partner) : PickObjectAt(x, y);
    const bool click = g_GameInput.leftHeld && !s.leftWasHeld;
    s.leftWasHeld = g_GameInput.leftHeld;
    if (Pressed(MenuKey::kCancel)) {
        LeaveWithoutPick();
    } else if (Pressed(MenuKey::kOk) || click) {
        if (picked >= 0)
            ChoosePicked(picked);
        else
            LeaveWithoutPick();
    }
    return 1;
}

std::int32_t UseItemInWorld(std::int32_t instance, std::int32_t target) {
    const ItemInstance* item = Instance(instance);
    if (item == nullptr) return 0;
    // The deck goes above the cell's 8 bits: deck 3, cell 5 gives 0x305. With kind 0x21 the first
    // word is then 0x305021.
    const std::uint32_t place =
        static_cast<std::uint32_t>((g_CurrentDeck << 8 | g_CurrentCell) & 0xFFF);
    ItemInstance request;
    request.words[0] = (item->Kind() & 0xFFFu) | place << 12;
    request.words[1] = 0;
    // The target takes the low 12 bits and the instance the next 12; a target of -1 is stored as
    // 0xFFF.
    request.words[2] = (static_cast<std::uint32_t>(target) & 0xFFF) |
                       (static_cast<std::uint32_t>(instance) & 0xFFF) << 12;
    return UseDevice(request);
}

// ---- the face ----

namespace {
constexpr std::int16_t kFaceX = 16;
constexpr std::int16_t kFaceY = 192;
constexpr std::int32_t kFaceEntry = 11;
PrimSprite g_FacePrims[2];
} // namespace

void DrawPlayerFace() {
    const TalkMenuState& s = g_TalkState;
    // A settled face uses entry 2 * expression. While the expression changes, the sum gives the
    // entry between neighbours: going from 1 to 2 shows entry 3, between 2 and 4.
    std::int32_t sprite = 2 * s.expression;
    if (s.lastExpression != s.expression) sprite = s.lastExpression + s.expression;
    const auto sheet = static_cast<std::uint16_t>(kFaceSheets[std::clamp(sprite, 0, 8)]);
    SpriteSheetHandle handle;
    if (!GetSpriteSheetHandle(sheet, handle)) return;
    const SpriteSheetSize* size = GetSpriteSheetSize(sheet);
    // The two primitives alternate with the text buffer, so building this face does not overwrite
    // the one made for the other buffer.
    PrimSprite* prim = InitSpritePrim(&g_FacePrims[TextBufferIndex() & 1]);
    SetPlainTexture(prim, 1);
    prim->x = kFaceX;
    prim->y = kFaceY;
    prim->u = 0;
    prim->v = 0;
    prim->w = size != nullptr ? size->width : 0;
    prim->h = size != nullptr ? size->height : 0;
    prim->textureLow = handle.textureLow;
    prim->textureHigh = handle.textureHigh;
    AddPrim(&g_OrderingTable[kFaceEntry], prim);
}
