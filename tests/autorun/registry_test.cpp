// The autorun's set-up of the product key to run the game from the CD, and the offer to remove
// what an earlier set-up left by running the uninstaller.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "autorun/run_from_cd.h"
#include "autorun_registry_fixture.h"
#include "plat/testing/processes.h"
#include "plat/user.h"
#include "support/snapshot.h"

namespace {

using AutorunRegistry = kalv::test::AutorunRegistryFixture;
using kalv::test::Differences;
using kalv::test::SnapshotRegistry;

// Runs the run-from-CD set-up against a registry under the fixture's control and checks what it
// wrote, asked, printed and started. The tests describe a disc with StartFrom, prepare the product
// key, then call SetUpRunFromCd or the detection on its own. The set-up includes the detection,
// which works once a run and remembers that in g_installedVersionChecked, so a test that needs it
// again sets the flag to 0 first. Where nothing may change, a snapshot of the registry taken
// before the call is compared with one taken after it.
constexpr const char* kOlderQuestion =
    "An older version of Kalvenor has been detected, do you want to remove it?";
constexpr const char* kCurrentQuestion =
    "A current version of Kalvenor has been detected, do you want to remove it?";

TEST_F(AutorunRegistry, RunFromCdSetUpWritesTheWholeLayout) {
    StartFrom(Disc());
    EXPECT_STREQ(CdMacro(), "<CDROM::KALV14M>");
    EXPECT_STREQ(AutorunFolder(), "SETUP");
    SetUpRunFromCd(false, nullptr);

    // Value gives a number back as "dword N", so a version number stored as a string would fail
    // here. An empty sub is the product key itself.
    const struct {
        const char* sub;
        const char* name;
        const char* value;
    } values[] = {
        {"", "InstallType", "NONE"},
        {"", "Root", "<CDROM::KALV14M>"},
        {"", "General", "<Kalvenor\\<Kalvenor\\InstallType>\\General>"},
        {"", "Movies", "<Kalvenor\\<Kalvenor\\InstallType>\\Movies>"},
        {"", "KalvMinor", "dword 4"},
        {"", "KalvMajor", "dword 1"},
        {"", "Version", "Master"},
        {"", "Running", "dword 1"},
        {"None", "General", "<Kalvenor\\Root>\\CTRS"},
        {"None", "Movies", "<Kalvenor\\Root>\\CTRS"},
        {"Minimum", "General", "<CDROM::KALV14M>\\CTRS"},
        {"Minimum", "Movies", "<CDROM::KALV14M>\\CTRS"},
        {"Medium", "General", "."},
        {"Medium", "Movies", "<CDROM::KALV14M>\\CTRS"},
        {"Maximum", "General", "."},
        {"Maximum", "Movies", "."},
    };
    for (const auto& v : values)
        EXPECT_EQ(Value(v.sub, v.name), v.value) << v.sub << "\\" << v.name;

    // The game finds its data on the CD through the indirections.
    for (const char* macro :
         {"<Kalvenor\\General>", "<Kalvenor\\Movies>", "<KALVENOR\\MINIMUM\\GENERAL>"}) {
        // The nested macros resolve from the inside out: InstallType gives NONE, so General
        // becomes <Kalvenor\NONE\General>, then <Kalvenor\Root>\CTRS, then <CDROM::KALV14M>\CTRS
        // and at last D:\CTRS. NONE has to find the key written as None, so the lookup must ignore
        // case; the third macro, all in capitals, checks the same.
        char path[CRegistry::kPathSize] = {};
        EXPECT_EQ(registry->ExpandPath(macro, path), 1) << macro;
        EXPECT_STREQ(path, "D:\\CTRS") << macro;
    }
    EXPECT_TRUE(boxes.Shown().empty()) << "nothing was set up before";

    // The next start finds only this version's run-from-CD values: nothing to remove, and the
    // same values are written again.
    const auto before = SnapshotRegistry();
    // Without this the second set-up would skip the detection, and the empty list of boxes would
    // prove nothing.
    g_installedVersionChecked = 0;
    SetUpRunFromCd(false, nullptr);
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(Differences(before, SnapshotRegistry()), std::vector<std::string>{});
    EXPECT_NE(streams.stream.Text().find("REGISTRY QUERY \n Game version is 1.4\n"
                                         " Installed verion is 1.4\n"),
              std::string::npos)
        << streams.stream.Text();
    EXPECT_EQ(streams.debug.Text().find("REGISTRY QUERY"), std::string::npos)
        << "the version report goes to cstrm alone";
}

TEST_F(AutorunRegistry, TheEarlierReleasesKeyIsDeleted) {
    StartFrom(Disc());
    // The order matters: the first pass creates the old key and has it deleted, so the second pass
    // starts without one and must not report a deletion.
    for (const bool existed : {true, false}) {
        // The message of the first pass would otherwise still be found in the second.
        streams.debug.Clear();
        if (existed) {
            // The old key gets a subkey as well as a value, so the deletion has to cope with a key
            // that is not empty.
            registry->CreateKey(registry->RootKey(), "SOFTWARE\\Corbel Tinworks\\Kalvenor\\Medium");
            registry->SetString(registry->RootKey(), "SOFTWARE\\Corbel Tinworks\\Kalvenor",
                                "InstallType", "Medium");
        }
        SetUpRunFromCd(false, nullptr);
        CRegistry::KeyRecord old;
        EXPECT_FALSE(registry->OpenKey(registry->RootKey(), kOldProductKey, old));
        EXPECT_EQ(streams.debug.Text().find("Deleted Old Kalvenor registry entry\n") !=
                      std::string::npos,
                  existed)
            << streams.debug.Text();
    }
}

TEST_F(AutorunRegistry, NoChangeLeavesTheStoreAlone) {
    StartFrom(Disc());
    // Gives the deletion of the old key something to delete, were it to run in spite of the
    // no-change argument.
    registry->CreateKey(registry->RootKey(), kOldProductKey);
    RecordInstallation("Medium");
    // Makes the recorded version 1.3, older than the game's 1.4, which would bring up the removal
    // question if changes were allowed.
    SetNumber("KalvMinor", 3);
    const auto before = SnapshotRegistry();
    // The true in these three calls forbids changes. The detection and the path writing are also
    // called directly, because each takes the argument itself and must obey it without the set-up
    // around it.
    SetUpRunFromCd(true, nullptr);
    CheckInstalledVersionOnce(true, nullptr);
    WriteRunFromCdPaths(true);
    EXPECT_EQ(Differences(before, SnapshotRegistry()), std::vector<std::string>{});
    EXPECT_TRUE(boxes.Shown().empty()) << "not even the removal question";
    EXPECT_EQ(streams.debug.Text().find("Deleted Old"), std::string::npos);
}

TEST_F(AutorunRegistry, AnInstallationKeepsEveryValue) {
    StartFrom(Disc());
    RecordInstallation("Medium");
    const auto before = SnapshotRegistry();
    // One answer is enough for the three calls below, since the detection asks in the first and is
    // already done for the other two.
    boxes.Answer(plat::IDCANCEL);
    SetUpRunFromCd(false, nullptr);
    // The Install button runs the detection (done already in this run) and the set-up again.
    CheckInstalledVersionOnce(false, nullptr);
    SetUpRunFromCd(false, nullptr);
    EXPECT_EQ(Differences(before, SnapshotRegistry()), std::vector<std::string>{});
    ASSERT_EQ(boxes.Shown().size(), 1u) << "asked once a run";
    EXPECT_EQ(boxes.Shown()[0].text, kCurrentQuestion);
    EXPECT_TRUE(plat::testing::StartedProcesses().empty()) << "Cancel runs no uninstaller";
}

// What the earlier set-up left decides the question: an older recorded version always asks,
// and otherwise only something installed is worth removing.
TEST_F(AutorunRegistry, TheRemovalQuestionFollowsWhatWasLeft) {
    // The game is 1.4. A recorded 1.3 is older and asks even with type NONE; 2.0 is not older, so
    // it asks the current question, and only because its type is Minimum. At 1.4 with NONE, in
    // either case of letters, a recorded file is what makes the difference between a question and
    // none.
    struct Case {
        const char* what;
        const char* installType; // null: not written
        int minor, major;        // -1: not written
        bool installedFile;
        bool minimumGeneral;
        const char* question; // null: none
        const char* installed;
    } cases[] = {
        {"1.3 installed", "Medium", 3, 1, false, true, kOlderQuestion, "1.3"},
        {"1.4 installed", "Maximum", 4, 1, false, true, kCurrentQuestion, "1.4"},
        {"2.0 installed", "Minimum", 0, 2, false, true, kCurrentQuestion, "2.0"},
        {"no version values", "NONE", -1, -1, false, true, kOlderQuestion, "0.0"},
        {"older run from CD", "NONE", 3, 1, false, true, kOlderQuestion, "1.3"},
        {"this version run from CD", "NONE", 4, 1, false, true, nullptr, "1.4"},
        {"type in another case", "none", 4, 1, false, true, nullptr, "1.4"},
        {"files recorded", "NONE", 4, 1, true, true, kCurrentQuestion, "1.4"},
        {"never set up", "Medium", 3, 1, true, false, nullptr, nullptr},
    };
    StartFrom(Disc());
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The key is removed and made again so that no value of the previous row remains, above
        // all the ones this row leaves unwritten.
        RemoveProductKey();
        registry->WriteProductKey();
        if (k.installType) Set("", "InstallType", k.installType);
        // A negative number leaves the value out, and a missing value counts as 0: the row without
        // version values is reported as 0.0 and so is older than 1.4.
        if (k.minor >= 0) SetNumber("KalvMinor", static_cast<std::uint32_t>(k.minor));
        if (k.major >= 0) SetNumber("KalvMajor", static_cast<std::uint32_t>(k.major));
        if (k.installedFile) Set("InstalledFiles", "0", "C:\\GAMES\\KALVENOR\\KALVENOR.EXE");
        // This value is the sign of an earlier set-up. The last row lacks it and gets neither
        // report nor question, though it records type Medium, version 1.3 and a file.
        if (k.minimumGeneral) Set("Minimum", "General", "<CDROM::KALV14M>\\CTRS");
        g_installedVersionChecked = 0;
        streams.stream.Clear();
        // A script of its own for each row, so that Shown holds this row's boxes alone. Cancel is
        // queued even where no question is expected.
        plat::testing::MessageBoxScript script;
        script.Answer(plat::IDCANCEL);

        CheckInstalledVersionOnce(false, nullptr);
        const auto shown = script.Shown();
        if (k.question == nullptr) {
            EXPECT_TRUE(shown.empty());
        } else {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].text, k.question);
            // This compares pointers, not texts. It works because the table holds the two
            // constants themselves; a row with its own copy of the text could get the wrong
            // caption.
            EXPECT_EQ(shown[0].caption, k.question == kOlderQuestion ? "Remove older version"
                                                                     : "Remove current version");
            EXPECT_EQ(shown[0].type,
                      plat::MB_OKCANCEL | plat::MB_ICONQUESTION | plat::MB_SETFOREGROUND);
        }
        const std::string report = streams.stream.Text();
        // No earlier set-up means that the versions are not even compared, so the report is empty
        // as well.
        if (k.installed == nullptr) {
            EXPECT_EQ(report, "");
        } else {
            EXPECT_EQ(report, std::string("REGISTRY QUERY \n Game version is 1.4\n"
                                          " Installed verion is ") +
                                  k.installed + "\n");
        }
    }
    EXPECT_EQ(AskRemoveInstalled(2), 0) << "an unknown kind asks nothing";
    EXPECT_TRUE(plat::testing::StartedProcesses().empty());
}

