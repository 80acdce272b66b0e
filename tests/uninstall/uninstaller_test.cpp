// The uninstaller on a test machine: what it removes and keeps, what its progress dialog
// shows and when, with and without asking, and the installations it must not walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "plat/crt.h"
#include "plat/registry.h"
#include "plat/shell.h"
#include "uninstall_fixture.h"

namespace {

namespace fs = std::filesystem;
using kalv::test::Changes;
using kalv::test::Differences;
using kalv::test::KeyExists;
using kalv::test::kLongText;
using kalv::test::kShortText;
using kalv::test::LeftAfterRemoval;
using kalv::test::Snapshot;
using kalv::test::SnapshotFolder;
using kalv::test::StandardInstallation;
using kalv::testkit::InstalledState;
using kalv::testkit::ProductKeyPath;
using kalv::testkit::UninstallEntryPath;
using Uninstall = kalv::test::UninstallTest;

// The start menu is spelled by its short alias Startm~1, while the file checks below write the
// same folder as START MENU. The shell event is compared with this spelling.
constexpr const char* kShortcut = "C:\\WINDOWS\\Startm~1\\Programs\\Aldermoor\\Kalvenor V1.4.LNK";

// The /immediate=1 run has no question box and never reaches the third box, so its states stop at
// "1009 1011 ", where an asked run goes on to 1012, the result text and OK.
TEST_F(Uninstall, ImmediateRemovesEverythingWithoutAQuestionAndEndsASecondAfterTheResult) {
    Install();
    EXPECT_EQ(Run({"/immediate=1"}), 0);
    EXPECT_TRUE(shownBoxes.empty());
    EXPECT_EQ(FileChanges(), LeftAfterRemoval());
    EXPECT_EQ(RegistryChanges(), Changes{});
    // The boxes turn on one by one; OK never shows. The result text comes 900 ms after the
    // second box, and the program ends 1000 ms after it.
    ASSERT_EQ(States(), (std::vector<std::string>{"", "1009 ", "1009 1011 "}));
    EXPECT_EQ(steps[2].time - steps[1].time, 700u);
    // The result text makes no step of its own in this run, so its wait and the closing wait can
    // only be checked as one sum: 1900 ms from the last recorded step to the end.
    EXPECT_EQ(clock.Now() - steps[2].time, 900u + 1000u);
    const auto changes = shell.Changes();
    // An ASSERT, because the checks after it read changes[0], which an empty list does not have.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].event, plat::SHCNE_DELETE);
    EXPECT_EQ(changes[0].item1, kShortcut);
    // The deletion event carries the same path in both items.
    EXPECT_EQ(changes[0].item2, kShortcut);
}

// The default answer of Run() lets the removal go ahead; the cancel test below passes IDCANCEL to
// get the other branch.
TEST_F(Uninstall, AskedFirstItShowsEachStepInOrderAndWaitsForOk) {
    Install();
    EXPECT_EQ(Run({}), 0);
    ASSERT_EQ(shownBoxes.size(), 1u);
    EXPECT_EQ(shownBoxes[0].caption, "Confirm File Deletion");
    EXPECT_EQ(shownBoxes[0].text,
              "Are you sure you want to completely remove Kalvenor and all it's components?");
    EXPECT_EQ(shownBoxes[0].type,
              plat::MB_OKCANCEL | plat::MB_ICONQUESTION | plat::MB_SETFOREGROUND);
    // OK was pressed at every POLL: only the shown button ends the run.
    ASSERT_EQ(States(), ProgressEndingWith(kShortText));
    EXPECT_EQ(steps[2].time - steps[1].time, 700u);
    // The waits are those of the immediate run, but here a fourth step is recorded, so the 900 ms
    // can be measured by itself.
    EXPECT_EQ(steps[3].time - steps[2].time, 900u);
    EXPECT_EQ(FileChanges(), LeftAfterRemoval());
    EXPECT_EQ(RegistryChanges(), Changes{});
    EXPECT_FALSE(plat::testing::FindDialog(kUninstallDialogId)) << "the dialog goes at the end";
}

// Cancelling is not a failure: the exit code is 0, as after a full removal. The question is the
// only window, and steps stays empty because the progress dialog is never put up.
TEST_F(Uninstall, CancelRemovesNothingAndShowsNoDialog) {
    Install();
    EXPECT_EQ(Run({}, plat::IDCANCEL), 0);
    EXPECT_EQ(shownBoxes.size(), 1u);
    EXPECT_TRUE(steps.empty());
    // FilesRemoved() and not FileChanges(): the installed files are still there, so a comparison
    // with the drive before the installation would list them all as added.
    EXPECT_EQ(FilesRemoved(), Changes{});
    // The start-up's own values in the product key are all that differ.
    for (const auto& change : KeysRemoved())
        EXPECT_EQ(change.find("removed"), std::string::npos) << change;
    EXPECT_TRUE(KeyExists(UninstallEntryPath("Kalvenor")));
}

// Two products are registered at once, and /regentry chooses between them. Three spellings of one
// name must all lead to the demo's keys, folder and shortcut and leave the full game's keys alone.
TEST_F(Uninstall, TheDemoEntryInAnyCaseNamesTheDemoAndItsShortcut) {
    for (const char* argument :
         {"/regentry=Zovedodi", "/regentry=zovedodi", "/regentry=ZOVEDODI"}) {
        SCOPED_TRACE(argument);
        // The full game stays installed beside the demo.
        SetText(ProductKeyPath("Kalvenor"), "Root", "C:\\GAMES\\KALVENOR");
        SetText(UninstallEntryPath("Kalvenor"), "DisplayName", "Kalvenor V1.4.0.5");
        InstalledState demo;
        // The product is the name of the registry key. It differs from the words in the shortcut's
        // name below, so the shortcut cannot be found by putting the key's name before the
        // version.
        demo.product = "Zovedodi";
        demo.root = "C:\\GAMES\\DEMO";
        demo.records = {"C:\\GAMES\\DEMO\\KALVENOR.EXE"};
        demo.shortcut = "Kalvenor Demo V1.4.LNK";
        Install(demo);
        EXPECT_EQ(Run({argument}), 0);
        ASSERT_FALSE(steps.empty());
        // All three boxes, the short text and OK: the end state of a removal in which nothing had
        // to stay.
        EXPECT_EQ(steps.back().state, "1009 1011 1012 " + std::string(kShortText) + " OK");
        EXPECT_FALSE(KeyExists(ProductKeyPath("Zovedodi")));
        EXPECT_FALSE(KeyExists(UninstallEntryPath("Zovedodi")));
        // These two keys were set at the top of this pass. Losing either would mean the removal
        // had taken the wrong product or gone up too far from the demo's key.
        EXPECT_TRUE(KeyExists(ProductKeyPath("Kalvenor")));
        EXPECT_TRUE(KeyExists(UninstallEntryPath("Kalvenor")));
        EXPECT_FALSE(fs::exists(c.File("WINDOWS/START MENU/PROGRAMS/Aldermoor/"
                                       "Kalvenor Demo V1.4.LNK")));
        EXPECT_FALSE(fs::exists(c.File("GAMES/DEMO")));
        // The product is given because this pass installed the demo. The next spelling starts from
        // a new installation.
        ForgetInstallation("Zovedodi");
    }
}

// The uninstaller is on its own list of installed files and has to pass over that record by the
// file it means, not by its letters: a change of case or a "." in the path must not hide it.
TEST_F(Uninstall, TheUninstallerKeepsItselfInAnySpelling) {
    for (const char* own : {"C:\\WINDOWS\\KALV_REM.EXE", "c:\\windows\\kalv_rem.exe",
                            "C:\\Windows\\.\\Kalv_Rem.Exe"}) {
        SCOPED_TRACE(own);
        InstalledState state = StandardInstallation();
        // The file is made under its own name first; the spelling under test would delete it.
        state.records = {"C:\\GAMES\\KALVENOR\\KALVENOR.EXE", "C:\\WINDOWS\\KALV_REM.EXE", own};
        Install(state);
        EXPECT_EQ(Run({}), 0);
        EXPECT_TRUE(fs::exists(c.File("WINDOWS/KALV_REM.EXE")));
        EXPECT_EQ(FileChanges(), LeftAfterRemoval());
        ASSERT_FALSE(steps.empty());
        // Passing over its own file does not count as something left behind, even though it is
        // recorded twice: the first box is still ticked and the short text shown. Compare the
        // doubly recorded game file in the next test.
        EXPECT_EQ(steps.back().state, "1009 1011 1012 " + std::string(kShortText) + " OK");
        ForgetInstallation();
    }
}

// One case fails on a file and the other on a folder, so the first two boxes are tested apart. The
// registry keys go in both, since a file or folder that stays does not hold them back.
TEST_F(Uninstall, WhatCannotBeRemovedGivesTheLongerTextAndAUsersFileKeepsItsFolders) {
    struct Case {
        const char* what;
        // Without the uninstaller's own record, which the loop adds to each case.
        std::vector<std::string> records;
        std::vector<std::string> userFiles;
        // What still differs from the drive before the installation, in sorted order.
        Changes left;
        // These say whether the first and the second box get their tick. In the first case the
        // second record finds its file already gone, so filesRemoved is false although the drive
        // ends up just as after a full removal.
        bool filesRemoved, foldersRemoved;
        std::vector<std::string> kept; // the log's lines of what stayed, in order
    } cases[] = {
        {"a file recorded twice",
         {"C:\\GAMES\\KALVENOR\\KALVENOR.EXE", "C:\\GAMES\\KALVENOR\\KALVENOR.EXE"},
         {},
         LeftAfterRemoval(),
         false,
         true,
         {"C:\\GAMES\\KALVENOR\\KALVENOR.EXE"}},
        {"a saved game left by the user",
         {"C:\\GAMES\\KALVENOR\\KALVENOR.EXE", "C:\\GAMES\\KALVENOR\\CTRS\\DATA.CTR"},
         {"C:\\GAMES\\KALVENOR\\SAVES\\SLOT1.SAV"},
         {"added file GAMES/KALVENOR/SAVES/SLOT1.SAV", "added file WINDOWS/KALV_REM.EXE",
          "added folder GAMES/KALVENOR", "added folder GAMES/KALVENOR/SAVES",
          "added folder WINDOWS/START MENU/PROGRAMS/Aldermoor"},
         true,
         false,
         {"C:\\GAMES\\KALVENOR\\SAVES\\SLOT1.SAV", "C:\\GAMES\\KALVENOR\\SAVES",
          "C:\\GAMES\\KALVENOR"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        InstalledState state;
        state.records = k.records;
        state.records.push_back("C:\\WINDOWS\\KALV_REM.EXE");
        state.unrecordedFiles = k.userFiles;
        Install(state);
        // Emptied after installing and just before the run, so that KeptLines() finds only what
        // this run logged and not the lines of the case before.
        streams.debug.Clear();
        EXPECT_EQ(Run({}), 0);
        // Only what was all removed is ticked.
        EXPECT_EQ(States(), ProgressOf(k.filesRemoved, k.foldersRemoved, true));
        // The order matters too: the walk goes from the inside out, so SLOT1.SAV is named first,
        // then SAVES which holds it, then KALVENOR which holds SAVES.
        EXPECT_EQ(KeptLines(), k.kept);
        EXPECT_EQ(FileChanges(), k.left);
        EXPECT_EQ(RegistryChanges(), Changes{});
        ForgetInstallation();
    }
}

// The folders the installation made (the install folder's parent, its program group in the
// start menu) go with it when they are empty; one that holds something put there since stays,
// and so does every folder that was there before (none of them is recorded): C:\EMPTY,
// C:\GAMES and the start menu's PROGRAMS here.
TEST_F(Uninstall, TheEmptyFoldersTheInstallationMadeGoThoseThatHoldSomethingStay) {
    // The parent, the install folder, its subfolder and the program group. The parent and the
    // group lie outside Root, so a walk of Root alone does not reach them; the case with no
    // recorded folders shows both staying.
    const std::vector<std::string> made = {"C:\\NEWGAMES", "C:\\NEWGAMES\\KALVENOR",
                                           "C:\\NEWGAMES\\KALVENOR\\CTRS",
                                           "C:\\WINDOWS\\START MENU\\PROGRAMS\\Aldermoor"};
    struct Case {
        const char* what;
        std::vector<std::string> madeFolders;
        // Files the installation does not record, passed on as unrecordedFiles. They hold their
        // folders open, as another program's files would.
        std::vector<std::string> putThereSince;
        Changes left;
    } cases[] = {
        {"all made by the installation", made, {}, {"added file WINDOWS/KALV_REM.EXE"}},
        {"another program's file in a folder the installation made",
         made,
         {"C:\\NEWGAMES\\OTHER\\OTHER.EXE", "C:\\WINDOWS\\START MENU\\PROGRAMS\\Aldermoor\\X.LNK"},
         {"added file NEWGAMES/OTHER/OTHER.EXE", "added file WINDOWS/KALV_REM.EXE",
          "added file WINDOWS/START MENU/PROGRAMS/Aldermoor/X.LNK", "added folder NEWGAMES",
          "added folder NEWGAMES/OTHER", "added folder WINDOWS/START MENU/PROGRAMS/Aldermoor"}},
        {"no folders recorded",
         {},
         {},
         {"added file WINDOWS/KALV_REM.EXE", "added folder NEWGAMES",
          "added folder WINDOWS/START MENU/PROGRAMS/Aldermoor"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        InstalledState state;
        state.root = "C:\\NEWGAMES\\KALVENOR";
        state.records = {"C:\\NEWGAMES\\KALVENOR\\KALVENOR.EXE",
                         "C:\\NEWGAMES\\KALVENOR\\CTRS\\DATA.CTR", "C:\\WINDOWS\\KALV_REM.EXE"};
        state.madeFolders = k.madeFolders;
        state.unrecordedFiles = k.putThereSince;
        Install(state);
        EXPECT_EQ(Run({"/immediate=1"}), 0);
        // The second box is ticked even where NEWGAMES or the program group stays. Only what is
        // left inside the install folder counts against it, as the saved game in the test above
        // does.
        EXPECT_EQ(States().back(), "1009 1011 ") << "the installation's own folders all went";
        EXPECT_EQ(FileChanges(), k.left);
        EXPECT_EQ(RegistryChanges(), Changes{});
        // Takes away what the case left on the drive. If NEWGAMES were still there when the next
        // case installs, it would no longer be a folder added by that installation and the
        // expected list would not match. A folder that is already gone is no error for remove_all.
        for (const char* folder :
             {"NEWGAMES/OTHER", "WINDOWS/START MENU/PROGRAMS/Aldermoor", "NEWGAMES"})
            fs::remove_all(c.File(folder));
        ForgetInstallation();
    }
}

// Root is what leads to the folders, the shortcut and the keys. The recorded files are full paths
// and can go without it.
TEST_F(Uninstall, WithoutRootTheFoldersShortcutAndKeysStay) {
    InstalledState state = StandardInstallation();
    // Takes the value out altogether, which is a different case from a Root that is present but
    // refused: there the shortcut and the keys still go.
    state.root.reset();
    Install(state);
    EXPECT_EQ(Run({}), 0);
    EXPECT_EQ(States(), ProgressOf(true, false, false));
    // A single line of the log stands for all three things that stay, with the reason in brackets.
    EXPECT_EQ(KeptLines(), std::vector<std::string>{"the install folder, the start-menu shortcut "
                                                    "and the registry keys (the product key "
                                                    "holds no Root)"});
    // Only the recorded files went.
    EXPECT_EQ(FilesRemoved(), (Changes{"removed file GAMES/KALVENOR/CTRS/DATA.CTR",
                                       "removed file GAMES/KALVENOR/CTRS/MOVIES/INTRO.FLM",
                                       "removed file GAMES/KALVENOR/KALVENOR.EXE",
                                       "removed file WINDOWS/SYSTEM/NEWLIB.DLL"}));
    // Both keys stay, so the third box has no tick; a missing Root is the one case here where a
    // confirmed removal leaves them.
    EXPECT_TRUE(KeyExists(ProductKeyPath("Kalvenor")));
    EXPECT_TRUE(KeyExists(UninstallEntryPath("Kalvenor")));
    EXPECT_TRUE(shell.Changes().empty());
}

// The shortcut's file name contains the version, as in "Kalvenor V1.4.LNK". With either number
// missing the name cannot be put together, so the file stays.
TEST_F(Uninstall, WithoutTheVersionNumbersTheShortcutStays) {
    for (const char* missing : {"KalvMajor", "KalvMinor"}) {
        SCOPED_TRACE(missing);
        InstalledState state = StandardInstallation();
        (std::string(missing) == "KalvMajor" ? state.major : state.minor).reset();
        Install(state);
        EXPECT_EQ(Run({}), 0);
        // The shortcut shares the second box with the folders: every install folder went, yet the
        // box has no tick. The keys are removed all the same.
        EXPECT_EQ(States(), ProgressOf(true, false, true));
        Changes left = LeftAfterRemoval();
        // Only the file is added here, since its program group is already among what a normal
        // removal leaves. The lists are compared item by item, so the new line has to be sorted
        // into its place.
        left.push_back("added file WINDOWS/START MENU/PROGRAMS/Aldermoor/Kalvenor V1.4.LNK");
        std::sort(left.begin(), left.end());
        EXPECT_EQ(FileChanges(), left);
        EXPECT_EQ(RegistryChanges(), Changes{});
        // The shell is told of a deletion only when the shortcut was really deleted.
        EXPECT_TRUE(shell.Changes().empty());
        ForgetInstallation();
    }
}

// One installation serves all four arguments, because a refused run must leave it whole. The name
// becomes part of a registry path, so an empty one, or one with a backslash, would point at some
// other key than a single product's.
TEST_F(Uninstall, AnEntryThatNamesNoSingleKeyIsRefusedAndNothingIsRemoved) {
    Install();
    for (const char* argument :
         {"/regentry=", "/regentry=,", "/regentry=Kalvenor\\InstalledFiles", "/regentry=\\"}) {
        SCOPED_TRACE(argument);
        // Emptied for each argument, or the message of an earlier refusal would satisfy the check
        // below.
        streams.error.Clear();
        EXPECT_EQ(Run({argument}), 1);
        EXPECT_NE(streams.error.Text().find("regentry"), std::string::npos);
        // The refusal comes before the question, so neither a box nor the progress dialog is seen.
        EXPECT_TRUE(shownBoxes.empty());
        EXPECT_TRUE(steps.empty());
        EXPECT_EQ(FilesRemoved(), Changes{});
        EXPECT_EQ(KeysRemoved(), Changes{});
    }
}

TEST(UninstallEntry, NamesOneKeyOfOneTo255Characters) {
    struct Case {
        // A registry key name may have up to 255 characters, so 255 passes and 256 fails. A space
        // is allowed; a backslash is not, as it would make the value a path of two keys.
        std::string value;
        bool valid;
    } cases[] = {{"Kalvenor", true},
                 {"", false},
                 {std::string(255, 'K'), true},
                 {std::string(256, 'K'), false},
                 {"Corbel\\Kalvenor", false},
                 {"Kalvenor Demo", true}};
    for (const auto& k : cases)
        EXPECT_EQ(IsValidRegEntry(k.value.c_str()), k.valid) << k.value.size() << " " << k.value;
}

// The roots are a bare drive, the Windows folders, paths that only turn into one of these once
// ".." is folded, placeholders in angle brackets and a relative path. For example,
// C:\GAMES\KALVENOR\..\..\WINDOWS\. folds to C:\WINDOWS.
TEST_F(Uninstall, ARootThatIsNoInstallFolderBelowADriveIsNeverWalked) {
    for (const char* root : {"C:", "C:\\", "C:\\WINDOWS", "c:\\windows\\system\\", "C:\\GAMES\\..",
                             "C:\\GAMES\\KALVENOR\\..\\..\\WINDOWS\\.", "<CDROM::KALV14M>",
                             "<Kalvenor\\Root>", "GAMES\\KALVENOR"}) {
        SCOPED_TRACE(root);
        InstalledState state = StandardInstallation();
        // Only the Root value is changed. The records still name the files under
        // C:\GAMES\KALVENOR, so these go while their folders stay.
        state.root = root;
        Install(state);
        EXPECT_EQ(Run({"/immediate=1"}), 0);
        // The recorded files, the shortcut and the keys went; no folder did, not even the
        // install folder's own.
        Changes left = LeftAfterRemoval();
        left.insert(left.begin(),
                    {"added folder GAMES/KALVENOR", "added folder GAMES/KALVENOR/CTRS",
                     "added folder GAMES/KALVENOR/CTRS/MOVIES"});
        std::sort(left.begin(), left.end());
        Changes stayed = FileChanges();
        // Leaves this one line out of the comparison; a list that does not have it passes through
        // unchanged.
        std::erase(stayed, "removed file WINDOWS/START MENU/PROGRAMS/Aldermoor/Kalvenor V1.4.LNK");
        EXPECT_EQ(stayed, left);
        // These three folders show where a walk would have gone: EMPTY lies below C:\, FONTS below
        // C:\WINDOWS and IOSUBSYS below C:\WINDOWS\SYSTEM.
        EXPECT_TRUE(fs::is_directory(c.File("EMPTY")));
        EXPECT_TRUE(fs::is_directory(c.File("WINDOWS/FONTS")));
        EXPECT_TRUE(fs::is_directory(c.File("WINDOWS/SYSTEM/IOSUBSYS")));
        EXPECT_FALSE(KeyExists(ProductKeyPath("Kalvenor")));
        ForgetInstallation();
    }
}

// A Root and the folder the removal may walk for it (null: refused).
struct RootCase {
    const char* root;
    // The path expected back from SafeInstallRoot, with dots and a trailing backslash gone.
    const char* folded;
};

// Taking the array by reference lets the compiler work out N, so a table can grow without a count
// to keep in step.
template <std::size_t N> void ExpectRoots(const RootCase (&cases)[N]) {
    for (const auto& k : cases) {
        char out[256] = {};
        const bool safe = SafeInstallRoot(k.root, out, sizeof out);
        EXPECT_EQ(safe, k.folded != nullptr) << k.root;
        // Both conditions are needed: if the answer and the table disagree, the check above has
        // already failed and there is no pair of paths to compare.
        if (safe && k.folded) {
            EXPECT_STREQ(out, k.folded) << k.root;
        }
    }
}

TEST(UninstallRoot, FoldsDotsAndRefusesTheDriveRootAndTheWindowsFolders) {
    kalv::test::TestDriveC drive;
    // Names are compared whole, so C:\WINDOWSX is accepted, and so is a folder below Windows such
    // as C:\WINDOWS\GAMES. A ".." at the top of the drive stays there: C:\..\GAMES gives C:\GAMES.
    // The drive letter is made a capital, while games\kalvenor keeps its case.
    const RootCase cases[] = {
        {"C:\\GAMES\\KALVENOR", "C:\\GAMES\\KALVENOR"},
        {"c:\\games\\.\\kalvenor\\", "C:\\games\\kalvenor"},
        {"C:\\GAMES\\OTHER\\..\\KALVENOR", "C:\\GAMES\\KALVENOR"},
        {"C:\\..\\GAMES", "C:\\GAMES"},
        {"C:\\WINDOWS\\GAMES", "C:\\WINDOWS\\GAMES"},
        {"C:\\WINDOWSX", "C:\\WINDOWSX"},
        {"C:", nullptr},
        {"C:\\", nullptr},
        {"C:\\.", nullptr},
        {"C:\\GAMES\\..\\", nullptr},
        {"C:\\Windows", nullptr},
        {"C:\\WINDOWS\\SYSTEM", nullptr},
        {"C:\\WINDOWS\\GAMES\\..\\SYSTEM", nullptr},
        {"<CDROM::KALV14M>", nullptr},
        {"C:\\GAMES\\<Kalvenor\\Root>", nullptr},
        {"\\GAMES\\KALVENOR", nullptr},
        {"GAMES", nullptr},
    };
    ExpectRoots(cases);
}

TEST_F(Uninstall, ALinkInsideTheInstallFolderIsNeverFollowed) {
    kalv::test::TempFolder elsewhere;
    // The empty folder is the bait: a walk that went through the link would find it empty and
    // remove it.
    fs::create_directories(elsewhere.Path() + "/SAVES/EMPTY");
    Install();
    // Made after the installation, so no record names it. The link itself stays and keeps the
    // install folder from being empty, which is why the second box has no tick at the end.
    fs::create_directory_symlink(elsewhere.Path() + "/SAVES", c.File("GAMES/KALVENOR/LINK"));
    EXPECT_EQ(Run({}), 0);
    EXPECT_TRUE(fs::is_directory(elsewhere.Path() + "/SAVES/EMPTY"));
    EXPECT_TRUE(fs::is_symlink(c.File("GAMES/KALVENOR/LINK")));
    EXPECT_EQ(States(), ProgressOf(true, false, true));
}

// Links planted in the install folder, to a file and to a folder outside the drive, and the
// records that reach through them: nothing outside is removed, and each path that stayed is
// named.
TEST_F(Uninstall, RecordsThroughLinksOutOfTheDriveRemoveNothingThere) {
    kalv::test::TempFolder elsewhere;
    // The files are written inside the lambda so that the snapshot can be const and is taken after
    // them. Each ofstream is a temporary that closes at the end of its statement, so the text is
    // on disk by then.
    const Snapshot before = [&] {
        fs::create_directories(elsewhere.Path() + "/SAVES");
        std::ofstream(elsewhere.Path() + "/SAVES/SLOT1.SAV") << "a saved game";
        std::ofstream(elsewhere.Path() + "/LETTER.TXT") << "the user's letter";
        return SnapshotFolder(elsewhere.Path());
    }();
    // The links stand for a file, a folder, a folder one level further down, and a target that
    // does not exist: NOWHERE.TXT is never made.
    struct Case {
        const char* link;   // below the install folder
        const char* target; // below the folder outside
        const char* record; // the recorded path through the link
    } const cases[] = {
        {"LETTER.TXT", "LETTER.TXT", "C:\\GAMES\\KALVENOR\\LETTER.TXT"},
        {"SAVES", "SAVES", "C:\\GAMES\\KALVENOR\\SAVES\\SLOT1.SAV"},
        {"CTRS\\LINKED", "SAVES", "C:\\GAMES\\KALVENOR\\CTRS\\LINKED\\SLOT1.SAV"},
        {"GONE.TXT", "NOWHERE.TXT", "C:\\GAMES\\KALVENOR\\GONE.TXT"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.record);
        InstalledState state = StandardInstallation();
        // Second in the list, so that ordinary records come before and after it and one that fails
        // must not stop the rest.
        state.records.insert(state.records.begin() + 1, k.record);
        Install(state);
        std::string link = c.File(std::string("GAMES/KALVENOR/") + k.link);
        std::replace(link.begin(), link.end(), '\\', '/');
        // In place of what the installation made there.
        fs::remove_all(link);
        fs::create_symlink(elsewhere.Path() + "/" + k.target, link);
        streams.debug.Clear();
        EXPECT_EQ(Run({}), 0);
        EXPECT_EQ(Differences(before, SnapshotFolder(elsewhere.Path())), Changes{});
        EXPECT_TRUE(fs::is_symlink(link));
        // The record could not be removed and the link keeps its folder from going, so the first
        // two boxes stay empty; the keys go as usual.
        EXPECT_EQ(States(), ProgressOf(false, false, true));
        const std::vector<std::string> kept = KeptLines();
        // A search and not a comparison of the whole list, because the log also names other paths
        // that stayed, such as the folders around the link.
        EXPECT_NE(std::find(kept.begin(), kept.end(), k.record), kept.end());
        // Removes the link itself, not what it points to.
        fs::remove(link);
        ForgetInstallation();
    }
}

TEST_F(Uninstall, ARecordThatIsNoFullPathOnADriveIsSkipped) {
    for (const char* record : {"OTHER.EXE", "\\GAMES\\OTHER\\OTHER.EXE", "C:OTHER.EXE"}) {
        SCOPED_TRACE(record);
        // Makes the bait real: from this folder OTHER.EXE and C:OTHER.EXE both mean an existing
        // file of another program, which a removal that resolved them would delete.
        ASSERT_EQ(plat::_chdir("C:\\GAMES\\OTHER"), 0);
        InstalledState state = StandardInstallation();
        state.records.insert(state.records.begin(), record);
        Install(state);
        EXPECT_EQ(Run({}), 0);
        EXPECT_TRUE(fs::exists(c.File("GAMES/OTHER/OTHER.EXE")));
        EXPECT_EQ(FileChanges(), LeftAfterRemoval());
        // A skipped record counts as a file not removed, so the first box has no tick, although
        // everything the standard installation put there is gone.
        EXPECT_EQ(States(), ProgressOf(false, true, true));
        ForgetInstallation();
    }
}

// The product's key lies under the maker's and that under the vendor's. After the product's key is
// gone, each parent goes only if it has neither subkeys nor values left.
TEST_F(Uninstall, TheVendorKeysGoOnlyWhenNothingElseIsLeftInThem) {
    const std::string vendor = "SOFTWARE\\Aldermoor";
    const std::string maker = vendor + "\\Corbel Tinworks";
    struct Case {
        const char* what;
        // Keys with a value, made before the installation.
        std::vector<std::pair<std::string, const char*>> before;
        // A maker's key that stays keeps the vendor's too, as its subkey. The other way round does
        // not hold: a value in the vendor's key keeps only that key.
        bool vendorStays, makerStays;
    } cases[] = {
        {"nothing else in them", {}, false, false},
        {"another product of the maker", {{maker + "\\Other Game", "Root"}}, true, true},
        {"a value in the maker's key", {{maker, "Installed"}}, true, true},
        {"a value in the vendor's key", {{vendor, "Name"}}, true, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Clears what the case before left on purpose. The result is not checked, because there
        // may be no such key yet.
        plat::RegDeleteKeyA(plat::HKEY_LOCAL_MACHINE, vendor.c_str());
        for (const auto& [key, value] : k.before)
            SetText(key, value, "x");
        Install();
        EXPECT_EQ(Run({}), 0);
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps.back().state, "1009 1011 1012 " + std::string(kShortText) + " OK");
        EXPECT_EQ(RegistryChanges(), Changes{}) << "the registry is as before the installation";
        EXPECT_EQ(KeyExists(vendor), k.vendorStays);
        EXPECT_EQ(KeyExists(maker), k.makerStays);
        EXPECT_TRUE(KeyExists("SOFTWARE"));
        ForgetInstallation();
    }
}

TEST(UninstallKeys, TheTopKeyStaysEvenWhenEmpty) {
    kalv::test::TempFolder folder;
    // Declared after the folder, so it is destroyed before the folder it uses.
    plat::testing::DataFolder data(folder.Path());
    plat::HKEY key{};
    // One call makes Vendor and Maker together. No Product key is made, which gives the state
    // right after the product's own key was deleted.
    ASSERT_EQ(plat::RegCreateKeyExA(plat::HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor\\Maker", 0, nullptr,
                                    plat::REG_OPTION_NON_VOLATILE, plat::KEY_ALL_ACCESS, nullptr,
                                    &key, nullptr),
              plat::ERROR_SUCCESS);
    plat::RegCloseKey(key);
    // The product key itself is already gone.
    EXPECT_TRUE(RemoveEmptyParentKeys("SOFTWARE\\Vendor\\Maker\\Product\\"));
    EXPECT_FALSE(KeyExists("SOFTWARE\\Vendor"));
    EXPECT_TRUE(KeyExists("SOFTWARE"));
}

TEST(UninstallRoot, AShortAliasComparesAsTheFolderItStandsFor) {
    kalv::test::TestDriveC drive;
    // The folders must exist before the table is used, since an alias is worked out from a real
    // name: WINDOWS OLD gives WINDOW~1 and KALVENOR GOLD gives KALVEN~1.
    for (const char* folder : {"WINDOWS/SYSTEM", "WINDOWS OLD", "GAMES/KALVENOR GOLD"})
        fs::create_directories(drive.folder.Path() + "/" + folder);
    // Parts that exist come back in their stored spelling, while "saves", which does not exist,
    // stays as written. An alias is resolved before ".." is folded and the result compared, so it
    // cannot hide the Windows folder. Wildcards are refused, as they name no single folder.
    const RootCase cases[] = {
        {"C:\\GAMES\\KALVEN~1", "C:\\GAMES\\KALVENOR GOLD"},
        {"c:\\games\\kalven~1\\saves", "C:\\GAMES\\KALVENOR GOLD\\saves"},
        {"C:\\GAMES\\KALVEN~1\\..\\..\\WINDOWS", nullptr},
        // The Windows folder's name fits 8.3 and has no alias: the alias is the other folder's.
        {"C:\\WINDOW~1", "C:\\WINDOWS OLD"},
        {"c:\\windows\\system\\", nullptr},
        {"C:\\GAMES\\*", nullptr},
        {"C:\\GAMES\\KALVENO?", nullptr},
    };
    ExpectRoots(cases);
}

} // namespace
