// The sentence menus' records and state, shared by the files that lay them out, run them each
// frame, apply the player's choices and run the pointer; other subsystems use talk_menu.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "crew/conversation_block.h"
#include "port/pad_state.h"
#include "world/world_driver.h"

// One row of a menu.
struct TalkMenuItem {
    std::int16_t label = 0; // menu string; below 64 a character's name
    std::int16_t words = 0; // menu string the choice adds to the message line (0 none, -1 label)
    std::int16_t textItem = -1; // the label's text item while shown
    std::int16_t x = 0;         // label x inside the box
    std::int16_t op = 0;        // > 0 submenu, 0 a sentence word, < 0 an action
    std::uint16_t gapMask1 = 0;
    std::uint16_t gapMask2 = 0; // in the category menus: the category; in menu 14: the source
    std::uint16_t code = 0xFFFF;
};

namespace TalkMenuFlag {
constexpr std::int16_t kPreview = 1;
constexpr std::int16_t kSubLevel = 2;
constexpr std::int16_t kFilledList = 4;
constexpr std::int16_t kSource = 8;
constexpr std::int16_t kHeldList = 16;
constexpr std::int16_t kGame = 32;
} // namespace TalkMenuFlag

constexpr std::int32_t kTalkMenuCount = 32;
constexpr std::int32_t kMenuStringCount = 263;
constexpr std::int32_t kMaxMenuRows = 16;
constexpr std::int32_t kRowHeight = 12;

struct TalkMenu {
    std::int16_t count = 0;
    std::int16_t flags = 0;
    std::int16_t x = 0, y = 0;
    std::int16_t width = 0, height = 0;
    TalkMenuItem* items = nullptr;
};

// The menus with their rows (reset at every new game), and the string table.
extern TalkMenu g_TalkMenus[kTalkMenuCount];
// The menu string, or "" outside the table; a label below 64 is the character's full name.
const char* MenuString(std::int32_t index);
// Copies the text into a run-time string (rows 142..173 and 219..232).
void SetMenuString(std::int32_t index, const char* text);
// The text of a label as it is shown.
const char* LabelText(std::int32_t label);
// Puts the static menus back (counts, rows and run-time strings).
void ResetMenuTables();
// The topics' statement and question texts (topics 0..26).
constexpr std::int32_t kTopicTextCount = 27;
const char* TopicText(std::int32_t topic, bool question);

// Menus with their own meaning.
namespace TalkMenuId {
constexpr std::int32_t kTop = 0;
constexpr std::int32_t kQuestion = 1;
constexpr std::int32_t kStatement = 2;
constexpr std::int32_t kGameOptions = 13;
constexpr std::int32_t kSource = 14;
constexpr std::int32_t kMachineCategories = 15;
constexpr std::int32_t kItemCategories = 16;
constexpr std::int32_t kGroups = 17;
constexpr std::int32_t kRoomCategories = 18;
constexpr std::int32_t kList = 19;
constexpr std::int32_t kHeldItem = 20;
constexpr std::int32_t kRoomItemUse = 21;
constexpr std::int32_t kRoomItemTake = 22;
constexpr std::int32_t kGameMenu = 23;
constexpr std::int32_t kItemStatus = 24;
constexpr std::int32_t kPersonStatus = 25;
constexpr std::int32_t kRoomStatus = 26;
constexpr std::int32_t kCategoryList = 29;
constexpr std::int32_t kPauseTitle = 30;
constexpr std::int32_t kQuit = 31;
} // namespace TalkMenuId

// The gap sources, as the bits of a gap mask.
namespace GapSource {
constexpr std::int32_t kInventory = 0;
constexpr std::int32_t kMachineList = 1;
constexpr std::int32_t kItemList = 2;
constexpr std::int32_t kItemInRoom = 3;
constexpr std::int32_t kPersonList = 4;
constexpr std::int32_t kPersonInRoom = 5;
constexpr std::int32_t kYou = 6;
constexpr std::int32_t kRoomList = 7;
constexpr std::int32_t kThisRoom = 8;
constexpr std::int32_t kItemStatus = 9;
constexpr std::int32_t kPersonStatus = 10;
constexpr std::int32_t kRoomStatus = 11;
constexpr std::int32_t kMe = 12;
constexpr std::int32_t kCount = 13;
} // namespace GapSource

// Menu string indices the code uses.
namespace MenuText {
constexpr std::int32_t kFirstListRow = 142;
constexpr std::int32_t kFirstCategoryRow = 158;
constexpr std::int32_t kFirstStatusWord = 208;
constexpr std::int32_t kHeldItemName = 219;
constexpr std::int32_t kFirstOptionLine = 220;
} // namespace MenuText

