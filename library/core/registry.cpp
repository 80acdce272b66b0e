// The registry object: its library-wide settings, the product key, the operations below the
// key path, path variables and path macros, the Win32 form and the "Registry" subsystem.
#include "core/registry.h"

#include <cstring>
#include <iterator>
#include <new>

#include "core/memory_broker.h"
#include "core/memory_handle.h"
#include "core/string_functions.h"
#include "core/subsystem.h"
#include "plat/drives.h"

// Keeps a product's settings in a system registry key and expands path text whose macros name
// registry values, path variables or a CD-ROM drive. CRegistry builds key paths and macro results
// on a few basic key operations that do nothing by themselves; CWin32Registry supplies the working
// ones. The key path is shared state: queries about a product move it, and the operations on sub
// keys then work below the new place. The library-wide settings should be in place before the
// subsystem starts, because its start builds the object and writes the product key from them at
// once.
CRegistry* g_pRegistry = nullptr;

namespace {

// The setters store these pointers without copying the text, so the caller's strings must live as
// long as the registry is used.
const char* g_productName = nullptr;
const char* g_rootKey = "SOFTWARE\\Corbel Tinworks\\";
// An index into CRegistry::kStateNames; the registry holds the name, not the number.
std::uint32_t g_releaseState = 0;
std::uint32_t g_minor = 0;
std::uint32_t g_major = 0;

// Library-wide answer buffers of GetVersionName and GetFileName.
char g_versionName[CRegistry::kPathSize];
char g_fileNameCopy[CRegistry::kPathSize];

// The volume label buffer of the CD-ROM search.
constexpr plat::DWORD kVolumeLabelSize = 16;

// Appends text at out[length]; false, with out cut where it was, when it does not fit.
bool Append(char* out, std::size_t outSize, std::size_t& length, const char* text) {
    // The terminator needs a place too, hence >= in the test: with outSize 8 and length 5, "ab"
    // fits (7) and "abc" does not (8). On failure length is unchanged, so the text before it stays
    // usable.
    const std::size_t n = std::strlen(text);
    if (length + n >= outSize) {
        out[length] = 0;
        return false;
    }
    std::memcpy(out + length, text, n + 1);
    length += n;
    return true;
}

// Text that does not fit leaves out empty rather than cut. The first byte is written in either
// case, so outSize must be at least 1.
bool Copy(char* out, std::size_t outSize, const char* text) {
    std::size_t length = 0;
    out[0] = 0;
    return Append(out, outSize, length, text);
}

// A null text becomes an empty one, so a path variable's name and value can be compared and copied
// without a null test.
char* NewText(const char* text) {
    const char* t = text ? text : "";
    const std::size_t n = std::strlen(t);
    auto* copy = static_cast<char*>(MemNew(n + 1));
    std::memcpy(copy, t, n + 1);
    return copy;
}

const char* RootPath() { return g_rootKey ? g_rootKey : ""; }

// root, a backslash when root does not end in one, then name; false when it does not fit.
bool JoinKey(char* out, std::size_t outSize, const char* root, const char* name) {
    std::size_t length = 0;
    out[0] = 0;
    bool fits = Append(out, outSize, length, root ? root : "");
    // An empty root gets no backslash, as the path would otherwise begin with one. Root "A" or
    // "A\" with name "B" gives "A\B" in both cases.
    if (fits && length > 0 && out[length - 1] != '\\') fits = Append(out, outSize, length, "\\");
    return fits && Append(out, outSize, length, name ? name : "");
}

const char* StateName(std::uint32_t state) {
    // An index outside the table records "None" instead of reading past it.
    return state < std::size(CRegistry::kStateNames) ? CRegistry::kStateNames[state]
                                                     : CRegistry::kStateNames[0];
}

// The drive letter and colon of the first CD-ROM drive, C: to Z:, whose volume label is the
// label exactly (case included).
int FindCdRom(const char* label, char* out, std::size_t outSize) {
    // Drives that are not CD-ROMs are skipped before their volume is asked for, and a drive whose
    // volume cannot be read is passed over, so the search goes on to the next letter.
    for (char letter = 'C'; letter <= 'Z'; ++letter) {
        const char root[] = {letter, ':', '\\', 0};
        if (plat::GetDriveTypeA(root) != plat::DRIVE_CDROM) continue;
        char volume[kVolumeLabelSize] = {};
        if (!plat::GetVolumeInformationA(root, volume, kVolumeLabelSize, nullptr, nullptr, nullptr,
                                         nullptr, 0)) {
            continue;
        }
        if (std::strcmp(volume, label) != 0) continue;
        const char drive[] = {letter, ':', 0};
        return Copy(out, outSize, drive) ? 1 : 0;
    }
    return 0;
}

} // namespace

