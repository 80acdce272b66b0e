// Turning a Windows-style path of the program into a path on the host, and the emulated
// current drive and current folders that such paths are taken relative to.
#pragma once

#include <mutex>
#include <string>

#include "host_memory.h"

namespace plat::detail {

// The process's current drive and folders. The host has one working folder; Windows has a
// current drive and a current folder on every drive, so the emulation keeps them here.
struct PathState {
    // 'A' to 'Z'; 0 at start: no drive is current and paths without a drive letter are the
    // host's own ("\home\me\x" is the host path /home/me/x, "x" is relative to the host's
    // working folder).
    char drive = 0;
    // The current folder while no drive is current, a host path; empty: the host's working
    // folder at the time of the call.
    HostString hostFolder;
    // The current folder of each drive, "\A\B" (no letter); a drive not listed is at its root.
    HostMap<char, HostString> folders;
};
// The state at start: see StartDrive.
PathState& Paths();
std::mutex& PathMutex();

// A path taken apart: its full Windows form and the host path it names.
struct ResolvedPath {
    std::string full;     // "C:\GAMES\KALV" or, with no drive, "\home\me\x"
    std::string host;     // the host path, each existing component in its stored case
    char drive = 0;       // the drive letter, 0 for a host path
    bool writable = true; // false on a drive that cannot be written
};

// Makes the path absolute against the current drive and folders, folds "." and "..", and
// finds every component on the host without regard to case (a component that does not exist
// keeps the case given); a component written as a short alias ("STARTM~1") finds the long
// name it stands for. Backslashes and slashes both separate. Answers false for a null or
// empty path, a drive that does not exist, or a full path longer than 259 characters.
bool ResolvePath(const char* path, ResolvedPath& out);

// True when a component of the resolved path below its drive's root is a host symbolic link:
// the host path would lead outside the folder the Windows path names.
bool PassesSymbolicLink(const ResolvedPath& path);

// ResolvePath for a call that opens, writes, renames or deletes the file (or makes the folder)
// the path names: refuses, with one line on standard error, a path that leaves its drive's host
// folder through a host symbolic link. The links are followed on the host (the drive's own
// folder included), and a link that leads nowhere counts as leaving, since what a write through
// it would make lies wherever it points. A path without a drive is the host's own and passes.
bool ResolveFilePath(const char* path, ResolvedPath& out);

// The host path alone (see ResolvePath).
bool HostPathFor(const char* path, std::string& hostPath);

// The drive a process starts on: the drive of the table whose host folder holds the host's
// working folder (the deepest one when several do), with that folder as its current folder in
// the form "\A\B" (empty at the drive's root). False when the working folder lies inside no
// drive's folder, or when the full path would be too long: no drive is current then.
bool StartDrive(char& letter, std::string& folder);
// The drive whose host folder holds the host path (the deepest one when several do), and the
// path's rest below it in the form "\A\B" (empty at the drive's root); false as StartDrive.
bool DriveOfHostPath(const std::string& hostPath, char& letter, std::string& folder);

// The full Windows form of a host folder while no drive is current: "/a/b" -> "\a\b".
std::string HostToWindows(const std::string& hostPath);

} // namespace plat::detail
