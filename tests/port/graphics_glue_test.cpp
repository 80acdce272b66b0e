// The graphics glue: sprite sheets and subtextures over a resource manager with texture files,
// the glyph range checks, the frame with its pad latch and double primitive buffer, the screen
// and projection set-up, the screen rectangles, and positional sound over a recording driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/resource_manager.h"
#include "port/graphics_glue.h"
#include "port/pad_words.h"
#include "port_fixture.h"
#include "support/resource_test_support.h"
#include "support/sound_fixture.h"

namespace {

using kalv::test::CurrentDriver;
using kalv::test::FakeImageDriver;
using kalv::testkit::Bytes;
using kalv::testkit::CtrWriter;

// Texture entry e of a file is (8 + e) x (4 + e) texels.
kalv::testkit::Rgb Grey(int, int) {
    // One colour at every position: the tests look at sizes and reference counts, not at texels.
    return {100, 100, 100};
}

// A root whose children C48, C49 and C50 (file values 0x31, 0x32, 0x33) hold textures: the
// sheets of set 0, the subtextures and the sheets of set 1.
class TextureFiles : public ::testing::Test {
protected:
    // Children C0 to C50 are named in the root, but only the last three get a file. A child's file
    // value is its number plus one, so C48 (0x30) gives ids 0x0031xxxx. All files are saved before
    // the world is opened, and the driver is put in place after that.
    TextureFiles() {
        CtrWriter root;
        root.Add("ROOT", ResourceType::kBinary, Bytes{0});
        for (int c = 0; c <= 0x32; ++c)
            root.AddChild("C:\\C" + std::to_string(c) + ".CTR");
        world.Save(root);
        Textures(0x30, 8);
        // At 31 variants a slot, 64 textures cover slots 0 and 1 (62 entries); the higher slots
        // have no texture here.
        Textures(0x31, 64);
        Textures(0x32, 8);
        EXPECT_TRUE(world.Open());
        graphics = std::make_unique<CurrentDriver<FakeImageDriver>>(g_hPrimaryDriver);
    }
    // The glyph range is held outside the fixture, so it is cleared here or the next test would
    // start with a recorded range. The driver is taken out while the resource world still exists.
    ~TextureFiles() override {
        GlyphImageState() = {};
        graphics.reset();
    }

    // Entries are numbered from 1, so entry e is the low half of the id: the sixth texture of C50
    // is 0x330006.
    void Textures(int child, int count) {
        CtrWriter file;
        for (int e = 1; e <= count; ++e) {
            const auto w = static_cast<std::uint16_t>(8 + e);
            const auto h = static_cast<std::uint16_t>(4 + e);
            file.Add("T" + std::to_string(e), ResourceType::kTexture,
                     kalv::testkit::TextureData(w, h, Grey),
                     kalv::testkit::TextureHeader(w, h, 0, 0));
        }
        world.Save(file, "C" + std::to_string(child) + ".CTR");
    }
    // Answers 0 both for a resource that is not loaded and for a loaded one without references; a
    // test that needs the difference asks Loaded itself.
    std::uint32_t References(ResourceId id) {
        CResource* r = world.Loaded(id);
        return r ? r->ReferenceCount() : 0;
    }
    // Each Get adds one reference, and the test has to account for it later by a release or a
    // variant change.
    void Reference(ResourceId id, int times) {
        for (int i = 0; i < times; ++i)
            world.manager->Get(id, ResourceType::kTexture, 1);
    }
    std::string Debug() { return world.streams.debug.Text(); }

