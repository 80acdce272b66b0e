// The registry calls over the shared store: key handles, paths below them, and values.
#include "plat/registry.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "host_memory.h"
#include "registry_store.h"

namespace plat {

namespace {

using detail::RegKey;
using detail::RegValue;
using detail::StoreSession;
using Path = std::vector<std::string>;

// The longest name of a key or value.
constexpr std::size_t kMaxNameLength = 255;

// Open keys, by handle: each remembers its path from HKEY_LOCAL_MACHINE, so that it finds
// its key again in the store as another program left it.
struct HandleTable {
    // Guards both the map and the counter. KeyOf and NewHandle take it while a StoreSession is
    // held, so code that holds it must not open a session, or two threads could wait on each
    // other.
    std::mutex mutex;
    std::map<std::uint32_t, Path> open;
    // Counts up on each open, so the number of a handle just closed is not given straight to the
    // next key.
    std::uint32_t next = 1;
};

HandleTable& Handles() {
    static HandleTable table;
    return table;
}

// Copies the path out under the lock, so the caller can go on using it after another thread closes
// the handle. HKEY_LOCAL_MACHINE has no table entry; its path is empty.
bool PathOf(HKEY key, Path& path) {
    if (key == HKEY_LOCAL_MACHINE) {
        path.clear();
        return true;
    }
    HandleTable& table = Handles();
    std::lock_guard lock(table.mutex);
    const auto it = table.open.find(static_cast<std::uint32_t>(key));
    if (it == table.open.end()) return false;
    path = it->second;
    return true;
}

// Opening one key twice gives two handles, each to be closed on its own.
HKEY NewHandle(Path path) {
    HandleTable& table = Handles();
    std::lock_guard lock(table.mutex);
    const std::uint32_t id = table.next++;
    table.open[id] = std::move(path);
    return HKEY{id};
}

bool ValidName(const std::string& name) {
    if (name.empty() || name.size() > kMaxNameLength) return false;
    for (const char c : name) {
        // FormatKey writes key names without quoting, so a line break in one would split its line
        // in the file. The cast lets bytes from 0x80 up pass where char is signed; they would
        // otherwise compare as negative and be refused.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    }
    return true;
}

// Splits a sub key into names; empty parts between backslashes are skipped.
LONG SplitSubKey(const char* subKey, Path& names) {
    names.clear();
    // A null or empty sub key means the key itself: success with no names.
    if (subKey == nullptr || subKey[0] == 0) return ERROR_SUCCESS;
    if (subKey[0] == '\\') return ERROR_BAD_PATHNAME;
    std::string part;
    for (const char* c = subKey;; ++c) {
        if (*c == '\\' || *c == 0) {
            if (!part.empty()) {
                if (!ValidName(part)) return ERROR_BAD_PATHNAME;
                names.push_back(part);
            }
            part.clear();
            if (*c == 0) break;
        } else {
            part += *c;
        }
    }
    return ERROR_SUCCESS;
}

// An empty path answers the root itself. The pointer belongs to the tree, so it lasts no longer
// than the session that loaded it.
RegKey* Walk(RegKey& root, const Path& path) {
    RegKey* key = &root;
    for (const std::string& name : path) {
        key = key->FindKey(name);
        if (key == nullptr) return nullptr;
    }
    return key;
}

// The key a handle names in the loaded store, or the error to answer.
LONG KeyOf(StoreSession& session, HKEY handle, RegKey*& key, Path& path) {
    // The two errors tell a closed handle from an open one whose key has gone. Since the path is
    // looked up afresh each time, such a handle works again once the key is created anew.
    if (!PathOf(handle, path)) return ERROR_INVALID_HANDLE;
    key = Walk(session.Root(), path);
    return key ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

// A null name and an empty one both mean the value with the empty name, which is stored like any
// other.
std::string ValueName(const char* name) { return name ? std::string(name) : std::string(); }

} // namespace

LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD, REGSAM, HKEY* result) {
    detail::HostHeapScope hostHeap;
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    Path names;
    // The path is split before the session opens, so a bad one is refused without waiting for the
    // lock or reading the file.
    if (const LONG r = SplitSubKey(subKey, names); r != ERROR_SUCCESS) return r;
    StoreSession session(false);
    RegKey* base = nullptr;
    Path path;
    if (const LONG r = KeyOf(session, key, base, path); r != ERROR_SUCCESS) return r;
    for (const std::string& name : names) {
        base = base->FindKey(name);
        if (base == nullptr) return ERROR_FILE_NOT_FOUND;
        // The handle keeps the spelling found in the store, not the one the caller typed.
        path.push_back(base->name);
    }
    *result = NewHandle(std::move(path));
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExA(HKEY key, const char* subKey, DWORD, const char*, DWORD, REGSAM,
                     const void*, HKEY* result, DWORD* disposition) {
    detail::HostHeapScope hostHeap;
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    Path names;
    if (const LONG r = SplitSubKey(subKey, names); r != ERROR_SUCCESS) return r;
    StoreSession session(true);
    RegKey* base = nullptr;
    Path path;
    if (const LONG r = KeyOf(session, key, base, path); r != ERROR_SUCCESS) return r;
    bool created = false;
    for (const std::string& name : names) {
        RegKey* sub = base->FindKey(name);
        if (sub == nullptr) {
            // Tested only when a key is missing, so opening a path that exists succeeds even while
            // writes are set to fail.
            if (detail::g_registryWritesFail) return ERROR_ACCESS_DENIED;
            // Each missing name on the way is added: for A\B\C where only A exists, B and C are
            // both new, and the one Commit below saves them together.
            sub = base->AddKey(name);
            created = true;
        }
        base = sub;
        path.push_back(base->name);
    }
    // A path that existed in full is not written back. The handle is made only after a successful
    // save, so a failure leaves no handle behind.
    if (created) {
        if (const LONG r = session.Commit(); r != ERROR_SUCCESS) return r;
    }
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewHandle(std::move(path));
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    detail::HostHeapScope hostHeap;
    // The root was never entered in the table, so closing it succeeds and changes nothing.
    if (key == HKEY_LOCAL_MACHINE) return ERROR_SUCCESS;
    HandleTable& table = Handles();
    std::lock_guard lock(table.mutex);
    // Closing the same handle a second time finds no entry and answers ERROR_INVALID_HANDLE.
    return table.open.erase(static_cast<std::uint32_t>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegDeleteKeyA(HKEY key, const char* subKey) {
    detail::HostHeapScope hostHeap;
    Path names;
    if (const LONG r = SplitSubKey(subKey, names); r != ERROR_SUCCESS) return r;
    // Without a name below the handle there is no parent to remove the key from.
    if (names.empty()) return ERROR_INVALID_PARAMETER;
    StoreSession session(true);
    RegKey* base = nullptr;
    Path path;
    if (const LONG r = KeyOf(session, key, base, path); r != ERROR_SUCCESS) return r;
    // A copy, because pop_back destroys the string that back() refers to.
    const std::string last = names.back();
    names.pop_back();
    RegKey* parent = Walk(*base, names);
    // Looked up before the write switch, so a missing key answers ERROR_FILE_NOT_FOUND even while
    // writes are set to fail.
    if (parent == nullptr || parent->FindKey(last) == nullptr) return ERROR_FILE_NOT_FOUND;
    if (detail::g_registryWritesFail) return ERROR_ACCESS_DENIED;
    // The key's values and all keys below it go with it. Handles open on them stay in the table
    // and answer ERROR_KEY_DELETED from then on.
    parent->RemoveKey(last);
    return session.Commit();
}

LONG RegDeleteValueA(HKEY key, const char* valueName) {
    detail::HostHeapScope hostHeap;
    StoreSession session(true);
    RegKey* base = nullptr;
    Path path;
    if (const LONG r = KeyOf(session, key, base, path); r != ERROR_SUCCESS) return r;
    const std::string name = ValueName(valueName);
    if (base->FindValue(name) == nullptr) return ERROR_FILE_NOT_FOUND;
    if (detail::g_registryWritesFail) return ERROR_ACCESS_DENIED;
    base->RemoveValue(name);
    return session.Commit();
}

LONG RegQueryInfoKeyA(HKEY key, char* keyClass, DWORD* classLength, DWORD*, DWORD* subKeys,
                      DWORD* maxSubKeyLength, DWORD* maxClassLength, DWORD* values,
                      DWORD* maxValueNameLength, DWORD* maxValueLength, DWORD* securityLength,
                      void*) {
    detail::HostHeapScope hostHeap;
    StoreSession session(false);
    RegKey* base = nullptr;
    Path path;
    if (const LONG r = KeyOf(session, key, base, path); r != ERROR_SUCCESS) return r;
    // Lengths are in bytes without a terminator: sub keys Game and Setup give 5, and a key with
    // none gives 0.
    std::size_t longestKey = 0, longestValue = 0;
    for (const auto& sub : base->keys)
        longestKey = std::max(longestKey, sub->name.size());
    for (const RegValue& value : base->values)
        longestValue = std::max(longestValue, value.name.size());
    // Must come before the loop below, which sets *classLength to 0 and would make this test fail.
    if (keyClass != nullptr && classLength != nullptr && *classLength > 0) keyClass[0] = 0;
    for (DWORD* none : {classLength, maxClassLength, maxValueLength, securityLength})
        if (none) *none = 0;
    if (subKeys) *subKeys = static_cast<DWORD>(base->keys.size());
    if (maxSubKeyLength) *maxSubKeyLength = static_cast<DWORD>(longestKey);
    if (values) *values = static_cast<DWORD>(base->values.size());
    if (maxValueNameLength) *maxValueNameLength = static_cast<DWORD>(longestValue);
    return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY key, const char* valueName, DWORD, DWORD type, const BYTE* data,
                    DWORD size) {
    detail::HostHeapScope hostHeap;
    RegValue value;
    value.name = ValueName(valueName);
    value.type = type;
    // The arguments are checked in full before the session opens, so a refused call never touches
    // the store.
    if (value.name.size() > kMaxNameLength || (data == nullptr && size != 0)) {
        return ERROR_INVALID_PARAMETER;
    }
    if (type == REG_SZ) {
        const auto* text = reinterpret_cast<const char*>(data);
        // The text ends at the first zero or at size, whichever comes first: the bytes of abc, a
        // zero and xyz with size 7 store just abc. Null data with size 0 stores an empty text.
        value.data.assign(text ? text : "", text ? strnlen(text, size) : 0);
    } else if (type == REG_DWORD && size == 4) {
        value.data.assign(reinterpret_cast<const char*>(data), 4);
    } else {
        // Other types are refused, as the text file has a form for these two only.
        return ERROR_INVALID_PARAMETER;
    }
    StoreSession session(true);
    RegKey* base = nullptr;
    Path path;
    if (const LONG r = KeyOf(session, key, base, path); r != ERROR_SUCCESS) return r;
    if (detail::g_registryWritesFail) return ERROR_ACCESS_DENIED;
    if (RegValue* existing = base->FindValue(value.name)) {
        // Changing the value in place keeps its position and the spelling of its name.
        existing->type = value.type;
        existing->data = std::move(value.data);
    } else {
        base->values.push_back(std::move(value));
    }
    return session.Commit();
}

LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD*, DWORD* type, BYTE* data,
                      DWORD* size) {
    detail::HostHeapScope hostHeap;
    if (data != nullptr && size == nullptr) return ERROR_INVALID_PARAMETER;
    StoreSession session(false);
    RegKey* base = nullptr;
    Path path;
    if (const LONG r = KeyOf(session, key, base, path); r != ERROR_SUCCESS) return r;
    const RegValue* value = base->FindValue(ValueName(valueName));
    if (value == nullptr) return ERROR_FILE_NOT_FOUND;
    const bool text = value->type == REG_SZ;
    // The stored text has no terminator, so it is added to the count: abc needs 4 bytes, as does a
    // REG_DWORD.
    const auto needed = static_cast<DWORD>(value->data.size() + (text ? 1 : 0));
    if (type) *type = value->type;
    if (data != nullptr) {
        // A short buffer is left untouched and only the needed size is reported. With null data
        // the call succeeds and answers type and size, so a caller can ask first and allocate
        // after.
        if (*size < needed) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        std::memcpy(data, value->data.data(), value->data.size());
        if (text) data[value->data.size()] = 0;
    }
    if (size) *size = needed;
    return ERROR_SUCCESS;
}

} // namespace plat
