// The script machine: the loader's trigger lists, offering and starting scripts, routing each
// event to its lists, and the scripts' section of the saved game.
#include <cstring>
#include <iterator>

#include "crew/crew_step.h"
#include "crew/deck_lists.h"
#include "crew/script_events.h"
#include "port/numbered_data.h"
#include "port_fixture.h"
#include "script_world.h"
#include "support/file_test_support.h"
#include "world/save_stream.h"

namespace script_test {
namespace {

using Machine = ScriptWorld;

TEST_F(Machine, LoaderPutsEachScriptOnItsListInTheReverseOfFileOrder) {
    Load(R"(
script kindA 10 on item 140 when EV_SEE armed
  cond always
end
script kindB 11 on item 140 when EV_SEE
  cond always
end
script glob 12 on global when EV_SECOND
  cond always
end
script stat 13 on station when EV_SECOND
  cond always
end
script place 14 on location 5 when EV_ENTER_LOCATION
  cond always
end
script person 15 on character 3 when EV_SEE
  cond always
end
script thing 16 on object 7 when EV_TOLD_OBJECT
  cond always
end
script team 17 on group 2 when EV_SEE
  cond always
end
script first 0 on item 9 when EV_SEE
  cond always
end
routine duty 0 d0
  halt
end
routine duty 1 d1
  halt
end
routine leisure 0 l0
  halt
end
routine leisure 1 l1
  halt
end
routine leisure 2 l2
  halt
end
)");
    // Each script goes in at the head of its list, so 10 and then 11 in the file read back as 11,
    // 10.
    EXPECT_EQ(List(g_ItemKinds[140].scripts), (std::vector<std::int32_t>{11, 10}));
    // The station script has no list of its own: it joins the global one, ahead of script 12,
    // which was loaded before it.
    EXPECT_EQ(List(GlobalScripts()), (std::vector<std::int32_t>{13, 12}));
    EXPECT_EQ(List(g_Locations[5].scripts), std::vector<std::int32_t>{14});
    EXPECT_EQ(List(CharacterScripts(3)), std::vector<std::int32_t>{15});
    EXPECT_EQ(List(g_WorldObjects[7].scripts), std::vector<std::int32_t>{16});
    EXPECT_EQ(List(GroupScripts(2)), std::vector<std::int32_t>{17});
    // Routine n sits at list position n, and the routines are armed.
    EXPECT_EQ(List(g_DutyRoutines), (std::vector<std::int32_t>{N("d0"), N("d1")}));
    EXPECT_EQ(List(g_LeisureRoutines), (std::vector<std::int32_t>{N("l0"), N("l1"), N("l2")}));
    for (const char* routine : {"d0", "d1", "l0", "l1", "l2"})
        EXPECT_TRUE(ScriptFlags(H(routine)) & ScriptFlag::kArmed) << routine;
    // The header is 11 bytes long, so this is the first byte after it.
    EXPECT_EQ(bytes[H("d0") + 11], 36);
    // Script 0 is armed, 11 keeps its stored flags, numbers without a script are nowhere.
    EXPECT_TRUE(ScriptFlags(GetScript(0)) & ScriptFlag::kArmed);
    EXPECT_FALSE(ScriptFlags(GetScript(11)) & ScriptFlag::kArmed);
    // The five routines take the free numbers 1 to 5, between script 0 and script 10, which leaves
    // 6 as the first unused one.
    EXPECT_EQ(GetScript(6), kNoScriptHeader);
    EXPECT_EQ(g_FreeScripts, (ScriptRef{ScriptRefKind::kPool, 99}));
    EXPECT_EQ(RunningScripts(), ScriptRef());
}

// Every trigger list and routine list as script numbers.
std::vector<std::vector<std::int32_t>> AllLists() {
    // The order matters to the caller: the global list is at 0, the duty and leisure routines at 1
    // and 2, and the item kinds follow, so kind k is at 3 + k.
    std::vector<std::vector<std::int32_t>> lists = {ScriptWorld::List(GlobalScripts()),
                                                    ScriptWorld::List(g_DutyRoutines),
                                                    ScriptWorld::List(g_LeisureRoutines)};
    for (const ItemKind& k : g_ItemKinds)
        lists.push_back(ScriptWorld::List(k.scripts));
    for (const Location& l : g_Locations)
        lists.push_back(ScriptWorld::List(l.scripts));
    for (std::int32_t c = 0; c < kCharacterCount; ++c)
        lists.push_back(ScriptWorld::List(CharacterScripts(c)));
    return lists;
}

TEST_F(Machine, TheFileReadsTheSameWithAndWithoutAsynchronousReads) {
    // The story is assembled once and served to both passes, so a difference between them can come
    // from the reading alone.
    const auto story = kalv::testkit::AssembleScripts(R"(
script a 3 on item 7 when EV_SEE armed
  cond always
end
script b 9 on item 7 when EV_SEE
  cond always
end
script c 2 on location 4 when EV_ENTER_LOCATION
  cond always
end
script d on global when EV_SECOND
  cond always
end
routine leisure 0
  halt
end
routine leisure 1
  halt
end
)");
    ASSERT_EQ(story.error, "");
    std::vector<std::vector<std::vector<std::int32_t>>> read;
    for (const bool async : {false, true}) {
        SCOPED_TRACE(async);
        port_test::AsyncSwitch sync{async};
        port_test::NumberedFiles files;
        port_test::SectionsMemory sections;
        files.Child(0, {story.scriptOut});
        // The table must reach as far as the script file's number for that entry to exist; the
        // other entries stay 0.
        std::vector<ResourceId> ids(kScriptFileNumber + 1, 0);
        ids[kScriptFileNumber] = MakeResourceId(1, 1);
        files.Open(ids);
        Qeb_RSRC::InitialiseResourceList();
        ASSERT_EQ(LoadScriptFile(), 1);
        EXPECT_EQ(g_ScriptFile.size, story.scriptOut.size());
        // The lists are copied out as plain numbers before the release, because the next pass
        // loads over the same globals.
        read.push_back(AllLists());
        ReleaseScriptFile();
    }
    EXPECT_EQ(read[0], read[1]);
    EXPECT_EQ(read[0][0], std::vector<std::int32_t>{story.numbers.at("d")}) << "the global list";
    EXPECT_EQ(read[0][3 + 7], (std::vector<std::int32_t>{9, 3})) << "item kind 7";
}

TEST_F(Machine, LoadingClearsTheGlobalsAndCountsBrokenOffsetsAsNoScript) {
    // The leftover value is planted before the load, so the 0 found afterwards shows that loading
    // cleared it.
    g_ScriptGlobals[5] = 77;
    Load("script a 3 on global when EV_SECOND armed\n  cond always\nend\n");
    EXPECT_EQ(Global(5), 0u);
    // Script 4 points past the end of the file, script 5 at a header cut short.
    const auto put = [&](std::int32_t n, std::uint32_t offset) {
        std::memcpy(bytes.data() + n * 4, &offset, 4);
    };
    put(4, static_cast<std::uint32_t>(bytes.size()) + 100);
    // Four bytes before the end the offset itself is inside the file, but an 11-byte header does
    // not fit there.
    put(5, static_cast<std::uint32_t>(bytes.size()) - 4);
    // The streams are caught before the file is attached again, since that is when the broken
    // offsets are reported.
    kalv::test::LibraryStreams streams;
    AttachScriptFile(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    EXPECT_EQ(GetScript(4), kNoScriptHeader);
    EXPECT_EQ(GetScript(5), kNoScriptHeader);
    // Attaching a second time builds the list anew: script 3 is on it once, and the two broken
    // numbers are not on it.
    EXPECT_EQ(List(GlobalScripts()), std::vector<std::int32_t>{3});
    EXPECT_NE(streams.error.Text().find("script 4"), std::string::npos);
    EXPECT_NE(streams.error.Text().find("script 5"), std::string::npos);
}

TEST_F(Machine, OfferingStartsAnArmedScriptWhoseConditionHolds) {
    Load(R"(
script cycling on global when EV_SECOND runs 1 repeat armed
  cond always
end
script zero on global when EV_SECOND runs 5 armed
  cond int 0
end
script falsehood on global when EV_SECOND runs 5 armed
  cond false
end
script other on global when EV_GAME_START runs 5 armed
  cond always
end
script busy on global when EV_SECOND runs 5 armed
  cond always
  halt
end
)");
    // Runs left 1 with the repeat bit: 1 -> 255 -> 254.
    EXPECT_EQ(OfferEvent(N("cycling"), 26, nullptr), 1);
    EXPECT_EQ(ScriptRunsLeft(H("cycling")), 255);
    // The frame lets the script run to its end; until then it counts as running and a new offer
    // would be refused.
    Frames(1);
    EXPECT_EQ(OfferEvent(N("cycling"), 26, nullptr), 1);
    EXPECT_EQ(ScriptRunsLeft(H("cycling")), 254);
    // A false or integer-0 condition neither starts nor uses a run; another event does nothing.
    EXPECT_EQ(OfferEvent(N("zero"), 26, nullptr), 0);
    EXPECT_EQ(OfferEvent(N("falsehood"), 26, nullptr), 0);
    EXPECT_EQ(OfferEvent(N("other"), 26, nullptr), 0);
    EXPECT_EQ(ScriptRunsLeft(H("zero")), 5);
    EXPECT_EQ(ScriptRunsLeft(H("falsehood")), 5);
    // A running script is not started again.
    EXPECT_EQ(OfferEvent(N("busy"), 26, nullptr), 1);
    EXPECT_EQ(OfferEvent(N("busy"), 26, nullptr), 0);
    EXPECT_EQ(ScriptRunsLeft(H("busy")), 4);
    EXPECT_TRUE(ScriptFlags(H("busy")) & ScriptFlag::kRunning);
}

TEST_F(Machine, TheHundredAndFirstStartFindsNoContext) {
    std::string source;
    // Each script halts, so it keeps its context for as long as the test runs, and 101 of them
    // need one more than the pool's 100.
    for (int i = 0; i < 101; ++i)
        source += "script s" + std::to_string(i) +
                  " on global when EV_SECOND runs 1 armed\n  cond always\n  halt\nend\n";
    Load(source);
    kalv::test::LibraryStreams streams;
    const std::int32_t last = N("s0"); // the list offers it last
    // The scripts s1 to s100 take the whole pool. A failure here must stop the test, as the next
    // offer means nothing unless the pool is empty.
    for (int i = 1; i < 101; ++i)
        ASSERT_EQ(OfferEvent(N("s" + std::to_string(i)), 26, nullptr), 1);
    // The offer still returns 1 and uses up the run although no context was found. The debug
    // message and the 100 running scripts are what show that it did not start.
    EXPECT_EQ(OfferEvent(last, 26, nullptr), 1);
    EXPECT_EQ(streams.debug.Text(), "There are no free scriptInfos to load that script\n");
    EXPECT_EQ(ScriptRunsLeft(GetScript(last)), 0);
    EXPECT_EQ(Running().size(), 100u);
    EXPECT_EQ(g_FreeScripts, ScriptRef());
}

// Every list kind holds one script for each event type; each sets its own global when it
// starts, so the globals tell which lists an event reached.
std::string RoutingSource() {
    // Script n is numbered n + 1 and sets global n, where n is the event's place times 8 plus the
    // list's place. The 17 events and 8 lists make 136 scripts, so event 6 (place 2) on the global
    // list (place 6) sets global 22.
    std::string s;
    // The test has the same table in the same order and finds an event's globals by its place
    // there, so the two must be changed together.
    const char* events[] = {"2",  "3",  "6",  "7",  "8",  "10", "12", "16", "18",
                            "22", "24", "25", "26", "30", "31", "32", "40"};
    // The place of a list here is the place of its letter in the expected strings.
    const char* lists[] = {"location 5",  "object 7", "item 140", "character 3",
                           "character 0", "group 2",  "global",   "character 4"};
    int n = 0;
    for (const char* e : events)
        for (const char* l : lists) {
            s += "script r" + std::to_string(n) + " " + std::to_string(n + 1) + " on " + l +
                 " when " + e + " runs 9 armed\n  cond always\n  setglobal " + std::to_string(n) +
                 ", 1\nend\n";
            ++n;
        }
    return s;
}

TEST_F(Machine, EachEventReachesTheListsOfItsType) {
    Load(RoutingSource());
    PersonalBlock(3)[2] = 2; // character 3 and the player in group 2
    PersonalBlock(0)[2] = 2;
    // Character 4 is kept out of group 2, so an event that concerns it alone leaves that group's
    // list untouched.
    PersonalBlock(4)[2] = 4;
    const std::uint32_t c3 = Tagged(VK_CHARACTER, 3);
    const std::uint32_t c4 = Tagged(VK_CHARACTER, 4);
    const std::uint32_t p0 = Tagged(VK_CHARACTER, 0);
    const std::uint32_t loc = Tagged(VK_LOCATION, 5);
    const std::uint32_t kind = Tagged(VK_ITEMKIND, 140);
    const std::uint32_t obj = Tagged(VK_OBJECT, 7);
    // Lists in the source's order: location, object, item kind, character 3, the player,
    // group 2, global, character 4.
    struct Case {
        // The parameters that count depend on the event. Event 3 carries a location and character
        // 3 but reaches just the global list and character 4. Event 8 with a kind leaves out
        // character 4, and with 0 in the kind's place it reaches that character's list as well.
        std::int32_t event;
        std::vector<std::uint32_t> params;
        std::string reached; // one letter per list: x started, . not
        std::int32_t result;
    } cases[] = {
        {2, {c3, loc}, "x..x.xx.", 1},           {7, {c3, loc}, "x..x.xx.", 1},
        {12, {c4, loc}, "x.....xx", 1},          {3, {c3, loc, c4}, "......xx", 1},
        {6, {c3, obj, c3}, ".x.x.xx.", 1},       {30, {c3, obj, c3}, ".x.x.xx.", 1},
        {8, {kind, loc, c4, c3}, "..xx.xx.", 1}, {8, {0, loc, c4, c3}, "...x.xxx", 1},
        {10, {p0, loc, c3}, "....xxx.", 1},      {32, {c3, loc, c4}, "...x.xx.", 1},
        {16, {kind, loc, p0}, "..x.xxx.", 1},    {18, {kind, loc, p0}, "..x.xxx.", 1},
        {22, {kind, loc, c3}, "..xx.xx.", 1},    {24, {kind, loc, c3}, "..xx.xx.", 1},
        {31, {kind, loc, p0}, "..x.xxx.", 1},    {25, {}, "......x.", 1},
        {26, {c3, loc}, "......x.", 1},          {40, {c3, loc}, "........", 0},
    };
    const char* events[] = {"2",  "3",  "6",  "7",  "8",  "10", "12", "16", "18",
                            "22", "24", "25", "26", "30", "31", "32", "40"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        // The globals must start from 0 for each case, or the marks of an earlier event 8 would
        // count for the later one.
        std::fill(std::begin(g_ScriptGlobals), std::end(g_ScriptGlobals), 0u);
        g_ItemKinds[140].known = 0;
        // The block has full length with zeros after the given values, so parameters that a case
        // does not name are defined.
        std::uint32_t params[kScriptParams] = {};
        for (std::size_t i = 0; i < c.params.size(); ++i)
            params[i] = c.params[i];
        EXPECT_EQ(FireScriptWords(c.event, c.params.empty() ? nullptr : params), c.result);
        // Firing just starts the scripts. Their bodies run in this frame, which also ends them and
        // returns their contexts before the next case.
        Frames(1);
        std::int32_t e = 0;
        // The search has no end test of its own, so each event number used in the cases must be in
        // the table above.
        while (std::to_string(c.event) != events[e])
            ++e;
        std::string reached;
        // A script stores a tagged value, so the comparison is with Int(1) and not with a bare 1.
        for (int l = 0; l < 8; ++l)
            reached += Global(e * 8 + l) == Int(1) ? 'x' : '.';
        EXPECT_EQ(reached, c.reached);
        // The player's item events make the kind known; examined and given also reveal it.
        if (c.event == 16 || c.event == 18 || c.event == 31) {
            EXPECT_EQ(g_ItemKinds[140].known, 1);
        }
    }
}

TEST_F(Machine, AGlobalScriptStartsOncePerEventForAnyCharacter) {
    Load(R"(
script counter on global when EV_SEE runs 9 armed
  cond always
  setglobal 0, global 0 + 1
end
script a on character 2 when EV_SEE runs 9 armed
  cond always
  setglobal 1, 1
end
script b on character 2 when EV_SEE runs 9 armed
  cond always
  setglobal 2, 1
end
)");
    // The script adds 1 to this global, so it is given a tagged integer 0 to begin with.
    g_ScriptGlobals[0] = Int(0);
    // Character 5 has no script in this source, so its events can be counted through the global
    // list alone.
    for (std::uint32_t c : {2u, 5u}) {
        const std::uint32_t p[kScriptParams] = {0, 0, Tagged(VK_CHARACTER, c),
                                                Tagged(VK_CHARACTER, c)};
        FireScriptWords(8, p);
        FireScriptWords(8, p); // still running: not started again
        Frames(1);
    }
    // Four events were fired, but the second of each pair found the script still running, which
    // leaves two starts.
    EXPECT_EQ(Global(0), Int(2));
    // One event starts every script of the list.
    EXPECT_EQ(Global(1), Int(1));
    EXPECT_EQ(Global(2), Int(1));
}

TEST_F(Machine, TheWorldsEventsReachTheScriptsWithTheirParameters) {
    g_ItemKinds[140].itemClass = 2;
    g_ItemKinds[140].weight = 1;
    g_ItemInstances[230].SetKind(140);
    // The holder word is packed from two parts, 5 in the high byte and 40 in the low one, which
    // makes 1320.
    g_ItemInstances[230].SetHolder(5 << 8 | 40);
    g_ItemInstances[230].SetPlace(100, 100);
    BuildItemChains(); // before the scripts, as at a new game
    Load(R"(
script taken on item 140 when EV_ITEM_PICKED_UP runs 9 armed
  cond always
  setglobal 0, param 4
  setglobal 1, param 2
end
)");
    // The event comes from the crew code taking the item, not from a direct call to the script
    // machine, so the test covers the way from one to the other.
    ASSERT_EQ(TakeItem(g_CrewState.characters[2], 230), ItemResult::kDone);
    Frames(1);
    // The value has the item kind tag but carries 230, the number of the item taken, and not its
    // kind 140.
    EXPECT_EQ(Global(0), Tagged(VK_ITEMKIND, 230));
    EXPECT_EQ(Global(1), Tagged(VK_CHARACTER, 2));
    // The trace still keeps the event for the tests that read it.
    EXPECT_EQ(crew_pending::g_EventTrace[crew_pending::g_EventTraceCount - 1].event, 22);
}

// A context waiting in a say-line-and-wait, one at a halt, the globals and the free list.
const char* kSaveSource = R"(
script talker on global when EV_SECOND runs 3 repeat armed
  cond always
  setglobal 7, int 99
  sayline char 3, text "Hello"
  halt
end
script waiter on global when EV_GAME_START runs 2 armed
  cond always
  setparam 2, kind 9
  halt
end
)";

TEST_F(Machine, TheSavedSectionLoadsIntoAFreshMachineAndSavesTheSame) {
    Load(kSaveSource);
    // Events 26 and 25 start the talker and the waiter, one each, so two contexts are in use when
    // the section is saved.
    FireScriptWords(26, nullptr);
    FireScriptWords(25, nullptr);
    Frames(1);
    // The talker stopped at its say-line: make it wait there as the line would.
    ScriptInfo* talker = ResolveScriptRef(RunningScripts());
    // The running list is searched by header, so the test does not depend on the order in which
    // the two scripts were linked.
    while (talker != nullptr && talker->header != H("talker"))
        talker = ResolveScriptRef(talker->next);
    ASSERT_NE(talker, nullptr);
    // The say-line comes 10 bytes after the 11-byte header, behind the condition and the
    // setglobal. The check below fails if a change in the encoding moves it.
    talker->cursor = H("talker") + 21;
    ASSERT_EQ(bytes[talker->cursor], 29) << "the cursor stands at the say-line";
    talker->waitFlag = 1;
    // This must be a copy, because the loading below writes over the pool that the pointer points
    // into.
    const ScriptInfo before = *talker;

    std::vector<std::uint8_t> first(20000, 0);
    g_SaveStream.Open(first.data(), static_cast<std::uint32_t>(first.size()));
    SaveScripts();
    ASSERT_FALSE(g_SaveStream.Failed());
    const std::uint32_t length = g_SaveStream.Cursor();
    EXPECT_EQ(length % 4, 0u);
    // The section is 8 bytes of list heads, 100 contexts of 56 bytes, 320 globals of 4 bytes and
    // two more words: 8 + 5600 + 1280 + 8 = 6896 bytes.
    EXPECT_EQ(length, 2u * 4 + 100 * 56 + 320 * 4 + 4 + 4);

    // A fresh machine on the same file.
    std::vector<std::uint8_t> copy = scripts.scriptOut;
    // Running the scripts changes their headers in the file's bytes, for instance the runs left.
    // Starting from the assembled file again makes sure that the state found later came out of the
    // saved section.
    bytes = copy;
    AttachScriptFile(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    // The stream is opened with the exact length, not the buffer's 20000 bytes, so reading past
    // the saved section would count as a failure.
    g_SaveStream.Open(first.data(), length);
    LoadScripts();
    ASSERT_FALSE(g_SaveStream.Failed());
    // The context is looked up by its pool index, since a reference in the saved section names a
    // slot and the context must come back in the same one.
    const ScriptInfo& after = g_ScriptPool[RefOf(*talker).index];
    EXPECT_EQ(after.header, before.header);
    EXPECT_EQ(after.cursor, before.cursor);
    EXPECT_EQ(after.waitFlag, 0) << "a line being said is not resumed";
    EXPECT_EQ(Global(7), Int(99));

    std::vector<std::uint8_t> second(20000, 0);
    g_SaveStream.Open(second.data(), static_cast<std::uint32_t>(second.size()));
    SaveScripts();
    ASSERT_EQ(g_SaveStream.Cursor(), length);
    // The only difference is the wait flag dropped at the say-line.
    std::vector<std::uint8_t> expected(first.begin(), first.begin() + length);
    // The contexts begin after the 8 bytes of list heads and take 56 bytes each, so slot 99 would
    // begin at 8 + 5544 = 5552. The wait flag is the byte at offset 4 of its record.
    const std::size_t record = 8 + RefOf(*talker).index * 56u;
    expected[record + 4] = 0;
    EXPECT_EQ(std::vector<std::uint8_t>(second.begin(), second.begin() + length), expected);
}

TEST_F(Machine, BrokenReferencesInTheSavedSectionBecomeEmpty) {
    Load(kSaveSource);
    std::vector<std::uint8_t> saved(20000, 0);
    g_SaveStream.Open(saved.data(), static_cast<std::uint32_t>(saved.size()));
    // Nothing has been started, so the section is a valid one of an idle machine, and the bytes
    // changed below are its only errors.
    SaveScripts();
    const std::uint32_t length = g_SaveStream.Cursor();
    // Record 0: its next names pool record 150; record 1 names script 500; record 2 a cursor
    // past the file; record 3 the character 70; the free head a character's own context.
    const auto record = [&](int n) { return saved.data() + 8 + n * 56; };
    // The first two bytes of a record are its next reference, the kind and then the index. Kind 1
    // is the pool, whose indices end at 99, so 150 names no context.
    record(0)[0] = 1, record(0)[1] = 150;
    // Bytes 2 and 3 are the script number, low byte first: 500 is stored as 244 and 1, and the
    // file has no script of that number.
    record(1)[2] = 500 & 0xFF, record(1)[3] = 500 >> 8;
    // This record gets a script that does exist, so the cursor written next is the one thing wrong
    // with it.
    record(2)[2] = static_cast<std::uint8_t>(N("waiter")), record(2)[3] = 0;
    record(2)[6] = 0xFF, record(2)[7] = 0x7F;
    record(3)[0] = 2, record(3)[1] = 70;
    // Character 5 is a valid reference. It shows that the loader drops what is out of range and
    // not every reference to a character.
    record(4)[0] = 2, record(4)[1] = 5;
    kalv::test::LibraryStreams streams;
    g_SaveStream.Open(saved.data(), length);
    LoadScripts();
    EXPECT_EQ(g_ScriptPool[0].next, ScriptRef());
    // A context without a usable script or cursor loses its header, while a bad next reference
    // costs the record just that link.
    EXPECT_EQ(g_ScriptPool[1].header, kNoScriptHeader);
    EXPECT_EQ(g_ScriptPool[2].header, kNoScriptHeader);
    EXPECT_EQ(g_ScriptPool[3].next, ScriptRef());
    EXPECT_EQ(g_ScriptPool[4].next, (ScriptRef{ScriptRefKind::kCharacter, 5}));
    const std::string errors = streams.error.Text();
    EXPECT_NE(errors.find("1,150"), std::string::npos);
    EXPECT_NE(errors.find("script 500"), std::string::npos);
    EXPECT_NE(errors.find("2,70"), std::string::npos);
}

} // namespace
} // namespace script_test

namespace script_test {
namespace {

TEST_F(Machine, PerceptionOffersEachItemSeenToItsKindsList) {
    // Three items, 230 to 232, get a kind each, 140 to 142, and the same holder, so one look
    // should find all of them.
    for (std::int32_t i = 0; i < 3; ++i) {
        g_ItemKinds[140 + i].itemClass = 2;
        g_ItemInstances[230 + i].SetKind(static_cast<std::uint16_t>(140 + i));
        g_ItemInstances[230 + i].SetHolder(5 << 8 | 40);
    }
    // The item chains are built before the scripts are loaded, in the order of a new game.
    BuildItemChains();
    Load(R"(
script k140 on item 140 when EV_SEE runs 9 armed
  cond param 3 == char 2
  setglobal 0, param 0
end
script k141 on item 141 when EV_SEE runs 9 armed
  cond always
  setglobal 1, param 0
end
script k142 on item 142 when EV_SEE runs 9 armed
  cond always
  setglobal 2, param 0
end
script seen on character 0 when EV_SEE runs 9 armed
  cond always
  setglobal 3, 1
end
)");
    ClearDeckLists();
    // The viewer is put on list 5, the same number as the high byte of the items' holder.
    AddToDeckList(g_CrewState.characters[2], 5);
    // Clearing the trace makes the count below belong to this one update: three items seen, three
    // events.
    crew_pending::ClearEventTrace();
    FullUpdate(g_CrewState.characters[2]);
    Frames(1);
    EXPECT_EQ(crew_pending::g_EventTraceCount, 3);
    // Here the tagged value is the kind itself, unlike the picking up above, whose parameter 4
    // carries the item's number. The script's condition also proves that parameter 3 is the
    // character who sees.
    EXPECT_EQ(Global(0), Tagged(VK_ITEMKIND, 140));
    EXPECT_EQ(Global(1), Tagged(VK_ITEMKIND, 141));
    EXPECT_EQ(Global(2), Tagged(VK_ITEMKIND, 142));
    EXPECT_EQ(Global(3), 0u) << "an item seen is not offered to the seen character's list";
    // The deck lists are globals, so the viewer is taken off again before another test uses them.
    ClearDeckLists();
}

} // namespace
} // namespace script_test
