// The option store: syntax, precedence between the file and the command line, queries,
// whole-text records and removal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/options.h"
#include "support/child_process.h"

namespace {

// Fills a store as LibMain does: the default option file's lines, then the command line.
void Fill(COptionStore& store, const std::vector<std::string>& fileLines, std::string commandLine) {
    // Each line is copied because Parse takes a writable pointer, while the case table stays
    // constant.
    for (std::string line : fileLines) {
        // Only a '#' in the first column makes a comment. " #x=3" passes this check and reaches
        // Parse, where '#' is dropped as the token's first character, which leaves x=3.
        if (!line.empty() && line[0] == '#') continue;
        store.Parse(line.data(), 128);
    }
    // Parsed last and at the same key as the file's lines, so the command line wins when both hold
    // an option at the same token position. A later position still beats it: /b=1 as the file's
    // second token answers 1 against /b=2 as the command line's first.
    store.Parse(commandLine.data(), 128);
}

enum class Query { Int, String, Switch, GroupInt, GroupSwitch, GroupString };

struct QueryCase {
    const char* what;
    std::vector<std::string> file;
    const char* commandLine;
    Query query;
    const char* group;
    const char* name;
    int found;
    std::string expected; // the answer as text
};

// Joins the getter's result and its output into one string, such as "1:ddraw" or "0:-999", so a
// single comparison checks both. The output variables start with marker values: where no option
// answers, the expected -999 shows that the getter left its output alone.
std::string Ask(const COptionStore& store, const QueryCase& c) {
    std::int32_t n = -999;
    char text[64] = "unchanged";
    int found = 0;
    switch (c.query) {
    case Query::Int: found = store.GetInt(c.name, n); break;
    case Query::Switch: found = store.GetSwitch(c.name, n); break;
    case Query::GroupInt: found = store.GetGroupInt(c.group, c.name, n); break;
    case Query::GroupSwitch: found = store.GetGroupSwitch(c.group, c.name, n); break;
    case Query::String: found = store.GetString(c.name, text, sizeof text); break;
    case Query::GroupString: found = store.GetGroupString(c.group, c.name, text, sizeof text); break;
    }
    const bool textual = c.query == Query::String || c.query == Query::GroupString;
    return std::to_string(found) + ":" + (textual ? std::string(text) : std::to_string(n));
}

// Inside one record the kind of item decides which one counts: for /+a,-a the last switch gives 0,
// while for /a=1,a=2 the first value gives 1. A record's group needs only to be a prefix of the
// one asked for, so gr answers a query for grp but xyz does not.
TEST(OptionStore, SyntaxAndPrecedence) {
    const QueryCase cases[] = {
        {"file's second token beats the command line's first", {"/x /b=1"}, "/b=2", Query::Int,
         nullptr, "b", 1, "1"},
        {"same position: the command line wins", {"/b=1"}, "/b=2", Query::Int, nullptr, "b", 1, "2"},
        {"last switch item of a record wins", {}, "/+a,-a", Query::Switch, nullptr, "a", 1, "0"},
        {"first value item of a record wins", {}, "/a=1,a=2", Query::Int, nullptr, "a", 1, "1"},
        {"values are lower-cased", {}, "/driver=DDraw", Query::String, nullptr, "driver", 1, "ddraw"},
        {"names compare without case", {}, "/NumCmems=100", Query::Int, nullptr, "NUMCMEMS", 1, "100"},
        {"a bare name= answers nothing", {}, "/name=", Query::Int, nullptr, "name", 0, "-999"},
        {"an empty value in a list reads 0", {}, "/x=1,name=", Query::Int, nullptr, "name", 1, "0"},
        {"a colon makes only the first item count", {}, "/path=c:\\games", Query::String, nullptr,
         "path", 1, "c:\\games"},
        {"a group head reads as a switch", {}, "/+grp:a=1", Query::Switch, nullptr, "grp", 1, "1"},
        {"grouped value", {}, "/grp:a=1,+b", Query::GroupInt, "grp", "a", 1, "1"},
        {"grouped switch", {}, "/grp:a=1,+b", Query::GroupSwitch, "grp", "b", 1, "1"},
        {"a record group that prefixes the query matches", {}, "/gr:a=7", Query::GroupInt, "grp", "a",
         1, "7"},
        {"another group does not match", {}, "/xyz:a=7", Query::GroupInt, "grp", "a", 0, "-999"},
        {"grouped items are not seen ungrouped", {}, "/grp:a=1", Query::Int, nullptr, "a", 0, "-999"},
        {"a comment line adds nothing", {"#/+c"}, "", Query::Switch, nullptr, "c", 0, "-999"},
        {"a blank before # is no comment", {" #x=3"}, "", Query::Int, nullptr, "x", 1, "3"},
        {"a name with no sign or value answers nothing", {}, "/verbose", Query::Switch, nullptr,
         "verbose", 0, "-999"},
        {"a switch name must end at its item", {}, "/+debugwin", Query::Switch, nullptr, "debug", 0,
         "-999"},
        {"a value name must be followed by =", {}, "/memsize=5", Query::Int, nullptr, "mem", 0, "-999"},
        {"a negative number", {}, "/x=-12", Query::Int, nullptr, "x", 1, "-12"},
        {"leading digits only", {}, "/x=12ab", Query::Int, nullptr, "x", 1, "12"},
        {"text that is no number reads 0", {}, "/x=abc", Query::Int, nullptr, "x", 1, "0"},
        {"string values end at a comma", {}, "/a=one,b=two", Query::String, nullptr, "b", 1, "two"},
        {"the first character of a token is dropped whatever it is", {}, "-+a", Query::Switch, nullptr,
         "a", 1, "1"},
        {"white space of every kind separates", {}, "\t/a=1\r\n /b=2\r", Query::Int, nullptr, "b", 1,
         "2"},
    };
    for (const auto& c : cases) {
        // A new store for each case, since records add up and would answer later queries.
        COptionStore store;
        Fill(store, c.file, c.commandLine);
        EXPECT_EQ(Ask(store, c), std::to_string(c.found) + ":" + c.expected) << c.what;
    }
}

// Unlike Parse, AddArgs takes each array element as one whole option: the blank in "/a=1 b=2"
// stays in the value and DDraw is not lower-cased. The leading character is still dropped, since
// the names are found without it.
TEST(OptionStore, AddArgsKeepsCaseAndDoesNotSplit) {
    COptionStore store;
    const char* args[] = {"/driver=DDraw", "/a=1 b=2"};
    store.AddArgs(2, args, 128);
    char text[32] = {};
    ASSERT_TRUE(store.GetString("driver", text, sizeof text));
    EXPECT_STREQ(text, "DDraw");
    ASSERT_TRUE(store.GetString("a", text, sizeof text));
    EXPECT_STREQ(text, "1 b=2");
}

// AddValue gives way to an option already present at its own key, whereas Parse puts the later
// text ahead at an equal key. That is why the default can be added after the user's line here and
// still lose.
TEST(OptionStore, ApplicationDefaultsNeverBeatTheUser) {
    // The user's option at the same key (128) and at a later one both win over a default
    // added during INIT.
    for (const char* commandLine : {"/shademode=rgb", "/x /shademode=rgb"}) {
        COptionStore store;
        std::string line = commandLine;
        store.Parse(line.data(), 128);
        store.AddValue("shademode", "pal", 128);
        char text[16] = {};
        ASSERT_TRUE(store.GetString("shademode", text, sizeof text));
        EXPECT_STREQ(text, "rgb") << commandLine;
    }
    COptionStore store;
    store.AddValue("shademode", "pal", 128);
    char text[16] = {};
    ASSERT_TRUE(store.GetString("shademode", text, sizeof text));
    EXPECT_STREQ(text, "pal");
}

TEST(OptionStore, LongTextsAreCutAndTheStoreGrows) {
    COptionStore store;
    std::string line;
    for (int i = 0; i < 40; ++i) line += "/o" + std::to_string(i) + "=" + std::to_string(i) + " ";
    line += "/long=" + std::string(300, 'z');
    store.Parse(line.data(), 128);
    std::int32_t n = 0;
    ASSERT_TRUE(store.GetInt("o39", n));
    EXPECT_EQ(n, 39);
    char text[512] = {};
    ASSERT_TRUE(store.GetString("long", text, sizeof text));
    // A record keeps 127 characters of a token. "long=" takes 5 of them, which leaves 122 of the
    // 300 z's.
    EXPECT_EQ(std::string(text), std::string(127 - 5, 'z'));
    // The 40 short options and the long one; the cut-off rest of the long token must not become a
    // record of its own.
    EXPECT_EQ(store.Records().count, 41);
}

TEST(OptionStore, GetStringIsBoundedByTheBuffer) {
    COptionStore store;
    std::string line = "/name=abcdefgh";
    store.Parse(line.data(), 128);
    // Filled without a terminator, so EXPECT_STREQ depends on GetString writing one. Of the 4
    // bytes 3 hold text, and a cut value still counts as found.
    char text[4] = {'x', 'x', 'x', 'x'};
    ASSERT_TRUE(store.GetString("name", text, sizeof text));
    EXPECT_STREQ(text, "abc");
}

// Removal edits the text of a record and keeps its other items. Taking b from "+a,+b" leaves the
// comma before it, as "+a,", while taking a removes the comma after it. In the last case one call
// removes more than one +a, but one is left.
TEST(OptionStore, RemovingItems) {
    struct Case {
        const char* commandLine;
        bool isSwitch;
        const char* name;
        const char* remaining; // the texts left, joined by "|"
    } cases[] = {
        {"/+a,+b", true, "b", "+a,"},
        {"/+a,+b", true, "a", "+b"},
        {"/+a", true, "a", ""},
        {"/a=1,b=2,c=3", false, "b", "a=1,c=3"},
        {"/path=c:\\x /+q", false, "path", "+q"},
        {"/+a,+a /+a", true, "a", "+a"},
    };
    for (const auto& c : cases) {
        COptionStore store;
        std::string line = c.commandLine;
        store.Parse(line.data(), 128);
        c.isSwitch ? store.RemoveSwitch(c.name) : store.RemoveValue(c.name);
        std::string texts;
        for (CListNode* n = store.Records().head; n; n = n->next) {
            if (!texts.empty()) texts += "|";
            texts += static_cast<COptionRecord*>(n)->text;
        }
        EXPECT_EQ(texts, c.remaining) << c.commandLine;
    }
}

TEST(OptionStore, WholeTextRecords) {
    COptionStore store;
    // A missing flag reads as 0, so GetFlag cannot tell it from a flag set to 0; GetPointer
    // reports a missing record by its result.
    EXPECT_EQ(store.GetFlag("icon"), 0);
    void* p = nullptr;
    EXPECT_FALSE(store.GetPointer("icon", p));
    int target = 0;
    store.SetPointer("icon", &target);
    ASSERT_TRUE(store.GetPointer("ICON", p));
    EXPECT_EQ(p, &target);
    store.SetFlag("mode", 7);
    EXPECT_EQ(store.GetFlag("mode"), 7);
    // Toggling works on zero and non-zero, not on bits: 7 becomes 0, and a name with no record
    // counts as 0 and becomes 1.
    store.ToggleFlag("mode");
    EXPECT_EQ(store.GetFlag("mode"), 0);
    store.ToggleFlag("fresh");
    EXPECT_EQ(store.GetFlag("fresh"), 1);
    store.RemoveText("fresh");
    EXPECT_EQ(store.Find("fresh"), nullptr);
}

TEST(OptionStore, DefaultOptionFileLines) {
    kalv::test::TempFolder folder;
    // The lines cover a comment that holds an option, CR LF and bare LF endings, an empty line,
    // and a line of more than 1500 characters with /e=5 at its end, which is found only if the
    // rest of the line is read too.
    folder.Write("ctdef.cl", "# comment /+c\r\n/b=1 /d=4\r\n\n/" + std::string(1500, 'x') + "=1 /e=5\n");
    kalv::test::WorkingFolder cwd(folder.Path());
    COptionStore store;
    ReadDefaultOptionFile(store, "ctdef.cl");
    std::string commandLine = "/b=2";
    store.Parse(commandLine.data(), 128);
    std::int32_t n = 0;
    EXPECT_FALSE(store.GetSwitch("c", n));
    EXPECT_TRUE(store.GetInt("b", n));
    EXPECT_EQ(n, 2) << "same position: the command line (read later) wins";
    EXPECT_TRUE(store.GetInt("e", n));
    EXPECT_EQ(n, 5) << "a line longer than the read buffer is read whole";
    COptionStore none;
    // A missing file is no error to the caller: the store just stays empty.
    ReadDefaultOptionFile(none, "missing.cl");
    EXPECT_EQ(none.Records().count, 0);
}

} // namespace
