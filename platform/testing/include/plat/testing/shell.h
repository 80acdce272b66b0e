// Test control of the shell links: the shortcut files they save read back, saves made to
// fail, and the shell's change notices recorded.
#pragma once

#include <string>
#include <vector>

#include "plat/types.h"

namespace plat::testing {

struct Shortcut {
    std::string target;
    std::string workingFolder;
    std::string description;
};

// Reads the shortcut file at a Windows path; false when there is none or it is not one.
bool ReadShortcut(const std::string& path, Shortcut& shortcut);

struct ShellChange {
    LONG event = 0;
    std::string item1, item2;
};

// While an object lives the change notices are recorded from its creation, and saves fail
// while FailSaves(true) holds.
class ShellRecorder {
public:
    ShellRecorder();
    ~ShellRecorder();
    ShellRecorder(const ShellRecorder&) = delete;
    ShellRecorder& operator=(const ShellRecorder&) = delete;

    void FailSaves(bool fail);
    std::vector<ShellChange> Changes() const;
};

} // namespace plat::testing
