// The sources of a sentence's gaps: the source menu built from a gap mask, the run-time lists
// (held items, known kinds of a category, people of a group, Locations, topics) and the status
// lists, and the gap that "Use" asks for the target of an item.
#include <cstdio>
#include <iterator>

#include "crew/character.h"
#include "crew/knowledge.h"
#include "crew/talk_menu.h"
#include "crew/talk_menus.h"
#include "world/items.h"
#include "world/locations.h"
#include "world/world_objects.h"
#include "world/world_state.h"

namespace {

// Works out what can fill a gap of a sentence and builds the menus that offer it. BuildSourceMenu
// turns the top gap mask into rows, PrepareSource acts on the row chosen, and the fillers put the
// choices into the shared kList or kCategoryList, replacing what was there. The arguments of a
// fill are noted in g_TalkState.lists, so that RefillLists can rebuild the same rows. Row values
// carry a tag above their low 12 bits: 0x4000 for items, 0x8000 for Locations, 0xC000 for topics
// and none for people; gapSource tells item instances from kinds.
constexpr std::int32_t kTopicCount = 90;
// Room categories 11 to 15 are the quarters, so kQuartersGroup needs one entry for each of these
// five.
constexpr std::int32_t kFirstQuartersCategory = 11;
constexpr std::int32_t kRoomCategoryCount = 16;
// Machine categories are offset into the item classes: category 2 is class 20.
constexpr std::int32_t kFirstMachineClass = 18;
constexpr std::int32_t kUseVerb = 43;
constexpr std::int32_t kCompoundUseVerb = 41;

// The cover names under which the player knows a kind until it is revealed.
constexpr const char* kCoverNames[] = {
    "",         "Book",  "Chemical", "Computer Disk", "Small Device", "Device",
    "Document", "Panel", "Pass",     "Clothing",      "Repair Kit",   "machine"};

// The groups' rows of the people menu: group and shift (-1 either).
constexpr std::int32_t kGroupOfRow[6][2] = {{3, 0}, {3, 1}, {2, -1}, {1, -1}, {0, -1}, {4, -1}};
// The quarters categories' groups and shifts.
constexpr std::int32_t kQuartersGroup[5][2] = {{3, 0}, {3, 1}, {2, -1}, {1, -1}, {0, -1}};

TalkMenu& List() {
    return g_TalkMenus[TalkMenuId::kList];
}

// Puts a row into list 19 (at most its 16 rows; further entries are left out).
bool AddListRow(const char* text, std::int32_t label, std::uint16_t code, std::int16_t op) {
    TalkMenu& list = List();
    if (list.count >= kMaxMenuRows) return false;
    TalkMenuItem& row = list.items[list.count];
    row = TalkMenuItem{};
    // Each row position has its own string slot, so text rows do not overwrite one another. A
    // caller with a ready label passes that instead, and text is then not read.
    row.label = static_cast<std::int16_t>(MenuText::kFirstListRow + list.count);
    if (label >= 0)
        row.label = static_cast<std::int16_t>(label);
    else
        SetMenuString(row.label, text);
    row.words = -1;
    row.op = op;
    row.code = code;
    ++list.count;
    return true;
}

void StartList(std::int16_t flags) {
    TalkMenu& list = List();
    list.count = 0;
    list.flags = flags;
    list.x = 16;
    // PreviewHighlighted reads the menu's flags; this second copy is what a later refill can put
    // back.
    g_TalkState.lists.flags = flags;
}

// Rows of a "Use ___" go on as its action while no use-on gap is pending.
std::int16_t KindRowOp() {
    const TalkMenuState& s = g_TalkState;
    const std::int32_t verb = s.sentence.verb;
    // The verb is either use itself or the compound verb with use as its second object. Once useOn
    // is set, the rows on offer are targets, so they get op 0 and not -7.
    const bool use =
        verb == kUseVerb || (verb == kCompoundUseVerb && s.sentence.objects[1] == kUseVerb);
    return use && s.useOn == 0 ? -7 : 0;
}

bool NameKnown(const Character& c) {
    return (c.flags & CharacterFlag::kNameKnown) != 0;
}

bool InGroup(const Character& c, std::int32_t group, std::int32_t shift) {
    return c.group == group && (shift < 0 || c.shift.shift == shift);
}

std::int32_t CurrentLocation() {
    return GetLocationAt(g_CrewState.characters[kPlayerCharacter].position);
}

} // namespace

