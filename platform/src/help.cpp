// Help that has nothing to show: no help viewer exists here. Help requests are kept while a
// test records them.
#include <mutex>

#include "hooks.h"
#include "host_memory.h"
#include "plat/kernel.h"
#include "plat/user.h"

namespace plat {

namespace detail {

HelpState& Help() {
    static HelpState state;
    return state;
}
std::mutex& HelpMutex() {
    static std::mutex m;
    return m;
}

} // namespace detail

BOOL WinHelpA(HWND, LPCSTR helpFile, UINT command, ULONG_PTR data) {
    detail::HostHeapScope hostHeap;
    std::lock_guard lock(detail::HelpMutex());
    detail::HelpState& help = detail::Help();
    if (help.recording) {
        detail::HelpRequestRecord request;
        request.file = helpFile ? helpFile : "";
        request.command = command;
        const bool keyword = command == HELP_KEY || command == HELP_PARTIALKEY;
        if (keyword && data != 0) request.keyword = reinterpret_cast<const char*>(data);
        help.requests.push_back(std::move(request));
    }
    return 0;
}

} // namespace plat
