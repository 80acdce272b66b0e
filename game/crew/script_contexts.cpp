// The script contexts: the pool of 100 records, the running and free lists, offering events to
// scripts, starting, stepping and ending them, and the command dispatch.
#include <algorithm>

#include "core/output_stream.h"
#include "crew/crew_pending_record.h"
#include "crew/script_commands.h"
#include "world/world_objects.h"

ScriptInfo g_ScriptPool[kScriptContextCount];
ScriptRef g_FreeScripts;
std::uint32_t g_PendingWorldState = 0;
std::int32_t g_ScriptEnded = 0;

namespace {

// A script that runs this many commands in one frame without stopping is taken as looping for
// ever and ended.
constexpr std::int32_t kMaxCommandsPerStep = 100000;

// Header flags on ending: has run, not running, disarmed when no run is left.
void MarkEnded(std::uint32_t header) {
    if (header == kNoScriptHeader) return;
    std::uint16_t flags = ScriptFlags(header);
    flags = static_cast<std::uint16_t>((flags | ScriptFlag::kHasRun) & ~ScriptFlag::kRunning);
    if (ScriptRunsLeft(header) == 0)
        flags = static_cast<std::uint16_t>(flags & ~ScriptFlag::kArmed);
    SetScriptFlags(header, flags);
}

// Takes the context off the running list. A character's own context also tells its character,
// whose routine would otherwise count as running and never be put on the list again.
void UnlinkRunning(ScriptInfo& context) {
    UnlinkScriptNode(RunningScripts(), context);
    const ScriptRef ref = RefOf(context);
    if (ref.kind == ScriptRefKind::kCharacter) RoutineTakenOff(ref.index);
}

// Takes the context off the running list; a pool record goes back to the free list, a
// character's own context takes the leisure routine 0 (or, when `fresh` is false, no routine
// until it is given one again).
void ReleaseContext(ScriptInfo& context, bool fresh) {
    if (context.owner == 0 && RefOf(context).kind == ScriptRefKind::kPool) {
        UnlinkScriptNode(RunningScripts(), context);
        PushScriptNode(g_FreeScripts, context);
    } else if (fresh) {
        SetRoutine(context.owner, 0, 0);
    } else {
        UnlinkRunning(context);
        context.header = kNoScriptHeader;
    }
}

// Whether a disarmed script is kept until the talk command it stands at is over: a line or the
// wait for a talk's end, or a meeting that is waiting for its two talks (it must release them
// so that the two characters can go on).
bool HoldsTalk(const ScriptInfo& context, std::uint8_t code) {
    return code == kCmdSayLine || code == kCmdWaitTalk || (code == kCmdMeet && context.waitFlag);
}

bool OnRunningList(const ScriptInfo& context) {
    std::int32_t steps = 0;
    for (ScriptInfo* r = ResolveScriptRef(RunningScripts()); r != nullptr && steps < 200;
         r = ResolveScriptRef(r->next), ++steps)
        if (r == &context) return true;
    return false;
}

// Ends a script whose bytecode went wrong, whatever command it stands at.
void FaultEnd(ScriptInfo& context, std::uint32_t at) {
    if (cerr)
        *cerr << "Scripts : script " << ScriptNumberOf(context.header) << " ends at offset "
              << (at - std::min(at, context.header)) << ": " << g_ScriptFault << "\n";
    g_ScriptFault = nullptr;
    context.waitFlag = 0;
    MarkEnded(context.header);
    ReleaseContext(context, false);
    g_ScriptEnded = 1;
}

} // namespace

std::uint8_t CodeAt(std::uint32_t offset) {
    return offset < g_ScriptFile.size ? g_ScriptFile.bytes[offset] : 0xFF;
}

ScriptInfo* ResolveScriptRef(ScriptRef ref) {
    if (ref.kind == ScriptRefKind::kPool && ref.index < kScriptContextCount)
        return &g_ScriptPool[ref.index];
    if (ref.kind == ScriptRefKind::kCharacter && ref.index < 64)
        return &OwnScriptContext(ref.index);
    return nullptr;
}

ScriptInfo* ScriptPoolRecord(std::int32_t n) {
    return n >= 0 && n < kScriptContextCount ? &g_ScriptPool[n] : nullptr;
}

ScriptRef RefOf(const ScriptInfo& context) {
    if (&context >= g_ScriptPool && &context < g_ScriptPool + kScriptContextCount)
        return {ScriptRefKind::kPool, static_cast<std::uint8_t>(&context - g_ScriptPool)};
    for (std::int32_t c = 0; c < 64; ++c)
        if (&OwnScriptContext(c) == &context)
            return {ScriptRefKind::kCharacter, static_cast<std::uint8_t>(c)};
    return {};
}

void PushScriptNode(ScriptRef& head, ScriptInfo& context) {
    context.next = head;
    head = RefOf(context);
}

void UnlinkScriptNode(ScriptRef& head, ScriptInfo& context) {
    const ScriptRef self = RefOf(context);
    ScriptRef* link = &head;
    for (std::int32_t steps = 0; link->kind != ScriptRefKind::kNone && steps < 200; ++steps) {
        if (*link == self) {
            *link = context.next;
            context.next = ScriptRef();
            return;
        }
        link = &ResolveScriptRef(*link)->next;
    }
}

void ClearScriptInfo(ScriptInfo& context) {
    const ScriptRef next = context.next;
    context = ScriptInfo();
    context.next = next;
}

