// Value and timer statistics and the manager's table.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "core/output_stream.h"
#include "core/statistics.h"
#include "plat/testing/clock.h"
#include "support/library_heap.h"

namespace {

// A stream that hands on its lines as cstrm does, tabs widened to the next multiple of 8
// columns of the line; it keeps what it printed.
class TextStream : public CStreamSink {
public:
    COutputStream& operator*() { return m_stream; }
    std::string Text() const { return m_text; }
    void Write(const char* text) override { m_text += text; }

private:
    // The order of these members matters: m_buf takes the address of m_buffer and of this object,
    // and m_stream takes the address of m_buf, so each one is constructed after what it points to.
    // Destruction runs the other way round, and m_text goes last.
    std::string m_text;
    char m_buffer[kStreamBufferSize] = {};
    COutputStreamBuf m_buf{m_buffer, sizeof m_buffer, this};
    COutputStream m_stream{&m_buf};
};

// The fixture gives each test its own library heap, which exists before the test body creates a
// statistic and is gone only after the body has ended.
class Statistics : public ::testing::Test {
protected:
    kalv::test::LibraryHeap heap;

    // Each call prints to a new stream, so tabs are measured from column 0 and no text of an
    // earlier print is left over.
    static std::string Line(CStatistic& statistic) {
        TextStream stream;
        statistic.Print(*stream);
        return stream.Text();
    }
};

TEST_F(Statistics, ValueStatisticsCountEverySampleButTotalAllButTheFirst) {
    // The first sample raises only the count. With {9} the total and maximum stay 0 and the
    // minimum stays at its start value 4294967295, of which hex shows ffffff. In the last row the
    // total is 0x122345678, which wraps to 0x22345678 = 573855352, and a quarter of that is
    // 143463838 or 0x88d159e. With no samples the line is only dashes and has no name.
    const struct {
        std::initializer_list<std::uint32_t> samples;
        const char* hex;
        const char* decimal;
    } cases[] = {
        {{}, "----\n", "----\n"},
        {{9}, " 000000  000000  000000  ffffff  000001  one\n",
         "0       0       0       4294967295      1        one\n"},
        {{5, 7, 3}, " 000003  00000a  000007  000003  000003  one\n",
         "3       10      7       3       3        one\n"},
        // Hex shows the last six digits; the total wraps at 32 bits.
        {{0, 0x12345678, 0xF0000000, 0x20000000}, " 8d159e  345678  000000  345678  000004  one\n",
         "143463838       573855352       4026531840      305419896       4        one\n"},
    };
    for (const auto& c : cases) {
        auto* statistic = new CStatistic("one");
        for (const std::uint32_t sample : c.samples) statistic->AddSample(sample);
        EXPECT_EQ(Line(*statistic), c.hex);
        // Printing leaves the samples as they were, so the same object can be printed again in the
        // other base.
        statistic->decimal = 1;
        EXPECT_EQ(Line(*statistic), c.decimal);
        delete statistic;
    }
}

TEST_F(Statistics, TimerStatisticsTimeBetweenStartAndStop) {
    plat::testing::VirtualClock clock(1000);
    auto* timer = new CTimerStatistic("frame");
    EXPECT_EQ(Line(*timer), "----\n");
    // The total leaves out the first 20: 20 + 50 + 8 = 78. Dividing by all four timings gives 19,
    // or 13 in hex, with the remainder dropped. The maximum 50 prints as 32.
    const std::uint32_t timings[] = {20, 20, 50, 8};
    for (const std::uint32_t ms : timings) {
        timer->Start();
        clock.Advance(ms);
        EXPECT_EQ(timer->Stop(), 0);
        // These 100 ms pass while the timer is stopped. If the second Stop measured them, the
        // maximum would be 100 and the count would grow.
        clock.Advance(100);
        timer->Stop(); // stopped already: adds nothing
    }
    EXPECT_EQ(timer->count, 4);
    // The first timing is counted but not added: total 78, average 78 / 4.
    EXPECT_EQ(Line(*timer),
              " 000013.000 00004e.000 000032.000 000008.000 000004 frame\n");
    timer->decimal = 1;
    EXPECT_EQ(Line(*timer), "19      78      50      8       4 frame\n");
    delete timer;

    // A single timing shows the counting rule alone: the count is 1, the total and maximum are
    // still 0, and the minimum still has its start value.
    auto* once = new CTimerStatistic("once");
    once->Start();
    clock.Advance(5);
    once->Stop();
    EXPECT_EQ(Line(*once), " 000000.000 000000.000 000000.000 ffffff.000 000001 once\n");
    delete once;
}

TEST_F(Statistics, TheTableListsTheNewestFirstAndTheSwitchesChooseTheBase) {
    // The hex switch overrides even the decimal flag set on B, and the decimal switch wins when
    // both are on. B stands first in each table because it is attached after A.
    const struct {
        std::int32_t decimalSwitch;
        std::int32_t hexSwitch;
        const char* lines;
    } cases[] = {
        // Without a switch each statistic keeps its own choice ("B" asked for decimal).
        {0, 0, "3       10      7       3       3        B\n"
               " 000003  00000a  000007  000003  000003  A\n"},
        {1, 0, "3       10      7       3       3        B\n"
               "3       10      7       3       3        A\n"},
        {0, 1, " 000003  00000a  000007  000003  000003  B\n"
               " 000003  00000a  000007  000003  000003  A\n"},
        {1, 1, "3       10      7       3       3        B\n"
               "3       10      7       3       3        A\n"},
    };
    // The figure is taken before the first manager exists. Each manager is destroyed at the end of
    // its round together with A and B, so the use must be back at this value after the loop.
    const std::uint32_t usedBefore = heap.Manager().GetUsed();
    for (const auto& c : cases) {
        CStatisticsManager manager;
        auto* a = new CStatistic("A");
        auto* b = new CStatistic("B");
        b->decimal = 1;
        for (CStatistic* s : {a, b}) {
            for (const std::uint32_t sample : {5u, 7u, 3u}) s->AddSample(sample);
        }
        manager.Attach(a);
        manager.Attach(b);
        manager.decimalSwitch = c.decimalSwitch;
        manager.hexSwitch = c.hexSwitch;
        TextStream stream;
        manager.Print(*stream);
        const std::string dashes(61, '-');
        EXPECT_EQ(stream.Text(), "Stats Output\n" + dashes +
                                     "\nAverage  Total    Max     Min   nSamples  Desc\n" +
                                     c.lines + dashes + "\n");
    }
    EXPECT_EQ(heap.Manager().GetUsed(), usedBefore) << "the manager deletes what was attached";
}

} // namespace
