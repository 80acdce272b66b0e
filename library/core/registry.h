// The registry object: the product key under HKEY_LOCAL_MACHINE and the library-wide
// settings an application gives it before the library starts.
#pragma once

#include <cstdint>

class CRegistry {
public:
    // Release state names, by index.
    static constexpr const char* kStateNames[9] = {
        "None", "PreProduction", "Development", "Alpha", "Beta", "Submission", "Master", "Demo",
        "Internet Demo"};

    virtual ~CRegistry() = default;

    // Library-wide settings, set by the application's initialisation object.
    static void SetProductName(const char* name);
    static void SetRootKey(const char* path);
    static void SetVersion(std::uint32_t state, std::uint32_t minor, std::uint32_t major);

    static const char* GetProductName();
    static const char* GetRootKey();
    static std::uint32_t GetReleaseState();
    static std::uint32_t GetMinor();
    static std::uint32_t GetMajor();
};
