// The C runtime's folder search, short aliases of long names, and host links inside a drive
// (never followed out of it).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "plat/crt.h"
#include "plat/files.h"
#include "plat/find.h"
#include "plat/testing/files.h"
#include "support/child_process.h"
#include "support/snapshot.h"

namespace {

namespace fs = std::filesystem;

// C: holds long names with spaces, which need short aliases. The folder outside is mapped to no
// drive, so a host link into it leads off C:.
class PlatformFind : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(c.Path() + "/WINDOWS/Start Menu/Programs");
        fs::create_directories(c.Path() + "/WINDOWS/StartUp Items");
        fs::create_directories(c.Path() + "/GAMES");
        c.Write("WINDOWS/Start Menu/Programs/Read Me First.txt", "12345");
        c.Write("WINDOWS/win.ini", "ini");
        drives.Map('C', c.Path());
    }

    // A copy of one result, needed because each _findnext writes over the same data.
    struct Entry {
        std::string name;
        unsigned attrib;
        std::uint32_t size;
    };
    // Walks a whole search in its own order. _findfirst reports failure with -1 and gives no
    // handle to close, while _findnext returns 0 as long as there is another entry.
    static std::vector<Entry> List(const char* pattern) {
        std::vector<Entry> out;
        plat::_finddata_t data;
        const std::intptr_t handle = plat::_findfirst(pattern, &data);
        if (handle == -1) return out;
        do {
            out.push_back({data.name, data.attrib, data.size});
        } while (plat::_findnext(handle, &data) == 0);
        EXPECT_EQ(plat::_findclose(handle), 0);
        return out;
    }

    // Whether the file opens in that mode (and is closed again).
    static bool Opened(const char* path, const char* mode) {
        plat::CrtFile* f = plat::fopen(path, mode);
        if (f == nullptr) return false;
        plat::fclose(f);
        return true;
    }

    kalv::test::TempFolder c, outside;
    plat::testing::TestDrives drives;
};

TEST_F(PlatformFind, FindListsFoldersWithTheirAttributeAndFilesWithTheirSize) {
    const auto entries = List("C:\\WINDOWS\\*.*");
    // An ASSERT, because the indexes below would run past a shorter list.
    ASSERT_EQ(entries.size(), 5u);
    // Folders and files are sorted together by name; "Start Menu" comes before "StartUp Items"
    // because a space sorts before a letter.
    const char* names[] = {".", "..", "Start Menu", "StartUp Items", "win.ini"};
    for (std::size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(entries[i].name, names[i]);
    EXPECT_EQ(entries[2].attrib & plat::_A_SUBDIR, plat::_A_SUBDIR);
    EXPECT_EQ(entries[4].attrib & plat::_A_SUBDIR, 0u);
    EXPECT_EQ(entries[4].size, 3u);

    plat::_finddata_t data;
    EXPECT_EQ(plat::_findfirst("C:\\NOWHERE\\*.*", &data), -1);
    EXPECT_EQ(plat::_findfirst("C:\\WINDOWS\\*.exe", &data), -1);
    // The alias works for the folder part of this path; it is the pattern in the last part that
    // finds nothing.
    EXPECT_EQ(plat::_findfirst("C:\\WINDOWS\\STARTM~1\\PROGRAMS\\*~1.TXT", &data), -1)
        << "wildcards match the long names only";
    // "Read Me First.txt" loses its spaces and keeps six letters, README, then ~1 and the
    // extension TXT. The result still reports the long name.
    const std::intptr_t alias =
        plat::_findfirst("C:\\WINDOWS\\STARTM~1\\PROGRAMS\\README~1.TXT", &data);
    ASSERT_NE(alias, -1) << "a name without wildcards finds its long name";
    EXPECT_STREQ(data.name, "Read Me First.txt");
    EXPECT_EQ(plat::_findclose(alias), 0);
    EXPECT_EQ(plat::_findclose(-1), -1);
}

// An alias drops spaces and extra dots, goes to upper case, and keeps six characters, a number and
// three characters of the extension: "long file one.text" becomes LONGFI~1.TEX and "a.b.c.d"
// becomes ABC~1.D. Names that already fit, such as PROGRA and readme.txt, have an empty alias.
TEST_F(PlatformFind, AliasesOfLongNamesFollowNameOrder) {
    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> aliases;
    } cases[] = {
        {{"Start Menu", "StartUp Items"}, {"STARTM~1", "STARTU~1"}},
        {{"Program Files", "Programs Old", "PROGRA"}, {"PROGRA~1", "PROGRA~2", ""}},
        // the later name in name order takes the higher number, whatever the listing order
        {{"long file two.text", "long file one.text"}, {"LONGFI~2.TEX", "LONGFI~1.TEX"}},
        {{"a.b.c.d", "readme.txt", "x y"}, {"ABC~1.D", "", "XY~1"}},
    };
    for (const auto& k : cases) {
        // A fresh folder for each case, since the numbers depend on which other names share the
        // folder.
        kalv::test::TempFolder folder;
        for (const auto& n : k.names)
            folder.Write(n, "");
        plat::testing::TestDrives local;
        local.Map('E', folder.Path());
        for (std::size_t i = 0; i < k.names.size(); ++i) {
            plat::WIN32_FIND_DATAA data;
            const std::string path = "E:\\" + k.names[i];
            const plat::HANDLE h = plat::FindFirstFileA(path.c_str(), &data);
            ASSERT_NE(h, plat::INVALID_HANDLE_VALUE) << path;
            EXPECT_STREQ(data.cAlternateFileName, k.aliases[i].c_str()) << path;
            plat::FindClose(h);
            // An empty alias would leave just "e:\\", which names no file to open.
            if (k.aliases[i].empty()) continue;
            // The alias must also open the file, not merely be reported by the search.
            const std::string alias = "e:\\" + k.aliases[i];
            plat::CrtFile* f = plat::fopen(alias.c_str(), "rb");
            EXPECT_NE(f, nullptr) << alias << " names " << k.names[i];
            if (f) plat::fclose(f);
        }
    }
}

