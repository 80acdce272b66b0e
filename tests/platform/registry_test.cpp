// The registry store: keys and values under HKEY_LOCAL_MACHINE, its text file shared by
// processes, and the per-user data folder it lives in.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plat/folders.h"
#include "plat/registry.h"
#include "plat/testing/registry.h"
#include "support/child_process.h"

namespace {

using namespace plat;

// Fixture that gives each test a registry of its own by pointing the data folder at a fresh
// temporary one. The helpers write through handles the test holds, while Text opens the key anew
// by path, so a check sees what the store holds and not something tied to the writer's handle.
class RegistryStore : public ::testing::Test {
protected:
    kalv::test::TempFolder folder;
    // Declared after the folder because it is built from the folder's path, and so it is also
    // undone before the folder goes away.
    plat::testing::DataFolder data{folder.Path()};

    // Missing parent keys are made along the way, so a path such as "Product\Install\Files" works
    // in an empty store. The caller closes the returned handle.
    HKEY Create(const char* path) {
        HKEY key{};
        EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, "", REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        return key;
    }
    // The size passed includes the terminator, as the registry calls count it for text.
    static LONG SetText(HKEY key, const char* name, const std::string& text) {
        return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                              static_cast<DWORD>(text.size() + 1));
    }
    static LONG SetNumber(HKEY key, const char* name, DWORD number) {
        return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4);
    }
    // The text of a value below HKEY_LOCAL_MACHINE, or the error as "error N".
    static std::string Text(const char* path, const char* name) {
        HKEY key{};
        LONG r = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_ALL_ACCESS, &key);
        // A missing key and a missing value both come back as "error 2" (ERROR_FILE_NOT_FOUND), so
        // that answer alone does not tell which of them was absent.
        if (r != ERROR_SUCCESS) return "error " + std::to_string(r);
        char buffer[300];
        // Goes in as the room available and comes back as the size of the value. A text that needs
        // more than 300 bytes would be reported as an error and not cut.
        DWORD size = sizeof buffer;
        DWORD type = 0;
        r = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
        // Closed before the result is judged, so the handle is released on the error path as well.
        RegCloseKey(key);
        if (r != ERROR_SUCCESS) return "error " + std::to_string(r);
        if (type == REG_DWORD) {
            DWORD number;
            // Copied because a char buffer need not be aligned for a DWORD.
            std::memcpy(&number, buffer, 4);
            return "dword " + std::to_string(number);
        }
        EXPECT_EQ(size, std::strlen(buffer) + 1) << "a text's size counts its terminator";
        return buffer;
    }
};

TEST_F(RegistryStore, KeysAndValuesComeBackWhateverTheCaseOfTheirNames) {
    HKEY key = Create("SOFTWARE\\Aldermoor\\Corbel Tinworks\\Kalvenor");
    EXPECT_EQ(SetText(key, "Version", "Master"), ERROR_SUCCESS);
    EXPECT_EQ(SetNumber(key, "Minor", 1), ERROR_SUCCESS);
    // An empty name writes the key's default value, which is read back below with a null name.
    EXPECT_EQ(SetText(key, "", "default"), ERROR_SUCCESS);
    EXPECT_EQ(SetNumber(key, "MINOR", 7), ERROR_SUCCESS) << "replaces Minor";
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    const char* path = "software\\ALDERMOOR\\corbel tinworks\\KALVENOR";
    EXPECT_EQ(Text(path, "version"), "Master");
    EXPECT_EQ(Text(path, "Minor"), "dword 7");
    EXPECT_EQ(Text(path, nullptr), "default");
    EXPECT_EQ(Text(path, "Major"), "error 2");
    // The path leaves out the middle key, so a key is found by its full path and not by its last
    // part.
    EXPECT_EQ(Text("SOFTWARE\\Aldermoor\\Kalvenor", "Version"), "error 2");
    // The names keep the case they were made with.
    const std::string file = folder.Read("registry.txt");
    // Setting "MINOR" to 7 changed the number but kept the spelling and the place of the first
    // "Minor". The number is written as eight hexadecimal digits.
    EXPECT_NE(file.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Aldermoor\\Corbel Tinworks\\Kalvenor]\n"
                        "\"Version\"=sz:\"Master\"\n\"Minor\"=dword:00000007\n"),
              std::string::npos)
        << file;
}

