// The main heap through a program's life, run in child processes with the library's own
// operator new: its size from the settings and the options, the start-up failure box,
// operator new and delete before, during and after the heap, and the QUIT reports.
#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <string>

#include "core/lib_main.h"
#include "core/memory_broker.h"
#include "core/memory_system_heap.h"
#include "core/subsystem.h"
#include "plat/testing/exit_trap.h"
#include "plat/testing/faults.h"
#include "plat/testing/message_boxes.h"
#include "plat/user.h"
#include "support/child_process.h"
#include "support/lib_form.h"

namespace {

// What the application's main function saw, written to standard output by the child.
std::string g_report;

// A failed check adds its text to g_report instead of raising a test assertion, because it runs in
// the child process. The parent expects empty output, so a single collected line is enough to fail
// the test.
void Check(bool ok, const char* what) {
    if (!ok) g_report += std::string(what) + "\n";
}

// Runs as the application's main function, between start-up and QUIT, because both globals must
// point at a live heap when they are read. The line's format has to match the expected text built
// in the test.
int PrintHeap(COptionStore&) {
    std::printf("pool=%u heap=%u\n", g_pMainHandlePool->GetCapacity(),
                g_pMemBroker->MainManager()->HeapSize());
    return 0;
}

// Rounds up to a multiple of the alignment and leaves exact multiples alone. With an alignment of
// 16, 104 gives (104 + 15) / 16 * 16 = 112. The sum is taken in 64 bits, so it cannot wrap near
// the 32-bit limit.
std::uint32_t AlignUp(std::uint64_t value) {
    return static_cast<std::uint32_t>((value + kMemAlignment - 1) / kMemAlignment * kMemAlignment);
}

// The heap behind the manager object and the block map's text.
std::uint32_t HeapSizeFor(std::uint32_t memorySize, std::uint32_t handles) {
    // The block map is counted as one byte for each handle plus four, so 512 handles need 516
    // bytes before rounding.
    const std::uint32_t used = AlignUp(sizeof(CMainHeapManager)) + AlignUp(handles + 4);
    // The remainder is rounded down, so the heap never reaches past the end of the block. The
    // subtraction is unsigned: memorySize must be larger than used, or the result wraps to a huge
    // size.
    return (memorySize - used) / kMemAlignment * kMemAlignment;
}

TEST(MainMemoryManager, OptionsOverrideTheSettingsOnlyWithPermission) {
    struct Case {
        const char* name;
        int allowed;
        // Goes into both "given" flags. The settings always hold 300 handles and 0x200000 bytes,
        // so a row with false here shows that those numbers are ignored and the defaults of 512
        // and 0x400000 apply.
        bool given;
        const char* commandLine;
        // The two values are settled separately: in the last row the option sets 100 handles while
        // the memory size stays at its default.
        std::uint32_t handles;
        std::uint32_t memorySize;
    } cases[] = {
        {"defaults", 0, false, "/numcmems=100 /memsize=1048576", 512, 0x400000},
        {"settings without permission", 0, true, "/numcmems=100 /memsize=1048576", 300, 0x200000},
        {"options with permission", 1, true, "/numcmems=100 /memsize=1048576", 100, 1048576},
        {"one option with permission", 1, false, "/numcmems=100", 100, 0x400000},
    };
    for (const Case& c : cases) {
        kalv::test::TempFolder folder;
        // Each row starts the library in its own process, so one row's settings and heap cannot
        // reach the next. The settings are written before WinMain because the heap is built from
        // them during start-up.
        const auto r = kalv::test::RunInChild([&] {
            kalv::test::WorkingFolder cwd(folder.Path());
            g_LibMemorySettings.optionsAllowed = c.allowed;
            g_LibMemorySettings.cmemCountGiven = c.given;
            g_LibMemorySettings.cmemCount = 300;
            g_LibMemorySettings.memorySizeGiven = c.given;
            g_LibMemorySettings.memorySize = 0x200000;
            SetApplicationMain(PrintHeap);
            return WinMain(nullptr, nullptr, c.commandLine, 1);
        });
        char expected[64];
        std::snprintf(expected, sizeof expected, "pool=%u heap=%u\n", c.handles,
                      HeapSizeFor(c.memorySize, c.handles));
        EXPECT_EQ(r.exitCode, 0) << c.name;
        EXPECT_EQ(r.output, expected) << c.name;
    }
}

TEST(MainMemoryManager, InsufficientMemoryBoxAtStartUp) {
    // In both forms the heap cannot be had: the box, then the end of the program with code 0.
    for (LibForm form : {LibForm::kGame, LibForm::kSetup}) {
        const auto r = kalv::test::RunInChild([form] {
            g_LibFormSetting.form = form;
            plat::testing::MessageBoxScript boxes;
            // The inner lambda ends the allocation limit before the boxes are read and printed,
            // since that code allocates strings of its own.
            const auto code = [&] {
                // The limit is 1 MiB, below the default memory size of 0x400000 bytes (4 MiB), so
                // start-up cannot get its block.
                plat::testing::HeapAllocLimit limit(1 << 20);
                // The result is empty if WinMain returns without ending the program. That case
                // prints as -1, so an ordinary return cannot pass for an exit with code 0.
                return plat::testing::CatchExit([] { WinMain(nullptr, nullptr, "", 1); });
            }();
            const auto shown = boxes.Shown();
            std::printf("code=%d boxes=%zu\n", code ? static_cast<int>(*code) : -1, shown.size());
            for (const auto& box : shown) {
                std::printf("[%s] %x %s\n", box.caption.c_str(), box.type, box.text.c_str());
            }
            return 0;
        });
        char expected[256];
        std::snprintf(expected, sizeof expected, "code=0 boxes=1\n[Error] %x %s\n",
                      plat::MB_SETFOREGROUND | plat::MB_ICONINFORMATION,
                      "Insufficient memory to execute this application.\n"
                      "Please close any unnecessary applications and try again.");
        EXPECT_EQ(r.output, expected) << kalv::test::FormName(form);
    }
}

int PrintCarvedHeap(COptionStore&) {
    CMemoryManager& main = *g_pMemBroker->MainManager();
    const auto* self = reinterpret_cast<const std::uint8_t*>(&main);
    // The heap's start is printed as a distance from the manager object, which makes the output
    // independent of the address the block was given.
    std::printf("flags=%08x alignment=%u handles=%u pool=%s heap at +%td\n", main.flags,
                main.Alignment(), main.Pool()->GetCapacity(),
                g_pMainHandlePool == main.Pool() ? "main" : "other", main.HeapStart() - self);
    return 0;
}

TEST(MainMemoryManager, SetUpFormCarvesTheHandlesFromTheMemoryBlock) {
    const auto r = kalv::test::RunInChild([] {
        g_LibFormSetting.form = LibForm::kSetup;
        g_LibMemorySettings.cmemCountGiven = 1;
        g_LibMemorySettings.cmemCount = 256;
        g_LibMemorySettings.memorySizeGiven = 1;
        g_LibMemorySettings.memorySize = 0x100000;
        SetApplicationMain(PrintCarvedHeap);
        return WinMain(nullptr, nullptr, "", 1);
    });
    // The manager stands at the block's start; its handles take 256 x 52 bytes after it,
    // then the block map. Blocks keep the main heap's alignment on this build.
    char expected[128];
    // The 256 handles take 256 * 52 = 13312 bytes and the map 260 before rounding. The manager and
    // the map are rounded separately, as each part starts on an aligned offset.
    std::snprintf(expected, sizeof expected,
                  "flags=810fff11 alignment=%u handles=256 pool=main heap at +%u\n", kMemAlignment,
                  AlignUp(sizeof(CMainHeapManager)) + 256 * kCarvedHandleBytes + AlignUp(256 + 4));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, expected);
}

