// Images converted on the file thread while the main thread hands the driver new colour
// tables: every texture is converted with one whole table, never with a table half replaced.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/file_system.h"
#include "graphics/graphics_memory.h"
#include "support/graphics_fixture.h"

namespace graphics_test {
namespace {

TEST(DriverThreads, TexturesConvertOnTheFileThreadWithOneWholeTable) {
    GraphicsWorld world(WorldOptions(8));
    auto files = std::make_unique<CFileSystem>();
    g_pFileSystem = files.get();
    const std::vector<std::uint8_t> first(32768, 1), second(32768, 2);
    world.Driver().SetColourTables(first.data(), nullptr);
    constexpr int kTextures = 8;
    kalv::testkit::CtrWriter w;
    for (int i = 0; i < kTextures; ++i)
        w.Add("T" + std::to_string(i), ResourceType::kTexture,
              kalv::testkit::Bytes(64 * 64 * 3, 99), kalv::testkit::TextureHeader(64, 64, 0, 0));
    ASSERT_TRUE(world.OpenResources(w));
    world.vezRes->SetAsync(1);
    std::vector<CDriverResource*> textures;
    for (int i = 0; i < kTextures; ++i) {
        textures.push_back(static_cast<CDriverResource*>(
            ResourceOf(world.vezRes->Get(MakeResourceId(0, i + 1), ResourceType::kTexture, 1))));
    }
    // The tables change for as long as the file thread converts.
    auto busy = [&] {
        for (CDriverResource* t : textures)
            if (t->PendingLength() != 0) return true;
        return false;
    };
    for (int round = 0; busy() || round < 2; ++round)
        world.Driver().SetColourTables(round % 2 ? first.data() : second.data(), nullptr);
    for (CDriverResource* t : textures) {
        t->WaitLoaded();
        ASSERT_EQ(t->IsReadyGraphics(), 1);
        const ResourceData* d = t->GetData();
        const std::uint8_t* bytes = BlockBytes(d->handle) + d->offset;
        const std::uint8_t value = bytes[0];
        EXPECT_TRUE(value == 1 || value == 2);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                ASSERT_EQ(bytes[y * 256 + x], value) << "one table for the whole texture";
    }
    world.vezRes->Close();
    g_pFileSystem = nullptr;
    files.reset();
}

} // namespace
} // namespace graphics_test