TEST_F(RegistryStore, TextsRoundTripThroughTheFileByteForByte) {
    // Backslashes, quotes, line breaks, a tab and bytes outside printable ASCII could all upset a
    // line-based file with quoted texts. The empty text must come back as a value and not as a
    // missing one.
    const std::string texts[] = {"C:\\GAMES\\KALV", "say \"hi\"", "two\nlines\ttab",
                                 "\xE9t\xE9 \x7F", ""};
    HKEY key = Create("Texts");
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        SetText(key, ("t" + std::to_string(i)).c_str(), texts[i]);
    }
    RegCloseKey(key);
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        EXPECT_EQ(Text("Texts", ("t" + std::to_string(i)).c_str()), texts[i]) << i;
    }
    // A text is kept up to its terminator, whatever size the caller gave.
    key = Create("Texts");
    const char cut[] = "abc\0def";
    RegSetValueExA(key, "cut", 0, REG_SZ, reinterpret_cast<const BYTE*>(cut), sizeof cut);
    // These two bytes have no terminator. The text still reads back with one, and Text checks that
    // the size returned is then 3.
    const char bare[] = {'x', 'y'};
    RegSetValueExA(key, "bare", 0, REG_SZ, reinterpret_cast<const BYTE*>(bare), 2);
    RegCloseKey(key);
    EXPECT_EQ(Text("Texts", "cut"), "abc");
    EXPECT_EQ(Text("Texts", "bare"), "xy");
}

