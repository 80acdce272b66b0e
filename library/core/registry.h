// The registry object: the product key under HKEY_LOCAL_MACHINE and the library-wide
// settings an application gives it before the library starts.
#pragma once

#include <cstddef>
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

    // Expands the path macros in text ("<Kalvenor\Root>\CTRS", "<CDROM::label>") into out,
    // which holds outSize characters with the terminator. 1 when every macro expanded; on a
    // failure out keeps the text before the failing macro and the answer is 0.
    int ExpandPath(const char* text, char* out, std::size_t outSize = kPathSize);

    static constexpr std::size_t kPathSize = 256;
};

// The program's registry object; null before the "Registry" subsystem starts.
extern CRegistry* g_pRegistry;