const char* ItemKindName(std::int32_t kind) {
    if (kind < 0 || kind >= kItemKindCount) return "";
    const ItemKind& k = g_ItemKinds[kind];
    // A cover name hides the real one while coverName is non-zero. A number beyond the table falls
    // through to the real name, and a missing name gives an empty string, so the result is never
    // null.
    if (k.coverName != 0 && k.coverName < std::size(kCoverNames)) return kCoverNames[k.coverName];
    return k.name != nullptr ? k.name : "";
}

std::int32_t FillHeldList(std::int32_t op) {
    StartList(TalkMenuFlag::kPreview | TalkMenuFlag::kHeldList);
    g_TalkState.lists.kind = 1;
    // The op is noted because it depends on the state at the time of filling, and a refill must
    // give the rows the same one.
    g_TalkState.lists.a = static_cast<std::int16_t>(op);
    ItemList held;
    held.room = kMaxMenuRows;
    ListCharacterItems(g_CrewState.characters[kPlayerCharacter], held);
    for (std::int32_t i = 0; i < held.count; ++i) {
        const std::int32_t instance = held.entries[i];
        // The value holds the instance, not the kind, so two held items of the same kind remain
        // distinct choices.
        AddListRow(ItemKindName(g_ItemInstances[instance].Kind()), -1,
                   static_cast<std::uint16_t>(0x4000 | instance), static_cast<std::int16_t>(op));
    }
    return List().count;
}

void RelabelHeldItemMenu(std::int32_t instance) {
    const ItemKind* kind = KindOf(instance);
    if (kind == nullptr) return;
    SetHeldItemUseRow(kind->useFlag & 7, kind->useFlag);
}

std::int32_t FillTopicList(bool question) {
    StartList(TalkMenuFlag::kSubLevel);
    g_TalkState.lists.kind = 3;
    g_TalkState.lists.a = question ? 1 : 0;
    for (std::int32_t topic = 0; topic < kTopicCount; ++topic) {
        // The two topic lists differ in their test: a question goes by the topic's world flag, the
        // other list by the player character's topic bits.
        const bool offered =
            question ? WorldFlag(topic, 2) != 0 : TestTopicBit(kPlayerCharacter, topic) != 0;
        // Only the topics with a text of their own can be shown.
        const char* text = TopicText(topic, question);
        if (!offered || text[0] == '\0') continue;
        if (!AddListRow(text, -1, static_cast<std::uint16_t>(0xC000 | topic), 0)) break;
    }
    return List().count;
}

