// The script machine: the loaded script file and its trigger lists, the 320 script globals,
// the 100 script contexts with starting, stepping and ending scripts, and the scripts' saved
// section.
#pragma once

#include <cstdint>

#include "crew/script_values.h"

struct ScriptTrigger;

constexpr std::int32_t kScriptFileNumber = 102;
constexpr std::int32_t kScriptCount = 800;
constexpr std::uint32_t kScriptTableBytes = kScriptCount * 4;
// Header: u16 flags, u16 trigger, u32 list link, u8 event, u8 repeat flags, u8 runs left.
constexpr std::uint32_t kScriptHeaderBytes = 11;
// Routine scripts run from here; other scripts' condition starts at the header's end.
constexpr std::uint32_t kRoutineBodyOffset = 12;
constexpr std::int32_t kScriptGlobalCount = 320;
constexpr std::int32_t kScriptParams = 7;
constexpr std::int32_t kScriptWaitValues = 5;
constexpr std::int32_t kScriptContextCount = 100;
constexpr std::uint32_t kNoScriptHeader = 0xFFFFFFFF;

namespace ScriptFlag {
constexpr std::uint16_t kRunning = 0x01;
constexpr std::uint16_t kArmed = 0x02;
constexpr std::uint16_t kHasRun = 0x04;
} // namespace ScriptFlag
// Repeat flags: the script never runs out.
constexpr std::uint8_t kScriptRepeats = 0x02;

// A reference to a script context, which is also its saved form: {1, n} pool record n, {2, n}
// character n's own context, {0, 0} none.
struct ScriptRef {
    std::uint8_t kind = 0;
    std::uint8_t index = 0;
    bool operator==(const ScriptRef&) const = default;
};
namespace ScriptRefKind {
constexpr std::uint8_t kNone = 0;
constexpr std::uint8_t kPool = 1;
constexpr std::uint8_t kCharacter = 2;
} // namespace ScriptRefKind

// One running script. The header and the cursor are byte offsets into the loaded file, resolved
// at each use; the data (event byte, repeat flags, runs left) lies at header + 8.
struct ScriptInfo {
    ScriptRef next;
    std::uint32_t cursor = 0;
    std::uint32_t header = kNoScriptHeader;
    std::uint8_t waitFlag = 0;
    std::uint8_t started = 0;
    std::uint16_t owner = 0;
    std::uint32_t waitValues[kScriptWaitValues] = {};
    std::uint32_t params[kScriptParams] = {};
};

// The loaded file: its bytes and size (none loaded: null and 0), and its section (-1 when the
// bytes were handed in).
struct ScriptFile {
    std::uint8_t* bytes = nullptr;
    std::uint32_t size = 0;
    std::int32_t section = -1;
    // The sections memory the section was taken from.
    std::uint32_t generation = 0;
};
extern ScriptFile g_ScriptFile;
// The list links, one node per script number, in place of the header's own link word.
extern ScriptTrigger g_ScriptLinks[kScriptCount];
// The two routine lists, their position 0 first.
extern ScriptTrigger* g_DutyRoutines;
extern ScriptTrigger* g_LeisureRoutines;
extern std::uint32_t g_ScriptGlobals[kScriptGlobalCount];
extern ScriptInfo g_ScriptPool[kScriptContextCount];
extern ScriptRef g_FreeScripts;
// The world state to return to after a scripted conversation; carried in the section.
extern std::uint32_t g_PendingWorldState;
// Raised by a command handler that stops its script for this frame.
extern std::int32_t g_ScriptEnded;

// Loads SCRIPT.OUT and attaches its scripts (see AttachScriptFile); 0 when it cannot be read.
std::int32_t LoadScriptFile();
// Makes the bytes the loaded file: the globals cleared, every list rebuilt, script 0 armed and
// the free list made. The caller keeps the bytes alive and writable.
void AttachScriptFile(std::uint8_t* bytes, std::uint32_t size);
// Lets the file go (its section freed) and empties every list and context.
void ReleaseScriptFile();
void AttachAllScripts();
void AttachScript(std::int32_t script);
// The header offset of script n, or kNoScriptHeader.
std::uint32_t GetScript(std::int32_t script);
// The script number of a header offset or list node, -1 when none.
std::int32_t ScriptNumberOf(std::uint32_t header);
std::int32_t ScriptNumberOf(const ScriptTrigger* node);

// Header fields of a loaded script (the header offset must be valid).
std::uint16_t ScriptFlags(std::uint32_t header);
void SetScriptFlags(std::uint32_t header, std::uint16_t flags);
std::uint8_t& ScriptRunsLeft(std::uint32_t header);
std::uint8_t& ScriptRepeat(std::uint32_t header);
std::uint8_t ScriptEvent(std::uint32_t header);

// Bounds-checked little-endian reads at the cursor, which they advance; a read that would leave
// the file answers 0 and raises the fault that ends the running script.
std::uint8_t ReadByte(std::uint32_t& cursor);
std::uint16_t ReadWord(std::uint32_t& cursor);
std::uint32_t ReadDword(std::uint32_t& cursor);
// Raises the fault with its reason (the first reason of a step is the one reported).
void ScriptFault(const char* reason);
extern const char* g_ScriptFault;

// Contexts and lists.
ScriptInfo* ResolveScriptRef(ScriptRef ref);
ScriptRef RefOf(const ScriptInfo& context);
ScriptRef& RunningScripts();
ScriptTrigger*& GlobalScripts();
void PushScriptNode(ScriptRef& head, ScriptInfo& context);
void UnlinkScriptNode(ScriptRef& head, ScriptInfo& context);
void ClearScriptInfo(ScriptInfo& context);

std::int32_t OfferEvent(std::int32_t script, std::int32_t event, const std::uint32_t* params);
std::int32_t OfferEventToList(ScriptTrigger* head, std::int32_t event, const std::uint32_t* params);
void StartScript(std::uint32_t header, std::uint32_t cursor, const std::uint32_t* params);
void StepScripts();
void StepScript(ScriptInfo& context);
// Runs the command at the cursor; 1 when the script stops for this frame.
std::int32_t ExecuteCommand(ScriptInfo& context);
void EndScript(ScriptInfo& context);
// The events with u32 parameters (null: none).
std::int32_t FireScriptWords(std::int32_t event, const std::uint32_t* params);

// Section 9 of the saved game, through the save stream.
void SaveScripts();
void LoadScripts();
// A context reference as its 2 bytes; loading one that names no context gives none and answers
// false. A context in its saved form (56 bytes: the script by number, the cursor as an offset
// from its header), and back.
void SaveScriptReference(ScriptRef ref);
bool LoadScriptReference(ScriptRef& ref);
void SaveScriptInfo(const ScriptInfo& context);
void LoadScriptInfo(ScriptInfo& context);
// The pool's record n (0..99), or null.
ScriptInfo* ScriptPoolRecord(std::int32_t n);

// The lists and contexts that the crew records hold: a character's own script list and
// context, a group's script list.
constexpr std::int32_t kScriptGroupCount = 5;
ScriptTrigger*& CharacterScripts(std::int32_t character);
ScriptTrigger*& GroupScripts(std::int32_t group);
ScriptInfo& OwnScriptContext(std::int32_t character);

// Calls into the routines and the Activities that the scripts make.
void SetRoutine(std::int32_t character, std::int32_t routine, std::int32_t onDuty);
// The character's own context was taken off the running scripts (its script went wrong or is
// gone): its routine no longer counts as running, so the next routine it is given starts.
void RoutineTakenOff(std::int32_t character);
void MarkOrderedActivityHeld(std::uint32_t activity);
