// Child processes: our own programs started through the drive table, each watched by a thread
// of its own that waits for it to end.
#include "plat/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "drive_list.h"
#include "hooks.h"
#include "host_backend.h"
#include "host_memory.h"
#include "host_paths.h"
#include "plat/folders.h"
#include "plat/host.h"
#include "plat/kernel.h"
#include "process_records.h"

// Runs host executables behind the Windows process calls. A start first resolves and checks the
// program, then settles the folder, then spawns the child with a rebuilt environment. The handle a
// caller gets belongs to the thread that waits for the child, so waiting and reading exit codes go
// through the ordinary thread calls. That thread also writes the outcome into the shared process
// records, under their mutex. Replacing the running program shares the same checks but normally
// ends in execve, without a watching thread or a record.
extern char** environ;

namespace plat {

namespace detail {

ProcessRecords& Processes() {
    // Allocated once and never freed, so a watching thread that is still running while the program
    // exits finds the mutex and the list alive.
    static auto* records = new ProcessRecords;
    return *records;
}

} // namespace detail

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The program's host file, when it is one of our programs.
bool FindProgram(const char* path, detail::ResolvedPath& resolved) {
    if (path == nullptr || !detail::ResolvePath(path, resolved)) {
        SetLastError(2); // ERROR_FILE_NOT_FOUND
        return false;
    }
    std::error_code error;
    // The error_code overload keeps a failing look-up from throwing; a folder or a missing file
    // counts as not found.
    if (!std::filesystem::is_regular_file(resolved.host, error)) {
        SetLastError(2);
        return false;
    }
    char magic[4] = {};
    std::ifstream file(resolved.host, std::ios::binary);
    file.read(magic, sizeof magic);
    // A file shorter than four bytes fails the read and is refused here too. The literal is split
    // because E is a hexadecimal digit and would otherwise be read as part of the \x7f escape.
    if (!file ||
        std::memcmp(magic,
                    "\x7f"
                    "ELF",
                    4) != 0 ||
        ::access(resolved.host.c_str(), X_OK) != 0) {
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return false;
    }
    return true;
}

// The host folder a child starts in: the folder given, else the current folder.
bool StartFolder(const char* currentDirectory, std::string& hostFolder) {
    std::error_code error;
    if (!detail::HostPathFor(currentDirectory ? currentDirectory : ".", hostFolder) ||
        !std::filesystem::is_directory(hostFolder, error)) {
        SetLastError(3); // ERROR_PATH_NOT_FOUND
        return false;
    }
    return true;
}

// The parent's environment with what the child inherits of the platform.
std::vector<std::string> ChildEnvironment() {
    // These values replace the parent's variables of the same name. Off the main thread the active
    // host is not asked; the child gets the KALV_HOST that this process was given, if there is
    // one.
    const std::pair<std::string, std::string> inherited[] = {
        {"KALV_DATA_DIR", UserDataFolder()},
        {"KALV_DRIVES", detail::FormatDriveList(detail::AllDrives())},
        {"KALV_HOST", detail::OnMainThread()
                          ? (ActiveHost() == HostKind::Sdl ? "sdl" : "headless")
                          : (std::getenv("KALV_HOST") ? std::getenv("KALV_HOST") : "")},
    };
    std::vector<std::string> variables;
    for (char** v = environ; v && *v; ++v) {
        bool replaced = false;
        // The '=' must follow the name directly, so KALV_HOST does not also swallow a variable
        // such as KALV_HOSTNAME.
        for (const auto& [name, value] : inherited)
            replaced = replaced || (std::strncmp(*v, name.c_str(), name.size()) == 0 &&
                                    (*v)[name.size()] == '=');
        if (!replaced) variables.emplace_back(*v);
    }
    for (const auto& [name, value] : inherited) {
        // An empty value leaves the variable out altogether, since the parent's own entry was
        // skipped above.
        if (!value.empty()) variables.push_back(name + "=" + value);
    }
    return variables;
}

// The pointers lead into the given strings, which must outlive the call that uses them and stay
// unchanged until then. The closing null marks the end of the list for the host.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& t : texts)
        pointers.push_back(t.data());
    pointers.push_back(nullptr);
    return pointers;
}

std::size_t Record(const detail::ResolvedPath& program, const std::vector<std::string>& arguments,
                   bool replacing) {
    auto& records = detail::Processes();
    std::lock_guard lock(records.mutex);
    records.started.push_back({program.full, program.host, arguments, replacing, false, 0});
    // An index, not a pointer, because a later start can make the vector move its records. It
    // holds as long as records are only appended.
    return records.started.size() - 1;
}

struct Watch {
    pid_t pid;
    std::size_t record;
};

