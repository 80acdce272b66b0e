// What the program learns of itself and the system: its file's name in Windows form, its own
// version block read through the version calls, the system version and memory figures.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "plat/kernel.h"
#include "plat/module.h"
#include "plat/system_info.h"
#include "plat/testing/files.h"
#include "plat/testing/modules.h"
#include "plat/version.h"
#include "support/child_process.h"

namespace {

using namespace plat;

// Filling the buffer with "junk" first exposes a call that writes nothing, because the returned
// length of 0 would then differ from strlen's 4. The length check holds just for names that fit: a
// cut name returns the buffer size, which is one more than strlen.
std::string ModuleFileName() {
    char buffer[300] = "junk";
    const DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    EXPECT_EQ(length, std::strlen(buffer));
    return buffer;
}

TEST(ModuleFileName, IsADrivePathInsideAMappedDriveAndTheHostFormElsewhere) {
    kalv::test::TempFolder temp;
    // D's folder lies inside C's, so a file under cd matches both drives and the mapping has to
    // pick the longer one. The program files themselves are not created, just the folders around
    // them.
    std::filesystem::create_directories(temp.Path() + "/cd/SETUP");
    std::filesystem::create_directories(temp.Path() + "/cdx");
    plat::testing::TestDrives drives;
    drives.Map('C', temp.Path());
    drives.Map('D', temp.Path() + "/cd", DRIVE_CDROM);
    struct Case {
        std::string host;
        std::string windows;
    } cases[] = {
        // The deepest drive that holds the file.
        {temp.Path() + "/cd/SETUP/autorun", "D:\\SETUP\\autorun"},
        {temp.Path() + "/cd/autorun", "D:\\autorun"},
        // A folder beside the drive's whose name starts alike is not inside it.
        {temp.Path() + "/cdx/winkalv", "C:\\cdx\\winkalv"},
        {"/opt/kalv/bin/winkalv", "\\opt\\kalv\\bin\\winkalv"},
    };
    for (const Case& c : cases) {
        // The override lasts for one pass of the loop, so its destructor runs before the next case
        // installs its own path.
        plat::testing::ProgramFileOverride program(c.host);
        EXPECT_EQ(ModuleFileName(), c.windows) << c.host;
    }
}

TEST(ModuleFileName, WithoutOverrideNamesTheRunningProgram) {
    plat::testing::TestDrives drives; // no drive: the host form
    const std::string name = ModuleFileName();
    // On Linux this link resolves to the executable of the running process, which gives an
    // expected name that does not depend on the call under test.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string expected = self;
    // With no drive mapped, the Windows form is the host path with its slashes turned round, so
    // the same change is made to the expected text.
    for (char& c : expected)
        if (c == '/') c = '\\';
    EXPECT_EQ(name, expected);
}

TEST(ModuleFileName, IsCutToTheBufferAndRefusesOtherModules) {
    plat::testing::TestDrives drives;
    plat::testing::ProgramFileOverride program("/games/winkalv");
    char buffer[8];
    // Clearing the last error first ensures that the code read below was set by this call and not
    // left over from an earlier one.
    SetLastError(0);
    // The full name "\games\winkalv" has 14 characters. An 8-byte buffer takes the first 7,
    // "\games\", plus a terminator, and the call returns 8, the buffer size, instead of the 7
    // characters copied. Callers can recognise a cut name by that.
    EXPECT_EQ(GetModuleFileNameA(nullptr, buffer, sizeof buffer), sizeof buffer);
    EXPECT_STREQ(buffer, "\\games\\");
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // A module handle other than null gives length 0 and a different error, so a failed lookup can
    // be told from a cut name.
    EXPECT_EQ(GetModuleFileNameA(reinterpret_cast<HMODULE>(8), buffer, sizeof buffer), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

// Fixture for the version calls. It registers a block for the program and places the program at a
// fixed path with no drive mapped, so the tests address it in backslash form without a drive
// letter. Read fetches the block the way a Windows program would, size first and then data, and
// Value looks up one string in the bytes it returned.
class ProgramVersion : public ::testing::Test {
protected:
    void SetUp() override {
        VersionResource block;
        // The high word is the major number and the low word the minor, so this is 1.4, in step
        // with the ProductVersion text below.
        block.fileVersionMS = 0x00010004;
        block.strings = {
            {"CompanyName", "Kalvenor Works"}, {"ProductVersion", "1.4"}, {"Empty", ""}};
        RegisterVersionResource(block);
    }
    // Registration outlives the fixture object, so the strings are replaced by an empty block
    // before another test runs.
    void TearDown() override { RegisterVersionResource({}); }

    // An empty result means that the size call returned 0. The data call is then skipped, which
    // leaves the size call's last error in place for a test to check.
    std::vector<std::uint8_t> Read(const std::string& path) {
        // Starting at 1 shows that the size call really writes the handle, which must come back as
        // 0.
        DWORD handle = 1;
        const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
        EXPECT_EQ(handle, 0u);
        std::vector<std::uint8_t> block(size);
        if (size) {
            EXPECT_TRUE(GetFileVersionInfoA(path.c_str(), handle, size, block.data()));
        }
        return block;
    }
    // Returns nullopt when the query is refused, which keeps a missing string apart from one that
    // is present but empty. The reported length counts the terminator, so an empty string has
    // length 1. Use it for text queries and not for "\", whose answer is a structure.
    static std::optional<std::string> Value(const std::vector<std::uint8_t>& block,
                                            const char* query) {
        void* value = nullptr;
        UINT length = 0;
        if (!VerQueryValueA(block.data(), query, &value, &length)) return std::nullopt;
        const std::string text = static_cast<const char*>(value);
        EXPECT_EQ(length, text.size() + 1) << query;
        return text;
    }

    // Members are built in this order before SetUp runs and destroyed in reverse, so the program
    // path is withdrawn before the drives are.
    plat::testing::TestDrives drives_;
    plat::testing::ProgramFileOverride program_{"/games/kalv/winkalv"};
};

TEST_F(ProgramVersion, TheStringTableIsAnsweredForTheProgramsOwnPath) {
    // The program was placed at /games/kalv/winkalv, so this also shows that the path is matched
    // without regard to case.
    const auto block = Read("\\GAMES\\KALV\\WINKALV");
    ASSERT_FALSE(block.empty());
    // Table and string names match in either case. An unknown string, another table's key and a
    // path that stops before a string name are all refused, while the empty string is found.
    struct Case {
        const char* query;
        std::optional<std::string> value;
    } cases[] = {
        {"\\StringFileInfo\\080904b0\\CompanyName", "Kalvenor Works"},
        {"\\stringfileinfo\\080904B0\\productversion", "1.4"},
        {"\\StringFileInfo\\080904b0\\Empty", ""},
        {"\\StringFileInfo\\080904b0\\LegalTrademarks", std::nullopt},
        {"\\StringFileInfo\\040904b0\\CompanyName", std::nullopt},
        {"\\StringFileInfo\\080904b0\\", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Value(block, c.query), c.value) << c.query;
    void* fixed = nullptr;
    UINT length = 0;
    // The query "\" yields the fixed part of the block instead of a string. The assertion stops
    // the test here on failure, because the pointer is dereferenced next.
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", &fixed, &length));
    EXPECT_EQ(static_cast<VS_FIXEDFILEINFO*>(fixed)->dwFileVersionMS, 0x00010004u);
}

TEST_F(ProgramVersion, OtherPathsAndProgramsWithoutABlockHaveNone) {
    EXPECT_TRUE(Read("\\GAMES\\KALV\\OTHER.EXE").empty());
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
    RegisterVersionResource({});
    // A registered empty block still answers; only a program that registers none has none.
    EXPECT_FALSE(Read("\\GAMES\\KALV\\WINKALV").empty());
}

TEST_F(ProgramVersion, ABlockCutToTheCallersSizeIsNeverReadPastIt) {
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA("\\GAMES\\KALV\\WINKALV", &handle);
    // Cut inside the second string's query path.
    std::vector<std::uint8_t> block(size);
    // The vector still has its full size, but the call is told 20 bytes fewer. CompanyName lies
    // ahead of the cut and must stay readable.
    const DWORD cut = size - 20;
    ASSERT_TRUE(GetFileVersionInfoA("\\GAMES\\KALV\\WINKALV", handle, cut, block.data()));
    EXPECT_EQ(Value(block, "\\StringFileInfo\\080904b0\\CompanyName"), "Kalvenor Works");
    block.resize(cut); // anything read past the cut is caught by the address checker
    // Resizing alone keeps the old allocation, where bytes past the cut would still be valid
    // memory and a stray read would go unnoticed.
    block.shrink_to_fit();
    EXPECT_EQ(Value(block, "\\StringFileInfo\\080904b0\\Empty"), std::nullopt);
}

TEST(SystemInfo, TheVersionIsWindows95) {
    const DWORD version = GetVersion();
    // A set top bit marks a system outside the NT line. Together the four checks cover all 32
    // bits, with the major version in the lowest byte and the minor in the next: the value must be
    // 0xC3B60004.
    EXPECT_NE(version & 0x80000000u, 0u);
    EXPECT_EQ(version & 0xFF, 4u);
    EXPECT_EQ((version >> 8) & 0xFF, 0u);
    EXPECT_EQ((version >> 16) & 0x7FFF, 0x43B6u);
}

TEST(SystemInfo, MemoryFiguresAreClampedAsA32BitProgramSawThem) {
    constexpr std::uint64_t kGiB = 1ull << 30;
    // The load is the used share of physical memory: with 16 of 64 MiB free it is 75. Sizes above
    // 0x7FFFFFFF stop there. The free address space is 0x7FFE0000 less the last host figure, so 4
    // MiB in use leaves 0x7FBE0000.
    struct Case {
        plat::testing::HostMemoryFigures host;
        MEMORYSTATUS expected;
    } cases[] = {
        {{16 * kGiB, 12 * kGiB, 4 * kGiB, 4 * kGiB, 100 * 1024 * 1024},
         {sizeof(MEMORYSTATUS), 25, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFE0000,
          0x7FFE0000 - 100 * 1024 * 1024}},
        {{64 << 20, 16 << 20, 0, 0, 4 << 20},
         {sizeof(MEMORYSTATUS), 75, 64 << 20, 16 << 20, 64 << 20, 16 << 20, 0x7FFE0000,
          0x7FFE0000 - (4 << 20)}},
        // Figures the host could not read: no load and nothing divided by zero.
        {{0, 0, 0, 0, 0}, {sizeof(MEMORYSTATUS), 0, 0, 0, 0, 0, 0x7FFE0000, 0x7FFE0000}},
    };
    for (const Case& c : cases) {
        plat::testing::HostMemoryOverride host(c.host);
        // The structure is left uninitialised on purpose of the check: the call has to fill the
        // fields compared below, dwLength included.
        MEMORYSTATUS status;
        GlobalMemoryStatus(&status);
        EXPECT_EQ(status.dwLength, c.expected.dwLength);
        EXPECT_EQ(status.dwMemoryLoad, c.expected.dwMemoryLoad);
        EXPECT_EQ(status.dwTotalPhys, c.expected.dwTotalPhys);
        EXPECT_EQ(status.dwAvailPhys, c.expected.dwAvailPhys);
        EXPECT_EQ(status.dwTotalPageFile, c.expected.dwTotalPageFile);
        EXPECT_EQ(status.dwAvailPageFile, c.expected.dwAvailPageFile);
        EXPECT_EQ(status.dwTotalVirtual, c.expected.dwTotalVirtual);
        EXPECT_EQ(status.dwAvailVirtual, c.expected.dwAvailVirtual);
    }
    // The host's own figures fit too.
    MEMORYSTATUS status;
    // The last override ended with the loop, so this call reads the real machine.
    GlobalMemoryStatus(&status);
    EXPECT_GT(status.dwTotalPhys, 0u);
    EXPECT_LE(status.dwTotalPhys, 0x7FFFFFFFu);
}

} // namespace
