// The installer's copy engine on test drives: C: a fixed disk over a temporary folder with a
// set free space, D: the CD labelled KALV14M over a fake CD folder. The folder checks, the
// size pass, the destination's medium and space, and the helpers of the copy.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/registry.h"
#include "install/installer.h"
#include "install_fixture.h"
#include "plat/crt.h"
#include "plat/testing/files.h"
#include "support/file_test_support.h"
#include "support/library_heap.h"
#include "testkit/copy_list_writer.h"

namespace {

namespace fs = std::filesystem;
using kalv::testkit::CopyListWriter;
using Installer = kalv::test::InstallFixture;

// The folders come from fields 20 and 21. CheckFolders returns 0 when both can be used, 2 when the
// source cannot be entered and 3 when the destination cannot be made.
TEST_F(Installer, CheckFoldersReachesTheSourceAndMakesTheDestination) {
    EXPECT_EQ(installer.CheckFolders(), 0);
    EXPECT_TRUE(fs::is_directory(c.Path() + "/GAMES/KALVENOR"));
    EXPECT_EQ(Field(21), "C:\\GAMES\\KALVENOR") << "the made folder in full";
    EXPECT_STREQ(installer.SourcePath(), "D:\\");
    // The stored path ends in a backslash though the field does not, so a file name can be put
    // straight after it.
    EXPECT_STREQ(installer.DestinationPath(), "C:\\GAMES\\KALVENOR\\");
    EXPECT_STREQ(installer.ScriptPath(), "D:\\FILES.SCP");

    // Each expected text is the four error lines joined by "|": the message, the folder as typed,
    // then two empty lines in place of the fixture's ERROR STRING.
    struct Case {
        const char* source;
        const char* destination;
        int result;
        const char* lines;
        const char* log;
    } cases[] = {
        {"D:\\MISSING", "C:\\GAMES", 2, "COULD NOT CHANGE TO DIRECTORY:|D:\\MISSING||",
         "Directory Change FAILED.\n"},
        {"Q:\\", "C:\\GAMES", 2, "COULD NOT CHANGE TO DIRECTORY:|Q:\\||",
         "Directory Change FAILED.\n"},
        {"D:\\", "D:\\NEW", 3, "COULD NOT MAKE DIRECTORY:|D:\\NEW||",
         "Directory Creation FAILED.\n"},
    };
    for (const auto& k : cases) {
        SetField(20, k.source);
        SetField(21, k.destination);
        // Cleared for each case, or the log line of an earlier one would satisfy the search.
        streams.debug.Clear();
        EXPECT_EQ(installer.CheckFolders(), k.result) << k.source << " " << k.destination;
        EXPECT_EQ(ErrorLines(), k.lines);
        EXPECT_NE(streams.debug.Text().find(k.log), std::string::npos) << streams.debug.Text();
    }
    EXPECT_FALSE(fs::exists(cd.File("NEW")));
}

TEST_F(Installer, SizePassAddsTheListedFilesAndStopsOnEachFault) {
    // The sizes all differ, so a file left out or counted twice changes the total.
    WriteCd("KALVENOR.EXE", 1000);
    WriteCd("CTRS/RAZIZIV.CTR", 300);
    WriteCd("KALV_REM.EXE", 20);
    WriteCd("DISPDIB.DLL", 4);
    WriteCd("EXTRA.DAT", 7);
    // WIN_Minimum takes in DATA, which gives 1000 + 300 = 1300. There is no WIN_Medium, which the
    // missing section case relies on.
    auto base = [] {
        CopyListWriter list;
        list.Begin("WIN_Minimum").File("KALVENOR.EXE").Copy("DATA").End();
        list.Begin("DATA").File("CTRS\\RAZIZIV.CTR").End();
        return list;
    };
    // The first row adds 1000 for the program, 20 for WIN, 4 for SYS and 7 for EXTRA.DAT, 1031 in
    // all. The absent COPY_FILE and the RENAME add nothing, while an absent file listed with File
    // stops the pass with 4. DATA is not counted there because WIN_Maximum does not name it. A
    // pass that succeeds leaves the error lines as they were.
    struct Case {
        const char* what;
        CopyListWriter list;
        std::uint8_t type;
        int result;
        std::uint32_t required;
        const char* lines;
    } cases[] = {
        {"every target, a missing COPY_FILE and a RENAME",
         base()
             .Begin("WIN_Maximum")
             .File("KALVENOR.EXE")
             .CopyToWindows("WIN")
             .CopyToSystem("SYS")
             .CopyFile("EXTRA.DAT")
             .CopyFile("NOT_THERE.DAT")
             .Rename("KALVENOR.EXE", "K.EXE")
             .End()
             .Begin("WIN")
             .File("KALV_REM.EXE")
             .End()
             .Begin("SYS")
             .File("DISPDIB.DLL")
             .End(),
         kInstallMaximum, 0, 1000 + 20 + 4 + 7,
         "ERROR STRING|ERROR STRING|ERROR STRING|ERROR STRING"},
        {"the nested section", base(), kInstallMinimum, 0, 1300,
         "ERROR STRING|ERROR STRING|ERROR STRING|ERROR STRING"},
        {"a missing section", base(), kInstallMedium, 4, 0,
         "Unable to find :|WIN_Medium| in script |D:\\FILES.SCP"},
        {"a missing file",
         CopyListWriter().Begin("WIN_Minimum").File("KALVENOR.EXE").File("GONE.CTR").End(),
         kInstallMinimum, 4, 0, "Unable to open File :|D:\\GONE.CTR||"},
        {"no end of the start section", CopyListWriter().Begin("WIN_Minimum").File("KALVENOR.EXE"),
         kInstallMinimum, 4, 0, "Unable to find :|[END]| in script |D:\\FILES.SCP"},
    };
    // One call serves all the cases: it sets the source and script paths, and only the content of
    // FILES.SCP changes after it.
    ASSERT_EQ(installer.CheckFolders(), 0);
    for (const auto& k : cases) {
        // A failed case overwrites these lines, so they are put back before the next pass.
        for (int id = 30; id <= 33; ++id)
            screen.SetItemText(id, kScreenError, "ERROR STRING");
        ASSERT_TRUE(k.list.Save(cd.File("FILES.SCP")));
        installer.SetInstallType(k.type);
        EXPECT_EQ(installer.SizePass(), k.result) << k.what;
        if (k.result == 0) {
            EXPECT_EQ(installer.BytesRequired(), k.required) << k.what;
        }
        EXPECT_EQ(ErrorLines(), k.lines) << k.what;
    }
    fs::remove(cd.File("FILES.SCP"));
    EXPECT_EQ(installer.SizePass(), 4);
    EXPECT_EQ(ErrorLines(), "Unable to open File :|D:\\FILES.SCP||");
}

TEST_F(Installer, SizePassRefusesNamesThatLeaveTheirFolder) {
    WriteCd("A.DAT", 1);
    c.Write("SECRET.DAT", "x");
    ASSERT_EQ(installer.CheckFolders(), 0);
    for (const char* name : {"C:\\SECRET.DAT", "C:SECRET.DAT", "..\\SECRET.DAT", "\\SECRET.DAT",
                             "/SECRET.DAT", "CTRS\\..\\..\\SECRET.DAT"}) {
        // The three kinds are a File, a COPY_FILE and the new name of a RENAME. A COPY_FILE is
        // refused here too, although one that is merely absent is skipped.
        for (int kind = 0; kind < 3; ++kind) {
            CopyListWriter list;
            list.Begin("WIN_Minimum").File("A.DAT");
            if (kind == 0) list.File(name);
            if (kind == 1) list.CopyFile(name);
            if (kind == 2) list.Rename("A.DAT", name);
            ASSERT_TRUE(list.End().Save(cd.File("FILES.SCP")));
            EXPECT_EQ(installer.SizePass(), 4) << name << " kind " << kind;
            EXPECT_EQ(ErrorLines(), "Unable to open File :|" + std::string(name) + "||");
        }
    }
}

// The source "D:\" with 200 letters has 203 characters. FILES.SCP still fits after it, at 213 with
// the backslash, but the 60-letter name makes 264.
TEST_F(Installer, PathsThatWouldNotFitTheirBufferAreRefused) {
    const std::string folder(200, 'f');
    const std::string name(60, 'n');
    fs::create_directories(cd.File(folder));
    SetField(20, ("D:\\" + folder).c_str());
    ASSERT_TRUE(CopyListWriter()
                    .Begin("WIN_Minimum")
                    .File(name)
                    .End()
                    .Save(cd.File(folder + "/FILES.SCP")));
    ASSERT_EQ(installer.CheckFolders(), 0);
    EXPECT_EQ(installer.SizePass(), 4);
    EXPECT_EQ(ErrorLines(), "Unable to open File :|" + name + "||") << "never cut short";

    // This folder has 3 + 200 + 1 + 52 = 256 characters, and the backslash and FILES.SCP would
    // make 266. It is created on the CD, so the refusal does not come from a missing folder.
    SetField(20, ("D:\\" + folder + "\\" + std::string(52, 'x')).c_str());
    fs::create_directories(cd.File(folder + "/" + std::string(52, 'x')));
    EXPECT_EQ(installer.CheckFolders(), 2) << "no room for FILES.SCP after the folder";
    EXPECT_EQ(ErrorLines().substr(0, 31), "COULD NOT CHANGE TO DIRECTORY:|");
}

TEST_F(Installer, TheDestinationMustBeAWritableDriveWithMoreFreeBytesThanRequired) {
    kalv::test::TempFolder network;
    drives.Map('N', network.Path(), plat::DRIVE_REMOTE, "", false);
    // Read after N: is mapped, so that the network drive is among the types.
    installer.ReadDriveTypes();
    WriteCd("BIG.DAT", 8192);
    ASSERT_TRUE(
        CopyListWriter().Begin("WIN_Minimum").File("BIG.DAT").End().Save(cd.File("FILES.SCP")));
    ASSERT_EQ(installer.CheckFolders(), 0);
    ASSERT_EQ(installer.SizePass(), 0);

    const char* unwritable = " UNABLE TO WRITE TO SPECIFIED DISK|              OR DIRECTORY||";
    const char* unknown = "   UNKNOWN MEDIA TYPE SPECIFIED IN|            DESTINATION PATH||";
    const char* space = "THERE IS NOT ENOUGH SPACE AVAILABLE|          ON THE SPECIFIED DISK||";
    // The CD and the network drive cannot be written to; a letter with no drive and a path with no
    // letter are unknown media. Those four leave C: 1 GiB free, so space is not the reason. With
    // 8192 bytes required, 8192 free is refused and 12288 is enough. The last row has more free
    // than 32 bits can hold, and the lower case c: must count as C:.
    struct Case {
        const char* destination;
        std::uint64_t freeBytes; // of C:
        const char* lines;       // null: the copy may start
    } cases[] = {
        {"D:\\", 1u << 30, unwritable},      {"N:\\", 1u << 30, unwritable},
        {"Q:\\GAMES", 1u << 30, unknown},    {"\\GAMES", 1u << 30, unknown},
        {"C:\\GAMES", 8192, space}, // exactly as much free as required
        {"c:\\GAMES", 8192 + 4096, nullptr}, {"C:\\GAMES", 6ull << 30, nullptr},
    };
    for (const auto& k : cases) {
        SetField(21, k.destination);
        drives.SetSpace('C', k.freeBytes, 8ull << 30);
        // The result is not checked, because some of these destinations already fail here. The
        // lines it may leave are blanked next, so that what is read afterwards comes from
        // CheckDestination alone.
        installer.CheckFolders();
        for (int id = 30; id <= 33; ++id)
            screen.SetItemText(id, kScreenError, "");
        EXPECT_EQ(installer.CheckDestination(), k.lines == nullptr) << k.destination;
        EXPECT_EQ(ErrorLines(), k.lines ? k.lines : "|||") << k.destination;
    }
    EXPECT_NE(streams.debug.Text().find("Disk space required  : 8192\n"), std::string::npos);
}

TEST(InstallerHelpers, CompactFileNameDropsFoldersUntilTheNameFits) {
    struct Case {
        const char* path;
        int width;
        const char* shown;
    } cases[] = {
        {"D:\\CTRS\\RAZIZIV.CTR", 21, "D:\\CTRS\\RAZIZIV.CTR"},
        {"C:\\GAMES\\KALVENOR\\CTRS\\RAZIZIV.CTR", 21, "C:\\..\\RAZIZIV.CTR"},
        {"C:\\GAMES\\KALVENOR\\KALVENOR.EXE", 30, "C:\\GAMES\\..\\KALVENOR.EXE"},
        {"C:\\A\\A_FILE_NAME_LONGER_THAN_THE_LINE.DAT", 21, "C:\\..\\A_FILE_NAME_LO"},
        {"NOFOLDER.DAT", 5, "NOFO"},
    };
    for (const auto& k : cases) {
        char out[64];
        // The filler makes a write past the width visible: out[width] is the first byte that must
        // stay untouched.
        std::memset(out, '#', sizeof out);
        CompactFileName(k.path, out, k.width);
        EXPECT_STREQ(out, k.shown) << k.path;
        EXPECT_EQ(out[k.width], '#') << "nothing written past the width";
    }
}

TEST(InstallerHelpers, PathsAndVersions) {
    // Four characters, the backslash and the terminator need 6 of the 8 bytes. In the 6-byte
    // buffer below, five characters and the terminator leave no room, so the call returns false
    // and changes nothing.
    char path[8] = "C:\\A";
    EXPECT_TRUE(AddTrailingBackslash(path, sizeof path));
    EXPECT_STREQ(path, "C:\\A\\");
    EXPECT_TRUE(AddTrailingBackslash(path, sizeof path));
    EXPECT_STREQ(path, "C:\\A\\") << "one backslash only";
    char full[6] = "C:\\AB";
    EXPECT_FALSE(AddTrailingBackslash(full, sizeof full));
    EXPECT_STREQ(full, "C:\\AB");

    // The high half decides first and the low half only when the high halves are equal: 0x00050000
    // with 1 is newer than 0x00040000 with 9. The answer is true only for a strictly newer target,
    // and false when either file has no version.
    struct Versions {
        FileVersion source, target;
        bool targetNewer;
    } versions[] = {
        {{true, 0x00040000, 5}, {true, 0x00040000, 6}, true},  // newer low half
        {{true, 0x00040000, 9}, {true, 0x00050000, 1}, true},  // newer high half, older low
        {{true, 0x00050000, 1}, {true, 0x00040000, 9}, false}, // older high, newer low
        {{true, 0x00040000, 5}, {true, 0x00040000, 5}, false}, // equal
        {{true, 0x00040000, 5}, {true, 0x00040000, 4}, false}, // older
        {{false, 0, 0}, {true, 9, 9}, false},                  // no version on the CD's
        {{true, 1, 1}, {false, 0, 0}, false},                  // none on the machine's
    };
    for (const auto& v : versions)
        EXPECT_EQ(IsNewerVersion(v.source, v.target), v.targetNewer)
            << std::hex << v.target.ms << "." << v.target.ls;

    for (const char* name : {"A.DAT", "CTRS\\RAZIZIV.CTR", "a.b.c", "DIR/FILE"})
        EXPECT_TRUE(IsRelativeListName(name)) << name;
    // A ".." between slashes is refused even where the path stays inside, as in A/../B, while dots
    // within a name such as a.b.c are accepted above. An empty name is refused as well.
    for (const char* name : {"", "C:\\X", "C:X", "\\X", "/X", "..", "A\\..\\..\\X", "A/../B"})
        EXPECT_FALSE(IsRelativeListName(name)) << name;
}

// The kind is 1 for a file ending in .DLL in either case, 255 for another file that exists and 0
// for one that does not. The .DLL inside a folder's name does not count.
TEST(InstallerHelpers, DllKindOfAFile) {
    kalv::test::TestDriveC drive;
    drive.folder.Write("A.DLL", "");
    drive.folder.Write("b.dll", "");
    drive.folder.Write("C.EXE", "");
    fs::create_directory(drive.folder.File("D.DLL.DIR"));
    drive.folder.Write("D.DLL.DIR/E", "");
    struct Case {
        const char* path;
        int kind;
    } cases[] = {{"C:\\A.DLL", 1},
                 {"C:\\B.DLL", 1},
                 {"C:\\C.EXE", 255},
                 {"C:\\D.DLL.DIR\\E", 255},
                 {"C:\\MISSING.DLL", 0}};
    for (const auto& k : cases)
        EXPECT_EQ(GetDllFileKind(k.path), k.kind) << k.path;
}

} // namespace

