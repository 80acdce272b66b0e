// The copy list reader: a table of lists and the tokens a read from their start section
// gives, through the keywords, the nesting, the targets and the faults of a list.
#include <gtest/gtest.h>

#include <string>

#include "install/copy_script.h"
#include "support/file_test_support.h"
#include "testkit/copy_list_writer.h"

namespace {

using kalv::testkit::CopyListWriter;
using kalv::testkit::KeywordCase;

// The tokens of one read as "code:word" separated by blanks, as the installer's passes read
// them: from the start section until the end of the list or of the file.
std::string ReadAll(const std::string& hostPath, const char* start, int limit = 200) {
    CCopyScript script;
    // The calls depend on each other: Open makes the file readable, FindSection sets the place to
    // read from, and only then does ReadToken give the section's tokens. The two failures return
    // different texts, so a case shows which step went wrong.
    if (script.Open(hostPath.c_str()) != kScriptToInstall) return "<not opened>";
    if (script.FindSection(start) != kScriptToInstall) return "<no section>";
    std::string tokens;
    char word[kScriptWordSize];
    // The limit keeps a list that never ends from hanging the test; the text then closes with
    // <runs on>.
    for (int i = 0; i < limit; ++i) {
        const int code = script.ReadToken(word);
        if (!tokens.empty()) tokens += " ";
        tokens += std::to_string(code);
        // The end code stands alone, since no word belongs to it. The end of the start section, by
        // contrast, is written with its word.
        if (code == kScriptEndOfFile) return tokens;
        tokens += ":" + std::string(word);
        if (code == kScriptStartEnd) return tokens;
    }
    return tokens + " <runs on>";
}

// A chain of sections S1 ... Sn, each including the next; the last one holds one file.
CopyListWriter Chain(int levels, const std::string& last = "") {
    // Every section names the next one first and its own "after" file second, so the files show
    // the way back out: Chain(2) reads deep, after2, after1, after0. If last is given, the deepest
    // section copies it instead of holding "deep", and the caller has to add that section.
    CopyListWriter list;
    list.Begin("WIN_Minimum").Copy("S1").File("after0").End();
    for (int i = 1; i <= levels; ++i) {
        list.Begin("S" + std::to_string(i));
        if (i < levels)
            list.Copy("S" + std::to_string(i + 1));
        else if (!last.empty())
            list.Copy(last);
        else
            list.File("deep");
        list.File("after" + std::to_string(i)).End();
    }
    return list;
}

// Gives each test a fresh drive C and collects what the reader writes to the error stream. The
// list is saved through its host path, and the same file can be opened as C:\FILES.SCP.
class CopyScript : public ::testing::Test {
protected:
    std::string Path() const { return drive.folder.File("FILES.SCP"); }
    kalv::test::TestDriveC drive;
    kalv::test::LibraryStreams streams;
};

// Each case saves a list and compares all the tokens of one read. A COPY never shows up as a
// token: the words of its section appear in its place, and the end of an included section is
// silent, so [END] comes once, for the start section.
TEST_F(CopyScript, ListsGiveTheirTokens) {
    struct Case {
        const char* what;
        CopyListWriter list;
        const char* start;
        std::string tokens;
    };
    CopyListWriter lower = CopyListWriter().SetKeywordCase(KeywordCase::kLower);
    CopyListWriter mixed = CopyListWriter().SetKeywordCase(KeywordCase::kMixed);
    // The 21st level returns to the statement after the 20th level's COPY.
    std::string twentyDeep = "253:deep 253:after21";
    // Counts down from 19 because after20 never comes: S21 has no return position of its own, so
    // its end uses the one kept for S20, which lies in S19 just before after19.
    for (int i = 19; i >= 0; --i)
        twentyDeep += " 253:after" + std::to_string(i);
    twentyDeep += " 2:[END]";
    // The keywords have no names and no end after them, so the read has to stop by itself without
    // giving a single token.
    CopyListWriter keywordRun = CopyListWriter().Begin("WIN_Minimum");
    for (int i = 0; i < 3000; ++i)
        keywordRun.Word("RENAME");
    // In the expected texts 253 marks a name for the install folder, 1 one for the Windows folder,
    // 4 one for the system folder and 5 a COPY_FILE. 3 is the old name of a rename, with the new
    // name following as 253. 2 is the end of the start section, and a bare 255 means that the file
    // ended or the read was given up. Words come back as they are spelled in the list, so [end]
    // and [eNd] keep their case.
    const Case cases[] = {
        {"files and the end", CopyListWriter().Begin("WIN_Minimum").File("A.EXE").File("B").End(),
         "WIN_Minimum", "253:A.EXE 253:B 2:[END]"},
        {"keywords in lower case",
         lower.Begin("WIN_Minimum")
             .Copy("X")
             .CopyToWindows("W")
             .Rename("a", "b")
             .End()
             .Begin("X")
             .File("x1")
             .End()
             .Begin("W")
             .File("w1")
             .End(),
         "WIN_Minimum", "253:x1 1:w1 3:a 253:b 2:[end]"},
        {"keywords in mixed case",
         mixed.Begin("WIN_Minimum")
             .CopyToSystem("S")
             .CopyFile("DIR\\F")
             .End()
             .Begin("S")
             .File("s1")
             .File("s2")
             .End(),
         "WIN_Minimum", "4:s1 4:s2 5:DIR\\F 2:[eNd]"},
        {"the section name is found whatever its case",
         CopyListWriter().Word("junk").Begin("WIN_Minimum").File("A").End(), "win_minimum",
         "253:A 2:[END]"},
        {"a word holding the name is no section",
         CopyListWriter().Word("x[WIN_Minimum]").File("no").Begin("WIN_Minimum").File("A").End(),
         "WIN_Minimum", "253:A 2:[END]"},
        {"the first of two sections of one name is used",
         CopyListWriter()
             .Begin("WIN_Minimum")
             .Copy("D")
             .Copy("D")
             .End()
             .Begin("D")
             .File("first")
             .End()
             .Begin("D")
             .File("second")
             .End(),
         "WIN_Minimum", "253:first 253:first 2:[END]"},
        {"a COPY inside a Windows section keeps the Windows folder",
         CopyListWriter()
             .Begin("WIN_Minimum")
             .CopyToWindows("W")
             .File("own")
             .End()
             .Begin("W")
             .File("w1")
             .Copy("N")
             .End()
             .Begin("N")
             .File("n1")
             .End(),
         "WIN_Minimum", "1:w1 1:n1 253:own 2:[END]"},
        {"a RENAME opening a Windows section is taken apart",
         CopyListWriter()
             .Begin("WIN_Minimum")
             .CopyToWindows("W")
             .End()
             .Begin("W")
             .Rename("old", "new")
             .End(),
         "WIN_Minimum", "1:old 1:new 2:[END]"},
        {"an empty start section completes", CopyListWriter().Begin("WIN_Minimum").End(),
         "WIN_Minimum", "2:[END]"},
        {"twenty levels nest, the 21st returns as the 20th", Chain(21), "WIN_Minimum", twentyDeep},
        {"a missing COPY section ends the read",
         CopyListWriter().Begin("WIN_Minimum").File("A").Copy("NONE").File("B").End(),
         "WIN_Minimum", "253:A 255"},
        {"an unterminated section runs on into the next",
         CopyListWriter().Begin("WIN_Minimum").File("A").Begin("Other").File("B").End(),
         "WIN_Minimum", "253:A 253:[Other] 253:B 2:[END]"},
        {"a file without an end ends the read", CopyListWriter().Begin("WIN_Minimum").File("A"),
         "WIN_Minimum", "253:A 255"},
        {"a section that includes itself ends the read",
         CopyListWriter()
             .Begin("WIN_Minimum")
             .Copy("L")
             .End()
             .Begin("L")
             .File("l1")
             .Copy("l")
             .End(),
         "WIN_Minimum", "253:l1 255"},
        {"the start section included again ends the read",
         CopyListWriter().Begin("WIN_Minimum").File("A").CopyToWindows("WIN_MINIMUM").End(),
         "WIN_Minimum", "253:A 255"},
        {"a run of keywords waiting for their words ends the read", keywordRun, "WIN_Minimum",
         "255"},
        {"a 256-character word ends the read",
         CopyListWriter().Begin("WIN_Minimum").File("A").File(std::string(256, 'n')).End(),
         "WIN_Minimum", "253:A 255"},
        {"a 255-character word is a name",
         CopyListWriter().Begin("WIN_Minimum").File(std::string(255, 'n')).End(), "WIN_Minimum",
         "253:" + std::string(255, 'n') + " 2:[END]"},
    };
    for (const auto& k : cases) {
        // Every case overwrites the same FILES.SCP, so the reader must have let go of it by now;
        // ReadAll's local script object ends with each call.
        ASSERT_TRUE(k.list.Save(Path()));
        EXPECT_EQ(ReadAll(Path(), k.start), k.tokens) << k.what;
    }
}

// Both faults look the same in the tokens, a bare 255, so the messages on the error stream are
// what tells them apart.
TEST_F(CopyScript, LoopsAndLongWordsAreReported) {
    ASSERT_TRUE(CopyListWriter()
                    .Begin("WIN_Medium")
                    .Copy("L")
                    .End()
                    .Begin("L")
                    .Copy("L")
                    .End()
                    .Save(Path()));
    // L copies itself before it names a file, so the end code is the first and only token.
    EXPECT_EQ(ReadAll(Path(), "WIN_Medium"), "255");
    ASSERT_TRUE(
        CopyListWriter().Begin("WIN_Medium").File(std::string(300, 'x')).End().Save(Path()));
    EXPECT_EQ(ReadAll(Path(), "WIN_Medium"), "255");
    // The stream holds the output of both reads, so each message is looked for in the same text.
    const std::string errors = streams.error.Text();
    EXPECT_NE(errors.find("includes itself"), std::string::npos) << errors;
    EXPECT_NE(errors.find("Word too long"), std::string::npos) << errors;
}

// Each call that cannot succeed gives the end code, and a failed search does not spoil the script
// for the next one.
TEST_F(CopyScript, OpenAndFindFail) {
    CCopyScript script;
    EXPECT_EQ(script.Open("C:\\NONE.SCP"), kScriptEndOfFile);
    char word[kScriptWordSize];
    EXPECT_EQ(script.ReadToken(word), kScriptEndOfFile) << "nothing open";
    ASSERT_TRUE(CopyListWriter().Begin("WIN_Minimum").End().Save(Path()));
    // The file was saved as FILES.SCP and is found by its name in lower case.
    ASSERT_EQ(script.Open("C:\\files.scp"), kScriptToInstall);
    EXPECT_EQ(script.FindSection("WIN_Medium"), kScriptEndOfFile);
    // 254 characters and two brackets make 256, one more than the longest word the reader accepts.
    EXPECT_EQ(script.FindSection(std::string(254, 'a').c_str()), kScriptEndOfFile)
        << "a name whose bracketed form cannot fit is never found";
    // Found after two searches that failed, so a search does not carry on from where the last one
    // stopped.
    EXPECT_EQ(script.FindSection("WIN_Minimum"), kScriptToInstall);
    script.Close();
    EXPECT_EQ(script.ReadToken(word), kScriptEndOfFile);
}

TEST_F(CopyScript, SectionsIncludingEachOtherAtTheDeepestLevelEndTheRead) {
    // Below the deepest level no return positions are kept, so P and Q, which copy each other
    // there, are not seen as open: the count of sections entered ends the read.
    CopyListWriter list = Chain(19, "P");
    // S1 to S19 use nineteen of the twenty levels and P the twentieth, so Q and every entry after
    // it lie below the deepest one.
    list.Begin("P").File("p1").Copy("Q").End().Begin("Q").File("q1").Copy("P").End();
    ASSERT_TRUE(list.Save(Path()));
    // The default limit of 200 could cut the loop off before the reader gives up by itself, so
    // this read may take 5000 tokens.
    const std::string tokens = ReadAll(Path(), "WIN_Minimum", 5000);
    // Sixteen characters hold the first two tokens and the start of the third, which shows that P
    // and Q were both entered.
    EXPECT_EQ(tokens.substr(0, 16), "253:p1 253:q1 25");
    // The last token must be the bare end code; a read stopped by the limit would end in <runs on>
    // instead.
    EXPECT_EQ(tokens.substr(tokens.size() - 4), " 255") << tokens.substr(tokens.size() - 40);
    EXPECT_NE(streams.error.Text().find("Too many sections"), std::string::npos);
}

} // namespace