// ---- path variables -----------------------------------------------------------------------

CPathVariable::CPathVariable(const char* variableName, const char* variableValue)
    : name(NewText(variableName)), value(NewText(variableValue)) {}

CPathVariable::~CPathVariable() {
    // Both texts are this node's own copies from NewText, so they go back through the matching
    // MemDelete.
    MemDelete(name);
    MemDelete(value);
}

// ---- settings -----------------------------------------------------------------------------

void CRegistry::SetProductName(const char* name) { g_productName = name; }
void CRegistry::SetRootKey(const char* path) { g_rootKey = path; }
// The values are only remembered here; they reach the registry the next time WriteProductKey runs.
void CRegistry::SetVersion(std::uint32_t state, std::uint32_t minor, std::uint32_t major) {
    g_releaseState = state;
    g_minor = minor;
    g_major = major;
}

const char* CRegistry::GetProductName() { return g_productName; }
const char* CRegistry::GetRootKey() { return g_rootKey; }
std::uint32_t CRegistry::ReleaseStateSetting() { return g_releaseState; }
std::uint32_t CRegistry::MinorSetting() { return g_minor; }
std::uint32_t CRegistry::MajorSetting() { return g_major; }

// ---- the object ---------------------------------------------------------------------------

CRegistry::CRegistry() {
    // The product's file name, cut to 31 characters.
    char name[32];
    std::size_t length = 0;
    name[0] = 0;
    if (g_productName) {
        for (; g_productName[length] != 0 && length < sizeof name - 1; ++length) {
            name[length] = g_productName[length];
        }
        name[length] = 0;
    }
    // Without a product name length is still 0 and the file name is ".REG" alone.
    Append(name, sizeof name, length, ".REG");
    Copy(m_fileName, sizeof m_fileName, name);
}

CRegistry::~CRegistry() { ClearPathVariables(); }

// Makes the product's key the current key path and records version and running mark below it. The
// answer is that of the last write alone; the results of the earlier steps are dropped.
int CRegistry::WriteProductKey() {
    if (g_productName == nullptr || !SetKeyPath(RootPath(), g_productName)) return 0;
    // The key has to exist first: the Win32 setters open it and fail on a missing one, they do not
    // create it.
    CreateKey(m_rootKey, m_keyPath);
    SetString(m_rootKey, m_keyPath, "Version", StateName(g_releaseState));
    SetDword(m_rootKey, m_keyPath, "Minor", g_minor);
    SetDword(m_rootKey, m_keyPath, "Major", g_major);
    return SetDword(m_rootKey, m_keyPath, "Running", 1);
}

// The base forms of the key operations touch nothing and answer 0, which callers take as failure.
// Output arguments stay as they were.
int CRegistry::OpenKey(KeyRecord&, const char*, KeyRecord&) { return 0; }
int CRegistry::CloseKey(KeyRecord&) { return 0; }
int CRegistry::CreateRootKey(const char* subKey) { return CreateKey(m_rootKey, subKey); }
int CRegistry::CreateKey(KeyRecord&, const char*) { return 0; }
int CRegistry::DeleteKey(KeyRecord&, const char*) { return 0; }
int CRegistry::DeleteValue(KeyRecord&, const char*, const char*) { return 0; }
int CRegistry::SetDword(KeyRecord&, const char*, const char*, std::uint32_t) { return 0; }
int CRegistry::SetString(KeyRecord&, const char*, const char*, const char*) { return 0; }
int CRegistry::QueryValue(KeyRecord&, const char*, const char*, plat::DWORD*, void*,
                          plat::DWORD*) {
    return 0;
}