constexpr std::int32_t kMaxGaps = 5;
constexpr std::int32_t kMaxBackLevels = 24;
constexpr std::int32_t kMaxMessageWords = 12;
constexpr std::int32_t kWordLength = 64;

// Copies a word or label (null: an empty one) into a slot of kWordLength characters, cut to
// fit: item and place names can be longer than a menu word.
inline void CopyWord(char* to, const char* text) {
    const std::size_t length = text != nullptr ? std::strlen(text) : 0;
    const std::size_t kept = length < kWordLength ? length : kWordLength - 1;
    if (kept > 0) std::memcpy(to, text, kept);
    to[kept] = '\0';
}

// What list 19 and list 29 were filled with, so that going back can fill them again (a
// preview or a later gap fills them anew).
struct ListFill {
    std::int16_t kind = 0; // 0 nothing, 1 held items, 2 a category's rows, 3 topics
    std::int16_t a = 0;    // the rows' op; the category; 1 for questions
    std::int16_t b = 0;    // the category's menu
    std::int16_t flags = 0;
    std::int16_t categoriesOf = 0; // the menu whose categories list 29 shows
};

struct BackLevel {
    std::int16_t menu = 0;
    std::int16_t highlight = 0;
    std::int16_t column = 0;
    std::int16_t words = 0; // the message line's word count when the level was left
    ListFill lists;
};

struct PatternEntry {
    std::int16_t level = 0;  // the back-stack level its item was chosen at
    std::int16_t second = 0; // 0 second gap not asked, 1 asked, 2 a use-on gap asked
};

struct MessageWord {
    char text[kWordLength] = {};
};

// The state of the sentence menus.
struct TalkMenuState {
    std::int32_t menu = 0;      // the current menu
    std::int32_t highlight = 0; // its highlighted row
    std::int32_t column = 0;    // 0 the first column (box 2), 1 the second (box 3)
    std::int32_t shown[2] = {-1, -1};
    BackLevel back[kMaxBackLevels];
    std::int32_t backDepth = 0;
    Sentence sentence;
    std::int32_t gapCount = 0; // gap values chosen, from object 1 on
    std::int32_t gapMenu[kMaxGaps] = {};
    char gapLabel[kMaxGaps][kWordLength] = {};
    MessageWord words[kMaxMessageWords];
    std::int32_t wordCount = 0;
    std::int32_t notAvailable = 0; // the "Not Available" note is on the message line
    std::int32_t gapSource = 0;    // 5 from a list, 6 in the room, 7 inventory, 0 none
    std::int32_t depth = 0;
    std::uint16_t gapMasks[kMaxBackLevels] = {};
    std::int32_t maskDepth = 0;
    PatternEntry patterns[kMaxBackLevels];
    std::int32_t patternDepth = 0;
    std::int32_t useOn = 0;       // the use-on gap is asked (or the held instance + 1)
    std::int32_t useOnHeld = -1;  // the held instance of an inventory "Use on"
    std::int32_t useOnTarget = 0; // 0 a person, 0x4000 an item, 0x8000 this room
    std::int32_t upFrames = 0;    // frames "Forwards/Up" was held
    std::int32_t downFrames = 0;
    std::int32_t waiting = 0; // the menus wait for the partner's answer
    std::int32_t held = 0;    // the boxes are hidden while they wait
    std::int32_t spoken = 0;  // the player has said a sentence this game
    Sentence lastSaid;
    std::int32_t expression = 2;
    std::int32_t lastExpression = 2;
    std::int32_t pointerMode = 0;
    std::int32_t pointerSpeedX = 0, pointerSpeedY = 0;
    std::int32_t pointerX = 0, pointerY = 0;         // where the menus put the pointer
    std::int32_t pointerReadX = 0, pointerReadY = 0; // where it was read after that
    std::int32_t partner = 0;
    std::int32_t optionLine = -1;
    std::int32_t clickedRow = -1;
    ListFill lists;                     // what the lists hold now
    char pickedLabel[kWordLength] = {}; // the name of what the pointer picked
    std::int32_t leftWasHeld = 0;       // a row the pointer clicked, chosen at the next frame
    // The boxes' extents that the speech display keeps clear.
    std::int32_t firstColumnRight = 0, secondColumnTop = 0, secondColumnBottom = 0;
    std::int32_t messageBottom = 0;
};
extern TalkMenuState g_TalkState;

