// The geometry unit: transforms and projections against hand-computed points, the point that
// is not projected at Z = 0, the Z table with its message, and the renderer's timers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/memory_handle.h"
#include "core/statistics.h"
#include "port/geometry_unit.h"
#include "support/file_test_support.h"
#include "support/library_heap.h"

namespace {

// Checks the geometry unit, which keeps its rotation, translation, projection distance and screen
// offset as shared state. A test first loads the parts it needs, and the transform calls then work
// from what was loaded. The fixture starts the unit before each of its tests and frees the Z table
// afterwards. The timer tests at the end do without the fixture, because they must put their own
// statistics manager in place before the unit starts.
class GeometryUnitTest : public ::testing::Test {
protected:
    GeometryUnitTest() { InitGeometryUnit(); }
    ~GeometryUnitTest() override { FreeZTable(); }

    // Members are built before the constructor's body and destroyed after the destructor's body,
    // so the heap is there both when the unit starts and when the Z table is freed.
    kalv::test::LibraryHeap heap;
    kalv::test::LibraryStreams streams;
};

// A quarter turn about y: x goes to -z, z to x. Placed 1000 ahead and 100 to the right.
void LoadQuarterTurnPlacement() {
    RotationMatrix r;
    RotationY(1024, r);
    SetGeomRotation(r);
    TransformMatrix placement;
    placement.translation = {100, -50, 1000};
    SetGeomTranslation(placement);
}

TEST_F(GeometryUnitTest, RotTransTurnsMovesAndGivesAQuarterOfZAsDepth) {
    LoadQuarterTurnPlacement();
    LongVector out;
    std::int32_t depth = 0;
    EXPECT_EQ(RotTrans(77, {200, 30, 400}, out, depth), 77);
    // Ry(1024) = [[0, 0, 1], [0, 1, 0], [-1, 0, 0]]: (200, 30, 400) -> (400, 30, -200).
    EXPECT_EQ(out, (LongVector{500, -20, 800}));
    EXPECT_EQ(depth, 200);
    LongVector turned;
    // Only the rotation applies here: the result is RotTrans's point without the translation (100,
    // -50, 1000).
    ApplyGeomToVector({200, 30, 400}, turned);
    EXPECT_EQ(turned, (LongVector{400, 30, -200}));
}

TEST_F(GeometryUnitTest, RotTransPersProjectsByTheDistanceAroundTheScreenOffset) {
    LoadQuarterTurnPlacement();
    SetZTableDistance(240);
    SetGeomScreenOffset(160, 120);
    struct Case {
        ShortVector v;
        ScreenXY screen;
        std::int32_t depth;
    };
    const Case cases[] = {
        // (400, 30, -200) + T = (500, -20, 800): 500 x 240 / 800 + 160, -20 x 240 / 800 + 120.
        {{200, 30, 400}, {310, 114}, 200},
        // Behind the eye: Z = -200, the point lands mirrored.
        {{1200, 0, 0}, {40, 180}, -50},
    };
    for (const Case& c : cases) {
        ScreenXY screen;
        // flag starts at 5 so that the expected 0 proves the call wrote it.
        std::int32_t depth = 0, flag = 5;
        EXPECT_EQ(RotTransPers(9, c.v, screen, depth, flag), 9);
        EXPECT_EQ(screen, c.screen);
        EXPECT_EQ(depth, c.depth);
        EXPECT_EQ(flag, 0);
    }
    // The origin lands on the translation itself: 100 x 240 / 1000 + 160 = 184 and -50 x 240 /
    // 1000 + 120 = 108. Its depth would be 250; the single depth returned, 200, is that of the
    // point given both first and last.
    const ShortVector four[4] = {{200, 30, 400}, {1200, 0, 0}, {0, 0, 0}, {200, 30, 400}};
    ScreenXY screens[4];
    std::int32_t depth = 0, flag = 0;
    RotTransPers4(0, four, screens, depth, flag);
    EXPECT_EQ(screens[0], (ScreenXY{310, 114}));
    EXPECT_EQ(screens[1], (ScreenXY{40, 180}));
    EXPECT_EQ(screens[2], (ScreenXY{184, 108}));
    EXPECT_EQ(depth, 200);
}

// With Z = 0 there is nothing to divide by, so the screen point keeps what the caller had in it,
// while depth and flag are still written. A caller has to give the screen point a value beforehand
// if it reads it afterwards.
TEST_F(GeometryUnitTest, AtZZeroTheScreenPointIsLeftAlone) {
    TransformMatrix placement;
    placement.translation = {10, 10, 0};
    SetGeomTranslation(placement);
    ScreenXY screen{-7, -8};
    std::int32_t depth = 99, flag = 3;
    RotTransPers(0, {0, 0, 0}, screen, depth, flag);
    EXPECT_EQ(screen, (ScreenXY{-7, -8}));
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(flag, 0);
}

TEST_F(GeometryUnitTest, ApplyGeomToMatrixMultipliesFromTheLeft) {
    // Turns about different axes do not commute, so a product taken in the other order would fail.
    RotationMatrix y, x, expected, out;
    RotationY(512, y);
    RotationX(300, x);
    SetGeomRotation(y);
    ApplyGeomToMatrix(x, out);
    MatrixMul(y, x, expected);
    EXPECT_EQ(out, expected);
}

TEST_F(GeometryUnitTest, TheZTableIsRebuiltAndAnnouncedOnlyWhenTheDistanceChanges) {
    SetZTableDistance(1000);
    EXPECT_EQ(streams.stream.Text(), "") << "1000 is the unit's distance already";
    SetZTableDistance(240);
    SetZTableDistance(240);
    EXPECT_EQ(streams.stream.Text(), "Creating Z Table array\n");
    const std::int32_t* table = GeomZTable();
    ASSERT_NE(table, nullptr);
    struct Case {
        std::int32_t z;
        std::int32_t entry;
    };
    // An entry is distance x 65536 / z in integer division, so 2047 gives 15728640 / 2047 = 7683.
    // The index is offset by kZTableZero to make room for negative z; the cases include both ends,
    // -2048 and 2047.
    const Case cases[] = {{1, 240 * 65536},           {-1, -240 * 65536},
                          {2, 120 * 65536},           {-2, -120 * 65536},
                          {2047, 240 * 65536 / 2047}, {-2048, -240 * 65536 / 2048}};
    for (const Case& c : cases)
        EXPECT_EQ(table[c.z + kZTableZero], c.entry) << "z " << c.z;
    SetZTableDistance(160);
    EXPECT_EQ(streams.stream.Text(), "Creating Z Table array\nCreating Z Table array\n");
    // table was fetched before the distance changed, so this also requires a rebuild to refill the
    // same array. Pointers already handed out would go stale otherwise.
    EXPECT_EQ(table[1 + kZTableZero], 160 * 65536);
    EXPECT_EQ(GeomUnit().projection, 160);
}

TEST(GeometryUnitTimers, TheRenderersTimersAreAttachedOnceAndNeverStarted) {
    kalv::test::LibraryHeap heap;
    CStatisticsManager manager;
    CStatisticsManager* previous = g_pStatisticsManager;
    g_pStatisticsManager = &manager;
    InitGeometryUnit();
    // The second start must not attach the timers again; a duplicate would show up in the list of
    // names.
    InitGeometryUnit();
    // The global goes back before the first ASSERT, which could leave the test early with the
    // pointer still on a local manager.
    g_pStatisticsManager = previous;
    FreeZTable();
    std::vector<std::string> names;
    // The list links handles, and an object is reachable only through a lock. The next handle is
    // therefore read inside the body, while the lock is held.
    for (CMEM* handle = manager.list.head; handle;) {
        CMemLock lock(handle);
        auto* timer = dynamic_cast<CTimerStatistic*>(lock.get<CStatistic>());
        ASSERT_NE(timer, nullptr);
        names.push_back(timer->Name());
        EXPECT_EQ(timer->running, 0);
        EXPECT_EQ(timer->count, 0);
        handle = timer->next;
    }
    // Sorting keeps the check independent of the order in which the timers are attached.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"BACK CULL", "BSP Traversal + primitive start",
                                               "EXTENT", "RotTransPersVerts"}));
}