namespace {

// The category list: the categories of the menu whose class the player knows, or the room
// categories in use followed by the quarters.
std::int32_t g_CategoryListOf = TalkMenuId::kMachineCategories;

std::int32_t FillCategoryList(std::int32_t categories) {
    // Remembered because a row of kCategoryList carries just a category index, and
    // FillCategoryRows has to know which menu it indexes.
    g_CategoryListOf = categories;
    g_TalkState.lists.categoriesOf = static_cast<std::int16_t>(categories);
    TalkMenu& list = g_TalkMenus[TalkMenuId::kCategoryList];
    const TalkMenu& from = g_TalkMenus[categories];
    list.count = 0;
    for (std::int32_t c = 0; c < from.count && list.count < kMaxMenuRows; ++c) {
        // The quarters in the room menu, categories 11 and up, keep this default; known classes or
        // location marks decide the others.
        bool inUse = true;
        if (categories == TalkMenuId::kMachineCategories)
            inUse = g_ItemClassKnown[c + kFirstMachineClass] != 0;
        else if (categories == TalkMenuId::kItemCategories)
            inUse = g_ItemClassKnown[c] != 0;
        else if (c < kFirstQuartersCategory)
            inUse = c < kLocationCategories && g_LocationCategoryMarks[c] != 0;
        if (!inUse) continue;
        TalkMenuItem& row = list.items[list.count];
        row.label = static_cast<std::int16_t>(MenuText::kFirstCategoryRow + list.count);
        SetMenuString(row.label, MenuString(from.items[c].label));
        row.words = -1;
        row.op = TalkMenuId::kList;
        // This is the index in the full menu, not the row's position: if categories 2 and 5 alone
        // are in use, rows 0 and 1 carry 2 and 5.
        row.gapMask2 = static_cast<std::uint16_t>(c);
        row.code = 0xFFFF;
        ++list.count;
    }
    return list.count;
}

void FillPeople(std::int32_t group, std::int32_t shift) {
    const std::int32_t partner = g_TalkState.partner;
    for (std::int32_t i = 3; i < kCharacterCount; ++i) {
        const Character& c = g_CrewState.characters[i];
        if (i == partner || !InGroup(c, group, shift) || !NameKnown(c)) continue;
        // The character's index serves both as the label of the name and as the value.
        if (!AddListRow(nullptr, i, static_cast<std::uint16_t>(i), 0)) break;
    }
}

void FillRooms(std::int32_t category) {
    if (category >= kFirstQuartersCategory) {
        const auto* q = kQuartersGroup[category - kFirstQuartersCategory];
        for (std::int32_t i = 3; i < kCharacterCount; ++i) {
            Character& c = g_CrewState.characters[i];
            if (!InGroup(c, q[0], q[1])) continue;
            // Knowing someone's quarters reveals their name, so filling this list can change
            // character flags. The range test must come before the lookup in g_Locations.
            if (c.home < kLocationCount && (g_Locations[c.home].flags & LocationFlag::kKnown))
                c.flags |= CharacterFlag::kNameKnown;
            if (!NameKnown(c)) continue;
            // The row shows the person's name, but its value is the Location of their quarters.
            if (!AddListRow(nullptr, i, static_cast<std::uint16_t>(0x8000 | c.home), 0)) break;
        }
        return;
    }
    const std::int32_t here = CurrentLocation();
    for (std::int32_t l = 0; l < kLocationCount; ++l) {
        const Location& location = g_Locations[l];
        if (l == here || !(location.flags & LocationFlag::kKnown) || location.more[1] != category)
            continue;
        if (!AddListRow(location.name != nullptr ? location.name : "", -1,
                        static_cast<std::uint16_t>(0x8000 | l), 0))
            break;
    }
}

} // namespace

std::int32_t FillCategoryRows(std::int32_t category, std::int32_t menu) {
    // kCategoryList is replaced by the menu it was built from. lists.b then keeps the resolved
    // menu, so a refill of these rows does not depend on what g_CategoryListOf holds by that time.
    if (menu == TalkMenuId::kCategoryList) menu = g_CategoryListOf;
    StartList(TalkMenuFlag::kSubLevel);
    g_TalkState.lists.kind = 2;
    g_TalkState.lists.a = static_cast<std::int16_t>(category);
    g_TalkState.lists.b = static_cast<std::int16_t>(menu);
    if (menu == TalkMenuId::kGroups) {
        if (category >= 0 && category < 6)
            FillPeople(kGroupOfRow[category][0], kGroupOfRow[category][1]);
    } else if (menu == TalkMenuId::kRoomCategories) {
        if (category >= 0 && category < kRoomCategoryCount) FillRooms(category);
    } else {
        const std::int32_t itemClass =
            menu == TalkMenuId::kMachineCategories ? category + kFirstMachineClass : category;
        ItemList kinds;
        ListKnownKindsOfClass(itemClass, kinds);
        for (std::int32_t i = 0; i < kinds.count; ++i)
            if (!AddListRow(ItemKindName(kinds.entries[i]), -1,
                            static_cast<std::uint16_t>(0x4000 | kinds.entries[i]), KindRowOp()))
                break;
    }
    return List().count;
}

void RefillLists(const ListFill& lists) {
    // Pass a copy, not g_TalkState.lists itself: the fillers overwrite that record while this
    // function still reads from its argument.
    if (lists.categoriesOf != 0) FillCategoryList(lists.categoriesOf);
    switch (lists.kind) {
    case 1:
        FillHeldList(lists.a);
        break;
    case 2:
        FillCategoryRows(lists.a, lists.b);
        break;
    case 3:
        FillTopicList(lists.a != 0);
        break;
    default:
        return;
    }
    // Put back last, because the fillers set flags of their own, and PrepareSource changes them
    // after filling the inventory list.
    List().flags = lists.flags;
    g_TalkState.lists.flags = lists.flags;
}

