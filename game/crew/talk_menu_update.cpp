// The sentence menus' opening and closing, their frame (the keys that move, choose and go back,
// the player's expression), the way back a level, and the in-game menu.
#include "crew/character.h"
#include "crew/conversation.h"
#include "crew/encounters.h"
#include "crew/talk_menu.h"
#include "crew/talk_menus.h"
#include "port/graphics_glue.h"
#include "port/pad_state.h"
#include "shell/game_processor.h"
#include "shell/hot_areas.h"
#include "shell/pointer_ops.h"
#include "world/world_driver.h"
#include "world/world_sound.h"
#include "world/world_state.h"

// Runs the sentence menus as one state machine over g_TalkState, which the pointer callback, the
// openers and the frame all share. InitTalkMenus has to run first, since it lays out the tables
// and registers the callback; every opener then calls ResetTalkMenus before it sets its own menu.
// Each frame UpdateTalkMenus turns a key or a recorded click into a move, a call of
// ApplyMenuChoice or a step back. ShowSubmenu pushes the level it leaves and TalkMenuBack pops it;
// at the root, going back closes the menus and returns the world to walking, or lifts the game
// menu's hold.
TalkMenuState g_TalkState;
std::int32_t g_GameMenuUp = 0;
std::int32_t g_GameOptionsOpen = 0;
std::int32_t g_PointerPickMode = 0;

namespace {

// The face of expression e lies at 2e in kFaceSheets, so 4 reaches index 8, the last of its nine
// entries.
constexpr std::int32_t kHighestExpression = 4;
constexpr std::int32_t kFirstRepeat = 9;
// Counting on from 6 gives 7, 8, 9 and 10, so the fourth held frame passes kFirstRepeat again.
constexpr std::int32_t kRepeatRestart = 6;
constexpr std::int32_t kMenuSoundVolume = 1000;

using MenuKey::Held;
using MenuKey::Pressed;
using namespace MenuKey;

std::uint16_t Word(std::int32_t word) {
    return g_ControlWords.words[word];
}

// The control words are bit masks, joined so that one call clears them all. The closing functions
// do this last, so that the key that closed a menu does not act in the world as well.
void ClearMenuKeys() {
    PadClear(static_cast<std::uint16_t>(Word(kUp) | Word(kDown) | Word(kLeft) | Word(kRight) |
                                        Word(kOk) | Word(kCancel) | Word(kTalk)));
}

// The frame and the closing functions look at character 0 only, whatever player index
// StartPlayerTalk was given.
Character& MenuPlayer() {
    return g_CrewState.characters[0];
}

// The pointer's hover lights a row of the current menu; a click chooses it at the next frame.
void MenuAreaEvent(std::int32_t event, std::int32_t row, std::uint32_t menu) {
    TalkMenuState& s = g_TalkState;
    // Areas carry the menu they belong to, so rows of a menu that is merely shown beside the
    // current one are ignored here.
    if (static_cast<std::int32_t>(menu) != s.menu || s.pointerMode) return;
    if (event != kAreaEnter && event != kAreaLeftDown) return;
    if (row != s.highlight && row >= 0 && row < g_TalkMenus[s.menu].count) {
        // The old row goes back to colour 5 before the index changes; afterwards nothing would
        // remember which row was lit.
        SetRowColour(s.menu, s.highlight, 5);
        s.highlight = row;
        SetRowColour(s.menu, s.highlight, 7);
        ClearNotAvailable();
        PreviewHighlighted();
    }
    if (event == kAreaLeftDown) {
        // Only recorded here. UpdateTalkMenus consumes it, so a choice never changes menus from
        // inside the callback.
        s.clickedRow = row;
        g_GameInput.skipNextLeftPress = 0;
    }
}

void MoveHighlight(std::int32_t step) {
    TalkMenuState& s = g_TalkState;
    const std::int32_t count = g_TalkMenus[s.menu].count;
    // An empty menu would make the modulo below divide by zero.
    if (count <= 0) return;
    SetRowColour(s.menu, s.highlight, 5);
    // Adding count keeps the sum from going negative: up from row 0 of 5 gives (0 - 1 + 5) % 5 =
    // 4, the last row.
    s.highlight = (s.highlight + step + count) % count;
    SetRowColour(s.menu, s.highlight, 7);
    PlayMenuSound(kMoveSample);
    ClearNotAvailable();
    PreviewHighlighted();
}

// The key repeat of one direction: a fresh press moves, and holding it moves again after 10
// frames and then every 4.
bool Repeats(std::int32_t word, std::int32_t& frames, std::int32_t& other) {
    if (!Held(word)) {
        frames = 0;
        return false;
    }
    // Holding one direction restarts the other's delay. With both held, each call zeroes the
    // other's count, so neither gets as far as repeating.
    other = 0;
    if (Pressed(word)) {
        frames = 0;
        return true;
    }
    if (++frames > kFirstRepeat) {
        frames = kRepeatRestart;
        return true;
    }
    return false;
}

void StepExpression() {
    TalkMenuState& s = g_TalkState;
    // Kept before the step, so a change from 2 to 3 shows as 2 and 3 for one frame, until the next
    // call makes both 3.
    s.lastExpression = s.expression;
    if (Pressed(kSmile) && s.expression < kHighestExpression) ++s.expression;
    if (Pressed(kFrown) && s.expression > 0) --s.expression;
}

// Closes the boxes of the menus and the message line; the state stays.
void CloseBoxes() {
    for (const std::int32_t column : {0, 1})
        ClearColumn(column);
    ShowMessageText(nullptr);
}

} // namespace

