// The registry object: the product key under HKEY_LOCAL_MACHINE, the program's settings below
// it, named path variables and the expansion of path macros.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/list.h"
#include "plat/registry.h"

// A named path variable: name and value, each copied into a block of its own.
class CPathVariable : public CHandleNode {
public:
    CPathVariable(const char* variableName, const char* variableValue);
    ~CPathVariable() override;

    char* name = nullptr;
    char* value = nullptr;
};

// The platform-free registry object: every platform call is a virtual operation, which the
// base answers with 0 (failure).
class CRegistry {
public:
    // A key: HKEY_LOCAL_MACHINE (the root record, never closed) or one opened by OpenKey.
    struct KeyRecord {
        plat::HKEY key{};
        std::int32_t open = 0;
    };

    // Release state names, by index.
    static constexpr const char* kStateNames[9] = {"None",   "PreProduction", "Development",
                                                   "Alpha",  "Beta",          "Submission",
                                                   "Master", "Demo",          "Internet Demo"};
    // Key paths, file names, macro names and expansions hold this many characters with the
    // terminator.
    static constexpr std::size_t kPathSize = 256;
    // A macro nested this deep fails, so that a value that names itself (directly or through
    // other values) ends instead of expanding without end.
    static constexpr int kMaxMacroDepth = 8;

    CRegistry();
    virtual ~CRegistry();
    CRegistry(const CRegistry&) = delete;
    CRegistry& operator=(const CRegistry&) = delete;

    // Library-wide settings, set by the application's initialisation object before the
    // "Registry" subsystem starts. The texts must outlive the registry object.
    static void SetProductName(const char* name);
    static void SetRootKey(const char* path);
    static void SetVersion(std::uint32_t state, std::uint32_t minor, std::uint32_t major);

    static const char* GetProductName();
    static const char* GetRootKey();
    static std::uint32_t ReleaseStateSetting();
    static std::uint32_t MinorSetting();
    static std::uint32_t MajorSetting();

    // Creates the product key (root path + product name) and records Version, Minor, Major
    // and Running = 1 in it; answers the last write's result, 0 without a product name.
    virtual int WriteProductKey();
    // Platform operations on a key record and a sub key below it; 1 on success.
    virtual int OpenKey(KeyRecord& record, const char* subKey, KeyRecord& out);
    virtual int CloseKey(KeyRecord& record);
    virtual int CreateRootKey(const char* subKey);
    virtual int CreateKey(KeyRecord& record, const char* subKey);
    virtual int DeleteKey(KeyRecord& record, const char* subKey);
    virtual int DeleteValue(KeyRecord& record, const char* subKey, const char* valueName);
    virtual int SetDword(KeyRecord& record, const char* subKey, const char* valueName,
                         std::uint32_t value);
    virtual int SetString(KeyRecord& record, const char* subKey, const char* valueName,
                          const char* text);
    // type may be null; size gives the buffer's size and receives the value's.
    virtual int QueryValue(KeyRecord& record, const char* subKey, const char* valueName,
                           plat::DWORD* type, void* data, plat::DWORD* size);

    // key path = root, a backslash when root does not end in one, then name. A path that does
    // not fit leaves the key path empty and answers 0.
    int SetKeyPath(const char* root, const char* name);
    const char* KeyPath() const { return m_keyPath; }
    KeyRecord& RootKey() { return m_rootKey; }

    // Operations below the key path (key path\sub, or the key path itself for an empty sub).
    // They fail while the key path is empty.
    int DeleteSubKey(const char* sub);
    int DeleteSubValue(const char* sub, const char* valueName);
    int SetSubString(const char* sub, const char* valueName, const char* text);
    int SetSubInt(const char* sub, const char* valueName, std::uint32_t value);
    // Reads at most size bytes; a terminator follows the value when there is room for one.
    // The value's type and its length in bytes go to type and length when they are given.
    int QuerySubValue(const char* sub, const char* valueName, void* buffer, std::uint32_t size,
                      plat::DWORD* type = nullptr, plat::DWORD* length = nullptr);
    // The same into a buffer of kPathSize bytes.
    int GetSubValue(const char* sub, const char* valueName, void* buffer,
                    plat::DWORD* type = nullptr, plat::DWORD* length = nullptr);
    int CreateSubKey(const char* sub);
    int CreateNamedKey(KeyRecord& record, const char* root, const char* name);

    // Readings of a product's key; each first sets the key path to that key.
    int IsRunning(const char* product);
    // The Version text, in a library-wide buffer; null when it cannot be read.
    const char* GetVersionName(const char* product);
    // The index of the Version text among the state names (any case); 0 when unknown.
    std::uint32_t GetReleaseState(const char* product);
    // The number, or -1 when it cannot be read.
    std::int32_t GetMinor(const char* product);
    std::int32_t GetMajor(const char* product);
    // Writes Running = 0 into the product key; 0 without a product name.
    int ClearRunning();

    // The file name, at construction the product name followed by ".REG" (at most 31
    // characters). GetFileName answers a copy in a library-wide buffer.
    void SetFileName(const char* text);
    const char* GetFileName();

    // Named path variables, newest first; names compare without regard to case.
    void AddPathVariable(const char* name, const char* value);
    // 1 with the value copied to out when a variable of that name exists and its value fits.
    int FindPathVariable(const char* name, char* out, std::size_t outSize = kPathSize);
    void ClearPathVariables();

    // Expands the path macros in text ("<Kalvenor\Root>\CTRS", "<CDROM::label>") into out,
    // which holds outSize characters with the terminator. 1 when every macro expanded; on a
    // failure out keeps the text before the failing macro and the answer is 0. A result that
    // does not fit in out fails as well.
    int ExpandPath(const char* text, char* out, std::size_t outSize = kPathSize);
    // Expands the one macro at the cursor (on its "<") into out and moves the cursor past
    // it. Registry values are not expanded again here (ExpandPath does that).
    int ExpandMacro(const char*& cursor, char* out, std::size_t outSize = kPathSize);

protected:
    KeyRecord m_rootKey;

private:
    int ExpandPathAt(const char* text, char* out, std::size_t outSize, int depth);
    int ExpandMacroAt(const char*& cursor, char* out, std::size_t outSize, int depth);
    int ExpandNamed(const char* name, char* out, std::size_t outSize);
    int SubPath(const char* sub, char (&path)[kPathSize]) const;

    CHandleList m_pathVariables;
    char m_keyPath[kPathSize] = {};
    char m_fileName[kPathSize] = {};
};

// The registry object of this platform.
class CWin32Registry : public CRegistry {
public:
    CWin32Registry();

    int OpenKey(KeyRecord& record, const char* subKey, KeyRecord& out) override;
    int CloseKey(KeyRecord& record) override;
    int CreateKey(KeyRecord& record, const char* subKey) override;
    int DeleteKey(KeyRecord& record, const char* subKey) override;
    int DeleteValue(KeyRecord& record, const char* subKey, const char* valueName) override;
    int SetDword(KeyRecord& record, const char* subKey, const char* valueName,
                 std::uint32_t value) override;
    int SetString(KeyRecord& record, const char* subKey, const char* valueName,
                  const char* text) override;
    int QueryValue(KeyRecord& record, const char* subKey, const char* valueName, plat::DWORD* type,
                   void* data, plat::DWORD* size) override;
};

// The program's registry object; null before the "Registry" subsystem starts and after it
// quits.
extern CRegistry* g_pRegistry;