// A path that does not fit is cleared, not kept in part, so that SubPath refuses later operations
// instead of letting them reach a wrong key.
int CRegistry::SetKeyPath(const char* root, const char* name) {
    if (JoinKey(m_keyPath, sizeof m_keyPath, root, name)) return 1;
    m_keyPath[0] = 0;
    return 0;
}

int CRegistry::SubPath(const char* sub, char (&path)[kPathSize]) const {
    path[0] = 0;
    // Without a key path the operations would reach keys directly below the root.
    if (m_keyPath[0] == 0) return 0;
    std::size_t length = 0;
    if (!Append(path, kPathSize, length, m_keyPath)) return 0;
    // No sub key means the key path itself, so DeleteSubKey with null or empty text aims at the
    // current key. With key path "A\B", sub "C" gives "A\B\C".
    if (sub == nullptr || sub[0] == 0) return 1;
    return Append(path, kPathSize, length, "\\") && Append(path, kPathSize, length, sub) ? 1 : 0;
}

int CRegistry::DeleteSubKey(const char* sub) {
    char path[kPathSize];
    return SubPath(sub, path) ? DeleteKey(m_rootKey, path) : 0;
}

int CRegistry::DeleteSubValue(const char* sub, const char* valueName) {
    char path[kPathSize];
    return SubPath(sub, path) ? DeleteValue(m_rootKey, path, valueName) : 0;
}

int CRegistry::SetSubString(const char* sub, const char* valueName, const char* text) {
    char path[kPathSize];
    return SubPath(sub, path) ? SetString(m_rootKey, path, valueName, text) : 0;
}

int CRegistry::SetSubInt(const char* sub, const char* valueName, std::uint32_t value) {
    char path[kPathSize];
    return SubPath(sub, path) ? SetDword(m_rootKey, path, valueName, value) : 0;
}

// Size is the room in the buffer, in bytes; length, when given, receives the bytes read. Type and
// length may be null.
int CRegistry::QuerySubValue(const char* sub, const char* valueName, void* buffer,
                             std::uint32_t size, plat::DWORD* type, plat::DWORD* length) {
    char path[kPathSize];
    if (buffer == nullptr || !SubPath(sub, path)) return 0;
    plat::DWORD read = size;
    if (!QueryValue(m_rootKey, path, valueName, type, buffer, &read)) return 0;
    // The zero is added only when there is room behind the value; it makes a string stored without
    // a terminator readable.
    if (read < size) static_cast<char*>(buffer)[read] = 0;
    if (length) *length = read;
    return 1;
}

int CRegistry::GetSubValue(const char* sub, const char* valueName, void* buffer, plat::DWORD* type,
                           plat::DWORD* length) {
    // There is no size argument, so the caller's buffer must hold at least kPathSize bytes.
    return QuerySubValue(sub, valueName, buffer, kPathSize, type, length);
}

int CRegistry::CreateSubKey(const char* sub) {
    char path[kPathSize];
    return SubPath(sub, path) ? CreateRootKey(path) : 0;
}

int CRegistry::CreateNamedKey(KeyRecord& record, const char* root, const char* name) {
    // The new path stays the current key path after the call, even when the key cannot be created.
    return SetKeyPath(root, name) ? CreateKey(record, m_keyPath) : 0;
}

// Answers 1 only for a stored number other than 0; a missing key or value counts as not running.
// The key path is left on the product asked about, so a caller working below another key must set
// it again.
int CRegistry::IsRunning(const char* product) {
    if (!SetKeyPath(RootPath(), product)) return 0;
    std::uint32_t running = 0;
    // Goes in as the room available and comes back as the bytes read. A value longer than four
    // bytes makes the query fail.
    plat::DWORD size = sizeof running;
    if (!QueryValue(m_rootKey, m_keyPath, "Running", nullptr, &running, &size)) return 0;
    return running != 0 ? 1 : 0;
}

