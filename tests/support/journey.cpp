// Journeys: starting the programs under the platform's test control, the control's commands and
// answers, the pictures and heap reports of the steps, and the checks at the journey's end.
#include "support/journey.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "support/golden_image.h"

// Runs programs under test as child processes steered over a Unix socket, and gathers what a test
// needs to judge them. Journey listens, Start forks a program with the socket's path in its
// environment, and Accept turns the connection that follows into a JourneyProgram. A program's
// actions go through Command, which sends one line and blocks until an answer line is back;
// message boxes announced in between are stored with the Journey. Once a program is marked ended,
// Command answers "bye" without touching the socket, so the rest of a journey runs through without
// it. Finish belongs last: it waits for the programs, then checks exit codes, boxes and sanitizer
// reports.
extern char** environ;

namespace kalv::test {

namespace {

// How long a program may take, in real time, to answer one command: a journey's step runs the
// program under the sanitizers for up to twenty seconds of its clock.
constexpr int kAnswerMilliseconds = 240000;

// How long a key or a button is held down, on the program's clock.
constexpr unsigned kHoldMilliseconds = 100;

// A file that cannot be opened reads as an empty string.
std::string ReadWhole(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string Tail(const std::string& text, std::size_t lines = 30) {
    std::size_t at = text.size();
    // One search more than `lines`, because the first normally finds the newline that ends the
    // last line. With "a\nb\nc\n" and lines = 2 the finds are at 5, 3 and 1, which leaves
    // "b\nc\n". Running out of newlines returns the whole text.
    for (std::size_t n = 0; n <= lines && at != std::string::npos && at > 0; ++n)
        at = text.rfind('\n', at - 1);
    return at == std::string::npos ? text : text.substr(at + 1);
}

// Undoes the escapes that let a text with line breaks and tabs travel on one line. An escaped
// character other than n or t stands for itself, so a doubled backslash gives one; a single
// backslash at the very end is kept.
std::string Unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        out += next == 'n' ? '\n' : next == 't' ? '\t' : next;
    }
    return out;
}

// Folds a wait status into one number as shells do: a program killed by signal 9 gives 137, so a
// death by signal cannot pass for exit code 0.
int StatusCode(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// "box <answer> <caption>\t<text>"
JourneyBox ParseBox(const std::string& line) {
    JourneyBox box;
    int at = 0;
    // %n stores the count of characters read so far, which is where the caption begins: 6 for "box
    // 6 Setup\tDone". Without a number `at` stays 0 and the whole line is split instead.
    std::sscanf(line.c_str(), "box %d %n", &box.answer, &at);
    const std::string rest = line.substr(static_cast<std::size_t>(at));
    const std::size_t tab = rest.find('\t');
    // The split comes before the unescaping, so an escaped tab inside the caption is not taken for
    // the separator. Without a tab the whole rest is the caption.
    box.caption = Unescape(rest.substr(0, tab));
    if (tab != std::string::npos) box.text = Unescape(rest.substr(tab + 1));
    return box;
}

// The free blocks of a heap's line: the letters 'f' of its block map (after "maxcmem=N :").
long FreeBlocksOf(const std::string& line) {
    // Counting starts at the colon after "maxcmem=", so an 'f' in the fields before it is not
    // taken for a block. A line without that mark or colon counts as no free blocks.
    const std::size_t at = line.find("maxcmem=");
    const std::size_t map = at == std::string::npos ? at : line.find(':', at);
    if (map == std::string::npos) return 0;
    return static_cast<long>(
        std::count(line.begin() + static_cast<std::ptrdiff_t>(map), line.end(), 'f'));
}

// A free block holds a handle too, and how many pieces the free space falls into follows the
// order in which the program's threads took and gave back their blocks: the handles counted are
// those of the blocks in use.
HeapState ParseHeap(const std::string& report) {
    HeapState heap;
    heap.report = report;
    std::istringstream lines(report);
    std::string line;
    long freeBlocks = 0;
    while (std::getline(lines, line)) {
        long inUse = 0, capacity = 0;
        unsigned long total = 0, free = 0;
        if (std::sscanf(line.c_str(), "handles in use %ld of %ld", &inUse, &capacity) == 2)
            heap.handlesInUse = inUse;
        const std::size_t at = line.find("tot=");
        // Both numbers are hexadecimal. Only a line that yields both counts as a heap, and its
        // block map is read from the same line.
        if (at != std::string::npos &&
            std::sscanf(line.c_str() + at, "tot=%lx:fr=%lx", &total, &free) == 2) {
            heap.heaps.emplace_back(static_cast<long>(total), static_cast<long>(free));
            freeBlocks += FreeBlocksOf(line);
        }
    }
    // Done after the loop because the free blocks are summed over all the heaps: 120 handles with
    // 4 and 3 free blocks leave 113. A negative count, which ExpectHeapAsBefore takes as no
    // report, is left alone.
    if (heap.handlesInUse >= 0) heap.handlesInUse -= freeBlocks;
    return heap;
}

} // namespace

std::string Describe(const HeapState& heap) {
    std::ostringstream out;
    out << heap.handlesInUse << " handles in use";
    for (const auto& [total, free] : heap.heaps)
        out << "; a heap of " << total << " bytes with " << total - free << " in use";
    return out.str();
}

// Growth means more handles, more heaps or more bytes in use in a heap; shrinking is not reported.
// Heaps are paired by position, and the test on their number also keeps before.heaps[i] in range.
// A heap going from 1000 bytes with 400 free to 2000 with 1400 free has 600 in use both times and
// has not grown.
bool HeapState::GrewFrom(const HeapState& before) const {
    if (handlesInUse > before.handlesInUse || heaps.size() > before.heaps.size()) return true;
    for (std::size_t i = 0; i < heaps.size(); ++i) {
        const long inUse = heaps[i].first - heaps[i].second;
        if (inUse > before.heaps[i].first - before.heaps[i].second) return true;
    }
    return false;
}

// ---- one program --------------------------------------------------------------------------

JourneyProgram::JourneyProgram(Journey& journey, int socket, int pid, std::string name)
    : m_journey(journey), m_socket(socket), m_pid(pid), m_name(std::move(name)) {}

void JourneyProgram::Send(const std::string& line) {
    const std::string text = line + "\n";
    std::size_t sent = 0;
    while (sent < text.size()) {
        // send may take only part of the text, hence the loop. MSG_NOSIGNAL makes a closed
        // connection an error return; otherwise SIGPIPE would by default end the test process
        // itself.
        const ssize_t n = ::send(m_socket, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return; // the program went: the answer tells
        sent += static_cast<std::size_t>(n);
    }
}

// Serves from m_input first and receives only when that is empty. One recv may bring more than was
// asked for, and the surplus stays in m_input for the next read, so text lines and raw bytes can
// follow each other on the same stream. Throws std::runtime_error when the answer stays away or
// the connection is gone.
void JourneyProgram::ReadBytes(char* data, std::size_t size) {
    while (size > 0) {
        if (!m_input.empty()) {
            const std::size_t n = std::min(size, m_input.size());
            std::memcpy(data, m_input.data(), n);
            m_input.erase(0, n);
            data += n;
            size -= n;
            continue;
        }
        pollfd p{m_socket, POLLIN, 0};
        // The limit holds for each wait for more bytes, not for the whole answer.
        if (::poll(&p, 1, kAnswerMilliseconds) <= 0) {
            throw std::runtime_error(m_name + " gave no answer within " +
                                     std::to_string(kAnswerMilliseconds / 1000) + " seconds");
        }
        char buffer[65536];
        const ssize_t n = ::recv(m_socket, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        // Command compares this exact word to tell a lost connection from a program that hangs, so
        // the two must change together.
        if (n <= 0) throw std::runtime_error("closed");
        m_input.append(buffer, static_cast<std::size_t>(n));
    }
}

// Takes nothing beyond the newline, because the raw bytes of a picture or a report follow directly
// after their header line. The newline is not returned.
std::string JourneyProgram::ReadLine() {
    std::string line;
    char c = 0;
    for (;;) {
        ReadBytes(&c, 1);
        if (c == '\n') return line;
        line += c;
    }
}

// Marks the program ended and releases its socket. `line` is "bye <code>", or empty when the
// connection just went away. For a program that Start forked, the status from waitpid replaces the
// reported code and the process is reaped; for others the reported code is all there is.
void JourneyProgram::TakeBye(const std::string& line) {
    m_ended = true;
    if (line.rfind("bye ", 0) == 0) m_exitCode = std::atoi(line.c_str() + 4);
    if (m_started) {
        int status = 0;
        // This blocks until the process is gone, so a program that hangs has to be killed before
        // TakeBye is called.
        if (::waitpid(m_pid, &status, 0) == m_pid) m_exitCode = StatusCode(status);
    }
    ::close(m_socket);
    m_socket = -1;
}

// Sends the command and answers its answer; "bye" when the program ended on the way (a failure
// unless it was asked to end).
std::string JourneyProgram::Command(const std::string& command) {
    // The socket is closed by now. No failure is added here, so an ended program does not cause a
    // new one with every later step.
    if (m_ended) return "bye";
    Send(command);
    try {
        for (;;) {
            std::string line = ReadLine();
            if (line.rfind("box ", 0) == 0) {
                m_journey.NoteBox(ParseBox(line));
                continue;
            }
            if (line.rfind("bye ", 0) == 0) {
                TakeBye(line);
                return "bye";
            }
            // The error line is still returned: callers that parse a particular answer find no
            // match and give back their empty result.
            if (line.rfind("error ", 0) == 0) ADD_FAILURE() << m_name << " took no " << line;
            return line;
        }
    } catch (const std::runtime_error& e) {
        const bool closed = std::string(e.what()) == "closed";
        // The kill must come before TakeBye, whose waitpid would otherwise wait on a program that
        // is still hanging.
        if (!closed) ::kill(m_pid, SIGKILL);
        TakeBye("");
        ADD_FAILURE() << m_name << " (" << m_pid << ") "
                      << (closed ? "ended without an exit (a crash?)" : e.what()) << " at \""
                      << command << "\"; its exit code " << m_exitCode
                      << "; the error output ends:\n"
                      << Tail(m_journey.Errors());
        return "bye";
    }
}

void JourneyProgram::Run(unsigned milliseconds) {
    Command("run " + std::to_string(milliseconds));
}

// True only for an answer that starts with "ok". A timeout, an error and the "bye" of an ended
// program all give false.
bool JourneyProgram::RunUntilWindow(const std::string& title, unsigned milliseconds) {
    return Command("run " + std::to_string(milliseconds) + " " + title).rfind("ok", 0) == 0;
}

// Makes input sent through the X server as orderly as a direct command. The program's input count
// is read before the event is sent, and then the next count is awaited: after "inputs 4" comes
// "await 5". Without the wait the next command could overtake the event, and with the count read
// after sending, the event might already be in it.
template <class SendEvent> void JourneyProgram::ThroughScreen(SendEvent send) {
    unsigned long before = 0;
    const std::string inputs = Command("inputs");
    if (std::sscanf(inputs.c_str(), "inputs %lu", &before) != 1) return; // ended, or failed
    send();
    const std::string answer = Command("await " + std::to_string(before + 1));
    if (answer.rfind("ok", 0) != 0 && !m_ended) {
        ADD_FAILURE() << m_name << " did not take the X server's input: " << answer;
    }
}

// With a screen the key goes as a keysym through the X server; without one the program gets the
// virtual key and scan code directly. A plain key 13 with scan code 28 going down is sent as "key
// 13 28 0 1".
void JourneyProgram::Key(const JourneyKey& key, bool down) {
    if (JourneyScreen* screen = m_journey.Screen()) {
        ThroughScreen([&] { screen->Key(key.keysym, down); });
        return;
    }
    Command("key " + std::to_string(key.virtualKey) + " " + std::to_string(key.scanCode) + " " +
            (key.extended ? "1 " : "0 ") + (down ? "1" : "0"));
}

void JourneyProgram::Press(const JourneyKey& key) {
    // Held for a few frames, as a finger holds it: a program that reads the keys once a frame
    // sees it down.
    Hold(key, kHoldMilliseconds);
}

void JourneyProgram::Hold(const JourneyKey& key, unsigned milliseconds) {
    Key(key, true);
    Run(milliseconds);
    Key(key, false);
}

// On a screen the move is not awaited, unlike keys and buttons, which go through ThroughScreen.
void JourneyProgram::Move(int x, int y) {
    if (JourneyScreen* screen = m_journey.Screen()) {
        screen->Move(m_pid, x, y);
        return;
    }
    Command("move " + std::to_string(x) + " " + std::to_string(y));
}

void JourneyProgram::Click(int x, int y, int button) {
    if (JourneyScreen* screen = m_journey.Screen()) {
        // The pointer has to be in place before the button goes down, since a button event sent
        // through the screen carries no position. The direct command below names the position in
        // both the press and the release.
        screen->Move(m_pid, x, y);
        ThroughScreen([&] { screen->Button(button, true); });
        Run(kHoldMilliseconds);
        ThroughScreen([&] { screen->Button(button, false); });
        return;
    }
    const std::string at = " " + std::to_string(x) + " " + std::to_string(y);
    Command("button " + std::to_string(button) + " 1" + at);
    Run(kHoldMilliseconds);
    Command("button " + std::to_string(button) + " 0" + at);
}

void JourneyProgram::ChooseMenu(unsigned id) {
    // With a screen this records a failure, but the command is sent all the same.
    EXPECT_EQ(m_journey.Screen(), nullptr) << "with a display the menu bar is used itself";
    Command("menu " + std::to_string(id));
}

void JourneyProgram::Close() {
    Command("close");
}

void JourneyProgram::AnswerNextBox(int answer) {
    Command("answer " + std::to_string(answer));
}

// With a screen the picture is taken from the display and `title` is left as it was. Otherwise the
// program answers a header line "picture <width> <height> <title>", followed by three raw bytes a
// pixel. An ended program or an unusable answer gives an empty picture.
plat::testing::Picture JourneyProgram::Shot(std::string* title) {
    plat::testing::Picture picture;
    if (JourneyScreen* screen = m_journey.Screen()) {
        if (!m_ended) picture = screen->Shot(m_pid);
        return picture;
    }
    const std::string answer = Command("shot");
    int at = 0;
    // sscanf does not count %n in its result, so 2 means that both sizes were read; a "bye" or an
    // error line fails here.
    if (std::sscanf(answer.c_str(), "picture %d %d %n", &picture.width, &picture.height, &at) < 2 ||
        picture.width < 0 || picture.height < 0)
        return {};
    if (title) *title = Unescape(answer.substr(static_cast<std::size_t>(at)));
    // The block must be read to its end, 230400 bytes for 320 x 240, or the next ReadLine would
    // start in the middle of the pixels.
    std::vector<char> bytes(static_cast<std::size_t>(picture.width) *
                            static_cast<std::size_t>(picture.height) * 3);
    try {
        ReadBytes(bytes.data(), bytes.size());
    } catch (const std::runtime_error&) {
        ADD_FAILURE() << m_name << " ended while it sent its picture";
        return {};
    }
    picture.pixels.reserve(bytes.size() / 3);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // char may be signed: without the cast a byte of 200 could arrive as -56.
        picture.pixels.push_back(plat::testing::Rgb(static_cast<std::uint8_t>(bytes[i]),
                                                    static_cast<std::uint8_t>(bytes[i + 1]),
                                                    static_cast<std::uint8_t>(bytes[i + 2])));
    }
    return picture;
}

JourneyPlace JourneyProgram::Place() {
    const std::string answer = Command("place");
    std::size_t length = 0;
    // The answer gives the length of the text that follows it, so the text may hold newlines
    // without upsetting the line protocol.
    if (std::sscanf(answer.c_str(), "place %zu", &length) != 1) return {};
    std::string text(length, '\0');
    try {
        ReadBytes(text.data(), length);
    } catch (const std::runtime_error&) {
        return {};
    }
    JourneyPlace place;
    // The place is valid only when all five numbers were read. A shorter text may fill the first
    // fields and still leaves `valid` false.
    place.valid = std::sscanf(text.c_str(), "deck %d cell %d x %d y %d heading %d", &place.deck,
                              &place.cell, &place.x, &place.y, &place.heading) == 5;
    return place;
}

HeapState JourneyProgram::Heap() {
    const std::string answer = Command("report");
    std::size_t length = 0;
    if (std::sscanf(answer.c_str(), "report %zu", &length) != 1) return {};
    std::string text(length, '\0');
    try {
        ReadBytes(text.data(), length);
    } catch (const std::runtime_error&) {
        return {};
    }
    return ParseHeap(text);
}

// Answers the exit code, or -1 when the limit passes with the program still running. As -1 can
// also be an exit code, callers must look at m_ended to tell the two apart, as Finish does.
int JourneyProgram::WaitForExit(std::chrono::seconds limit) {
    if (m_ended) return m_exitCode;
    // The program stands still at the control: it runs on, run after run, until it says bye
    // as it ends (or the connection just closes).
    constexpr const char* kRunOn = "run 60000";
    Send(kRunOn);
    // A fixed end for the whole wait: the answers that arrive in between do not extend it.
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        std::size_t end = 0;
        // Whole lines already received are used up before polling, because poll sees only what is
        // still in the socket and would wait for a line that is already here.
        while ((end = m_input.find('\n')) != std::string::npos) {
            const std::string line = m_input.substr(0, end);
            m_input.erase(0, end + 1);
            if (line.rfind("bye ", 0) == 0) {
                TakeBye(line);
                return m_exitCode;
            }
            if (line.rfind("box ", 0) == 0) {
                m_journey.NoteBox(ParseBox(line));
            } else if (line.rfind("ok", 0) == 0 || line.rfind("timeout", 0) == 0) {
                // Each answer uses up one run, so exactly one new run is sent for it; otherwise
                // the program would stand still again and never come to its end.
                Send(kRunOn);
            }
        }
        pollfd p{m_socket, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return -1;
        char buffer[4096];
        const ssize_t n = ::recv(m_socket, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Unlike in Command, a connection closed without a "bye" is no failure by itself here;
            // the exit code decides.
            TakeBye("");
            return m_exitCode;
        }
        m_input.append(buffer, static_cast<std::size_t>(n));
    }
}

// ---- the journey --------------------------------------------------------------------------

Journey::Journey(JourneySettings settings)
    : m_settings(std::move(settings)), m_began(std::chrono::steady_clock::now()) {
    m_socketPath = m_work.File("control");
    m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts zeroed, so copying at most one byte less than the array holds leaves the
    // path terminated.
    std::strncpy(address.sun_path, m_socketPath.c_str(), sizeof address.sun_path - 1);
    // Listening begins before any program is started, so a program that connects early waits in
    // the queue until Accept takes it.
    if (m_listener < 0 ||
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 16) != 0)
        ADD_FAILURE() << "the journey's control cannot listen at " << m_socketPath << ": "
                      << std::strerror(errno);
}

Journey::~Journey() {
    for (auto& program : m_programs) {
        // An ended program has no open socket left, and its process number might belong to another
        // process by now, so it must not be killed.
        if (program->m_ended) continue;
        ::kill(program->m_pid, SIGKILL);
        // Only the test's own children can be waited for. A program that reported through
        // NextProgram is killed and left to its parent.
        if (program->m_started) ::waitpid(program->m_pid, nullptr, 0);
        if (program->m_socket >= 0) ::close(program->m_socket);
    }
    if (m_listener >= 0) ::close(m_listener);
}

std::string Journey::DemoCd() {
    return KALV_JOURNEY_DEMO_CD;
}

std::string Journey::PrepareRunFromCd() {
    // The tool gets the same KALV_DATA_DIR as the programs that Start launches. What it prints is
    // taken as the folder's path, without the line end; a failed run is recorded, and whatever it
    // printed is still returned.
    const ChildResult r = RunProgram(KALV_DEMO_DATA_TOOL, {"--cd", DemoCd()}, m_work.Path(),
                                     {{"KALV_DATA_DIR", m_data.Path()}});
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    std::string folder = r.output;
    while (!folder.empty() && (folder.back() == '\n' || folder.back() == '\r'))
        folder.pop_back();
    return folder;
}

JourneyProgram& Journey::Start(const std::string& program,
                               const std::vector<std::string>& arguments,
                               const std::string& folder) {
    Environment environment = {
        {"KALV_TEST_CONTROL", m_socketPath},
        {"KALV_DATA_DIR", m_data.Path()},
        {"KALV_CDROM", DemoCd()},
        {"KALV_CDROM_LABEL", "KALV14M"},
        {"KALV_HOST", m_settings.screen ? "sdl" : "headless"},
        {"KALV_FAKE_DIRECTX", m_settings.fakeDirectX ? "1" : "0"},
    };
    if (m_settings.clockStep > 0)
        environment.emplace_back("KALV_TEST_CLOCK_STEP", std::to_string(m_settings.clockStep));
    // The journey's own settings come last and setenv overwrites, so they win over the values
    // above when a name occurs twice.
    environment.insert(environment.end(), m_settings.environment.begin(),
                       m_settings.environment.end());
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    // The pointers lead into the strings of argv, which must not change or go away before execv.
    // The null pointer after the last one is how execv finds the end.
    for (std::string& a : argv)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);
    const std::string out = m_work.File("output.txt");
    const std::string err = m_work.File("errors.txt");
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The programs of a journey share these two files. O_APPEND adds each one's output at the
        // end, where a second program would otherwise write over the first one's.
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        // The folder is changed before execv, so a relative program path is looked up from
        // `folder`. _exit leaves without running the exit handlers or flushing the buffers copied
        // from the test process.
        if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0 || ::chdir(folder.c_str()) != 0)
            ::_exit(127);
        for (const auto& [name, value] : environment)
            ::setenv(name.c_str(), value.c_str(), 1);
        ::execv(program.c_str(), pointers.data());
        ::_exit(127);
    }
    // Blocks until the program connects. The child's process number goes along so that an early
    // death is noticed without waiting out the two minutes.
    JourneyProgram& started = Accept(std::chrono::seconds(120), pid);
    // Marks the process as the test's own child, which TakeBye and the destructor need to know
    // before they call waitpid.
    started.m_started = true;
    return started;
}

