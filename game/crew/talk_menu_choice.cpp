// A choice in the sentence menus: its word or gap value goes into the sentence, its gaps are
// asked for, its submenu opens or its action runs; and the sentence, once whole, is said.
#include <cstdio>

#include "crew/character.h"
#include "crew/conversation.h"
#include "crew/script_events.h"
#include "crew/talk_menu.h"
#include "crew/talk_menus.h"
#include "port/coord_frame.h"
#include "port/pad_state.h"
#include "shell/game_window.h"
#include "shell/pointer_ops.h"
#include "shell/save_panel.h"
#include "world/items.h"
#include "world/world_driver.h"
#include "world/world_pending.h"
#include "world/world_state.h"

namespace {

// Carries out the choice of a row in the talk menus. ApplyMenuChoice puts the row's code into the
// sentence kept in g_TalkState, then asks for a gap, opens a submenu, runs an action or has the
// sentence said. AskGap can call it again for a sole source, so one choice may run through several
// steps. Rows with a negative op go to RunAction, which also serves the item, option and save
// panel rows. PlayerSays adjusts the verb, hands the sentence to the player's conversation and
// resets the menus.
constexpr std::int32_t kEventItemExamined = 18;
constexpr std::int32_t kNameVerb = 29;
constexpr std::uint8_t kRoomClass16 = 16;
constexpr std::uint8_t kRoomClass17 = 17;

Character& Player() {
    return g_CrewState.characters[kPlayerCharacter];
}

std::int32_t PlayerLocation() {
    return GetLocationAt(Player().position);
}

// The gap value goes into the next object word; an item value also sets the grade.
void AddGapValue(std::uint16_t value, const char* label) {
    TalkMenuState& s = g_TalkState;
    if (s.gapCount >= kMaxGaps) return;
    // The top two bits tell the kind of value: 0x4000 an item, 0x8000 a location, 0 a person.
    if ((value & 0xC000) == 0x4000) s.sentence.grade = static_cast<std::uint8_t>(s.gapSource);
    // The objects, gapMenu and gapLabel arrays share the index gapCount and must be filled
    // together.
    s.sentence.objects[s.gapCount] = value;
    s.gapMenu[s.gapCount] = s.menu;
    CopyWord(s.gapLabel[s.gapCount], label);
    ++s.gapCount;
}

void ApplyCode(std::uint16_t code, const char* label) {
    TalkMenuState& s = g_TalkState;
    // Tested first, because 0xFFFF would otherwise end up in the last branch and be added as a gap
    // value.
    if (code == 0xFFFF) return;
    // One code can set class and verb together: 0x31D2 gives class 2 and, as bit 0x2000 is set,
    // verb 0x1D = 29. 0x1005 sets class 5 and leaves the verb alone.
    if ((code & 0xC000) == 0 && (code & 0x1000)) {
        s.sentence.sentenceClass = code & 0xF;
        if (code & 0x2000) s.sentence.verb = (code >> 4) & 0xFF;
    } else if ((code & 0xF000) == 0x2000) {
        s.sentence.verb = code & 0xFF;
    } else {
        AddGapValue(code, label);
    }
}

std::uint16_t LastGapValue() {
    const TalkMenuState& s = g_TalkState;
    // The 0 given for no gap has the same form as a person's value.
    return s.gapCount > 0 ? s.sentence.objects[s.gapCount - 1] : 0;
}

// The instance the item menus act on: a held or picked item's value.
std::int32_t ChosenInstance() {
    const TalkMenuState& s = g_TalkState;
    // The newest item wins, and its low 12 bits are the instance: 0x4025 gives 37. Without an item
    // the answer is -1.
    for (std::int32_t g = s.gapCount - 1; g >= 0; --g)
        if ((s.sentence.objects[g] & 0xC000) == 0x4000) return s.sentence.objects[g] & 0x0FFF;
    return -1;
}

// A row in the message line after the words (the status words of an item action).
void ShowStatus(const char* text) {
    PushMessageWords(text);
}

void Examine() {
    const std::int32_t instance = ChosenInstance();
    if (Instance(instance) != nullptr) {
        TaggedValue values[4] = {{TaggedKind::kItem, g_ItemInstances[instance].Kind()},
                                 {TaggedKind::kLocation, PlayerLocation()},
                                 {TaggedKind::kCharacter, kPlayerCharacter},
                                 {TaggedKind::kItem, instance}};
        // When no script answers for the player's location, the event is fired once more with
        // location 0.
        if (!FireScriptEvent(g_CrewState, kEventItemExamined, values, 4)) {
            values[1].value = 0;
            FireScriptEvent(g_CrewState, kEventItemExamined, values, 4);
        }
    }
    CloseTalkMenus();
}

void Drop() {
    const std::int32_t instance = ChosenInstance();
    const std::int32_t result = DropItem(Player(), instance);
    TalkMenuBack();
    if (result == ItemResult::kDone) {
        if (instance == DeviceInUse()) StopDevice();
        // The held list is refilled just in the inventory state; once the last item is gone there
        // is nothing left to show, and the menus close without a status.
        if (g_WorldState == WS_INVENTORY && FillHeldList(TalkMenuId::kHeldItem) == 0) {
            CloseTalkMenus();
            return;
        }
        RefreshTalkMenus();
    }
    ShowStatus(result == ItemResult::kDone ? "- DROPPED" : "- NO PLACE TO DROP");
}

void PickUp() {
    const std::int32_t result = TakeItem(Player(), ChosenInstance());
    switch (result) {
    case ItemResult::kDone:
        CloseTalkMenus();
        return;
    // After a failure the menus stay open, with the reason in the message line.
    case ItemResult::kNoRoom:
        ShowStatus("- CAN'T CARRY MORE");
        return;
    case ItemResult::kInUse:
        ShowStatus("- IN USE");
        return;
    default:
        ShowStatus("- TOO HEAVY");
        return;
    }
}

void Use() {
    TalkMenuState& s = g_TalkState;
    // In "Use on" for a held item the newest item in the sentence may be the target, so the item
    // being used is taken from useOnHeld.
    const std::int32_t instance = s.useOnHeld >= 0 ? s.useOnHeld : ChosenInstance();
    if (Instance(instance) == nullptr) {
        CloseTalkMenus();
        return;
    }
    // Stays at its defaults when the item is used on nothing; the event still gets four values.
    TaggedValue target;
    std::int32_t targetValue = 0;
    if (s.useOn) {
        const std::uint16_t v = LastGapValue();
        // Keeps just the kind bits of the target. An item target is passed on by its kind, not its
        // instance.
        s.useOnTarget = v & 0xC000;
        if (s.useOnTarget == 0)
            target = {TaggedKind::kCharacter, v};
        else if (s.useOnTarget == 0x8000)
            target = {TaggedKind::kLocation, v & 0x0FFF};
        else
            target = {TaggedKind::kItem, KindOfValue(v, s.gapSource)};
        targetValue = target.value;
    }
    const TaggedValue values[4] = {{TaggedKind::kItem, g_ItemInstances[instance].Kind()},
                                   {TaggedKind::kLocation, PlayerLocation()},
                                   {TaggedKind::kCharacter, kPlayerCharacter},
                                   target};
    // The event is fired before the item is used, and even for a device already in use, which then
    // ends in "IN USE" whatever the scripts answered.
    const std::int32_t taken = FireScriptEvent(g_CrewState, kEventItemUsed, values, 4);
    if (instance == DeviceInUse()) {
        ShowStatus("- IN USE");
    } else if (UseItemInWorld(instance, targetValue) || taken) {
        CloseTalkMenus();
        return;
    } else {
        ShowStatus("- CANNOT USE");
    }
    if (s.menu != TalkMenuId::kHeldItem) CloseTalkMenus();
}

// The pointer picked an item in the room: its menu opens (Examine, and Pick up or Use).
void PickedInRoom() {
    TalkMenuState& s = g_TalkState;
    g_PointerPickMode = 0;
    const std::int32_t instance = ChosenInstance();
    const ItemKind* kind = KindOf(instance);
    if (kind == nullptr) {
        CloseTalkMenus();
        return;
    }
    // The message line starts afresh with the item's name.
    s.wordCount = 0;
    PushMessageWords(ItemKindName(g_ItemInstances[instance].Kind()));
    const bool portable = kind->weight != kCannotCarry;
    const std::int32_t menu = portable ? TalkMenuId::kRoomItemTake : TalkMenuId::kRoomItemUse;
    // Items of the two room classes show just the first row, other fixed items both. The count is
    // written into the shared menu table, so it has to be set at each opening.
    if (!portable)
        g_TalkMenus[menu].count =
            kind->itemClass == kRoomClass16 || kind->itemClass == kRoomClass17 ? 1 : 2;
    OpenTalkSubmenu(menu);
}

void OpenPanel(std::int32_t op) {
    const bool save = op == -17;
    // The menu closes before the panel is tried, so it stays closed also when the panel does not
    // open.
    CloseGameMenu();
    // The panel's buttons hang under the view's own frame: their in-game places and turns are
    // given in the view's axes (x to the right, y down, looking along z).
    if (OpenSavePanel(0, save ? 1 : 0, save ? 0 : 1, CameraFrame(), 0, 0)) {
        g_SavePanelRunning = 1;
        g_SavePanelMenuWord = -op;
    } else {
        CloseSavePanel();
    }
}

void OptionLine(std::int32_t line) {
    TalkMenuState& s = g_TalkState;
    s.optionLine = line;
    DoGameOption(line);
    PlayMenuSound(kSelectSample);
    if (line < 3 || line > 10 || s.menu != TalkMenuId::kGameOptions || !g_GameMenuUp) return;
    // Goes back to the game menu and opens the options again, so that OpenTalkSubmenu copies the
    // current line texts; the chosen row is then highlighted again, or row 0 if the menu has
    // become shorter.
    PopBackLevel();
    s.menu = TalkMenuId::kGameMenu;
    OpenTalkSubmenu(TalkMenuId::kGameOptions);
    SetRowColour(s.menu, s.highlight, 5);
    s.highlight = line < g_TalkMenus[s.menu].count ? line : 0;
    SetRowColour(s.menu, s.highlight, 7);
}

void SayAgain() {
    TalkMenuState& s = g_TalkState;
    s.sentence = s.lastSaid;
    // The last sentence may have been said to someone else, so it is turned to the present
    // partner.
    s.sentence.listener = static_cast<std::uint16_t>(s.partner);
    PlayerSays();
}

void RunAction(std::int32_t op) {
    TalkMenuState& s = g_TalkState;
    switch (op) {
    case -1:
    case -2:
        if (FillTopicList(op == -1) > 0)
            ShowSubmenu(TalkMenuId::kList);
        else
            ShowNotAvailable();
        return;
    case -3:
        SayAgain();
        return;
    case -4:
    case -5:
        // Drops the earlier gap values, so that the person lands in the first object word.
        s.gapCount = 0;
        AddGapValue(static_cast<std::uint16_t>(op == -4 ? kPlayerCharacter : s.partner), "");
        PlayerSays();
        return;
    case -6:
        // Written straight into the third object word; gapCount does not change.
        s.sentence.objects[2] = kPlayerCharacter;
        PlayerSays();
        return;
    case -7:
        AskUseOnGap();
        return;
    case -8:
        PickedInRoom();
        return;
    case -9:
        Examine();
        return;
    case -10:
        Drop();
        return;
    case -11:
        PickUp();
        return;
    case -13:
        Use();
        return;
    case -14:
        AskHeldUseOnGap();
        return;
    case -15:
        CloseGameMenu();
        return;
    case -16:
    case -17:
        OpenPanel(op);
        return;
    case -18:
        g_EndingNumber = -1;
        CloseGameMenu();
        return;
    case -19:
        TalkMenuBack();
        return;
    default:
        if (op <= -21 && op >= -31) OptionLine(-21 - op);
        return;
    }
}

// The verbs whose gap's kind of value changes them: the gap and the class of value that moves
// the verb on by one (another value moves it on by two).
struct VerbByObject {
    std::uint16_t verb;
    // Counted from 1; VerbForObjects subtracts one for the index.
    std::int32_t gap;
    std::uint16_t valueClass; // 0x8000 a Location, 0 a person
};
// With verb 0 a location in the second gap gives verb 1 and a person verb 2; with verb 9 a person
// in the first gap gives 10 and a location 11. No result is itself a verb of this table, so a
// sentence said again is not moved on twice.
constexpr VerbByObject kVerbRule[] = {{0, 2, 0x8000}, {9, 1, 0},  {15, 1, 0}, {22, 1, 0},
                                      {25, 1, 0},     {28, 1, 0}, {37, 1, 0}, {44, 2, 0}};

std::uint16_t VerbForObjects(std::uint16_t verb, const std::uint16_t* objects) {
    for (const VerbByObject& rule : kVerbRule) {
        if (rule.verb != verb) continue;
        const std::uint16_t value = objects[rule.gap - 1];
        // An item leaves the verb as it is.
        if ((value & 0xC000) == 0x4000) return verb;
        return static_cast<std::uint16_t>((value & 0xC000) == rule.valueClass ? verb + 1
                                                                              : verb + 2);
    }
    return verb;
}

void ApplyVerbRule(Sentence& sentence, bool useOn) {
    // Has to come before the table is searched, which knows 44 but not 43: 43 used on a person
    // becomes 44 and then 45, on a location 46.
    if (sentence.verb == 43 && useOn) sentence.verb = 44;
    // With these two verbs the second object word holds a verb of its own; that one is changed and
    // the outer verb stays.
    if (sentence.verb == 4 || sentence.verb == 41) {
        std::uint16_t& inner = sentence.objects[1];
        if (inner == 43 && useOn) inner = 44;
        inner = VerbForObjects(inner, sentence.objects + 1);
        return;
    }
    sentence.verb = VerbForObjects(sentence.verb, sentence.objects);
}

} // namespace

