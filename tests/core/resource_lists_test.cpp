// List resources: building their elements from the table and element parts, refusing wrong
// sub-headers, unloading and reattaching, and the font's glyph lookup and text extent.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/resource_lists.h"
#include "support/resource_test_support.h"

namespace {

using kalv::testkit::GlyphSpec;
using kalv::testkit::ListElement;

std::vector<ListElement> Glyphs() {
    return kalv::testkit::FontElements({
        {'I', 0, 0, 2, 8},
        {'A', 0, 1, 5, 7},
        {'B', 1, 0, 7, 7},
        {0xE9, 0, -2, 5, 9},
        {'A', 2, 0, 9, 4},   // a later glyph of the same character wins
        {300, 0, 0, 20, 20}, // no character of the map
    });
}

class ResourceListsTest : public ::testing::Test {
protected:
    void SetUp() override {
        kalv::testkit::CtrWriter w;
        const auto glyphs = Glyphs();
        w.Add("FONT", ResourceType::kFont, kalv::testkit::ListData(glyphs),
              kalv::testkit::ListHeader(glyphs));
        const auto frames =
            kalv::testkit::FrameElements({{0, 1, 2, 3, 4}, {0, 5, 6, 7, 8}, {0, -1, -2, 3, 1}});
        w.Add("FRAMES", ResourceType::kFrameList, kalv::testkit::ListData(frames),
              kalv::testkit::ListHeader(frames));
        auto mixed = kalv::testkit::FrameElements({{0, 0, 0, 1, 1}});
        mixed.push_back({kalv::testkit::Code("INT "), {1, 0, 0, 0}, {}});
        w.Add("MIXED", ResourceType::kFrameList, kalv::testkit::ListData(mixed),
              kalv::testkit::ListHeader(mixed));
        const auto noI = kalv::testkit::FontElements({{'X', 0, 0, 3, 3}, {'Y', 0, 0, 4, 4}});
        w.Add("NOI", ResourceType::kList, kalv::testkit::ListData(noI),
              kalv::testkit::ListHeader(noI));
        w.Add("HUGE", ResourceType::kFrameList, kalv::testkit::ListData(frames),
              kalv::testkit::HeaderWords(100000, 72, 20));
        world.Save(w);
        ASSERT_TRUE(world.Open());
    }
    template <typename T> T* Get(std::uint32_t entry, std::uint32_t type) {
        return static_cast<T*>(ResourceOf(world.manager->Get(MakeResourceId(0, entry), type, 0)));
    }
    kalv::test::ResourceWorld world;
};

TEST_F(ResourceListsTest, FrameListsAreBuiltOnceAndReattached) {
    auto* list = Get<CFrameListResource>(2, ResourceType::kFrameList);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->IsBuilt()) << "lists load at once";
    ASSERT_EQ(list->FrameCount(), 3u);
    CZrleResource* second = list->Frame(1);
    EXPECT_EQ(second->XOffset(), 5);
    EXPECT_EQ(second->Height(), 8u);
    EXPECT_EQ(list->Frame(2)->YOffset(), -2);
    EXPECT_EQ(list->Frame(3), nullptr);
    EXPECT_EQ(second->Container(), list->Handle());
    EXPECT_EQ(world.manager->BytesUsed(), list->ElementPartSize())
        << "the sub-headers are given back once the frames took them";
    const std::uint32_t firstOffset = second->GetData()->offset;
    EXPECT_EQ(firstOffset, list->GetData()->offset + 4) << "after the first frame's 4 rows";

    list->Unload();
    EXPECT_FALSE(second->IsResident());
    EXPECT_EQ(world.manager->BytesUsed(), 0u);
    // A frame asked for its data loads its list again.
    second->LoadNow();
    EXPECT_TRUE(list->IsBuilt());
    EXPECT_EQ(list->Frame(1), second) << "the elements keep their objects";
    EXPECT_TRUE(second->IsResident());
    EXPECT_EQ(second->Width(), 7u);
    EXPECT_EQ(world.manager->BytesUsed(), list->ElementPartSize());
}

