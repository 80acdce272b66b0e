// Message boxes: recorded, answered by the test script, by the user through the host, or,
// with nobody to ask, by the button that ends or declines; every box is also written to
// standard error.
//
// A box is how the library reports that it has run out of memory or handles, so showing one
// takes none of the program's heap and holds no lock while the host asks the user: a failure
// reported while a box is up shows its own box (or, nested on the same thread, only its text)
// and can never wait for the first.
#include "plat/user.h"
#include "host_memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>

#include "hooks.h"
#include "host_backend.h"

namespace plat {

namespace detail {

// Never destroyed: a thread may still report a failure while the process ends.
MessageBoxState& MessageBoxes() {
    static auto* state = new (std::malloc(sizeof(MessageBoxState))) MessageBoxState;
    return *state;
}
std::mutex& MessageBoxMutex() {
    static std::mutex m;
    return m;
}

} // namespace detail

namespace {

// Boxes being asked on this thread now: a box shown while another waits for its answer is
// answered without the host.
thread_local int t_boxesAsked = 0;

UINT Kind(UINT type) {
    UINT kind = type & MB_TYPEMASK;
    return kind > MB_RETRYCANCEL ? MB_OK : kind;
}

// The button that Enter would press: the first one unless the box names another.
int DefaultAnswer(UINT type) {
    static const int first[] = {IDOK, IDOK, IDABORT, IDYES, IDYES, IDRETRY};
    static const int second[] = {IDOK, IDCANCEL, IDRETRY, IDNO, IDNO, IDCANCEL};
    static const int third[] = {IDOK, IDCANCEL, IDIGNORE, IDCANCEL, IDNO, IDCANCEL};
    const UINT kind = Kind(type);
    if (type & MB_DEFBUTTON3) return third[kind];
    if (type & MB_DEFBUTTON2) return second[kind];
    return first[kind];
}

// With nobody to ask, the button that ends or declines, so that no question is asked again
// and again for ever: Cancel, No, Abort, or OK when it is the only button.
int DecliningAnswer(UINT type) {
    static const int answer[] = {IDOK, IDCANCEL, IDABORT, IDCANCEL, IDNO, IDCANCEL};
    return answer[Kind(type)];
}

// The caption on one line and the text under it, so that a run that ends after a box says
// why on the terminal. Written straight to the unbuffered stream: nothing is allocated.
void Echo(const char* caption, const char* text) {
    std::fprintf(stderr, "[%s] ", caption);
    const std::size_t length = std::strlen(text);
    std::fwrite(text, 1, length, stderr);
    if (length == 0 || text[length - 1] != '\n') std::fputc('\n', stderr);
}

// The next scripted answer, when a test answers the boxes, and what the test runs once it is
// given.
std::optional<int> ScriptedAnswer(UINT type, std::function<void()>& afterwards) {
    std::lock_guard lock(detail::MessageBoxMutex());
    auto& boxes = detail::MessageBoxes();
    if (!boxes.scripted) return std::nullopt;
    if (boxes.answers.empty()) return DefaultAnswer(type);
    const int answer = boxes.answers.front();
    boxes.answers.pop_front();
    if (!boxes.afterwards.empty()) {
        afterwards = std::move(boxes.afterwards.front());
        boxes.afterwards.pop_front();
    }
    return answer;
}

void Record(const char* caption, const char* text, UINT type, int answer) {
    // The record is made before the lock is taken; under it, it is only linked in.
    detail::HostList<detail::MessageBoxRecord> one;
    one.push_back({detail::HostString(caption), detail::HostString(text), type, answer});
    std::lock_guard lock(detail::MessageBoxMutex());
    auto& shown = detail::MessageBoxes().shown;
    shown.splice(shown.end(), one);
}

} // namespace

int MessageBoxA(HWND, const char* text, const char* caption, UINT type) {
    detail::HostHeapScope hostHeap;
    // A box without caption shows "Error", as the system does.
    if (caption == nullptr) caption = "Error";
    if (text == nullptr) text = "";
    Echo(caption, text);
    int answer = 0;
    std::function<void()> afterwards;
    if (auto scripted = ScriptedAnswer(type, afterwards)) {
        answer = *scripted;
    } else {
        std::optional<int> asked;
        if (t_boxesAsked == 0) {
            ++t_boxesAsked;
            asked = detail::HostMessageBox(caption, text, type);
            --t_boxesAsked;
        }
        answer = asked ? *asked : DecliningAnswer(type);
    }
    try {
        Record(caption, text, type, answer);
    } catch (const std::bad_alloc&) {
        // The answer counts even when the host's memory has no room to keep the record.
    }
    // Outside the lock: the test's step may itself show a box.
    if (afterwards) {
        detail::ProgramHeapScope program;
        afterwards();
    }
    return answer;
}

} // namespace plat