void OpenTalkSubmenu(std::int32_t menu) {
    TalkMenuState& s = g_TalkState;
    const TalkMenu& from = g_TalkMenus[s.menu];
    if (menu == TalkMenuId::kGameOptions) {
        TalkMenu& options = g_TalkMenus[TalkMenuId::kGameOptions];
        // Count and texts are copied at each opening, since the option lines are written at run
        // time.
        options.count = static_cast<std::int16_t>(g_GameOptionsMenu.count);
        for (std::int32_t i = 0; i < g_GameOptionsMenu.count; ++i)
            SetMenuString(MenuText::kFirstOptionLine + i, g_GameOptionsMenu.lines[i].text);
        g_GameOptionsOpen = 1;
    } else if (from.flags & TalkMenuFlag::kFilledList && s.highlight < from.count) {
        // The highlighted row of the menu being left decides what is filled in, so this must
        // happen before ShowSubmenu moves on.
        FillCategoryRows(from.items[s.highlight].gapMask2, s.menu);
    }
    // Tested after the filling, which may have left the menu without rows.
    if (g_TalkMenus[menu].count <= 0) {
        ShowNotAvailable();
        return;
    }
    ShowSubmenu(menu);
}

void AskGap(const char* words) {
    TalkMenuState& s = g_TalkState;
    // The level is saved before the menu, column and highlight are overwritten, so that
    // TalkMenuBack can return to it.
    PushBackLevel();
    PushMessageWords(words);
    for (const std::int32_t column : {0, 1})
        ClearColumn(column);
    s.menu = TalkMenuId::kSource;
    s.column = 0;
    s.highlight = 0;
    // No source undoes the step, two or more are shown for the player to pick from, and a single
    // one is chosen at once without being shown.
    const std::int32_t sources = BuildSourceMenu();
    if (sources == 0) {
        TalkMenuBack();
        return;
    }
    if (sources >= 2) {
        RefreshTalkMenus();
        return;
    }
    ApplyMenuChoice(0);
}

