// The sentence menus' static tables: the 263 menu strings, the 32 menus with their rows, and
// the topics' texts.
#include <array>
#include <cstdio>
#include <cstring>

#include "crew/character.h"
#include "crew/talk_menu.h"
#include "crew/talk_menus.h"

namespace {

using string_view = const char*;

// Exact string comparison usable in constant expressions, which std::strcmp is not; S needs that
// to search the table while compiling. A null on either side counts as different, so unfilled
// table rows match no text.
constexpr bool Same(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return false;
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    // The loop stops at the first difference or at the end of a, so this last test is true only
    // when both strings end together. "Use" against "Use on" stops at '\0' versus ' ' and is
    // unequal, so a prefix does not match.
    return *a == *b;
}

// The strings in the three stretches of the table that the program fills; the rows between
// them (the lists' rows 142..173 and the run-time rows 219..232) are written while it runs.
constexpr string_view kStretchA[] = {"Ask a question",
                                     "Make a statement",
                                     "Give a command",
                                     "Give an object",
                                     "Offer parting",
                                     "Say again",
                                     "Do",
                                     "Does",
                                     "Where",
                                     "What",
                                     "How",
                                     "Can",
                                     "Who",
                                     "Special",
                                     "I",
                                     "Item",
                                     "Person",
                                     "Room",
                                     "Background",
                                     "Charm",
                                     "Insult",
                                     "Environment",
                                     "Use ___",
                                     "Give me ___",
                                     "Fix ___",
                                     "Collect ___",
                                     "Go to ___",
                                     "Lead me to ___",
                                     "Take ___ to ___",
                                     "Resume duties",
                                     "Send ___ to me",
                                     "___ have access to ___ ?",
                                     "am I?",
                                     "are you going ?",
                                     "is ___ located ?",
                                     "is happening ?",
                                     "are you doing ?",
                                     "do you think of ___ ?",
                                     "is that?",
                                     "is the status of ___ ?",
                                     "do you call ___ ?",
                                     "is your name ?",
                                     "should I do now?",
                                     "is ___ doing ?",
                                     "can I find ___ ?",
                                     "do you feel about ___ ?",
                                     "___ use ___ ?",
                                     "___ gain access to ___ ?",
                                     "am going ...",
                                     "am called ...",
                                     "have a status of ...",
                                     "have ...",
                                     "is located ...",
                                     "has a status of ...",
                                     "has ...",
                                     "Inventory",
                                     "Machine from list",
                                     "Item from list",
                                     "Item in Room",
                                     "Person from list",
                                     "Person in Room",
                                     "You",
                                     "Room from list",
                                     "This room",
                                     "Item Status List",
                                     "Person Status List",
                                     "Room Status List",
                                     "Me",
                                     "you have ... ?",
                                     "are you?"};
// The words that choices add to the message line, below the labels (where a label would name a
// character).
constexpr string_view kWords[] = {"does ___ have access to ___ ?",
                                  "where is ___ located ?",
                                  "I am going to ___",
                                  "I am ___",
                                  "I have ___",
                                  "___ is located in ___",
                                  "___ is ___",
                                  "___ has ___",
                                  "do ___ have ___ ?",
                                  "Game Options",
                                  "Are you sure you want to quit?"};
// The order matters here, because ResetMenuTables finds some labels by offset. The first sixteen,
// "Control" to "Power Nodes", are the machine categories 0 to 15, and the seven from "Tool" to
// "Computer" are item categories 0 to 6. Inserting or moving a word inside either run shifts the
// labels that follow it.
constexpr string_view kStretchB[] = {"Control",
                                     "Engines",
                                     "Sensors",
                                     "Comms",
                                     "Temperature",
                                     "Shielding",
                                     "Kenyon",
                                     "Vazid",
                                     "Research",
                                     "Atmosphere",
                                     "Water",
                                     "Medical",
                                     "Lighting",
                                     "Food",
                                     "Recreation",
                                     "Power Nodes",
                                     "Tool",
                                     "Clothing",
                                     "Weapon",
                                     "Electronic",
                                     "Chemical",
                                     "Detector",
                                     "Computer",
                                     "Power",
                                     "Security",
                                     "Documents",
                                     "Data",
                                     "Device",
                                     "Rabbit Pictures",
                                     "Engineering 1",
                                     "Engineering 2",
                                     "Science",
                                     "Other",
                                     "Station"};
// These land at 208 to 218, and FillItemStatusRows names its first rows by those numbers: "broken"
// is 208, "damaged" 211, "inedible" 213, "normal" 215 and "corrupted" 217. Reordering the words
// changes which status a class shows, without a compile error.
constexpr string_view kStatusWords[] = {"broken",  "failing",   "working", "damaged",
                                        "OK",      "inedible",  "edible",  "normal",
                                        "strange", "corrupted", "fine"};
// "not working", "low efficiency" and "high efficiency" must stay next to each other in this
// order, since FillItemStatusRows reaches the second and third by adding 1 and 2 to the first.
constexpr string_view kStretchC[] = {"Life support",
                                     "Cooling",
                                     "Propulsion",
                                     "Storage",
                                     "Services",
                                     "Hospitality",
                                     "Eng. 1 Quarters",
                                     "Eng. 2 Quarters",
                                     "Medical Quarters",
                                     "Science Quarters",
                                     "Security Quarters",
                                     "Examine",
                                     "Use",
                                     "Drop",
                                     "Use on",
                                     "Read",
                                     "Pick up",
                                     "Continue",
                                     "Load Game",
                                     "Save Game",
                                     "Options",
                                     "Quit",
                                     "not working",
                                     "low efficiency",
                                     "high efficiency",
                                     "very ill",
                                     "poorly",
                                     "Game Paused"};
// Outside the table's stretches: the room status rows and the quit menu's answers take the
// last rows of the list stretch that no list reaches (a list has 16 rows at most).

constexpr std::int32_t kStretchAAt = 64;
// This is the row right after the list rows 142..173. The 34 strings of the stretch then take 174
// to 207 and end just before the status words at 208.
constexpr std::int32_t kStretchBAt = 174;
constexpr std::int32_t kStretchCAt = 233;
// These checks keep the stretches from running into one another or into rows written at run time.
// The words start at row 1, hence the strict comparison: eleven of them take 1 to 11, well below
// 64. The status words must fill their gap exactly, so adding or dropping one stops the build.
static_assert(std::size(kWords) < kStretchAAt);
static_assert(std::size(kStretchA) <= MenuText::kFirstListRow - kStretchAAt);
static_assert(std::size(kStretchB) <= MenuText::kFirstStatusWord - kStretchBAt);
static_assert(std::size(kStatusWords) == MenuText::kHeldItemName - MenuText::kFirstStatusWord);
static_assert(std::size(kStretchC) <= kMenuStringCount - kStretchCAt);

// Lays the separate lists out in one table indexed by string number, at compile time. Rows that no
// list covers stay null, among them row 0, which leaves 0 free to mean "no words" in a menu row.
// The run-time rows are null here too, and MenuString reads those from g_RunTimeText instead.
constexpr std::array<string_view, kMenuStringCount> BuildStrings() {
    std::array<string_view, kMenuStringCount> table{};
    for (std::size_t i = 0; i < std::size(kWords); ++i)
        table[1 + i] = kWords[i];
    for (std::size_t i = 0; i < std::size(kStretchA); ++i)
        table[kStretchAAt + i] = kStretchA[i];
    for (std::size_t i = 0; i < std::size(kStretchB); ++i)
        table[kStretchBAt + i] = kStretchB[i];
    for (std::size_t i = 0; i < std::size(kStatusWords); ++i)
        table[MenuText::kFirstStatusWord + i] = kStatusWords[i];
    for (std::size_t i = 0; i < std::size(kStretchC); ++i)
        table[kStretchCAt + i] = kStretchC[i];
    // The last free rows of the stretches.
    constexpr string_view kRest[] = {"clear",     "locked", "irradiated", "on fire",
                                     "destroyed", "No",     "Yes"};
    // The 70 strings of stretch A end at row 133, so the seven leftovers begin at 134 ("clear")
    // and end at 140 ("Yes"), just short of the list rows at 142. Each addition to stretch A
    // pushes them up by one row. Code refers to them through S, so their numbers may move.
    std::size_t at = kStretchAAt + std::size(kStretchA);
    for (const string_view s : kRest) {
        if (at >= static_cast<std::size_t>(MenuText::kFirstListRow))
            at = kStretchBAt + std::size(kStretchB);
        table[at++] = s;
    }
    return table;
}
constexpr std::array<string_view, kMenuStringCount> kMenuStrings = BuildStrings();
// Together with the fixed starts above, this pins the size of the table. MenuString and
// SetMenuString take plain numbers in this range, so a changed size affects callers that keep such
// numbers.
static_assert(kMenuStrings.size() == 263);

// The index of a fixed menu string (a missing one does not compile).
consteval std::int16_t S(string_view text) {
    // The search starts at 1 because row 0 is reserved for "none". It returns the first match, so
    // a text entered twice in the table could only be reached here at its lower row.
    for (std::size_t i = 1; i < kMenuStrings.size(); ++i)
        if (Same(kMenuStrings[i], text)) return static_cast<std::int16_t>(i);
    // Reaching a throw during constant evaluation is a compile error, which is how a misspelled
    // label is caught at build time rather than shown as an empty row.
    throw "not a menu string";
}

// Tags a sentence class in the high digit of a row's code, so that classes and verbs can share one
// 16-bit field: Cls(2) is 0x1002. The value must stay below 0x1000, or it would spill into the
// tag.
constexpr std::uint16_t Cls(std::uint16_t c) {
    return 0x1000 | c;
}
// The same scheme with the tag 0x2000: Verb(43) is 0x202B and Verb(80) is 0x2050.
constexpr std::uint16_t Verb(std::uint16_t v) {
    return 0x2000 | v;
}
// Turns a gap source number into its bit in a gap mask, so one gap can accept several sources by
// or-ing bits. A 16-bit mask has room for sources 0 to 15.
constexpr std::uint16_t Bit(std::int32_t source) {
    return static_cast<std::uint16_t>(1u << source);
}
// A row with this code adds neither a class nor a verb. Zero cannot serve for that, because the
// status rows use 0 as a real code, as "clear" does.
constexpr std::uint16_t kNone = 0xFFFF;
using namespace GapSource;

// A row: label, words (0 none, -1 the label), op, gap masks, code.
constexpr TalkMenuItem Row(std::int16_t label, std::int16_t words, std::int16_t op,
                           std::uint16_t mask1, std::uint16_t mask2, std::uint16_t code) {
    TalkMenuItem item;
    item.label = label;
    item.words = words;
    item.op = op;
    item.gapMask1 = mask1;
    item.gapMask2 = mask2;
    item.code = code;
    return item;
}
// A row that just leads to the menu numbered op: it adds no words to the message line, opens no
// gap and carries no code.
constexpr TalkMenuItem Sub(std::int16_t label, std::int16_t op) {
    return Row(label, 0, op, 0, 0, kNone);
}
// A sentence word whose words are its label.
constexpr TalkMenuItem Word(std::int16_t label, std::uint16_t code, std::uint16_t mask1 = 0,
                            std::uint16_t mask2 = 0, std::int16_t op = 0) {
    return Row(label, label, op, mask1, mask2, code);
}
constexpr TalkMenuItem Said(std::int16_t label, std::int16_t words, std::uint16_t code,
                            std::uint16_t mask1 = 0, std::uint16_t mask2 = 0) {
    return Row(label, words, 0, mask1, mask2, code);
}
// A row that has an op but no gaps. The ops passed to it in these tables are negative and so stand
// for actions, while positive ops are menu numbers.
constexpr TalkMenuItem Act(std::int16_t label, std::int16_t op, std::uint16_t code = kNone) {
    return Row(label, label, op, 0, 0, code);
}
// A category row keeps its category number in gapMask2, where sentence rows hold a set of bits.
// Category 3 is stored as 3 and must not be read as sources 0 and 1.
constexpr TalkMenuItem Category(std::int16_t label, std::uint16_t category, std::int16_t op) {
    return Row(label, -1, op, 0, category, kNone);
}

// Takes the sources 0 to 8, which are the things, people and places, and removes the item list. By
// the row order of g_Sources the item list is source 2, so 0x1FF loses 0x004 and becomes 0x1FB.
// The status lists and "Me" lie above bit 8 and are left out as well.
constexpr std::uint16_t kStatusOfSources = 0x1FF & ~Bit(kItemList);

// The first three rows both set a sentence class and open a menu, with ops 1, 2 and 3, so they are
// built with Row because Sub would leave the code empty. "Say again" has to stay last: the
// starting count in kMenuShapes is 5 and leaves it out.
TalkMenuItem g_Top[6] = {Row(S("Ask a question"), 0, 1, 0, 0, Cls(0)),
                         Row(S("Make a statement"), 0, 2, 0, 0, Cls(1)),
                         Row(S("Give a command"), 0, 3, 0, 0, Cls(2)),
                         Word(S("Give an object"), 0x33C2, Bit(kInventory)),
                         Word(S("Offer parting"), Cls(4)),
                         Act(S("Say again"), -3)};
// The positive ops are positions in kMenuShapes, so "Do" opens g_Do at 27 and "Who" opens g_Who at
// 28. Moving a menu in that table means changing the numbers here and in the other rows that point
// to it.
TalkMenuItem g_QuestionWords[8] = {
    Sub(S("Do"), 27), Sub(S("Does"), 4), Sub(S("Where"), 5), Sub(S("What"), 6),
    Sub(S("How"), 7), Sub(S("Can"), 8),  Sub(S("Who"), 28),  Act(S("Special"), -1, Verb(36))};
TalkMenuItem g_Subjects[9] = {Sub(S("I"), 9),
                              Sub(S("Item"), 10),
                              Sub(S("Person"), 11),
                              Sub(S("Room"), 12),
                              Word(S("Background"), Verb(5)),
                              Word(S("Charm"), Verb(8)),
                              Word(S("Insult"), Verb(54)),
                              Word(S("Environment"), Verb(12)),
                              Act(S("Special"), -2, Verb(36))};
// The masks follow the order of the blanks: in "Take ___ to ___" the first accepts the inventory
// or the item list, the second the person list. The 0xF of "Use ___" is the first four sources:
// inventory, machine list, item list and item in room. That row also has an op beside its gap.
TalkMenuItem g_Commands[9] = {
    Word(S("Use ___"), Verb(43), 0xF, 0, -7),
    Word(S("Give me ___"), Verb(61), Bit(kItemList)),
    Word(S("Fix ___"), Verb(14), Bit(kMachineList)),
    Word(S("Collect ___"), Verb(9), Bit(kItemList)),
    Word(S("Go to ___"), Verb(19), Bit(kRoomList)),
    Word(S("Lead me to ___"), Verb(22), Bit(kItemList) | Bit(kPersonList) | Bit(kRoomList)),
    Word(S("Take ___ to ___"), Verb(40), Bit(kInventory) | Bit(kItemList), Bit(kPersonList)),
    Word(S("Resume duties"), Verb(35)),
    Word(S("Send ___ to me"), Verb(73), Bit(kPersonList))};
TalkMenuItem g_Does[1] = {Said(S("___ have access to ___ ?"), S("does ___ have access to ___ ?"),
                               Verb(1), Bit(kYou) | Bit(kPersonList), Bit(kRoomList))};
// A mask can name a source even when the words show no blank: "am I?" carries this room as its
// first gap. The number of blanks in the text therefore does not tell how many gaps a row has.
TalkMenuItem g_Where[3] = {
    Said(S("am I?"), S("am I?"), Verb(30), Bit(kThisRoom)),
    Said(S("are you going ?"), S("are you going ?"), Verb(11)),
    Said(S("is ___ located ?"), S("where is ___ located ?"), Verb(25),
         Bit(kMachineList) | Bit(kItemList) | Bit(kPersonList) | Bit(kRoomList))};
// Different rows may share a verb and differ in their sources. "is that?" and "do you call ___ ?"
// are both Verb(28), and "is the status of ___ ?" has the same verb and sources as "is ___ doing
// ?" in g_How. The code alone does not tell which row was chosen.
TalkMenuItem g_What[8] = {Word(S("is happening ?"), Verb(18)),
                          Word(S("are you doing ?"), Verb(20)),
                          Word(S("do you think of ___ ?"), Verb(32), Bit(kPersonList)),
                          Word(S("is that?"), Verb(28), Bit(kItemInRoom)),
                          Word(S("is the status of ___ ?"), Verb(37), kStatusOfSources),
                          Word(S("do you call ___ ?"), Verb(28),
                               Bit(kItemInRoom) | Bit(kPersonInRoom) | Bit(kYou) | Bit(kThisRoom)),
                          Act(S("is your name ?"), -5, Verb(29)),
                          Act(S("should I do now?"), -5, Verb(67))};
TalkMenuItem g_How[3] = {
    Word(S("is ___ doing ?"), Verb(37), kStatusOfSources),
    Word(S("can I find ___ ?"), Verb(25), Bit(kItemList) | Bit(kPersonList) | Bit(kRoomList)),
    Word(S("do you feel about ___ ?"), Verb(32), Bit(kPersonList))};
TalkMenuItem g_Can[2] = {Word(S("___ use ___ ?"), Verb(43),
                              Bit(kPersonList) | Bit(kPersonInRoom) | Bit(kYou),
                              Bit(kMachineList) | Bit(kItemList)),
                         Word(S("___ gain access to ___ ?"), Verb(1), Bit(kYou) | Bit(kPersonList),
                              Bit(kRoomList) | Bit(kThisRoom))};
TalkMenuItem g_I[4] = {
    Said(S("am going ..."), S("I am going to ___"), Verb(11), Bit(kRoomList) | Bit(kThisRoom)),
    Act(S("am called ..."), -4, Verb(29)),
    Said(S("have a status of ..."), S("I am ___"), Verb(38), Bit(kMe), Bit(kPersonStatus)),
    Said(S("have ..."), S("I have ___"), Verb(80), Bit(kMe), Bit(kInventory))};
TalkMenuItem g_ItemSubject[2] = {Said(S("is located ..."), S("___ is located in ___"), Verb(25),
                                      Bit(kMachineList) | Bit(kItemList), Bit(kRoomList)),
                                 Said(S("has a status of ..."), S("___ is ___"), Verb(37),
                                      Bit(kInventory) | Bit(kMachineList) | Bit(kItemInRoom),
                                      Bit(kItemStatus))};
// Location and status have separate verbs by subject: a person's place is Verb(26) where an item's
// is Verb(25), and the status verbs are 37 for items, 38 for persons and 39 for rooms.
TalkMenuItem g_PersonSubject[3] = {
    Said(S("is located ..."), S("___ is located in ___"), Verb(26), Bit(kPersonList),
         Bit(kRoomList)),
    Said(S("has a status of ..."), S("___ is ___"), Verb(38), Bit(kPersonList), Bit(kPersonStatus)),
    Said(S("has ..."), S("___ has ___"), Verb(80), Bit(kPersonList), Bit(kItemList))};
TalkMenuItem g_RoomSubject[1] = {Said(S("has a status of ..."), S("___ is ___"), Verb(39),
                                      Bit(kRoomList) | Bit(kThisRoom), Bit(kRoomStatus))};
// This table, like the source, category and list tables below, has no useful rows until
// ResetMenuTables fills it.
TalkMenuItem g_Options[GameOptionsMenu::kCapacity];
TalkMenuItem g_Sources[GapSource::kCount];
TalkMenuItem g_MachineCategories[16];
TalkMenuItem g_ItemCategories[15];
TalkMenuItem g_GroupRows[6];
TalkMenuItem g_RoomCategories[16];
TalkMenuItem g_ListRows[kMaxMenuRows];
// The same op means the same action in each of the item menus: -9 examines and -13 uses, here and
// in the two room item menus. Row 1 is rewritten by SetHeldItemUseRow, so its position is fixed.
TalkMenuItem g_HeldItem[3] = {Act(S("Examine"), -9), Act(S("Use"), -13), Act(S("Drop"), -10)};
TalkMenuItem g_RoomItemUse[2] = {Act(S("Examine"), -9), Act(S("Use"), -13)};
TalkMenuItem g_RoomItemTake[2] = {Act(S("Examine"), -9), Act(S("Pick up"), -11)};
// For "Options" and "Quit" the words are a longer text than the label, "Game Options" and the quit
// question, and the ops 13 and 31 open g_Options and g_QuitRows.
TalkMenuItem g_GameMenuRows[5] = {
    Act(S("Continue"), -15), Act(S("Load Game"), -16), Act(S("Save Game"), -17),
    Row(S("Options"), S("Game Options"), 13, 0, 0, kNone),
    Row(S("Quit"), S("Are you sure you want to quit?"), 31, 0, 0, kNone)};
// Three rows are enough because no status class in FillItemStatusRows has more; a larger class
// needs a larger array.
TalkMenuItem g_ItemStatus[3];
// The codes 1, 5 and 7 are the status values themselves and not row positions, unlike the room
// rows below, where both agree.
TalkMenuItem g_PersonStatus[3] = {Row(S("very ill"), -1, 0, 0, 0, 1),
                                  Row(S("poorly"), -1, 0, 0, 0, 5), Row(S("fine"), -1, 0, 0, 0, 7)};
TalkMenuItem g_RoomStatus[5] = {Row(S("clear"), -1, 0, 0, 0, 0), Row(S("locked"), -1, 0, 0, 0, 1),
                                Row(S("irradiated"), -1, 0, 0, 0, 2),
                                Row(S("on fire"), -1, 0, 0, 0, 3),
                                Row(S("destroyed"), -1, 0, 0, 0, 4)};
TalkMenuItem g_Do[1] = {
    Said(S("you have ... ?"), S("do ___ have ___ ?"), Verb(80), Bit(kYou), Bit(kItemList))};
TalkMenuItem g_Who[2] = {Word(S("are you?"), Verb(29), Bit(kYou)),
                         Word(S("is that?"), Verb(29), Bit(kPersonInRoom))};
TalkMenuItem g_CategoryRows[kMaxMenuRows];
TalkMenuItem g_PauseTitle[1] = {Sub(S("Game Paused"), TalkMenuId::kGameMenu)};
TalkMenuItem g_QuitRows[2] = {Act(S("No"), -19), Act(S("Yes"), -18)};

constexpr std::int16_t kPreview = TalkMenuFlag::kPreview;
constexpr std::int16_t kSub = TalkMenuFlag::kSubLevel;
constexpr std::int16_t kList = TalkMenuFlag::kFilledList;

// The starting state of one menu, copied into a TalkMenu by ResetMenuTables. The items pointer
// refers to one of the arrays above and does not own it, so rows changed there show up in the menu
// at once.
struct MenuShape {
    std::int16_t count, flags, x, y;
    TalkMenuItem* items;
};
// The position in this table is the menu's number, used by the positive ops. A count of 0 marks a
// menu whose rows are counted later. Submenus sit beside their parent row: rows are 12 apart from
// y 36, so "What", row 3 of the question words, opens at 36 + 3 * 12 = 72. Adding a row to a
// parent menu means moving these as well.
const MenuShape kMenuShapes[kTalkMenuCount] = {
    {5, 0, 16, 42, g_Top},
    {8, kPreview, 16, 36, g_QuestionWords},
    {9, kPreview, 16, 36, g_Subjects},
    {9, kPreview, 16, 36, g_Commands},
    {1, 0, 120, 48, g_Does},
    {3, 0, 120, 60, g_Where},
    {8, 0, 120, 72, g_What},
    {3, 0, 120, 84, g_How},
    {2, 0, 120, 96, g_Can},
    {4, 0, 120, 36, g_I},
    {2, 0, 120, 48, g_ItemSubject},
    {3, 0, 120, 60, g_PersonSubject},
    {1, 0, 120, 72, g_RoomSubject},
    {0, TalkMenuFlag::kGame, 80, 100, g_Options},
    {0, TalkMenuFlag::kSource, 36, 36, g_Sources},
    {16, kPreview | kList, 16, 36, g_MachineCategories},
    {15, kPreview | kList, 36, 36, g_ItemCategories},
    {6, kPreview | kList, 36, 36, g_GroupRows},
    {16, kPreview | kList, 36, 36, g_RoomCategories},
    {0, kSub, 16, 36, g_ListRows},
    {3, kSub, 16, 36, g_HeldItem},
    {2, 0, 16, 36, g_RoomItemUse},
    {2, 0, 16, 36, g_RoomItemTake},
    {5, TalkMenuFlag::kGame, 130, 120, g_GameMenuRows},
    {0, 0, 80, 36, g_ItemStatus},
    {3, 0, 80, 36, g_PersonStatus},
    {5, 0, 80, 36, g_RoomStatus},
    {1, 0, 120, 36, g_Do},
    {2, 0, 120, 108, g_Who},
    {0, kPreview | kList, 16, 36, g_CategoryRows},
    {1, TalkMenuFlag::kGame, 116, 120, g_PauseTitle},
    {2, TalkMenuFlag::kGame, 140, 120, g_QuitRows},
};

// 32 list rows plus the 14 rows that start with the held item's name; the same two numbers are
// repeated in RunTimeSlot and have to change with it.
constexpr std::int32_t kRunTimeRows = 32 + 14;
char g_RunTimeText[kRunTimeRows][kWordLength];

// Maps a string number to its place in g_RunTimeText, packing two separate ranges into one array:
// 142 gives 0, 173 gives 31, 219 gives 32 and 232 gives 45. The result -1 means that the string is
// fixed or the number is outside the table.
std::int32_t RunTimeSlot(std::int32_t index) {
    if (index >= MenuText::kFirstListRow && index < MenuText::kFirstListRow + 32)
        return index - MenuText::kFirstListRow;
    if (index >= MenuText::kHeldItemName && index < MenuText::kHeldItemName + 14)
        return 32 + index - MenuText::kHeldItemName;
    return -1;
}

// Column 0 is the text for a statement and column 1 the text for a question. Where a topic has
// nothing to say the entry is an empty string, so TopicText can return it without a null check.
constexpr const char* kTopicTexts[kTopicTextCount][2] = {
    {"Medic coming", ""},
    {"Teamwork", ""},
    {"Life or death", ""},
    {"Engineer coming", ""},
    {"", ""},
    {"", ""},
    {"Broken lifts", ""},
    {"Missing note", ""},
    {"Missing disk", ""},
    {"Bomb on ship", ""},
    {"Tracker finds bomb", "How do I find bomb"},
    {"Dania and Jurrell are lovers", ""},
    {"Assasin on ship", ""},
    {"Senator on ship", "Who is guest?"},
    {"Turn to the skies", ""},
    {"Science reducing orbit", ""},
    {"The Medics don't know", ""},
    {"Ships orbit decaying", ""},
    {"Garrilac knows plan", ""},
    {"Sure enough", ""},
    {"Pesticide better cold", ""},
    {"Aliens Mate", "Sun communicating?"},
    {"Power Node controls temp", ""},
    {"The medic is dead", ""},
    {"The medic is alive", ""},
    {"Azirra has experiment", ""},
    {"The orbit plan is bogus", ""},
};

// The one buffer behind the character names that LabelText returns.
char g_NameText[kWordLength];

} // namespace

