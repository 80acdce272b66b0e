// Windows paths over the drive table: current drives and folders, case-insensitive lookup,
// folder search, folder and file changes, disk space and the open-file and save-file dialogs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "plat/comdlg.h"
#include "plat/crt.h"
#include "plat/drives.h"
#include "plat/files.h"
#include "plat/testing/files.h"
#include "support/child_process.h"

namespace {

namespace fs = std::filesystem;

// C: is a writable drive with a few files and D: a CD that starts empty. Tests reach the same
// files from two sides: Windows paths through plat, and host paths through the folders c and d,
// which ignore the drive rules.
class PlatformFiles : public ::testing::Test {
protected:
    // The stored names mix cases on purpose, "Games/Kalv" beside "RAZIZIV.CTR", so lookups in
    // other spellings have something to prove.
    void SetUp() override {
        fs::create_directories(c.Path() + "/Games/Kalv");
        c.Write("Games/Kalv/RAZIZIV.CTR", "ctr-data");
        c.Write("README.TXT", "hello");
        drives.Map('C', c.Path());
        drives.Map('D', d.Path(), plat::DRIVE_CDROM, "KALVENOR", false);
    }

    // Returns at most 63 bytes, enough for the short contents used here. A failed open gives
    // "<missing>", which keeps it apart from an empty file's "".
    std::string ReadAll(const char* path) {
        plat::CrtFile* f = plat::fopen(path, "rb");
        if (f == nullptr) return "<missing>";
        char buffer[64] = {};
        const std::size_t n = plat::fread(buffer, 1, sizeof buffer - 1, f);
        plat::fclose(f);
        return std::string(buffer, n);
    }

    // Works on the path's text and the current folders; the file named need not exist.
    std::string FullPath(const char* path) {
        char out[plat::MAX_PATH];
        return plat::_fullpath(out, path, sizeof out) ? out : "<invalid>";
    }