    kalv::test::ResourceWorld world;
    std::unique_ptr<CurrentDriver<FakeImageDriver>> graphics;
};

TEST_F(TextureFiles, ASheetIsLoadedOnceAndReleasedOnce) {
    // A sheet's handle is its number, with 0x1000 added for set 1, and its texture is entry number
    // + 1. Sheet 5 of set 1 is therefore handle 0x1005 and texture 0x330006, and sheet 2 of set 0
    // is handle 2 and texture 0x310003.
    EXPECT_EQ(LoadSpriteSheet(5, 1), 0x1005);
    EXPECT_EQ(References(0x330006), 1u);
    LoadSpriteSheet(5, 1);
    EXPECT_EQ(References(0x330006), 1u) << "a second load adds no reference";
    EXPECT_EQ(LoadSpriteSheet(2, 0), 2);
    EXPECT_EQ(References(0x310003), 1u);

    SpriteSheetHandle handle;
    EXPECT_EQ(IsSpriteSheetResident(0x1005), 1);
    EXPECT_EQ(GetSpriteSheetHandle(0x1005, handle), 1);
    EXPECT_EQ(handle.textureLow, 0x0006);
    EXPECT_EQ(handle.textureHigh, 0x0033);

    UnloadSpriteSheet(0x1005);
    // The second unload finds no reference left and must not take the count below zero.
    UnloadSpriteSheet(0x1005);
    EXPECT_EQ(References(0x330006), 0u);
    EXPECT_EQ(IsSpriteSheetResident(0x1005), 0);
    // Cleared first, so that the value found afterwards can only come from the call that answers
    // 0.
    handle = {};
    EXPECT_EQ(GetSpriteSheetHandle(0x1005, handle), 0);
    EXPECT_EQ(handle.textureLow, 0x0006) << "filled all the same";
}

TEST_F(TextureFiles, TheSheetSizeIsReadWithoutKeepingAReference) {
    const SpriteSheetSize* size = GetSpriteSheetSize(0x1003);
    // Sheet 3 is entry 4, so the size is (8 + 4) x (4 + 4) = 12 x 8.
    EXPECT_EQ(size->width, 12) << "entry 4";
    EXPECT_EQ(size->height, 8);
    EXPECT_EQ(size->zero2, 0);
    EXPECT_EQ(References(0x330004), 0u);
    LoadSpriteSheet(3, 1);
    // The size query must give back exactly what it takes: dropping one reference too many here
    // would release a sheet that is in use.
    GetSpriteSheetSize(0x1003);
    EXPECT_EQ(References(0x330004), 1u) << "a sheet in use keeps its one reference";
}

TEST_F(TextureFiles, UnloadingASetReleasesItsReferencedSheetsOnly) {
    // Two sheets of set 1 and one of set 0 are loaded, so that unloading set 1 can be seen to
    // leave the other set alone.
    LoadSpriteSheet(1, 1);
    LoadSpriteSheet(4, 1);
    LoadSpriteSheet(1, 0);
    UnloadSpriteSet(1);
    EXPECT_EQ(References(0x330002), 0u);
    EXPECT_EQ(References(0x330005), 0u);
    EXPECT_EQ(References(0x310002), 1u);
    UnloadSpriteSet(-1); // the model cache's; no sheet changes
    EXPECT_EQ(References(0x310002), 1u);
    UnloadSpriteSet(0);
    EXPECT_EQ(References(0x310002), 0u);
}

TEST_F(TextureFiles, SubtextureIdsAreUsedAsTheCurrentVariantOfTheirSlot) {
    // The slot is offset / 31 and the variant offset % 31. Offset 40 is slot 1, variant 9, and
    // with variant 3 current it becomes 31 + 3 = 34. Offset 1921 = 61 x 31 + 30 is the last
    // variant of the last slot, while 1922 and ids of other files come back unchanged.
    SetSubTextureVariant(0, 1, 3);
    struct Case {
        ResourceId id;
        ResourceId used;
    };
    const Case cases[] = {
        {kSubTextureBase + 40, kSubTextureBase + 34}, // slot 1 variant 9 -> variant 3
        {kSubTextureBase + 31, kSubTextureBase + 34},
        {kSubTextureBase + 5, kSubTextureBase + 0},
        {kSubTextureBase + 1921, kSubTextureBase + 61 * 31},
        {kSubTextureBase + 1922, kSubTextureBase + 1922},
        {0x330028, 0x330028},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RemapSubTexture(c.id), c.used) << std::hex << c.id;
    // The fixture's destructor does not touch the slots, so the test puts slot 1 back to variant 0
    // itself.
    SetSubTextureVariant(0, 1, 0);
}

TEST_F(TextureFiles, ANewVariantTakesOverTheOldOnesReferences) {
    const ResourceId variant3 = kSubTextureBase + 31 + 3;
    const ResourceId variant7 = kSubTextureBase + 31 + 7;
    SetSubTextureVariant(0, 1, 3);
    Reference(variant3, 2);
    world.streams.debug.Clear();
    // The answer is the slot number, not a success flag; setting the variant that is already
    // current loads and releases nothing.
    EXPECT_EQ(SetSubTextureVariant(0, 1, 3), 1);
    EXPECT_EQ(Debug(), "") << "the current variant changes nothing";

    EXPECT_EQ(SetSubTextureVariant(0, 1, 7), 1);
    EXPECT_EQ(References(variant3), 0u);
    EXPECT_EQ(References(variant7), 2u);
    // One line for each reference moved: the two held on variant 3 are taken again on variant 7
    // and then dropped from variant 3.
    EXPECT_EQ(Debug(), "      : Loading SubTex 00320026\n      : Loading SubTex 00320026\n");
    EXPECT_EQ(SubTextureVariant(1), 7);

    // A variant known without references is only reported.
    world.manager->Release(variant7);
    // With both references gone, the change below has nothing to carry over: it writes one line
    // for the old variant and leaves variant 0 unloaded.
    world.manager->Release(variant7);
    world.streams.debug.Clear();
    SetSubTextureVariant(0, 1, 0);
    EXPECT_EQ(Debug(), "      : UnLoading SubTex 00320026\n");
    EXPECT_EQ(world.Loaded(kSubTextureBase + 31), nullptr);
    EXPECT_EQ(SubTextureVariant(1), 0);
}

TEST_F(TextureFiles, TheGameStartPutsEverySlotBackToItsFirstVariant) {
    SetSubTextureVariant(0, 1, 3);
    // The highest slot and the highest variant, so that a reset stopping one slot short would be
    // noticed.
    SetSubTextureVariant(0, 61, 30);
    ResetSubTextureSlots();
    EXPECT_EQ(SubTextureVariant(1), 0);
    EXPECT_EQ(SubTextureVariant(61), 0);
    EXPECT_EQ(RemapSubTexture(kSubTextureBase + 40), kSubTextureBase + 31);
    // Each slot owns 31 ids in a row, so the first variant of slot 1 is 0x320020 and that of slot
    // 61 is 0x320001 + 1891 = 0x320764.
    const ResourceId* ids = SubTextureSlotIds();
    for (std::int32_t slot : {0, 1, 61})
        EXPECT_EQ(ids[slot], 0x320001u + 31u * static_cast<ResourceId>(slot)) << slot;
}

TEST_F(TextureFiles, ASlotOrVariantOutOfRangeIsRefused) {
    struct Case {
        std::int32_t slot, variant;
    };
    // Each case lies just outside the valid range, which is slots 0 to 61 and variants 0 to 30.
    for (const Case c : {Case{62, 0}, Case{-1, 0}, Case{1, 31}, Case{1, -1}}) {
        world.streams.error.Clear();
        // A refused call also answers the slot it was given, so only the error line tells a
        // refusal from a change.
        EXPECT_EQ(SetSubTextureVariant(0, c.slot, c.variant), c.slot);
        EXPECT_EQ(world.Errors(), "SetSubTextureVariant : slot " + std::to_string(c.slot) +
                                      " variant " + std::to_string(c.variant) + " out of range\n");
    }
    // Slots 1 and 61 are the valid neighbours of the refused values and must still hold their
    // first variant.
    EXPECT_EQ(SubTextureVariant(1), 0);
    EXPECT_EQ(SubTextureVariant(61), 0);
}

TEST_F(TextureFiles, TheRangeChecksWorkOverTheRecordedGlyphRange) {
    EXPECT_EQ(IsRangeLoading(), 0);
    EXPECT_EQ(RefreshResourceRange(), 0) << "no range recorded";
    Reference(0x330001, 1);
    // Two of the three textures in the range recorded below are referenced; 0x330003 is not, and
    // the refresh has to cope with that.
    Reference(0x330002, 1);
    GlyphImageState().first = 0x330001;
    GlyphImageState().last = 0x330003;
    EXPECT_EQ(IsRangeLoading(), 0);
    EXPECT_EQ(RefreshResourceRange(), 1);
    EXPECT_EQ(IsLoadingResources(), 0);
}

// ---- frame and buffers ----

class FrameBuffers : public ::testing::Test {
protected:
    // The buffer, the ordering table and the pad live outside the fixture. The buffer is freed
    // here, in the destructor's body, because the sections memory it lies in is a member and goes
    // away right after.
    ~FrameBuffers() override {
        FreePrimitiveBuffers();
        FreeOTag(g_OrderingTable, kOrderingTableSize);
        g_Pad = {};
    }