// Whether another thread could take the element's lock while its list was being built.
CResource* g_probedElement = nullptr;
bool g_elementFree = false;

void ProbeElement(CListResource&, bool built) {
    if (!built || g_probedElement == nullptr) return;
    std::thread([] {
        g_elementFree = g_probedElement->TryLock();
        if (g_elementFree) g_probedElement->Unlock();
    }).join();
}

// The list's lock comes before its elements': the file thread delivering a list holds it while
// it takes each element's lock, so a frame that loads its list must have let its own lock go.
TEST_F(ResourceListsTest, AFrameLoadingItsListHoldsNotItsOwnLockMeanwhile) {
    auto* list = Get<CFrameListResource>(2, ResourceType::kFrameList);
    ASSERT_NE(list, nullptr);
    CZrleResource* second = list->Frame(1);
    list->Unload();
    g_probedElement = second;
    SetListImagesHook(&ProbeElement);
    second->LoadNow();
    SetListImagesHook(nullptr);
    g_probedElement = nullptr;
    EXPECT_TRUE(second->IsResident());
    EXPECT_TRUE(g_elementFree) << "the frame's lock was held while its list was built";
}

TEST_F(ResourceListsTest, ListsWithWrongElementsAreRefused) {
    struct Case {
        const char* what;
        std::uint32_t entry, type;
    } cases[] = {
        {"second sub-header is no ZRLE", 3, ResourceType::kFrameList},
        {"more sub-headers than the table holds", 5, ResourceType::kFrameList},
        {"a list is not binary", 4, ResourceType::kBinary},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(world.manager->Get(MakeResourceId(0, c.entry), c.type, 1), nullptr) << c.what;
        EXPECT_EQ(world.manager->Find(MakeResourceId(0, c.entry)), nullptr) << c.what;
        EXPECT_EQ(world.manager->BytesUsed(), 0u) << c.what;
        EXPECT_EQ(world.manager->LoadedCount(), 0u) << c.what;
    }
    // A plain "LIST" entry is a font when asked for as one.
    EXPECT_NE(Get<CFontResource>(4, ResourceType::kFont), nullptr);
}

TEST_F(ResourceListsTest, GlyphsByCharacter) {
    auto* font = Get<CFontResource>(1, ResourceType::kFont);
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(font->GlyphCount(), 6u);
    const struct {
        std::uint8_t character;
        std::int32_t glyph;
    } cases[] = {
        {'I', 0}, {'A', 4}, {'B', 2}, {0xE9, 3}, {'Z', -1}, {300 & 0xFF, -1}, {0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(font->GlyphIndex(c.character), c.glyph) << int(c.character);
    EXPECT_EQ(font->CharacterOf(3), 0xE9);
    EXPECT_EQ(font->CharacterOf(5), 300);
}

TEST_F(ResourceListsTest, TextExtent) {
    auto* font = Get<CFontResource>(1, ResourceType::kFont);
    auto* noI = Get<CFontResource>(4, ResourceType::kFont);
    ASSERT_TRUE(font && noI);
    const struct {
        CFontResource* font;
        const char* text;
        std::uint32_t flags;
        CPoint size;
    } cases[] = {
        {font, "", 0, {0, 0}},
        {font, "", 0x60, {-1, 0}}, // the final reduction of an added width
        {font, "", 0x100, {0, -1}},
        {font, "B", 0x20, {7, 7}},
        {font, "AB", 0, {11, 7}},    // largest x offset + width, largest y offset + height
        {font, "AB", 0x40, {17, 7}}, // widths + 1 each, less 1
        {font, "AB", 0x80, {11, 12}},
        {font, "Z", 0x60, {2, 8}}, // missing: measured as 'I'
        {font, "\xE9", 0, {5, 7}},
        {noI, "Q", 0x60, {3, 3}}, // without 'I': glyph 0
    };
    for (const auto& c : cases) {
        CPoint size(99, 99);
        c.font->TextExtent(size, c.text, c.flags);
        EXPECT_EQ(size, c.size) << '"' << c.text << "\" " << c.flags << ": " << size.x << ","
                                << size.y;
    }
}

} // namespace
