// Handle strings: capacities, assigning and appending (their own text too), comparisons,
// concatenation, case, the stream insertion, and a text block that may move while idle.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "core/handle_string.h"
#include "core/memory_broker.h"
#include "core/output_stream.h"
#include "support/library_heap.h"

namespace {

using kalv::test::LibraryHeap;

// Checks the text and the capacity of CHandleString after each way of making, changing and
// comparing it, and checks the heap where a wrong copy could damage it. Text() is how the tests
// read a string: it holds a TextLock only while the characters are copied into the returned
// std::string, so a check leaves no lock behind. The tests that use a heap declare it first, so it
// outlives the strings in it. The last test runs with no memory broker at all.
std::string Text(const CHandleString& s) {
    const CHandleString::TextLock lock(s);
    return lock.Text();
}

TEST(HandleString, CapacitiesFollowTheText) {
    LibraryHeap heap;
    struct Case {
        const char* name;
        // A function, so each string is built inside the loop. Where a case returns a local, the
        // compiler may copy it or not; a copy keeps its capacity, so the expected number is the
        // same.
        std::function<CHandleString()> make;
        // Counts the terminating null: "abc" needs 4 and an empty string 1.
        std::uint32_t capacity;
        const char* text;
    } cases[] = {
        {"default", [] { return CHandleString(); }, 1, ""},
        {"text", [] { return CHandleString("abc"); }, 4, "abc"},
        {"null text", [] { return CHandleString(static_cast<const char*>(nullptr)); }, 1, ""},
        {"character", [] { return CHandleString('x'); }, 2, "x"},
        {"unsigned character", [] { return CHandleString(static_cast<unsigned char>('y')); }, 2, "y"},
        {"signed character", [] { return CHandleString(static_cast<signed char>('z')); }, 2, "z"},
        {"capacity", [] { return CHandleString(std::uint32_t{10}); }, 10, ""},
        {"copy keeps the capacity",
         [] {
             // The explicit type picks the capacity constructor; the character constructors could
             // take a bare number too.
             CHandleString s(std::uint32_t{10});
             s.Assign("ab");
             return CHandleString(s);
         },
         10, "ab"},
        {"short text kept in place",
         [] {
             CHandleString s(std::uint32_t{10});
             s.Assign("ab");
             return s;
         },
         10, "ab"},
        {"longer text, exact new block",
         [] {
             // "ab" has a capacity of 3, too small for six characters and the null, so it becomes
             // 7 with no slack.
             CHandleString s("ab");
             s.Assign("abcdef");
             return s;
         },
         7, "abcdef"},
        {"string assigned: its capacity",
         [] {
             // Assigning another string takes over its capacity, here down from 12 to 5, while
             // assigning plain text that fits keeps the old one.
             CHandleString s("a long text");
             s.Assign(CHandleString(std::uint32_t{5}));
             return s;
         },
         5, ""},
        {"appended past the capacity",
         [] {
             CHandleString s('a');
             s.Append("bc");
             return s;
         },
         4, "abc"},
        {"appended within the capacity",
         [] {
             CHandleString s(std::uint32_t{8});
             s.Append("ab").Append(CHandleString("cd"));
             return s;
         },
         8, "abcd"},
    };
    for (const Case& c : cases) {
        const CHandleString s = c.make();
        EXPECT_EQ(s.GetCapacity(), c.capacity) << c.name;
        EXPECT_EQ(Text(s), c.text) << c.name;
    }
}

TEST(HandleString, OwnTextAssignedAndAppended) {
    LibraryHeap heap;
    CHandleString s("abc");
    s = s;
    EXPECT_EQ(Text(s), "abc");
    // Source and target are the same text. Three and three characters and the null need 7, more
    // than the capacity of 4, so the block has to grow.
    s.Append(s);
    EXPECT_EQ(Text(s), "abcabc");
    EXPECT_EQ(s.GetCapacity(), 7u);
    s.Append(s); // past the capacity: the old text is read before its block goes
    EXPECT_EQ(Text(s), "abcabcabcabc");

    CHandleString roomy(std::uint32_t{32});
    roomy.Assign("xyz");
    // The first byte appended overwrites the terminator of the source, so the length must be known
    // before copying; a copy that looked for the null on the way would run on.
    roomy.Append(roomy); // within the capacity
    EXPECT_EQ(Text(roomy), "xyzxyz");
    {
        const CHandleString::TextLock own(roomy);
        // Offset 2 of "xyzxyz" is "zxyz". Source and target overlap, so the bytes must be moved in
        // an order that doesn't overwrite what is still to be read.
        roomy.Assign(own.Text() + 2); // a part of its own text, in place
    }
    EXPECT_EQ(Text(roomy), "zxyz");
    {
        const CHandleString::TextLock own(s);
        // Offset 9 of the twelve characters leaves the last "abc". The source lies in the old
        // block, which must stay readable until the copy is done.
        s.Assign(own.Text() + 9); // a part of its own text, into a new block
    }
    EXPECT_EQ(Text(s), "abc");
    {
        const CHandleString::TextLock own(roomy);
        roomy.Append(own.Text() + 1);
    }
    EXPECT_EQ(Text(roomy), "zxyzxyz");
    // Finds damage to the heap that the texts themselves would not show.
    EXPECT_EQ(heap.Manager().Validate(), 1);
}

TEST(HandleString, CapacityWordNeverLetsATextRunPastItsBlock) {
    LibraryHeap heap;
    // Its text is compared at the end, to show an overrun from the strings worked on below.
    CHandleString neighbour("neighbour");
    CHandleString s("ab");
    // Changes the number but not the block, which was made for "ab". An Assign that trusted 1000
    // would write past its end.
    s.SetCapacity(1000);
    s.Assign("a text longer than the block");
    EXPECT_EQ(Text(s), "a text longer than the block");
    s.SetCapacity(1000);
    s.Append(" and longer still, past any rounding of the block");
    EXPECT_EQ(Text(s), "a text longer than the block and longer still, past any rounding of the block");
    // The opposite case: the number is too small for the text. Copying and assigning must still
    // carry the whole text, and the copy takes over the 0 as well.
    s.SetCapacity(0);
    const CHandleString copy(s);
    EXPECT_EQ(Text(copy), Text(s));
    EXPECT_EQ(copy.GetCapacity(), 0u);
    CHandleString assigned;
    assigned.Assign(s);
    EXPECT_EQ(Text(assigned), Text(s));
    const CHandleString empty(std::uint32_t{0});
    EXPECT_EQ(Text(empty), "");
    EXPECT_EQ(Text(neighbour), "neighbour");
    EXPECT_EQ(heap.Manager().Validate(), 1);
}

TEST(HandleString, ComparisonsAreByteWiseInEitherOrder) {
    LibraryHeap heap;
    // The sign is that of a compared with b. "\xE9" is 233 as an unsigned byte and sorts after "z"
    // at 122; compared as signed characters it would come out negative and sort first.
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"abc", "abc", 0}, {"abc", "abd", -1}, {"ab", "abc", -1},  {"abc", "ab", 1},
        {"", "", 0},       {"", "a", -1},      {"\xE9", "z", 1}, {"Z", "a", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << '"' << c.a << "\" vs \"" << c.b << '"');
        const CHandleString a(c.a), b(c.b);
        const auto check = [&](bool eq, bool ne, bool lt, bool le, bool gt, bool ge) {
            EXPECT_EQ(eq, c.sign == 0);
            EXPECT_EQ(ne, c.sign != 0);
            EXPECT_EQ(lt, c.sign < 0);
            EXPECT_EQ(le, c.sign <= 0);
            EXPECT_EQ(gt, c.sign > 0);
            EXPECT_EQ(ge, c.sign >= 0);
        };
        check(a == b, a != b, a < b, a <= b, a > b, a >= b);
        check(a == c.b, a != c.b, a < c.b, a <= c.b, a > c.b, a >= c.b);
        // With plain text on the left the operands must keep their order: "ab" < "abc" has to hold
        // here too, not its mirror image.
        check(c.a == b, c.a != b, c.a < b, c.a <= b, c.a > b, c.a >= b);
    }
}