    // Whether the block lies in half 0 or 1 of the buffer.
    int HalfOf(const void* p) {
        // Divides the distance from the start of the section by the size of a half: with halves of
        // 104448 bytes, offset 104447 is still half 0 and 104448 is half 1.
        auto* data = static_cast<std::uint8_t*>(SectionAddress(PrimBuffers().section));
        const auto offset = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(p) - data);
        return static_cast<int>(offset / PrimBuffers().halfBytes);
    }

    kalv::test::LibraryHeap heap{0x800000, 1024};
    kalv::test::LibraryStreams streams;
    port_test::SectionsMemory sections{0x400000};
};

TEST_F(FrameBuffers, FramesAlternateHalvesAndTwoFramesComeBackToTheFirst) {
    AllocPrimitiveBuffers(51);
    ASSERT_GE(PrimBuffers().section, 0);
    EXPECT_EQ(g_SectionRecords[PrimBuffers().section].sectors, 102) << "twice what was asked";
    // A half is the size asked for: 51 sectors of 2048 bytes are 104448 bytes.
    EXPECT_EQ(PrimBuffers().halfBytes, 104448u);
    // The half is kept as a mask with no bits or all bits set, and EndFrame turns it over and
    // answers the new value. The third entry is the answer after the second frame.
    const std::uint32_t halves[] = {0, 0xFFFFFFFF, 0};
    for (int f = 0; f < 2; ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(PrimBuffers().half, halves[f]);
        BeginFrame();
        // Allocation stops kPrimEndMargin bytes before the true end of the half.
        EXPECT_EQ(PrimBuffers().end + kPrimEndMargin, PrimBuffers().halfEnd);
        void* first = AllocPrim(sizeof(PrimTile));
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(HalfOf(first), f);
        // Everything of one frame stays in its half, up to its last byte.
        void* last = nullptr;
        // Runs until the half is full, so last is the final record that fitted; its last byte is
        // checked below, not just its start.
        while (void* p = AllocPrim(sizeof(PrimPolyFT4)))
            last = p;
        EXPECT_EQ(HalfOf(static_cast<std::uint8_t*>(last) + sizeof(PrimPolyFT4) - 1), f);
        EXPECT_EQ(EndFrame(), halves[f + 1]);
    }
    EXPECT_EQ(PrimBuffers().half, 0u);
}

