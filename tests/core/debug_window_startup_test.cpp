// A program started with "/+debugwin" through LibMain, in a child process with the library's
// own operator new: the debug window is up while the application runs, and under "/+nowait"
// the program ends by itself.
#include <gtest/gtest.h>

#include <string>

#include "core/lib_main.h"
#include "core/output_stream.h"
#include "core/text_window.h"
#include "support/child_process.h"

namespace {

int ReportDebugWindow(COptionStore&) {
    if (cstrm) *cstrm << (g_pDebugWindow.load() ? "debug window up\n" : "no debug window\n");
    return 0;
}

TEST(DebugWindowStartup, TheWindowRunsBesideTheProgramAndNowaitLetsItEnd) {
    kalv::test::TempFolder folder;
    auto r = kalv::test::RunInChild([&] {
        kalv::test::WorkingFolder cwd(folder.Path());
        SetApplicationMain(ReportDebugWindow);
        return WinMain(nullptr, nullptr, "/+debugconsole /+debugwin /+nowait", 1);
    });
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.output.find("INIT : OK : Debug Window : \n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("debug window up\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("QUIT : OK : OutputStream : \n"), std::string::npos) << r.output;
}

} // namespace