JourneyProgram& Journey::NextProgram(std::chrono::seconds limit) {
    // Process number 0 stands for no child to watch, so only a connection or the limit ends the
    // wait. This serves a program that Start did not fork.
    return Accept(limit, 0);
}

JourneyProgram& Journey::Accept(std::chrono::seconds limit, int pid) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        pollfd p{m_listener, POLLIN, 0};
        // Waits in slices of 200 ms so that the child's end and the limit are checked in between.
        if (::poll(&p, 1, 200) > 0) break;
        int status = 0;
        // A successful waitpid reaps the child and its status cannot be fetched again, so the exit
        // code has to be stored here.
        if (pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid) {
            m_programs.push_back(
                std::unique_ptr<JourneyProgram>(new JourneyProgram(*this, -1, pid, "the program")));
            JourneyProgram& gone = *m_programs.back();
            gone.m_ended = true;
            gone.m_exitCode = StatusCode(status);
            ADD_FAILURE() << "the program ended with " << gone.m_exitCode
                          << " before it reached its first message:\n"
                          << Tail(Errors());
            return gone;
        }
        if (std::chrono::steady_clock::now() > until) {
            // The caller needs a reference in any case, so it gets a program that is already
            // marked ended and answers "bye" to every command.
            m_programs.push_back(
                std::unique_ptr<JourneyProgram>(new JourneyProgram(*this, -1, pid, "no program")));
            m_programs.back()->m_ended = true;
            ADD_FAILURE() << "no program reported to the journey's control";
            return *m_programs.back();
        }
    }
    const int socket = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    // Held by unique_ptr so that the references handed to tests stay valid when the vector grows.
    m_programs.push_back(
        std::unique_ptr<JourneyProgram>(new JourneyProgram(*this, socket, pid, "a program")));
    JourneyProgram& program = *m_programs.back();
    try {
        const std::string hello = program.ReadLine();
        char name[256] = {};
        int reported = 0;
        // For "hello 4711 KALV" the program takes number 4711 and the name KALV. The reported
        // number replaces the one passed in, which is 0 for NextProgram. A greeting of another
        // form leaves both as they were.
        if (std::sscanf(hello.c_str(), "hello %d %255s", &reported, name) == 2) {
            program.m_pid = reported;
            program.m_name = name;
        }
    } catch (const std::runtime_error& e) {
        program.TakeBye("");
        ADD_FAILURE() << "a program did not greet the journey's control: " << e.what();
    }
    return program;
}

