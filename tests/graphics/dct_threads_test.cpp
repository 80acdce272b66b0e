// Compressed pictures decoded on the file thread while the main thread hands the driver new
// colour tables: every picture's indices come from one whole set of the decoder's colours.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/file_system.h"
#include "dct_fixture.h"

namespace graphics_test {
namespace {

// The two tables hold one constant each, 1 and 2, so a decoded picture of uniform value proves one
// table served it from start to finish, while mixed values would show a swap in the middle of a
// decode.
TEST(DctThreads, PicturesDecodeOnTheFileThreadWithOneWholeColourTable) {
    DctWorld world(PixelMode::k8Bit);
    auto files = std::make_unique<CFileSystem>();
    g_pFileSystem = files.get();
    const std::vector<std::uint8_t> first(32768, 1), second(32768, 2);
    world.Driver().SetColourTables(first.data(), nullptr);
    constexpr int kPictures = 8;
    CtrWriter w;
    for (int i = 0; i < kPictures; ++i)
        w.Add("P" + std::to_string(i), ResourceType::kBitmap, FlatPicture(64, 64, 10, -20, 24, 8),
              CompressedBitmap(64, 64));
    world.Open(w);
    world.vezRes->SetAsync(1);
    std::vector<CDriverResource*> pictures;
    for (int i = 0; i < kPictures; ++i)
        pictures.push_back(&world.Load(static_cast<std::uint16_t>(i + 1), ResourceType::kBitmap));
    auto busy = [&] {
        for (CDriverResource* p : pictures)
            if (p->PendingLength() != 0) return true;
        return false;
    };
    // The second condition forces two rounds even if decoding has already finished, so both tables
    // are handed over: round 0 gives the second, round 1 the first.
    for (int round = 0; busy() || round < 2; ++round) {
        world.Driver().SetColourTables(round % 2 ? first.data() : second.data(), nullptr);
        world.Driver().paletteChanged = 1;
    }
    for (CDriverResource* p : pictures) {
        p->WaitLoaded();
        ASSERT_EQ(p->IsReadyGraphics(), 1);
        const auto px = DctWorld::Pixels(*p, 64 * 64);
        // Which table a picture gets depends on timing, so either value passes.
        EXPECT_TRUE(px[0] == 1 || px[0] == 2);
        for (std::size_t i = 0; i < px.size(); ++i)
            ASSERT_EQ(px[i], px[0]) << "one table for the whole picture, pixel " << i;
    }
    world.vezRes->Close();
    // The global is cleared before the object it points to is destroyed.
    g_pFileSystem = nullptr;
    files.reset();
}

} // namespace
} // namespace graphics_test
