// The command handlers' table and the helpers the handler groups share.
#pragma once

#include <cstdint>

#include "crew/script_machine.h"

// A handler gets the context and the position K of its code byte and answers the cursor of the
// next command; answering K makes the command wait.
using ScriptCommand = std::uint32_t (*)(ScriptInfo& context, std::uint32_t k);
constexpr std::int32_t kScriptCommandCount = 62;

// Each group puts its handlers into the table.
void AddFlowCommands(ScriptCommand* table);
void AddWorldCommands(ScriptCommand* table);
void AddCrewCommands(ScriptCommand* table);
void AddTalkCommands(ScriptCommand* table);
void AddKnowledgeCommands(ScriptCommand* table);

// The handler of a code, or null when the code has none.
ScriptCommand ScriptCommandFor(std::uint8_t code);
// The code byte at an offset, or 0xFF outside the file.
std::uint8_t CodeAt(std::uint32_t offset);

// Global and parameter slots that stay inside their arrays: an index outside reads as integer 0
// and is not written, with one line on cerr.
std::uint32_t ReadGlobal(std::int64_t index);
void WriteGlobal(std::int64_t index, std::uint32_t value);
std::uint32_t ReadParam(const ScriptInfo& context, std::int64_t index);
void WriteParam(ScriptInfo& context, std::int64_t index, std::uint32_t value);

// The character a value names (kind 2, index 0..63), or null.
struct Character;
Character* CharacterOf(std::uint32_t value);

// A command whose operand is an argument list: the action gets the values and their count.
template <void (*Act)(const std::uint32_t*, std::int32_t)>
std::uint32_t ArgList(ScriptInfo& context, std::uint32_t k) {
    std::uint32_t at = k + 1;
    std::uint32_t args[kScriptArgs] = {};
    const std::int32_t n = EvaluateArgs(context, at, args);
    if (g_ScriptFault == nullptr) Act(args, n);
    return at;
}

// Command codes that the machine itself looks for at a cursor.
constexpr std::uint8_t kCmdWaitTalk = 19;
constexpr std::uint8_t kCmdSayLine = 29;
constexpr std::uint8_t kCmdOrder = 44;
constexpr std::uint8_t kCmdMeet = 46;
