// Surfaces lost and restored while textures load on the file thread: restoration asks for
// every lost texture again and lets drawing resume only once the file thread has delivered
// them all.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/file_system.h"
#include "d3d_fixture.h"

namespace graphics_test {
namespace {

TEST(D3DFrameThreads, RestoredTexturesAreInPlaceBeforeDrawingResumes) {
    FullScreenWorld world(16, "d3d");
    CD3DDriver& d3d = Direct3DOf(*world);
    auto files = std::make_unique<CFileSystem>();
    g_pFileSystem = files.get();
    constexpr int kTextures = 6;
    kalv::testkit::CtrWriter w;
    std::vector<ResourceId> ids;
    for (int i = 0; i < kTextures; ++i)
        ids.push_back(AddUniformTexture(w, 32, 32, static_cast<std::uint8_t>(50 + i)));
    ASSERT_TRUE(world->OpenResources(w));
    for (ResourceId id : ids)
        ASSERT_NE(LoadResource(id, ResourceType::kTexture), nullptr);
    world->vezRes->SetAsync(1);

    plat::testing::LoseDirectDrawSurfaces();
    d3d.LoseSurfaces();
    d3d.RestoreSurfaces();
    EXPECT_EQ(D3DAppendsSuspended, 0);
    for (ResourceId id : ids) {
        EXPECT_EQ(SlotState(d3d, id), TextureState::kLoaded);
        EXPECT_NE(d3d.TextureHandleFor(id), 0u);
    }
    EXPECT_EQ(plat::testing::ReadTextures().size(), static_cast<std::size_t>(kTextures));
    EXPECT_EQ(world->streams.error.Text(), "");
    world->vezRes->Close();
    g_pFileSystem = nullptr;
    files.reset();
}

} // namespace
} // namespace graphics_test