// The answer points to one library-wide buffer that the next call overwrites, so a caller who
// needs the text longer must copy it. Null means that the path did not fit or the value could not
// be read. The key path moves to the product.
const char* CRegistry::GetVersionName(const char* product) {
    if (!SetKeyPath(RootPath(), product)) return nullptr;
    plat::DWORD size = sizeof g_versionName;
    if (!QueryValue(m_rootKey, m_keyPath, "Version", nullptr, g_versionName, &size)) {
        return nullptr;
    }
    // Always terminated, whatever the value held.
    g_versionName[size < sizeof g_versionName ? size : sizeof g_versionName - 1] = 0;
    return g_versionName;
}

// Turns the stored name back into its index, the reverse of StateName, ignoring case. A product
// that is not found and a name outside the table both answer 0, the same as "None".
std::uint32_t CRegistry::GetReleaseState(const char* product) {
    const char* name = GetVersionName(product);
    if (name == nullptr) return 0;
    for (std::uint32_t state = 0; state < std::size(kStateNames); ++state) {
        if (CompareNoCase(name, kStateNames[state]) == 0) return state;
    }
    return 0;
}

namespace {

// Answers -1 when nothing can be read, which keeps a missing number apart from a stored 0. A
// stored 0xFFFFFFFF also comes back as -1. Like the other product queries it moves the key path.
std::int32_t ReadNumber(CRegistry& registry, const char* product, const char* valueName) {
    if (!registry.SetKeyPath(RootPath(), product)) return -1;
    std::uint32_t number = 0;
    plat::DWORD size = sizeof number;
    if (!registry.QueryValue(registry.RootKey(), registry.KeyPath(), valueName, nullptr, &number,
                             &size)) {
        return -1;
    }
    return static_cast<std::int32_t>(number);
}

} // namespace

std::int32_t CRegistry::GetMinor(const char* product) {
    return ReadNumber(*this, product, "Minor");
}

std::int32_t CRegistry::GetMajor(const char* product) {
    return ReadNumber(*this, product, "Major");
}

int CRegistry::ClearRunning() {
    if (g_productName == nullptr) return 0;
    // The product key's path, leaving the key path as the caller set it.
    char path[kPathSize];
    // JoinKey into a local buffer is used instead of SetKeyPath for this reason. The write that
    // follows opens the key without creating it, so a product key that was never written makes the
    // call answer 0.
    if (!JoinKey(path, sizeof path, RootPath(), g_productName)) return 0;
    return SetDword(m_rootKey, path, "Running", 0);
}

void CRegistry::SetFileName(const char* text) {
    // A name that does not fit is cut to the field.
    std::size_t length = 0;
    const char* t = text ? text : "";
    for (; t[length] != 0 && length < sizeof m_fileName - 1; ++length) {
        m_fileName[length] = t[length];
    }
    m_fileName[length] = 0;
}

const char* CRegistry::GetFileName() {
    // Copies kPathSize bytes however short the text is, so m_fileName must be at least that large.
    // The copy keeps its text through a later SetFileName, until the next call here.
    std::memcpy(g_fileNameCopy, m_fileName, sizeof g_fileNameCopy);
    return g_fileNameCopy;
}

void CRegistry::AddPathVariable(const char* name, const char* value) {
    // The node copies both texts, so the caller may release its own. Names are not checked for
    // duplicates; the search takes the first match from the head of the list.
    m_pathVariables.InsertNode(new CPathVariable(name, value), nullptr);
}

int CRegistry::FindPathVariable(const char* name, char* out, std::size_t outSize) {
    if (name == nullptr || out == nullptr || outSize == 0) return 0;
    for (CMEM* handle = m_pathVariables.head; handle;) {
        // Nodes are reached through memory handles, so each is locked while its name, value and
        // next handle are read; the lock ends with the turn of the loop.
        CMemLock lock(handle);
        auto* variable = lock.get<CPathVariable>();
        // The first match ends the search even when its value does not fit; out is then empty and
        // the answer 0.
        if (CompareNoCase(variable->name, name) == 0) return Copy(out, outSize, variable->value);
        handle = variable->next;
    }
    return 0;
}

