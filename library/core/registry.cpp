// The registry object's library-wide settings.
#include "core/registry.h"

namespace {

const char* g_productName = nullptr;
const char* g_rootKey = "SOFTWARE\\Corbel Tinworks\\";
std::uint32_t g_releaseState = 0;
std::uint32_t g_minor = 0;
std::uint32_t g_major = 0;

} // namespace

void CRegistry::SetProductName(const char* name) { g_productName = name; }
void CRegistry::SetRootKey(const char* path) { g_rootKey = path; }
void CRegistry::SetVersion(std::uint32_t state, std::uint32_t minor, std::uint32_t major) {
    g_releaseState = state;
    g_minor = minor;
    g_major = major;
}

const char* CRegistry::GetProductName() { return g_productName; }
const char* CRegistry::GetRootKey() { return g_rootKey; }
std::uint32_t CRegistry::GetReleaseState() { return g_releaseState; }
std::uint32_t CRegistry::GetMinor() { return g_minor; }
std::uint32_t CRegistry::GetMajor() { return g_major; }