// Layout and boxes (talk_menu_layout.cpp).
void LayoutTalkMenu(std::int32_t menu);
// The box of a column: 2 and 3, or 8 and 9 under the game menu; the message line 4 or 10.
std::int32_t ColumnBox(std::int32_t column);
std::int32_t MessageBox();
// Shows the menu in the column (its box at the menu's place, or at x in the second column).
void ShowMenuInColumn(std::int32_t menu, std::int32_t column, std::int32_t x);
void ClearColumn(std::int32_t column);
// A row's label as it is shown (list rows start with a capital).
const char* MenuRowText(std::int32_t menu, std::int32_t row);
void SetRowColour(std::int32_t menu, std::int32_t row, std::int32_t colour);
// Shows the current menu in its column, its highlight lit and its preview beside it.
void RefreshTalkMenus();
// The preview of the current menu's highlighted row in the second column.
void PreviewHighlighted();
// The message line.
void PushMessageWords(const char* text);
void PopMessageWord();
void RedrawMessageLine();
// The message line as shown: the words joined, each gap filled with its label once known.
void ComposeMessage(char* out, std::size_t size);
void ShowNotAvailable();
void ClearNotAvailable();
void ShowMessageText(const char* text);

// Choices (talk_menu_choice.cpp).
void ApplyMenuChoice(std::int32_t row);
void OpenTalkSubmenu(std::int32_t menu);
// Fills list 19 for the held-item list or a category and answers its row count.
std::int32_t FillHeldList(std::int32_t op);
std::int32_t FillCategoryRows(std::int32_t category, std::int32_t menu);
std::int32_t FillTopicList(bool question);
// Refills the source menu from the top gap mask: its row count.
std::int32_t BuildSourceMenu();
void RelabelHeldItemMenu(std::int32_t instance);
// Fills the lists again as they were at a back level.
void RefillLists(const ListFill& lists);
// Pushes the current menu on the back stack, and pops it.
void PushBackLevel();
BackLevel PopBackLevel();
// Opens the menu as the current one: beside its parent when it is a sub-level menu shown from
// the first column, else alone in the first column.
void ShowSubmenu(std::int32_t menu);

// Sources and gaps (talk_menu_sources.cpp).
enum class SourceNeed { kValue, kList, kPointer, kEmpty };
SourceNeed PrepareSource(TalkMenuItem& row);
const char* SourceWords(std::int32_t source);
const char* ItemKindName(std::int32_t kind);
std::int32_t KindOfValue(std::uint16_t value, std::int32_t source);
void AskUseOnGap();
void AskHeldUseOnGap();
// Asks for the gap of the top gap mask, with the words put on the message line.
void AskGap(const char* words);

// The pointer (talk_menu_pointer.cpp).
void StartPointerMode();
void EndPointerMode();
void DrawPlayerFace();

// Tables (talk_menu_tables.cpp).
std::int32_t FillItemStatusRows(std::int32_t statusClass);
void SetHeldItemUseRow(std::int32_t useOnFlags, std::int32_t useFlag);

// Navigation (talk_menu_update.cpp).
void PlayMenuSound(std::int32_t sample);
constexpr std::int32_t kMoveSample = 4;
constexpr std::int32_t kSelectSample = 7;

// The control words the menus read.
namespace MenuKey {
constexpr std::int32_t kTalk = 1;
constexpr std::int32_t kUp = 6;
constexpr std::int32_t kDown = 7;
constexpr std::int32_t kLeft = 8;
constexpr std::int32_t kRight = 9;
constexpr std::int32_t kOk = 10;
constexpr std::int32_t kCancel = 11;
// The expression follows the keys' names: "Smile (Happy)" raises it, "Frown (Sad)" lowers it.
// The control words that carry those keys' bits are named the other way round (word 16 "Smile"
// holds the bit of "Frown (Sad)", word 17 "Frown" that of "Smile (Happy)"), so the menus read
// word 17 to smile and word 16 to frown.
constexpr std::int32_t kSmile = 17;
constexpr std::int32_t kFrown = 16;

inline bool Pressed(std::int32_t word) {
    return ControlPressed(word);
}
inline bool Held(std::int32_t word) {
    return ControlHeld(word);
}
} // namespace MenuKey

// The player's face sheets from the saddest to the happiest: the face of expression e is the
// sheet at 2e, and the sheet between two faces shows in the frame of a change.
constexpr std::int32_t kFaceSheets[9] = {175, 174, 173, 172, 167, 168, 169, 170, 171};
