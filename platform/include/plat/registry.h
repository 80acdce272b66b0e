// The registry: one store of keys and values under HKEY_LOCAL_MACHINE, shared by every
// program of the product through a text file in the per-user data folder.
#pragma once

#include <cstdint>

#include "plat/types.h"

namespace plat {

// A key handle: HKEY_LOCAL_MACHINE, or a key opened by RegOpenKeyExA or RegCreateKeyExA.
enum class HKEY : std::uint32_t {};
constexpr HKEY HKEY_LOCAL_MACHINE{0x80000002u};

using REGSAM = DWORD;

// Value types the store keeps: text (terminated) and 32-bit numbers.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_DWORD = 4;

constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Results.
constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_BAD_PATHNAME = 161;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_CANTWRITE = 1013;
constexpr LONG ERROR_KEY_DELETED = 1018;

// Sub keys are paths of names separated by backslashes below the given key; names compare
// without regard to case and keep the case they were created with. An empty or null sub key
// names the key itself. A path may not begin with a backslash.
LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD options, REGSAM desired, HKEY* result);
// Opens the key, creating it and every missing key on its path; the disposition (may be
// null) tells which happened.
LONG RegCreateKeyExA(HKEY key, const char* subKey, DWORD reserved, const char* keyClass,
                     DWORD options, REGSAM desired, const void* security, HKEY* result,
                     DWORD* disposition);
LONG RegCloseKey(HKEY key);
// Deletes the sub key with every key below it. The sub key may not be empty.
LONG RegDeleteKeyA(HKEY key, const char* subKey);
LONG RegDeleteValueA(HKEY key, const char* valueName);
// The numbers of sub keys and values directly below the key, and the longest of their
// names (without terminator); any pointer may be null. The store keeps no classes, value
// sizes or security: those report 0.
LONG RegQueryInfoKeyA(HKEY key, char* keyClass, DWORD* classLength, DWORD* reserved, DWORD* subKeys,
                      DWORD* maxSubKeyLength, DWORD* maxClassLength, DWORD* values,
                      DWORD* maxValueNameLength, DWORD* maxValueLength, DWORD* securityLength,
                      void* lastWriteTime);
// REG_SZ stores the text up to its terminator or the given size, whichever comes first;
// REG_DWORD takes exactly 4 bytes. A null or empty value name is the key's default value.
LONG RegSetValueExA(HKEY key, const char* valueName, DWORD reserved, DWORD type,
                    const BYTE* data, DWORD size);
// Type and data may be null. With data the size must be given: when the value does not fit,
// nothing is copied, the size needed is stored and ERROR_MORE_DATA answered. A REG_SZ
// value's size counts its terminator.
LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD* reserved, DWORD* type,
                      BYTE* data, DWORD* size);

} // namespace plat
