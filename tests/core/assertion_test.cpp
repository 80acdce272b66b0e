// Release assertions and fatal errors: the boxes' texts and flags, replaced and failing
// handlers, and the exit code.
#include <gtest/gtest.h>

#include <string>

#include "core/assertion.h"
#include "plat/kernel.h"
#include "plat/testing/exit_trap.h"
#include "plat/testing/message_boxes.h"
#include "plat/user.h"
#include "support/child_process.h"

namespace {

using plat::testing::CatchExit;
using plat::testing::MessageBoxScript;

constexpr plat::UINT kAssertBoxType = plat::MB_YESNO | plat::MB_TASKMODAL | plat::MB_SETFOREGROUND;

TEST(Assertion, BoxShowsFileLineAndCauseThenEndsWithTheFatalCode) {
    for (int answer : {plat::IDNO, plat::IDYES}) {
        MessageBoxScript boxes;
        boxes.Answer(answer);
        EXPECT_EQ(CatchExit([] { ReportAssertion("x", "F", 7); }), kFatalExitCode);
        const auto shown = boxes.Shown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].caption, "Release Assertion Failure");
        EXPECT_EQ(shown[0].text, "File   :  F\nLine   :  7\nCause  :  x\nDo You Wish To DEBUG?\n");
        EXPECT_EQ(shown[0].type, kAssertBoxType);
    }
}

// Handlers that replace the default one: one that reports quietly, one that fails with an
// assertion of its own, one that returns.
struct QuietHandler : CAssertHandler {
    void Report(const char* cause, const char*, std::int32_t) override {
        seen = cause;
        plat::ExitProcess(1);
    }
    std::string seen;
};
struct FailingHandler : CAssertHandler {
    void Report(const char*, const char*, std::int32_t) override { ReportAssertion("inner", "HANDLER", 3); }
};
struct ReturningHandler : CAssertHandler {
    void Report(const char*, const char*, std::int32_t) override {}
};

TEST(Assertion, ReplacedHandlers) {
    MessageBoxScript boxes;
    QuietHandler quiet;
    SetAssertHandler(&quiet);
    EXPECT_EQ(CatchExit([] { ReportAssertion("outer", "F", 1); }), 1u);
    EXPECT_EQ(quiet.seen, "outer");
    EXPECT_TRUE(boxes.Shown().empty());

    // An assertion raised while one is being reported goes straight to the default box.
    FailingHandler failing;
    SetAssertHandler(&failing);
    EXPECT_EQ(CatchExit([] { ReportAssertion("outer", "F", 1); }), kFatalExitCode);
    auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "File   :  HANDLER\nLine   :  3\nCause  :  inner\nDo You Wish To DEBUG?\n");

    ReturningHandler returning;
    SetAssertHandler(&returning);
    EXPECT_EQ(CatchExit([] { ReportAssertion("outer", "F", 1); }), kFatalExitCode);

    SetAssertHandler(nullptr);
    EXPECT_EQ(GetAssertHandler(), DefaultAssertHandler());
    EXPECT_EQ(CatchExit([] { ReportAssertion("again", "F", 2); }), kFatalExitCode);
    EXPECT_EQ(boxes.Shown().size(), 2u) << "after all that, the default box again";
}

TEST(Assertion, FatalErrorShowsTheLastErrorCode) {
    MessageBoxScript boxes;
    EXPECT_EQ(CatchExit([] {
                  plat::SetLastError(5);
                  ShowFatalError("Unable to create font");
              }),
              kFatalExitCode);
    auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "FATAL ERROR");
    EXPECT_EQ(shown[0].text, "Unable to create font\n GetLastError()=5, 00000005");
    EXPECT_EQ(shown[0].type, plat::MB_OK);

    // The string stream holds 127 characters and starts over when it is full: a long
    // message leaves only what came after the last time it filled.
    const std::string message(150, 'm');
    EXPECT_EQ(CatchExit([&] {
                  plat::SetLastError(0xFFFFFFFF);
                  ShowFatalError(message.c_str());
              }),
              kFatalExitCode);
    const std::string full = message + "\n GetLastError()=-1, ffffffff";
    shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].text, full.substr(full.size() / 127 * 127));
}

TEST(Assertion, EndsTheProcessWithTheFatalCodeAsItsStatus) {
    const auto r = kalv::test::RunInChild([] {
        MessageBoxScript quiet;
        ReportAssertion("FALSE", "INITDBG", 175);
        return 0;
    });
    EXPECT_EQ(r.exitCode, static_cast<int>(kFatalExitCode & 0xFF));
}

} // namespace