TEST_F(PlatformFind, ShortAliasesResolveInPaths) {
    // An alias has to match in full: its number, its six characters and its extension.
    struct Case {
        const char* path;
        bool found;
    } cases[] = {
        {"C:\\WINDOWS\\Startm~1\\Programs\\Readme~1.txt", true},
        {"C:\\WINDOWS\\STARTU~1", true},
        {"C:\\WINDOWS\\STARTM~2", false},     // only one name gives STARTM
        {"C:\\WINDOWS\\START~1", false},      // the alias keeps six characters
        {"C:\\WINDOWS\\Startm~1.txt", false}, // the folder has no extension
    };
    for (const auto& k : cases) {
        plat::WIN32_FIND_DATAA data;
        const plat::HANDLE h = plat::FindFirstFileA(k.path, &data);
        EXPECT_EQ(h != plat::INVALID_HANDLE_VALUE, k.found) << k.path;
        if (h != plat::INVALID_HANDLE_VALUE) plat::FindClose(h);
    }
    // The alias is used to enter the folder, and the plain name below is then looked up there,
    // again without regard to case.
    ASSERT_EQ(plat::_chdir("C:\\WINDOWS\\STARTM~1\\PROGRAMS"), 0);
    plat::CrtFile* f = plat::fopen("READ ME FIRST.TXT", "rb");
    ASSERT_NE(f, nullptr) << "the folder reached by its alias is the long one";
    plat::fclose(f);
}

TEST_F(PlatformFind, HostLinksAreFilesThatNoWalkFollowsNorRemovesThrough) {
    // The folder inner is empty, so removing it through the link would succeed if the link were
    // followed; just the refusal keeps it.
    fs::create_directories(outside.Path() + "/empty/inner");
    fs::create_directory_symlink(outside.Path() + "/empty", c.Path() + "/GAMES/link");
    const auto entries = List("C:\\GAMES\\*.*");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2].name, "link");
    EXPECT_EQ(entries[2].attrib & plat::_A_SUBDIR, 0u) << "a link is listed as a file";

    EXPECT_NE(plat::_rmdir("C:\\GAMES\\link\\inner"), 0);
    // Removing the link itself as a folder is refused too, and both the link and its target must
    // still be there afterwards.
    EXPECT_NE(plat::_rmdir("C:\\GAMES\\LINK"), 0);
    EXPECT_TRUE(fs::exists(outside.Path() + "/empty/inner"));
    EXPECT_TRUE(fs::is_symlink(c.Path() + "/GAMES/link"));
    // The link counts as an entry, so GAMES is not empty and is not cleared to make the removal
    // work.
    EXPECT_EQ(plat::_rmdir("C:\\GAMES"), -1) << "not empty";
    // Shows that _rmdir does work on this drive, so the failures above come from the link.
    ASSERT_EQ(plat::_mkdir("C:\\GAMES\\NEW"), 0);
    EXPECT_EQ(plat::_rmdir("C:\\GAMES\\NEW"), 0) << "an ordinary folder goes";
}

