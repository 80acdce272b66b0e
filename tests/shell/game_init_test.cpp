// The shell's start-up: the game's memory settings overridden from the command line, and the
// small routines (colour-cube table, debug-option handlers, console stubs).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/memory_system_heap.h"
#include "shell/game_init.h"
#include "support/child_process.h"
#include "support/library_heap.h"

namespace {

// Computes, in the test itself, the heap total the started program should print, and checks tables
// of small routines against worked values. AlignUp rounds a size up to a multiple of
// kMemAlignment, leaving exact multiples alone, and takes 64 bits so that the addition cannot
// wrap. HeapReport builds on it to form the text searched for in the program's output. The
// remaining tests call the routines directly and need no child process.
std::uint32_t AlignUp(std::uint64_t value) {
    return static_cast<std::uint32_t>((value + kMemAlignment - 1) / kMemAlignment * kMemAlignment);
}

// The main heap's size as the memory report gives it, for a memory size and handle count.
std::string HeapReport(std::uint32_t memorySize, std::uint32_t handles) {
    // The heap's own object and a table of handles + 4 bytes come off the memory size, each
    // rounded up by itself; what is left is rounded down.
    const std::uint32_t used = AlignUp(sizeof(CMainHeapManager)) + AlignUp(handles + 4);
    char text[32];
    std::snprintf(text, sizeof text,
                  "tot=%08x:", (memorySize - used) / kMemAlignment * kMemAlignment);
    return text;
}

// An option that is not given keeps its default, so the last case changes the handle count but
// still expects 0xE00000 bytes. The handle count is seen only through the total, which shrinks as
// the table grows.
TEST(GameInit, MemoryOptionsOverrideTheGamesSettings) {
    struct Case {
        std::vector<std::string> arguments;
        std::uint32_t memorySize, handles;
    } cases[] = {
        {{"/+debugconsole"}, 0xE00000, 2500},
        {{"/+debugconsole", "/memsize=3000000", "/numcmems=700"}, 3000000, 700},
        {{"/+debugconsole", "/numcmems=4000"}, 0xE00000, 4000},
    };
    for (const Case& c : cases) {
        // New folders for each case keep files written by one run away from the next.
        kalv::test::TempFolder folder, data;
        const auto r = kalv::test::RunProgram(WINKALV_PATH, c.arguments, folder.Path(),
                                              {{"KALV_DATA_DIR", data.Path()}});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_NE(r.output.find("fl=810fff01:" + HeapReport(c.memorySize, c.handles)),
                  std::string::npos)
            << c.memorySize << " " << c.handles << "\n"
            << r.output;
    }
}

// Red and blue are n * 256 / 6 and green is n * 256 / 7, fractions dropped, so the top steps are
// 213 and 219, not 255.
TEST(ColourCube, EntriesRunBlueInnermostAndRedOutermost) {
    // Declared before the cube so that it is destroyed after it.
    kalv::test::LibraryHeap heap;
    CColourCube cube;
    const std::uint8_t* table = cube.Table();
    ASSERT_NE(table, nullptr);
    struct Case {
        int red, green, blue; // steps
        std::uint8_t r, g, b;
    } cases[] = {
        {0, 0, 0, 0, 0, 0},      {0, 0, 1, 0, 0, 42},     {0, 1, 0, 0, 36, 0},
        {1, 0, 0, 42, 0, 0},     {2, 3, 4, 85, 109, 170}, {5, 6, 5, 213, 219, 213},
        {3, 6, 2, 128, 219, 85},
    };
    for (const Case& c : cases) {
        // Steps 2, 3, 4 give (2 * 7 + 3) * 6 + 4 = 106, which starts at byte 424.
        const int entry = (c.red * 7 + c.green) * 6 + c.blue;
        const std::uint8_t* e = table + 4 * entry;
        EXPECT_EQ(e[0], c.r) << entry;
        EXPECT_EQ(e[1], c.g) << entry;
        EXPECT_EQ(e[2], c.b) << entry;
        EXPECT_EQ(e[3], 0) << entry;
    }
    for (int i = 4 * CColourCube::kEntries; i < CColourCube::kBytes; ++i)
        EXPECT_EQ(table[i], 0) << "past the last entry at " << i;
}

TEST(DebugHandlers, EachStoresItsModeAndAnswersOne) {
    for (int i = 0; i < kDebugHandlerCount; ++i) {
        // Both words are cleared before every call, so a zero afterwards shows that the handler
        // left the other word alone. Handler 5, for instance, must leave 8193 in g_DebugWord2
        // only.
        g_DebugWord1 = 0;
        g_DebugWord2 = 0;
        EXPECT_EQ(g_DebugHandlers[i](), 1) << i;
        if (i < 4) {
            EXPECT_EQ(g_DebugWord1, 4096 + i);
            EXPECT_EQ(g_DebugWord2, 0);
        } else {
            EXPECT_EQ(g_DebugWord1, 0);
            EXPECT_EQ(g_DebugWord2, 8192 + i - 4);
        }
    }
}

TEST(ConsoleStubs, EveryEntryAnswersZero) {
    for (const ConsoleStub stub : g_ConsoleStubs) {
        // A null entry ends the test here instead of crashing in the call below.
        ASSERT_NE(stub, nullptr);
        EXPECT_EQ(stub(), 0);
    }
}

} // namespace
