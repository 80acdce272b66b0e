// The test control of the shell links.
#include "plat/crt.h"
#include "plat/testing/shell.h"
#include "shell_state.h"

namespace plat::testing {

namespace {

// Reads shortcuts back from their text form and gives tests a control over the shared shell state.
// ReadShortcut takes three lines through ReadLine: target, working folder and description.
// ShellRecorder clears the recorded changes and the save failure switch on construction and again
// on destruction, under the shell mutex, so two recorders alive at once would wipe each other's
// records.
bool ReadLine(CrtFile* file, std::string& line) {
    char buffer[1024];
    if (fgets(buffer, sizeof buffer, file) == nullptr) return false;
    line = buffer;
    // A line of 1023 or more characters fills the buffer before its newline and fails here, as
    // does a last line without one.
    if (line.empty() || line.back() != '\n') return false;
    line.pop_back();
    return true;
}

} // namespace

bool ReadShortcut(const std::string& path, Shortcut& shortcut) {
    CrtFile* file = fopen(path.c_str(), "r");
    if (file == nullptr) return false;
    Shortcut read;
    std::string extra;
    const bool ok = ReadLine(file, read.target) && ReadLine(file, read.workingFolder) &&
                    ReadLine(file, read.description) && !ReadLine(file, extra);
    fclose(file);
    // On failure the caller's shortcut keeps its old value.
    if (ok) shortcut = read;
    return ok;
}

ShellRecorder::ShellRecorder() {
    std::lock_guard lock(detail::ShellMutex());
    detail::Shell().changes.clear();
    detail::Shell().failSaves = false;
}

ShellRecorder::~ShellRecorder() {
    std::lock_guard lock(detail::ShellMutex());
    detail::Shell().changes.clear();
    detail::Shell().failSaves = false;
}

void ShellRecorder::FailSaves(bool fail) {
    std::lock_guard lock(detail::ShellMutex());
    detail::Shell().failSaves = fail;
}

std::vector<ShellChange> ShellRecorder::Changes() const {
    std::lock_guard lock(detail::ShellMutex());
    std::vector<ShellChange> out;
    for (const auto& c : detail::Shell().changes)
        out.push_back({c.event, std::string(c.item1), std::string(c.item2)});
    return out;
}

} // namespace plat::testing