// Allocated inside the application's main function, then read and deleted by the test after
// WinMain has returned.
int* g_keptPastQuit = nullptr;

// The pointer is stored where the optimiser must assume it is read, so that an allocation
// whose block the test never touches is still made through the library's operator new (a new
// expression paired with its delete, or an unused result, may otherwise be left out).
void* volatile g_escaped = nullptr;
template <typename T> T* Escaped(T* pointer) {
    g_escaped = pointer;
    return pointer;
}

int UseOperatorNew(COptionStore&) {
    CMemoryManager& main = *g_pMemBroker->MainManager();
    char* first = Escaped(new char[0]);
    char* second = Escaped(new char[0]);
    // Both blocks are still alive here, so equal addresses would mean that two live allocations
    // share one place.
    Check(first != second, "zero-byte blocks are distinct");
    for (char* p : {first, second}) {
        CMEM* h = CMemBroker::HandleOf(p);
        Check(h && h->LockCount() == 1 && h->Address() == p,
              "locked for good, found from the address");
    }
    delete[] second;
    delete[] first;

    // Read after the zero-byte blocks are gone, so only the 100-byte block can change the figure.
    // Check builds strings only on failure and so does not disturb it.
    const std::uint32_t freeBefore = main.GetFree();
    auto* bytes = Escaped(new std::uint8_t[100]);
    Check(main.GetFree() < freeBefore, "new takes from the main heap");
    delete[] bytes;
    Check(main.GetFree() == freeBefore, "delete gives the bytes back");

    // The request is one byte short of 2 GiB, far beyond the 4 MiB heap. The nothrow form must
    // return null, while the ordinary form ends the program, as ExhaustTheHeap shows.
    Check(Escaped(::operator new[](0x7FFFFFFF, std::nothrow)) == nullptr,
          "nothrow new answers null");
    // An alignment of 64 is above what ordinary new guarantees, so the compiler calls the aligned
    // operator new and, later, its matching delete.
    struct alignas(64) Wide {
        char c[64];
    };
    struct alignas(16) Narrow {
        char c[16];
    };
    auto* wide = Escaped(new Wide);
    auto* narrow = Escaped(new Narrow);
    Check(reinterpret_cast<std::uintptr_t>(wide) % 64 == 0, "over-aligned new is aligned");
    Check(CMemBroker::HandleOf(wide) == nullptr, "over-aligned memory comes from the system");
    Check(CMemBroker::HandleOf(narrow) != nullptr,
          "aligned to the heap's alignment: from the heap");
    delete wide;
    delete narrow;
    // Validated after the blocks above have been released, so the check covers the deletes as well
    // as the allocations.
    Check(main.Validate() == 1, "the heap is sound");

    g_keptPastQuit = new int(7);
    return 0;
}