void CRegistry::ClearPathVariables() { m_pathVariables.DeleteAll(); }

// ---- path macros --------------------------------------------------------------------------

int CRegistry::ExpandPath(const char* text, char* out, std::size_t outSize) {
    // The text itself is depth 0; its macros are depth 1 and those found in their results depth 2,
    // up to kMaxMacroDepth.
    return ExpandPathAt(text, out, outSize, 0);
}

// The cursor must stand on the "<"; on success it is left behind the closing ">". Unlike
// ExpandPath, this does not expand macros held in the result.
int CRegistry::ExpandMacro(const char*& cursor, char* out, std::size_t outSize) {
    return ExpandMacroAt(cursor, out, outSize, 1);
}

// Copies plain characters and replaces each macro. If A is a path variable "C:\d" and no registry
// value of that name exists, "<A>\x" gives "C:\d\x". On failure out keeps the text that was
// finished before the failing place.
int CRegistry::ExpandPathAt(const char* text, char* out, std::size_t outSize, int depth) {
    if (out == nullptr || outSize == 0) return 0;
    out[0] = 0;
    if (text == nullptr) return 0;
    std::size_t length = 0;
    for (const char* c = text; *c != 0;) {
        if (*c != '<') {
            // One place is kept for the terminator: an outSize of 4 takes three characters.
            if (length + 1 >= outSize) {
                out[length] = 0;
                return 0;
            }
            out[length++] = *c++;
            continue;
        }
        out[length] = 0;
        // The macro, then its result expanded again: registry values may hold macros.
        char macro[kPathSize];
        char expanded[kPathSize];
        // ExpandMacroAt moves c past the macro, so the loop goes on with the text behind it.
        // Passing depth + 1 to both calls makes a value that refers to itself fail at the limit
        // instead of recursing without end.
        if (!ExpandMacroAt(c, macro, sizeof macro, depth + 1) ||
            !ExpandPathAt(macro, expanded, sizeof expanded, depth + 1) ||
            !Append(out, outSize, length, expanded)) {
            return 0;
        }
    }
    out[length] = 0;
    return 1;
}

// Resolves one macro: "<name>" is looked up by ExpandNamed, "<keyword::argument>" is handled here.
// The cursor belongs to the caller and moves along with the reading, also through nested macros.
int CRegistry::ExpandMacroAt(const char*& cursor, char* out, std::size_t outSize, int depth) {
    if (out == nullptr || outSize == 0) return 0;
    out[0] = 0;
    if (depth >= kMaxMacroDepth) return 0;
    ++cursor; // past the "<"

    // The name up to ">" or "::", nested macros expanded into it.
    char name[kPathSize];
    std::size_t length = 0;
    name[0] = 0;
    bool keyword = false;
    while (*cursor != 0 && *cursor != '>') {
        if (*cursor == '<') {
            char inner[kPathSize];
            // The inner macro's result joins the name as it is and is not expanded again. If B
            // gives "x", "<a<B>>" looks up "ax".
            if (!ExpandMacroAt(cursor, inner, sizeof inner, depth + 1) ||
                !Append(name, sizeof name, length, inner)) {
                return 0;
            }
            continue;
        }
        // Only a double colon makes the name a keyword; a single one is an ordinary character of
        // the name.
        if (cursor[0] == ':' && cursor[1] == ':') {
            keyword = true;
            cursor += 2;
            break;
        }
        if (length + 1 >= sizeof name) return 0;
        name[length++] = *cursor++;
        name[length] = 0;
    }

    // A keyword's argument: the characters after "::" up to ">".
    char argument[kPathSize];
    std::size_t argumentLength = 0;
    argument[0] = 0;
    if (keyword) {
        // The argument is taken literally: a "<" in it starts no macro and the first ">" ends it.
        // "<CDROM::DISC1>" gives keyword "CDROM" and argument "DISC1".
        for (; *cursor != 0 && *cursor != '>'; ++cursor) {
            if (argumentLength + 1 >= sizeof argument) return 0;
            argument[argumentLength++] = *cursor;
        }
        argument[argumentLength] = 0;
    }
    // A macro without its ">" ends with the text and fails.
    if (*cursor != '>') return 0;
    ++cursor;

    if (!keyword) return ExpandNamed(name, out, outSize);
    // Gives only the letter and colon, such as "D:", so the text after the macro brings its own
    // backslash.
    if (CompareNoCase(name, "CDROM") == 0) return FindCdRom(argument, out, outSize);
    // Answers the current registry key path, whichever call set it last, less one trailing
    // backslash. The argument is ignored, but the "::" is needed: a plain "<APP_PATH>" is looked
    // up as a name.
    if (CompareNoCase(name, "APP_PATH") == 0) {
        if (!Copy(out, outSize, m_keyPath)) return 0;
        const std::size_t n = std::strlen(out);
        if (n > 0 && out[n - 1] == '\\') out[n - 1] = 0;
        return 1;
    }
    return 0;
}

