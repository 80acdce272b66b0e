// The autorun's resource set and the fake CD, read back: every id the autorun asks for reaches
// an entry of its type through the library's CTR reader, the cues differ in length, resources
// can be left out, and the CD carries its programs and a DirectDraw of the chosen version.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <vector>

#include "core/ctr_file.h"
#include "core/resource_id.h"
#include "menu/installer_layout.h"
#include "plat/crt.h"
#include "plat/version.h"
#include "support/file_test_support.h"
#include "testkit/autorun_data.h"
#include "testkit/fake_cd.h"

namespace {

namespace fs = std::filesystem;
namespace id = kalv::testkit::autorun_id;
namespace il = kalv::installer_layout;

// One run of consecutive ids, both ends included, whose entries share one type. A resource that
// stands alone gives the same id as first and last.
struct Expected {
    std::uint32_t first, last;
    std::uint32_t type;
};
// The last ids are inclusive, so the busy pointers' row takes 1 off its sum: first id plus frame
// count would name the id after the last frame.
const Expected kSet[] = {
    {id::kBackground16, id::kBackground8, ResourceType::kBitmap},
    {id::kWindowPalette, id::kWindowPalette, ResourceType::kPalette},
    {id::kFirstButtonPicture, id::kLastButtonPicture, ResourceType::kBitmap},
    {id::kAnimation, id::kAnimation, ResourceType::kFrameList},
    {id::kFirstCue, id::kLastCue, ResourceType::kEffect},
    {id::kAreaPalette, id::kAreaPalette, ResourceType::kPalette},
    {id::kFilm, id::kFilm, ResourceType::kMovie},
    // The installer's menu images, its screen font with the glyphs, and its pointer.
    {il::kImageResource, il::kImageResource, ResourceType::kBinary},
    {il::kFontResource, il::kFontResource, ResourceType::kBinary},
    {il::kFirstGlyph, il::kLastGlyph, ResourceType::kZrle},
    {il::kPointerArrow, il::kPointerArrow, ResourceType::kZrle},
    {il::kFirstBusyPointer, il::kFirstBusyPointer + il::kBusyPointerFrames - 1,
     ResourceType::kZrle},
};

// Each test writes its files through the host path of `c.folder` and reads them back through C:
// paths, so the names the library uses are tested too.
class AutorunData : public ::testing::Test {
protected:
    // The members are constructed before this body runs, so `c` already exists when the current
    // folder is changed to C:'s root.
    AutorunData() { plat::_chdir("C:\\"); }
    // The entry an id reaches in the set written to C:, or none.
    static std::optional<CTRDirEntry> Entry(CResourceFile& root, std::uint32_t resource) {
        // The entry is read only after AttachEntry has returned 1; on any other result the caller
        // gets an empty optional, not a half-filled entry.
        CTRDirEntry entry;
        if (root.AttachEntry(entry, resource, nullptr) != 1) return std::nullopt;
        return entry;
    }

