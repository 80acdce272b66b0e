// The journey tests' control: a test that starts a built program with KALV_TEST_CONTROL naming
// a Unix socket it listens on drives the program as a person would, one step at a time.
//
// The program connects on the main thread's first pump and says "hello <pid> <program>". From
// then on it stands still at a pump whenever it waits for the test, and takes one command a
// line:
//   run <ms> [<title>]   run on for ms more (or, with a title, until a shown top-level
//                        window has that title); answers "ok <clock>" (or "timeout <clock>"
//                        when the window did not come). On the virtual clock the runs follow
//                        each other from the program's start, so that they end at the same
//                        time of the program whenever it first reached the control.
//   key <vk> <scan> <extended> <down>   a key pressed (down 1) or released, as the keyboard
//   move <x> <y>         the mouse moved to x, y of the front window (the full screen's
//   button <n> <down> <x> <y>           coordinates while it shows); a button (0 left)
//   menu <id>            the user chooses the item of the menu bar of the front window that
//                        has one
//   close                the user clicks the front window's close box
//   answer <id>          the answer of the next message box (else it ends or declines)
//   shot                 answers "picture <width> <height> <title>" and the red, green and blue
//                        bytes of what the front window shows (the full screen while it shows)
//   report               answers "report <bytes>" and the program's state report (plat/
//                        test_control.h), or nothing when it has none
//   place                answers "place <bytes>" and the program's line of where its player
//                        stands (plat/test_control.h), or nothing when it has none
//   inputs               answers "inputs <n>": the keys and buttons the real display (the SDL
//                        host's X server) has given the program so far
//   await <n>            pumps the real display, the program's clock standing still, until it
//                        has given n keys and buttons; answers "ok <n>", or "timeout <n>"
//                        after two seconds. A test that presses keys through the X server
//                        waits so for each, so that it reaches the program before its next run.
// Every other command answers "ok"; a command it does not know, "error <what>". Before each
// answer come the message boxes shown since the last, one line each: "box <answer> <caption>"
// and a tab and the text with "\n", "\t" and "\\" written as such. When the program ends it
// says "bye <exit code>". A program started by a controlled program (it inherits the
// environment) connects on its own. A test that goes away ends the program.
//
// All that the control keeps lives in the host's memory, so that it does not change the
// program's heap that the test watches.
#include "test_control.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "fake_devices.h"
#include "gdi_state.h"
#include "hooks.h"
#include "host_backend.h"
#include "host_memory.h"
#include "plat/kernel.h"
#include "plat/test_control.h"
#include "plat/types.h"
#include "sound_engine.h"
#include "window_input.h"
#include "window_system.h"

namespace plat {

namespace {

std::atomic<TestStateReport> g_report{nullptr};
std::atomic<TestStateReport> g_place{nullptr};

} // namespace

void SetTestStateReport(TestStateReport report) {
    detail::HostHeapScope hostHeap;
    g_report = report;
}

void SetTestPlaceReport(TestStateReport report) {
    detail::HostHeapScope hostHeap;
    g_place = report;
}

} // namespace plat

