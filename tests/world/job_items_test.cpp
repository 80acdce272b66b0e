// The machines' job items over the walkers' job table and route network: put down in the room of
// the job's first place on its deck at the item's own x and y when it lies nowhere, left with a
// character who carries it, taken away to nowhere again, and nothing for a job without a place
// or without an item.
#include <gtest/gtest.h>

#include <string>

#include "activity_world.h"
#include "world/items.h"
#include "world/job_items.h"

namespace world_test {
namespace {

class JobItems : public ActivityWorld {
protected:
    // The job's item lying nowhere at (x, y), as the new game's table leaves it.
    static ItemInstance& Away(std::int32_t job, std::int16_t x, std::int16_t y) {
        ItemInstance& item = g_ItemInstances[kFirstJobItem + job];
        item.SetKind(30);
        item.SetPlace(x, y);
        return item;
    }
};

TEST_F(JobItems, AnItemLyingNowhereIsPutInTheRoomOfItsJobsFirstPlace) {
    // Job 0's first place is place 2 of deck 3 (cell 3), job 1's place 1 of deck 2 (cell 5).
    const struct {
        std::int32_t job;
        std::uint16_t holder;
    } cases[] = {{0, 3 << 8 | 3}, {1, 2 << 8 | 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.job);
        ItemInstance& item = Away(c.job, 1234, -567);
        PlaceJobItem(c.job);
        EXPECT_FALSE(item.Held());
        EXPECT_EQ(item.Holder(), c.holder);
        EXPECT_EQ(item.X(), 1234);
        EXPECT_EQ(item.Y(), -567);
        PlaceJobItem(c.job);
        EXPECT_EQ(item.Holder(), c.holder) << "placed once";

        RemoveJobItem(c.job);
        EXPECT_EQ(item.Holder(), kUnusedFloor);
        EXPECT_EQ(item.X(), 1234);
        EXPECT_EQ(item.Y(), -567);
    }
    EXPECT_EQ(streams.error.Text(), "");
}

TEST_F(JobItems, ACarriedItemStaysWithItsCarrierUntilTakenAway) {
    Character& carrier = Stand(4, 3, 0, 1);
    ItemInstance& item = Away(0, 800, 900);
    ASSERT_EQ(MoveItemInstance(kFirstJobItem, carrier.index, 0, 0, 0, 0), 1);
    PlaceJobItem(0);
    EXPECT_TRUE(item.Held());
    EXPECT_EQ(item.Holder(), 4);
    RemoveJobItem(0);
    EXPECT_FALSE(item.Held());
    EXPECT_EQ(item.Holder(), kUnusedFloor);
}

TEST_F(JobItems, AJobWithoutAPlaceOrWithoutAnItemDoesNothing) {
    // Job 2 has no points; job 3 lies past the index.
    for (const std::int32_t job : {2, 3}) {
        SCOPED_TRACE(job);
        streams.error.Clear();
        ItemInstance& item = Away(job, 10, 20);
        PlaceJobItem(job);
        EXPECT_EQ(item.Holder(), kUnusedFloor);
        EXPECT_EQ(streams.error.Text(),
                  "PlaceJobItem : job " + std::to_string(job) +
                      " has no place in the job table or the route network: its item stays "
                      "away\n");
    }
    // Only jobs 0 to 120 have items: instance 361 would lie past the table.
    const ItemInstance last = g_ItemInstances[kItemInstanceCount - 1];
    for (const std::int32_t job : {-1, kLastItemJob + 1, 500}) {
        PlaceJobItem(job);
        RemoveJobItem(job);
    }
    EXPECT_EQ(g_ItemInstances[kItemInstanceCount - 1].words[1], last.words[1]);
}

} // namespace
} // namespace world_test
