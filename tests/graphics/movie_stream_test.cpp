// The film player's ring on its own, with reads that complete at once (no file thread): a
// film read in order through a ring of a few small blocks, given-back blocks read again
// further on, a ring that runs dry asking for its next block, and the ring's end.
#include <gtest/gtest.h>

#include "film_fixture.h"

namespace graphics_test {
namespace {

Bytes Counting(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>(i * 13 + i / 256);
    return b;
}

TEST(MovieStream, AFilmIsReadInOrderThroughTheRing) {
    struct Case {
        std::size_t length;
        std::uint32_t readsAtOpen;
    } cases[] = {{10, 1}, {64, 4}, {100, 4}, {16 * 4 * 5 + 1, 4}};
    for (const Case& c : cases) {
        FilmWorld fresh;
        kalv::testkit::CtrWriter ctr;
        const Bytes film = Counting(c.length);
        ctr.Add("FILM", ResourceType::kMovie, film, kalv::testkit::MovieHeader({}));
        ASSERT_TRUE(fresh.OpenResources(ctr));
        CMovieStream r;
        ASSERT_TRUE(r.Allocate(4 * 16, 16));
        ASSERT_TRUE(r.Open(FilmWorld::Id()));
        EXPECT_EQ(fresh.vezRes->GetAsync(), 1) << "reads go through the file thread";
        EXPECT_EQ(r.CompletedReads(), c.readsAtOpen) << c.length;
        EXPECT_EQ(r.FilledBlocks(), c.readsAtOpen);
        EXPECT_EQ(ResourceOf(fresh.vezRes->Find(FilmWorld::Id()))->ReferenceCount(), 1u);
        Bytes all;
        const std::uint8_t* address = nullptr;
        std::uint32_t length = 0;
        while (r.NextBlock(address, length)) {
            all.insert(all.end(), address, address + length);
            r.ReleaseBlock();
            r.Service();
        }
        EXPECT_EQ(all, film) << c.length;
        EXPECT_EQ(fresh.streams.error.Text(), "") << "never dry while serviced";
        EXPECT_FALSE(r.IsActive()) << "the last block given back finished the ring";
        EXPECT_EQ(fresh.vezRes->GetAsync(), 0);
        EXPECT_EQ(ResourceOf(fresh.vezRes->Find(FilmWorld::Id()))->ReferenceCount(), 0u);
    }
}

class MovieStreamTest : public ::testing::Test {
protected:
    ~MovieStreamTest() override { delete ring; }
    void Film(const Bytes& data) {
        kalv::testkit::CtrWriter ctr;
        ctr.Add("FILM", ResourceType::kMovie, data, kalv::testkit::MovieHeader({}));
        ASSERT_TRUE(world.OpenResources(ctr));
    }
    // Takes every block in order, giving each back; with service the ring reads again after
    // each.
    Bytes ReadAll(bool service) {
        Bytes all;
        const std::uint8_t* address = nullptr;
        std::uint32_t length = 0;
        while (ring->NextBlock(address, length)) {
            all.insert(all.end(), address, address + length);
            ring->ReleaseBlock();
            if (service) ring->Service();
        }
        return all;
    }
    CResource& FilmResource() { return *ResourceOf(world.vezRes->Find(FilmWorld::Id())); }

    FilmWorld world;
    CMovieStream* ring = new CMovieStream;
};

TEST_F(MovieStreamTest, BlocksComeBackInRingOrderAndADryRingAsksForTheNext) {
    const Bytes film = Counting(200);
    Film(film);
    ASSERT_TRUE(ring->Allocate(4 * 16, 16));
    ASSERT_TRUE(ring->Open(FilmWorld::Id()));
    const std::uint8_t* first = nullptr;
    std::uint32_t length = 0;
    ASSERT_TRUE(ring->NextBlock(first, length));
    ring->ReleaseBlock();
    // Without a service in between, the fifth block is not there: it is asked for.
    const std::uint8_t* address = nullptr;
    for (int i = 1; i < 4; ++i) {
        ASSERT_TRUE(ring->NextBlock(address, length));
        EXPECT_EQ(address, first + 16 * i);
        ring->ReleaseBlock();
    }
    EXPECT_EQ(world.Errors(), "");
    ASSERT_TRUE(ring->NextBlock(address, length));
    EXPECT_EQ(world.Errors(), "Filling...\n");
    EXPECT_EQ(address, first) << "block 0 again";
    EXPECT_EQ(Bytes(address, address + length), Bytes(film.begin() + 64, film.begin() + 80));
    EXPECT_EQ(ring->PendingReads(), 0u);
    EXPECT_EQ(ring->FilledBlocks(), 4u) << "all four read again at once";
    ring->ReleaseBlock();
    EXPECT_EQ(ReadAll(false), Bytes(film.begin() + 80, film.end()));
}

TEST_F(MovieStreamTest, AFinishedRingGivesTheFilmBackAndOpensAgain) {
    Film(Counting(500));
    ASSERT_TRUE(ring->Allocate(4 * 16, 16));
    ASSERT_TRUE(ring->Open(FilmWorld::Id()));
    const std::uint8_t* address = nullptr;
    std::uint32_t length = 0;
    ASSERT_TRUE(ring->NextBlock(address, length));
    ring->Finish();
    EXPECT_TRUE(ring->IsActive()) << "until serviced";
    ring->Service();
    EXPECT_FALSE(ring->IsActive());
    EXPECT_EQ(FilmResource().ReferenceCount(), 0u);
    EXPECT_FALSE(ring->NextBlock(address, length)) << "an idle ring hands out nothing";
    ring->ReleaseBlock();
    EXPECT_EQ(ring->HandedOut(), 0u);

    ASSERT_TRUE(ring->Open(FilmWorld::Id()));
    EXPECT_EQ(ReadAll(true), Counting(500)) << "from the start again";
    EXPECT_FALSE(ring->IsActive());
}

TEST_F(MovieStreamTest, SizesThatMakeNoBlockAreRefused) {
    EXPECT_FALSE(ring->Allocate(10, 16));
    EXPECT_FALSE(ring->Allocate(64, 0));
    // A ring that is not a whole number of blocks uses the whole blocks only.
    ASSERT_TRUE(ring->Allocate(70, 16));
    EXPECT_EQ(ring->BlockCount(), 4u);
    Film(Counting(300));
    ASSERT_TRUE(ring->Open(FilmWorld::Id()));
    EXPECT_EQ(ReadAll(true), Counting(300));
}

} // namespace
} // namespace graphics_test