TEST_F(RegistryStore, QuerySizesAndShortBuffers) {
    HKEY key = Create("Sizes");
    SetText(key, "Root", "C:\\KALV");
    SetNumber(key, "Major", 4);
    DWORD size = 0;
    DWORD type = 0;
    // A null data pointer asks for the size and type alone. "C:\KALV" has 7 characters, so the
    // size is 8 with its terminator.
    EXPECT_EQ(RegQueryValueExA(key, "Root", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(type, REG_SZ);
    char small[4] = {'#', '#', '#', '#'};
    size = sizeof small;
    auto* smallData = reinterpret_cast<BYTE*>(small);
    // Four bytes cannot hold the eight needed. The call fails but still reports 8, so a caller can
    // allocate that much and ask again.
    EXPECT_EQ(RegQueryValueExA(key, "Root", nullptr, nullptr, smallData, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(std::string(small, 4), "####") << "nothing is copied when the value does not fit";
    // With a data pointer but no size the call cannot know how much room there is, so it refuses.
    EXPECT_EQ(RegQueryValueExA(key, "Root", nullptr, nullptr, smallData, nullptr),
              ERROR_INVALID_PARAMETER);
    DWORD number = 0;
    // The short read above left the required 8 in this variable, so it is set again to the real
    // room for a number.
    size = 4;
    auto* numberData = reinterpret_cast<BYTE*>(&number);
    EXPECT_EQ(RegQueryValueExA(key, "Major", nullptr, &type, numberData, &size), ERROR_SUCCESS);
    EXPECT_EQ(number, 4u);
    EXPECT_EQ(type, REG_DWORD);
    const DWORD value = 1;
    // A number must be exactly 4 bytes long, and 2 are refused. The next call is refused for its
    // type, 3, although its size would suit a number.
    EXPECT_EQ(RegSetValueExA(key, "Odd", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 2),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueExA(key, "Binary", 0, 3, reinterpret_cast<const BYTE*>(&value), 4),
              ERROR_INVALID_PARAMETER);
    RegCloseKey(key);
}

TEST_F(RegistryStore, DeletingAKeyTakesItsSubKeysAndOpenHandlesNoticeIt) {
    HKEY deep = Create("Product\\Install\\Files");
    SetText(deep, "0", "a.ctr");
    // "Product2" begins with the text "Product" but is a sibling and not a sub key. It catches a
    // deletion that compares bare prefixes without looking for the separator.
    HKEY kept = Create("Product2");
    HKEY product{};
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Product", 0, KEY_ALL_ACCESS, &product),
              ERROR_SUCCESS);
    // An empty path would name the open key itself, and deleting that way is refused.
    EXPECT_EQ(RegDeleteKeyA(product, ""), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "PRODUCT"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Product"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Text("Product\\Install\\Files", "0"), "error 2");
    // The handle outlives its key. Writing through it reports the deletion and does not bring the
    // key back.
    EXPECT_EQ(SetText(deep, "1", "b.ctr"), ERROR_KEY_DELETED);
    EXPECT_EQ(SetText(kept, "still", "here"), ERROR_SUCCESS);
    EXPECT_EQ(Text("Product2", "still"), "here");
    // Handles to deleted keys are still closed normally. Closing one a second time is an invalid
    // handle, as the next check shows.
    for (HKEY key : {deep, kept, product}) EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(kept), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryStore, ValuesAreDeletedOneByOne) {
    HKEY key = Create("Values");
    SetText(key, "a", "1");
    SetText(key, "b", "2");
    // Value names ignore case on deletion too, so "A" removes "a" and the second attempt finds
    // nothing.
    EXPECT_EQ(RegDeleteValueA(key, "A"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(key, "a"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
    EXPECT_EQ(Text("Values", "a"), "error 2");
    EXPECT_EQ(Text("Values", "b"), "2");
}

TEST_F(RegistryStore, KeyInfoCountsTheKeysAndValuesDirectlyBelow) {
    HKEY vendor = Create("Vendor");
    // This creates Product on the way to Settings. Product is directly below Vendor and counts,
    // while Settings lies one level deeper and does not, which makes two sub keys with the one
    // created next.
    RegCloseKey(Create("Vendor\\Product\\Settings"));
    RegCloseKey(Create("Vendor\\Other Product"));
    SetText(vendor, "Name", "x");
    // The nonzero starting values show that the call writes its results, including the zero class
    // length.
    DWORD subKeys = 99, values = 99, longestKey = 99, longestValue = 99, classLength = 7;
    char keyClass[8] = "x";
    ASSERT_EQ(RegQueryInfoKeyA(vendor, keyClass, &classLength, nullptr, &subKeys, &longestKey,
                               nullptr, &values, &longestValue, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 2u);
    // The longest names are measured without a terminator: 13 for "Other Product", and 4 for the
    // value "Name" below.
    EXPECT_EQ(longestKey, std::strlen("Other Product"));
    EXPECT_EQ(values, 1u);
    EXPECT_EQ(longestValue, 4u);
    EXPECT_EQ(classLength, 0u);
    EXPECT_STREQ(keyClass, "");
    // A deleted key is noticed through the handle still open on it.
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Vendor"), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryInfoKeyA(vendor, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr,
                               &values, nullptr, nullptr, nullptr, nullptr),
              ERROR_KEY_DELETED);
    RegCloseKey(vendor);
}

TEST_F(RegistryStore, BadHandlesAndPathsAreRefused) {
    HKEY key{};
    // A leading backslash and a control character make a path malformed, which is a different
    // error from a well-formed path that does not exist. An unknown base handle is reported as
    // such although its path is good.
    const struct {
        HKEY base;
        const char* path;
        LONG expected;
    } cases[] = {
        {HKEY_LOCAL_MACHINE, "\\SOFTWARE", ERROR_BAD_PATHNAME},
        {HKEY_LOCAL_MACHINE, "Bad\x01Name", ERROR_BAD_PATHNAME},
        {HKEY{12345}, "SOFTWARE", ERROR_INVALID_HANDLE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RegCreateKeyExA(c.base, c.path, 0, "", 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  c.expected)
            << c.path;
        // Opening applies the same path and handle rules as creating, so both must give the same
        // error.
        EXPECT_EQ(RegOpenKeyExA(c.base, c.path, 0, KEY_ALL_ACCESS, &key), c.expected) << c.path;
    }
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Missing", 0, KEY_ALL_ACCESS, &key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(folder.Exists("registry.txt")) << "nothing was written";
}

TEST_F(RegistryStore, CreateTellsWhetherTheKeyIsNewAndEmptyPathsNameTheKeyItself) {
    HKEY a{}, b{}, c{};
    DWORD disposition = 0;
    // The trailing backslash is ignored: "one\two" below reaches the same key and is reported as
    // already existing.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "One\\Two\\", 0, "", 0, KEY_ALL_ACCESS, nullptr,
                              &a, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "one\\two", 0, "", 0, KEY_ALL_ACCESS, nullptr,
                              &b, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    // An empty path gives a second handle to the key of the first, so a value set through it is
    // found under that key's path.
    ASSERT_EQ(RegOpenKeyExA(a, "", 0, KEY_ALL_ACCESS, &c), ERROR_SUCCESS);
    SetText(c, "v", "same key");
    EXPECT_EQ(Text("One\\Two", "v"), "same key");
    for (HKEY key : {a, b, c}) RegCloseKey(key);
}

TEST_F(RegistryStore, FailedWritesChangeNothingButReadsGoOn) {
    HKEY key = Create("Kept");
    SetText(key, "v", "old");
    {
        // Writes to the store fail until this object leaves its block. The handle was opened and
        // the old value stored before that.
        plat::testing::RegistryWriteFailure failing;
        HKEY other{};
        EXPECT_EQ(SetText(key, "v", "new"), ERROR_ACCESS_DENIED);
        EXPECT_EQ(SetText(key, "w", "new"), ERROR_ACCESS_DENIED);
        EXPECT_EQ(RegDeleteValueA(key, "v"), ERROR_ACCESS_DENIED);
        EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Kept"), ERROR_ACCESS_DENIED);
        EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Kept\\New", 0, "", 0, KEY_ALL_ACCESS,
                                  nullptr, &other, nullptr),
                  ERROR_ACCESS_DENIED);
        // Opening a key that exists needs no write, so the create call succeeds here while it
        // fails for a new sub key.
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Kept", 0, "", 0, KEY_ALL_ACCESS, nullptr,
                                  &other, nullptr),
                  ERROR_SUCCESS)
            << "an existing key still opens";
        RegCloseKey(other);
        EXPECT_EQ(Text("Kept", "v"), "old");
    }
    // Checked after writing works again, which shows that the refused changes were not held back
    // and applied later.
    EXPECT_EQ(Text("Kept", "w"), "error 2");
    EXPECT_EQ(Text("Kept\\New", "v"), "error 2");
    RegCloseKey(key);
}

TEST_F(RegistryStore, DamagedLinesOfTheFileAreSkipped) {
    // A damaged line costs just itself: "b" lacks its closing quote and "c" is not hexadecimal,
    // yet "d" after them is read, even with a carriage return before its line end. 0x2A is 42. A
    // section under another root is not taken for a key of the same name under HKEY_LOCAL_MACHINE.
    folder.Write("registry.txt", "; written by hand\n"
                                 "[HKEY_LOCAL_MACHINE\\Good]\n"
                                 "\"a\"=sz:\"kept\"\n"
                                 "\"b\"=sz:\"no end\n"
                                 "\"c\"=dword:zz\n"
                                 "\"d\"=dword:0000002A\r\n"
                                 "garbage\n"
                                 "[HKEY_CURRENT_USER\\Other]\n"
                                 "\"e\"=sz:\"lost\"\n");
    EXPECT_EQ(Text("Good", "a"), "kept");
    EXPECT_EQ(Text("Good", "b"), "error 2");
    EXPECT_EQ(Text("Good", "c"), "error 2");
    EXPECT_EQ(Text("Good", "d"), "dword 42");
    EXPECT_EQ(Text("Other", "e"), "error 2");
}

TEST_F(RegistryStore, ProcessesWritingAtOnceLoseNothing) {
    // Each process adds its own values; the store's lock keeps every update.
    constexpr int kProcesses = 3;
    constexpr int kValues = 25;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        // The child inherits the fixture's data folder, so the processes share one registry file.
        const pid_t pid = fork();
        if (pid == 0) {
            HKEY key{};
            if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Shared", 0, "", 0, KEY_ALL_ACCESS, nullptr,
                                &key, nullptr) != ERROR_SUCCESS) {
                // A failed expectation in a child would not reach the parent's test result, so
                // children report by exit code. _exit also skips destructors, which keeps a child
                // from running the fixture's clean-up while others still use the folder.
                _exit(1);
            }
            for (int v = 0; v < kValues; ++v) {
                // Putting the process number first keeps the names apart, as in "2.24", so a
                // missing one means a lost update and not an overwritten value.
                const std::string name = std::to_string(p) + "." + std::to_string(v);
                if (SetNumber(key, name.c_str(), static_cast<DWORD>(v)) != ERROR_SUCCESS) _exit(2);
            }
            _exit(0);
        }
        children.push_back(pid);
    }
    // All children must have ended before the values are read, or one still being written would
    // look lost.
    for (const pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // All 3 times 25 values, 75 in total, must be there with their own numbers.
    for (int p = 0; p < kProcesses; ++p) {
        for (int v = 0; v < kValues; ++v) {
            const std::string name = std::to_string(p) + "." + std::to_string(v);
            EXPECT_EQ(Text("Shared", name.c_str()), "dword " + std::to_string(v)) << name;
        }
    }
}

TEST(UserDataFolder, TheEnvironmentChoosesTheFolder) {
    // The first variable wins and is used as it stands, while the other two get a subfolder added.
    // The second case sets the first variable to an empty text, which counts as not set.
    const struct {
        const char* dataDir;
        const char* xdg;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/data/kalv", "/xdg", "/home/u", "/data/kalv"},
        {"", "/xdg", "/home/u", "/xdg/kalvenor"},
        {nullptr, nullptr, "/home/u", "/home/u/.local/share/kalvenor"},
    };
    for (const auto& c : cases) {
        // In a child, so that this process's environment stays as it is.
        const auto r = kalv::test::RunInChild([&] {
            auto set = [](const char* name, const char* value) {
                // Null removes the variable while an empty text sets it to nothing, so the cases
                // can test both states. Removing it also hides a value inherited from the user's
                // environment.
                if (value) {
                    setenv(name, value, 1);
                } else {
                    unsetenv(name);
                }
            };
            set("KALV_DATA_DIR", c.dataDir);
            set("XDG_DATA_HOME", c.xdg);
            set("HOME", c.home);
            // The comparison is made in the child, where the environment was changed, and just its
            // outcome travels back as the exit code.
            return plat::UserDataFolder() == c.expected ? 0 : 1;
        });
        EXPECT_EQ(r.exitCode, 0) << c.expected;
    }
    kalv::test::TempFolder folder;
    plat::testing::DataFolder data(folder.Path());
    // A folder set for tests is returned unchanged, with no subfolder added. The registry tests
    // rely on this when they read registry.txt directly from their temporary folder.
    EXPECT_EQ(plat::UserDataFolder(), folder.Path());
}

} // namespace
