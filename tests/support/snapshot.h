// Snapshots of what a program may change on the machine, taken before and after it runs: a
// host folder tree (every file with its size and content hash, every folder, every link with
// its target) and the registry store (every key and value). Comparing two gives the changes.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace kalv::test {

struct Snapshot {
    // "<kind> <path>" -> what it holds: files "size:hash", links their target, folders and
    // keys nothing, values their stored line.
    std::map<std::string, std::string> entries;
};

// Everything below the host folder; paths are relative to it with "/" (links are not
// followed).
Snapshot SnapshotFolder(const std::string& hostFolder);

// Every key and value of the registry store of the current data folder.
Snapshot SnapshotRegistry();

// The changes from before to after, in order of their entries: "added <entry>",
// "removed <entry>", "changed <entry>".
std::vector<std::string> Differences(const Snapshot& before, const Snapshot& after);

} // namespace kalv::test
