// The registry store's internals: the tree of keys and values, its text form, and the
// session that loads and saves it under the store's file lock.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "plat/types.h"

namespace plat::detail {

struct RegValue {
    std::string name;
    DWORD type = 0;
    std::string data; // REG_SZ: the text without its terminator; REG_DWORD: 4 bytes
};

struct RegKey {
    std::string name;
    std::vector<RegValue> values;
    std::vector<std::unique_ptr<RegKey>> keys;

    // Names compare without regard to case.
    RegKey* FindKey(const std::string& keyName) const;
    RegKey* AddKey(const std::string& keyName);
    bool RemoveKey(const std::string& keyName);
    RegValue* FindValue(const std::string& valueName);
    bool RemoveValue(const std::string& valueName);
};

// The store as text: a line "[HKEY_LOCAL_MACHINE\path]" for every key, each followed by
// its values, '"name"=sz:"text"' or '"name"=dword:0000002a'. Names and texts are quoted
// with \\, \" and \xHH escapes, so that every byte comes back as it was.
std::string FormatStore(const RegKey& root);
// Lines that cannot be read are skipped, so a damaged file loses only what is damaged.
void ParseStore(const std::string& text, RegKey& root);

// Set by the test control: every change to the store fails with ERROR_ACCESS_DENIED.
extern std::atomic<bool> g_registryWritesFail;

// One operation on the store: takes the store's file lock (shared to read, exclusive to
// change), loads the file, and saves it again on Commit. The lock also serialises the
// threads of this process.
class StoreSession {
public:
    explicit StoreSession(bool forChange);
    ~StoreSession();
    StoreSession(const StoreSession&) = delete;
    StoreSession& operator=(const StoreSession&) = delete;

    RegKey& Root() { return m_root; }
    // Writes the store to a new file and puts it in the old one's place. ERROR_SUCCESS, or
    // ERROR_CANTWRITE when the folder or the file cannot be written (the store is unchanged).
    LONG Commit();

private:
    std::string m_folder;
    int m_lockFile = -1;
    RegKey m_root;
};

} // namespace plat::detail
