// Running a piece of a test in a child process, so that a whole program start and stop
// (and its exit code) can be seen without touching the test's own process.
#pragma once

#include <functional>
#include <future>
#include <string>
#include <utility>
#include <vector>

namespace kalv::test {

struct ChildResult {
    int exitCode = -1;   // the child's exit status, or -1 when it did not exit normally
    std::string output;  // what it wrote to standard output
    std::string errors;  // what a program run by RunProgram wrote to standard error
};

// Runs the function in a forked child whose standard output is captured; the child ends
// with the function's result as its exit code.
ChildResult RunInChild(const std::function<int()>& function);

// Environment variables set (name, value) for a program on top of the test's own.
using Environment = std::vector<std::pair<std::string, std::string>>;

// Runs a program with the arguments in the folder and captures its standard output and
// standard error. A program still running after the seconds allowed is ended by SIGALRM
// (exit code -1), so that a hang fails its test at once.
ChildResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& folder, const Environment& environment = {},
                       unsigned secondsAllowed = 120);

// Looks until `seen` holds while the program that `running` waits for runs (a RunProgram
// started with std::async); whether it held. Between the looks the test waits on the program
// itself, however long a busy machine makes it take: a program that ends first ends the wait at
// once, and one that hangs is ended by RunProgram's seconds allowed.
bool SeenWhileRunning(const std::future<ChildResult>& running, const std::function<bool()>& seen);

// A fresh empty folder under the system's temporary folder, removed when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    void Write(const std::string& name, const std::string& contents) const;
    std::string Read(const std::string& name) const;
    bool Exists(const std::string& name) const;

private:
    std::string m_path;
};

// Changes the working folder for one scope.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& path);
    ~WorkingFolder();
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::string m_previous;
};

} // namespace kalv::test