// Freed before their manager goes, the timers leave the manager's other statistics and give
// their memory back; the next start of the unit makes them again.
TEST(GeometryUnitTimers, FreeingTheTimersLeavesTheManagersOwnStatistics) {
    kalv::test::LibraryHeap heap;
    CStatisticsManager manager;
    CStatisticsManager* previous = g_pStatisticsManager;
    g_pStatisticsManager = &manager;
    manager.Attach(new CStatistic("Frames"));
    // Measured after Frames is attached, so that only what the unit itself takes and gives back
    // can change the figure.
    const std::uint32_t used = heap.Manager().GetUsed();
    const auto names = [&manager] {
        std::vector<std::string> list;
        for (CMEM* handle = manager.list.head; handle;) {
            CMemLock lock(handle);
            list.push_back(lock.get<CStatistic>()->Name());
            handle = lock.get<CStatistic>()->next;
        }
        return list;
    };
    for (int round = 0; round < 2; ++round) {
        InitGeometryUnit();
        // The four timers and Frames. The second round gets five again only if freeing also lets
        // the next start create the timers anew.
        EXPECT_EQ(names().size(), 5u);
        FreeRendererTimers();
        FreeZTable();
        EXPECT_EQ(names(), std::vector<std::string>{"Frames"});
        // Both the timers and the Z table have to be released before the figure can return to its
        // starting value.
        EXPECT_EQ(heap.Manager().GetUsed(), used);
    }
    g_pStatisticsManager = previous;
}

} // namespace
