// Internal switches of the file, drive and dialog emulation that the test control surface sets.
#pragma once

#include <cstddef>
#include <mutex>

#include "host_memory.h"
#include "plat/types.h"

namespace plat::detail {

// Empties the drive table and the current drive and folders. With useDefaults the default
// table of a real run is built again on next use; without, the table stays empty until the
// caller maps its own drives.
void ResetDrives(bool useDefaults);

// Faults injected into the C runtime's file calls; counts run from when they were set.
struct FileFaultState {
    unsigned failOpens = 0;    // the next n opens fail
    unsigned readsToShort = 0; // the n-th read from now (1 the next) is cut short
    std::size_t shortReadBytes = 0;
    unsigned writesToShort = 0; // the n-th write from now is cut short
    std::size_t shortWriteBytes = 0;
};
FileFaultState& FileFaults();
std::mutex& FileFaultMutex();

// The open-file dialog: scripted answers and the record of every dialog shown.
struct DialogAnswer {
    bool cancel = false;
    std::string path;      // the file chosen, a Windows path
    int folderChanges = 0; // folder-change notifications sent to the hook before the answer
};
struct DialogRecord {
    std::string title;
    std::string filter; // the filter pairs joined with "|"
    std::string defaultExtension;
    DWORD flags = 0;
    DWORD fileBufferSize = 0;
    bool answered = false; // false: cancelled
};
struct DialogState {
    bool scripted = false;
    HostDeque<DialogAnswer> answers;
    HostVector<DialogRecord> shown;
};
DialogState& Dialogs();
std::mutex& DialogMutex();

} // namespace plat::detail