// Takes ownership of the Watch and frees it at once, after copying it.
DWORD WatchChild(void* parameter) {
    const Watch watch = *static_cast<Watch*>(parameter);
    delete static_cast<Watch*>(parameter);
    int status = 0;
    // A signal can interrupt the wait while the child still runs, so the wait is repeated.
    while (::waitpid(watch.pid, &status, 0) < 0 && errno == EINTR) {
    }
    // An exit with 3 gives 3; a child killed by signal 9 gives 128 + 9 = 137.
    const DWORD code = WIFEXITED(status)     ? static_cast<DWORD>(WEXITSTATUS(status))
                       : WIFSIGNALED(status) ? 128u + static_cast<DWORD>(WTERMSIG(status))
                                             : 1u;
    auto& records = detail::Processes();
    {
        std::lock_guard lock(records.mutex);
        records.started[watch.record].finished = true;
        records.started[watch.record].exitCode = code;
    }
    records.changed.notify_all();
    // Becomes the thread's exit code, which GetExitCodeProcess and SpawnAndWait read through the
    // handle.
    return code;
}

// Starts the program in the host folder; false when the host cannot.
bool Start(const detail::ResolvedPath& program, const std::vector<std::string>& arguments,
           const std::string& hostFolder, bool replacing, PROCESS_INFORMATION& information) {
    std::vector<std::string> variables = ChildEnvironment();
    std::vector<std::string> argv = arguments;
    // The child gets at least its own name as the first argument, and the record below shows the
    // same list.
    if (argv.empty()) argv.push_back(program.full);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The folder is changed in the child alone; the parent, whose other threads may be using
    // relative paths, stays where it is.
    posix_spawn_file_actions_addchdir_np(&actions, hostFolder.c_str());
    // Text the parent has already printed goes out before anything the child writes to the same
    // output.
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = 0;
    // The result is the error number itself, with 0 for success. The temporary pointer lists live
    // until the call has returned.
    const int failed = posix_spawn(&pid, program.host.c_str(), &actions, nullptr,
                                   Pointers(argv).data(), Pointers(variables).data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return false;
    }
    // Recorded only after the spawn succeeded, so a failed start leaves no entry, and before the
    // watching thread exists, which needs the index.
    const std::size_t record = Record(program, argv, replacing);
    // The watching thread stands for the child: its handle is signalled when the child ends
    // and holds the child's exit code. The child's main thread is the same object.
    information.hProcess =
        CreateThread(nullptr, 0, WatchChild, new Watch{pid, record}, 0, &information.dwThreadId);
    // A separate handle lets the caller close hProcess and hThread independently, as Windows
    // programs do.
    information.hThread = detail::SecondHandle(information.hProcess);
    information.dwProcessId = static_cast<DWORD>(pid);
    return true;
}

// The caller's list must end with a null pointer, since nothing else stops the loop. A null arg0
// gives an empty list, which is later filled with the program's full path.
std::vector<std::string> ArgumentList(const char* arg0, va_list list) {
    std::vector<std::string> arguments;
    for (const char* a = arg0; a != nullptr; a = va_arg(list, const char*))
        arguments.emplace_back(a);
    return arguments;
}

std::intptr_t SpawnAndWait(const char* path, std::vector<std::string> arguments) {
    detail::ResolvedPath program;
    std::string folder;
    PROCESS_INFORMATION information;
    if (!FindProgram(path, program) || !StartFolder(nullptr, folder) ||
        !Start(program, std::move(arguments), folder, false, information)) {
        return -1;
    }
    // Returns once the watching thread has collected the child and set its exit code, so the code
    // read next is final.
    WaitForSingleObject(information.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeThread(information.hProcess, &code);
    CloseHandle(information.hProcess);
    CloseHandle(information.hThread);
    return static_cast<std::intptr_t>(code);
}

// Returns only on failure, with -1. Both checks come before anything is changed, so the running
// program can carry on after a wrong path.
std::intptr_t Replace(const char* path, std::vector<std::string> arguments) {
    detail::ResolvedPath program;
    std::string folder;
    if (!FindProgram(path, program) || !StartFolder(nullptr, folder)) return -1;
    if (detail::g_exitHook) {
        // Under a test's trap the program starts beside the test, which then sees the running
        // program end as it would when replaced.
        PROCESS_INFORMATION information;
        if (!Start(program, std::move(arguments), folder, true, information)) return -1;
        CloseHandle(information.hProcess);
        CloseHandle(information.hThread);
        ExitProcess(0);
    }
    std::vector<std::string> variables = ChildEnvironment();
    if (arguments.empty()) arguments.push_back(program.full);
    // execve discards this process's memory, and buffered output that was not flushed would be
    // lost with it.
    std::fflush(stdout);
    std::fflush(stderr);
    // The new program inherits this process's current folder, so the change has to happen here and
    // not in a child.
    if (::chdir(folder.c_str()) != 0) return -1;
    ::execve(program.host.c_str(), Pointers(arguments).data(), Pointers(variables).data());
    return -1;
}

} // namespace

