// Child processes: programs found through the drive table, the arguments they are given, what
// they inherit, waiting for them and their exit codes, and replacing the running program.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plat/crt.h"
#include "plat/kernel.h"
#include "plat/process.h"
#include "plat/testing/exit_trap.h"
#include "plat/testing/files.h"
#include "plat/testing/processes.h"
#include "plat/testing/registry.h"
#include "support/child_process.h"

namespace {

using plat::DWORD;
using plat::UINT;

namespace fs = std::filesystem;
using Arguments = std::vector<std::string>;

// The first expected entry is the program's name, which is split by simpler rules than the
// arguments after it.
struct SplitCase {
    const char* line;
    Arguments expected;
};

TEST(CommandLine, SplitsAsTheCRuntimeDoes) {
    // Backslashes count only in front of a quote. Two and a quote give one backslash and open or
    // close the quoting, so the arguments p and a\b c come from the first such row; three and a
    // quote give one backslash and a quote as text. Elsewhere they stay as written. Inside quotes
    // a doubled quote stands for one, and an empty pair makes an empty argument.
    const SplitCase cases[] = {
        {"", {}},
        {"   ", {}},
        {"PROG.EXE", {"PROG.EXE"}},
        {"  D:\\SETUP\\KALV_REM.EXE   /regentry=Kalvenor /immediate=1",
         {"D:\\SETUP\\KALV_REM.EXE", "/regentry=Kalvenor", "/immediate=1"}},
        {"\"C:\\Program Files\\K.EXE\" \"a b\" c", {"C:\\Program Files\\K.EXE", "a b", "c"}},
        {"\"C:\\DIR\\\"X.EXE", {"C:\\DIR\\X.EXE"}}, // no escapes in the program's name
        {"p a\\\\\"b c\" d", {"p", "a\\b c", "d"}},
        {"p a\\\\\\\"b", {"p", "a\\\"b"}},
        {"p a\\b\\\\c", {"p", "a\\b\\\\c"}},
        {"p \"say \"\"hi\"\"\"", {"p", "say \"hi\""}},
        {"p \"\" x", {"p", "", "x"}},
        {"p a\"b c\"d", {"p", "ab cd"}},
        {"p\ttab\nline", {"p", "tab", "line"}},
    };
    for (const SplitCase& c : cases)
        EXPECT_EQ(plat::SplitCommandLine(c.line), c.expected) << c.line;
    // A null line gives an empty list, the same as a blank one.
    EXPECT_TRUE(plat::SplitCommandLine(nullptr).empty());
}

// C: and D: over folders of the test, the child program copied to the CD as PROG.EXE, and a
// data folder of the test's own.
class Processes : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(Root() / "c/WORK");
        // A semicolon separates the entries of a KALV_DRIVES list, so there this folder has to be
        // written as cd%3B1.
        fs::create_directories(Root() / "cd;1/SETUP");
        fs::create_directories(Root() / "data");
        // The copy keeps the permissions of the file, and with them the right to run it.
        fs::copy_file(KALV_ARGUMENTS_PROGRAM, Root() / "cd;1/SETUP/PROG.EXE");
        drives.Map('C', (Root() / "c").string());
        drives.Map('D', (Root() / "cd;1").string(), plat::DRIVE_CDROM, "KALV14M", false);
        // The record of started programs outlives a test, so it is emptied before the tests count
        // its entries.
        plat::testing::ClearStartedProcesses();
        ::setenv("KALV_ARGUMENTS_REPORT", "C:\\REPORT.TXT", 1);
    }
    void TearDown() override {
        // Children are waited for while the drives, the data folder and the report variable are
        // still in place. The members below are destroyed only after TearDown.
        EXPECT_TRUE(plat::testing::WaitForStartedProcesses());
        plat::testing::ClearStartedProcesses();
        ::unsetenv("KALV_ARGUMENTS_REPORT");
    }

    fs::path Root() const { return temp.Path(); }
    // The report the child wrote to C:\REPORT.TXT, one line an entry.
    std::vector<std::string> Report() const {
        // If no report was written, the stream fails to open and the list comes back empty, so a
        // check with Has fails instead of crashing.
        std::ifstream in(Root() / "c/REPORT.TXT");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // Compares whole lines: "drive 3 C:\WORK" is not met by a line naming a folder below it.
    static bool Has(const std::vector<std::string>& lines, const std::string& line) {
        for (const auto& l : lines) {
            if (l == line) return true;
        }
        return false;
    }

    // Must stay above data, whose initialiser calls temp.Path(). Members are built in the order
    // they are declared and destroyed in reverse.
    kalv::test::TempFolder temp;
    plat::testing::TestDrives drives;
    plat::testing::DataFolder data{(fs::path(temp.Path()) / "data").string()};
};