void PlayMenuSound(std::int32_t sample) {
    PlaySoundEffect(sample, kMenuSoundVolume);
}

std::int32_t PlayerExpression() {
    return g_TalkState.expression;
}

void InitTalkMenus() {
    for (const std::int32_t sheet : kFaceSheets)
        LoadSpriteSheet(sheet, 0);
    // Unlike ResetTalkMenus this also puts back what lasts between talks, such as the expression
    // and the spoken flag.
    g_TalkState = TalkMenuState{};
    g_GameMenuUp = 0;
    g_GameOptionsOpen = 0;
    g_PointerPickMode = 0;
    ResetMenuTables();
    for (std::int32_t m = 0; m < kTalkMenuCount; ++m)
        LayoutTalkMenu(m);
    g_pGameAreaCallback = MenuAreaEvent;
}

void ResetTalkMenus() {
    // Clears the navigation and the half-built sentence, but keeps the expression, spoken and
    // lastSaid. The word texts may stay, because wordCount 0 already hides them.
    TalkMenuState& s = g_TalkState;
    s.menu = 0;
    s.highlight = 0;
    s.column = 0;
    s.backDepth = 0;
    s.gapCount = 0;
    s.wordCount = 0;
    s.notAvailable = 0;
    s.gapSource = 0;
    s.depth = 0;
    s.maskDepth = 0;
    s.patternDepth = 0;
    s.useOn = 0;
    s.useOnHeld = -1;
    s.clickedRow = -1;
    for (std::uint16_t& object : s.sentence.objects)
        object = 0;
    g_PointerPickMode = 0;
    SetTextColourValue(8, 0x800000);
    // Up is also the key for walking forwards, so a press left over from walking must not move the
    // new highlight.
    PadClear(static_cast<std::uint16_t>(Word(kUp) | Word(kDown)));
}

void PushBackLevel() {
    TalkMenuState& s = g_TalkState;
    // With 24 levels stored a further one is dropped, and going back then leads to the last level
    // that was kept.
    if (s.backDepth >= kMaxBackLevels) return;
    s.back[s.backDepth++] = BackLevel{
        static_cast<std::int16_t>(s.menu), static_cast<std::int16_t>(s.highlight),
        static_cast<std::int16_t>(s.column), static_cast<std::int16_t>(s.wordCount), s.lists};
}

BackLevel PopBackLevel() {
    TalkMenuState& s = g_TalkState;
    // An empty stack answers a zeroed level, which reads as row 0 of the top menu. TalkMenuBack
    // closes the menus before it could pop one.
    return s.backDepth > 0 ? s.back[--s.backDepth] : BackLevel{};
}

std::int32_t StartPlayerTalk(std::int32_t player, std::int32_t partner) {
    TalkMenuState& s = g_TalkState;
    Character& p = g_CrewState.characters[player & 63];
    Character& m = g_CrewState.characters[partner & 63];
    // A talk that is already running is joined without starting it again. If a new one cannot
    // start, the world goes back to walking and the menu state is untouched.
    if (!p.conversation.inTalk && !StartTalk(p, m, 1, 0)) {
        g_WorldState = WS_WALK;
        return 0;
    }
    ResetTalkMenus();
    s.partner = partner & 63;
    s.sentence.speaker = static_cast<std::uint16_t>(player & 63);
    s.sentence.listener = static_cast<std::uint16_t>(s.partner);
    s.sentence.tone = static_cast<std::uint8_t>(s.expression);
    s.held = 0;
    // Nothing is drawn yet: UpdateTalkMenus shows the top menu once neither side has a line
    // pending.
    s.waiting = 1;
    SetPointerEnabled(0);
    // The sixth row appears only after the player has said something this game. The count must be
    // set before the layout, which sizes the menu.
    g_TalkMenus[TalkMenuId::kTop].count = static_cast<std::int16_t>(s.spoken ? 6 : 5);
    LayoutTalkMenu(TalkMenuId::kTop);
    return 1;
}

