// Subsystem registration, INIT, POLL, QUIT and the abort walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/output_stream.h"
#include "core/subsystem.h"
#include "plat/kernel.h"
#include "plat/testing/clock.h"
#include "support/capture_sink.h"
#include "support/library_heap.h"

namespace {

// The log of calls that all probes share, in the order they were made. Several tests empty it
// between phases, and the fixture empties it after each test.
std::string g_calls;

// A subsystem that records each call as a letter and its name, such as "I:Alpha ", and returns the
// results given to its constructor. A test can so make one step of one subsystem fail and read
// from g_calls which others were still called.
class Probe : public CSubSystemInit {
public:
    Probe(const char* name, std::int32_t init, std::int32_t poll, int initResult = 1,
          int pollResult = 0, int quitResult = 1)
        : CSubSystemInit(name, init, poll), m_init(initResult), m_poll(pollResult), m_quit(quitResult) {}

    int _Initialise(COutputStream& messages, COptionStore&) override {
        g_calls += std::string("I:") + name + " ";
        messages << (m_init ? "ready" : "no device");
        return m_init;
    }
    int _Quit(COutputStream& messages) override {
        g_calls += std::string("Q:") + name + " ";
        if (!m_quit) messages << "busy";
        return m_quit;
    }
    // Shares its result with _Quit but writes no message, so a failing abort leaves the text after
    // the name empty.
    int _Abort(COutputStream&) override {
        g_calls += std::string("A:") + name + " ";
        return m_quit;
    }
    int _Poll() override {
        g_calls += std::string("P:") + name + " ";
        return m_poll;
    }
    void _Help(COutputStream& stream) override { stream << "\nhelp of " << name << "\n"; }

private:
    int m_init, m_poll, m_quit;
};

// Constructed before the program's manager exists: they wait in the pending list.
Probe g_earlyA("Early A", 7, 1);
// Same init key as Early A but registered after it, which is what the test of equal keys needs.
Probe g_earlyB("Early B", 7, 2);
Probe g_earlyC("Early C", 3, 3);

// Keeps only the names with the prefix, because the program's manager also takes other subsystems
// constructed before main, and those must not affect the result.
std::vector<std::string> NamesStartingWith(CList& list, const std::string& prefix) {
    std::vector<std::string> names;
    for (CListNode* n = list.head; n; n = n->next) {
        std::string name = static_cast<CSubSystemInit*>(n)->name;
        if (name.rfind(prefix, 0) == 0) names.push_back(name);
    }
    return names;
}

// Early C has key 3 and comes first. A and B share key 7, so B, registered later, stands before A.
TEST(SubSystemManager, PendingRegistrationsJoinInInitKeyOrder) {
    // Equal keys taken from the pending list come in reverse registration order.
    EXPECT_EQ(NamesStartingWith(SubSystemManager().List(), "Early "),
              (std::vector<std::string>{"Early C", "Early B", "Early A"}));
}

class ManagerTest : public ::testing::Test {
protected:
    // The program's manager takes every subsystem constructed before main, so that a test's
    // own manager holds only the test's subsystems.
    ManagerTest() {
        SubSystemManager();
        sink->Attach();
    }
    ~ManagerTest() override {
        // The sink has to go here, in the destructor body, because the heap member is destroyed
        // only after the body has run. Deleting the sink also detaches it from the system output.
        delete sink;
        g_calls.clear();
    }

