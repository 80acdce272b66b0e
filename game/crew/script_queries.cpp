// The query functions of script expressions and the properties they read.
#include "crew/script_queries.h"

#include "crew/character.h"
#include "crew/knowledge.h"
#include "crew/script_commands.h"
#include "crew/shift.h"
#include "shell/game_config.h"
#include "world/deck_tables.h"
#include "world/devices.h"
#include "world/game_clock.h"
#include "world/items.h"
#include "world/locations.h"
#include "world/position.h"
#include "world/station_systems.h"
#include "world/world_state.h"

namespace {

constexpr std::int32_t kNearDistance = 1024;

// A location outside the table gives a default Position, so a caller that needs a real place must
// check the number first.
Position LocationPosition(std::int32_t location) {
    Position p;
    if (location >= 0 && location < kLocationCount) {
        p.deck = static_cast<std::uint8_t>(g_Locations[location].deck);
        p.cell = g_Locations[location].cell;
    }
    return p;
}

// Whether the holder (a character or a location's cell) has an instance of the kind.
bool HoldsKind(std::uint32_t kind, std::uint32_t holder) {
    const std::int32_t k = TagInt(kind);
    // A character is tried first, then a location, whose cell is searched; a holder of another
    // kind holds nothing.
    if (const Character* c = CharacterOf(holder)) return FindItemOfKind(*c, k) != kNoItem;
    if (TagKind(holder) == VK_LOCATION && TagInt(holder) < kLocationCount)
        return FindItemOfKind(LocationPosition(TagInt(holder)), k, 1) != kNoItem;
    return false;
}

// Follows the deck's chain of instances through g_ItemNext, with n counted from 0, so n = 2 gives
// the third one's kind. An index of kItemInstanceCount or more ends the chain, and the step limit
// ends the walk even if the links form a loop.
std::uint32_t NthKindOnDeck(std::int32_t deck, std::int32_t n) {
    if (deck < 0 || deck >= kItemDeckHeads) return kTaggedFalse;
    std::int32_t i = g_DeckItemHeads[deck];
    for (std::int32_t steps = 0; i < kItemInstanceCount && steps < kItemInstanceCount; ++steps) {
        if (steps == n) return Tagged(VK_ITEMKIND, g_ItemInstances[i].Kind());
        i = g_ItemNext[i];
    }
    return kTaggedFalse;
}

std::uint32_t GroupInLocation(std::int32_t group, std::int32_t location) {
    if (location < 0 || location >= kLocationCount) return kTaggedFalse;
    const Location& l = g_Locations[location];
    // Asks for the deck's characters 0, 1, 2 and so on until the answer is negative, so the first
    // match in the deck's order wins. Deck, group and cell must all agree.
    for (std::int32_t n = 0, c = CharacterOnDeck(l.deck, 0); c >= 0;
         c = CharacterOnDeck(l.deck, ++n)) {
        const std::uint8_t* block = PersonalBlock(c);
        if (block != nullptr && block[2] == group &&
            g_CrewState.characters[c].position.cell == l.cell)
            return Tagged(VK_CHARACTER, static_cast<std::uint32_t>(c));
    }
    return kTaggedFalse;
}

// A character value's property.
std::uint32_t CharacterProperty(std::int32_t c, std::uint8_t p, ScriptInfo& context,
                                std::uint32_t& cursor) {
    // The block is used without a null test, so c must be a valid character number; ReadProperty
    // makes sure of that through CharacterOf.
    const std::uint8_t* block = PersonalBlock(c);
    const Character& ch = g_CrewState.characters[c];
    // Takes a 64-bit position so that adding a base to a script's index cannot overflow, and
    // answers false outside the 108 bytes.
    auto byte = [&](std::int64_t at) {
        if (at < 0 || at >= kPersonalBlockBytes) return kTaggedFalse;
        return Tagged(VK_INT, block[at]);
    };
    if (p <= 12) return byte(p);
    if (p == 13 || p == 14) {
        // These two properties are followed by an index expression in the bytecode, which must be
        // read here to bring the cursor past it. Index 3 reads byte 16 for property 13 and byte 80
        // for property 14.
        const std::int64_t i = TagInt(Evaluate(context, cursor));
        // The limit stops property 13 from running on into the bytes from 77 up, which property 14
        // reads.
        if (p == 13) return i < kCharacterCount ? byte(13 + i) : kTaggedFalse;
        return byte(77 + i);
    }
    // Properties 15 to 39 are bytes 82 to 106 of the block.
    if (p <= 39) return byte(67 + p);
    // Properties 40 to 42 are bits 0 to 2 of byte 106, the same byte that property 39 gives whole.
    if (p <= 42) return TaggedBool((block[106] >> (p - 40)) & 1);
    if (p == 43) return Tagged(VK_INT, static_cast<std::uint32_t>(DoingKindOf(c)));
    if (p == 44) return TaggedBool(ch.flags & 0x02);
    // True only when bits 4 and 5 are both clear.
    if (p == 53) return TaggedBool((ch.flags & 0x30) == 0);
    if (p == 54) return TaggedBool(ch.flags & 0x40);
    return kTaggedFalse;
}

} // namespace

