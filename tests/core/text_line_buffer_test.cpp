// The text window's line buffer: pieces and line feeds, colours, the count of lines shown,
// dropping the oldest line when every line is in use, and memory that cannot be had.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/text_line_buffer.h"
#include "plat/testing/faults.h"

namespace {

struct Appended {
    const char* text;
    plat::COLORREF colour;
};

// A copy of a shown line that holds its text by value, so two lists of lines can be compared with
// == and do not depend on the buffer afterwards.
struct Shown {
    std::string text;
    plat::COLORREF colour;
    bool operator==(const Shown&) const = default;
};

// Buffers come from TextLineBuffer::Create and have to go back through Destroy, so the smart
// pointer must not use plain delete.
struct BufferDeleter {
    void operator()(TextLineBuffer* buffer) const { TextLineBuffer::Destroy(buffer); }
};
using Buffer = std::unique_ptr<TextLineBuffer, BufferDeleter>;

// The text pointer may be null for a line without text, and a std::string must not be made from
// null, so such a line is read as "".
std::vector<Shown> LinesOf(const TextLineBuffer& buffer) {
    std::vector<Shown> lines;
    for (std::int32_t i = 0; i < buffer.Count(); ++i) {
        const TextLine& line = buffer.Line(i);
        lines.push_back({line.text ? line.text : "", line.colour});
    }
    return lines;
}

// A COLORREF holds red in its lowest byte and blue in its third, so red is 0x0000FF and not
// 0xFF0000.
constexpr plat::COLORREF kGreen = 0x008000, kRed = 0x0000FF, kBlue = 0xFF0000;

TEST(TextLineBuffer, PiecesAndLineFeedsMakeTheLinesShown) {
    // Each case starts with an empty buffer and appends its pieces in order. A line takes the
    // colour of the piece last added to it, and a line feed ends a line without showing a new one
    // until more text comes. With capacity 2, the five lines a to e drop a, b and c in a single
    // call.
    struct Case {
        const char* what;
        std::int32_t capacity;
        std::vector<Appended> appended;
        std::vector<Shown> lines;
    } cases[] = {
        {"a line written in two parts takes the last part's colour",
         10,
         {{"abc", kGreen}, {"def\n", kRed}},
         {{"abcdef", kRed}}},
        {"an unfinished line is shown and counted",
         10,
         {{"one\ntwo", kGreen}},
         {{"one", kGreen}, {"two", kGreen}}},
        {"empty lines are lines, a trailing line feed starts none",
         10,
         {{"\n\nx\n", kBlue}},
         {{"", kBlue}, {"", kBlue}, {"x", kBlue}}},
        {"a full buffer still shows every line",
         3,
         {{"1\n2\n3\n", kGreen}},
         {{"1", kGreen}, {"2", kGreen}, {"3", kGreen}}},
        {"a fourth line drops the first",
         3,
         {{"1\n2\n3\n", kGreen}, {"4\n", kRed}},
         {{"2", kGreen}, {"3", kGreen}, {"4", kRed}}},
        {"an unfinished line on a full buffer drops the first too",
         3,
         {{"1\n2\n3\n", kGreen}, {"4", kRed}},
         {{"2", kGreen}, {"3", kGreen}, {"4", kRed}}},
        {"many lines at once keep the newest",
         2,
         {{"a\nb\nc\nd\ne", kBlue}},
         {{"d", kBlue}, {"e", kBlue}}},
    };
    for (const Case& c : cases) {
        Buffer buffer(TextLineBuffer::Create(c.capacity));
        ASSERT_TRUE(buffer);
        EXPECT_EQ(buffer->Count(), 0);
        for (const Appended& a : c.appended)
            buffer->Append(a.text, a.colour);
        EXPECT_EQ(LinesOf(*buffer), c.lines) << c.what;
    }
}

TEST(TextLineBuffer, MovingAndAppendingClearTheSelection) {
    Buffer buffer(TextLineBuffer::Create(3));
    // The third line has no line feed yet, so the next piece is added to it and no new line is
    // started.
    buffer->Append("1\n2\n3", kGreen);
    for (std::int32_t i = 0; i < 3; ++i)
        buffer->Line(i).selected = 1;
    buffer->Append("+\n", kRed);
    EXPECT_EQ(buffer->Line(2).selected, 0); // appended to
    EXPECT_EQ(buffer->Line(0).selected, 1);
    buffer->Append("4\n", kRed); // drops "1"
    EXPECT_EQ(LinesOf(*buffer), (std::vector<Shown>{{"2", kGreen}, {"3+", kRed}, {"4", kRed}}));
    for (std::int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(buffer->Line(i).selected, 0) << i;
}

TEST(TextLineBuffer, MemoryThatCannotBeHad) {
    // A buffer without lines is refused with a null result, the same answer as for memory that
    // cannot be had.
    EXPECT_EQ(TextLineBuffer::Create(0), nullptr);
    {
        // The limit stands in a block of its own, so it has ended before the next buffer is
        // created.
        plat::testing::HeapAllocLimit limit(1000);
        EXPECT_EQ(TextLineBuffer::Create(10240), nullptr);
    }
    Buffer buffer(TextLineBuffer::Create(4));
    buffer->Append("kept", kGreen);
    const std::string longer(2000, 'x');
    {
        // The buffer already holds "kept" when the limit begins, so it is the growth of an
        // existing line that fails, and the old text must survive it.
        plat::testing::HeapAllocLimit limit(1000);
        buffer->Append(longer.c_str(), kRed);
    }
    // The text for which there was no room is lost; the line keeps what it had.
    ASSERT_EQ(buffer->Count(), 1);
    EXPECT_STREQ(buffer->Line(0).text, "kept");
}

} // namespace