// Until ResetMenuTables has run, these are zero-initialised and have no rows, so it must be called
// before a menu is used.
TalkMenu g_TalkMenus[kTalkMenuCount];

// The run-time rows are checked first because the constant table holds null for them. Unfilled
// rows and numbers outside the table give "", so the result is never null. For a run-time row the
// pointer leads to live text, which the next SetMenuString or ResetMenuTables changes.
const char* MenuString(std::int32_t index) {
    const std::int32_t slot = RunTimeSlot(index);
    if (slot >= 0) return g_RunTimeText[slot];
    if (index < 0 || index >= kMenuStringCount) return "";
    return kMenuStrings[index] != nullptr ? kMenuStrings[index] : "";
}

void SetMenuString(std::int32_t index, const char* text) {
    const std::int32_t slot = RunTimeSlot(index);
    // Fixed strings cannot be overwritten: a number outside the two run-time ranges is ignored
    // without any report to the caller.
    if (slot < 0) return;
    CopyWord(g_RunTimeText[slot], text);
}

// Low labels are character numbers and give a name; other labels go to MenuString. The low strings
// in kWords can therefore be read only through MenuString. A name is built in one shared buffer,
// so it lasts only until the next call that names a character; copy the first name before asking
// for a second.
const char* LabelText(std::int32_t label) {
    if (label < 0 || label >= kCharacterCount) return MenuString(label);
    const Character& c = g_CrewState.characters[label];
    // A first name of "." counts as none, like null. The space is dropped with it, so such a
    // character appears as the bare surname without a leading blank.
    const bool first = c.firstName != nullptr && std::strcmp(c.firstName, ".") != 0;
    // snprintf cuts a long name to kWordLength - 1 characters and still ends it with '\0'.
    std::snprintf(g_NameText, sizeof g_NameText, "%s%s%s", first ? c.firstName : "",
                  first ? " " : "", c.surname != nullptr ? c.surname : "");
    return g_NameText;
}

