// The open-file dialog: answered by the test script, or cancelled where no user can answer.
#include "plat/comdlg.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "file_hooks.h"

namespace plat {

namespace detail {

DialogState& Dialogs() {
    static auto* state = new (std::malloc(sizeof(DialogState))) DialogState;
    return *state;
}
std::mutex& DialogMutex() {
    static std::mutex m;
    return m;
}

} // namespace detail

namespace {

detail::HostString JoinFilter(const char* filter) {
    detail::HostString joined;
    if (filter == nullptr) return joined;
    for (const char* p = filter; *p; p += std::strlen(p) + 1) {
        if (!joined.empty()) joined += '|';
        joined += p;
    }
    return joined;
}

void Notify(OPENFILENAMEA* dialog, UINT code) {
    OFNOTIFYA notice;
    notice.hdr.code = code;
    notice.lpOFN = dialog;
    notice.pszFile = dialog->lpstrFile;
    dialog->lpfnHook(nullptr, WM_NOTIFY, 0, reinterpret_cast<std::intptr_t>(&notice));
}

} // namespace

BOOL GetOpenFileNameA(OPENFILENAMEA* dialog) {
    if (dialog == nullptr) return 0;
    detail::DialogRecord record;
    record.title = dialog->lpstrTitle ? dialog->lpstrTitle : "Open";
    record.filter = JoinFilter(dialog->lpstrFilter);
    record.defaultExtension = dialog->lpstrDefExt ? dialog->lpstrDefExt : "";
    record.flags = dialog->Flags;
    record.fileBufferSize = dialog->nMaxFile;

    detail::DialogAnswer answer;
    answer.cancel = true;
    {
        std::lock_guard lock(detail::DialogMutex());
        auto& state = detail::Dialogs();
        if (!state.answers.empty()) {
            answer = state.answers.front();
            state.answers.pop_front();
        } else if (!state.scripted) {
            std::fprintf(stderr, "[%s] %s: no user to answer, cancelled\n", record.title.c_str(),
                         record.filter.c_str());
        }
    }

    // The hook is called without the dialog's lock: it may write to the program's streams.
    const bool hooked = (dialog->Flags & OFN_ENABLEHOOK) && dialog->lpfnHook;
    if (hooked) {
        dialog->lpfnHook(nullptr, WM_INITDIALOG, 0, reinterpret_cast<std::intptr_t>(dialog));
        Notify(dialog, CDN_INITDONE);
        for (int i = 0; i < answer.folderChanges; ++i)
            Notify(dialog, CDN_FOLDERCHANGE);
    }

    BOOL result = 0;
    if (!answer.cancel && dialog->lpstrFile && answer.path.size() + 1 <= dialog->nMaxFile) {
        std::memcpy(dialog->lpstrFile, answer.path.c_str(), answer.path.size() + 1);
        const auto slash = answer.path.find_last_of("\\/:");
        const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
        const auto dot = answer.path.find_last_of('.');
        dialog->nFileOffset = static_cast<WORD>(nameStart);
        dialog->nFileExtension = static_cast<WORD>(
            dot == std::string::npos || dot < nameStart ? answer.path.size() : dot + 1);
        if (dialog->lpstrFileTitle && dialog->nMaxFileTitle > 0) {
            std::snprintf(dialog->lpstrFileTitle, dialog->nMaxFileTitle, "%s",
                          answer.path.c_str() + nameStart);
        }
        result = 1;
    }
    record.answered = result != 0;
    std::lock_guard lock(detail::DialogMutex());
    detail::Dialogs().shown.push_back(record);
    return result;
}

} // namespace plat
