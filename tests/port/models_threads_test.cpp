// The model cache with numbered files and textures read on the file thread: a node waits on
// the loading list until its section is loaded, the frame glue reports loading while a part
// is not relocated or its textures are still read, and a released model comes back in use.
#include "core/subsystem.h"
#include "model_cache_fixture.h"

namespace {

using kalv::testkit::PlacedModel;
using model_test::Box;
using model_test::kModelFile;
using model_test::kTextureA;

class ModelCacheThreads : public model_test::ModelCacheFixture {
protected:
    ModelCacheThreads() : ModelCacheFixture(true) {}

    // Polls the library until nothing loads; false when that does not happen.
    static bool SettleLoading() {
        for (int polls = 0; polls < 1000000; ++polls) {
            if (IsLoadingResources() == 0) return true;
            POLL();
        }
        return false;
    }
};

TEST_F(ModelCacheThreads, ANodeWaitsForItsReadAndItsTextures) {
    const PlacedModel box = Add(Box(24, kTextureA));
    Open();
    ASSERT_NE(Qeb_RSRC::Loader(), nullptr);
    Requests().Pause(true);
    const int node = RequestModel(kModelFile, box.firstSector, box.sectorCount, 0);
    ServiceModelCache();
    EXPECT_EQ(ModelNodeList(node), ModelList::kLoading);
    const std::int16_t section = ModelNodeAt(node).section;
    EXPECT_EQ(GetSectionFlags(section) & SectionFlag::kReadPending, SectionFlag::kReadPending);
    ServiceModelCache();
    EXPECT_EQ(ModelNodeList(node), ModelList::kLoading) << "the read is not done";
    EXPECT_EQ(ModelNodeWaitState(node), ModelNodeWait::kWaiting);
    EXPECT_EQ(IsLoadingResources(), 1);

    Requests().Pause(false);
    WaitSectionRead(section);
    Requests().Pause(true);
    ServiceModelCache();
    EXPECT_EQ(ModelNodeList(node), ModelList::kInUse);
    EXPECT_EQ(Flags(node), ModelFlag::kReady);
    EXPECT_EQ(IsLoadingResources(), 1) << "its texture is still read";
    Requests().Pause(false);
    EXPECT_TRUE(SettleLoading());
    EXPECT_EQ(References(kTextureA), 1u);
    ASSERT_TRUE(DrawableModel(node));
    EXPECT_EQ(DrawableModel(node)->VertexAt(7).x, 24);

    ReleaseModel(node);
    EXPECT_EQ(ModelNodeList(node), ModelList::kReleased);
    EXPECT_EQ(RequestModel(kModelFile, box.firstSector, box.sectorCount, 0), node);
    EXPECT_EQ(ModelNodeList(node), ModelList::kInUse);
    EXPECT_EQ(IsLoadingResources(), 0);
}

TEST_F(ModelCacheThreads, TheExtentWaitsThroughFramesForTheRead) {
    const PlacedModel box = Add(Box(30));
    Open();
    const int node = RequestModel(kModelFile, box.firstSector, box.sectorCount, 0);
    std::int16_t extent[2] = {};
    GetModelExtent(node, extent);
    EXPECT_EQ(extent[0], 60);
    EXPECT_EQ(extent[1], 60);
    EXPECT_EQ(Flags(node), ModelFlag::kReady);
}

} // namespace