std::int32_t BuildSourceMenu() {
    TalkMenuState& s = g_TalkState;
    TalkMenu& menu = g_TalkMenus[TalkMenuId::kSource];
    // The mask has one bit per source: 48, bits 4 and 5, offers sources 4 and 5. With an empty
    // stack the menu comes out empty.
    const std::uint16_t mask = s.maskDepth > 0 ? s.gapMasks[s.maskDepth - 1] : 0;
    const bool inLocation = CurrentLocation() >= 0 || s.sentence.verb == 30;
    static TalkMenuItem rows[GapSource::kCount];
    static bool copied = false;
    // The rows are packed to the front of this same menu below, which destroys the full set, so it
    // is saved once. The first call has to come before anything else changes these rows.
    if (!copied) {
        for (std::int32_t i = 0; i < GapSource::kCount; ++i)
            rows[i] = menu.items[i];
        copied = true;
    }
    std::int16_t n = 0;
    for (std::int32_t source = 0; source < GapSource::kCount; ++source) {
        if (!(mask >> source & 1)) continue;
        if (source == GapSource::kThisRoom && !inLocation) continue;
        // gapMask2 is carried over from the saved row, and PrepareSource switches on it.
        TalkMenuItem row = rows[source];
        row.words = 0;
        row.op = 0;
        row.code = 0xFFFF;
        menu.items[n++] = row;
    }
    menu.count = n;
    LayoutTalkMenu(TalkMenuId::kSource);
    return n;
}

// What a chosen source needs; fills its list, sets the row's value or op.
SourceNeed PrepareSource(TalkMenuItem& row) {
    // The result tells where to look next: kList means op names the menu to open, kValue that code
    // is set, kPointer that g_PointerPickMode is set, and kEmpty that there is nothing to offer.
    // Both fields are reset first, as the same row can be chosen again.
    TalkMenuState& s = g_TalkState;
    row.op = 0;
    row.code = 0xFFFF;
    switch (row.gapMask2) {
    case GapSource::kInventory: {
        s.gapSource = 7;
        // In WS_INVENTORY a first-level row opens the held item's menu, while deeper down the item
        // is a target and takes op -13. Elsewhere KindRowOp decides.
        const bool target = g_WorldState == WS_INVENTORY && s.depth > 1;
        FillHeldList(g_WorldState == WS_INVENTORY && !target ? TalkMenuId::kHeldItem
                     : target                                ? -13
                                                             : KindRowOp());
        // Replaces the flags FillHeldList set, so these rows open no preview. The copy in s.lists
        // has to change too, or a refill would bring the preview back.
        List().flags = TalkMenuFlag::kSubLevel;
        s.lists.flags = TalkMenuFlag::kSubLevel;
        row.op = TalkMenuId::kList;
        return List().count > 0 ? SourceNeed::kList : SourceNeed::kEmpty;
    }
    case GapSource::kMachineList:
    case GapSource::kItemList: {
        s.gapSource = 5;
        const std::int32_t from = row.gapMask2 == GapSource::kMachineList
                                      ? TalkMenuId::kMachineCategories
                                      : TalkMenuId::kItemCategories;
        row.op = TalkMenuId::kCategoryList;
        return FillCategoryList(from) > 0 ? SourceNeed::kList : SourceNeed::kEmpty;
    }
    case GapSource::kItemInRoom:
        s.gapSource = 6;
        g_PointerPickMode = 3;
        // LeaveWithoutPick can take this word off again if nothing is picked.
        PushMessageWords("item");
        return SourceNeed::kPointer;
    case GapSource::kPersonInRoom:
        g_PointerPickMode = 5;
        PushMessageWords("person");
        return SourceNeed::kPointer;
    case GapSource::kPersonList:
        row.op = TalkMenuId::kGroups;
        return SourceNeed::kList;
    case GapSource::kYou:
        row.code = static_cast<std::uint16_t>(s.partner);
        return SourceNeed::kValue;
    case GapSource::kMe:
        row.code = 0;
        return SourceNeed::kValue;
    case GapSource::kThisRoom:
        // Masked before tagging, so that a negative Location cannot spill into the tag bits.
        row.code = static_cast<std::uint16_t>(0x8000 | (CurrentLocation() & 0xFFF));
        return SourceNeed::kValue;
    case GapSource::kRoomList:
        row.op = TalkMenuId::kCategoryList;
        return FillCategoryList(TalkMenuId::kRoomCategories) > 0 ? SourceNeed::kList
                                                                 : SourceNeed::kEmpty;
    case GapSource::kItemStatus: {
        const std::uint16_t object = s.sentence.objects[0];
        std::int32_t kind = object & 0x0FFF;
        // After a room pick or an inventory choice the object is an instance, so its kind has to
        // be looked up; the modulo keeps the index inside the table.
        if (s.gapSource == 6 || s.gapSource == 7)
            kind = g_ItemInstances[kind % kItemInstanceCount].Kind();
        const std::int32_t statusClass = kind < kItemKindCount ? g_ItemKinds[kind].value : 6;
        row.op = TalkMenuId::kItemStatus;
        return FillItemStatusRows(statusClass) > 0 ? SourceNeed::kList : SourceNeed::kEmpty;
    }
    case GapSource::kPersonStatus:
        row.op = TalkMenuId::kPersonStatus;
        return SourceNeed::kList;
    case GapSource::kRoomStatus:
        row.op = TalkMenuId::kRoomStatus;
        return SourceNeed::kList;
    default:
        return SourceNeed::kEmpty;
    }
}

