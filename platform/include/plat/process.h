// Processes: starting our own programs as child processes, waiting for them, and replacing
// the running program with another.
//
// A program is named by a Windows path resolved through the drive table (plat/drives.h) to a
// host file, which must be one of our Linux programs: an executable ELF file. Anything else
// fails with ERROR_BAD_EXE_FORMAT (or -1 from the C runtime's calls).
//
// A child starts with what a Windows child shares with its parent:
// - the per-user data folder (plat/folders.h), so both see one registry store; the child's
//   KALV_DATA_DIR names it;
// - the drive table, written into the child's KALV_DRIVES (format below);
// - the host kind (KALV_HOST);
// - its current drive and folder: the folder given, else the parent's current drive and
//   folder (the child starts in that folder's host folder, see plat/drives.h).
//
// KALV_DRIVES, which a user may also set: drives separated by ';', each
//     <letter>=<type>[/ro][/create][/free=<bytes>][/total=<bytes>],<label>,<host folder>
// where <type> is fixed, cdrom, removable, remote or ramdisk; /ro makes the drive read-only,
// /create makes its host folder on first use, /free and /total give its space (else the host
// folder's file system's). The host folder is the rest of the entry; '%', ',' and ';' in the
// label and '%' and ';' in the folder are written %25, %2C and %3B. When KALV_DRIVES is set and
// not empty the default table is made of its drives alone, and KALV_CDROM is not read.
//
// Files whose Windows name ends in ".EXE" are created with the host's execute permission, so
// that a program copied to a drive can run from there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plat/types.h"

namespace plat {

constexpr DWORD ERROR_BAD_EXE_FORMAT = 193;

struct STARTUPINFOA {
    DWORD cb = 0; // sizeof(STARTUPINFOA)
    char* lpReserved = nullptr;
    char* lpDesktop = nullptr;
    char* lpTitle = nullptr;
    DWORD dwX = 0;
    DWORD dwY = 0;
    DWORD dwXSize = 0;
    DWORD dwYSize = 0;
    DWORD dwXCountChars = 0;
    DWORD dwYCountChars = 0;
    DWORD dwFillAttribute = 0;
    DWORD dwFlags = 0;
    WORD wShowWindow = 0;
    WORD cbReserved2 = 0;
    BYTE* lpReserved2 = nullptr;
    HANDLE hStdInput = nullptr;
    HANDLE hStdOutput = nullptr;
    HANDLE hStdError = nullptr;
};

// hProcess is signalled when the child ends (WaitForSingleObject) and GetExitCodeProcess
// reads its code; hThread (its main thread) is signalled with it. Both are given back with
// CloseHandle, in any order, while the child runs or after.
struct PROCESS_INFORMATION {
    HANDLE hProcess = nullptr;
    HANDLE hThread = nullptr;
    DWORD dwProcessId = 0;
    DWORD dwThreadId = 0;
};

// Starts a child. With a null application the first token of the command line names the
// program; the command line is split into the child's arguments by the C runtime's rules
// (SplitCommandLine). The attributes, inheritance, creation flags and the environment are
// accepted and not used; startup may be null, else its cb must be sizeof(STARTUPINFOA).
// The current directory, when given, is a Windows folder that must exist.
BOOL CreateProcessA(const char* application, char* commandLine, void* processAttributes,
                    void* threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    void* environment, const char* currentDirectory, STARTUPINFOA* startup,
                    PROCESS_INFORMATION* information);
// STILL_ACTIVE while the child runs.
BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode);

constexpr int _P_WAIT = 0;
// Runs the program with the arguments (arg0 first, ended by a null pointer) and waits for it:
// its exit code, or -1 when it cannot start. Only _P_WAIT is offered.
std::intptr_t _spawnl(int mode, const char* path, const char* arg0, ...);
// Replaces the running program with the program: does not return when it starts; -1 when it
// cannot. Tests trap it as they trap ExitProcess (plat/testing/processes.h).
std::intptr_t _execl(const char* path, const char* arg0, ...);

// A command line split as the C runtime splits it into arguments: white space separates
// outside double quotes; 2n backslashes before a quote give n backslashes and the quote
// opens or closes quoting, 2n+1 give n backslashes and a literal quote; inside quotes a
// doubled quote is a literal quote; other backslashes are themselves. The first argument (the
// program) is taken up to white space outside quotes, with no escapes.
std::vector<std::string> SplitCommandLine(const char* line);

} // namespace plat