// Splits in the manner of the Microsoft C runtime, with separate rules for the program's name and
// the arguments. A null or blank line gives an empty list. The line "C:\My Games\a.exe" x gives
// C:\My Games\a.exe and x.
std::vector<std::string> SplitCommandLine(const char* line) {
    detail::HostHeapScope hostHeap;
    std::vector<std::string> arguments;
    if (line == nullptr) return arguments;
    const char* p = line;
    while (IsSpace(*p))
        ++p;
    if (*p == 0) return arguments;
    // The program's name: quotes group, backslashes are plain.
    std::string first;
    bool quoted = false;
    for (; *p && (quoted || !IsSpace(*p)); ++p) {
        if (*p == '"') {
            quoted = !quoted;
        } else {
            first += *p;
        }
    }
    arguments.push_back(first);
    for (;;) {
        while (IsSpace(*p))
            ++p;
        if (*p == 0) return arguments;
        std::string argument;
        quoted = false;
        // Backslashes are counted first because their meaning depends on whether a quote follows.
        // An empty pair of quotes adds no text but still yields an empty argument.
        while (*p && (quoted || !IsSpace(*p))) {
            std::size_t slashes = 0;
            while (*p == '\\') {
                ++slashes;
                ++p;
            }
            if (*p == '"') {
                // Before a quote, each pair of backslashes gives one, and an odd one left over
                // makes the quote plain text: three backslashes and a quote become one backslash
                // and a quote.
                argument.append(slashes / 2, '\\');
                if (slashes % 2 == 1) {
                    argument += '"';
                } else if (quoted && p[1] == '"') {
                    // A doubled quote inside quotes stands for one quote and the quoting goes on:
                    // "a""b" gives a"b.
                    argument += '"';
                    ++p;
                } else {
                    quoted = !quoted;
                }
                ++p;
            } else {
                argument.append(slashes, '\\');
                // The backslashes may have run up to the end or to a space outside quotes; taking
                // a character then would step past the terminator or join two arguments.
                if (*p && (quoted || !IsSpace(*p))) argument += *p++;
            }
        }
        arguments.push_back(argument);
    }
}

BOOL CreateProcessA(const char* application, char* commandLine, void*, void*, BOOL, DWORD, void*,
                    const char* currentDirectory, STARTUPINFOA* startup,
                    PROCESS_INFORMATION* information) {
    detail::HostHeapScope hostHeap;
    constexpr DWORD kInvalidParameter = 87;
    if (information == nullptr || (startup && startup->cb != sizeof(STARTUPINFOA)) ||
        (application == nullptr && commandLine == nullptr)) {
        SetLastError(kInvalidParameter);
        return 0;
    }
    std::vector<std::string> arguments = SplitCommandLine(commandLine);
    // The application name decides which file runs, while the arguments still come from the
    // command line alone. Without an application, the first word of the line serves as both.
    const std::string name = application         ? std::string(application)
                             : arguments.empty() ? std::string()
                                                 : arguments.front();
    detail::ResolvedPath program;
    std::string folder;
    // Either check sets the last error itself, and the caller's information is still untouched
    // when one fails.
    if (!FindProgram(name.c_str(), program) || !StartFolder(currentDirectory, folder)) return 0;
    *information = {};
    return Start(program, std::move(arguments), folder, false, *information) ? 1 : 0;
}

BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode) {
    detail::HostHeapScope hostHeap;
    // Works because the process handle is that of the watching thread, which ends with the child's
    // code.
    return GetExitCodeThread(process, exitCode);
}

std::intptr_t _spawnl(int mode, const char* path, const char* arg0, ...) {
    detail::HostHeapScope hostHeap;
    va_list list;
    va_start(list, arg0);
    std::vector<std::string> arguments = ArgumentList(arg0, list);
    va_end(list);
    // Waiting is the one mode served; any other starts nothing.
    if (mode != _P_WAIT) return -1;
    return SpawnAndWait(path, std::move(arguments));
}

std::intptr_t _execl(const char* path, const char* arg0, ...) {
    detail::HostHeapScope hostHeap;
    va_list list;
    va_start(list, arg0);
    std::vector<std::string> arguments = ArgumentList(arg0, list);
    va_end(list);
    return Replace(path, std::move(arguments));
}

} // namespace plat