void Journey::Step(JourneyProgram& program, const std::string& step) {
    if (program.Ended()) return; // the failure is reported already
    const plat::testing::Picture picture = program.Shot();
    // Shot itself may have found the program ended; comparing the empty picture would only add a
    // second, misleading failure.
    if (program.Ended()) return;
    EXPECT_TRUE(MatchesGoldenLayout(picture, "journey_" + m_settings.name + "_" + step));
}

void Journey::ExpectHeapAsBefore(const HeapState& before, const HeapState& now,
                                 const std::string& when) {
    if (before.handlesInUse < 0 || now.handlesInUse < 0) return; // the program ended
    EXPECT_FALSE(now.GrewFrom(before))
        << "the heap grew " << when << ": before " << Describe(before) << ", now " << Describe(now)
        << "\nthe report before:\n"
        << before.report << "the report now:\n"
        << now.report;
}

void Journey::ExpectBox(const std::string& caption, const std::string& textStart) {
    // An entry permits boxes and does not demand one: it covers any number of matching boxes, and
    // a box that never appears is no failure. It counts whenever it is added before Finish.
    m_expectedBoxes.emplace_back(caption, textStart);
}

void Journey::NoteBox(const JourneyBox& box) {
    m_boxes.push_back(box);
}

std::string Journey::RegistryValue(const std::string& key, const std::string& name) const {
    std::ifstream file(m_data.File("registry.txt"));
    const std::string section = "[HKEY_LOCAL_MACHINE\\" + key + "]";
    const std::string start = "\"" + name + "\"=sz:\"";
    bool inKey = false;
    for (std::string line; std::getline(file, line);) {
        // Each section line switches inKey on or off, so a value of the same name under another
        // key is passed over. The comparison is exact, including upper and lower case.
        if (!line.empty() && line[0] == '[') inKey = line == section;
        // An empty line fails the test on `start` first, so back() is not reached for it.
        if (!inKey || line.rfind(start, 0) != 0 || line.back() != '"') continue;
        std::string value;
        for (std::size_t i = start.size(); i + 1 < line.size(); ++i) {
            // A backslash is dropped and the character after it taken as it is, so C:\\GAME in the
            // file gives C:\GAME. The bound keeps the closing quote from being taken as an escaped
            // character.
            if (line[i] == '\\' && i + 2 < line.size()) ++i;
            value += line[i];
        }
        return value;
    }
    // A missing value and an empty one look the same to the caller.
    return "";
}