namespace {

TEST_F(Installer, TheSourceIsTheGamesCdOrTheFirstCdOrC) {
    // Declared before the registry, so it is destroyed after it.
    kalv::test::LibraryHeap heap;
    CWin32Registry registry;
    g_pRegistry = &registry;
    kalv::test::TempFolder other, none;
    struct Case {
        const char* what;
        char otherCd; // a CD of another label, mapped first
        bool gamesCd; // D: keeps the game's CD
        const char* source;
    } cases[] = {
        {"the game's CD after another", 'E', true, "D:\\"},
        {"the first CD when the label is not found", 'F', false, "F:\\"},
        {"C: without a CD", 0, false, "C:\\"},
    };
    for (const auto& k : cases) {
        // A fresh set of drives for each case. The last expects C:, so the CD that the fixture
        // mapped at D: must not be seen while this set is in force.
        plat::testing::TestDrives local;
        local.Map('C', c.Path());
        if (k.gamesCd) local.Map('D', cd.Path(), plat::DRIVE_CDROM, "KALV14M", false);
        if (k.otherCd) local.Map(k.otherCd, other.Path(), plat::DRIVE_CDROM, "MUSIC", false);
        // The types have to be read again before the source is chosen, since the drives differ
        // from case to case.
        installer.ReadDriveTypes();
        installer.InitSourceAndDest();
        EXPECT_EQ(Field(20), k.source) << k.what;
        EXPECT_STREQ(installer.SourcePath(), k.source) << k.what;
        EXPECT_EQ(Field(21), "C:\\GAMES\\KALVENOR");
    }
    // Cleared while the local registry still exists, so the global does not outlive it.
    g_pRegistry = nullptr;
}

} // namespace
