// Version information of files (version.dll): the fixed part of a file's version block and
// its table of strings.
//
// The files that carry a version are the platform's modules (a module offered with a version,
// a host's or a test's, has it in the system folder) and the running program itself, whose
// block is the one it registered at start, answered for the path GetModuleFileNameA gives.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "plat/types.h"

namespace plat {

// The fixed file information of a version block ("\" in VerQueryValueA).
struct VS_FIXEDFILEINFO {
    DWORD dwSignature = 0;
    DWORD dwStrucVersion = 0;
    DWORD dwFileVersionMS = 0; // major in the high word, minor in the low word
    DWORD dwFileVersionLS = 0;
    DWORD dwProductVersionMS = 0;
    DWORD dwProductVersionLS = 0;
};
constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BD;

constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;

// The running program's own version block: the fixed part and one string table, named by its
// language and code page ("080904b0"), whose values VerQueryValueA answers under
// "\StringFileInfo\<language>\<name>" (names compare without case).
struct VersionResource {
    DWORD fileVersionMS = 0;
    DWORD fileVersionLS = 0;
    std::string language = "080904b0";
    std::vector<std::pair<std::string, std::string>> strings;
};
// Registering again replaces the block.
void RegisterVersionResource(VersionResource block);

// The size of the file's version block; 0 (ERROR_RESOURCE_TYPE_NOT_FOUND) when it has none.
// The handle is set to 0.
DWORD GetFileVersionInfoSizeA(const char* path, DWORD* handle);
// Copies the block (at most size bytes).
BOOL GetFileVersionInfoA(const char* path, DWORD handle, DWORD size, void* data);
// A part of a block that GetFileVersionInfoA copied: "\" answers its VS_FIXEDFILEINFO,
// "\StringFileInfo\<language>\<name>" a value of its string table (the text and its
// terminator; length counts the characters with the terminator). False for a part the block
// does not hold.
BOOL VerQueryValueA(const void* block, const char* subBlock, void** buffer, UINT* length);

} // namespace plat
