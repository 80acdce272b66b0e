// Help requests and dialog boxes, which have nothing to show here.
#include <gtest/gtest.h>

#include <iterator>

#include "plat/kernel.h"
#include "plat/testing/help.h"
#include "plat/user.h"

namespace {

TEST(Help, EveryRequestFailsAndIsRecordedWithItsKeyword) {
    // The recorder has to exist before the first request, since requests made without one are not
    // kept.
    plat::testing::HelpRecorder recorder;
    const char keyword[] = "CONTENTS";
    const char empty[] = "";
    struct Case {
        const char* file;
        plat::UINT command;
        plat::ULONG_PTR data;
        const char* keyword;
    } cases[] = {
        {"kalvenor.hlp", plat::HELP_KEY, reinterpret_cast<plat::ULONG_PTR>(keyword), "CONTENTS"},
        {"kalvenor.hlp", plat::HELP_PARTIALKEY, reinterpret_cast<plat::ULONG_PTR>(empty), ""},
        {"kalvenor.hlp", plat::HELP_KEY, 0, ""},      // no keyword text at all
        {nullptr, plat::HELP_HELPONHELP, 0x1234, ""}, // data that is no text is not read
        {"kalvenor.hlp", plat::HELP_CONTEXT, 0x42, ""},
    };
    // The return value 0 is WinHelp's failure, and it is expected whether or not the request has a
    // file or a keyword.
    for (const Case& c : cases)
        EXPECT_EQ(plat::WinHelpA(nullptr, c.file, c.command, c.data), 0) << c.command;
    const auto requests = recorder.Requests();
    ASSERT_EQ(requests.size(), std::size(cases));
    // Requests come back in the order they were made, so entry i belongs to case i. A null file is
    // recorded as an empty string.
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].file, cases[i].file ? cases[i].file : "") << i;
        EXPECT_EQ(requests[i].command, cases[i].command) << i;
        EXPECT_EQ(requests[i].keyword, cases[i].keyword) << i;
    }
}

TEST(Help, NothingIsKeptWithoutARecorder) {
    plat::WinHelpA(nullptr, "before.hlp", plat::HELP_CONTENTS, 0);
    plat::testing::HelpRecorder recorder;
    EXPECT_TRUE(recorder.Requests().empty());
}

TEST(DialogBox, ATemplateThatIsNotThereAnswersMinusOne) {
    // The lambda captures nothing, so it converts to the plain function pointer that the call
    // takes.
    auto procedure = [](plat::HWND, plat::UINT, plat::WPARAM, plat::LPARAM) -> plat::INT_PTR {
        ADD_FAILURE() << "no dialog was made, so its procedure is never called";
        return 0;
    };
    // A template can be named by a string or by a number packed into the pointer, and both forms
    // must fail alike.
    for (plat::LPCSTR name : {static_cast<plat::LPCSTR>("AboutBox"), plat::MAKEINTRESOURCEA(113)}) {
        // Clearing the last error in each pass proves that this call set it, not the one before.
        plat::SetLastError(0);
        EXPECT_EQ(plat::DialogBoxParamA(nullptr, name, nullptr, procedure, 7), -1);
        EXPECT_EQ(plat::GetLastError(), plat::ERROR_RESOURCE_NAME_NOT_FOUND);
    }
}

} // namespace
