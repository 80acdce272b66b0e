// The script assembler: the bytes of a header and body with their offsets, text lines, routine
// numbering, and the errors that stop an assembly.
#include <gtest/gtest.h>

#include "testkit/script_assembler.h"

namespace {

using kalv::testkit::AssembleScripts;
using Bytes = std::vector<std::uint8_t>;

// The bytes of a script from `skip` after its header, `count` of them (0: to the file's end).
Bytes Body(const kalv::testkit::AssembledScripts& a, const std::string& name, std::size_t skip,
           std::size_t count = 0) {
    const auto from = a.scriptOut.begin() + a.HeaderOf(name) + skip;
    return Bytes(from, count == 0 ? a.scriptOut.end() : from + count);
}

TEST(ScriptAssembler, WritesTheHeaderConditionAndBodyBytes) {
    const auto a = AssembleScripts(R"(
script first 7 on location 9 when EV_ENTER_LOCATION repeat runs 3 armed hasrun
  cond global 2 == loc 9
  if param 1
    setflag 4
  else
    sayline char 3, text "Hi there"
  end
  until true
  end
end
)");
    ASSERT_EQ(a.error, "");
    EXPECT_EQ(a.numbers.at("first"), 7);
    const std::uint32_t at = a.HeaderOf("first");
    EXPECT_EQ(at, 3200u);
    const Bytes expected = {6,  0,  9, 3,  0,  0, 0,  0, 2, 2,
                            3,                        // flags, trigger, link, event, repeat, runs
                            27, 2,  0, 10, 41, 9, 12, // global 2 == loc 9
                            1,  29, 1, 12, 10, 0,     // if param 1, to after the else's goto
                            0,  32, 4, 0,  0,  0, 12, // setflag 4
                            3,  10, 0,                // goto past the else body
                            29, 39, 3, 12, 33, 0, 0,  0, 0, 12, // sayline char 3, text line 0
                            4,  5,  0, 30, 12,                  // until true: leaves at K + 3 + 5
                            6,  8,  0,                          // back to the loop test
                            41};
    EXPECT_EQ(Body(a, "first", 0), expected);
    const Bytes text = {10, 0, 'H', 'i', ' ', 't', 'h', 'e', 'r', 'e'};
    EXPECT_EQ(a.scriptDat, text);
}

TEST(ScriptAssembler, NumbersRoutinesSoThatPositionZeroLoadsLast) {
    const auto a = AssembleScripts(R"(
script taken 0 on global when EV_SECOND
  cond always
end
routine leisure 1 l1
  halt
end
routine leisure 0 l0
  halt
end
routine duty 0 d0
end
script free on item 3 when EV_SEE
  cond always
end
)");
    ASSERT_EQ(a.error, "");
    EXPECT_LT(a.numbers.at("l1"), a.numbers.at("l0"));
    EXPECT_EQ(Body(a, "l0", 0, 14), (Bytes{0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 36, 14, 41}));
    EXPECT_EQ(Body(a, "d0", 11, 2), (Bytes{36, 41}));
    EXPECT_EQ(a.numbers.at("free"), 4);
}

TEST(ScriptAssembler, ErrorsStopTheAssemblyWithTheLine) {
    struct Case {
        const char* source;
        std::int32_t line;
        const char* message;
    } cases[] = {
        {"script a on global when EV_SECOND\n  cond always\n  dance 3\nend\n", 3,
         "unknown command 'dance'"},
        {"script a on global when EV_SECOND\n  cond wobble\nend\n", 2, "unknown name 'wobble'"},
        {"script a on nowhere when EV_SECOND\n", 1, "unknown trigger 'nowhere'"},
        {"script a on global when EV_NOTHING\n", 1, "unknown event 'EV_NOTHING'"},
        {"script a on global when EV_SECOND\n  cond always\n  goto away\nend\n", 3,
         "undefined label 'away'"},
        {"script a 5 on global when EV_SECOND\n  cond always\nend\n"
         "script b 5 on global when EV_SECOND\n  cond always\nend\n",
         4, "script number 5 is used twice"},
        {"script a 800 on global when EV_SECOND\n", 1, "script number 800 is above 799"},
        {"routine duty 0\nend\nroutine duty 2\nend\n", 4, "the duty routines leave a gap"},
        {"script a on global when EV_SECOND\n  cond always\n  setglobal 70000, 1\nend\n", 3,
         "does not fit in 16 bits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const auto a = AssembleScripts(c.source);
        EXPECT_EQ(a.errorLine, c.line);
        EXPECT_NE(a.error.find(c.message), std::string::npos) << a.error;
        EXPECT_TRUE(a.scriptOut.empty());
    }
    // A jump longer than 16 bits.
    std::string longBody = "script a on global when EV_SECOND\n  cond always\n  if true\n";
    for (int i = 0; i < 8000; ++i)
        longBody += "  setglobal 1, 1\n";
    longBody += "  end\nend\n";
    const auto a = AssembleScripts(longBody);
    EXPECT_NE(a.error.find("does not fit in 16 bits"), std::string::npos) << a.error;
}

} // namespace