// Follows a path of the program's drive C: name by name through the host folder, ignoring case,
// since the host's file system may tell cases apart. "C:\Game\A.DAT" finds GAME/a.dat and returns
// it in the host's spelling. A path on another drive or a name that is not there gives an empty
// string; "C:\" alone gives the drive's folder.
std::string Journey::HostPathOnC(const std::string& path) const {
    if (path.size() < 3 || (path[0] != 'C' && path[0] != 'c') || path[1] != ':') return "";
    std::filesystem::path host = m_data.File("C");
    std::istringstream names(path.substr(3));
    for (std::string name; std::getline(names, name, '\\');) {
        bool found = false;
        std::error_code ignored;
        // With the error code a folder that cannot be opened yields no entries instead of an
        // exception, so the name counts as not found.
        for (const auto& entry : std::filesystem::directory_iterator(host, ignored)) {
            const std::string candidate = entry.path().filename().string();
            if (candidate.size() == name.size() &&
                std::equal(name.begin(), name.end(), candidate.begin(), [](char a, char b) {
                    return std::tolower(static_cast<unsigned char>(a)) ==
                           std::tolower(static_cast<unsigned char>(b));
                })) {
                host /= candidate;
                found = true;
                break;
            }
        }
        if (!found) return "";
    }
    return host.string();
}

