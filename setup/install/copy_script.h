// The installer's copy list FILES.SCP: sections of file names and statements, read one token
// at a time. A start section per install type names the files to copy and pulls in other
// sections; COPY_TO_WINDOWS and COPY_TO_WINDOWS_SYSTEM send a section's files to the Windows
// and system folders, RENAME renames an installed file and COPY_FILE copies a file by path.
#pragma once

#include <cstdint>

namespace plat {
struct CrtFile;
}

// Token codes of CCopyScript::ReadToken (and the results of Open and FindSection).
enum : int {
    kScriptToWindows = 1,   // a file name for the Windows folder
    kScriptStartEnd = 2,    // the start section ended: the list is complete
    kScriptRename = 3,      // RENAME: the word is the old name, the next token the new one
    kScriptToSystem = 4,    // a file name for the Windows system folder
    kScriptCopyFile = 5,    // COPY_FILE: the word is the path
    kScriptToInstall = 253, // a file name for the install folder; also "done" for Open
    kScriptEndOfFile = 255, // end of file or a read that cannot go on
};

// The size of a word buffer: words of up to 255 characters and their terminator.
constexpr int kScriptWordSize = 256;

class CCopyScript {
public:
    static constexpr int kMaxDepth = 20;
    // More sections than this entered in one read of the list end it: only a list that
    // includes itself comes near.
    static constexpr int kMaxSectionsEntered = 1000;

    CCopyScript();
    ~CCopyScript();
    CCopyScript(const CCopyScript&) = delete;
    CCopyScript& operator=(const CCopyScript&) = delete;

    // Opens the list in text mode for reading: kScriptToInstall, or kScriptEndOfFile when it
    // cannot be opened. Starts a new read at level 0 with the install folder as target.
    int Open(const char* path);
    void Close();
    // Finds the first word equal to "[name]" (case ignored) from the start of the file and
    // leaves the stream after it: kScriptToInstall, or kScriptEndOfFile when there is none.
    int FindSection(const char* name);
    // The next token; word (kScriptWordSize bytes) receives the word that goes with it.
    int ReadToken(char* word);
    // Enters a level with the target mode, saving the position to return to; at the deepest
    // level nothing is saved and the level stays.
    void Push(int mode);
    // Leaves a level, going back to the position saved when it was entered.
    void Pop();

    int Depth() const { return m_depth; }

private:
    // The next white-space separated word into word; false at end of file, on a read error
    // and for a word longer than kScriptWordSize - 1 (reported on cerr).
    bool ReadWord(char* word);
    // Whether the section is already open at this level or one below it.
    bool IsOpen(const char* name) const;
    // Enters the named section at a new level, with the checks that keep a list that
    // includes itself from running forever; false ends the read.
    bool EnterSection(const char* name, int mode);

    char m_path[kScriptWordSize] = {};
    plat::CrtFile* m_file = nullptr;
    int m_depth = 0;
    std::int32_t m_returns[kMaxDepth] = {};
    int m_modes[kMaxDepth + 1] = {};
    // The name of the section open at each level, for the loop check.
    char m_sections[kMaxDepth + 1][kScriptWordSize] = {};
    int m_entered = 0;
};
