// The scripts' section of the saved game: the scripts' flags and runs, the 100 contexts by
// script number and cursor offset, the globals, and the free list's head.
#include "core/output_stream.h"
#include "crew/script_commands.h"
#include "world/save_stream.h"

namespace {

// A reference read for a pool record's link: one outside the pool or the characters becomes
// an empty one, with a line on cerr.
ScriptRef ReadRef() {
    ScriptRef ref;
    ref.kind = g_SaveStream.ReadU8();
    ref.index = g_SaveStream.ReadU8();
    // The index byte has been read by now, so the stream stays in step, and a stray index beside
    // kNone is dropped.
    if (ref.kind == ScriptRefKind::kNone) return {};
    if (ResolveScriptRef(ref) != nullptr) return ref;
    // After a failed read the two bytes mean nothing, so the message is left out.
    if (cerr && !g_SaveStream.Failed())
        *cerr << "LoadScripts : context reference " << int{ref.kind} << "," << int{ref.index}
              << " does not exist: the list is empty\n";
    return {};
}

} // namespace

void SaveScriptReference(ScriptRef ref) {
    g_SaveStream.WriteU8(ref.kind);
    g_SaveStream.WriteU8(ref.index);
}

// Answers false only when the reference names something that does not resolve. An empty one counts
// as known, and in both cases `ref` ends up as the default.
bool LoadScriptReference(ScriptRef& ref) {
    ref.kind = g_SaveStream.ReadU8();
    ref.index = g_SaveStream.ReadU8();
    const bool known = ref.kind == ScriptRefKind::kNone || ResolveScriptRef(ref) != nullptr;
    if (!known || ref.kind == ScriptRefKind::kNone) ref = ScriptRef();
    return known;
}

// The order and widths of the fields must match LoadScriptInfo, since nothing in the record marks
// where a field starts.
void SaveScriptInfo(const ScriptInfo& r) {
    SaveStream& s = g_SaveStream;
    SaveScriptReference(r.next);
    const std::int32_t script = ScriptNumberOf(r.header);
    s.WriteU16(script < 0 ? 0xFFFF : static_cast<std::uint16_t>(script));
    s.WriteU8(r.waitFlag);
    s.WriteU8(r.started);
    // The cursor is stored relative to its header: header 1000 and cursor 1040 give 40, which
    // loading adds to wherever the script's header is then.
    s.WriteU16(static_cast<std::uint16_t>(script < 0 ? 0 : r.cursor - r.header));
    for (const std::uint32_t v : r.waitValues)
        s.WriteU32(v);
    for (const std::uint32_t v : r.params)
        s.WriteU32(v);
}

void LoadScriptInfo(ScriptInfo& r) {
    SaveStream& s = g_SaveStream;
    r.next = ReadRef();
    const std::uint16_t script = s.ReadU16();
    r.waitFlag = s.ReadU8();
    r.started = s.ReadU8();
    // Read as signed, so a stored 0xFFFE becomes -2 and is refused below.
    const auto offset = static_cast<std::int16_t>(s.ReadU16());
    for (std::uint32_t& v : r.waitValues)
        v = s.ReadU32();
    for (std::uint32_t& v : r.params)
        v = s.ReadU32();
    r.header = kNoScriptHeader;
    r.cursor = 0;
    // Every field has been read before this return, so the next record starts at the right byte.
    if (script == 0xFFFF || s.Failed()) return;
    const std::uint32_t header = GetScript(script);
    // The 64-bit sum cannot wrap, so the comparison with the file size also guards the byte read
    // at the end.
    const std::int64_t cursor = std::int64_t{header} + offset;
    if (header == kNoScriptHeader || offset < 0 || cursor >= g_ScriptFile.size) {
        if (cerr)
            *cerr << "LoadScripts : a context of script " << script << " at offset " << offset
                  << " has no script there: it is free\n";
        r.waitFlag = 0;
        return;
    }
    r.header = header;
    r.cursor = static_cast<std::uint32_t>(cursor);
    if (g_ScriptFile.bytes[r.cursor] == kCmdSayLine) r.waitFlag = 0;
}

void SaveScripts() {
    SaveStream& s = g_SaveStream;
    for (std::int32_t n = 0; n < kScriptCount; ++n) {
        const std::uint32_t header = GetScript(n);
        // A script without a header takes no bytes, so loading needs the same set of scripts
        // present or everything after it shifts.
        if (header == kNoScriptHeader) continue;
        s.WriteU8(ScriptRepeat(header));
        s.WriteU8(ScriptRunsLeft(header));
        s.WriteU16(ScriptFlags(header));
    }
    for (const ScriptInfo& r : g_ScriptPool)
        SaveScriptInfo(r);
    for (const std::uint32_t g : g_ScriptGlobals)
        s.WriteU32(g);
    s.WriteU32(g_PendingWorldState);
    SaveScriptReference(g_FreeScripts);
    s.Align4();
}

void LoadScripts() {
    SaveStream& s = g_SaveStream;
    for (std::int32_t n = 0; n < kScriptCount; ++n) {
        const std::uint32_t header = GetScript(n);
        if (header == kNoScriptHeader) continue;
        const std::uint8_t repeat = s.ReadU8();
        const std::uint8_t runs = s.ReadU8();
        const std::uint16_t flags = s.ReadU16();
        // Checked before storing, so a short save leaves this script's values, and all that
        // follows, untouched.
        if (s.Failed()) return;
        ScriptRepeat(header) = repeat;
        ScriptRunsLeft(header) = runs;
        SetScriptFlags(header, flags);
    }
    for (ScriptInfo& r : g_ScriptPool) {
        LoadScriptInfo(r);
        // The owner is not part of the saved record, so it is reset here.
        r.owner = 0;
    }
    for (std::uint32_t& g : g_ScriptGlobals)
        g = s.ReadU32();
    g_PendingWorldState = s.ReadU32();
    g_FreeScripts = ReadRef();
    s.SkipAlign4();
}