void ApplyMenuChoice(std::int32_t row) {
    TalkMenuState& s = g_TalkState;
    TalkMenu& menu = g_TalkMenus[s.menu];
    if (row < 0 || row >= menu.count) return;
    s.highlight = row;
    TalkMenuItem& item = menu.items[row];
    ++s.depth;
    const char* label = LabelText(item.label);
    if (s.menu == TalkMenuId::kSource) {
        const std::int32_t source = item.gapMask2;
        label = SourceWords(source);
        // Second pass of a pointer pick: the first pass started pointer mode and returned, and the
        // picked thing's label now replaces the source's words.
        if (g_PointerPickMode != 0 && s.pickedLabel[0] != '\0') {
            g_PointerPickMode = 0;
            SetCursorShape(2);
            label = s.pickedLabel;
        } else {
            const SourceNeed need = PrepareSource(item);
            if (need == SourceNeed::kPointer) {
                StartPointerMode();
                return;
            }
            if (need == SourceNeed::kEmpty) {
                const bool alone = menu.count == 1;
                // AskGap chose a sole source unasked, so the player is taken back a level instead
                // of being left with a menu of one empty source.
                if (alone) TalkMenuBack();
                ShowNotAvailable();
                return;
            }
        }
    } else if (s.pickedLabel[0] != '\0') {
        label = s.pickedLabel;
    }
    // Must come before pickedLabel is cleared, because label may point into it.
    ApplyCode(item.code, label);
    s.pickedLabel[0] = '\0';
    if (item.gapMask1 != 0) {
        if (s.maskDepth < kMaxBackLevels) s.gapMasks[s.maskDepth++] = item.gapMask1;
        // Stores the depth before AskGap saves a level, so that s.back at this index later leads
        // back to this row. The 0 means that the row's second step is still to come.
        if (s.patternDepth < kMaxBackLevels)
            s.patterns[s.patternDepth++] = PatternEntry{static_cast<std::int16_t>(s.backDepth), 0};
        AskGap(MenuString(item.words > 0 ? item.words : 0));
        return;
    }
    if (item.op == 0 && s.useOnHeld >= 0) {
        // The target of a held item's "Use on": the item is used on it.
        RunAction(-13);
        return;
    }
    if (item.op == 0) {
        // The gap is filled, so the row that asked for it is looked up for its second step:
        // another gap, a submenu or an action. For a row with two gap masks, the first value sets
        // second to 1 and asks for the second gap; the next value finds second at 1 and the
        // sentence is said.
        if (s.patternDepth > 0 && s.patterns[s.patternDepth - 1].second == 0) {
            PatternEntry& top = s.patterns[s.patternDepth - 1];
            const BackLevel& at = s.back[top.level];
            const TalkMenuItem& pattern = g_TalkMenus[at.menu].items[at.highlight];
            if (pattern.gapMask2 != 0) {
                top.second = 1;
                if (s.maskDepth < kMaxBackLevels) s.gapMasks[s.maskDepth++] = pattern.gapMask2;
                AskGap(nullptr);
                return;
            }
            if (pattern.op > 0) {
                top.second = 1;
                if (item.words > 0) PushMessageWords(MenuString(item.words));
                OpenTalkSubmenu(pattern.op);
                return;
            }
            if (pattern.op < 0) {
                RunAction(pattern.op);
                return;
            }
        }
        PlayerSays();
        return;
    }
    if (item.op == TalkMenuId::kHeldItem && s.menu == TalkMenuId::kList) {
        SetMenuString(MenuText::kHeldItemName, label);
        // The low 12 bits of the row's code are the item's instance.
        RelabelHeldItemMenu(item.code & 0x0FFF);
        ShowSubmenu(TalkMenuId::kHeldItem);
        return;
    }
    if (item.op > 0) {
        OpenTalkSubmenu(item.op);
        return;
    }
    RunAction(item.op);
}