TEST_F(FrameBuffers, AFullHalfAnswersNullWithOneLineAFrame) {
    AllocPrimitiveBuffers(2); // halves of 4096 bytes
    BeginFrame();
    // 4000 of the 4096 bytes are taken, so neither 200 nor 100 more will fit. Only the first
    // refusal writes a line.
    EXPECT_NE(AllocPrim(4000), nullptr);
    EXPECT_EQ(AllocPrim(200), nullptr);
    EXPECT_EQ(AllocPrim(100), nullptr) << "reported once a frame";
    EXPECT_EQ(streams.error.Text(), "AllocPrim : no room for 200 bytes in the primitive buffer\n");
    EndFrame();
    BeginFrame();
    EXPECT_NE(AllocPrim(24), nullptr) << "the next frame has its own half";
    // The 24 bytes above already use part of this half, so a request for a whole half must fail.
    // It is reported again because a new frame has begun.
    EXPECT_EQ(AllocPrim(4096), nullptr);
    EXPECT_EQ(streams.error.Text(), "AllocPrim : no room for 200 bytes in the primitive buffer\n"
                                    "AllocPrim : no room for 4096 bytes in the primitive buffer\n");
    EndFrame();
}

TEST_F(FrameBuffers, AllocationsKeepRecordsAligned) {
    AllocPrimitiveBuffers(4);
    BeginFrame();
    auto* a = static_cast<std::uint8_t*>(AllocPrim(3));
    auto* b = static_cast<std::uint8_t*>(AllocPrim(sizeof(PrimTile1)));
    // A request for 3 bytes moves the next record on by 8, so an odd size cannot misalign the
    // records after it.
    EXPECT_EQ(b - a, 8);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % alignof(PrimHeader), 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % alignof(PrimHeader), 0u);
    EndFrame();
}

TEST_F(FrameBuffers, WithoutABufferAllocPrimAnswersNull) {
    // A frame may begin and end without any buffer allocated.
    BeginFrame();
    EXPECT_EQ(AllocPrim(16), nullptr);
    EndFrame();
}