    kalv::test::LibraryStreams streams;
    kalv::test::TestDriveC c;
};

TEST_F(AutorunData, EveryIdReachesAnEntryOfItsType) {
    kalv::testkit::WriteAutorunData(c.folder.Path());
    CResourceFile root("C:\\RAREDUV.CTR");
    ASSERT_FALSE(root.Failed());
    // Equal lengths collapse in the set, so its size reaches the number of cues only when no two
    // cues share a length.
    std::set<std::uint32_t> cueSizes;
    for (const Expected& e : kSet) {
        for (std::uint32_t r = e.first; r <= e.last; ++r) {
            const auto entry = Entry(root, r);
            ASSERT_TRUE(entry) << std::hex << r;
            EXPECT_EQ(entry->type, e.type) << std::hex << r;
            if (e.type == ResourceType::kEffect) cueSizes.insert(entry->size);
        }
    }
    EXPECT_EQ(cueSizes.size(), id::kLastCue - id::kFirstCue + 1) << "each cue its own length";
    const auto button = Entry(root, id::kFirstButtonPicture + 3); // Install's normal face
    ASSERT_TRUE(button);
    EXPECT_EQ(button->size, 194u * 35u);
    // The images fill the rows of their table, up to the last one.
    const auto images = Entry(root, il::kImageResource);
    ASSERT_TRUE(images);
    // The table counts in sectors of 2048 bytes, so the resource must end where its last row ends.
    // A last row at sector 10 with 3 sectors would make (10 + 3) * 2048 = 26624 bytes.
    const auto last = il::kImageTable[il::kInstallerImageCount - 1];
    EXPECT_EQ(images->size, static_cast<std::uint32_t>(last.firstSector + last.sectorCount) * 2048);
}

// A resource left out still has an entry under its id, but a binary one, so a lookup succeeds and
// only the type tells that it is absent.
TEST_F(AutorunData, LeftOutResourcesHoldNothingOfTheirType) {
    kalv::testkit::AutorunDataOptions options;
    options.missing = {id::kBackground16, id::kFirstCue};
    // Unlike a missing resource, an animation of no frames keeps its frame list type and shows a
    // count of 0 in its header.
    options.animationFrames = 0;
    kalv::testkit::WriteAutorunData(c.folder.Path(), options);
    CResourceFile root("C:\\RAREDUV.CTR");
    ASSERT_FALSE(root.Failed());
    for (std::uint32_t r : options.missing) {
        const auto entry = Entry(root, r);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->type, ResourceType::kBinary) << std::hex << r;
    }
    EXPECT_EQ(Entry(root, id::kBackground8)->type, ResourceType::kBitmap);
    const auto animation = Entry(root, id::kAnimation);
    ASSERT_TRUE(animation);
    EXPECT_EQ(animation->type, ResourceType::kFrameList);
    EXPECT_EQ(animation->typeHeader[0], 0) << "a list without frames";
}

// Returns the file version's upper half, major number in the high 16 bits and minor in the low, or
// nothing when the file has no readable version block.
std::optional<plat::DWORD> VersionHigh(const char* path) {
    plat::DWORD handle = 0;
    const plat::DWORD size = plat::GetFileVersionInfoSizeA(path, &handle);
    if (size == 0) return std::nullopt;
    std::vector<std::uint8_t> block(size);
    void* fixed = nullptr;
    plat::UINT length = 0;
    // The "\\" query yields a pointer into `block` rather than a copy, so the version is read out
    // before the vector goes.
    if (!plat::GetFileVersionInfoA(path, handle, size, block.data()) ||
        !plat::VerQueryValueA(block.data(), "\\", &fixed, &length))
        return std::nullopt;
    return static_cast<plat::VS_FIXEDFILEINFO*>(fixed)->dwFileVersionMS;
}

TEST_F(AutorunData, TheFakeCdHoldsItsProgramsDataAndDirectDraw) {
    kalv::testkit::FakeCd cd;
    cd.autorun = cd.game = KALV_ARGUMENTS_PROGRAM;
    cd.folder = "SETUP";
    cd.directDraw = kalv::testkit::FileVersion{4, 6, 0, 318};
    ASSERT_TRUE(kalv::testkit::WriteFakeCd(c.folder.Path(), cd));
    const fs::path setup = fs::path(c.folder.Path()) / "SETUP";
    for (const char* name : {"AUTORUN.EXE", "WINKALV.EXE"}) {
        EXPECT_NE(fs::status(setup / name).permissions() & fs::perms::owner_exec, fs::perms::none)
            << name;
    }
    EXPECT_FALSE(fs::exists(setup / "KALV_REM.EXE")) << "not asked for";
    EXPECT_TRUE(fs::exists(setup / "RAREDUV.CTR"));
    // Version 4.6 packs as 4 << 16 | 6 = 0x00040006; the 0 and 318 lie in the lower half, which is
    // not compared.
    EXPECT_EQ(VersionHigh("C:\\SETUP\\DIRECTX\\DDRAW.DLL"), 0x00040006u);

    // A remover that does not exist must make the write fail and be named on stderr.
    cd.remover = (setup / "NO_SUCH_PROGRAM").string();
    cd.directDraw.reset();
    testing::internal::CaptureStderr();
    // The second CD gets a folder of its own, since the first one's DirectX folder would otherwise
    // still be found by the last check.
    EXPECT_FALSE(kalv::testkit::WriteFakeCd(c.folder.Path() + "/OTHER", cd));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("NO_SUCH_PROGRAM"), std::string::npos);
    EXPECT_FALSE(fs::exists(fs::path(c.folder.Path()) / "OTHER/SETUP/DirectX"));
}

} // namespace
