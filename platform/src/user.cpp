// Message boxes: recorded, answered by the test script, by the user through the host, or by
// the box's default button.
#include "plat/user.h"

#include <cstdio>

#include "hooks.h"
#include "host_backend.h"

namespace plat {

namespace detail {

MessageBoxState& MessageBoxes() {
    static MessageBoxState state;
    return state;
}
std::mutex& MessageBoxMutex() {
    static std::mutex m;
    return m;
}

} // namespace detail

namespace {

// The button that Enter would press: the first one unless the box names another.
int DefaultAnswer(UINT type) {
    static const int first[] = {IDOK, IDOK, IDABORT, IDYES, IDYES, IDRETRY};
    static const int second[] = {IDOK, IDCANCEL, IDRETRY, IDNO, IDNO, IDCANCEL};
    static const int third[] = {IDOK, IDCANCEL, IDIGNORE, IDCANCEL, IDNO, IDCANCEL};
    UINT kind = type & MB_TYPEMASK;
    if (kind > MB_RETRYCANCEL) kind = MB_OK;
    if (type & MB_DEFBUTTON3) return third[kind];
    if (type & MB_DEFBUTTON2) return second[kind];
    return first[kind];
}

} // namespace

int MessageBoxA(HWND, const char* text, const char* caption, UINT type) {
    std::lock_guard lock(detail::MessageBoxMutex());
    auto& boxes = detail::MessageBoxes();
    detail::MessageBoxRecord record;
    // A box without caption shows "Error", as the system does.
    record.caption = caption ? caption : "Error";
    record.text = text ? text : "";
    record.type = type;
    if (!boxes.scripted.empty()) {
        record.answer = boxes.scripted.front();
        boxes.scripted.erase(boxes.scripted.begin());
    } else if (auto answer =
                   detail::HostMessageBox(record.caption.c_str(), record.text.c_str(), type)) {
        record.answer = *answer; // the user chose it on the real display
    } else {
        record.answer = DefaultAnswer(type);
        if (!boxes.quiet) {
            std::fprintf(stderr, "[%s] %s\n", record.caption.c_str(), record.text.c_str());
        }
    }
    boxes.shown.push_back(record);
    return record.answer;
}

} // namespace plat