TEST_F(Processes, ChildStartsWithTheParentsDrivesFolderAndDataAndItsCodeIsRead) {
    // CreateProcessA gets no folder below, so the child has to start in this one.
    ASSERT_EQ(plat::_chdir("C:\\WORK"), 0);
    // An array, because the parameter is a writable char* that a string literal does not convert
    // to.
    char line[] = "D:\\SETUP\\PROG.EXE /exit=7 \"two words\"";
    plat::STARTUPINFOA startup;
    // The size has to be filled in; a structure with another size is refused, as a later test
    // shows.
    startup.cb = sizeof startup;
    plat::PROCESS_INFORMATION info;
    // With no application name the program is the first word of the line.
    ASSERT_TRUE(plat::CreateProcessA(nullptr, line, nullptr, nullptr, 0, 0, nullptr, nullptr,
                                     &startup, &info));
    ASSERT_EQ(plat::WaitForSingleObject(info.hProcess, plat::INFINITE), plat::WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(plat::GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, 7u);
    // The thread's handle is signalled as well once the process has ended. A time-out of 0 only
    // asks and does not wait.
    EXPECT_EQ(plat::WaitForSingleObject(info.hThread, 0), plat::WAIT_OBJECT_0);
    EXPECT_TRUE(plat::CloseHandle(info.hProcess));
    EXPECT_TRUE(plat::CloseHandle(info.hThread));

    const auto report = Report();
    // Quoting is undone on the way to the child: the two words arrive as one argument without
    // their quotes.
    EXPECT_TRUE(Has(report, "arg two words")) << ::testing::PrintToString(report);
    // Drives are counted from A as 1, so 3 is C.
    EXPECT_TRUE(Has(report, "drive 3 C:\\WORK"));
    EXPECT_TRUE(Has(report, "data " + (Root() / "data").string()));
    EXPECT_TRUE(Has(report, "host headless"));
    // 5 is the value of DRIVE_CDROM, and the label is the one given to Map in SetUp, so the child
    // sees the type and label of the parent's drive.
    EXPECT_TRUE(Has(report, "D 5 KALV14M"));

    const auto started = plat::testing::StartedProcesses();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].windowsPath, "D:\\SETUP\\PROG.EXE");
    EXPECT_EQ(started[0].hostPath, (Root() / "cd;1/SETUP/PROG.EXE").string());
    EXPECT_EQ(started[0].arguments, (Arguments{"D:\\SETUP\\PROG.EXE", "/exit=7", "two words"}));
    EXPECT_TRUE(started[0].finished);
    EXPECT_EQ(started[0].exitCode, 7u);
}

TEST_F(Processes, GivenFolderAndApplicationNameAndStillActiveWhileRunning) {
    // The application names the program; the command line only gives the arguments.
    char line[] = "ignored.exe";
    plat::PROCESS_INFORMATION info;
    // The path is in lower case while the file on the host is in upper case. It is found all the
    // same, and the record below gives the host's spelling.
    ASSERT_TRUE(plat::CreateProcessA("d:\\setup\\prog.exe", line, nullptr, nullptr, 0, 0, nullptr,
                                     "C:\\WORK", nullptr, &info));
    DWORD code = 0;
    ASSERT_TRUE(plat::GetExitCodeProcess(info.hProcess, &code));
    // The child may or may not have ended by now, so both answers are right. Only the read after
    // the wait is certain to give the exit code.
    EXPECT_TRUE(code == plat::STILL_ACTIVE || code == 0u);
    plat::WaitForSingleObject(info.hProcess, plat::INFINITE);
    plat::GetExitCodeProcess(info.hProcess, &code);
    EXPECT_EQ(code, 0u);
    plat::CloseHandle(info.hProcess);
    plat::CloseHandle(info.hThread);
    EXPECT_TRUE(Has(Report(), "drive 3 C:\\WORK"));
    // The child's first argument is taken from the command line and not from the application name
    // that chose the program.
    EXPECT_TRUE(Has(Report(), "arg ignored.exe"));
    const auto started = plat::testing::StartedProcesses();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].hostPath, (Root() / "cd;1/SETUP/PROG.EXE").string());
}

TEST_F(Processes, SpawnWaitsAndAnswersTheExitCode) {
    // The first string is the path to start and the second what the child sees as its own name.
    // The null pointer ends the list, and leaving it out would read past the arguments.
    EXPECT_EQ(plat::_spawnl(plat::_P_WAIT, "D:\\SETUP\\PROG.EXE", "PROG.EXE", "/exit=42", nullptr),
              42);
    EXPECT_TRUE(Has(Report(), "arg PROG.EXE"));
}

