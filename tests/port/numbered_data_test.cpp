// Numbered files read at once: section sizes, sector runs, reads kept inside their section and
// file, numbers and ids that name nothing, ReleaseAll, the game's list and the font file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/resource_manager.h"
#include "port_fixture.h"

namespace {

using kalv::test::Counting;
using kalv::testkit::Bytes;
using port_test::AsyncSwitch;
using port_test::NumberedFiles;
using port_test::SectionsMemory;

// Files of child 0 read at once (the switch async given off).
class NumberedData : public ::testing::Test {
protected:
    // Number n stands for entry n + 1 of child 0, so with two entries the numbers 0 and 1 have
    // files and number 2 has id 0. The ASSERT lines return from this helper alone; the test body
    // goes on after a failure here.
    void Open(const std::vector<Bytes>& entries) {
        files.Child(0, entries);
        std::vector<ResourceId> ids;
        for (std::uint32_t e = 1; e <= entries.size(); ++e)
            ids.push_back(MakeResourceId(1, e));
        ids.push_back(0); // a number without a resource
        files.Open(ids);
        ASSERT_EQ(Qeb_RSRC::InitialiseResourceList(), static_cast<std::int32_t>(ids.size()));
        ASSERT_EQ(Qeb_RSRC::Loader(), nullptr);
    }
    // Takes the one-based entry, not the file number: number 1 is looked up as Resource(2).
    CResource* Resource(std::uint32_t entry) {
        return files.world.Loaded(MakeResourceId(1, entry));
    }

    // Declared first so that the switch is already off while the members below are built and stays
    // off until they are destroyed.
    AsyncSwitch async{false};
    NumberedFiles files;
    SectionsMemory sections;
};

// The expected count is size / 2048 + 1, not the size rounded up: 4095 gives 1 + 1 = 2, 4096 gives
// 2 + 1 = 3, and an empty file still takes one sector.
TEST_F(NumberedData, AWholeFileTakesOneSectorMoreThanItsWholeSectors) {
    const std::uint32_t sizes[] = {2048, 2049, 4095, 4096, 0};
    const std::int16_t sectors[] = {2, 2, 2, 3, 1};
    std::vector<Bytes> entries;
    for (std::uint32_t size : sizes)
        entries.push_back(Counting(size, static_cast<std::uint8_t>(size)));
    Open(entries);
    for (std::int32_t n = 0; n < 5; ++n) {
        SCOPED_TRACE(sizes[n]);
        const std::int32_t s = Qeb_RSRC::LoadResource(n);
        // No section is given back during the loop, so the section numbers run along with the file
        // numbers, and the extra read after the loop gets 5.
        ASSERT_EQ(s, n) << "a new section each";
        EXPECT_EQ(g_SectionRecords[s].sectors, sectors[n]);
        // LoadResource leaves its section locked, and with no loader the loaded flag is set by the
        // time the call returns.
        EXPECT_EQ(GetSectionFlags(s),
                  SectionFlag::kAllocated | SectionFlag::kLocked | SectionFlag::kLoaded);
        EXPECT_EQ(NumberedFiles::SectionBytes(s, sizes[n]), entries[n]);
    }
    EXPECT_EQ(Qeb_RSRC::LoadResource(1), 5) << "the same number again: another section";
    EXPECT_EQ(Resource(2)->ReferenceCount(), 1u) << "one resource per number";
    EXPECT_FALSE(Resource(2)->IsResident()) << "read into sections only";
}

// The arguments are section, file number, first sector and sector count, where -1 means up to the
// end of the file. Whatever the first sector is, the bytes land at the start of the section.
TEST_F(NumberedData, SectorRunsAreReadToTheSectionsStart) {
    Open({Counting(7000, 1)});
    const std::int32_t s = Allocate(4);
    std::memset(SectionAddress(s), 0xEE, 4 * kSectorSize);
    const Bytes file = Counting(7000, 1);
    struct Case {
        std::int32_t first, count;
        std::size_t from, length; // of the file
    };
    // The file is three whole sectors and 856 bytes. Sector 3 starts at 3 * 2048 = 6144, so the
    // first case reads 856 bytes; the third asks for nine sectors from byte 4096 but gets the 2904
    // that remain.
    const Case cases[] = {
        {3, -1, 6144, 7000 - 6144}, // to the end of the file
        {1, 2, 2048, 4096},
        {2, 9, 4096, 7000 - 4096}, // cut at the file's end
        {0, 9, 0, 7000},           // the whole file, which ends before the section
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        // Filled again before each case, so that bytes left by the case before cannot pass for
        // this read.
        std::memset(SectionAddress(s), 0xEE, 4 * kSectorSize);
        EXPECT_EQ(Qeb_RSRC::LoadResourcePart(s, 0, c.first, c.count), 1);
        EXPECT_TRUE(GetSectionFlags(s) & SectionFlag::kLoaded);
        Bytes expected(file.begin() + c.from, file.begin() + c.from + c.length);
        // The rest of the section must keep its fill: the first case expects 856 file bytes
        // followed by 7336 bytes of 0xEE.
        expected.resize(4 * kSectorSize, 0xEE);
        EXPECT_EQ(NumberedFiles::SectionBytes(s, 4 * kSectorSize), expected);
    }
}

// Asks for three sectors, 6144 bytes, into a section of one. The read is cut to 2048 bytes and
// still returns 1, and the pattern in the second section would show an overrun into it.
TEST_F(NumberedData, AReadNeverPassesItsSection) {
    Open({Counting(9000, 3)});
    const std::int32_t small = Allocate(1);
    const std::int32_t next = Allocate(1);
    std::memset(SectionAddress(next), 0x77, kSectorSize);
    EXPECT_EQ(Qeb_RSRC::LoadResourcePart(small, 0, 0, 3), 1);
    EXPECT_EQ(NumberedFiles::SectionBytes(small, kSectorSize), Counting(kSectorSize, 3));
    EXPECT_EQ(NumberedFiles::SectionBytes(next, kSectorSize), Bytes(kSectorSize, 0x77));
    EXPECT_TRUE(g_pSectionsManager->Validate());

    // A start past the file's end reads nothing and the section is loaded at once.
    ClearSectionFlags(small, SectionFlag::kLoaded);
    // The 9000 bytes end inside sector 4, and sector 5 would start at byte 10240. The flag was
    // cleared just before, so finding it set again shows that this call set it.
    EXPECT_EQ(Qeb_RSRC::LoadResourcePart(small, 0, 5, -1), 1);
    EXPECT_TRUE(GetSectionFlags(small) & SectionFlag::kLoaded);
    EXPECT_EQ(files.Errors(), "");
}

TEST_F(NumberedData, NumbersAndIdsWithoutAResourceAreRefused) {
    Open({Counting(10)});
    struct Case {
        std::int32_t result, expected;
        std::string line;
    };
    // The calls run here, while the array is built, and a braced list is evaluated from left to
    // right; this fixes the order of the error lines. Number 1 is the listed zero id, number 2
    // lies past the end of the list. A refused LoadResourcePart returns 0, the other two return
    // -1.
    const Case cases[] = {
        {Qeb_RSRC::LoadResource(1), -1, "Qeb_RSRC::LoadResource : no resource for file 1\n"},
        {Qeb_RSRC::LoadResource(2), -1, "Qeb_RSRC::LoadResource : no resource for file 2\n"},
        {Qeb_RSRC::LoadResource(-1), -1, "Qeb_RSRC::LoadResource : no resource for file -1\n"},
        {Qeb_RSRC::LoadResourcePart(0, 183, 0, 1), 0,
         "Qeb_RSRC::LoadResourcePart : no resource for file 183\n"},
        {Qeb_RSRC::LoadResourceById(0x3D0011), -1,
         "Qeb_RSRC::LoadResourceById : id 3997713 is not listed\n"},
    };
    std::string lines;
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, c.expected) << c.line;
        lines += c.line;
    }
    // The whole error text is compared at once, so a missing, extra or reordered message fails
    // too.
    EXPECT_EQ(files.Errors(), lines);
    EXPECT_EQ(GetSectionFlags(0), SectionFlag::kFree) << "no section was taken";
}