// OK runs KALV_REM.EXE beside the autorun and waits for it; since it removed the product key,
// the key is written again and the set-up writes the run-from-CD values anew.
TEST_F(AutorunRegistry, OkRunsTheUninstallerBesideTheAutorunAndWaits) {
    struct Case {
        const char* folder;
        bool remover;
        const char* path;
    } cases[] = {
        {"SETUP", true, "D:\\SETUP\\KALV_REM.EXE"},
        {"", true, "D:\\KALV_REM.EXE"},
        {"SETUP\\DISK1", true, "D:\\SETUP\\DISK1\\KALV_REM.EXE"},
        // An uninstaller that cannot start answers at once; the rest runs all the same.
        {"MISSING", false, "D:\\MISSING\\KALV_REM.EXE"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path);
        auto disc = Disc(k.folder);
        // Only the disc's folder is turned to forward slashes; k.path keeps its backslashes, since
        // the logged path and the started process are compared with it.
        std::replace(disc.folder.begin(), disc.folder.end(), '\\', '/');
        if (k.remover) disc.remover = KALV_ARGUMENTS_PROGRAM;
        StartFrom(disc);
        RemoveProductKey();
        registry->WriteProductKey();
        RecordInstallation("Maximum");
        // The count of started processes below must cover this case alone.
        plat::testing::ClearStartedProcesses();
        streams.debug.Clear();
        g_installedVersionChecked = 0;
        plat::testing::MessageBoxScript script;
        // The program started here does not touch the registry. The callback plays its part and
        // removes the product key at the moment OK is answered, before the set-up goes on. Where
        // no uninstaller exists, the key stays as recorded.
        script.Answer(plat::IDOK, [this, &k] {
            if (k.remover) RemoveProductKey();
        });

        SetUpRunFromCd(false, nullptr);
        EXPECT_NE(streams.debug.Text().find(std::string("KALV_REM.EXE Path is ") + k.path + "\n"),
                  std::string::npos)
            << streams.debug.Text();
        const auto started = plat::testing::StartedProcesses();
        if (k.remover) {
            ASSERT_EQ(started.size(), 1u);
            EXPECT_EQ(started[0].windowsPath, k.path);
            // The first argument is the program's own path, as in argv[0]; the two switches follow
            // it.
            EXPECT_EQ(started[0].arguments,
                      (std::vector<std::string>{k.path, "/regentry=Kalvenor", "/immediate=1"}));
            EXPECT_TRUE(started[0].finished) << "waited for";
            EXPECT_EQ(Value("", "InstallType"), "NONE") << "written anew after the removal";
            EXPECT_EQ(Value("", "Root"), "<CDROM::KALV14M>");
        } else {
            EXPECT_TRUE(started.empty());
            // With nothing removed, the recorded installation still counts and its type is not
            // replaced by NONE.
            EXPECT_EQ(Value("", "InstallType"), "Maximum");
        }
        // In the cases with an uninstaller the callback had deleted these two values with the key,
        // so finding them shows that the key was written after the removal.
        EXPECT_EQ(Value("", "Version"), "Master") << "the product key written again";
        EXPECT_EQ(Value("", "Running"), "dword 1");
    }
}

} // namespace
