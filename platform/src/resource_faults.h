// Platform resources that a test makes unavailable (plat/testing/resource_faults.h).
#pragma once

#include <atomic>

namespace plat::detail {

// While set, CreateWindowExA, CreateFontA and GlobalAlloc fail as they do when the system
// has no room left.
extern std::atomic<bool> g_failWindowCreation;
extern std::atomic<bool> g_failFontCreation;
extern std::atomic<bool> g_failGlobalAlloc;

// What those calls leave in GetLastError then.
constexpr unsigned kNotEnoughMemory = 8;

} // namespace plat::detail