// What cannot be started fails the same way through every call.
TEST_F(Processes, OnlyOurOwnProgramsStart) {
    // The three files fail for different reasons: contents that are no program, a script that may
    // be run but is not one of ours, and the right program without the permission to run.
    std::ofstream(Root() / "c/TEXT.EXE") << "MZ not an ELF file";
    std::ofstream(Root() / "c/SCRIPT.EXE") << "#!/bin/sh\nexit 0\n";
    fs::permissions(Root() / "c/SCRIPT.EXE", fs::perms::owner_exec, fs::perm_options::add);
    fs::copy_file(KALV_ARGUMENTS_PROGRAM, Root() / "c/NOEXEC.EXE");
    fs::permissions(Root() / "c/NOEXEC.EXE",
                    fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::remove);
    struct Case {
        const char* path;
        DWORD error;
    };
    // 2 is the system's "file not found". A missing file, a drive that is not mapped and a folder
    // given as the program all answer it, while a file that is there but cannot run answers
    // ERROR_BAD_EXE_FORMAT.
    const Case cases[] = {
        {"C:\\MISSING.EXE", 2},
        {"Q:\\PROG.EXE", 2},
        {"C:\\WORK", 2},
        {"C:\\TEXT.EXE", plat::ERROR_BAD_EXE_FORMAT},
        {"C:\\SCRIPT.EXE", plat::ERROR_BAD_EXE_FORMAT},
        {"C:\\NOEXEC.EXE", plat::ERROR_BAD_EXE_FORMAT},
    };
    for (const Case& c : cases) {
        plat::PROCESS_INFORMATION info;
        // Cleared for each row, so that an error left by the row before cannot pass for this one.
        plat::SetLastError(0);
        EXPECT_FALSE(plat::CreateProcessA(c.path, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr,
                                          nullptr, &info))
            << c.path;
        EXPECT_EQ(plat::GetLastError(), c.error) << c.path;
        EXPECT_EQ(plat::_spawnl(plat::_P_WAIT, c.path, c.path, nullptr), -1) << c.path;
        // A successful _execl does not return, so coming back with -1 is itself the sign that the
        // running program was kept.
        EXPECT_EQ(plat::_execl(c.path, c.path, nullptr), -1) << c.path;
    }
    plat::PROCESS_INFORMATION info;
    plat::STARTUPINFOA wrongSize;
    wrongSize.cb = 68;
    EXPECT_FALSE(plat::CreateProcessA("D:\\SETUP\\PROG.EXE", nullptr, nullptr, nullptr, 0, 0,
                                      nullptr, nullptr, &wrongSize, &info));
    EXPECT_FALSE(plat::CreateProcessA("D:\\SETUP\\PROG.EXE", nullptr, nullptr, nullptr, 0, 0,
                                      nullptr, "C:\\NO_SUCH_FOLDER", nullptr, &info));
    // Covers the rows above and the two calls with a wrong size and a missing folder: a start that
    // fails leaves no record.
    EXPECT_TRUE(plat::testing::StartedProcesses().empty());
}

TEST_F(Processes, ExeclUnderATrapStartsTheProgramAndEndsTheCaller) {
    ASSERT_EQ(plat::_chdir("C:\\WORK"), 0);
    // Outside the trap _execl would put the new program in place of the test. Under it the program
    // runs beside the test and the caller's end is caught, so the failure line is reached only if
    // _execl comes back.
    const auto code = plat::testing::CatchExit([] {
        plat::_execl("D:\\SETUP\\PROG.EXE", "PATCH", "/exit=3", nullptr);
        ADD_FAILURE() << "_execl returned";
    });
    // This 0 is the caller's own exit under the trap. The 3 of the started program is in its
    // record, and is complete only after the wait below.
    ASSERT_EQ(code, std::optional<UINT>(0u));
    ASSERT_TRUE(plat::testing::WaitForStartedProcesses());
    const auto started = plat::testing::StartedProcesses();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_TRUE(started[0].replacing);
    EXPECT_EQ(started[0].exitCode, 3u);
    EXPECT_EQ(started[0].arguments, (Arguments{"PATCH", "/exit=3"}));
    EXPECT_TRUE(Has(Report(), "drive 3 C:\\WORK"));
}

