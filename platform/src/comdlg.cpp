// The open-file and save-file dialogs: answered by the test script; otherwise the open-file
// dialog is cancelled and the save-file dialog offers its proposed name through the host.
#include "plat/comdlg.h"
#include "host_memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "file_hooks.h"
#include "host_backend.h"
#include "plat/crt.h"
#include "plat/files.h"
#include "plat/user.h"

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
    detail::ProgramHeapScope program;
    dialog->lpfnHook(nullptr, WM_NOTIFY, 0, reinterpret_cast<std::intptr_t>(&notice));
}

detail::DialogRecord RecordOf(const OPENFILENAMEA* dialog, const char* title) {
    detail::DialogRecord record;
    record.title = dialog->lpstrTitle ? dialog->lpstrTitle : title;
    record.filter = JoinFilter(dialog->lpstrFilter);
    record.defaultExtension = dialog->lpstrDefExt ? dialog->lpstrDefExt : "";
    record.flags = dialog->Flags;
    record.fileBufferSize = dialog->nMaxFile;
    return record;
}

// The next scripted answer; without a script, nullopt (the caller decides), and with a script
// that ran out, a cancel.
std::optional<detail::DialogAnswer> ScriptedAnswer() {
    std::lock_guard lock(detail::DialogMutex());
    auto& state = detail::Dialogs();
    if (!state.answers.empty()) {
        detail::DialogAnswer answer = state.answers.front();
        state.answers.pop_front();
        return answer;
    }
    if (!state.scripted) return std::nullopt;
    detail::DialogAnswer answer;
    answer.cancel = true;
    return answer;
}

// Copies the chosen path into the caller's buffer with its name and extension offsets; false
// when it does not fit.
bool WriteChosenPath(OPENFILENAMEA* dialog, const std::string& path) {
    if (dialog->lpstrFile == nullptr || path.size() + 1 > dialog->nMaxFile) return false;
    std::memcpy(dialog->lpstrFile, path.c_str(), path.size() + 1);
    const auto slash = path.find_last_of("\\/:");
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = path.find_last_of('.');
    dialog->nFileOffset = static_cast<WORD>(nameStart);
    dialog->nFileExtension =
        static_cast<WORD>(dot == std::string::npos || dot < nameStart ? path.size() : dot + 1);
    if (dialog->lpstrFileTitle && dialog->nMaxFileTitle > 0) {
        std::snprintf(dialog->lpstrFileTitle, dialog->nMaxFileTitle, "%s",
                      path.c_str() + nameStart);
    }
    return true;
}

void Remember(const detail::DialogRecord& record) {
    std::lock_guard lock(detail::DialogMutex());
    detail::Dialogs().shown.push_back(record);
}

// The proposed name in the current folder, offered through the host: OK takes it.
detail::DialogAnswer OfferProposedName(const OPENFILENAMEA* dialog, const std::string& title) {
    detail::DialogAnswer answer;
    answer.cancel = true;
    char folder[MAX_PATH] = {};
    if (_getcwd(folder, sizeof folder) == nullptr) return answer;
    std::string path = folder;
    if (!path.empty() && path.back() != '\\') path += '\\';
    path += dialog->lpstrFile ? dialog->lpstrFile : "";
    const std::string text = "Save as " + path + " ?";
    const std::optional<int> asked =
        detail::HostMessageBox(title.c_str(), text.c_str(), MB_OKCANCEL);
    if (asked && *asked == IDOK) {
        answer.cancel = false;
        answer.path = path.c_str();
    } else if (!asked) {
        std::fprintf(stderr, "[%s] %s: no user to answer, cancelled\n", title.c_str(),
                     text.c_str());
    }
    return answer;
}

// The path with the default extension added when its name has none.
std::string WithDefaultExtension(std::string path, const char* extension) {
    if (extension == nullptr || *extension == 0) return path;
    const auto slash = path.find_last_of("\\/:");
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    if (path.find('.', nameStart) == std::string::npos) path += std::string(".") + extension;
    return path;
}

// Makes the chosen file's folder current, as the save-file dialog leaves it.
bool EnterFolderOf(const std::string& path) {
    const auto slash = path.find_last_of("\\/");
    if (slash == std::string::npos) return true; // a bare name: the current folder
    std::string folder = path.substr(0, slash);
    if (folder.size() == 2 && folder[1] == ':') folder += '\\';
    return _chdir(folder.c_str()) == 0;
}

} // namespace

BOOL GetOpenFileNameA(OPENFILENAMEA* dialog) {
    detail::HostHeapScope hostHeap;
    if (dialog == nullptr) return 0;
    detail::DialogRecord record = RecordOf(dialog, "Open");
    detail::DialogAnswer answer;
    answer.cancel = true;
    if (auto scripted = ScriptedAnswer()) {
        answer = *scripted;
    } else {
        std::fprintf(stderr, "[%s] %s: no user to answer, cancelled\n", record.title.c_str(),
                     record.filter.c_str());
    }

    // The hook is called without the dialog's lock: it may write to the program's streams.
    const bool hooked = (dialog->Flags & OFN_ENABLEHOOK) && dialog->lpfnHook;
    if (hooked) {
        detail::ProgramHeapScope program;
        dialog->lpfnHook(nullptr, WM_INITDIALOG, 0, reinterpret_cast<std::intptr_t>(dialog));
        Notify(dialog, CDN_INITDONE);
        for (int i = 0; i < answer.folderChanges; ++i)
            Notify(dialog, CDN_FOLDERCHANGE);
    }

    const BOOL result = !answer.cancel && WriteChosenPath(dialog, std::string(answer.path.c_str()));
    record.answered = result != 0;
    Remember(record);
    return result;
}

BOOL GetSaveFileNameA(OPENFILENAMEA* dialog) {
    detail::HostHeapScope hostHeap;
    if (dialog == nullptr) return 0;
    detail::DialogRecord record = RecordOf(dialog, "Save As");
    detail::DialogAnswer answer;
    if (auto scripted = ScriptedAnswer()) {
        answer = *scripted;
    } else {
        answer = OfferProposedName(dialog, std::string(record.title.c_str()));
    }
    BOOL result = 0;
    if (!answer.cancel) {
        const std::string path =
            WithDefaultExtension(std::string(answer.path.c_str()), dialog->lpstrDefExt);
        result = WriteChosenPath(dialog, path) &&
                 ((dialog->Flags & OFN_NOCHANGEDIR) != 0 || EnterFolderOf(path));
    }
    record.answered = result != 0;
    Remember(record);
    return result;
}

} // namespace plat