// 0x110000 bytes are exactly 544 sectors, and the extra sector of a whole file makes the 545 in
// the message. The failed read must leave section 0 free, and reading by id fails with the same
// -1.
TEST_F(NumberedData, AFileLargerThanTheSectionsMemoryTakesNoSection) {
    Open({Counting(0x110000)});
    EXPECT_EQ(Qeb_RSRC::LoadResource(0), -1);
    EXPECT_EQ(files.Errors(), "LibQeb : Allocate() : Failed to allocate 545 sectors\n");
    EXPECT_EQ(GetSectionFlags(0), SectionFlag::kFree);
    EXPECT_EQ(Qeb_RSRC::LoadResourceById(MakeResourceId(1, 1)), -1);
}

// The id of entry 2 leads to number 1. The two files differ in length and content, so picking the
// wrong one would show in the bytes.
TEST_F(NumberedData, LoadResourceByIdFindsTheNumber) {
    Open({Counting(10), Counting(20, 5)});
    const std::int32_t s = Qeb_RSRC::LoadResourceById(MakeResourceId(1, 2));
    ASSERT_NE(s, -1);
    EXPECT_EQ(NumberedFiles::SectionBytes(s, 20), Counting(20, 5));
}

TEST_F(NumberedData, ReleaseAllDropsEveryReference) {
    Open({Counting(10), Counting(20)});
    Qeb_RSRC::ReleaseAll();
    // Setting up the list makes no resources; they come with the first read of a number.
    EXPECT_EQ(files.world.manager->LoadedCount(), 0u) << "nothing was made";

    Qeb_RSRC::LoadResource(0);
    Qeb_RSRC::LoadResource(1);
    Qeb_RSRC::LoadResource(1);
    // Another user's reference to the same resource goes too.
    files.world.manager->Get(MakeResourceId(1, 2), ResourceType::kBinary, 0);
    // Number 1 was read twice but holds one reference for both reads, and the Get above took its
    // own.
    Qeb_RSRC::ReleaseAll();
    EXPECT_EQ(Resource(1)->ReferenceCount(), 0u);
    EXPECT_EQ(Resource(2)->ReferenceCount(), 0u);
    // The next read makes the resource again.
    EXPECT_NE(Qeb_RSRC::LoadResource(1), -1);
    // A count of 1 shows that the read took a fresh reference instead of relying on the one just
    // dropped.
    EXPECT_EQ(Resource(2)->ReferenceCount(), 1u);
}