TEST_F(Processes, ProgramsWrittenToADriveCanRun) {
    // The last name ends in EXE without a dot, so it is not a program's name and its file gets no
    // permission to run.
    const std::string names[] = {"C:\\NEW.EXE", "C:\\new.exe", "C:\\NEW.TXT", "C:\\EXE"};
    for (const std::string& name : names) {
        plat::CrtFile* f = plat::fopen(name.c_str(), "wb");
        ASSERT_NE(f, nullptr) << name;
        plat::fclose(f);
        const bool exe = name.size() > 4 && (name.ends_with(".EXE") || name.ends_with(".exe"));
        // Leaves out the "C:\" in front: "C:\NEW.EXE" is looked for as NEW.EXE in the folder
        // behind C:.
        const auto host = Root() / "c" / name.substr(3);
        const auto perms = fs::status(host).permissions();
        EXPECT_EQ((perms & fs::perms::owner_exec) != fs::perms::none, exe) << name;
        // The first two names differ only in case and mean the same file on the drive. If the
        // first stayed, the second would open it again and no new.exe would appear on the host.
        fs::remove(host);
    }
}

// A real run takes its drive table from KALV_DRIVES before KALV_CDROM; text that is not a
// drive list (a control byte in a label or folder included) is named and the ordinary table is
// built.
TEST(DriveList, TheDefaultTableReadsKalvDrives) {
    const kalv::test::TempFolder temp;
    const fs::path root = temp.Path();
    fs::create_directories(root / "c");
    fs::create_directories(root / "cd;1");
    fs::create_directories(root / "other");
    // An entry is a letter, a type with its options, a label and a folder, divided by commas.
    // Bytes that would divide are written as % and two hex digits: the label A%2CB%3BC is read as
    // A,B;C.
    const std::string drives = "C=fixed/create/free=4096,SYS," + (root / "c").string() +
                               ";D=cdrom/ro,A%2CB%3BC," + (root / "cd%3B1").string();
    struct Case {
        const char* name;
        std::string list;
        const char* expectedD; // the D: line of the report ("" for none)
        // Whether the program is to report that it could not read the list.
        bool complaint;
    };
    // D 5 OTHER is the line of the ordinary table made from KALV_CDROM, so it shows that the list
    // was not used. In the row named "empty" that happens without a complaint; the broken lists
    // are complained about.
    const Case cases[] = {
        {"list", drives, "D 5 A,B;C", false},
        {"empty", "", "D 5 OTHER", false},
        {"no type", "D=,X," + (root / "cd;1").string(), "D 5 OTHER", true},
        {"bad escape", "D=cdrom,%Z1," + (root / "cd;1").string(), "D 5 OTHER", true},
        {"no folder", "D=cdrom,X,", "D 5 OTHER", true},
        // A control byte, escaped or not, in a label or a folder: the programs started with
        // the table would see it cut there.
        {"nul in a label", "D=cdrom,A%00B," + (root / "cd;1").string(), "D 5 OTHER", true},
        {"nul in a folder", "D=cdrom,X," + (root / "cd%3B1").string() + "%00", "D 5 OTHER", true},
        {"line end in a folder", "D=cdrom,X," + (root / "cd%0A1").string(), "D 5 OTHER", true},
        {"delete in a label", "D=cdrom,A%7f," + (root / "cd;1").string(), "D 5 OTHER", true},
        {"tab in a label", "D=cdrom,A\tB," + (root / "cd;1").string(), "D 5 OTHER", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs a fresh process with its own environment, since it is the default table
        // made by a real run that is looked at and not one mapped by a test.
        const auto result = kalv::test::RunProgram(KALV_ARGUMENTS_PROGRAM, {}, root.string(),
                                                   {{"KALV_DATA_DIR", (root / "data").string()},
                                                    {"KALV_DRIVES", c.list},
                                                    {"KALV_CDROM", (root / "other").string()},
                                                    {"KALV_CDROM_LABEL", ""},
                                                    {"KALV_ARGUMENTS_REPORT", ""}});
        // A list that cannot be read does not stop the program; it goes on with the ordinary table
        // and still ends with 0.
        ASSERT_EQ(result.exitCode, 0) << result.errors;
        // The line end belongs to the search, so a longer label that merely begins with the
        // expected one does not match.
        EXPECT_NE(result.output.find(std::string(c.expectedD) + "\n"), std::string::npos)
            << result.output;
        EXPECT_EQ(result.errors.find("KALV_DRIVES is not a drive list") != std::string::npos,
                  c.complaint)
            << result.errors;
        // The complaint shows no control byte of the entry: it stays one line.
        for (char ch : result.errors)
            EXPECT_TRUE(ch == '\n' || static_cast<unsigned char>(ch) >= 0x20) << result.errors;
    }
}

} // namespace
