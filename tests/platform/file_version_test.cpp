// File versions read from the files themselves: the first fixed-info record in a file counts,
// wherever the file is copied; the program's own block answers for its file first, and the
// platform's modules answer for system files that do not exist.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "plat/kernel.h"
#include "plat/testing/fake_display.h"
#include "plat/testing/files.h"
#include "plat/testing/modules.h"
#include "plat/version.h"
#include "support/child_process.h"
#include "testkit/versioned_file.h"

namespace {

namespace fs = std::filesystem;
namespace tk = kalv::testkit;
using plat::DWORD;
using Bytes = std::vector<std::uint8_t>;

struct Version {
    DWORD high = 0;
    DWORD low = 0;
    bool operator==(const Version&) const = default;
};

// The file version through the three calls, as programs read it; none when there is none.
std::optional<Version> ReadVersion(const char* path) {
    // Starts at 1 so that the check for 0 below shows the call wrote it, even when no version is
    // found.
    DWORD handle = 1;
    const DWORD size = plat::GetFileVersionInfoSizeA(path, &handle);
    EXPECT_EQ(handle, 0u);
    // Size 0 must come with this error code, so a missing file, a folder and a file without a
    // record are held to the same answer.
    if (size == 0) {
        EXPECT_EQ(plat::GetLastError(), plat::ERROR_RESOURCE_TYPE_NOT_FOUND);
        return std::nullopt;
    }
    Bytes block(size);
    void* fixed = nullptr;
    plat::UINT length = 0;
    // The root block "\\" yields the fixed info; fixed is then read while block is still alive.
    if (!plat::GetFileVersionInfoA(path, handle, size, block.data()) ||
        !plat::VerQueryValueA(block.data(), "\\", &fixed, &length) ||
        length != sizeof(plat::VS_FIXEDFILEINFO)) {
        // Once a size was given, the later calls must succeed. Returning nullopt alone would pass
        // for "no version" in the cases that expect none.
        ADD_FAILURE() << path;
        return std::nullopt;
    }
    const auto* info = static_cast<const plat::VS_FIXEDFILEINFO*>(fixed);
    EXPECT_EQ(info->dwSignature, plat::VS_FFI_SIGNATURE);
    return Version{info->dwFileVersionMS, info->dwFileVersionLS};
}

Bytes Record(const tk::FileVersion& v) {
    return tk::FixedInfoRecord(v);
}

// The parentheses choose n bytes of value 0; braces would ask for a list of two elements.
Bytes Zeros(std::size_t n) {
    return Bytes(n, 0);
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Drive C: is a temporary folder. temp is declared before drives, so the drive table object is
// destroyed while the folder object still exists.
class FileVersions : public ::testing::Test {
protected:
    void SetUp() override { drives.Map('C', temp.Path()); }
    fs::path Root() const { return temp.Path(); }
    void Write(const std::string& name, const Bytes& bytes) {
        // Opening truncates what an earlier case left under the same name, and the stream closes
        // on return, so the bytes are in the file before it is read.
        std::ofstream out(Root() / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }

    kalv::test::TempFolder temp;
    plat::testing::TestDrives drives;
};

TEST_F(FileVersions, TheFirstRecordInTheFileCounts) {
    const tk::FileVersion v451{4, 5, 0, 155};
    const tk::FileVersion v600{6, 0, 1, 2};
    const Bytes record = Record(v451);
    // The record opens with its four signature bytes; alone they must not count as a record.
    const Bytes signature(record.begin(), record.begin() + 4);
    // A record across the reader's 64 KiB pieces, and a signature split by them.
    const std::size_t piece = 64 * 1024;
    struct Case {
        const char* name;
        Bytes bytes;
        std::optional<Version> expected;
    };
    // With 65536-byte pieces, piece - 20 puts the record's first 20 bytes before the boundary and
    // the rest after it, and piece - 2 splits the signature two and two. The 3 and 7 extra zeros
    // start records at odd offsets, so a search in steps of four would miss them.
    const Case cases[] = {
        {"library", tk::VersionedLibrary(v451), Version{0x00040005, 155}},
        {"record at the start", Record(v600), Version{0x00060000, 0x00010002}},
        {"first of two", Join({Zeros(3), Record(v600), Record(v451)}),
         Version{0x00060000, 0x00010002}},
        {"no record", Bytes{'M', 'Z', 0, 1, 2, 3}, std::nullopt},
        {"empty", {}, std::nullopt},
        {"signature alone", signature, std::nullopt},
        {"cut by the end", Bytes(record.begin(), record.end() - 1), std::nullopt},
        {"across pieces", Join({Zeros(piece - 20), Record(v600)}), Version{0x00060000, 0x00010002}},
        {"signature split", Join({Zeros(piece - 2), Record(v451)}), Version{0x00040005, 155}},
        {"far in", Join({Zeros(3 * piece + 7), Record(v451)}), Version{0x00040005, 155}},
    };
    // The same path is rewritten for each case, so a version remembered by path would fail the
    // next one.
    for (const Case& c : cases) {
        Write("LIB.DLL", c.bytes);
        EXPECT_EQ(ReadVersion("C:\\LIB.DLL"), c.expected) << c.name;
    }
    EXPECT_EQ(ReadVersion("C:\\MISSING.DLL"), std::nullopt);
    EXPECT_EQ(ReadVersion("C:\\"), std::nullopt) << "a folder has no version";
}

// The copy's name differs in case from both the original and the path asked for; the version must
// come from the bytes.
TEST_F(FileVersions, AVersionTravelsWithACopy) {
    ASSERT_TRUE(
        tk::WriteVersionedLibrary((Root() / "CD/DirectX/DDRAW.DLL").string(), {4, 5, 0, 155}));
    fs::create_directories(Root() / "COPY");
    fs::copy_file(Root() / "CD/DirectX/DDRAW.DLL", Root() / "COPY/ddraw.dll");
    EXPECT_EQ(ReadVersion("C:\\CD\\DIRECTX\\DDRAW.DLL"), (Version{0x00040005, 155}));
    EXPECT_EQ(ReadVersion("C:\\COPY\\DDRAW.DLL"), (Version{0x00040005, 155}));
}

// The system's DirectDraw answers its version while offered, unless a file stands there.
TEST_F(FileVersions, PlatformModulesAnswerForSystemFilesThatDoNotExist) {
    const char* system = "C:\\WINDOWS\\SYSTEM\\DDRAW.DLL";
    {
        // The display devices offer DirectDraw for as long as this object lives, so the block's
        // end withdraws it.
        plat::testing::FakeDisplayDevices devices;
        EXPECT_EQ(ReadVersion(system), (Version{0x00040005, 155}));
        EXPECT_EQ(ReadVersion("C:\\WINDOWS\\SYSTEM\\DISPDIB.DLL"), (Version{0x00040000, 950}));
        ASSERT_TRUE(tk::WriteVersionedLibrary((Root() / "WINDOWS/SYSTEM/DDRAW.DLL").string(),
                                              {4, 6, 0, 318}));
        EXPECT_EQ(ReadVersion(system), (Version{0x00040006, 318}));
        fs::remove(Root() / "WINDOWS/SYSTEM/DDRAW.DLL");
    }
    EXPECT_EQ(ReadVersion(system), std::nullopt) << "not offered: no DirectDraw";
}

TEST_F(FileVersions, TheProgramsOwnBlockAnswersForItsFileFirst) {
    ASSERT_TRUE(tk::WriteVersionedLibrary((Root() / "KALV.EXE").string(), {9, 9, 9, 9}));
    plat::testing::ProgramFileOverride program((Root() / "KALV.EXE").string());
    EXPECT_EQ(ReadVersion("C:\\KALV.EXE"), (Version{0x00090009, 0x00090009}));
    plat::RegisterVersionResource({0x00010004, 5, "080904b0", {{"ProductName", "Kalvenor"}}});
    EXPECT_EQ(ReadVersion("C:\\KALV.EXE"), (Version{0x00010004, 5}));
    // The registration belongs to no fixture member, so the test clears it itself; no ASSERT after
    // the registration can skip this line.
    plat::testing::ClearProgramVersion();
}

} // namespace
