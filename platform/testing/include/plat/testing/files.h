// Test control of files and drives: test drives over temporary folders, scripted answers to
// the open-file dialog, and faults injected into file transfers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "plat/drives.h"
#include "plat/types.h"

namespace plat::testing {

// While an object lives the drive table holds only the drives the test maps (the default
// table of a real run is not built) and no drive is current; both are emptied again when it
// goes.
class TestDrives {
public:
    TestDrives();
    ~TestDrives();
    TestDrives(const TestDrives&) = delete;
    TestDrives& operator=(const TestDrives&) = delete;

    // Maps a letter onto a host folder (which must exist).
    void Map(char letter, const std::string& hostFolder, UINT type = DRIVE_FIXED,
             const std::string& label = "", bool writable = true);
    // Fixes the free and total bytes that the drive reports.
    void SetSpace(char letter, std::uint64_t freeBytes, std::uint64_t totalBytes);
};

struct ShownDialog {
    std::string title;
    std::string filter; // the filter's texts joined with "|"
    std::string defaultExtension;
    DWORD flags = 0;
    DWORD fileBufferSize = 0;
    bool answered = false;
};

// While an object lives the open-file dialog takes its answers from the script (cancelling
// when it runs out) and every dialog is recorded.
class OpenFileDialogScript {
public:
    OpenFileDialogScript();
    ~OpenFileDialogScript();
    OpenFileDialogScript(const OpenFileDialogScript&) = delete;
    OpenFileDialogScript& operator=(const OpenFileDialogScript&) = delete;

    // The next dialog chooses the file (a Windows path), after the user moved through
    // folderChanges folders.
    void Choose(const std::string& path, int folderChanges = 0);
    void Cancel();
    std::vector<ShownDialog> Shown() const;
};

// While an object lives, file transfers and opens fail as asked; counts start at its creation.
class FileFaults {
public:
    FileFaults();
    ~FileFaults();
    FileFaults(const FileFaults&) = delete;
    FileFaults& operator=(const FileFaults&) = delete;

    // The next count opens fail.
    void FailOpens(unsigned count);
    // The n-th read from now (1: the next) transfers at most bytes.
    void ShortRead(unsigned nth, std::size_t bytes);
    // The n-th write from now transfers at most bytes.
    void ShortWrite(unsigned nth, std::size_t bytes);
};

} // namespace plat::testing
