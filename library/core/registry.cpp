// The registry object's library-wide settings.
#include "core/registry.h"

#include <cstring>

CRegistry* g_pRegistry = nullptr;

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

int CRegistry::ExpandPath(const char* text, char* out, std::size_t outSize) {
    // Texts without macros pass unchanged; macros need the registry store.
    if (outSize == 0) return 0;
    out[0] = 0;
    if (text == nullptr) return 0;
    std::size_t i = 0;
    for (; text[i] != 0 && text[i] != '<' && i + 1 < outSize; ++i) out[i] = text[i];
    out[i] = 0;
    return text[i] == 0 ? 1 : 0;
}
