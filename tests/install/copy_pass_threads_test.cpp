// The installer's copy pass on the file thread: every target of the copy list, the records for
// the uninstaller, shared files that were already there, a failing copy, a cancel, the end of
// the installation, renames (and those that cannot be made), names that would leave their
// folder and links out of the drive planted in the install folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/file_requests.h"
#include "core/file_system.h"
#include "core/registry.h"
#include "install_fixture.h"
#include "plat/kernel.h"
#include "plat/shell.h"
#include "plat/testing/registry.h"
#include "plat/testing/shell.h"
#include "support/library_heap.h"
#include "support/snapshot.h"
#include "testkit/copy_list_writer.h"
#include "testkit/versioned_file.h"

namespace {

namespace fs = std::filesystem;
using kalv::testkit::CopyListWriter;
using kalv::testkit::FileVersion;

// Fixture for driving the installer's copy step by step against temporary drives, with a real file
// system object and registry object behind the globals g_pFileSystem and g_pRegistry. Tests either
// enter through ConfirmOptions, or call CheckFolders, StartCopy and SetScreen themselves to reach
// the copy without it; RunCopy then takes the steps, and Records and Value read back what the
// registry holds.
class CopyPass : public kalv::test::InstallFixture {
protected:
    // The product name, root key and version are static in CRegistry, so they are set before the
    // registry object is made and WriteProductKey is called. Both globals only borrow: the
    // unique_ptr members own the objects.
    CopyPass() {
        CRegistry::SetProductName("Kalvenor");
        CRegistry::SetRootKey("SOFTWARE\\Aldermoor\\");
        CRegistry::SetVersion(6, 4, 1);
        fileSystem = std::make_unique<CFileSystem>();
        g_pFileSystem = fileSystem.get();
        registry = std::make_unique<CWin32Registry>();
        g_pRegistry = registry.get();
        registry->WriteProductKey();
    }
    // The base sets up first; the drive types are read only once its drives are ready for the
    // installer.
    void SetUp() override {
        InstallFixture::SetUp();
        installer.ReadDriveTypes();
    }
    // Each global is cleared before its object is destroyed, so it never points at freed memory,
    // and the registry goes before the file system, the reverse of construction. The product name
    // is static and would outlive the fixture, so it is reset too.
    ~CopyPass() override {
        g_pRegistry = nullptr;
        registry.reset();
        g_pFileSystem = nullptr;
        fileSystem.reset();
        CRegistry::SetProductName(nullptr);
    }

    // Runs the copy a frame at a time until it leaves the copying screen.
    void RunCopy() {
        // The bound makes a copy that never ends fail the test's screen check instead of hanging
        // the run.
        for (int frame = 0; frame < 100000 && installer.CurrentScreen() == kScreenCopying;
             ++frame) {
            // A step that returns 0 ends the loop whatever the screen is, so callers must check
            // the screen afterwards.
            if (installer.CopyStep() == 0) break;
            // Gives up the time slice, so that the file thread can get on with its requests
            // between two frames.
            plat::SwitchToThread();
        }
    }
    // Reads the values named 0, 1, 2 and so on under InstalledFiles, in that order, and stops at
    // the first number that is missing. A record behind a gap in the numbers would therefore not
    // be returned.
    std::vector<std::string> Records() {
        std::vector<std::string> records;
        for (int n = 0;; ++n) {
            char value[CRegistry::kPathSize] = {};
            if (!registry->GetSubValue("InstalledFiles", std::to_string(n).c_str(), value))
                return records;
            records.push_back(value);
        }
    }
    std::string Value(const char* sub, const char* name) {
        char value[CRegistry::kPathSize] = {};
        return registry->GetSubValue(sub, name, value) ? value : "<none>";
    }

