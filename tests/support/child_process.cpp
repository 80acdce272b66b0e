// Child processes, temporary folders and working folders for tests.
#include "support/child_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "plat/testing/exit_trap.h"

namespace kalv::test {

namespace {

// Runs functions and programs in forked children, collects their output and exit code, and gives
// tests temporary folders and a scoped working folder. RunProgram is built on RunInChild: the
// forked function changes folder, redirects standard error and replaces itself with the program.
// The parent meanwhile reads the pipe to its end, and only then waits for the child. TempFolder
// and WorkingFolder undo their work in their destructors, where errors are ignored.
std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

ChildResult Wait(pid_t pid, int readEnd) {
    ChildResult result;
    // The pipe is drained before waitpid: a child that fills it blocks in its write and would
    // never exit if the parent waited first.
    result.output = ReadAll(readEnd);
    close(readEnd);
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace

ChildResult RunInChild(const std::function<int()>& function) {
    // Text still buffered at the fork would be copied into the child, whose own flush would then
    // send it into the captured output.
    std::fflush(stdout);
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        close(fds[1]);
        plat::testing::DropExitTraps();
        const int code = function();
        std::fflush(stdout);
        // _exit skips the atexit handlers and static destructors copied from the test process, and
        // does not flush stdio, hence the fflush before it.
        _exit(code);
    }
    // While the parent holds a write end open, its read never reports the end of the output.
    close(fds[1]);
    return Wait(pid, fds[0]);
}

ChildResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& folder, const Environment& environment,
                       unsigned secondsAllowed) {
    // Standard error goes to an unnamed file: a second pipe could fill while the first is read.
    std::FILE* errors = std::tmpfile();
    if (errors == nullptr) throw std::runtime_error("tmpfile failed");
    ChildResult result = RunInChild([&]() -> int {
        if (chdir(folder.c_str()) != 0) return 127;
        dup2(fileno(errors), STDERR_FILENO);
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        alarm(secondsAllowed); // the timer outlives execv
        execv(program.c_str(), argv.data());
        return 127;
    });
    // The child wrote through a duplicate that shares this file's offset, which now stands after
    // the last byte written.
    lseek(fileno(errors), 0, SEEK_SET);
    result.errors = ReadAll(fileno(errors));
    std::fclose(errors);
    return result;
}

bool SeenWhileRunning(const std::future<ChildResult>& running, const std::function<bool()>& seen) {
    for (;;) {
        if (seen()) return true;
        // One last look catches what the program did between the failed look and its end.
        if (running.wait_for(std::chrono::milliseconds(20)) == std::future_status::ready)
            return seen();
    }
}

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kalv-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

void TempFolder::Write(const std::string& name, const std::string& contents) const {
    std::ofstream out(File(name), std::ios::binary);
    out << contents;
}

std::string TempFolder::Read(const std::string& name) const {
    std::ifstream in(File(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool TempFolder::Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }

WorkingFolder::WorkingFolder(const std::string& path) : m_previous(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
}

WorkingFolder::~WorkingFolder() {
    std::error_code ignored;
    std::filesystem::current_path(m_previous, ignored);
}

} // namespace kalv::test
