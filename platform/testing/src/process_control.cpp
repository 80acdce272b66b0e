// The record of started processes, for tests.
#include <chrono>

#include "plat/testing/processes.h"
#include "process_records.h"

namespace plat::testing {

// Lets tests list, clear and wait for the records of started processes, all under the mutex of the
// records. Both waits sleep on the shared condition variable and check again that every record is
// finished.
std::vector<StartedProcess> StartedProcesses() {
    auto& records = detail::Processes();
    std::lock_guard lock(records.mutex);
    std::vector<StartedProcess> list;
    for (const detail::ProcessRecord& r : records.started)
        list.push_back(
            {r.windowsPath, r.hostPath, r.arguments, r.replacing, r.finished, r.exitCode});
    return list;
}

void ClearStartedProcesses() {
    auto& records = detail::Processes();
    // There is no time limit: a process that never finishes holds the caller here.
    std::unique_lock lock(records.mutex);
    // Watching threads still write into their records: the list empties once they are done.
    records.changed.wait(lock, [&] {
        for (const auto& r : records.started) {
            if (!r.finished) return false;
        }
        return true;
    });
    records.started.clear();
}

// Returns false if the time runs out first, and true at once when nothing was started. The records
// stay in the list.
bool WaitForStartedProcesses(unsigned milliseconds) {
    auto& records = detail::Processes();
    std::unique_lock lock(records.mutex);
    return records.changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] {
        for (const auto& r : records.started) {
            if (!r.finished) return false;
        }
        return true;
    });
}

} // namespace plat::testing