    // Declared first among the members: it exists before the constructor's body makes the file
    // system and the registry, and is destroyed after the other members.
    kalv::test::LibraryHeap heap{0x800000, 2048};
    kalv::test::TempFolder data;
    // Must stay below data, whose path its initialiser reads.
    plat::testing::DataFolder dataFolder{data.Path()};
    std::unique_ptr<CFileSystem> fileSystem;
    std::unique_ptr<CRegistry> registry;
    plat::testing::ShellRecorder shell;
};

// The whole successful run, from the confirmed options to the completed screen: the files, the
// records, the log, the progress texts, the registry, the shortcut and the uninstall entry.
TEST_F(CopyPass, EveryTargetIsCopiedAndRecordedAndTheInstallationCompletes) {
    // The size follows the length of the name: KALVENOR.EXE has 12 characters and gets 700 + 12 *
    // 13 = 856 bytes. NEW.DLL and OLD.DLL both get 791, so size alone does not tell those two
    // apart.
    for (const char* name : {"KALVENOR.EXE", "CTRS/RAZIZIV.CTR", "KALV_REM.EXE", "README.TXT",
                             "NEW.DLL", "OLD.DLL", "OLDNAME.DAT", "EXTRA.DAT"})
        WriteCd(name, 700 + std::string(name).size() * 13);
    // These two targets exist before the copy, with bytes unlike the CD's. Reading them later
    // shows that they were replaced, and the list of records shows that they were left out.
    c.Write("WINDOWS/README.TXT", "the machine's own");
    c.Write("WINDOWS/SYSTEM/OLD.DLL", "an older library");
    CopyListWriter list;
    // The included sections are expanded where they are named, which fixes the order of the
    // records: KALVENOR.EXE, then DATA, WIN and SYS, then the renamed file and EXTRA.DAT.
    list.Begin("WIN_Maximum")
        .File("KALVENOR.EXE")
        .Copy("DATA")
        .CopyToWindows("WIN")
        .CopyToSystem("SYS")
        .File("OLDNAME.DAT")
        .Rename("OLDNAME.DAT", "NEWNAME.DAT")
        .CopyFile("EXTRA.DAT")
        .End();
    list.Begin("DATA").File("CTRS\\RAZIZIV.CTR").End();
    list.Begin("WIN").File("KALV_REM.EXE").File("README.TXT").End();
    list.Begin("SYS").File("NEW.DLL").File("OLD.DLL").End();
    ASSERT_TRUE(list.Save(cd.File("FILES.SCP")));
    // Goes with the list's WIN_Maximum section. The tests that leave the type alone start their
    // lists with WIN_Minimum.
    installer.SetInstallType(kInstallMaximum);

    ASSERT_TRUE(installer.ConfirmOptions()) << ErrorLines();
    EXPECT_EQ(installer.CurrentScreen(), kScreenCopying);
    EXPECT_EQ(fileSystem->Requests().GetPriority(), 3) << "the file thread runs high";
    // The type reads NONE while the copy runs and gets its real name only on completion, so an
    // installation that stopped halfway can be told from a finished one.
    EXPECT_EQ(Value("", "InstallType"), "NONE");
    RunCopy();
    ASSERT_EQ(installer.CurrentScreen(), kScreenCompleted) << ErrorLines();
    EXPECT_EQ(fileSystem->Requests().GetPriority(), 2) << "and at its saved level after";

    for (const char* name : {"KALVENOR.EXE", "CTRS/RAZIZIV.CTR", "EXTRA.DAT"})
        EXPECT_EQ(c.Read(std::string("GAMES/KALVENOR/") + name), cd.Read(name)) << name;
    EXPECT_EQ(c.Read("GAMES/KALVENOR/NEWNAME.DAT"), cd.Read("OLDNAME.DAT"));
    EXPECT_FALSE(c.Exists("GAMES/KALVENOR/OLDNAME.DAT"));
    EXPECT_EQ(c.Read("WINDOWS/KALV_REM.EXE"), cd.Read("KALV_REM.EXE"));
    EXPECT_EQ(c.Read("WINDOWS/README.TXT"), cd.Read("README.TXT")) << "replaced";
    EXPECT_EQ(c.Read("WINDOWS/SYSTEM/OLD.DLL"), cd.Read("OLD.DLL")) << "replaced";
    // OLDNAME.DAT was recorded when it was copied, and the rename rewrote that record in place, so
    // NEWNAME.DAT stands before EXTRA.DAT and the old name is gone.
    EXPECT_EQ(Records(), (std::vector<std::string>{
                             "C:\\GAMES\\KALVENOR\\KALVENOR.EXE",
                             "C:\\GAMES\\KALVENOR\\CTRS\\RAZIZIV.CTR",
                             "C:\\WINDOWS\\KALV_REM.EXE",
                             "C:\\WINDOWS\\SYSTEM\\NEW.DLL",
                             "C:\\GAMES\\KALVENOR\\NEWNAME.DAT",
                             "C:\\GAMES\\KALVENOR\\EXTRA.DAT",
                         }))
        << "files that were on the machine before are not the install's to remove";

    const std::string log = streams.debug.Text();
    // Each search starts one character after the previous match, so the lines must appear in this
    // order, while other lines may stand between them.
    std::size_t at = 0;
    for (const char* line :
         {"Source - D:\\KALVENOR.EXE\n", "Target - C:\\GAMES\\KALVENOR\\KALVENOR.EXE\n",
          "About to set dir\n", "About to do copy\n", "Copy succesfull\n",
          "Script copy to windows system\n", "Source - D:\\NEW.DLL\n", "Script rename\n",
          "Script copy File\n", "Source - EXTRA.DAT\n", "Copying Completed\n"}) {
        const std::size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "in order: " << line;
        at = found + 1;
    }
    EXPECT_EQ(Text(35, kScreenCopying), "Copying From : EXTRA.DAT");
    // Cut to the line's 20 characters.
    EXPECT_EQ(Text(36, kScreenCopying), "Copying To : C:\\GAMES\\..\\EXTRA.DA");
    EXPECT_EQ(Text(39, kScreenCopying), "PERCENTAGE COMPLETE : 100");

    EXPECT_EQ(Value("", "InstallType"), "Maximum");
    EXPECT_EQ(Value("", "Root"), "C:\\GAMES\\KALVENOR");
    // The stored text names the Root value in angle brackets instead of repeating the install
    // folder's path, and it is read back here in that form.
    for (auto [sub, name] : {std::pair{"Medium", "General"}, std::pair{"Maximum", "General"},
                             std::pair{"Maximum", "Movies"}})
        EXPECT_EQ(Value(sub, name), "<Kalvenor\\Root>\\CTRS") << sub << "\\" << name;
    EXPECT_STREQ(registry->GetFileName(), "C:\\GAMES\\KALVENOR\\Kalvenor.REG");

    plat::testing::Shortcut shortcut;
    // The link's file name carries only the short version, V1.4, while its description below has
    // all four parts.
    const char* link = "C:\\WINDOWS\\START MENU\\PROGRAMS\\Aldermoor\\Kalvenor V1.4.LNK";
    ASSERT_TRUE(plat::testing::ReadShortcut(link, shortcut));
    EXPECT_EQ(shortcut.target, "C:\\GAMES\\KALVENOR\\KALVENOR.EXE");
    EXPECT_EQ(shortcut.workingFolder, "C:\\GAMES\\KALVENOR");
    EXPECT_EQ(shortcut.description, "Kalvenor V1.4.0.5");
    // Exactly one change is announced to the shell. The ASSERT also guards the index 0 used in the
    // next two checks.
    ASSERT_EQ(shell.Changes().size(), 1u);
    EXPECT_EQ(shell.Changes()[0].event, plat::SHCNE_CREATE);
    EXPECT_EQ(shell.Changes()[0].item1, link);

    const char* uninstall = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kalvenor";
    char text[CRegistry::kPathSize] = {};
    plat::DWORD size = sizeof text;
    ASSERT_TRUE(registry->QueryValue(registry->RootKey(), uninstall, "UninstallString", nullptr,
                                     text, &size));
    EXPECT_STREQ(text, "C:\\WINDOWS\\kalv_rem.exe /regentry=Kalvenor");
    // The size is passed by address, so the first query may have changed it; it must again give
    // the full buffer before the second one.
    size = sizeof text;
    ASSERT_TRUE(
        registry->QueryValue(registry->RootKey(), uninstall, "DisplayName", nullptr, text, &size));
    EXPECT_STREQ(text, "Kalvenor V1.4.0.5");

    // This test puts no DISPDIB.DLL into the system folder, which is why the notice appears. With
    // the file there the line stays empty, as the empty list test checks.
    EXPECT_EQ(Text(44, kScreenCompleted), "YOU WILL NEED THE DISPDIB.DLL FOR THE GAME");
    EXPECT_EQ(Text(45, kScreenCompleted), "   TO RUN IN THE 8-BIT FULL SCREEN MODE   ");
    EXPECT_TRUE(installer.IsInstalled());
    EXPECT_TRUE(g_installationCompleted);
}

// A library on the machine stays only if its whole version is higher than the CD's; an equal or
// lower one is replaced. In neither case is it recorded, since it was there before the
// installation.
TEST_F(CopyPass, SharedLibrariesNewerOnTheMachineStayAndReplacedOnesAreNotRecorded) {
    // Each library is on the CD at 4.5.0.7; the machine's copy, when there is one, is larger,
    // so that a replacement shows even where the versions are equal.
    const FileVersion cdVersion{4, 5, 0, 7};
    struct Case {
        const char* name;
        bool onMachine;
        FileVersion machine;
        bool kept;     // the machine's bytes stay
        bool recorded; // the uninstaller will remove it
    } cases[] = {
        {"MISSING.DLL", false, {}, false, true},
        {"NEWLOW.DLL", true, {4, 5, 0, 8}, true, false},
        {"NEWHIGH.DLL", true, {4, 6, 0, 0}, true, false},
        {"EQUAL.DLL", true, {4, 5, 0, 7}, false, false},
        {"OLDER.DLL", true, {4, 5, 0, 6}, false, false},
        // Only a newer low half: the whole version is older, so it is replaced.
        {"OLDHIGH.DLL", true, {4, 4, 9, 9}, false, false},
        {"NOVERSION.DLL", true, {}, false, false},
        {"SHARED.TXT", true, {9, 9, 9, 9}, false, false},
    };
    CopyListWriter list;
    list.Begin("WIN_Minimum").CopyToSystem("SYS").CopyToWindows("WIN").End();
    list.Begin("SYS");
    for (const auto& k : cases) {
        const auto bytes = kalv::testkit::VersionedLibrary(cdVersion);
        cd.Write(k.name, std::string(bytes.begin(), bytes.end()));
        list.File(k.name);
        // The file is already on the CD and in the list at this point, so a library the machine
        // lacks is still copied.
        if (!k.onMachine) continue;
        const bool versioned = std::string(k.name) != "NOVERSION.DLL";
        // NOVERSION.DLL gets 2048 plain bytes with no version in them. Nothing shows it to be
        // newer, so the CD's file takes its place.
        const auto mine = versioned ? kalv::testkit::VersionedLibrary(k.machine, 2048)
                                    : std::vector<std::uint8_t>(2048, 'm');
        c.Write(std::string("WINDOWS/SYSTEM/") + k.name, std::string(mine.begin(), mine.end()));
    }
    list.End();
    // The Windows folder follows the same rule.
    const auto newer = kalv::testkit::VersionedLibrary({5, 0, 0, 0}, 2048);
    c.Write("WINDOWS/WINNEW.DLL", std::string(newer.begin(), newer.end()));
    const auto cdLibrary = kalv::testkit::VersionedLibrary(cdVersion);
    cd.Write("WINNEW.DLL", std::string(cdLibrary.begin(), cdLibrary.end()));
    list.Begin("WIN").File("WINNEW.DLL").End();
    ASSERT_TRUE(list.Save(cd.File("FILES.SCP")));

    ASSERT_TRUE(installer.ConfirmOptions()) << ErrorLines();
    RunCopy();
    ASSERT_EQ(installer.CurrentScreen(), kScreenCompleted) << ErrorLines();
    std::vector<std::string> expected;
    for (const auto& k : cases) {
        const std::string path = std::string("WINDOWS/SYSTEM/") + k.name;
        // The size tells whose file is there: 2048 bytes is the machine's, the CD library's size
        // means it was replaced. This needs the two sizes to differ.
        EXPECT_EQ(c.Read(path).size(), k.kept ? 2048u : cdLibrary.size()) << k.name;
        if (!k.kept) {
            EXPECT_EQ(c.Read(path), cd.Read(k.name)) << k.name;
        }
        // The expected records are gathered in table order, which is also the order of the list's
        // SYS section.
        if (k.recorded) expected.push_back(std::string("C:\\WINDOWS\\SYSTEM\\") + k.name);
    }
    EXPECT_EQ(c.Read("WINDOWS/WINNEW.DLL").size(), 2048u) << "newer in the Windows folder: kept";
    // WINNEW.DLL is missing from the records as well: it was kept, not installed.
    EXPECT_EQ(Records(), expected);
}

// A shortcut is not worth failing an installation for: the fault is logged and the run still
// reaches the completed screen.
TEST_F(CopyPass, AShortcutThatCannotBeSavedIsLoggedAndTheInstallationCompletes) {
    ASSERT_TRUE(CopyListWriter().Begin("WIN_Minimum").End().Save(cd.File("FILES.SCP")));
    shell.FailSaves(true);
    ASSERT_TRUE(installer.ConfirmOptions());
    RunCopy();
    EXPECT_EQ(installer.CurrentScreen(), kScreenCompleted);
    EXPECT_NE(streams.debug.Text().find("Failed in save PersistFile\n"), std::string::npos);
    plat::testing::Shortcut shortcut;
    EXPECT_FALSE(plat::testing::ReadShortcut(
        "C:\\WINDOWS\\START MENU\\PROGRAMS\\Aldermoor\\Kalvenor V1.4.LNK", shortcut));
    EXPECT_EQ(Value("", "Root"), "C:\\GAMES\\KALVENOR") << "the registry is still written";
}

// A write fault must stop the run, yet leave the records made so far, because the uninstaller
// needs them to clear away what was copied.
TEST_F(CopyPass, AFailingCopyEndsOnTheErrorScreenAndKeepsItsRecords) {
    WriteCd("A.DAT", 5000);
    WriteCd("B.DAT", 5000);
    c.Write("WINDOWS/SYSTEM/DISPDIB.DLL", "present");
    ASSERT_TRUE(CopyListWriter()
                    .Begin("WIN_Minimum")
                    .File("A.DAT")
                    .File("B.DAT")
                    .End()
                    .Save(cd.File("FILES.SCP")));
    ASSERT_TRUE(installer.ConfirmOptions());
    // Made after ConfirmOptions, so the work done there is over before the fault is set.
    plat::testing::FileFaults faults;
    faults.ShortWrite(1, 10);
    RunCopy();
    EXPECT_EQ(installer.CurrentScreen(), kScreenError);
    EXPECT_EQ(ErrorLines(), "UNABLE TO COPY FILES.|CHECK FOR DISK FULL.||");
    EXPECT_EQ(Records(), std::vector<std::string>{"C:\\GAMES\\KALVENOR\\A.DAT"});
    // A failure leaves the same state behind as a success: no copy running and the file thread
    // back at priority 2.
    EXPECT_FALSE(installer.IsCopying());
    EXPECT_EQ(fileSystem->Requests().GetPriority(), 2);
}

// A file is recorded even when its copy is cut short, so a cancelled installation leaves nothing
// on the disk that the uninstaller does not know of.
TEST_F(CopyPass, ACancelEndsOnTheCancelledScreenWithThePartialFileRecorded) {
    // 16 * 0x40000 is 4,194,304 bytes, enough for the copy to be still under way after a single
    // step.
    WriteCd("BIG.DAT", 16 * 0x40000);
    ASSERT_TRUE(CopyListWriter()
                    .Begin("WIN_Minimum")
                    .File("BIG.DAT")
                    .File("NEXT.DAT")
                    .End()
                    .Save(cd.File("FILES.SCP")));
    // NEXT.DAT does exist on the CD, so its absence on drive C later is due to the cancel and not
    // to a missing source.
    WriteCd("NEXT.DAT", 10);
    ASSERT_TRUE(installer.ConfirmOptions());
    ASSERT_EQ(installer.CopyStep(), 1) << "the big copy starts";
    EXPECT_EQ(fileSystem->Requests().GetPriority(), 3) << "the file thread runs high";
    // This only asks for the cancel; the steps taken by RunCopy afterwards carry it out and change
    // the screen.
    installer.RequestCancel();
    RunCopy();
    EXPECT_EQ(installer.CurrentScreen(), kScreenCancelled);
    EXPECT_EQ(Records(), std::vector<std::string>{"C:\\GAMES\\KALVENOR\\BIG.DAT"});
    EXPECT_TRUE(c.Exists("GAMES/KALVENOR/BIG.DAT")) << "the part copied stays for the uninstaller";
    EXPECT_FALSE(c.Exists("GAMES/KALVENOR/NEXT.DAT"));
    EXPECT_EQ(fileSystem->Requests().GetPriority(), 2);
}

// Calls RenameInstalled directly, with no copy pass, on files and records laid out by hand.
TEST_F(CopyPass, RenameRewritesTheFirstMatchingRecordOnly) {
    ASSERT_EQ(installer.CheckFolders(), 0);
    c.Write("GAMES/KALVENOR/OLD.DAT", "old");
    c.Write("GAMES/KALVENOR/KEEP.DAT", "keep");
    registry->CreateSubKey("InstalledFiles");
    // The second record names OLD.DAT in lower case and the third names it again in capitals. The
    // rename has to match without regard to case and stop there, so number 1 becomes NEW.DAT and
    // number 2 stays.
    const char* records[] = {"C:\\GAMES\\KALVENOR\\OTHER.DAT", "c:\\games\\kalvenor\\old.dat",
                             "C:\\GAMES\\KALVENOR\\OLD.DAT"};
    // Numbered from 0 without a gap, the form that Records expects.
    for (int n = 0; n < 3; ++n)
        registry->SetSubString("InstalledFiles", std::to_string(n).c_str(), records[n]);

    // KEEP.DAT is the target here. A source that does not exist must not cost the target its
    // content.
    installer.RenameInstalled("MISSING.DAT", "KEEP.DAT");
    EXPECT_EQ(c.Read("GAMES/KALVENOR/KEEP.DAT"), "keep") << "nothing to rename, nothing deleted";
    installer.RenameInstalled("OLD.DAT", "NEW.DAT");
    EXPECT_EQ(c.Read("GAMES/KALVENOR/NEW.DAT"), "old");
    EXPECT_EQ(Records(), (std::vector<std::string>{"C:\\GAMES\\KALVENOR\\OTHER.DAT",
                                                   "C:\\GAMES\\KALVENOR\\NEW.DAT",
                                                   "C:\\GAMES\\KALVENOR\\OLD.DAT"}));
}

// A name in the list must stay below the install folder, whichever statement gives it.
TEST_F(CopyPass, NamesLeavingTheirFolderAreNeverCopied) {
    WriteCd("A.DAT", 10);
    c.Write("SECRET.DAT", "the user's");
    fs::create_directories(c.Path() + "/GAMES/KALVENOR");
    // Three ways out: two steps up from C:\GAMES\KALVENOR reach the root of C, the second name is
    // a full path, and the third starts at the root of the current drive.
    for (const char* name : {"..\\..\\SECRET.DAT", "C:\\SECRET.DAT", "\\SECRET.DAT"}) {
        for (bool copyFile : {false, true}) {
            CopyListWriter list;
            list.Begin("WIN_Minimum").File("A.DAT");
            copyFile ? list.CopyFile(name) : list.File(name);
            ASSERT_TRUE(list.End().Save(cd.File("FILES.SCP")));
            ASSERT_EQ(installer.CheckFolders(), 0);
            // Taken afresh for each run and after CheckFolders, so the comparison covers the copy
            // alone.
            const auto before = kalv::test::SnapshotFolder(c.Path());
            // The size pass refuses these already; the copy checks again on its own.
            installer.StartCopy();
            // RunCopy loops only while this screen is current, and ConfirmOptions, which would
            // bring it up, is not called here.
            installer.SetScreen(kScreenCopying);
            RunCopy();
            EXPECT_EQ(installer.CurrentScreen(), kScreenError) << name;
            // The 21 characters are the first error line and its separator; the rest is not
            // compared.
            EXPECT_EQ(ErrorLines().substr(0, 21), "COULD NOT COPY FILE:|") << name;
            // A.DAT comes before the bad name in the list and may be copied, so changes inside the
            // install folder are allowed and a change elsewhere fails the test.
            for (const auto& change :
                 kalv::test::Differences(before, kalv::test::SnapshotFolder(c.Path())))
                EXPECT_NE(change.find("GAMES/KALVENOR/"), std::string::npos) << change;
        }
    }
}

// A rename that fails ends the run, with the copied file left under its old name and its record
// untouched.
TEST_F(CopyPass, ARenameThatCannotBeMadeStopsOnTheErrorScreen) {
    WriteCd("A.DAT", 10);
    c.Write("SECRET.DAT", "the user's");
    // The install folder with its last backslash has 18 characters, so this name makes a path of
    // 258.
    const std::string longName(240, 'N');
    struct Case {
        std::string oldName, newName;
    } const cases[] = {
        {"..\\..\\SECRET.DAT", "NEW.DAT"},
        {"A.DAT", "..\\..\\SECRET.DAT"},
        {"A.DAT", "C:\\SECRET.DAT"},
        {"A.DAT", "\\SECRET.DAT"},
        // The install folder and the name do not fit a path.
        {"A.DAT", longName},
        // A folder of that name cannot be replaced by the file.
        {"A.DAT", "SUB"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.oldName + " -> " + k.newName);
        // Each case starts with no A.DAT from the one before, and with the folder SUB that the
        // last case needs as its target.
        fs::remove_all(c.Path() + "/GAMES");
        fs::create_directories(c.Path() + "/GAMES/KALVENOR/SUB");
        CopyListWriter list;
        // Another file follows the rename, so the pass still has work left when the rename fails.
        list.Begin("WIN_Minimum").File("A.DAT").Rename(k.oldName, k.newName).File("A.DAT").End();
        ASSERT_TRUE(list.Save(cd.File("FILES.SCP")));
        ASSERT_EQ(installer.CheckFolders(), 0);
        // The size pass refuses the names that leave their folder already; the copy checks
        // every rename on its own.
        installer.StartCopy();
        installer.SetScreen(kScreenCopying);
        RunCopy();
        EXPECT_EQ(installer.CurrentScreen(), kScreenError);
        // Both names are shown as the list gives them, not as full paths.
        EXPECT_EQ(ErrorLines(), "COULD NOT RENAME FILE:|" + k.oldName + "|To|" + k.newName);
        EXPECT_FALSE(installer.IsCopying());
        EXPECT_FALSE(installer.IsInstalled());
        EXPECT_EQ(Value("", "InstallType"), "NONE");
        EXPECT_EQ(c.Read("SECRET.DAT"), "the user's");
        EXPECT_TRUE(c.Exists("GAMES/KALVENOR/A.DAT")) << "nothing was renamed";
        // The registry lives through the whole loop, yet there is one record after every case: a
        // new run does not add to the records of the last.
        EXPECT_EQ(Records(), std::vector<std::string>{"C:\\GAMES\\KALVENOR\\A.DAT"});
    }
}

// Links planted in the install folder, to a file and to a folder outside the drive: the copy
// never writes through them, and a copy that would stops on the error screen.
TEST_F(CopyPass, LinksInTheInstallFolderOutOfTheDriveAreNeverWrittenThrough) {
    kalv::test::TempFolder outside;
    fs::create_directories(outside.Path() + "/dir");
    outside.Write("secret.txt", "the user's");
    outside.Write("dir/A.DAT", "the user's too");
    // Taken once, before the loop, so a write through a link in one case would also show in those
    // after it.
    const kalv::test::Snapshot before = kalv::test::SnapshotFolder(outside.Path());
    for (const char* name : {"A.DAT", "B.DAT", "CTRS/A.DAT"})
        WriteCd(name, 100);
    // One list for each way of reaching a link, with the screen it must end on; error is null
    // where the run completes.
    struct Case {
        const char* what;
        CopyListWriter list;
        std::uint8_t screen;
        const char* error; // the error screen's first line
    } const cases[] = {
        {"a file onto the link to a file",
         CopyListWriter().Begin("WIN_Minimum").File("A.DAT").File("FILELINK").End(), kScreenError,
         "COULD NOT COPY FILE:"},
        {"a file into the linked folder",
         CopyListWriter().Begin("WIN_Minimum").File("CTRS\\A.DAT").End(), kScreenError,
         "COULD NOT COPY FILE:"},
        {"a rename onto the link to a file",
         CopyListWriter().Begin("WIN_Minimum").File("B.DAT").Rename("B.DAT", "FILELINK").End(),
         kScreenError, "COULD NOT RENAME FILE:"},
        {"a rename into the linked folder",
         CopyListWriter().Begin("WIN_Minimum").File("B.DAT").Rename("B.DAT", "CTRS\\B.DAT").End(),
         kScreenError, "COULD NOT RENAME FILE:"},
        // A COPY_FILE that cannot start is passed over: nothing is written all the same.
        {"a named file into the linked folder",
         CopyListWriter().Begin("WIN_Minimum").CopyFile("CTRS\\A.DAT").End(), kScreenCompleted,
         nullptr},
    };
    ASSERT_EQ(plat::_chdir("D:\\"), 0);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Removing the tree deletes the links themselves and does not follow them, so the folder
        // outside keeps its files for the next case.
        fs::remove_all(c.Path() + "/GAMES");
        fs::create_directories(c.Path() + "/GAMES/KALVENOR");
        fs::create_symlink(outside.Path() + "/secret.txt", c.Path() + "/GAMES/KALVENOR/FILELINK");
        fs::create_directory_symlink(outside.Path() + "/dir", c.Path() + "/GAMES/KALVENOR/CTRS");
        // Gives the first case a source to copy, so that its failure comes from the link at the
        // target.
        cd.Write("FILELINK", "from the CD");
        ASSERT_TRUE(k.list.Save(cd.File("FILES.SCP")));
        ASSERT_EQ(installer.CheckFolders(), 0);
        installer.StartCopy();
        installer.SetScreen(kScreenCopying);
        RunCopy();
        EXPECT_EQ(installer.CurrentScreen(), k.screen) << ErrorLines();
        // Only the first line is compared, up to the separator.
        if (k.error) {
            EXPECT_EQ(ErrorLines().substr(0, ErrorLines().find('|')), k.error);
        }
        EXPECT_EQ(kalv::test::Differences(before, kalv::test::SnapshotFolder(outside.Path())),
                  std::vector<std::string>{});
        // The links must also still be links: replacing one with a real file would leave the
        // outside folder unchanged and pass the check above.
        EXPECT_TRUE(fs::is_symlink(c.Path() + "/GAMES/KALVENOR/FILELINK"));
        EXPECT_TRUE(fs::is_symlink(c.Path() + "/GAMES/KALVENOR/CTRS"));
    }
}

// With nothing to copy there is no total to work out a percentage from, yet the line must show 100
// and the installation must complete.
TEST_F(CopyPass, AnEmptyListCompletesAtAHundredPercent) {
    c.Write("WINDOWS/SYSTEM/DISPDIB.DLL", "present");
    ASSERT_TRUE(CopyListWriter().Begin("WIN_Minimum").End().Save(cd.File("FILES.SCP")));
    ASSERT_TRUE(installer.ConfirmOptions());
    RunCopy();
    EXPECT_EQ(installer.CurrentScreen(), kScreenCompleted);
    EXPECT_EQ(Text(39, kScreenCopying), "PERCENTAGE COMPLETE : 100");
    EXPECT_EQ(Text(44, kScreenCompleted), "") << "the system folder holds DISPDIB.DLL";
    EXPECT_EQ(Value("", "InstallType"), "Minimum");
    EXPECT_EQ(Records(), std::vector<std::string>{});
}

} // namespace
