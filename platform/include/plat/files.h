// Files and folders: creating and removing folders, deleting files, the current directory and
// folder search with wildcards, over the drive table (plat/drives.h).
//
// Paths are Windows paths: "C:\GAMES\KALV\RAZIZIV.CTR", "SAVES\CTSG0001.SAV" (relative to the
// current folder of the current drive), "\DATA" (the current drive's root). Backslashes and
// slashes both separate, and every component is found whatever its case. While no drive is
// current (the state at start) a path without a drive letter is the host's own: "x" is
// relative to the host's working folder and "\home\me\x" is /home/me/x.
#pragma once

#include <cstdint>

#include "plat/types.h"

namespace plat {

constexpr DWORD MAX_PATH = 260;

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x2;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x4;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

// The handle FindFirstFileA answers when nothing matches.
inline HANDLE const INVALID_HANDLE_VALUE =
    reinterpret_cast<HANDLE>(~static_cast<std::uintptr_t>(0));

// Each call answers non-zero on success.
BOOL CreateDirectoryA(const char* path, void* securityAttributes);
BOOL RemoveDirectoryA(const char* path); // the folder must be empty
BOOL DeleteFileA(const char* path);

// MoveFileExA flag: a file of the new name is replaced (in one step: a reader finds either
// the old file or the new one, never neither).
constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
// Renames a file within its drive; both names must lie on a writable drive. Without
// MOVEFILE_REPLACE_EXISTING an existing file of the new name makes the call fail; a folder is
// never moved nor replaced.
BOOL MoveFileExA(const char* existing, const char* newName, DWORD flags);

// Makes the folder current and its drive the current drive.
BOOL SetCurrentDirectoryA(const char* path);
// The full path of the current folder ("C:\GAMES", or the host's folder while no drive is
// current) with its length; when the buffer is too small, nothing is copied and the size
// needed (with the terminator) is answered.
DWORD GetCurrentDirectoryA(DWORD bufferLength, char* buffer);

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes = 0;
    DWORD nFileSizeHigh = 0;
    DWORD nFileSizeLow = 0;
    char cFileName[MAX_PATH] = {};
    // The short alias of a long name ("STARTM~1" for "START MENU"); empty for a name that
    // already fits 8.3.
    char cAlternateFileName[14] = {};
};

// Folder search: the pattern's last component may hold "*" (any run of characters) and "?"
// (one character), compared without regard to case; "*.*" matches every name. A folder that
// is not a drive's root also lists "." and "..". Matches come in name order. A host symbolic
// link is listed as a file, never as the folder it leads to. A pattern without wildcards also
// finds the long name it is the short alias of.
HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data);
BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data);
BOOL FindClose(HANDLE find);

} // namespace plat