// Checks both the tag and the table range, so queries can take null as "not a character". The
// pointer leads to the live record, and query 25 writes through it.
Character* CharacterOf(std::uint32_t value) {
    if (TagKind(value) != VK_CHARACTER || TagValue(value) >= kCharacterCount) return nullptr;
    return &g_CrewState.characters[TagValue(value)];
}

std::uint32_t ActiveDeviceKind() {
    const std::int32_t kind = ActiveDevice();
    return kind < 0 ? kNoItemValue : Tagged(VK_ITEMKIND, static_cast<std::uint32_t>(kind));
}

std::uint32_t ReadProperty(std::uint32_t value, ScriptInfo& context, std::uint32_t& cursor) {
    // The property number is read before the value is looked at, so the cursor passes it even when
    // the value has no such property.
    const std::uint8_t p = ReadByte(cursor);
    if (CharacterOf(value) != nullptr) return CharacterProperty(TagInt(value), p, context, cursor);
    if (TagKind(value) == VK_CHARACTER) {
        // A character outside the table: its index expression is still read.
        if (p == 13 || p == 14) Evaluate(context, cursor);
        return kTaggedFalse;
    }
    if (TagKind(value) == VK_STATION) {
        switch (p) {
        case 49:
            return Tagged(VK_INT, static_cast<std::uint32_t>(g_StoryCounter));
        case 50:
            return TaggedBool(MachineDecaySwitch() != 0);
        case 51:
            return Tagged(VK_INT, static_cast<std::uint32_t>(g_StationPoints));
        case 52:
            return Tagged(VK_INT, static_cast<std::uint32_t>(ShipAltitude()));
        default:
            return kTaggedFalse;
        }
    }
    // For a character, 39 means a byte of the personal block; characters have already returned
    // above, so here it is an item instance's quantity.
    if (p == 39) {
        const ItemInstance* item = Instance(TagInt(value));
        return item != nullptr ? Tagged(VK_INT, static_cast<std::uint32_t>(item->Quantity()))
                               : kTaggedFalse;
    }
    if (p == 48) {
        const std::int32_t kind = TagInt(value);
        return kind < kItemKindCount ? Tagged(VK_INT, g_ItemKinds[kind].weight) : kTaggedFalse;
    }
    return kTaggedFalse;
}