// A topic number out of range gives "". A question about a topic that has only a statement also
// gives "": topic 10 has both texts, topic 9 only "Bomb on ship".
const char* TopicText(std::int32_t topic, bool question) {
    if (topic < 0 || topic >= kTopicTextCount) return "";
    return kTopicTexts[topic][question ? 1 : 0];
}

// Puts the menus back to their starting state and builds the rows that follow a pattern. It may be
// called again at any time, but it discards run-time texts and changed counts, so lists must be
// filled after it. The sentence rows above keep their initial values and are not rebuilt.
void ResetMenuTables() {
    for (std::int32_t m = 0; m < kTalkMenuCount; ++m) {
        const MenuShape& shape = kMenuShapes[m];
        TalkMenu& menu = g_TalkMenus[m];
        menu = TalkMenu{shape.count, shape.flags, shape.x, shape.y, 0, 0, shape.items};
    }
    // An empty first character is enough to make each run-time string read as "", so rows left
    // from an earlier list do not reappear.
    for (auto& text : g_RunTimeText)
        text[0] = '\0';
    // The category menus: each row's category, and the list it fills.
    for (std::int32_t c = 0; c < 16; ++c)
        g_MachineCategories[c] = Category(static_cast<std::int16_t>(S("Control") + c),
                                          static_cast<std::uint16_t>(c), TalkMenuId::kList);
    // Categories 0 to 6 follow "Tool" in the string table and are found by offset: category 2 is
    // 190 + 2 = 192, "Weapon". From 7 on, the labels are not in table order, or are shared with
    // other menus as "Medical" and "Food" are, so each one is named.
    for (std::int32_t c = 0; c < 15; ++c) {
        const std::int16_t label = c == 7    ? S("Medical")
                                   : c == 8  ? S("Power")
                                   : c == 9  ? S("Security")
                                   : c == 10 ? S("Documents")
                                   : c == 11 ? S("Data")
                                   : c == 12 ? S("Food")
                                   : c == 13 ? S("Device")
                                   : c == 14 ? S("Rabbit Pictures")
                                             : static_cast<std::int16_t>(S("Tool") + c);
        g_ItemCategories[c] = Category(label, static_cast<std::uint16_t>(c), TalkMenuId::kList);
    }
    // The position in this array is the group number stored in the row, so the order is part of
    // the data and not just of the display. The same holds for roomLabels below.
    const std::int16_t groupLabels[6] = {S("Engineering 1"), S("Engineering 2"), S("Medical"),
                                         S("Science"),       S("Security"),      S("Other")};
    for (std::int32_t g = 0; g < 6; ++g)
        g_GroupRows[g] = Category(groupLabels[g], static_cast<std::uint16_t>(g), TalkMenuId::kList);
    const std::int16_t roomLabels[16] = {
        S("Station"),         S("Life support"),     S("Cooling"),          S("Propulsion"),
        S("Security"),        S("Medical"),          S("Research"),         S("Science"),
        S("Storage"),         S("Services"),         S("Hospitality"),      S("Eng. 1 Quarters"),
        S("Eng. 2 Quarters"), S("Medical Quarters"), S("Science Quarters"), S("Security Quarters")};
    for (std::int32_t c = 0; c < 16; ++c)
        g_RoomCategories[c] =
            Category(roomLabels[c], static_cast<std::uint16_t>(c), TalkMenuId::kList);
    // The labels must follow the order of the GapSource values, because row s stands for source s,
    // the same number that Bit turns into a mask.
    const std::int16_t sourceLabels[GapSource::kCount] = {S("Inventory"),
                                                          S("Machine from list"),
                                                          S("Item from list"),
                                                          S("Item in Room"),
                                                          S("Person from list"),
                                                          S("Person in Room"),
                                                          S("You"),
                                                          S("Room from list"),
                                                          S("This room"),
                                                          S("Item Status List"),
                                                          S("Person Status List"),
                                                          S("Room Status List"),
                                                          S("Me")};
    // Here gapMask2 holds the plain source number, not its bit: row 4, "Person from list", stores
    // 4 and not 0x10.
    for (std::int32_t s = 0; s < GapSource::kCount; ++s)
        g_Sources[s] = Row(sourceLabels[s], 0, 0, 0, static_cast<std::uint16_t>(s), kNone);
    // The labels point at run-time strings, so a list is filled by writing texts with
    // SetMenuString while the rows keep their labels. The words value -1 makes a chosen row add
    // that same text to the message. Category rows lead on to the list menu; list rows have op 0.
    for (std::int32_t r = 0; r < kMaxMenuRows; ++r) {
        g_ListRows[r] =
            Row(static_cast<std::int16_t>(MenuText::kFirstListRow + r), -1, 0, 0, 0, kNone);
        g_CategoryRows[r] = Row(static_cast<std::int16_t>(MenuText::kFirstCategoryRow + r), -1,
                                TalkMenuId::kList, 0, 0, kNone);
    }
    for (std::int32_t i = 0; i < GameOptionsMenu::kCapacity; ++i)
        g_Options[i] = Row(static_cast<std::int16_t>(MenuText::kFirstOptionLine + i), 0,
                           static_cast<std::int16_t>(-21 - i), 0, 0, kNone);
    // The one row in the initialised tables that this code changes later, through
    // SetHeldItemUseRow, so it needs an explicit reset.
    g_HeldItem[1] = Act(S("Use"), -13);
}