// The game modules stop and start again in one process: the sections memory is made anew and
// its first section goes to another holder under the number the buffer kept.
TEST_F(FrameBuffers, ABufferOfAnEarlierSectionsMemoryNeverWritesIntoTheNewOne) {
    // Two sectors asked for make a section of four, with halves of 4096 bytes, while the later
    // holder of the same number has only 2048.
    AllocPrimitiveBuffers(2);
    const std::int32_t kept = PrimBuffers().section;
    ASSERT_GE(kept, 0);
    SetupMM(0x400000);
    // Smaller than a half: the buffer's records would run past it into the next section.
    const std::int32_t other = Allocate(1);
    const std::int32_t next = Allocate(4);
    // The test depends on the new memory handing out the old number again; with another number the
    // stale buffer would not be put to the test.
    ASSERT_EQ(other, kept);
    auto* otherBytes = static_cast<std::uint8_t*>(SectionAddress(other));
    auto* nextBytes = static_cast<std::uint8_t*>(SectionAddress(next));
    // Both sections are filled with a known byte, so that any stray write into them shows up in
    // the check at the end.
    std::fill_n(otherBytes, kSectorSize, std::uint8_t{0x5A});
    std::fill_n(nextBytes, 4 * kSectorSize, std::uint8_t{0x5A});
    auto untouched = [&] {
        return std::all_of(otherBytes, otherBytes + kSectorSize,
                           [](std::uint8_t b) { return b == 0x5A; }) &&
               std::all_of(nextBytes, nextBytes + 4 * kSectorSize,
                           [](std::uint8_t b) { return b == 0x5A; });
    };

    // Two frames, so that both halves of the stale buffer are tried.
    for (int f = 0; f < 2; ++f) {
        BeginFrame();
        EXPECT_EQ(AllocPrim(sizeof(PrimLineF2)), nullptr) << "frame " << f;
        EndFrame();
    }
    // Freeing must forget the old number without freeing the section, which now belongs to another
    // holder.
    FreePrimitiveBuffers();
    EXPECT_NE(GetSectionFlags(other) & SectionFlag::kAllocated, 0) << "another holder's section";

    AllocPrimitiveBuffers(2);
    ASSERT_GE(PrimBuffers().section, 0);
    EXPECT_NE(PrimBuffers().section, other);
    EXPECT_NE(PrimBuffers().section, next);
    for (int f = 0; f < 2; ++f) {
        BeginFrame();
        // Every byte of each record is overwritten in both halves, so any overlap with the two
        // other sections would destroy their pattern.
        while (void* p = AllocPrim(sizeof(PrimLineF2)))
            std::memset(p, 0xC3, sizeof(PrimLineF2));
        EndFrame();
    }
    EXPECT_TRUE(untouched());
}

TEST_F(FrameBuffers, BeginFrameLatchesThePadAndClearsTheTable) {
    struct Case {
        std::uint32_t raw, held, previous, pressed;
    };
    // The rows are consecutive frames, so their order matters: each previous value is the held
    // value of the row above. Pressed keeps the bits that are held now but were not before: 0x0006
    // after 0x0005 gives 0x0002, since bit 2 was already down.
    const Case cases[] = {{0x0005, 0x0005, 0, 0x0005},
                          {0x0006, 0x0006, 0x0005, 0x0002},
                          {0x0006, 0x0006, 0x0006, 0},
                          {0, 0, 0x0006, 0}};
    for (const Case& c : cases) {
        g_Pad.raw = c.raw;
        BeginFrame();
        EXPECT_EQ(g_Pad.held, c.held);
        EXPECT_EQ(g_Pad.previous, c.previous);
        EXPECT_EQ(g_Pad.pressed, c.pressed);
        EndFrame();
    }
    PrimTile tile{};
    // A tile is linked into entry 3 first, so that finding a plain link there after SkipFrame
    // proves the entry was emptied.
    AddPrim(&g_OrderingTable[3], InitTilePrim(&tile));
    SkipFrame();
    EXPECT_EQ(g_OrderingTable[3]->code, PrimCode::kLink);
}

TEST_F(FrameBuffers, AModelThatCanNeverLoadHasNoExtent) {
    // Starts with values other than zero, so that the zeros below must have been written by the
    // call.
    std::int16_t extent[2] = {5, 5};
    GetModelExtent(12, extent);
    EXPECT_EQ(extent[0], 0);
    EXPECT_EQ(extent[1], 0);
    EXPECT_EQ(streams.error.Text(), "GetModelExtent : model node 12 will not load\n");
}

// ---- screen and projection ----

class ScreenSetUp : public ::testing::Test {
protected:
    ScreenSetUp() {
        InitGeometry();
        SetScreenSize(320, 240, 0, 1);
    }
    // The screen settings are shared by the whole process; without this the next test would
    // inherit the last size, projection and aspect.
    ~ScreenSetUp() override {
        FrameScreenSettings() = FrameScreen{};
        FreeZTable();
    }

    kalv::test::LibraryHeap heap;
    kalv::test::LibraryStreams streams;
};

TEST_F(ScreenSetUp, TheScreenSizeSetsTheCentreAndTheScales) {
    const FrameScreen& s = FrameScreenSettings();
    EXPECT_EQ(s.centreX, 160);
    EXPECT_EQ(s.centreY, 120);
    // A scale is 8192 x projection / screen size: 8192 x 240 / 320 = 6144 across and 8192 x 240 /
    // 240 = 8192 down.
    EXPECT_EQ(s.scaleX, 6144);
    EXPECT_EQ(s.scaleY, 8192);
    EXPECT_EQ(GeomUnit().offsetX, 160);
    EXPECT_EQ(GeomUnit().offsetY, 120);
    EXPECT_EQ(GeomUnit().projection, 240);
    // The projection distance stays 240 when the size changes, so the new scale is 8192 x 240 /
    // 256 = 7680. The reference s sees the new values without being fetched again.
    SetScreenSize(256, 200);
    EXPECT_EQ(s.centreX, 128);
    EXPECT_EQ(s.centreY, 100);
    EXPECT_EQ(s.scaleX, 8192 * 240 / 256);
}

