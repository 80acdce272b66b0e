// The copy-list writer.
#include "testkit/copy_list_writer.h"

#include <cctype>
#include <fstream>

namespace kalv::testkit {

// Affects only the lines added afterwards, as earlier ones are already in the text. One list can
// therefore mix cases.
CopyListWriter& CopyListWriter::SetKeywordCase(KeywordCase keywordCase) {
    m_case = keywordCase;
    return *this;
}

std::string CopyListWriter::Keyword(const char* keyword) const {
    std::string word = keyword;
    for (std::size_t i = 0; i < word.size(); ++i) {
        // std::tolower and std::toupper require a value in the range of unsigned char, which a
        // negative char would not be.
        const auto c = static_cast<unsigned char>(word[i]);
        // Mixed case goes by position, with even ones upper and odd ones lower: COPY becomes CoPy.
        // Brackets count as positions too, so [END] becomes [eNd].
        const bool lower =
            m_case == KeywordCase::kLower || (m_case == KeywordCase::kMixed && i % 2);
        word[i] = static_cast<char>(lower ? std::tolower(c) : std::toupper(c));
    }
    return word;
}

CopyListWriter& CopyListWriter::Line(const std::string& line) {
    m_text += line;
    m_text += "\n";
    return *this;
}

// The section name is written as given; the keyword case does not apply to it.
CopyListWriter& CopyListWriter::Begin(const std::string& section) {
    return Line("[" + section + "]");
}
CopyListWriter& CopyListWriter::End() {
    return Line(Keyword("[END]"));
}
CopyListWriter& CopyListWriter::File(const std::string& name) {
    return Line("\t" + name);
}
CopyListWriter& CopyListWriter::Copy(const std::string& section) {
    return Line("\t" + Keyword("COPY") + " " + section);
}
CopyListWriter& CopyListWriter::CopyToWindows(const std::string& section) {
    return Line("\t" + Keyword("COPY_TO_WINDOWS") + " " + section);
}
CopyListWriter& CopyListWriter::CopyToSystem(const std::string& section) {
    return Line("\t" + Keyword("COPY_TO_WINDOWS_SYSTEM") + " " + section);
}
CopyListWriter& CopyListWriter::Rename(const std::string& oldName, const std::string& newName) {
    return Line("\t" + Keyword("RENAME") + " " + oldName + " " + newName);
}
CopyListWriter& CopyListWriter::CopyFile(const std::string& path) {
    return Line("\t" + Keyword("COPY_FILE") + " " + path);
}
// No tab and no case change, so the text reaches the file exactly as passed.
CopyListWriter& CopyListWriter::Word(const std::string& text) {
    return Line(text);
}

bool CopyListWriter::Save(const std::string& hostPath) const {
    // Binary mode keeps the line ends as a single "\n" on every host. If the file cannot be
    // opened, the stream is already in a failed state, the write does nothing and the result is
    // false.
    std::ofstream out(hostPath, std::ios::binary);
    out << m_text;
    return static_cast<bool>(out);
}

} // namespace kalv::testkit
