// Version information of files (version.dll): the fixed part of a file's version block.
//
// A file's version is read from the file itself: the first fixed-info record (52 bytes, in
// the layout below, starting with the signature 0xFEEF04BD in little-endian order) found in
// it, so a version travels with a copied file. The running program's own block (registered at
// start) answers for the program's file first; a file that does not exist answers the
// version the platform gives its own modules (plat/module.h) in the system folder, when it
// has one.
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
    DWORD dwFileFlagsMask = 0;
    DWORD dwFileFlags = 0;
    DWORD dwFileOS = 0;
    DWORD dwFileType = 0;
    DWORD dwFileSubtype = 0;
    DWORD dwFileDateMS = 0;
    DWORD dwFileDateLS = 0;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);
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
