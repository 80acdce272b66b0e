// The registry store: its tree of keys and values, the text file it lives in, and the lock
// that lets the game, the autorun and the uninstaller share it.
#include "registry_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "plat/folders.h"
#include "plat/registry.h"

namespace plat::detail {

std::atomic<bool> g_registryWritesFail{false};

namespace {

constexpr char kStoreFile[] = "registry.txt";
// It lies in the same folder as the store file, so the rename in Commit stays within one folder
// and can replace the old file in one step.
constexpr char kNewStoreFile[] = "registry.txt.new";
// The lock has a file of its own because Commit replaces the store file; a lock held on that would
// stay with the old file while others locked the new one.
constexpr char kLockFile[] = "registry.lock";
constexpr char kRootName[] = "HKEY_LOCAL_MACHINE";

// Only the letters A to Z are folded, whatever the locale; other bytes must match exactly.
bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char c) {
            return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

// ---- text form ----------------------------------------------------------------------------

void Quote(std::string& out, const std::string& text) {
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        // Unsigned, so that the shift below gives an index from 0 to 15. Byte 0xE9 is written as
        // \xe9, and a line break as \x0a, which keeps each value on one line.
        const auto b = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (b < 0x20 || b >= 0x7F) {
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads a quoted text at line[at]; answers false when it is not one. at ends past it.
bool Unquote(const std::string& line, std::size_t& at, std::string& text) {
    text.clear();
    if (at >= line.size() || line[at] != '"') return false;
    for (++at; at < line.size(); ++at) {
        const char c = line[at];
        if (c == '"') {
            // Leaves at just behind the closing quote, where ParseValueLine goes on reading.
            ++at;
            return true;
        }
        if (c != '\\') {
            text += c;
            continue;
        }
        if (++at >= line.size()) return false;
        const char e = line[at];
        if (e == '\\' || e == '"') {
            text += e;
        } else if (e == 'x' && at + 2 < line.size() && HexDigit(line[at + 1]) >= 0 &&
                   HexDigit(line[at + 2]) >= 0) {
            text += static_cast<char>(HexDigit(line[at + 1]) * 16 + HexDigit(line[at + 2]));
            // Skips one digit and the x; the loop's own step then passes the last digit.
            at += 2;
        } else {
            return false;
        }
    }
    return false;
}

// Writes the key's own line and values, then goes down into its sub keys. Each key line carries
// the full path, so it can be read without knowing the line of its parent.
void FormatKey(std::string& out, const RegKey& key, const std::string& path) {
    out += '[';
    out += path;
    out += "]\n";
    for (const RegValue& value : key.values) {
        Quote(out, value.name);
        if (value.type == REG_DWORD && value.data.size() == 4) {
            DWORD number = 0;
            // The bytes are stored lowest first, so they are read from the last back: 2a 00 00 00
            // becomes 0000002a.
            for (std::size_t i = 4; i-- > 0;) {
                number = number << 8 | static_cast<unsigned char>(value.data[i]);
            }
            char digits[9];
            std::snprintf(digits, sizeof digits, "%08x", number);
            out += "=dword:";
            out += digits;
        } else {
            out += "=sz:";
            Quote(out, value.data);
        }
        out += '\n';
    }
    for (const auto& sub : key.keys) FormatKey(out, *sub, path + "\\" + sub->name);
}

// A key line: the key it names, created with its path; null when the line is not one.
RegKey* ParseKeyLine(const std::string& line, RegKey& root) {
    // The last bracket closes the line, so a key name may itself contain one.
    const std::size_t close = line.rfind(']');
    if (close == std::string::npos || close < 1) return nullptr;
    const std::string path = line.substr(1, close - 1);
    const std::string rootName = kRootName;
    if (!SameName(path.substr(0, rootName.size()), rootName)) return nullptr;
    // The root's name must end here or be followed by a backslash; a longer word that merely
    // begins with it is refused.
    if (path.size() > rootName.size() && path[rootName.size()] != '\\') return nullptr;
    RegKey* key = &root;
    std::size_t at = rootName.size();
    while (at < path.size()) {
        // at stands on a backslash, and the name runs from behind it to the next one or the end.
        // Two in a row give an empty name, which is skipped.
        const std::size_t start = at + 1;
        std::size_t end = path.find('\\', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) {
            const std::string name = path.substr(start, end - start);
            RegKey* sub = key->FindKey(name);
            // Looking before adding merges a key line that appears twice and lets a sub key come
            // before its parent.
            key = sub ? sub : key->AddKey(name);
        }
        at = end;
    }
    return key;
}

void ParseValueLine(const std::string& line, RegKey& key) {
    std::size_t at = 0;
    RegValue value;
    if (!Unquote(line, at, value.name)) return;
    const std::string rest = line.substr(at);
    if (rest.rfind("=sz:", 0) == 0) {
        std::size_t textAt = 4;
        // Anything after the closing quote makes the whole line unreadable, and the key stays as
        // it was.
        if (!Unquote(rest, textAt, value.data) || textAt != rest.size()) return;
        value.type = REG_SZ;
    } else if (rest.rfind("=dword:", 0) == 0) {
        const std::string digits = rest.substr(7);
        // Eight digits fill the 32 bits, so the shift below cannot lose any. Fewer are accepted:
        // 2a reads the same as 0000002a.
        if (digits.empty() || digits.size() > 8) return;
        DWORD number = 0;
        for (const char c : digits) {
            const int d = HexDigit(c);
            if (d < 0) return;
            number = number << 4 | static_cast<DWORD>(d);
        }
        value.type = REG_DWORD;
        // Lowest byte first, the order FormatKey expects: 0x2a is stored as 2a 00 00 00.
        for (int i = 0; i < 4; ++i) value.data += static_cast<char>((number >> (8 * i)) & 0xFF);
    } else {
        return;
    }
    // When a name appears twice under one key, the later line wins.
    if (RegValue* existing = key.FindValue(value.name)) {
        *existing = std::move(value);
    } else {
        key.values.push_back(std::move(value));
    }
}

// Serialises the threads of this process; the file lock serialises the processes.
std::mutex& ProcessMutex() {
    static std::mutex m;
    return m;
}

} // namespace

// ---- the tree -----------------------------------------------------------------------------

RegKey* RegKey::FindKey(const std::string& keyName) const {
    for (const auto& key : keys) {
        if (SameName(key->name, keyName)) return key.get();
    }
    return nullptr;
}

// Does not check for a key of that name; callers try FindKey first. The pointer stays good when
// more keys are added, because the vector moves only the owning pointers and not the keys.
RegKey* RegKey::AddKey(const std::string& keyName) {
    keys.push_back(std::make_unique<RegKey>());
    keys.back()->name = keyName;
    return keys.back().get();
}

bool RegKey::RemoveKey(const std::string& keyName) {
    const auto it = std::find_if(keys.begin(), keys.end(),
                                 [&](const auto& key) { return SameName(key->name, keyName); });
    if (it == keys.end()) return false;
    // Destroys the whole branch, so pointers to the key or anything below it are dead afterwards.
    keys.erase(it);
    return true;
}

// The pointer leads into the vector itself, so adding or removing a value can make it invalid.
RegValue* RegKey::FindValue(const std::string& valueName) {
    for (RegValue& value : values) {
        if (SameName(value.name, valueName)) return &value;
    }
    return nullptr;
}

bool RegKey::RemoveValue(const std::string& valueName) {
    const auto it = std::find_if(values.begin(), values.end(),
                                 [&](const RegValue& v) { return SameName(v.name, valueName); });
    if (it == values.end()) return false;
    values.erase(it);
    return true;
}

std::string FormatStore(const RegKey& root) {
    // Begins with a semicolon so that ParseStore passes over it.
    std::string out = "; The registry of the Kalvenor programs: a [key] line, then its values.\n";
    FormatKey(out, root, kRootName);
    return out;
}

void ParseStore(const std::string& text, RegKey& root) {
    std::istringstream lines(text);
    std::string line;
    RegKey* key = nullptr;
    while (std::getline(lines, line)) {
        // getline leaves the carriage return of a Windows line ending, which would otherwise spoil
        // the check that nothing follows a quoted text.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            // A key line that cannot be read sets key to null, so the values under it are dropped
            // instead of landing in the key before it.
            key = ParseKeyLine(line, root);
        } else if (key) {
            ParseValueLine(line, *key);
        }
    }
}

// ---- the session --------------------------------------------------------------------------

StoreSession::StoreSession(bool forChange) : m_folder(UserDataFolder()) {
    // Held until the destructor runs. The mutex is not recursive, so a thread must not open a
    // second session while its first is alive.
    ProcessMutex().lock();
    std::error_code error;
    // Only a change creates the folder; a read without one sees an empty tree. A failure here is
    // not reported at once but shows as ERROR_CANTWRITE in Commit.
    if (forChange) std::filesystem::create_directories(m_folder, error);
    // Without the folder there is nothing to read and nobody to share with.
    if (std::filesystem::is_directory(m_folder, error)) {
        const std::string lockPath = m_folder + "/" + kLockFile;
        // O_CLOEXEC keeps the descriptor, and the lock that goes with it, from passing to a
        // program this one starts.
        m_lockFile = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        // Waits until the lock is free. A change takes it before loading and keeps it past the
        // save, so no other program's change can fall in between and be lost.
        if (m_lockFile >= 0) ::flock(m_lockFile, forChange ? LOCK_EX : LOCK_SH);
    }
    std::ifstream in(m_folder + "/" + kStoreFile, std::ios::binary);
    // A store file that does not exist yet leaves the root without keys or values.
    if (in) {
        std::ostringstream text;
        text << in.rdbuf();
        ParseStore(text.str(), m_root);
    }
}

StoreSession::~StoreSession() {
    if (m_lockFile >= 0) {
        ::flock(m_lockFile, LOCK_UN);
        ::close(m_lockFile);
    }
    ProcessMutex().unlock();
}

// Saves the whole tree, not just the change, and needs a session opened with forChange: a shared
// lock would let two writers in at once. A session that ends without this call drops its changes.
LONG StoreSession::Commit() {
    if (m_lockFile < 0) return ERROR_CANTWRITE;
    const std::string newPath = m_folder + "/" + kNewStoreFile;
    {
        std::ofstream out(newPath, std::ios::binary | std::ios::trunc);
        out << FormatStore(m_root);
        // Pushes the buffered text out first, so that a write error such as a full disk shows in
        // the test below. The block then closes the file before it is renamed.
        out.flush();
        if (!out) {
            std::remove(newPath.c_str());
            return ERROR_CANTWRITE;
        }
    }
    // A reader sees either the old file or the new one, never half of one.
    if (std::rename(newPath.c_str(), (m_folder + "/" + kStoreFile).c_str()) != 0) {
        std::remove(newPath.c_str());
        return ERROR_CANTWRITE;
    }
    return ERROR_SUCCESS;
}

} // namespace plat::detail