void StartScript(std::uint32_t header, std::uint32_t cursor, const std::uint32_t* params) {
    ScriptInfo* record = ResolveScriptRef(g_FreeScripts);
    if (record == nullptr) {
        if (cdebug) *cdebug << "There are no free scriptInfos to load that script\n";
        return;
    }
    UnlinkScriptNode(g_FreeScripts, *record);
    SetScriptFlags(header, ScriptFlags(header) | ScriptFlag::kRunning);
    record->header = header;
    record->cursor = cursor;
    record->waitFlag = 0;
    record->owner = 0;
    record->started = 1;
    for (std::int32_t i = 0; i < kScriptParams; ++i)
        record->params[i] = params != nullptr ? params[i] : 0;
    PushScriptNode(RunningScripts(), *record);
}

std::int32_t OfferEvent(std::int32_t script, std::int32_t event, const std::uint32_t* params) {
    const std::uint32_t header = GetScript(script);
    if (header == kNoScriptHeader) return 0;
    const std::uint16_t flags = ScriptFlags(header);
    if ((flags & ScriptFlag::kArmed) == 0 || (flags & ScriptFlag::kRunning) != 0 ||
        ScriptEvent(header) != event)
        return 0;
    ScriptInfo scratch;
    scratch.header = header;
    for (std::int32_t i = 0; i < kScriptParams; ++i)
        scratch.params[i] = params != nullptr ? params[i] : 0;
    if (ScriptRunsLeft(header) == 0) return 0;
    std::uint32_t cursor = header + kScriptHeaderBytes;
    g_ScriptFault = nullptr;
    const std::uint32_t result = Evaluate(scratch, cursor);
    if (g_ScriptFault != nullptr) {
        if (cerr)
            *cerr << "Scripts : script " << script << " condition at offset " << cursor - header
                  << ": " << g_ScriptFault << "\n";
        g_ScriptFault = nullptr;
        return 0;
    }
    const std::uint32_t kind = TagKind(result);
    if ((kind != VK_BOOL && kind != VK_INT) || TagValue(result) == 0) return 0;
    std::uint8_t& runs = ScriptRunsLeft(header);
    --runs;
    if ((ScriptRepeat(header) & kScriptRepeats) != 0 && runs == 0) runs = 255;
    StartScript(header, cursor, params);
    return 1;
}

std::int32_t OfferEventToList(ScriptTrigger* head, std::int32_t event,
                              const std::uint32_t* params) {
    std::int32_t started = 0;
    for (ScriptTrigger* node = head; node != nullptr; node = node->next)
        started |= OfferEvent(ScriptNumberOf(node), event, params);
    return started;
}

std::int32_t ExecuteCommand(ScriptInfo& context) {
    const std::uint32_t k = context.cursor;
    g_ScriptFault = nullptr;
    const std::uint8_t code = CodeAt(k);
    const ScriptCommand handler =
        code == 0xFF && k >= g_ScriptFile.size ? nullptr : ScriptCommandFor(code);
    if (k >= g_ScriptFile.size) {
        ScriptFault("the cursor leaves the file");
    } else if (handler == nullptr) {
        ScriptFault("a command code without a command");
    } else {
        // A cursor sent out of the file is caught when the next command is read.
        context.cursor = handler(context, k);
    }
    if (g_ScriptFault != nullptr) {
        FaultEnd(context, k);
        g_ScriptEnded = 0;
        return 1;
    }
    if (g_ScriptEnded) {
        g_ScriptEnded = 0;
        return 1;
    }
    return context.cursor == k ? 1 : 0;
}

void EndScript(ScriptInfo& context) {
    const std::uint8_t code = CodeAt(context.cursor);
    if (code == kCmdOrder && context.waitFlag) {
        MarkOrderedActivityHeld(context.waitValues[0]);
        context.waitFlag = 0;
    } else if (HoldsTalk(context, code)) {
        g_ScriptEnded = 1;
        return;
    }
    MarkEnded(context.header);
    ReleaseContext(context, true);
    g_ScriptEnded = 1;
}

void StepScript(ScriptInfo& context) {
    if (context.header == kNoScriptHeader || context.header >= g_ScriptFile.size) {
        UnlinkRunning(context);
        return;
    }
    const std::uint8_t code = CodeAt(context.cursor);
    if ((ScriptFlags(context.header) & ScriptFlag::kArmed) == 0 && !HoldsTalk(context, code)) {
        EndScript(context);
        g_ScriptEnded = 0;
        return;
    }
    for (std::int32_t n = 0;; ++n) {
        if (n == kMaxCommandsPerStep) {
            g_ScriptFault = "the script runs on without stopping";
            FaultEnd(context, context.cursor);
            g_ScriptEnded = 0;
            return;
        }
        if (ExecuteCommand(context)) return;
    }
}

void StepScripts() {
    // The pass takes the contexts running when it starts, each once: a step may unlink a
    // context and push it at the head again, or end one further down.
    ScriptInfo* pass[kScriptContextCount + 64];
    std::int32_t count = 0;
    for (ScriptInfo* r = ResolveScriptRef(RunningScripts());
         r != nullptr && count < kScriptContextCount + 64; r = ResolveScriptRef(r->next))
        pass[count++] = r;
    for (std::int32_t i = 0; i < count; ++i)
        if (OnRunningList(*pass[i])) StepScript(*pass[i]);
}