void OpenInventoryMenu() {
    TalkMenuState& s = g_TalkState;
    ResetTalkMenus();
    MenuPlayer().conversation.inTalk = 1;
    SetCursorShape(2);
    TalkMenu& list = g_TalkMenus[TalkMenuId::kList];
    // List 19 is shared with the other fills, so its flags and place are set at each opening.
    list.flags = TalkMenuFlag::kPreview | TalkMenuFlag::kHeldList;
    list.x = 16;
    s.gapSource = 7;
    // With nothing held, the state is still at the root, so in WS_INVENTORY the step back closes
    // the menus at once.
    if (FillHeldList(TalkMenuId::kHeldItem) == 0) {
        TalkMenuBack();
        return;
    }
    s.menu = TalkMenuId::kList;
    s.highlight = 0;
    RefreshTalkMenus();
}

void OpenCursorMode() {
    TalkMenuState& s = g_TalkState;
    ResetTalkMenus();
    // The list stays empty here; UpdateTalkMenus backs out of an empty menu only while pointerMode
    // is off.
    g_TalkMenus[TalkMenuId::kList].count = 0;
    s.menu = TalkMenuId::kList;
    s.gapSource = 6;
    g_PointerPickMode = 3;
    StartPointerMode();
}

void OpenGameMenu() {
    TalkMenuState& s = g_TalkState;
    if (g_GameMenuUp) return;
    if (g_WorldState == WS_TALK || g_WorldState == WS_INVENTORY || g_WorldState == WS_POINTER) {
        // A talk needs EndPlayerTalk, which finishes the conversation. This comes before
        // g_GameMenuUp is set, because that flag switches ColumnBox and MessageBox to the game
        // menu's own boxes.
        if (g_WorldState == WS_TALK)
            EndPlayerTalk();
        else
            CloseTalkMenus();
    }
    SetPointerEnabled(0);
    g_WorldHold = kWorldHeldByMenu;
    g_GameMenuUp = 1;
    ResetTalkMenus();
    s.menu = TalkMenuId::kPauseTitle;
    s.highlight = 0;
    RefreshTalkMenus();
    StopAmbience();
}

void CloseGameMenu() {
    // Must come before g_GameMenuUp is cleared, or the talk boxes would be cleared and the game
    // menu's left on the screen.
    CloseMenuBoxes();
    g_GameMenuUp = 0;
    g_GameOptionsOpen = 0;
    g_WorldHold = kWorldRuns;
    g_TalkState.backDepth = 0;
    StartAmbience();
}

void CloseMenuBoxes() {
    CloseBoxes();
    TalkMenuState& s = g_TalkState;
    // Zero extents let the speech display use the space the boxes took.
    s.firstColumnRight = s.secondColumnTop = s.secondColumnBottom = s.messageBottom = 0;
}

void CloseTalkMenus() {
    if (g_TalkState.pointerMode) EndPointerMode();
    CloseMenuBoxes();
    g_WorldState = WS_WALK;
    // Only the player's talk flag is dropped here; EndPlayerTalk finishes the whole conversation
    // instead.
    MenuPlayer().conversation.inTalk = 0;
    g_PointerPickMode = 0;
    ClearMenuKeys();
}

void EndPlayerTalk() {
    if (g_TalkState.pointerMode) EndPointerMode();
    CloseMenuBoxes();
    g_WorldState = WS_WALK;
    FinishConversation(MenuPlayer().conversation);
    g_PointerPickMode = 0;
    ClearMenuKeys();
}

void HoldTalkMenus() {
    // Hidden, not cleared, and the back levels stay. While held is set, the end of the wait does
    // not redraw the menus.
    for (const std::int32_t box : {ColumnBox(0), ColumnBox(1), MessageBox()})
        HideTextBox(box);
    g_TalkState.held = 1;
    g_WorldState = WS_BUSY;
}