// Every call that opens, writes, renames or deletes a file, or makes a folder, refuses a path
// that leaves its drive's folder through a host link: to a file, to a folder, one that leads
// nowhere, and one through another link. A link that stays on the drive is followed.
TEST_F(PlatformFind, FileCallsRefusePathsLeavingTheDriveThroughALink) {
    fs::create_directories(outside.Path() + "/dir");
    c.Write("GAMES/SOURCE.TXT", "from the drive");
    {
        // These streams are temporaries that close at the end of their statements, so the contents
        // are on disk before the snapshot.
        std::ofstream(outside.Path() + "/secret.txt") << "the user's";
        std::ofstream(outside.Path() + "/dir/inner.txt") << "the user's too";
    }
    fs::create_symlink(outside.Path() + "/secret.txt", c.Path() + "/GAMES/filelink");
    fs::create_directory_symlink(outside.Path() + "/dir", c.Path() + "/GAMES/dirlink");
    // The target is not created: a "wb" that followed this link would make nothing.txt outside,
    // and the comparison would show it.
    fs::create_symlink(outside.Path() + "/nothing.txt", c.Path() + "/GAMES/dangling");
    // This link's own target lies on the drive; following it through dirlink is what reveals that
    // the path leaves.
    fs::create_directory_symlink(c.Path() + "/GAMES/dirlink", c.Path() + "/GAMES/chain");
    // Taken after the setup and before the calls, so any difference comes from the calls.
    const kalv::test::Snapshot before = kalv::test::SnapshotFolder(outside.Path());

    using Call = std::function<bool(const char*)>;
    // Brings two conventions to one: the C runtime calls succeed with 0 and the Win32 calls with a
    // value other than 0, and here true means success for both.
    const std::pair<const char*, Call> calls[] = {
        {"fopen rb", [](const char* p) { return Opened(p, "rb"); }},
        {"fopen wb", [](const char* p) { return Opened(p, "wb"); }},
        {"fopen a", [](const char* p) { return Opened(p, "a"); }},
        {"fopen r+b", [](const char* p) { return Opened(p, "r+b"); }},
        {"remove", [](const char* p) { return plat::remove(p) == 0; }},
        {"DeleteFileA", [](const char* p) { return plat::DeleteFileA(p) != 0; }},
        {"_mkdir", [](const char* p) { return plat::_mkdir(p) == 0; }},
        {"CreateDirectoryA", [](const char* p) { return plat::CreateDirectoryA(p, nullptr) != 0; }},
        {"MoveFileExA from",
         [](const char* p) { return plat::MoveFileExA(p, "C:\\GAMES\\MOVED.TXT", 0) != 0; }},
        {"MoveFileExA onto",
         [](const char* p) {
             // The source is an ordinary file on the drive and replacing is allowed, so the target
             // path is what must cause the refusal.
             return plat::MoveFileExA("C:\\GAMES\\SOURCE.TXT", p,
                                      plat::MOVEFILE_REPLACE_EXISTING) != 0;
         }},
    };
    // Existing targets are for the calls that open or delete, new names for those that create. The
    // last path leaves and re-enters dirlink by "..", which must not hide the link.
    const char* const paths[] = {
        "C:\\GAMES\\filelink",
        "C:\\GAMES\\dirlink\\inner.txt",
        "C:\\GAMES\\dirlink\\new.txt",
        "C:\\GAMES\\DIRLINK\\NEW",
        "C:\\GAMES\\dangling",
        "C:\\GAMES\\chain\\inner.txt",
        "C:\\GAMES\\dirlink\\..\\dirlink\\inner.txt",
    };
    // Ten calls on seven paths. Refused calls change nothing, so the order does not matter and no
    // setup is repeated between them.
    for (const auto& [name, call] : calls) {
        for (const char* path : paths)
            EXPECT_FALSE(call(path)) << name << " " << path;
    }
    // Some pairs would fail for ordinary reasons too, such as opening a missing file for reading.
    // Comparing the folders also catches a call that reports failure after changing something.
    EXPECT_EQ(kalv::test::Differences(before, kalv::test::SnapshotFolder(outside.Path())),
              std::vector<std::string>{});
    // Had a move onto one of the paths gone through, the source would be gone.
    EXPECT_EQ(c.Read("GAMES/SOURCE.TXT"), "from the drive");

    // A link that stays on the drive is an ordinary way to a file of the drive.
    fs::create_symlink(c.Path() + "/GAMES/SOURCE.TXT", c.Path() + "/GAMES/inside");
    // The counterpart to the refusals: what counts is where a link ends, not that the path
    // contains one.
    EXPECT_TRUE(Opened("C:\\GAMES\\inside", "rb"));
}

} // namespace