TEST(HandleString, ConcatenationAndCase) {
    LibraryHeap heap;
    const CHandleString a("Ab"), b("cD");
    EXPECT_EQ(Text(a + b), "AbcD");
    EXPECT_EQ(Text(a + "-x"), "Ab-x");
    EXPECT_EQ(Text("x-" + b), "x-cD");
    EXPECT_EQ(Text(a), "Ab");

    CHandleString s("Mixed 9 \xC4"), out;
    // Changes the string itself and also stores the result in out. The byte "\xC4" is outside the
    // ASCII letters and stays as it is.
    s.ToUpper(out);
    EXPECT_EQ(Text(s), "MIXED 9 \xC4");
    EXPECT_EQ(Text(out), "MIXED 9 \xC4");
    // The string is its own output here, which must not lose the text.
    s.ToLower(s);
    EXPECT_EQ(Text(s), "mixed 9 \xC4");
}

TEST(HandleString, StreamWritesTheText) {
    LibraryHeap heap;
    struct Sink : CStreamSink {
        void Write(const char* text) override { written += text; }
        std::string written;
    } sink;
    char area[64];
    COutputStreamBuf buffer(area, sizeof area, &sink);
    COutputStream stream(&buffer);
    const CHandleString s("handle text");
    stream << "[" << s << "]\n";
    // No flush is called, so the whole line must have reached the sink once the newline is
    // inserted.
    EXPECT_EQ(sink.written, "[handle text]\n");
}

TEST(HandleString, TextBlockMayMoveWhileIdle) {
    LibraryHeap heap;
    // The heap may hold locked blocks already, so only the difference from this map counts. If the
    // idle string kept its text locked, the difference would be 2.
    const std::string before = heap.Manager().GetBlockMap();
    void* gap = MemNew(64); // locked for good, like every operator new block
    CHandleString s("movable text");
    const std::string with = heap.Manager().GetBlockMap();
    EXPECT_EQ(std::count(with.begin(), with.end(), 'l'), std::count(before.begin(), before.end(), 'l') + 1)
        << "only the operator new block is locked: " << with;
    // A hole in front of the text; compaction moves the text down (in a region heap).
    MemDelete(gap);
    heap.Manager().Compact(1);
    // Text() takes a new lock, so it finds the characters wherever compaction has put them.
    EXPECT_EQ(Text(s), "movable text");
    EXPECT_EQ(heap.Manager().Validate(), 1);
}

TEST(HandleString, WorksWithoutTheHeap) {
    // Stops the test if a broker is still set, as the lines below would then prove nothing about
    // working without one.
    ASSERT_EQ(g_pMemBroker, nullptr);
    CHandleString s("before ");
    s.Append("the heap");
    CHandleString copy(s);
    copy.Assign(s);
    EXPECT_EQ(Text(copy), "before the heap");
    EXPECT_TRUE(copy == s);
}

} // namespace