TEST_F(ScreenSetUp, TheFieldOfViewSetsTheProjectionDistance) {
    // A quarter turn: tan 45 degrees is 1, so H is half the width.
    SetFieldOfView(1024);
    EXPECT_EQ(FrameScreenSettings().projection, 160);
    EXPECT_EQ(GeomUnit().projection, 160);
    // An eighth: 160 / tan 22.5 degrees.
    SetFieldOfView(512);
    EXPECT_NEAR(FrameScreenSettings().projection, 386, 1);
    SetFieldOfView(1024);
    // The scales follow the new distance: 8192 x 160 / 320 = 4096.
    EXPECT_EQ(FrameScreenSettings().scaleX, 4096);
    EXPECT_EQ(FrameScreenSettings().scaleY, 8192 * 160 / 240);
    // No tangent: refused rather than divided by.
    for (std::int32_t angle : {0, 1, 2048, 4096}) {
        streams.error.Clear();
        SetFieldOfView(angle);
        EXPECT_EQ(FrameScreenSettings().projection, 160);
        EXPECT_EQ(streams.error.Text(),
                  "SetFieldOfView : no projection for the angle " + std::to_string(angle) + "\n");
    }
}

TEST_F(ScreenSetUp, TheAspectFactorComesFromTheRatioAndTheScreen) {
    SetAspectRatio(4, 3);
    // The factor is the wanted ratio over the screen's own, with 4096 for one: 4 : 3 on 320 x 240
    // gives exactly 4096, and 16 : 9 gives 7281 x 4096 / 5461 = 5461.
    EXPECT_EQ(FrameScreenSettings().aspect, 4096);
    SetAspectRatio(16, 9);
    EXPECT_EQ(FrameScreenSettings().aspect, (16 * 4096 / 9) * 4096 / (320 * 4096 / 240));
    SetAspectRatio(4, 0);
    // The refused ratio leaves the factor of 16 : 9 in place.
    EXPECT_EQ(FrameScreenSettings().aspect, (16 * 4096 / 9) * 4096 / (320 * 4096 / 240));
    EXPECT_EQ(streams.error.Text(), "SetAspectRatio : no ratio 4 : 0\n");
}

TEST_F(ScreenSetUp, AFramesBoxIsProjectedToItsScreenRectangle) {
    CoordFrame frame;
    frame.world.translation = {40, -20, 480};
    CRect rect;
    // The box is centred on the frame's position, so x runs over 40 - 100 to 40 + 100. At depth
    // 480 this becomes -30 to 70, and adding the centre 160 gives 130 to 230.
    EXPECT_EQ(GetFrameScreenRect(&frame, {200, 100}, rect), &rect);
    // Corners (-60, -70, 480) and (140, 30, 480) at H 240: half of each, around the centre.
    EXPECT_EQ(rect.x, 130);
    EXPECT_EQ(rect.y, 85);
    EXPECT_EQ(rect.width, 100);
    EXPECT_EQ(rect.height, 50);
}

