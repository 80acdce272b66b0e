// File streams: open modes, status codes, seeks, short transfers and whole-file loads.
#include <gtest/gtest.h>

#include <string>

#include "core/file_stream.h"
#include "core/file_system.h"
#include "support/file_test_support.h"
#include "plat/testing/files.h"

namespace {

// Drives CFileStream and CFileWriteStream through opens, seeks, partial transfers and whole-file
// calls on files in the folder behind drive C. Each test puts its input there with c.folder.Write,
// reaches it through a "C:\\" path, and compares both the stream's answers and, for writes, what
// c.folder.Read finds after the stream has closed. gtest builds a new fixture, and with it a new
// c, for each test.
class FileStreamTest : public ::testing::Test {
protected:
    kalv::test::TestDriveC c;
};

TEST_F(FileStreamTest, OpenModesFollowTheFlags) {
    struct Case {
        std::uint32_t flags;
        bool opens;          // on an existing file "OLD" holding "old"
        const char* written; // what "OLD" holds after writing "new" (null: not writable)
    } cases[] = {
        {0, false, nullptr}, {1, true, nullptr}, // rb
        {2, true, "new"},                        // wb
        {3, true, "new"},                        // rb+
        {6, true, "new"},                        // bit 4 is ignored: wb
        {8, true, "oldnew"},                     // ab
        {9, true, "oldnew"},                     // ab+
        {4, false, nullptr},                     // no mode bit
    };
    for (const auto& k : cases) {
        // Written again for each case, since the writable modes change the file.
        c.folder.Write("OLD", "old");
        CFileWriteStream stream;
        // The path is in lower case and the file is "OLD", so the cases that open also need name
        // matching that ignores case.
        const std::uint32_t status = stream.Open("C:\\old", k.flags);
        EXPECT_EQ(status, k.opens ? 0u : 1u) << k.flags;
        EXPECT_EQ(stream.IsOpen(), k.opens) << k.flags;
        if (!k.opens) continue;
        const std::int32_t wrote = stream.Write("new", 3);
        EXPECT_EQ(wrote, k.written ? 3 : -1) << k.flags;
        EXPECT_EQ(stream.Close(), 0u);
        // In the rb+ case nothing is truncated: "new" covers "old" exactly because both are three
        // bytes long. The append cases keep the old bytes and give "oldnew".
        EXPECT_EQ(c.folder.Read("OLD"), k.written ? k.written : "old") << k.flags;
    }
    CFileStream missing;
    EXPECT_EQ(missing.Open("C:\\MISSING", kOpenRead), FileStatus::kOpenFailed);
    EXPECT_EQ(missing.Open("<KALVENOR\\ROOT>\\X", kOpenRead), FileStatus::kOpenFailed)
        << "a macro that does not expand";
    EXPECT_EQ(missing.Close(), FileStatus::kCloseFailed) << "nothing was open";
}

TEST_F(FileStreamTest, SeeksAnswerPositionsAndTheStatusTellsFailures) {
    c.folder.Write("DATA", std::string(64, 'x'));
    CFileStream stream;
    ASSERT_EQ(stream.Open("C:\\DATA", kOpenRead), 0u);
    // The rows share one stream and run in order, so each starts where the last one ended: 16 from
    // the start, then 16 more gives 32. The file has 64 bytes, so -4 from the end is 60 and 4 from
    // the end is 68, past the end.
    struct Case {
        std::int32_t offset;
        std::uint32_t origin;
        std::uint32_t result;
        std::uint16_t status;
        std::uint32_t position; // afterwards
    } cases[] = {
        {16, kSeekFromStart, 16, FileStatus::kOk, 16}, // 16 is a position here, not a code
        {16, kSeekFromCurrent, 32, FileStatus::kOk, 32},
        {-4, kSeekFromEnd, 60, FileStatus::kOk, 60},
        {4, kSeekFromEnd | kSeekFromStart, 68, FileStatus::kOk, 68}, // the end is tested first
        {10, 0, 16, FileStatus::kSeekNoOrigin, 68},
        {-100, kSeekFromStart, 32, FileStatus::kSeekFailed, 68}, // failed: the position stays
        {0, kSeekFromStart, 0, FileStatus::kOk, 0},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(stream.Seek(k.offset, k.origin), k.result) << k.offset << "/" << k.origin;
        // The result alone is ambiguous: 32 is a position in the second row and the failure code
        // in the sixth. Only the status tells them apart.
        EXPECT_EQ(stream.Status(), k.status) << k.offset << "/" << k.origin;
        EXPECT_EQ(stream.GetPosition(), k.position) << k.offset << "/" << k.origin;
    }
    EXPECT_EQ(stream.GetLength(), 64u);
    EXPECT_EQ(stream.GetPosition(), 0u) << "GetLength goes back";
}

TEST_F(FileStreamTest, ShortReadsAndWritesCountOnlyTheBytesMoved) {
    c.folder.Write("DATA", std::string(60, 'x'));
    CFileStream in;
    ASSERT_EQ(in.Open("C:\\DATA", kOpenRead), 0u);
    char buffer[100];
    EXPECT_EQ(in.Read(buffer, 100), 60u);
    EXPECT_EQ(in.Status(), FileStatus::kShortRead);
    // A read of nothing succeeds even at the end of the file. It resets the status left by the
    // short read but not the running total.
    EXPECT_EQ(in.Read(buffer, 0), 0u);
    EXPECT_EQ(in.Status(), FileStatus::kOk);
    EXPECT_EQ(in.Transferred(), 60u);

    plat::testing::FileFaults faults;
    CFileWriteStream out;
    ASSERT_EQ(out.Open("C:\\OUT", kOpenWrite), 0u);
    EXPECT_EQ(out.Write("12345", 5), 5);
    // Set after the first write, so that "12345" goes out whole and only two bytes of "abcdef"
    // follow.
    faults.ShortWrite(1, 2);
    EXPECT_EQ(out.Write("abcdef", 6), -1);
    EXPECT_EQ(out.Status(), FileStatus::kShortWrite);
    EXPECT_EQ(out.Transferred(), 7u) << "5 and the 2 that were written, not -1";
    out.Close();
    EXPECT_EQ(c.folder.Read("OUT"), "12345ab");
}

TEST_F(FileStreamTest, LoadAndSaveWholeFiles) {
    c.folder.Write("DATA", "0123456789");
    CFileWriteStream stream;
    // Zeroed and larger than the ten bytes loaded, so the text compares as a terminated string
    // whether or not LoadFile ends it.
    char buffer[16] = {};
    std::uint32_t count = 0;
    EXPECT_EQ(stream.LoadFile("C:\\DATA", buffer, &count, kWholeFile), 0u);
    EXPECT_EQ(count, 10u);
    EXPECT_STREQ(buffer, "0123456789");
    EXPECT_FALSE(stream.IsOpen());
    EXPECT_EQ(stream.LoadFile("C:\\DATA", buffer, &count, 4), 0u);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(stream.LoadFile("C:\\NONE", buffer, &count, 4), FileStatus::kOpenFailed);

    std::int32_t written = 0;
    EXPECT_EQ(stream.SaveFile("C:\\DATA", "abc", &written, 3), 0u);
    EXPECT_EQ(written, 3);
    EXPECT_EQ(c.folder.Read("DATA"), "abc") << "the file is made anew";
    EXPECT_EQ(stream.SaveFile("Q:\\DATA", "abc", &written, 3), FileStatus::kOpenFailed);
}

} // namespace