// A registry value named "key\value" below the root path (a name without a backslash is a
// value of the root path itself), else a path variable of the whole name.
int CRegistry::ExpandNamed(const char* name, char* out, std::size_t outSize) {
    // The last backslash separates key and value: "A\B\C" means value "C" of key "A\B" below the
    // root path.
    const char* split = std::strrchr(name, '\\');
    const char* valueName = split ? split + 1 : name;
    char key[kPathSize];
    std::size_t length = 0;
    key[0] = 0;
    bool fits = Append(key, sizeof key, length, RootPath());
    if (fits && split != nullptr) {
        if (length > 0 && key[length - 1] != '\\') fits = Append(key, sizeof key, length, "\\");
        const std::size_t keyLength = static_cast<std::size_t>(split - name);
        // The key part has no terminator of its own inside name, so it is copied by length and
        // closed by hand. A key that does not fit is not queried at all, rather than cut.
        if (fits && length + keyLength < sizeof key) {
            std::memcpy(key + length, name, keyLength);
            length += keyLength;
            key[length] = 0;
        } else {
            fits = false;
        }
    }
    while (fits && length > 0 && key[length - 1] == '\\') key[--length] = 0;
    if (fits) {
        auto size = static_cast<plat::DWORD>(outSize);
        // A registry value wins over a path variable of the same name. A query that fails, also
        // because the value is larger than out, falls through to the variable.
        if (QueryValue(m_rootKey, key, valueName, nullptr, out, &size)) {
            // Always terminated, whatever the value held.
            out[size < outSize ? size : outSize - 1] = 0;
            return 1;
        }
    }
    if (FindPathVariable(name, out, outSize)) return 1;
    // A failed query may have left bytes in out, so it is emptied again.
    out[0] = 0;
    return 0;
}

// ---- the Win32 registry -------------------------------------------------------------------

CWin32Registry::CWin32Registry() { m_rootKey.key = plat::HKEY_LOCAL_MACHINE; }

// The out record is changed only on success. Its open mark tells CloseKey that there is a handle
// to close.
int CWin32Registry::OpenKey(KeyRecord& record, const char* subKey, KeyRecord& out) {
    plat::HKEY key{};
    if (plat::RegOpenKeyExA(record.key, subKey, 0, plat::KEY_ALL_ACCESS, &key) !=
        plat::ERROR_SUCCESS) {
        return 0;
    }
    out.key = key;
    out.open = 1;
    return 1;
}

int CWin32Registry::CloseKey(KeyRecord& record) {
    if (!record.open) return 0;
    // The mark is cleared only when the system has closed the handle. The answer is 1 for any
    // record that was open, even if closing failed.
    if (plat::RegCloseKey(record.key) == plat::ERROR_SUCCESS) record.open = 0;
    return 1;
}

