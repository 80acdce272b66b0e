// Script expressions: terms, operators chained from the right, argument lists, and the global
// and parameter slots they read.
#include "core/output_stream.h"
#include "crew/character.h"
#include "crew/script_commands.h"
#include "crew/script_queries.h"
#include "world/game_clock.h"
#include "world/world_driver.h"
#include "world/world_state.h"

namespace {

// Nesting level shared by all evaluation. Evaluate raises and lowers it in pairs, also when a term
// faults, so it is back at 0 between expressions.
std::int32_t g_depth = 0;

// The parameter that each named parameter code 44..66 reads.
constexpr std::uint8_t kNamedParams[] = {2, 0, 3, 2, 3, 1, 3, 4, 5, 6, 2, 0,
                                         2, 1, 2, 0, 1, 0, 2, 0, 4, 2, 3};
// The group each group-member code 77..80 reads.
constexpr std::int32_t kMemberGroups[] = {0, 3, 2, 1};

// Declared ahead because terms and expressions call each other: Evaluate reads a term, and a term
// may hold a whole expression.
std::uint32_t EvalTerm(ScriptInfo& context, std::uint32_t& cursor);

// The right side is everything up to the end mark, since Evaluate reads the rest of the chain. So
// 10 - 3 - 2 gives 10 - (3 - 2) = 9, and no operator binds tighter than another.
std::uint32_t ApplyOperator(ScriptInfo& context, std::uint32_t& cursor, std::uint32_t left) {
    const std::uint8_t op = ReadByte(cursor);
    if (op == kExprEnd) return left;
    std::uint32_t right = Evaluate(context, cursor);
    const std::uint32_t kind = TagKind(left);
    // Comparisons look at the whole word, so against a topic the right side is given the topic
    // tag; a plain number could not equal it otherwise.
    if (kind == VK_TOPIC) right = Tagged(VK_TOPIC, right);
    const std::uint32_t l = TagValue(left);
    const std::uint32_t r = TagValue(right);
    switch (op) {
    case 0:
        // Arithmetic works on the bare values and the result takes the left side's kind: a time
        // plus a number is a time.
        return Tagged(kind, l + r);
    case 1:
        return Tagged(kind, l - r);
    case 2:
        return Tagged(kind, l * r);
    case 3:
        if (r == 0) {
            if (cerr) *cerr << "Scripts : division by zero gives 0\n";
            return Tagged(kind, 0);
        }
        // Whole-number division drops the remainder: 7 / 2 gives 3.
        return Tagged(kind, l / r);
    case 4:
        // Both sides have been evaluated by now, so `and` and `or` don't skip the right one, and a
        // fault in it counts even when the left decides.
        return TaggedBool(l != 0 && r != 0);
    case 5:
        return TaggedBool(l != 0 || r != 0);
    case 6:
        // From here on the tagged words are compared, kind included. The kind is in the top byte
        // and so outweighs the value: the number 5 and the time 5 are not equal.
        return TaggedBool(left > right);
    case 7:
        return TaggedBool(left >= right);
    case 8:
        return TaggedBool(left < right);
    case 9:
        return TaggedBool(left <= right);
    case 10:
        return TaggedBool(left == right);
    case 11:
        return TaggedBool(left != right);
    default:
        // An unknown operator gives the left side unchanged; the right side has been read, so the
        // cursor is still behind the expression.
        return left;
    }
}

std::uint32_t GroupMemberTerm(ScriptInfo& context, std::uint32_t& cursor, std::int32_t group) {
    const std::uint32_t index = TagValue(Evaluate(context, cursor));
    // Index 255 stands for the group as a whole and gives a group value instead of a character.
    if (index == 255) return Tagged(VK_GROUP, static_cast<std::uint32_t>(group));
    return Tagged(VK_CHARACTER, static_cast<std::uint32_t>(
                                    ScriptGroupMember(group, static_cast<std::int32_t>(index))));
}

std::uint32_t EvalTerm(ScriptInfo& context, std::uint32_t& cursor) {
    const std::uint8_t code = ReadByte(cursor);
    // The queries get the cursor by reference because their operands follow the code byte.
    if (code <= 26) return ScriptQuery(context, code, cursor);
    // The table turns a code into a parameter slot: 44 reads slot 2, 45 slot 0 and 46 slot 3.
    // Several codes share one slot.
    if (code >= 44 && code <= 66) return ReadParam(context, kNamedParams[code - 44]);
    switch (code) {
    case 27:
        return ReadGlobal(ReadWord(cursor));
    case 28: {
        // The base word comes before the index expression in the bytecode and must be read first.
        // The sum is 64 bits wide, so it can't wrap round into the valid range before ReadGlobal
        // checks it. Base 10 with index 3 reads global 13.
        const std::int64_t base = ReadWord(cursor);
        return ReadGlobal(base + TagValue(Evaluate(context, cursor)));
    }
    case 29:
        return ReadParam(context, ReadByte(cursor));
    case 30:
        return kTaggedTrue;
    case 31:
    case 36:
        return kTaggedFalse;
    case 32:
        // The tag is OR-ed onto the literal, so the value must fit in the low 24 bits to leave the
        // kind intact.
        return ReadDword(cursor) | VK_INT << 24;
    case 33:
        return ReadDword(cursor) | VK_TEXT << 24;
    case 34:
        return ReadDword(cursor) | VK_TIME << 24;
    case 35:
        // Acts as a pair of brackets: the inner expression has its own end mark, and the outer one
        // goes on after it. This is how a script gets (10 - 3) - 2 = 5.
        return Evaluate(context, cursor);
    case 37:
        return Tagged(VK_CHARACTER, kPlayerCharacter);
    case 38:
        // StartScript sets the owner of a pool record to 0, so this names the running character
        // only in a character's own context.
        return Tagged(VK_CHARACTER, context.owner);
    case 39:
        return Tagged(VK_CHARACTER, ReadByte(cursor));
    case 40:
        return Tagged(VK_ITEMKIND, ReadByte(cursor));
    case 41:
        return Tagged(VK_LOCATION, ReadByte(cursor));
    case 42:
        return Tagged(VK_WORD, ReadByte(cursor));
    case 43:
        return Tagged(VK_INSTANCE, ReadWord(cursor));
    case 67:
        return ActiveDeviceKind();
    case 68:
        return Tagged(VK_INT, static_cast<std::uint32_t>(g_ScriptWorldValue));
    case 74:
        return Tagged(VK_TIME, static_cast<std::uint32_t>(g_GameClock.units));
    case 77:
    case 78:
    case 79:
    case 80:
        return GroupMemberTerm(context, cursor, kMemberGroups[code - 77]);
    case 91:
        return Tagged(VK_STATION, 0);
    case 92:
        return Tagged(VK_INT, ReadByte(cursor));
    case 93:
        return Tagged(VK_INT, ReadWord(cursor));
    case 94:
        return Tagged(VK_INT, g_PlayerCharacter->position.deck);
    case 95:
        // True until the script has ended once, because kHasRun is set on ending and not on
        // starting. It therefore stays true throughout the first run.
        return TaggedBool(context.header != kNoScriptHeader &&
                          (ScriptFlags(context.header) & ScriptFlag::kHasRun) == 0);
    case 96:
        // Drawn anew at each evaluation, so a command that is run again while it waits may get
        // another routine.
        return Tagged(VK_INT, static_cast<std::uint32_t>(RandomLeisureRoutine()));
    default:
        return 0;
    }
}

} // namespace