std::string Journey::Errors() const {
    return ReadWhole(m_work.File("errors.txt"));
}

std::string Journey::Output() const {
    return ReadWhole(m_work.File("output.txt"));
}

void Journey::Finish() {
    for (auto& program : m_programs) {
        if (!program->m_ended) {
            // Both conditions are needed: a negative result with m_ended set is an exit code, for
            // the check below. A program that is still running has no code to check and is left to
            // the destructor to kill.
            if (program->WaitForExit(std::chrono::seconds(20)) < 0 && !program->m_ended) {
                ADD_FAILURE() << program->m_name << " did not end";
                continue;
            }
        }
        EXPECT_EQ(program->m_exitCode, 0)
            << program->m_name << " (" << program->m_pid << ") ended with " << program->m_exitCode
            << "; its error output ends:\n"
            << Tail(Errors());
    }
    for (const JourneyBox& box : m_boxes) {
        bool expected = false;
        // The caption must match exactly, the text only at its start, so an empty start accepts
        // any text under that caption.
        for (const auto& [caption, start] : m_expectedBoxes)
            expected = expected || (box.caption == caption && box.text.rfind(start, 0) == 0);
        EXPECT_TRUE(expected) << "a message box nobody expected: [" << box.caption << "] "
                              << box.text;
    }
    // Read only after the waits above, because LeakSanitizer writes its report as a program exits.
    const std::string errors = Errors();
    for (const char* report :
         {"AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer", "runtime error:"}) {
        // The message shows up to 4000 characters, beginning 200 before the find where there are
        // that many, so that the lines leading to the report are seen too.
        const std::size_t at = errors.find(report);
        EXPECT_EQ(at, std::string::npos)
            << "a sanitizer report:\n"
            << errors.substr(at == std::string::npos ? 0 : (at > 200 ? at - 200 : 0), 4000);
    }
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - m_began);
    std::cout << "[ journey  ] " << m_settings.name << " took " << took.count() / 1000.0 << " s\n";
}

} // namespace kalv::test