TEST(GameList, NamesEveryNumberAndSplitsTheDecks) {
    std::int32_t count = 0;
    // The end marker is not counted, while the two zero ids are, since they keep their place in
    // the numbering.
    while (ResourceIdList[count] != kResourceListEnd)
        ++count;
    EXPECT_EQ(count, kNumberedFileCount);
    EXPECT_EQ(ResourceIdList[94], 0u);
    EXPECT_EQ(ResourceIdList[131], 0u);
    EXPECT_EQ(ResourceIdList[95], 0x3D0011u) << "the font";
    for (std::int32_t n = 0; n < kNumberedFileCount; ++n) {
        if (n != 94 && n != 131) {
            EXPECT_NE(ResourceIdList[n], 0u) << n;
        }
    }

    const char* kinds[] = {".DAT", ".PCK", ".DB", ".DIR", "MACH.PCK"};
    // The first 85 numbers are 17 groups of five, with number = 5 * d + k. For d = 7 and k = 3
    // that is number 38, a .DIR file in DECKDAT2, and as 7 is not an upper group its file index is
    // 0x3A.
    for (std::uint32_t d = 0; d < 17; ++d) {
        const bool upper = d <= 6 || d == 13 || d == 14;
        for (std::uint32_t k = 0; k < 5; ++k) {
            const std::int32_t n = static_cast<std::int32_t>(5 * d + k);
            const bool dataFolder = k == 0 || k == 3; // .DAT and .DIR
            const std::uint32_t file = dataFolder ? (upper ? 0x38 : 0x3A) : (upper ? 0x37 : 0x39);
            EXPECT_EQ(ResourceFileIndex(ResourceIdList[n]), file) << n;
            const std::string name = CdFileTable[n];
            EXPECT_EQ(name.substr(0, 9), dataFolder ? "DECKDAT2\\" : "DECKDAT1\\") << n;
            // Compares the end of the name. The name must be at least as long as the ending, or
            // the subtraction wraps and substr throws.
            EXPECT_EQ(name.substr(name.size() - std::string(kinds[k]).size()), kinds[k]) << n;
        }
    }
    EXPECT_STREQ(CdFileTable[kCdFileNameCount], "");
    EXPECT_STREQ(CdFolderTable[kCdFolderCount], "");
}

TEST(GameList, InitialisingCountsItAndSaysSo) {
    kalv::test::LibraryHeap heap;
    kalv::test::LibraryStreams streams;
    AsyncSwitch async{false};
    // No numbered files are set up here: counting the list does not need them.
    EXPECT_EQ(Qeb_RSRC::InitialiseResourceList(), 183);
    Qeb_RSRC::Shutdown();
    EXPECT_EQ(streams.debug.Text(), "Qeb_RSRC ::InitialiseResourceList fully implemented\n");
}

// The font file through the game's own list: id 0x3D0011 is entry 17 of child 60.
TEST(GameList, ReadsTheFontFile) {
    AsyncSwitch async{false};
    NumberedFiles files(0x3D);
    // Sixteen one-byte entries fill the places before the font, because entry 0x11 = 17 is index
    // 16.
    std::vector<Bytes> entries(17, Bytes{1});
    entries[16] = Counting(3000, 40);
    files.Child(0x3C, entries);
    // Opens the world directly, without passing ids of its own, so the game's list stays in force
    // and the count below is 183.
    ASSERT_TRUE(files.world.Open());
    SectionsMemory sections;
    ASSERT_EQ(Qeb_RSRC::InitialiseResourceList(), 183);
    const std::int32_t s = Qeb_RSRC::LoadResource(95);
    ASSERT_NE(s, -1);
    // 3000 / 2048 + 1 = 2 sectors.
    EXPECT_EQ(g_SectionRecords[s].sectors, 2);
    EXPECT_EQ(NumberedFiles::SectionBytes(s, 3000), Counting(3000, 40));
    EXPECT_EQ(files.Errors(), "");
}

} // namespace