// The label a chosen source gives its gap.
const char* SourceWords(std::int32_t source) {
    switch (source) {
    case GapSource::kYou:
        return "you";
    case GapSource::kMe:
        return "me";
    case GapSource::kThisRoom:
        return "this room";
    default:
        return "";
    }
}

// The item kind of a chosen item value: a held or picked instance gives its kind.
std::int32_t KindOfValue(std::uint16_t value, std::int32_t source) {
    const std::int32_t v = value & 0x0FFF;
    // 0x4025 means instance 37 for sources 6 and 7, but kind 37 for the others. An instance
    // outside the table gives -1, which AskUseOnGap treats as taking no target.
    if (source == 6 || source == 7) return v < kItemInstanceCount ? g_ItemInstances[v].Kind() : -1;
    return v;
}

void AskUseOnGap() {
    TalkMenuState& s = g_TalkState;
    const std::uint16_t value = s.gapCount > 0 ? s.sentence.objects[s.gapCount - 1] : 0;
    const std::int32_t kind = KindOfValue(value, s.gapSource);
    const std::int32_t flags =
        kind >= 0 && kind < kItemKindCount ? g_ItemKinds[kind].useFlag & 7 : 0;
    // The low three bits of useFlag select the targets on offer. With none set, or in a question,
    // no further gap is needed and the sentence is spoken at once.
    if (flags == 0 || s.sentence.sentenceClass == SentenceClass::kQuestion) {
        PlayerSays();
        return;
    }
    s.useOn = 1;
    std::uint16_t mask = 0;
    // Each flag adds its own source bits: flags 6 gives 48 | 14 = 62, sources 1 to 5. The mask
    // must be pushed before AskGap so that it is on top of the stack.
    if (flags & 4) mask |= 48;
    if (flags & 2) mask |= 14;
    if (flags & 1) mask |= 384;
    if (s.patternDepth > 0) s.patterns[s.patternDepth - 1].second = 2;
    if (s.maskDepth < kMaxBackLevels) s.gapMasks[s.maskDepth++] = mask;
    AskGap("on ___");
}

void AskHeldUseOnGap() {
    TalkMenuState& s = g_TalkState;
    const std::uint16_t value = s.gapCount > 0 ? s.sentence.objects[s.gapCount - 1] : 0;
    const std::int32_t instance = value & 0x0FFF;
    const ItemKind* kind = KindOf(instance);
    const std::int32_t flags = kind != nullptr ? kind->useFlag & 7 : 0;
    // The words so far are dropped, so the line starts again as "use ___" followed by "on ___".
    s.wordCount = 0;
    PushMessageWords("use ___");
    s.useOn = 1;
    s.useOnHeld = instance;
    std::uint16_t mask = 0;
    // The source bits differ from those in AskUseOnGap: flags 3 gives 9 | 256 = 265, sources 0, 3
    // and 8.
    if (flags & 4) mask |= 32;
    if (flags & 2) mask |= 9;
    if (flags & 1) mask |= 256;
    if (s.maskDepth < kMaxBackLevels) s.gapMasks[s.maskDepth++] = mask;
    // A new pattern entry is pushed here, whereas AskUseOnGap changes the one already on top.
    if (s.patternDepth < kMaxBackLevels)
        s.patterns[s.patternDepth++] = PatternEntry{static_cast<std::int16_t>(s.backDepth), 2};
    AskGap("on ___");
}