    // Declared before drives, so the folders outlive the drive table object that maps them.
    kalv::test::TempFolder c, d;
    plat::testing::TestDrives drives;
};

TEST_F(PlatformFiles, PathsFindTheirFilesWhateverTheCase) {
    // The last path passes through SAVES, which SetUp does not make: "SAVES\\.." cancels out
    // without the folder having to exist.
    for (const char* path :
         {"C:\\Games\\Kalv\\RAZIZIV.CTR", "c:\\GAMES\\kalv\\raziziv.ctr",
          "C:/games/KALV/Raziziv.Ctr", "C:\\GAMES\\.\\SAVES\\..\\KALV\\RAZIZIV.CTR"}) {
        EXPECT_EQ(ReadAll(path), "ctr-data") << path;
    }
    EXPECT_EQ(ReadAll("Q:\\RAZIZIV.CTR"), "<missing>") << "no such drive";
    EXPECT_EQ(ReadAll("C:\\GAMES"), "<missing>") << "a folder is not a file";
}

// Drives are numbered from A: as 1, so C: is 3, D: is 4 and Q: is 17; 0 means that no drive is
// current.
TEST_F(PlatformFiles, CurrentDriveAndFolderPerDrive) {
    EXPECT_EQ(plat::_getdrive(), 0) << "no drive is current at start";
    // A path with a drive letter changes that drive's folder and makes the drive current as well,
    // so _getdrive goes from 0 to 3. The folder keeps the caller's spelling, "games\\kalv", with
    // the letter raised to "C:".
    ASSERT_EQ(plat::_chdir("c:\\games\\kalv"), 0);
    EXPECT_EQ(plat::_getdrive(), 3);
    ASSERT_EQ(plat::_chdrive(4), 0);
    EXPECT_EQ(plat::_getdrive(), 4);
    char cwd[plat::MAX_PATH];
    ASSERT_NE(plat::_getdcwd(3, cwd, sizeof cwd), nullptr);
    EXPECT_STREQ(cwd, "C:\\games\\kalv") << "C: keeps its folder while D: is current";
    ASSERT_NE(plat::_getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_STREQ(cwd, "D:\\");

    // These expectations rest on the state built above: D: is current at its root, and C: stands
    // in \games\kalv. From there two ".." reach the root of C: and the third has no effect.
    struct Case {
        const char* path;
        const char* full;
    } cases[] = {
        {"x.sav", "D:\\x.sav"},                            // the current drive's folder
        {"C:RAZIZIV.CTR", "C:\\games\\kalv\\RAZIZIV.CTR"}, // drive C:'s own folder
        {"C:..\\..\\..\\A", "C:\\A"},                      // never above the root
        {"\\DATA\\F", "D:\\DATA\\F"},                      // the current drive's root
        {"C:\\", "C:\\"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(FullPath(k.path), k.full) << k.path;
    EXPECT_EQ(FullPath("Q:\\X"), "<invalid>");
    // "C:\\GAMES" needs 9 bytes with its terminator, and the call must fail rather than cut the
    // path.
    char small[4];
    EXPECT_EQ(plat::_fullpath(small, "C:\\GAMES", sizeof small), nullptr)
        << "the buffer is too small";
    // Opening a file follows the same rule as _fullpath: C:'s own folder is used although D: is
    // current.
    EXPECT_EQ(ReadAll("C:RAZIZIV.CTR"), "ctr-data");
    EXPECT_EQ(plat::_chdir("C:\\NOWHERE"), -1);
    EXPECT_EQ(plat::_chdrive(17), -1) << "Q: does not exist";

    // Drive 0 leaves the drive table again, as at the start of the test.
    ASSERT_EQ(plat::_chdrive(0), 0);
    EXPECT_EQ(plat::_getdrive(), 0);
    std::string host = fs::current_path().string() + "/x";
    // The host's path comes back with backslashes: a current folder /tmp/run makes "x" into
    // \tmp\run\x.
    for (char& ch : host)
        ch = ch == '/' ? '\\' : ch;
    EXPECT_EQ(FullPath("x"), host) << "paths are the host's own again";
}

// The split works on text alone, so no drive is mapped. Joined in order, the four parts give the
// path back: the drive keeps its colon, the folder its closing backslash and the extension its
// dot.
TEST(PlatformSplitPath, PartsOfAPath) {
    // The last dot after the last backslash starts the extension: FILE.TAR.GZ gives ".GZ", while
    // the dot in the folder A.B does not count.
    struct Case {
        const char* path;
        const char* drive;
        const char* dir;
        const char* name;
        const char* ext;
    } cases[] = {
        {"C:\\A\\B\\NAME.EXT", "C:", "\\A\\B\\", "NAME", ".EXT"},
        {"NAME", "", "", "NAME", ""},
        {"\\A\\", "", "\\A\\", "", ""},
        {"D:FILE.TAR.GZ", "D:", "", "FILE.TAR", ".GZ"},
        {"C:\\A.B\\C", "C:", "\\A.B\\", "C", ""},
    };
    for (const auto& k : cases) {
        char drive[plat::_MAX_DRIVE], dir[plat::_MAX_DIR], name[plat::_MAX_FNAME],
            ext[plat::_MAX_EXT];
        plat::_splitpath(k.path, drive, dir, name, ext);
        EXPECT_STREQ(drive, k.drive) << k.path;
        EXPECT_STREQ(dir, k.dir) << k.path;
        EXPECT_STREQ(name, k.name) << k.path;
        EXPECT_STREQ(ext, k.ext) << k.path;
    }
}

TEST_F(PlatformFiles, FolderSearchWithWildcards) {
    fs::create_directories(c.Path() + "/SAVES");
    c.Write("SAVES/CTSG0001.SAV", "12345");
    c.Write("SAVES/ctsg0002.sav", "1");
    c.Write("SAVES/CTSG02.SAV", "");
    c.Write("SAVES/OTHER.TXT", "");
    // Collects the names in the order the search gives them; a search that finds nothing yields an
    // empty list.
    auto find = [](const char* pattern) {
        std::vector<std::string> names;
        plat::WIN32_FIND_DATAA data;
        plat::HANDLE h = plat::FindFirstFileA(pattern, &data);
        // A failed search has no handle to close.
        if (h == plat::INVALID_HANDLE_VALUE) return names;
        // FindFirstFileA has already filled data with the first match, so it is stored before
        // asking for the next.
        do {
            names.push_back(data.cFileName);
        } while (plat::FindNextFileA(h, &data));
        plat::FindClose(h);
        return names;
    };
    using Names = std::vector<std::string>;
    // Four question marks need four characters, which leaves out CTSG02.SAV; case does not matter,
    // so ctsg0002.sav matches.
    EXPECT_EQ(find("C:\\saves\\CTSG????.SAV"), (Names{"CTSG0001.SAV", "ctsg0002.sav"}));
    // The order ignores case. Sorted by byte values, ctsg0002.sav would come last, after
    // OTHER.TXT.
    EXPECT_EQ(find("C:\\SAVES\\*"),
              (Names{".", "..", "CTSG0001.SAV", "ctsg0002.sav", "CTSG02.SAV", "OTHER.TXT"}));
    // "*.*" also matches names without a dot, such as Games.
    EXPECT_EQ(find("C:\\*.*"), (Names{"Games", "README.TXT", "SAVES"}))
        << "a root lists no . and ..";
    EXPECT_EQ(find("C:\\SAVES\\*.BAK"), Names{});
    EXPECT_EQ(find("C:\\MISSING\\*"), Names{});

    plat::WIN32_FIND_DATAA data;
    // A pattern without wildcards looks up one entry, which is how a program gets a file's size
    // and attributes.
    plat::HANDLE h = plat::FindFirstFileA("C:\\SAVES\\CTSG0001.SAV", &data);
    ASSERT_NE(h, plat::INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.dwFileAttributes & plat::FILE_ATTRIBUTE_ARCHIVE, plat::FILE_ATTRIBUTE_ARCHIVE);
    plat::FindClose(h);
    h = plat::FindFirstFileA("C:\\SAVES", &data);
    ASSERT_NE(h, plat::INVALID_HANDLE_VALUE);
    // A folder must have this attribute and no other, while the file above is tested for its
    // archive bit alone.
    EXPECT_EQ(data.dwFileAttributes, plat::FILE_ATTRIBUTE_DIRECTORY);
    plat::FindClose(h);
}

// Each refusal on C: has its own cause, and the same calls then fail on D: because it is a CD.
TEST_F(PlatformFiles, FoldersAndFilesAreMadeAndRemovedOnWritableDrivesOnly) {
    EXPECT_TRUE(plat::CreateDirectoryA("C:\\NEW", nullptr));
    EXPECT_TRUE(fs::is_directory(c.Path() + "/NEW"));
    EXPECT_FALSE(plat::CreateDirectoryA("C:\\NEW", nullptr)) << "it exists";
    // One call makes one folder; the missing parent A is not made along the way.
    EXPECT_FALSE(plat::CreateDirectoryA("C:\\A\\B", nullptr)) << "no parent";
    EXPECT_TRUE(plat::RemoveDirectoryA("c:\\new"));
    EXPECT_FALSE(plat::RemoveDirectoryA("C:\\GAMES")) << "not empty";
    EXPECT_FALSE(plat::DeleteFileA("C:\\GAMES")) << "a folder is not a file";
    EXPECT_TRUE(plat::DeleteFileA("C:\\readme.txt"));
    EXPECT_FALSE(c.Exists("README.TXT"));

    // Written through the host folder, because the drive itself refuses writes.
    d.Write("FILM.MOV", "x");
    EXPECT_EQ(plat::fopen("D:\\NEW.TXT", "wb"), nullptr) << "a CD cannot be written";
    // This mode opens an existing file but asks for writing too, so the CD refuses it as it
    // refuses "wb".
    EXPECT_EQ(plat::fopen("D:\\FILM.MOV", "r+b"), nullptr);
    EXPECT_FALSE(plat::CreateDirectoryA("D:\\NEW", nullptr));
    EXPECT_FALSE(plat::DeleteFileA("D:\\FILM.MOV"));
    // Reading still works, and the content shows that the refused calls changed nothing.
    EXPECT_EQ(ReadAll("D:\\film.mov"), "x");
}

TEST_F(PlatformFiles, FilesAreRenamedAndReplaceOthersOnlyWhenAsked) {
    c.Write("OLD.SAV", "old");
    c.Write("NEW.TMP", "new");
    EXPECT_FALSE(plat::MoveFileExA("C:\\NEW.TMP", "c:\\old.sav", 0)) << "the name is taken";
    EXPECT_EQ(c.Read("OLD.SAV"), "old");
    // The target is found without regard to case and replaced, so the new content appears under
    // the stored name OLD.SAV.
    EXPECT_TRUE(plat::MoveFileExA("C:\\new.tmp", "c:\\old.sav", plat::MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(c.Read("OLD.SAV"), "new") << "the stored name kept its case";
    EXPECT_FALSE(c.Exists("NEW.TMP"));
    EXPECT_TRUE(plat::MoveFileExA("C:\\OLD.SAV", "C:\\GAMES\\MOVED.SAV", 0));
    EXPECT_EQ(c.Read("Games/MOVED.SAV"), "new");

    // The loop passes the replace flag for each pair, so a taken name cannot be the reason for a
    // refusal.
    const struct {
        const char* from;
        const char* to;
    } refused[] = {
        {"C:\\MISSING.TMP", "C:\\X.SAV"},     {"C:\\GAMES\\KALV", "C:\\KALV2"}, // a folder
        {"C:\\README.TXT", "C:\\GAMES"},                                        // onto a folder
        {"C:\\README.TXT", "D:\\README.TXT"},                                   // another drive
        {"D:\\FILM.MOV", "D:\\FILM2.MOV"}, // a CD cannot be written
    };
    // The source must exist on D:, or its move would fail for being missing and prove nothing
    // about the CD.
    d.Write("FILM.MOV", "x");
    for (const auto& k : refused) {
        EXPECT_FALSE(plat::MoveFileExA(k.from, k.to, plat::MOVEFILE_REPLACE_EXISTING)) << k.from;
    }
    EXPECT_EQ(c.Read("README.TXT"), "hello");
    EXPECT_TRUE(fs::is_directory(c.Path() + "/Games/Kalv"));
    EXPECT_EQ(d.Read("FILM.MOV"), "x");
}

TEST_F(PlatformFiles, SetCurrentDirectoryAndItsFullPath) {
    ASSERT_TRUE(plat::SetCurrentDirectoryA("C:\\GAMES"));
    char buffer[plat::MAX_PATH];
    // On success the result is the length without the terminator, 8 for "C:\\GAMES"; when the
    // buffer is too small it is the size needed with the terminator, 9.
    EXPECT_EQ(plat::GetCurrentDirectoryA(sizeof buffer, buffer), 8u);
    EXPECT_STREQ(buffer, "C:\\GAMES");
    char small[4];
    EXPECT_EQ(plat::GetCurrentDirectoryA(sizeof small, small), 9u) << "the size needed";
    EXPECT_FALSE(plat::SetCurrentDirectoryA("C:\\GAMES\\KALV\\RAZIZIV.CTR"));
}

// With clusters of 4096 bytes, 40960 free bytes are 10 clusters and 409600 bytes are 100. 2^40
// bytes give 2^28 clusters, which fits; 2^46 bytes give 2^34, more than a DWORD holds, so the
// count stops at 0xFFFFFFFF.
TEST_F(PlatformFiles, DiskSpaceInClustersThatSaturate) {
    struct Case {
        std::uint64_t freeBytes, totalBytes;
        plat::DWORD freeClusters, totalClusters;
    } cases[] = {
        {40960, 409600, 10, 100},
        {1ull << 40, 1ull << 46, 1u << 28, 0xFFFFFFFF},
    };
    for (const auto& k : cases) {
        drives.SetSpace('C', k.freeBytes, k.totalBytes);
        plat::DWORD spc = 0, bps = 0, freeClusters = 0, total = 0;
        ASSERT_TRUE(plat::GetDiskFreeSpaceA("C:\\", &spc, &bps, &freeClusters, &total));
        // The product alone is fixed here; how it divides into sectors per cluster and bytes per
        // sector is left open.
        EXPECT_EQ(std::uint64_t{spc} * bps, 4096u);
        EXPECT_EQ(freeClusters, k.freeClusters);
        EXPECT_EQ(total, k.totalClusters);
    }
    EXPECT_FALSE(plat::GetDiskFreeSpaceA("Q:\\", nullptr, nullptr, nullptr, nullptr));
}

TEST_F(PlatformFiles, FaultsCutTransfersAndFailOpens) {
    plat::testing::FileFaults faults;
    // One open fails; the next open of the same file, below, succeeds.
    faults.FailOpens(1);
    EXPECT_EQ(plat::fopen("C:\\README.TXT", "rb"), nullptr);
    // The second read delivers at most 2 bytes. Of "hello", the three reads take "h", "el" and
    // "lo": the cut bytes are not lost, they come with the next read.
    faults.ShortRead(2, 2);
    plat::CrtFile* f = plat::fopen("C:\\README.TXT", "rb");
    ASSERT_NE(f, nullptr);
    char buffer[8];
    EXPECT_EQ(plat::fread(buffer, 1, 1, f), 1u);
    EXPECT_EQ(plat::fread(buffer, 1, 4, f), 2u) << "the second read is cut";
    EXPECT_EQ(plat::fread(buffer, 1, 4, f), 2u) << "the rest";
    plat::fclose(f);
    // The first write stores 3 of its 6 bytes and reports 3, so the file ends up as "abc".
    faults.ShortWrite(1, 3);
    f = plat::fopen("C:\\OUT.BIN", "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(plat::fwrite("abcdef", 1, 6, f), 3u);
    plat::fclose(f);
    EXPECT_EQ(c.Read("OUT.BIN"), "abc");
}

// The hook is a plain function pointer and can carry no state of its own, so the codes go to a
// global that the test clears before the dialog.
std::vector<plat::UINT> g_hookCodes;
// For WM_NOTIFY, lParam is the address of the notification. The hook copies its code and ignores
// other messages; 0 leaves the handling to the dialog.
std::uintptr_t RecordingHook(plat::HWND, plat::UINT message, std::uintptr_t, std::intptr_t lParam) {
    if (message == plat::WM_NOTIFY) {
        g_hookCodes.push_back(reinterpret_cast<const plat::OFNOTIFYA*>(lParam)->hdr.code);
    }
    return 0;
}

TEST(PlatformOpenFileDialog, ScriptedAnswersReachTheHook) {
    plat::testing::OpenFileDialogScript script;
    // The 2 shows up as two folder-change notifications after the one for initialisation.
    script.Choose("E:\\DATA\\RAZIZIV.CTR", 2);
    script.Choose("C:\\A\\LONG_NAME_THAT_DOES_NOT_FIT.CTR");
    char file[128] = {};
    plat::OPENFILENAMEA ofn;
    // A filter is pairs of label and pattern, each ended by a NUL, and an empty string ends the
    // list. The literal's own terminator supplies that last NUL.
    ofn.lpstrFilter = "Resource File (*.ctr)\0*.ctr\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrDefExt = "ctr";
    ofn.Flags = plat::OFN_EXPLORER | plat::OFN_ENABLEHOOK;
    ofn.lpfnHook = RecordingHook;
    g_hookCodes.clear();
    ASSERT_TRUE(plat::GetOpenFileNameA(&ofn));
    EXPECT_STREQ(file, "E:\\DATA\\RAZIZIV.CTR");
    // "E:\\DATA\\" is 8 characters, so the name starts at index 8. RAZIZIV fills 8 to 14, the dot
    // is at 15 and the extension starts at 16.
    EXPECT_EQ(ofn.nFileOffset, 8);
    EXPECT_EQ(ofn.nFileExtension, 16);
    EXPECT_EQ(g_hookCodes, (std::vector<plat::UINT>{plat::CDN_INITDONE, plat::CDN_FOLDERCHANGE,
                                                    plat::CDN_FOLDERCHANGE}));
    // The second scripted path has 36 characters and needs 37 bytes, so 20 are too few.
    ofn.nMaxFile = 20;
    EXPECT_FALSE(plat::GetOpenFileNameA(&ofn)) << "the path does not fit";
    EXPECT_FALSE(plat::GetOpenFileNameA(&ofn)) << "the script ran out: cancelled";
    // The record counts the refused and the cancelled dialog as well, three in total, and shows
    // the filter's NULs as "|".
    auto shown = script.Shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].filter, "Resource File (*.ctr)|*.ctr");
    EXPECT_EQ(shown[0].defaultExtension, "ctr");
    EXPECT_TRUE(shown[0].answered);
    EXPECT_FALSE(shown[2].answered);
}

TEST_F(PlatformFiles, SaveFileDialogLeavesTheChosenFoldersCurrent) {
    fs::create_directories(c.Path() + "/Saves");
    plat::testing::OpenFileDialogScript script;
    // The answers are used up in this order, one for each dialog opened below.
    script.Choose("C:\\SAVES\\MYGAME");
    script.Choose("C:\\GAMES\\KALV\\CTSG0002.SAV");
    script.Choose("C:\\NOWHERE\\CTSG0001.SAV");
    script.Cancel();
    // Starts in a folder that no later check expects, so the change to C:\SAVES can be seen.
    ASSERT_EQ(plat::_chdir("C:\\GAMES"), 0);
    // On entry the buffer holds the suggested name; on success the chosen path replaces it.
    char file[128] = "CTSG0001.SAV";
    plat::OPENFILENAMEA ofn;
    ofn.lpstrFilter = "Kalvenor Save Game\0*.sav\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrDefExt = "sav";
    ofn.Flags = plat::OFN_HIDEREADONLY | plat::OFN_NOREADONLYRETURN;
    char cwd[plat::MAX_PATH];

    ASSERT_TRUE(plat::GetSaveFileNameA(&ofn));
    EXPECT_STREQ(file, "C:\\SAVES\\MYGAME.sav") << "the default extension is added";
    EXPECT_EQ(std::string(plat::_getcwd(cwd, sizeof cwd)), "C:\\SAVES");

    // With this flag the chosen folder C:\GAMES\KALV does not become current. The chosen name
    // already has an extension, so none is added.
    ofn.Flags |= plat::OFN_NOCHANGEDIR;
    ASSERT_TRUE(plat::GetSaveFileNameA(&ofn));
    EXPECT_STREQ(file, "C:\\GAMES\\KALV\\CTSG0002.SAV");
    EXPECT_EQ(std::string(plat::_getcwd(cwd, sizeof cwd)), "C:\\SAVES") << "left as it was";

    // Folder changes are allowed again, so the last folder check shows that the refused and the
    // cancelled dialog leave the folder alone by themselves.
    ofn.Flags &= ~plat::OFN_NOCHANGEDIR;
    EXPECT_FALSE(plat::GetSaveFileNameA(&ofn)) << "a folder that does not exist";
    EXPECT_FALSE(plat::GetSaveFileNameA(&ofn)) << "cancelled";
    EXPECT_EQ(std::string(plat::_getcwd(cwd, sizeof cwd)), "C:\\SAVES");

    const auto shown = script.Shown();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].title, "Save As");
    EXPECT_EQ(shown[0].filter, "Kalvenor Save Game|*.sav");
    EXPECT_EQ(shown[0].defaultExtension, "sav");
    // The record keeps the flags as they were at the first call, although ofn.Flags has changed
    // since.
    EXPECT_EQ(shown[0].flags, plat::OFN_HIDEREADONLY | plat::OFN_NOREADONLYRETURN);
    EXPECT_EQ(shown[0].fileBufferSize, 128u);
    EXPECT_TRUE(shown[1].answered);
    // The third answer was a chosen path, but its folder is missing, so it counts as unanswered
    // just like the cancelled fourth.
    EXPECT_FALSE(shown[2].answered);
    EXPECT_FALSE(shown[3].answered);
}

// No script object exists here, so the dialog must return at once as cancelled instead of waiting,
// and leave the suggested name in the buffer.
TEST_F(PlatformFiles, SaveFileDialogWithoutAUserCancels) {
    char file[128] = "CTSG0001.SAV";
    plat::OPENFILENAMEA ofn;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    EXPECT_FALSE(plat::GetSaveFileNameA(&ofn)) << "the headless host has nobody to ask";
    EXPECT_STREQ(file, "CTSG0001.SAV");
}

} // namespace
