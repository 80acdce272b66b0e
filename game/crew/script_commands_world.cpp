// Script commands of the world and the story: world flags, the ending, locks, effects, films
// and sounds, deck access, what the player knows, and moving items.
#include "crew/character.h"
#include "crew/crew_pending_record.h"
#include "crew/script_commands.h"
#include "crew/script_queries.h"
#include "world/items.h"
#include "world/locations.h"
#include "world/transdeck.h"
#include "world/world_driver.h"
#include "world/world_objects.h"
#include "world/world_pending.h"
#include "world/world_sound.h"
#include "world/world_state.h"

namespace {

// One expression operand: the handler gets its value and continues after it.
template <void (*Act)(std::uint32_t)> std::uint32_t OneValue(ScriptInfo& context, std::uint32_t k) {
    // The command byte sits at k, so the operand starts one byte later. Evaluate moves `at` past
    // the whole expression, which makes it the position of the next command.
    std::uint32_t at = k + 1;
    const std::uint32_t value = Evaluate(context, at);
    // After a fault Evaluate answers 0, and acting on that would touch flag, Location or film 0.
    // The handler is skipped, and ExecuteCommand ends the script.
    if (g_ScriptFault == nullptr) Act(value);
    return at;
}

// Shares WorldFlag with ClearFlag; only the second argument, 0 here and 1 there, tells the two
// commands apart.
void SetFlag(std::uint32_t v) {
    WorldFlag(TagInt(v), 0);
}
void ClearFlag(std::uint32_t v) {
    WorldFlag(TagInt(v), 1);
}
void SetEnding(std::uint32_t v) {
    g_EndingNumber = TagInt(v);
}
void Lock(std::uint32_t v) {
    if (TagInt(v) < kLocationCount) LockLocation(TagInt(v));
}
void Unlock(std::uint32_t v) {
    if (TagInt(v) < kLocationCount) UnlockLocation(TagInt(v));
}
void Film(std::uint32_t v) {
    RequestFilm(TagInt(v));
}

// The tag kind of the value picks the table, so one command serves item kinds, characters and
// Locations. A value of another kind is ignored without a fault.
void MarkKnown(std::uint32_t v) {
    const std::int32_t n = TagInt(v);
    switch (TagKind(v)) {
    case VK_ITEMKIND:
        if (n < kItemKindCount) RevealItemKind(n);
        break;
    case VK_CHARACTER:
        if (n < kCharacterCount) g_CrewState.characters[n].flags |= 0x04;
        break;
    case VK_LOCATION:
        if (n < kLocationCount) {
            g_Locations[n].flags |= LocationFlag::kKnown;
            // Knowing a Location also marks its category. The category byte is checked before it
            // indexes the marks; one outside the table leaves the Location known and no category
            // marked.
            const std::uint8_t category = g_Locations[n].more[1];
            if (category < kLocationCategories) g_LocationCategoryMarks[category] = 1;
        }
        break;
    default:
        break;
    }
}

void MarkUnknown(std::uint32_t v) {
    if (TagInt(v) < kItemKindCount) g_ItemKinds[TagInt(v)].known = 0;
}

void PlaySound(const std::uint32_t* a, std::int32_t) {
    PlaySoundEffect(TagInt(a[0]), TagInt(a[1]));
}

void Emitter(const std::uint32_t* a, std::int32_t) {
    // The fourth argument is the switch: nonzero adds an emitter, zero removes one, with the same
    // three values naming it both times.
    if (TagValue(a[3]) != 0)
        AddSoundEmitter(TagInt(a[0]), TagInt(a[1]), TagInt(a[2]));
    else
        RemoveSoundEmitter(TagInt(a[0]), TagInt(a[1]), TagInt(a[2]));
}

void DeckAccess(const std::uint32_t* a, std::int32_t) {
    // The cast drops the tag in the top byte and keeps only the low 8 bits of the value, so 1 is
    // stored as 1 but 256 would be stored as 0.
    if (TagInt(a[0]) < 14) g_TransDeckAccess[TagInt(a[0])] = static_cast<std::uint8_t>(a[1]);
}

void DeckClosed(const std::uint32_t* a, std::int32_t) {
    if (TagInt(a[0]) < kClosedDecks) g_DeckClosed[TagInt(a[0])] = static_cast<std::uint8_t>(a[1]);
}

// The command has no operands, so the next one starts right after its code byte.
std::uint32_t PlayerLockOn(ScriptInfo&, std::uint32_t k) {
    g_PlayerLock = 1;
    return k + 1;
}

std::uint32_t PlayerLockOff(ScriptInfo&, std::uint32_t k) {
    g_PlayerLock = 0;
    return k + 1;
}

// Runs in two phases when the script asks to wait. The first pass starts the effect and answers k,
// which leaves the cursor on this command and stops the script for the frame. Later passes come
// back here with waitFlag set and answer k until the effect is idle.
std::uint32_t Effect(ScriptInfo& context, std::uint32_t k) {
    std::uint32_t at = k + 1;
    // Both operands are read again on each pass, even while waiting, because `at` must end up
    // behind the command once the wait is over.
    const std::uint8_t wait = ReadByte(at);
    const std::uint32_t effect = Evaluate(context, at);
    if (g_ScriptFault != nullptr) return at;
    if (context.waitFlag) {
        // The wait uses the number stored when the effect was started, not the fresh evaluation,
        // whose result may have changed since then.
        if (!IsEffectIdle(static_cast<std::int32_t>(context.waitValues[0]))) return k;
        context.waitFlag = 0;
        return at;
    }
    StartEffect(TagInt(effect));
    // Effects 1 and 3 also count everyone on the current deck as met; 3 finishes their
    // conversations as well.
    if (TagInt(effect) == 1 || TagInt(effect) == 3) MeetEveryoneOnDeck(TagInt(effect) == 3);
    if (wait == 0) return at;
    context.waitValues[0] = TagValue(effect);
    context.waitFlag = 1;
    return k;
}

Position PlaceOf(std::int32_t deck, std::int32_t cell) {
    Position p;
    p.deck = static_cast<std::uint8_t>(deck);
    p.cell = static_cast<std::uint16_t>(cell);
    return p;
}

// Command 20: one instance of the kind from the source to the destination.
void MoveOne(std::uint32_t source, const std::uint32_t* a, std::int32_t n) {
    if (n < 1) return;
    const std::int32_t kind = TagInt(a[0]);
    Character* giver = CharacterOf(source);
    std::int32_t instance = kNoItem;
    // The source decides where the item is sought: in a character's possession, in a Location's
    // cell, or in a cell packed into one number.
    if (giver != nullptr) {
        instance = FindItemOfKind(*giver, kind);
    } else if (TagKind(source) == VK_LOCATION && TagInt(source) < kLocationCount) {
        const Location& l = g_Locations[TagInt(source)];
        instance = FindItemOfKind(PlaceOf(l.deck, l.cell), kind, 1);
    } else if (TagKind(source) == VK_INSTANCE) {
        // A packed place has the deck above the low 8 bits and the cell in them: 0x0312 is deck 3,
        // cell 18.
        instance = FindItemOfKind(PlaceOf(TagInt(source) >> 8, TagInt(source) & 0xFF), kind, 1);
    }
    if (instance == kNoItem || Instance(instance) == nullptr) return;
    // With the kind alone there is no destination: a character drops the item, and for any other
    // source nothing happens.
    if (n == 1) {
        if (giver != nullptr) DropItem(*giver, instance);
        return;
    }
    const std::uint32_t to = a[1];
    // Coordinates are signed 16-bit numbers, so a value of 0xFFF6 becomes -10.
    const auto s16 = [](std::uint32_t v) { return static_cast<std::int16_t>(TagValue(v)); };
    if (Character* receiver = CharacterOf(to)) {
        if (giver != nullptr) {
            GiveItem(*giver, instance, *receiver);
            return;
        }
        // The list is static and reused by later calls, so its room is set again before it is
        // filled.
        static ItemList held;
        held.room = kMaxItemList;
        ListCharacterItems(*receiver, held);
        // A receiver with full hands is handled in two ways. The player keeps what he holds and
        // the new item is placed where he is; another character first puts down the first item
        // listed, which makes room for the new one.
        if (held.count >= kMaxHeldItems) {
            if (receiver->index == kPlayerCharacter) {
                PlaceItemAtCharacter(*receiver, instance);
                return;
            }
            PlaceItemAtCharacter(*receiver, held.entries[0]);
        }
        // For a held item the receiver's index stands where the other moves pass a cell, and the
        // fourth argument is 0 instead of 1.
        MoveItemInstance(instance, receiver->index, receiver->position.deck, 0, 0, 0);
        return;
    }
    switch (TagKind(to)) {
    case VK_LOCATION:
        if (TagInt(to) < kLocationCount) {
            const Location& l = g_Locations[TagInt(to)];
            // Coordinates count only with exactly four arguments: kind, Location, x, y. Otherwise
            // the item goes to 0, 0.
            MoveItemInstance(instance, l.cell, l.deck, 1, n == 4 ? s16(a[2]) : 0,
                             n == 4 ? s16(a[3]) : 0);
        }
        break;
    case VK_INSTANCE:
        // Only an item that was not taken from a character moves this way. Without new coordinates
        // it keeps its own, so it appears at the same spot of the other cell.
        if (giver == nullptr) {
            const ItemInstance& item = g_ItemInstances[instance];
            MoveItemInstance(instance, TagInt(to) & 0xFF, TagInt(to) >> 8, 1,
                             n == 4 ? s16(a[2]) : item.X(), n == 4 ? s16(a[3]) : item.Y());
        }
        break;
    case VK_INT:
        // A plain number is a deck and needs the cell as third argument. That shifts the
        // coordinates by one, so they are read only when five arguments are given.
        if (n >= 3)
            MoveItemInstance(instance, TagInt(a[2]), TagInt(to), 1, n == 5 ? s16(a[3]) : 0,
                             n == 5 ? s16(a[4]) : 0);
        break;
    default:
        break;
    }
}

// The source is a separate expression ahead of the argument list, so args[0] is the item kind and
// args[1] the destination.
std::uint32_t MoveItem(ScriptInfo& context, std::uint32_t k) {
    std::uint32_t at = k + 1;
    const std::uint32_t source = Evaluate(context, at);
    std::uint32_t args[kScriptArgs] = {};
    const std::int32_t n = EvaluateArgs(context, at, args);
    if (g_ScriptFault == nullptr) MoveOne(source, args, n);
    return at;
}

} // namespace

// Each index is the code byte that selects the command in the bytecode, so a number can't change
// without changing the scripts too. ArgList, OneValue and the plain handlers differ only in how
// operands are read.
void AddWorldCommands(ScriptCommand* table) {
    table[0] = OneValue<SetFlag>;
    table[42] = OneValue<ClearFlag>;
    table[39] = OneValue<SetEnding>;
    table[36] = OneValue<Lock>;
    table[37] = OneValue<Unlock>;
    table[38] = OneValue<Film>;
    table[47] = OneValue<MarkKnown>;
    table[59] = OneValue<MarkUnknown>;
    table[21] = Effect;
    table[40] = ArgList<PlaySound>;
    table[60] = ArgList<Emitter>;
    table[48] = PlayerLockOn;
    table[49] = PlayerLockOff;
    table[51] = ArgList<DeckAccess>;
    table[61] = ArgList<DeckClosed>;
    table[20] = MoveItem;
}