// Operands come in three shapes: a raw word (code 0), single expressions, or an argument list read
// by EvaluateArgs. Each case reads its operands before testing them, so the cursor ends past them
// even when the answer is false; a new case must do the same or the following bytecode is read out
// of step.
std::uint32_t ScriptQuery(ScriptInfo& context, std::uint8_t code, std::uint32_t& cursor) {
    std::uint32_t args[kScriptArgs] = {};
    switch (code) {
    case 0: {
        // The script number is a plain word in the bytecode, not an expression. A missing script
        // must be ruled out before ScriptFlags, which indexes the file unchecked.
        const std::uint32_t header = GetScript(ReadWord(cursor));
        return TaggedBool(header != kNoScriptHeader &&
                          (ScriptFlags(header) & ScriptFlag::kArmed) != 0);
    }
    case 1: {
        EvaluateArgs(context, cursor, args);
        const std::int32_t member = ScriptGroupMember(TagInt(args[0]), TagInt(args[1]));
        // No such member gives the integer 0 here, not kTaggedFalse.
        return member >= 0 ? Tagged(VK_CHARACTER, static_cast<std::uint32_t>(member))
                           : Tagged(VK_INT, 0);
    }
    case 2: {
        // Whether the character holds (or works out) the fact with that value.
        EvaluateArgs(context, cursor, args);
        const Character* c = CharacterOf(args[0]);
        FactAnswer answer;
        // QueryFact has to run before answer.value is compared, which the order of the && terms
        // ensures. Only the low byte of its result counts, and only the low 12 bits of the fourth
        // operand: 0x1005 is compared as 5.
        return TaggedBool(c != nullptr &&
                          (QueryFact(*c, TagInt(args[1]), TagInt(args[2]), 0, answer, 0) & 0xFF) &&
                          answer.value == (TagInt(args[3]) & 0xFFF));
    }
    case 9:
        EvaluateArgs(context, cursor, args);
        return TaggedBool(CharacterOf(args[0]) != nullptr &&
                          TestTopicBit(TagInt(args[0]), TagInt(args[1])));
    case 3: {
        const Character* c = CharacterOf(Evaluate(context, cursor));
        if (c == nullptr) return kTaggedFalse;
        const std::int32_t location = GetLocationAt(c->position);
        if (location >= 0) return Tagged(VK_LOCATION, static_cast<std::uint32_t>(location));
        // Outside any location the place is packed as deck and low byte of the cell: deck 3, cell
        // 18 gives 3 * 256 + 18 = 786.
        return Tagged(VK_INSTANCE, static_cast<std::uint32_t>(c->position.deck) << 8 |
                                       (c->position.cell & 0xFF));
    }
    case 4:
        EvaluateArgs(context, cursor, args);
        return TaggedBool(HoldsKind(args[0], args[1]));
    case 5: {
        EvaluateArgs(context, cursor, args);
        const Character* c = CharacterOf(args[0]);
        return TaggedBool(c != nullptr && c->position.deck == TagInt(args[1]) &&
                          c->position.cell == TagInt(args[2]));
    }
    case 6: {
        EvaluateArgs(context, cursor, args);
        const Character* a = CharacterOf(args[0]);
        const Character* b = CharacterOf(args[1]);
        return TaggedBool(a != nullptr && b != nullptr &&
                          IsPositionNear(a->position, b->position, kNearDistance, 0));
    }
    case 7: {
        EvaluateArgs(context, cursor, args);
        const std::uint32_t header = GetScript(TagInt(args[0]));
        if (header == kNoScriptHeader || (ScriptFlags(header) & ScriptFlag::kArmed) == 0)
            return Tagged(VK_INT, 0);
        // The fewer runs left, the higher the answer: 3 left gives 65532 and none left 65535. A
        // script that is missing or not armed gives 0, which this subtraction cannot reach, as the
        // runs left are one byte.
        return Tagged(VK_INT, 65535u - ScriptRunsLeft(header));
    }
    case 8:
        return Tagged(
            VK_INT, static_cast<std::uint32_t>(RandomBelow(TagInt(Evaluate(context, cursor))) + 1));
    case 10: {
        // The object's expression comes first in the bytecode and the property number after it, so
        // the two reads must stay in this order.
        const std::uint32_t object = Evaluate(context, cursor);
        return ReadProperty(object, context, cursor);
    }
    case 11:
    case 12:
        // The operands are evaluated only to move the cursor past them; the answer is 0 in either
        // case.
        EvaluateArgs(context, cursor, args);
        return 0;
    case 13:
        return Tagged(VK_ITEMKIND, Evaluate(context, cursor));
    case 14:
        // Turns a computed number into a character value. The number is not checked against the
        // table here; CharacterOf turns away one that is too large when the value is used.
        return Tagged(VK_CHARACTER, Evaluate(context, cursor));
    case 15:
        return Tagged(VK_LOCATION, Evaluate(context, cursor));
    case 16: {
        const std::int32_t count = EvaluateArgs(context, cursor, args);
        // Every argument has been evaluated by now, not just the one picked, so a query 25 among
        // them clears its flag either way. An empty list gives 0 without a draw.
        return count > 0 ? args[RandomBelow(count)] : Tagged(VK_INT, 0);
    }
    case 17:
        EvaluateArgs(context, cursor, args);
        // The base and the index are added in 64 bits, so a large pair reaches ReadGlobal as its
        // true sum instead of overflowing.
        return ReadGlobal(std::int64_t{TagInt(args[0])} + TagInt(args[1]));
    case 18:
        EvaluateArgs(context, cursor, args);
        return Tagged(VK_ITEMKIND,
                      static_cast<std::uint32_t>(NextTeamKind(TagInt(args[0]), TagInt(args[1]))));
    case 19: {
        const Character* c = CharacterOf(Evaluate(context, cursor));
        return c != nullptr ? Tagged(VK_WORD, static_cast<std::uint32_t>(WorkTeamOf(c->index)))
                            : kTaggedFalse;
    }
    case 20: {
        const std::int32_t deck = TagInt(Evaluate(context, cursor));
        // The upper limit guards the table read; a deck past the end has 0 cells.
        return Tagged(VK_INT,
                      deck < kDeckCount ? static_cast<std::uint32_t>(kDeckInfo[deck].cells) : 0u);
    }
    case 21:
        EvaluateArgs(context, cursor, args);
        return NthKindOnDeck(TagInt(args[0]), TagInt(args[1]));
    case 22:
        EvaluateArgs(context, cursor, args);
        return GroupInLocation(TagInt(args[0]), TagInt(args[1]));
    case 23: {
        EvaluateArgs(context, cursor, args);
        const Character* c = CharacterOf(args[0]);
        // A comparison with 2 also holds while the figure is not shown, since FigureSequenceOf
        // answers 2 then.
        return TaggedBool(c != nullptr && FigureSequenceOf(c->index) == TagInt(args[1]));
    }
    case 24: {
        const Character* c = CharacterOf(Evaluate(context, cursor));
        return c != nullptr ? Tagged(VK_INT, c->position.deck) : kTaggedFalse;
    }
    case 25: {
        Character* c = CharacterOf(Evaluate(context, cursor));
        if (c == nullptr) return kTaggedFalse;
        // Asking uses the flag up: bit 7 is noted, then cleared, so a second query answers false
        // until something sets the bit again.
        const bool given = (c->flags & 0x80) != 0;
        c->flags = static_cast<std::uint8_t>(c->flags & ~0x80);
        return TaggedBool(given);
    }
    case 26: {
        const Character* c = CharacterOf(Evaluate(context, cursor));
        return c != nullptr ? Tagged(VK_TIME, static_cast<std::uint32_t>(OwnTimeOf(c->index)))
                            : kTaggedFalse;
    }
    // An unknown code reads no operands, so the cursor stays where it was.
    default:
        return 0;
    }
}
