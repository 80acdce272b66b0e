// Platform calls the shell's window uses before their own modules are in the build: the help
// viewer and the modal dialog. The player's settings are in shell_settings.h.
#pragma once

#include <cstdint>

#include "shell/shell_settings.h"

constexpr std::int32_t kActionAccessOpen = 5;
constexpr std::int32_t kActionCancelConfirmSpeech = 8;

// The help viewer's commands.
constexpr std::uint32_t kHelpKey = 0x0101;
constexpr std::uint32_t kHelpPartialKey = 0x0105;
constexpr std::uint32_t kHelpOnHelp = 0x0004;

// The help viewer: non-zero when it showed the help.
std::int32_t ShowHelp(const char* file, std::uint32_t command, const char* keyword);
// A modal dialog of the program's template, owned by the window: the dialog's result, -1 when
// the template cannot be had.
std::intptr_t ShowModalDialog(const char* templateName);

namespace settings_pending {
struct HelpCall {
    const char* file;
    std::uint32_t command;
    const char* keyword;
};
extern std::int32_t g_HelpCalls;
extern HelpCall g_LastHelp;
extern std::int32_t g_DialogCalls;
extern const char* g_LastDialog;
} // namespace settings_pending
