// Resource ids, the type table and the factory's creation by type.
#include <gtest/gtest.h>

#include <vector>

#include "core/memory_handle.h"
#include "core/resource_factory.h"
#include "core/resource_id.h"
#include "support/file_test_support.h"

namespace {

// The low 16 bits of an id are the entry and the next 8 the file index, so 0xAB030005 gives entry
// 5 of file index 3. The 0xAB above them takes no part, and masking it off leaves the same id that
// MakeResourceId(3, 5) builds.
TEST(ResourceId, FileIndexAndEntryIgnoringTheHighByte) {
    const ResourceId id = 0xAB030005;
    EXPECT_EQ(ResourceFileIndex(id), 3u) << "child file 2";
    EXPECT_EQ(ResourceEntry(id), 5u);
    EXPECT_EQ(MaskResourceId(id), MakeResourceId(3, 5));
    // 0x1FF keeps its low 8 bits, 0xFF, and 0x12345 its low 16, 0x2345, so an oversized part
    // cannot spill into its neighbour.
    EXPECT_EQ(MakeResourceId(0x1FF, 0x12345), 0x00FF2345u) << "each part is cut to its bits";
}

TEST(ResourceType, CodesAndMatchingTypes) {
    EXPECT_EQ(g_ResourceTypeCodes[ResourceType::kInt], 0x494E5420u)
        << "\"INT \" from the high byte";
    EXPECT_EQ(ResourceTypeCode(ResourceType::kCtrFile), FourCC("CTR1")) << "the file magic";
    EXPECT_EQ(ResourceTypeCode(ResourceType::kAny), FourCC("ANY "));
    EXPECT_EQ(ResourceTypeCode(26), 0u);
    struct Case {
        std::uint32_t a, b;
        bool same;
    } cases[] = {
        {ResourceType::kList, ResourceType::kFrameList, true},
        {ResourceType::kList, ResourceType::kFont, true},
        {ResourceType::kFont, ResourceType::kFrameList, true},
        {ResourceType::kList, ResourceType::kBinary, false},
        {ResourceType::kZrle, ResourceType::kZrle, true},
        {ResourceType::kAny, ResourceType::kZrle, false}, // the wildcard is for iteration only
        {30, 30, false},
    };
    // Equal numbers are not enough for a match: 30 against 30 fails, while the three list types
    // match one another under different numbers.
    for (const auto& k : cases)
        EXPECT_EQ(SameResourceType(k.a, k.b), k.same) << k.a << "/" << k.b;
}

struct Made {
    ResourceId id;
    std::uint32_t type;
    std::int32_t loadNow;
};
std::vector<Made> g_made;
CMEM g_object;

// One function serves both as a registered maker and as the user hook, since the two take the same
// signature. The address of g_object merely marks that the call got through.
CMEM* RecordingMaker(ResourceId id, std::uint32_t type, std::int32_t loadNow) {
    g_made.push_back({id, type, loadNow});
    return &g_object;
}

class ResourceFactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_made.clear();
        for (std::uint32_t type : {ResourceType::kZrle, ResourceType::kTexture,
                                   ResourceType::kFrameList, ResourceType::kFont}) {
            RegisterResourceMaker(type, RecordingMaker);
        }
    }
    // Makers and hook are set through free functions and outlive the fixture, so they are reset
    // here to keep RecordingMaker out of later tests.
    void TearDown() override {
        for (std::uint32_t t = 0; t < ResourceType::kCount; ++t)
            RegisterResourceMaker(t, nullptr);
        SetUserResourceHook(nullptr);
    }
    kalv::test::LibraryStreams streams;
};

// A zero loadNow reaches the maker unchanged for kZrle but arrives as 1 for textures, frame lists
// and fonts.
TEST_F(ResourceFactoryTest, TheTypeNumberPicksTheClass) {
    struct Case {
        std::uint32_t type;
        std::int32_t loadNow;
        bool made;
        std::int32_t madeLoadNow;
    } cases[] = {
        {ResourceType::kZrle, 0, true, 0},
        {ResourceType::kZrle, 1, true, 1},
        {ResourceType::kTexture, 0, true, 1},   // always loaded at once
        {ResourceType::kFrameList, 0, true, 1}, // "LIST" of frames
        {ResourceType::kFont, 0, true, 1},      // "LIST" of glyphs
        {ResourceType::kList, 0, false, 0},     // a plain "LIST" has no class
        {ResourceType::kResource, 0, false, 0},
        {ResourceType::kAny, 0, false, 0},
        {40, 0, false, 0},
    };
    for (const auto& k : cases) {
        // Both records accumulate, and the checks below expect exactly one call or the whole error
        // text, so each row starts with them empty.
        g_made.clear();
        streams.error.Clear();
        CMEM* made = CreateResource(MakeResourceId(1, 7), k.type, k.loadNow);
        EXPECT_EQ(made != nullptr, k.made) << k.type;
        if (k.made) {
            ASSERT_EQ(g_made.size(), 1u);
            EXPECT_EQ(g_made[0].id, MakeResourceId(1, 7));
            EXPECT_EQ(g_made[0].type, k.type);
            EXPECT_EQ(g_made[0].loadNow, k.madeLoadNow) << k.type;
            EXPECT_EQ(streams.error.Text(), "");
        } else {
            EXPECT_TRUE(g_made.empty());
            EXPECT_EQ(streams.error.Text(),
                      "Unknown resource type specified:" + std::to_string(k.type) + "\n");
        }
    }
}

TEST_F(ResourceFactoryTest, TypesWithoutAClassGoToTheApplicationsHook) {
    EXPECT_EQ(CreateUserResource(1, ResourceType::kResource, 0), nullptr)
        << "the library's hook makes nothing";
    // With a hook set, kResource yields an object and no error text, whereas the test above gets
    // null and a message for the same type.
    SetUserResourceHook(RecordingMaker);
    EXPECT_EQ(CreateResource(MakeResourceId(0, 2), ResourceType::kResource, 1), &g_object);
    ASSERT_EQ(g_made.size(), 1u);
    EXPECT_EQ(g_made[0].type, ResourceType::kResource);
    EXPECT_EQ(streams.error.Text(), "");
}

} // namespace