void GroupTalkMenus() {
    // Takes the menus off the screen without finishing the conversation; the back levels stay too.
    CloseMenuBoxes();
    g_WorldState = WS_GROUPTALK;
}

void BusyTalkMenus() {
    CloseMenuBoxes();
    g_WorldState = WS_BUSY;
}

void CloseAllTalkMenus() {
    TalkMenuState& s = g_TalkState;
    PlayMenuSound(kSelectSample);
    if (g_GameMenuUp) {
        CloseGameMenu();
        return;
    }
    // Each pass pops at least one level or closes the menus, so 24 levels and the root fit within
    // the 26 passes. With two levels stored, the passes start at depth 2, 1 and 0, and the last
    // one closes.
    for (std::int32_t guard = 0; guard <= kMaxBackLevels + 1; ++guard) {
        if (g_WorldState == WS_WALK || g_WorldState == WS_BUSY) return;
        const std::int32_t before = s.backDepth;
        TalkMenuBack();
        if (before == 0) return;
    }
}

namespace {
const char* const kModeNotes[] = {"Normal window is not available", "Mode X is not available",
                                  "Direct Draw is not available", "Direct 3D is not available"};
const char* g_LastModeNote = kModeNotes[0];
} // namespace

void ShowModeUnavailable(std::int32_t wanted, std::int32_t) {
    switch (wanted) {
    case 1:
        g_LastModeNote = kModeNotes[0];
        break;
    case 3:
        g_LastModeNote = kModeNotes[1];
        break;
    case 4:
        g_LastModeNote = kModeNotes[2];
        break;
    case 8:
        g_LastModeNote = kModeNotes[3];
        break;
    default:
        // An unknown mode shows the previous note again.
        break;
    }
    // Takes the last word off first, so that repeated notes replace each other instead of filling
    // the line.
    if (g_TalkState.wordCount > 0) PopMessageWord();
    PushMessageWords(g_LastModeNote);
}

// ---- one level back ----

void TalkMenuBack() {
    TalkMenuState& s = g_TalkState;
    if (s.depth > 0) --s.depth;
    if (g_GameMenuUp) {
        // The root cases come first, and each kind of menu has its own way to close. Past them
        // backDepth is above 0, so the pop below finds a level.
        if (s.menu == TalkMenuId::kPauseTitle || s.backDepth == 0) {
            CloseGameMenu();
            return;
        }
    } else if ((g_WorldState == WS_INVENTORY && s.backDepth == 0) || g_WorldState == WS_POINTER) {
        CloseTalkMenus();
        return;
    } else if (s.menu == TalkMenuId::kTop || s.backDepth == 0) {
        EndPlayerTalk();
        return;
    }
    if (s.menu == TalkMenuId::kSource) {
        if (s.maskDepth > 0) --s.maskDepth;
        if (s.patternDepth > 0) {
            PatternEntry& top = s.patterns[s.patternDepth - 1];
            // One step back undoes one question. An entry at 1 or 2 returns to 0, and only a
            // further step at 0 removes the entry itself.
            if (top.second == 2) {
                s.useOn = 0;
                s.useOnHeld = -1;
                top.second = 0;
            } else if (top.second == 1) {
                top.second = 0;
            } else {
                --s.patternDepth;
            }
        }
    }
    const std::int32_t fromColumn = s.column;
    const BackLevel level = PopBackLevel();
    s.notAvailable = 0;
    s.wordCount = level.words;
    // The newest gap is taken back only when the level returned to is the menu that supplied it;
    // other steps keep the chosen value.
    if (s.gapCount > 0 && s.gapMenu[s.gapCount - 1] == level.menu) {
        --s.gapCount;
        s.sentence.objects[s.gapCount] = 0;
        s.gapLabel[s.gapCount][0] = '\0';
    }
    s.menu = level.menu;
    s.highlight = level.highlight;
    // The parent is still on the screen in the first column, so lighting its row and renewing the
    // preview is enough.
    if (fromColumn == 1 && level.column == 0) {
        s.column = 0;
        SetRowColour(s.menu, s.highlight, 7);
        PreviewHighlighted();
        RedrawMessageLine();
        // The status menus are not stopped at on the way back; one more level is popped.
        if (level.menu >= TalkMenuId::kItemStatus && level.menu <= TalkMenuId::kRoomStatus)
            TalkMenuBack();
        return;
    }
    CloseBoxes();
    s.column = 0;
    if (s.menu == TalkMenuId::kSource) {
        // A source menu with fewer than two rows offers no choice, so it is passed over.
        if (BuildSourceMenu() < 2) {
            TalkMenuBack();
            return;
        }
    } else if (s.menu == TalkMenuId::kList || s.menu == TalkMenuId::kCategoryList) {
        // Previews and later gaps reuse both lists, so their rows are filled again from the record
        // saved with the level.
        RefillLists(level.lists);
    }
    if (g_TalkMenus[s.menu].count <= 0) {
        TalkMenuBack();
        return;
    }
    // A level from the second column needs its parent beside it. The parent is read without
    // popping and made current just while it is drawn in the first column, then the real level is
    // put back.
    if (level.column == 1 && s.backDepth > 0) {
        const BackLevel& parent = s.back[s.backDepth - 1];
        const std::int32_t menu = s.menu;
        const std::int32_t highlight = s.highlight;
        s.menu = parent.menu;
        s.highlight = parent.highlight;
        ShowMenuInColumn(s.menu, 0, g_WorldState == WS_TALK ? 16 : g_TalkMenus[s.menu].x);
        s.menu = menu;
        s.highlight = highlight;
        s.column = 1;
    }
    RefreshTalkMenus();
}

