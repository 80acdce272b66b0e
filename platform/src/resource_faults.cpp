// The switches that make platform resources unavailable for a test.
#include "resource_faults.h"

namespace plat::detail {

std::atomic<bool> g_failWindowCreation{false};
std::atomic<bool> g_failFontCreation{false};
std::atomic<bool> g_failGlobalAlloc{false};

} // namespace plat::detail
