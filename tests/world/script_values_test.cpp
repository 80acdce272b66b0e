// Script expressions and commands: tagged values, every term, query and operator, properties,
// the control flow, the world and item commands, character commands and the guarded faults.
#include "crew/character.h"
#include "port/fixed_math.h"
#include <functional>

#include "crew/crew_records.h"
#include "crew/deck_lists.h"
#include "crew/knowledge.h"
#include "script_world.h"
#include "support/file_test_support.h"
#include "world/camera.h"
#include "world/devices.h"
#include "world/game_clock.h"
#include "world/items.h"
#include "world/station_systems.h"
#include "world/transdeck.h"
#include "world/world_driver.h"
#include "world/world_pending.h"

namespace script_test {
namespace {

using Values = ScriptWorld;

// The expected word holds the tag and the value together, so a right number under a wrong tag
// fails too. The expression is only pointed at, so its characters must outlive the run.
struct ValueCase {
    const char* expression;
    std::uint32_t expected;
};

// Each expression is stored in its own global by one script started with seven parameters.
void RunExpressions(Values& test, const std::vector<ValueCase>& cases) {
    // The trigger is the event that FireScriptWords(26, ...) raises below. The run count matters
    // to the callers as well: starting the script once takes one of its 9 runs, which is why
    // runsused(1) is expected as 65535 - 8.
    std::string source = "script e 1 on global when EV_SECOND runs 9 armed\n  cond always\n";
    // Case i is stored in global 100 + i, and the cases run in list order inside one script. A
    // later expression can therefore read the result of an earlier one or depend on what it
    // changed, so reordering a list can alter its answers.
    for (std::size_t i = 0; i < cases.size(); ++i)
        source += "  setglobal " + std::to_string(100 + i) + ", " + cases[i].expression + "\n";
    source += "end\n";
    test.Load(source);
    // Parameter i carries integer 10 + i, so a value read back names its own index: 11 can only
    // have come from parameter 1.
    std::uint32_t params[kScriptParams];
    for (std::int32_t i = 0; i < kScriptParams; ++i)
        params[i] = Int(10 + i);
    // Exactly one script must start. A failed ASSERT leaves this helper alone, not the test that
    // called it, so statements after the call still run.
    ASSERT_EQ(FireScriptWords(26, params), 1);
    // One frame is enough because the script is a plain row of assignments without a loop or a
    // wait.
    ScriptWorld::Frames(1);
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(g_ScriptGlobals[100 + i], cases[i].expected) << cases[i].expression;
}

// These three settings are what worldvalue, clock and playerdeck must give back as 255, 1234 and
// 6.
TEST_F(Values, TermsOperatorsAndLiteralsGiveTheirTaggedValues) {
    g_ScriptWorldValue = 255;
    g_GameClock.units = 1234;
    g_CrewState.characters[0].position.deck = 6;
    // Operators group from the right: 10 - 3 - 2 is 10 - (3 - 2) = 9, while (10 - 3) - 2 gives 5.
    // Arithmetic keeps the tag of its left side, so kind 3 + 1 is kind 4. Equality needs equal
    // tags, and in an ordering the bare values do not decide between different tags, as int 5 >
    // char 9 is true. The last two cases read global 100, the first result, so 10 - 3 - 2 must
    // stay first.
    RunExpressions(*this, {
                              {"10 - 3 - 2", Int(9)},
                              {"2 + 3 * 4", Int(14)},
                              {"7 / 2", Int(3)},
                              {"kind 3 + 1", Tagged(VK_ITEMKIND, 4)},
                              {"int 5 and 0", kTaggedFalse},
                              {"int 5 and 1", kTaggedTrue},
                              {"int 0 or 0", kTaggedFalse},
                              {"int 0 or 2", kTaggedTrue},
                              {"char 5 == 5", kTaggedFalse},
                              {"char 5 == char 5", kTaggedTrue},
                              {"char 5 != 5", kTaggedTrue},
                              {"int 5 > char 9", kTaggedTrue},
                              {"int 5 >= int 5", kTaggedTrue},
                              {"int 4 < int 5", kTaggedTrue},
                              {"int 6 <= int 5", kTaggedFalse},
                              {"(10 - 3) - 2", Int(5)},
                              {"text \"Hi\"", Tagged(VK_TEXT, 0)},
                              {"text \"Yo\"", Tagged(VK_TEXT, 4)},
                              {"time 300", Tagged(VK_TIME, 300)},
                              {"byte 7", Int(7)},
                              {"word 700", Int(700)},
                              {"char 9", Tagged(VK_CHARACTER, 9)},
                              {"kind 9", Tagged(VK_ITEMKIND, 9)},
                              {"loc 9", Tagged(VK_LOCATION, 9)},
                              {"verb 9", Tagged(VK_WORD, 9)},
                              {"inst 300", Tagged(VK_INSTANCE, 300)},
                              {"true", kTaggedTrue},
                              {"false", kTaggedFalse},
                              {"player", Tagged(VK_CHARACTER, 0)},
                              {"owner", Tagged(VK_CHARACTER, 0)},
                              {"device", 0x0100FFFFu},
                              {"worldvalue", Int(255)},
                              {"clock", Tagged(VK_TIME, 1234)},
                              {"station", Tagged(VK_STATION, 0)},
                              {"playerdeck", Int(6)},
                              {"firstrun", kTaggedTrue},
                              {"member 0 [255]", Tagged(VK_GROUP, 0)},
                              {"member 3 [byte 255]", Tagged(VK_GROUP, 3)},
                              {"code 70", 0u},
                              {"param 1", Int(11)},
                              {"global 100", Int(9)},
                              {"global 99 [1]", Int(9)},
                          });
}

// Each named code stands for one fixed parameter, and several codes may share one.
TEST_F(Values, NamedParametersReadTheirParameter) {
    // Entry n belongs to code 44 + n, and the 23 entries cover 44 to 66. Code 53, for example,
    // takes entry 9, which is parameter 6, and so expects integer 16.
    const std::int32_t kNamed[] = {2, 0, 3, 2, 3, 1, 3, 4, 5, 6, 2, 0,
                                   2, 1, 2, 0, 1, 0, 2, 0, 4, 2, 3};
    std::vector<ValueCase> cases;
    std::vector<std::string> texts;
    for (std::int32_t code = 44; code <= 66; ++code)
        texts.push_back("named " + std::to_string(code));
    // The pointers are taken in a second loop because adding to a vector of strings can move them,
    // and a short string usually keeps its characters inside itself. A pointer taken while texts
    // was still growing could be left dangling.
    for (std::int32_t code = 44; code <= 66; ++code)
        cases.push_back({texts[code - 44].c_str(), Int(10 + kNamed[code - 44])});
    RunExpressions(*this, cases);
}

TEST_F(Values, QueryFunctionsAnswerFromTheWorld) {
    g_ItemKinds[30].skill = 1; // the skill of work team 11
    // Two instances cover both ways of keeping an item: 230 is held by character 2, and 231 lies
    // on a floor.
    g_ItemKinds[140].itemClass = 2;
    g_ItemKinds[140].weight = 17;
    g_ItemInstances[230].SetKind(140);
    g_ItemInstances[230].SetHeld(true);
    g_ItemInstances[230].SetHolder(2);
    g_ItemInstances[231].SetKind(141);
    // For an item that is not held, the holder is a floor, packed as deck times 256 plus cell.
    // Deck 5 and cell 40 give 1320, the same form in which where(char 2) answers.
    g_ItemInstances[231].SetHolder(5 << 8 | 40);
    g_ItemInstances[231].SetQuantity(77);
    // The chains are built after the holders are set, an order kept by each test here that places
    // items by hand.
    BuildItemChains();
    g_CrewState.characters[2].flags = 0x80;
    // Several answers depend on order. globalat(99, 1) reads global 100 and so repeats the first
    // case, armed(1). The first gaveup(char 2) is true and the second false, so asking uses the
    // answer up. teamkind searches from the given kind onwards, that kind included: from 30 it
    // gives 30, from 119 it gives 120. has(kind 141, int 5) is false although the item lies on
    // deck 5, since a plain integer names no character.
    RunExpressions(*this, {
                              {"armed(1)", kTaggedTrue},
                              {"armed(2)", kTaggedFalse},
                              {"runsused(1)", Int(65535 - 8)},
                              {"runsused(3)", Int(0)},
                              {"random(1)", Int(1)},
                              {"pick(int 7)", Int(7)},
                              {"pick()", Int(0)},
                              {"globalat(99, 1)", kTaggedTrue},
                              {"askind(5)", Tagged(VK_ITEMKIND, 5)},
                              {"aschar(5)", Tagged(VK_CHARACTER, 5)},
                              {"asloc(5)", Tagged(VK_LOCATION, 5)},
                              {"none11(1, 2)", 0u},
                              {"none12()", 0u},
                              {"fact(char 2, 1, 2, 3)", kTaggedFalse},
                              {"knows(char 2, 5)", kTaggedFalse},
                              {"teamkind(11, kind 0)", Tagged(VK_ITEMKIND, 30)},
                              {"teamkind(11, kind 30)", Tagged(VK_ITEMKIND, 30)},
                              {"teamkind(12, kind 0)", kNoItemValue},
                              {"teamkind(11, kind 119)", Tagged(VK_ITEMKIND, 120)},
                              {"cells(3)", Int(25)},
                              {"deck(char 2)", Int(5)},
                              {"where(char 2)", Tagged(VK_INSTANCE, 5 << 8 | 40)},
                              {"has(kind 140, char 2)", kTaggedTrue},
                              {"has(kind 140, char 3)", kTaggedFalse},
                              {"has(kind 141, int 5)", kTaggedFalse},
                              {"at(char 2, 5, 40)", kTaggedTrue},
                              {"at(char 2, 5, 41)", kTaggedFalse},
                              {"near(char 1, char 2)", kTaggedTrue},
                              {"deckkind(5, 0)", Tagged(VK_ITEMKIND, 141)},
                              {"deckkind(5, 1)", kTaggedFalse},
                              {"sequence(char 2, 2)", kTaggedTrue},
                              {"gaveup(char 2)", kTaggedTrue},
                              {"gaveup(char 2)", kTaggedFalse},
                              {"prop(inst 231, 39)", Int(77)},
                              {"prop(kind 140, 48)", Int(17)},
                              {"prop(station, 51)", Int(0)},
                              {"prop(station, 60)", kTaggedFalse},
                          });
}

TEST_F(Values, CharacterPropertiesReadThePersonalBlockAndFlags) {
    std::uint8_t* block = PersonalBlock(2);
    // Byte i holds i + 1, so a result tells which byte was read. Property 13 with char 3 gives 17,
    // which is byte 16 or 13 + 3; property 14 with index 2 gives 80, which is byte 79 or 77 + 2.
    for (std::int32_t i = 0; i < kPersonalBlockBytes; ++i)
        block[i] = static_cast<std::uint8_t>(i + 1);
    // Bits 0 and 2 are set here after the fill. Properties 40, 41 and 42 read bits 0, 1 and 2 of
    // this byte, hence true, false, true.
    block[106] = 0x05;
    g_CrewState.characters[2].flags = 0x42;
    g_StoryCounter = 12;
    // The capture has to exist before the script runs, because the messages checked at the end are
    // written while the expressions are evaluated.
    kalv::test::LibraryStreams streams;
    // The failing reads sit just past their limits: index 64 for property 13, 31 for property 14,
    // and global 320, which 300 [25] and globalat(310, 10) also reach or pass with 325 and 320.
    // Character and item properties answer false there, whereas globals, parameters and a division
    // by zero answer integer 0, so that a script can go on calculating.
    RunExpressions(*this, {
                              {"prop(char 2, 0)", Int(1)},
                              {"prop(char 2, 12)", Int(13)},
                              {"prop(char 2, 13, char 3)", Int(17)},
                              {"prop(char 2, 14, 2)", Int(80)},
                              {"prop(char 2, 15)", Int(83)},
                              {"prop(char 2, 38)", Int(106)},
                              {"prop(char 2, 40)", kTaggedTrue},
                              {"prop(char 2, 41)", kTaggedFalse},
                              {"prop(char 2, 42)", kTaggedTrue},
                              {"prop(char 2, 44)", kTaggedTrue},
                              {"prop(char 2, 53)", kTaggedTrue},
                              {"prop(char 2, 54)", kTaggedTrue},
                              {"prop(char 2, 55)", kTaggedFalse},
                              {"prop(station, 49)", Int(12)},
                              // Outside the record: false.
                              {"prop(char 2, 13, 64)", kTaggedFalse},
                              {"prop(char 2, 14, 31)", kTaggedFalse},
                              {"prop(char 70, 13, 1)", kTaggedFalse},
                              {"prop(inst 400, 39)", kTaggedFalse},
                              {"prop(kind 230, 48)", kTaggedFalse},
                              // Globals and parameters outside their arrays read as integer 0.
                              {"global 320", Int(0)},
                              {"global 300 [25]", Int(0)},
                              {"param 7", Int(0)},
                              {"globalat(310, 10)", Int(0)},
                              {"7 / 0", Int(0)},
                          });
    // A faulty global, parameter or division must also leave a message, since the integer 0 it
    // yields looks like an ordinary value.
    const std::string errors = streams.error.Text();
    EXPECT_NE(errors.find("global 320"), std::string::npos);
    EXPECT_NE(errors.find("parameter 7"), std::string::npos);
    EXPECT_NE(errors.find("division by zero"), std::string::npos);
}

// Runs one script on EV_SECOND for some frames; answers the cerr text.
std::string RunBody(Values& test, const std::string& body, std::int32_t frames = 1) {
    // The body is pasted between the condition and the closing end, so it must finish with a line
    // break of its own. Loading comes before the capture starts, and the returned text therefore
    // holds only what is written while the script is started and run.
    test.Load("script s 1 on global when EV_SECOND runs 9 armed\n  cond always\n" + body + "end\n");
    kalv::test::LibraryStreams streams;
    FireScriptWords(26, nullptr);
    // With frames at 0 the script is started but gets no frame here, so the caller can prepare
    // globals and then step it itself.
    ScriptWorld::Frames(frames);
    return streams.error.Text();
}

// Each fault has to end the script for good, with a message that gives its number and offset, and
// must hand its pool entry back.
TEST_F(Values, BrokenBytecodeEndsTheScriptWithOneLine) {
    // The bytes lines put raw values into the script to produce codes, cursors and jumps that
    // ordinary commands would not give. The last case is valid code that never pauses: goto,
    // unlike until and for, does not wait for the next frame, so a bound on the steps has to stop
    // it.
    struct Case {
        const char* body;
        const char* message;
    } cases[] = {
        {"  bytes 2\n", "a command code without a command"},
        {"  bytes 23\n", "a command code without a command"},
        {"  bytes 30\n", "a command code without a command"},
        {"  bytes 31\n", "a command code without a command"},
        {"  bytes 62\n", "a command code without a command"},
        {"  bytes 3 255 255\n", "the cursor leaves the file"},
        {"  bytes 6 255 127\n", "a jump leaves the file"},
        {"  bytes 33 1 0 32 1\n", "the bytecode leaves the file"},
        {"top:\n  setglobal 0, 1\n  goto top\n", "the script runs on without stopping"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const std::string errors = RunBody(*this, c.body);
        EXPECT_NE(errors.find(std::string("script 1 ends at offset")), std::string::npos) << errors;
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        // Three places must agree that the script is over: the running list is empty, pool entry
        // 99 heads the free list again, and the running flag is cleared. An entry not given back
        // would show in the second check.
        EXPECT_TRUE(Running().empty());
        EXPECT_EQ(g_FreeScripts, (ScriptRef{ScriptRefKind::kPool, 99})) << "back on the free list";
        EXPECT_FALSE(ScriptFlags(GetScript(1)) & ScriptFlag::kRunning);
    }
    // Parentheses nested deeper than the bound.
    std::string deep = "  setglobal 0, ";
    // As many parentheses are closed as are opened, so the text is well formed and depth is its
    // only fault.
    for (int i = 0; i < kMaxExpressionDepth + 2; ++i)
        deep += "(";
    deep += "1";
    for (int i = 0; i < kMaxExpressionDepth + 2; ++i)
        deep += ")";
    const std::string errors = RunBody(*this, deep + "\n");
    EXPECT_NE(errors.find("nests too deep"), std::string::npos) << errors;
    // The expression fails before its value is stored, so the assignment must leave the global at
    // 0.
    EXPECT_EQ(Global(0), 0u);
}

TEST_F(Values, ControlFlowFollowsItsOffsets) {
    // Only a boolean false makes an if jump.
    RunBody(*this, R"(
  if int 0
    setglobal 0, 1
  end
  if false
    setglobal 1, 1
  else
    setglobal 2, 1
  end
  if true
    setglobal 3, 1
  else
    setglobal 4, 1
  end
  goto skip
  setglobal 5, 1
skip:
  setglobal 6, 1
)");
    // Integer 0 is not the boolean false, so the first if enters its block. The globals expected
    // to be 0 belong to the branches and the line that must be jumped over.
    EXPECT_EQ(Global(0), Int(1));
    EXPECT_EQ(Global(1), 0u);
    EXPECT_EQ(Global(2), Int(1));
    EXPECT_EQ(Global(3), Int(1));
    EXPECT_EQ(Global(4), 0u);
    EXPECT_EQ(Global(5), 0u);
    EXPECT_EQ(Global(6), Int(1));
}

// Both loop forms give up the frame after a pass, so the counters are sampled once per frame to
// show the pace as well as the final result.
TEST_F(Values, LoopsMakeOnePassPerFrame) {
    RunBody(*this, R"(
  setglobal 0, 0
  until global 0 == 3
    setglobal 0, global 0 + 1
  end
  for global 1 = 1 to 3
    setglobal 2, global 2 + 1
  end
  setglobal 3, 1
)",
            0);
    // The start value is written after loading and before the first frame, which is why RunBody
    // was called with 0 frames. The for loop then adds to an integer.
    g_ScriptGlobals[2] = Int(0);
    std::vector<std::uint32_t> whileCounts, forCounts;
    for (int frame = 0; frame < 9; ++frame) {
        Frames(1);
        whileCounts.push_back(TagValue(Global(0)));
        forCounts.push_back(TagValue(Global(2)));
    }
    // The first frame sets the counter to 0 and the next three add one each. Frames five to seven
    // then make the three passes of the for loop, so its counter only starts to rise once the
    // until loop has finished.
    EXPECT_EQ(whileCounts, (std::vector<std::uint32_t>{0, 1, 2, 3, 3, 3, 3, 3, 3}));
    EXPECT_EQ(forCounts, (std::vector<std::uint32_t>{0, 0, 0, 0, 1, 2, 3, 3, 3}));
    EXPECT_EQ(Global(1), 0u) << "the counting variable is 0 after the loop";
    EXPECT_EQ(Global(3), Int(1));
}

TEST_F(Values, ArmingRaisesTheGameStartAndDisarmingEndsAtTheNextStep) {
    // The stopper is left unarmed on purpose: arm 2 raises the game start event, and an armed
    // stopper would answer it too and disarm the looper too early. The looper halts without
    // ending, which keeps it in the running list.
    Load(R"(
script arming 1 on global when EV_SECOND runs 9 armed
  cond always
  arm 2
end
script sleeper 2 on global when EV_GAME_START runs 0 repeat
  cond always
  setglobal 0, 1
end
script looper 3 on global when EV_SECOND runs 9 armed
  cond always
  halt
end
script stopper 4 on global when EV_GAME_START runs 9
  cond always
  disarm 3
end
)");
    FireScriptWords(26, nullptr);
    Frames(1);
    EXPECT_TRUE(ScriptFlags(GetScript(2)) & ScriptFlag::kArmed);
    EXPECT_EQ(ScriptRunsLeft(GetScript(2)), 254) << "255, then one run";
    // The sleeper needs this further frame to store its value and finish, leaving the looper as
    // the only script running.
    Frames(1);
    EXPECT_EQ(Global(0), Int(1));
    EXPECT_EQ(Running(), std::vector<std::int32_t>{3});
    // Disarmed, the looper ends at its next step.
    SetScriptFlags(GetScript(4), ScriptFlag::kArmed);
    // Event 25 is the game start, now raised directly so that the freshly armed stopper runs.
    FireScriptWords(25, nullptr);
    Frames(1);
    // Disarming clears the flag at once but does not remove the running script. The looper goes
    // only when it is next stepped, hence the second frame before the list is empty.
    EXPECT_FALSE(ScriptFlags(GetScript(3)) & ScriptFlag::kArmed);
    Frames(1);
    EXPECT_TRUE(Running().empty());
    EXPECT_TRUE(ScriptFlags(GetScript(3)) & ScriptFlag::kHasRun);
}

TEST_F(Values, WorldAndStoryCommands) {
    // Location 6 starts locked and kind 150 starts known, so that unlock and unknow have something
    // to undo. The 4 in more[1] is the category that know loc 5 has to mark along with the
    // location itself.
    g_Locations[5].deck = 3;
    g_Locations[5].cell = 16;
    g_Locations[5].more[1] = 4;
    g_Locations[6].flags = LocationFlag::kLocked;
    g_ItemKinds[150].known = 1;
    WorldFlag(9, 0);
    RunBody(*this, R"(
  setflag int 200
  clearflag int 9
  lock loc 5
  unlock loc 6
  lockplayer
  know char 7
  know loc 5
  know kind 140
  unknow kind 150
  deckaccess 4, 1
  deckclosed 3, 2
  setglobals 10, 2, 5, 6, 7
  setglobalat 20, 3, int 8
  ending 1
)");
    EXPECT_EQ(WorldFlag(200, 2), 1);
    EXPECT_EQ(WorldFlag(9, 2), 0);
    EXPECT_TRUE(g_Locations[5].flags & LocationFlag::kLocked);
    EXPECT_FALSE(g_Locations[6].flags & LocationFlag::kLocked);
    EXPECT_EQ(g_PlayerLock, 1);
    EXPECT_TRUE(g_CrewState.characters[7].flags & 0x04);
    EXPECT_TRUE(g_Locations[5].flags & LocationFlag::kKnown);
    EXPECT_EQ(g_LocationCategoryMarks[4], 1);
    EXPECT_EQ(g_ItemKinds[140].known, 1);
    EXPECT_EQ(g_ItemKinds[150].known, 0);
    EXPECT_EQ(g_TransDeckAccess[4], 1);
    EXPECT_EQ(g_DeckClosed[3], 2);
    // The first two operands of setglobals add up to the first target: 10 + 2 = 12 takes 5, 13
    // takes 6 and 14 takes 7. In the same way setglobalat 20, 3 writes global 23.
    EXPECT_EQ(Global(12), Int(5));
    EXPECT_EQ(Global(14), Int(7));
    EXPECT_EQ(Global(23), Int(8));
    EXPECT_EQ(g_EndingNumber, 1);
    // Unlocking runs in a second script because in the first it would hide the lock that was just
    // checked.
    RunBody(*this, "  unlockplayer\n");
    EXPECT_EQ(g_PlayerLock, 0);
    // The player lock and the closed deck are globals outside the script, so they are put back for
    // the tests that follow.
    g_PlayerLock = 0;
    g_DeckClosed[3] = 0;
}

TEST_F(Values, WritePropertySetsCharacterStationAndItemValues) {
    // The altitude is kept so that it can be restored at the end, as the script overwrites it with
    // 900.
    const std::int32_t altitude = ShipAltitude();
    g_ItemInstances[231].SetKind(141);
    // Characters 3, 4 and 5 each receive a single flag property, so every resulting bit can be
    // seen alone. Index 40 of property 14 lies outside its range and must not stop the script, and
    // the last line proves that all operands were read in step.
    RunBody(*this, R"(
  setprop char 2, 0, 33
  setprop char 2, 9, 5
  setprop char 2, 13, char 4, 66
  setprop char 2, 14, 3, 9
  setprop char 2, 41, true
  setprop char 2, 44, true
  setprop char 2, 43, 0, kind 7, loc 8
  setprop char 3, 53, 2
  setprop char 4, 53, 1
  setprop char 5, 54, 1
  setprop char 2, 14, 40, 9
  setprop station, 49, 77
  setprop station, 51, 3
  setprop station, 52, 900
  setprop inst 231, 39, 12
  setprop kind 141, 48, 4
  setglobal 0, 1
)");
    const std::uint8_t* block = PersonalBlock(2);
    // Writing property 0 lands in byte 105, the byte that property 38 reads, whereas reading
    // property 0 takes byte 0. The two directions do not mirror each other here.
    EXPECT_EQ(block[105], 33);
    EXPECT_EQ(block[9], 5);
    // Indexed properties add the index to a base: 13 + 4 = 17 for character 4, and 77 + 3 = 80 for
    // index 3 of property 14.
    EXPECT_EQ(block[17], 66);
    EXPECT_EQ(block[80], 9);
    // Property 41 is bit 1 of this byte, counted from property 40, which gives 0x02.
    EXPECT_EQ(block[106], 0x02);
    EXPECT_EQ(g_CrewState.characters[2].flags, 0x02);
    // The value of property 53 chooses the bit: 2 gives 0x20 and 1 gives 0x10.
    EXPECT_EQ(g_CrewState.characters[3].flags, 0x20);
    EXPECT_EQ(g_CrewState.characters[4].flags, 0x10);
    EXPECT_EQ(g_CrewState.characters[5].flags, 0x40);
    EXPECT_EQ(g_StoryCounter, 77);
    EXPECT_EQ(g_StationPoints, 3);
    EXPECT_EQ(ShipAltitude(), 900);
    EXPECT_EQ(g_ItemInstances[231].Quantity(), 12);
    EXPECT_EQ(g_ItemKinds[141].weight, 4);
    EXPECT_EQ(Global(0), Int(1)) << "property 43 read its two topics and the script went on";
    g_StoryCounter = 0;
    g_StationPoints = 0;
    SetShipAltitude(altitude);
    SetMachineDecay(0);
}

TEST_F(Values, FacingTurnsThePlayerAndSnapsTheView) {
    // Character 3 stands 1000 further along y at the same x, so the expected heading is ratan2(0,
    // 1000), with the x difference first.
    g_CrewState.characters[0].position.Set(1000, 1000, 40, 5);
    g_CrewState.characters[3].position.Set(1000, 2000, 40, 5);
    // A heading of -1 marks a target that cannot be faced: kind 140 is not placed here, so the
    // player must not turn.
    struct Case {
        const char* body;
        std::int32_t heading;
    } cases[] = {
        {"  face player, 1024\n", 1024},
        {"  face player, char 3\n", ratan2(0, 1000)},
        {"  face player, kind 140\n", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // The odd start heading 7 and the cleared request make a command without effect visible:
        // both must still stand afterwards.
        g_PlayerHeading = 7;
        g_ViewSnapRequest = 0;
        RunBody(*this, c.body);
        EXPECT_EQ(g_PlayerHeading, c.heading < 0 ? 7 : c.heading);
        EXPECT_EQ(g_ViewSnapRequest, c.heading < 0 ? 0 : 1);
    }
}

} // namespace
} // namespace script_test

namespace script_test {
namespace {

TEST_F(Values, MovingAnItemTakesItFromEachSourceToEachDestination) {
    constexpr std::int32_t kBox = 140;
    constexpr std::int32_t kFiller = 141;
    constexpr std::int32_t kItem = 230;
    // This is 1320, deck 5 times 256 plus cell 40. The commands use the same packing, so inst 1320
    // names this floor and inst 1322 names cell 42.
    const std::uint16_t here = 5 << 8 | 40;
    // A full character 2 drops its first item to take the box, but a full player keeps everything
    // and the box ends on the floor at 100, 100. Without coordinates, a move to a location or to a
    // deck and cell gives 0, 0, while a move to an inst floor keeps 700, 800. A box held by a
    // character does not go to an inst floor. A kind that is not at the source, or a destination
    // of the wrong tag, moves nothing.
    struct Case {
        const char* command;
        std::int32_t startHolder; // a character 0..63, or a floor (deck << 8 | cell)
        std::int32_t fullHolder;  // a character already holding 16 items (-1 none)
        std::int32_t holder;      // where the item ends
        bool held;
        std::int16_t x, y;
        std::int32_t firstFillerHolder; // where the receiver's first item ends (-1: not asked)
    } cases[] = {
        {"move loc 5, kind 140, char 2", here, -1, 2, true, 700, 800, -1},
        {"move inst 1320, kind 140, char 2", here, -1, 2, true, 700, 800, -1},
        {"move loc 5, kind 140, char 2", here, 2, 2, true, 700, 800, here},
        {"move loc 5, kind 140, player", here, 0, here, false, 100, 100, 0},
        {"move char 1, kind 140, char 2", 1, -1, 2, true, 0, 0, -1},
        {"move char 1, kind 140", 1, -1, here, false, 100, 100, -1},
        {"move loc 5, kind 140, loc 6, 300, 400", here, -1, 5 << 8 | 41, false, 300, 400, -1},
        {"move loc 5, kind 140, loc 6", here, -1, 5 << 8 | 41, false, 0, 0, -1},
        {"move loc 5, kind 140, inst 1322", here, -1, 5 << 8 | 42, false, 700, 800, -1},
        {"move loc 5, kind 140, inst 1322, 5, 6", here, -1, 5 << 8 | 42, false, 5, 6, -1},
        {"move char 1, kind 140, inst 1322", 1, -1, 1, true, 0, 0, -1},
        {"move loc 5, kind 140, 5, 43, 10, 20", here, -1, 5 << 8 | 43, false, 10, 20, -1},
        {"move loc 5, kind 140, 5, 43", here, -1, 5 << 8 | 43, false, 0, 0, -1},
        {"move loc 5, kind 141, char 2", here, -1, here, false, 700, 800, -1},
        {"move loc 5, kind 140, verb 3", here, -1, here, false, 700, 800, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Every instance is emptied and sent to the unused floor, so no box or filler of an
        // earlier case can be found at the source.
        for (ItemInstance& i : g_ItemInstances) {
            i = ItemInstance();
            i.SetHolder(kUnusedFloor);
        }
        for (const std::int32_t k : {kBox, kFiller}) {
            g_ItemKinds[k].itemClass = 2;
            g_ItemKinds[k].weight = 1;
        }
        g_Locations[5].deck = 5;
        g_Locations[5].cell = 40;
        g_Locations[6].deck = 5;
        g_Locations[6].cell = 41;
        ItemInstance& item = g_ItemInstances[kItem];
        item.SetKind(kBox);
        // Holders below 64 are characters and larger numbers are packed floors, so the start value
        // alone tells whether the box begins held.
        item.SetHeld(c.startHolder < 64);
        item.SetHolder(static_cast<std::uint32_t>(c.startHolder));
        item.SetPlace(700, 800);
        // A fullHolder of -1 skips the loop. The fillers take instances 200 to 215 and so stay
        // clear of the box at 230.
        for (std::int32_t i = 0; c.fullHolder >= 0 && i < kMaxHeldItems; ++i) {
            g_ItemInstances[200 + i].SetKind(kFiller);
            g_ItemInstances[200 + i].SetHeld(true);
            g_ItemInstances[200 + i].SetHolder(static_cast<std::uint32_t>(c.fullHolder));
        }
        BuildItemChains();
        RunBody(*this, std::string("  ") + c.command + "\n");
        EXPECT_EQ(item.Holder(), c.holder);
        EXPECT_EQ(item.Held(), c.held);
        // A held item has no meaningful place on a floor, so its coordinates are compared only
        // when it ends up lying somewhere.
        if (!c.held) {
            EXPECT_EQ(item.X(), c.x);
            EXPECT_EQ(item.Y(), c.y);
        }
        if (c.firstFillerHolder >= 0) {
            EXPECT_EQ(g_ItemInstances[200].Holder(), c.firstFillerHolder);
        }
    }
}

} // namespace
} // namespace script_test

namespace script_test {
namespace {

TEST_F(Values, CharacterCommandsReachTheCrewRecords) {
    Character& two = g_CrewState.characters[2];
    Character& three = g_CrewState.characters[3];
    Character& four = g_CrewState.characters[4];
    two.position.Set(1000, 1000, 40, 5);
    three.position.Set(1000, 2000, 40, 5);
    // The groups are emptied first so that they hold only the members added below, since the
    // attitude commands act on whole groups.
    for (Group& g : g_CrewState.groups)
        g = Group();
    two.group = 1;
    three.group = 1;
    four.group = 2;
    AddToGroup(g_CrewState.groups[1], two);
    AddToGroup(g_CrewState.groups[1], three);
    AddToGroup(g_CrewState.groups[2], four);
    g_ItemKinds[140].itemClass = 2;
    g_ItemInstances[230].SetKind(140);
    g_ItemInstances[230].SetHolder(5 << 8 | 40);
    g_ItemInstances[230].SetPlace(0, 1000);
    BuildItemChains();
    // The cases share one state and run in order. The second attitude case still expects the 9
    // that the first one stored, so it cannot be moved ahead. The checks capture by reference and
    // read the records after the script has run.
    struct Case {
        const char* body;
        std::function<void()> check;
    } cases[] = {
        {"face char 2, char 3",
         [&] {
             EXPECT_EQ(two.walker.heading, ratan2(0, 1000) & 4095);
             EXPECT_TRUE(two.walker.flags & WalkerFlag::kHalted);
         }},
        {"face char 2, 3000, 1000",
         [&] { EXPECT_EQ(two.walker.wantedHeading, ratan2(2000, 0) & 4095); }},
        {"face char 2, kind 140", [&] { EXPECT_EQ(two.walker.heading, ratan2(-1000, 0) & 4095); }},
        {"partnext char 3, 4", [&] { EXPECT_EQ(three.conversation.partNext, 4); }},
        {"animate char 3, 5", [&] { EXPECT_EQ(three.figure.wantedAnimation, 5); }},
        {"figureflag char 3", [&] { EXPECT_EQ(three.figure.flags, 0x40); }},
        {"attitude char 4, 1, 9",
         [&] {
             EXPECT_EQ(two.relations[4], 9);
             EXPECT_EQ(three.relations[4], 9);
         }},
        {"attitude member 1 [255], 2, byte 250",
         [&] {
             EXPECT_EQ(four.relations[2], -6);
             EXPECT_EQ(four.relations[3], -6);
             EXPECT_EQ(two.relations[4], 9);
         }},
        {"setprop char 3, 43, 6, kind 7, loc 8",
         [&] {
             EXPECT_EQ(three.conversation.secondDoingKind, 6);
             EXPECT_EQ(three.conversation.secondDoingTopic[0], 0x4007);
             EXPECT_EQ(three.conversation.secondDoingTopic[1], 0x8008);
         }},
    };
    // Headings are compared after masking with 4095, which brings negative angles into one turn of
    // 4096 units. Facing a character or an item sets the heading itself, while facing a point sets
    // only the wanted heading. Byte 250 is stored in a signed byte and reads back as 250 - 256 =
    // -6.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        RunBody(*this, std::string("  ") + c.body + "\n");
        c.check();
    }
}

} // namespace
} // namespace script_test

namespace script_test {
namespace {

TEST_F(Values, EffectsOneAndThreeMakeTheDecksCrewMeetEveryone) {
    // Character 2 goes on the deck made current below and character 4 on another, so the second
    // shows that the effect stays on one deck.
    ClearDeckLists();
    AddToDeckList(g_CrewState.characters[2], 3);
    AddToDeckList(g_CrewState.characters[4], 5);
    const std::int32_t deck = g_CurrentDeck;
    g_CurrentDeck = 3;
    // The clock has its top bit set to show that the stored line time drops it: 0x8123 becomes
    // 0x0123.
    g_GameClock.units = 0x8123;
    RunBody(*this, "  effect 0, 1\n");
    // This has to be asked before StopEffect, which ends the effect started by the script.
    EXPECT_EQ(IsEffectIdle(1), 0) << "the spin runs";
    StopEffect(1);
    EXPECT_EQ(g_CrewState.characters[2].metBits[7], 0xFF);
    EXPECT_EQ(g_CrewState.characters[2].conversation.lastLineClock, 0x0123);
    EXPECT_EQ(g_CrewState.characters[4].metBits[7], 0) << "not on the current deck";
    g_CurrentDeck = deck;
    g_GameClock = GameClock();
    ClearDeckLists();
}

} // namespace
} // namespace script_test

namespace script_test {
namespace {

// The talk and order commands that act at once on a character who is not about go on with the
// next command, their operands read.
TEST_F(Values, TalkAndOrderCommandsForACharacterNotAboutReadTheirOperands) {
    for (const char* command :
         {"order 1, char 2, 5, kind 3", "order7 0, char 2, 5", "unpose char 2",
          "clearactivities char 2", "meet char 2, char 3, 1, 2, 3, 4, 5"}) {
        SCOPED_TRACE(command);
        // The marker is cleared for each command, so a 1 left by the command before cannot pass
        // for success. An operand left unread would be taken for the next command, and the marker
        // would not be set.
        g_ScriptGlobals[0] = 0;
        RunBody(*this, std::string("  ") + command + "\n  setglobal 0, 1\n");
        EXPECT_EQ(Global(0), Int(1));
    }
}

} // namespace
} // namespace script_test

namespace script_test {
namespace {

// The command that uses a held item: the player's instance of the kind goes to the devices, or
// with a false flag the device in use stops; a kind the player does not hold does nothing.
TEST_F(Values, UseDeviceUsesTheHeldInstanceOrStopsTheDevice) {
    // This is 137 in decimal, the number by which the commands name the kind.
    constexpr std::uint16_t kGoggles = 0x89;
    g_ItemInstances[7].SetKind(kGoggles);
    g_ItemInstances[7].SetHeld(true);
    g_ItemInstances[7].SetHolder(0);
    BuildItemChains();
    struct Case {
        const char* command;
        std::int32_t inUse; // the device's instance afterwards (5 runs before)
    } cases[] = {
        {"usedevice kind 137", 7},
        {"usedevice kind 137, true", 7},
        {"usedevice kind 137, false", -1},
        {"usedevice kind 141", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Each case begins with instance 5 in use, which tells the outcomes apart: 7 means the
        // held instance took over, -1 that nothing is in use, and 5 that the command left the
        // device alone.
        g_Device = DeviceState();
        g_Device.active = 1;
        g_Device.kind = kGoggles;
        g_Device.instance = 5;
        RunBody(*this, std::string("  ") + c.command + "\n  setglobal 0, 1\n");
        EXPECT_EQ(Global(0), Int(1));
        EXPECT_EQ(DeviceInUse(), c.inUse);
    }
    // The device is stopped before its state is overwritten, so that stopping still finds what is
    // in use.
    StopDevice();
    g_Device = DeviceState();
}

// The knowledge commands teach, spread and forget topics and store facts the terms then ask.
TEST_F(Values, KnowledgeCommandsTeachTopicsAndFactsThatTermsAsk) {
    InitFacts();
    ClearDeckLists();
    // Characters 2 to 5 stand on one deck with equal y, so x alone is the distance from the teller
    // at 0. The reach is 4096 with its edge included: 4000 and 4096 hear the topic, 4097 does not.
    const std::int16_t xs[] = {0, 4000, 4097, 4096};
    for (std::int32_t i = 0; i < 4; ++i) {
        Character& ch = g_CrewState.characters[2 + i];
        ch.position.Set(xs[i], 0, 7, 3);
        AddToDeckList(ch, 3);
    }
    RunBody(*this, "  teach char 2, 5\n  teach char 3, 200\n  spread char 2, 7\n"
                   "  addfact char 3, 25, 150, 0, 773\n  addfact char 3, 1, 2, 0, 773\n");
    EXPECT_EQ(TestTopicBit(2, 5), 1);
    EXPECT_EQ(TestTopicBit(3, 7), 1) << "within reach of the teller";
    EXPECT_EQ(TestTopicBit(4, 7), 0) << "beyond it";
    EXPECT_EQ(TestTopicBit(5, 7), 1) << "at its edge";
    EXPECT_EQ(TestTopicBit(2, 7), 1) << "the teller too";
    // The fact list starts empty, so the first stored fact gets entry 0. The second addfact would
    // have moved the head if it had been stored.
    EXPECT_EQ(g_CrewState.characters[3].factHead, 0) << "only the storable fact";
    RunBody(*this, "  forget char 2, 5\n");
    // These terms run in a newly loaded script, so topics and facts must outlast the script that
    // taught them. Forgetting topic 5 leaves topic 7 in place, topic 200 was never kept, and a
    // fact matches only when its last operand does too: 773 but not 774.
    RunExpressions(*this, {
                              {"knows(char 2, 5)", kTaggedFalse},
                              {"knows(char 2, 7)", kTaggedTrue},
                              {"knows(char 3, 200)", kTaggedFalse},
                              {"fact(char 3, 25, 150, 773)", kTaggedTrue},
                              {"fact(char 3, 25, 150, 774)", kTaggedFalse},
                          });
    InitFacts();
    ClearDeckLists();
}

} // namespace
} // namespace script_test