// An existing key is opened by the same system call and counts as success, so the product key can
// be written again at each start.
int CWin32Registry::CreateKey(KeyRecord& record, const char* subKey) {
    plat::HKEY key{};
    plat::DWORD disposition = 0;
    if (plat::RegCreateKeyExA(record.key, subKey, 0, "", plat::REG_OPTION_NON_VOLATILE,
                              plat::KEY_ALL_ACCESS, nullptr, &key,
                              &disposition) != plat::ERROR_SUCCESS) {
        return 0;
    }
    // Only the key's existence is wanted; the other operations open it again by its path.
    plat::RegCloseKey(key);
    return 1;
}

int CWin32Registry::DeleteKey(KeyRecord& record, const char* subKey) {
    return plat::RegDeleteKeyA(record.key, subKey) == plat::ERROR_SUCCESS ? 1 : 0;
}

// Like the setters and the query below, it opens the key for this one call. The result is taken
// before CloseKey, so closing cannot change the answer.
int CWin32Registry::DeleteValue(KeyRecord& record, const char* subKey, const char* valueName) {
    KeyRecord key;
    if (!OpenKey(record, subKey, key)) return 0;
    const plat::LONG result = plat::RegDeleteValueA(key.key, valueName);
    CloseKey(key);
    return result == plat::ERROR_SUCCESS ? 1 : 0;
}

int CWin32Registry::SetDword(KeyRecord& record, const char* subKey, const char* valueName,
                             std::uint32_t value) {
    KeyRecord key;
    if (!OpenKey(record, subKey, key)) return 0;
    const plat::LONG result = plat::RegSetValueExA(
        key.key, valueName, 0, plat::REG_DWORD, reinterpret_cast<const plat::BYTE*>(&value), 4);
    CloseKey(key);
    return result == plat::ERROR_SUCCESS ? 1 : 0;
}

int CWin32Registry::SetString(KeyRecord& record, const char* subKey, const char* valueName,
                              const char* text) {
    if (text == nullptr) return 0;
    KeyRecord key;
    if (!OpenKey(record, subKey, key)) return 0;
    // The size of a REG_SZ value counts its terminator: "abc" is stored as 4 bytes.
    const plat::LONG result =
        plat::RegSetValueExA(key.key, valueName, 0, plat::REG_SZ,
                             reinterpret_cast<const plat::BYTE*>(text),
                             static_cast<plat::DWORD>(std::strlen(text) + 1));
    CloseKey(key);
    return result == plat::ERROR_SUCCESS ? 1 : 0;
}

// Size holds the room in data on entry and the bytes of the value afterwards. The system does not
// promise that a string ends in a zero, so callers that want text add one.
int CWin32Registry::QueryValue(KeyRecord& record, const char* subKey, const char* valueName,
                               plat::DWORD* type, void* data, plat::DWORD* size) {
    KeyRecord key;
    if (!OpenKey(record, subKey, key)) return 0;
    const plat::LONG result = plat::RegQueryValueExA(key.key, valueName, nullptr, type,
                                                     static_cast<plat::BYTE*>(data), size);
    CloseKey(key);
    return result == plat::ERROR_SUCCESS ? 1 : 0;
}

// ---- the "Registry" subsystem -------------------------------------------------------------

namespace {

// Ties the life of g_pRegistry to the subsystem: the pointer is null before the start and after
// the quit.
class CRegistryInit : public CSubSystemInit {
public:
    CRegistryInit() : CSubSystemInit("Registry", 155, 125) {}

    int _Initialise(COutputStream&, COptionStore&) override {
        g_pRegistry = new (std::nothrow) CWin32Registry;
        if (g_pRegistry == nullptr) return 0;
        // The answer is not looked at, so the subsystem also starts without a product name or when
        // the registry refuses the write.
        g_pRegistry->WriteProductKey();
        return 1;
    }

    int _Quit(COutputStream&) override {
        CRegistry* registry = g_pRegistry;
        // The global is cleared before the object is deleted, so code that looks at it during the
        // destruction finds null and not a half-destroyed registry.
        g_pRegistry = nullptr;
        delete registry;
        return 1;
    }

    int _Poll() override { return 0; }
};

CRegistryInit g_RegistryInit;

} // namespace
