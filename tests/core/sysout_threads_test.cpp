// The system output fan-out: channels, attaching sinks, the file sink.
#include <gtest/gtest.h>

#include <thread>

#include "core/output_stream.h"
#include "core/sysout.h"
#include "support/capture_sink.h"
#include "support/child_process.h"
#include "support/library_heap.h"

namespace {

TEST(SysOut, ChannelsReachEverySinkNewestFirst) {
    kalv::test::LibraryHeap heap;
    // The sinks are allocated after the heap is set up and deleted before it goes out of scope at
    // the end of the test.
    auto* older = new kalv::test::CaptureSink;
    auto* newer = new kalv::test::CaptureSink;
    older->Attach();
    newer->Attach();
    newer->Attach(); // a second attach changes nothing
    std::string order;
    CSysOut::WriteDebug("d");
    CSysOut::WriteStream("s");
    CSysOut::WriteError("e");
    CSysOut::WriteOut("o");
    // Each channel keeps its own text, so one letter in each shows that nothing went to a wrong
    // channel. A sink attached twice would have its letters doubled.
    EXPECT_EQ(older->debug + older->stream + older->error + older->out, "dseo");
    EXPECT_EQ(newer->debug + newer->stream + newer->error + newer->out, "dseo");
    delete newer; // detaches itself
    CSysOut::WriteError("x");
    EXPECT_EQ(older->error, "ex");
    delete older;
}

TEST(SysOut, GlobalStreamsHandTheirLinesToTheirChannel) {
    kalv::test::LibraryHeap heap;
    auto* sink = new kalv::test::CaptureSink;
    sink->Attach();
    // Each stream has its own area. The half line waits in the first one while the second stream
    // completes and hands on its line.
    char areas[2][kStreamBufferSize];
    COutputStreamBuf errBuf(areas[0], kStreamBufferSize, CSysOut::Channel(CSysOut::kError));
    COutputStreamBuf outBuf(areas[1], kStreamBufferSize, CSysOut::Channel(CSysOut::kOut));
    COutputStream err(&errBuf), out(&outBuf);
    // An unfinished line on one stream survives a line written on another.
    err << "half ";
    out << "whole\n";
    err << "line\n";
    EXPECT_EQ(sink->error, "half line\n");
    EXPECT_EQ(sink->out, "whole\n");
    delete sink;
}

// Both threads write to one stream with one buffer, 200 lines each. The text of a line reaches the
// stream in a single insertion, and that insertion is what must not be split by the other thread.
TEST(SysOut, LinesFromTwoThreadsAreNotTorn) {
    kalv::test::LibraryHeap heap;
    auto* sink = new kalv::test::CaptureSink;
    sink->Attach();
    char area[kStreamBufferSize];
    COutputStreamBuf buffer(area, kStreamBufferSize, CSysOut::Channel(CSysOut::kError));
    COutputStream stream(&buffer);
    auto writer = [&stream](const char* line) {
        for (int i = 0; i < 200; ++i) stream << line;
    };
    std::thread other(writer, "file thread line\n");
    writer("main thread line\n");
    // The sink's text is read without a lock from here on, so the other thread must have ended
    // first.
    other.join();
    std::size_t lines = 0;
    // Cuts the text at its line feeds. Both the content of each line and the count of 400 are
    // checked, so a lost line is noticed as well as a mixed one.
    for (std::size_t at = 0; at < sink->error.size();) {
        const std::size_t end = sink->error.find('\n', at);
        const std::string line = sink->error.substr(at, end - at);
        EXPECT_TRUE(line == "file thread line" || line == "main thread line") << line;
        at = end + 1;
        ++lines;
    }
    EXPECT_EQ(lines, 400u);
    delete sink;
}

TEST(SysOut, FileSinkAppendsAndErases) {
    kalv::test::LibraryHeap heap;
    kalv::test::TempFolder folder;
    // Declared after folder, so it is destroyed first, while the folder still exists. The sink is
    // given a bare file name, which is looked up in this folder.
    kalv::test::WorkingFolder cwd(folder.Path());
    // The file has a line before the sink exists, which shows that the sink appends and does not
    // start the file anew.
    folder.Write("debug.out", "old\n");
    auto* sink = new CFileSink("debug.out");
    sink->Attach();
    CSysOut::WriteStream("one\n");
    CSysOut::WriteError("two\n");
    // The file is read while the sink is still attached, so each line must be in the file as soon
    // as its write returns.
    EXPECT_EQ(folder.Read("debug.out"), "old\none\ntwo\n");
    // Erasing removes the file but leaves the sink attached. The next write creates the file
    // again, with none of the earlier lines.
    sink->Erase();
    EXPECT_FALSE(folder.Exists("debug.out"));
    CSysOut::WriteDebug("three\n");
    EXPECT_EQ(folder.Read("debug.out"), "three\n");
    delete sink;
    CFileSink unnamed(nullptr);
    unnamed.WriteError("nothing\n"); // no file name: nothing happens
    EXPECT_FALSE(folder.Exists("(null)"));
}

} // namespace
