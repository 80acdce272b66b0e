// The folder and registry snapshots that the install tests compare: every kind of change in
// a folder tree or the registry store shows, and nothing else does.
#include "support/snapshot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "plat/registry.h"
#include "plat/testing/registry.h"
#include "support/child_process.h"

namespace {

namespace fs = std::filesystem;
using kalv::test::Differences;
using Changes = std::vector<std::string>;

// Two snapshots of one tree are compared first untouched, then after one change of each kind; the
// lists must match exactly, so an unexpected entry fails as surely as a missing one.
TEST(Snapshot, FolderChangesShow) {
    kalv::test::TempFolder root, elsewhere;
    fs::create_directories(root.Path() + "/GAMES/OTHER");
    root.Write("GAMES/OTHER/A.DAT", "abcd");
    root.Write("README", "1");
    const auto before = kalv::test::SnapshotFolder(root.Path());
    EXPECT_EQ(Differences(before, kalv::test::SnapshotFolder(root.Path())), Changes{});

    root.Write("GAMES/OTHER/A.DAT", "abce"); // same size, other bytes
    fs::remove(root.File("README"));
    fs::create_directory(root.File("EMPTY"));
    // The link leads to a folder outside the tree, so a walk that followed it would list INSIDE as
    // a fifth change.
    fs::create_directory_symlink(elsewhere.Path(), root.File("GAMES/LINK"));
    elsewhere.Write("INSIDE", "never walked");
    // Order counts here: the changed and removed entries come before the added ones.
    EXPECT_EQ(Differences(before, kalv::test::SnapshotFolder(root.Path())),
              (Changes{"changed file GAMES/OTHER/A.DAT", "removed file README",
                       "added folder EMPTY", "added link GAMES/LINK"}));
}

TEST(Snapshot, RegistryChangesShow) {
    kalv::test::TempFolder data;
    // Declared after the temporary folder, so it is destroyed first, while that folder still
    // exists.
    plat::testing::DataFolder folder(data.Path());
    // An ASSERT in here returns from the lambda alone; the test itself goes on.
    auto set = [](const char* key, const char* name, const char* text) {
        plat::HKEY handle{};
        plat::DWORD disposition = 0;
        // Opens the key when it already exists, so the later calls for Other add to or overwrite
        // its values.
        ASSERT_EQ(plat::RegCreateKeyExA(plat::HKEY_LOCAL_MACHINE, key, 0, nullptr,
                                        plat::REG_OPTION_NON_VOLATILE, plat::KEY_ALL_ACCESS,
                                        nullptr, &handle, &disposition),
                  0);
        // The size counts the terminating null: "a=b" is stored as 4 bytes.
        ASSERT_EQ(plat::RegSetValueExA(handle, name, 0, plat::REG_SZ,
                                       reinterpret_cast<const plat::BYTE*>(text),
                                       static_cast<plat::DWORD>(std::string(text).size() + 1)),
                  0);
        plat::RegCloseKey(handle);
    };
    set("SOFTWARE\\Other", "Kept", "1");
    set("SOFTWARE\\Other", "Changed", "a=b");
    const auto before = kalv::test::SnapshotRegistry();
    set("SOFTWARE\\Other", "Changed", "c=d");
    set("SOFTWARE\\New", "Value", "x");
    const Changes changes = Differences(before, kalv::test::SnapshotRegistry());
    // The new key, its value and the rewritten one make three; Kept must not appear. The indexing
    // below relies on this count.
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_NE(changes[0].find("added key [HKEY_LOCAL_MACHINE\\SOFTWARE\\New]"), std::string::npos)
        << changes[0];
    EXPECT_NE(changes[1].find("added value"), std::string::npos) << changes[1];
    EXPECT_NE(changes[2].find("changed value"), std::string::npos) << changes[2];
    // The search is case-sensitive, so this matches the value's name and not the word "changed"
    // before it.
    EXPECT_NE(changes[2].find("Changed"), std::string::npos) << changes[2];
}

} // namespace
