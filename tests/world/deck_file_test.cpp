// The test kit's deck writers read back through the game's own deck reader: every table in its
// offset units, the rooms' shared sides as matching open edges, the packs' layout, a file whose
// lists lie past 16-bit offsets refused rather than written wrong, and a model count past the
// file read as one problem.
#include <gtest/gtest.h>

#include <string>

#include "support/file_test_support.h"
#include "testkit/ctr_writer.h"
#include "testkit/deck_file_writer.h"
#include "world/deck_data.h"

namespace {

using namespace kalv::testkit;

ModelDescription Box() {
    return {{BoxModel(50, {})}};
}

TEST(DeckFile, EveryTableReadsBackInItsUnits) {
    DeckDescription deck;
    deck.cells = ConvexRooms({RectangleRoom(0, 0, 1000, 1000), RectangleRoom(1000, 0, 2000, 1000)});
    deck.cells[1].contents.push_back(0x3005);
    deck.cells[1].objects = {{1024, 3, -1, 1, 2, 1500, 40, 600, true},
                             {0, 0, 4, 0, 0, 1200, 0, 300, false}};
    deck.models = {Box(), Box()};
    deck.doors = {{1, 0, 1, 1024, true, 1, 5, 1000, 500}};
    deck.sceneryModels = {{0, 1}, {1, 2}};
    const std::optional<Bytes> bytes = WriteDeckFile(deck);
    ASSERT_TRUE(bytes.has_value());
    const DeckReader r(bytes->data(), static_cast<std::uint32_t>(bytes->size()), 0, 2);
    EXPECT_EQ(r.ReportProblems(), 0);

    const DeckList edges = r.Edges(0);
    ASSERT_EQ(edges.count, 4u);
    EXPECT_EQ(static_cast<std::int16_t>(r.U16(edges.at)), 16384) << "1.14 direction along x";
    EXPECT_EQ(r.U16(edges.at + 2), 0);
    EXPECT_EQ(r.EdgeNeighbour(edges, 0), -1);
    EXPECT_EQ(r.EdgeNeighbour(edges, 1), 1) << "the shared side opens into cell 1";
    const DeckList back = r.Edges(1);
    EXPECT_EQ(r.EdgeNeighbour(back, 3), 0);
    // The shared side runs both ways with the same end points.
    EXPECT_EQ(r.U16(edges.at + 16 + 4), r.U16(back.at + 48 + 8));
    EXPECT_EQ(r.U16(edges.at + 16 + 10), r.U16(back.at + 48 + 6));

    const DeckList contents = r.Contents(1);
    ASSERT_EQ(contents.count, 3u);
    EXPECT_EQ(r.ContentEntry(contents, 0), 1);
    EXPECT_EQ(r.ContentEntry(contents, 1), 0);
    EXPECT_EQ(r.ContentEntry(contents, 2), 0x3005);
    EXPECT_EQ(r.Objects(0).count, 0u);
    const DeckList objects = r.Objects(1);
    ASSERT_EQ(objects.count, 2u);
    const auto head = static_cast<std::int16_t>(r.U16(objects.at));
    EXPECT_EQ(head >> 10, 3);
    EXPECT_EQ(head & 0x1FF, 128) << "the heading / 8";
    EXPECT_EQ(r.U8(objects.at + 2), 1);
    EXPECT_EQ(r.U8(objects.at + 3), 2);
    EXPECT_EQ(r.U16(objects.at + 6), 40);
    EXPECT_EQ(r.U16(objects.at + 10), 1);
    EXPECT_EQ(static_cast<std::int16_t>(r.U16(objects.at + 12)) >> 10, -5) << "emitter 4 is -4 - 1";

    EXPECT_GE(r.ModelWords(0), 0);
    EXPECT_GT(r.ModelWords(1), r.ModelWords(0));
    EXPECT_EQ(r.ModelWords(2), -1);
    EXPECT_EQ(r.U32(static_cast<std::uint64_t>(r.Table(2))), 3u) << "word 0 is the models + 1";
    const DeckList doors = r.Doors();
    ASSERT_EQ(doors.count, 1u);
    EXPECT_EQ(r.U8(doors.at), 1);
    EXPECT_EQ(r.U8(doors.at + 3), 1);
    EXPECT_EQ(r.U16(doors.at + 4), 0x8000 | 128);
    EXPECT_EQ(r.U8(doors.at + 7), 5);
    std::int16_t first = 0, count = 0, x = 0, y = 0;
    ASSERT_TRUE(r.SceneryModel(1, first, count));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(r.SceneryModel(24, first, count));
    ASSERT_TRUE(r.CellPoint(1, x, y));
    EXPECT_EQ(x, 1500);
    EXPECT_EQ(y, 500);
}

TEST(DeckFile, APartlySharedSideIsSplitWhereTheRoomsMeet) {
    // A wide room with two rooms above it, each sharing part of its top side.
    const auto cells =
        ConvexRooms({RectangleRoom(0, 0, 3000, 1000), RectangleRoom(0, 1000, 1000, 2000),
                     RectangleRoom(2000, 1000, 3000, 2000)});
    std::vector<std::int16_t> top;
    for (const DeckEdge& e : cells[0].edges) {
        // The room lies on the left of every edge.
        const std::int64_t cross = std::int64_t{e.b.x - e.a.x} * (500 - e.a.y) -
                                   std::int64_t{e.b.y - e.a.y} * (1500 - e.a.x);
        EXPECT_GT(cross, 0);
        if (e.a.y == 1000 && e.b.y == 1000) top.push_back(e.neighbour);
    }
    EXPECT_EQ(top, (std::vector<std::int16_t>{2, -1, 1}));
    EXPECT_EQ(cells[0].contents, (std::vector<std::uint16_t>{0, 2, 1}));
}

TEST(DeckFile, ListsPastSixteenBitOffsetsAreRefused) {
    DeckDescription deck;
    deck.cells.resize(3);
    deck.cells[0].contents.assign(40000, 0);
    std::string error;
    EXPECT_FALSE(WriteDeckFile(deck, &error).has_value());
    EXPECT_NE(error.find("cell 1"), std::string::npos) << error;
}

// Every table at word 5, where the model count stands with `words` model words after it: a
// count past the words the file holds is one line, whatever it names, and no model after it
// is looked at; the doors after a count the file holds are looked for.
TEST(DeckFile, AModelCountPastTheFileIsOneLine) {
    const struct Case {
        const char* name;
        std::uint32_t count;
        std::uint32_t words;
        const char* line; // none: the count is sound
    } cases[] = {
        {"all bits set in a file of 24 bytes", 0xFFFFFFFF, 0,
         "a model count past the end of the file, count 4294967295 ignored\n"},
        {"one past the words held", 4, 2,
         "a model count past the end of the file, count 4 ignored\n"},
        {"as many as the words held", 3, 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file(4 * (kDeckTableCount + 1 + c.words), 0);
        for (int k = 0; k < kDeckTableCount; ++k)
            PutLE32(file, 4 * static_cast<std::size_t>(k), 5);
        PutLE32(file, 4 * kDeckTableCount, c.count);
        kalv::test::LibraryStreams streams;
        const DeckReader r(file.data(), static_cast<std::uint32_t>(file.size()), 3, 0);
        const std::int32_t lines = r.ReportProblems();
        const std::string errors = streams.error.Text();
        EXPECT_EQ(errors.find("a model outside the file"), std::string::npos) << errors;
        if (c.line) {
            EXPECT_EQ(lines, 1);
            EXPECT_EQ(errors, std::string("Deck 3 (DOCK.DAT): ") + c.line);
        } else {
            EXPECT_EQ(errors.find("model count"), std::string::npos) << errors;
            EXPECT_NE(errors.find("a door table outside the file, models 3"), std::string::npos)
                << errors;
        }
    }
}

TEST(DeckFile, ThePackHoldsTheRoomModelTableInSectorZero) {
    const DeckPack pack = WriteDeckPack({Box(), ModelDescription{}, Box()}, {Box(), Box()});
    ASSERT_GE(pack.pack.size(), 3 * kModelSectorSize);
    const DeckReader r(pack.pack.data(), static_cast<std::uint32_t>(pack.pack.size()), 0, 0);
    EXPECT_EQ(r.U16(0), 1) << "the first room model starts at sector 1";
    EXPECT_EQ(r.U16(2), 1);
    EXPECT_EQ(r.U32(4), 0u) << "a cell without a model";
    EXPECT_EQ(r.U16(8), 2);
    ASSERT_EQ(pack.sceneryRanges.size(), 2u);
    EXPECT_EQ(pack.sceneryRanges[1][0], 1);
    EXPECT_EQ(pack.machine.size() % kModelSectorSize, 0u);
}

} // namespace
