// Textures uploaded on the file thread, as their resources are delivered, while the main
// thread executes scenes and asks for texture handles: uploads and scenes take turns under
// the driver's lock and every texture ends with a handle.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/file_system.h"
#include "fullscreen_fixture.h"
#include "graphics/d3d_driver.h"
#include "graphics/d3d_execute_buffer.h"

namespace graphics_test {
namespace {

TEST(D3DTextureThreads, TexturesUploadOnTheFileThreadBetweenScenes) {
    FullScreenWorld world(16, "d3d");
    auto& d3d = static_cast<CD3DDriver&>(world->Driver());
    auto files = std::make_unique<CFileSystem>();
    g_pFileSystem = files.get();
    constexpr int kTextures = 8;
    kalv::testkit::CtrWriter w;
    for (int i = 0; i < kTextures; ++i)
        w.Add("T" + std::to_string(i), ResourceType::kTexture,
              kalv::testkit::Bytes(32 * 32 * 3, static_cast<std::uint8_t>(40 + i)),
              kalv::testkit::TextureHeader(32, 32, 0, 0));
    ASSERT_TRUE(world->OpenResources(w));
    world->vezRes->SetAsync(1);
    std::vector<CDriverResource*> textures;
    for (int i = 0; i < kTextures; ++i) {
        textures.push_back(static_cast<CDriverResource*>(
            ResourceOf(world->vezRes->Get(MakeResourceId(0, i + 1), ResourceType::kTexture, 1))));
    }
    auto busy = [&] {
        for (CDriverResource* t : textures)
            if (t->PendingLength() != 0 || !t->DriverLoaded()) return true;
        return false;
    };
    for (int round = 0; busy() || round < 2; ++round) {
        EXPECT_EQ(d3d.ExecuteScene(d3d.OpaqueBuffer()->Direct3DBuffer()), 1);
        d3d.TextureHandleFor(textures[static_cast<std::size_t>(round % kTextures)]->Id());
    }
    for (CDriverResource* t : textures) {
        t->WaitLoaded();
        EXPECT_EQ(d3d.StateOfSlot(t->Id()), TextureState::kLoaded);
        EXPECT_NE(d3d.TextureHandleFor(t->Id()), 0u);
    }
    EXPECT_EQ(plat::testing::ReadTextures().size(), static_cast<std::size_t>(kTextures));
    EXPECT_EQ(world->streams.error.Text(), "");
    world->vezRes->Close();
    g_pFileSystem = nullptr;
    files.reset();
}

} // namespace
} // namespace graphics_test
