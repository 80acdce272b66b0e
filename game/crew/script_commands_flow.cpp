// Script commands of control flow, variables and script control, and the handlers' table.
#include "core/output_stream.h"
#include "crew/script_commands.h"

namespace {

// Only the exact false value jumps; any other result, integer 0 with its own tag included, goes on
// into the body. The offset counts from the end of its word.
std::uint32_t If(ScriptInfo& context, std::uint32_t k) {
    std::uint32_t at = k + 1;
    const std::uint32_t cond = Evaluate(context, at);
    const std::uint16_t o = ReadWord(at);
    return cond == kTaggedFalse ? at + o : at;
}

// The offset is unsigned, so this jumps only forward: at k = 100 the word ends at 103, and an
// offset of 20 leads to 123.
std::uint32_t Goto(ScriptInfo&, std::uint32_t k) {
    std::uint32_t at = k + 1;
    const std::uint16_t o = ReadWord(at);
    return at + o;
}

// Leaves the loop when the condition is exactly true; else one pass of the body per frame.
std::uint32_t LoopTest(ScriptInfo& context, std::uint32_t k) {
    // The offset stands before the condition, so the exit is counted from k + 3 and not from the
    // cursor after the condition.
    std::uint32_t at = k + 1;
    const std::uint16_t o = ReadWord(at);
    if (Evaluate(context, at) == kTaggedTrue) return k + 3 + o;
    g_ScriptEnded = 1;
    return at;
}

// Keeps its counter in a global or parameter slot between frames. For 1 to 3 a slot at 0 gives 1,
// 2 and 3 on successive passes; the next gives 4, which stores 0 and leaves. The stored 0 lies
// below the low bound, so a later entry starts at 1 again. With low above high it leaves at once.
std::uint32_t CountingLoop(ScriptInfo& context, std::uint32_t k) {
    std::uint32_t at = k + 1;
    const std::uint16_t o = ReadWord(at);
    // Byte 29 marks a parameter slot, whose number is one byte; a global's number is a word.
    // Reading the wrong width would shift every operand after it.
    const bool isParam = ReadByte(at) == 29;
    const std::int64_t slot = isParam ? ReadByte(at) : ReadWord(at);
    ReadByte(at);
    const std::uint32_t low = Evaluate(context, at);
    const std::uint32_t high = Evaluate(context, at);
    // Bounds from a failed evaluation must not reach the slot, so the counter stays unchanged.
    if (g_ScriptFault != nullptr) return at;
    std::uint32_t v = isParam ? ReadParam(context, slot) : ReadGlobal(slot);
    v = v < low || v > high ? low : v + 1;
    const bool done = v > high;
    const std::uint32_t stored = done ? 0 : v;
    if (isParam)
        WriteParam(context, slot, stored);
    else
        WriteGlobal(slot, stored);
    if (done) return k + 3 + o;
    g_ScriptEnded = 1;
    return at;
}

std::uint32_t Back(ScriptInfo&, std::uint32_t k) {
    std::uint32_t at = k + 1;
    const std::uint16_t o = ReadWord(at);
    // At k = 200 the word ends at 203 and an offset of 50 leads back to 153. A larger offset than
    // the cursor would wrap the unsigned difference, hence the fault.
    if (o > at) ScriptFault("a jump leaves the file");
    return at - o;
}

// A character's own context goes on where its fallback routine put the cursor (as after a
// routine command), not after the ended script's last byte, which may be another script's header.
std::uint32_t End(ScriptInfo& context, std::uint32_t k) {
    // Must run before the cursor is read below, since ending the script is what may move it.
    EndScript(context);
    return RefOf(context).kind == ScriptRefKind::kCharacter ? context.cursor : k + 1;
}

// Answering its own position keeps the script standing on this command.
std::uint32_t Halt(ScriptInfo&, std::uint32_t k) {
    return k;
}

// One byte after the code is skipped, and another before the count. Base 100, index 5 and count 3
// fill globals 105 to 107. A fault stops the run, but values already written stay.
std::uint32_t SetGlobalRun(ScriptInfo& context, std::uint32_t k) {
    std::uint32_t at = k + 2;
    const std::int64_t base = ReadWord(at);
    const std::int64_t index = TagValue(Evaluate(context, at));
    ReadByte(at);
    const std::int32_t n = ReadByte(at);
    for (std::int32_t i = 0; i < n && g_ScriptFault == nullptr; ++i) {
        const std::uint32_t value = Evaluate(context, at);
        if (g_ScriptFault == nullptr) WriteGlobal(base + index + i, value);
    }
    return at;
}

std::uint32_t SetParam(ScriptInfo& context, std::uint32_t k) {
    std::uint32_t at = k + 1;
    const std::int64_t index = ReadWord(at);
    const std::uint32_t value = Evaluate(context, at);
    if (g_ScriptFault == nullptr) WriteParam(context, index, value);
    return at;
}

std::uint32_t SetGlobal(ScriptInfo& context, std::uint32_t k) {
    std::uint32_t at = k + 1;
    const std::int64_t index = ReadWord(at);
    const std::uint32_t value = Evaluate(context, at);
    if (g_ScriptFault == nullptr) WriteGlobal(index, value);
    return at;
}

// The sum is made in 64 bits, so a large index cannot wrap back into the array; WriteGlobal then
// checks it.
std::uint32_t SetGlobalAt(ScriptInfo& context, std::uint32_t k) {
    std::uint32_t at = k + 1;
    const std::int64_t base = ReadWord(at);
    const std::int64_t index = TagValue(Evaluate(context, at));
    const std::uint32_t value = Evaluate(context, at);
    if (g_ScriptFault == nullptr) WriteGlobal(base + index, value);
    return at;
}

// The result is dropped, but the evaluation is still needed to move the cursor past the
// expression.
std::uint32_t Discard(ScriptInfo& context, std::uint32_t k) {
    std::uint32_t at = k + 1;
    Evaluate(context, at);
    return at;
}

// A number without a script is passed over. Only a repeating script gets its run count set back to
// 255; the event is fired last, after the flag and the count are in place.
std::uint32_t Arm(ScriptInfo&, std::uint32_t k) {
    std::uint32_t at = k + 1;
    const std::uint32_t header = GetScript(ReadWord(at));
    if (header == kNoScriptHeader) return at;
    SetScriptFlags(header, ScriptFlags(header) | ScriptFlag::kArmed);
    if (ScriptRepeat(header) & kScriptRepeats) ScriptRunsLeft(header) = 255;
    FireScriptWords(25, nullptr);
    return at;
}

std::uint32_t Disarm(ScriptInfo&, std::uint32_t k) {
    std::uint32_t at = k + 1;
    const std::uint32_t header = GetScript(ReadWord(at));
    if (header != kNoScriptHeader)
        SetScriptFlags(header,
                       static_cast<std::uint16_t>(ScriptFlags(header) & ~ScriptFlag::kArmed));
    return at;
}

// Serves codes 11 and 12, which differ only in the last argument of SetRoutine, so the code byte
// is read again at k. The frame's run ends even when the value names no character.
std::uint32_t Routine(ScriptInfo& context, std::uint32_t k) {
    std::uint32_t at = k + 1;
    const std::uint32_t character = Evaluate(context, at);
    const std::uint32_t routine = Evaluate(context, at);
    if (g_ScriptFault != nullptr) return at;
    if (CharacterOf(character) != nullptr)
        SetRoutine(static_cast<std::int32_t>(TagValue(character)),
                   static_cast<std::int32_t>(TagValue(routine)), CodeAt(k) == 11 ? 1 : 0);
    g_ScriptEnded = 1;
    // A character's own routine that was switched goes on from the new routine's body; any
    // other script, and an own routine that switched someone else's, goes on after the command
    // (its cursor still stands on it, and going on there would switch again every frame).
    return context.cursor != k ? context.cursor : at;
}

// Entries no group fills stay null, which is how ScriptCommandFor reports a code without a
// handler.
ScriptCommand g_table[kScriptCommandCount] = {};
bool g_tableMade = false;

} // namespace

void AddFlowCommands(ScriptCommand* table) {
    table[1] = If;
    table[3] = Goto;
    table[4] = LoopTest;
    table[5] = CountingLoop;
    table[6] = Back;
    table[41] = End;
    for (const std::uint8_t code : {14, 15, 16, 26, 27, 35})
        table[code] = Halt;
    table[10] = SetGlobalRun;
    table[32] = SetParam;
    table[33] = SetGlobal;
    table[34] = SetGlobalAt;
    table[58] = Discard;
    table[9] = Arm;
    table[13] = Disarm;
    table[11] = Routine;
    table[12] = Routine;
}

// The table is filled on the first call, so handlers are found without a separate setup step. The
// range check matters because a code byte can be as high as 255, while the table ends at 61.
ScriptCommand ScriptCommandFor(std::uint8_t code) {
    if (!g_tableMade) {
        AddFlowCommands(g_table);
        AddWorldCommands(g_table);
        AddCrewCommands(g_table);
        g_tableMade = true;
    }
    return code < kScriptCommandCount ? g_table[code] : nullptr;
}