TEST(OperatorNew, FollowsTheHeapThroughTheProgramsLife) {
    kalv::test::TempFolder folder;
    const auto r = kalv::test::RunInChild([&] {
        kalv::test::WorkingFolder cwd(folder.Path());
        // This block is deleted only after QUIT, so operator delete has to recognise system memory
        // both without a heap and after one has come and gone.
        int* early = Escaped(new int(5)); // before the heap: from the system
        Check(g_pMemBroker == nullptr && CMemBroker::HandleOf(early) == nullptr,
              "no heap before INIT");
        SetApplicationMain(UseOperatorNew);
        const int code = WinMain(nullptr, nullptr, "", 1);
        Check(g_pMemBroker == nullptr, "no heap after QUIT");
        delete early;
        // Still alive at QUIT: its heap stayed, and takes the delete.
        Check(*g_keptPastQuit == 7, "a block kept past QUIT keeps its bytes");
        delete g_keptPastQuit;
        // With the broker gone again, a new allocation and its delete must still work.
        int* late = Escaped(new int(9));
        delete late;
        std::printf("%s", g_report.c_str());
        return code;
    });
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, "");
}

int ExhaustTheHeap(COptionStore&) {
    void* p = Escaped(::operator new(0x7FFFFFFF));
    // Reached only if operator new returns. Neither 1 nor 2 equals the expected exit code, so the
    // test fails either way.
    return p != nullptr ? 1 : 2;
}

TEST(OperatorNew, OutOfMemoryEndsWithTheFatalExitCode) {
    kalv::test::TempFolder folder;
    const auto r = kalv::test::RunInChild([&] {
        kalv::test::WorkingFolder cwd(folder.Path());
        plat::testing::MessageBoxScript quiet;
        SetApplicationMain(ExhaustTheHeap);
        return WinMain(nullptr, nullptr, "", 1);
    });
    // A process's exit status keeps only the low eight bits, so 0xAAAA arrives as 0xAA, which is
    // 170.
    EXPECT_EQ(r.exitCode, 0xAAAA & 0xFF);
}

int DoNothing(COptionStore&) {
    return 0;
}

TEST(MainMemoryManager, QuitReportIsShortUnlessVerbose) {
    // Both runs open the debug console; only the verbose switch differs, so it alone accounts for
    // the change of heading.
    for (const char* commandLine : {"/+debugconsole", "/+debugconsole /+verbose"}) {
        kalv::test::TempFolder folder;
        const auto r = kalv::test::RunInChild([&] {
            kalv::test::WorkingFolder cwd(folder.Path());
            SetApplicationMain(DoNothing);
            return WinMain(nullptr, nullptr, commandLine, 1);
        });
        const bool verbose = std::string(commandLine).find("verbose") != std::string::npos;
        char heading[96];
        // Both formats take the same single argument, the size of a default heap (0x400000 bytes,
        // 512 handles) as eight hexadecimal digits.
        std::snprintf(heading, sizeof heading,
                      verbose ? "Number of managers 1\nFlags= (null)\nTotal Size= %08x\n"
                              : "Number of managers 1\nfl=810fff01:tot=%08x:",
                      HeapSizeFor(0x400000, 512));
        // Searched for as a part of the output, because the child may print other text around the
        // heading.
        EXPECT_NE(r.output.find(heading), std::string::npos) << r.output;
    }
}

} // namespace
