// A writer of the installer's copy list (FILES.SCP): sections of statements, one statement a
// line, with the keywords in the case a test asks for.
//
//     kalv::testkit::CopyListWriter list;
//     list.Begin("WIN_Maximum").File("KALVENOR.EXE").Copy("DATA").End();
//     list.Begin("DATA").File("CTRS\\RAZIZIV.CTR").End();
//     list.Save(cd.File("FILES.SCP"));
//
// Faults are written as they stand: a section without End runs on into what follows, and Word
// puts any text (an over-long word, a stray keyword) on a line of its own.
#pragma once

#include <string>

namespace kalv::testkit {

enum class KeywordCase { kUpper, kLower, kMixed };

class CopyListWriter {
public:
    CopyListWriter& SetKeywordCase(KeywordCase keywordCase);

    CopyListWriter& Begin(const std::string& section); // "[section]"
    CopyListWriter& End();                             // "[END]"
    CopyListWriter& File(const std::string& name);
    CopyListWriter& Copy(const std::string& section);
    CopyListWriter& CopyToWindows(const std::string& section);
    CopyListWriter& CopyToSystem(const std::string& section);
    CopyListWriter& Rename(const std::string& oldName, const std::string& newName);
    CopyListWriter& CopyFile(const std::string& path);
    CopyListWriter& Word(const std::string& text);

    const std::string& Text() const { return m_text; }
    // Writes the list to a host file; false when it cannot be written.
    bool Save(const std::string& hostPath) const;

private:
    std::string Keyword(const char* keyword) const;
    CopyListWriter& Line(const std::string& line);

    KeywordCase m_case = KeywordCase::kUpper;
    std::string m_text;
};

} // namespace kalv::testkit