void ShowSubmenu(std::int32_t menu) {
    TalkMenuState& s = g_TalkState;
    // Worked out before the push and the menu change, since it asks whether the present menu
    // really stands in the first column.
    const bool beside = s.column == 0 && (g_TalkMenus[menu].flags & TalkMenuFlag::kSubLevel) &&
                        s.shown[0] == s.menu;
    PushBackLevel();
    s.menu = menu;
    s.highlight = 0;
    LayoutTalkMenu(menu);
    if (beside) {
        // Removes the old preview; the parent's box stays.
        ClearColumn(1);
        s.column = 1;
    } else {
        CloseBoxes();
        s.column = 0;
    }
    RefreshTalkMenus();
}

// ---- the frame ----

void UpdateTalkMenus() {
    TalkMenuState& s = g_TalkState;
    // A true answer from PickInRoom uses up the frame, and the keys below are not read.
    if (s.pointerMode && PickInRoom()) return;
    // The darkening tint of the held screen is drawn here once the screen effects exist.
    if (g_GameMenuUp && s.menu == TalkMenuId::kPauseTitle) {
        if (Pressed(kOk) || s.clickedRow == 0) {
            s.clickedRow = -1;
            PlayMenuSound(kSelectSample);
            ApplyMenuChoice(0);
        } else if (Pressed(kPauseWord) || Pressed(kCancel)) {
            CloseAllTalkMenus();
        }
        return;
    }
    if (g_WorldState == WS_TALK) {
        const Character& player = MenuPlayer();
        // The talk can end from outside the menus, and they must then close with it.
        if (!player.conversation.inTalk) {
            EndPlayerTalk();
            return;
        }
        if (s.waiting) {
            const Character& partner = g_CrewState.characters[s.partner];
            // Until both lines are through, neither the keys nor the expression are handled.
            if (player.conversation.linePending || partner.conversation.linePending) return;
            s.waiting = 0;
            s.highlight = 0;
            if (!s.held) RefreshTalkMenus();
        }
        StepExpression();
        DrawPlayerFace();
    }
    if (g_TalkMenus[s.menu].count <= 0 && !s.pointerMode) {
        TalkMenuBack();
        return;
    }
    // One action a frame, in this order. A click that meets an up or down move waits in clickedRow
    // for a later frame.
    if (Repeats(kUp, s.upFrames, s.downFrames)) {
        MoveHighlight(-1);
    } else if (Repeats(kDown, s.downFrames, s.upFrames)) {
        // Under the game menu right does not choose and left does not go back; OK and cancel do.
        MoveHighlight(1);
    } else if ((!g_GameMenuUp && Pressed(kRight)) || Pressed(kOk) || s.clickedRow >= 0) {
        if (s.clickedRow >= 0) s.highlight = s.clickedRow;
        // Cleared before the choice runs, or the click would choose again in the menu it opens.
        s.clickedRow = -1;
        PlayMenuSound(kSelectSample);
        ClearNotAvailable();
        ApplyMenuChoice(s.highlight);
    } else if (!g_GameMenuUp && Pressed(kLeft)) {
        PlayMenuSound(kSelectSample);
        TalkMenuBack();
    } else if (Pressed(kCancel) || (g_GameMenuUp && Pressed(kPauseWord))) {
        CloseAllTalkMenus();
    }
}