void PlayerSays() {
    TalkMenuState& s = g_TalkState;
    Character& player = Player();
    const Character& partner = g_CrewState.characters[s.partner];
    // Nothing has been changed yet, so the menus and the sentence stay as they are and the choice
    // can be made again.
    if (player.conversation.linePending || partner.conversation.linePending) return;
    Sentence sentence = s.sentence;
    ApplyVerbRule(sentence, s.useOn != 0);
    sentence.speaker = kPlayerCharacter;
    sentence.listener = static_cast<std::uint16_t>(s.partner);
    sentence.tone = static_cast<std::uint8_t>(s.expression);
    // Kept with the verb already adjusted but without the mark set below, which depends on the
    // partner and is worked out anew when the sentence is said again.
    s.lastSaid = sentence;
    // Tested after ApplyVerbRule, because verb 29 can also come from verb 28 with a person in its
    // first gap.
    if (sentence.verb == kNameVerb && !(partner.flags & CharacterFlag::kNameGiven))
        sentence.objects[3] = 1;
    player.conversation.sentence = sentence;
    // Uses s.gapSource, so it has to run before ResetTalkMenus.
    PreparePlayerSentence(kPlayerCharacter, player.conversation.sentence, s.gapSource);
    SaySentence(player.conversation);
    PadClear(static_cast<std::uint16_t>(g_ControlWords.words[1] | g_ControlWords.words[9] |
                                        g_ControlWords.words[10]));
    CloseMenuBoxes();
    g_WorldState = WS_BUSY;
    // The partner is carried over the reset, since the conversation with them goes on.
    const std::int32_t partnerIndex = s.partner;
    ResetTalkMenus();
    s.partner = partnerIndex;
    s.sentence.speaker = kPlayerCharacter;
    s.sentence.listener = static_cast<std::uint16_t>(partnerIndex);
    s.waiting = 1;
    s.spoken = 1;
    g_TalkMenus[TalkMenuId::kTop].count = 6;
    LayoutTalkMenu(TalkMenuId::kTop);
}