// Reads one expression and leaves the cursor behind it. Callers must look at g_ScriptFault, since
// the 0 given after a fault is also an ordinary value.
std::uint32_t Evaluate(ScriptInfo& context, std::uint32_t& cursor) {
    if (g_ScriptFault != nullptr) return 0;
    // Operators count as well as brackets, since each right side is a nested call: a + b + c takes
    // three levels.
    if (g_depth >= kMaxExpressionDepth) {
        ScriptFault("an expression nests too deep");
        return 0;
    }
    // This one byte is a complete expression with no end mark after it.
    if (CodeAt(cursor) == kExprAlways) {
        ++cursor;
        return kTaggedTrue;
    }
    ++g_depth;
    std::uint32_t value = EvalTerm(context, cursor);
    if (g_ScriptFault == nullptr) {
        // A chain has a single end mark, taken by its innermost call; the outer ones return
        // without looking for another.
        if (CodeAt(cursor) == kExprEnd)
            ++cursor;
        else
            value = ApplyOperator(context, cursor, value);
    }
    --g_depth;
    return g_ScriptFault != nullptr ? 0 : value;
}

// `out` must have room for kScriptArgs values. Slots beyond the given count are not written, so
// the caller fills them beforehand.
std::int32_t EvaluateArgs(ScriptInfo& context, std::uint32_t& cursor, std::uint32_t* out) {
    const std::int32_t count = ReadByte(cursor);
    for (std::int32_t i = 0; i < count && g_ScriptFault == nullptr; ++i) {
        // Surplus arguments are evaluated and then dropped, because the cursor must still pass
        // them to reach the next command.
        const std::uint32_t value = Evaluate(context, cursor);
        if (i < kScriptArgs) out[i] = value;
    }
    if (count > kScriptArgs && cerr)
        *cerr << "Scripts : " << count << " arguments given, the last " << count - kScriptArgs
              << " dropped\n";
    // After a fault the count may exceed the values really read, so callers check for the fault
    // before they use it.
    return count < kScriptArgs ? count : kScriptArgs;
}

std::uint32_t ReadGlobal(std::int64_t index) {
    if (index < 0 || index >= kScriptGlobalCount) {
        if (cerr)
            *cerr << "Scripts : global " << static_cast<std::int32_t>(index)
                  << " does not exist: read as 0\n";
        // A bad index is reported but is no fault: the script runs on with the number 0.
        return Tagged(VK_INT, 0);
    }
    return g_ScriptGlobals[index];
}

void WriteGlobal(std::int64_t index, std::uint32_t value) {
    if (index < 0 || index >= kScriptGlobalCount) {
        if (cerr)
            *cerr << "Scripts : global " << static_cast<std::int32_t>(index)
                  << " does not exist: not written\n";
        return;
    }
    // The whole tagged word is stored, so a global takes on the kind of whatever was last written
    // to it.
    g_ScriptGlobals[index] = value;
}

std::uint32_t ReadParam(const ScriptInfo& context, std::int64_t index) {
    if (index < 0 || index >= kScriptParams) {
        if (cerr)
            *cerr << "Scripts : parameter " << static_cast<std::int32_t>(index)
                  << " does not exist: read as 0\n";
        return Tagged(VK_INT, 0);
    }
    return context.params[index];
}

void WriteParam(ScriptInfo& context, std::int64_t index, std::uint32_t value) {
    if (index < 0 || index >= kScriptParams) {
        if (cerr)
            *cerr << "Scripts : parameter " << static_cast<std::int32_t>(index)
                  << " does not exist: not written\n";
        return;
    }
    // Changes only this context; scripts started by the same event hold their own copies of the
    // parameters.
    context.params[index] = value;
}
