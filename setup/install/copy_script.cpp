// The copy list reader. Statements nest (COPY inside a section, RENAME and COPY_FILE taking
// the next token), which the reader resolves with a small stack of pending statements rather
// than by calling itself, so that no list can run it out of stack.
#include "install/copy_script.h"

#include <cstring>
#include <iterator>

#include "core/output_stream.h"
#include "core/string_functions.h"
#include "plat/crt.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsKeyword(const char* word, const char* keyword) {
    return std::strlen(word) == std::strlen(keyword) && CompareNoCase(word, keyword) == 0;
}

// What a statement still needs once the token after its keyword is known.
enum class Pending : std::uint8_t {
    CopySection,     // COPY: enter the section named by the token, then read on
    ToWindows,       // COPY_TO_WINDOWS: enter it with the Windows folder as target
    ToSystem,        // COPY_TO_WINDOWS_SYSTEM: with the system folder as target
    ResultToWindows, // answer kScriptToWindows whatever the section's first token was
    ResultToSystem,  // answer kScriptToSystem likewise
    ResultRename,    // answer kScriptRename with the old name
    ResultCopyFile,  // answer kScriptCopyFile with the path
};

struct Statement {
    const char* keyword;
    Pending pending;
};
constexpr Statement kStatements[] = {
    {"COPY", Pending::CopySection},
    {"COPY_TO_WINDOWS", Pending::ToWindows},
    {"COPY_TO_WINDOWS_SYSTEM", Pending::ToSystem},
    {"RENAME", Pending::ResultRename},
    {"COPY_FILE", Pending::ResultCopyFile},
};

// What the keyword's statement waits for, or null for a word that starts no statement.
const Pending* StatementOf(const char* word) {
    for (const Statement& s : kStatements) {
        if (IsKeyword(word, s.keyword)) return &s.pending;
    }
    return nullptr;
}

} // namespace

CCopyScript::CCopyScript() {
    m_modes[0] = kScriptToInstall;
}

CCopyScript::~CCopyScript() {
    Close();
}

int CCopyScript::Open(const char* path) {
    Close();
    std::strncpy(m_path, path, sizeof m_path - 1);
    m_path[sizeof m_path - 1] = 0;
    m_depth = 0;
    m_modes[0] = kScriptToInstall;
    m_entered = 0;
    std::memset(m_sections, 0, sizeof m_sections);
    m_file = plat::fopen(path, "r");
    return m_file != nullptr ? kScriptToInstall : kScriptEndOfFile;
}

void CCopyScript::Close() {
    if (m_file != nullptr) plat::fclose(m_file);
    m_file = nullptr;
}

bool CCopyScript::ReadWord(char* word) {
    word[0] = 0;
    if (m_file == nullptr) return false;
    char c = 0;
    do {
        if (plat::fread(&c, 1, 1, m_file) != 1) return false;
    } while (IsBlank(c));
    int length = 0;
    for (;;) {
        if (length == kScriptWordSize - 1) {
            word[length] = 0;
            if (cerr) *cerr << "Word too long in script " << m_path << "\n";
            return false;
        }
        word[length++] = c;
        if (plat::fread(&c, 1, 1, m_file) != 1 || IsBlank(c)) break;
    }
    word[length] = 0;
    return true;
}

int CCopyScript::FindSection(const char* name) {
    const std::size_t length = std::strlen(name);
    if (m_file == nullptr || length > kScriptWordSize - 3) return kScriptEndOfFile;
    char bracketed[kScriptWordSize];
    bracketed[0] = '[';
    std::memcpy(bracketed + 1, name, length);
    bracketed[length + 1] = ']';
    bracketed[length + 2] = 0;
    if (plat::fseek(m_file, 0, plat::kSeekSet) != 0) return kScriptEndOfFile;
    char word[kScriptWordSize];
    while (ReadWord(word)) {
        if (IsKeyword(word, bracketed)) {
            std::memcpy(m_sections[m_depth], name, length + 1);
            return kScriptToInstall;
        }
    }
    return kScriptEndOfFile;
}

void CCopyScript::Push(int mode) {
    if (m_depth == kMaxDepth) return;
    m_returns[m_depth] = plat::ftell(m_file);
    ++m_depth;
    m_modes[m_depth] = mode;
}

void CCopyScript::Pop() {
    if (m_depth == 0) return;
    --m_depth;
    plat::fseek(m_file, m_returns[m_depth], plat::kSeekSet);
}

bool CCopyScript::IsOpen(const char* name) const {
    for (int level = 0; level <= m_depth; ++level) {
        if (IsKeyword(m_sections[level], name)) return true;
    }
    return false;
}

bool CCopyScript::EnterSection(const char* name, int mode) {
    if (IsOpen(name)) {
        if (cerr) *cerr << "Section " << name << " includes itself in script " << m_path << "\n";
        return false;
    }
    if (++m_entered > kMaxSectionsEntered) {
        if (cerr) *cerr << "Too many sections entered in script " << m_path << "\n";
        return false;
    }
    Push(mode);
    return FindSection(name) != kScriptEndOfFile;
}

int CCopyScript::ReadToken(char* word) {
    // A keyword's statement waits here until the token after it is read; its own answer then
    // becomes the token of the statement that waits below it.
    Pending pending[kMaxSectionsEntered * 2 + 8];
    int waiting = 0;
    for (;;) {
        if (!ReadWord(word)) return kScriptEndOfFile;
        const Pending* statement = StatementOf(word);
        if (statement != nullptr) {
            // Room is kept for the answer a Windows section's statement adds.
            if (waiting >= static_cast<int>(std::size(pending)) - 2) return kScriptEndOfFile;
            pending[waiting++] = *statement;
            continue;
        }
        int result = 0;
        if (IsKeyword(word, "[END]")) {
            if (m_depth > 0) {
                // The section ends: the token after the COPY that entered it follows.
                Pop();
                continue;
            }
            result = kScriptStartEnd;
        } else {
            result = m_modes[m_depth];
        }

        bool readOn = false;
        while (waiting > 0 && !readOn) {
            switch (pending[--waiting]) {
            case Pending::CopySection:
                if (!EnterSection(word, m_modes[m_depth])) return kScriptEndOfFile;
                readOn = true; // the section's first token answers for the COPY
                break;
            case Pending::ToWindows:
            case Pending::ToSystem: {
                const bool windows = pending[waiting] == Pending::ToWindows;
                if (!EnterSection(word, windows ? kScriptToWindows : kScriptToSystem))
                    return kScriptEndOfFile;
                pending[waiting++] = windows ? Pending::ResultToWindows : Pending::ResultToSystem;
                readOn = true;
                break;
            }
            case Pending::ResultToWindows:
                result = kScriptToWindows;
                break;
            case Pending::ResultToSystem:
                result = kScriptToSystem;
                break;
            case Pending::ResultRename:
                result = kScriptRename;
                break;
            case Pending::ResultCopyFile:
                result = kScriptCopyFile;
                break;
            }
        }
        if (!readOn) return result;
    }
}