// The status rows of an item's status class (classes 6 and 7 have none).
std::int32_t FillItemStatusRows(std::int32_t statusClass) {
    // The first string number and the row count of each class: class 1 starts at 211 with two
    // rows, "damaged" and "OK". The 0 for class 5 is not used, since its labels come from "not
    // working" onwards. Classes 6 and 7 have no entry in kFirst, which is harmless because their
    // count of 0 keeps the loop from running.
    static constexpr std::int16_t kFirst[6] = {208, 211, 213, 215, 217, 0};
    static constexpr std::int16_t kCount[8] = {3, 2, 2, 2, 2, 3, 0, 0};
    // An unknown class is treated as class 6, which gives an empty menu and keeps the array reads
    // in range.
    if (statusClass < 0 || statusClass > 7) statusClass = 6;
    const std::int32_t n = kCount[statusClass];
    for (std::int32_t r = 0; r < n; ++r) {
        const std::int16_t label =
            statusClass == 5             ? static_cast<std::int16_t>(S("not working") + r)
            : statusClass == 4 && r == 1 ? S("fine")
                                         : static_cast<std::int16_t>(kFirst[statusClass] + r);
        // The code is the position within the class, not a global status number: "OK" in class 1
        // and "edible" in class 2 both give 1, so the code has meaning only together with the
        // item's class.
        g_ItemStatus[r] = Row(label, -1, 0, 0, 0, static_cast<std::uint16_t>(r));
    }
    // The count is what limits the menu. Going from a class with three rows to one with two leaves
    // the old third row in g_ItemStatus, but outside the count.
    g_TalkMenus[TalkMenuId::kItemStatus].count = static_cast<std::int16_t>(n);
    return n;
}

// The second row of the held-item menu for a kind: "Use on", "Read" or "Use".
void SetHeldItemUseRow(std::int32_t useOnFlags, std::int32_t useFlag) {
    // "Use on" wins when both values are set, so useFlag matters only if useOnFlags is 0. "Read"
    // changes just the wording and keeps the op -13 of "Use"; "Use on" has its own op, -14.
    if (useOnFlags != 0)
        g_HeldItem[1] = Act(S("Use on"), -14);
    else if (useFlag == 8)
        g_HeldItem[1] = Act(S("Read"), -13);
    else
        g_HeldItem[1] = Act(S("Use"), -13);
}