    kalv::test::LibraryHeap heap;
    // Declared after heap, so the library heap already exists when the sink is allocated.
    kalv::test::CaptureSink* sink = new kalv::test::CaptureSink;
};

TEST_F(ManagerTest, InitAndQuitWriteOneLinePerSubsystem) {
    CSubSystemManager manager;
    // The init keys are 20, 10 and 30, so INIT runs Broken, Alpha, Sticky whatever the order of
    // declaration, and QUIT runs the other way round. Broken fails its INIT and Sticky fails its
    // QUIT.
    Probe a("Alpha", 20, 5), b("Broken", 10, 6, 0), c("Sticky", 30, 7, 1, 0, 0);
    manager.Init();
    EXPECT_EQ(g_calls, "I:Broken I:Alpha I:Sticky ");
    EXPECT_EQ(sink->stream,
              "\nObrix library v1.5.82.417, built on 7/4/1997.\n"
              "INIT : FAILED : Broken : no device\n"
              "INIT : OK : Alpha : ready\n"
              "INIT : OK : Sticky : ready\n");
    // A failed INIT leaves the flag at 0, and this is why QUIT later passes the subsystem over.
    // The subsystems after it are started all the same.
    EXPECT_EQ(b.initialised, 0);

    sink->stream.clear();
    g_calls.clear();
    manager.Quit();
    // The failed subsystem is not called and reports OK; a failed _Quit keeps its flag.
    EXPECT_EQ(g_calls, "Q:Sticky Q:Alpha ");
    EXPECT_EQ(sink->stream,
              "QUIT : FAILED : Sticky : busy\n"
              "QUIT : OK : Alpha : \n"
              "QUIT : OK : Broken : \n");
    EXPECT_EQ(c.initialised, 1);
}

TEST_F(ManagerTest, InitialiseIsCalledOnlyOnce) {
    CSubSystemManager manager;
    Probe a("Alpha", 1, 1);
    // There is no area and no sink behind this stream, since the test looks only at the results
    // and the calls.
    COutputStreamBuf buffer(nullptr, 0, nullptr);
    COutputStream messages(&buffer);
    EXPECT_EQ(a.Initialise(messages, manager.Options()), 1);
    EXPECT_EQ(a.Initialise(messages, manager.Options()), 1);
    EXPECT_EQ(g_calls, "I:Alpha ");
    EXPECT_EQ(a.Quit(messages), 1);
    EXPECT_EQ(a.Quit(messages), 1) << "quitting an uninitialised subsystem succeeds uncalled";
    EXPECT_EQ(g_calls, "I:Alpha Q:Alpha ");
}

TEST_F(ManagerTest, PollRunsInPollKeyOrderAndStopsAtTheFirstNonZero) {
    CSubSystemManager manager;
    // The poll keys give the order B, C, A, D. C returns 5, so the round ends there and neither A
    // nor D is polled. The result is returned and also kept for LastPollResult.
    Probe a("A", 1, 30), b("B", 2, 10), c("C", 3, 20, 1, 5), d("D", 4, 40);
    manager.Init();
    g_calls.clear();
    EXPECT_EQ(manager.Poll(), 5);
    EXPECT_EQ(g_calls, "P:B P:C ");
    EXPECT_EQ(manager.LastPollResult(), 5);
    manager.Quit();
}

// A test drives a program's own loop through POLL: the virtual clock steps on and the hook
// runs once per POLL, before the subsystems are polled.
TEST_F(ManagerTest, PollStepsTheVirtualClockAndRunsTheHook) {
    // Step and hook are independent of each other: 10 polls at 33 ms move the clock by 330 with or
    // without a hook, and a hook runs 10 times even when the clock stands still.
    struct Case {
        plat::DWORD step;
        bool hook;
        plat::DWORD movedBy;
        int hookCalls;
    } cases[] = {{33, true, 330, 10}, {0, false, 0, 0}, {0, true, 0, 10}, {33, false, 330, 0}};
    CSubSystemManager manager;
    Probe a("A", 1, 1);
    manager.Init();
    for (const Case& c : cases) {
        plat::testing::VirtualClock clock(1000);
        clock.SetStepPerPoll(c.step);
        int hookCalls = 0;
        std::string seenFirst;
        if (c.hook) {
            // The hook notes on its first run whether a subsystem has logged anything yet. This
            // works only because g_calls is emptied after INIT and before the first POLL.
            plat::testing::SetPollHook([&] {
                ++hookCalls;
                if (seenFirst.empty()) seenFirst = g_calls.empty() ? "hook" : "subsystem";
            });
        }
        g_calls.clear();
        for (int i = 0; i < 10; ++i)
            manager.Poll();
        // The hook holds references to variables of this round, so it must be taken out before
        // they go out of scope.
        plat::testing::SetPollHook({});
        EXPECT_EQ(clock.Now(), 1000 + c.movedBy) << "step " << c.step;
        EXPECT_EQ(hookCalls, c.hookCalls) << "step " << c.step;
        if (c.hook) {
            EXPECT_EQ(seenFirst, "hook") << "the hook runs at the start of POLL";
        }
        // Only A is registered, so comparing lengths is enough: ten entries of 4 characters make
        // 40.
        EXPECT_EQ(g_calls.size(), std::string("P:A ").size() * 10) << "every POLL polled";
    }
    manager.Quit();
}

TEST_F(ManagerTest, AHookThatPollsDoesNotRunInsideItself) {
    plat::testing::VirtualClock clock(0);
    clock.SetStepPerPoll(5);
    int depth = 0, deepest = 0, calls = 0;
    // Each of the two outer polls runs the hook, and the hook polls once more without being
    // entered again. That makes 2 calls at depth 1, but 4 steps of the clock: 4 * 5 = 20.
    plat::testing::SetPollHook([&] {
        ++calls;
        deepest = std::max(deepest, ++depth);
        plat::NotifyPoll(); // a loop run by the hook polls too
        --depth;
    });
    plat::NotifyPoll();
    plat::NotifyPoll();
    plat::testing::SetPollHook({});
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(clock.Now(), 20u) << "the inner POLLs still step the clock";
}

TEST(VirtualClockStep, TheStepEndsWithTheClock) {
    {
        plat::testing::VirtualClock clock(0);
        clock.SetStepPerPoll(40);
    }
    // The step of 40 was set on the clock destroyed above. The new one has no step, so a poll
    // leaves it at 7.
    plat::testing::VirtualClock clock(7);
    plat::NotifyPoll();
    EXPECT_EQ(clock.Now(), 7u);
}

TEST_F(ManagerTest, LibraryKeysGiveTheDocumentedPollOrder) {
    CSubSystemManager manager;
    // Each entry holds a name, its init key and its poll key. The loop below starts at the last
    // index, 17, so a change in the number of entries has to change that number too.
    const std::pair<const char*, std::pair<int, int>> table[] = {
        {"Kalvenor Initialisation", {5, 10000}}, {"MainMemoryManager", {10, 10}},
        {"Debug Window", {20, 20}}, {"OutputStream", {30, 30}}, {"Statistics Manager", {40, 60}},
        {"Input", {60, 140}}, {"Input Translator", {70, 150}}, {"Primitives", {80, 40}},
        {"WindowManager", {90, 160}}, {"Windows GDI SubSystem", {100, 50}},
        {"Palette Manager Load SubSystem", {110, 80}}, {"FileSystem", {120, 100}},
        {"File", {130, 100}}, {"FileSystemDevices", {140, 110}}, {"BackupSystem", {150, 120}},
        {"Registry", {155, 125}}, {"Vez Load SubSystem", {160, 130}}, {"Sound", {170, 170}},
    };
    std::vector<std::unique_ptr<CSubSystemInit>> subsystems;
    // Registered in an order unlike both key orders.
    for (int i = 17; i >= 0; --i) {
        subsystems.push_back(std::make_unique<CSubSystemInit>(table[i].first, table[i].second.first,
                                                             table[i].second.second));
    }
    // The order of the two sorts matters. FileSystem and File share poll key 100, and File is
    // registered first. Sorting by init key puts FileSystem (120) before File (130), and the sort
    // by poll key must keep equal keys in that order to give the expected list.
    manager.SortByInitKey();
    manager.SortByPollKey();
    std::vector<std::string> order;
    for (CListNode* n = manager.List().head; n; n = n->next) {
        order.push_back(static_cast<CSubSystemInit*>(n)->name);
    }
    const std::vector<std::string> expected = {
        "MainMemoryManager", "Debug Window", "OutputStream", "Primitives", "Windows GDI SubSystem",
        "Statistics Manager", "Palette Manager Load SubSystem", "FileSystem", "File",
        "FileSystemDevices", "BackupSystem", "Registry", "Vez Load SubSystem", "Input",
        "Input Translator", "WindowManager", "Sound", "Kalvenor Initialisation"};
    EXPECT_EQ(order, expected);
}

TEST_F(ManagerTest, AbortWalkStopsAtTheFirstFailure) {
    CSubSystemManager manager;
    // B succeeds at INIT but returns 0 when aborted. The walk goes from the last started to the
    // first, so C is aborted, B fails, and A is not called and gets no line.
    Probe a("A", 1, 1), b("B", 2, 2, 1, 0, 0), c("C", 3, 3);
    manager.Init();
    sink->stream.clear();
    g_calls.clear();
    EXPECT_EQ(manager.AbortQuit(), 0);
    EXPECT_EQ(g_calls, "A:C A:B ");
    EXPECT_EQ(sink->stream, "QUIT : OK : C : \nQUIT : FAILED : B : \n");
}

TEST_F(ManagerTest, HelpListsEverySubsystemWhenAsked) {
    char area[1024];
    // Without a sink the text stays in the area, where the test can read it after the manager has
    // gone.
    COutputStreamBuf buffer(area, sizeof area, nullptr);
    COutputStream help(&buffer);
    // The debug stream is global and the replacement lives on this function's stack, so the old
    // pointer is put back before the function ends.
    COutputStream* saved = cdebug;
    cdebug = &help;
    {
        CSubSystemManager manager;
        // B has the lower init key, so its help comes first although A is registered first.
        Probe a("A", 2, 1), b("B", 1, 2);
        std::string line = "/+cthelp";
        manager.Options().Parse(line.data(), 128);
        manager.Init();
        manager.Quit();
    }
    cdebug = saved;
    // Without a sink the newline is held, so the tab pads to column 8 counting it.
    EXPECT_STREQ(area, "\n       Command Line Options Help\n\nhelp of B\n\nhelp of A\n");
}

TEST_F(ManagerTest, SysoutOffSilencesTheLogButNotErrors) {
    CSubSystemManager manager;
    Probe a("A", 1, 1);
    std::string line = "/-sysout";
    manager.Options().Parse(line.data(), 128);
    manager.Init();
    CSysOut::WriteError("bad\n");
    manager.Quit();
    EXPECT_EQ(sink->stream, "");
    EXPECT_EQ(sink->error, "bad\n");
    // The switch set by the manager's options stays in CSysOut after the manager has gone.
    // Configuring it with an empty option store keeps later tests from running with a silent log.
    CSysOut::Configure(COptionStore());
}

// The program's subsystem list, set by the program's initialisation object when it starts:
// the subsystems it keeps out neither start, poll nor quit, and write no line.
class ListSetter : public Probe {
public:
    ListSetter(std::vector<const char*> names, bool allowList)
        : Probe("Program Init", 1, 1), m_names(std::move(names)), m_allowList(allowList) {}
    int _Initialise(COutputStream& messages, COptionStore& options) override {
        // The global list gets a pointer into m_names, not a copy, so it may be used only while
        // this object lives. Init key 1 makes this object start before the others in the test, so
        // the list is in place when their turn comes.
        g_LibSubSystemList.names = m_names.data();
        g_LibSubSystemList.count = m_names.size();
        g_LibSubSystemList.allowList = m_allowList;
        return Probe::_Initialise(messages, options);
    }

private:
    std::vector<const char*> m_names;
    bool m_allowList;
};

// The names in the list are compared with case, so "beta" does not keep out "Beta". Program Init
// runs even when an allow-list does not name it: it has already started when it sets the list, and
// it is still polled and quit.
struct SubSystemListCase {
    const char* label;
    bool allowList;
    std::vector<const char*> names;
    const char* calls; // INIT, POLL and QUIT of every subsystem that runs
};

TEST_F(ManagerTest, TheProgramsListChoosesTheSubsystemsThatRun) {
    const SubSystemListCase cases[] = {
        {"empty exclusion list",
         false,
         {},
         "I:Program Init I:Alpha I:Beta I:Gamma P:Program Init P:Alpha P:Beta P:Gamma Q:Gamma "
         "Q:Beta Q:Alpha Q:Program Init "},
        {"exclusion list",
         false,
         {"Beta"},
         "I:Program Init I:Alpha I:Gamma P:Program Init P:Alpha P:Gamma Q:Gamma Q:Alpha Q:Program "
         "Init "},
        {"exclusion of an unknown name",
         false,
         {"beta", "Delta"},
         "I:Program Init I:Alpha I:Beta I:Gamma P:Program Init P:Alpha P:Beta P:Gamma Q:Gamma "
         "Q:Beta Q:Alpha Q:Program Init "},
        {"allow-list",
         true,
         {"Gamma", "Alpha"},
         "I:Program Init I:Alpha I:Gamma P:Program Init P:Alpha P:Gamma Q:Gamma Q:Alpha Q:Program "
         "Init "},
        {"empty allow-list", true, {}, "I:Program Init P:Program Init Q:Program Init "},
        {"the last one kept out",
         true,
         {"Alpha", "Beta"},
         "I:Program Init I:Alpha I:Beta P:Program Init P:Alpha P:Beta Q:Beta Q:Alpha Q:Program "
         "Init "},
    };
    for (const SubSystemListCase& c : cases) {
        SCOPED_TRACE(c.label);
        {
            CSubSystemManager manager;
            ListSetter setter(c.names, c.allowList);
            Probe a("Alpha", 10, 10), b("Beta", 20, 20), g("Gamma", 30, 30);
            // The whole cycle runs before the log is compared, so a subsystem that was kept out of
            // INIT but still polled or quit would show up in the calls.
            manager.Init();
            manager.Poll();
            manager.Quit();
            EXPECT_EQ(g_calls, c.calls);
            for (const Probe* p : {&a, &b, &g}) {
                // The expected calls also tell which names may appear in the output: a subsystem
                // that ran must have written a line, and one that was kept out must not be
                // mentioned at all.
                const bool ran = std::string(c.calls).find(p->name) != std::string::npos;
                EXPECT_EQ(sink->stream.find(p->name) != std::string::npos, ran) << p->name;
            }
        }
        // The list is global and still points to the names of the destroyed setter, so it is reset
        // before the next case constructs its manager.
        g_LibSubSystemList = LibSubSystemList{};
        g_calls.clear();
        sink->stream.clear();
    }
}

} // namespace
