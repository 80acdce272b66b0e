// Stand-ins for the help and dialog calls, until the platform's help viewer and dialogs
// replace them. Each call records itself.
#include "shell/settings_pending.h"

namespace settings_pending {
std::int32_t g_HelpCalls = 0;
HelpCall g_LastHelp{nullptr, 0, nullptr};
std::int32_t g_DialogCalls = 0;
const char* g_LastDialog = nullptr;
} // namespace settings_pending

// Stand-in until the platform's help call exists: there is no help viewer here.
std::int32_t ShowHelp(const char* file, std::uint32_t command, const char* keyword) {
    ++settings_pending::g_HelpCalls;
    settings_pending::g_LastHelp = {file, command, keyword};
    return 0;
}

// Stand-in until the platform's dialogs exist: no template is registered.
std::intptr_t ShowModalDialog(const char* templateName) {
    ++settings_pending::g_DialogCalls;
    settings_pending::g_LastDialog = templateName;
    return -1;
}
