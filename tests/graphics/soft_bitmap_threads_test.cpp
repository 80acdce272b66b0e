// The bitmap renderer waiting for a bitmap the file thread is still loading: it polls (so any
// subsystem's poll runs inside the draw) until the bitmap is there, and gives up on one whose
// load or conversion failed instead of waiting for ever.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/file_requests.h"
#include "core/file_system.h"
#include "image_fixture.h"

namespace graphics_test {
namespace {

std::size_t Count(const std::string& text, const std::string& line) {
    std::size_t n = 0;
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++n;
    return n;
}

// A subsystem of the program's manager that lets the file thread go on at its third poll.
class ReleaseAtThirdPoll : public CSubSystemInit {
public:
    explicit ReleaseAtThirdPoll(CFileRequestQueue& queue)
        : CSubSystemInit("Release", 1, 1), m_queue(queue) {}
    int _Poll() override {
        if (++polls == 3) m_queue.Pause(false);
        return 0;
    }
    int polls = 0;

private:
    CFileRequestQueue& m_queue;
};

class BitmapLoading : public ::testing::Test {
protected:
    BitmapLoading() : w(kDesktop8), files(std::make_unique<CFileSystem>()) {
        g_pFileSystem = files.get();
    }
    ~BitmapLoading() override {
        w.world.vezRes->Close();
        g_pFileSystem = nullptr;
    }

    ImageWorld w;
    std::unique_ptr<CFileSystem> files;
};

TEST_F(BitmapLoading, ABitmapStillLoadingIsWaitedForWhilePolling) {
    const ResourceId id = w.AddBitmap(2, 1, 8, {3, 4});
    ASSERT_TRUE(w.world.OpenResources(w.writer));
    w.world.vezRes->SetAsync(1);
    CFileRequestQueue& queue = files->Requests();
    queue.Pause(true);
    ASSERT_NE(g_pVezRes->Get(id, ResourceType::kBitmap, 1), nullptr);
    ASSERT_NE(w.Resource<CBitmapResource>(id).PendingLength(), 0u) << "the read waits";

    // The poller must be in the program's manager, which the draw polls.
    ReleaseAtThirdPoll release(queue);
    w.world.manager->Remove(&release);
    SubSystemManager().Add(&release);
    w.world.streams.debug.Clear();
    w.Draw(BitmapCommand{1, 1, 0, 0, 0, 0, id, 0});
    SubSystemManager().Remove(&release);

    EXPECT_GE(release.polls, 3);
    EXPECT_EQ(Count(w.world.streams.debug.Text(), "Waiting to load Bitmap\n"),
              static_cast<std::size_t>(release.polls))
        << "one line per poll";
    EXPECT_EQ(w.Row(1, 1, 2), (std::vector<std::uint32_t>{3, 4})) << "drawn once it arrived";
}

TEST_F(BitmapLoading, ABitmapThatFailedToConvertIsNotDrawnNorWaitedFor) {
    // Marked compressed, but its data is no picture: the driver cannot convert it.
    const ResourceId id = w.AddBitmap(2, 1, 8, {0xFF, 0xFF, 0xFF, 0xFF}, 1);
    ASSERT_TRUE(w.world.OpenResources(w.writer));
    w.world.vezRes->SetAsync(1);
    CResource* bitmap = ResourceOf(g_pVezRes->Get(id, ResourceType::kBitmap, 1));
    ASSERT_NE(bitmap, nullptr);
    bitmap->WaitLoaded();
    w.world.streams.error.Clear();
    w.Draw(BitmapCommand{1, 1, 0, 0, 0, 0, id, 0});
    EXPECT_EQ(w.Row(1, 1, 2), (std::vector<std::uint32_t>(2, kBackground8)));
    EXPECT_EQ(Count(w.world.streams.error.Text(), "not drawn"), 1u) << w.world.streams.error.Text();
}

} // namespace
} // namespace graphics_test