TEST_F(ScreenSetUp, ExtremeSettingsAreWorkedOutIn64BitsAndRefusedWhenTheyDoNotFit) {
    // The expected numbers are those after the call; for a refused call they are the ones the
    // set-up left. For the narrow view on 1280 pixels, the distance is 640 x 4096 / 6 = 436906,
    // with 6 / 4096 as the tangent of half the angle, and scaleX is 8192 x 436906 / 1280 =
    // 2796198.
    struct Case {
        const char* what;
        std::int32_t width, height;
        std::function<void()> call;
        std::int32_t projection, scaleX, scaleY, aspect;
        const char* error;
    } cases[] = {
        // 8192 x H overflows 32 bits; the scales themselves fit.
        {"a narrow field of view on a wide screen", 1280, 720, [] { SetFieldOfView(2); }, 436906,
         2796198, 4971019, 3072, ""},
        {"a far projection", 320, 240, [] { SetProjectionDistance(1000000); }, 1000000, 25600000,
         34133333, 4096, ""},
        {"a projection whose scales do not fit", 320, 240, [] { SetProjectionDistance(INT32_MAX); },
         240, 6144, 8192, 4096,
         "SetProjectionDistance : the distance 2147483647 gives no scale on a 320 x 240 "
         "screen\n"},
        {"a field of view too wide for its screen", 2000000000, 240, [] { SetFieldOfView(2); }, 240,
         0, 8192, 0, "SetFieldOfView : no projection for the angle 2\n"},
        // (a x 4096 / b) x 4096 overflows 32 bits from a ratio of 128.
        {"a steep aspect ratio", 320, 240, [] { SetAspectRatio(1000, 1); }, 240, 6144, 8192,
         3072187, ""},
        {"an aspect ratio that does not fit", 320, 240, [] { SetAspectRatio(INT32_MAX, 1); }, 240,
         6144, 8192, 4096, "SetAspectRatio : no ratio 2147483647 : 1\n"},
        // width x 4096 overflows 32 bits.
        {"a very wide screen's aspect", 600000, 1, [] { SetAspectRatio(4, 3); }, 240, 3, 1966080, 0,
         ""},
    };
    for (const Case& c : cases) {
        // Every case starts from default settings, then the geometry, the size and a 4 : 3 ratio,
        // so that no case depends on the one before it.
        FrameScreenSettings() = FrameScreen{};
        InitGeometry();
        SetScreenSize(c.width, c.height);
        SetAspectRatio(4, 3);
        // Lines written by the set-up are dropped, so that only the call under test is judged.
        streams.error.Clear();
        c.call();
        const FrameScreen& s = FrameScreenSettings();
        EXPECT_EQ(s.projection, c.projection) << c.what;
        EXPECT_EQ(s.scaleX, c.scaleX) << c.what;
        EXPECT_EQ(s.scaleY, c.scaleY) << c.what;
        EXPECT_EQ(s.aspect, c.aspect) << c.what;
        EXPECT_EQ(streams.error.Text(), c.error) << c.what;
    }
}

TEST_F(ScreenSetUp, AFramesBoxAtTheEdgeOfTheWorldIsCutOrRefused) {
    // In the first case a corner lands at 100000 x 240 / 1 = 24000000 pixels from the centre, far
    // outside 16 bits. In the other two the corner itself, such as 2147483637 + 50, no longer fits
    // 32 bits, so there is nothing to project.
    struct Case {
        const char* what;
        LongVector origin;
        BoxSize size;
        CRect rect;
        const char* error;
    } cases[] = {
        // Corners 100000 to either side at depth 1 project far beyond the 16-bit screen: the
        // rectangle is held at the largest size instead of wrapping round.
        {"a box wider than the screen's coordinates",
         {0, 0, 1},
         {200000, 200000},
         CRect(32767, 32767, -32768, -32768),
         ""},
        {"a box past the largest coordinate",
         {INT32_MAX - 10, 0, 480},
         {100, 100},
         CRect(),
         "GetFrameScreenRect : a box of 100 x 100 at (2147483637, 0) has no rectangle\n"},
        {"a box past the smallest coordinate",
         {0, INT32_MIN + 10, 480},
         {100, 100},
         CRect(),
         "GetFrameScreenRect : a box of 100 x 100 at (0, -2147483638) has no rectangle\n"},
    };
    for (const Case& c : cases) {
        streams.error.Clear();
        CoordFrame frame;
        frame.world.translation = c.origin;
        // Filled with other values beforehand, so that a refused box has to reset the rectangle
        // instead of leaving it as it was.
        CRect rect(1, 2, 3, 4);
        GetFrameScreenRect(&frame, c.size, rect);
        EXPECT_EQ(rect.width, c.rect.width) << c.what;
        EXPECT_EQ(rect.height, c.rect.height) << c.what;
        EXPECT_EQ(rect.x, c.rect.x) << c.what;
        EXPECT_EQ(rect.y, c.rect.y) << c.what;
        EXPECT_EQ(streams.error.Text(), c.error) << c.what;
    }
}