namespace plat::detail {

namespace {

struct Control : HostObject {
    std::mutex writeMutex; // the program's end may be told from any thread
    bool started = false;
    int socket = -1;
    bool serving = false;
    bool served = false;  // the test had the program in hand at least once
    bool running = false; // a run is under way
    // On the virtual clock the runs follow each other from the program's start (virtual time 0):
    // a run ends when the clock reaches the end of the run before plus its length, whenever
    // the control first held the program; on the real clock a run starts when it is asked for.
    DWORD runEnd = 0;
    HostString runTitle; // the run ends when a window with this title shows
    HostString input;    // what the test sent beyond the last line taken
    HostDeque<int> answers;
    std::size_t boxesTold = 0;
    bool byeSaid = false;
    bool settleFailTold = false;
};

// Real-time bounds of waits that end as soon as what they wait for has happened: other threads
// blocked, the X server's input taken. They are met at once on an idle machine and may take
// seconds on a busy one; they only stop a wait for something that never comes.
constexpr std::chrono::milliseconds kSettleLimit{10000};
constexpr DWORD kAwaitInputLimit = 60000;

Control& State() {
    static Control* control = new Control;
    return *control;
}

bool WriteAll(int socket, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(socket, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void Send(Control& c, const HostString& text) {
    std::lock_guard lock(c.writeMutex);
    if (c.socket >= 0) WriteAll(c.socket, text.data(), text.size());
}

HostString Line(const char* format, ...) __attribute__((format(printf, 1, 2)));
HostString Line(const char* format, ...) {
    char buffer[512];
    va_list arguments;
    va_start(arguments, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    return HostString(
        buffer, n < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1));
}

void AppendEscaped(HostString& out, const HostString& text) {
    for (char ch : text) {
        if (ch == '\n') {
            out += "\\n";
        } else if (ch == '\t') {
            out += "\\t";
        } else if (ch == '\\') {
            out += "\\\\";
        } else {
            out += ch;
        }
    }
}

// The boxes shown since the last answer, one line each.
HostString NewBoxes(Control& c) {
    HostString lines;
    std::lock_guard lock(MessageBoxMutex());
    const auto& shown = MessageBoxes().shown;
    std::size_t index = 0;
    for (const MessageBoxRecord& box : shown) {
        if (index++ < c.boxesTold) continue;
        lines += Line("box %d ", box.answer);
        AppendEscaped(lines, box.caption);
        lines += '\t';
        AppendEscaped(lines, box.text);
        lines += '\n';
    }
    c.boxesTold = shown.size();
    return lines;
}

void Answer(Control& c, const HostString& line) {
    HostString text = NewBoxes(c);
    text += line;
    Send(c, text);
}

void SayBye(Control& c, int code) {
    std::lock_guard lock(c.writeMutex);
    if (c.socket < 0 || c.byeSaid) return;
    c.byeSaid = true;
    const HostString bye = Line("bye %d\n", code);
    WriteAll(c.socket, bye.data(), bye.size());
}

void SayByeOnExit(int code, void*) {
    SayBye(State(), code);
}

// Connects when KALV_TEST_CONTROL names a socket; a program without it runs as always.
void Start(Control& c) {
    c.started = true;
    const char* path = std::getenv("KALV_TEST_CONTROL");
    if (path == nullptr || *path == 0) return;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::strlen(path) >= sizeof address.sun_path) {
        std::fprintf(stderr, "KALV_TEST_CONTROL names too long a path: %s\n", path);
        std::_Exit(125);
    }
    std::strcpy(address.sun_path, path);
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0 || ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::fprintf(stderr, "The journey test's control at %s cannot be reached: %s\n", path,
                     std::strerror(errno));
        std::_Exit(125);
    }
    c.socket = s;
    ::on_exit(SayByeOnExit, nullptr);
    {
        // The clock moves while the main thread spins on it (kernel.cpp sets this up when the
        // main thread reads the clock first).
        std::lock_guard lock(ClockMutex());
        ClockState& clock = Clock();
        if (clock.virtualClock && clock.spinStep == 0) {
            clock.spinStep = clock.stepPerPoll > 0 ? clock.stepPerPoll : 1;
            clock.spinReads = kTestControlSpinReads;
            clock.spinThread = std::this_thread::get_id();
            g_testControlSettles = true;
        }
    }
    char program[256] = "?";
    const ssize_t n = ::readlink("/proc/self/exe", program, sizeof program - 1);
    if (n > 0) program[n] = 0;
    const char* name = std::strrchr(program, '/');
    Send(c, Line("hello %d %s\n", static_cast<int>(::getpid()), name ? name + 1 : program));
}

bool VirtualClockRuns() {
    std::lock_guard lock(ClockMutex());
    return Clock().virtualClock;
}

// Waits (real time, at most the limit) until the program's other threads are blocked: they have
// done the work they had.
bool SettleThreads() {
    const auto until = std::chrono::steady_clock::now() + kSettleLimit;
    while (!MadeThreadsBlocked()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    return true;
}

// The test's next line; the program ends when the test went away.
HostString ReadLine(Control& c) {
    for (;;) {
        const std::size_t end = c.input.find('\n');
        if (end != HostString::npos) {
            HostString line = c.input.substr(0, end);
            c.input.erase(0, end + 1);
            return line;
        }
        char buffer[256];
        const ssize_t n = ::recv(c.socket, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            std::fprintf(stderr, "The journey test's control went away: the program ends.\n");
            std::_Exit(125);
        }
        c.input.append(buffer, static_cast<std::size_t>(n));
    }
}

// The shown top-level window in front, or the full screen's window while it shows.
HWND FrontWindow() {
    if (FullScreenShown()) {
        if (HWND window = FullScreenWindow()) return window;
    }
    auto& s = Sys();
    Lock lock(s.mutex);
    for (HWND window : s.topLevel) {
        if (IsShownLocked(window)) return window;
    }
    return nullptr;
}

// The shown top-level window in front that has a menu bar (it stays behind the full screen).
HWND MenuWindow() {
    auto& s = Sys();
    Lock lock(s.mutex);
    for (HWND window : s.topLevel) {
        const Window* w = FindWindowLocked(window);
        if (w && w->menu && IsShownLocked(window)) return window;
    }
    return nullptr;
}

HostString TitleOf(HWND window) {
    auto& s = Sys();
    Lock lock(s.mutex);
    const Window* w = window ? FindWindowLocked(window) : nullptr;
    return w ? HostString(w->title.data(), w->title.size()) : HostString();
}

bool TitleShown(const HostString& title) {
    auto& s = Sys();
    Lock lock(s.mutex);
    for (HWND window : s.topLevel) {
        const Window* w = FindWindowLocked(window);
        if (w && IsShownLocked(window) && w->title.size() == title.size() &&
            std::equal(title.begin(), title.end(), w->title.begin()))
            return true;
    }
    return false;
}

// A point of the front window's client area on the screen (the full screen's own).
POINT OnScreen(int x, int y) {
    POINT point{x, y};
    if (FullScreenShown()) return point;
    HWND window = FrontWindow();
    auto& s = Sys();
    Lock lock(s.mutex);
    if (const Window* w = window ? FindWindowLocked(window) : nullptr) {
        const POINT origin = ClientOriginOnScreenLocked(*w);
        point.x += origin.x;
        point.y += origin.y;
    }
    return point;
}

void SendShot(Control& c) {
    Picture picture;
    HWND window = FrontWindow();
    if (!FullScreenPicture(picture) && window) picture = ShownPicture(window);
    HostString text = Line("picture %d %d ", picture.width, picture.height);
    AppendEscaped(text, TitleOf(window));
    text += '\n';
    Answer(c, text);
    HostVector<char> bytes;
    bytes.reserve(picture.pixels.size() * 3);
    for (Rgb pixel : picture.pixels) {
        bytes.push_back(static_cast<char>(pixel >> 16));
        bytes.push_back(static_cast<char>(pixel >> 8));
        bytes.push_back(static_cast<char>(pixel));
    }
    std::lock_guard lock(c.writeMutex);
    WriteAll(c.socket, bytes.data(), bytes.size());
}

// Answers "<word> <bytes>" and the text the program's report writes.
void SendReport(Control& c, const char* word, TestStateReport report) {
    HostVector<char> text(1 << 16);
    if (report) {
        ProgramHeapScope program;
        report(text.data(), text.size());
    }
    text.back() = 0;
    const std::size_t length = std::strlen(text.data());
    HostString answer = Line("%s %zu\n", word, length);
    answer.append(text.data(), length);
    Answer(c, answer);
}

// Carries out one command; true when the program runs on.
bool Execute(Control& c, const HostString& line) {
    char word[16] = {};
    int at = 0;
    if (std::sscanf(line.c_str(), "%15s %n", word, &at) != 1) {
        Answer(c, Line("error empty command\n"));
        return false;
    }
    const char* rest = line.c_str() + at;
    int a = 0, b = 0, d = 0, e = 0;
    unsigned long count = 0;
    const HostString ok("ok\n");
    if (std::strcmp(word, "run") == 0 && std::sscanf(rest, "%d %n", &a, &at) >= 1 && a >= 0) {
        c.running = true;
        if (!VirtualClockRuns()) c.runEnd = ClockNow();
        c.runEnd += static_cast<DWORD>(a);
        c.runTitle = HostString(rest + at);
        return true;
    }
    if (std::strcmp(word, "key") == 0 && std::sscanf(rest, "%d %d %d %d", &a, &b, &d, &e) == 4) {
        InputKey(static_cast<UINT>(a), static_cast<UINT>(b), d != 0, e != 0);
    } else if (std::strcmp(word, "move") == 0 && std::sscanf(rest, "%d %d", &a, &b) == 2) {
        const POINT p = OnScreen(a, b);
        InputMouseMove(p.x, p.y);
    } else if (std::strcmp(word, "button") == 0 &&
               std::sscanf(rest, "%d %d %d %d", &a, &b, &d, &e) == 4 && a >= 0 && a <= 2) {
        const POINT p = OnScreen(d, e);
        InputMouseMove(p.x, p.y);
        InputMouseButton(a, b != 0);
    } else if (std::strcmp(word, "menu") == 0 && std::sscanf(rest, "%d", &a) == 1) {
        InputMenuCommand(MenuWindow(), static_cast<UINT>(a));
    } else if (std::strcmp(word, "close") == 0) {
        InputClose(FrontWindow());
    } else if (std::strcmp(word, "answer") == 0 && std::sscanf(rest, "%d", &a) == 1) {
        c.answers.push_back(a);
    } else if (std::strcmp(word, "shot") == 0) {
        SendShot(c);
        return false;
    } else if (std::strcmp(word, "windows") == 0) {
        HostString list;
        {
            auto& s = Sys();
            Lock lock(s.mutex);
            for (HWND window : s.topLevel) {
                const Window* w = FindWindowLocked(window);
                if (!w) continue;
                list += Line("window %d %d %s\n", IsShownLocked(window) ? 1 : 0, w->menu ? 1 : 0,
                             w->title.c_str());
            }
        }
        list += "ok\n";
        Answer(c, list);
        return false;
    } else if (std::strcmp(word, "report") == 0) {
        SendReport(c, "report", g_report.load());
        return false;
    } else if (std::strcmp(word, "place") == 0) {
        SendReport(c, "place", g_place.load());
        return false;
    } else if (std::strcmp(word, "inputs") == 0) {
        Answer(c, Line("inputs %lu\n", HostInputTaken()));
        return false;
    } else if (std::strcmp(word, "await") == 0 && std::sscanf(rest, "%lu", &count) == 1) {
        const bool came = PumpHostForInput(count, kAwaitInputLimit);
        Answer(c, Line("%s %lu\n", came ? "ok" : "timeout", HostInputTaken()));
        return false;
    } else {
        Answer(c, Line("error %s\n", line.c_str()));
        return false;
    }
    Answer(c, ok);
    return false;
}

bool RunIsOver(const Control& c) {
    if (!c.runTitle.empty() && TitleShown(c.runTitle)) return true;
    return ClockNow() - c.runEnd < 0x80000000u;
}

} // namespace

bool TestControlled() {
    Control& c = State();
    if (!c.started && OnMainThread()) Start(c);
    return c.socket >= 0;
}

void ServeTestControl() {
    if (!OnMainThread() || !TestControlled()) return;
    Control& c = State();
    if (c.serving) return;
    if (c.running) {
        if (!RunIsOver(c)) return;
        c.running = false;
        const bool timedOut = !c.runTitle.empty() && !TitleShown(c.runTitle);
        // A run that its window ended early: the next one follows from here.
        if (!timedOut && !c.runTitle.empty()) c.runEnd = ClockNow();
        Answer(c, Line("%s %u\n", timedOut ? "timeout" : "ok", ClockNow()));
    }
    c.serving = true;
    c.served = true;
    while (!Execute(c, ReadLine(c))) {
    }
    c.serving = false;
}

std::atomic<bool> g_testControlSettles{false};

bool TestControlSettles() {
    return g_testControlSettles.load();
}

namespace {
int g_sectionsHeld = 0; // by the main thread
// A settle came while the main thread held a section: a thread that it left waiting to enter
// one runs when the main thread leaves it, and the main thread settles again then.
bool g_settleOwed = false;

void Settle() {
    if (!SettleThreads() && !State().settleFailTold) {
        State().settleFailTold = true;
        std::fprintf(stderr,
                     "The journey test's control: the program's threads did not settle "
                     "within %d ms; its steps may differ between runs.\n",
                     static_cast<int>(kSettleLimit.count()));
    }
}
} // namespace

void TestControlSectionHeld(int change) {
    if (!g_testControlSettles.load() || !OnMainThread()) return;
    // A section entered before the test took the program over is not counted.
    g_sectionsHeld = std::max(g_sectionsHeld + change, 0);
    if (change > 0 || !g_settleOwed) return;
    if (g_sectionsHeld <= 0) g_settleOwed = false;
    Settle();
}

void TestControlSettle() {
    if (!g_testControlSettles.load() || !OnMainThread()) return;
    if (g_sectionsHeld > 0) g_settleOwed = true;
    Settle();
}

void TestControlPoll() {
    // On the virtual clock the sound devices move with the program's steps, not with the real
    // time of their pacing thread, so that a film or a spoken line takes the same steps in
    // every run.
    if (!g_testControlSettles.load() || !OnMainThread()) return;
    TestControlled();
    AdvanceSoundTo(ClockNow());
}

bool TestControlWait() {
    if (!OnMainThread() || !TestControlled()) return false;
    {
        std::lock_guard lock(ClockMutex());
        ClockState& clock = Clock();
        if (!clock.virtualClock) return false;
    }
    // The step waits, as every step does, until the other threads have done their work.
    TestControlSettle();
    {
        std::lock_guard lock(ClockMutex());
        ClockState& clock = Clock();
        clock.virtualNow += clock.stepPerPoll > 0 ? clock.stepPerPoll : 1;
    }
    TestControlPoll();
    ServeTestControl();
    return true;
}

std::optional<int> TakeTestControlAnswer() {
    Control& c = State();
    // A box before the program's first pump: the test answers it ahead from here.
    if (!c.served) ServeTestControl();
    if (c.answers.empty()) return std::nullopt;
    const int answer = c.answers.front();
    c.answers.pop_front();
    return answer;
}

void TestControlExit(int code) {
    SayBye(State(), code);
}

} // namespace plat::detail