TEST(MarginRect, TheRectangleGrowsButStaysOnTheScreen) {
    const std::uint16_t portals[] = {11, 22, 33};
    struct Case {
        const char* what;
        ScreenXY a, b;
        std::int16_t x, y, width, height;
    };
    // The margin is 30 on each side: x from 100 to 150 becomes 70 with width 50 + 60 = 110. At the
    // top left the origin is held at 0 and the full size of 30 + 60 = 90 is kept. At the bottom
    // right 220 + 110 would pass 320, so the width is cut to 100.
    const Case cases[] = {
        {"inside", {100, 80}, {150, 120}, 70, 50, 110, 100},
        {"points in any order", {150, 120}, {100, 80}, 70, 50, 110, 100},
        {"at the top left", {10, 5}, {40, 25}, 0, 0, 90, 80},
        {"at the bottom right", {250, 200}, {300, 230}, 220, 170, 100, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MarginRect out;
        MakeMarginRect(out, portals, 2, c.a, c.b);
        EXPECT_EQ(out.portal, 33);
        EXPECT_EQ(out.index, 2);
        EXPECT_EQ(out.x, c.x);
        EXPECT_EQ(out.y, c.y);
        EXPECT_EQ(out.width, c.width);
        EXPECT_EQ(out.height, c.height);
    }
}

// ---- positional sound ----

TEST(PositionalVolume, TheSoundIsPannedByItsDirectionAndFadesWithDistance) {
    struct Case {
        const char* what;
        LongVector p;
        std::int32_t volume, rear, left, right;
    };
    // At the ear each side gets twice the volume, up to 8150. It falls evenly to nothing at 3000:
    // at 1000 it is 2000 x 2000 / 3000 = 1333. A sound fully to one side puts both shares there,
    // 2666, and one behind keeps two thirds, 888. The square of 65536 is 2 to the 32nd, which
    // would wrap to distance zero and sound at full volume.
    const Case cases[] = {
        {"at the hearing distance", {0, 0, 3000}, 1000, 0, 0, 0},
        {"beyond it", {0, 0, 5000}, 1000, 0, 0, 0},
        {"at the ear", {0, 0, 0}, 1000, 0, 2000, 2000},
        {"at the ear, capped", {0, 0, 0}, 5000, 0, 8150, 8150},
        {"in front", {0, 0, 1000}, 1000, 0, 1333, 1333},
        {"on the +x axis: all left", {1000, 0, 0}, 1000, 0, 2666, 0},
        {"on the -x axis: all right", {-1000, 0, 0}, 1000, 0, 0, 2666},
        {"behind, quieter", {0, 0, -1000}, 1000, 0, 888, 888},
        {"behind without the attenuation", {0, 0, -1000}, 1000, 1, 1333, 1333},
        {"far enough to wrap a 32-bit square", {65536, 0, 0}, 1000, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Zero gives the reduction for sounds behind the listener, and 1 turns it off, as the two
        // cases behind show.
        PositionalSound().rearAttenuation = c.rear;
        CalcPositionalVolume(c.volume, c.p);
        EXPECT_EQ(PositionalSound().left, c.left);
        EXPECT_EQ(PositionalSound().right, c.right);
    }
    // The state is shared, so the last case's setting must not reach later tests.
    PositionalSound() = {};
}

class PositionalSamples : public ::testing::Test {
protected:
    // The port's sound state is not a member of the fixture, so it is set here and put back by the
    // destructor.
    PositionalSamples() { SetPortSoundState(true, 8); }
    ~PositionalSamples() override { SetPortSoundState(false, 0); }

    kalv::test::SoundWorld world;
    CurrentDriver<port_test::RecordingDriver> sound{g_hSoundDriver};
};

TEST_F(PositionalSamples, PlayingAndUpdatingUseTheComputedVolumes) {
    constexpr ResourceId kBank = 0x001000;
    CoordFrame frame;
    // On the +x axis at distance 1000, so all of the sound goes to the left side.
    frame.world.translation = {1000, 0, 0};
    EXPECT_EQ(PlaySampleAtFrame(kBank, 4, 1000, &frame, 0, 0), sound.driver->channel);
    EXPECT_EQ(PlaySampleAtPoint(kBank, 4, 1000, {0, 0, 0}, 0, 1), sound.driver->channel);
    ASSERT_EQ(sound.driver->plays.size(), 2u);
    // The driver receives the computed volume times 15: 2666 x 15 = 39990 for the frame and 2000 x
    // 15 = 30000 for the point at the ear.
    EXPECT_EQ(sound.driver->plays[0].left, 2666 * 15);
    EXPECT_EQ(sound.driver->plays[0].right, 0);
    EXPECT_EQ(sound.driver->plays[1].left, 2000 * 15);
    EXPECT_EQ(sound.driver->plays[1].loop, 1);

    UpdateSampleAtPoint(kBank, -1, 1000, {0, 0, 0});
    EXPECT_TRUE(sound.driver->volumes.empty()) << "no channel: nothing";
    // The second argument carries the sample number in its low byte and the channel in the byte
    // above it: 4 | (3 << 8) reaches the driver as channel 3.
    UpdateSampleAtFrame(kBank, 4 | (3 << 8), 1000, &frame);
    using Volume = port_test::RecordingDriver::VolumeCall;
    EXPECT_EQ(sound.driver->volumes, (std::vector<Volume>{{3, 2666 * 15, 0}}));
}

} // namespace
